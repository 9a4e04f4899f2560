// What the chip does with the CAMs placed on it: finding and deleting them, the resource check, the
// input/output cells and the routing driver.
#include "chip/ChipManager.h"
#include "chip/ComponentManager.h"
#include "chip/ResourceMeter.h"
#include "chip/chip.h"
#include "config/Router.h"

CAMg* chip::FindCAM(const std::string&)
{
    return nullptr;
}

bool chip::CanAccommodateCAM(CAMg*)
{
    return false;
}

int chip::RegisterSubNetOwner(CAMg*)
{
    if (subNetOwners.empty())
        subNetOwners.push_back(1);
    subNetOwners.push_back(0);
    return int(subNetOwners.size()) - 1;
}

bool chip::LoadIOCells()
{
    return false;
}

bool chip::LoadOutputCells(std::string&)
{
    return false;
}

bool chip::LoadInputCells(std::string&)
{
    return false;
}

int chip::RouteCircuit()
{
    router = std::make_unique<Router>();
    interconnectionLines.clear();
    BuildInterconnectionLines(interconnectionLines);
    for (const std::string& line : interconnectionLines)
        if (!line.empty())
            router->vtWireInterConnections(line);
    router->Route();
    return 1;
}

namespace vemo {

void deleteCamsOfChip(chip*) {}

std::vector<MeterCam> collectMeterCams(chip*)
{
    return {};
}

} // namespace vemo
