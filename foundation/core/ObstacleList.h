#pragma once
// The routers' obstacles: sheet rectangles, each with the id of the CAM, chip or routed wire it stands
// for, in the order they were added. Consecutive rectangles of one id form a run (a CAM's body, a chip's
// border bands, a wire's corner squares); a run's rectangles can be replaced in place, and a grid of the
// runs' extents finds the runs near a place without looking at the others.
#include "foundation/core/DPoint.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <unordered_map>
#include <vector>

// One routing obstacle.
struct AvoidanceObject
{
    DRect rect;
    int id = 0;
};
using AvoidanceList = std::vector<AvoidanceObject>;

class ObstacleList
{
public:
    struct Run
    {
        int id = 0;
        AvoidanceList entries;
    };

    // Every rectangle in order.
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = AvoidanceObject;
        using difference_type = std::ptrdiff_t;
        using pointer = const AvoidanceObject*;
        using reference = const AvoidanceObject&;

        const_iterator() = default;
        reference operator*() const { return myList->myRuns[myRun].entries[myEntry]; }
        pointer operator->() const { return &**this; }
        const_iterator& operator++();
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        bool operator==(const const_iterator& o) const { return myRun == o.myRun && myEntry == o.myEntry; }
        bool operator!=(const const_iterator& o) const { return !(*this == o); }

    private:
        friend class ObstacleList;
        const_iterator(const ObstacleList* list, size_t run);
        const ObstacleList* myList = nullptr;
        size_t myRun = 0;
        size_t myEntry = 0;
    };

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, myRunCount); }
    size_t size() const { return myCount; }
    bool empty() const { return myCount == 0; }

    void clear();
    void push_back(const AvoidanceObject& o);
    // Appends the rectangles (the list only grows at its end).
    template <class It>
    void insert(const_iterator, It first, It last)
    {
        for (; first != last; ++first)
            push_back(*first);
    }

    // The runs in order; a run replaced by nothing stays, empty.
    size_t RunCount() const { return myRunCount; }
    const Run& RunAt(size_t i) const { return myRuns[i]; }
    // The rectangles of the first run of the id become these; false (nothing changed) when no run has it.
    bool ReplaceRun(int id, const AvoidanceList& entries);
    // The runs whose rectangles may meet the closed box, each once, in no particular order (a run with a
    // coordinate that is no number among them always), into runs.
    void RunsNear(const DRect& box, std::vector<int>& runs) const;

private:
    struct Extent
    {
        bool any = false;   // the run has a rectangle
        bool bound = false; // every coordinate is a number
        double left = 0, top = 0, right = 0, bottom = 0;
    };
    static Extent extentOf(const AvoidanceList& entries);
    void buildGrid() const;
    void placeRun(int run) const;
    void liftRun(int run) const;
    // The cells of an extent, or false when it covers too many (the run is then looked at always).
    bool cellsOf(const Extent& e, int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1) const;

    // The first myRunCount runs are the list; those past it keep their storage for the next build.
    std::vector<Run> myRuns;
    size_t myRunCount = 0;
    size_t myCount = 0;
    // The first run of each id, made at the first replacement after a build.
    std::unordered_map<int, int> myRunOfId;
    bool myRunOfIdBuilt = false;
    // Built at the first question after the list was built anew, then kept as runs are replaced.
    mutable bool myGridBuilt = false;
    mutable std::vector<Extent> myExtents;
    mutable std::unordered_map<uint64_t, std::vector<int>> myCells;
    mutable std::vector<int> myEverywhere;
    mutable std::vector<uint32_t> mySeen;
    mutable uint32_t myQuery = 0;
};
