// A chip's routing: the sub-net lists of its CAMs, the lines of its input/output cells and the
// interconnection lines of its wires handed to a new router, which the chip keeps. The chip image's side
// of chip/RouterHooks.h, installed at start by every program that links the chip image (its library
// names the flag below as undefined, so this file is always linked in).
#include <chrono>
#include <thread>

#include "cam/CAMg.h"
#include "chip/RouterHooks.h"
#include "chip/chip.h"
#include "config/Router.h"
#include "wiring/WiringOperations.h"

namespace {

vemo::RouterPtr routeCircuit(chip& c)
{
    // The nets of the chip's contacts are walked through one index of the wires.
    ConnectionWalkScope walks;
    vemo::RouterPtr router{new Router, [](Router* r) { delete r; }};
    const std::vector<CAMg*> cams = vemo::camsOfChip(&c);
    const int pause = chip::GetRoutingPause();
    // Each cell's sub-net list of a CAM (or cell), after the pause, its entry registered with the chip.
    auto forEachCell = [&](CAMg* cam, const auto& take) {
        cam->UpdateDesignRuleStatus();
        cam->ClearCellCabs();
        for (int k = 1;; ++k) {
            std::vector<std::string>* list = nullptr;
            std::vector<int>* dataBytes = nullptr;
            if (!cam->GetCellSubNetList(k, list, dataBytes))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
            const int index = c.RegisterSubNetOwner(cam);
            cam->AddCellCab(index);
            take(k, index, list, dataBytes);
        }
    };
    for (CAMg* cam : cams) {
        if (cam->GetObjectType() != DRAWABLE_CAMG)
            continue;
        forEachCell(cam, [&](int k, int index, std::vector<std::string>* list, std::vector<int>* dataBytes) {
            const int cab = cam->GetAllocatedCab(k - 1);
            if (cab != 0 && list) {
                router->SetSubNetListOwner(index, cam->GetName());
                router->vtSubNetList(*list, cab, index, cam->myCurrentNetlistName);
                if (dataBytes)
                    router->LoadDataBytes(*dataBytes);
            }
        });
    }
    std::vector<std::string> ioLines;
    for (CAMg* cam : cams) {
        if (cam->GetObjectType() == DRAWABLE_CAMG)
            continue;
        forEachCell(cam, [&](int, int, std::vector<std::string>* list, std::vector<int>*) {
            if (list)
                ioLines.insert(ioLines.end(), list->begin(), list->end());
        });
    }
    if (!ioLines.empty())
        router->SetIOCellNetlist(ioLines);
    std::vector<std::string> interconnectionLines;
    for (CAMg* cam : cams)
        for (const std::string& line : vemo::camConnectionLines(cam))
            interconnectionLines.push_back(line);
    chip::BuildInterconnectionLines(interconnectionLines);
    for (const std::string& line : interconnectionLines)
        if (!line.empty())
            router->vtWireInterConnections(line);
    c.SetInterconnectionLines(std::move(interconnectionLines));
    router->Route();
    return router;
}

class ChipRouting final : public vemo::RouterHooks
{
public:
    vemo::RouterPtr RouteCircuit(chip& c) override { return routeCircuit(c); }
    std::string CabLocationReport(const Router& router, int subNetListId) override
    {
        return router.GetCabLocationReport(subNetListId);
    }
};

bool install()
{
    static ChipRouting hooks;
    vemo::setRouterHooks(&hooks);
    return true;
}

} // namespace

extern "C" {
extern const bool vemo_config_router_installed;
const bool vemo_config_router_installed = install();
}
