// Pairing CAM components with the chip components of their CAB, and the node associations it makes.
#include "RouterTestSupport.h"

using namespace vemo::test;

TEST(RouterAssign, CapacitorsFromC8DownComparatorCapacitorsAtC1AndC2)
{
    Router r;
    r.vtSubNetList({"cap A a b 10", "cap B c d 20", "capcomp1 K e f 30", "capcomp2 L g h"}, 1, 1, "n");
    EXPECT_EQ(assignedTo(r, 1, "A"), "C8");
    EXPECT_EQ(assignedTo(r, 1, "B"), "C7");
    EXPECT_EQ(assignedTo(r, 1, "K"), "C1");
    EXPECT_EQ(assignedTo(r, 1, "L"), "C2");
    // The next sub-net list of the CAB takes the next free capacitors; a second comparator capacitor
    // finds C1 taken and stays free.
    r.vtSubNetList({"cap A a b", "capcomp1 K2 e f", "cap Z x y"}, 1, 2, "n");
    vtComponentList& cams = *r.GetCabComponents(kOriginCam, 1);
    EXPECT_EQ(cams[4]->myAssociatedInstanceId, "C6");
    EXPECT_EQ(assignedTo(r, 1, "K2"), "");
    EXPECT_EQ(assignedTo(r, 1, "Z"), "C5");
    // Another CAB starts from C8 again.
    r.vtSubNetList({"cap A a b"}, 4, 3, "n");
    EXPECT_EQ(assignedTo(r, 4, "A"), "C8");
}

TEST(RouterAssign, AssociationCopiesAndNodePairs)
{
    Router r;
    r.vtSubNetList({"cap A top bot 42"}, 2, 9, "n");
    vtComponent* cam = findComponent(r, kOriginCam, 2, "A");
    vtComponent* chip = findComponent(r, kOriginChip, 2, "C8");
    ASSERT_NE(cam, nullptr);
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(cam->myPartner, chip);
    EXPECT_EQ(chip->myPartner, cam);
    EXPECT_EQ(cam->myAssociatedType, "cap");
    EXPECT_EQ(chip->myAssociatedInstanceId, "A");
    EXPECT_EQ(chip->myAssociatedType, "cap");
    EXPECT_EQ(chip->mySubNetListId, 9);
    EXPECT_EQ(chip->myValue, 42);
    EXPECT_EQ(chip->myTokens, cam->myTokens);
    EXPECT_EQ(findTree(r, kOriginCam, 2, "top", 9)->myAssociatedNodes, (Lines{"C8_TP"}));
    EXPECT_EQ(findTree(r, kOriginCam, 2, "bot", 9)->myAssociatedNodes, (Lines{"C8_BP"}));
    // The chip nodes learn the CAM nodes and take the sub-net list id.
    vtNodeTree* plate = findTree(r, kOriginChip, 2, "C8_TP", 9);
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->myAssociatedNodes, (Lines{"top"}));
    EXPECT_EQ(findTree(r, kOriginChip, 1, "C8_TP", 0)->myAssociatedNodes, Lines{});
    // Other CABs are untouched.
    EXPECT_EQ(findComponent(r, kOriginChip, 1, "C8")->myAssociatedInstanceId, "");
}

TEST(RouterAssign, OpAmpsComparatorAndTheirLimits)
{
    Router r;
    r.vtSubNetList(
        {"opamp A1 o1 i1", "opamp A2 o2 i2", "opamp A3 o3 i3", "comp K ko ki1 ki2", "comp K2 x y z"}, 3, 1,
        "n");
    EXPECT_EQ(assignedTo(r, 3, "A1"), "OA1");
    EXPECT_EQ(assignedTo(r, 3, "A2"), "OA2");
    EXPECT_EQ(assignedTo(r, 3, "A3"), "");
    EXPECT_EQ(assignedTo(r, 3, "K"), "Comp");
    EXPECT_EQ(assignedTo(r, 3, "K2"), "");
    // Three nodes pair with the comparator's three pins.
    EXPECT_EQ(findTree(r, kOriginCam, 3, "ki2", 1)->myAssociatedNodes, (Lines{"CompIn2"}));
    EXPECT_EQ(findTree(r, kOriginChip, 3, "CompIn2", 1)->myAssociatedNodes, (Lines{"ki2"}));
}

TEST(RouterAssign, FeedbackSwitchesTakeTheSwapOfTheirOpAmp)
{
    struct Case
    {
        const char* name;
        Lines lines;
        const char* target;
        // The CAM node of the switch's first node, and the chip node it must join.
        const char* node;
        Lines joined;
    };
    const Case cases[] = {
        // Op-amp nodes are (output, input); a switch (output, input) maps reversed onto FB1 (OA1In,
        // OA1Out).
        {"output then input: swapped", {"opamp A o i", "dynswitch2 S o i"}, "FB1", "o", {"OA1Out"}},
        {"input then output: straight", {"opamp A o i", "dynswitch2 S i o"}, "FB1", "i", {"OA1In"}},
        {"across the second op-amp",
         {"opamp A o i", "opamp B p q", "dynswitch2 S q p"},
         "FB2",
         "q",
         {"OA2In"}},
        {"across no op-amp", {"opamp A o i", "dynswitch2 S o x"}, "", "x", {}},
        {"across an op-amp that found no chip op-amp",
         {"opamp A o i", "opamp B p q", "opamp C r s", "dynswitch2 S r s"},
         "",
         "r",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Router r;
        r.vtSubNetList(c.lines, 1, 1, "n");
        EXPECT_EQ(assignedTo(r, 1, "S"), c.target);
        vtNodeTree* t = findTree(r, kOriginCam, 1, c.node, 1);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->myAssociatedNodes, c.joined);
    }
}

TEST(RouterAssign, PlateSwitchesTakeTheirCapacitorsSwitches)
{
    Router r;
    // C8 to C6 go to the first three capacitors; D takes C5.
    r.vtSubNetList({"cap A a1 a2", "cap B b1 b2", "cap C c1 c2", "cap D top bot", "dynswitch3 U top p1 s1",
                    "dynswitch3 L bot p2 s2", "dynswitch3 N nowhere p3 s3", "dynswitch3 W s1 x y"},
                   2, 5, "n");
    EXPECT_EQ(assignedTo(r, 2, "D"), "C5");
    EXPECT_EQ(assignedTo(r, 2, "U"), "C5_USB");
    EXPECT_EQ(assignedTo(r, 2, "L"), "C5_LSB");
    EXPECT_EQ(assignedTo(r, 2, "N"), "");
    // The node s1 carries only a switch, no capacitor.
    EXPECT_EQ(assignedTo(r, 2, "W"), "");
    EXPECT_EQ(findTree(r, kOriginCam, 2, "p1", 5)->myAssociatedNodes, (Lines{"C5_USB_primaryNode"}));
    EXPECT_EQ(findTree(r, kOriginCam, 2, "bot", 5)->myAssociatedNodes, (Lines{"C5_BP"}));
    // A node joined twice to the same chip node lists it once.
    EXPECT_EQ(findTree(r, kOriginCam, 2, "top", 5)->myAssociatedNodes, (Lines{"C5_TP"}));
}

TEST(RouterAssign, PlateSwitchOnTheSecondBranch)
{
    // The switch comes first on the node, the capacitor second.
    Router r;
    r.vtSubNetList({"dynswitch3 U n p s", "cap A n m"}, 4, 1, "n");
    EXPECT_EQ(assignedTo(r, 4, "A"), "C8");
    EXPECT_EQ(assignedTo(r, 4, "U"), "C8_USB");
}
