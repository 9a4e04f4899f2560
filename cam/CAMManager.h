#pragma once
// The process-wide set of placed CAMs, reached through Singleton<CAMManager>.
#include <optional>
#include <string>
#include <vector>

class CAMManager
{
public:
    virtual ~CAMManager() = default;

    // A CAM's object id, instance name (CAMg::GetInstanceName) and the name of its owner chip, "NULL"
    // when it has no owner.
    struct CamNameEntry
    {
        int objectId = 0;
        std::string instanceName;
        std::string chipName;
    };

    // The names of all CAMs, in the manager's order.
    std::vector<CamNameEntry> GetCamNameList() const;

    // The chip name that the unique-name check pairs with the object of this id: its owner's name, or
    // the name of CAMg::GetOwnerChip when it has no owner ("NULL" when neither). Empty when the id names
    // no object.
    std::optional<std::string> GetNameCheckChipName(int objectId) const;
};
