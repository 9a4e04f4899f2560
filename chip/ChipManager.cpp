#include "chip/ChipManager.h"

// No chips can be placed yet, so no name is taken.
std::vector<ChipManager::ChipNameEntry> ChipManager::GetChipNameList() const
{
    return {};
}
