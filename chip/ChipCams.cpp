// What the chip does with the CAMs placed on it: finding and deleting them, the resource check, the
// data of its resource panel and the routing driver.
#include <chrono>
#include <memory>
#include <thread>

#include "cam/CAMFinder.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "chip/ChipManager.h"
#include "chip/ComponentManager.h"
#include "chip/ResourceMeter.h"
#include "chip/chip.h"
#include "config/Router.h"
#include "foundation/Singleton.h"
#include "wiring/WiringOperations.h"

namespace {

bool ownedBy(CAMg* cam, const chip* c)
{
    return cam && cam->GetOwnerId() != 0 && cam->GetOwnerId() == c->GetId();
}

std::vector<CAMg*> camsOf(const chip* c)
{
    std::vector<CAMg*> out;
    CAMManager* m = Singleton<CAMManager>::Instance();
    for (auto it = m->Begin(); it != m->End(); ++it)
        if (ownedBy(*it, c))
            out.push_back(*it);
    return out;
}

} // namespace

CAMg* chip::FindCAM(const std::string& name)
{
    for (CAMg* cam : camsOf(this))
        if (cam->GetInstanceName() == name)
            return cam;
    return nullptr;
}

bool chip::CanAccommodateCAM(CAMg* cam)
{
    return cam && cam->canChipAccomodateMe(this);
}

int chip::RegisterSubNetOwner(CAMg* cam)
{
    if (subNetOwners.empty())
        subNetOwners.push_back(1);
    subNetOwners.push_back(cam ? cam->GetId() : 0);
    return int(subNetOwners.size()) - 1;
}

// The input/output cells: ChipCells.cpp

namespace {

int& routingPause()
{
    static int pause = 10;
    return pause;
}

} // namespace

int chip::SetRoutingPause(int milliseconds)
{
    const int previous = routingPause();
    routingPause() = milliseconds;
    return previous;
}

int chip::RouteCircuit()
{
    // The nets of the chip's contacts are walked through one index of the wires.
    ConnectionWalkScope walks;
    router = std::make_unique<Router>();
    const std::vector<CAMg*> cams = camsOf(this);
    for (CAMg* cam : cams) {
        if (cam->GetObjectType() != DRAWABLE_CAMG)
            continue;
        cam->UpdateDesignRuleStatus();
        cam->ClearCellCabs();
        for (int k = 1;; ++k) {
            std::vector<std::string>* list = nullptr;
            std::vector<int>* dataBytes = nullptr;
            if (!cam->GetCellSubNetList(k, list, dataBytes))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(routingPause()));
            const int index = RegisterSubNetOwner(cam);
            cam->AddCellCab(index);
            const int cab = cam->GetAllocatedCab(k - 1);
            if (cab != 0 && list) {
                router->SetSubNetListOwner(index, cam->GetName());
                router->vtSubNetList(*list, cab, index, cam->myCurrentNetlistName);
                if (dataBytes)
                    router->LoadDataBytes(*dataBytes);
            }
        }
    }
    std::vector<std::string> ioLines;
    for (CAMg* cam : cams) {
        if (cam->GetObjectType() == DRAWABLE_CAMG)
            continue;
        cam->UpdateDesignRuleStatus();
        cam->ClearCellCabs();
        for (int k = 1;; ++k) {
            std::vector<std::string>* list = nullptr;
            std::vector<int>* dataBytes = nullptr;
            if (!cam->GetCellSubNetList(k, list, dataBytes))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(routingPause()));
            cam->AddCellCab(RegisterSubNetOwner(cam));
            if (list)
                ioLines.insert(ioLines.end(), list->begin(), list->end());
        }
    }
    if (!ioLines.empty())
        router->SetIOCellNetlist(ioLines);
    interconnectionLines.clear();
    for (CAMg* cam : cams)
        for (const std::string& line : vemo::camConnectionLines(cam))
            interconnectionLines.push_back(line);
    BuildInterconnectionLines(interconnectionLines);
    for (const std::string& line : interconnectionLines)
        if (!line.empty())
            router->vtWireInterConnections(line);
    router->Route();
    return 1;
}

namespace vemo {

void deleteCamsOfChip(chip* c)
{
    if (!c || !Singleton<CAMManager>::Exists())
        return;
    CAMManager* m = Singleton<CAMManager>::Instance();
    CAMSetFromChip finder(c);
    m->FindCAM(finder);
    const CAMManager::CamSet doomed = finder.GetCAMSet();
    for (CAMg* cam : doomed)
        m->DeleteCAM(cam);
}

std::vector<std::string> camConnectionLines(CAMg* cam)
{
    if (!cam)
        return {};
    std::unique_ptr<std::vector<std::string>> lines(cam->BuildSubNetConnectionList());
    return lines ? *lines : std::vector<std::string>();
}

std::vector<MeterCam> collectMeterCams(chip* c)
{
    std::vector<MeterCam> out;
    if (!c)
        return out;
    for (CAMg* cam : camsOf(c)) {
        MeterCam m;
        m.cam = cam;
        m.ordinary = cam->GetObjectType() == DRAWABLE_CAMG;
        if (cam->IsPlacedInChip())
            m.claimedCabs = cam->GetClaimedCabs();
        for (int k = 1;; ++k) {
            ShoppingList* l = cam->GetCellShoppingList(k);
            if (!l || l->components.empty())
                break;
            m.currentLists.push_back(*l);
        }
        for (const char* letter : {"A", "B", "C", "D"}) {
            int assigned = cam->GetChipClockAssignment(letter);
            m.chipClocks.push_back(assigned >= 0 && assigned <= 3 ? assigned : -1);
        }
        if (!m.ordinary) {
            const std::string name = cam->GetInstanceName();
            m.direction = name.rfind("InputCell", 0) == 0 ? 0 : name.rfind("OutputCell", 0) == 0 ? 1 : -1;
            for (int k = 1;; ++k) {
                std::vector<std::string>* lines = nullptr;
                std::vector<int>* loads = nullptr;
                if (!cam->GetCellSubNetList(k, lines, loads))
                    break;
                m.subNetTexts.push_back(lines ? *lines : std::vector<std::string>());
            }
        }
        out.push_back(std::move(m));
    }
    return out;
}

} // namespace vemo
