#pragma once
// The router's model of a chip: the CABs, input/output cells and global wires, and the components and
// node trees that the netlists of the CAMs (origin 5) and the CABs' own component table (origin 6)
// give it.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

// One netlist or table line split into words.
using vtTokenLine = std::vector<std::string>;
// Owned token lines. Components point at the lines, so each line keeps its place once made.
using vtTokenLines = std::vector<std::unique_ptr<vtTokenLine>>;

// A list of words that its copies share until one of them changes it: the components and node trees a
// router copies from the fixed tables keep the tables' words.
class vtWords
{
public:
    using Words = std::vector<std::string>;
    using value_type = std::string;
    using const_iterator = Words::const_iterator;
    using iterator = const_iterator;

    vtWords() = default;
    vtWords(std::initializer_list<std::string> words) : myWords(std::make_shared<Words>(words)) {}

    size_t size() const { return myWords ? myWords->size() : 0; }
    bool empty() const { return size() == 0; }
    const std::string& operator[](size_t i) const { return (*myWords)[i]; }
    const_iterator begin() const { return words().begin(); }
    const_iterator end() const { return words().end(); }
    const Words& words() const { return myWords ? *myWords : none(); }
    operator const Words&() const { return words(); }

    void push_back(const std::string& word) { own().push_back(word); }
    void clear() { myWords.reset(); }

    friend bool operator==(const vtWords& a, const Words& b) { return a.words() == b; }
    friend bool operator==(const vtWords& a, const vtWords& b) { return a.words() == b.words(); }

private:
    static const Words& none()
    {
        static const Words empty;
        return empty;
    }
    Words& own()
    {
        if (!myWords || myWords.use_count() > 1)
            myWords = myWords ? std::make_shared<Words>(*myWords) : std::make_shared<Words>();
        return *myWords;
    }

    std::shared_ptr<Words> myWords;
};

// Where a component or node tree comes from.
enum : int32_t {
    kOriginCam = 5,
    kOriginChip = 6,
};

class vtComponent
{
public:
    virtual ~vtComponent() = default;

    // Keeps the line and takes the component's nodes and value from it, by kind.
    virtual void SetNodes(vtTokenLine* line);
    // "  Netlist line: " and the words of the line, each followed by a blank.
    void WriteNetlistLine(std::ostream& stream) const;

    vtComponent* myPartner = nullptr;
    int32_t myValueBit = 0;
    int32_t myValueBank = 0;
    std::string myNetlistName;
    vtTokenLine* myTokens = nullptr;
    int32_t mySubNetListId = 0;
    int32_t myCMCabId = 0;
    int32_t myHWCabLoc = 0;
    vtWords myNodes;
    int32_t myOrigin = 0;
    std::string myInstanceId;
    std::string myType;
    int32_t myValue = 0;
    std::string myAssociatedInstanceId;
    std::string myAssociatedType;
};

class vIOCell : public vtComponent
{
public:
    // The code of the signal that drives an output cell.
    int32_t myInputSelect = 0;
};

// One node of a netlist inside one logical CAB, with every component terminal on it.
class vtNodeTree
{
public:
    virtual ~vtNodeTree() = default;

    int32_t mySubNetListId = 0;
    int32_t myCMCabId = 0;
    int32_t myHWCabLoc = 0;
    // Triples (relationship, component kind, component instance), one per terminal.
    vtWords myBranches;
    std::string myNodeId;
    int32_t myBranchCount = 0;
    std::vector<std::string> myAssociatedNodes;
    std::string myNetlistName;
};

class vImplementedRoute : public vtNodeTree
{
public:
    std::string myNodeName;
    std::vector<std::string> mySwitches;
};

// One CAM sub-net list as taken in.
class vtIPMSubNetList
{
public:
    int32_t mySubNetListId = 0;
    int32_t myCMCabId = 0;
    vtTokenLines myTokens;
};

class vGlobalWire
{
public:
    virtual ~vGlobalWire() = default;

    std::string myNetName;
    int32_t myNetId = 0;
    // 0 while free, else the code of what claimed the wire.
    int32_t myOwnerCode = 0;
};

class vGlobalHorizWire : public vGlobalWire
{
};

class vGlobalVertWire : public vGlobalWire
{
};

class vCab
{
public:
    int32_t myCabNumber = 0;
    int32_t myHWCabLoc = 0;
    // (bit, value) pairs from the netlists' bit lines of the upper and the lower bank.
    std::vector<int32_t> myUpperBits;
    std::vector<int32_t> myLowerBits;
    std::array<int32_t, 256> mySwitchBankA{};
    std::array<int32_t, 256> mySwitchBankB{};
    // The global inputs given to the right and left global-input multiplexers, and those whose net
    // the multiplexers carry; "" while free.
    std::string myRGIMInput;
    std::string myLGIMInput;
    std::string myRGIMNet;
    std::string myLGIMNet;
    // RGIM_GI-H1, RGIM_GI-H2, RGIM_GI-V1, RGIM_GI-V2, then the same for the left multiplexer.
    std::array<uint8_t, 8> myGlobalInputSelect{};
    // GlobalOutV1, GlobalOutV2, GlobalOutH1, GlobalOutH2 driven by this CAB.
    std::array<uint8_t, 4> myGlobalOutUsed{};
    uint8_t myPreChargeUsed = 0;
    uint8_t mySARExpanded = 0;
    uint8_t myCapComp1Used = 0;
    uint8_t myCapComp2Used = 0;
    uint8_t mySAROutputUsed = 0;
    // Core clocks 0-3 named by the CAB's CAM components, in order of first mention.
    std::vector<int32_t> myClocksUsed;
    std::vector<std::string> myUsedSwitches;
    std::array<int32_t, 3> mySelclk{-1, -1, -1};
    // Hubs used by the CAB's nets: HB1, HB2 and the direct switches.
    uint8_t myHB1Used = 0;
    uint8_t myHB2Used = 0;
    uint8_t myDirectUsed = 0;
    // The right and left multiplexer already carry the current net's global input.
    uint8_t myRGIMTaken = 0;
    uint8_t myLGIMTaken = 0;
    // Placement: links from the west and east input cells, and output-cell links of the CAB's outputs.
    int32_t myWestScore = 0;
    int32_t myEastScore = 0;
    int32_t myOutputLinks = 0;
};

using vtComponentList = std::vector<std::unique_ptr<vtComponent>>;
using vtNodeTreeList = std::vector<std::unique_ptr<vtNodeTree>>;
using vImplementedRouteList = std::vector<std::unique_ptr<vImplementedRoute>>;
