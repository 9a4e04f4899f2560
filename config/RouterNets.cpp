// Joining the chip nodes of one CAM node inside its CAB: direct capacitor switches, whole paths, then
// edges through one hub; and the claims of the global-input multiplexers.
#include <cstdlib>

#include "config/Router.h"

namespace {

const char* const kGlobalInputs[] = {"GI-V1", "GI-V2", "GI-H1", "GI-H2"};

bool listed(const std::vector<std::string>& list, const std::string& text)
{
    return Router::ContainsString(list, text);
}

using vemo::isOneOf;

// The switch groups of a CAB, of which at most one member may be closed.
int switchGroup(const std::string& s)
{
    if (s.find("USM_LI") != std::string::npos || s == "SS2")
        return 0;
    if (s.find("LSM_LI") != std::string::npos || isOneOf(s, {"SS1", "SS17", "SS18"}))
        return 1;
    if (isOneOf(s, {"SS7", "SS7aux", "SS15", "SS16", "SS33", "SS11"}))
        return 2;
    if (isOneOf(s, {"SS8", "SS12"}))
        return 3;
    if (isOneOf(s, {"SS13", "SS9"}))
        return 4;
    if (isOneOf(s, {"SS14", "SS10"}))
        return 5;
    if (isOneOf(s, {"SS20", "SS24", "SS28"}))
        return 6;
    if (isOneOf(s, {"SS21", "SS25", "SS29"}))
        return 7;
    if (isOneOf(s, {"SS22", "SS26", "SS30"}))
        return 8;
    if (isOneOf(s, {"SS23", "SS27", "SS31"}))
        return 9;
    return -1;
}

} // namespace

// Adds the proposed switches to those the CAB already uses and returns 0 only if no group reaches
// two, so a path that is consistent in itself can still be refused because of an earlier node. An
// unknown CAB also gives -1.
int Router::CheckSwitchGroups(int cab, const std::vector<std::string>& proposed)
{
    vCab* c = GetCab(cab);
    if (!c)
        return -1;
    int count[10] = {};
    for (const std::vector<std::string>* list :
         {static_cast<const std::vector<std::string>*>(&c->myUsedSwitches), &proposed})
        for (const std::string& s : *list)
            if (const int g = switchGroup(s); g >= 0)
                ++count[g];
    // A CAM switch on a feedback element drives the op-amp's input as well.
    for (const auto& k : myCamComponents[size_t(cab - 1)]) {
        // FB1 counts as a member of group 5, beside SS14 and SS10, and FB2 as a member of group 4,
        // beside SS13 and SS9. With FB1 in the CAB, closing SS10 brings count[5] to 2 and the
        // check fails.
        if (k->myAssociatedInstanceId == "FB1")
            ++count[5];
        if (k->myAssociatedInstanceId == "FB2")
            ++count[4];
    }
    for (int n : count)
        if (n > 1)
            return -1;
    return 0;
}

// Tries three means in turn: direct capacitor switches, one whole path from the table, then the
// edges of one hub. A return of -1 means the search was broken off. A return of 0 does not yet
// mean success, which the caller reads from openCount: 0 when the nodes are joined, above 0 when
// no route was found.
int Router::RouteCabNet(int cab, std::vector<std::string>& netNodes, std::vector<std::string>& switches,
                        std::vector<std::string>& connected, int& openCount)
{
    vCab* c = GetCab(cab);
    if (!c)
        return -1;
    ++mySearchCalls;
    for (const auto& line : myTables->capacitorSwitchLines) {
        if (!line || line->size() < 3) {
            ReportRoutingFailure("vrt121237");
            return -1;
        }
        const vtTokenLine& t = *line;
        if (!listed(netNodes, t[0]) || !listed(netNodes, t[1]))
            continue;
        switches.push_back(t[2]);
        c->myUsedSwitches.push_back(t[2]);
        AddUniqueString(connected, t[0]);
        AddUniqueString(connected, t[1]);
        ++mySearchHits;
    }
    // Each direct switch merges two nodes into one, so it lowers the number still to be joined by
    // one. Three nodes with one hit leave 2 and go on to the path search; two nodes with one hit
    // leave 1, which needs nothing more.
    const int open = int(netNodes.size()) - mySearchHits;
    if (open < 2) {
        openCount = 0;
        return 0;
    }
    openCount = open;
    if (RouteCabNetByTable(2, cab, netNodes, switches, connected, openCount) == -1)
        return -1;
    if (openCount == 0)
        return 0;
    if ((myMuxSide == "2" && c->myHB2Used) || (myMuxSide == "1" && c->myHB1Used)) {
        ReportRoutingFailure("vrt122114");
        return -1;
    }
    // One hub per call.
    const bool notSet = myMuxSide == "NotSet";
    std::string hub;
    // Hub 2 is preferred, then 1, then 3, the last only for a node whose side is not fixed. If all
    // are taken the function returns 0 with openCount still above 0, and ConnectCabNodes reports
    // the node.
    if ((notSet || myMuxSide == "2") && !c->myHB2Used)
        hub = "2";
    else if ((notSet || myMuxSide == "1") && !c->myHB1Used)
        hub = "1";
    else if (notSet && !c->myDirectUsed)
        hub = "3";
    else
        return 0;
    myMuxSide = hub;
    return RouteCabNetByTable(3, cab, netNodes, switches, connected, openCount) == -1 ? -1 : 0;
}

// Mode 2 looks for the first table line that joins all open nodes at once; mode 3 collects the
// edges of the chosen hub over the whole table. Switches are gathered in local lists and handed to
// the caller only when the node count fits, so a search without result returns 0 and leaves
// switches and connected as they were.
int Router::RouteCabNetByTable(int mode, int cab, std::vector<std::string>& netNodes,
                               std::vector<std::string>& switches, std::vector<std::string>& connected,
                               int& openCount)
{
    vCab* c = GetCab(cab);
    if (!c || (mode != 2 && mode != 3))
        return -1;
    ++mySearchCalls;
    if (mode == 3)
        for (const std::string& name : myTables->globalNodeNames) {
            if (!listed(netNodes, name))
                continue;
            if (myMuxSide == "2") {
                // netNodes is the caller's own node list, so the hub stays in it as a node to be
                // joined. openCount grows with it, and the final check in ConnectCabNodes then
                // requires the hub to be connected too.
                netNodes.push_back("HB2");
            } else if (myMuxSide == "1") {
                netNodes.push_back("HB1");
            } else {
                ReportRoutingFailure("vrt011042");
                return -1;
            }
            ++openCount;
        }

    auto reusable = [&](const std::string& s) {
        if (s == "SS7" || s == "SS7aux" || s.find("LI-") != std::string::npos)
            return true;
        if (c->myLGIMTaken && isOneOf(s, {"LGIM_GI-H1", "LGIM_GI-H2", "LGIM_GI-V1", "LGIM_GI-V2", "SS1"}))
            return true;
        return c->myRGIMTaken && isOneOf(s, {"RGIM_GI-H1", "RGIM_GI-H2", "RGIM_GI-V1", "RGIM_GI-V2", "SS2"});
    };

    const vtTokenLines& lines = mode == 2 ? myTables->cabPathLines : myTables->cabEdgeLines;
    std::vector<std::string> localSwitches;
    std::vector<std::string> localNodes;
    std::string lastHub;
    for (const auto& line : lines) {
        if (!line || line->size() < 7) {
            ReportRoutingFailure("vrt281648");
            return -1;
        }
        const vtTokenLine& t = *line;
        const int n = std::atoi(t[0].c_str());
        const std::string& hub = t[1];
        lastHub = hub;
        // Keeps the iterators below inside the line: n nodes start at word 3, one word after them
        // is passed over, and the switches start at word 4 + n. With n = 2 the nodes are words 3
        // and 4 and the switches begin at word 6.
        if (n < 1 || size_t(n) + 4 > t.size())
            continue;
        const std::vector<std::string> nodes(t.begin() + 3, t.begin() + 3 + n);
        const std::vector<std::string> lineSwitches(t.begin() + 4 + n, t.end());
        bool skip = false;
        if (mode == 2) {
            // A path must join exactly the number of nodes still open. While the CAB has an RGIM
            // net, a path over hub 2 is open only to a node that holds RGIM-Out itself; the same
            // goes for hubs 1 and 1b with LGIM-Out.
            skip = n != openCount ||
                   (hub == "2" && !c->myRGIMNet.empty() && !listed(netNodes, "RGIM-Out")) ||
                   ((hub == "1" || hub == "1b") && !c->myLGIMNet.empty() && !listed(netNodes, "LGIM-Out"));
            for (const std::string& node : nodes)
                skip = skip || !listed(netNodes, node);
        } else {
            skip = (hub != myMuxSide && hub != "0") || nodes.size() < 2 || !listed(netNodes, nodes[0]) ||
                   !listed(netNodes, nodes[1]);
        }
        for (const std::string& s : lineSwitches)
            skip = skip || (listed(c->myUsedSwitches, s) && !reusable(s));
        if (skip)
            continue;
        for (const std::string& s : lineSwitches)
            AddUniqueString(localSwitches, s);
        for (const std::string& node : nodes)
            AddUniqueString(localNodes, node);
        if (mode == 2) {
            if (CheckSwitchGroups(cab, localSwitches) == -1) {
                localSwitches.clear();
                localNodes.clear();
                continue;
            }
            break;
        }
    }
    // Edges are checked only as a complete set, after the loop. There is no second set to try, so
    // a conflict here ends the search with a failure, while mode 2 just moves on to the next line.
    if (mode == 3 && CheckSwitchGroups(cab, localSwitches) == -1) {
        ReportRoutingFailure("vrt151336");
        return -1;
    }
    // Distinct nodes are counted, since edges share their ends: HB2-A and HB2-B are two edges but
    // three nodes, which fits an openCount of 3.
    if (int(localNodes.size()) == openCount) {
        switches.insert(switches.end(), localSwitches.begin(), localSwitches.end());
        for (const std::string& node : localNodes)
            AddUniqueString(connected, node);
        if (lastHub == "1" || lastHub == "1b")
            c->myHB1Used = 1;
        else if (lastHub == "2")
            c->myHB2Used = 1;
        else if (lastHub == "3")
            c->myDirectUsed = 1;
        openCount = 0;
    }
    return 0;
}

// Routes the nodes of each CAB in list order, and each node sees the switches and hubs taken by
// those before it, so the order affects what can be routed. Route ignores the return value and
// looks at myRoutingFailed.
int Router::ConnectCabNodes()
{
    for (int cab = 1; cab <= 4; ++cab) {
        vCab& c = myCabs[size_t(cab - 1)];
        c.myHB1Used = c.myHB2Used = c.myDirectUsed = 0;
        for (auto& tree : myCamNodeTrees[size_t(cab - 1)]) {
            vtNodeTree& t = *tree;
            // A reference node of a CAM is always the chip's node of that name.
            if (isOneOf(t.myNodeId, {"SigGnd", "PosRef", "NegRef"}))
                AddUniqueString(t.myAssociatedNodes, t.myNodeId);
            // RouteCabNet subtracts this count from the number of nodes, so hits left over from
            // the node before would make this one look joined when it is not.
            mySearchHits = 0;
            if (t.myAssociatedNodes.size() < 2)
                continue;
            std::vector<std::string> connected;
            int openCount = -99;
            mySearchCalls = 0;
            myMuxSide = "NotSet";
            auto route = std::make_unique<vImplementedRoute>();
            if (t.myCMCabId != cab) {
                ReportRoutingFailure("vrt011338");
                return -1;
            }
            route->myCMCabId = cab;
            route->myNodeName = t.myNodeId;
            route->mySubNetListId = t.mySubNetListId;
            route->myNetlistName = t.myNetlistName;

            std::string input;
            for (const char* g : kGlobalInputs)
                if (listed(t.myAssociatedNodes, g))
                    input = g;
            if (!input.empty()) {
                if (listed(t.myAssociatedNodes, "RGIM-Out")) {
                    if (c.myRGIMInput != input)
                        ReportRoutingFailure("vrt251918");
                    if (!c.myRGIMNet.empty() && c.myRGIMNet != input)
                        ReportRoutingFailure("vrt251130");
                    myMuxSide = "2";
                } else if (listed(t.myAssociatedNodes, "LGIM-Out")) {
                    if (c.myLGIMInput != input)
                        ReportRoutingFailure("vrt251153");
                    if (!c.myLGIMNet.empty() && c.myLGIMNet != input)
                        ReportRoutingFailure("vrt251130");
                    myMuxSide = "1";
                } else {
                    ReportRoutingFailure("vrt251210");
                }
            }

            if (RouteCabNet(cab, t.myAssociatedNodes, route->mySwitches, connected, openCount) == -1)
                return -1;
            if (openCount != 0) {
                // Joining the rest through a local interconnect would put a neighbour's output on the
                // net: the node is not connected.
                ReportRoutingFailure("vrt011717");
                continue;
            }
            for (const std::string& node : t.myAssociatedNodes)
                if (!listed(connected, node)) {
                    ReportRoutingFailure("vrt281643");
                    return -1;
                }
            c.myUsedSwitches.insert(c.myUsedSwitches.end(), route->mySwitches.begin(),
                                    route->mySwitches.end());
            myImplementedRoutes[size_t(cab - 1)].push_back(std::move(route));
        }
    }
    return 0;
}

// Checks everything before it writes, so a refused claim changes nothing. Repeating a claim with
// the same input name and the same owner succeeds again.
bool Router::ClaimGlobalInput(char kind, int h, int v, char side)
{
    if (h < 1 || h > 4 || v < 1 || v > 4)
        return false;
    // The two wire numbers select a quadrant: h = 1, v = 3 gives location 2, and the owner code
    // becomes 33 for side '?' or 37 for '>'. The code lets the same side of the same location
    // claim a wire again while other owners are refused.
    const int location = h <= 2 ? (v <= 2 ? 1 : 2) : (v >= 3 ? 3 : 4);
    const int owner = side == '?' ? 31 + location : 35 + location;
    std::string name;
    if (kind == 'B')
        name = h % 2 ? "GI-H1" : "GI-H2";
    else if (kind == 'C')
        name = v % 2 ? "GI-V1" : "GI-V2";
    vCab* c = GetCab(GetCabAtLocation(location));
    if (!c)
        return false;
    std::string* input = side == '?' ? &c->myRGIMInput : side == '>' ? &c->myLGIMInput : nullptr;
    if (!input || (!input->empty() && *input != name))
        return false;
    vGlobalWire* wire = kind == 'B'   ? static_cast<vGlobalWire*>(GetVertWire(v))
                        : kind == 'C' ? static_cast<vGlobalWire*>(GetHorizWire(h))
                                      : nullptr;
    if (!wire || (wire->myOwnerCode != 0 && wire->myOwnerCode != owner))
        return false;
    *input = name;
    wire->myOwnerCode = owner;
    // SetCabBits reads this array as RGIM entries 0 to 3 and LGIM entries 4 to 7, each in the
    // order H1, H2, V1, V2. For h = 3, v = 2 and side '>' entries 4 and 7 are set, LGIM_GI-H1 and
    // LGIM_GI-V2.
    const size_t left = side == '>' ? 4 : 0;
    c->myGlobalInputSelect[left + (h % 2 ? 0 : 1)] = 1;
    c->myGlobalInputSelect[left + (v % 2 ? 2 : 3)] = 1;
    return true;
}
