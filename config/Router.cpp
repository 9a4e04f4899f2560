/*
 * Builds the state a routing run starts from and gives the routing steps their shared helpers:
 * lookups, failure reporting and small string and bit operations. The fixed tables are made on
 * first use and held by shared pointer; a new router copies the chip components and node trees out
 * of them, so pairing changes its own copies and leaves the tables as they were. CABs, locations,
 * wires and input cells are numbered from 1 in the calls and from 0 in the arrays, and a number
 * outside 1 to 4 gives null, -1 or false instead of an array access.
 */
#include "config/Router.h"

#include <algorithm>

#include "config/RouterTables.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/StrFormat.h"

// The tables stay writable through t while the helper router below sees the same object as const.
// What the helper builds is moved in last, before SharedTables publishes the result as const.
std::shared_ptr<const Router::Tables> Router::makeTables()
{
    auto t = std::make_shared<Tables>();
    t->componentKinds = {"cap",      "opamp",    "comp", "dynswitch2",       "dynswitch3",
                         "capcomp1", "capcomp2", "SAR",  "capCompPreCharge", "swapFromComparator",
                         "vsource",  "counter",  "LUT"};
    t->switchKinds = {"lsb", "usb", "fb"};
    t->globalNodeNames = {"GI-V1",  "GI-V2",  "GI-H1", "GI-H2",  "LI-N1",  "LI-N2", "LI-NE1",
                          "LI-NE2", "LI-E1",  "LI-E2", "LI-SE1", "LI-SE2", "LI-S1", "LI-S2",
                          "LI-SW1", "LI-SW2", "LI-W1", "LI-W2",  "LI-NW1", "LI-NW2"};
    t->cabComponentLines = vemo::cabComponentTableLines();
    t->cabComponentTokens = TokenizeSubNetList(t->cabComponentLines);
    // Only the token form of the others is kept.
    t->cabPathLines = TokenizeSubNetList(vemo::cabPathTableLines());
    t->cabEdgeLines = TokenizeSubNetList(vemo::cabEdgeTableLines());
    t->capacitorSwitchLines = TokenizeSubNetList(vemo::capacitorSwitchTableLines());
    // The chip components and node trees of each CAB, as the intake makes them from the component table.
    Router maker(t);
    // The maker uses the private constructor because the public one would call SharedTables again
    // while its static is still being initialised by this very call.
    for (int cab = 1; cab <= 4; ++cab)
        maker.BuildSubNetListComponents(kOriginChip, cab, 0, "");
    t->chipComponents = std::move(maker.myChipComponents);
    t->chipNodeTrees = std::move(maker.myChipNodeTrees);
    return t;
}

// The local static runs makeTables on the first call, and concurrent first callers wait for it.
// The returned shared pointer keeps the tables alive for as long as a router holds it.
std::shared_ptr<const Router::Tables> Router::SharedTables()
{
    static const std::shared_ptr<const Tables> tables = makeTables();
    return tables;
}

// Leaves the chip lists, the input/output cells and the diagnostics folder empty, which is enough
// for makeTables.
Router::Router(std::shared_ptr<const Tables> tables) : myTables(std::move(tables)) {}

Router::Router() : myTables(SharedTables())
{
    myDiagnosticsFolder = MakeDiagnosticsFolder();

    // These must be deep copies: AssociateComponents writes partners, values and sub-net list ids
    // into them, and shared objects would carry one chip's pairing into the next router.
    for (size_t cab = 0; cab < 4; ++cab) {
        for (const auto& k : myTables->chipComponents[cab])
            myChipComponents[cab].push_back(std::make_unique<vtComponent>(*k));
        for (const auto& t : myTables->chipNodeTrees[cab])
            myChipNodeTrees[cab].push_back(std::make_unique<vtNodeTree>(*t));
    }
    myCabAtLocation.fill(-1);
    for (const char* name :
         {"InputCell1", "InputCell2", "InputCell3", "InputCell4", "OutputCell1", "OutputCell2"}) {
        vIOCell cell;
        cell.myOrigin = kOriginChip;
        cell.myInstanceId = name;
        // A search from position 0 backwards can match only at the start, so "InputCell3" gets
        // "InputCell" and "OutputCell1" takes the other branch.
        cell.myType = cell.myInstanceId.rfind("InputCell", 0) == 0 ? "InputCell" : "OutputCell";
        myIOCells.push_back(std::move(cell));
    }
    for (int i = 0; i < 4; ++i)
        myCabs[size_t(i)].myCabNumber = i + 1;

    for (auto& bank : myRamImage)
        bank.fill(0);
    myRoutingFailed = 0;
    myCurrentCab = 0;
    myCurrentSubNetListId = 0;
    myCurrentNetlistName.clear();
    myCurrentTokens.clear();
}

Router::~Router() = default;

// Relies on the sub-net list id and partner name that AssociateComponents stores in a chip
// component. With no match the result is just the two line breaks.
std::string Router::GetCabLocationReport(int subNetListId) const
{
    std::string text = "\n\n";
    std::string location;
    int column = 0;
    for (const vtComponentList& chips : myChipComponents)
        for (const auto& k : chips) {
            // The id alone is not enough: a component without a partner name was not taken by a
            // CAM.
            if (k->mySubNetListId != subNetListId || k->myAssociatedInstanceId.empty())
                continue;
            if (location.empty()) {
                static const char* const names[] = {"NW", "NE", "SE", "SW"};
                if (k->myHWCabLoc >= 1 && k->myHWCabLoc <= 4)
                    location = names[k->myHWCabLoc - 1];
                text += "Cab Location = " + location;
            }
            // The counter goes 0, -1 for the first entry, which starts a line and resets it to 2;
            // the second entry makes it 1 and stays on the line; the third makes it 0 and starts
            // the next line.
            if (--column > 0) {
                text += "        ";
            } else {
                column = 2;
                text += "\n     ";
            }
            text += k->myAssociatedInstanceId + " -> " + k->myInstanceId;
        }
    return text;
}

void Router::ReportRoutingFailure(const std::string& token)
{
    ReportRoutingFailure(token, std::string());
}

void Router::SetSubNetListOwner(int subNetListId, const std::string& camName)
{
    mySubNetListOwners[subNetListId] = camName;
}

// The flag is tested before it is set, so a later failure on the same router stays silent and its
// token and detail are not shown.
void Router::ReportRoutingFailure(const std::string& token, const std::string& detail)
{
    std::string message = "QuorlexDesigner2 is unable to route this circuit. A null configuration bitstream "
                          "will\n be generated. (" +
                          token + ")";
    if (!detail.empty())
        message += "\n" + detail;
    if (!myRoutingFailed)
        vemo::showMessage(vemo::MessageKind::Error, message);
    myRoutingFailed = 1;
}

const vImplementedRouteList* Router::GetImplementedRoutes(int cab) const
{
    return cab >= 1 && cab <= 4 ? &myImplementedRoutes[size_t(cab - 1)] : nullptr;
}

bool Router::IsInputCellOnWire(int cell, int wire) const
{
    return cell >= 1 && cell <= 4 && wire >= 1 && wire <= 4 &&
           myInputCellOnWire[size_t(cell - 1)][size_t(wire - 1)];
}

vtComponentList* Router::GetCabComponents(int origin, int cab)
{
    if (cab < 1 || cab > 4)
        return nullptr;
    if (origin == kOriginCam)
        return &myCamComponents[size_t(cab - 1)];
    if (origin == kOriginChip)
        return &myChipComponents[size_t(cab - 1)];
    return nullptr;
}

vtNodeTreeList* Router::GetCabNodeTrees(int origin, int cab)
{
    if (cab < 1 || cab > 4)
        return nullptr;
    if (origin == kOriginCam)
        return &myCamNodeTrees[size_t(cab - 1)];
    if (origin == kOriginChip)
        return &myChipNodeTrees[size_t(cab - 1)];
    return nullptr;
}

// The first row with the name decides, even when its bit or relbank is out of range and nothing is
// set. An unknown name changes nothing, and switches are only turned on here, not off.
void Router::SetCabSwitch(int cab, const std::string& name, const vSwitchRecord* table, int count)
{
    vCab* c = GetCab(cab);
    if (!c || !table)
        return;
    for (int i = 0; i < count; ++i) {
        const vSwitchRecord& r = table[i];
        if (r.name != name)
            continue;
        if (r.bit >= 0 && r.bit < kBitsPerBank) {
            if (r.relbank == 1)
                c->mySwitchBankA[size_t(r.bit)] = 1;
            else if (r.relbank == 0)
                c->mySwitchBankB[size_t(r.bit)] = 1;
        }
        return;
    }
}

// Banks 10 to 23 keep their contents.
void Router::ClearRoutingBanks()
{
    for (int b = 0; b < 10; ++b)
        myRamImage[size_t(b)].fill(0);
}

// Banks follow each other without gaps, so bit 5 of bank 2 lands at 2 * 256 + 5 = 517.
void Router::CopyRamImage(std::array<int, kBanks * kBitsPerBank>& target) const
{
    size_t k = 0;
    for (const auto& bank : myRamImage)
        for (int32_t cell : bank)
            target[k++] = cell;
}

// Bit i moves to bit 7 - i, so 0x06 becomes 0x60; bits above the low eight are dropped.
int Router::ReverseBits(int byte)
{
    int out = 0;
    for (int i = 0; i < 8; ++i)
        if (byte & (1 << i))
            out |= 0x80 >> i;
    return out;
}

int Router::CopyStringArray(std::vector<std::string>& target, const std::vector<std::string>& source)
{
    target = source;
    return int(target.size());
}

// A negative start counts as 0, and a start past the end finds nothing.
bool Router::ContainsString(const std::vector<std::string>& list, const std::string& text, int start)
{
    for (size_t i = size_t(std::max(start, 0)); i < list.size(); ++i)
        if (list[i] == text)
            return true;
    return false;
}

// Keeps the order of first insertion; false means the text was already there and the list is
// unchanged.
bool Router::AddUniqueString(std::vector<std::string>& list, const std::string& text)
{
    if (ContainsString(list, text))
        return false;
    list.push_back(text);
    return true;
}

std::string Router::IntToString(int n)
{
    return vemo::strFormat("%d", n);
}

vCab* Router::GetCab(int cab)
{
    return cab >= 1 && cab <= 4 ? &myCabs[size_t(cab - 1)] : nullptr;
}

// The result -1 has two meanings: a location outside 1 to 4, or one that holds no CAB yet.
int Router::GetCabAtLocation(int location) const
{
    return location >= 1 && location <= 4 ? myCabAtLocation[size_t(location - 1)] : -1;
}

// The pointer refers into the vector of cells, so adding cells would invalidate it.
vIOCell* Router::GetIOCell(const std::string& name)
{
    for (vIOCell& cell : myIOCells)
        if (cell.myInstanceId == name)
            return &cell;
    return nullptr;
}

vGlobalHorizWire* Router::GetHorizWire(int index)
{
    return index >= 1 && index <= 4 ? &myHorizWires[size_t(index - 1)] : nullptr;
}

vGlobalVertWire* Router::GetVertWire(int index)
{
    return index >= 1 && index <= 4 ? &myVertWires[size_t(index - 1)] : nullptr;
}
