/*
 * Finds the points of a wire between its two contacts so that its runs keep out of the obstacle
 * rectangles. RouteWire gives each end a contact point and an escape point, lets Route fill in
 * what lies between the escapes, then puts escapes and contacts around it. The staircase work
 * rests on ClearLength: FindTurn picks a corner with it, TryStaircase chains corners, and
 * HorizVertRouter::Route retries with moved ends until RunsClear accepts the path. These steps
 * read m_Wire, so it must be set first; m_Busy tells them that they run inside RouteWire.
 */
#include "wiring/WireRouter.h"
#include "wiring/WiringOperations.h"

#include "cam/CAMg.h"
#include "cam/Contact.h"
#include "wiring/CompoundWire.h"
#include "wiring/ContactTypes.h"
#include "wiring/WireMeshManager.h"
#include "wiring/WireNode.h"

#include <cmath>

using vemo::wiring::isFull;
using vemo::wiring::snap;
using vemo::wiring::unitsPerPixel;

namespace {

// Y runs downward here, so growing lowers top and raises bottom: 2..4 grown by 0.5 becomes
// 1.5..4.5.
void inflate(DRect& r, double dx, double dy)
{
    r.left -= dx;
    r.right += dx;
    r.top -= dy;
    r.bottom += dy;
}

// Designs keep coordinates to ten decimals: a point that close to an edge lies on it.
constexpr double kOnEdge = 1e-9;

// Strictly between the bounds, with the edges left out: for 4..6, 5 is within but 4 and 6 are not.
// A run along an obstacle's edge therefore is not blocked by it.
bool within(double v, double low, double high)
{
    return v > low + kOnEdge && v < high - kOnEdge;
}

bool strictlyInside(const DRect& r, const DPoint& p)
{
    return within(p.x, r.left, r.right) && within(p.y, r.top, r.bottom);
}

// The smallest rectangle around both, so a gap between them is covered too.
DRect unionRect(const DRect& a, const DRect& b)
{
    return DRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom));
}

} // namespace

// Returns what Route returns, but the end points are added even when Route fails. After a failed
// staircase an empty list thus becomes contact, escape, escape, contact.
bool WireRouter::RouteWire(CompoundWire* wire, std::vector<DPoint>& points)
{
    m_Busy = true;
    m_Wire = wire;
    // Leaves points untouched; m_Busy has to be cleared on this way out too, or later calls to
    // AddStartPoints and AddEndPoints would skip their preparation.
    if (!wire->HasBothEnds()) {
        m_Busy = false;
        return false;
    }
    PrepareStart();
    PrepareEnd();
    const bool ok = Route(m_StartEscape, m_EndEscape, points);
    AddStartPoints(wire, points);
    AddEndPoints(wire, points);
    m_Busy = false;
    return ok;
}

// Attaches the wire to the contact at this end (0 start, otherwise end), stores the returned code
// on the wire, and computes that end's two points. It changes the wire and calls into the contact,
// so it is more than a computation.
void WireRouter::prepare(int end)
{
    Contact* c = m_Wire ? m_Wire->GetSideContact(end) : nullptr;
    // Without a contact the end's points keep their former values.
    if (!c)
        return;
    int code;
    if (c->GetContactType() == NODE_CONTACT_TYPE && c->GetObjectType() == DRAWABLE_WIRENODE)
        code = static_cast<WireNode*>(c)->AttachWire(m_Wire, -1);
    else
        code = c->AttachWireNode(m_Wire->GetId());
    if (end == 0)
        m_Wire->SetStartAttachmentCode(code);
    else
        m_Wire->SetEndAttachmentCode(code);
    DPoint& cp = end == 0 ? m_StartContact : m_EndContact;
    DPoint& ep = end == 0 ? m_StartEscape : m_EndEscape;
    if (c->GetContactType() == NODE_CONTACT_TYPE)
        NodeEndPoints(end, cp, ep);
    else
        ContactEscapePoints(cp, ep, end);
}

void WireRouter::PrepareStart()
{
    prepare(0);
}

void WireRouter::PrepareEnd()
{
    prepare(1);
}

// A node has no side to leave by, so both points are its snapped location and the finished
// polyline starts or ends with that point twice.
void WireRouter::NodeEndPoints(int end, DPoint& contactPoint, DPoint& escapePoint)
{
    Contact* c = m_Wire->GetSideContact(end);
    const DPoint p = snap(c->GetLocation());
    contactPoint = p;
    escapePoint = p;
}

// The contact point lies on the edge of the contact's rectangle that its orientation names; the
// escape point lies beyond the owner's extent on the same side, so that routing starts outside the
// owner's body. Only the coordinate across that edge moves.
void WireRouter::ContactEscapePoints(DPoint& contactPoint, DPoint& escapePoint, int end)
{
    Contact* c = m_Wire->GetSideContact(end);
    const DPoint loc = c->GetLocation();
    contactPoint = loc;
    escapePoint = loc;
    DRect cr = c->GetRect();
    CAMg* owner = m_Wire->GetSideContactOwner(end);
    const DPoint px = unitsPerPixel();
    DRect orr;
    if (owner) {
        orr = owner->GetExtentRect();
        if (owner->GetObjectType() == DRAWABLE_IOCELLS) {
            const int t = c->GetContactType();
            // The extra width goes on left and right only, so it matters just for contacts that
            // face those sides.
            double w = 0.0;
            if (t == 2 || t == 3 || t == 9)
                w = 0.2;
            else if (t >= 17 && t <= 29)
                w = 0.75;
            orr.left -= w;
            orr.right += w;
        }
    } else {
        // With no owner the room is made around the contact itself. For a right edge at 10 and a
        // pixel of 0.1, the contact point goes to 10.2 and the escape point to 10.2 + 0.2 + 0.1 =
        // 10.5, before snapping.
        inflate(cr, 2 * px.x, 2 * px.y);
        orr = cr;
        inflate(orr, 2 * px.x, 2 * px.y);
    }
    inflate(orr, px.x, px.y);
    const std::string o = c->GetOrientation();
    if (o == "top") {
        contactPoint.y = cr.top;
        escapePoint.y = orr.top;
    } else if (o == "bottom") {
        contactPoint.y = cr.bottom;
        escapePoint.y = orr.bottom;
    } else if (o == "right") {
        contactPoint.x = cr.right;
        escapePoint.x = orr.right;
    } else if (o == "left") {
        contactPoint.x = cr.left;
        escapePoint.x = orr.left;
    }
    // Any other orientation reaches this with both points still at the contact's location.
    escapePoint = snap(escapePoint);
    contactPoint = snap(contactPoint);
}

// Outside RouteWire this prepares the start itself, which also attaches the wire again; inside it
// the points are already there.
void WireRouter::AddStartPoints(CompoundWire* wire, std::vector<DPoint>& points)
{
    if (!m_Busy) {
        m_Wire = wire;
        PrepareStart();
    }
    // Each insertion goes to the front, so the escape goes in first and the contact ends up before
    // it.
    points.insert(points.begin(), m_StartEscape);
    points.insert(points.begin(), m_StartContact);
}

// The mirror of AddStartPoints: the escape is appended before the contact, which makes the contact
// the last point.
void WireRouter::AddEndPoints(CompoundWire* wire, std::vector<DPoint>& points)
{
    if (!m_Busy) {
        m_Wire = wire;
        PrepareEnd();
    }
    points.push_back(m_EndEscape);
    points.push_back(m_EndContact);
}

namespace {

// The scan of the obstacles for one segment from a: each rectangle in list order, with the one before
// it (consecutive rectangles of one wire that line up along the segment count as one).
struct ClearScan
{
    DPoint a, b;
    bool vertical, horizontal, downward, rightward;
    int wireMesh;
    bool outsideDriver;
    Drawable* wireOwner;
    CompoundWire* wire;
    int c0id, c1id, ownId;
    // Starts as the full length and only shrinks, so after the scan it is the distance to the
    // nearest blocking rectangle, or the full length when nothing blocks.
    double result;
    Drawable* prevObject = nullptr;
    DRect prevRect;
    bool havePrev = false;

    ClearScan(CompoundWire* w, const DPoint& from, const DPoint& to) : a(from), b(to), wire(w)
    {
        result = PointDistance(a, b);
        // Equal x counts as vertical, a segment of no length included, which also keeps the slope
        // from dividing by zero.
        vertical = a.x == b.x;
        const double slope = vertical ? 0.0 : (b.y - a.y) / (b.x - a.x);
        horizontal = !vertical && slope == 0.0;
        downward = b.y > a.y;
        rightward = b.x > a.x;
        wireMesh = wire->GetMeshId();
        outsideDriver = wire->IsDriverOutsideChip();
        wireOwner = wire->GetOwner();
        Contact* c0 = wire->GetSideContact(0);
        Contact* c1 = wire->GetSideContact(1);
        c0id = c0 ? c0->GetId() : -1, c1id = c1 ? c1->GetId() : -1;
        ownId = wire->GetId();
    }

    // False when the segment is found blocked at a (the result is then 0).
    bool visit(const AvoidanceObject& ob)
    {
        ++gWiringWork.obstaclesVisited;
        Drawable* d = WireMeshManager::ResolveObject(ob.id);
        // The previous rectangle is replaced before any filter returns, so that "previous" means
        // the one before in the list, whether or not it counted.
        Drawable* prev = prevObject;
        const DRect prevR = prevRect;
        const bool hadPrev = havePrev;
        prevObject = d;
        prevRect = ob.rect;
        havePrev = true;

        // Wires of the same mesh may touch and cross each other. The value -1 is never taken as a
        // match.
        if (wireMesh != -1 && d && d->GetMeshId() == wireMesh)
            return true;
        // Unless the driver is outside the chip, only chips and objects with the wire's own owner
        // count. An id that resolves to no object skips this filter, and its rectangle still
        // counts.
        if (d && !outsideDriver) {
            const int t = d->GetObjectType();
            Drawable* o = d->GetOwner();
            if (t != DRAWABLE_CHIP && (o == nullptr || o != wireOwner))
                return true;
        }
        if (ob.id == ownId || wire->IsIgnoredObstacle(ob.id) || ob.id == c0id || ob.id == c1id)
            return true;
        DRect r = ob.rect;
        // Two neighbouring squares of one wire stand for the run between them. For a vertical
        // segment, squares at y 0..1 and 5..6 with the same left become 0..6, so the gap blocks as
        // well; keeping the union as prevRect lets a third square join.
        if (d && hadPrev && d == prev && d->GetObjectType() == DRAWABLE_COMPOUNDWIRE) {
            const bool leftAligned = CoordinatesAligned(r.left, prevR.left, 0, 2);
            const bool topAligned = CoordinatesAligned(r.top, prevR.top, 1, 2);
            if ((vertical && leftAligned) || (horizontal && topAligned)) {
                r = unionRect(r, prevR);
                prevRect = r;
            } else {
                return true;
            }
        }
        // Inside an obstacle there is no clear part at all, and a slanted segment gets none as
        // soon as one obstacle counts, wherever that lies.
        if (strictlyInside(r, a) || (!vertical && !horizontal)) {
            result = 0.0;
            return false;
        }
        // Only the edge facing the start is tested, and only when it lies on the segment. From
        // (5,0) to (5,10), a rectangle 4..6 by 3..4 gives 3 - 0 = 3. A start on the far edge is
        // not held back, since the facing edge is behind it.
        double candidate = result;
        if (vertical) {
            if (within(a.x, r.left, r.right)) {
                if (downward) {
                    if (a.y <= r.top && r.top <= b.y)
                        candidate = r.top - a.y;
                } else if (b.y <= r.bottom && r.bottom <= a.y) {
                    candidate = a.y - r.bottom;
                }
            }
        } else if (within(a.y, r.top, r.bottom)) {
            if (rightward) {
                if (a.x <= r.left && r.left <= b.x)
                    candidate = r.left - a.x;
            } else if (b.x <= r.right && r.right <= a.x) {
                candidate = a.x - r.right;
            }
        }
        if (candidate < result)
            result = candidate;
        return true;
    }
};

// The run before this one that has rectangles, -1 for none.
int filledRunBefore(const ObstacleList& list, int run)
{
    // Empty runs are skipped because they add no rectangle between two neighbours in the list.
    for (int k = run - 1; k >= 0; --k)
        if (!list.RunAt(size_t(k)).entries.empty())
            return k;
    return -1;
}

} // namespace

// Without a wire or an avoidance list nothing blocks, and the full distance comes back. Callers
// compare the result with that distance to learn whether the segment is clear.
double WireRouter::ClearLength(CompoundWire* wire, const DPoint& a, const DPoint& b)
{
    m_Wire = wire;
    const ObstacleList* list = wire ? wire->GetAvoidanceList() : nullptr;
    if (!list)
        return PointDistance(a, b);
    ClearScan scan(wire, a, b);
    // A slanted segment is blocked by any obstacle that counts: every one is looked at.
    if (!scan.vertical && !scan.horizontal) {
        for (const AvoidanceObject& ob : *list)
            if (!scan.visit(ob))
                break;
        return scan.result;
    }
    // Along an axis only the rectangles that meet the segment's box can shorten it, and a merged one
    // lies within its run's extent: the runs near the segment are scanned, each from its start (and
    // from the runs before it that stand for the same object, whose rectangles it would merge with).
    static thread_local std::vector<int> near;
    list->RunsNear(DRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)),
                   near);
    for (int run : near) {
        // Steps back while the filled run before ends with the object this one starts with.
        // Scanning a run more than once does no harm, since the result is a minimum.
        int first = run;
        for (int before; (before = filledRunBefore(*list, first)) >= 0; first = before) {
            Drawable* d = WireMeshManager::ResolveObject(list->RunAt(size_t(first)).entries.front().id);
            if (!d || WireMeshManager::ResolveObject(list->RunAt(size_t(before)).entries.back().id) != d)
                break;
        }
        // Runs in near need not be neighbours in the list; without this reset a rectangle could
        // merge with one from an unrelated run. The result itself carries over.
        scan.prevObject = nullptr;
        scan.havePrev = false;
        for (int k = first; k <= run; ++k)
            for (const AvoidanceObject& ob : list->RunAt(size_t(k)).entries)
                if (!scan.visit(ob))
                    return scan.result;
    }
    return scan.result;
}

// Stops at the first blocked run. Index last must exist in points; when first is not below last
// there is nothing to check and the answer is true.
bool WireRouter::RunsClear(CompoundWire* wire, const std::vector<DPoint>& points, size_t first, size_t last)
{
    for (size_t j = first; j < last; ++j)
        if (!isFull(ClearLength(wire, points[j], points[j + 1]), PointDistance(points[j], points[j + 1])))
            return false;
    return true;
}

// Expects the layout RouteWire makes: contact, escape, corners, escape, contact. It prepares both
// ends again, with the attaching that involves, and keeps the polyline only if the escapes have
// not moved and the runs between them are still clear. The points themselves are not changed.
bool WireRouter::RecheckRoute(CompoundWire* wire, std::vector<DPoint>& points)
{
    m_Wire = wire;
    const size_t n = points.size();
    if (n < 2)
        return false;
    const DPoint p1 = points[1], pn2 = points[n - 2];
    PrepareStart();
    PrepareEnd();
    if (PointsCoincide(p1, m_StartEscape) && PointsCoincide(pn2, m_EndEscape)) {
        // Fewer than four points cannot hold both escapes and both contacts, and a straight wire
        // is never kept by this check.
        if (n < 4 || wire->GetRouteMethod() == 0)
            return false;
        return RunsClear(wire, points, 1, n - 2);
    }
    // The ends have moved: the members go back to the polyline's own escapes, replacing those just
    // computed.
    m_StartEscape = p1;
    m_EndEscape = pn2;
    return false;
}

// A horizontal turn walks from `from` toward `to` vertically and runs horizontally to `to`'s column, a
// vertical one the other way round: the first point of the walk (two pixels a step) whose run is clear
// all the way, else the one whose run is clear the longest; clear receives that length.
DPoint WireRouter::FindTurn(const DPoint& from, const DPoint& to, bool horizontal, double& clear)
{
    // These three let one loop serve both directions: walk is the coordinate that is stepped, run
    // the one the clear length is measured along, and at builds a point from the two.
    auto walk = [horizontal](const DPoint& q) { return horizontal ? q.y : q.x; };
    auto run = [horizontal](const DPoint& q) { return horizontal ? q.x : q.y; };
    auto at = [horizontal](double r, double w) { return horizontal ? DPoint(r, w) : DPoint(w, r); };
    const double pixel = horizontal ? unitsPerPixel().y : unitsPerPixel().x;
    // Within a pixel there is nothing to walk, so `from` is the only candidate, and a run that is
    // only partly clear counts as 0.
    if (std::fabs(walk(from) - walk(to)) <= pixel + 1e-12) {
        const double h = ClearLength(m_Wire, from, at(run(to), walk(from)));
        clear = isFull(h, std::fabs(run(from) - run(to))) ? h : 0.0;
        return from;
    }
    double best = 0.0;
    DPoint p = from, cur = from;
    // Two pixels a step, signed toward `to`: with a pixel of 0.1, a walk from 1 to 0 tries 1, 0.8,
    // 0.6 and so on.
    const double step = walk(to) > walk(from) ? 2 * pixel : -2 * pixel;
    for (;;) {
        const double h = ClearLength(m_Wire, cur, at(run(to), walk(cur)));
        if (isFull(h, std::fabs(run(cur) - run(to)))) {
            clear = h;
            return cur;
        }
        // On a tie the later position wins, the one nearer to `to`.
        if (h >= best) {
            best = h;
            p = cur;
        }
        // The last step is cut short so that the walk does not pass `to`.
        double next = walk(cur) + step;
        if ((step > 0 && next > walk(to)) || (step < 0 && next < walk(to)))
            next = walk(to);
        const DPoint probe = at(run(cur), next);
        // The walk ends where the next step has no clear length at all, as the positions beyond
        // could not be reached from here.
        if (ClearLength(m_Wire, cur, probe) == 0.0)
            break;
        cur = probe;
        if (std::fabs(walk(cur) - walk(to)) <= pixel + 1e-12)
            break;
    }
    clear = best;
    return p;
}

// Builds a path from s to e out of alternating runs, mode 2 starting horizontally and mode 1
// vertically. Each run goes as far toward e as it is clear, then FindTurn backs up from its far
// end to find the best place to turn. With nothing in the way, (0,0) to (10,5) in mode 2 runs to
// (10,0) and records that as a corner. The list gains corners only on success, without s and e.
bool WireRouter::TryStaircase(std::vector<DPoint>& list, DPoint s, DPoint e, int mode)
{
    std::vector<DPoint> local;
    DPoint c = s, a, b;
    const bool right = e.x > s.x, below = e.y > s.y;
    // a is the far end of the first run; b carries the start's coordinate to back up toward and
    // e's coordinate to turn toward.
    if (mode == 2) {
        const double n = ClearLength(m_Wire, s, DPoint(e.x, s.y));
        a = DPoint(right ? s.x + n : s.x - n, s.y);
        b = DPoint(s.x, e.y);
    } else {
        const double h = ClearLength(m_Wire, s, DPoint(s.x, e.y));
        a = DPoint(s.x, below ? s.y + h : s.y - h);
        b = DPoint(e.x, s.y);
    }
    // Arrival is tested at the start of a round, so s equal to e succeeds with no corner. The
    // limit ends a staircase that stops making progress.
    for (int round = 0; round < HorizVertRouter::kMaxTurns; ++round) {
        if (PointsCoincide(c, e)) {
            list.insert(list.end(), local.begin(), local.end());
            return true;
        }
        double clear = 0.0;
        if (mode == 2) {
            const DPoint p = FindTurn(a, b, false, clear);
            c = p;
            a = DPoint(p.x, below ? p.y + clear : p.y - clear);
            b = DPoint(e.x, p.y);
            mode = 1;
        } else {
            const DPoint p = FindTurn(a, b, true, clear);
            c = p;
            a = DPoint(right ? p.x + clear : p.x - clear, p.y);
            b = DPoint(p.x, e.y);
            mode = 2;
        }
        // The ends are left out because the caller adds them around the corners.
        if (c != s && c != e)
            local.push_back(snap(c));
    }
    return false;
}

// A contact facing away from the other end would send a horizontal first run back over its own
// side, so the route starts vertically instead. This applies only inside RouteWire, where s
// belongs to the wire's start contact.
int HorizVertRouter::ChooseStartMode(int mode, const DPoint& s, const DPoint& e)
{
    if (!m_Busy || !m_Wire)
        return mode;
    Contact* c = m_Wire->GetSideContact(0);
    if (!c)
        return mode;
    const std::string o = c->GetOrientation();
    // Equal x counts as not right, so a right-facing contact then starts vertically.
    const bool endRight = e.x - s.x > 0;
    if ((o == "left" && endRight) || (o == "right" && !endRight))
        return 1;
    return mode;
}

// Tries a straight run, then the plain staircase, then up to five detours that first move one or
// both ends out of the way. On success points gains only what lies between s and e; on failure it
// is unchanged.
bool HorizVertRouter::Route(DPoint s, DPoint e, std::vector<DPoint>& points)
{
    CompoundWire* w = m_Wire;
    // A clear straight run needs no corner, so success comes with nothing added.
    if ((CoordinatesAligned(s, e, 0, 0) || CoordinatesAligned(s, e, 1, 0)) &&
        isFull(ClearLength(w, s, e), PointDistance(s, e)))
        return true;
    int mode = m_StartDirection ? 2 : 1;
    mode = ChooseStartMode(mode, s, e);

    // What the detours need to know of each end. The 0.5 sizes stand in when there is no owner CAM
    // or the call is not made from RouteWire.
    struct EndInfo
    {
        double height = 0.5, width = 0.5;
        bool outside = false;
        double upper = 0.0, lower = 0.0;
        bool nearUpper = false;
    } si, ei;
    if (m_Busy && w) {
        for (int end = 0; end < 2; ++end) {
            EndInfo& info = end == 0 ? si : ei;
            Contact* c = w->GetSideContact(end);
            CAMg* owner = c ? c->GetOwnerCAM() : nullptr;
            if (!owner)
                continue;
            const DRect r = owner->GetExtentRect();
            info.height = std::fabs(r.bottom - r.top);
            info.width = std::fabs(r.right - r.left);
            // The end counts as outside only when the host also supplies the limits, so upper and
            // lower are set whenever outside is true.
            if (IsOutsideChipContactType(unsigned(c->GetContactType()))) {
                double up = 0.0, low = 0.0;
                if (vemo::sheetHost().GetChipRoutingLimits(owner->GetOwnerChip(), up, low)) {
                    info.upper = up;
                    info.lower = low;
                    info.outside = true;
                }
            }
        }
        for (int end = 0; end < 2; ++end) {
            EndInfo& info = end == 0 ? si : ei;
            const DPoint& p = end == 0 ? s : e;
            if (info.outside)
                info.nearUpper =
                    PointDistance(p, DPoint(p.x, info.upper)) < PointDistance(p, DPoint(p.x, info.lower));
        }
    }
    const DPoint px = unitsPerPixel();
    auto nearerLimit = [](const EndInfo& i) { return i.nearUpper ? i.upper : i.lower; };
    // The upper limit has the smaller y, so beyond it means subtracting and beyond the lower one
    // adding.
    auto furtherOut = [](const EndInfo& i) { return i.nearUpper ? i.upper - 0.9 : i.lower + 0.9; };
    auto clearMove = [&](const DPoint& from, const DPoint& to) {
        return isFull(ClearLength(w, from, to), PointDistance(from, to));
    };

    DPoint s1 = s, e1 = e, e2 = e;
    std::vector<DPoint> local;
    // These outlast a single attempt: blocked marks a detour whose move hit something, done one
    // already carried out, and ran one that was entered. The first two make later attempts skip
    // that detour.
    bool blocked[4] = {}, done[4] = {}, ran[4] = {};
    int i = 0;
    bool route = true;
    for (;;) {
        if (route && TryStaircase(local, s1, e1, mode)) {
            // i has already been raised past the attempt, so an odd i follows detour 0 or 2, which
            // move the end: attempt 2 leaves i at 3. The moved end is then a corner itself,
            // followed by e2 when the end is outside. With both ends outside, detour 3 may move
            // the end too.
            if ((i % 2 == 1 || (si.outside && ei.outside)) && i != 0) {
                local.push_back(e1);
                if (ei.outside)
                    local.push_back(e2);
            }
            // A staircase counts when every run of it is clear, as the re-check will find it.
            std::vector<DPoint> path;
            path.reserve(local.size() + 2);
            path.push_back(s);
            path.insert(path.end(), local.begin(), local.end());
            path.push_back(e);
            if (RunsClear(w, path, 0, path.size() - 1)) {
                points.insert(points.end(), local.begin(), local.end());
                return true;
            }
        }
        // Each attempt starts from the unmoved ends, and corners left by a failed one are dropped.
        s1 = s;
        e1 = e;
        e2 = e;
        local.clear();
        if (i == kLastAttempt)
            return false;
        // Attempts 0 to 4 take detours 0, 1, 2, 3 and 0 again. A skipped or blocked one leaves
        // route false, so the loop moves on without trying a staircase.
        const int alt = i % 4;
        const int k = i;
        ++i;
        route = false;
        if (blocked[alt] || done[alt])
            continue;
        ran[alt] = true;
        const double dirX = e.x > s.x ? 1.0 : -1.0; // from s toward e
        switch (alt) {
        case 0: {
            // Moves the end vertically, away from s, or to the nearer chip limit. The integer
            // division gives factor 1 for k = 0 and 2 for k = 4: with height 3 and a pixel of 0.1
            // the shift is 1.7, then 3.4.
            if (ei.outside)
                e1.y = nearerLimit(ei);
            else
                e1.y += (e.y > s.y ? 1.0 : -1.0) * (2 * px.y + 0.5 * ei.height) * ((k + 4) / 4);
            e1 = snap(e1);
            if (!clearMove(e, e1))
                blocked[0] = true;
            else
                route = true;
            break;
        }
        case 1: {
            // The same for the start, away from e. The moved start becomes the first corner, as
            // the staircase begins there and not at s.
            if (si.outside)
                s1.y = nearerLimit(si);
            else
                s1.y += (s.y > e.y ? 1.0 : -1.0) * (2 * px.y + 0.5 * si.height) * ((k + 3) / 4);
            s1 = snap(s1);
            if (!clearMove(s, s1)) {
                blocked[1] = true;
            } else {
                local.push_back(s1);
                route = true;
            }
            break;
        }
        case 2:
        case 3: {
            bool atA = alt == 3;
            // A: the start sideways; C: the end sideways.
            for (int guard = 0; guard < 4; ++guard) {
                // Detour 2 begins with the end and detour 3 with the start; an outside end may
                // hand over to the other, so one attempt can move both. Both moves go away from
                // the opposite end.
                if (atA) {
                    ran[3] = true;
                    s1.x -= dirX * (si.outside ? 0.9 : 2 * px.x + 0.5 * si.width);
                    s1 = snap(s1);
                    if (!clearMove(s, s1)) {
                        blocked[3] = true;
                        break;
                    }
                    local.push_back(s1);
                    if (!si.outside) {
                        route = true;
                        break;
                    }
                    // An outside start goes sideways and then past its chip limit, so it needs two
                    // corners, and both legs must be clear.
                    const DPoint prev = s1;
                    s1.y = furtherOut(si);
                    s1 = snap(s1);
                    if (!clearMove(prev, s1))
                        break;
                    local.push_back(s1);
                    done[3] = true;
                    if (done[2] || blocked[2]) {
                        route = true;
                        break;
                    }
                    atA = false;
                } else {
                    ran[2] = true;
                    e1.x += dirX * (ei.outside ? 0.9 : 2 * px.x + 0.5 * ei.width);
                    e1 = snap(e1);
                    if (!clearMove(e, e1)) {
                        blocked[2] = true;
                        break;
                    }
                    if (!ei.outside) {
                        route = true;
                        break;
                    }
                    // e2 keeps the corner between the moved end and e, since the path runs e1, e2,
                    // e at this side.
                    e2 = e1;
                    e1.y = furtherOut(ei);
                    e1 = snap(e1);
                    if (!clearMove(e2, e1)) {
                        blocked[2] = true;
                        break;
                    }
                    done[2] = true;
                    // The start has not been moved yet, so it gets its turn before the staircase
                    // is tried. If both succeed, done is set for 2 and 3 and attempt 3 is skipped.
                    if (!ran[3]) {
                        atA = true;
                        continue;
                    }
                    route = true;
                    break;
                }
            }
            break;
        }
        }
    }
}
