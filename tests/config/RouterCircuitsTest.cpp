// Whole circuits through the routing run, fed as raw sub-net and interconnection lines: every bit of
// the image is named after its table row.
#include "RouterTestSupport.h"

#include <set>

using namespace vemo::test;

namespace {

using BitSet = std::set<std::pair<int, int>>;
using NamedBits = std::vector<std::pair<int, std::string>>;

BitSet setBits(const Router& r)
{
    BitSet on;
    for (int bank = 0; bank < Router::kBanks; ++bank)
        for (int bit = 0; bit < Router::kBitsPerBank; ++bit)
            if (r.GetRamImage()[size_t(bank)][size_t(bit)])
                on.insert({bank, bit});
    return on;
}

// The bits of the rows, each the first row of that bank with that name.
BitSet rowBits(const Router& r, const NamedBits& rows)
{
    BitSet bits;
    for (const auto& [bank, name] : rows) {
        bool found = false;
        for (const Router::vBitInfo& i : r.GetBitInfo())
            if (i.bank == bank && i.description == name) {
                bits.insert({bank, i.bit});
                found = true;
                break;
            }
        EXPECT_TRUE(found) << "bank " << bank << " has no row " << name;
    }
    return bits;
}

std::string describe(const Router& r, const BitSet& bits)
{
    std::string text;
    for (const auto& [bank, bit] : bits) {
        std::string d;
        for (const Router::vBitInfo& i : r.GetBitInfo())
            if (i.bank == bank && i.bit == bit) {
                d = i.description;
                break;
            }
        text += "  bank " + std::to_string(bank) + " bit " + std::to_string(bit) + " " + d + "\n";
    }
    return text;
}

void expectBits(const Router& r, const NamedBits& rows)
{
    const BitSet want = rowBits(r, rows);
    const BitSet got = setBits(r);
    BitSet missing, extra;
    for (const auto& b : want)
        if (!got.count(b))
            missing.insert(b);
    for (const auto& b : got)
        if (!want.count(b))
            extra.insert(b);
    EXPECT_TRUE(missing.empty()) << "missing:\n" << describe(r, missing);
    EXPECT_TRUE(extra.empty()) << "not expected:\n" << describe(r, extra);
}

// The always-on bits of the chip and of its four CABs (lower, upper bank of each location).
NamedBits alwaysOn()
{
    NamedBits rows = {{0, "CRCdisable"}, {0, "PwrUpVref-"}, {0, "PwrUpVref+"}, {0, "PwrUpVMR"},
                      {0, "PwrUpVGEN"},  {1, "GPWRUP"}};
    for (int lower : {2, 4, 6, 8})
        for (const char* n : {"SAR", "SARRawOut", "SARUSB2"})
            rows.push_back({lower, n});
    for (int upper : {3, 5, 7, 9})
        for (const char* n : {"SS3", "SS5"})
            rows.push_back({upper, n});
    return rows;
}

void append(NamedBits& to, const NamedBits& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// An inverting switched-capacitor gain: the input capacitor's bottom plate switches between the input
// and signal ground, its top plate and the feedback capacitor sit on the op-amp's input.
const std::vector<std::string> kGainStage = {"opamp OA out sum", "cap Cin sum cinb 20", "cap Cf sum out 10",
                                             "dynswitch3 Sin cinb in SigGnd clock0 phase1",
                                             "dynswitch2 Sr sum out clock0 phase2"};

// The output cell driven by a CAB output, and input cell 1 in bypass.
const std::vector<std::string> kCells = {"KP40inputCell InputCell1 buffer single 1 34",
                                         "KP40outputCell OutputCell1 voltage 34"};

NamedBits cellRows()
{
    return {{1, "OutputCell1"},
            {1, "OutputCell1 PWRUP1_W Power up Diff2sing1"},
            {1, "OutputCell1 Filter_bypass_W input -> diff2single drivers"},
            {1, "OutputCell1 FSET_W<0> +8KHz corner frequency"},
            {1, "OutputCell1 BIAS_W<0> Diff2sing LSB bias bit"},
            {1, "OutputCell1 BIAS_W<1> Diff2sing MSB bias bit"},
            {1, "InputCell1 Bypass_mode_NW Bypass"},
            {1, "InputCell1 PWRUPLPF_NW Filter power up."},
            {1, "InputCell1 FSET_NW<0> +8KHz corner frequency"}};
}

// The gain stage's bits in the bank pair (upper, lower) of its location; the value bits of Cin = 20
// (C8) and Cf = 10 (C7); the plate switch C8_LSB from the local input (its code bits) to signal ground.
NamedBits gainRows(int upper, int lower, const NamedBits& inputCode)
{
    NamedBits rows = {{lower, "CAP8<2> bit 2 -> signal path"},
                      {lower, "CAP8<4> bit 4 -> signal path"},
                      {lower, "CAP7<1> bit 1 -> signal path"},
                      {lower, "CAP7<3> bit 3 -> signal path"},
                      {lower, "USB8<13> OPA1 switches -> channel2"},
                      {lower, "USB7<13> OPA1 switches -> channel2"},
                      {lower, "OA1"},
                      {lower, "Op1Prog<1> Idd programming state - MSB"},
                      {lower, "Op1Prog<2> Local Power Up"},
                      {upper, "C8_LSB"},
                      {upper, "LSB8<10> DSCC<4>"},
                      {upper, "LSB8<11> DSCC<5>"},
                      {upper, "LSB8<15> DSCC<9>"},
                      {upper, "LSB7<11> DSCC<5>"},
                      {upper, "LSB7<12> DSCC<6>"},
                      {upper, "LSB7<15> DSCC<9>"},
                      {upper, "FB1"},
                      {upper, "FB1<1> Switches -> channel2"},
                      {upper, "Select core clock 0 as Selclk1"}};
    append(rows, inputCode);
    return rows;
}

} // namespace

TEST(RouterCircuits, OneCabGainStage)
{
    RouterMessages messages;
    Router r;
    r.vtSubNetList(kGainStage, 1, 1, "main");
    r.SetIOCellNetlist(kCells);
    r.vtWireInterConnections("0 0 InputCell1 1 1 in");
    r.vtWireInterConnections("1 1 out 0 0 OutputCell1");
    ASSERT_EQ(r.Route(), 0);
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(r.GetCab(1)->myHWCabLoc, 1);
    NamedBits rows = alwaysOn();
    append(rows, cellRows());
    append(rows, {{1, "OutputCell1 IPSEL_W<5> VL4 -> sub cell inputs"}});
    // LI-W1 on the lower plate switch's primary node.
    append(rows, gainRows(3, 2,
                          {{3, "LSB8<6> DSCC<0>"},
                           {3, "LSB8<7> DSCC<1>"},
                           {3, "LSB8<8> DSCC<2>"},
                           {3, "LSB8<14> DSCC<8>"}}));
    expectBits(r, rows);
}

TEST(RouterCircuits, TwoCabFilter)
{
    RouterMessages messages;
    Router r;
    r.vtSubNetList(kGainStage, 1, 1, "main");
    // A damped integrator: the input capacitor switched as in the gain stage, the damping capacitor's
    // bottom plate between the output and signal ground, on clock 1.
    r.vtSubNetList({"opamp OA o2 s2", "cap Cin s2 cb 16", "cap Cf s2 o2 32",
                    "dynswitch3 Sin cb i2 SigGnd clock1 phase1", "cap Cd s2 db 4",
                    "dynswitch3 Sd db o2 SigGnd clock1 phase2"},
                   2, 2, "lowpass");
    r.SetIOCellNetlist(kCells);
    r.vtWireInterConnections("0 0 InputCell1 1 1 in");
    r.vtWireInterConnections("1 1 out 2 2 i2");
    r.vtWireInterConnections("2 2 o2 0 0 OutputCell1");
    ASSERT_EQ(r.Route(), 0);
    EXPECT_TRUE(messages.texts.empty());
    // The gain stage at SW (banks 7 and 6), the filter at NW (banks 3 and 2) beside the output.
    EXPECT_EQ(r.GetCab(1)->myHWCabLoc, 4);
    EXPECT_EQ(r.GetCab(2)->myHWCabLoc, 1);
    NamedBits rows = alwaysOn();
    append(rows, cellRows());
    append(rows, {{1, "OutputCell1 IPSEL_W<5> VL4 -> sub cell inputs"}});
    // LI-NW1 on the gain stage's plate switch.
    append(rows, gainRows(7, 6,
                          {{7, "LSB8<7> DSCC<1>"}, {7, "LSB8<8> DSCC<2>"}, {7, "LSB8<14> DSCC<8>"}}));
    // The filter: Cin = 16 (C8), Cf = 32 (C7), Cd = 4 (C6), their top plates on OA1In; C8_LSB from LI-S1
    // to signal ground, C6_LSB from OA1Out to signal ground; clock 1 as its first clock.
    append(rows, {{2, "CAP8<4> bit 4 -> signal path"},
                  {2, "CAP7<5> bit 5 -> signal path"},
                  {2, "CAP6<2> bit 2 -> signal path"},
                  {2, "USB8<13> OPA1 switches -> channel2"},
                  {2, "USB7<13> OPA1 switches -> channel2"},
                  {2, "USB6<13> OPA1 switches -> channel2"},
                  {2, "OA1"},
                  {2, "Op1Prog<1> Idd programming state - MSB"},
                  {2, "Op1Prog<2> Local Power Up"},
                  {3, "C8_LSB"},
                  {3, "LSB8<6> DSCC<0>"},
                  {3, "LSB8<9> DSCC<3>"},
                  {3, "LSB8<10> DSCC<4>"},
                  {3, "LSB8<11> DSCC<5>"},
                  {3, "LSB8<14> DSCC<8>"},
                  {3, "LSB8<15> DSCC<9>"},
                  {3, "LSB7<11> DSCC<5>"},
                  {3, "LSB7<12> DSCC<6>"},
                  {3, "LSB7<15> DSCC<9>"},
                  {3, "C6_LSB"},
                  {3, "LSB6<6> DSCC<0>"},
                  {3, "LSB6<8> DSCC<2>"},
                  {3, "LSB6<10> DSCC<4>"},
                  {3, "LSB6<11> DSCC<5>"},
                  {3, "LSB6<12> DSCC<6>"},
                  {3, "LSB6<15> DSCC<9>"},
                  {3, "Select core clock 1 as Selclk1"}});
    expectBits(r, rows);
}
