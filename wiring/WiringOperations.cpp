#include "wiring/WiringOperations.h"

#include "foundation/SheetHost.h"
#include "foundation/Singleton.h"
#include "wiring/CompoundWire.h"
#include "wiring/WireMeshManager.h"
#include "wiring/WireNode.h"

#include <algorithm>
#include <list>

namespace WiringOperations {

void BuildObstacleList()
{
    vemo::SheetHost* v = &vemo::sheetHost();
    v->obstacleList.clear();
    AvoidanceList bodies;
    v->CollectBodyObstacles(bodies);
    for (const AvoidanceObject& o : bodies) {
        const DRect& r = o.rect;
        if (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0)
            continue;
        v->obstacleList.push_back(o);
    }
    for (CompoundWire* w : std::vector<CompoundWire*>(v->wireList)) {
        const AvoidanceList& squares = w->GetSegmentRects();
        v->obstacleList.insert(v->obstacleList.end(), squares.begin(), squares.end());
    }
}

void RefreshWireObstacles(CompoundWire* wire)
{
    // A wire that had no squares when the list was built has no place in it yet.
    if (!vemo::sheetHost().obstacleList.ReplaceRun(wire->GetId(), wire->GetSegmentRects()))
        BuildObstacleList();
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
        for (CompoundWire* w : std::vector<CompoundWire*>(v->wireList)) {
            if (v->IndexOfWire(w) < 0)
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

} // namespace WiringOperations

bool IsInObjectArray(const std::vector<Drawable*>& objects, const Drawable* object)
{
    return std::find(objects.begin(), objects.end(), object) != objects.end();
}

int CollectConnectedObjects(Drawable* start, const std::vector<CompoundWire*>& wires,
                            std::vector<Drawable*>& objects)
{
    if (!start)
        return 0;
    std::vector<CompoundWire*> found;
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
