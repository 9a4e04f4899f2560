#pragma once
// The object-id registry: hands out the ids of design objects, finds the live object behind an id and,
// while a design is loaded or pasted, maps the ids written in the data to the ids of the new objects.
#include <cstdint>
#include <functional>
#include <queue>
#include <string>
#include <vector>

class Drawable;

class id_table_entry
{
public:
    bool idTaken = false;          // cleared only by trimming
    bool idLive = false;           // cleared when its object is destroyed
    bool objectRegistered = false; // cleared when its object is destroyed
    Drawable* object = nullptr;
};

// Old id -> new id; -1 means no entry.
class id_cross_ref_table
{
public:
    int Get(int oldId) const;
    // Records the mapping unless the old id already has one.
    void Set(int oldId, int newId);
    // Drops every mapping to the new id.
    void Forget(int newId);
    // Drops the mapping of the old id.
    void ForgetKey(int oldId);
    int Size() const { return int(map_.size()); }

private:
    std::vector<int> map_;
};

class id_table
{
public:
    static constexpr int kFirstId = 2;
    static constexpr int kMaxId = 65000; // lookups and mappings refuse higher ids
    static constexpr int kInitialEntries = 101;
    static constexpr int kGrowStep = 100;
    // The most objects a design holds: one id each, from kFirstId to kMaxId.
    static constexpr int kMaxObjects = kMaxId - kFirstId + 1;

    // The current design's registry (vemo::Design), made with the design when there is none.
    static id_table* Global();
    // The current design's registry, null while there is no design.
    static id_table* IfExists();

    id_table();
    ~id_table();
    id_table(const id_table&) = delete;
    id_table& operator=(const id_table&) = delete;

    // A fresh id, taken and live. When every id up to the limit was handed out since the last trim,
    // the id of an object destroyed since is handed out again, or one a load reserved for an object
    // that took another (its mappings dropped). When all ids up to the limit belong to live objects or
    // reservations, an id past it: no lookup finds its object, and PassedLimit() tells it until the
    // next load, paste or trim.
    int NewId();
    // The highest id handed out before PassedLimit (kMaxId unless set lower, never higher).
    void SetIdLimit(int maxId);
    int GetIdLimit() const { return limit_; }
    bool PassedLimit() const { return passedLimit_; }
    // The ids up to the limit that NewId can still hand out (neither live nor reserved).
    int IdsLeft() const;
    // IdsLeft() >= n, counted only as far as needed.
    bool IdsLeftAtLeast(int n) const;
    // Whether an object holds an id past the limit now (a reservation no object took is none).
    bool HoldsIdsPastLimit() const;
    // When no fresh id is left below the limit, the next id handed out is this one, which
    // NewIdMappedFrom reserved (taken and live, with no object): the object made next takes it, and
    // what named it finds it. Nothing while fresh ids are left, or when the id is no such one.
    void HandOutReservedIdNext(int reservedId);
    void Register(Drawable* object);
    void Unregister(Drawable* object);
    // Records oldId -> newId in the current table (the first mapping of an old id stays); returns newId.
    int AddMapping(int newId, int oldId);

    Drawable* GetObjectById(int id) const
    {
        if (id < kFirstId || id > kMaxId || id >= int(entries_.size()))
            return nullptr;
        return entries_[std::size_t(id)].object;
    }
    int MapId(int oldId) const;
    int NewIdMappedFrom(int oldId);

    void BeginLoading();
    void FinishLoading();
    void BeginPaste();
    void FinishPaste();
    int TrimIdTable();
    void TellObjectsToUpdateReferenceIds(int objectType);
    void SleepPerObject() const;

    std::string GetSummary() const;

    bool IsLoading() const { return loading_; }
    bool IsStrictMapping() const { return strictMapping_; }
    int GetLiveObjectCount() const { return liveCount_; }
    int GetTableSize() const { return int(entries_.size()); }
    bool IsIdTaken(int id) const;
    // Length of the standing or the load-time cross-reference table (0 when there is none).
    int GetCrossRefTableSize(bool loadTime) const;
    // Counts the changes that may make an id lead to another object than before, or a mapped id to
    // another id (a mapping made or dropped, an id handed out again, a load or paste begun or ended, a
    // trim); a fresh id handed out to a new object is none, nor an object destroyed (see GoneSince).
    uint64_t GetBindingChanges() const { return bindingChanges_; }
    // The objects destroyed so far, and the addresses of those destroyed since that count (false when
    // too many went since to tell them).
    uint64_t GoneCount() const { return goneCount_; }
    bool GoneSince(uint64_t count, std::vector<const Drawable*>& out) const;

    // Back to the initial state; refused (false) while objects are registered. For tests.
    bool ResetForTesting();

private:
    void takeId(int id);
    void grow(int lastId);
    void forgetFreed();
    id_cross_ref_table& currentTableForWrite();

    std::vector<id_table_entry> entries_;
    std::vector<Drawable*> objects_;
    id_cross_ref_table* standing_ = nullptr;
    id_cross_ref_table* loadTime_ = nullptr;
    bool strictMapping_ = false;
    int searchStart_ = 0;
    int limit_ = kMaxId;
    bool passedLimit_ = false;
    int pastLimit_ = 0;           // where the search for an id past the limit resumes
    int reservedNext_ = 0;        // HandOutReservedIdNext's id, 0 for none
    bool freedSincePass_ = false; // an object was destroyed since the ids were searched
    int untaken_ = kInitialEntries - kFirstId; // ids kFirstId to kMaxId never taken since a trim
    // Once the ids ran out: the ids of destroyed objects, lowest first (some taken again since).
    std::priority_queue<int, std::vector<int>, std::greater<int>> freed_;
    bool freedKept_ = false;
    bool loading_ = false;
    int liveCount_ = 0;
    int completionGuard_ = 0;
    uint64_t bindingChanges_ = 0;
    // The addresses of the last objects destroyed, the one of number k at k % kGoneKept.
    static constexpr std::size_t kGoneKept = 256;
    std::vector<const Drawable*> gone_;
    uint64_t goneCount_ = 0;
    int referenceGuard_ = 0;
    int tellGuard_ = 0;
};

namespace vemo {
// The message of an insert that would give the current design more objects than its ids allow, ending
// with what became of the insert ("the chip was not inserted").
std::string objectLimitRefusal(const std::string& outcome);
} // namespace vemo
