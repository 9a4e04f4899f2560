/*
 * Holds the working core of a routed wire: its polyline, how that is routed, drawn, hit-tested and
 * coloured, and how the wire leaves the design. A router fills m_Points from the two side ids, and
 * the result is then simplified, measured and used for the net label, drawing and the squares
 * other code avoids. Code that moves or replaces the points announces it through
 * NoteWireSquaresChanged before doing so. Colour commands go through the net rather than the
 * single wire, so its members change together. Wires refer to nodes and to joined wires by plain
 * pointers, which is why destruction has to visit everyone who may still hold one.
 */
#include "wiring/CompoundWire.h"

#include <QLabel>
#include <QLineEdit>

#include "cam/CAMg.h"
#include "cam/Contact.h"
#include "foundation/EditableText.h"
#include "foundation/GrafUtil.h"
#include "foundation/Singleton.h"
#include "foundation/core/NameNumber.h"
#include "foundation/core/StrFormat.h"
#include "platform/BCMenu.h"
#include "wiring/ContactTypes.h"
#include "wiring/WireMeshManager.h"
#include "wiring/WireNode.h"
#include "wiring/WirePreferences.h"
#include "wiring/WireRouter.h"
#include "wiring/WiringOperations.h"

#include <QColorDialog>
#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace {

// One value shared by all wires, and constructing any wire sets it back to 0xFFFFFF. The menu code
// reads 0 as "no custom colour".
COLORREF s_customColor = 0xFFFFFF;

// The wires of the design whose joined-wire fields were ever set (only those can name a wire being
// destroyed).
struct WiresWithJoins
{
    static constexpr vemo::DesignRank kDesignRank = vemo::DesignRank::Indexes;
    std::unordered_set<CompoundWire*> wires;
};

// Goes through the current design, so a design must be there. The destructor asks with IfExists
// and Find instead, because a wire can outlive its design.
std::unordered_set<CompoundWire*>& wiresWithJoins()
{
    return vemo::Design::Current().Get<WiresWithJoins>().wires;
}

using vemo::wiring::meshes;

bool isSelected(Drawable* d)
{
    return vemo::sheetHost().IsSelected(d);
}

void registerWireMenu()
{
    // The resource is registered once per process, however often a context menu is built.
    static bool done = false;
    if (done)
        return;
    done = true;
    using W = CompoundWire;
    // The order of the entries matters: BuildContextMenu reaches "Reroute" as position 1 and "Wire
    // Color" as position 2. An entry put in front of them shifts both.
    BCMenu::RegisterMenuResource(W::kMenuId, {{"Wire Context Menu",
                                               0,
                                               {{"Connect &Wire", int(W::kCmdConnectWire)},
                                                {"&Reroute Wire(s)",
                                                 0,
                                                 {{"&Straight Line", int(W::kCmdRouteStraight)},
                                                  {"&Horizontal Start", int(W::kCmdRouteHorizontal)},
                                                  {"&Vertical Start", int(W::kCmdRouteVertical)}}},
                                                {"Wire &Color",
                                                 0,
                                                 {{"Yellow", int(W::kCmdYellow)},
                                                  {"Green", int(W::kCmdGreen)},
                                                  {"Blue", int(W::kCmdBlue)},
                                                  {},
                                                  {"Other...", int(W::kCmdOther)}}},
                                                {"&Hide Wire Label", int(W::kCmdHideLabel)},
                                                {},
                                                {"Chip &Settings", int(W::kCmdChipSettings)},
                                                {},
                                                {"&Delete Wires", int(W::kCmdDeleteWires)}}}});
}

} // namespace

// The wire starts outside any net (mesh id -1) and without points; it gets its shape from a later
// Reroute or from a record.
CompoundWire::CompoundWire(GrafUtil* grafUtil, const std::string& name, ObstacleList* obstacles)
    : wire(grafUtil, name), m_Obstacles(obstacles)
{
    m_TypeCode = DRAWABLE_COMPOUNDWIRE;
    // The design's nets exist while a wire does: they end its routed wires with the design.
    meshes();
    m_RouteMethod = 2;
    m_SavedRouteMethod = 2;
    // Must agree with method 2 above. SetRouteMethod returns early when the method is unchanged,
    // so a mismatch here would not be corrected by asking for method 2 again.
    m_Router = std::make_unique<HorizVertRouter>(true);
    m_Color = 0xFFCC33;
    m_RouteValid = true;
    m_MeshId = -1;
    m_DesignRect = DRect(0.0, 0.0, 0.0, 0.0);
    s_customColor = 0xFFFFFF;
}

// Leaves the net first, then detaches from the end objects, then clears other wires' pointers to
// this one, and only then leaves the sheet. The end ids have to resolve still when the ends are
// told.
CompoundWire::~CompoundWire()
{
    if (m_MeshId != -1) {
        // The copy keeps the number usable for the prune, whatever the removal does to m_MeshId.
        const int mesh = m_MeshId;
        // The manager may already be gone when a late wire is destroyed, so its existence is asked
        // before it is used.
        if (Singleton<WireMeshManager>::Exists()) {
            WireMeshManager* mm = meshes();
            mm->RemoveObjectFromMesh(this, mesh);
            // Taking out a member can end the net itself, so the number is checked again before
            // pruning.
            if (mm->IsValidMesh(mesh))
                mm->PruneMesh(mesh);
        }
        m_MeshId = -1;
    }
    for (int end = 0; end < 2; ++end) {
        Drawable* d = GetObjectById(m_SideIds[end]);
        if (!d)
            continue;
        // A node is told by pointer, a contact by this wire's id. An end that no longer resolves
        // is skipped above.
        if (d->GetObjectType() == DRAWABLE_WIRENODE)
            static_cast<WireNode*>(d)->DetachWire(this);
        else if (d->GetObjectType() == DRAWABLE_CONTACT)
            static_cast<Contact*>(d)->DetachWireNode(m_Id);
    }
    // Wires that were joined with this one forget it (a wire that outlives its design has none left).
    const vemo::Design* design = vemo::Design::IfExists();
    if (WiresWithJoins* joins = design ? design->Find<WiresWithJoins>() : nullptr) {
        // This wire goes out of the set first, so the loop meets only others. A wire whose fields
        // become null here stays in the set, which costs only a few comparisons later.
        joins->wires.erase(this);
        for (CompoundWire* w : joins->wires) {
            if (w->m_JoinedWire == this)
                w->m_JoinedWire = nullptr;
            if (w->m_StartJoinedWire == this)
                w->m_StartJoinedWire = nullptr;
            if (w->m_EndJoinedWire == this)
                w->m_EndJoinedWire = nullptr;
        }
    }
    vemo::sheetHost().RemoveWire(this);
    preDestroy();
}

COLORREF CompoundWire::GetCustomColor()
{
    return s_customColor;
}

void CompoundWire::SetCustomColor(COLORREF c)
{
    s_customColor = c;
}

// Has to follow any assignment of a joined-wire field. A wire missing from the set would keep a
// dangling pointer once its partner is destroyed. Repeated calls are harmless, since the set holds
// a wire once.
void CompoundWire::noteJoins()
{
    wiresWithJoins().insert(this);
}

// The three fields are tested independently because one node may be held in more than one of them.
void CompoundWire::ForgetNode(WireNode* node)
{
    if (m_PendingNode == node)
        m_PendingNode = nullptr;
    if (m_StartDraggedNode == node)
        m_StartDraggedNode = nullptr;
    if (m_EndDraggedNode == node)
        m_EndDraggedNode = nullptr;
}

// Compares ids rather than pointers, since the obstacle squares made by GetSegmentRects carry only
// the id of their wire.
bool CompoundWire::IsIgnoredObstacle(int id) const
{
    return (m_JoinedWire && m_JoinedWire->GetId() == id) ||
           (m_StartJoinedWire && m_StartJoinedWire->GetId() == id) ||
           (m_EndJoinedWire && m_EndJoinedWire->GetId() == id);
}

// Null both for an end that resolves to nothing and for one that is a contact, so callers can use
// the result as the test for a node end.
WireNode* CompoundWire::endNode(int end)
{
    Drawable* d = GetSideObject(end);
    return d && d->GetObjectType() == DRAWABLE_WIRENODE ? static_cast<WireNode*>(d) : nullptr;
}

// ---- routing

int CompoundWire::SetRouteMethod(int method)
{
    // Methods are 0 straight, 1 vertical start, 2 horizontal start. The previous method is
    // returned, also when the request is out of range or changes nothing. The points stay as they
    // are until the caller reroutes.
    const int old = m_RouteMethod;
    if (method == m_RouteMethod || method < 0 || method > 2)
        return old;
    // The escape points live in the router, so they are carried over to its replacement; otherwise
    // the new router would start without them.
    DPoint s, e;
    if (m_Router) {
        s = m_Router->GetStartEscape();
        e = m_Router->GetEndEscape();
    }
    if (method == 0)
        m_Router = std::make_unique<StraightLineRouter>();
    else
        m_Router = std::make_unique<HorizVertRouter>(method == 2);
    m_Router->SetEscapePoints(s, e);
    m_RouteMethod = method;
    return old;
}

// Measures the points first, as the device rectangle is derived from m_DesignRect. The edges are
// swapped if the mapping turned them round, so the margin of 5 grows the rectangle: 10 to 50
// becomes 5 to 55.
void CompoundWire::refreshBoundingRect()
{
    UpdateExtremes();
    if (!m_GrafUtil)
        return;
    RECT r = m_GrafUtil->LogicalToDeviceRect(m_DesignRect, true);
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    m_BoundingRect = RECT{r.left - 5, r.top - 5, r.right + 5, r.bottom + 5};
}

// OrderEnds comes before the router because it can swap the side ids, and the label is placed last
// because it needs the final points. On failure the simplification is skipped and m_RouteValid
// turns false, which also keeps the selection marks from being drawn.
bool CompoundWire::Reroute()
{
    NoteWireSquaresChanged(this);
    m_Points.clear();
    OrderEnds();
    const bool ok = m_Router->RouteWire(this, m_Points);
    NormalizePolyline(ok);
    m_RouteValid = ok;
    if (m_MeshId != -1 && meshes()->IsValidMesh(m_MeshId))
        meshes()->PlaceMeshLabel(m_MeshId, true);
    refreshBoundingRect();
    return ok;
}

// Fewer than four points never count as a route, so Draw with revalidation reroutes a new wire.
bool CompoundWire::ValidateRoute()
{
    if (m_Points.size() < 4)
        return false;
    return m_Router->RecheckRoute(this, m_Points);
}

// Puts a left-facing contact at the end rather than the start: a wire from a "left" contact to a
// "right" one comes out running from "right" to "left". Nothing changes unless both sides give a
// contact.
void CompoundWire::OrderEnds()
{
    Contact* c0 = GetSideContact(0);
    Contact* c1 = GetSideContact(1);
    if (!c0 || !c1)
        return;
    if (c0->GetOrientation() == "left" || c1->GetOrientation() == "right") {
        std::swap(m_SideIds[0], m_SideIds[1]);
        NoteWireEndsChanged(this);
        // The attachment codes belong to the ends, so they move with the ids.
        std::swap(m_StartAttachCode, m_EndAttachCode);
    }
}

// Drops the middle one of three consecutive inner points that lie on one horizontal or vertical
// line. With five points whose inner ones are (2,5), (4,5) and (7,5), index 2 goes and four
// remain. The first two and last two points are kept, and the count does not fall below four.
void CompoundWire::NormalizePolyline(bool afterRoute)
{
    if (!afterRoute)
        return;
    NoteWireSquaresChanged(this);
    // Done ahead of the size check, so that a route of four points gets it too.
    handlePendingNodeAfterReroute();
    if (m_Points.size() <= 4)
        return;
    size_t i = 1;
    while (m_Points.size() > 4 && i + 3 < m_Points.size()) {
        const DPoint& a = m_Points[i];
        const DPoint& b = m_Points[i + 1];
        const DPoint& c = m_Points[i + 2];
        const bool sameX = CoordinatesAligned(a.x, b.x, 0, 0) && CoordinatesAligned(b.x, c.x, 0, 0);
        const bool sameY = CoordinatesAligned(a.y, b.y, 1, 0) && CoordinatesAligned(b.y, c.y, 1, 0);
        // The index stays put after an erase, so the same start is tested again with its new
        // neighbours and longer runs collapse too.
        if (sameX || sameY)
            m_Points.erase(m_Points.begin() + long(i + 1));
        else
            ++i;
    }
}

// Looks for the driver in the wire's own net first. Failing that, a joined wire's net decides, and
// the contact at side 0 is tried only when there is no joined wire. Without any contact the answer
// is false.
bool CompoundWire::IsDriverOutsideChip()
{
    Contact* c = nullptr;
    WireMeshManager* mm = meshes();
    if (m_MeshId != -1)
        c = mm->GetActiveContact(m_MeshId);
    if (!c) {
        if (m_JoinedWire)
            c = m_JoinedWire->GetMeshId() != -1 ? mm->GetActiveContact(m_JoinedWire->GetMeshId()) : nullptr;
        else
            c = GetSideContact(0);
    }
    if (!c)
        return false;
    return IsOutsideChipContactType(unsigned(c->GetContactType()));
}

// Both passes draw in exclusive-or mode, the first while the old colour still applies. A pixel
// holding that colour goes to 0 and then takes the new colour, so the flag has to change exactly
// between the two.
void CompoundWire::SetHighlight(bool on)
{
    if (on == m_Highlighted)
        return;
    Draw(false, true);
    m_Highlighted = on;
    Draw(false, true);
}

// ---- geometry

void CompoundWire::UpdateExtremes()
{
    // The points' bounds; a wire without points keeps the empty rectangle it always had.
    DRect r(100.0, 100.0, 0.0, 0.0);
    // Starting from the first point keeps the placeholder's 100 and 0 out of the result: (3,8) and
    // (6,2) give left 3, top 2, right 6, bottom 8.
    if (!m_Points.empty())
        r = DRect(m_Points[0].x, m_Points[0].y, m_Points[0].x, m_Points[0].y);
    for (const DPoint& p : m_Points) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    m_DesignRect = DRect(r.left, r.top, r.right, r.bottom);
}

// Shifts the measured rectangle along with the points, so no new measuring is needed, and it does
// not reroute.
void CompoundWire::Offset(const DPoint& d)
{
    NoteWireSquaresChanged(this);
    for (DPoint& p : m_Points)
        p = DPoint(p.x + d.x, p.y + d.y);
    m_DesignRect = DRect(m_DesignRect.left + d.x, m_DesignRect.top + d.y, m_DesignRect.right + d.x,
                         m_DesignRect.bottom + d.y);
}

// Gives the sum, not the mean: inner points (2,4) and (6,8) yield (8,12) with count 2. With fewer
// than three points the count is 0, which a caller must test before dividing.
DPoint CompoundWire::SumInnerPoints(int& count) const
{
    double x = 0.0, y = 0.0;
    count = 0;
    for (size_t i = 1; i + 1 < m_Points.size(); ++i) {
        x += m_Points[i].x;
        y += m_Points[i].y;
        ++count;
    }
    return DPoint(x, y);
}

// The returned list is the wire's own member, refilled by the next call that finds a change; a
// caller that needs it longer must copy it.
const AvoidanceList& CompoundWire::GetSegmentRects()
{
    DPoint d(0.45, 0.45);
    // Without a drawing helper of its own the wire borrows the sheet's; with neither, the half
    // size stays 0.45 both ways.
    if (GrafUtil* g = m_GrafUtil ? m_GrafUtil : vemo::sheetHost().GetGrafUtil())
        d = g->AdjustForAspect(d);
    const size_t n = m_Points.size();
    auto samePoints = [&] {
        if (m_SquarePoints.size() != n)
            return false;
        for (size_t i = 0; i < n; ++i)
            if (m_SquarePoints[i].x != m_Points[i].x || m_SquarePoints[i].y != m_Points[i].y)
                return false;
        return true;
    };
    // The comparison is exact on purpose of the cache: even a tiny move of a point makes new
    // squares. The id counts as well because it is written into each square.
    if (d.x == m_SquareHalfX && d.y == m_SquareHalfY && m_SquareId == m_Id && samePoints())
        return m_OwnSquares;
    // The key is stored before the early return below, so an empty result is remembered like any
    // other.
    m_SquarePoints = m_Points;
    m_SquareHalfX = d.x, m_SquareHalfY = d.y;
    m_SquareId = m_Id;
    ++m_SquaresMade;
    m_OwnSquares.clear();
    // Here the only inner segment has no length, and the wire offers no obstacles at all.
    if (n == 4 && PointsCoincide(m_Points[1], m_Points[2]))
        return m_OwnSquares;
    // The squares of the inner points, the last first.
    for (size_t i = n >= 2 ? n - 2 : 0; i >= 1; --i) {
        // With five points the indexes run 3, 2, 1. The start value guards against unsigned wrap
        // for fewer than two points, and stopping at 1 leaves out both ends.
        const DPoint& p = m_Points[i];
        AvoidanceObject o{DRect(p.x - d.x, p.y - d.y, p.x + d.x, p.y + d.y), m_Id};
        if (!(o.rect.left == 0 && o.rect.top == 0 && o.rect.right == 0 && o.rect.bottom == 0))
            m_OwnSquares.push_back(o);
    }
    return m_OwnSquares;
}

// Computed afresh from the design rectangle with a margin of 1. The stored rectangle with its
// wider margin serves only when there is no drawing helper.
RECT CompoundWire::GetBoundingRect()
{
    if (!m_GrafUtil)
        return m_BoundingRect;
    RECT r = m_GrafUtil->LogicalToDeviceRect(m_DesignRect, true);
    return RECT{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
}

// Segments without length and slanted ones get no mark. The index needs a following point, and the
// callers loop from 1 while i + 2 is below the size, so the first and last segments are left out:
// six points give candidates 1, 2 and 3.
bool CompoundWire::isMarkedSegment(size_t i) const
{
    const DPoint& a = m_Points[i];
    const DPoint& b = m_Points[i + 1];
    if (PointsCoincide(a, b))
        return false;
    return CoordinatesAligned(a.x, b.x, 0, 0) || CoordinatesAligned(a.y, b.y, 1, 0);
}

// ---- drawing and hit tests

void CompoundWire::drawPolyline(bool erase)
{
    // Relies on Draw having checked for a drawing helper and at least one point.
    GrafUtil* g = m_GrafUtil;
    const COLORREF colour =
        (isSelected(this) || m_Highlighted) ? vemo::sheetHost().GetSelectedItemColor() : m_Color;
    LogPen oldPen = g->SetPen(colour, 1, gdi::PS_SOLID);
    const int oldMode = g->SetDrawMode(erase ? gdi::R2_XORPEN : gdi::R2_COPYPEN);
    g->MoveToLogical(m_Points[0]);
    for (size_t i = 1; i < m_Points.size(); ++i)
        g->LineToLogical(m_Points[i]);
    if (m_MarksShown)
        DrawSelectionMarks(true, true);
    g->SetDrawMode(oldMode);
    g->SetLogPen(oldPen);
}

void CompoundWire::Draw(bool revalidate, bool erase)
{
    // Comes before the hidden test, so a hidden wire's route is brought up to date as well.
    if (revalidate && !ValidateRoute())
        Reroute();
    if (m_Hidden || m_Points.empty() || !m_GrafUtil)
        return;
    drawPolyline(erase);
}

// The show argument only sets the flag that makes later polyline draws include the marks; this
// call draws them either way. In exclusive-or mode a second draw takes them off again. A short or
// invalid route leaves the flag untouched.
void CompoundWire::DrawSelectionMarks(bool show, bool erase)
{
    if (m_Points.size() < 4 || !m_RouteValid)
        return;
    m_MarksShown = show;
    GrafUtil* g = m_GrafUtil;
    if (!g)
        return;
    const COLORREF colour =
        (isSelected(this) || m_Highlighted) ? vemo::sheetHost().GetSelectedItemColor() : m_Color;
    // The pen grows with the zoom and is cut to a whole number: zoom 6 gives 4, zoom 10 gives 6.
    LogPen oldPen = g->SetPen(colour, int(g->GetZoom() * 2.0 / 3.0), gdi::PS_SOLID);
    LogBrush oldBrush = g->SetBrushColor(colour);
    const int oldMode = g->SetDrawMode(erase ? gdi::R2_XORPEN : gdi::R2_COPYPEN);
    for (size_t i = 1; i + 2 < m_Points.size(); ++i) {
        if (!isMarkedSegment(i))
            continue;
        const DPoint mid((m_Points[i].x + m_Points[i + 1].x) / 2, (m_Points[i].y + m_Points[i + 1].y) / 2);
        g->DrawCenteredRect(mid, 0.35, 0.35, 3);
    }
    g->SetDrawMode(oldMode);
    g->SetLogBrush(oldBrush);
    g->SetLogPen(oldPen);
}

// Covers only the current points. A change of route therefore needs one call before it for the old
// place and one after it for the new, as the menu commands do.
void CompoundWire::Invalidate()
{
    vemo::SheetHost* v = &vemo::sheetHost();
    if (!v->HasViewWindow() || m_Points.size() <= 3 || !m_GrafUtil || !m_GrafUtil->GetWindow())
        return;
    GrafWindow* win = m_GrafUtil->GetWindow();
    for (size_t i = 0; i + 1 < m_Points.size(); ++i) {
        const auto poly = SegmentOutline(m_GrafUtil->LogicalToDevice(m_Points[i], true),
                                         m_GrafUtil->LogicalToDevice(m_Points[i + 1], true));
        // The window takes rectangles, so each segment's outline is widened to its enclosing box.
        RECT r{poly[0].x, poly[0].y, poly[0].x, poly[0].y};
        for (const POINT& p : poly) {
            r.left = std::min(r.left, p.x);
            r.top = std::min(r.top, p.y);
            r.right = std::max(r.right, p.x);
            r.bottom = std::max(r.bottom, p.y);
        }
        win->InvalidateRect(r);
    }
    // The mark areas are repainted whether or not the marks are shown.
    for (size_t i = 1; i + 2 < m_Points.size(); ++i) {
        if (!isMarkedSegment(i))
            continue;
        const DPoint mid((m_Points[i].x + m_Points[i + 1].x) / 2, (m_Points[i].y + m_Points[i + 1].y) / 2);
        win->InvalidateRect(m_GrafUtil->LogicalToDeviceRect(
            DRect(mid.x - 0.35, mid.y - 0.35, mid.x + 0.35, mid.y + 0.35), true));
    }
}

// Returns 1 on a hit and leaves the place in m_HitPoint; a miss leaves the earlier hit point
// standing.
int CompoundWire::HitTestWire(int x, int y)
{
    if (m_Points.size() < 4 || !m_GrafUtil)
        return 0;
    const DPoint p = m_GrafUtil->DeviceToLogical(x, y, true);
    for (size_t i = 0; i + 1 < m_Points.size(); ++i) {
        const DPoint& a = m_Points[i];
        const DPoint& b = m_Points[i + 1];
        if (PointsCoincide(a, p)) {
            m_HitPoint = a;
            return 1;
        }
        if (DistanceToSegment(a, b, p, 1.0) < m_HitTolerance) {
            // On a straight horizontal or vertical segment the hit point is pulled onto the wire:
            // a hit at (10.2,7) on a vertical segment at x 10 is kept as (10,7). On a slanted
            // segment the clicked position stays.
            DPoint h = p;
            if (CoordinatesAligned(a.x, b.x, 0, 0))
                h.x = a.x;
            else if (CoordinatesAligned(a.y, b.y, 1, 0))
                h.y = a.y;
            m_HitPoint = DPoint(h.x, h.y);
            return 1;
        }
    }
    // The loop tests only the starting point of each segment, so the last point needs its own
    // test.
    if (PointsCoincide(m_Points.back(), p)) {
        m_HitPoint = m_Points.back();
        return 1;
    }
    return 0;
}

Drawable* CompoundWire::HitTest(int x, int y)
{
    return HitTestWire(x, y) ? this : nullptr;
}

// The result matches SegDirection: 1 for a horizontal segment, 2 for a vertical one, 0 for no hit.
// A point counts when it is less than 0.175 from the segment's middle on both axes.
int CompoundWire::HitTestSegmentMark(int x, int y)
{
    if (m_Points.size() <= 3 || !m_GrafUtil)
        return 0;
    const DPoint p = m_GrafUtil->DeviceToLogical(x, y, true);
    for (size_t i = 1; i + 2 < m_Points.size(); ++i) {
        if (!isMarkedSegment(i))
            continue;
        const DPoint& a = m_Points[i];
        const DPoint& b = m_Points[i + 1];
        const DPoint mid((a.x + b.x) / 2, (a.y + b.y) / 2);
        if (std::fabs(p.x - mid.x) < 0.175 && std::fabs(p.y - mid.y) < 0.175) {
            const bool sx = CoordinatesAligned(a.x, b.x, 0, 0), sy = CoordinatesAligned(a.y, b.y, 1, 0);
            if (sy && !sx)
                return 1;
            if (sx && !sy)
                return 2;
            // A segment short enough to pass as aligned both ways has no clear direction to drag
            // in, and the search ends here.
            return 0;
        }
    }
    return 0;
}

// ---- text and menu

std::string CompoundWire::GetToolTipText()
{
    WireMeshManager* mm = meshes();
    // Everything asked of the net below depends on this check; a wire outside a net gets an empty
    // name and the "not active" text.
    const bool valid = mm->IsValidMesh(m_MeshId);
    std::string t = vemo::strFormat("%s - \n\n", valid ? mm->GetMeshName(m_MeshId).c_str() : "");
    Contact* driver = valid && mm->IsMeshDriven(m_MeshId) ? mm->GetActiveContact(m_MeshId) : nullptr;
    if (driver) {
        CAMg* cam = driver->GetOwnerCAM();
        t += vemo::strFormat("%s's %s contact is currently driving this wire.",
                             cam ? cam->GetInstanceName().c_str() : "", driver->GetName().c_str());
    } else {
        t += "This wire is not active.  Connect to a valid output contact before simulation.";
    }
    // Asking for the tip also brings the stored bounding rectangle up to date.
    refreshBoundingRect();
    return t;
}

// Returns 0 on each path, so the result does not tell whether the menu was filled.
int CompoundWire::BuildContextMenu(BCMenu* menu)
{
    registerWireMenu();
    if (!menu || !menu->LoadMenuById(kMenuId))
        return 0;
    BCMenu* top = menu->GetSubMenuAt(0);
    if (!top)
        return 0;
    if (s_customColor != 0)
        top->ModifyItemByText("Other...", "Other...");
    if (BCMenu* colours = top->GetSubMenuAt(2)) {
        if (s_customColor != 0)
            colours->AppendItemWithBitmap(MF_STRING, int(kCmdCustom), "Custom");
        // The fixed colours are tested first, so a custom colour equal to green ticks "Green" and
        // not "Custom".
        if (m_Color == kWireGreen)
            colours->CheckItem(int(kCmdGreen), true);
        else if (m_Color == kWireYellow)
            colours->CheckItem(int(kCmdYellow), true);
        else if (m_Color == kWireBlue)
            colours->CheckItem(int(kCmdBlue), true);
        else if (m_Color == s_customColor)
            colours->CheckItem(int(kCmdCustom), true);
    }
    // The texts turn singular only if this wire is the whole selection.
    const bool onlySelected = isSelected(this) && vemo::sheetHost().GetSelectionCount() == 1;
    if (onlySelected) {
        top->SetPopupText(1, "&Reroute Wire");
        top->ModifyItem(int(kCmdDeleteWires), "&Delete Wire");
    } else {
        top->SetPopupText(1, "&Reroute Wires");
    }
    top->CheckItem(int(m_RouteMethod == 0   ? kCmdRouteStraight
                       : m_RouteMethod == 1 ? kCmdRouteVertical
                                            : kCmdRouteHorizontal),
                   true);
    WireMeshManager* mm = meshes();
    if (mm->IsValidMesh(m_MeshId)) {
        EditableText* label = mm->GetMeshLabel(m_MeshId);
        top->CheckItem(int(kCmdHideLabel), label && !label->IsVisible());
    }
    return 0;
}

// False means the command was not carried out here, which includes Chip Settings and Delete Wires.
// Commands that reach the end mark the sheet as modified.
bool CompoundWire::OnContextMenuCommand(unsigned int id)
{
    WireMeshManager* mm = meshes();
    const bool inMesh = mm->IsValidMesh(m_MeshId);
    switch (id) {
    case kCmdConnectWire:
        if (!vemo::sheetHost().StartWireModeFromMenu())
            return false;
        break;
    case kCmdRouteHorizontal:
    case kCmdRouteVertical:
    case kCmdRouteStraight: {
        Invalidate();
        SetRouteMethod(id == kCmdRouteHorizontal ? 2 : id == kCmdRouteVertical ? 1 : 0);
        // Read once and used twice, so that a dissolved end node is always matched by the call
        // that splits it again after the reroute.
        const bool only = isSelected(this) && vemo::sheetHost().GetSelectionCount() == 1;
        if (only)
            DissolveEndNodeForReroute();
        Reroute();
        if (only)
            ResplitEndNode();
        Invalidate();
        break;
    }
    case kCmdGreen:
    case kCmdBlue:
    case kCmdYellow:
        // Colours are set on the net, so a wire without a valid one keeps its colour.
        if (inMesh)
            mm->SetMeshColor(m_MeshId, id == kCmdGreen  ? kWireGreen
                                       : id == kCmdBlue ? kWireBlue
                                                        : kWireYellow);
        break;
    case kCmdReroute:
        Invalidate();
        Reroute();
        Invalidate();
        break;
    case kCmdCustom:
        if (s_customColor != 0 && inMesh)
            mm->SetMeshColor(m_MeshId, s_customColor);
        break;
    case kCmdOther:
        ChooseCustomColor();
        break;
    case kCmdHideLabel:
        if (inMesh) {
            if (EditableText* label = mm->GetMeshLabel(m_MeshId)) {
                label->SetVisible(!label->IsVisible());
                label->Invalidate();
            }
        }
        break;
    default:
        return false;
    }
    vemo::sheetHost().SetModified();
    return true;
}

// A cancelled dialog gives an invalid colour and leaves the old one in place. A chosen colour is
// applied by running the Custom command, which passes it to the net.
void CompoundWire::ChooseCustomColor()
{
    const QColor chosen = QColorDialog::getColor(gdi::toQColor(s_customColor));
    if (chosen.isValid()) {
        s_customColor = gdi::fromQColor(chosen);
        OnContextMenuCommand(kCmdCustom);
    }
}

// Changes the field and the nodes at the ends; the wire itself is not redrawn here. Returns the
// previous colour.
COLORREF CompoundWire::SetColorAndRedrawEnds(COLORREF colour)
{
    const COLORREF old = m_Color;
    m_Color = colour;
    for (int end = 0; end < 2; ++end)
        if (WireNode* n = endNode(end)) {
            n->Draw();
            n->SetColor(colour);
            n->Draw();
        }
    return old;
}

// Finds the end by object id, which stays right after OrderEnds has swapped the sides. An id that
// is at neither end is ignored.
void CompoundWire::SetAttachmentCode(int objectId, int code)
{
    if (objectId == m_SideIds[0])
        m_StartAttachCode = code;
    else if (objectId == m_SideIds[1])
        m_EndAttachCode = code;
}

// ---- references

void CompoundWire::UpdateReferenceIds()
{
    // A second pass during a load would send already mapped ids through the mapping again.
    if (m_CreatedWhileLoading && m_ReferencesMapped)
        return;
    // A live owner's id takes precedence over the stored number, and the owner is then looked up
    // anew under the mapped id.
    if (Drawable* owner = GetOwner())
        m_OwnerChipId = owner->GetId();
    m_OwnerChipId = MapId(m_OwnerChipId);
    SetOwner(GetObjectById(m_OwnerChipId));
    m_ActiveContactId = MapId(m_ActiveContactId);
    // During a load the mesh maps its own ids once (WireMeshManager::UpdateReferenceIds); mapping them
    // again per wire would run an already new id through the old ids.
    meshes()->RefreshMeshReferences(m_MeshId, m_CreatedWhileLoading);
    if (m_CreatedWhileLoading)
        m_ReferencesMapped = true;
    wire::UpdateReferenceIds();
}
