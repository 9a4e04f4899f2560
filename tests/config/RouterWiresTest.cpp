// Global inputs and output lines, output cells, and the candidates of the connections between CABs
// and cells.
#include "RouterTestSupport.h"

using namespace vemo::test;

namespace {

bool reported(const RouterMessages& m, const std::string& token)
{
    return !m.texts.empty() && m.texts[0].find("(" + token + ")") != std::string::npos;
}

} // namespace

TEST(RouterWires, InputCellLinks)
{
    PlacedRouter r;
    EXPECT_TRUE(r.ConnectGlobalInput(65, "ToInputCell3FromGHW2", 14, 1, "x", 1, 1, "x", 1));
    for (int cell = 1; cell <= 4; ++cell)
        for (int wire = 1; wire <= 4; ++wire)
            EXPECT_EQ(r.IsInputCellOnWire(cell, wire), cell == 3 && wire == 2) << cell << wire;

    PlacedRouter free;
    EXPECT_TRUE(free.ConnectGlobalInput(65, "ToInputCell2FromInputCell1", 13, 0, "InputCell2", 0, 0,
                                        "InputCell1", 0));
    EXPECT_EQ(free.GetHorizWire(1)->myOwnerCode, 7);
    EXPECT_EQ(free.GetHorizWire(1)->myNetName, "InputCell1");
    EXPECT_TRUE(free.IsInputCellOnWire(1, 1));
    EXPECT_TRUE(free.IsInputCellOnWire(2, 1));

    PlacedRouter held;
    held.GetHorizWire(1)->myOwnerCode = 9;
    held.GetHorizWire(1)->myNetName = "InputCell3";
    EXPECT_TRUE(held.ConnectGlobalInput(65, "ToInputCell2FromInputCell1", 13, 0, "InputCell2", 0, 0,
                                        "InputCell1", 0));
    EXPECT_EQ(held.GetHorizWire(1)->myOwnerCode, 9);
    EXPECT_EQ(held.GetHorizWire(3)->myOwnerCode, 7);
    EXPECT_TRUE(held.IsInputCellOnWire(2, 3));
    EXPECT_FALSE(held.IsInputCellOnWire(2, 1));
}

TEST(RouterWires, GlobalInputsThroughTheMultiplexers)
{
    {
        PlacedRouter r;
        r.vtSubNetList({"cap A n m"}, 2, 4, "x");
        vCab& c = *r.GetCab(2);
        c.myRGIMInput = "GI-H1";
        // Already on the right multiplexer: taken again there.
        EXPECT_TRUE(r.ConnectGlobalInput(65, "GI-H1", 14, 2, "n", 4, 1, "out", 1));
        EXPECT_TRUE(c.myRGIMTaken);
        EXPECT_EQ(c.myLGIMInput, "");
        EXPECT_EQ(findTree(r, kOriginCam, 2, "n", 4)->myAssociatedNodes,
                  (Lines{"C8_TP", "GI-H1", "RGIM-Out"}));
        // The capacitor's top plate is no bottom plate: the right multiplexer's net is that input.
        EXPECT_EQ(c.myRGIMNet, "GI-H1");
        // Another input goes left.
        EXPECT_TRUE(r.ConnectGlobalInput(65, "GI-V2", 14, 2, "n", 4, 1, "out", 1));
        EXPECT_EQ(c.myLGIMInput, "GI-V2");
        EXPECT_FALSE(c.myLGIMTaken);
        // Both given to other inputs: the check refuses a third.
        EXPECT_FALSE(r.ConnectGlobalInput(64, "GI-H2", 14, 2, "n", 4, 1, "out", 1));
        EXPECT_TRUE(r.ConnectGlobalInput(64, "GI-V2", 14, 2, "n", 4, 1, "out", 1));
        EXPECT_TRUE(r.ConnectGlobalInput(64, "LI-N1", 14, 2, "n", 4, 1, "out", 1));
        RouterMessages messages;
        EXPECT_TRUE(r.ConnectGlobalInput(65, "GI-H2", 14, 2, "n", 4, 1, "out", 1));
        EXPECT_TRUE(reported(messages, "vrt181013"));
        // No such node.
        EXPECT_FALSE(r.ConnectGlobalInput(65, "GI-H1", 14, 2, "n", 5, 1, "out", 1));
    }
    {
        RouterMessages messages;
        PlacedRouter r;
        EXPECT_FALSE(r.ConnectGlobalInput(66, "GI-H1", 14, 1, "n", 1, 1, "out", 1));
        EXPECT_TRUE(reported(messages, "vrt181647"));
    }
    {
        // A supply source marks the capacitor that the node's switch or capacitor belongs to.
        PlacedRouter r;
        r.vtSubNetList({"cap A n m"}, 1, 1, "x");
        EXPECT_TRUE(r.ConnectGlobalInput(65, "PosRef", 55, 1, "n", 1, 0, "vsource_positive", 0));
        EXPECT_EQ(findComponent(r, kOriginCam, 1, "A")->myTokens->back(), "PosRef");
    }
}

TEST(RouterWires, GlobalOutputLines)
{
    PlacedRouter r;
    r.vtSubNetList({"opamp O out in"}, 3, 1, "x");
    // Location 3 drives GlobalOutH1 on horizontal wire 3.
    r.GetHorizWire(3)->myOwnerCode = 1;
    r.GetHorizWire(3)->myNetName = "other";
    EXPECT_FALSE(r.ConnectGlobalOutput(64, "GlobalOutH1", "out", 1, 3, 3, 1));
    EXPECT_TRUE(r.ConnectGlobalOutput(64, "GlobalOutH2", "out", 1, 3, 3, 1));
    EXPECT_TRUE(r.ConnectGlobalOutput(65, "GlobalOutV1", "out", 1, 3, 3, 1));
    EXPECT_EQ(r.GetVertWire(3)->myOwnerCode, 3);
    EXPECT_EQ(r.GetVertWire(3)->myNetName, "out");
    EXPECT_TRUE(r.GetCab(3)->myGlobalOutUsed[0]);
    EXPECT_TRUE(
        Router::ContainsString(findTree(r, kOriginCam, 3, "out", 1)->myAssociatedNodes, "GlobalOutV1"));
    // The same net may use the wire again; another may not.
    EXPECT_TRUE(r.ConnectGlobalOutput(64, "GlobalOutV1", "out", 1, 3, 3, 1));
    EXPECT_FALSE(r.ConnectGlobalOutput(64, "GlobalOutV1", "out", 2, 3, 3, 1));
    EXPECT_FALSE(r.ConnectGlobalOutput(64, "GlobalOutV1", "out", 1, 3, 8, 1));
    EXPECT_TRUE(r.ConnectGlobalOutput(64, "GHW1", "x", 1, 3, 3, 1));
    EXPECT_FALSE(r.ConnectGlobalOutput(64, "GHW3", "x", 1, 3, 3, 1));
    EXPECT_FALSE(r.ConnectGlobalOutput(64, "GHW5", "x", 1, 3, 3, 1));

    // An east input cell feeding a west CAB takes a wire of the destination's row.
    EXPECT_TRUE(r.ConnectGlobalOutput(65, "GHW3", "InputCell3", 0, 0, 9, 4));
    EXPECT_EQ(r.GetHorizWire(4)->myOwnerCode, 9);
    RouterMessages messages;
    EXPECT_FALSE(r.ConnectGlobalOutput(1, "GHW3", "x", 0, 0, 9, 4));
    EXPECT_TRUE(reported(messages, "vrt051134"));
}

TEST(RouterWires, OutputCellsFromInputCells)
{
    {
        RouterMessages messages;
        PlacedRouter r;
        r.RouteOutputCell(7, 12, "InputCell1", 0);
        // OutputCell2 reads vertical wires 1 and 3: the NW CAB's right multiplexer joins wires H1 and V1.
        EXPECT_EQ(r.GetIOCell("OutputCell2")->myInputSelect, 49);
        EXPECT_EQ(r.GetHorizWire(1)->myOwnerCode, 7);
        EXPECT_EQ(r.GetVertWire(1)->myOwnerCode, 32);
        EXPECT_EQ(r.GetCab(1)->myRGIMInput, "GI-H1");
        EXPECT_TRUE(messages.texts.empty());
        r.RouteOutputCell(8, 12, "InputCell2", 0);
        EXPECT_TRUE(reported(messages, "vrt091142"));
    }
    {
        // Nothing can join the wires: the cell stays unfed and the routing fails.
        RouterMessages messages;
        Router unplaced;
        unplaced.RouteOutputCell(7, 11, "InputCell1", 0);
        EXPECT_EQ(unplaced.GetIOCell("OutputCell1")->myInputSelect, 0);
        EXPECT_TRUE(reported(messages, "vrt091143"));
    }
}

TEST(RouterWires, EntryNodesToCabs)
{
    struct Case
    {
        const char* name;
        int destLoc, srcLoc, srcKind, srcType;
        Lines joined;
    };
    const Case cases[] = {
        {"OA2Out of SE to NW", 1, 3, 14, 18, {"C8_TP", "LI-SE2"}},
        {"OA2Out of SE to itself", 3, 3, 14, 18, {"C8_TP", "OA2Out"}},
        {"OA1Out of NE to SW", 4, 2, 14, 17, {"C8_TP", "LI-NE1"}},
        {"InputCell1 to NW", 1, 7, 13, 0, {"C8_TP", "LI-W1"}},
        {"InputCell4 to SE", 3, 10, 13, 0, {"C8_TP", "LI-NE1"}},
        {"the positive supply", 2, 0, 55, 0, {"C8_TP", "PosRef"}},
        {"the negative supply", 2, 0, 56, 0, {"C8_TP", "NegRef"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RouterMessages messages;
        PlacedRouter r;
        const int destCab = c.destLoc; // CAB n sits at location n
        r.vtSubNetList({"cap A n m"}, destCab, 1, "x");
        r.RouteConnection(c.destLoc, c.srcLoc, c.srcKind, c.srcType, destCab, "n", 1,
                          c.srcLoc <= 4 ? c.srcLoc : 0, "out", 2);
        EXPECT_EQ(findTree(r, kOriginCam, destCab, "n", 1)->myAssociatedNodes, c.joined);
        EXPECT_TRUE(messages.texts.empty());
    }
}

TEST(RouterWires, InputCellOverAHorizontalWire)
{
    {
        PlacedRouter r;
        r.vtSubNetList({"cap A n m"}, 4, 1, "x");
        r.RouteConnection(4, 10, 13, 0, 4, "n", 1, 0, "InputCell4", 0);
        EXPECT_EQ(findTree(r, kOriginCam, 4, "n", 1)->myAssociatedNodes,
                  (Lines{"C8_TP", "GI-H1", "RGIM-Out"}));
        EXPECT_EQ(r.GetHorizWire(3)->myOwnerCode, 10);
        EXPECT_EQ(r.GetCab(4)->myRGIMInput, "GI-H1");
    }
    {
        PlacedRouter r;
        r.vtSubNetList({"cap A n m"}, 4, 1, "x");
        r.GetHorizWire(3)->myOwnerCode = 2;
        r.GetHorizWire(3)->myNetName = "other";
        r.RouteConnection(4, 10, 13, 0, 4, "n", 1, 0, "InputCell4", 0);
        EXPECT_EQ(findTree(r, kOriginCam, 4, "n", 1)->myAssociatedNodes,
                  (Lines{"C8_TP", "GI-H2", "RGIM-Out"}));
        EXPECT_EQ(r.GetHorizWire(4)->myOwnerCode, 10);
    }
}

TEST(RouterWires, ComparatorOutputs)
{
    {
        // Into output cells over a vertical wire.
        PlacedRouter r;
        r.vtSubNetList({"comp K out a b"}, 4, 1, "x");
        r.vtSubNetList({"comp K out a b"}, 2, 2, "x");
        r.RouteConnection(12, 4, 14, 19, 0, "OutputCell2", 0, 4, "out", 1);
        EXPECT_EQ(r.GetIOCell("OutputCell2")->myInputSelect, 49);
        EXPECT_EQ(r.GetVertWire(1)->myOwnerCode, 4);
        r.RouteConnection(11, 2, 14, 19, 0, "OutputCell1", 0, 2, "out", 2);
        EXPECT_EQ(r.GetIOCell("OutputCell1")->myInputSelect, 50);
        EXPECT_EQ(r.GetVertWire(4)->myOwnerCode, 2);
    }
    {
        RouterMessages messages;
        PlacedRouter r;
        r.vtSubNetList({"comp K out a b"}, 4, 1, "x");
        r.GetVertWire(1)->myOwnerCode = 1;
        r.RouteConnection(12, 4, 14, 19, 0, "OutputCell2", 0, 4, "out", 1);
        EXPECT_TRUE(reported(messages, "vrt132056"));
    }
    {
        // From NW to SE: every global output line of NW is held, so no candidate of either pass is taken.
        RouterMessages messages;
        PlacedRouter r;
        r.vtSubNetList({"comp K out a b"}, 1, 1, "x");
        r.vtSubNetList({"cap A n m"}, 3, 2, "x");
        for (int w : {1, 2}) {
            r.GetHorizWire(w)->myOwnerCode = 9;
            r.GetVertWire(w)->myOwnerCode = 9;
        }
        r.RouteConnection(3, 1, 14, 19, 3, "n", 2, 1, "out", 1);
        EXPECT_TRUE(reported(messages, "vrt251052"));
        EXPECT_EQ(r.GetCab(3)->myRGIMInput, "");
        EXPECT_EQ(r.GetCab(3)->myLGIMInput, "");
    }
    {
        // From NW to SE, the first candidate: NW drives horizontal wire 1, the NE CAB's right multiplexer
        // joins it to vertical wire 3, which the SE CAB takes as GI-V1.
        PlacedRouter r;
        r.vtSubNetList({"comp K out a b"}, 1, 1, "x");
        r.vtSubNetList({"cap A n m"}, 3, 2, "x");
        r.RouteConnection(3, 1, 14, 19, 3, "n", 2, 1, "out", 1);
        EXPECT_EQ(r.GetCab(2)->myRGIMInput, "GI-H1");
        EXPECT_EQ(r.GetVertWire(3)->myOwnerCode, 33);
        EXPECT_EQ(r.GetHorizWire(1)->myOwnerCode, 1);
        EXPECT_TRUE(Router::ContainsString(findTree(r, kOriginCam, 3, "n", 2)->myAssociatedNodes, "GI-V1"));
    }
}

TEST(RouterWires, OutputCellsFromCabOutputs)
{
    struct Case
    {
        const char* name;
        int cell, srcLoc, srcType;
        int select;
        const char* token;
    };
    const Case cases[] = {
        {"OA1Out of NW to OutputCell2", 12, 1, 17, 40, ""},
        {"OA2Out of NE to OutputCell2", 12, 2, 18, 47, ""},
        {"SAR of SW to OutputCell2", 12, 4, 20, 42, ""},
        {"OA1Out of SW to OutputCell2 is accepted unset", 12, 4, 17, 0, ""},
        {"another output of NW to OutputCell2", 12, 1, 0, 0, "vrt051039"},
        {"OA2Out of NW to OutputCell1", 11, 1, 18, 44, ""},
        {"SAR of NW to OutputCell1", 11, 1, 20, 0, "vrt051040"},
        {"SAR of SE to OutputCell1", 11, 3, 20, 42, ""},
        {"no location", 11, 0, 17, 0, "vrt051040"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RouterMessages messages;
        PlacedRouter r;
        r.RouteConnection(c.cell, c.srcLoc, 14, c.srcType, 0, "", 0, c.srcLoc, "out", 1);
        EXPECT_EQ(r.GetIOCell(c.cell == 11 ? "OutputCell1" : "OutputCell2")->myInputSelect, c.select);
        if (*c.token) {
            EXPECT_TRUE(reported(messages, c.token));
        } else {
            EXPECT_TRUE(messages.texts.empty());
        }
    }
    // A second source for a fed cell is ignored.
    RouterMessages messages;
    PlacedRouter r;
    r.RouteConnection(12, 1, 14, 17, 0, "", 0, 1, "out", 1);
    r.RouteConnection(12, 2, 14, 20, 0, "", 0, 2, "out", 1);
    EXPECT_EQ(r.GetIOCell("OutputCell2")->myInputSelect, 40);
    EXPECT_TRUE(messages.texts.empty());
}

TEST(RouterWires, InputCellDestinations)
{
    {
        PlacedRouter r;
        r.RouteConnection(9, 7, 13, 0, 0, "InputCell3", 0, 0, "InputCell1", 0);
        EXPECT_TRUE(r.IsInputCellOnWire(3, 1));
        EXPECT_TRUE(r.IsInputCellOnWire(1, 1));
    }
    {
        // From NW to InputCell3: GlobalOutH1 onto horizontal wire 1.
        PlacedRouter r;
        r.vtSubNetList({"opamp O out in"}, 1, 1, "x");
        r.RouteConnection(9, 1, 14, 17, 0, "InputCell3", 0, 1, "out", 1);
        EXPECT_TRUE(r.IsInputCellOnWire(3, 1));
        EXPECT_EQ(r.GetHorizWire(1)->myOwnerCode, 1);
    }
}

TEST(RouterWires, ConnectionsWithoutCandidates)
{
    {
        // A SAR output or a supply anchor towards a CAB is made by other bits: dropped quietly.
        RouterMessages messages;
        PlacedRouter r;
        r.vtSubNetList({"SAR S out in clock0"}, 1, 1, "x");
        r.RouteConnection(2, 1, 14, 20, 2, "n", 2, 1, "out", 1);
        r.RouteConnection(2, 1, 14, 0, 2, "vsource_positive", 1, 1, "vsource_positive", 0);
        EXPECT_TRUE(messages.texts.empty());
        EXPECT_FALSE(r.HasRoutingFailed());
    }
    {
        // A CAM node that drives another CAB but is no op-amp or comparator output is lost: reported.
        RouterMessages messages;
        PlacedRouter r;
        r.vtSubNetList({"cap A top bot"}, 1, 1, "x");
        r.RouteConnection(2, 1, 14, 0, 2, "n", 2, 1, "top", 1);
        EXPECT_TRUE(reported(messages, "vrt251053"));
    }
}
