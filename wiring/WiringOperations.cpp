#include "wiring/WiringOperations.h"

#include "cam/CAMManager.h"
#include "foundation/id_table.h"
#include "foundation/GrafUtil.h"
#include "foundation/SheetHost.h"
#include "foundation/Singleton.h"
#include "wiring/CompoundWire.h"
#include "wiring/WireMeshManager.h"
#include "wiring/WireNode.h"

#include <algorithm>
#include <list>
#include <unordered_map>
#include <unordered_set>
#include <utility>

WiringWork gWiringWork;

namespace WiringOperations {

namespace {

// The drawing context a build of the list was made in.
struct ObstacleContext
{
    vemo::SheetHost* host = nullptr;
    GrafUtil* grafUtil = nullptr;
    DPoint units, aspect;
    int displayMode = 0;
};

// What the list was last built from: a later build takes anew only what changed since, while nothing
// else did (the drawing utility, its scale, the chip display, the wires but for new ones at
// the end of the list, the list itself but for replaced runs). Kept in the design with the lists the
// builds fill.
struct ObstacleBuild
{
    static constexpr vemo::DesignRank kDesignRank = vemo::DesignRank::Indexes;
    ObstacleContext context;
    // The wires' ids in list order and the count of each one's squares when they were taken.
    std::vector<int> wireIds;
    std::vector<uint64_t> wireSquares;
    // Each wire's extent as one run, keyed by its place in the list: the wires near a place are found
    // without looking at the others. Kept with the list by every build.
    ObstacleList extents;
    // The wires whose points may have changed since the last build, by id, each once.
    std::vector<int> squareNotes;
    std::unordered_set<int> squareNoted;
    // Work lists, kept for their room.
    AvoidanceList all, rects;
    std::vector<uint64_t> orders;
    std::vector<int> changes;
};

ObstacleBuild& keptObstacleBuild()
{
    return vemo::Design::Current().Get<ObstacleBuild>();
}

// The bodies come first, in their order; the wires after them, in list order.
uint64_t wireOrder(size_t index)
{
    return vemo::kWireObstacleOrder + index;
}

void dropEmptyRects(AvoidanceList& rects)
{
    rects.erase(std::remove_if(rects.begin(), rects.end(),
                               [](const AvoidanceObject& o) { return o.rect.IsRectNull(); }),
                rects.end());
}

ObstacleContext contextOf(vemo::SheetHost* v)
{
    ObstacleContext b;
    b.host = v;
    b.grafUtil = v->GetGrafUtil();
    if (b.grafUtil) {
        b.units = b.grafUtil->GetUnitsPerPixel();
        b.aspect = b.grafUtil->AdjustForAspect(DPoint(1.0, 1.0));
    }
    b.displayMode = v->GetChipDisplayMode();
    return b;
}

bool sameContext(const ObstacleContext& a, const ObstacleContext& b)
{
    return a.host == b.host && a.grafUtil == b.grafUtil && a.units.x == b.units.x && a.units.y == b.units.y &&
           a.aspect.x == b.aspect.x && a.aspect.y == b.aspect.y && a.displayMode == b.displayMode;
}

// Whether the wires the list was built from are still the first ones of the list, in their order
// (wires are only appended or taken out, so the last of them at its place tells it).
bool wiresOnlyAppended(const vemo::SheetHost& v, const std::vector<int>& ids)
{
    const size_t n = ids.size();
    return v.wireList.size() >= n && (n == 0 || v.wireList[n - 1]->GetId() == ids[n - 1]);
}

void buildAll(vemo::SheetHost* v, const ObstacleContext& context, ObstacleBuild& build)
{
    AvoidanceList& all = build.all;
    std::vector<uint64_t>& orders = build.orders;
    all.clear();
    orders.clear();
    v->CollectBodyObstacles(all, &orders);
    orders.resize(all.size());
    // The empty rectangles go with their places.
    size_t kept = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].rect.IsRectNull())
            continue;
        all[kept] = all[i];
        orders[kept] = orders[i];
        ++kept;
    }
    all.resize(kept);
    orders.resize(kept);
    build.context = context;
    build.wireIds.clear();
    build.wireSquares.clear();
    build.squareNotes.clear();
    build.squareNoted.clear();
    AvoidanceList& extents = build.rects;
    std::vector<uint64_t> extentKeys;
    extents.clear();
    for (size_t i = 0; i < v->wireList.size(); ++i) {
        CompoundWire* w = v->wireList[i];
        const AvoidanceList& squares = w->GetSegmentRects();
        all.insert(all.end(), squares.begin(), squares.end());
        orders.resize(all.size(), wireOrder(i));
        build.wireIds.push_back(w->GetId());
        build.wireSquares.push_back(w->GetSegmentRectsCount());
        extents.push_back(AvoidanceObject{w->GetDesignRect(), w->GetId()});
        extentKeys.push_back(i);
    }
    build.extents.Assign(extents, &extentKeys);
    vemo::takeObstacleChanges(build.changes);
    v->obstacleList.get().Assign(all, &orders);
}

} // namespace

void BuildObstacleList()
{
    vemo::SheetHost* v = &vemo::sheetHost();
    ObstacleList& list = v->obstacleList;
    ObstacleBuild& lastBuild = keptObstacleBuild();
    const ObstacleContext context = contextOf(v);
    if (!v->BodiesNoteObstacleChanges() || !list.IsKeyed() || !sameContext(context, lastBuild.context) ||
        !wiresOnlyAppended(*v, lastBuild.wireIds)) {
        buildAll(v, context, lastBuild);
        return;
    }
    // The bodies that noted a change are taken anew, or go when they are no longer bodies.
    std::vector<int>& changes = lastBuild.changes;
    AvoidanceList& rects = lastBuild.rects;
    vemo::takeObstacleChanges(changes);
    for (int id : changes) {
        Drawable* d = WireMeshManager::ResolveObject(id);
        if (d && d->GetObjectType() == DRAWABLE_COMPOUNDWIRE)
            continue;
        rects.clear();
        uint64_t order = 0;
        if (d && v->CollectObstaclesOf(d, rects, order)) {
            dropEmptyRects(rects);
            list.SetRun(order, id, rects);
        } else {
            list.EraseRun(id);
        }
    }
    // The wires noted since whose squares were made again, and the new ones, in list order (the others
    // kept their points, hence their squares).
    std::vector<size_t> places;
    const size_t known = lastBuild.wireIds.size();
    for (int id : lastBuild.squareNotes) {
        Drawable* d = Drawable::GetObjectById(id);
        const int at = d && d->GetObjectType() == DRAWABLE_COMPOUNDWIRE
                           ? v->IndexOfWire(static_cast<CompoundWire*>(d))
                           : -1;
        if (at >= 0 && size_t(at) < known)
            places.push_back(size_t(at));
    }
    lastBuild.squareNotes.clear();
    lastBuild.squareNoted.clear();
    std::sort(places.begin(), places.end());
    for (size_t i = known; i < v->wireList.size(); ++i)
        places.push_back(i);
    for (size_t i : places) {
        CompoundWire* w = v->wireList[i];
        ++gWiringWork.wiresLookedAt;
        lastBuild.extents.SetRun(i, w->GetId(), AvoidanceList{AvoidanceObject{w->GetDesignRect(), w->GetId()}});
        const AvoidanceList& squares = w->GetSegmentRects();
        const uint64_t made = w->GetSegmentRectsCount();
        if (i < known) {
            if (lastBuild.wireSquares[i] == made)
                continue;
            lastBuild.wireSquares[i] = made;
        } else {
            lastBuild.wireIds.push_back(w->GetId());
            lastBuild.wireSquares.push_back(made);
        }
        list.SetRun(wireOrder(i), w->GetId(), squares);
    }
}

} // namespace WiringOperations

void NoteWireSquaresChanged(const Drawable* w)
{
    vemo::Design* d = vemo::Design::IfExists();
    auto* build = d && w ? d->Find<WiringOperations::ObstacleBuild>() : nullptr;
    if (build && build->squareNoted.insert(w->GetId()).second)
        build->squareNotes.push_back(w->GetId());
}

namespace WiringOperations {

void RefreshWireObstacles(CompoundWire* wire)
{
    // A wire that had no squares when the list was built has no place in it yet.
    if (!vemo::sheetHost().obstacleList.get().ReplaceRun(wire->GetId(), wire->GetSegmentRects()))
        BuildObstacleList();
}

Drawable* FirstBodyObstacle(const DRect& near, const std::function<bool(Drawable* body, const DRect& rect)>& meets)
{
    // The runs near the place, in list order.
    const ObstacleList& list = vemo::sheetHost().obstacleList;
    static thread_local std::vector<int> runs;
    list.RunsNear(near, runs);
    std::sort(runs.begin(), runs.end());
    for (int run : runs)
        for (const AvoidanceObject& o : list.RunAt(size_t(run)).entries) {
            Drawable* d = Drawable::GetObjectById(o.id);
            if (d && d->GetObjectType() != DRAWABLE_COMPOUNDWIRE && meets(d, o.rect))
                return d;
        }
    return nullptr;
}

void RerouteWiresOf(Drawable* drawable)
{
    vemo::SheetHost* v = &vemo::sheetHost();
    BuildObstacleList();
    // Each reroute changes its own wire only: the list is kept as each rebuild would leave it.
    std::vector<CompoundWire*> remembered;
    for (CompoundWire* w : std::vector<CompoundWire*>(v->wireList)) {
        if (v->IndexOfWire(w) < 0)
            continue;
        if (drawable && w->GetSideContactOwner(0) != static_cast<void*>(drawable) &&
            w->GetSideContactOwner(1) != static_cast<void*>(drawable))
            continue;
        if (w->ValidateRoute())
            continue;
        w->Draw(false, true);
        if (drawable)
            w->Reroute();
        else
            w->Draw(true, true);
        RefreshWireObstacles(w);
        remembered.push_back(w);
    }
    if (drawable)
        for (CompoundWire* w : remembered)
            if (v->IndexOfWire(w) >= 0)
                w->Draw(false, true);
}

namespace {

bool meets(const DRect& a, const DRect& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// The wire's extent with room for the squares around its points.
DRect reachOf(const CompoundWire* wire)
{
    constexpr double kReach = 1.0;
    const DRect r = wire->GetDesignRect();
    return DRect(r.left - kReach, r.top - kReach, r.right + kReach, r.bottom + kReach);
}

bool samePoints(const std::vector<DPoint>& a, const std::vector<DPoint>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const DPoint& p, const DPoint& q) { return p.x == q.x && p.y == q.y; });
}

// A new wire's squares may block the runs of the wires near it that do not pass over another chip's
// objects (those of its chip, and nets driven from outside the chips): each is checked as the next
// checked drawing would check it and routed again when it fails, until none moves (what moved is near
// too). A wire whose route failed would come back the same and is left as it is.
void rerouteWiresBlockedBy(CompoundWire* wire)
{
    vemo::SheetHost* v = &vemo::sheetHost();
    Drawable* owner = wire->GetOwner();
    std::vector<DRect> near{reachOf(wire)};
    auto isNear = [&near](const CompoundWire* w) {
        const DRect r = w->GetDesignRect();
        return std::any_of(near.begin(), near.end(), [&r](const DRect& n) { return meets(r, n); });
    };
    // The wires' extents as the last build of the obstacle list left them (kept up below as wires move):
    // the wires near a place are those the extents find there, taken in list order.
    ObstacleBuild& build = keptObstacleBuild();
    const bool indexed = build.wireIds.size() == v->wireList.size() && wiresOnlyAppended(*v, build.wireIds);
    std::vector<int> runs;
    std::vector<size_t> pending;
    std::vector<CompoundWire*> wires;
    auto addNear = [&](const DRect& n, size_t after) {
        build.extents.RunsNear(n, runs);
        for (int run : runs) {
            const ObstacleList::Run& r = build.extents.RunAt(size_t(run));
            Drawable* d = r.entries.empty() ? nullptr : Drawable::GetObjectById(r.id);
            const int at = d && d->GetObjectType() == DRAWABLE_COMPOUNDWIRE
                               ? v->IndexOfWire(static_cast<CompoundWire*>(d))
                               : -1;
            if (at >= 0 && size_t(at) < wires.size() && wires[size_t(at)] == d &&
                (after == SIZE_MAX || size_t(at) > after))
                pending.push_back(size_t(at));
        }
        std::sort(pending.begin(), pending.end(), std::greater<>());
        pending.erase(std::unique(pending.begin(), pending.end()), pending.end());
    };
    constexpr int kRounds = 3;
    for (int round = 0; round < kRounds; ++round) {
        bool moved = false;
        wires = v->wireList;
        pending.clear();
        if (indexed)
            for (const DRect& n : std::vector<DRect>(near))
                addNear(n, SIZE_MAX);
        // Without the extents every wire is looked at; with them the near ones, the last of pending first.
        size_t next = 0;
        auto take = [&](size_t& i) {
            if (!indexed) {
                i = next++;
                return i < wires.size();
            }
            if (pending.empty())
                return false;
            i = pending.back();
            pending.pop_back();
            return i < wires.size();
        };
        for (size_t i = 0; take(i);) {
            CompoundWire* w = wires[i];
            ++gWiringWork.wiresLookedAt;
            if (w == wire || !w->IsRouteValid() || !isNear(w))
                continue;
            if (w->GetOwner() != owner && !w->IsDriverOutsideChip())
                continue;
            if (w->ValidateRoute())
                continue;
            const std::vector<DPoint> before = std::as_const(*w).Points();
            w->Invalidate();
            w->Reroute();
            w->Invalidate();
            RefreshWireObstacles(w);
            if (indexed)
                build.extents.SetRun(i, w->GetId(),
                                     AvoidanceList{AvoidanceObject{w->GetDesignRect(), w->GetId()}});
            if (!samePoints(before, std::as_const(*w).Points())) {
                moved = true;
                near.push_back(reachOf(w));
                if (indexed)
                    addNear(near.back(), i);
            }
        }
        if (!moved)
            break;
    }
}

} // namespace

void RouteNewWire(CompoundWire* wire)
{
    // The route avoids what the sheet holds now: bodies placed since the list was last made count.
    BuildObstacleList();
    wire->Draw(true, false);
    BuildObstacleList();
    rerouteWiresBlockedBy(wire);
}

void DeleteWire(CompoundWire* wire)
{
    if (!wire)
        return;
    vemo::SheetHost* v = &vemo::sheetHost();
    const int mesh = wire->GetMeshId();
    v->RemoveWire(wire);
    wire->Invalidate();
    delete wire;
    WireMeshManager* mm = Singleton<WireMeshManager>::Instance();
    if (mm->IsValidMesh(mesh))
        mm->PlaceMeshLabel(mesh, true);
}

void DeleteWireNode(WireNode* node)
{
    if (!node)
        return;
    if (node->GetWireCount() == 2) {
        // A stand-in wire attached to the node lets the two real ones be joined.
        CompoundWire temp(node->GetGrafUtil(), "", nullptr);
        node->AttachWire(&temp, -2);
        CompoundWire::DissolveNode(&temp, node);
        node->DetachWire(&temp);
    }
    node->Draw();
    Singleton<WireNodeManager>::Instance()->DeleteNode(node);
}

void RemoveUnneededWireNodes(bool includeDragged)
{
    bool any = false;
    for (bool again = true; again;) {
        again = false;
        for (WireNode* n : std::list<WireNode*>(Singleton<WireNodeManager>::Instance()->GetNodes())) {
            if (!Singleton<WireNodeManager>::Instance()->HoldsNode(n))
                continue;
            if (n->GetContactType() != 30 || n->GetWireCount() >= 3)
                continue;
            if (n->IsBeingDragged() && !includeDragged)
                continue;
            DeleteWireNode(n);
            any = true;
            again = true;
            break;
        }
    }
    if (any && !includeDragged)
        DeleteDanglingWires();
}

void DeleteDanglingWires()
{
    vemo::SheetHost* v = &vemo::sheetHost();
    for (bool changed = true; changed;) {
        changed = false;
        // A wire leaves the list here only by its deletion: the one still registered under its id is
        // still in the list.
        std::vector<std::pair<CompoundWire*, int>> wires;
        for (CompoundWire* w : v->wireList)
            wires.emplace_back(w, w->GetId());
        for (const auto& [w, id] : wires) {
            if (Drawable::GetObjectById(id) != w)
                continue;
            if (!w->GetSideContact(0) || !w->GetSideContact(1)) {
                DeleteWire(w);
                changed = true;
            }
        }
        if (!changed)
            break;
        // nodes left with fewer than three wires go too, without recursing back here
        bool removed = false;
        for (bool again = true; again;) {
            again = false;
            for (WireNode* n : std::list<WireNode*>(Singleton<WireNodeManager>::Instance()->GetNodes())) {
                if (n->GetWireCount() >= 3 || n->IsBeingDragged())
                    continue;
                DeleteWireNode(n);
                again = removed = true;
                break;
            }
        }
        changed = removed;
    }
}

namespace {

int gAttachmentBatch = 0;
bool gAttachmentPending = false;

} // namespace

void AttachWiresToEnds()
{
    if (gAttachmentBatch > 0) {
        gAttachmentPending = true;
        return;
    }
    const std::vector<CompoundWire*> wires = vemo::sheetHost().wireList;
    for (CompoundWire* w : wires)
        w->AttachToEndContacts();
}

void AttachWiresToContacts(const std::vector<const Drawable*>& contacts)
{
    if (gAttachmentBatch > 0) {
        gAttachmentPending = true;
        return;
    }
    // An end is looked up as the wire knows it (an id of an earlier copy of the contact resolves to it).
    auto isOne = [&contacts](const Drawable* d) {
        return d && std::find(contacts.begin(), contacts.end(), d) != contacts.end();
    };
    const std::vector<CompoundWire*> wires = vemo::sheetHost().wireList;
    for (CompoundWire* w : wires)
        if (isOne(w->GetSideObject(0)) || isOne(w->GetSideObject(1)))
            w->AttachToEndContacts();
}

EndAttachmentBatch::EndAttachmentBatch()
{
    ++gAttachmentBatch;
}

EndAttachmentBatch::~EndAttachmentBatch()
{
    if (--gAttachmentBatch == 0 && std::exchange(gAttachmentPending, false))
        AttachWiresToEnds();
}

} // namespace WiringOperations

bool IsInObjectArray(const std::vector<Drawable*>& objects, const Drawable* object)
{
    return std::find(objects.begin(), objects.end(), object) != objects.end();
}

namespace {

// The wires with both ends attached at each object, in list order, of each list walked in a scope (a
// run's walks go over its own list and the view's); kept in the design. A list's index outlives the
// scope: the next scope that walks the list brings it up to date with the wires appended since and the
// wires whose ends changed, and builds it anew only when the list lost or reordered wires or an id may
// lead elsewhere than before.
struct WalkIndex
{
    static constexpr vemo::DesignRank kDesignRank = vemo::DesignRank::Indexes;
    int depth = 0;
    uint64_t scopes = 0;
    struct List
    {
        // The state of the list indexed (its change count, which no other state of any list has), the
        // list, and the number of the scope that last brought the index up to date.
        uint64_t state = 0;
        const vemo::WireList* list = nullptr;
        uint64_t scope = 0;
        // The wires indexed (the list's length at the state), the id table's binding changes then, and
        // the notes of changed ends taken into the index (the count of all notes made so far).
        size_t count = 0;
        uint64_t bindings = 0;
        uint64_t notesTaken = 0;
        // The id table's count of objects destroyed then.
        uint64_t gone = 0;
        // With each wire its id: a wire destroyed meanwhile is passed over.
        std::unordered_map<const Drawable*, std::vector<std::pair<CompoundWire*, int>>> wiresAt;
        // The objects each wire is found at, and the wires of the list with an end that leads nowhere.
        std::unordered_map<const Drawable*, std::pair<const Drawable*, const Drawable*>> keysOf;
        std::vector<std::pair<CompoundWire*, int>> loose;
    };
    // The last states indexed, the latest last.
    std::vector<List> lists;
    static constexpr size_t kKeptLists = 4;
    // The wires whose ends changed, noted while some index is kept; the first is note number notesBase.
    std::vector<std::pair<const Drawable*, int>> endNotes;
    uint64_t notesBase = 0;
    static constexpr size_t kMostNotes = 1 << 16;
    // The CAMs by owner id, and the CAM manager's change count when they were indexed (0: not yet).
    std::unordered_map<int, std::vector<CAMg*>> camsByOwner;
    uint64_t camChanges = 0;
};

WalkIndex& walkIndex()
{
    return vemo::Design::Current().Get<WalkIndex>();
}

uint64_t bindingChanges()
{
    const id_table* t = id_table::IfExists();
    return t ? t->GetBindingChanges() : 0;
}

// The wire takes its place in the index at its ends, after the wires before it in the list.
void indexWire(WalkIndex::List& made, const vemo::WireList& wires, CompoundWire* w, bool atEnd)
{
    ++gWiringWork.wiresIndexed;
    Drawable* a = w ? w->GetSideObject(0) : nullptr;
    Drawable* b = w ? w->GetSideObject(1) : nullptr;
    if (!a || !b) {
        if (w && (w->GetSideId(0) != 0 || w->GetSideId(1) != 0))
            made.loose.emplace_back(w, w->GetId());
        return;
    }
    made.keysOf[w] = {a, b};
    const int place = atEnd ? -1 : wires.IndexOf(w);
    auto add = [&](const Drawable* at) {
        auto& v = made.wiresAt[at];
        auto it = v.end();
        if (!atEnd)
            it = std::find_if(v.begin(), v.end(),
                              [&](const std::pair<CompoundWire*, int>& e) { return wires.IndexOf(e.first) > place; });
        v.emplace(it, w, w->GetId());
    };
    add(a);
    if (b != a)
        add(b);
}

void unindexWire(WalkIndex::List& made, const CompoundWire* w)
{
    const auto keys = made.keysOf.find(w);
    if (keys == made.keysOf.end())
        return;
    for (const Drawable* at : {keys->second.first, keys->second.second}) {
        auto it = made.wiresAt.find(at);
        if (it == made.wiresAt.end())
            continue;
        auto& v = it->second;
        v.erase(std::remove_if(v.begin(), v.end(),
                               [w](const std::pair<CompoundWire*, int>& e) { return e.first == w; }),
                v.end());
        if (v.empty())
            made.wiresAt.erase(it);
    }
    made.keysOf.erase(keys);
}

void buildIndex(WalkIndex& index, WalkIndex::List& made, const vemo::WireList& wires)
{
    made.wiresAt.clear();
    made.keysOf.clear();
    made.loose.clear();
    for (CompoundWire* w : wires)
        indexWire(made, wires, w, true);
    made.count = wires.size();
    made.bindings = bindingChanges();
    const id_table* ids = id_table::IfExists();
    made.gone = ids ? ids->GoneCount() : 0;
    made.notesTaken = index.notesBase + index.endNotes.size();
}

// Brings a kept index up to the list as it stands: false when it has to be built anew.
bool updateIndex(WalkIndex& index, WalkIndex::List& made, const vemo::WireList& wires)
{
    if (made.list != &wires || !wires.OnlyAppendedSince(made.state) || made.bindings != bindingChanges() ||
        made.notesTaken < index.notesBase || wires.size() < made.count)
        return false;
    // An object destroyed since that the index knows (a wire or an end) leaves it stale.
    const id_table* ids = id_table::IfExists();
    static thread_local std::vector<const Drawable*> gone;
    if (!ids || !ids->GoneSince(made.gone, gone))
        return false;
    for (const Drawable* d : gone)
        if (made.wiresAt.count(d) || made.keysOf.count(d))
            return false;
    made.gone = ids->GoneCount();
    const size_t before = made.count;
    std::vector<std::pair<CompoundWire*, int>> loose;
    loose.swap(made.loose);
    for (size_t i = before; i < wires.size(); ++i)
        indexWire(made, wires, wires[i], true);
    made.count = wires.size();
    // The wires that were in the list before and whose ends changed since, and those that led nowhere.
    std::vector<CompoundWire*> again;
    for (size_t k = size_t(made.notesTaken - index.notesBase); k < index.endNotes.size(); ++k) {
        const auto& [object, id] = index.endNotes[k];
        Drawable* d = Drawable::GetObjectById(id);
        if (d != object || d->GetObjectType() != DRAWABLE_COMPOUNDWIRE)
            continue;
        auto* w = static_cast<CompoundWire*>(d);
        const int place = wires.IndexOf(w);
        if (place >= 0 && size_t(place) < before && std::find(again.begin(), again.end(), w) == again.end())
            again.push_back(w);
    }
    for (const auto& [w, id] : loose) {
        if (Drawable::GetObjectById(id) != w)
            continue;
        const int place = wires.IndexOf(w);
        if (place < 0 || size_t(place) >= before)
            continue;
        if (std::find(again.begin(), again.end(), w) == again.end())
            again.push_back(w);
    }
    for (CompoundWire* w : again) {
        unindexWire(made, w);
        indexWire(made, wires, w, false);
    }
    made.notesTaken = index.notesBase + index.endNotes.size();
    return true;
}

// The notes every kept index has taken are let go.
void dropTakenNotes(WalkIndex& index)
{
    uint64_t least = index.notesBase + index.endNotes.size();
    for (const WalkIndex::List& l : index.lists)
        least = std::min(least, std::max(l.notesTaken, index.notesBase));
    index.endNotes.erase(index.endNotes.begin(), index.endNotes.begin() + long(least - index.notesBase));
    index.notesBase = least;
}

} // namespace

void NoteWireEndsChanged(const Drawable* w)
{
    vemo::Design* d = vemo::Design::IfExists();
    WalkIndex* index = d ? d->Find<WalkIndex>() : nullptr;
    if (!index || index->lists.empty() || !w)
        return;
    if (index->endNotes.size() >= WalkIndex::kMostNotes) {
        // Too many to take one by one: the indexes are built anew.
        index->notesBase += index->endNotes.size();
        index->endNotes.clear();
        index->lists.clear();
        return;
    }
    index->endNotes.emplace_back(w, w->GetId());
}

ConnectionWalkScope::ConnectionWalkScope()
{
    WalkIndex& index = walkIndex();
    if (index.depth++ == 0)
        ++index.scopes;
}

uint64_t ConnectionWalkScope::Current()
{
    const vemo::Design* d = vemo::Design::IfExists();
    const WalkIndex* index = d ? d->Find<WalkIndex>() : nullptr;
    return index && index->depth > 0 ? index->scopes : 0;
}

ConnectionWalkScope::~ConnectionWalkScope()
{
    // A scope that outlives its design has no index left.
    vemo::Design* d = vemo::Design::IfExists();
    WalkIndex* index = d ? d->Find<WalkIndex>() : nullptr;
    if (index && --index->depth == 0) {
        index->camChanges = 0;
        index->camsByOwner.clear();
    }
}

const std::vector<CAMg*>* ConnectionWalkScope::CamsOwnedBy(int ownerId)
{
    WalkIndex& index = walkIndex();
    if (index.depth == 0)
        return nullptr;
    const CAMManager& cams = *Singleton<CAMManager>::Instance();
    // The manager's count starts at 0 and goes up with every change: 0 here means not yet indexed.
    if (index.camChanges != cams.GetChangeCount() + 1) {
        index.camChanges = cams.GetChangeCount() + 1;
        index.camsByOwner.clear();
        for (auto it = cams.Begin(); it != cams.End(); ++it)
            if ((*it)->GetOwnerId() != 0)
                index.camsByOwner[(*it)->GetOwnerId()].push_back(*it);
    }
    auto it = index.camsByOwner.find(ownerId);
    return it == index.camsByOwner.end() ? nullptr : &it->second;
}

int CollectConnectedObjects(Drawable* start, const vemo::WireList& wires, std::vector<Drawable*>& objects)
{
    if (!start)
        return 0;
    // The wires at start, the last of the list first.
    std::vector<CompoundWire*> found;
    WalkIndex& index = walkIndex();
    if (index.depth > 0) {
        const uint64_t state = wires.GetChangeCount();
        // In a scope, an index made at the list's state is taken as it is (nothing changes meanwhile); an
        // index kept from before, or of an earlier state of the list, is brought up to date first.
        auto kept = std::find_if(index.lists.begin(), index.lists.end(), [&](const WalkIndex::List& l) {
            return l.state == state && l.list == &wires && l.scope == index.scopes;
        });
        if (kept == index.lists.end()) {
            kept = std::find_if(index.lists.begin(), index.lists.end(),
                                [&](const WalkIndex::List& l) { return l.list == &wires; });
            if (kept == index.lists.end()) {
                if (index.lists.size() >= WalkIndex::kKeptLists)
                    index.lists.erase(index.lists.begin());
                kept = index.lists.emplace(index.lists.end());
                kept->list = &wires;
                buildIndex(index, *kept, wires);
            } else if (!updateIndex(index, *kept, wires)) {
                buildIndex(index, *kept, wires);
            }
            kept->state = state;
            kept->scope = index.scopes;
            dropTakenNotes(index);
        }
        const auto& wiresAt = kept->wiresAt;
        if (auto it = wiresAt.find(start); it != wiresAt.end())
            for (auto at = it->second.rbegin(); at != it->second.rend(); ++at)
                if (Drawable::GetObjectById(at->second) == at->first)
                    found.push_back(at->first);
    } else {
        for (CompoundWire* w : wires) {
            if (!w)
                continue;
            Drawable* a = w->GetSideObject(0);
            Drawable* b = w->GetSideObject(1);
            if (!a || !b)
                continue;
            if (a == start || b == start)
                found.insert(found.begin(), w);
        }
    }
    int count = 0;
    for (CompoundWire* w : found) {
        Drawable* a = w->GetSideObject(0);
        Drawable* other = a == start ? w->GetSideObject(1) : a;
        if (!other || IsInObjectArray(objects, other))
            continue;
        objects.push_back(other);
        count += 1 + CollectConnectedObjects(other, wires, objects);
    }
    return count;
}
