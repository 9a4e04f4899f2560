#pragma once
// The set of placed CAMs (input/output cells included) of the design, ordered by object id, reached
// through Singleton<CAMManager>. Observers hear of every change; CAMFinder predicates search it.
#include "foundation/Design.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

class CAMg;
class CAMFinder;

// Told about every change of the CAM manager.
class CamObserver
{
public:
    virtual ~CamObserver() = default;
    virtual void CAMAdded(CAMg* cam) = 0;
    virtual void CAMRemoved(CAMg* cam) = 0;
    virtual void AllCAMsRemoved() = 0;
};

class CAMManager
{
public:
    // Ascending object id, compared as signed integers.
    struct ById
    {
        bool operator()(const CAMg* a, const CAMg* b) const;
    };
    using CamSet = std::set<CAMg*, ById>;
    using const_iterator = CamSet::const_iterator;

    CAMManager() = default;
    // Frees the set and the observer list; deletes no CAM.
    virtual ~CAMManager() = default;
    CAMManager(const CAMManager&) = delete;
    CAMManager& operator=(const CAMManager&) = delete;

    const_iterator Begin() const { return myCams.begin(); }
    const_iterator End() const { return myCams.end(); }
    int GetCount() const { return static_cast<int>(myCams.size()); }
    bool Holds(const CAMg* cam) const;
    // Goes up with every CAM added or removed.
    uint64_t GetChangeCount() const { return myChanges; }

    // The first CAM, in id order, for which the finder's test holds; null when none does.
    CAMg* FindCAM(CAMFinder& finder) const;
    // Inserts the CAM (one entry per id) and tells the observers, also when it was there already.
    void AddCAM(CAMg* cam);
    // Erases the entry of the CAM's id and tells the observers, also when there was none.
    void RemoveCAM(CAMg* cam);
    // RemoveCAM, then deletes the CAM (a null pointer is only removed).
    void DeleteCAM(CAMg* cam);
    // Empties the set without deleting, then tells the observers all CAMs went.
    void ClearCAMs();
    // ClearCAMs, then deletes every CAM that was registered, in id order.
    void DeleteAllCAMs();
    // Appends an observer unless it is registered already; observers stay until the program ends.
    void AddObserver(CamObserver* observer);

    // A part of the design, ended with its CAMs.
    static constexpr vemo::DesignRank kDesignRank = vemo::DesignRank::Cams;
    // The design ends: the observers, which are the program's, are dropped first; then every CAM is
    // deleted.
    void EndDesignObjects();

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
    // Whether a CAM other than the object has the instance name (on the chip of that name, when given).
    bool HasCamNamed(const std::string& name, int exceptId, const std::optional<std::string>& ownChip) const;

    // The chip name that the unique-name check pairs with the object of this id: its owner's name, or
    // the name of CAMg::GetOwnerChip when it has no owner ("NULL" when neither). Empty when the id names
    // no object.
    std::optional<std::string> GetNameCheckChipName(int objectId) const;

private:
    template <class F> void notify(F call);

    CamSet myCams;
    uint64_t myChanges = 0;
    std::vector<CamObserver*> myObservers;
};
