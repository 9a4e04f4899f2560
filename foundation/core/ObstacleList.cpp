/*
 * Stores obstacles as runs of consecutive rectangles sharing an id, and finds the runs that may
 * lie near a box. push_back and clear drop the grid, and the next RunsNear rebuilds it; ReplaceRun
 * instead moves its one run within a grid that exists. Runs too large or not finite stay out of
 * the cells and are listed in myEverywhere. RunsNear is const but changes the grid and the seen
 * marks, so threads must not question one list at the same time.
 */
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

// floor puts -1 in cell -1, not in cell 0 with the small positive values. The clamp keeps cell
// numbers within 32 bits for keyOf and keeps products of cell counts within 64 bits.
int64_t cellOf(double v)
{
    const double c = std::floor(v / kCellSize);
    return int64_t(std::clamp(c, -1.0e9, 1.0e9));
}

// The cast to 32 unsigned bits keeps a negative y from spreading its sign into the half that holds
// x.
uint64_t keyOf(int64_t x, int64_t y)
{
    return (uint64_t(uint32_t(int32_t(x))) << 32) | uint64_t(uint32_t(int32_t(y)));
}

} // namespace

// Emptied runs are skipped here and in operator++, so an iterator rests on a real entry or at
// myRunCount, the end.
ObstacleList::const_iterator::const_iterator(const ObstacleList* list, size_t run) : myList(list), myRun(run)
{
    while (myRun < myList->myRunCount && myList->myRuns[myRun].entries.empty())
        ++myRun;
}

ObstacleList::const_iterator& ObstacleList::const_iterator::operator++()
{
    if (++myEntry < myList->myRuns[myRun].entries.size())
        return *this;
    myEntry = 0;
    ++myRun;
    while (myRun < myList->myRunCount && myList->myRuns[myRun].entries.empty())
        ++myRun;
    return *this;
}

// The run slots and their vectors stay allocated for push_back to reuse; myRunCount alone tells
// how many are in use.
void ObstacleList::clear()
{
    for (size_t i = 0; i < myRunCount; ++i)
        myRuns[i].entries.clear();
    myRunCount = 0;
    myCount = 0;
    myRunOfIdBuilt = false;
    myGridBuilt = false;
}

void ObstacleList::push_back(const AvoidanceObject& o)
{
    // A rectangle of the id of the last one extends its run, even when that run was emptied.
    if (myRunCount == 0 || myRuns[myRunCount - 1].id != o.id) {
        if (myRunCount == myRuns.size())
            myRuns.emplace_back();
        myRuns[myRunCount].id = o.id;
        myRuns[myRunCount].entries.clear();
        ++myRunCount;
        myRunOfIdBuilt = false;
    }
    myRuns[myRunCount - 1].entries.push_back(o);
    ++myCount;
    myGridBuilt = false;
}

bool ObstacleList::ReplaceRun(int id, const AvoidanceList& entries)
{
    if (!myRunOfIdBuilt) {
        myRunOfId.clear();
        // emplace keeps the first run of an id: with runs of ids 3, 5, 3, replacing 3 changes run
        // 0 only.
        for (size_t i = 0; i < myRunCount; ++i)
            myRunOfId.emplace(myRuns[i].id, int(i));
        myRunOfIdBuilt = true;
    }
    auto it = myRunOfId.find(id);
    if (it == myRunOfId.end())
        return false;
    const int run = it->second;
    // Must come before the entries and extent change, because the old extent tells which cells
    // hold the run.
    if (myGridBuilt)
        liftRun(run);
    Run& r = myRuns[size_t(run)];
    myCount = myCount - r.entries.size() + entries.size();
    r.entries = entries;
    // Keeps the rule that every entry carries the id of its run.
    for (AvoidanceObject& o : r.entries)
        o.id = id;
    if (myGridBuilt) {
        myExtents[size_t(run)] = extentOf(r.entries);
        placeRun(run);
    }
    return true;
}

// Edges may come swapped, hence the min and max. One edge that is not finite clears bound for the
// whole run, and an empty list leaves any false, so placeRun puts it nowhere.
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
    // An extent of 0 to 20 by 0 to 8 covers cells 0 to 2 and 0 to 1, six in all.
    return (x1 - x0 + 1) * (y1 - y0 + 1) <= kMostCells;
}

void ObstacleList::placeRun(int run) const
{
    const Extent& e = myExtents[size_t(run)];
    if (!e.any)
        return;
    int64_t x0, y0, x1, y1;
    if (!cellsOf(e, x0, y0, x1, y1)) {
        myEverywhere.push_back(run);
        return;
    }
    for (int64_t x = x0; x <= x1; ++x)
        for (int64_t y = y0; y <= y1; ++y)
            myCells[keyOf(x, y)].push_back(run);
}

// Works out the cells again from the stored extent, so it mirrors placeRun only while myExtents
// still holds what the run was placed with.
void ObstacleList::liftRun(int run) const
{
    const Extent& e = myExtents[size_t(run)];
    if (!e.any)
        return;
    auto drop = [run](std::vector<int>& v) {
        // Order within a cell does not matter, so the last element fills the gap.
        if (auto at = std::find(v.begin(), v.end(), run); at != v.end()) {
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
    myExtents.assign(myRunCount, Extent());
    mySeen.assign(myRunCount, 0);
    myQuery = 0;
    for (size_t i = 0; i < myRunCount; ++i) {
        myExtents[i] = extentOf(myRuns[i].entries);
        placeRun(int(i));
    }
    myGridBuilt = true;
}

// Gives run indexes, not ids, in no fixed order. They are candidates: a box from 0 to 10 reaches
// into cell 1 and so also brings in a run that begins at 15, and the caller must test the
// rectangles itself.
void ObstacleList::RunsNear(const DRect& box, std::vector<int>& runs) const
{
    runs.clear();
    if (!myGridBuilt)
        buildGrid();
    Extent e;
    e.any = true;
    e.bound = std::isfinite(box.left) && std::isfinite(box.right) && std::isfinite(box.top) &&
              std::isfinite(box.bottom);
    e.left = std::min(box.left, box.right), e.right = std::max(box.left, box.right);
    e.top = std::min(box.top, box.bottom), e.bottom = std::max(box.top, box.bottom);
    int64_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    // The cells are computed only for a finite box; any other goes straight to the full scan.
    if (!e.bound || (x0 = cellOf(e.left), x1 = cellOf(e.right), y0 = cellOf(e.top), y1 = cellOf(e.bottom),
                     (x1 - x0 + 1) * (y1 - y0 + 1) > kMostQuestionCells)) {
        for (size_t i = 0; i < myRunCount; ++i)
            if (!myRuns[i].entries.empty())
                runs.push_back(int(i));
        return;
    }
    // A fresh number for each question makes old marks stale without clearing them. When the
    // counter wraps to 0, the marks are reset so that none left from long ago can match.
    if (++myQuery == 0) {
        std::fill(mySeen.begin(), mySeen.end(), 0);
        myQuery = 1;
    }
    auto take = [&](int run) {
        if (mySeen[size_t(run)] != myQuery) {
            mySeen[size_t(run)] = myQuery;
            runs.push_back(run);
        }
    };
    // A run can sit in several of the cells asked about; take lets it through once.
    for (int run : myEverywhere)
        take(run);
    for (int64_t x = x0; x <= x1; ++x)
        for (int64_t y = y0; y <= y1; ++y)
            if (auto it = myCells.find(keyOf(x, y)); it != myCells.end())
                for (int run : it->second)
                    take(run);
}
