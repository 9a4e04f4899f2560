#pragma once
// The routers' obstacles: sheet rectangles, each with the id of the CAM, chip or routed wire it stands
// for, in the order they were added. Consecutive rectangles of one id form a run (a CAM's body, a chip's
// border bands, a wire's corner squares); a run's rectangles can be replaced in place, the whole list
// can be given anew with the runs that come out the same left as they are, and a grid of the runs'
// extents finds the runs near a place without looking at the others.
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
        // The run's place in a keyed list (see SetRun).
        uint64_t key = 0;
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
        reference operator*() const { return myList->RunAt(myRun).entries[myEntry]; }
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
    const_iterator end() const { return const_iterator(this, myOrder.size()); }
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

    // The list becomes these rectangles in this order, as after clear() and a push_back of each; the
    // runs that come out as they were keep their places in the grid. With keys (one for each rectangle,
    // the same along a run, increasing from run to run) the list is keyed.
    void Assign(const AvoidanceList& rectangles, const std::vector<uint64_t>* keys = nullptr);
    // A keyed list (made by Assign with keys, kept by SetRun and EraseRun) holds its runs in the order
    // of their keys, one run to an id. The run of the key becomes the id's rectangles, put in its place
    // among the others when there was none (an empty one takes the run away); another run of the id
    // goes. False, with nothing changed, when the list is not keyed.
    bool SetRun(uint64_t key, int id, const AvoidanceList& entries);
    // The run of the id goes (nothing when there is none).
    void EraseRun(int id);
    // Whether the list is keyed: clear, push_back and an Assign without keys end it.
    bool IsKeyed() const { return myKeyed; }

    // The runs in order; a run replaced by nothing stays, empty.
    size_t RunCount() const { return myOrder.size(); }
    const Run& RunAt(size_t i) const { return mySlots[size_t(myOrder[i])]; }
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
    static bool sameEntries(const AvoidanceList& a, const AvoidanceObject* b, size_t count);
    int newSlot(int id);
    void setEntries(int slot, const AvoidanceObject* first, size_t count);
    void buildRunOfId();
    void renumber() const;
    void dropSlot(int slot);
    void buildGrid() const;
    void placeRun(int slot) const;
    void liftRun(int slot) const;
    // The cells of an extent, or false when it covers too many (the run is then looked at always).
    bool cellsOf(const Extent& e, int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1) const;

    // The runs are kept in slots that stay theirs while they are in the list (the grid names slots);
    // the order gives the slot at each place. A free slot keeps its storage for the next run.
    std::vector<Run> mySlots;
    std::vector<int> myFreeSlots;
    std::vector<int> myOrder;
    // The place of each slot, right up to the first place moved since (renumbered at the next question).
    mutable std::vector<int> myPlaceOfSlot;
    mutable size_t myPlacesFrom = 0;
    size_t myCount = 0;
    bool myKeyed = false;
    // The slot of the first run of each id; built when it is first needed, then kept.
    std::unordered_map<int, int> myRunOfId;
    bool myRunOfIdBuilt = false;
    // The slots an assignment took, by the assignment's number.
    std::vector<uint32_t> myTaken;
    uint32_t myAssignment = 0;
    std::vector<int> myNewOrder;
    // Built at the first question after the list was built anew, then kept as runs are replaced.
    mutable bool myGridBuilt = false;
    mutable std::vector<Extent> myExtents;
    mutable std::unordered_map<uint64_t, std::vector<int>> myCells;
    mutable std::vector<int> myEverywhere;
    mutable std::vector<uint32_t> mySeen;
    mutable uint32_t myQuery = 0;
};
