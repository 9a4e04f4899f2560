#pragma once
// A chip's stock of analog resources: the clock inputs and components of each configurable analog
// block (CAB), the chip-level components, and the reader of the chip type's resource file.
#include <string>
#include <vector>

#include "chip/ShoppingList.h"

// Name -> resource entry, iterated as a hash table of 19 buckets: buckets in ascending order and,
// within one bucket, the most recently added name first. Copying re-adds the entries in that order.
class ComponentMap
{
public:
    static constexpr unsigned kBuckets = 19;
    static unsigned BucketOf(const std::string& name);

    ComponentType* Find(const std::string& name);
    const ComponentType* Find(const std::string& name) const;
    // Adds or replaces the entry of that name.
    void Set(const ComponentType& entry);
    void Clear() { entries_.clear(); }
    int Size() const { return int(entries_.size()); }
    bool Empty() const { return entries_.empty(); }

    // The entries in iteration order.
    std::vector<ComponentType*> Ordered();
    std::vector<const ComponentType*> Ordered() const;

    ComponentMap() = default;
    ComponentMap(const ComponentMap& other) { *this = other; }
    ComponentMap& operator=(const ComponentMap& other);

private:
    struct Slot
    {
        ComponentType entry;
        unsigned long long serial = 0;
    };
    std::vector<Slot> entries_;
    unsigned long long nextSerial_ = 0;
};

class ClockList
{
public:
    ClockList() = default;
    ClockList(const ClockList& other) { *this = other; }
    ClockList& operator=(const ClockList& other);
    virtual ~ClockList() = default;

    // clockCount = n, maxClocksInUse = limit, n free slotCounts appended.
    void SetClocks(int n, int limit);
    // Clock numbers are 1-based.
    bool CanAssign(const std::vector<int>& clocks) const;
    bool Claim(const std::vector<int>& clocks);
    bool Release(const std::vector<int>& clocks);
    void GetSlots(std::vector<int>& out) const { out = slotCounts; }

    std::vector<int> slotCounts; // 0 free, > 0 claims using it, -1 unavailable
    int clockCount = 0;
    int maxClocksInUse = 0;
    int clocksInUse = 0;

private:
    void recount();
};

class ComponentList
{
public:
    virtual ~ComponentList() = default;

    // n <= 0 is ignored; a name present grows by n and becomes fully available again.
    void AddComponent(const std::string& name, int n);
    void SetClocks(int n, int limit) { clockList.SetClocks(n, limit); }

    bool CanFit(const ShoppingList& list) const;
    bool Claim(const ShoppingList& list);
    bool Release(const ShoppingList& list);
    bool CanAssignClocks(const std::vector<int>& clocks) const { return clockList.CanAssign(clocks); }
    bool ClaimClocks(const std::vector<int>& clocks) { return clockList.Claim(clocks); }
    bool ReleaseClocks(const std::vector<int>& clocks) { return clockList.Release(clocks); }
    void GetSlots(std::vector<int>& out) const { clockList.GetSlots(out); }

    std::string name = "Component List";
    ComponentMap components;
    ClockList clockList;
};

class CAB
{
public:
    CAB() = default;
    explicit CAB(const std::string& name) : name(name) {}
    virtual ~CAB() = default;

    void AddComponent(const std::string& n, int count) { componentList.AddComponent(n, count); }
    void SetClocks(int n, int limit) { componentList.SetClocks(n, limit); }
    bool CanFit(const ShoppingList& list) const { return componentList.CanFit(list); }
    bool Claim(const ShoppingList& list) { return componentList.Claim(list); }
    bool Release(const ShoppingList& list) { return componentList.Release(list); }
    bool CanAssignClocks(const std::vector<int>& c) const { return componentList.CanAssignClocks(c); }
    bool ClaimClocks(const std::vector<int>& c) { return componentList.ClaimClocks(c); }
    bool ReleaseClocks(const std::vector<int>& c) { return componentList.ReleaseClocks(c); }
    void GetSlots(std::vector<int>& out) const { componentList.GetSlots(out); }
    ComponentMap& Components() { return componentList.components; }
    const ComponentMap& Components() const { return componentList.components; }
    const ClockList& Clocks() const { return componentList.clockList; }

    std::string name = "CAB";
    ComponentList componentList;
};

// What a chip can hold: counts read from a resource file beyond these are refused.
inline constexpr int kMaxClocksPerBlock = 64;
inline constexpr int kMaxResourceCount = 4096;
inline constexpr int kMaxBlocksPerChip = 256;

class ChipData
{
public:
    ChipData() = default;
    ChipData(const std::string& chipName, const std::string& chipTypeName)
        : chipName(chipName), chipTypeName(chipTypeName)
    {
    }
    ChipData(const ChipData& other) { Assign(other); }
    ChipData& operator=(const ChipData& other)
    {
        Assign(other);
        return *this;
    }
    virtual ~ChipData() = default;

    // Sets both names and reads "<data folder><type>.cfg"; always true. A missing file shows its
    // message and leaves the chip without resources; unreadable lines are skipped and reported once.
    bool LoadConfigFile(const std::string& chipName, const std::string& chipTypeName);
    // Reads a resource file at a path into this stock (the loader's work, for a given file).
    void ReadConfigFile(const std::string& path);
    // Errors of the last read ("<path>(<line>): ..." per unreadable line); empty when none.
    const std::string& GetLoadErrors() const { return loadErrors_; }

    void AddGlobalComponent(const std::string& name, int n);
    bool CanFitGlobal(const ShoppingList& list) const;
    bool ClaimGlobal(ShoppingList& list);
    bool ReleaseGlobal(ShoppingList& list);

    void Assign(const ChipData& other);

    int GetCabCount() const { return int(cabs.size()); }
    // Block k, 1-based; null outside 1..count.
    CAB* GetCab(int k) { return k >= 1 && k <= GetCabCount() ? &cabs[size_t(k - 1)] : nullptr; }
    const CAB* GetCab(int k) const { return k >= 1 && k <= GetCabCount() ? &cabs[size_t(k - 1)] : nullptr; }

    std::string chipName = "chipName";
    std::string chipTypeName = "chipFamily";
    std::vector<CAB> cabs;
    ComponentMap globalComponents;

private:
    std::string loadErrors_;
};
