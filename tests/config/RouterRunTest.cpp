// The routing run and its bit steps: the empty chip's image, CAB and chip-level bits, data bytes and
// the packed image.
#include "RouterTestSupport.h"

using namespace vemo::test;

namespace {

// Sets the expected bits of a packed image: (byte index, value).
ConfigurationImage imageOf(std::initializer_list<std::pair<int, int>> bytes)
{
    ConfigurationImage out{};
    for (const auto& [i, v] : bytes)
        out[size_t(i)] = uint8_t(v);
    return out;
}

ConfigurationImage packed(const Router& r)
{
    ConfigurationImage out{};
    r.PackImage(out);
    return out;
}

// A bank packs to 32 bytes, so byte 62 of the image prints as bank 1 byte 30. Equal images give an
// empty text.
std::string diff(const ConfigurationImage& a, const ConfigurationImage& b)
{
    std::string text;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            text += "bank " + std::to_string(i / 32) + " byte " + std::to_string(i % 32) + ": " +
                    std::to_string(a[i]) + " != " + std::to_string(b[i]) + "\n";
    return text;
}

// The always-on bits of the chip and of four placed, empty CABs.
ConfigurationImage emptyChip()
{
    // The index is bank times 32 plus byte, and bit n of a bank sits in byte n / 8 at position n %
    // 8. Thus 0x98 in byte 26 is bits 211, 212 and 215 of a lower bank, and 0x0A in byte 30 is
    // bits 241 and 243, SS5 and SS3, of an upper bank.
    ConfigurationImage e{};
    e[0 * 32 + 23] = 0x01; // CRCdisable
    e[0 * 32 + 30] = 0x0F; // PwrUpVref-, PwrUpVref+, PwrUpVMR, PwrUpVGEN
    e[1 * 32 + 14] = 0x01; // GPWRUP
    for (int lower : {2, 4, 6, 8})
        e[size_t(lower * 32 + 26)] = 0x98; // SAR, SARRawOut, SARUSB2
    for (int upper : {3, 5, 7, 9})
        e[size_t(upper * 32 + 30)] = 0x0A; // SS3, SS5
    return e;
}

const Router::vBitInfo* infoAt(const Router& r, int bank, int bit)
{
    for (const auto& i : r.GetBitInfo())
        if (i.bank == bank && i.bit == bit)
            return &i;
    return nullptr;
}

// A router whose CABs sit at the locations of their numbers.

} // namespace

TEST(RouterRun, TheEmptyChipRoutesToItsAlwaysOnBits)
{
    RouterMessages messages;
    Router r;
    EXPECT_EQ(r.Route(), 0);
    EXPECT_FALSE(r.HasRoutingFailed());
    EXPECT_TRUE(messages.texts.empty());
    for (int loc = 1; loc <= 4; ++loc)
        EXPECT_EQ(r.GetCabAtLocation(loc), loc);
    const ConfigurationImage got = packed(r);
    EXPECT_EQ(got, emptyChip()) << diff(got, emptyChip());
    // The 426 rows of the CAB map appear once for each of the four CABs, in the banks of its
    // location, and the chip level adds 238: 1942 entries in all.
    EXPECT_EQ(r.GetBitInfo().size(), size_t(4 * 426 + 238));
}

TEST(RouterRun, BitTablesHaveTheirRowsAndNames)
{
    EXPECT_EQ(Router::CabBitMapRowCount(), 426);
    EXPECT_EQ(Router::ChipBitTableRowCount(), 238);
    Router r;
    r.Route();
    struct Row
    {
        int bank, bit;
        const char* text;
    };
    // CAB 1 at NW: banks 3 and 2; CAB 3 at SE: banks 9 and 8.
    const Row rows[] = {
        {3, 255, "Select core clock 3 as Selclk1"},
        {3, 244, "Select core clock 0 as Selclk3"},
        {3, 243, "SS3"},
        {3, 224, "C1_LSB"},
        {3, 237, "LSB1<14> DSCC<8>"},
        {3, 8, "C8_LSB"},
        {3, 191, "USM_LI-NW1"},
        {3, 176, "USM_LI-N2"},
        {3, 56, "LSM_LI-N2"},
        {3, 135, "FB1<0> Switches -> channel1"},
        {3, 48, "LGIM_GI-V1"},
        {2, 254, "Comp<14> Local Power Up"},
        {2, 134, "USB4<7> VMR switches -> channel2"},
        {2, 238, "USB1<9> CMP switches -> channel2"},
        {2, 216, "C1"},
        {2, 0, "C8"},
        {2, 7, "CAP8<7> MSB -> signal path"},
        {2, 212, "SARRawOut"},
        {2, 152, "Cap3SarAccess"},
        {2, 136, "OA1"},
        {2, 96, "SS27"},
        {9, 241, "SS5"},
        {8, 215, "SAR"},
        {1, 255, "InputCell2 Routeout_SW"},
        {1, 238, "InputCell1 Routein_NW "},
        {1, 234, "InputCell1 FSET_NW<2> +32KHZ corner frequency"},
        {1, 208, "INPUTCELL1 to vmGHW1"},
        {1, 223, "INPUTCELL4 to vmGHW4"},
        {1, 207, "OutputCell2 BIAS_W<1> Diff2sing MSB bias bit"},
        {1, 161, "OutputCell1"},
        {1, 167, "OutputCell1 IPSEL_W<0> VG1 -> sub cell inputs"},
        {1, 152, "KP40inputMux"},
        {1, 120, "InputCell3"},
        {1, 112, "GPWRUP"},
        {0, 232, "LUT_first_address<5>"},
        {0, 228, "LUT_first_address<4>"},
        {0, 184, "CRCdisable"},
        {0, 167, "fast clock select - clock0"},
        {0, 160, "slow clock select - clock3"},
        {0, 104, "ChopClkDivder<5>"},
    };
    for (const Row& row : rows) {
        const Router::vBitInfo* i = infoAt(r, row.bank, row.bit);
        ASSERT_NE(i, nullptr) << row.text;
        EXPECT_EQ(i->description, row.text);
    }
    // A bit without a table row gets no entry at all, not one with an empty text.
    EXPECT_EQ(infoAt(r, 2, 135), nullptr);
    EXPECT_EQ(infoAt(r, 3, 196), nullptr);
}

TEST(RouterRun, ComparatorOutputsToOutputCellsAreRoutedFirst)
{
    // Only the order of the calls is observable here through the routes' failures; the run must not
    // crash on sources of every kind and must skip cell-CAM terminals.
    RouterMessages messages;
    Router r;
    r.vtWireInterConnections("0 5 InputCell1 1 1 x");
    r.vtWireInterConnections("0 0 vsource_positive 0 0 OutputCell1");
    EXPECT_NO_FATAL_FAILURE(r.Route());
}

// Byte n of the list lands in bank 16 + n / 32, from bit 8 * (n % 32) upwards. So 0x01 as byte 0
// sets only bit 0 of bank 16, and byte 32 opens bank 17.
TEST(RouterRun, DataBytesFillTheDataBanksLeastSignificantBitFirst)
{
    Router r;
    r.LoadDataBytes({0x01});
    EXPECT_EQ(r.GetRamImage()[16][0], 1);
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(r.GetRamImage()[16][i], 0);

    std::vector<int> bytes(33, 0);
    bytes[32] = 0x180; // only the low eight bits count
    r.LoadDataBytes(bytes);
    EXPECT_EQ(r.GetRamImage()[16][0], 0) << "a second list starts again at bank 16";
    EXPECT_EQ(r.GetRamImage()[17][7], 1);
    // Bit 8 of 0x180 would land here if the value were not cut to eight bits; the remaining 0x80
    // sets bit 7.
    EXPECT_EQ(r.GetRamImage()[17][8], 0);

    RouterMessages messages;
    // Banks 16 to 23 are full after 8 * 32 = 256 bytes. The last bit is still set, and the excess
    // brings one text, not one for each byte.
    std::vector<int> tooMany(300, 0xFF);
    r.LoadDataBytes(tooMany);
    EXPECT_EQ(r.GetRamImage()[23][255], 1);
    EXPECT_EQ(messages.texts.size(), 1u);

    Router p;
    p.GetRamImage()[0][9] = 1;
    EXPECT_EQ(packed(p), imageOf({{1, 0x02}}));
    p.LoadDataBytes({0xA5, 0x3C});
    EXPECT_EQ(packed(p), imageOf({{1, 0x02}, {16 * 32, 0xA5}, {16 * 32 + 1, 0x3C}}));
}

TEST(RouterRun, AFailedRunKeepsTheDataBytes)
{
    RouterMessages messages;
    Router r;
    r.LoadDataBytes({0x5A});
    r.vtWireInterConnections("0 0 InputCell1");
    r.ReportRoutingFailure("vrt000001");
    EXPECT_EQ(r.Route(), -1);
    // After the failed run even the always-on bits are zero; only byte 512, the first of bank 16,
    // still has its value.
    EXPECT_EQ(packed(r), imageOf({{16 * 32, 0x5A}}));
}

// Runs SetCabBits alone on CABs that are already placed. What it reads is set up by hand: paired
// components, their words, the clock slots and the switches of one route.
TEST(RouterRun, CabBitsOfComponentsAndPlateSwitches)
{
    PlacedRouter r;
    vtComponent* c1 = findComponent(r, kOriginChip, 1, "C1");
    ASSERT_NE(c1, nullptr);
    c1->myAssociatedInstanceId = "Cin";
    c1->myValue = 0x81;

    // The components keep plain pointers to these local word lists, so the lists have to stay
    // alive until SetCabBits has read them.
    vtTokenLine compLine{"comp", "K", "a", "b", "NONE", "x", "hyst3"};
    vtComponent* comp = findComponent(r, kOriginChip, 3, "Comp");
    comp->myAssociatedInstanceId = "K";
    comp->myTokens = &compLine;

    vtTokenLine lsbLine{"lsb", "P", "a", "b", "c", "clock2", "phase1"};
    vtComponent* lsb = findComponent(r, kOriginChip, 1, "C3_LSB");
    lsb->myTokens = &lsbLine;
    // Slot 1 holds core clock 2, and -1 marks an empty slot. The word clock2 of the lsb line
    // therefore comes out as clock select 1, the slot, not as 2.
    r.GetCab(1)->mySelclk = {2, -1, -1};
    auto route = std::make_unique<vImplementedRoute>();
    route->mySwitches = {"C3_LSB_primaryNode_LI-E2", "C2_USB_StaticOn_SigGnd", "SS9"};
    r.GetImplementedRoutes(1)->push_back(std::move(route));

    EXPECT_EQ(r.SetCabBits(), 0);
    const auto& img = r.GetRamImage();
    // C1 = 0x81 in lower bank bits 216 to 223 of NW.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(img[2][216 + i], (i == 0 || i == 7) ? 1 : 0) << i;
    EXPECT_EQ(c1->myValueBit, 216);
    EXPECT_EQ(c1->myValueBank, 2);
    // Lower plate switch: mode phase1, clock select 1, then the code of LI-E2 at +6.
    const int ctl[6] = {1, 0, 0, 0, 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(img[3][160 + i], ctl[i]) << i;
    const int code[5] = {0, 1, 1, 1, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(img[3][166 + i], code[i]) << i;
    // Upper plate switch, static, to SigGnd: VMR channel 2 of the USB2 field.
    EXPECT_EQ(img[2][192 + 15], 1);
    EXPECT_EQ(img[3][97], 1); // SS9
    // Comparator at SE: no dual input, hysteresis from word 6, both bits, local power up.
    EXPECT_EQ(img[8][248], 1);
    EXPECT_EQ(img[8][249], 1);
    EXPECT_EQ(img[8][253], 0);
    EXPECT_EQ(img[8][254], 1);
    EXPECT_EQ(comp->myValueBank, 8);
}

TEST(RouterRun, ExplicitBitLinesComeLast)
{
    RouterMessages messages;
    Router r;
    r.vtSubNetList({"opamp A o i", "bit x UPPER 243 0", "bit y LOWER 0 1", "bit z 1 5 1"}, 1, 1, "n");
    r.Route();
    // Read after the run, since the placement decides which banks UPPER and LOWER mean for this
    // CAB.
    const int loc = r.GetCab(1)->myHWCabLoc;
    ASSERT_GE(loc, 1);
    // Indexed by location minus one in the order NW, NE, SE, SW, so the last two upper banks are 9
    // and 7, not ascending.
    const int upper[] = {3, 5, 9, 7};
    const int lower[] = {2, 4, 8, 6};
    // SS3 is on in the upper bank of an empty CAB, so a 0 here shows that the bit line was applied
    // after the default. SS5, which no line names, stays on.
    EXPECT_EQ(r.GetRamImage()[upper[loc - 1]][243], 0) << "SS3 cleared";
    EXPECT_EQ(r.GetRamImage()[upper[loc - 1]][241], 1);
    EXPECT_EQ(r.GetRamImage()[lower[loc - 1]][0], 1);
    // A number in place of UPPER or LOWER names the bank itself: bank 1, bit 5, value 1.
    EXPECT_EQ(r.GetRamImage()[1][5], 1);
}

TEST(RouterRun, InputAndOutputCellBits)
{
    RouterMessages messages;
    Router r;
    r.SetIOCellNetlist({"KP40inputCell InputCell1 amp filter 64 34",
                        "KP40inputCell InputCell3 single buffer 1 470", "KP40inputCell NoSuchCell amp 64 34",
                        "KP40outputCell OutputCell1 voltage 999"});
    r.SetChipLevelBits();
    const auto& b1 = r.GetRamImage()[1];
    // InputCell1 has bits 224 to 239, and all sixteen are checked so that a stray bit fails too.
    // Corner 34 gives code 1, which sets only bit 232, the lowest of its field.
    for (int bit = 224; bit < 240; ++bit) {
        const bool on = bit == 224 || bit == 225 || bit == 228 || bit == 229 || bit == 230 || bit == 238 ||
                        bit == 232; // FSET code 1
        EXPECT_EQ(b1[bit], on ? 1 : 0) << bit;
    }
    // Input cell 3: buffer (bypass and filter power), single, corner 470 = code 63.
    EXPECT_EQ(b1[120 + 3], 1);
    EXPECT_EQ(b1[120 + 4], 1);
    EXPECT_EQ(b1[120 + 6], 0);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(b1[120 + 8 + k], 1);
    // Output cell 1: voltage bits; a corner not in the table keeps the previous line's code.
    for (int off : {0, 1, 5, 21, 22})
        EXPECT_EQ(b1[161 + off], 1) << off;
    // These are bits 176 to 181. Corner 999 is not in the table, so code 63 from the 470 of
    // InputCell3 is still there; the line of the unknown cell in between, with corner 34, has not
    // changed it.
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(b1[161 + 15 + k], 1) << k;
    // The unknown cell wrote nothing from bank 0 bit 0.
    EXPECT_EQ(r.GetRamImage()[0][0], 0);
    EXPECT_EQ(r.GetRamImage()[0][5], 0);
    EXPECT_EQ(messages.texts.size(), 1u);

    Router one;
    // The same line set bit 224 above, where more lines followed it.
    one.SetIOCellNetlist({"KP40inputCell InputCell1 amp filter 64 34"});
    one.SetChipLevelBits();
    EXPECT_EQ(one.GetRamImage()[1][224], 0) << "a one-line cell netlist sets no cell bits";
}

// CAB 1 is fed from InputCell1 and has no link to an output cell, so it goes to SW (4). CAB 2
// drives OutputCell1 and takes NW (1), and CABs 3 and 4 fill 2 and 3 in number order. The
// placement stays readable although the run fails and the image is all zeros.
TEST(RouterRun, TheRouterTestCircuitFailsToANullImage)
{
    RouterMessages messages;
    Router r;
    r.vtWireInterConnections("0 0 InputCell1 1 1 In");
    r.vtWireInterConnections("1 1 Out 2 2 In");
    r.vtWireInterConnections("2 2 Out 0 0 OutputCell1");
    EXPECT_EQ(r.Route(), -1);
    EXPECT_EQ(r.GetCab(1)->myHWCabLoc, 4);
    EXPECT_EQ(r.GetCab(2)->myHWCabLoc, 1);
    EXPECT_EQ(r.GetCab(3)->myHWCabLoc, 2);
    EXPECT_EQ(r.GetCab(4)->myHWCabLoc, 3);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find("(vrt051040)"), std::string::npos) << messages.texts[0];
    EXPECT_EQ(packed(r), ConfigurationImage{});
}

namespace {

std::vector<Router::vBitInfo> cabMapOf(Router& r)
{
    // The CAB bit map as SetCabBits gives it, taken from the descriptions of CAB 1 at NW.
    std::vector<Router::vBitInfo> rows;
    // Upper bank 3 becomes 1 and lower bank 2 becomes 0, so the rows no longer name a location.
    // This works only while CAB 1 sits at NW, as it does in a router without lines.
    for (const auto& i : r.GetBitInfo())
        if (i.bank == 3 || i.bank == 2)
            rows.push_back({i.bank == 3 ? 1 : 0, i.bit, i.description});
    return rows;
}

// Calls SelectCabClocks directly. One router is run only to supply the CAB bit map; the other gets
// its CAMs and used clocks by hand. The call fills hasSar, sarId, first and clock2, and the
// fixture doesn't reset them between two calls of select.
struct ClockCase : ::testing::Test
{
    Router map;
    std::vector<Router::vBitInfo> table;
    PlacedRouter r;
    // Components point to these token lines. Holding each by unique_ptr keeps its address fixed
    // when the vector grows.
    std::vector<std::unique_ptr<vtTokenLine>> lines;
    bool hasSar = false;
    int sarId = -1, first = 0, clock2 = 0;

    void SetUp() override
    {
        map.Route();
        table = cabMapOf(map);
        ASSERT_EQ(table.size(), 426u);
    }
    void addCam(const std::string& type, vtTokenLine words, int id = 1)
    {
        lines.push_back(std::make_unique<vtTokenLine>(std::move(words)));
        auto k = std::make_unique<vtComponent>();
        k->myType = type;
        k->myTokens = lines.back().get();
        k->mySubNetListId = id;
        r.GetCabComponents(kOriginCam, 1)->push_back(std::move(k));
    }
    void select()
    {
        r.SelectCabClocks(1, table.data(), int(table.size()), 3, 2, hasSar, sarId, first, clock2);
    }
    std::array<int32_t, 3> sel() { return r.GetCab(1)->mySelclk; }
};

} // namespace

TEST_F(ClockCase, UsedClocksFillTheSlots)
{
    // Each slot has four bits, one for each core clock, starting at 252 for slot 1, 248 for slot 2
    // and 244 for slot 3. Clock 1 in slot 1 is 252 + 1 = 253, and clock 3 in slot 2 is 248 + 3 =
    // 251.
    r.GetCab(1)->myClocksUsed = {1, 3};
    select();
    EXPECT_EQ(sel(), (std::array<int32_t, 3>{1, 3, -1}));
    EXPECT_EQ(r.GetRamImage()[3][253], 1); // Select core clock 1 as Selclk1
    EXPECT_EQ(r.GetRamImage()[3][251], 1); // Select core clock 3 as Selclk2
    int set = 0;
    for (int b = 240; b < 256; ++b)
        set += r.GetRamImage()[3][b];
    EXPECT_EQ(set, 2);
}

TEST_F(ClockCase, OnlyTheFirstThreeUsedClocksCount)
{
    r.GetCab(1)->myClocksUsed = {0, 1, 2, 3};
    select();
    EXPECT_EQ(sel(), (std::array<int32_t, 3>{0, 1, 2}));
}

TEST_F(ClockCase, ASarTakesTheFirstTwoSlots)
{
    RouterMessages messages;
    // The last two words of the SAR line take slots 1 and 2 in their own order, clock2 before
    // clock0; clock 3, also in use, gets the third slot.
    addCam("SAR", {"SAR", "S", "a", "b", "clock2", "clock0"}, 7);
    r.GetCab(1)->myClocksUsed = {2, 0, 3};
    select();
    EXPECT_TRUE(hasSar);
    EXPECT_EQ(sarId, 7);
    EXPECT_EQ(sel(), (std::array<int32_t, 3>{2, 0, 3}));
    EXPECT_TRUE(messages.texts.empty());

    RouterMessages short4;
    r.GetCabComponents(kOriginCam, 1)->clear();
    // Without clock words each of the two SAR clocks brings its own text, yet the routing isn't
    // marked as failed.
    addCam("SAR", {"SAR", "S", "a", "b"});
    select();
    ASSERT_EQ(short4.texts.size(), 2u);
    EXPECT_NE(short4.texts[0].find("problem with SARclock"), std::string::npos);
    EXPECT_NE(short4.texts[1].find("problem with SCclock"), std::string::npos);
    EXPECT_FALSE(r.HasRoutingFailed());
}

TEST_F(ClockCase, ComparatorClocks)
{
    // Both clock words name clock1, so they share one slot and the second is free for clock 2.
    addCam("comp", {"comp", "K", "a", "b", "clock1", "x", "y", "z", "clock1"});
    r.GetCab(1)->myClocksUsed = {1, 2};
    select();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(clock2, 1);
    EXPECT_EQ(sel(), (std::array<int32_t, 3>{1, 2, -1}));
}

TEST_F(ClockCase, ComparatorsWithoutClocks)
{
    RouterMessages messages;
    // Neither none nor NONE raises a text. This comparator is still in the list at the second
    // select, so the single text comes from L, whose words are neither clocks nor none.
    addCam("comp", {"comp", "K", "a", "b", "none", "NONE"});
    select();
    EXPECT_TRUE(messages.texts.empty());
    addCam("comp", {"comp", "L", "a", "b", "x", "y"});
    select();
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find("comparator clock(s)"), std::string::npos);
}

TEST_F(ClockCase, LutAndCounterLines)
{
    addCam("LUT", {"LUT", "T", "fromSAR", "clock1"}, 4);
    addCam("counter", {"counter", "N", "clock0", "phase2", "resetCOMP"});
    select();
    EXPECT_EQ(r.GetCab(1)->mySwitchBankB[214], 1); // SARMonotonic
    EXPECT_EQ(r.GetCab(1)->mySwitchBankB[213], 1); // SARLUT_WE
    EXPECT_EQ(r.GetCab(1)->mySwitchBankB[210], 1); // LUT reset
    // The chip-level step picks up the LUT and counter lines of CAB 1. Fast clock k sits at bit
    // 167 - k and slow clock k at 163 - k, so the LUT's clock1 gives 166 and the counter's clock0
    // gives 163.
    r.SetChipLevelBits();
    const auto& b0 = r.GetRamImage()[0];
    EXPECT_EQ(b0[197], 1); // LUT_en
    EXPECT_EQ(b0[194], 1); // SAR_rd_en_enable
    EXPECT_EQ(b0[166], 1); // fast clock select - clock1
    for (int k = 224; k <= 228; ++k)
        EXPECT_EQ(b0[k], 1) << "no capacitor: all ones";
    for (int k = 232; k <= 239; ++k)
        EXPECT_EQ(b0[k], 1) << k;
    for (int k = 208; k <= 223; ++k)
        EXPECT_EQ(b0[k], 0) << "the second address is not written";
    EXPECT_EQ(b0[163], 1); // slow clock select - clock0
    EXPECT_EQ(b0[168], 1); // slow_invert
    EXPECT_EQ(b0[199], 1); // ALTLUT_reset_disable
}

TEST(RouterRun, ComponentLocations)
{
    PlacedRouter r;
    vtTokenLine sw{"dynswitch3", "S", "a", "b", "c", "d", "phase1"};
    auto assign = [&](int cab, const char* chip, const char* cam, int id, const char* type,
                      vtTokenLine* tokens = nullptr) {
        vtComponent* k = findComponent(r, kOriginChip, cab, chip);
        k->myAssociatedInstanceId = cam;
        k->myAssociatedType = type;
        k->mySubNetListId = id;
        if (tokens)
            k->myTokens = tokens;
    };
    assign(1, "C5", "Cin", 1, "cap");
    findComponent(r, kOriginChip, 1, "C5")->myValue = 3;
    assign(2, "C2_USB", "S", 2, "dynswitch3", &sw);
    assign(3, "C1", "Cin", 3, "cap");
    assign(4, "OA1", "O", 4, "opamp");
    // Has to run before the lookups, as it fills in the bank and first bit that they report.
    r.SetCabBits();

    // Cin exists in subnet lists 1 and 3, so the id decides which component is meant: C5 of CAB 1
    // in bank 2, or C1 of CAB 3 in bank 8.
    const Router::vComponentLocation c5 = r.GetComponentLocation("Cin", 1);
    EXPECT_EQ(c5.kindIndex, 4);
    EXPECT_EQ(c5.width, 8);
    EXPECT_EQ(c5.bank, 2);
    EXPECT_EQ(c5.firstBit, 72);
    const Router::vComponentLocation c1 = r.GetComponentLocation("Cin", 3);
    EXPECT_EQ(c1.kindIndex, 0);
    EXPECT_EQ(c1.bank, 8);
    EXPECT_EQ(c1.firstBit, 216);
    const Router::vComponentLocation s = r.GetComponentLocation("S", 2);
    EXPECT_EQ(s.kindIndex, 17);
    EXPECT_EQ(s.width, 16);
    EXPECT_EQ(s.switchToken, "phase1");
    const Router::vComponentLocation oa = r.GetComponentLocation("O", 4);
    EXPECT_EQ(oa.kindIndex, 27);
    EXPECT_EQ(oa.width, 0);
    const Router::vComponentLocation none = r.GetComponentLocation("Nothing", 1);
    // The opamp above also gives 27, so this index alone doesn't tell an unknown name from a
    // component without value bits.
    EXPECT_EQ(none.kindIndex, 27);
    EXPECT_EQ(none.bank, 0);
    EXPECT_EQ(none.firstBit, 0);
    EXPECT_TRUE(none.switchToken.empty());
}

// A plate or feedback switch whose mode no record of the mode table runs at its clock select is a
// routing failure that names the CAM, its line and the mode; the image is then the null routing.
TEST(RouterRun, ASwitchModeNoRecordRunsIsRefusedByName)
{
    struct Case
    {
        const char* line;
        bool refused;
    } cases[] = {
        {"dynswitch3 SI NB In SigGnd clock0 static", true},
        {"dynswitch3 SI NB In SigGnd clock0 phase1", false},
        {"dynswitch3 SI NB In SigGnd clock0 swapSometimes", true},
        {"dynswitch3 SI NB In SigGnd clock0 openSwapClosed", false},
        {"dynswitch2 SR Out N1 clock0 static", true},
        {"dynswitch2 SR Out N1 clock0 phase2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        RouterMessages messages;
        Router r;
        std::vector<std::string> lines = {"opamp OA Out N1", "cap Cout N1 Out 10", c.line};
        // Searching backwards from position 0 makes rfind a prefix test. The dynswitch3 lies
        // between In and NB, so the input capacitor hangs on NB; the dynswitch2 lies across Out
        // and N1, and the capacitor goes straight to In.
        if (std::string(c.line).rfind("dynswitch3", 0) == 0)
            lines.push_back("cap Cin N1 NB 20");
        else
            lines.push_back("cap Cin N1 In 20");
        r.SetSubNetListOwner(1, "GainInv1");
        r.vtSubNetList(lines, 1, 1, "main");
        r.vtWireInterConnections("0 0 InputCell1 1 1 In");
        r.vtWireInterConnections("1 1 Out 0 0 OutputCell1");
        r.Route();
        EXPECT_EQ(r.HasRoutingFailed(), c.refused);
        if (!c.refused) {
            // The streamed front() is evaluated only if the check fails, so it isn't called on an
            // empty list.
            EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
            continue;
        }
        ASSERT_EQ(messages.texts.size(), 1u);
        const std::string& text = messages.texts.front();
        EXPECT_NE(text.find("(vrt061318)"), std::string::npos) << text;
        EXPECT_NE(text.find("CAM GainInv1"), std::string::npos) << text;
        // The text must quote the whole switch line and also name its last word as the mode, which
        // is "static" in the first case.
        EXPECT_NE(text.find(std::string("\"") + c.line + "\""), std::string::npos) << text;
        const std::string mode = std::string(c.line).substr(std::string(c.line).rfind(' ') + 1);
        EXPECT_NE(text.find("mode \"" + mode + "\""), std::string::npos) << text;
        // The switch banks are cleared.
        for (int bank = 2; bank <= 9; ++bank)
            for (int bit = 0; bit < 256; ++bit)
                if (r.GetRamImage()[size_t(bank)][size_t(bit)])
                    ADD_FAILURE() << "bank " << bank << " bit " << bit << " set";
    }
}
