/*
 * Keeps a wire's two ends as object ids and turns them into live objects on demand. A lookup first
 * passes both ids through the id mapping, then fetches the object; the contact, owner and
 * attachment methods all build on that lookup. Changes to an end id or to the points are announced
 * through free functions, so that indexes kept elsewhere can follow.
 */
#include "wiring/wire.h"

#include "cam/Contact.h"
#include "foundation/GrafUtil.h"
#include "foundation/core/NameNumber.h"
#include "wiring/CompoundWire.h"
#include "wiring/WireNode.h"
#include "wiring/WiringOperations.h"

#include <algorithm>
#include <cstdlib>

wire::wire(GrafUtil* grafUtil, const std::string& name) : m_GrafUtil(grafUtil)
{
    m_Name = name;
    m_TypeCode = DRAWABLE_WIRE;
}

wire::~wire() = default;

bool wire::ContainsPoint(int x, int y)
{
    if (m_Points.size() < 2 || !m_GrafUtil)
        return false;
    DPoint p = m_GrafUtil->DeviceToLogical(x, y, false);
    return DistanceToSegment(m_Points[0], m_Points[1], p, 1.0) < m_HitTolerance;
}

void wire::UpdateReferenceIds()
{
    // A wire of the current load maps its stored ids once. Afterwards the ends follow the standing
    // cross-reference, through which re-created contacts take over the ids reserved for them.
    if (m_CreatedWhileLoading && m_IdsMapped)
        return;
    setSideId(0, MapId(m_SideIds[0]));
    setSideId(1, MapId(m_SideIds[1]));
    if (m_CreatedWhileLoading)
        m_IdsMapped = true;
}

void wire::SetSideObject(Drawable* object, int side)
{
    setSideId(side, object ? object->GetId() : 0);
    ++m_ConnectionCount;
}

void wire::SetGrafUtil(GrafUtil* grafUtil)
{
    NoteWireSquaresChanged(this);
    m_GrafUtil = grafUtil;
}

std::vector<DPoint>& wire::Points()
{
    // The notice goes out before the caller writes. A reference kept beyond the next build of the
    // obstacle list would change points unannounced.
    NoteWireSquaresChanged(this);
    return m_Points;
}

void wire::setSideId(int side, int id)
{
    // The mask folds any side number to 0 or 1, so the array index stays in range.
    int& kept = m_SideIds[side & 1];
    // Lookups map the ids again and again, so an unchanged id must return here or mere reads would
    // report changed ends.
    if (kept == id)
        return;
    kept = id;
    NoteWireEndsChanged(this);
}

Drawable* wire::GetSideObject(int side)
{
    const int s = side & 1;
    if (m_SideIds[s] == 0)
        return nullptr;
    // The qualified name bypasses any override in a derived class, so a lookup maps just the two
    // end ids.
    wire::UpdateReferenceIds();
    Drawable* d = GetObjectById(m_SideIds[s]);
    if (!d) {
        wire::UpdateReferenceIds();
        d = GetObjectById(m_SideIds[s]);
    }
    return d;
}

Contact* wire::GetSideContact(int side)
{
    Drawable* d = GetSideObject(side);
    if (!d)
        return nullptr;
    const int t = d->GetObjectType();
    if (t == DRAWABLE_CONTACT || t == DRAWABLE_WIRENODE)
        return static_cast<Contact*>(d);
    return nullptr;
}

CAMg* wire::GetSideContactOwner(int side)
{
    Contact* c = GetSideContact(side);
    return c ? c->GetOwnerCAM() : nullptr;
}

bool wire::HasBothEnds()
{
    return GetSideObject(0) && GetSideObject(1);
}

std::array<POINT, 4> SegmentOutline(POINT p0, POINT p1)
{
    // Two equal points also land here and give a 6 by 6 square.
    if (p0.x == p1.x) {
        const int top = std::min(p0.y, p1.y), bottom = std::max(p0.y, p1.y), x = p0.x;
        return {POINT{x - 3, top - 3}, POINT{x + 3, top - 3}, POINT{x + 3, bottom + 3},
                POINT{x - 3, bottom + 3}};
    }
    if (p0.y == p1.y) {
        const int left = std::min(p0.x, p1.x), right = std::max(p0.x, p1.x), y = p0.y;
        return {POINT{left - 3, y - 3}, POINT{left - 3, y + 3}, POINT{right + 3, y + 3},
                POINT{right + 3, y - 3}};
    }
    // A steep segment is widened sideways, a flatter or exactly diagonal one vertically. From
    // (0,0) to (10,40), 10 < 40 gives (-3,0), (3,0), (13,40), (7,40).
    if (std::abs(p0.x - p1.x) < std::abs(p0.y - p1.y))
        return {POINT{p0.x - 3, p0.y}, POINT{p0.x + 3, p0.y}, POINT{p1.x + 3, p1.y}, POINT{p1.x - 3, p1.y}};
    return {POINT{p0.x, p0.y - 3}, POINT{p0.x, p0.y + 3}, POINT{p1.x, p1.y + 3}, POINT{p1.x, p1.y - 3}};
}

void wire::AttachToEndContacts()
{
    for (int end = 0; end < 2; ++end) {
        Drawable* d = GetSideObject(end);
        if (!d)
            continue;
        // The type check guards the downcast of this; a plain wire ending at a node is left
        // unattached.
        if (d->GetObjectType() == DRAWABLE_WIRENODE && GetObjectType() == DRAWABLE_COMPOUNDWIRE)
            static_cast<WireNode*>(d)->AttachWire(static_cast<CompoundWire*>(this), -1);
        else if (d->GetObjectType() == DRAWABLE_CONTACT)
            static_cast<Contact*>(d)->AttachWireNode(m_Id);
    }
}
