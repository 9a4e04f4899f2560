/*
 * Keeps the junction where routed wires meet and the list that owns the nodes. Attaching a wire
 * records it in the node and passes the wire's mesh id on to the node, while detaching only drops
 * the record. The id-based calls look the wire up and then use the pointer-based ones. A dying
 * node first leaves its mesh and then makes its remaining wires forget it, so nodes are deleted
 * while those wires still exist.
 */
#include "wiring/WireNode.h"

#include "foundation/GrafUtil.h"
#include "foundation/Singleton.h"
#include "wiring/CompoundWire.h"
#include "wiring/ContactTypes.h"
#include "wiring/WireMeshManager.h"

#include <algorithm>

WireNode::WireNode(GrafUtil* grafUtil, double x, double y, double size) : Contact(grafUtil)
{
    WireNode::SetGeometry(x, y, size);
    m_TypeCode = DRAWABLE_WIRENODE;
    m_ContactType = NODE_CONTACT_TYPE;
    m_Offset = DPoint(0.0, 0.0);
}

WireNode::~WireNode()
{
    if (m_MeshId != -1) {
        const int mesh = m_MeshId;
        // Cleared before the manager is called, so that code reached from the removal finds the
        // node in no mesh. The Exists test keeps a late destruction from creating a new manager.
        m_MeshId = -1;
        if (Singleton<WireMeshManager>::Exists())
            Singleton<WireMeshManager>::Instance()->RemoveObjectFromMesh(this, mesh);
    }
    // The wires that still end here forget the node.
    for (const WireInfo& wi : m_Wires)
        if (wi.wire)
            wi.wire->ForgetNode(this);
    m_Wires.clear();
    preDestroy();
}

Drawable* WireNode::HitTest(int x, int y)
{
    return ContainsPoint(x, y) ? this : nullptr;
}

bool WireNode::ContainsPoint(int x, int y)
{
    if (!m_GrafUtil)
        return false;
    const DPoint p = m_GrafUtil->DeviceToLogical(x, y, true);
    // strictly inside: a point on the border is outside
    return p.x > m_LocationX - m_ContactSize && p.x < m_LocationX + m_ContactSize &&
           p.y > m_LocationY - m_ContactSize && p.y < m_LocationY + m_ContactSize;
}

void WireNode::SetSize(double size)
{
    m_ContactSize = size;
}

void WireNode::SetGeometry(double x, double y, double size)
{
    MoveTo(x, y);
    SetSize(size);
}

void WireNode::MoveTo(double x, double y)
{
    // The stored position is the snapped one and may differ from the one asked for. Without a
    // GrafUtil it is taken unchanged.
    DPoint p(x, y);
    if (m_GrafUtil)
        p = m_GrafUtil->SnapToPixel(p);
    m_LocationX = p.x;
    m_LocationY = p.y;
}

DRect WireNode::GetExtentRect() const
{
    // The extent ignores m_ContactSize: with no GrafUtil, a node at (10, 5) spans 9.55 to 10.45
    // and 4.55 to 5.45 whatever its size.
    DPoint d(0.45, 0.45);
    if (m_GrafUtil)
        d = m_GrafUtil->AdjustForAspect(d);
    return DRect(m_LocationX - d.x, m_LocationY - d.y, m_LocationX + d.x, m_LocationY + d.y);
}

bool WireNode::IsAttached(const CompoundWire* w) const
{
    return std::any_of(m_Wires.begin(), m_Wires.end(), [w](const WireInfo& i) { return i.wire == w; });
}

bool WireNode::DetachWire(CompoundWire* w)
{
    // The wire is not told and m_MeshId stays, even when the last wire goes.
    auto it = std::find_if(m_Wires.begin(), m_Wires.end(), [w](const WireInfo& i) { return i.wire == w; });
    if (it == m_Wires.end())
        return false;
    m_Wires.erase(it);
    return true;
}

int WireNode::AttachWire(CompoundWire* w, int)
{
    if (!w)
        return 0;
    // Tested before the limit, so a full node still accepts a wire it holds: with A, B and C
    // attached, B returns 1 and D returns 0. A wire without a mesh leaves the node's mesh id as it
    // was.
    if (IsAttached(w)) {
        if (w->GetMeshId() != -1)
            m_MeshId = w->GetMeshId();
        return 1;
    }
    if (int(m_Wires.size()) >= kMaxWires)
        return 0;
    m_Wires.push_back(WireInfo{w, 1});
    if (w->GetMeshId() != -1)
        m_MeshId = w->GetMeshId();
    return 1;
}

bool WireNode::CanAttachWire(CompoundWire* w) const
{
    return IsAttached(w) || int(m_Wires.size()) < kMaxWires;
}

static CompoundWire* wireOfId(int id)
{
    Drawable* d = Drawable::GetObjectById(id);
    return d && d->GetObjectType() == DRAWABLE_COMPOUNDWIRE ? static_cast<CompoundWire*>(d) : nullptr;
}

bool WireNode::DetachWireNode(int id)
{
    CompoundWire* w = wireOfId(id);
    return w && DetachWire(w);
}

int WireNode::AttachWireNode(int id)
{
    CompoundWire* w = wireOfId(id);
    return w ? AttachWire(w, -1) : 0;
}

bool WireNode::CanAttachWireNode(int id)
{
    CompoundWire* w = wireOfId(id);
    // An id that is no routed wire is answered by the free places alone, though AttachWireNode
    // returns 0 for it.
    return w ? CanAttachWire(w) : int(m_Wires.size()) < kMaxWires;
}

void WireNode::SetHighlight(bool on)
{
    if (on == m_Highlighted)
        return;
    // Set before the wires are told, so a wire that passes the same state back to this node stops
    // at the test above.
    m_Highlighted = on;
    Contact::SetHighlight(on);
    for (const WireInfo& wi : m_Wires)
        if (wi.wire)
            wi.wire->SetHighlight(on);
}

COLORREF WireNode::SetColor(COLORREF c)
{
    const COLORREF old = gdi::RGB(NormalColor.GetRed(), NormalColor.GetGreen(), NormalColor.GetBlue());
    NormalColor = RgbColor(gdi::GetRValue(c), gdi::GetGValue(c), gdi::GetBValue(c));
    return old;
}

// ---- manager

WireNodeManager::~WireNodeManager()
{
    DeleteAllNodes();
}

void WireNodeManager::AddNode(WireNode* node)
{
    // A node listed twice would be deleted twice by DeleteAllNodes.
    if (node && !HoldsNode(node))
        m_Nodes.push_front(node);
}

bool WireNodeManager::HoldsNode(const WireNode* node) const
{
    return std::find(m_Nodes.begin(), m_Nodes.end(), node) != m_Nodes.end();
}

bool WireNodeManager::DeleteNode(WireNode* node)
{
    // The search compares addresses only, so a pointer the list does not hold is never
    // dereferenced.
    auto it = std::find(m_Nodes.begin(), m_Nodes.end(), node);
    if (it == m_Nodes.end())
        return false;
    m_Nodes.erase(it);
    delete node;
    return true;
}

void WireNodeManager::DeleteAllNodes()
{
    while (!m_Nodes.empty()) {
        WireNode* n = m_Nodes.front();
        // Unlinked before the delete, so the list never holds a node under destruction.
        m_Nodes.pop_front();
        delete n;
    }
}
