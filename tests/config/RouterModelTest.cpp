// The router's chip model: what a new router holds, and its small shared operations.
#include "RouterTestSupport.h"

using namespace vemo::test;

namespace {

// Gives "kind name" in stored order, so comparing the result checks the order of the table as
// well. The list pointer is dereferenced unchecked: origin and CAB must be valid, since
// GetCabComponents gives null for others.
std::vector<std::string> componentNames(Router& r, int origin, int cab)
{
    std::vector<std::string> out;
    for (auto& c : *r.GetCabComponents(origin, cab))
        out.push_back(c->myType + " " + c->myInstanceId);
    return out;
}

} // namespace

TEST(RouterModel, AFreshRouterHasTheChipComponentsOfEveryCabAndAZeroImage)
{
    Router r;
    std::vector<std::string> expected;
    // The capacitors and their switches are stored from 8 down to 1, so C8 is the first one met by
    // a walk through the list.
    for (int n = 8; n >= 1; --n)
        expected.push_back("cap C" + std::to_string(n));
    for (int n = 8; n >= 1; --n)
        expected.push_back("lsb C" + std::to_string(n) + "_LSB");
    for (int n = 8; n >= 1; --n)
        expected.push_back("usb C" + std::to_string(n) + "_USB");
    for (const char* e : {"fb FB1", "fb FB2", "opamp OA1", "opamp OA2", "comp Comp"})
        expected.push_back(e);
    // Three groups of eight and five single components make 29. This checks the expected list
    // itself before it is used for four CABs.
    ASSERT_EQ(expected.size(), 29u);

    for (int cab = 1; cab <= 4; ++cab) {
        SCOPED_TRACE("CAB " + std::to_string(cab));
        EXPECT_EQ(componentNames(r, kOriginChip, cab), expected);
        for (auto& c : *r.GetCabComponents(kOriginChip, cab)) {
            EXPECT_EQ(c->myOrigin, kOriginChip);
            EXPECT_EQ(c->myCMCabId, cab);
            // Chip components have sub-net list id 0, which is why chip node trees are looked up
            // with id 0 in the other tests.
            EXPECT_EQ(c->mySubNetListId, 0);
            EXPECT_TRUE(c->myAssociatedInstanceId.empty());
            EXPECT_NE(c->myTokens, nullptr);
        }
        EXPECT_TRUE(r.GetCabComponents(kOriginCam, cab)->empty());
        EXPECT_TRUE(r.GetCabNodeTrees(kOriginCam, cab)->empty());
        // Six plate nodes per capacitor, the op-amps' inputs and outputs, the comparator's three pins.
        EXPECT_EQ(r.GetCabNodeTrees(kOriginChip, cab)->size(), 55u);
        EXPECT_EQ(r.GetCab(cab)->myCabNumber, cab);
        // A CAB has no location until it is placed; -1 marks that.
        EXPECT_EQ(r.GetCabAtLocation(cab), -1);
        EXPECT_EQ(r.GetCab(cab)->mySelclk, (std::array<int32_t, 3>{-1, -1, -1}));
    }
    // CABs count from 1 to 4, and a number or origin outside the known ones gives null rather than
    // an entry of another CAB. Callers have to check before they dereference.
    EXPECT_EQ(r.GetCab(0), nullptr);
    EXPECT_EQ(r.GetCab(5), nullptr);
    EXPECT_EQ(r.GetCabComponents(7, 1), nullptr);
    EXPECT_EQ(r.GetCabNodeTrees(0, 1), nullptr);

    std::array<int, Router::kBanks * Router::kBitsPerBank> cells{};
    // The array starts with a value that is not in the image, so a cell left unwritten by the copy
    // would show up as 7.
    cells.fill(7);
    r.CopyRamImage(cells);
    for (int v : cells)
        ASSERT_EQ(v, 0);
    EXPECT_FALSE(r.HasRoutingFailed());
    EXPECT_EQ(r.GetDiagnosticsFolder(), "");
    EXPECT_TRUE(r.GetSubNetLists().empty());
    EXPECT_TRUE(r.GetInterconnections().empty());
    EXPECT_EQ(r.GetIOCellTokens(), nullptr);
    // 0 is no valid CAB number, so it can stand for "no list read yet".
    EXPECT_EQ(r.GetCurrentCab(), 0);
    EXPECT_EQ(r.GetCurrentSubNetListId(), 0);
    EXPECT_EQ(r.GetCurrentNetlistName(), "");
}

TEST(RouterModel, CellsWiresAndWordLists)
{
    Router r;
    for (const char* name : {"InputCell1", "InputCell2", "InputCell3", "InputCell4"}) {
        ASSERT_NE(r.GetIOCell(name), nullptr) << name;
        EXPECT_EQ(r.GetIOCell(name)->myType, "InputCell");
        EXPECT_EQ(r.GetIOCell(name)->myOrigin, kOriginChip);
        EXPECT_EQ(r.GetIOCell(name)->myInstanceId, name);
    }
    for (const char* name : {"OutputCell1", "OutputCell2"}) {
        ASSERT_NE(r.GetIOCell(name), nullptr) << name;
        EXPECT_EQ(r.GetIOCell(name)->myType, "OutputCell");
        EXPECT_EQ(r.GetIOCell(name)->myInputSelect, 0);
    }
    EXPECT_EQ(r.GetIOCell("OutputCell3"), nullptr);
    // Wires count from 1 to 4 in both directions, as the null results for 0 and 5 below confirm.
    // Owner code 0 means that no multiplexer has claimed the wire.
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(r.GetHorizWire(i)->myOwnerCode, 0);
        EXPECT_EQ(r.GetVertWire(i)->myNetName, "");
    }
    EXPECT_EQ(r.GetHorizWire(0), nullptr);
    EXPECT_EQ(r.GetVertWire(5), nullptr);

    // The order is compared too, so a new kind put in the middle fails here.
    EXPECT_EQ(r.GetComponentKinds(),
              (std::vector<std::string>{"cap", "opamp", "comp", "dynswitch2", "dynswitch3", "capcomp1",
                                        "capcomp2", "SAR", "capCompPreCharge", "swapFromComparator",
                                        "vsource", "counter", "LUT"}));
    EXPECT_EQ(r.GetSwitchKinds(), (std::vector<std::string>{"lsb", "usb", "fb"}));
    const std::vector<std::string>& g = r.GetGlobalNodeNames();
    // The size is asserted before the fixed indexes are read. Indexes 3 and 4 mark the place where
    // the GI names end and the LI names begin.
    ASSERT_EQ(g.size(), 20u);
    EXPECT_EQ(g.front(), "GI-V1");
    EXPECT_EQ(g[3], "GI-H2");
    EXPECT_EQ(g[4], "LI-N1");
    EXPECT_EQ(g.back(), "LI-NW2");
}

TEST(RouterModel, ChipNodeTreesOfTheComponentTable)
{
    Router r;
    for (int cab = 1; cab <= 4; ++cab) {
        vtNodeTree* top = findTree(r, kOriginChip, cab, "C8_TP", 0);
        ASSERT_NE(top, nullptr);
        // The upper switch has its common node on the capacitor's top plate. The cap branch comes
        // first because capacitors precede switches in the component table.
        EXPECT_EQ(branchTriples(*top), (std::vector<std::string>{"topNode cap C8", "commonNode usb C8_USB"}));
        EXPECT_EQ(top->myBranchCount, 2);
        EXPECT_EQ(top->myCMCabId, cab);
        vtNodeTree* in = findTree(r, kOriginChip, cab, "OA1In", 0);
        ASSERT_NE(in, nullptr);
        // The feedback switch shares the input node of its op-amp instead of having a common node
        // of its own, so one tree holds both branches.
        EXPECT_EQ(branchTriples(*in), (std::vector<std::string>{"commonNode fb FB1", "inputNode opamp OA1"}));
    }
    vtNodeTree* comp2 = findTree(r, kOriginChip, 2, "CompIn2", 0);
    ASSERT_NE(comp2, nullptr);
    EXPECT_EQ(branchTriples(*comp2), (std::vector<std::string>{"inputNode2 comp Comp"}));
    vtComponent* lsb = findComponent(r, kOriginChip, 3, "C1_LSB");
    ASSERT_NE(lsb, nullptr);
    // The lower switch hangs on the bottom plate, C1_BP. Its other two nodes get names made from
    // the instance name, which keeps them distinct from those of the other switches.
    EXPECT_EQ(lsb->myNodes,
              (std::vector<std::string>{"C1_BP", "C1_LSB_primaryNode", "C1_LSB_secondaryNode"}));
    EXPECT_EQ(findComponent(r, kOriginChip, 3, "Comp")->myNodes,
              (std::vector<std::string>{"CompOut", "CompIn1", "CompIn2"}));
}

TEST(RouterModel, SetCabSwitchActsOnTheFirstRecordOfTheName)
{
    Router r;
    // A record is bank, bit and name. Bank 1 goes to mySwitchBankA and bank 0 to mySwitchBankB.
    // SS1 stands here twice with different banks, so acting on both records would show up in the
    // second bank.
    const Router::vSwitchRecord table[] = {
        {1, 10, "SS1"}, {0, 11, "SS1"}, {0, 12, "SS2"}, {2, 13, "SS3"}, {1, 300, "SS4"}, {1, 14, "ss5"},
    };
    // The table is passed as a pointer, which carries no length, so the count has to go with it.
    const int count = int(std::size(table));
    r.SetCabSwitch(2, "SS1", table, count);
    r.SetCabSwitch(2, "SS2", table, count);
    r.SetCabSwitch(2, "SS3", table, count); // neither bank
    r.SetCabSwitch(2, "SS4", table, count); // no such bit
    r.SetCabSwitch(2, "SS5", table, count); // names compare case-sensitively
    r.SetCabSwitch(9, "SS1", table, count); // no such CAB
    // Each set bit is noted as CAB times 1000 plus bit. Bits stay below 256, so the numbers cannot
    // clash: 2010 is bit 10 of CAB 2.
    std::vector<int> setA, setB;
    for (int cab = 1; cab <= 4; ++cab)
        for (int bit = 0; bit < 256; ++bit) {
            if (r.GetCab(cab)->mySwitchBankA[size_t(bit)])
                setA.push_back(cab * 1000 + bit);
            if (r.GetCab(cab)->mySwitchBankB[size_t(bit)])
                setB.push_back(cab * 1000 + bit);
        }
    // One entry per bank also proves that the four refused calls changed nothing in any CAB.
    EXPECT_EQ(setA, (std::vector<int>{2010}));
    EXPECT_EQ(setB, (std::vector<int>{2012}));
}

TEST(RouterModel, ImageBanksCopyAndClear)
{
    Router r;
    // This is a reference to the router's own image: writes through it take effect at once, and
    // the clearing below is seen through it.
    Router::RamImage& image = r.GetRamImage();
    for (int b = 0; b < Router::kBanks; ++b) {
        // The first and last bit of each bank are set, so a copy or clear that stops one short is
        // noticed.
        image[size_t(b)][0] = 1;
        image[size_t(b)][255] = 1;
    }
    image[1][3] = 1;
    std::array<int, Router::kBanks * Router::kBitsPerBank> cells{};
    r.CopyRamImage(cells);
    // Bank by bank, bit 0 first.
    EXPECT_EQ(cells[256 + 3], 1);
    EXPECT_EQ(cells[256 + 4], 0);
    // The flat index is bank times 256 plus bit; 23 * 256 + 255 = 6143 is the last cell.
    EXPECT_EQ(cells[23 * 256 + 255], 1);

    r.ClearRoutingBanks();
    for (int b = 0; b < Router::kBanks; ++b) {
        // Banks 0 to 9 hold routing and are cleared; from bank 10 on the contents must survive.
        const int kept = b >= 10 ? 1 : 0;
        EXPECT_EQ(image[size_t(b)][0], kept) << "bank " << b;
        EXPECT_EQ(image[size_t(b)][255], kept) << "bank " << b;
    }
    EXPECT_EQ(image[1][3], 0);
}

TEST(RouterModel, SmallHelpers)
{
    struct Bits
    {
        int in, out;
    };
    // Eight bits are mirrored: 0xB4 is 10110100, which read backwards is 00101101, or 0x2D.
    for (Bits b : {Bits{0x01, 0x80}, Bits{0xB4, 0x2D}, Bits{0x00, 0x00}, Bits{0xFF, 0xFF}, Bits{0x0F, 0xF0}})
        EXPECT_EQ(Router::ReverseBits(b.in), b.out) << b.in;

    std::vector<std::string> target{"old"};
    // The old contents are replaced, duplicates are kept, and the result is the number of strings
    // copied.
    EXPECT_EQ(Router::CopyStringArray(target, {"a", "b", "a"}), 3);
    EXPECT_EQ(target, (std::vector<std::string>{"a", "b", "a"}));
    EXPECT_TRUE(Router::ContainsString(target, "b"));
    EXPECT_FALSE(Router::ContainsString(target, "B"));
    // The third argument is the index to start from: "a" is found again at index 2, but from there
    // on no "b" follows.
    EXPECT_TRUE(Router::ContainsString(target, "a", 1));
    EXPECT_FALSE(Router::ContainsString(target, "b", 2));
    // False means that the string was there already and nothing was added; a new string goes to
    // the end.
    EXPECT_FALSE(Router::AddUniqueString(target, "b"));
    EXPECT_TRUE(Router::AddUniqueString(target, "c"));
    EXPECT_EQ(target.back(), "c");
    EXPECT_EQ(Router::IntToString(-42), "-42");
    EXPECT_EQ(Router::IntToString(0), "0");
}

TEST(RouterModel, AFailedRunClearsTheRoutingBanksAndKeepsTheDataBanks)
{
    RouterMessages messages;
    Router r;
    // One bit is set in a routing bank and one in a data bank, to tell a partial clear from a full
    // one.
    r.GetRamImage()[3][7] = 1;
    r.GetRamImage()[16][7] = 1;
    // The failure is recorded before the run starts; Route must still return -1 and clear the
    // routing banks. Both calls together give a single message.
    r.ReportRoutingFailure("vrt000000");
    EXPECT_EQ(r.Route(), -1);
    EXPECT_TRUE(r.HasRoutingFailed());
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find("A null configuration bitstream will\n be generated. (vrt000000)"),
              std::string::npos);
    for (int b = 0; b < 10; ++b)
        for (int bit = 0; bit < Router::kBitsPerBank; ++bit)
            ASSERT_EQ(r.GetRamImage()[b][bit], 0) << b << " " << bit;
    EXPECT_EQ(r.GetRamImage()[16][7], 1);
}
