#pragma once
// The base of every wire on the sheet: two end objects (contacts or wire nodes) by id, a polyline in
// sheet units, a name and a colour. Every wire of a design is a routed wire (CompoundWire).
#include "foundation/Drawable.h"
#include "foundation/GrafUtilTypes.h"
#include "foundation/core/DPoint.h"

#include <array>
#include <string>
#include <vector>

class cStdioFileArray;
class Contact;
class CAMg;
class GrafUtil;

class wire : public Drawable
{
public:
    wire(GrafUtil* grafUtil, const std::string& name);
    ~wire() override;

    virtual const char* GetRuntimeClass() const { return "wire"; }

    // Drawable
    std::string GetName() override { return m_Name; }
    void SetName(std::string name) override { m_Name = std::move(name); }
    Drawable* HitTest(int x, int y) override { return nullptr; }
    bool ContainsPoint(int x, int y) override;
    void SetGrafUtil(GrafUtil* grafUtil) override;
    void Save(std::vector<std::string>& lines) override {}
    void UpdateReferenceIds() override;

    // The wire's own operations
    virtual void Draw(bool revalidate, bool erase) {}
    virtual int HitTestWire(int x, int y) { return 0; }
    virtual RECT GetBoundingRect() { return m_BoundingRect; }
    virtual int ReloadFromLines(const std::vector<std::string>& lines, int& position) { return -1; }
    virtual int LoadFromDesignFile(cStdioFileArray& reader) { return -1; }

    void SetSideObject(Drawable* object, int side);
    Drawable* GetSideObject(int side);
    // The end object when it is a contact or a wire node, else null.
    Contact* GetSideContact(int side);
    CAMg* GetSideContactOwner(int side);
    bool HasBothEnds();
    int GetSideId(int side) const { return m_SideIds[side & 1]; }
    void SetSideId(int side, int id) { setSideId(side, id); }
    // Attaches the wire to the contact or node at each end.
    void AttachToEndContacts();

    void SetColor(COLORREF c) { m_Color = c; }
    COLORREF GetColor() const { return m_Color; }
    int GetConnectionCount() const { return m_ConnectionCount; }
    GrafUtil* GetGrafUtil() const { return m_GrafUtil; }
    // The points to change: the obstacle list takes the wire's squares anew at its next build.
    std::vector<DPoint>& Points();
    const std::vector<DPoint>& Points() const { return m_Points; }
    double GetHitTolerance() const { return m_HitTolerance; }

protected:
    // Every change of an end's id goes through here: the walks' index of the wires' ends hears of it.
    void setSideId(int side, int id);
    std::array<int, 2> m_SideIds{0, 0};
    int m_ConnectionCount = 0;
    std::vector<DPoint> m_Points;
    GrafUtil* m_GrafUtil = nullptr;
    COLORREF m_Color = 0x00FF00;
    double m_HitTolerance = 0.2;
    RECT m_BoundingRect{};
    bool m_IdsMapped = false;
};

// The polygon (window pixels) around one segment, used to invalidate it.
std::array<POINT, 4> SegmentOutline(POINT p0, POINT p1);
