#pragma once
// The configuration engine of one chip: a model of its four CABs, six input/output cells and eight
// global wires, the components and nodes of the CAMs' sub-net lists, the input/output-cell netlist and
// the wire interconnection lines fed to it, and the RAM image of 24 banks of 256 bits.
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/RouterModel.h"

// A chip's configuration memory packed: bank k at bytes 32k to 32k+31, bit 8j+i of a bank as bit i of
// byte j.
using ConfigurationImage = std::array<uint8_t, 768>;

class Router
{
public:
    static constexpr int kBanks = 24;
    static constexpr int kBitsPerBank = 256;
    using RamImage = std::array<std::array<int32_t, kBitsPerBank>, kBanks>;

    // The description is the text of the fixed bit tables, which every router shares.
    struct vBitInfo
    {
        int32_t bank = 0;
        int32_t bit = 0;
        std::string_view description;
    };

    // One switch of a CAB's bit map: relbank 1 is the upper bank, 0 the lower one.
    struct vSwitchRecord
    {
        int32_t relbank = 0;
        int32_t bit = 0;
        std::string name;
    };

    // Where the chip component assigned to a CAM component sits in the image; kind index 27 when none.
    struct vComponentLocation
    {
        int32_t kindIndex = 27;
        int32_t bank = 0;
        int32_t firstBit = 0;
        int32_t width = 0;
        std::string switchToken;
    };

    // The fixed tables of the chip model, the same for every chip: made once, shared by every router
    // and never changed. A router copies the chip components and node trees of each CAB, which share
    // the tables' words and token lines.
    struct Tables
    {
        std::vector<std::string> componentKinds;
        std::vector<std::string> switchKinds;
        std::vector<std::string> globalNodeNames;
        std::vector<std::string> cabComponentLines;
        vtTokenLines cabComponentTokens;
        vtTokenLines cabPathLines;
        vtTokenLines cabEdgeLines;
        vtTokenLines capacitorSwitchLines;
        std::array<vtComponentList, 4> chipComponents;
        std::array<vtNodeTreeList, 4> chipNodeTrees;
    };
    static std::shared_ptr<const Tables> SharedTables();

    Router();
    virtual ~Router();
    Router(const Router&) = delete;
    Router& operator=(const Router&) = delete;

    // Intake, in the order the chip's routing step calls it.
    void vtSubNetList(const std::vector<std::string>& lines, int cab, int subNetListId,
                      const std::string& netlistName);
    void LoadDataBytes(const std::vector<int>& dataBytes);
    void SetIOCellNetlist(const std::vector<std::string>& lines);
    void vtWireInterConnections(const std::string& line);
    // Places the CABs, routes the interconnections, connects the nodes inside the CABs and writes the
    // CAB and chip-level bits; 0, or -1 after a routing failure (banks 0-9 then cleared).
    int Route();
    // Writes each CAB's bits into its bank pair; always 0.
    int SetCabBits();
    // Writes the chip-level and input/output-cell bits of banks 0 and 1.
    void SetChipLevelBits();
    // Core clocks of one CAB, and the SAR, LUT and counter lines and switches its CAMs need.
    void SelectCabClocks(int cab, const vBitInfo* bitMap, int rowCount, int upperBank, int lowerBank,
                         bool& hasSar, int& sarSubNetListId, int& compFirstClock, int& compClock2);
    // The image as 768 bytes, least significant bit first.
    void PackImage(ConfigurationImage& out) const;
    // Rows of the CAB bit map and of the chip-level bit table.
    static int CabBitMapRowCount();
    static int ChipBitTableRowCount();
    // Where the components of one sub-net list were placed: "\n\n", then "Cab Location = " with the CAB
    // and the chip components they took, two to a line.
    std::string GetCabLocationReport(int subNetListId) const;
    vComponentLocation GetComponentLocation(const std::string& instanceName, int subNetListId) const;
    void GetComponentLocationRecord(vComponentLocation& out, const std::string& instanceName,
                                    int subNetListId) const;
    // Shows the routing-failure message with its token once per router and marks the router failed.
    void ReportRoutingFailure(const std::string& token);
    // The same, with a line that names what failed after the token.
    void ReportRoutingFailure(const std::string& token, const std::string& detail);
    // The CAM a sub-net list comes from, for the messages that name it.
    void SetSubNetListOwner(int subNetListId, const std::string& camName);

    // Placement of the logical CABs on the die.
    void PlaceCabs();
    // One connection from a source terminal to a destination terminal.
    void RouteConnection(int destLocation, int srcLocation, int srcKind, int srcOutputType, int destCab,
                         const std::string& destNode, int destSubNetListId, int srcCab,
                         const std::string& srcNode, int srcSubNetListId);
    bool ConnectGlobalInput(int code, const std::string& name, int sourceKind, int cab,
                            const std::string& node, int subNetListId, int sourceCab,
                            const std::string& netName, int netId);
    bool ConnectGlobalOutput(int code, const std::string& lineName, const std::string& netName, int netId,
                             int cab, int sourceLoc, int destLoc);
    void RouteOutputCell(int sourceLoc, int cell, const std::string& netName, int netId);
    bool ClaimGlobalInput(char kind, int h, int v, char side);
    // The nodes of every CAM node inside its CAB.
    int ConnectCabNodes();
    int RouteCabNet(int cab, std::vector<std::string>& netNodes, std::vector<std::string>& switches,
                    std::vector<std::string>& connected, int& openCount);
    int RouteCabNetByTable(int mode, int cab, std::vector<std::string>& netNodes,
                           std::vector<std::string>& switches, std::vector<std::string>& connected,
                           int& openCount);
    int CheckSwitchGroups(int cab, const std::vector<std::string>& proposed);

    // Netlist intake.
    static vtTokenLines TokenizeSubNetList(const std::vector<std::string>& lines);
    static std::vector<std::string> Tokenize(const std::string& line, const std::string& delimiters);
    void BuildSubNetListComponents(int origin, int cab, int subNetListId, const std::string& netlistName);
    void AddNodeBranches(int origin, const vtTokenLine& line);
    void AddNodeBranch(const std::string& node, const std::string& relationship, const std::string& kind,
                       const std::string& instance, int origin);
    void ExpandSARAndCapComps(vtTokenLines& tokenLines, int cab);
    void AssociateComponents(vtComponent* camComponent, vtComponent* chipComponent, bool swap);
    void AssignCabComponents(int cab, int subNetListId);

    // The folder "RouterDiagnostics" beside the saved design, created; "" (nothing created) while the
    // design has no path.
    std::string MakeDiagnosticsFolder();

    // Diagnostics: dumps of the model into the diagnostics folder (origin 5 CAM, 6 chip) and a reader
    // of text files. Nothing of the system calls them; failures are silent.
    void DumpNodeTrees(int origin);
    void DumpComponents(int origin);
    // Asks for the file in a save dialog.
    void DumpTokenLines(const vtTokenLines& tokenLines);
    void DumpRamBits();
    static std::unique_ptr<std::vector<std::string>> ReadTextLines(const std::string& path);
    // Chooses the file of DumpTokenLines from the proposed path ("" cancels); null restores the save
    // dialog. Returns the previous chooser.
    using SaveFileChooser = std::function<std::string(const std::string& proposal)>;
    static SaveFileChooser SetSaveFileChooser(SaveFileChooser chooser);
    // Bad input that a routing step skipped: kept in the list and shown as a warning.
    void ReportDiagnostic(const std::string& text);
    const std::vector<std::string>& GetDiagnostics() const { return myDiagnostics; }

    // Shared operations.
    vtComponentList* GetCabComponents(int origin, int cab);
    vtNodeTreeList* GetCabNodeTrees(int origin, int cab);
    void SetCabSwitch(int cab, const std::string& name, const vSwitchRecord* table, int count);
    void ClearRoutingBanks();
    void CopyRamImage(std::array<int, kBanks * kBitsPerBank>& target) const;
    static int ReverseBits(int byte);
    static int CopyStringArray(std::vector<std::string>& target, const std::vector<std::string>& source);
    static bool ContainsString(const std::vector<std::string>& list, const std::string& text, int start = 0);
    static bool AddUniqueString(std::vector<std::string>& list, const std::string& text);
    static std::string IntToString(int n);

    // The model, by logical CAB 1-4, hardware location 1-4, cell name or wire index 1-4; none outside.
    vCab* GetCab(int cab);
    int GetCabAtLocation(int location) const;
    vIOCell* GetIOCell(const std::string& name);
    vGlobalHorizWire* GetHorizWire(int index);
    vGlobalVertWire* GetVertWire(int index);

    const RamImage& GetRamImage() const { return myRamImage; }
    RamImage& GetRamImage() { return myRamImage; }
    const Tables& GetTables() const { return *myTables; }
    const std::vector<std::string>& GetCabComponentLines() const { return myTables->cabComponentLines; }
    const vtTokenLines& GetCabComponentTokens() const { return myTables->cabComponentTokens; }
    const vtTokenLines& GetCabPathLines() const { return myTables->cabPathLines; }
    const vtTokenLines& GetCabEdgeLines() const { return myTables->cabEdgeLines; }
    const vtTokenLines& GetCapacitorSwitchLines() const { return myTables->capacitorSwitchLines; }
    const std::vector<std::string>& GetComponentKinds() const { return myTables->componentKinds; }
    const std::vector<std::string>& GetSwitchKinds() const { return myTables->switchKinds; }
    const std::vector<std::string>& GetGlobalNodeNames() const { return myTables->globalNodeNames; }
    const std::vector<std::unique_ptr<vtIPMSubNetList>>& GetSubNetLists() const { return mySubNetLists; }
    const vtTokenLines* GetIOCellTokens() const { return myIOCellTokens.get(); }
    const vtTokenLines& GetInterconnections() const { return myInterconnections; }
    const std::vector<int32_t>& GetChipBits() const { return myChipBits; }
    const std::vector<vBitInfo>& GetBitInfo() const { return myBitInfo; }
    bool HasRoutingFailed() const { return myRoutingFailed != 0; }
    const std::string& GetDiagnosticsFolder() const { return myDiagnosticsFolder; }
    int GetCurrentCab() const { return myCurrentCab; }
    int GetCurrentSubNetListId() const { return myCurrentSubNetListId; }
    const std::string& GetCurrentNetlistName() const { return myCurrentNetlistName; }
    const vImplementedRouteList* GetImplementedRoutes(int cab) const;
    vImplementedRouteList* GetImplementedRoutes(int cab)
    {
        return cab >= 1 && cab <= 4 ? &myImplementedRoutes[size_t(cab - 1)] : nullptr;
    }
    bool IsInputCellOnWire(int cell, int wire) const;
    const std::string& GetMuxSide() const { return myMuxSide; }
    void SetMuxSide(const std::string& side) { myMuxSide = side; }
    int GetSearchHits() const { return mySearchHits; }

private:
    // A router over the tables without the CABs' chip components (the one that makes them).
    explicit Router(std::shared_ptr<const Tables> tables);
    static std::shared_ptr<const Tables> makeTables();
    // Refuses a bit line that would write outside a bank or image; a message names the line.
    bool checkBitLine(const vtTokenLine& line) const;

    std::shared_ptr<const Tables> myTables;

    RamImage myRamImage{};
    std::array<vCab, 4> myCabs;
    std::vector<vIOCell> myIOCells;
    std::array<vGlobalHorizWire, 4> myHorizWires;
    std::array<vGlobalVertWire, 4> myVertWires;
    // Logical CAB at hardware location 1-4, -1 until the CABs are placed.
    std::array<int32_t, 4> myCabAtLocation{-1, -1, -1, -1};

    std::array<vtComponentList, 4> myChipComponents;
    std::array<vtComponentList, 4> myCamComponents;
    std::array<vtNodeTreeList, 4> myCamNodeTrees;
    std::array<vtNodeTreeList, 4> myChipNodeTrees;
    std::array<vImplementedRouteList, 4> myImplementedRoutes;

    vtComponentList* myCurrentChipComponents = nullptr;
    vtComponentList* myCurrentCamComponents = nullptr;
    vtNodeTreeList* myCurrentCamNodeTrees = nullptr;
    vtNodeTreeList* myCurrentChipNodeTrees = nullptr;

    vtTokenLines myInterconnections;
    std::unique_ptr<vtTokenLines> myIOCellTokens;
    std::vector<std::unique_ptr<vtIPMSubNetList>> mySubNetLists;
    std::vector<vBitInfo> myBitInfo;
    // (bank, bit, value) triples from chip-level bit lines.
    std::vector<int32_t> myChipBits;

    int32_t myCurrentCab = 0;
    int32_t myCurrentSubNetListId = 0;
    std::string myCurrentNetlistName;
    vtTokenLines myCurrentTokens;
    std::map<int32_t, std::string> mySubNetListOwners;

    int32_t mySearchCalls = 0;
    int32_t mySearchHits = 0;
    std::string myMuxSide = "NotSet";

    uint8_t myRoutingFailed = 0;
    std::string myDiagnosticsFolder;
    std::vector<std::string> myDiagnostics;
    int32_t myDataByteLists = 0;

    const vtTokenLine* mySarTokens = nullptr;
    uint8_t myLutUsed = 0;
    const vtTokenLine* myLutTokens = nullptr;
    int32_t myLutSubNetListId = -1;
    uint8_t myCounterUsed = 0;
    const vtTokenLine* myCounterTokens = nullptr;
    int32_t myLutFirstByte = -1;
    int32_t myLutFirstBank = -1;
    int32_t myLutSecondByte = -1;
    int32_t myLutSecondBank = -1;

    // Input cell 1-4 on horizontal wire 1-4.
    std::array<std::array<uint8_t, 4>, 4> myInputCellOnWire{};
};

namespace vemo {

// Whether the word is one of the names.
inline bool isOneOf(const std::string& word, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (word == n)
            return true;
    return false;
}

} // namespace vemo
