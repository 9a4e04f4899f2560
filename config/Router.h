#pragma once
// The configuration engine of one chip: takes the CAM cells' sub-net lists, data bytes, the
// input/output-cell netlist and the wire interconnection lines, then routes them into the RAM image.
// Routing itself is not built yet: the intake is kept and Route() reports that it cannot route.
#include <string>
#include <vector>

class Router
{
public:
    Router() = default;
    virtual ~Router() = default;

    void vtSubNetList(const std::vector<std::string>& lines, int cab, int subNetIndex,
                      const std::string& name);
    int LoadDataBytes(const std::vector<int>& bytes);
    void SetIOCellNetlist(const std::vector<std::string>& lines);
    void vtWireInterConnections(const std::string& line);
    // Reports once per router that the circuit cannot be routed; the configuration stays null.
    void Route();
    // Where the components of one sub-net list were placed: "\n\n", then "Cab Location = " with the CAB
    // and the component routes. Nothing is placed while routing is not built, so only "\n\n" comes.
    std::string GetCabLocationReport(int subNetListId) const;

    struct SubNetIntake
    {
        std::vector<std::string> lines;
        int cab = 0;
        int subNetIndex = 0;
        std::string name;
    };
    const std::vector<SubNetIntake>& GetSubNetIntake() const { return subNets_; }
    const std::vector<std::string>& GetIOCellNetlist() const { return ioCellNetlist_; }
    const std::vector<std::string>& GetInterconnections() const { return interconnections_; }
    bool HasRoutingFailed() const { return routingFailed_; }

private:
    std::vector<SubNetIntake> subNets_;
    std::vector<int> dataBytes_;
    std::vector<std::string> ioCellNetlist_;
    std::vector<std::string> interconnections_;
    bool routingFailed_ = false;
};
