#include "foundation/core/ObstacleList.h"

#include <algorithm>
#include <cmath>

namespace {

// Sheet units a grid cell spans: about a CAM's width, a tenth of a chip's.
constexpr double kCellSize = 8.0;
// A run covering more cells than this is looked at by every question.
constexpr int64_t kMostCells = 256;
// A question over more cells than this looks at every run.
constexpr int64_t kMostQuestionCells = 4096;

int64_t cellOf(double v)
{
    const double c = std::floor(v / kCellSize);
    return int64_t(std::clamp(c, -1.0e9, 1.0e9));
}

uint64_t keyOf(int64_t x, int64_t y)
{
    return (uint64_t(uint32_t(int32_t(x))) << 32) | uint64_t(uint32_t(int32_t(y)));
}

bool sameRect(const DRect& a, const DRect& b)
{
    const RECT& ai = a.IntRect();
    const RECT& bi = b.IntRect();
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom &&
           ai.left == bi.left && ai.top == bi.top && ai.right == bi.right && ai.bottom == bi.bottom;
}

} // namespace

ObstacleList::const_iterator::const_iterator(const ObstacleList* list, size_t run) : myList(list), myRun(run)
{
    while (myRun < myList->RunCount() && myList->RunAt(myRun).entries.empty())
        ++myRun;
}

ObstacleList::const_iterator& ObstacleList::const_iterator::operator++()
{
    if (++myEntry < myList->RunAt(myRun).entries.size())
        return *this;
    myEntry = 0;
    ++myRun;
    while (myRun < myList->RunCount() && myList->RunAt(myRun).entries.empty())
        ++myRun;
    return *this;
}

void ObstacleList::clear()
{
    for (int slot : myOrder) {
        mySlots[size_t(slot)].entries.clear();
        myFreeSlots.push_back(slot);
    }
    myOrder.clear();
    myPlacesFrom = 0;
    myCount = 0;
    myRunOfId.clear();
    myRunOfIdBuilt = true;
    myGridBuilt = false;
    myKeyed = false;
}

int ObstacleList::newSlot(int id)
{
    int slot;
    if (!myFreeSlots.empty()) {
        slot = myFreeSlots.back();
        myFreeSlots.pop_back();
    } else {
        slot = int(mySlots.size());
        mySlots.emplace_back();
        myPlaceOfSlot.push_back(-1);
        myTaken.push_back(0);
        if (myGridBuilt) {
            myExtents.emplace_back();
            mySeen.push_back(0);
        }
    }
    Run& r = mySlots[size_t(slot)];
    r.id = id;
    r.key = 0;
    r.entries.clear();
    myPlaceOfSlot[size_t(slot)] = -1;
    if (myGridBuilt)
        myExtents[size_t(slot)] = Extent();
    return slot;
}

void ObstacleList::push_back(const AvoidanceObject& o)
{
    // A rectangle of the id of the last one extends its run, even when that run was emptied.
    if (myOrder.empty() || mySlots[size_t(myOrder.back())].id != o.id) {
        const int slot = newSlot(o.id);
        myPlaceOfSlot[size_t(slot)] = int(myOrder.size());
        myOrder.push_back(slot);
        if (myRunOfIdBuilt)
            myRunOfId.emplace(o.id, slot);
    }
    mySlots[size_t(myOrder.back())].entries.push_back(o);
    ++myCount;
    myGridBuilt = false;
    myKeyed = false;
}

void ObstacleList::buildRunOfId()
{
    myRunOfId.clear();
    for (int slot : myOrder)
        myRunOfId.emplace(mySlots[size_t(slot)].id, slot);
    myRunOfIdBuilt = true;
}

void ObstacleList::renumber() const
{
    for (size_t i = myPlacesFrom; i < myOrder.size(); ++i)
        myPlaceOfSlot[size_t(myOrder[i])] = int(i);
    myPlacesFrom = myOrder.size();
}

bool ObstacleList::sameEntries(const AvoidanceList& a, const AvoidanceObject* b, size_t count)
{
    if (a.size() != count)
        return false;
    for (size_t i = 0; i < count; ++i)
        if (a[i].id != b[i].id || !sameRect(a[i].rect, b[i].rect))
            return false;
    return true;
}

void ObstacleList::setEntries(int slot, const AvoidanceObject* first, size_t count)
{
    Run& r = mySlots[size_t(slot)];
    myCount = myCount - r.entries.size() + count;
    r.entries.assign(first, first + count);
    if (myGridBuilt) {
        myExtents[size_t(slot)] = extentOf(r.entries);
        placeRun(slot);
    }
}

void ObstacleList::Assign(const AvoidanceList& rectangles, const std::vector<uint64_t>* keys)
{
    const auto plain = [&] {
        clear();
        for (const AvoidanceObject& o : rectangles)
            push_back(o);
    };
    const auto keyRuns = [&] {
        if (!keys)
            return;
        for (size_t place = 0, i = 0; place < myOrder.size(); ++place) {
            mySlots[size_t(myOrder[place])].key = (*keys)[i];
            i += mySlots[size_t(myOrder[place])].entries.size();
        }
        myKeyed = true;
    };
    // Without a grid there is nothing to keep.
    if (!myGridBuilt) {
        plain();
        return keyRuns();
    }
    if (!myRunOfIdBuilt)
        buildRunOfId();
    // Runs of one id at two places are not told apart: built afresh.
    if (myRunOfId.size() != myOrder.size()) {
        plain();
        return keyRuns();
    }
    renumber();
    if (++myAssignment == 0) {
        std::fill(myTaken.begin(), myTaken.end(), 0);
        myAssignment = 1;
    }
    myNewOrder.clear();
    const size_t n = rectangles.size();
    for (size_t i = 0; i < n;) {
        const int id = rectangles[i].id;
        size_t j = i + 1;
        while (j < n && rectangles[j].id == id)
            ++j;
        // The run of the id, looked for at the same place first.
        const size_t place = myNewOrder.size();
        int slot = -1;
        if (place < myOrder.size() && mySlots[size_t(myOrder[place])].id == id)
            slot = myOrder[place];
        else if (auto it = myRunOfId.find(id); it != myRunOfId.end())
            slot = it->second;
        if (slot >= 0 && myTaken[size_t(slot)] == myAssignment) {
            // The id comes again further on: the runs made here go with the rest.
            for (int s : myNewOrder)
                if (myPlaceOfSlot[size_t(s)] < 0)
                    myOrder.push_back(s);
            plain();
            return keyRuns();
        }
        if (slot < 0) {
            slot = newSlot(id);
            myRunOfId.emplace(id, slot);
            setEntries(slot, &rectangles[i], j - i);
        } else if (!sameEntries(mySlots[size_t(slot)].entries, &rectangles[i], j - i)) {
            liftRun(slot);
            setEntries(slot, &rectangles[i], j - i);
        }
        mySlots[size_t(slot)].key = keys ? (*keys)[i] : 0;
        myTaken[size_t(slot)] = myAssignment;
        myNewOrder.push_back(slot);
        i = j;
    }
    // The runs not given again go.
    for (int slot : myOrder)
        if (myTaken[size_t(slot)] != myAssignment)
            dropSlot(slot);
    myOrder.swap(myNewOrder);
    myPlacesFrom = 0;
    renumber();
    myKeyed = keys != nullptr;
}

void ObstacleList::dropSlot(int slot)
{
    if (myGridBuilt)
        liftRun(slot);
    Run& r = mySlots[size_t(slot)];
    myCount -= r.entries.size();
    r.entries.clear();
    if (myGridBuilt)
        myExtents[size_t(slot)] = Extent();
    if (auto it = myRunOfId.find(r.id); it != myRunOfId.end() && it->second == slot)
        myRunOfId.erase(it);
    myFreeSlots.push_back(slot);
}

bool ObstacleList::SetRun(uint64_t key, int id, const AvoidanceList& entries)
{
    if (!myKeyed)
        return false;
    if (!myRunOfIdBuilt)
        buildRunOfId();
    // The place of the key among the runs.
    const auto at = std::lower_bound(myOrder.begin(), myOrder.end(), key,
                                     [this](int slot, uint64_t k) { return mySlots[size_t(slot)].key < k; });
    const bool here = at != myOrder.end() && mySlots[size_t(*at)].key == key;
    if (auto it = myRunOfId.find(id); it != myRunOfId.end() && !(here && it->second == *at)) {
        EraseRun(id);
        return SetRun(key, id, entries);
    }
    if (here) {
        const int slot = *at;
        if (mySlots[size_t(slot)].id != id || entries.empty()) {
            const size_t place = size_t(at - myOrder.begin());
            dropSlot(slot);
            myOrder.erase(at);
            myPlacesFrom = std::min(myPlacesFrom, place);
            return entries.empty() || SetRun(key, id, entries);
        }
        if (!sameEntries(mySlots[size_t(slot)].entries, entries.data(), entries.size())) {
            if (myGridBuilt)
                liftRun(slot);
            setEntries(slot, entries.data(), entries.size());
        }
        return true;
    }
    if (entries.empty())
        return true;
    const size_t place = size_t(at - myOrder.begin());
    const int slot = newSlot(id);
    mySlots[size_t(slot)].key = key;
    myRunOfId.emplace(id, slot);
    myOrder.insert(myOrder.begin() + long(place), slot);
    myPlacesFrom = std::min(myPlacesFrom, place);
    if (myGridBuilt && mySeen.size() < mySlots.size())
        mySeen.resize(mySlots.size(), 0);
    setEntries(slot, entries.data(), entries.size());
    return true;
}

void ObstacleList::EraseRun(int id)
{
    if (!myRunOfIdBuilt)
        buildRunOfId();
    auto it = myRunOfId.find(id);
    if (it == myRunOfId.end())
        return;
    const int slot = it->second;
    size_t place;
    if (myKeyed) {
        const uint64_t key = mySlots[size_t(slot)].key;
        place = size_t(std::lower_bound(myOrder.begin(), myOrder.end(), key,
                                        [this](int s, uint64_t k) { return mySlots[size_t(s)].key < k; }) -
                       myOrder.begin());
    } else {
        renumber();
        place = size_t(myPlaceOfSlot[size_t(slot)]);
    }
    dropSlot(slot);
    myOrder.erase(myOrder.begin() + long(place));
    myPlacesFrom = std::min(myPlacesFrom, place);
}

bool ObstacleList::ReplaceRun(int id, const AvoidanceList& entries)
{
    if (!myRunOfIdBuilt)
        buildRunOfId();
    auto it = myRunOfId.find(id);
    if (it == myRunOfId.end())
        return false;
    const int slot = it->second;
    if (myGridBuilt)
        liftRun(slot);
    Run& r = mySlots[size_t(slot)];
    myCount = myCount - r.entries.size() + entries.size();
    r.entries = entries;
    for (AvoidanceObject& o : r.entries)
        o.id = id;
    if (myGridBuilt) {
        myExtents[size_t(slot)] = extentOf(r.entries);
        placeRun(slot);
    }
    return true;
}

ObstacleList::Extent ObstacleList::extentOf(const AvoidanceList& entries)
{
    Extent e;
    e.bound = true;
    for (const AvoidanceObject& o : entries) {
        const DRect& r = o.rect;
        for (double v : {r.left, r.top, r.right, r.bottom})
            if (!std::isfinite(v))
                e.bound = false;
        const double l = std::min(r.left, r.right), rt = std::max(r.left, r.right);
        const double t = std::min(r.top, r.bottom), b = std::max(r.top, r.bottom);
        if (!e.any) {
            e.left = l, e.right = rt, e.top = t, e.bottom = b;
            e.any = true;
        } else {
            e.left = std::min(e.left, l), e.right = std::max(e.right, rt);
            e.top = std::min(e.top, t), e.bottom = std::max(e.bottom, b);
        }
    }
    return e;
}

bool ObstacleList::cellsOf(const Extent& e, int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1) const
{
    if (!e.bound)
        return false;
    x0 = cellOf(e.left), x1 = cellOf(e.right), y0 = cellOf(e.top), y1 = cellOf(e.bottom);
    return (x1 - x0 + 1) * (y1 - y0 + 1) <= kMostCells;
}

void ObstacleList::placeRun(int slot) const
{
    const Extent& e = myExtents[size_t(slot)];
    if (!e.any)
        return;
    int64_t x0, y0, x1, y1;
    if (!cellsOf(e, x0, y0, x1, y1)) {
        myEverywhere.push_back(slot);
        return;
    }
    for (int64_t x = x0; x <= x1; ++x)
        for (int64_t y = y0; y <= y1; ++y)
            myCells[keyOf(x, y)].push_back(slot);
}

void ObstacleList::liftRun(int slot) const
{
    const Extent& e = myExtents[size_t(slot)];
    if (!e.any)
        return;
    auto drop = [slot](std::vector<int>& v) {
        if (auto at = std::find(v.begin(), v.end(), slot); at != v.end()) {
            *at = v.back();
            v.pop_back();
        }
    };
    int64_t x0, y0, x1, y1;
    if (!cellsOf(e, x0, y0, x1, y1)) {
        drop(myEverywhere);
        return;
    }
    for (int64_t x = x0; x <= x1; ++x)
        for (int64_t y = y0; y <= y1; ++y) {
            if (auto it = myCells.find(keyOf(x, y)); it != myCells.end())
                drop(it->second);
        }
}

void ObstacleList::buildGrid() const
{
    // The cells keep their storage from build to build.
    for (auto& cell : myCells)
        cell.second.clear();
    myEverywhere.clear();
    myExtents.assign(mySlots.size(), Extent());
    mySeen.assign(mySlots.size(), 0);
    myQuery = 0;
    for (int slot : myOrder) {
        myExtents[size_t(slot)] = extentOf(mySlots[size_t(slot)].entries);
        placeRun(slot);
    }
    myGridBuilt = true;
}

void ObstacleList::RunsNear(const DRect& box, std::vector<int>& runs) const
{
    runs.clear();
    if (!myGridBuilt)
        buildGrid();
    renumber();
    Extent e;
    e.any = true;
    e.bound = std::isfinite(box.left) && std::isfinite(box.right) && std::isfinite(box.top) &&
              std::isfinite(box.bottom);
    e.left = std::min(box.left, box.right), e.right = std::max(box.left, box.right);
    e.top = std::min(box.top, box.bottom), e.bottom = std::max(box.top, box.bottom);
    int64_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    if (!e.bound || (x0 = cellOf(e.left), x1 = cellOf(e.right), y0 = cellOf(e.top), y1 = cellOf(e.bottom),
                     (x1 - x0 + 1) * (y1 - y0 + 1) > kMostQuestionCells)) {
        for (size_t i = 0; i < myOrder.size(); ++i)
            if (!RunAt(i).entries.empty())
                runs.push_back(int(i));
        return;
    }
    if (++myQuery == 0) {
        std::fill(mySeen.begin(), mySeen.end(), 0);
        myQuery = 1;
    }
    auto take = [&](int slot) {
        if (mySeen[size_t(slot)] != myQuery) {
            mySeen[size_t(slot)] = myQuery;
            runs.push_back(myPlaceOfSlot[size_t(slot)]);
        }
    };
    for (int slot : myEverywhere)
        take(slot);
    for (int64_t x = x0; x <= x1; ++x)
        for (int64_t y = y0; y <= y1; ++y)
            if (auto it = myCells.find(keyOf(x, y)); it != myCells.end())
                for (int slot : it->second)
                    take(slot);
}
