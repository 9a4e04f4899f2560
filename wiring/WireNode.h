#pragma once
// The junction of up to three routed wires of one net: a contact of type 30 that draws nothing.
// Owned by WireNodeManager.
#include "cam/Contact.h"
#include "foundation/Design.h"
#include "foundation/GrafUtilTypes.h"

#include <list>
#include <vector>

class CompoundWire;

struct WireInfo
{
    CompoundWire* wire = nullptr;
    int flag = 1;
};

class WireNode : public Contact
{
public:
    static constexpr int kMaxWires = 3;

    WireNode(GrafUtil* grafUtil, double x, double y, double size);
    ~WireNode() override;

    const char* GetRuntimeClass() const { return "WireNode"; }

    // Drawable / Contact
    Drawable* HitTest(int x, int y) override;
    bool ContainsPoint(int x, int y) override;
    void Draw() override {}
    void SetSize(double size) override;
    void SetGeometry(double x, double y, double size) override;
    void SetPosition(double x, double y) override { MoveTo(x, y); }
    DRect GetRect() override { return GetExtentRect(); }
    // By wire id (the routed wires found through the registry).
    bool DetachWireNode(int id) override;
    int AttachWireNode(int id) override;
    bool CanAttachWireNode(int id) override;

    void MoveTo(double x, double y);
    DRect GetExtentRect() const;
    bool DetachWire(CompoundWire* w);
    // The second argument is not used.
    int AttachWire(CompoundWire* w, int side);
    bool CanAttachWire(CompoundWire* w) const;
    bool IsAttached(const CompoundWire* w) const;

    void SetHighlight(bool on);
    bool IsHighlighted() const { return m_Highlighted; }
    COLORREF SetColor(COLORREF c);
    void SetBeingDragged() { m_BeingDragged = true; }
    void ClearBeingDragged() { m_BeingDragged = false; }
    bool IsBeingDragged() const { return m_BeingDragged; }
    const std::vector<WireInfo>& GetWireList() const { return m_Wires; }
    int GetWireCount() const { return int(m_Wires.size()); }

private:
    bool m_Highlighted = false;
    bool m_BeingDragged = false;
    std::vector<WireInfo> m_Wires;
};

// The owner of every wire node; reached through Singleton<WireNodeManager>.
class WireNodeManager
{
public:
    WireNodeManager() = default;
    virtual ~WireNodeManager();

    // Puts the node at the head of the list (the manager owns it from now on).
    void AddNode(WireNode* node);
    // Deletes the node when the list holds it; otherwise nothing. True when deleted.
    bool DeleteNode(WireNode* node);
    void DeleteAllNodes();
    bool HoldsNode(const WireNode* node) const;
    const std::list<WireNode*>& GetNodes() const { return m_Nodes; }
    // A part of the design, ended with its nodes.
    static constexpr vemo::DesignRank kDesignRank = vemo::DesignRank::Nodes;
    void EndDesignObjects() { DeleteAllNodes(); }

private:
    std::list<WireNode*> m_Nodes;
};
