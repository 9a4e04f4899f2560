// The routing run, the CAB and chip-level configuration bits, the data bytes and the packed image.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <memory>

#include "config/Router.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/StrFormat.h"

namespace {

// Reads a leading decimal number and ignores what follows it: "12ab" gives 12 and a word without a
// number gives 0, so callers cannot tell a missing number from a real 0. The clamps matter where
// long is wider than int, so that a huge number does not wrap.
int toInt(const std::string& word)
{
    const long v = std::strtol(word.c_str(), nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return int(v);
}

// A word past the end of the line is the empty word.
const std::string& word(const vtTokenLine* line, size_t i)
{
    static const std::string empty;
    return line && i < line->size() ? (*line)[i] : empty;
}

// Compares whole words, so "synch2" is not found in a line that only has "synchronous". The start
// index keeps the kind and the names at the front of a line from being taken for options.
bool hasWordFrom(const vtTokenLine* line, size_t from, const std::string& text)
{
    if (!line)
        return false;
    for (size_t i = from; i < line->size(); ++i)
        if ((*line)[i] == text)
            return true;
    return false;
}

// The text is the key by which the setters find a row. For a field such as C3 or FB1 the row with
// the plain name stands at the lowest bit and the setters add offsets to it, so moving or renaming
// that row affects every write to the field.
struct BitRow
{
    int32_t bank; // relative bank for the CAB map, absolute bank for the chip table
    int32_t bit;
    std::string text;
};

// Rows sorted by bank, then bit, both descending; the table order of the bit maps.
void sortRows(std::vector<BitRow>& rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const BitRow& a, const BitRow& b) {
        return a.bank != b.bank ? a.bank > b.bank : a.bit > b.bit;
    });
}

// Takes the first row whose text matches exactly and returns null for an unknown name, so callers
// must test the result. The pointer stays valid because the tables it is used on are static and
// constant.
const BitRow* findRow(const std::vector<BitRow>& rows, const std::string& text)
{
    for (const BitRow& r : rows)
        if (r.text == text)
            return &r;
    return nullptr;
}

// Builds the map in relative banks, 1 for the upper and 0 for the lower, since the same map serves
// all four CABs; SetCabBits turns them into absolute banks by the CAB's location. The texts double
// as lookup keys, so their spelling must agree with the names used there.
std::vector<BitRow> makeCabBitMap()
{
    std::vector<BitRow> rows;
    auto add = [&](int rel, int bit, std::string text) { rows.push_back({rel, bit, std::move(text)}); };
    // Upper bank.
    for (int s = 1; s <= 3; ++s)
        for (int k = 0; k < 4; ++k)
            add(1, 255 - 4 * (s - 1) - k, vemo::strFormat("Select core clock %d as Selclk%d", 3 - k, s));
    add(1, 243, "SS3");
    add(1, 242, "SS4");
    add(1, 241, "SS5");
    add(1, 240, "SS6");
    // First bits of the eight LSB fields, indexed by capacitor. Inside a field, offsets 0 to 5
    // take the switch mode, 6 to 10 one node code and 11 to 15 the other. For capacitor 3 that is
    // 160 to 165, 166 to 170 and 171 to 175, and SetCabBits relies on this layout.
    static const int lsbBase[8] = {224, 208, 160, 144, 104, 80, 24, 8};
    for (int n = 1; n <= 8; ++n) {
        const int b = lsbBase[n - 1];
        const std::string p = vemo::strFormat("LSB%d", n);
        add(1, b, vemo::strFormat("C%d_LSB", n));
        add(1, b + 1, p + "<2> Select clock 2");
        add(1, b + 2, p + "<3> Swap enable");
        add(1, b + 3, p + "<4> Swap hold");
        add(1, b + 4, p + "<5> Swap sense invert");
        add(1, b + 5, p + "<0> Hold Polarity = 1");
        for (int k = 0; k <= 6; ++k)
            add(1, b + 6 + k, p + vemo::strFormat("<%d> DSCC<%d>", 6 + k, k));
        add(1, b + 13, p + "<14> DSCC<8>");
        add(1, b + 14, p + "<13> DSCC<7>");
        add(1, b + 15, p + "<15> DSCC<9>");
    }
    add(1, 195, "RGIM_GI-H2");
    add(1, 194, "RGIM_GI-H1");
    add(1, 193, "RGIM_GI-V2");
    add(1, 192, "RGIM_GI-V1");
    static const char* const localNodes[8] = {"NW", "W", "SW", "S", "SE", "E", "NE", "N"};
    for (int half = 0; half < 2; ++half)
        for (int k = 0; k < 8; ++k) {
            add(1, 191 - 8 * half - k, vemo::strFormat("USM_LI-%s%d", localNodes[k], half + 1));
            add(1, 71 - 8 * half - k, vemo::strFormat("LSM_LI-%s%d", localNodes[k], half + 1));
        }
    for (int n = 1; n <= 2; ++n) {
        // The feedback fields are eight bits wide. Their first six offsets match the bits of
        // SwitchMode; offset 6 is channel 2, set for phase 2, and offset 7 is channel 1, set for
        // phase 1, so the channel numbers run against the offsets.
        const int b = n == 1 ? 128 : 136;
        const std::string p = vemo::strFormat("FB%d", n);
        add(1, b, p);
        add(1, b + 1, p + "<4> select clock 2");
        add(1, b + 2, p + "<5> Swap enable");
        add(1, b + 3, p + "<6> Swap hold");
        add(1, b + 4, p + "<7> Swap sense invert");
        add(1, b + 5, p + "<2> Hold polarity = 1");
        add(1, b + 6, p + "<1> Switches -> channel2");
        add(1, b + 7, p + "<0> Switches -> channel1");
    }
    {
        static const char* const t[6] = {"SS33", "SS8", "SS12", "SS11", "SS15", "SS16"};
        for (int k = 0; k < 6; ++k)
            add(1, 125 - k, t[k]);
    }
    add(1, 103, "SS7aux");
    {
        static const char* const t[5] = {"SS14", "SS13", "SS10", "SS9", "SS7"};
        for (int k = 0; k < 5; ++k)
            add(1, 100 - k, t[k]);
    }
    add(1, 75, "SS17");
    add(1, 74, "SS18");
    add(1, 73, "SS1");
    add(1, 72, "SS2");
    add(1, 51, "LGIM_GI-H2");
    add(1, 50, "LGIM_GI-H1");
    add(1, 49, "LGIM_GI-V2");
    add(1, 48, "LGIM_GI-V1");

    // Lower bank.
    {
        // The index in this list is the bit's offset from 240, and SetCabBits writes the
        // comparator options by these offsets: 3 for phase detect, 13 for dual input, 14 for power
        // up. A name inserted in the middle would shift the descriptions after it away from the
        // bits that are written.
        static const char* const t[15] = {"Comp",
                                          "Comp<12> Trigger invert",
                                          "Comp<9>",
                                          "Comp<3> Phase Detect",
                                          "Comp<5> Positive output invert",
                                          "Comp<6> Negative output invert",
                                          "Comp<10> Clock 2 trigger",
                                          "Comp<11> Phase 2 trigger",
                                          "Comp<2> Hysteresis 1",
                                          "Comp<1> Hysteresis 0",
                                          "Comp<4> SAR Mode",
                                          "Comp<8>",
                                          "Comp<7>",
                                          "Comp<0> Dual Input Mode",
                                          "Comp<14> Local Power Up"};
        for (int k = 0; k < 15; ++k)
            add(0, 240 + k, t[k]);
    }
    // First bits of the USB fields. The eight value bits of each capacitor lie directly below,
    // from base - 8: capacitor 1 has its field from 224 and its value in 216 to 223. Offsets 8 to
    // 11 belong to channel 1 and the following ones to channel 2.
    static const int usbBase[8] = {224, 192, 168, 120, 80, 56, 32, 8};
    for (int n = 1; n <= 8; ++n) {
        const int b = usbBase[n - 1];
        const std::string p = vemo::strFormat("USB%d", n);
        add(0, b, vemo::strFormat("C%d_USB", n));
        add(0, b + 1, p + "<2> Select clock 2");
        add(0, b + 2, p + "<3> Swap Enable");
        add(0, b + 3, p + "<4> Swap Hold");
        add(0, b + 4, p + "<5> Swap Sense Invert");
        add(0, b + 5, p + "<0> Hold polarity = 1");
        add(0, b + 8, p + "<12> OPA1 switches -> channel1");
        add(0, b + 9, p + "<10> OPA2 switches -> channel1");
        if (n <= 2)
            add(0, b + 10, p + "<8> CMP switches -> channel1");
        add(0, b + 11, p + "<6> VMR switches -> channel1");
        add(0, b + 12, p + "<13> OPA1 switches -> channel2");
        add(0, b + 13, p + "<11> OPA2 switches -> channel2");
        if (n <= 2)
            add(0, b + 14, p + "<9> CMP switches -> channel2");
        // Capacitor 4's row stands one below the field's base + 15 (bit 134), as the chip's bit map
        // places it; deliberate, the map is the chip's.
        add(0, n == 4 ? b + 14 : b + 15, p + "<7> VMR switches -> channel2");
        const int c = b - 8;
        add(0, c, vemo::strFormat("C%d", n));
        for (int k = 1; k <= 6; ++k)
            add(0, c + k, vemo::strFormat("CAP%d<%d> bit %d -> signal path", n, k, k));
        add(0, c + 7, vemo::strFormat("CAP%d<7> MSB -> signal path", n));
    }
    {
        static const char* const t[6] = {"SAR",       "SARMonotonic", "SARLUT_WE",
                                         "SARRawOut", "SARUSB2",      "LUT reset"};
        for (int k = 0; k < 6; ++k)
            add(0, 215 - k, t[k]);
    }
    // Counts down from Cap8 at bit 157 to Cap3 at bit 152. Capacitors 1 and 2 have no such row,
    // and SetCabBits limits the access switch to 3 to 8 accordingly.
    for (int k = 0; k < 6; ++k)
        add(0, 157 - k, vemo::strFormat("Cap%dSarAccess", 8 - k));
    {
        static const char* const t[5] = {"SS31", "SS30", "SS29", "SS28", "SS19"};
        for (int k = 0; k < 5; ++k)
            add(0, 148 - k, t[k]);
    }
    add(0, 138, "Op1Prog<2> Local Power Up");
    add(0, 137, "Op1Prog<1> Idd programming state - MSB");
    add(0, 136, "OA1");
    add(0, 106, "Op2Prog<2> Local Power Up");
    add(0, 105, "Op2Prog<1> Idd programming state - MSB");
    add(0, 104, "OA2");
    for (int k = 0; k < 8; ++k)
        add(0, 103 - k, vemo::strFormat("SS%d", 20 + k));
    sortRows(rows);
    return rows;
}

// The six control bits sit at offsets 0 to 5 of a plate or feedback field: b[0] and b[1] hold the
// clock select in binary, b[2] to b[5] the swap and polarity settings. Phase 0 means that the mode
// is not valid at the given clock select.
struct SwitchMode
{
    int phase = 0;
    int b[6] = {0, 0, 0, 0, 0, 0};
};

// Anything the table does not know, or a clock select outside 1 to 3 for a clocked mode, comes
// back with phase 0 and all bits 0. For "2Swap1" at clock select 3 the result is phase 2 with b =
// 1, 1, 1, 0, 0, 0.
SwitchMode lookUpMode(const std::string& mode, int clockSelect)
{
    struct Row
    {
        const char* mode;
        int phase, b2, b3, b4, b5;
    };
    static const Row rows[] = {
        {"phase1", 1, 0, 0, 0, 0},      {"phase2", 2, 0, 0, 0, 0},    {"1Swap2", 1, 1, 0, 0, 0},
        {"1SwapClosed", 1, 1, 1, 0, 1}, {"1SwapOpen", 1, 1, 1, 0, 0}, {"closedSwap1", 1, 1, 1, 1, 1},
        {"openSwap1", 1, 1, 1, 1, 0},   {"2Swap1", 2, 1, 0, 0, 0},    {"2SwapOpen", 2, 1, 1, 0, 1},
        {"2SwapClosed", 2, 1, 1, 0, 0}, {"openSwap2", 2, 1, 1, 1, 1}, {"closedSwap2", 2, 1, 1, 1, 0},
    };
    SwitchMode m;
    if (mode == "static") {
        // A static switch takes no clock and counts as phase 2. With a clock selected it is left
        // at phase 0, and modeFits refuses that combination as well.
        if (clockSelect == 0)
            m.phase = 2;
        return m;
    }
    if (mode == "openSwapClosed" || mode == "closedSwapOpen") {
        m.phase = mode == "openSwapClosed" ? 1 : 2;
        m.b[2] = m.b[3] = m.b[5] = 1;
        return m;
    }
    if (clockSelect < 1 || clockSelect > 3)
        return m;
    for (const Row& r : rows)
        if (mode == r.mode) {
            m.phase = r.phase;
            m.b[0] = clockSelect & 1;
            m.b[1] = (clockSelect >> 1) & 1;
            m.b[2] = r.b2;
            m.b[3] = r.b3;
            m.b[4] = r.b4;
            m.b[5] = r.b5;
            return m;
        }
    return m;
}

// Whether a record of the switch mode table takes this mode at this clock select.
bool modeFits(const std::string& mode, int clockSelect)
{
    if (mode == "openSwapClosed" || mode == "closedSwapOpen")
        return true;
    if (mode == "static")
        return clockSelect == 0;
    return clockSelect >= 1 && clockSelect <= 3 && lookUpMode(mode, clockSelect).phase != 0;
}

std::string joinedLine(const vtTokenLine* line)
{
    std::string text;
    if (line)
        for (const std::string& w : *line)
            text += (text.empty() ? "" : " ") + w;
    return text;
}

// Codes are written with the highest bit first, while SetCabBits writes upwards from the lowest,
// so it reads the string from the end. LI-N1, "11101", thus puts 1, 0, 1, 1, 1 on five rising
// bits. PosRef and RB2 share a code. An unknown node gives null and its select bits are not
// written.
const char* nodeSelectCode(const std::string& node)
{
    static const std::pair<const char*, const char*> codes[] = {
        {"LGIM-Out", "11111"}, {"RGIM-Out", "11110"}, {"LI-N1", "11101"},  {"LI-NE1", "11100"},
        {"LI-E1", "11011"},    {"LI-SE1", "11010"},   {"LI-S1", "11001"},  {"LI-SW1", "11000"},
        {"LI-W1", "10111"},    {"LI-NW1", "10110"},   {"SigGnd", "10101"}, {"PosRef", "10100"},
        {"RB2", "10100"},      {"OA1Out", "10011"},   {"OA2Out", "10010"}, {"NegRef", "10001"},
        {"LI-N2", "10000"},    {"LI-NE2", "01111"},   {"LI-E2", "01110"},  {"LI-SE2", "01101"},
        {"LI-S2", "01100"},    {"LI-SW2", "01011"},   {"LI-W2", "01010"},  {"LI-NW2", "01001"},
    };
    for (const auto& [n, c] : codes)
        if (node == n)
            return c;
    return nullptr;
}

// Returns the CAB's clock slot, 1 to 3, that carries the clock named by the word's last digit, or
// 0 if there is no digit or no slot has it. With mySelclk at 2, 0, -1 the word "clock0" gives 2.
// SelectCabClocks must have filled mySelclk for this CAB first.
int clockSelectOf(const vCab& cab, const std::string& clockWord)
{
    if (clockWord.empty() || !std::isdigit(static_cast<unsigned char>(clockWord.back())))
        return 0;
    const int clock = clockWord.back() - '0';
    for (int s = 0; s < 3; ++s)
        if (cab.mySelclk[size_t(s)] == clock)
            return s + 1;
    return 0;
}

// Banks here are absolute, unlike those of the CAB map, since these rows exist once per chip. The
// row that bears only a cell's name stands at the cell's lowest bit: SetChipLevelBits finds the
// cell by that name and adds offsets, so the offsets in the two lambdas and those in the option
// code must agree.
std::vector<BitRow> makeChipBitTable()
{
    std::vector<BitRow> rows;
    auto add = [&](int bank, int bit, std::string text) { rows.push_back({bank, bit, std::move(text)}); };
    auto inputCell = [&](int cell, const char* s, int b) {
        const std::string n = vemo::strFormat("InputCell%d", cell);
        add(1, b + 15, n + " Routeout_" + s);
        add(1, b + 14, n + " Routein_" + s + " ");
        static const char* const khz[6] = {"+8KHz", "+16KHz", "+32KHZ", "+64KHZ", "+128KHz", "+256KHz"};
        for (int k = 5; k >= 0; --k)
            add(1, b + 8 + k, n + vemo::strFormat(" FSET_%s<%d> %s corner frequency", s, k, khz[k]));
        add(1, b + 7, n + " Chop_mode_" + s + " Enable offset correction");
        add(1, b + 6, n + " Diff_mode_" + s + " 0 connects VMR to Vin-");
        add(1, b + 5, n + " PWRUPAMP_" + s + " Amplifier power up");
        add(1, b + 4, n + " PWRUPLPF_" + s + " Filter power up.");
        add(1, b + 3, n + " Bypass_mode_" + s + " Bypass");
        add(1, b + 2, n + " gain_" + s + "<2> 2x gain");
        add(1, b + 1, n + " gain_" + s + "<1> 2x gain");
        add(1, b, n);
    };
    auto outputCell = [&](int cell, int b) {
        const std::string n = vemo::strFormat("OutputCell%d", cell);
        add(1, b + 22, n + " BIAS_W<1> Diff2sing MSB bias bit");
        add(1, b + 21, n + " BIAS_W<0> Diff2sing LSB bias bit");
        static const char* const khz[6] = {"+8KHz", "+16KHz", "+32KHZ", "+64KHZ", "+128KHz", "+256KHz"};
        for (int k = 5; k >= 0; --k)
            add(1, b + 15 + k, n + vemo::strFormat(" FSET_W<%d> %s corner frequency", k, khz[k]));
        static const char* const sel[9] = {"VG1", "VG2", "VL1", "VL2", "VL3", "VL4", "VL5", "VL6", "VL7"};
        for (int k = 8; k >= 0; --k)
            add(1, b + 6 + k, n + vemo::strFormat(" IPSEL_W<%d> %s -> sub cell inputs", k, sel[k]));
        add(1, b + 5, n + " Filter_bypass_W input -> diff2single drivers");
        add(1, b + 4, n + " Bypass_W input -> output");
        add(1, b + 3, n + " DigMod_W Activate digital output mode");
        add(1, b + 2, n + " FilterMod_W Power up filter");
        add(1, b + 1, n + " PWRUP1_W Power up Diff2sing1");
        add(1, b, n);
    };
    inputCell(2, "SW", 240);
    inputCell(1, "NW", 224);
    for (int k = 4; k >= 1; --k)
        for (int i = 4; i >= 1; --i)
            add(1, 203 + 4 * k + i, vemo::strFormat("INPUTCELL%d to vmGHW%d", i, k));
    outputCell(2, 185);
    outputCell(1, 161);
    add(1, 156, "KP40inputMux PadSelect<4> Swaps positive and negative outputs");
    add(1, 155, "KP40inputMux PadSelect<3> D inputs -> Output");
    add(1, 154, "KP40inputMux PadSelect<2> C inputs -> Output");
    add(1, 153, "KP40inputMux PadSelect<1> B inputs -> Output");
    add(1, 152, "KP40inputMux");
    inputCell(4, "NE", 136);
    inputCell(3, "SE", 120);
    add(1, 112, "GPWRUP");

    add(0, 243, "PwrUpVGEN");
    add(0, 242, "PwrUpVMR");
    add(0, 241, "PwrUpVref+");
    add(0, 240, "PwrUpVref-");
    for (const char* f : {"LUT_first_address", "LUT_second_address"}) {
        // The address is split: bits 12 to 5 start at offset 8 and bits 4 to 0 at offset 0, with a
        // gap of three bits between them. SetChipLevelBits therefore writes it in two parts, the
        // bank from the row <5> and the byte from the row <0>; for the first address those are
        // bits 232 and 224.
        const int b = std::string(f) == "LUT_first_address" ? 224 : 208;
        for (int k = 12; k >= 5; --k)
            add(0, b + 8 + (k - 5), vemo::strFormat("%s<%d>", f, k));
        for (int k = 4; k >= 0; --k)
            add(0, b + k, vemo::strFormat("%s<%d>", f, k));
    }
    for (int k = 7; k >= 0; --k)
        add(0, 200 + k, vemo::strFormat("Prog_counter_rollover<%d>", k));
    add(0, 199, "ALTLUT_reset_disable");
    add(0, 197, "LUT_en");
    add(0, 195, "LUT counter select");
    add(0, 194, "SAR_rd_en_enable");
    add(0, 191, "EXECUTE_trigger_direct");
    add(0, 190, "PWRUP_logic_clk_disable");
    add(0, 189, "Stop clock");
    add(0, 187, "DIN_pullup");
    add(0, 184, "CRCdisable");
    for (int k = 7; k >= 0; --k)
        add(0, 176 + k, vemo::strFormat("AltID<%d>", k));
    add(0, 172, "Analogue_clk_independent");
    add(0, 168, "slow_invert");
    for (int k = 0; k < 4; ++k) {
        add(0, 167 - k, vemo::strFormat("fast clock select - clock%d", k));
        add(0, 163 - k, vemo::strFormat("slow clock select - clock%d", k));
    }
    {
        static const char* const t[6] = {"CKIN_PWRUP", "CHOP_PWRUP", "A_PWRUP",
                                         "B_PWRUP",    "C_PWRUP",    "D_PWRUP"};
        for (int k = 0; k < 6; ++k)
            add(0, 157 - k, t[k]);
    }
    for (int k = 4; k >= 0; --k)
        add(0, 144 + k, vemo::strFormat("ClkGrossDivder<%d>", k));
    {
        static const char* const d[4] = {"ClkADivder", "ClkBDivder", "ClkCDivder", "ClkDDivder"};
        for (int n = 0; n < 4; ++n)
            for (int k = 4; k >= 0; --k)
                add(0, 136 - 8 * n + k, vemo::strFormat("%s<%d>", d[n], k));
    }
    for (int k = 9; k >= 5; --k)
        add(0, 104 + (k - 5), vemo::strFormat("ChopClkDivder<%d>", k));
    for (int k = 4; k >= 0; --k)
        add(0, 96 + k, vemo::strFormat("ChopClkDivder<%d>", k));
    sortRows(rows);
    return rows;
}

// The position in the table is the six-bit code: "76" is at index 3 and gives 000011. Only exact
// table values are recognised; any other word, "77" for example, returns the code passed in, so
// the previous cell's setting carries over.
int cornerCode(const std::string& word, int previous)
{
    static const int khz[64] = {8,   34,  56,  76,  93,  109, 123, 137, 149, 161, 172, 183, 193,
                                203, 212, 220, 228, 236, 244, 252, 260, 268, 275, 282, 288, 294,
                                300, 306, 312, 318, 324, 329, 334, 340, 345, 350, 355, 361, 366,
                                371, 376, 381, 386, 390, 395, 400, 404, 408, 412, 417, 421, 425,
                                429, 433, 437, 441, 444, 448, 452, 456, 459, 463, 467, 470};
    const int v = toInt(word);
    for (int c = 0; c < 64; ++c)
        if (khz[c] == v)
            return c;
    return previous;
}

// The bit tables are made once: every router's bit descriptions are their texts.
const std::vector<BitRow>& cabBitMap()
{
    static const std::vector<BitRow> rows = makeCabBitMap();
    return rows;
}

const std::vector<BitRow>& chipBitTable()
{
    static const std::vector<BitRow> rows = makeChipBitTable();
    return rows;
}

} // namespace

int Router::CabBitMapRowCount()
{
    return int(cabBitMap().size());
}

int Router::ChipBitTableRowCount()
{
    return int(chipBitTable().size());
}

void Router::LoadDataBytes(const std::vector<int>& dataBytes)
{
    // Banks 16 to 23 hold 256 bytes; the rest of a longer list is left out.
    constexpr size_t kMaxBytes = size_t(kBanks - 16) * kBitsPerBank / 8;
    // The chip has one lookup table: a second list starts at bank 16 again and overwrites the first.
    // Noted in the diagnostics only: routing also runs for tool tips.
    if (++myDataByteLists == 2)
        myDiagnostics.push_back(vemo::strFormat("The netlist \"%s\" brings a second list of data bytes; "
                                                "it replaces the first one from bank 16 on.",
                                                myCurrentNetlistName.c_str()));
    if (dataBytes.size() > kMaxBytes)
        ReportDiagnostic(vemo::strFormat("The netlist \"%s\" has %zu data bytes; only the first %zu were "
                                         "loaded.",
                                         myCurrentNetlistName.c_str(), dataBytes.size(), kMaxBytes));
    const size_t count = std::min(dataBytes.size(), kMaxBytes);
    for (size_t n = 0; n < count; ++n) {
        // Each bank holds 32 bytes and each byte is stored lowest bit first. Byte 70 goes to bank
        // 16 + 2 = 18 at base 8 * 6 = 48, its bit 0 in cell 48 and its bit 7 in cell 55.
        const int bank = 16 + int(n / 32);
        const int base = 8 * int(n % 32);
        for (int i = 0; i < 8; ++i)
            myRamImage[size_t(bank)][size_t(base + i)] = (dataBytes[n] >> i) & 1;
    }
}

// Packs each bank of 256 single-bit cells into 32 bytes, so byte j of bank k lands at 32 * k + j;
// byte 3 of bank 2 is at 67. The loop shifts cell 8 * j in first, which puts it at the top of the
// byte before ReverseBits is applied.
void Router::PackImage(ConfigurationImage& out) const
{
    auto copyPtr = std::make_unique<std::array<int, kBanks * kBitsPerBank>>();
    auto& copy = *copyPtr;
    CopyRamImage(copy);
    for (int k = 0; k < kBanks; ++k)
        for (int j = 0; j < 32; ++j) {
            int byte = 0;
            for (int i = 0; i < 8; ++i)
                byte = (byte << 1) | (copy[size_t(k * kBitsPerBank + 8 * j + i)] & 1);
            out[size_t(32 * k + j)] = uint8_t(ReverseBits(byte));
        }
}

// Decides which three core clocks the CAB gets, in falling priority: SAR clocks, comparator
// clocks, then the used clocks in list order. On the way it stores the token lines of the SAR, the
// LUT and the counter, which the later steps of SetCabBits and SetChipLevelBits read. The output
// parameters are written only when a matching component exists, so the caller must initialise
// them.
void Router::SelectCabClocks(int cab, const vBitInfo* table, int rowCount, int upperBank, int lowerBank,
                             bool& hasSar, int& sarSubNetListId, int& compFirstClock, int& compClock2)
{
    vCab* c = GetCab(cab);
    vtComponentList* comps = GetCabComponents(kOriginCam, cab);
    if (!c || !comps)
        return;
    auto clockOf = [](const std::string& w) {
        return !w.empty() && std::isdigit(static_cast<unsigned char>(w.back())) ? w.back() - '0' : -1;
    };
    // Sets bits in the CAB's switch banks, not in the image; SetCabBits merges them at the end of
    // the CAB's turn. With every at false only the first row with that text is set.
    auto setFlags = [&](const std::string& name, bool every) {
        for (int i = 0; table && i < rowCount; ++i)
            if (table[i].description == name && table[i].bit >= 0 && table[i].bit < kBitsPerBank) {
                (table[i].bank == 1 ? c->mySwitchBankA : c->mySwitchBankB)[size_t(table[i].bit)] = 1;
                if (!every)
                    return;
            }
    };
    auto problem = [](const char* what) {
        vemo::showMessage(
            vemo::MessageKind::Warning,
            vemo::strFormat("There is a problem with %s. Please save your circuit to an vmo file "
                            "and contact Quorlex to report this error.",
                            what));
    };
    auto upper = [](std::string w) {
        for (char& ch : w)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        return w;
    };
    int32_t* sel = c->mySelclk.data();

    for (const auto& k : *comps) {
        const vtTokenLine* t = k->myTokens;
        const size_t words = t ? t->size() : 0;
        if (k->myType == "SAR") {
            hasSar = true;
            sarSubNetListId = k->mySubNetListId;
            // Only the pointer is kept, so the netlist line must live until the bits have been
            // written.
            mySarTokens = t;
            if (words < 5)
                problem("SARclock");
            else
                sel[0] = clockOf(word(t, 4));
            if (words < 6)
                problem("SCclock");
            else
                sel[1] = clockOf(word(t, 5));
        } else if (k->myType == "LUT") {
            myLutUsed = 1;
            myLutTokens = t;
            myLutSubNetListId = k->mySubNetListId;
            if (word(t, 2) == "fromSAR") {
                setFlags("SARLUT_WE", true);
                setFlags("SARMonotonic", true);
            }
        } else if (k->myType == "counter") {
            myCounterUsed = 1;
            myCounterTokens = t;
            if (words > 4 && word(t, 4) == "resetCOMP")
                setFlags("LUT reset", true);
        }
    }
    if (c->myPreChargeUsed)
        setFlags("SARUSB2", false);

    for (const auto& k : *comps) {
        if (hasSar || k->myType != "comp")
            continue;
        const vtTokenLine* t = k->myTokens;
        if (upper(word(t, 4)) == "NONE" || upper(word(t, 5)) == "NONE")
            continue;
        for (size_t i : {size_t(4), size_t(5)})
            if (word(t, i).rfind("clock", 0) == 0) {
                sel[0] = clockOf(word(t, i));
                compFirstClock = 1;
            }
        // The last clock among words 7 to 10 is the comparator's second clock. With clock1 in word
        // 4 and clock3 in word 8, slot 0 becomes 1, slot 1 becomes 3 and compClock2 becomes 2,
        // which later makes SetCabBits set the clock 2 trigger bit. If both are the same clock,
        // slot 1 stays open for another.
        int w = -1;
        for (size_t i = 7; i <= 10; ++i)
            if (word(t, i).rfind("clock", 0) == 0)
                w = clockOf(word(t, i));
        if (compFirstClock == 1) {
            if (w != -1) {
                if (w != sel[0]) {
                    sel[1] = w;
                    compClock2 = 2;
                } else {
                    compClock2 = 1;
                }
            }
        } else {
            problem("the comparator clock(s)");
        }
    }

    const size_t n = std::min<size_t>(c->myClocksUsed.size(), 3);
    const std::vector<int32_t>& used = c->myClocksUsed;
    // With no clock claimed for slot 0 the used clocks are copied straight into the slots.
    // Otherwise the two steps below fill the gaps with clocks not yet chosen: slot 0 at 2 and used
    // clocks 0, 2, 3 give slots 2, 0, 3.
    if (sel[0] == -1)
        for (size_t i = 0; i < n; ++i)
            sel[i] = used[i];
    if (sel[1] == -1)
        for (size_t i = 0; i < n; ++i)
            if (used[i] != sel[0]) {
                sel[1] = used[i];
                break;
            }
    if (sel[2] == -1)
        for (size_t i = 0; i < n; ++i)
            if (used[i] != sel[0] && used[i] != sel[1]) {
                sel[2] = used[i];
                break;
            }

    for (int s = 0; s < 3; ++s) {
        if (sel[s] == -1)
            continue;
        // This text has to match the row that makeCabBitMap builds, character for character; a
        // clock number without a row sets nothing. The bit goes straight into the image and not
        // through the switch banks.
        const std::string name = vemo::strFormat("Select core clock %d as Selclk%d", sel[s], s + 1);
        for (int i = 0; table && i < rowCount; ++i)
            if (table[i].description == name) {
                const int bank = table[i].bank == 1 ? upperBank : lowerBank;
                if (bank >= 0 && bank < kBanks && table[i].bit >= 0 && table[i].bit < kBitsPerBank)
                    myRamImage[size_t(bank)][size_t(table[i].bit)] = 1;
                break;
            }
    }
}

// Runs placement, connections, CAB nodes, CAB bits and chip bits in that order, since later stages
// build on earlier ones: the connections need the CAB locations, and the chip bits need the LUT
// address found with the CAB bits. If the failure flag is up after any of the last three stages,
// the routing banks are cleared and the result is -1.
int Router::Route()
{
    PlaceCabs();
    for (int c = 1; c <= 4; ++c) {
        const int loc = myCabs[size_t(c - 1)].myHWCabLoc;
        for (auto& k : myCamComponents[size_t(c - 1)])
            k->myHWCabLoc = loc;
        for (auto& k : myChipComponents[size_t(c - 1)])
            k->myHWCabLoc = loc;
        for (auto& t : myCamNodeTrees[size_t(c - 1)])
            t->myHWCabLoc = loc;
        for (auto& t : myChipNodeTrees[size_t(c - 1)])
            t->myHWCabLoc = loc;
    }

    // The first pass routes only comparator outputs that go to an output cell, the second all the
    // rest, so the former are settled before others can take wires. Each complete destination is
    // handled in one pass and skipped in the other.
    for (int pass = 1; pass <= 2; ++pass) {
        for (const auto& linePtr : myInterconnections) {
            const vtTokenLine* line = linePtr.get();
            if (!line || line->empty()) {
                ReportRoutingFailure("vrt231323");
                continue;
            }
            const int srcCab = toInt(word(line, 0));
            const int srcId = toInt(word(line, 1));
            const std::string& srcNode = word(line, 2);
            if (srcCab == 0 && srcId > 0)
                continue;
            int srcKind = 0;
            int srcLoc = 0;
            int srcType = 0;
            if (srcCab != 0) {
                srcKind = 14;
                vCab* cab = GetCab(srcCab);
                srcLoc = cab ? cab->myHWCabLoc : 0;
                if (vtNodeTreeList* trees = GetCabNodeTrees(kOriginCam, srcCab)) {
                    for (const auto& t : *trees) {
                        if (t->myNodeId != srcNode || t->mySubNetListId != srcId)
                            continue;
                        // The order of the tests settles mixed nodes: a tree that holds both
                        // OA1Out and CompOut gets 17. A matching tree with none of the three
                        // outputs is passed over and the search continues.
                        if (ContainsString(t->myAssociatedNodes, "OA1Out"))
                            srcType = 17;
                        else if (ContainsString(t->myAssociatedNodes, "OA2Out"))
                            srcType = 18;
                        else if (ContainsString(t->myAssociatedNodes, "CompOut"))
                            srcType = 19;
                        else
                            continue;
                        break;
                    }
                }
                // Comes after the tree search, so a SAR's type 20 replaces whatever was found
                // there. The flag it sets keeps SetCabBits from setting the SARRawOut bit.
                if (vtComponentList* comps = GetCabComponents(kOriginCam, srcCab))
                    for (const auto& k : *comps)
                        if (k->myType == "SAR" && !k->myNodes.empty() && k->myNodes[0] == srcNode &&
                            k->mySubNetListId == srcId) {
                            if (cab)
                                cab->mySAROutputUsed = 1;
                            srcType = 20;
                            break;
                        }
            } else if (srcNode.rfind("InputCell", 0) == 0 && srcNode.size() == 10 && srcNode[9] >= '1' &&
                       srcNode[9] <= '4') {
                srcKind = 13;
                srcLoc = 6 + (srcNode[9] - '0');
            } else if (srcNode == "vsource_positive") {
                srcKind = 55;
            } else if (srcNode == "vsource_negative") {
                srcKind = 56;
            }

            for (size_t d = 3; d < line->size(); d += 3) {
                // Destinations are groups of three words from word 3. A line of eight words has a
                // full group in 3 to 5, while the group at 6 would need word 8, so it is reported
                // and dropped. The report comes in pass 1 only, or it would appear twice.
                if (d + 2 >= line->size()) {
                    if (pass == 1)
                        ReportDiagnostic(vemo::strFormat("The interconnection line of the source \"%s\" "
                                                         "ends with an incomplete destination; it was "
                                                         "skipped.",
                                                         srcNode.c_str()));
                    break;
                }
                const int destCab = toInt(word(line, d));
                const int destId = toInt(word(line, d + 1));
                const std::string& destNode = word(line, d + 2);
                int destLoc = 0;
                if (destCab != 0) {
                    vCab* cab = GetCab(destCab);
                    destLoc = cab ? cab->myHWCabLoc : 0;
                } else if (destNode == "OutputCell2") {
                    destLoc = 12;
                } else if (destNode == "OutputCell1") {
                    destLoc = 11;
                } else if (destNode.rfind("InputCell", 0) == 0 && destNode.size() == 10 &&
                           destNode[9] >= '1' && destNode[9] <= '4') {
                    destLoc = 6 + (destNode[9] - '0');
                }
                const bool first = srcType == 19 && (destLoc == 11 || destLoc == 12);
                if (first != (pass == 1))
                    continue;
                RouteConnection(destLoc, srcLoc, srcKind, srcType, destCab, destNode, destId, srcCab, srcNode,
                                srcId);
            }
        }
    }

    ConnectCabNodes();
    if (myRoutingFailed) {
        ClearRoutingBanks();
        return -1;
    }
    SetCabBits();
    if (myRoutingFailed) {
        ClearRoutingBanks();
        return -1;
    }
    SetChipLevelBits();
    if (myRoutingFailed) {
        ClearRoutingBanks();
        return -1;
    }
    return 0;
}

// Bits reach the image by two ways. Switches are first marked in the CAB's own banks, by relative
// bank, and copied at the end of each CAB's turn; field values mostly go straight into the image
// through writeBit. The explicit bit lists of the CAB are applied last and so override both. The
// return value is always 0; Route looks at myRoutingFailed instead.
int Router::SetCabBits()
{
    const std::vector<BitRow>& map = cabBitMap();
    std::vector<vBitInfo> mapInfo;
    mapInfo.reserve(map.size());
    for (const BitRow& r : map)
        mapInfo.push_back({r.bank, r.bit, r.text});
    auto setSwitch = [&](vCab& cab, const std::string& name) {
        if (const BitRow* r = findRow(map, name))
            (r->bank == 1 ? cab.mySwitchBankA : cab.mySwitchBankB)[size_t(r->bit)] = 1;
    };
    auto writeBit = [&](int bank, int bit, int value) {
        if (bank >= 0 && bank < kBanks && bit >= 0 && bit < kBitsPerBank)
            myRamImage[size_t(bank)][size_t(bit)] = value ? 1 : 0;
    };

    for (int c = 1; c <= 4; ++c) {
        vCab& cab = myCabs[size_t(c - 1)];
        int upper = 0;
        int lower = 0;
        // Every location owns two neighbouring banks, the even one as the lower. The order is not
        // that of the location numbers: location 3 has banks 8 and 9, location 4 has 6 and 7. An
        // unplaced CAB keeps 0 and 0, and the copy at the end is then skipped.
        switch (cab.myHWCabLoc) {
        case 1:
            upper = 3, lower = 2;
            break;
        case 2:
            upper = 5, lower = 4;
            break;
        case 3:
            upper = 9, lower = 8;
            break;
        case 4:
            upper = 7, lower = 6;
            break;
        default:
            break;
        }
        auto bankOf = [&](const BitRow& r) { return r.bank == 1 ? upper : lower; };

        bool hasSar = false;
        int sarId = -1;
        int compFirstClock = 0;
        int compClock2 = 0;
        // Has to come before the clock selects are looked up below, because clockSelectOf reads
        // the slots that this call fills.
        SelectCabClocks(c, mapInfo.data(), int(mapInfo.size()), upper, lower, hasSar, sarId, compFirstClock,
                        compClock2);

        const vImplementedRouteList& routes = myImplementedRoutes[size_t(c - 1)];
        for (const auto& route : routes)
            for (const std::string& s : route->mySwitches)
                if (s.rfind("SS", 0) == 0 || s.rfind("LGIM", 0) == 0 || s.rfind("RGIM", 0) == 0 ||
                    s.rfind("LSM", 0) == 0 || s.rfind("USM", 0) == 0)
                    setSwitch(cab, s);

        setSwitch(cab, "SS3");
        setSwitch(cab, "SS5");
        static const char* const gim[8] = {"RGIM_GI-H1", "RGIM_GI-H2", "RGIM_GI-V1", "RGIM_GI-V2",
                                           "LGIM_GI-H1", "LGIM_GI-H2", "LGIM_GI-V1", "LGIM_GI-V2"};
        // The names above must keep the order in which ClaimGlobalInput numbers its entries: RGIM
        // first, then LGIM, each H1, H2, V1, V2.
        for (int f = 0; f < 8; ++f)
            if (cab.myGlobalInputSelect[size_t(f)] == 1)
                setSwitch(cab, gim[f]);

        vtComponentList& chips = myChipComponents[size_t(c - 1)];
        for (const auto& route : routes)
            for (const std::string& s : route->mySwitches) {
                // Takes a capacitor switch name apart: the first two characters name the
                // capacitor, LSB or USB the plate, and the fourth part between underscores the
                // node. The words primaryNode, secondaryNode and StaticOn tell the node's role,
                // and they are tested in this order.
                const bool lowerPlate = s.find("LSB") != std::string::npos;
                if (!lowerPlate && s.find("USB") == std::string::npos)
                    continue;
                const std::string capName = s.substr(0, 2);
                const bool primary = s.find("primaryNode") != std::string::npos;
                const bool secondary = !primary && s.find("secondaryNode") != std::string::npos;
                const bool isStatic = !primary && !secondary && s.find("StaticOn") != std::string::npos;
                const std::vector<std::string> parts = Tokenize(s, "_");
                const std::string node = parts.size() > 3 ? parts[3] : std::string();
                std::string mode = "static";
                int clockSelect = 0;
                // A clocked switch gets its clock and mode from words 5 and 6 of the netlist line
                // of the matching plate; without such a plate it is left out. A static one needs
                // no plate and keeps clock select 0.
                if (!isStatic) {
                    const vtComponent* plate = nullptr;
                    for (const auto& k : chips)
                        if (k->myType == (lowerPlate ? "lsb" : "usb") &&
                            k->myInstanceId.rfind(capName, 0) == 0) {
                            plate = k.get();
                            break;
                        }
                    if (!plate)
                        continue;
                    clockSelect = clockSelectOf(cab, word(plate->myTokens, 5));
                    mode = word(plate->myTokens, 6);
                }
                const SwitchMode m = lookUpMode(mode, clockSelect);
                const std::string field = capName + (lowerPlate ? "_LSB" : "_USB");
                // Each plate field has two places for a connection, near and far. The primary node
                // goes to near in phase 1 and to far in phase 2, the secondary node to the other
                // one: with "2Swap1" on an LSB field the primary node is written at offset 11 and
                // the secondary at 6. Static switches use far.
                const int near = lowerPlate ? 6 : 8;
                const int far = lowerPlate ? 11 : 12;
                int offset = 0;
                if (isStatic)
                    offset = far;
                else if (primary)
                    offset = m.phase == 1 ? near : (m.phase == 2 ? far : 0);
                else if (secondary)
                    offset = m.phase == 1 ? far : (m.phase == 2 ? near : 0);
                for (const BitRow& r : map) {
                    if (r.text != field)
                        continue;
                    const int b = bankOf(r);
                    for (int k = 0; k < 6; ++k)
                        writeBit(b, r.bit + k, m.b[k]);
                    if (lowerPlate) {
                        if (const char* code = nodeSelectCode(node))
                            for (int k = 0; k < 5; ++k)
                                writeBit(b, r.bit + offset + k, code[4 - k] == '1');
                    } else {
                        int index = 0;
                        if (node == "OA2In")
                            index = 1;
                        else if (node == "CompIn1")
                            index = 2;
                        else if (node == "SigGnd")
                            index = 3;
                        // The channel bit by its row: capacitor 4's VMR channel-2 row stands one
                        // below its place in the field (bit 134, not base + 15), as the chip's bit
                        // map has it; deliberate, keep the row.
                        static const char* const rowOf[2][4] = {
                            {"<12> OPA1 switches -> channel1", "<10> OPA2 switches -> channel1",
                             "<8> CMP switches -> channel1", "<6> VMR switches -> channel1"},
                            {"<13> OPA1 switches -> channel2", "<11> OPA2 switches -> channel2",
                             "<9> CMP switches -> channel2", "<7> VMR switches -> channel2"}};
                        // The computed bit is replaced by the named row if there is one. For
                        // capacitor 4 with SigGnd at offset 12 the sum gives 120 + 12 + 3 = 135,
                        // while its row stands at 134, and the row decides.
                        int bit = r.bit + offset + index;
                        if (offset == 8 || offset == 12)
                            if (const BitRow* named =
                                    findRow(map, "USB" + capName.substr(1) + rowOf[offset == 12][index]))
                                bit = named->bit;
                        if (bit >= 0 && bit < kBitsPerBank)
                            (r.bank == 1 ? cab.mySwitchBankA : cab.mySwitchBankB)[size_t(bit)] = 1;
                    }
                    for (auto& k : chips)
                        if (k->myInstanceId == field) {
                            k->myValueBit = r.bit;
                            k->myValueBank = b;
                        }
                }
            }

        // It is the absence of a SAR that sets bits here: the SAR row's bit 215 and, four below
        // it, bit 211, the SARUSB2 row.
        if (!hasSar)
            for (const BitRow& r : map)
                if (r.text == "SAR") {
                    (r.bank == 1 ? cab.mySwitchBankA : cab.mySwitchBankB)[size_t(r.bit)] = 1;
                    if (r.bit >= 4)
                        (r.bank == 1 ? cab.mySwitchBankA : cab.mySwitchBankB)[size_t(r.bit - 4)] = 1;
                }

        // A plate or feedback switch whose mode no record takes at its clock select would write its
        // codes over the field's own control bits: the routing fails instead.
        for (const auto& k : chips) {
            const bool plate = k->myType == "lsb" || k->myType == "usb";
            if (k->myAssociatedInstanceId.empty() || (!plate && k->myType != "fb"))
                continue;
            // Clock and mode stand one word later in a plate's line than in a feedback's: words 5
            // and 6 against words 4 and 5.
            const std::string& mode = word(k->myTokens, plate ? 6 : 5);
            const std::string& clockWord = word(k->myTokens, plate ? 5 : 4);
            const int clockSelect = clockSelectOf(cab, clockWord);
            if (modeFits(mode, clockSelect))
                continue;
            const auto owner = mySubNetListOwners.find(k->mySubNetListId);
            const std::string cam = owner != mySubNetListOwners.end()
                                        ? owner->second
                                        : vemo::strFormat("sub-net list %d", k->mySubNetListId);
            ReportRoutingFailure(
                "vrt061318",
                vemo::strFormat("CAM %s, netlist line \"%s\": the switch mode \"%s\" does not run on %s "
                                "(clock select %d).",
                                cam.c_str(), joinedLine(k->myTokens).c_str(), mode.c_str(), clockWord.c_str(),
                                clockSelect));
        }

        for (auto& k : chips) {
            if (k->myAssociatedInstanceId.empty())
                continue;
            if (k->myType == "cap") {
                const BitRow* r = findRow(map, k->myInstanceId.substr(0, 2));
                if (!r)
                    continue;
                // The value is written lowest bit first into eight bits: 5 sets offsets 0 and 2
                // and clears the other six. Bits of the value above the eighth are not written.
                const int b = bankOf(*r);
                for (int i = 0; i < 8; ++i)
                    writeBit(b, r->bit + i, (k->myValue >> i) & 1);
                k->myValueBit = r->bit;
                k->myValueBank = b;
                // Only a capacitor that the SAR line lists from word 8 on, and that belongs to the
                // same sub-net list, gets its access switch. An equal instance name from another
                // sub-net list is not enough.
                if (hasSar && hasWordFrom(mySarTokens, 8, k->myAssociatedInstanceId) &&
                    k->mySubNetListId == sarId) {
                    const int n = k->myInstanceId.size() > 1 ? k->myInstanceId[1] - '0' : 0;
                    if (n >= 3 && n <= 8)
                        setSwitch(cab, vemo::strFormat("Cap%dSarAccess", n));
                }
                // The LUT line can name capacitors as its addresses, and their position in the
                // image is known here. It is kept as the bank and the byte within it, so C1 at bit
                // 216 gives byte 216 / 8 = 27. The capacitor values all begin on a byte boundary,
                // so nothing is lost in the division.
                if (myLutUsed && k->mySubNetListId == myLutSubNetListId &&
                    hasWordFrom(myLutTokens, 3, k->myAssociatedInstanceId)) {
                    const size_t words = myLutTokens->size();
                    if (word(myLutTokens, 4) == k->myAssociatedInstanceId) {
                        myLutFirstByte = r->bit / 8;
                        myLutFirstBank = b;
                    }
                    if ((words > 5 && word(myLutTokens, 5) == k->myAssociatedInstanceId) ||
                        (words > 7 && word(myLutTokens, 7) == k->myAssociatedInstanceId)) {
                        myLutSecondByte = r->bit / 8;
                        myLutSecondBank = b;
                    }
                }
            } else if (k->myType == "fb") {
                const BitRow* r = findRow(map, k->myInstanceId);
                if (!r)
                    continue;
                const SwitchMode m =
                    lookUpMode(word(k->myTokens, 5), clockSelectOf(cab, word(k->myTokens, 4)));
                // Feedback bits go to the switch banks instead of the image, so bankOf is used
                // only for the stored location. Offsets 0 to 5 are the mode, then offset 6 is set
                // for phase 2 or offset 7 for phase 1; phase 0 sets neither.
                auto& bank = r->bank == 1 ? cab.mySwitchBankA : cab.mySwitchBankB;
                for (int i = 0; i < 6; ++i)
                    bank[size_t(r->bit + i)] = m.b[i];
                if (m.phase == 2)
                    bank[size_t(r->bit + 6)] = 1;
                if (m.phase == 1)
                    bank[size_t(r->bit + 7)] = 1;
                k->myValueBit = r->bit;
                k->myValueBank = bankOf(*r);
            } else if (k->myType == "opamp") {
                if (const BitRow* r = findRow(map, k->myInstanceId)) {
                    auto& bank = r->bank == 1 ? cab.mySwitchBankA : cab.mySwitchBankB;
                    for (int i = 0; i < 3; ++i)
                        bank[size_t(r->bit + i)] = 1;
                }
            } else if (k->myType == "comp") {
                const BitRow* r = findRow(map, k->myInstanceId);
                if (!r)
                    continue;
                const vtTokenLine* t = k->myTokens;
                // Word 4 tells the two line forms apart: clock0 to clock3, or NONE in any letter
                // case, means a single input, and anything else is taken as a second input. That
                // form has its hysteresis in word 7 instead of word 6.
                const std::string& second = word(t, 4);
                std::string upperSecond = second;
                for (char& ch : upperSecond)
                    ch = char(std::toupper(static_cast<unsigned char>(ch)));
                const bool dual = second != "clock0" && second != "clock1" && second != "clock2" &&
                                  second != "clock3" && upperSecond != "NONE";
                const std::string& hystWord = word(t, dual ? 7 : 6);
                // Hysteresis is given as a number or a name, 38 or hyst1, 74 or hyst2, 110 or
                // hyst3, and is coded in two bits. The third sets both; any other word leaves both
                // at 0.
                const int hyst = toInt(hystWord);
                int h0 = 0;
                int h1 = 0;
                if (hyst == 38 || hystWord == "hyst1")
                    h0 = 1;
                if (hyst == 74 || hystWord == "hyst2")
                    h1 = 1;
                if (hyst == 110 || hystWord == "hyst3")
                    h0 = h1 = 1;
                const int b = bankOf(*r);
                const int base = r->bit;
                // The options are found by word, wherever they stand from word 5 on, and the
                // offsets follow the comparator names in makeCabBitMap. An option missing from the
                // line writes nothing, so it does not clear a bit either.
                if (hasWordFrom(t, 5, "ZC"))
                    writeBit(b, base, 1);
                if (hasWordFrom(t, 5, "synchNeg"))
                    writeBit(b, base + 1, 1);
                if (hasWordFrom(t, 5, "synchronous"))
                    writeBit(b, base + 2, 1);
                if (hasWordFrom(t, 5, "PD"))
                    writeBit(b, base + 3, 1);
                if (hasWordFrom(t, 5, "invertOut")) {
                    writeBit(b, base + 4, 1);
                    writeBit(b, base + 5, 1);
                }
                if (compClock2 == 2)
                    writeBit(b, base + 6, 1);
                if (hasWordFrom(t, 5, "synch2"))
                    writeBit(b, base + 7, 1);
                // The higher hysteresis bit has the lower offset, as in the bit map: hyst2 writes
                // 1 at offset 8 and 0 at offset 9.
                writeBit(b, base + 8, h1);
                writeBit(b, base + 9, h0);
                if (hasWordFrom(t, 5, "SAR"))
                    writeBit(b, base + 10, 1);
                if (hasWordFrom(t, 5, "phase1"))
                    writeBit(b, base + 11, 1);
                if (dual)
                    writeBit(b, base + 13, 1);
                if (!hasWordFrom(t, 7, "PD"))
                    writeBit(b, base + 14, 1);
                k->myValueBit = base;
                k->myValueBank = b;
            }
        }

        if (!cab.mySAROutputUsed)
            if (const BitRow* r = findRow(map, "SARRawOut"))
                writeBit(bankOf(*r), r->bit, 1);

        if (upper != 0 || lower != 0) {
            // Only ones are copied, so an unset cell in a switch bank cannot wipe out a value that
            // writeBit has already placed in the image.
            for (int j = 0; j < kBitsPerBank; ++j) {
                if (cab.mySwitchBankA[size_t(j)] == 1)
                    myRamImage[size_t(upper)][size_t(j)] = 1;
                if (cab.mySwitchBankB[size_t(j)] == 1)
                    myRamImage[size_t(lower)][size_t(j)] = 1;
            }
            // The list holds pairs of bit and value. It comes after the copy, so a pair such as
            // 240, 0 can clear a bit that the routing set; a last entry without a partner is
            // ignored.
            for (size_t i = 0; i + 1 < cab.myUpperBits.size(); i += 2)
                writeBit(upper, cab.myUpperBits[i], cab.myUpperBits[i + 1]);
            for (size_t i = 0; i + 1 < cab.myLowerBits.size(); i += 2)
                writeBit(lower, cab.myLowerBits[i], cab.myLowerBits[i + 1]);
        }

        for (const BitRow& r : map)
            myBitInfo.push_back({bankOf(r), r.bit, r.text});
    }
    return 0;
}

// Has to run after SetCabBits, because the LUT addresses written here may come from the capacitor
// positions found there. The order inside matters as well: the explicit chip bits come last and
// override what was set before.
void Router::SetChipLevelBits()
{
    const std::vector<BitRow>& table = chipBitTable();
    for (const BitRow& r : table)
        myBitInfo.push_back({r.bank, r.bit, r.text});
    auto setAt = [&](int bank, int bit, int value) {
        if (bank >= 0 && bank < kBanks && bit >= 0 && bit < kBitsPerBank)
            myRamImage[size_t(bank)][size_t(bit)] = value ? 1 : 0;
    };
    auto setRow = [&](const std::string& name) {
        if (const BitRow* r = findRow(table, name))
            setAt(r->bank, r->bit, 1);
    };
    // The name must be that of the field's lowest row; the value goes upwards from there, lowest
    // bit first. Writing 5 to LUT_first_address<0> with 5 bits sets 224 and 226 and clears 225,
    // 227 and 228.
    auto writeValue = [&](const std::string& name, int value, int bits) {
        if (const BitRow* r = findRow(table, name))
            for (int j = 0; j < bits; ++j)
                setAt(r->bank, r->bit + j, (value >> j) & 1);
    };

    // A wire without an owner is skipped. A cell is switched to a wire if it owns it, codes 7 to
    // 10 for cells 1 to 4, or if myInputCellOnWire records it there although the wire has another
    // owner.
    for (int k = 1; k <= 4; ++k) {
        const vGlobalHorizWire& wire = myHorizWires[size_t(k - 1)];
        if (wire.myOwnerCode == 0)
            continue;
        for (int i = 1; i <= 4; ++i)
            if (wire.myOwnerCode == 6 + i || myInputCellOnWire[size_t(i - 1)][size_t(k - 1)])
                setRow(vemo::strFormat("INPUTCELL%d to vmGHW%d", i, k));
    }

    if (myLutUsed == 1) {
        const vtTokenLine* t = myLutTokens;
        const size_t words = t ? t->size() : 0;
        setRow("LUT_en");
        if (word(t, 2) == "fromCounter")
            setRow("LUT counter select");
        if (word(t, 2) == "fromSAR")
            setRow("SAR_rd_en_enable");
        // The word is the end of a row name, so "clock2" sets "fast clock select - clock2". A word
        // that completes no row name sets nothing.
        if (!word(t, 3).empty())
            setRow("fast clock select - " + word(t, 3));
        // The word ADDRESS is followed by the byte and then the bank, and these replace an address
        // taken from a capacitor. The bank goes into the upper eight address bits and the byte
        // into the lower five: bank 2, byte 27 is written as 2 * 32 + 27 = 91.
        if (words > 4 && word(t, 4) == "ADDRESS") {
            if (words > 5)
                myLutFirstByte = toInt(word(t, 5));
            if (words > 6)
                myLutFirstBank = toInt(word(t, 6));
        }
        writeValue("LUT_first_address<5>", myLutFirstBank, 8);
        writeValue("LUT_first_address<0>", myLutFirstByte, 5);
        // Where the second address begins depends on the form of the first. After a single
        // capacitor name in word 4 it is word 5; after ADDRESS with byte and bank in words 4 to 6
        // it is word 7.
        if (words > 5 && word(t, 5) == "ADDRESS") {
            if (words > 6)
                myLutSecondByte = toInt(word(t, 6));
            if (words > 7)
                myLutSecondBank = toInt(word(t, 7));
        } else if (words > 7 && word(t, 7) == "ADDRESS") {
            if (words > 8)
                myLutSecondByte = toInt(word(t, 8));
            if (words > 9)
                myLutSecondBank = toInt(word(t, 9));
        }
        if (myLutFirstBank != -1) {
            writeValue("LUT_second_address<5>", myLutSecondBank, 8);
            writeValue("LUT_second_address<0>", myLutSecondByte, 5);
        }
    }

    if (myCounterUsed == 1) {
        const vtTokenLine* t = myCounterTokens;
        const size_t words = t ? t->size() : 0;
        if (!word(t, 2).empty())
            setRow("slow clock select - " + word(t, 2));
        if (word(t, 3) == "phase2")
            setRow("slow_invert");
        if (words > 4 && word(t, 4) == "resetCOMP")
            setRow("ALTLUT_reset_disable");
        const std::string* rollover = nullptr;
        if (words > 5)
            rollover = &word(t, 5);
        else if (words == 5 && word(t, 4) != "resetLUT" && word(t, 4) != "resetCOMP" &&
                 word(t, 4) != "resetCOUNT")
            rollover = &word(t, 3);
        if (rollover)
            writeValue("Prog_counter_rollover<0>", toInt(*rollover), 8);
    }

    if (myIOCellTokens && myIOCellTokens->size() >= 2) {
        // Lives across the loop, so a cell whose last word is no known corner takes over the code
        // of the cell before it; the first one starts from code 0.
        int corner = 0;
        for (const auto& linePtr : *myIOCellTokens) {
            const vtTokenLine* t = linePtr.get();
            if (!t || t->size() < 2)
                continue;
            const std::string& kind = word(t, 0);
            const std::string key = kind == "KP40inputMux" ? std::string("KP40inputMux") : word(t, 1);
            const BitRow* row = findRow(table, key);
            if (!row) {
                ReportDiagnostic(vemo::strFormat("The cell \"%s\" of the input/output-cell netlist is "
                                                 "not a cell of the chip; its options were not written.",
                                                 key.c_str()));
                continue;
            }
            const int bank = row->bank;
            const int base = row->bit;
            auto has = [&](const char* w) { return hasWordFrom(t, 0, w); };
            auto set = [&](int off) { setAt(bank, base + off, 1); };
            if (kind == "KP40inputCell") {
                const bool chopper = has("chopper");
                const bool amp = has("amp");
                const bool filter = has("filter");
                // Offsets follow the inputCell rows of makeChipBitTable. With no amplifier,
                // chopper or filter the bypass at offset 3 is set; the word buffer sets the bypass
                // and the filter power up together.
                if (!chopper && !amp && !filter)
                    set(3);
                if (filter)
                    set(4);
                if (has("buffer")) {
                    set(3);
                    set(4);
                }
                if (chopper || amp)
                    set(5);
                setAt(bank, base + 6, has("single") ? 0 : 1);
                if (chopper)
                    set(7);
                if (chopper || amp)
                    set(filter ? 14 : 15);
                // Gain is the last word but one and the corner frequency the last. The gain bits
                // fill up from offset 0: 32 sets one, 64 two, 128 three, and any other gain none.
                // The length test at the top of the loop keeps size - 2 from going below 0.
                const int gain = toInt(word(t, t->size() - 2));
                if (gain == 32 || gain == 64 || gain == 128)
                    set(0);
                if (gain == 64 || gain == 128)
                    set(1);
                if (gain == 128)
                    set(2);
                corner = cornerCode(t->back(), corner);
                for (int j = 0; j < 6; ++j)
                    setAt(bank, base + 8 + j, (corner >> j) & 1);
            } else if (kind == "KP40inputMux") {
                const std::string& pad = word(t, 2);
                if (pad == "A")
                    set(0);
                else if (pad == "B")
                    set(1);
                else if (pad == "C")
                    set(2);
                else if (pad == "D")
                    set(3);
                if (has("flip"))
                    set(4);
            } else if (kind == "KP40outputCell") {
                // A voltage output sets offsets 0 and 1 together unless negOff or posOff drops one
                // of them. If the line has no filter word, offset 5 is set as well, the filter
                // bypass row.
                const bool voltage = has("voltage");
                if (voltage && !has("negOff"))
                    set(0);
                if (voltage && !has("posOff"))
                    set(1);
                if (has("filter"))
                    set(2);
                if (has("digital"))
                    set(3);
                if (has("bypass"))
                    set(4);
                if (voltage && !has("filter"))
                    set(5);
                if (vIOCell* cell = GetIOCell(word(t, 1))) {
                    static const std::pair<int, int> sel[] = {{49, 6},  {50, 7},  {40, 8},  {41, 9}, {42, 10},
                                                              {43, 11}, {44, 12}, {46, 13}, {47, 14}};
                    for (const auto& [code, off] : sel)
                        if (cell->myInputSelect == code)
                            set(off);
                }
                if (voltage) {
                    set(21);
                    set(22);
                }
                corner = cornerCode(t->back(), corner);
                for (int j = 0; j < 6; ++j)
                    setAt(bank, base + 15 + j, (corner >> j) & 1);
            }
        }
    }

    // These rows are set whatever the netlist says; only the explicit chip bits below can still
    // clear them.
    for (const char* name : {"GPWRUP", "PwrUpVref-", "PwrUpVref+", "PwrUpVMR", "PwrUpVGEN", "CRCdisable"})
        for (const BitRow& r : table)
            if (r.text == name)
                setAt(r.bank, r.bit, 1);

    // Triples of bank, bit and value, written after everything else: 1, 112, 0 would clear GPWRUP
    // again. An incomplete triple at the end is left out.
    for (size_t i = 0; i + 2 < myChipBits.size(); i += 3)
        setAt(myChipBits[i], myChipBits[i + 1], myChipBits[i + 2]);
}

Router::vComponentLocation Router::GetComponentLocation(const std::string& instanceName,
                                                        int subNetListId) const
{
    vComponentLocation out;
    GetComponentLocationRecord(out, instanceName, subNetListId);
    return out;
}

// Finds the chip component that a netlist instance was assigned to; name and sub-net list must
// both match, and the first match is taken. Bank and bit are those stored by SetCabBits, so they
// mean something only after routing has run. Without a match the record keeps its default values.
void Router::GetComponentLocationRecord(vComponentLocation& out, const std::string& instanceName,
                                        int subNetListId) const
{
    out = vComponentLocation{};
    for (const vtComponentList& chips : myChipComponents)
        for (const auto& k : chips) {
            if (k->myAssociatedInstanceId != instanceName || k->mySubNetListId != subNetListId)
                continue;
            out.bank = k->myValueBank;
            out.firstBit = k->myValueBit;
            // The switch mode stands at word 6 for dynswitch3 and word 5 for dynswitch2, the same
            // positions from which SetCabBits reads the modes of plates and feedback.
            if (k->myAssociatedType == "dynswitch3")
                out.switchToken = word(k->myTokens, 6);
            else if (k->myAssociatedType == "dynswitch2")
                out.switchToken = word(k->myTokens, 5);
            const std::string& name = k->myInstanceId;
            // The indexes run on without gaps: 0 to 7 for C1 to C8, 8 to 15 for the LSB fields, 16
            // to 23 for the USB fields, then FB1, FB2 and Comp as 24 to 26. C3_LSB gives 7 + 3 =
            // 10. A component with another name, an op-amp for instance, is found but keeps the
            // default index and width.
            for (int n = 1; n <= 8; ++n) {
                if (name == vemo::strFormat("C%d", n)) {
                    out.kindIndex = n - 1;
                    out.width = 8;
                } else if (name == vemo::strFormat("C%d_LSB", n)) {
                    out.kindIndex = 7 + n;
                    out.width = 16;
                } else if (name == vemo::strFormat("C%d_USB", n)) {
                    out.kindIndex = 15 + n;
                    out.width = 16;
                }
            }
            if (name == "FB1" || name == "FB2") {
                out.kindIndex = name == "FB1" ? 24 : 25;
                out.width = 8;
            } else if (name == "Comp") {
                out.kindIndex = 26;
                out.width = 16;
            }
            return;
        }
}
