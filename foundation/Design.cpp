#include "foundation/Design.h"

#include "foundation/SheetHost.h"

#include <algorithm>

namespace vemo {

namespace {

// Every state of every wire list has a stamp of its own.
uint64_t gLastWireListStamp = 0;

// A part's destructor may ask for a part gone before it: that one is made again and goes in a
// further round; a few rounds end even a pair of parts that keep asking for each other.
constexpr int kMaxEndRounds = 8;

} // namespace

WireList::WireList() : myStamp(++gLastWireListStamp), myRewritten(myStamp) {}

WireList::WireList(const WireList& other)
    : myWires(other.myWires), myStamp(++gLastWireListStamp), myRewritten(myStamp)
{
}

WireList::WireList(const std::vector<CompoundWire*>& wires)
    : myWires(wires), myStamp(++gLastWireListStamp), myRewritten(myStamp)
{
}

WireList& WireList::operator=(const WireList& other)
{
    if (this != &other) {
        myWires = other.myWires;
        rewritten();
    }
    return *this;
}

void WireList::changed()
{
    myStamp = ++gLastWireListStamp;
}

void WireList::rewritten()
{
    changed();
    myRewritten = myStamp;
}

void WireList::push_back(CompoundWire* w)
{
    const bool placesKept = myPlacesStamp == myStamp;
    myWires.push_back(w);
    changed();
    if (placesKept) {
        myPlaces.emplace(w, int(myWires.size()) - 1);
        myPlacesStamp = myStamp;
    }
}

int WireList::IndexOf(const CompoundWire* w) const
{
    if (myPlacesStamp != myStamp) {
        myPlaces.clear();
        for (size_t i = 0; i < myWires.size(); ++i)
            myPlaces.emplace(myWires[i], int(i));
        myPlacesStamp = myStamp;
    }
    const auto it = myPlaces.find(w);
    return it == myPlaces.end() ? -1 : it->second;
}

void WireList::clear()
{
    myWires.clear();
    rewritten();
}

void WireList::Remove(const CompoundWire* w)
{
    const size_t before = myWires.size();
    myWires.erase(std::remove(myWires.begin(), myWires.end(), w), myWires.end());
    if (myWires.size() != before)
        rewritten();
}

Design& Design::Current()
{
    if (!ourCurrent)
        ourCurrent = new Design;
    return *ourCurrent;
}

Design::~Design() = default;

size_t Design::newPartNumber()
{
    static size_t next = 0;
    return next++;
}

void* Design::make(size_t n, DesignRank rank, Maker maker, Step endObjects, Step destroy)
{
    void* made = maker();
    if (myParts.size() <= n)
        myParts.resize(n + 1);
    // The construction of the part may itself have asked for it: the one made last stays.
    Part& p = myParts[n];
    if (p.object && p.object != made)
        p.destroy(std::exchange(p.object, nullptr));
    p = Part{made, rank, endObjects, destroy, ++myPartsMade};
    return made;
}

int Design::PartCount() const
{
    return int(std::count_if(myParts.begin(), myParts.end(), [](const Part& p) { return p.object != nullptr; }));
}

std::vector<size_t> Design::partsOf(DesignRank rank) const
{
    std::vector<size_t> out;
    for (size_t i = 0; i < myParts.size(); ++i)
        if (myParts[i].object && myParts[i].rank == rank)
            out.push_back(i);
    std::sort(out.begin(), out.end(), [this](size_t a, size_t b) { return myParts[a].made > myParts[b].made; });
    return out;
}

int Design::HoldNotes(int id)
{
    const int previous = myHeldId;
    myHeldId = id;
    myHeldNoted = false;
    return previous;
}

bool Design::ReleaseNotes(int previous)
{
    const bool noted = myHeldNoted;
    myHeldId = previous;
    myHeldNoted = false;
    return noted;
}

void Design::NoteObstacleChange(int id)
{
    if (id != 0 && id == myHeldId) {
        myHeldNoted = true;
        return;
    }
    if (myNoted.insert(id).second)
        myNotedIds.push_back(id);
    myLayoutNoted.insert(id);
}

void Design::TakeLayoutChanges(std::unordered_set<int>& ids)
{
    ids.clear();
    ids.swap(myLayoutNoted);
}

void Design::TakeObstacleChanges(std::vector<int>& ids)
{
    ids.swap(myNotedIds);
    myNotedIds.clear();
    myNoted.clear();
}

void Design::End()
{
    Design* d = ourCurrent;
    if (!d || d->myEnding)
        return;
    d->myEnding = true;
    sheetHost().EndDesignObjects();
    // The objects go while every part is there (a part made meanwhile ends its own in turn).
    for (DesignRank rank : {DesignRank::Wires, DesignRank::Nodes, DesignRank::Cams, DesignRank::Chips,
                            DesignRank::Indexes})
        for (size_t i : d->partsOf(rank))
            if (const Part p = d->myParts[i]; p.object)
                p.endObjects(p.object);
    // Then the parts: the wiring's before the chip manager, that before the CAM manager.
    for (int round = 0; round < kMaxEndRounds && d->PartCount() > 0; ++round)
        for (DesignRank rank : {DesignRank::Wires, DesignRank::Nodes, DesignRank::Chips, DesignRank::Cams,
                                DesignRank::Indexes})
            for (size_t i : d->partsOf(rank)) {
                const Part p = d->myParts[i];
                if (!p.object)
                    continue;
                p.endObjects(p.object);
                d->myParts[i].object = nullptr;
                p.destroy(p.object);
            }
    ourCurrent = nullptr;
    delete d;
}

} // namespace vemo
