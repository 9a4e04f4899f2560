/*
 * Turns the image into structures and then into groups of connected nodes. decode() walks the four
 * CABs and then the chip banks, reading bits through small lambdas that also mark each bit as
 * known, so that set bits left unmarked can be reported in Decoded::problems. Along the way it
 * collects pairs of node names in Decoded::joints, for connections that hold regardless of clock
 * phase. Joints takes a finished Decoded and merges those pairs, so that two nodes can be asked
 * whether they are connected, however many switches lie between them.
 */
#pragma once
// Reads a chip's configuration image back into what it configures: per CAB the capacitor values, op-amp
// and comparator enables, clock selections, plate and feedback switches with the nodes they select, the
// route switches and hubs; the input and output cells and the global wires. Written from the chip's bit
// tables, not from the router: it shares no table or code with the writer.
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace imagedecode {

using Image = std::array<uint8_t, 768>;

// A bank is 32 bytes, or 256 bits, and bit 0 is the lowest bit of its first byte. Bank 3, bit 255
// is byte 96 + 31 = 127, bit 7. Neither argument is range checked: the image holds banks 0..23,
// and a bit above 255 would read on into the next bank.
inline int bitOf(const Image& im, int bank, int bit)
{
    return (im[size_t(32 * bank + bit / 8)] >> (bit % 8)) & 1;
}

inline const char* locationName(int loc)
{
    static const char* const n[] = {"?", "NW", "NE", "SE", "SW"};
    return loc >= 1 && loc <= 4 ? n[loc] : "?";
}

// One plate switch: its six control bits and the node each channel joins ("" none). Channel 1 is the
// one closed on clock phase 1, channel 2 on phase 2; with clock select 0 and no swap, channel 2 is
// closed for good.
struct PlateField
{
    // Bits 0 and 1 are the clock select, low bit first; all of bits 2..5 must be clear for the
    // plate to count as static.
    std::array<int, 6> control{};
    // Index 0 is channel 1 and index 1 is channel 2. A bottom plate gets at most one node per
    // channel, because its node is a code; a top plate has one row per node and can list several.
    std::array<std::vector<std::string>, 2> channel;
    bool used() const
    {
        for (int b : control)
            if (b)
                return true;
        return !channel[0].empty() || !channel[1].empty();
    }
    int clockSelect() const { return control[0] | (control[1] << 1); }
    // With all six control bits clear, used() can only be true through a selected node, so an
    // untouched plate is not static. A static plate may still name a node on channel 1; decode()
    // reports that as a problem.
    bool isStatic() const
    {
        return used() && clockSelect() == 0 && !control[2] && !control[3] && !control[4] && !control[5];
    }
};

// Keeps the raw rows of one feedback field. decode() fills it but derives no joint from it.
struct FeedbackField
{
    std::array<int, 6> control{};
    int channel1 = 0, channel2 = 0;
    bool used() const
    {
        for (int b : control)
            if (b)
                return true;
        return channel1 || channel2;
    }
};

// The arrays for capacitors, plates, feedback and op-amps are indexed by the part's own number, so
// element 0 stays at its default and C1 is cap[1]. Only selclk is counted from 0.
struct Cab
{
    int location = 0;
    // The clock 0..3 chosen for each slot, or -1 when no row of the slot is set.
    std::array<int, 3> selclk{-1, -1, -1};
    std::array<int, 9> cap{};           // C1..C8
    std::array<PlateField, 9> lsb, usb; // bottom and top plate of C1..C8
    std::array<FeedbackField, 3> fb;    // FB1, FB2
    std::array<int, 3> opampBits{};     // OA1, OA2: enable, current, local power-up (3 bits each)
    std::array<int, 15> comp{};         // comparator field, bit k at base+k
    // Names in this set are turned into joints by decode(); its spelling, prefixes included, must
    // match what the joint loop looks for.
    std::set<std::string> routeSwitches;
    std::set<std::string> fixedSwitches; // named switch rows whose meaning is no joint (SS3, SAR ...)
    bool compPowered() const { return comp[14] != 0; }
    // All three bits must be set: a value of 3, for instance, lacks the third bit and counts as
    // off. k is 1 or 2.
    bool opampOn(int k) const { return opampBits[size_t(k)] == 7; }
};

struct InputCell
{
    int gainBits = 0; // 3 bits
    bool bypass = false, filter = false, amp = false, chopper = false, differential = false;
    bool routeIn = false, routeOut = false;
    int cornerCode = 0;
    // Gain, corner code, differential and the two route bits do not count, so a cell with only
    // those set is still reported as not used.
    bool used() const { return bypass || filter || amp || chopper; }
};

struct OutputCell
{
    // Normally holds one entry. Several are kept as found, and decode() adds a problem.
    std::vector<int> inputSelect; // IPSEL bits set, 0..8
    bool filter = false, digital = false, bypass = false, filterBypass = false, powered = false;
    int cornerCode = 0, bias = 0;
};

struct Decoded
{
    std::array<Cab, 5> cab;                              // by hardware location 1..4
    std::array<InputCell, 5> inputCell;                  // 1..4
    std::array<OutputCell, 3> outputCell;                // 1..2
    // Element 0 of both dimensions is unused; cells and wires count from 1.
    std::array<std::array<int, 5>, 5> inputCellOnWire{}; // [cell][horizontal wire]
    std::array<int, 4> chipClockSelect{};                // fast clock 0..3 row bits
    // Decoding goes on after a problem, so the other fields are filled either way; a caller that
    // needs a well-formed image has to look here itself.
    std::vector<std::string> problems; // bits no row names, codes no table gives, double selections

    // Joints of the image that hold for good, node names qualified by CAB ("NW:OA1In") or chip-wide.
    std::vector<std::pair<std::string, std::string>> joints;
};

namespace detail {

// Expects five characters of 0 and 1, highest bit first. An empty result means that no node is
// selected. The eight codes 00001 to 01000 are not in the table and come back with a leading
// question mark, which decode() tests for.
inline std::string lowerPlateNode(const std::string& code)
{
    static const std::pair<const char*, const char*> codes[] = {
        {"11111", "LGIM-Out"}, {"11110", "RGIM-Out"}, {"11101", "LI-N1"},  {"11100", "LI-NE1"},
        {"11011", "LI-E1"},    {"11010", "LI-SE1"},   {"11001", "LI-S1"},  {"11000", "LI-SW1"},
        {"10111", "LI-W1"},    {"10110", "LI-NW1"},   {"10101", "SigGnd"}, {"10100", "PosRef"},
        {"10011", "OA1Out"},   {"10010", "OA2Out"},   {"10001", "NegRef"}, {"10000", "LI-N2"},
        {"01111", "LI-NE2"},   {"01110", "LI-E2"},    {"01101", "LI-SE2"}, {"01100", "LI-S2"},
        {"01011", "LI-SW2"},   {"01010", "LI-W2"},    {"01001", "LI-NW2"},
    };
    if (code == "00000")
        return std::string();
    for (const auto& [c, n] : codes)
        if (code == c)
            return n;
    return "?" + code;
}

// Local interconnects of a CAB and what drives them, by the CAB's location.
inline const std::map<std::string, std::string>& localLinks(int loc)
{
    // Built once, on the first call, and then shared, so the returned reference stays valid.
    // Element 0 is an empty map; loc must lie in 0..4, as the index is not checked.
    static const std::array<std::map<std::string, std::string>, 5> links = [] {
        std::array<std::map<std::string, std::string>, 5> m;
        // Links the CAB "to" with its neighbour in direction dir: the line ending in 1 carries the
        // neighbour's OA1 output and the one ending in 2 its OA2 output. For CAB 1, LI-E1 is
        // NE:OA1Out and LI-E2 is NE:OA2Out.
        auto fromCab = [&](int to, const char* dir, const char* from) {
            m[size_t(to)][std::string("LI-") + dir + "1"] = std::string(from) + ":OA1Out";
            m[size_t(to)][std::string("LI-") + dir + "2"] = std::string(from) + ":OA2Out";
        };
        fromCab(1, "E", "NE");
        fromCab(1, "SE", "SE");
        fromCab(1, "S", "SW");
        fromCab(2, "W", "NW");
        fromCab(2, "S", "SE");
        fromCab(2, "SW", "SW");
        fromCab(3, "NW", "NW");
        fromCab(3, "N", "NE");
        fromCab(3, "W", "SW");
        fromCab(4, "N", "NW");
        fromCab(4, "NE", "NE");
        fromCab(4, "E", "SE");
        // On the sides where a CAB has no neighbour, some lines come from input cells instead.
        // These directions do not overlap those set by fromCab, so no entry is overwritten.
        m[1]["LI-W1"] = "IC1";
        m[1]["LI-SW1"] = "IC2";
        m[2]["LI-SE1"] = "IC3";
        m[2]["LI-E1"] = "IC4";
        m[3]["LI-E1"] = "IC3";
        m[3]["LI-NE1"] = "IC4";
        m[4]["LI-NW1"] = "IC1";
        m[4]["LI-W1"] = "IC2";
        return m;
    }();
    return links[size_t(loc)];
}

} // namespace detail

// Decodes the CAB banks of the locations given and the chip-level banks 0 and 1.
inline Decoded decode(const Image& im)
{
    Decoded d;
    auto problem = [&](const std::string& p) { d.problems.push_back(p); };
    // Both bank tables are indexed by location, whose order is not the bank order: location 3 uses
    // banks 8 and 9, location 4 banks 6 and 7. Index 0 is a filler.
    static const int upperBank[5] = {0, 3, 5, 9, 7};
    static const int lowerBank[5] = {0, 2, 4, 8, 6};
    static const char* const li[16] = {"LI-NW1", "LI-W1", "LI-SW1", "LI-S1", "LI-SE1", "LI-E1",
                                       "LI-NE1", "LI-N1", "LI-NW2", "LI-W2", "LI-SW2", "LI-S2",
                                       "LI-SE2", "LI-E2", "LI-NE2", "LI-N2"};
    // First bit of each capacitor's field, indexed by its number. A bottom plate field takes 16
    // bits: six control bits and two codes of five. The bases do not fall evenly, so they cannot
    // be computed from n.
    static const int lsbBase[9] = {0, 224, 208, 160, 144, 104, 80, 24, 8};
    static const int usbBase[9] = {0, 224, 192, 168, 120, 80, 56, 32, 8};

    for (int loc = 1; loc <= 4; ++loc) {
        Cab& c = d.cab[size_t(loc)];
        c.location = loc;
        const int up = upperBank[loc];
        const int lo = lowerBank[loc];
        const std::string P = std::string(locationName(loc)) + ":";
        // Marks the rows the decoder knows. U and L set the mark as they read, whether or not the
        // bit is set, so every known row has to be read through them; a plain bitOf() leaves it
        // unknown, and it would be reported when set.
        std::array<bool, 256> namedUp{}, namedLo{};
        auto U = [&](int b) {
            namedUp[size_t(b)] = true;
            return bitOf(im, up, b);
        };
        auto L = [&](int b) {
            namedLo[size_t(b)] = true;
            return bitOf(im, lo, b);
        };
        auto join = [&](const std::string& a, const std::string& b) { d.joints.push_back({a, b}); };

        // Clock selections: bits 255..244, clock 3 down to 0 per slot.
        for (int slot = 0; slot < 3; ++slot)
            for (int clock = 0; clock < 4; ++clock)
                if (U(255 - 4 * slot - (3 - clock))) {
                    // The later clock of the loop wins when a slot has two rows set, so with
                    // clocks 1 and 3 both on, selclk ends as 3 and a problem is added.
                    if (c.selclk[size_t(slot)] != -1)
                        problem(P + "two clocks selected as Selclk" + std::to_string(slot + 1));
                    c.selclk[size_t(slot)] = clock;
                }
        // SS3..SS6 and the SAR rows: fixed settings, no joint.
        static const char* const ss3[4] = {"SS3", "SS4", "SS5", "SS6"};
        for (int k = 0; k < 4; ++k)
            if (U(243 - k))
                c.fixedSwitches.insert(ss3[k]);

        // Lower plate fields (upper bank).
        for (int n = 1; n <= 8; ++n) {
            PlateField& f = c.lsb[size_t(n)];
            const int b = lsbBase[n];
            for (int k = 0; k < 6; ++k)
                f.control[size_t(k)] = U(b + k);
            for (int ch = 0; ch < 2; ++ch) {
                std::string code;
                // Channel 1's code starts at +6 and channel 2's at +11. For C1, base 224, channel
                // 1 uses bits 230..234; with 230, 231 and 234 set, the code reads 10011, which is
                // OA1Out.
                const int at = b + (ch == 0 ? 6 : 11);
                // Field bit +k of the code is the code's character 4 - k.
                for (int k = 4; k >= 0; --k)
                    code += char('0' + U(at + k));
                const std::string node = detail::lowerPlateNode(code);
                // An unknown code is reported and also kept as the plate's node, so the field
                // still counts as used.
                if (!node.empty() && node[0] == '?')
                    problem(P + "C" + std::to_string(n) + "_LSB selects no node with code " + code.substr(1));
                if (!node.empty())
                    f.channel[size_t(ch)].push_back(node);
            }
        }
        // Global input multiplexers and the local interconnect hubs.
        static const char* const gims[4] = {"GI-H2", "GI-H1", "GI-V2", "GI-V1"};
        // The rows run downward while the names run upward: RGIM takes bits 195..192 and LGIM bits
        // 51..48. More than one may be set; the wires then all meet at the multiplexer's output
        // node.
        for (int k = 0; k < 4; ++k) {
            if (U(195 - k))
                c.routeSwitches.insert(std::string("RGIM_") + gims[k]);
            if (U(51 - k))
                c.routeSwitches.insert(std::string("LGIM_") + gims[k]);
        }
        // USM takes bits 191..176 and LSM bits 71..56, again counting down through the names in
        // li.
        for (int k = 0; k < 16; ++k) {
            if (U(191 - k))
                c.routeSwitches.insert(std::string("USM_") + li[k]);
            if (U(71 - k))
                c.routeSwitches.insert(std::string("LSM_") + li[k]);
        }
        // Feedback fields: FB1 at 128, FB2 at 136.
        for (int k = 1; k <= 2; ++k) {
            FeedbackField& f = c.fb[size_t(k)];
            const int b = k == 1 ? 128 : 136;
            for (int i = 0; i < 6; ++i)
                f.control[size_t(i)] = U(b + i);
            // Here channel 2 comes before channel 1, the reverse of the plate fields.
            f.channel2 = U(b + 6);
            f.channel1 = U(b + 7);
        }
        {
            struct Named
            {
                int bit;
                const char* name;
            };
            // Rows with gaps between them: bits 101 and 102, for example, are read nowhere in the
            // upper bank, so they are reported when set. A name added here also needs an entry in
            // edges below, or it yields no joint and no problem.
            static const Named upperSwitches[] = {
                {125, "SS33"},   {124, "SS8"},  {123, "SS12"}, {122, "SS11"}, {121, "SS15"}, {120, "SS16"},
                {103, "SS7aux"}, {100, "SS14"}, {99, "SS13"},  {98, "SS10"},  {97, "SS9"},   {96, "SS7"},
                {75, "SS17"},    {74, "SS18"},  {73, "SS1"},   {72, "SS2"},
            };
            for (const Named& s : upperSwitches)
                if (U(s.bit))
                    c.routeSwitches.insert(s.name);
            static const Named lowerSwitches[] = {
                {103, "SS20"}, {102, "SS21"}, {101, "SS22"}, {100, "SS23"}, {99, "SS24"},  {98, "SS25"},
                {97, "SS26"},  {96, "SS27"},  {148, "SS31"}, {147, "SS30"}, {146, "SS29"}, {145, "SS28"},
            };
            for (const Named& s : lowerSwitches)
                if (L(s.bit))
                    c.routeSwitches.insert(s.name);
            // Goes to fixedSwitches, which the joint loop does not visit, so SS19 and the rows
            // after it connect nothing.
            if (L(144))
                c.fixedSwitches.insert("SS19");
            static const Named sarRows[] = {{215, "SAR"},       {214, "SARMonotonic"}, {213, "SARLUT_WE"},
                                            {212, "SARRawOut"}, {211, "SARUSB2"},      {210, "LUT reset"}};
            for (const Named& s : sarRows)
                if (L(s.bit))
                    c.fixedSwitches.insert(s.name);
            // Counts down with the capacitor number: Cap8 is bit 157 and Cap3 is bit 152.
            for (int n = 8; n >= 3; --n)
                if (L(157 - (8 - n)))
                    c.fixedSwitches.insert("Cap" + std::to_string(n) + "SarAccess");
        }
        // Comparator, lower bank 240..254.
        for (int k = 0; k < 15; ++k)
            c.comp[size_t(k)] = L(240 + k);
        // Top plate fields and capacitor values (lower bank).
        for (int n = 1; n <= 8; ++n) {
            PlateField& f = c.usb[size_t(n)];
            // The base points at the control bits. The capacitor value lies in the eight bits
            // before it and the node rows in the eight bits from +8, so C1, base 224, uses
            // 216..223, 224..229 and 232..239.
            const int b = usbBase[n];
            for (int k = 0; k < 6; ++k)
                f.control[size_t(k)] = L(b + k);
            static const char* const nodes[4] = {"OA1In", "OA2In", "CompIn1", "SigGnd"};
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 4; ++i) {
                    // The row is skipped without being read, so it stays unmarked and a set bit
                    // there ends up as a problem for C3 and C5 to C8. For C4 the channel-2 row is
                    // put to use below.
                    if (i == 2 && n > 2)
                        continue; // the comparator input reaches C1 and C2 only
                    // Four rows per channel, in the order of nodes. For C4, base 120, channel 2
                    // and SigGnd would give 135, but 134 is read; that place is free because C4
                    // has no comparator row.
                    int at = b + 8 + 4 * ch + i;
                    if (n == 4 && ch == 1 && i == 3)
                        at = 134; // C4's channel-2 VMR row stands one below its place
                    if (L(at))
                        f.channel[size_t(ch)].push_back(nodes[i]);
                }
            // The value is 0..255 with its lowest bit first: for C1, bits 216 and 223 set give 1 +
            // 128 = 129.
            int v = 0;
            for (int k = 0; k < 8; ++k)
                v |= L(b - 8 + k) << k;
            c.cap[size_t(n)] = v;
        }
        // Packed so that 7 means all three bits are set, which is what opampOn() tests.
        c.opampBits[1] = L(136) | (L(137) << 1) | (L(138) << 2);
        c.opampBits[2] = L(104) | (L(105) << 1) | (L(106) << 2);

        // Every set bit must have a row.
        for (int b = 0; b < 256; ++b) {
            if (!namedUp[size_t(b)] && bitOf(im, up, b))
                problem(P + "upper bank bit " + std::to_string(b) + " is set but names nothing");
            if (!namedLo[size_t(b)] && bitOf(im, lo, b))
                problem(P + "lower bank bit " + std::to_string(b) + " is set but names nothing");
        }

        // What holds for good inside the CAB.
        static const std::map<std::string, std::pair<const char*, const char*>> edges = {
            {"SS2", {"RGIM-Out", "HB2"}},         {"SS1", {"LGIM-Out", "HB1"}},
            {"SS10", {"HB2", "OA1In"}},           {"SS9", {"HB2", "OA2In"}},
            {"SS8", {"HB2", "CompIn1"}},          {"SS33", {"HB2", "CompIn2"}},
            {"SS14", {"HB1", "OA1In"}},           {"SS13", {"HB1", "OA2In"}},
            {"SS12", {"HB1", "CompIn1"}},         {"SS11", {"HB1", "CompIn2"}},
            {"SS17", {"OA1Out", "HB1"}},          {"SS18", {"OA2Out", "HB1"}},
            {"SS15", {"OA1Out", "CompIn2"}},      {"SS16", {"OA2Out", "CompIn2"}},
            {"SS7", {"PosRef", "CompIn2"}},       {"SS7aux", {"NegRef", "CompIn2"}},
            {"SS20", {"OA1Out", "GlobalOutV1"}},  {"SS21", {"OA1Out", "GlobalOutV2"}},
            {"SS22", {"OA1Out", "GlobalOutH1"}},  {"SS23", {"OA1Out", "GlobalOutH2"}},
            {"SS24", {"OA2Out", "GlobalOutV1"}},  {"SS25", {"OA2Out", "GlobalOutV2"}},
            {"SS26", {"OA2Out", "GlobalOutH1"}},  {"SS27", {"OA2Out", "GlobalOutH2"}},
            {"SS28", {"CompOut", "GlobalOutV1"}}, {"SS29", {"CompOut", "GlobalOutV2"}},
            {"SS30", {"CompOut", "GlobalOutH1"}}, {"SS31", {"CompOut", "GlobalOutH2"}},
        };
        // Chip-wide nodes: references, signal ground, the global wires.
        auto q = [&](const std::string& node) {
            if (node == "SigGnd" || node == "PosRef" || node == "NegRef")
                return node;
            return P + node;
        };
        // The four prefixed kinds carry their node in the name: USM_LI-N1 joins NW:LI-N1 with
        // NW:HB2 at location 1. The rest are looked up in edges by their full name.
        for (const std::string& s : c.routeSwitches) {
            if (s.rfind("RGIM_", 0) == 0)
                join(q(s.substr(5)), q("RGIM-Out"));
            else if (s.rfind("LGIM_", 0) == 0)
                join(q(s.substr(5)), q("LGIM-Out"));
            else if (s.rfind("USM_", 0) == 0)
                join(q(s.substr(4)), q("HB2"));
            else if (s.rfind("LSM_", 0) == 0)
                join(q(s.substr(4)), q("HB1"));
            else if (auto e = edges.find(s); e != edges.end())
                join(q(e->second.first), q(e->second.second));
        }
        // Locations 1 to 4 are NW, NE, SE and SW, so west is 1 and 4, and north is 1 and 2. This
        // picks which pair of vertical and of horizontal wires the CAB reaches.
        const bool west = loc == 1 || loc == 4;
        const bool north = loc == 1 || loc == 2;
        // These joints do not depend on any bit: a CAB's GlobalOut and GI names are other names
        // for the chip's wires. Through them an output that NW puts on GlobalOutV1 reaches GVW1
        // and so also SW:GI-V1.
        join(P + "GlobalOutV1", west ? "GVW1" : "GVW3");
        join(P + "GlobalOutV2", west ? "GVW2" : "GVW4");
        join(P + "GlobalOutH1", north ? "GHW1" : "GHW3");
        join(P + "GlobalOutH2", north ? "GHW2" : "GHW4");
        join(P + "GI-V1", west ? "GVW1" : "GVW3");
        join(P + "GI-V2", west ? "GVW2" : "GVW4");
        join(P + "GI-H1", north ? "GHW1" : "GHW3");
        join(P + "GI-H2", north ? "GHW2" : "GHW4");
        // Added without a condition too: the line is only the CAB's own name for the driving
        // output. Whether it goes any further depends on the switches and plates that select it.
        for (const auto& [line, from] : detail::localLinks(loc))
            join(P + line, from);
        // Plates switched for good.
        for (int n = 1; n <= 8; ++n) {
            const std::string cn = "C" + std::to_string(n);
            for (int top = 0; top < 2; ++top) {
                const PlateField& f = top ? c.usb[size_t(n)] : c.lsb[size_t(n)];
                // A clocked plate is connected for part of the cycle only, so it adds no joint;
                // its nodes remain visible in lsb and usb.
                if (!f.isStatic())
                    continue;
                if (!f.channel[0].empty())
                    problem(P + cn + (top ? "_USB" : "_LSB") + " static but its channel 1 selects a node");
                // Channel 2 is the one closed for good. A top plate may list several nodes here,
                // and all of them then end up in one group.
                for (const std::string& node : f.channel[1])
                    join(P + cn + (top ? "_TP" : "_BP"), q(node));
            }
        }
    }

    // Chip level: bank 1 cells and wires, bank 0 clocks.
    std::array<bool, 256> named1{}, named0{};
    auto B1 = [&](int b) {
        named1[size_t(b)] = true;
        return bitOf(im, 1, b);
    };
    auto B0 = [&](int b) {
        named0[size_t(b)] = true;
        return bitOf(im, 0, b);
    };
    // Each input cell takes 16 consecutive bits and all of them are read: cell 1 has 224..239 and
    // cell 2 has 240..255.
    static const int inputBase[5] = {0, 224, 240, 120, 136};
    for (int i = 1; i <= 4; ++i) {
        InputCell& cell = d.inputCell[size_t(i)];
        const int b = inputBase[i];
        cell.gainBits = B1(b) | (B1(b + 1) << 1) | (B1(b + 2) << 2);
        cell.bypass = B1(b + 3);
        cell.filter = B1(b + 4);
        cell.amp = B1(b + 5);
        cell.differential = B1(b + 6);
        cell.chopper = B1(b + 7);
        for (int k = 0; k < 6; ++k)
            cell.cornerCode |= B1(b + 8 + k) << k;
        cell.routeIn = B1(b + 14);
        cell.routeOut = B1(b + 15);
    }
    // One row for each pair of wire and cell, from 208 (wire 1, cell 1) to 223 (wire 4, cell 4).
    // The single equals sign is an assignment: it stores the row in the table and the stored value
    // is then tested.
    for (int k = 1; k <= 4; ++k)
        for (int i = 1; i <= 4; ++i)
            if ((d.inputCellOnWire[size_t(i)][size_t(k)] = B1(203 + 4 * k + i)))
                d.joints.push_back({"IC" + std::to_string(i), "GHW" + std::to_string(k)});
    // An output cell spans 23 bits, 161..183 and 185..207; bit 184 between them has no row.
    static const int outputBase[3] = {0, 161, 185};
    for (int o = 1; o <= 2; ++o) {
        OutputCell& cell = d.outputCell[size_t(o)];
        const int b = outputBase[o];
        cell.powered = B1(b + 1);
        cell.filter = B1(b + 2);
        cell.digital = B1(b + 3);
        cell.bypass = B1(b + 4);
        cell.filterBypass = B1(b + 5);
        for (int k = 0; k < 9; ++k)
            if (B1(b + 6 + k))
                cell.inputSelect.push_back(k);
        for (int k = 0; k < 6; ++k)
            cell.cornerCode |= B1(b + 15 + k) << k;
        cell.bias = B1(b + 21) | (B1(b + 22) << 1);
        // The value is not kept; the read only marks the cell's first row as known.
        B1(b);
        // What each input select takes, by cell.
        static const char* const sources[3][9] = {
            {},
            {"GVW2", "GVW4", "NE:OA1Out", "NE:OA2Out", "SAR", "NW:OA1Out", "NW:OA2Out", nullptr, nullptr},
            {"GVW1", "GVW3", "NW:OA1Out", "NW:OA2Out", "SAR", nullptr, nullptr, "NE:OA1Out", "NE:OA2Out"},
        };
        // Only reported: each selected source is still joined below, which puts those sources into
        // one group with the output cell.
        if (cell.inputSelect.size() > 1)
            d.problems.push_back("OutputCell" + std::to_string(o) + " selects more than one input");
        for (int k : cell.inputSelect) {
            // Null stands for a select the cell lacks, and has to be tested before a string is
            // made from it. The SAR source is given the cell's own prefix, as OC1:SAR or OC2:SAR,
            // so that the two cells are not joined through a shared name.
            const char* from = sources[o][k];
            if (!from)
                d.problems.push_back("OutputCell" + std::to_string(o) + " selects an input it does not have");
            else
                d.joints.push_back({"OC" + std::to_string(o), std::string(from) == "SAR"
                                                                  ? "OC" + std::to_string(o) + ":SAR"
                                                                  : std::string(from)});
        }
    }
    // From here on the rows are read just to mark them. The gaps left out of the ranges are rows
    // without a name, so a set bit in one of them is reported.
    for (int b : {156, 155, 154, 153, 152, 112})
        B1(b);
    for (int b = 96; b <= 108; ++b)
        if (b != 101 && b != 102 && b != 103)
            B0(b);
    for (int b = 112; b <= 148; ++b)
        if (!((b >= 117 && b <= 119) || (b >= 125 && b <= 127) || (b >= 133 && b <= 135) ||
              (b >= 141 && b <= 143)))
            B0(b);
    for (int b = 152; b <= 157; ++b)
        B0(b);
    for (int b = 160; b <= 168; ++b)
        B0(b);
    // Fast clock 0 is bit 167 and fast clock 3 is bit 164. This reads without marking and relies
    // on the loop over 160..168 just before it for that.
    for (int k = 0; k < 4; ++k)
        d.chipClockSelect[size_t(k)] = bitOf(im, 0, 167 - k);
    B0(172);
    for (int b = 176; b <= 184; ++b)
        if (b != 185)
            B0(b);
    for (int b : {187, 189, 190, 191, 194, 195, 197, 199})
        B0(b);
    for (int b = 200; b <= 243; ++b)
        if (!((b >= 213 && b <= 215) || (b >= 229 && b <= 231)))
            B0(b);
    // Has to follow every B1 and B0 read, for the same reason as the check in each CAB.
    for (int b = 0; b < 256; ++b) {
        if (!named1[size_t(b)] && bitOf(im, 1, b))
            d.problems.push_back("chip bank 1 bit " + std::to_string(b) + " is set but names nothing");
        if (!named0[size_t(b)] && bitOf(im, 0, b))
            d.problems.push_back("chip bank 0 bit " + std::to_string(b) + " is set but names nothing");
    }
    return d;
}

// The groups of nodes the image joins for good.
class Joints
{
public:
    // Copies what it needs from d, which may go away afterwards.
    explicit Joints(const Decoded& d)
    {
        for (const auto& [a, b] : d.joints)
            unite(a, b);
    }
    // Follows the parents up to the node that is its own parent, and points each node passed
    // directly at it: with A under B and B under C, root(A) gives C and leaves A under C. A name
    // not seen before is added as a group of its own, so even a query can grow the map.
    const std::string& root(const std::string& n)
    {
        auto it = myParent.find(n);
        if (it == myParent.end())
            it = myParent.emplace(n, n).first;
        if (it->second == n)
            return it->first;
        const std::string r = root(it->second);
        it->second = r;
        // Returns the key stored in the map, as a reference to the local r would dangle. Map keys
        // stay in place when others are added, so the reference remains usable.
        return myParent.find(r)->first;
    }
    bool joined(const std::string& a, const std::string& b) { return root(a) == root(b); }
    // Hangs the whole group of a under the root of b. Which node ends up as root depends on the
    // order of the joints, so compare roots, but do not expect a particular name.
    void unite(const std::string& a, const std::string& b)
    {
        const std::string ra = root(a);
        const std::string rb = root(b);
        if (ra != rb)
            myParent[ra] = rb;
    }
    // Every node joined to n, n included.
    std::set<std::string> group(const std::string& n)
    {
        std::set<std::string> out;
        const std::string r = root(n);
        // The names are copied first because root() changes parents in the map while the groups
        // are being compared.
        std::vector<std::string> names;
        for (const auto& [k, v] : myParent)
            names.push_back(k);
        for (const std::string& k : names)
            if (root(k) == r)
                out.insert(k);
        out.insert(n);
        return out;
    }

private:
    // Maps each known node to its parent; a root maps to itself, which is what ends the climb in
    // root().
    std::map<std::string, std::string> myParent;
};

} // namespace imagedecode
