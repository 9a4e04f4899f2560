/*
 * Decides whether a chip or CAM may carry a name, leaving the object itself out of the comparison
 * so that it can keep its own name. The chip checks work on name lists fetched from the chip
 * manager, while the global CAM check asks the CAM manager directly.
 */
#include "chip/UniqueNames.h"

#include "foundation/Singleton.h"
#include "foundation/core/NameNumber.h"

#include <unordered_set>

namespace vemo {

int isChipNameValidAmong(const std::string& name, int objectId,
                         const std::vector<ChipManager::ChipNameEntry>& chips)
{
    // The empty test must come first, since name[0] is read next.
    if (name.empty() || !isPrintByte(name[0]) || isSpaceByte(name[0]))
        return 0;
    for (const auto& chip : chips)
        if (chip.objectId != objectId && chip.name == name)
            return 0;
    return 1;
}

// Without ownChip the name must differ from that of every other CAM, whatever its chip.
int isCamNameUniqueAmong(const std::string& name, int objectId, const std::optional<std::string>& ownChip,
                         const std::vector<CAMManager::CamNameEntry>& cams)
{
    for (const auto& cam : cams) {
        if (cam.objectId == objectId)
            continue;
        // Chip and instance name are compared as a pair, so "Chip1"/"0A" never equals "Chip10"/"A".
        if (cam.instanceName == name && (!ownChip || cam.chipName == *ownChip))
            return 0;
    }
    return 1;
}

} // namespace vemo

int IsChipNameValid(const std::string& name, int objectId)
{
    return vemo::isChipNameValidAmong(name, objectId, Singleton<ChipManager>::Instance()->GetChipNameList());
}

std::string MakeUniqueChipName(const std::string& name, int objectId)
{
    std::unordered_set<std::string> taken;
    for (const auto& chip : Singleton<ChipManager>::Instance()->GetChipNameList())
        if (chip.objectId != objectId)
            taken.insert(chip.name);
    // The empty list leaves only the first-character rule to the shared check; the set then
    // answers duplicates with one lookup per candidate.
    return MakeUniqueName(name, objectId, [&taken](const std::string& candidate, int id) {
        return vemo::isChipNameValidAmong(candidate, id, {}) && !taken.count(candidate) ? 1 : 0;
    });
}

int IsCAMNameUnique(const std::string& name, int objectId)
{
    const CAMManager* manager = Singleton<CAMManager>::Instance();
    return manager->HasCamNamed(name, objectId, manager->GetNameCheckChipName(objectId)) ? 0 : 1;
}
