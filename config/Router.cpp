#include "config/Router.h"

#include "foundation/core/MessageHook.h"

void Router::vtSubNetList(const std::vector<std::string>& lines, int cab, int subNetIndex,
                          const std::string& name)
{
    subNets_.push_back({lines, cab, subNetIndex, name});
}

int Router::LoadDataBytes(const std::vector<int>& bytes)
{
    dataBytes_ = bytes;
    return int(bytes.size());
}

void Router::SetIOCellNetlist(const std::vector<std::string>& lines)
{
    ioCellNetlist_ = lines;
}

void Router::vtWireInterConnections(const std::string& line)
{
    interconnections_.push_back(line);
}

void Router::Route()
{
    if (routingFailed_)
        return;
    routingFailed_ = true;
    vemo::showMessage(vemo::MessageKind::Error,
                      "The circuit cannot be routed: the chip router is not available in this build. A null "
                      "configuration bitstream will be generated.",
                      "VEMO");
}

std::string Router::GetCabLocationReport(int) const
{
    return "\n\n";
}
