/*
 * Keeps the chips sorted by object id and tells the observers from the same calls that change the
 * set. Adding, removing and membership tests find their place by binary search, which works only
 * while a chip's id stays the same as long as it is in the set. Searches with a finder walk the
 * chips and return the first match, so the lowest id wins.
 */
#include "chip/ChipManager.h"

#include <algorithm>

#include "chip/chip.h"
#include "foundation/SheetHost.h"

bool ChipFromName::Test(chip* c) const
{
    return c && c->GetChipName() == name_;
}

bool ChipFromPoint::Test(chip* c) const
{
    // The point is cut to whole pixels: 120.9 tests pixel 120.
    return c && c->HitTestFrame(int(point_.x), int(point_.y), mode_);
}

namespace {
bool idLess(const chip* a, const chip* b)
{
    return a->GetId() < b->GetId();
}
} // namespace

template <class F> void ChipManager::notify(F f)
{
    // Observers may remove themselves while notified: walk a copy and skip the ones gone since.
    std::vector<ChipObserver*> copy = observers_;
    for (ChipObserver* o : copy)
        if (std::find(observers_.begin(), observers_.end(), o) != observers_.end())
            f(o);
}

void ChipManager::AddChip(chip* c)
{
    if (!c)
        return;
    // The chips are kept in the order of their ids.
    auto it = std::lower_bound(chips_.begin(), chips_.end(), c, idLess);
    if (it == chips_.end() || *it != c) {
        chips_.insert(it, c);
        vemo::noteObstacleChange(c->GetId());
    }
    notify([c](ChipObserver* o) { o->OnChipAdded(c); });
}

void ChipManager::RemoveChip(chip* c)
{
    auto it = c ? std::lower_bound(chips_.begin(), chips_.end(), c, idLess) : chips_.end();
    if (it != chips_.end() && *it == c) {
        chips_.erase(it);
        vemo::noteObstacleChange(c->GetId());
    }
    // DeleteChip deletes the chip only after this call, so observers can still read it.
    notify([c](ChipObserver* o) { o->OnChipRemoved(c); });
}

void ChipManager::DeleteChip(chip* c)
{
    if (!c)
        return;
    RemoveChip(c);
    delete c;
}

void ChipManager::EndDesignObjects()
{
    // Cleared first, so no observer hears of the deletion.
    observers_.clear();
    DeleteAllChips();
}

void ChipManager::DeleteAllChips()
{
    std::vector<chip*> copy;
    // The set is emptied before anyone is told, so an observer that looks at the manager finds no
    // chips, while the chips themselves live on until the last loop.
    copy.swap(chips_);
    for (chip* c : copy)
        vemo::noteObstacleChange(c->GetId());
    notify([](ChipObserver* o) { o->OnAllChipsRemoved(); });
    for (chip* c : copy)
        delete c;
}

chip* ChipManager::FindChip(const ChipFinder& finder) const
{
    for (chip* c : chips_)
        if (finder.Test(c))
            return c;
    return nullptr;
}

bool ChipManager::ContainsChip(const chip* c) const
{
    auto it = c ? std::lower_bound(chips_.begin(), chips_.end(), c, idLess) : chips_.end();
    return it != chips_.end() && *it == c;
}

void ChipManager::AddObserver(ChipObserver* observer)
{
    // An observer added twice is kept once and so is told once.
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void ChipManager::RemoveObserver(ChipObserver* observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

std::vector<ChipManager::ChipNameEntry> ChipManager::GetChipNameList() const
{
    std::vector<ChipNameEntry> out;
    for (const chip* c : chips_)
        out.push_back({c->GetId(), c->GetChipName()});
    return out;
}

double ChipManager::GetFastestSystemClock() const
{
    double fastest = 0.0;
    for (const chip* c : chips_)
        fastest = std::max(fastest, c->GetSystemClockFrequency());
    return fastest;
}
