/*
 * Changes the id-ordered set of CAMs first and reports afterwards, so an observer that looks back
 * sees the set as it now stands. Adding and removing also raise the change count and note an
 * obstacle change under the CAM's id. Deletion builds on removal: observers hear of it while the
 * CAM object still exists. The name lookups compare instance names and, where asked, owner names.
 */
#include "cam/CAMManager.h"

#include "cam/CAMFinder.h"
#include "cam/CAMg.h"
#include "chip/chip.h"
#include "foundation/SheetHost.h"

#include <algorithm>

namespace {

// The name of a CAM's owner: a chip's name label, or the object's name.
std::string ownerName(Drawable* owner)
{
    if (owner->GetObjectType() == DRAWABLE_CHIP)
        return static_cast<chip*>(owner)->GetChipName();
    return owner->GetName();
}

} // namespace

// Both pointers must be live, and a CAM's id must not change while it is in the set, or it may no
// longer be found.
bool CAMManager::ById::operator()(const CAMg* a, const CAMg* b) const
{
    return a->GetId() < b->GetId();
}

template <class F> void CAMManager::notify(F call)
{
    // The next entry is taken before each call, so an observer added by the last one is not called.
    size_t i = 0;
    // An index stays usable when a call adds an observer and the vector moves. With two observers,
    // one added by the first is still called; one added by the second is not.
    while (i < myObservers.size()) {
        CamObserver* observer = myObservers[i];
        const bool hasNext = i + 1 < myObservers.size();
        ++i;
        call(observer);
        if (!hasNext)
            break;
    }
}

CAMg* CAMManager::FindCAM(CAMFinder& finder) const
{
    for (CAMg* cam : myCams)
        if (finder.Test(cam))
            return cam;
    return nullptr;
}

// The set finds by id, so the pointer is compared as well: another CAM with the same id does not
// count.
bool CAMManager::Holds(const CAMg* cam) const
{
    auto it = cam ? myCams.find(const_cast<CAMg*>(cam)) : myCams.end();
    return it != myCams.end() && *it == cam;
}

void CAMManager::AddCAM(CAMg* cam)
{
    if (cam) {
        myCams.insert(cam);
        ++myChanges;
        vemo::noteObstacleChange(cam->GetId());
    }
    notify([cam](CamObserver* o) { o->CAMAdded(cam); });
}

void CAMManager::RemoveCAM(CAMg* cam)
{
    if (cam) {
        myCams.erase(cam);
        ++myChanges;
        vemo::noteObstacleChange(cam->GetId());
    }
    notify([cam](CamObserver* o) { o->CAMRemoved(cam); });
}

void CAMManager::DeleteCAM(CAMg* cam)
{
    RemoveCAM(cam);
    DrawableDeleter()(cam);
}

void CAMManager::ClearCAMs()
{
    // Noted before the clear, while the ids can still be reached.
    for (CAMg* cam : myCams)
        vemo::noteObstacleChange(cam->GetId());
    myCams.clear();
    ++myChanges;
    notify([](CamObserver* o) { o->AllCAMsRemoved(); });
}

void CAMManager::DeleteAllCAMs()
{
    // ClearCAMs leaves no pointers behind, so they are copied first, and each CAM is deleted once
    // it is out of the set.
    const std::vector<CAMg*> copy(myCams.begin(), myCams.end());
    ClearCAMs();
    for (CAMg* cam : copy)
        DrawableDeleter()(cam);
}

void CAMManager::AddObserver(CamObserver* observer)
{
    if (!observer)
        return;
    if (std::find(myObservers.begin(), myObservers.end(), observer) == myObservers.end())
        myObservers.push_back(observer);
}

void CAMManager::EndDesignObjects()
{
    myObservers.clear();
    DeleteAllCAMs();
}

std::vector<CAMManager::CamNameEntry> CAMManager::GetCamNameList() const
{
    std::vector<CamNameEntry> out;
    out.reserve(myCams.size());
    for (CAMg* cam : myCams) {
        Drawable* owner = cam->GetOwner();
        out.push_back({cam->GetId(), cam->GetInstanceName(), owner ? ownerName(owner) : "NULL"});
    }
    return out;
}

bool CAMManager::HasCamNamed(const std::string& name, int exceptId, const std::optional<std::string>& ownChip) const
{
    for (CAMg* cam : myCams) {
        if (cam->GetId() == exceptId || cam->GetInstanceName() != name)
            continue;
        Drawable* owner = cam->GetOwner();
        if (!ownChip || (owner ? ownerName(owner) : std::string("NULL")) == *ownChip)
            return true;
    }
    return false;
}

std::optional<std::string> CAMManager::GetNameCheckChipName(int objectId) const
{
    Drawable* object = Drawable::GetObjectById(objectId);
    if (!object)
        return std::nullopt;
    if (Drawable* owner = object->GetOwner())
        return ownerName(owner);
    // The cast below relies on objects of both these types being CAMg.
    if (object->GetObjectType() == DRAWABLE_CAMG || object->GetObjectType() == DRAWABLE_IOCELLS) {
        if (Drawable* ownerChip = static_cast<CAMg*>(object)->GetOwnerChip())
            return ownerName(ownerChip);
    }
    return std::string("NULL");
}
