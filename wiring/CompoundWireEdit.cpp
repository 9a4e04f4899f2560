// Editing of routed wires: segment and end drags, joining two wires through a node and splitting them
// again, placing a node on a wire.
#include "foundation/GrafUtil.h"
#include "foundation/Singleton.h"
#include "foundation/core/NameNumber.h"
#include "wiring/CompoundWire.h"
#include "wiring/WireMeshManager.h"
#include "wiring/WireNode.h"
#include "wiring/WireRouter.h"
#include "wiring/WiringOperations.h"

#include <algorithm>
#include <cmath>

using vemo::wiring::isFull;
using vemo::wiring::unitsPerPixel;

namespace {

using vemo::wiring::meshes;
using vemo::wiring::SuspendUpdates;

// Alignment goes through CoordinatesAligned rather than ==. A zero-length segment passes both
// sameX and sameY, so code that needs a real orientation must test one and exclude the other.
bool sameX(const DPoint& a, const DPoint& b)
{
    return CoordinatesAligned(a.x, b.x, 0, 0);
}
bool sameY(const DPoint& a, const DPoint& b)
{
    return CoordinatesAligned(a.y, b.y, 1, 0);
}

// Ends that are neither wire nodes nor contacts are left alone. A node is handed the wire pointer,
// a contact the wire's id.
void attachEnd(Drawable* d, CompoundWire* w)
{
    if (!d)
        return;
    if (d->GetObjectType() == DRAWABLE_WIRENODE)
        static_cast<WireNode*>(d)->AttachWire(w, -1);
    else if (d->GetObjectType() == DRAWABLE_CONTACT)
        static_cast<Contact*>(d)->AttachWireNode(w->GetId());
}

// Run this while the wire still exists, because its id or pointer is needed to undo attachEnd.
void detachEnd(Drawable* d, CompoundWire* w)
{
    if (!d)
        return;
    if (d->GetObjectType() == DRAWABLE_WIRENODE)
        static_cast<WireNode*>(d)->DetachWire(w);
    else if (d->GetObjectType() == DRAWABLE_CONTACT)
        static_cast<Contact*>(d)->DetachWireNode(w->GetId());
}

} // namespace

// ---- joining and splitting at a node

void CompoundWire::SaveJoinedAttributes(CompoundWire* other, bool nodeAtStart)
{
    // The color is held as an int so that -1 can stand for "nothing saved".
    m_SavedColor = int(other->GetColor());
    m_SavedJoinedRouteMethod = other->GetRouteMethod();
    m_NodeAtStart = nodeAtStart ? 1 : 0;
}

// Puts back the color and route method of the wire that DissolveNode absorbed. SplitAtNode calls
// it after copying this wire's attributes to the new part, so whichever half was absorbed is
// overwritten and the other keeps the survivor's look.
void CompoundWire::RestoreJoinedAttributes(CompoundWire* part)
{
    // Both fields at -1 mean no join was recorded, so splitting an ordinary wire leaves its
    // attributes untouched.
    if (m_SavedColor == -1 && m_SavedJoinedRouteMethod == -1)
        return;
    // The new part holds the points from the start up to the node. If the node was at the
    // survivor's start, the absorbed points were put in front, so the new part is the absorbed
    // half; otherwise it is this wire.
    CompoundWire* target = m_NodeAtStart == 1 ? part : this;
    if (m_SavedColor != -1)
        target->SetColorAndRedrawEnds(COLORREF(m_SavedColor));
    if (m_SavedJoinedRouteMethod != -1)
        target->SetRouteMethod(m_SavedJoinedRouteMethod);
    // Clearing the record keeps a second split from applying the same attributes again.
    m_SavedColor = -1;
    m_SavedJoinedRouteMethod = -1;
    m_NodeAtStart = -1;
}

// Joins the first two wires at the node, other than keep, into one and returns the survivor. The
// other wire is deleted, so pointers to it must not be used afterwards. Null comes back before
// anything is changed: for a null node, fewer than two other wires, or an absorbed wire with no
// object at its far end.
CompoundWire* CompoundWire::DissolveNode(CompoundWire* keep, WireNode* node)
{
    if (!node)
        return nullptr;
    CompoundWire* w1 = nullptr;
    CompoundWire* w2 = nullptr;
    for (const WireInfo& wi : node->GetWireList()) {
        if (!wi.wire || wi.wire == keep)
            continue;
        if (!w1)
            w1 = wi.wire;
        else if (!w2)
            w2 = wi.wire;
    }
    if (!w1 || !w2)
        return nullptr;
    // w2 is the wire that gets deleted, so a merged wire found in that slot is moved to the
    // surviving one.
    if (w2->m_Merged)
        std::swap(w1, w2);
    // An end is identified by comparing the start's side id with the node's; if it differs, the
    // node is taken to be at the end.
    const bool atW1Start = w1->m_SideIds[0] == node->GetId();
    const bool atW2Start = w2->m_SideIds[0] == node->GetId();
    const int w2FarSide = atW2Start ? 1 : 0;
    Drawable* far = w2->GetSideObject(w2FarSide);
    if (!far)
        return nullptr;
    w1->Draw(false, true);
    w2->Draw(false, true);
    // Has to happen while w2 still exists, since its color and route method are read here.
    w1->SaveJoinedAttributes(w2, atW1Start);

    NoteWireSquaresChanged(w1);
    // p1 refers to the survivor's own points and is edited in place, while p2 is a copy, so w2
    // keeps its route until it is deleted.
    std::vector<DPoint>& p1 = w1->m_Points;
    std::vector<DPoint> p2 = w2->m_Points;
    // Example with the node N at the end of w1 and the start of w2: A a e N loses N, and N f b B
    // loses N and f, which gives A a e b B. The survivor's point next to the node stays as the
    // link.
    if (!p1.empty()) {
        if (atW1Start)
            p1.erase(p1.begin());
        else
            p1.pop_back();
    }
    // the node's point and the escape point next to it
    for (int k = 0; k < 2 && !p2.empty(); ++k) {
        if (atW2Start)
            p2.erase(p2.begin());
        else
            p2.pop_back();
    }
    detachEnd(far, w2);
    // p2 in order from the node side to the far end
    if (!atW2Start)
        std::reverse(p2.begin(), p2.end());
    // Here p2 runs from the node outwards. In front of a wire that started at the node it must run
    // the other way, from the far end to the node.
    if (atW1Start) {
        std::reverse(p2.begin(), p2.end());
        p1.insert(p1.begin(), p2.begin(), p2.end());
    } else {
        p1.insert(p1.end(), p2.begin(), p2.end());
    }
    // The far object's attach code moves to the end of w1 that used to sit at the node, so the
    // joined wire meets that object as w2 did.
    const int farCode = w2FarSide == 0 ? w2->m_StartAttachCode : w2->m_EndAttachCode;
    if (atW1Start)
        w1->m_StartAttachCode = farCode;
    else
        w1->m_EndAttachCode = farCode;
    attachEnd(far, w1);
    // The node loses the survivor but is not deleted: callers keep it and pass it to SplitAtNode
    // later.
    node->DetachWire(w1);
    w1->setSideId(atW1Start ? 0 : 1, far->GetId());
    w1->Draw(false, true);

    {
        SuspendUpdates s;
        vemo::sheetHost().RemoveWire(w2);
        delete w2;
    }
    w1->NormalizePolyline(true);
    // Marks the wire as a join result for the swap in a later DissolveNode; SplitAtNode clears the
    // mark on both parts.
    w1->m_Merged = true;
    w1->UpdateExtremes();
    return w1;
}

// Cuts w at the node. The new wire takes the start side up to the node and is returned, while w
// keeps its id and its far end. The new wire is entered in the sheet's wire list here, so callers
// may ignore the result.
CompoundWire* CompoundWire::SplitAtNode(CompoundWire* w, WireNode* node)
{
    if (!w || !node)
        return nullptr;
    NoteWireSquaresChanged(w);
    auto* r = new CompoundWire(w->m_GrafUtil, "Split Wire", w->m_Obstacles);
    Drawable* start = w->GetSideObject(0);
    // The start object must let go of w before side 0 is overwritten with the node's id.
    detachEnd(start, w);
    r->setSideId(0, w->m_SideIds[0]);
    r->setSideId(1, node->GetId());
    r->m_ConnectionCount = 2;
    w->setSideId(0, node->GetId());

    r->SetColorAndRedrawEnds(w->GetColor());
    // During a straight fallback m_RouteMethod is a temporary value, so the new part takes the
    // remembered one.
    r->SetRouteMethod(w->m_StraightFallback ? w->m_SavedRouteMethod : w->m_RouteMethod);
    r->SetOwner(w->GetOwner());
    r->m_OwnerChipId = w->m_OwnerChipId;
    r->m_MeshId = w->m_MeshId;
    // The two parts keep the route's points, and with them whether it was found.
    r->m_RouteValid = w->m_RouteValid;
    node->SetMeshId(w->m_MeshId);
    r->m_StartAttachCode = w->m_StartAttachCode;
    attachEnd(start, r);
    if (w->m_MeshId != -1 && meshes()->IsValidMesh(w->m_MeshId))
        meshes()->AddToMesh(r->GetId(), w->m_MeshId);
    // Comes after the new part has taken w's color and method, because this call may change those
    // of w.
    w->RestoreJoinedAttributes(r);

    const DPoint nodeLoc = node->GetLocation();
    DPoint last;
    bool moved = false;
    // Points move from the front of w to the back of r until the node is reached, either at a
    // moved point or on the segment that follows it. With points (0,0) (1,0) (5,0) (6,0), the node
    // at (3,0) and a tolerance below 2, r gets the first two and w keeps the rest. The loop
    // condition leaves w at least one point.
    while (w->m_Points.size() >= 2) {
        last = w->m_Points.front();
        w->m_Points.erase(w->m_Points.begin());
        r->m_Points.push_back(last);
        moved = true;
        if (PointsCoincide(last, nodeLoc))
            break;
        if (!w->m_Points.empty() &&
            DistanceToSegment(last, w->m_Points.front(), nodeLoc, 1.0) < w->m_HitTolerance)
            break;
    }
    int code = -1;
    // A node on a route point gets -1. Otherwise the code depends on where w continues: 2 or 4 for
    // smaller or larger y on a vertical segment, 1 or 3 for smaller or larger x. With the node at
    // (3,0) and the next point (5,0), the code is 3.
    if (!(moved && PointsCoincide(last, nodeLoc)) && !w->m_Points.empty()) {
        const DPoint next = w->m_Points.front();
        if (moved && sameX(last, next))
            code = next.y < nodeLoc.y ? 2 : 4;
        else
            code = next.x < nodeLoc.x ? 1 : 3;
    }
    node->AttachWire(r, code);
    r->m_EndAttachCode = code;
    // The node is asked for a code for w after r is attached, and the code it returns is stored as
    // w's start code.
    w->m_StartAttachCode = node->AttachWire(w, -1);

    // The cut left w without a start and r without an end at the node, so each gets points on that
    // side; the outer ends keep theirs.
    w->m_Router->AddStartPoints(w, w->m_Points);
    r->m_Router->AddEndPoints(r, r->m_Points);
    w->m_Merged = false;
    r->m_Merged = false;
    w->NormalizePolyline(true);
    r->NormalizePolyline(true);
    vemo::sheetHost().wireList.push_back(r);
    w->UpdateExtremes();
    r->UpdateExtremes();
    return r;
}

// Moves the node to a nearby spot on this wire. The first and last segments are left out, since
// they link the end objects to the route. m_OnVerticalSegment records the direction of the segment
// chosen and stays true when a corner or fallback is used first.
void CompoundWire::SnapNodeToWire(const DPoint& point, WireNode* node)
{
    if (!node)
        return;
    m_OnVerticalSegment = true;
    const DPoint px = unitsPerPixel();
    const bool node0 = endNode(0) != nullptr, node1 = endNode(1) != nullptr;
    // Segments 100 units away or farther are not considered.
    double best = 100.0;
    bool haveTarget = false;
    DPoint target;
    const size_t n = m_Points.size();
    // With six points this visits segments 1-2, 2-3 and 3-4.
    for (size_t i = 1; i + 2 < n; ++i) {
        const DPoint a = m_Points[i], b = m_Points[i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        // t is the projection of point along the segment, 0 at a and 1 at b. A zero-length segment
        // gets 0, which avoids dividing by zero and treats it as its first end.
        double t = len2 > 0 ? ((point.x - a.x) * dx + (point.y - a.y) * dy) / len2 : 0.0;
        int where = 0; // 0 inside, 1 first end, 2 second end
        if (t <= 0.0) {
            t = 0.0;
            where = 1;
        } else if (t >= 1.0) {
            t = 1.0;
            where = 2;
        }
        const DPoint foot(a.x + t * dx, a.y + t * dy);
        const double d = PointDistance(point, foot);
        // On equal distances the earlier segment wins.
        if (!(d < best))
            continue;
        best = d;
        if (where == 0) {
            DPoint tg;
            bool vertical = false;
            if (sameX(a, b)) {
                // The fixed coordinate comes from the segment itself, so the node lands on its
                // line even if a and b are aligned just within tolerance.
                tg = DPoint(a.x, point.y);
                vertical = true;
            } else if (sameY(a, b)) {
                tg = DPoint(point.x, a.y);
            } else {
                continue;
            }
            WireNode* near = nullptr;
            if (i == 1 && node0)
                near = endNode(0);
            else if (i + 3 == n && node1)
                near = endNode(1);
            // Keeps the node at least five pixels from the end node along the segment. If that
            // node is at y = 10 and a pixel is 0.01 units, a target of 10.02 becomes 10.05 and
            // 9.98 becomes 9.95.
            if (near) {
                const DPoint nl = near->GetLocation();
                if (vertical && std::fabs(tg.y - nl.y) < 5 * px.y)
                    tg.y = nl.y + (tg.y >= nl.y ? 5 * px.y : -5 * px.y);
                else if (!vertical && std::fabs(tg.x - nl.x) < 5 * px.x)
                    tg.x = nl.x + (tg.x >= nl.x ? 5 * px.x : -5 * px.x);
            }
            target = tg;
            haveTarget = true;
            m_OnVerticalSegment = vertical;
        } else if (where == 2) {
            if (!node1) {
                target = b;
                haveTarget = true;
            }
        } else {
            // Point 1 sits next to the start object, so it is no target when that object is itself
            // a node.
            if (!(i == 1 && node0)) {
                target = a;
                haveTarget = true;
            }
        }
    }
    // Without a target the node goes halfway between points 1 and 2; a wire with fewer than three
    // points leaves it at the requested point.
    if (!haveTarget && n >= 3)
        target = DPoint((m_Points[1].x + m_Points[2].x) / 2, (m_Points[1].y + m_Points[2].y) / 2);
    else if (!haveTarget)
        target = point;
    const DPoint before = node->GetLocation();
    node->MoveTo(target.x, target.y);
    // The location is read back so that the offset grows by the distance really moved, whatever
    // MoveTo made of the target.
    const DPoint after = node->GetLocation();
    const DPoint off = node->GetOffset();
    node->SetOffset(DPoint(off.x + after.x - before.x, off.y + after.y - before.y));
}

// Tells whether p1-p2 runs along one of this wire's inner segments, and where the two part. If
// both points lie on the segment, point gets the marker -1.99e-99 in both coordinates; if one
// does, it gets the segment end lying between p1 and p2.
bool CompoundWire::FindOverlapPoint(const DPoint& p1, const DPoint& p2, DPoint& point)
{
    for (size_t i = 1; i + 2 < m_Points.size(); ++i) {
        const DPoint a = m_Points[i], b = m_Points[i + 1];
        bool in1, in2;
        if (sameX(a, b) && sameX(a, p1) && sameX(a, p2)) {
            const double lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
            in1 = p1.y >= lo && p1.y <= hi;
            in2 = p2.y >= lo && p2.y <= hi;
            if (!in1 && !in2)
                continue;
            if (in1 && in2) {
                point = DPoint(-1.99e-99, -1.99e-99);
            } else {
                const double plo = std::min(p1.y, p2.y), phi = std::max(p1.y, p2.y);
                // For a segment from y = 0 to 10 with p1.y = 8 and p2.y = 14, the range is 8 to
                // 14; 0 is outside it, so the end at 10 is returned.
                point = (a.y >= plo && a.y <= phi) ? a : b;
            }
            return true;
        }
        if (sameY(a, b) && sameY(a, p1) && sameY(a, p2)) {
            const double lo = std::min(a.x, b.x), hi = std::max(a.x, b.x);
            in1 = p1.x >= lo && p1.x <= hi;
            in2 = p2.x >= lo && p2.x <= hi;
            if (!in1 && !in2)
                continue;
            if (in1 && in2) {
                point = DPoint(-1.99e-99, -1.99e-99);
            } else {
                const double plo = std::min(p1.x, p2.x), phi = std::max(p1.x, p2.x);
                point = (a.x >= plo && a.x <= phi) ? a : b;
            }
            return true;
        }
    }
    return false;
}

// After a reroute, cuts off the stretch of this wire that runs on top of the joined wire and moves
// the pending node to where the two separate. It needs m_JoinedWire and m_PendingNode still set,
// so it belongs between dissolving the node and splitting again.
void CompoundWire::handlePendingNodeAfterReroute()
{
    if (!m_JoinedWire || !m_PendingNode)
        return;
    NoteWireSquaresChanged(this);
    const int nodeId = m_PendingNode->GetId();
    const bool atStart = m_SideIds[0] == nodeId;
    const bool atEnd = m_SideIds[1] == nodeId;
    if (!atStart && !atEnd)
        return;
    std::vector<DPoint>& p = m_Points;
    // The rest works on a list that begins at the node; the order is restored at the end.
    if (atEnd)
        std::reverse(p.begin(), p.end());
    // Equal points 1 and 2 would give no direction to compare with the joined wire.
    while (p.size() > 3 && PointsCoincide(p[1], p[2]))
        p.erase(p.begin() + 1);
    if (p.size() >= 3) {
        DPoint overlap;
        if (m_JoinedWire->FindOverlapPoint(p[1], p[2], overlap)) {
            const bool vertical = sameX(p[1], p[2]);
            // A copy is needed because the loop erases points from the front.
            const DPoint ref = p[1];
            // Drops leading points while the first two both lie on the shared line, so the last
            // one on it remains. (0,0) (0,0) (0,14) (5,14) (6,14) becomes (0,14) (5,14) (6,14).
            while (p.size() > 3 && (vertical ? (sameX(p[0], ref) && sameX(p[1], ref))
                                             : (sameY(p[0], ref) && sameY(p[1], ref))))
                p.erase(p.begin());
            DPoint to;
            // The exact comparison works because FindOverlapPoint stores the same literal. An
            // overlap at (0,10) is inserted twice, once as the node's point and once as the point
            // next to it; with the marker, the front point is doubled instead.
            if (overlap.x != -1.99e-99) {
                p.insert(p.begin(), overlap);
                p.insert(p.begin(), overlap);
                to = overlap;
            } else {
                to = p.front();
                p.insert(p.begin(), p.front());
            }
            const DPoint before = m_PendingNode->GetLocation();
            m_PendingNode->MoveTo(to.x, to.y);
            const DPoint after = m_PendingNode->GetLocation();
            const DPoint off = m_PendingNode->GetOffset();
            m_PendingNode->SetOffset(DPoint(off.x + after.x - before.x, off.y + after.y - before.y));
        }
    }
    if (atEnd)
        std::reverse(p.begin(), p.end());
}

// Takes one end node out before a reroute, the start node if both ends have one. It does nothing
// if a node is already pending, for example during an end drag. ResplitEndNode is the counterpart.
void CompoundWire::DissolveEndNodeForReroute()
{
    if (m_PendingNode || m_JoinedWire)
        return;
    WireNode* n = endNode(0);
    if (!n)
        n = endNode(1);
    if (!n)
        return;
    m_PendingNode = n;
    {
        SuspendUpdates s;
        m_JoinedWire = DissolveNode(this, n);
    }
    noteJoins();
    // Set even when DissolveNode returned null, so that ResplitEndNode still clears the pending
    // node.
    m_NodePendingResplit = true;
}

void CompoundWire::ResplitEndNode()
{
    if (!m_NodePendingResplit)
        return;
    if (m_JoinedWire && m_PendingNode)
        SplitAtNode(m_JoinedWire, m_PendingNode);
    m_JoinedWire = nullptr;
    m_PendingNode = nullptr;
    m_NodePendingResplit = false;
}

// Finds the inner segment that holds point and returns its ends. A point must lie strictly between
// them, so a corner does not match, except the last inner point, which is tested after the loop.
bool CompoundWire::FindSegmentAt(const DPoint& point, int direction, DPoint& start, DPoint& end)
{
    const size_t n = m_Points.size();
    size_t last = 0;
    for (size_t i = 1; i + 2 < n; ++i) {
        const DPoint a = m_Points[i], b = m_Points[i + 1];
        last = i;
        // A zero-length segment ends the search whatever point is. At i == 1 both results are
        // equal, so a caller asking for a strictly horizontal or vertical segment gets neither.
        if (PointsCoincide(a, b)) {
            if (i == 1) {
                start = a;
                end = b;
            } else if (direction == 1 || direction == 2) {
                start = a;
                const bool share = direction == 1 ? sameY(a, b) : sameX(a, b);
                end = share ? m_Points[i - 1] : b;
            }
            return true;
        }
        if (sameX(a, point) && sameX(b, point) && point.y > std::min(a.y, b.y) &&
            point.y < std::max(a.y, b.y)) {
            start = a;
            end = b;
            return true;
        }
        if (sameY(a, point) && sameY(b, point) && point.x > std::min(a.x, b.x) &&
            point.x < std::max(a.x, b.x)) {
            start = a;
            end = b;
            return true;
        }
    }
    // last stays 0 when the wire has no inner segment, which also guards the index.
    if (last && PointsCoincide(m_Points[last + 1], point)) {
        start = m_Points[last];
        end = m_Points[last + 1];
        return true;
    }
    return false;
}

// ---- segment drag

int CompoundWire::SetSegmentDragCursor()
{
    bool anyH = false, anyV = false;
    int dir = SEG_NONE;
    for (size_t j = 0; j < m_InitialSegmentStarts.size(); ++j) {
        const DPoint a = m_InitialSegmentStarts[j], b = m_InitialSegmentEnds[j];
        const bool sx = sameX(a, b), sy = sameY(a, b);
        if (!sx && sy) {
            anyH = true;
            dir = SEG_HORIZONTAL;
        } else if (sx && !sy) {
            anyV = true;
            dir = SEG_VERTICAL;
        } else {
            dir = SEG_NONE;
        }
    }
    m_CursorShape = (anyH && anyV) ? 3 : anyH ? 1 : 2;
    return dir;
}

// The shape changes when the verdict flips, so a run of equally bad or good positions leaves it
// alone.
void CompoundWire::SetDropCursor(bool bad)
{
    if (bad && !m_BadDrop)
        m_CursorShape = 4;
    else if (!bad && m_BadDrop)
        SetSegmentDragCursor();
    m_BadDrop = bad;
}

// Grabs the marked segment whose middle is under the mouse. The four grab lists are parallel,
// index for index, and must be filled and cleared together. A miss empties them even when add is
// set.
bool CompoundWire::BeginSegmentDrag(int x, int y, bool add)
{
    auto clearGrab = [this] {
        m_DraggedSegments.clear();
        m_SegmentDirections.clear();
        m_InitialSegmentStarts.clear();
        m_InitialSegmentEnds.clear();
    };
    // An inner segment needs at least four points.
    if (m_Points.size() <= 3 || !m_RouteValid || !m_GrafUtil) {
        clearGrab();
        return false;
    }
    m_BadDrop = false;
    m_StartJoinedWire = m_EndJoinedWire = nullptr;
    m_StartDraggedNode = m_EndDraggedNode = nullptr;
    const DPoint p = m_GrafUtil->DeviceToLogical(x, y, true);
    for (size_t i = 1; i + 2 < m_Points.size(); ++i) {
        if (!isMarkedSegment(i))
            continue;
        const DPoint a = m_Points[i], b = m_Points[i + 1];
        const DPoint mid((a.x + b.x) / 2, (a.y + b.y) / 2);
        // For a segment from (0,0) to (2,0) the middle is (1,0): (1.1,0.1) hits, (1.2,0) misses.
        if (std::fabs(p.x - mid.x) < 0.175 && std::fabs(p.y - mid.y) < 0.175) {
            if (!add)
                clearGrab();
            m_DraggedSegments.push_back(int(i));
            m_InitialSegmentStarts.push_back(a);
            m_InitialSegmentEnds.push_back(b);
            m_SegmentDirections.push_back(SetSegmentDragCursor());
            // The wire itself stays hidden during the drag; DrawDragImage shows it instead.
            m_Hidden = true;
            Invalidate();
            return true;
        }
    }
    clearGrab();
    return false;
}

// Moves the first grabbed segment across its own direction, and the neighbours stretch with it.
// The result says whether a drag took place; whether the position is acceptable is left in
// m_BadDrop.
bool CompoundWire::DragSegment(int x, int y)
{
    NoteWireSquaresChanged(this);
    if (m_DraggedSegments.empty() || !m_GrafUtil)
        return false;
    const DPoint p = m_GrafUtil->DeviceToLogical(x, y, true);
    const size_t k = size_t(m_DraggedSegments[0]);
    // Both neighbours must exist, since points k - 1 and k + 2 are read below.
    if (k < 1 || k + 2 >= m_Points.size())
        return false;
    m_SegmentDragActive = true;
    // The image lives in the view's overlay: the old one goes with a repaint of where it was.
    Invalidate();
    const DPoint p0 = m_Points[k - 1], p3 = m_Points[k + 2];
    DPoint p1 = m_Points[k], p2 = m_Points[k + 1];
    if (m_SegmentDirections[0] == SEG_HORIZONTAL) {
        double ny = p.y;
        // Within 0.3 the segment snaps level with a neighbouring point, which removes the small
        // step: with p0.y = 2, a mouse at 2.2 gives 2 and one at 2.35 stays. The start side is
        // tried first. An end whose node travels along does not snap.
        if (std::fabs(ny - p0.y) < 0.3 && !m_StartDraggedNode)
            ny = p0.y;
        else if (std::fabs(ny - p3.y) < 0.3 && !m_EndDraggedNode)
            ny = p3.y;
        p1.y = p2.y = ny;
    } else if (m_SegmentDirections[0] == SEG_VERTICAL) {
        double nx = p.x;
        if (std::fabs(nx - p0.x) < 0.3 && !m_StartDraggedNode)
            nx = p0.x;
        else if (std::fabs(nx - p3.x) < 0.3 && !m_EndDraggedNode)
            nx = p3.x;
        p1.x = p2.x = nx;
    }
    m_Points[k] = DPoint(p1.x, p1.y);
    m_Points[k + 1] = DPoint(p2.x, p2.y);
    // Nodes go first, because they can add or remove points and shift the dragged index; the check
    // then sees the final shape.
    MoveEndNodesWithSegment();
    SetDropCursor(!ValidateSegmentDrag());
    Invalidate();
    return true;
}

// m_Hidden is lifted for this one Draw and set again, so ordinary drawing keeps skipping the wire.
void CompoundWire::DrawDragImage()
{
    if (!m_SegmentDragActive || !m_Hidden || m_DraggedSegments.empty())
        return;
    m_Hidden = false;
    Draw(false, true);
    m_Hidden = true;
}

// Besides checking, this adds the bends that hold fixed ends in place. Dragging segment 1 of P0 P1
// P2 P3 with no end nodes gives P0 S Q1 Q2 E P3, where S and E are the original segment ends, and
// the index becomes 2. The next call finds neither condition true and adds nothing.
bool CompoundWire::ValidateSegmentDrag()
{
    NoteWireSquaresChanged(this);
    bool valid = true;
    for (size_t j = 0; j < m_DraggedSegments.size(); ++j) {
        int k = m_DraggedSegments[j];
        if (k == 1 && !endNode(0)) {
            m_Points.insert(m_Points.begin() + 1, m_InitialSegmentStarts[j]);
            ++k;
            m_DraggedSegments[j] = k;
        }
        const int n = int(m_Points.size());
        if (k + 3 == n && !endNode(1))
            m_Points.insert(m_Points.begin() + (n - 1), m_InitialSegmentEnds[j]);
        if (k < 0 || k + 1 >= int(m_Points.size()))
            continue;
        const DPoint a = m_Points[size_t(k)], b = m_Points[size_t(k + 1)];
        if (!isFull(m_Router->ClearLength(this, a, b), PointDistance(a, b)))
            valid = false;
        // A segment shrunk to a point covers nothing, so these tests are skipped for it.
        if (!PointsCoincide(a, b) && (OverlapsOtherWire(k) || !AreNeighbourSegmentsClear(k)))
            valid = false;
    }
    return valid;
}

// Neighbouring entries with the same id are read as one piece of wire and merged into one
// rectangle. The segment overlaps when both its ends lie strictly inside.
bool CompoundWire::OverlapsOtherWire(int k)
{
    if (!m_Obstacles || k < 0 || size_t(k + 1) >= m_Points.size())
        return false;
    const DPoint a = m_Points[size_t(k)], b = m_Points[size_t(k + 1)];
    const ObstacleList& list = *m_Obstacles;
    // second runs one step ahead of first. Testing first before advancing second keeps an empty
    // list from being stepped past its end.
    for (auto first = list.begin(), second = first; first != list.end() && ++second != list.end(); ++first) {
        if (first->id != second->id || first->id == m_Id)
            continue;
        // An id that resolves to another kind of object is skipped; one that does not resolve
        // still counts.
        Drawable* d = WireMeshManager::ResolveObject(first->id);
        if (d && d->GetObjectType() != DRAWABLE_COMPOUNDWIRE)
            continue;
        const DRect& r1 = first->rect;
        const DRect& r2 = second->rect;
        const DRect r(std::min(r1.left, r2.left), std::min(r1.top, r2.top), std::max(r1.right, r2.right),
                      std::max(r1.bottom, r2.bottom));
        auto inside = [&r](const DPoint& p) {
            return p.x > r.left && p.x < r.right && p.y > r.top && p.y < r.bottom;
        };
        if (inside(a) && inside(b))
            return true;
    }
    return false;
}

bool CompoundWire::AreNeighbourSegmentsClear(int k)
{
    auto clear = [this](int i) {
        if (i < 0 || size_t(i + 1) >= m_Points.size())
            return true;
        const DPoint a = m_Points[size_t(i)], b = m_Points[size_t(i + 1)];
        return isFull(m_Router->ClearLength(this, a, b), PointDistance(a, b));
    };
    // A neighbour that does not exist counts as clear.
    return clear(k - 1) && clear(k + 1);
}

// Lets a node at the wire's end follow the dragged segment. On the first call the node's other two
// wires are joined, and the node then slides along the result until FinishSegmentDrag splits it
// again.
void CompoundWire::MoveEndNodesWithSegment()
{
    NoteWireSquaresChanged(this);
    if (m_DraggedSegments.empty())
        return;
    const int k = m_DraggedSegments[0];
    const int dir = m_SegmentDirections[0];
    for (int end = 0; end < 2; ++end) {
        const int n = int(m_Points.size());
        WireNode* node = endNode(end);
        if (!node)
            continue;
        // A node takes part when the dragged segment is the first or second inner one from its
        // end. With six points that is k = 1 or 2 for the start and k = 3 or 2 for the end.
        const bool involved = end == 0 ? (k == 1 || k == 2) : (n == k + 3 || n == k + 4);
        if (!involved)
            continue;
        CompoundWire*& joined = end == 0 ? m_StartJoinedWire : m_EndJoinedWire;
        WireNode*& dragged = end == 0 ? m_StartDraggedNode : m_EndDraggedNode;
        bool& fixed = end == 0 ? m_StartNodeFixed : m_EndNodeFixed;
        DPoint& remembered = end == 0 ? m_StartNodeLocation : m_EndNodeLocation;
        // The joined wire is kept between mouse moves, so this block runs once per end unless the
        // join was refused or undone.
        if (!joined) {
            {
                SuspendUpdates s;
                joined = DissolveNode(this, node);
            }
            noteJoins();
            if (!joined)
                continue;
            DPoint s0, s1;
            // Without a segment to slide on, the join is undone at once and this end stays as it
            // was.
            if (!joined->FindSegmentAt(node->GetLocation(), dir, s0, s1)) {
                SplitAtNode(joined, node);
                joined = nullptr;
                continue;
            }
            const bool segHorizontal = sameY(s0, s1) && !sameX(s0, s1);
            const bool segVertical = sameX(s0, s1) && !sameY(s0, s1);
            // If the joined wire runs parallel to the dragged segment, the node could follow only
            // by leaving that wire, so it stays put.
            fixed = (dir == SEG_HORIZONTAL && segHorizontal) || (dir == SEG_VERTICAL && segVertical);
            node->SetBeingDragged();
            dragged = node;
            remembered = node->GetLocation();
        }
        if (fixed || !dragged)
            continue;
        std::vector<DPoint>& p = m_Points;
        const int nn = int(p.size());
        // Read again because the pass for the start may have shifted the index.
        const size_t ks = size_t(m_DraggedSegments[0]);
        const DPoint segPoint = end == 0 ? p[ks] : p[ks + 1];
        POINT win = m_GrafUtil->LogicalToDevice(segPoint, true);
        // If the segment's corner lies on the joined wire, the node can sit right there and the
        // extra bend is removed: the start side loses point 1 and the index goes from 2 to 1.
        if (joined->HitTestWire(win.x, win.y)) {
            if (end == 0 && ks == 2 && nn > 4) {
                p.erase(p.begin() + 1);
                m_DraggedSegments[0] = 1;
            } else if (end == 1 && int(ks) == nn - 4 && nn > 4) {
                p.erase(p.begin() + (nn - 2));
            }
        } else {
            DPoint s0, s1;
            // The corner has left the joined wire, so a bend is added at the nearer end of the
            // node's segment. The route then turns off there: P0 Q1 Q2 becomes P0 N Q1 Q2 and the
            // index goes from 1 to 2.
            if ((end == 0 && ks == 1) || (end == 1 && int(ks) == nn - 3)) {
                if (joined->FindSegmentAt(node->GetLocation(), dir, s0, s1)) {
                    const DPoint nearer =
                        PointDistance(s0, segPoint) <= PointDistance(s1, segPoint) ? s0 : s1;
                    if (end == 0) {
                        p.insert(p.begin() + 1, nearer);
                        m_DraggedSegments[0] = 2;
                    } else {
                        p.insert(p.begin() + (nn - 1), nearer);
                    }
                }
            }
        }
        const size_t idx = end == 0 ? 1 : p.size() - 2;
        node->MoveTo(p[idx].x, p[idx].y);
        // The wire's end takes the node's location after the move, so the two cannot drift apart.
        p[end == 0 ? 0 : p.size() - 1] = node->GetLocation();
    }
}

// Applies the last position, splits the joined wires at their nodes again, tidies the points and
// clears all drag state.
bool CompoundWire::FinishSegmentDrag(int x, int y)
{
    NoteWireSquaresChanged(this);
    if (!m_SegmentDragActive)
        return false;
    m_SegmentDragActive = false;
    if (m_DraggedSegments.empty()) {
        UpdateExtremes();
        return false;
    }
    // The position (-50, -50) stands for dropping the segment where it was picked up.
    if (x == -50 && y == -50 && m_GrafUtil) {
        const POINT p = m_GrafUtil->LogicalToDevice(m_InitialSegmentStarts[0], true);
        x = p.x;
        y = p.y;
    }
    DragSegment(x, y);
    // A bad drop is undone by dragging back to the original position, so nodes and bends follow as
    // in any other move.
    if (m_BadDrop && m_GrafUtil) {
        const POINT p = m_GrafUtil->LogicalToDevice(m_InitialSegmentStarts[0], true);
        DragSegment(p.x, p.y);
        vemo::sheetHost().PlaySoundFile("error.wav");
    }
    for (int end = 0; end < 2; ++end) {
        CompoundWire*& joined = end == 0 ? m_StartJoinedWire : m_EndJoinedWire;
        WireNode*& node = end == 0 ? m_StartDraggedNode : m_EndDraggedNode;
        const DPoint remembered = end == 0 ? m_StartNodeLocation : m_EndNodeLocation;
        if (joined && node) {
            // The split comes after the last DragSegment, because the node needs the joined wire
            // to slide on until then.
            SplitAtNode(joined, node);
            node->ClearBeingDragged();
            const DPoint now = node->GetLocation();
            const DPoint off = node->GetOffset();
            // The whole drag is added to the offset in one step, measured from the place
            // remembered at the join.
            node->SetOffset(DPoint(off.x + now.x - remembered.x, off.y + now.y - remembered.y));
        }
        joined = nullptr;
        node = nullptr;
    }
    size_t k = size_t(m_DraggedSegments[0]);
    std::vector<DPoint>& p = m_Points;
    // Bends that ended up on the segment's own corners are removed. The size test leaves at least
    // four points, the least that still has an inner segment.
    for (int t = 0; t < 2; ++t)
        if (k >= 2 && k < p.size() && PointsCoincide(p[k - 1], p[k]) && p.size() > 4) {
            p.erase(p.begin() + long(k));
            if (k > 1 && k >= p.size() - 1)
                --k;
        }
    for (int t = 0; t < 2; ++t)
        if (k + 2 < p.size() - 1 && PointsCoincide(p[k + 1], p[k + 2]) && p.size() > 4)
            p.erase(p.begin() + long(k + 1));
    NormalizePolyline(true);
    m_CursorShape = 0;
    m_DraggedSegments.clear();
    m_SegmentDirections.clear();
    m_InitialSegmentStarts.clear();
    m_InitialSegmentEnds.clear();
    if (m_MeshId != -1 && meshes()->IsValidMesh(m_MeshId))
        meshes()->PlaceMeshLabel(m_MeshId, true);
    m_Hidden = false;
    Invalidate();
    UpdateExtremes();
    return true;
}

// ---- end drag

void CompoundWire::StartEndDrag(int end)
{
    m_StraightFallback = false;
    if (WireNode* node = endNode(1 - (end & 1))) {
        {
            SuspendUpdates s;
            m_JoinedWire = DissolveNode(this, node);
        }
        noteJoins();
        m_PendingNode = node;
        node->SetBeingDragged();
        m_NodeDissolvedForEndDrag = true;
    }
    m_EndDragActive = true;
}

void CompoundWire::DragEnd(int end, bool redraw)
{
    if (!m_EndDragActive)
        return;
    if (redraw)
        Draw(false, true);
    WireNode* node = endNode(1 - (end & 1));
    // The node may change to another wire of the mesh that is now nearest to the dragged end's
    // escape point; if none is found, the present one stays.
    if (node && m_JoinedWire && m_MeshId != -1) {
        const DPoint esc = (end & 1) == 0 ? m_Router->GetStartEscape() : m_Router->GetEndEscape();
        CompoundWire* nearest =
            meshes()->NearestWireInMesh(esc, node, m_MeshId, this, GetSideContactOwner(end & 1));
        if (nearest) {
            m_JoinedWire = nearest;
            noteJoins();
        }
    }
    // When no route is found, method 0 takes over for the rest of the drag. The flag keeps a
    // second failure from storing 0 over the method to be restored.
    if (!Reroute() && !m_StraightFallback) {
        m_StraightFallback = true;
        m_SavedRouteMethod = SetRouteMethod(0);
        Reroute();
    }
    if (redraw)
        Draw(false, true);
}

// Ends the drag and returns the new wire made by the split, or null if no node was dissolved.
CompoundWire* CompoundWire::FinishEndDrag(int end, bool moved)
{
    // The real method comes back before anything is settled, so an unmoved end is tried with it
    // once more.
    if (m_StraightFallback) {
        m_StraightFallback = false;
        SetRouteMethod(m_SavedRouteMethod);
    }
    CompoundWire* result = nullptr;
    WireNode* node = endNode(1 - (end & 1));
    if (m_EndDragActive && node && m_JoinedWire) {
        if (moved) {
            // After a move, the wire found at the node is the one to split; with no match, the
            // wire from the drag is used.
            if (CompoundWire* w =
                    meshes()->FindWireAtObject(node, m_MeshId, GetSideContactOwner(end & 1), this)) {
                m_JoinedWire = w;
                noteJoins();
            }
        } else {
            // Needs m_EndDragActive still set, which is why the flags are cleared at the very end.
            DragEnd(end, false);
        }
        result = SplitAtNode(m_JoinedWire, node);
        node->ClearBeingDragged();
        // DragEnd above may have fallen back again, so the method is restored a second time.
        if (m_StraightFallback) {
            m_StraightFallback = false;
            SetRouteMethod(m_SavedRouteMethod);
        }
    }
    m_NodeDissolvedForEndDrag = false;
    m_EndDragActive = false;
    m_JoinedWire = nullptr;
    m_PendingNode = nullptr;
    return result;
}
