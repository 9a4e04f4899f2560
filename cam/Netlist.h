#pragma once
// One NETLIST: of a CAM definition: the contact lines, the CAM clocks, clock ratios and the cells
// (SUBNET: blocks) the chip router interprets.
#include <deque>
#include <memory>
#include <string>
#include <vector>

class cStdioFileArray;
class ShoppingList;

namespace vemo {
class CamHost;
}

class Netlist
{
public:
    class Cell
    {
    public:
        Cell() = default;
        explicit Cell(const std::string& text) : myText(text) {}
        virtual ~Cell() = default;

        void ParsePorts();
        std::string GetText() const { return myText; }

        std::string myText;
        std::vector<std::string> mySubNetInputs;
        std::vector<std::string> mySubNetOutputs;
    };

    class Input
    {
    public:
        virtual ~Input() = default;
        int myType = 0;
        std::string myText;
    };

    class Output
    {
    public:
        virtual ~Output() = default;
        std::string myText;
        int myType = 0;
    };

    class ClockRatio
    {
    public:
        ClockRatio(int first, int second, double ratio)
            : myFirstClock(first), mySecondClock(second), myRatio(ratio)
        {
        }
        virtual ~ClockRatio() = default;
        int myFirstClock;
        int mySecondClock;
        double myRatio;
    };

    // The CAM is told the netlist's availability variable now and its clocks' variables while the
    // body is read; the netlist keeps no pointer to it after its read. A netlist once read is the
    // same for every CAM whose definition holds its lines.
    Netlist(const std::string& name, vemo::CamHost* cam);
    Netlist(const Netlist&) = delete;
    Netlist& operator=(const Netlist&) = delete;
    virtual ~Netlist();

    // Reads the body after the NETLIST: line up to and including ENDNETLIST:; 0 or -1.
    int ReadFromFile(cStdioFileArray& reader);
    void WriteToStringArray(std::vector<std::string>& out) const;

    std::string GetName() const { return myName; }
    std::string GetErrorText() const { return myErrorText; }

    // A cell's sub-net list as the router takes it, with the values of the CAM's variables, and the
    // load values of its lookup table when the cell holds one (otherwise loads is null). Cell numbers
    // count from 1 (the front of the cell list); false, with the contact and SUBNET: lines only, for
    // a number outside the cells.
    bool BuildCellSubNetList(const vemo::CamHost* cam, int cellNumber, std::vector<std::string>& lines,
                             std::unique_ptr<std::vector<int>>& loads) const;
    // The values of the CAM's lookup table ("<table>_load"); empty when it has none.
    std::unique_ptr<std::vector<int>> BuildLoadValues(const vemo::CamHost* cam) const;
    // The components a cell needs.
    std::unique_ptr<ShoppingList> BuildCellShoppingList(const vemo::CamHost* cam, int cellNumber) const;

    int FindCellsWithSubNetOutput(std::vector<int>& cells, const std::string& name) const;
    int FindCellsWithSubNetInput(std::vector<int>& cells, const std::string& name) const;
    int FindCellsMentioning(std::vector<int>& cells, const std::string& name) const;
    int CollectSubNetInputs(std::vector<std::string>& out) const;
    int CollectSubNetOutputs(std::vector<std::string>& out) const;
    int IsContactName(const std::string& name) const;
    // The names IsContactName compares: each input's first word, then each output's.
    std::vector<std::string> GetContactNames() const;
    static void KeepCellLinesOnly(std::vector<std::string>& lines);

    const std::vector<int>& GetClockTokens() const { return myClockTokens; }
    const std::deque<std::unique_ptr<Cell>>& GetCells() const { return myCells; }
    const std::deque<std::unique_ptr<Input>>& GetInputs() const { return myInputs; }
    const std::deque<std::unique_ptr<Output>>& GetOutputs() const { return myOutputs; }
    const std::deque<std::unique_ptr<ClockRatio>>& GetClockRatios() const { return myClockRatios; }

private:
    class Reader;

    std::string myName;
    std::string myErrorText;
    // Only while the body is read.
    vemo::CamHost* myCam;
    std::vector<int> myClockTokens;
    std::deque<std::unique_ptr<Cell>> myCells;
    std::deque<std::unique_ptr<Input>> myInputs;
    std::deque<std::unique_ptr<Output>> myOutputs;
    std::deque<std::unique_ptr<ClockRatio>> myClockRatios;
};
