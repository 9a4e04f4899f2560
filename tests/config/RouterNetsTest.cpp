// Joining nets inside a CAB: direct capacitor switches, whole paths, edges through one hub, switch
// groups; the node connections of every CAM node; the claims of the global-input multiplexers.
#include "RouterTestSupport.h"

using namespace vemo::test;

namespace {

// Gathers what RouteCabNet hands back through its return value and its three output arguments. The
// odd start value of openCount shows up in a check if the call leaves it unwritten, since 0 is a
// real result.
struct NetResult
{
    int result = 0;
    Lines switches, connected;
    int openCount = -99;
};

// The nodes are taken by value, so routing cannot change the caller's list, such as the net of a
// case that is read again afterwards.
NetResult routeNet(Router& r, int cab, Lines nodes)
{
    NetResult out;
    out.result = r.RouteCabNet(cab, nodes, out.switches, out.connected, out.openCount);
    return out;
}

// A router whose CABs sit at the locations of their numbers.

} // namespace

TEST(RouterNets, DirectCapacitorSwitches)
{
    PlacedRouter r;
    NetResult n = routeNet(r, 1, {"OA1In", "C8_TP"});
    EXPECT_EQ(n.result, 0);
    // One static switch of the capacitor joins the two nodes directly, so no hub is needed and HB2
    // stays free for other nets.
    EXPECT_EQ(n.switches, (Lines{"C8_USB_StaticOn_OA1In"}));
    EXPECT_EQ(n.connected, (Lines{"OA1In", "C8_TP"}));
    EXPECT_EQ(n.openCount, 0);
    EXPECT_EQ(r.GetSearchHits(), 1);
    // The switch is also recorded in the CAB, because later nets are checked against the switches
    // already closed there.
    EXPECT_EQ(r.GetCab(1)->myUsedSwitches, (Lines{"C8_USB_StaticOn_OA1In"}));
    EXPECT_FALSE(r.GetCab(1)->myHB2Used);
}

TEST(RouterNets, PathSearch)
{
    // rgimNet and used are the state of the CAB before routing; switches, hb1 and hb2 are what is
    // expected afterwards.
    struct Case
    {
        const char* name;
        Lines net;
        const char* rgimNet;
        Lines used;
        Lines switches;
        bool hb1, hb2;
    };
    // A local interconnect reaches a hub through a USM switch for HB2 or an LSM switch for HB1,
    // and a second switch leads on to the pin: SS10 or SS14 for OA1In. A global input needs three
    // switches, and its net has to name RGIM-Out itself.
    const Case cases[] = {
        {"local interconnect to an op-amp input through HB2",
         {"LI-N1", "OA1In"},
         "",
         {},
         {"USM_LI-N1", "SS10"},
         false,
         true},
        {"the right multiplexer carries another net: HB1",
         {"LI-N1", "OA1In"},
         "GI-H1",
         {},
         {"LSM_LI-N1", "SS14"},
         true,
         false},
        {"a global input through the right multiplexer",
         {"GI-H1", "RGIM-Out", "OA1In"},
         "",
         {},
         {"RGIM_GI-H1", "SS2", "SS10"},
         false,
         true},
        {"LI-W1 takes HB1 towards CompIn2", {"LI-W1", "CompIn2"}, "", {}, {"LSM_LI-W1", "SS11"}, true, false},
        // A closed local switch is not refused for reuse, but HB2 has its driver already.
        {"a closed local switch and the other hub",
         {"LI-N1", "OA1In"},
         "",
         {"USM_LI-N1"},
         {"LSM_LI-N1", "SS14"},
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlacedRouter r;
        r.GetCab(2)->myRGIMNet = c.rgimNet;
        // The switches are put in without setting the hub flags. In the last case HB2 is therefore
        // avoided because of the switch name alone, and its flag is still false at the end.
        r.GetCab(2)->myUsedSwitches = c.used;
        NetResult n = routeNet(r, 2, c.net);
        EXPECT_EQ(n.result, 0);
        EXPECT_EQ(n.openCount, 0);
        EXPECT_EQ(n.switches, c.switches);
        EXPECT_EQ(bool(r.GetCab(2)->myHB1Used), c.hb1);
        EXPECT_EQ(bool(r.GetCab(2)->myHB2Used), c.hb2);
        // Membership is checked rather than the exact list, so the order of the connected nodes is
        // left open.
        for (const std::string& node : c.net)
            EXPECT_TRUE(Router::ContainsString(n.connected, node)) << node;
    }
}

TEST(RouterNets, EdgeSearchThroughOneHub)
{
    {
        // No single path: the edges through HB2 cover all open nodes.
        PlacedRouter r;
        NetResult n = routeNet(r, 1, {"LI-N1", "OA1In", "OA2In"});
        EXPECT_EQ(n.result, 0);
        EXPECT_EQ(n.openCount, 0);
        // One switch per node, all meeting at HB2. SS10 leads to OA1In as in the path search,
        // which leaves SS9 for OA2In.
        EXPECT_EQ(n.switches, (Lines{"USM_LI-N1", "SS9", "SS10"}));
        // The router remembers the hub it chose; "NotSet" is the value for no choice, and a later
        // net may find its hub fixed by this.
        EXPECT_EQ(r.GetMuxSide(), "2");
    }
    {
        // Too few nodes gathered: no other hub is tried.
        PlacedRouter r;
        NetResult n = routeNet(r, 1, {"LI-N1", "OA1In", "CompOut"});
        // The return value is 0 although nothing was joined. A caller has to look at openCount as
        // well, and must not read it as the number of nodes passed in: three went in and 4 came
        // out.
        EXPECT_EQ(n.result, 0);
        EXPECT_EQ(n.openCount, 4);
        EXPECT_TRUE(n.switches.empty());
        EXPECT_EQ(r.GetMuxSide(), "2");
        EXPECT_FALSE(r.HasRoutingFailed());
    }
}

TEST(RouterNets, RoutingFailures)
{
    struct Case
    {
        const char* name;
        Lines net;
        Lines used;
        bool hb1, hb2;
        const char* muxSide;
        const char* token;
    };
    // The last two cases route the same net and differ in the hub flags and the remembered side.
    // The token therefore tells which step gave up, not which net was asked for.
    const Case cases[] = {
        {"an op-amp input already driven breaks group F",
         {"LI-N1", "OA1In"},
         {"SS14"},
         false,
         false,
         "NotSet",
         "vrt151336"},
        {"two local interconnects on HB2 break group A",
         {"LI-N1", "LI-S1"},
         {},
         false,
         false,
         "NotSet",
         "vrt151336"},
        {"both hubs used: the direct hub cannot take an input",
         {"LI-N1", "CompOut"},
         {},
         true,
         true,
         "NotSet",
         "vrt011042"},
        {"the chosen hub is used", {"LI-N1", "CompOut"}, {}, false, true, "2", "vrt122114"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RouterMessages messages;
        PlacedRouter r;
        r.GetCab(3)->myUsedSwitches = c.used;
        r.GetCab(3)->myHB1Used = c.hb1;
        r.GetCab(3)->myHB2Used = c.hb2;
        // The side is set by hand, as if an earlier net had already chosen a hub.
        r.SetMuxSide(c.muxSide);
        NetResult n = routeNet(r, 3, c.net);
        // Unlike a net left open, these cases return -1 and mark the whole router as failed, with
        // one message each.
        EXPECT_EQ(n.result, -1);
        EXPECT_TRUE(r.HasRoutingFailed());
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_NE(messages.texts[0].find(std::string("(") + c.token + ")"), std::string::npos)
            << messages.texts[0];
    }
}

TEST(RouterNets, SwitchGroups)
{
    struct Case
    {
        Lines used, proposed;
        int result;
    };
    // A group allows one closed switch, counted over the CAB's used switches and the proposed ones
    // together: SS8 fails with SS12 but not with SS14. Names outside the groups, such as the
    // static capacitor switches, may be repeated.
    const Case cases[] = {
        {{}, {"SS8", "SS12"}, -1},
        {{}, {"SS8", "SS14"}, 0},
        {{"SS20"}, {"SS24"}, -1},
        {{"USM_LI-N1"}, {"SS2"}, -1},
        {{"LSM_LI-E2"}, {"SS17"}, -1},
        {{}, {"SS7", "SS15"}, -1},
        {{"SS23"}, {"SS22", "SS21", "SS20"}, 0},
        // The same name closed and proposed counts twice.
        {{"SS33"}, {"SS33"}, -1},
        {{"C8_USB_StaticOn_OA1In"}, {"C8_USB_StaticOn_OA1In", "SS10"}, 0},
    };
    for (const Case& c : cases) {
        PlacedRouter r;
        r.GetCab(1)->myUsedSwitches = c.used;
        EXPECT_EQ(r.CheckSwitchGroups(1, c.proposed), c.result) << c.proposed[0];
    }
    // A CAM switch on FB1 drives OA1In.
    Router r;
    // The switch S runs from the op-amp's input to its output, so it is placed on the feedback
    // switch FB1, whose common node is OA1In.
    r.vtSubNetList({"opamp A o i", "dynswitch2 S i o"}, 1, 1, "n");
    EXPECT_EQ(assignedTo(r, 1, "S"), "FB1");
    // No used switch was recorded here; the placement alone counts as a driver of OA1In. SS10
    // would be a second one and is refused, while SS9 leads elsewhere and passes.
    EXPECT_EQ(r.CheckSwitchGroups(1, {"SS10"}), -1);
    EXPECT_EQ(r.CheckSwitchGroups(1, {"SS9"}), 0);
}

TEST(RouterNets, NodeConnectionsMakeImplementedRoutes)
{
    RouterMessages messages;
    PlacedRouter r;
    // Node "in" touches the op-amp input and the capacitor's top plate, which are two chip nodes,
    // OA1In and C8_TP, and so need a route. "out" and "y" touch one each.
    r.vtSubNetList({"opamp O out in", "cap A in y"}, 2, 1, "net");
    EXPECT_EQ(r.ConnectCabNodes(), 0);
    const vImplementedRouteList& routes = *r.GetImplementedRoutes(2);
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(routes[0]->myNodeName, "in");
    EXPECT_EQ(routes[0]->mySwitches, (Lines{"C8_USB_StaticOn_OA1In"}));
    EXPECT_EQ(routes[0]->mySubNetListId, 1);
    EXPECT_EQ(routes[0]->myNetlistName, "net");
    EXPECT_EQ(routes[0]->myCMCabId, 2);
    // The route's switches end up in the CAB's list as well, so nets routed after it respect them.
    EXPECT_TRUE(Router::ContainsString(r.GetCab(2)->myUsedSwitches, "C8_USB_StaticOn_OA1In"));
    EXPECT_TRUE(messages.texts.empty());
    // Nodes joined to one chip node make no route.
    for (int cab : {1, 3, 4})
        EXPECT_TRUE(r.GetImplementedRoutes(cab)->empty());
}

TEST(RouterNets, ReferenceNodesAndFailures)
{
    {
        PlacedRouter r;
        // The capacitor alone gives SigGnd a single chip node. The reference node of the same name
        // is the second one, and it is what makes a route necessary.
        r.vtSubNetList({"cap A SigGnd y"}, 1, 1, "n");
        r.ConnectCabNodes();
        // The CAM's reference node is joined to the chip's node of that name.
        EXPECT_EQ(findTree(r, kOriginCam, 1, "SigGnd", 1)->myAssociatedNodes, (Lines{"C8_TP", "SigGnd"}));
        EXPECT_EQ(r.GetImplementedRoutes(1)->size(), 1u);
    }
    {
        // Two op-amp outputs on one node: no path or hub joins them.
        RouterMessages messages;
        PlacedRouter r;
        r.vtSubNetList({"opamp O1 a b", "opamp O2 a c"}, 1, 1, "n");
        // An unjoined net is reported, but the pass goes on and returns 0, so success here does
        // not mean that every net has a route.
        EXPECT_EQ(r.ConnectCabNodes(), 0);
        EXPECT_TRUE(r.GetImplementedRoutes(1)->empty());
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_NE(messages.texts[0].find("(vrt011717)"), std::string::npos);
    }
    {
        RouterMessages messages;
        PlacedRouter r;
        r.vtSubNetList({"opamp O out in", "cap A in y"}, 2, 1, "n");
        // The tree is stored under CAB 2 but now claims CAB 3. This mismatch stops the pass with
        // -1, in contrast to the unjoined net above.
        findTree(r, kOriginCam, 2, "in", 1)->myCMCabId = 3;
        EXPECT_EQ(r.ConnectCabNodes(), -1);
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_NE(messages.texts[0].find("(vrt011338)"), std::string::npos);
    }
}

TEST(RouterNets, GlobalInputChecksOfTheNodeConnections)
{
    struct Case
    {
        const char* name;
        Lines joined;
        const char* rgimInput;
        const char* token;
        bool reported;
    };
    // When a net holds several global inputs, H1 is taken before V1 and compared with the input
    // held by the multiplexer. The net must also contain RGIM-Out; without it a different token is
    // reported.
    const Case cases[] = {
        {"H1 wins over V1 and matches", {"GI-V1", "GI-H1", "RGIM-Out", "OA1In"}, "GI-H1", "vrt251918", false},
        {"the multiplexer holds another input",
         {"GI-V1", "GI-H1", "RGIM-Out", "OA1In"},
         "GI-V1",
         "vrt251918",
         true},
        {"the multiplexer has no input", {"GI-H2", "RGIM-Out", "OA1In"}, "", "vrt251918", true},
        {"no multiplexer output", {"GI-H2", "OA1In"}, "GI-H2", "vrt251210", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RouterMessages messages;
        PlacedRouter r;
        r.vtSubNetList({"cap A n y"}, 1, 1, "n");
        // The joined nodes are overwritten after the list is read, so the checks see exactly the
        // nodes of the case and not those found by placement.
        findTree(r, kOriginCam, 1, "n", 1)->myAssociatedNodes = c.joined;
        r.GetCab(1)->myRGIMInput = c.rgimInput;
        // The result is not looked at: routing may fail later for reasons of its own, and these
        // cases are about the first message.
        r.ConnectCabNodes();
        // These checks come before the net is routed, so they give the first message.
        const bool first = !messages.texts.empty() && messages.texts[0].find(c.token) != std::string::npos;
        EXPECT_EQ(first, c.reported);
    }
}

TEST(RouterNets, ClaimGlobalInput)
{
    PlacedRouter r;
    vCab& ne = *r.GetCab(2);
    // The arguments are the kind, the horizontal and the vertical wire number, and the side. Kind
    // B feeds the horizontal input and takes the vertical wire; kind C does the reverse. '?' means
    // the right multiplexer and '>' the left one.
    EXPECT_TRUE(r.ClaimGlobalInput('B', 1, 3, '?'));
    EXPECT_EQ(ne.myRGIMInput, "GI-H1");
    EXPECT_EQ(r.GetVertWire(3)->myOwnerCode, 33);
    EXPECT_EQ(ne.myGlobalInputSelect, (std::array<uint8_t, 8>{1, 0, 1, 0, 0, 0, 0, 0}));
    // Repeating a claim that already holds succeeds and changes nothing; asking for the same
    // vertical wire with horizontal number 2 is refused.
    EXPECT_TRUE(r.ClaimGlobalInput('B', 1, 3, '?'));
    EXPECT_FALSE(r.ClaimGlobalInput('B', 2, 3, '?'));
    // The SE CAB cannot take a wire held by the NE CAB's multiplexer.
    EXPECT_FALSE(r.ClaimGlobalInput('B', 3, 3, '?'));
    // A refused claim leaves no trace: the other CAB's input stays empty and the wire keeps its
    // owner.
    EXPECT_EQ(r.GetCab(3)->myRGIMInput, "");
    EXPECT_EQ(r.GetVertWire(3)->myOwnerCode, 33);

    struct Case
    {
        char kind;
        int h, v;
        char side;
        int cab;
        const char* input;
        int owner;
        bool horizontalWire;
        size_t flagH, flagV;
    };
    // In these cases the right multiplexer sets its two select flags among 0 to 3 and the left one
    // among 4 to 7. The owner code depends on the CAB and the side.
    const Case cases[] = {
        {'C', 1, 1, '>', 1, "GI-V1", 36, true, 4, 6},
        {'C', 4, 2, '?', 4, "GI-V2", 35, true, 1, 3},
        {'B', 3, 4, '>', 3, "GI-H1", 38, false, 4, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        PlacedRouter fresh;
        EXPECT_TRUE(fresh.ClaimGlobalInput(c.kind, c.h, c.v, c.side));
        vCab& cab = *fresh.GetCab(c.cab);
        EXPECT_EQ(c.side == '?' ? cab.myRGIMInput : cab.myLGIMInput, c.input);
        // The cast gives both arms of the conditional one pointer type, const vGlobalWire*,
        // whichever wire is read.
        const vGlobalWire* w = c.horizontalWire ? static_cast<const vGlobalWire*>(fresh.GetHorizWire(c.h))
                                                : fresh.GetVertWire(c.v);
        EXPECT_EQ(w->myOwnerCode, c.owner);
        // All eight flags are compared, so a flag set in addition to the two expected ones fails
        // as well.
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(cab.myGlobalInputSelect[i], i == c.flagH || i == c.flagV ? 1 : 0) << i;
    }
    // The claim has to find the CAB at a location, and in an unplaced router there is none.
    Router unplaced;
    EXPECT_FALSE(unplaced.ClaimGlobalInput('B', 1, 1, '?'));
    // Wire numbers start at 1, and an unknown side or kind is refused instead of being taken for
    // one of the known ones.
    EXPECT_FALSE(r.ClaimGlobalInput('B', 0, 1, '?'));
    EXPECT_FALSE(r.ClaimGlobalInput('B', 1, 1, 'x'));
    EXPECT_FALSE(r.ClaimGlobalInput('D', 1, 1, '?'));
}
