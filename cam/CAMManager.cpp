#include "cam/CAMManager.h"

// No CAMs can be placed yet, so no name is taken.
std::vector<CAMManager::CamNameEntry> CAMManager::GetCamNameList() const
{
    return {};
}

std::optional<std::string> CAMManager::GetNameCheckChipName(int) const
{
    return std::nullopt;
}
