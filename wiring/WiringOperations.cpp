#include "wiring/WiringOperations.h"

#include "cam/CAMManager.h"
#include "foundation/GrafUtil.h"
#include "foundation/SheetHost.h"
#include "foundation/Singleton.h"
#include "wiring/CompoundWire.h"
#include "wiring/WireMeshManager.h"
#include "wiring/WireNode.h"

#include <algorithm>
#include <list>
#include <unordered_map>
#include <utility>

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
    for (size_t i = 0; i < v->wireList.size(); ++i) {
        CompoundWire* w = v->wireList[i];
        const AvoidanceList& squares = w->GetSegmentRects();
        all.insert(all.end(), squares.begin(), squares.end());
        orders.resize(all.size(), wireOrder(i));
        build.wireIds.push_back(w->GetId());
        build.wireSquares.push_back(w->GetSegmentRectsCount());
    }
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
    // The wires whose squares were made again since, and the new ones.
    for (size_t i = 0; i < v->wireList.size(); ++i) {
        CompoundWire* w = v->wireList[i];
        const AvoidanceList& squares = w->GetSegmentRects();
        const uint64_t made = w->GetSegmentRectsCount();
        if (i < lastBuild.wireIds.size()) {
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
    constexpr int kRounds = 3;
    for (int round = 0; round < kRounds; ++round) {
        bool moved = false;
        for (CompoundWire* w : std::vector<CompoundWire*>(v->wireList)) {
            if (w == wire || !w->IsRouteValid() || !isNear(w))
                continue;
            if (w->GetOwner() != owner && !w->IsDriverOutsideChip())
                continue;
            if (w->ValidateRoute())
                continue;
            const std::vector<DPoint> before = w->Points();
            w->Invalidate();
            w->Reroute();
            w->Invalidate();
            RefreshWireObstacles(w);
            if (!samePoints(before, w->Points())) {
                moved = true;
                near.push_back(reachOf(w));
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
// run's walks go over its own list and the view's); kept in the design.
struct WalkIndex
{
    static constexpr vemo::DesignRank kDesignRank = vemo::DesignRank::Indexes;
    int depth = 0;
    uint64_t scopes = 0;
    struct List
    {
        // The state of the list indexed (its change count, which no other state of any list has).
        uint64_t state = 0;
        // With each wire its id: a wire destroyed meanwhile is passed over.
        std::unordered_map<const Drawable*, std::vector<std::pair<CompoundWire*, int>>> wiresAt;
    };
    // The last states indexed, the latest last.
    std::vector<List> lists;
    static constexpr size_t kKeptLists = 4;
    // The CAMs by owner id, and the CAM manager's change count when they were indexed (0: not yet).
    std::unordered_map<int, std::vector<CAMg*>> camsByOwner;
    uint64_t camChanges = 0;
};

WalkIndex& walkIndex()
{
    return vemo::Design::Current().Get<WalkIndex>();
}

} // namespace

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
        index->lists.clear();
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
        auto kept = std::find_if(index.lists.begin(), index.lists.end(),
                                 [state](const WalkIndex::List& l) { return l.state == state; });
        if (kept == index.lists.end()) {
            if (index.lists.size() >= WalkIndex::kKeptLists)
                index.lists.erase(index.lists.begin());
            WalkIndex::List& made = index.lists.emplace_back();
            made.state = state;
            for (CompoundWire* w : wires) {
                Drawable* a = w ? w->GetSideObject(0) : nullptr;
                Drawable* b = w ? w->GetSideObject(1) : nullptr;
                if (!a || !b)
                    continue;
                made.wiresAt[a].emplace_back(w, w->GetId());
                if (b != a)
                    made.wiresAt[b].emplace_back(w, w->GetId());
            }
            kept = index.lists.end() - 1;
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
