#pragma once
// The set of placed chips of the design, reached through Singleton<ChipManager>. It owns the chips,
// tells its observers when chips come and go, and answers searches with finder predicates. The set is
// ordered by object id, so every walk over the chips comes out the same from run to run.
#include <string>
#include <vector>

#include "foundation/Design.h"
#include "foundation/core/DPoint.h"

class chip;

class ChipObserver
{
public:
    virtual ~ChipObserver() = default;
    virtual void OnChipAdded(chip* c) = 0;
    virtual void OnChipRemoved(chip* c) = 0;
    virtual void OnAllChipsRemoved() = 0;
};

class ChipFinder
{
public:
    virtual ~ChipFinder() = default;
    virtual bool Test(chip* c) const = 0;
};

class ChipFromName : public ChipFinder
{
public:
    explicit ChipFromName(std::string name) : name_(std::move(name)) {}
    bool Test(chip* c) const override;

private:
    std::string name_;
};

class ChipFromPoint : public ChipFinder
{
public:
    ChipFromPoint(const DPoint& windowPoint, int mode) : point_(windowPoint), mode_(mode) {}
    bool Test(chip* c) const override;

private:
    DPoint point_;
    int mode_;
};

class ChipManager
{
public:
    using Iterator = std::vector<chip*>::const_iterator;

    ChipManager() = default;
    virtual ~ChipManager() = default;
    ChipManager(const ChipManager&) = delete;
    ChipManager& operator=(const ChipManager&) = delete;

    void AddChip(chip* c);
    void RemoveChip(chip* c);
    void DeleteChip(chip* c);
    void DeleteAllChips();
    chip* FindChip(const ChipFinder& finder) const;
    bool ContainsChip(const chip* c) const;
    int GetChipCount() const { return int(chips_.size()); }
    bool IsEmpty() const { return chips_.empty(); }
    Iterator Begin() const { return chips_.begin(); }
    Iterator End() const { return chips_.end(); }
    // A copy of the set, in its order.
    std::vector<chip*> GetChips() const { return chips_; }
    void AddObserver(ChipObserver* observer);
    void RemoveObserver(ChipObserver* observer);

    // A part of the design, ended with its chips: the observers, which are the program's, are dropped
    // and the chips deleted while the other managers still exist.
    static constexpr vemo::DesignRank kDesignRank = vemo::DesignRank::Chips;
    void EndDesignObjects();

    // A placed chip's object id and name (chip::GetChipName).
    struct ChipNameEntry
    {
        int objectId = 0;
        std::string name;
    };

    // The names of all placed chips, in the manager's order.
    std::vector<ChipNameEntry> GetChipNameList() const;
    // The highest system clock among the chips (kHz); 0 without chips.
    double GetFastestSystemClock() const;

private:
    template <class F> void notify(F f);

    std::vector<chip*> chips_; // ascending object id
    std::vector<ChipObserver*> observers_;
};
