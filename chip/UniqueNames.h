#pragma once
// Name checks of chips and CAMs against the chip and CAM managers; predicates of MakeUniqueName.
#include <optional>
#include <string>
#include <vector>

#include "cam/CAMManager.h"
#include "chip/ChipManager.h"

// 1 when the name is not empty, begins with a printable character other than white space, and no chip
// but the object with that id has it.
int IsChipNameValid(const std::string& name, int objectId);
// MakeUniqueName with IsChipNameValid's rule, the other chips' names gathered once for every candidate.
std::string MakeUniqueChipName(const std::string& name, int objectId);

// 1 when no other CAM has the same instance name on the same chip.
int IsCAMNameUnique(const std::string& name, int objectId);

namespace vemo {

// The checks over given lists (what the two functions above ask the managers for).
int isChipNameValidAmong(const std::string& name, int objectId,
                         const std::vector<ChipManager::ChipNameEntry>& chips);
int isCamNameUniqueAmong(const std::string& name, int objectId, const std::optional<std::string>& ownChip,
                         const std::vector<CAMManager::CamNameEntry>& cams);

} // namespace vemo
