// What the chip does with the CAMs placed on it: finding and deleting them, the resource check, the
// data of its resource panel, and the router it keeps (made by the chip image, config/RouteChip.cpp).
#include <chrono>
#include <memory>
#include <thread>
#include <unordered_map>

#include "cam/CAMFinder.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "chip/ChipManager.h"
#include "chip/ComponentManager.h"
#include "chip/ResourceMeter.h"
#include "chip/RouterHooks.h"
#include "chip/chip.h"
#include "foundation/Singleton.h"
#include "wiring/WiringOperations.h"

namespace {

bool ownedBy(CAMg* cam, const chip* c)
{
    // Owner id 0 means no owner, so it matches no chip, not even one whose own id is 0.
    return cam && cam->GetOwnerId() != 0 && cam->GetOwnerId() == c->GetId();
}

} // namespace

std::vector<CAMg*> vemo::camsOfChip(const chip* c)
{
    std::vector<CAMg*> out;
    // In a connection walk's scope the CAMs are indexed by owner, anew after a CAM came or went.
    if (ConnectionWalkScope::Current()) {
        // The index is looked up by id, and each entry is still tested against its present owner
        // id. A null chip gives an empty result.
        if (const std::vector<CAMg*>* owned = c ? ConnectionWalkScope::CamsOwnedBy(c->GetId()) : nullptr)
            for (CAMg* cam : *owned)
                if (ownedBy(cam, c))
                    out.push_back(cam);
        return out;
    }
    CAMManager* m = Singleton<CAMManager>::Instance();
    for (auto it = m->Begin(); it != m->End(); ++it)
        if (ownedBy(*it, c))
            out.push_back(*it);
    return out;
}

CAMg* chip::FindCAM(const std::string& name)
{
    // The first match in the order of camsOfChip wins, so with duplicate names the later ones are
    // not reached.
    for (CAMg* cam : vemo::camsOfChip(this))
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
    // The first registration also fills index 0, so returned indexes start at 1. A first CAM with
    // id 42 leaves {1, 42} and returns 1; a null CAM still takes a slot, with id 0.
    if (subNetOwners.empty())
        subNetOwners.push_back(1);
    subNetOwners.push_back(cam ? cam->GetId() : 0);
    return int(subNetOwners.size()) - 1;
}

// The input/output cells: ChipCells.cpp

namespace {

int& routingPause()
{
    // One value shared by all chips in the process, created on first use.
    static int pause = 10;
    return pause;
}

} // namespace

int chip::SetRoutingPause(int milliseconds)
{
    // The old value is handed back so that a caller can restore it after a temporary change.
    const int previous = routingPause();
    routingPause() = milliseconds;
    return previous;
}

int chip::GetRoutingPause()
{
    return routingPause();
}

int chip::RouteCircuit()
{
    // The old router is dropped before the new run, so after a failed run the chip has none and
    // GetCabLocationReport returns an empty string.
    router.reset();
    router = vemo::routerHooks().RouteCircuit(*this);
    return router ? 1 : 0;
}

std::string chip::GetCabLocationReport(int subNetListId) const
{
    return router ? vemo::routerHooks().CabLocationReport(*router, subNetListId) : std::string();
}

void chip::SetInterconnectionLines(std::vector<std::string> lines)
{
    interconnectionLines = std::move(lines);
}

namespace vemo {

void deleteCamsOfChip(chip* c)
{
    if (!c || !Singleton<CAMManager>::Exists())
        return;
    CAMManager* m = Singleton<CAMManager>::Instance();
    CAMSetFromChip finder(c);
    m->FindCAM(finder);
    // The matches are copied out before the first deletion, so the manager's collection is not
    // changed while the finder is still walking it.
    const CAMManager::CamSet doomed = finder.GetCAMSet();
    for (CAMg* cam : doomed)
        m->DeleteCAM(cam);
}

std::vector<std::string> camConnectionLines(CAMg* cam)
{
    if (!cam)
        return {};
    // The returned list is owned here and freed on return; the caller gets a copy, empty when the
    // CAM gave no list.
    std::unique_ptr<std::vector<std::string>> lines(cam->BuildSubNetConnectionList());
    return lines ? *lines : std::vector<std::string>();
}

std::vector<MeterCam> collectMeterCams(chip* c)
{
    std::vector<MeterCam> out;
    if (!c)
        return out;
    for (CAMg* cam : camsOfChip(c)) {
        MeterCam m;
        m.cam = cam;
        m.ordinary = cam->GetObjectType() == DRAWABLE_CAMG;
        if (cam->IsPlacedInChip())
            m.claimedCabs = cam->GetClaimedCabs();
        // Lists are numbered from 1 and the first missing or empty one ends the walk, so
        // currentLists[k - 1] is list k.
        for (int k = 1;; ++k) {
            ShoppingList* l = cam->GetCellShoppingList(k);
            if (!l || l->components.empty())
                break;
            m.currentLists.push_back(*l);
        }
        for (const char* letter : {"A", "B", "C", "D"}) {
            // Each CAM gets four entries in the order A to D; an assignment outside 0 to 3 is kept
            // as -1 so the positions do not shift.
            int assigned = cam->GetChipClockAssignment(letter);
            m.chipClocks.push_back(assigned >= 0 && assigned <= 3 ? assigned : -1);
        }
        if (!m.ordinary) {
            const std::string name = cam->GetInstanceName();
            // rfind with position 0 tests for a prefix: "InputCell3" gives 0, "OutputCell1" gives
            // 1 and other names give -1. The prefixes must agree with the cell names in kCells of
            // ChipCells.cpp.
            m.direction = name.rfind("InputCell", 0) == 0 ? 0 : name.rfind("OutputCell", 0) == 0 ? 1 : -1;
            for (int k = 1;; ++k) {
                std::vector<std::string>* lines = nullptr;
                std::vector<int>* loads = nullptr;
                if (!cam->GetCellSubNetList(k, lines, loads))
                    break;
                // A null list still adds an empty entry, which keeps subNetTexts[k - 1] in step
                // with list k.
                m.subNetTexts.push_back(lines ? *lines : std::vector<std::string>());
            }
        }
        out.push_back(std::move(m));
    }
    return out;
}

} // namespace vemo
