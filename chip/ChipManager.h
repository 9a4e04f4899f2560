#pragma once
// The process-wide set of placed chips, reached through Singleton<ChipManager>.
#include <string>
#include <vector>

class ChipManager
{
public:
    virtual ~ChipManager() = default;

    // A placed chip's object id and name (chip::GetChipName).
    struct ChipNameEntry
    {
        int objectId = 0;
        std::string name;
    };

    // The names of all placed chips, in the manager's order.
    std::vector<ChipNameEntry> GetChipNameList() const;
};
