#pragma once
// One design: the id table of its objects, its routed wires, the obstacle list with the notes of what
// changed since its last build, and the parts the layers above keep in it (the managers of its objects
// and the indexes over them). A manager whose type names a rank (T::kDesignRank) is a part: its
// Singleton<T>::Instance() gives the current design's. The design is made on first use; Design::End
// ends it, and every program calls that before it returns (runExitSequence does it first). The next
// use makes a new one.
//
// End, in this order: the host's own objects of the design (SheetHost::EndDesignObjects); then each
// part deletes its objects while every part is there, by rank: the nets with the routed wires, the
// wire nodes, the CAMs, the chips; then the parts go: the wiring's, the chip manager, the CAM manager,
// the indexes; the obstacle list with its notes and the id table last.
#include "foundation/core/ObstacleList.h"
#include "foundation/id_table.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CompoundWire;

namespace vemo {

enum class DesignRank { Wires, Nodes, Cams, Chips, Indexes };

// A list of routed wires, in drawing order, with a stamp that changes with every change of the list:
// two states of one list, or of two lists, never have the same stamp.
class WireList
{
public:
    using const_iterator = std::vector<CompoundWire*>::const_iterator;

    WireList();
    WireList(const WireList& other);
    WireList& operator=(const WireList& other);
    WireList(const std::vector<CompoundWire*>& wires);

    const_iterator begin() const { return myWires.begin(); }
    const_iterator end() const { return myWires.end(); }
    size_t size() const { return myWires.size(); }
    bool empty() const { return myWires.empty(); }
    CompoundWire* operator[](size_t i) const { return myWires[i]; }
    CompoundWire* back() const { return myWires.back(); }
    const std::vector<CompoundWire*>& Items() const { return myWires; }
    operator const std::vector<CompoundWire*>&() const { return myWires; }

    void push_back(CompoundWire* w);
    void clear();
    // Takes every entry of the wire out.
    void Remove(const CompoundWire* w);
    // The wire's first place in the list, -1 when it is not there.
    int IndexOf(const CompoundWire* w) const;

    uint64_t GetChangeCount() const { return myStamp; }
    // Whether stamp is a state of this list since which wires were only appended to it.
    bool OnlyAppendedSince(uint64_t stamp) const { return stamp >= myRewritten && stamp <= myStamp; }

private:
    void changed();
    void rewritten();

    std::vector<CompoundWire*> myWires;
    uint64_t myStamp = 0;
    // The stamp of the last change that was no append.
    uint64_t myRewritten = 0;
    // The places of the wires as the list stood at the stamp (made at the first question after a change,
    // kept up by an append).
    mutable std::unordered_map<const CompoundWire*, int> myPlaces;
    mutable uint64_t myPlacesStamp = 0;
};

class Design
{
public:
    // The current design, made when there is none.
    static Design& Current();
    // The current design, null while there is none.
    static Design* IfExists() { return ourCurrent; }
    // Ends the current design as the head of this file says; nothing while there is none.
    static void End();

    Design(const Design&) = delete;
    Design& operator=(const Design&) = delete;

    bool IsEnding() const { return myEnding; }

    id_table& Ids() { return myIds; }
    WireList& Wires() { return myWires; }
    ObstacleList& Obstacles() { return myObstacles; }
    // The bodies whose obstacle rectangles may have changed since the obstacle list was built.
    void NoteObstacleChange(int id);
    void TakeObstacleChanges(std::vector<int>& ids);
    size_t ObstacleChangeCount() const { return myNotedIds.size(); }
    // The same notes, kept apart for the view's paint: the bodies laid out anew since it last took them.
    void TakeLayoutChanges(std::unordered_set<int>& ids);
    void NoteLayoutChange(int id) { myLayoutNoted.insert(id); }
    // While an id is held its notes are only counted (one id at a time; Hold gives back the one held
    // before, Release whether the id was noted meanwhile).
    int HoldNotes(int id);
    bool ReleaseNotes(int previous);

    // The part of type T (T::kDesignRank orders its end), made on first use.
    template <class T> T& Get()
    {
        const size_t n = partNumber<T>();
        if (n < myParts.size() && myParts[n].object)
            return *static_cast<T*>(myParts[n].object);
        return *static_cast<T*>(make(n, T::kDesignRank, &makePart<T>, &endPartObjects<T>, &destroyPart<T>));
    }
    // The part of type T, null while it was never made.
    template <class T> T* Find() const
    {
        const size_t n = partNumber<T>();
        return n < myParts.size() ? static_cast<T*>(myParts[n].object) : nullptr;
    }
    // The number of parts made.
    int PartCount() const;

private:
    Design() = default;
    ~Design();

    using Maker = void* (*)();
    using Step = void (*)(void*);
    struct Part
    {
        void* object = nullptr;
        DesignRank rank = DesignRank::Indexes;
        Step endObjects = nullptr;
        Step destroy = nullptr;
        uint64_t made = 0; // the order parts were made in
    };

    template <class T> static size_t partNumber()
    {
        static const size_t n = newPartNumber();
        return n;
    }
    template <class T> static void* makePart() { return new T; }
    template <class T> static void endPartObjects(void* p)
    {
        if constexpr (requires(T & t) { t.EndDesignObjects(); })
            static_cast<T*>(p)->EndDesignObjects();
    }
    template <class T> static void destroyPart(void* p) { delete static_cast<T*>(p); }

    static size_t newPartNumber();
    void* make(size_t n, DesignRank rank, Maker maker, Step endObjects, Step destroy);
    // The numbers of the rank's parts, newest first.
    std::vector<size_t> partsOf(DesignRank rank) const;

    static inline Design* ourCurrent = nullptr;

    id_table myIds;
    WireList myWires;
    ObstacleList myObstacles;
    std::vector<int> myNotedIds;
    std::unordered_set<int> myNoted;
    std::unordered_set<int> myLayoutNoted;
    int myHeldId = 0;
    bool myHeldNoted = false;
    std::vector<Part> myParts;
    uint64_t myPartsMade = 0;
    bool myEnding = false;
};

// A part of a design is reached through Singleton<T> when T names its rank.
template <class T>
concept DesignPart = requires { T::kDesignRank; };

} // namespace vemo
