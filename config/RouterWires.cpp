// Connections between CABs and cells: the candidates of each connection, the global inputs and global
// output lines they use, and the feeding of the output cells.
#include "config/Router.h"

namespace {

bool isGlobalInput(const std::string& name)
{
    return name == "GI-V1" || name == "GI-V2" || name == "GI-H1" || name == "GI-H2";
}

// A net is the pair of source node name and sub-netlist id, and both must match; RouteConnection
// passes srcNode and srcSubNetListId for them.
bool sameNet(const vGlobalWire& w, const std::string& netName, int netId)
{
    return w.myNetName == netName && w.myNetId == netId;
}

// Owner code 0 marks a free wire. A wire already held by the same net also passes, so one net can
// feed several destinations over it; a null wire is refused.
bool usable(const vGlobalWire* w, const std::string& netName, int netId)
{
    return w && (w->myOwnerCode == 0 || sameNet(*w, netName, netId));
}

// The index of a global output line among GlobalOutV1, GlobalOutV2, GlobalOutH1, GlobalOutH2, or -1.
int outputLine(const std::string& name)
{
    // The order is fixed: the index selects the flag in myGlobalOutUsed and the case in
    // ConnectGlobalOutput's lineWire.
    static const char* const lines[] = {"GlobalOutV1", "GlobalOutV2", "GlobalOutH1", "GlobalOutH2"};
    for (int i = 0; i < 4; ++i)
        if (name == lines[i])
            return i;
    return -1;
}

// One way to make a connection. RouteConnection tries a list of these in order, so an earlier
// entry is preferred to a later one.
struct Candidate
{
    // Name handed to ConnectGlobalInput for the destination side.
    std::string entry;
    // Name handed to ConnectGlobalOutput for the source side; it is read only when RouteConnection
    // has set globalWire.
    std::string wire;
    // 0 means no further claim. Otherwise kind, h and v go to ClaimGlobalInput: 'B' pairs the
    // source's horizontal wire h with a vertical wire v, 'C' the source's vertical wire v with a
    // horizontal wire h.
    char kind = 0;
    int h = 0;
    int v = 0;
};

} // namespace

// Code 64 only asks whether the destination can take the input and changes nothing; code 65 makes
// the connection. With 65 the form of the name decides the work: wire to input cell, input cell to
// input cell, or an addition to the node tree of the destination CAB.
bool Router::ConnectGlobalInput(int code, const std::string& name, int sourceKind, int cab,
                                const std::string& node, int subNetListId, int sourceCab,
                                const std::string& netName, int netId)
{
    vCab* c = GetCab(cab);
    // The answer is no only when both inputs of the CAB already hold other names. One free input,
    // or one holding the same name, is enough, and names that are not global inputs pass.
    if (code == 64)
        return !(isGlobalInput(name) && c && !c->myRGIMInput.empty() && !c->myLGIMInput.empty() &&
                 c->myRGIMInput != name && c->myLGIMInput != name);
    if (code != 65) {
        ReportRoutingFailure("vrt181647");
        return false;
    }
    // "ToInputCell<i>FromGHW<k>"
    if (name.size() == 20 && name.rfind("ToInputCell", 0) == 0 && name.compare(12, 7, "FromGHW") == 0) {
        // The digits sit at positions 11 and 19, so "ToInputCell2FromGHW3" sets row 1, column 2 of
        // the zero-based table.
        const int i = name[11] - '0';
        const int k = name[19] - '0';
        if (i >= 1 && i <= 4 && k >= 1 && k <= 4) {
            myInputCellOnWire[size_t(i - 1)][size_t(k - 1)] = 1;
            return true;
        }
    }
    // "ToInputCell<a>FromInputCell<b>"
    if (name.find("FromInputCell") != std::string::npos && name.size() == 26) {
        // Here the digits sit at 11 and 25: a is the destination cell and b the source cell.
        const int a = name[11] - '0';
        const int b = name[25] - '0';
        if (a >= 1 && a <= 4 && b >= 1 && b <= 4)
            for (int w : {1, 3, 2, 4}) {
                // The order 1, 3, 2, 4 tries the first wire of each row before the second of
                // either.
                vGlobalHorizWire* wire = GetHorizWire(w);
                if (!usable(wire, netName, netId))
                    continue;
                // Owner codes of input cells equal their location numbers, so net "InputCell2"
                // gives 8.
                if (sourceCab == 0)
                    for (int cell = 1; cell <= 4; ++cell)
                        if (netName == "InputCell" + std::to_string(cell))
                            wire->myOwnerCode = 6 + cell;
                wire->myNetName = netName;
                wire->myNetId = netId;
                // Both the source and the destination cell are marked as being on this wire.
                myInputCellOnWire[size_t(b - 1)][size_t(w - 1)] = 1;
                myInputCellOnWire[size_t(a - 1)][size_t(w - 1)] = 1;
                return true;
            }
    }
    // Node id and sub-netlist id must both match. The pointer is borrowed from the list, which
    // keeps the tree.
    vtNodeTree* tree = nullptr;
    if (vtNodeTreeList* trees = GetCabNodeTrees(kOriginCam, cab))
        for (auto& t : *trees)
            if (t->myNodeId == node && t->mySubNetListId == subNetListId) {
                tree = t.get();
                break;
            }
    // Without a matching tree nothing has been changed up to here, and the caller gets false.
    if (!tree)
        return false;
    tree->myAssociatedNodes.push_back(name);
    if (isGlobalInput(name)) {
        // Becomes true when an associated node carries none of the marks "_BP", "_LSB" and "GI-".
        // The name just appended holds "GI-" and does not count, while an "RGIM-Out" from an
        // earlier call does.
        bool plate = false;
        for (const std::string& a : tree->myAssociatedNodes)
            if (a.find("_BP") == std::string::npos && a.find("_LSB") == std::string::npos &&
                a.find("GI-") == std::string::npos)
                plate = true;
        // Tries to put the name on one of the CAB's two inputs and changes nothing when it
        // refuses.
        auto take = [&](std::string& input, const std::string& other, std::string& net, uint8_t& taken,
                        const char* out) {
            // The input must be empty or hold this name already, the other side must not hold it,
            // and with plate set the side's net must be unset or equal. With GI-H1 on the left and
            // the right empty, the right side therefore refuses and the left is reused.
            if (!(input.empty() || input == name) || other == name || (plate && !net.empty() && net != name))
                return false;
            if (plate)
                net = name;
            // Must run before the assignment below: the taken flag marks a second use of the
            // input, and a first use would otherwise set it too.
            if (input == name)
                taken = 1;
            tree->myAssociatedNodes.push_back(out);
            input = name;
            return true;
        };
        // The right side is tried first, and the short circuit keeps the left untouched when the
        // right accepts. A refusal by both is reported, but the method goes on.
        if (!take(c->myRGIMInput, c->myLGIMInput, c->myRGIMNet, c->myRGIMTaken, "RGIM-Out") &&
            !take(c->myLGIMInput, c->myRGIMInput, c->myLGIMNet, c->myLGIMTaken, "LGIM-Out"))
            ReportRoutingFailure("vrt181013");
    }
    // Kinds 55 and 56 are the references PosRef and NegRef; the components on the tree's branches
    // get the matching token.
    if (sourceKind == 55 || sourceKind == 56) {
        const std::vector<std::string>& b = tree->myBranches;
        // Branches are a flat list of triples, with the component type second and the instance id
        // third. The bound i + 2 leaves out an incomplete last triple.
        for (size_t i = 0; i + 2 < b.size(); i += 3) {
            if (b[i + 1] != "dynswitch3" && b[i + 1] != "dynswitch2" && b[i + 1] != "cap")
                continue;
            // CAB numbers start at 1, the component lists at 0. The search ends at the first
            // match, even if that component has no token list.
            for (auto& k : myCamComponents[size_t(cab - 1)])
                if (k->mySubNetListId == tree->mySubNetListId &&
                    (k->myAssociatedType == "lsb" || k->myAssociatedType == "cap") &&
                    k->myInstanceId == b[i + 2]) {
                    if (k->myTokens)
                        k->myTokens->push_back(sourceKind == 55 ? "PosRef" : "NegRef");
                    break;
                }
        }
    }
    return true;
}

// Code 64 asks whether the net may use the line, code 65 takes it. The second does not test again
// whether a CAB's line is free, so a caller has to ask first, as RouteConnection does.
bool Router::ConnectGlobalOutput(int code, const std::string& lineName, const std::string& netName, int netId,
                                 int cab, int sourceLoc, int destLoc)
{
    // The wire that a CAB's global output line drives, by the CAB's location.
    auto lineWire = [&](int line) -> vGlobalWire* {
        if (sourceLoc < 1 || sourceLoc > 4)
            return nullptr;
        // Locations run 1 north-west, 2 north-east, 3 south-east, 4 south-west. A line of location
        // 3 thus reaches the east and south wires: GlobalOutV1 gives vertical wire 3, GlobalOutH2
        // horizontal wire 4.
        const bool west = sourceLoc == 1 || sourceLoc == 4;
        const bool north = sourceLoc == 1 || sourceLoc == 2;
        switch (line) {
        case 0:
            return GetVertWire(west ? 1 : 3);
        case 1:
            return GetVertWire(west ? 2 : 4);
        case 2:
            return GetHorizWire(north ? 1 : 3);
        case 3:
            return GetHorizWire(north ? 2 : 4);
        }
        return nullptr;
    };
    vCab* c = GetCab(cab);
    const int line = outputLine(lineName);
    if (code == 64) {
        if (line >= 0) {
            vGlobalWire* w = lineWire(line);
            if (!w)
                return false;
            // The CAB's own used flag blocks the line only while the wire is free. Once the wire
            // has an owner, only the net decides.
            const bool flag = c && c->myGlobalOutUsed[size_t(line)];
            return (w->myOwnerCode == 0 && !flag) || (w->myOwnerCode != 0 && sameNet(*w, netName, netId));
        }
        // GHW1 to GHW4 name a horizontal wire directly, so no CAB flag is involved.
        if (lineName.size() == 4 && lineName.rfind("GHW", 0) == 0 && lineName[3] >= '1' && lineName[3] <= '4')
            return usable(GetHorizWire(lineName[3] - '0'), netName, netId);
        return false;
    }
    if (code != 65) {
        ReportRoutingFailure("vrt051134");
        return false;
    }
    // An input cell feeding a CAB on the other side of the chip uses a horizontal wire of its row.
    if (((destLoc == 1 || destLoc == 4) && (sourceLoc == 9 || sourceLoc == 10)) ||
        ((destLoc == 2 || destLoc == 3) && (sourceLoc == 7 || sourceLoc == 8))) {
        // Destinations 1 and 2 use wires 1 and 2, destinations 3 and 4 use wires 3 and 4. The
        // first usable one is taken, and the method returns without touching a node tree.
        const int first = destLoc == 1 || destLoc == 2 ? 1 : 3;
        for (int w : {first, first + 1}) {
            vGlobalHorizWire* wire = GetHorizWire(w);
            if (!usable(wire, netName, netId))
                continue;
            wire->myOwnerCode = sourceLoc;
            wire->myNetName = netName;
            wire->myNetId = netId;
            return true;
        }
    }
    // This is the source's tree: the net name is the source node's id and the net id its
    // sub-netlist id.
    vtNodeTree* tree = nullptr;
    if (vtNodeTreeList* trees = GetCabNodeTrees(kOriginCam, cab))
        for (auto& t : *trees)
            if (t->myNodeId == netName && t->mySubNetListId == netId) {
                tree = t.get();
                break;
            }
    if (!tree)
        return false;
    // Added once only, since one output line may serve several destinations of the same net.
    AddUniqueString(tree->myAssociatedNodes, lineName);
    if (line >= 0) {
        if (c)
            c->myGlobalOutUsed[size_t(line)] = 1;
        if (vGlobalWire* w = lineWire(line)) {
            // The source location is not 0 here, so the wire stops counting as free for other
            // nets.
            w->myOwnerCode = sourceLoc;
            w->myNetName = netName;
            w->myNetId = netId;
        }
    }
    return true;
}

// Feeds an output cell from an input cell by way of a horizontal wire k and a vertical wire j,
// which ClaimGlobalInput joins. The first pair that can be had is used.
void Router::RouteOutputCell(int sourceLoc, int cell, const std::string& netName, int netId)
{
    if (cell != 11 && cell != 12)
        return;
    vIOCell* out = GetIOCell(cell == 11 ? "OutputCell1" : "OutputCell2");
    // RouteConnection has already returned for a cell with a selection, so its call does not end
    // here.
    if (out->myInputSelect != 0) {
        ReportRoutingFailure("vrt091142");
        return;
    }
    // Cell 11 listens to vertical wires 2 and 4, cell 12 to 1 and 3. That agrees with
    // RouteConnection, which uses GlobalOutV2 for cell 11 and GlobalOutV1 for cell 12.
    const int first = cell == 11 ? 2 : 1;
    // Every wire pair is tried with '?' before any is tried with '>'.
    for (char side : {'?', '>'})
        for (int j : {first, first + 2})
            for (int k = 1; k <= 4; ++k) {
                // The wire is checked before the claim, so no claim is made for a wire that
                // another net holds.
                vGlobalHorizWire* wire = GetHorizWire(k);
                if (!usable(wire, netName, netId) || !ClaimGlobalInput('B', k, j, side))
                    continue;
                wire->myOwnerCode = sourceLoc;
                wire->myNetName = netName;
                wire->myNetId = netId;
                // Vertical wires 1 and 2 select 49, wires 3 and 4 select 50.
                out->myInputSelect = j <= 2 ? 49 : 50;
                return;
            }
    // Nothing can feed the cell.
    ReportRoutingFailure("vrt091143");
}

// Locations 1 to 4 are CABs, 7 to 10 input cells, 11 and 12 output cells. Output cells are settled
// at once; for the others a candidate list is built from the two locations and the source's output
// type, and the first candidate that passes its checks is committed.
void Router::RouteConnection(int destLocation, int srcLocation, int srcKind, int srcOutputType, int destCab,
                             const std::string& destNode, int destSubNetListId, int srcCab,
                             const std::string& srcNode, int srcSubNetListId)
{
    const bool srcInCab = srcLocation >= 1 && srcLocation <= 4;
    const bool srcInputCell = srcLocation >= 7 && srcLocation <= 10;

    if (destLocation == 11 || destLocation == 12) {
        vIOCell* out = GetIOCell(destLocation == 11 ? "OutputCell1" : "OutputCell2");
        // A cell that is already fed keeps its selection without a report; only output type 19
        // goes on.
        if (out->myInputSelect != 0 && srcOutputType != 19)
            return;
        if (srcOutputType == 19) {
            const std::string wire = destLocation == 12 ? "GlobalOutV1" : "GlobalOutV2";
            if (!ConnectGlobalOutput(64, wire, srcNode, srcSubNetListId, srcCab, srcLocation, destLocation)) {
                ReportRoutingFailure(destLocation == 12 ? "vrt132056" : "vrt132057");
                return;
            }
            ConnectGlobalOutput(65, wire, srcNode, srcSubNetListId, srcCab, srcLocation, destLocation);
            // West CABs drive vertical wires 1 and 2, east CABs 3 and 4, hence the same 49 and 50
            // as in RouteOutputCell.
            if (srcLocation == 1 || srcLocation == 4)
                out->myInputSelect = 49;
            else if (srcLocation == 2 || srcLocation == 3)
                out->myInputSelect = 50;
            return;
        }
        if (srcInputCell) {
            RouteOutputCell(srcLocation, destLocation, srcNode, srcSubNetListId);
            return;
        }
        const char* fault = destLocation == 12 ? "vrt051039" : "vrt051040";
        // This check also keeps the row index srcLocation - 1 below within the tables.
        if (!srcInCab) {
            ReportRoutingFailure(fault);
            return;
        }
        // Drive codes by source location (rows) for OA1Out, OA2Out, a SAR output; 0 accepted unset,
        // -1 no drive.
        static const int toCell2[4][3] = {{40, 41, 42}, {46, 47, -1}, {0, 0, -1}, {0, 0, 42}};
        static const int toCell1[4][3] = {{43, 44, -1}, {40, 41, 42}, {0, 0, 42}, {0, 0, -1}};
        // Other output types get -1 and end in the fault report. Type 18 from location 1 reads
        // column 1: 41 for cell 12, 44 for cell 11.
        const int column = srcOutputType == 17 ? 0 : srcOutputType == 18 ? 1 : srcOutputType == 20 ? 2 : -1;
        const int drive = column < 0 ? -1 : (destLocation == 12 ? toCell2 : toCell1)[srcLocation - 1][column];
        // A drive of 0 leaves myInputSelect as it is, so a later connection can still set it.
        if (drive < 0)
            ReportRoutingFailure(fault);
        else if (drive > 0)
            out->myInputSelect = drive;
        return;
    }

    std::vector<Candidate> candidates;
    // When set, each candidate's wire must also pass ConnectGlobalOutput; otherwise only the entry
    // counts.
    bool globalWire = false;
    if (destLocation >= 1 && destLocation <= 4) {
        if (srcOutputType != 19) {
            if (srcInCab && (srcOutputType == 17 || srcOutputType == 18)) {
                // Entry node at the destination, by destination (rows) and source location.
                static const char* const entries[4][4] = {
                    {"OA", "LI-E", "LI-SE", "LI-S"},
                    {"LI-W", "OA", "LI-S", "LI-SW"},
                    {"LI-NW", "LI-N", "OA", "LI-W"},
                    {"LI-N", "LI-NE", "LI-E", "OA"},
                };
                // Destination 2 fed from location 1 with type 18 gives "LI-W2"; a CAB feeding
                // itself gives "OA2Out".
                const std::string e = entries[destLocation - 1][srcLocation - 1];
                const std::string n = srcOutputType == 17 ? "1" : "2";
                candidates.push_back({e == "OA" ? "OA" + n + "Out" : e + n});
            } else if (srcInputCell) {
                static const char* const entries[4][4] = {
                    {"LI-W1", "LI-SW1", "", ""},
                    {"", "", "LI-SE1", "LI-E1"},
                    {"", "", "LI-E1", "LI-NE1"},
                    {"LI-NW1", "LI-W1", "", ""},
                };
                // An empty entry means the input cell lies on the other side of the chip. Source 8
                // to destination 1 enters at "LI-SW1", while source 9 has to come over GHW1 or
                // GHW2.
                const std::string e = entries[destLocation - 1][srcLocation - 7];
                if (!e.empty()) {
                    candidates.push_back({e});
                } else {
                    const bool north = destLocation == 1 || destLocation == 2;
                    candidates.push_back({"GI-H1", north ? "GHW1" : "GHW3"});
                    candidates.push_back({"GI-H2", north ? "GHW2" : "GHW4"});
                    globalWire = true;
                }
            } else if (srcKind == 55) {
                candidates.push_back({"PosRef"});
            } else if (srcKind == 56) {
                candidates.push_back({"NegRef"});
            }
        } else if (srcInCab) {
            globalWire = true;
            const int s = srcLocation;
            const int d = destLocation;
            // Each pair is listed in one direction only, so the tests below call these twice with
            // the arguments swapped.
            auto horizontalPair = [](int a, int b) { return (a == 1 && b == 2) || (a == 4 && b == 3); };
            auto verticalPair = [](int a, int b) { return (a == 1 && b == 4) || (a == 2 && b == 3); };
            if (s == d) {
                candidates = {{"GI-H1", "GlobalOutH1"},
                              {"GI-H2", "GlobalOutH2"},
                              {"GI-V1", "GlobalOutV1"},
                              {"GI-V2", "GlobalOutV2"}};
            } else if (horizontalPair(s, d) || horizontalPair(d, s)) {
                // CABs of one row share its horizontal wires, and those of one column share the
                // vertical ones, so no claim between wires is needed.
                candidates = {{"GI-H1", "GlobalOutH1"}, {"GI-H2", "GlobalOutH2"}};
            } else if (verticalPair(s, d) || verticalPair(d, s)) {
                candidates = {{"GI-V1", "GlobalOutV1"}, {"GI-V2", "GlobalOutV2"}};
            } else if (s == 4 && d == 2) {
                // Diagonal CABs share no wire, so each candidate joins one of the source's to one
                // of the destination's. GlobalOutH1 of location 4 drives horizontal wire 3, and
                // 'B', 3, 3 joins that to vertical wire 3 on the destination's side.
                candidates = {{"GI-V1", "GlobalOutH1", 'B', 3, 3}, {"GI-V1", "GlobalOutH2", 'B', 4, 3},
                              {"GI-H1", "GlobalOutV2", 'C', 1, 2}, {"GI-H2", "GlobalOutV2", 'C', 2, 2},
                              {"GI-V2", "GlobalOutH1", 'B', 3, 4}, {"GI-V2", "GlobalOutH2", 'B', 4, 4},
                              {"GI-H1", "GlobalOutV1", 'C', 1, 1}, {"GI-H2", "GlobalOutV1", 'C', 2, 1}};
            } else if (s == 3 && d == 1) {
                candidates = {{"GI-V2", "GlobalOutH1", 'B', 3, 2}, {"GI-V2", "GlobalOutH2", 'B', 4, 2},
                              {"GI-H1", "GlobalOutV1", 'C', 1, 3}, {"GI-H2", "GlobalOutV1", 'C', 2, 3},
                              {"GI-H1", "GlobalOutV2", 'C', 1, 4}, {"GI-H2", "GlobalOutV2", 'C', 2, 4},
                              {"GI-V1", "GlobalOutH1", 'B', 3, 1}, {"GI-V1", "GlobalOutH2", 'B', 4, 1}};
            } else if (s == 1 && d == 3) {
                candidates = {{"GI-V1", "GlobalOutH1", 'B', 1, 3}, {"GI-V1", "GlobalOutH2", 'B', 2, 3},
                              {"GI-H1", "GlobalOutV2", 'C', 3, 2}, {"GI-H2", "GlobalOutV2", 'C', 4, 2},
                              {"GI-V2", "GlobalOutH1", 'B', 1, 4}, {"GI-V2", "GlobalOutH2", 'B', 2, 4},
                              {"GI-H1", "GlobalOutV1", 'C', 3, 1}, {"GI-H2", "GlobalOutV1", 'C', 4, 1}};
            } else if (s == 2 && d == 4) {
                candidates = {{"GI-V2", "GlobalOutH1", 'B', 1, 2}, {"GI-V2", "GlobalOutH2", 'B', 2, 2},
                              {"GI-H1", "GlobalOutV1", 'C', 3, 3}, {"GI-H2", "GlobalOutV1", 'C', 4, 3},
                              {"GI-H1", "GlobalOutV2", 'C', 3, 4}, {"GI-H2", "GlobalOutV2", 'C', 4, 4},
                              {"GI-V1", "GlobalOutH1", 'B', 1, 1}, {"GI-V1", "GlobalOutH2", 'B', 2, 1}};
            }
        }
    } else if (destLocation >= 7 && destLocation <= 10) {
        const std::string to = "ToInputCell" + std::to_string(destLocation - 6);
        if (srcInputCell) {
            // No output line is named: ConnectGlobalInput picks the horizontal wire itself.
            candidates.push_back({to + "FromInputCell" + std::to_string(srcLocation - 6)});
        } else if (srcInCab) {
            globalWire = true;
            // Horizontal wires of the source's row first, then the other row's through a vertical line.
            const bool north = srcLocation == 1 || srcLocation == 2;
            const bool west = srcLocation == 1 || srcLocation == 4;
            const std::string own1 = north ? "FromGHW1" : "FromGHW3";
            const std::string own2 = north ? "FromGHW2" : "FromGHW4";
            const std::string far1 = north ? "FromGHW3" : "FromGHW1";
            const std::string far2 = north ? "FromGHW4" : "FromGHW2";
            // For source 3, h1 is 1 and v1 is 3: the far wire FromGHW1 is reached from GlobalOutV1
            // with 'C', 1, 3.
            const int h1 = north ? 3 : 1;
            const int v1 = west ? 1 : 3;
            candidates = {{to + own1, "GlobalOutH1"},
                          {to + own2, "GlobalOutH2"},
                          {to + far1, "GlobalOutV1", 'C', h1, v1},
                          {to + far2, "GlobalOutV1", 'C', h1 + 1, v1},
                          {to + far1, "GlobalOutV2", 'C', h1, v1 + 1},
                          {to + far2, "GlobalOutV2", 'C', h1 + 1, v1 + 1}};
        }
    }

    if (candidates.empty()) {
        // A CAM node of a CAB that drives another CAB but reaches it by no candidate loses the connection.
        if (destLocation >= 1 && destLocation <= 4 && srcKind == 14 && srcOutputType == 0) {
            if (vtNodeTreeList* trees = GetCabNodeTrees(kOriginCam, srcCab))
                for (auto& t : *trees)
                    if (t->myNodeId == srcNode && t->mySubNetListId == srcSubNetListId &&
                        t->myBranchCount > 0) {
                        ReportRoutingFailure("vrt251053");
                        break;
                    }
        }
        // Any other connection without candidates is dropped without a report.
        return;
    }
    // The side matters only to ClaimGlobalInput, so a second pass with '>' is worth making only if
    // some candidate needs a claim.
    bool withKinds = false;
    for (const Candidate& k : candidates)
        withKinds = withKinds || k.kind != 0;
    bool taken = false;
    for (char side : {'?', '>'}) {
        if (taken || (side == '>' && !withKinds))
            break;
        for (const Candidate& k : candidates) {
            // Both questions come before the claim, because a claim that succeeded is not given
            // back here if a later check fails.
            if (!ConnectGlobalInput(64, k.entry, srcKind, destCab, destNode, destSubNetListId, srcCab,
                                    srcNode, srcSubNetListId))
                continue;
            if (globalWire &&
                !ConnectGlobalOutput(64, k.wire, srcNode, srcSubNetListId, srcCab, srcLocation, destLocation))
                continue;
            if (k.kind && !ClaimGlobalInput(k.kind, k.h, k.v, side))
                continue;
            ConnectGlobalInput(65, k.entry, srcKind, destCab, destNode, destSubNetListId, srcCab, srcNode,
                               srcSubNetListId);
            if (globalWire)
                ConnectGlobalOutput(65, k.wire, srcNode, srcSubNetListId, srcCab, srcLocation, destLocation);
            taken = true;
            break;
        }
    }
    // Reached with nothing taken only after every candidate was refused on each side tried.
    if (!taken)
        ReportRoutingFailure("vrt251052");
}
