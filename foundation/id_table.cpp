/*
 * Two parallel arrays indexed by id, one of entries with state flags and one of object pointers,
 * decide which id can be handed out and which object it leads to. NewId marks an id taken and
 * live, Register attaches its object, and Unregister removes the object and the liveness but
 * leaves the id taken. NewId prefers ids never taken, then grows the arrays, then recycles, and
 * goes past the limit last. Mappings written between BeginLoading and FinishLoading go to a
 * load-time table, others to a standing one, and MapId reads the one in force.
 */
#include "foundation/id_table.h"

#include "foundation/Design.h"
#include "foundation/Drawable.h"
#include "foundation/MeshHooks.h"
#include "foundation/core/StrFormat.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

int id_cross_ref_table::Get(int oldId) const
{
    if (oldId < 0 || oldId >= int(map_.size()))
        return -1;
    return map_[std::size_t(oldId)];
}

void id_cross_ref_table::Set(int oldId, int newId)
{
    if (oldId < 1 || oldId > id_table::kMaxId)
        return;
    // The map grows only as far as the old id needs: storing old id 7 in an empty table makes
    // eight slots, with 0 to 6 left at -1.
    if (oldId >= int(map_.size()))
        map_.resize(std::size_t(oldId) + 1, -1);
    if (map_[std::size_t(oldId)] == -1)
        map_[std::size_t(oldId)] = newId;
}

void id_cross_ref_table::ForgetKey(int oldId)
{
    if (oldId >= 0 && oldId < int(map_.size()))
        map_[std::size_t(oldId)] = -1;
}

void id_cross_ref_table::Forget(int newId)
{
    // Several old ids can lead to the same new id, so the walk does not stop at the first match.
    for (int& v : map_)
        if (v == newId)
            v = -1;
}

id_table* id_table::Global()
{
    return &vemo::Design::Current().Ids();
}

id_table* id_table::IfExists()
{
    vemo::Design* d = vemo::Design::IfExists();
    return d ? &d->Ids() : nullptr;
}

id_table::id_table() : entries_(kInitialEntries), objects_(kInitialEntries, nullptr) {}

id_table::~id_table()
{
    // Objects still registered are not deleted here.
    delete standing_;
    delete loadTime_;
}

void id_table::takeId(int id)
{
    id_table_entry& e = entries_[std::size_t(id)];
    // Only an id not yet taken lowers untaken_. A recycled id still has idTaken set and was
    // counted off before, and ids past kMaxId are not part of the count.
    if (!e.idTaken && id >= kFirstId && id <= kMaxId)
        --untaken_;
    e.idTaken = true;
    e.idLive = true;
    e.objectRegistered = false;
    searchStart_ = id;
}

void id_table::grow(int lastId)
{
    if (lastId + 1 > int(entries_.size())) {
        // Growing 101 entries to lastId 201 adds min(201, 65000) + 1 - 101 = 101 untaken ids. Past
        // kMaxId the sum is zero or negative, and max leaves the count as it was.
        untaken_ += std::max(0, std::min(lastId, kMaxId) + 1 - int(entries_.size()));
        entries_.resize(std::size_t(lastId) + 1);
        objects_.resize(std::size_t(lastId) + 1, nullptr);
    }
}

int id_table::NewId()
{
    // The exchange makes the request good for one call. The id is already taken and live, so
    // takeId is not needed.
    if (const int reserved = std::exchange(reservedNext_, 0)) {
        ++bindingChanges_;
        return reserved;
    }
    // Up to 100 the search starts again at kFirstId; above that it resumes at the last id taken.
    // The loop below ends at once when untaken_ is 0, which spares a walk over a full table.
    const int start = searchStart_ > 100 ? searchStart_ : kFirstId;
    // The highest id the table holds that may be handed out.
    const int top = std::min(int(entries_.size()) - 1, limit_);
    // Past the limit, the ids below it are searched again only after an object was destroyed, until a
    // search finds none.
    if (!passedLimit_ || freedSincePass_) {
        for (int id = start; untaken_ > 0 && id <= top; ++id)
            if (!entries_[std::size_t(id)].idTaken) {
                takeId(id);
                return id;
            }
        const int s = int(entries_.size());
        if (s <= limit_) {
            // With 101 entries and the default limit, id 101 is returned and the table grows to
            // hold 201, so the next hundred calls find 102 to 201 in the loop above.
            grow(std::min(s + kGrowStep, limit_));
            takeId(s);
            return s;
        }
        ++bindingChanges_;
        // Every id up to the limit was handed out since the last trim: first any id never taken below
        // the search start, then the id of an object destroyed since (its stale mappings dropped), then
        // an id a load reserved for an object that took an id of its own.
        for (int id = kFirstId; untaken_ > 0 && id < start && id <= top; ++id)
            if (!entries_[std::size_t(id)].idTaken) {
                takeId(id);
                return id;
            }
        // The ids of destroyed objects, lowest first: gathered once the ids ran out, then kept as objects go.
        if (!freedKept_) {
            // The full scan runs once. While the flag stays set, Unregister pushes each id it
            // frees, so the queue stays current until forgetFreed empties it.
            freedKept_ = true;
            for (int id = kFirstId; id < int(entries_.size()); ++id)
                if (entries_[std::size_t(id)].idTaken && !entries_[std::size_t(id)].idLive)
                    freed_.push(id);
        }
        while (!freed_.empty()) {
            const int id = freed_.top();
            freed_.pop();
            const id_table_entry& e = entries_[std::size_t(id)];
            // The queue only names candidates: the flags decide at the moment of popping, and one
            // that is live again or above top is dropped.
            if (id <= top && e.idTaken && !e.idLive && !e.objectRegistered) {
                if (standing_)
                    standing_->Forget(id);
                if (loadTime_)
                    loadTime_->Forget(id);
                takeId(id);
                return id;
            }
        }
        // The standing table maps such a reservation to its object, and what named it names the object
        // now: the mapping goes with the id.
        for (int id = kFirstId; standing_ && id <= top; ++id) {
            const id_table_entry& e = entries_[std::size_t(id)];
            // A reservation is taken and live but has no object. It is given up only when its own
            // mapping leads to a different id with a registered object; one still waiting for its
            // object is left alone.
            const int to = e.idTaken && e.idLive && !e.objectRegistered ? standing_->Get(id) : -1;
            if (to < kFirstId || to == id || !GetObjectById(to))
                continue;
            standing_->ForgetKey(id);
            standing_->Forget(id);
            if (loadTime_)
                loadTime_->Forget(id);
            takeId(id);
            return id;
        }
        // Every id up to the limit belongs to a live object or to a reservation not yet taken.
        passedLimit_ = true;
        freedSincePass_ = false;
    }
    // With the limit at 65000 the first id tried is 65001, and pastLimit_ then makes the next
    // search begin at 65002. The table grows just far enough to hold the id found.
    int past = std::max(limit_ + 1, pastLimit_);
    while (past < int(entries_.size()) && entries_[std::size_t(past)].idTaken)
        ++past;
    grow(past);
    takeId(past);
    pastLimit_ = past + 1;
    return past;
}

void id_table::SetIdLimit(int maxId)
{
    limit_ = std::clamp(maxId, kFirstId, kMaxId);
}

void id_table::forgetFreed()
{
    freed_ = {};
    freedKept_ = false;
}

int id_table::IdsLeft() const
{
    const int held = std::min(int(entries_.size()) - 1, limit_);
    // Ids the table has not grown to count as left. With 101 entries, limit 65000 and ids 2 to 100
    // all live, that is 65000 - 100 = 64900; destroying one object makes it 64901.
    int left = limit_ - held;
    for (int id = kFirstId; id <= held; ++id) {
        const id_table_entry& e = entries_[std::size_t(id)];
        if (!(e.idTaken && e.idLive))
            ++left;
    }
    return left;
}

bool id_table::IdsLeftAtLeast(int n) const
{
    // The ids the table has not grown to, and those never taken since a trim, come first.
    const int fresh = limit_ - std::min(int(entries_.size()) - 1, limit_) + (limit_ == kMaxId ? untaken_ : 0);
    // The table is walked only when the cheap count falls short. untaken_ runs up to kMaxId, so
    // under a lower limit it could include ids above that limit and is left out.
    return fresh >= n || IdsLeft() >= n;
}

bool id_table::HoldsIdsPastLimit() const
{
    for (std::size_t id = std::size_t(limit_) + 1; id < entries_.size(); ++id)
        if (entries_[id].objectRegistered)
            return true;
    return false;
}

void id_table::HandOutReservedIdNext(int reservedId)
{
    // An earlier request is cancelled even when the new one is refused below.
    reservedNext_ = 0;
    if (reservedId < kFirstId || reservedId >= int(entries_.size()))
        return;
    const id_table_entry& r = entries_[std::size_t(reservedId)];
    if (!r.idTaken || !r.idLive || r.objectRegistered)
        return;
    // A fresh id at the search start or after it, below the limit: the reserved one stays unused.
    if (!passedLimit_) {
        if (int(entries_.size()) <= limit_)
            return;
        const int start = searchStart_ > 100 ? searchStart_ : kFirstId;
        for (int id = start; id <= limit_; ++id)
            if (!entries_[std::size_t(id)].idTaken)
                return;
    }
    reservedNext_ = reservedId;
}

void id_table::Register(Drawable* object)
{
    const int id = object->GetId();
    if (id < 0 || id >= int(entries_.size()))
        return;
    objects_[std::size_t(id)] = object;
    id_table_entry& e = entries_[std::size_t(id)];
    e.objectRegistered = true;
    e.object = object;
    ++liveCount_;
}

void id_table::Unregister(Drawable* object)
{
    const int id = object->GetId();
    // The entry must still point to this very object, so an object cannot clear an id that another
    // one has registered.
    if (id < 0 || id >= int(entries_.size()) || entries_[std::size_t(id)].object != object)
        return;
    objects_[std::size_t(id)] = nullptr;
    id_table_entry& e = entries_[std::size_t(id)];
    e.idLive = false;
    e.objectRegistered = false;
    e.object = nullptr;
    --liveCount_;
    // Until the ring is full, push_back puts object number k at index k. From then on number 256
    // overwrites slot 0, number 257 slot 1, and so on.
    if (gone_.size() < kGoneKept)
        gone_.push_back(object);
    else
        gone_[std::size_t(goneCount_ % kGoneKept)] = object;
    ++goneCount_;
    freedSincePass_ = true;
    if (freedKept_)
        freed_.push(id);
}

bool id_table::GoneSince(uint64_t count, std::vector<const Drawable*>& out) const
{
    out.clear();
    // With 300 objects gone, a count of 44 asks for exactly the 256 addresses kept and succeeds,
    // while 43 asks for one already overwritten and fails.
    if (count > goneCount_ || goneCount_ - count > gone_.size())
        return false;
    for (uint64_t k = count; k < goneCount_; ++k)
        out.push_back(gone_[std::size_t(k % kGoneKept)]);
    return true;
}

id_cross_ref_table& id_table::currentTableForWrite()
{
    if (!standing_)
        standing_ = new id_cross_ref_table;
    if (loading_) {
        if (!loadTime_)
            loadTime_ = new id_cross_ref_table;
        return *loadTime_;
    }
    return *standing_;
}

int id_table::AddMapping(int newId, int oldId)
{
    id_cross_ref_table& t = currentTableForWrite();
    t.Set(oldId, newId);
    ++bindingChanges_;
    return newId;
}

int id_table::MapId(int oldId) const
{
    if (oldId < 1)
        return 0;
    // During a load the standing table is not consulted, even for an old id the load-time table
    // lacks.
    const id_cross_ref_table* t = loading_ ? loadTime_ : standing_;
    if (t) {
        int v = t->Get(oldId);
        if (v != -1)
            return v;
    }
    // An unmapped old id 7 comes back as 7 in a plain load, but as 0 in a paste, where it must not
    // lead to an object that already holds id 7.
    return strictMapping_ ? 0 : oldId;
}

int id_table::NewIdMappedFrom(int oldId)
{
    int id = NewId();
    AddMapping(id, oldId);
    return id;
}

void id_table::BeginLoading()
{
    ++bindingChanges_;
    loading_ = true;
    // Clearing this makes NewId search the ids up to the limit again, even if no object was
    // destroyed since the last search.
    passedLimit_ = false;
    pastLimit_ = 0;
}

void id_table::FinishLoading()
{
    // The completion pass runs through all objects before the reference pass begins. Each guard
    // keeps a nested FinishLoading call, made by a handler, from starting the same pass again.
    if (loading_ && completionGuard_ == 0) {
        ++completionGuard_;
        // The length is read again at every step: objects made by a handler are visited too.
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            Drawable* d = objects_[i];
            if (d && d->m_CreatedWhileLoading)
                d->OnLoadComplete();
        }
        --completionGuard_;
    }
    if (loading_ && referenceGuard_ == 0) {
        ++referenceGuard_;
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            Drawable* d = objects_[i];
            if (d && d->m_CreatedWhileLoading)
                d->UpdateReferenceIds();
        }
        --referenceGuard_;
    }
    vemo::meshHooks().UpdateReferenceIds();
    // Loading ends only after both passes and the mesh hooks, so a MapId call from any of them
    // still reads the load-time table deleted below.
    loading_ = false;
    for (Drawable* d : objects_)
        if (d)
            d->m_CreatedWhileLoading = false;
    delete loadTime_;
    loadTime_ = nullptr;
    ++bindingChanges_;
}

void id_table::BeginPaste()
{
    strictMapping_ = true;
    BeginLoading();
}

void id_table::FinishPaste()
{
    FinishLoading();
    // Strict mapping outlasts FinishLoading, so ids looked up during its passes still give 0 when
    // unmapped.
    strictMapping_ = false;
}

int id_table::TrimIdTable()
{
    int count = 0;
    int id = int(entries_.size()) - 1;
    // Only the tail above the highest registered object is released. With 202 entries and that
    // object at 150, ids 201 down to 151 are cleared and 51 is returned; gaps below 150 stay
    // taken, and the arrays keep their size.
    while (id > kFirstId && !entries_[std::size_t(id)].objectRegistered) {
        id_table_entry& e = entries_[std::size_t(id)];
        if (e.idTaken && id <= kMaxId)
            ++untaken_;
        e.idTaken = false;
        e.idLive = false;
        e.objectRegistered = false;
        ++count;
        --id;
    }
    ++bindingChanges_;
    searchStart_ = id < kFirstId ? kFirstId : id;
    passedLimit_ = false;
    pastLimit_ = 0;
    forgetFreed();
    // The released ids can be handed out afresh, so mappings that lead to them must not survive.
    delete standing_;
    standing_ = nullptr;
    delete loadTime_;
    loadTime_ = nullptr;
    return count;
}

void id_table::TellObjectsToUpdateReferenceIds(int objectType)
{
    if (tellGuard_ != 0)
        return;
    ++tellGuard_;
    // The index loop reads the size at each step, since an object created during the calls can
    // grow the vector and would invalidate iterators.
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        Drawable* d = objects_[i];
        if (d && d->GetObjectType() == objectType)
            d->UpdateReferenceIds();
    }
    --tellGuard_;
}

void id_table::SleepPerObject() const
{
    // Blocks the calling thread for at least 5 ms per registered object, so 200 objects take a
    // second or more.
    for (int i = 0; i < liveCount_; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

std::string id_table::GetSummary() const
{
    int active = 0, loadingCount = 0, used = 0;
    for (const id_table_entry& e : entries_) {
        if (e.objectRegistered) {
            ++active;
            if (e.object && e.object->m_CreatedWhileLoading)
                ++loadingCount;
        }
        // Ids of destroyed objects still count as used, so this figure can exceed the active
        // count.
        if (e.idTaken)
            ++used;
    }
    return vemo::strFormat(
        " Object Summary: ActiveObjectCount = %d (objects loading = %d) , UsedIdCount = %d, table size = %d",
        active, loadingCount, used, int(entries_.size()));
}

bool id_table::IsIdTaken(int id) const
{
    return id >= 0 && id < int(entries_.size()) && entries_[std::size_t(id)].idTaken;
}

int id_table::GetCrossRefTableSize(bool loadTime) const
{
    const id_cross_ref_table* t = loadTime ? loadTime_ : standing_;
    return t ? t->Size() : 0;
}

bool id_table::ResetForTesting()
{
    // Live objects would lose their entries here, hence the refusal. The binding and
    // destroyed-object counts are not reset and keep rising across resets.
    if (liveCount_ != 0)
        return false;
    entries_.assign(kInitialEntries, id_table_entry());
    objects_.assign(kInitialEntries, nullptr);
    untaken_ = kInitialEntries - kFirstId;
    forgetFreed();
    delete standing_;
    standing_ = nullptr;
    delete loadTime_;
    loadTime_ = nullptr;
    strictMapping_ = false;
    searchStart_ = 0;
    limit_ = kMaxId;
    passedLimit_ = false;
    pastLimit_ = 0;
    reservedNext_ = 0;
    loading_ = false;
    return true;
}

namespace vemo {

std::string objectLimitRefusal(const std::string& outcome)
{
    // With the default limit the number shown is 65000 - 2 + 1 = 64999; a lower limit set through
    // SetIdLimit lowers it too.
    return strFormat("The design would hold more than the %d objects a design may hold; %s.",
                     id_table::Global()->GetIdLimit() - id_table::kFirstId + 1, outcome.c_str());
}

} // namespace vemo
