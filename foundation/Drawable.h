#pragma once
// The base of every object on the design sheet: its object id, its owner kept as an id, the net it
// belongs to, its geometry in sheet coordinates, its type code and name, and the virtual operations
// through which the view, the selection, the clipboard and the design file treat all objects alike.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/DPoint.h"
#include "foundation/core/PointRect.h"

class BCMenu;
class GrafUtil;

enum DrawableTypeCode : int {
    DRAWABLE_PLAIN = 0, // also the simulation run object
    DRAWABLE_CHIP = 1,
    DRAWABLE_CONTACT = 2,
    DRAWABLE_WIRENODE = 3,
    DRAWABLE_WIRE = 4,
    DRAWABLE_COMPOUNDWIRE = 5,
    DRAWABLE_CAMG = 6,
    DRAWABLE_SPROBE = 7,
    DRAWABLE_OPROBE = 8,
    DRAWABLE_VOLTAGESOURCE = 9,
    DRAWABLE_EDITABLETEXT = 10,
    DRAWABLE_IOCELLS = 11,
    DRAWABLE_RESOURCEMETER = 12,
};

class Drawable
{
public:
    Drawable();
    virtual ~Drawable();
    Drawable(const Drawable&) = delete;
    Drawable& operator=(const Drawable&) = delete;

    virtual void Invalidate();
    // Fills the menu; returns the index of the sub-menu to show, -1 for none.
    virtual int BuildContextMenu(BCMenu* menu);
    virtual bool OnContextMenuCommand(unsigned int commandId);
    virtual void SetOwner(Drawable* owner);
    virtual DPoint GetLocation();
    virtual std::string GetName();
    virtual void SetName(std::string name);
    virtual void SpareHook(int value);
    virtual Drawable* HitTest(int x, int y);
    virtual bool ContainsPoint(int x, int y);
    virtual int GetObjectType();
    virtual void SetObjectType(int typeCode);
    virtual void SetGrafUtil(GrafUtil* grafUtil);
    // Appends the object's design-file record lines.
    virtual void Save(std::vector<std::string>& lines);
    virtual bool IsSignalReady();
    // The voltage the object drives a contact of the name with at simulation time t (a signal
    // generator); 0.0 for an object that drives none.
    virtual double GetSourceVoltage(double t, const std::string& contactName);
    virtual bool SpareFlagA();
    virtual bool SpareFlagB();
    virtual void OnLoadComplete();
    virtual void UpdateReferenceIds();
    virtual std::string GetToolTipText();
    virtual std::string GetClipboardText();

    // Takes the object out of its mesh and out of the selection while the whole object is still
    // alive, so the wiring and the selection see its real type and parts. Runs once: the most derived
    // destructor calls it first (or the owner deletes through DrawableDeleter); ~Drawable calls it
    // only when nobody did.
    void preDestroy();

    int GetId() const { return m_Id; }
    Drawable* GetOwner();
    int GetOwnerId() const { return m_OwnerId; }
    Drawable* SetOwnerById(int id);
    int RegisterOldId(int oldId);

    int GetMeshId() const { return m_MeshId; }
    void SetMeshId(int meshId) { m_MeshId = meshId; }
    // The view's layout pass the object was last drawn in (0: none yet).
    uint64_t GetLaidOutPass() const { return m_LaidOutPass; }
    void SetLaidOutPass(uint64_t pass) { m_LaidOutPass = pass; }
    bool IsCreatedWhileLoading() const { return m_CreatedWhileLoading; }
    const RECT& GetWindowRect() const { return m_WindowRect; }

    void SetOrigin(const DPoint& p) { m_Origin = p; }
    DPoint GetOrigin() const { return m_Origin; }
    void SetOffset(const DPoint& p) { m_Offset = p; }
    DPoint GetOffset() const { return m_Offset; }
    void SetSize(const DPoint& p) { m_Size = p; }
    DPoint GetSize() const { return m_Size; }
    void SetSnappedOrigin(const DPoint& p) { m_SnappedOrigin = p; }
    DPoint GetSnappedOrigin() const { return m_SnappedOrigin; }
    void SetSnappedSize(const DPoint& p) { m_SnappedSize = p; }
    DPoint GetSnappedSize() const { return m_SnappedSize; }
    DPoint GetSnappedPosition() const { return m_SnappedPosition; }

    // The object-id registry.
    static Drawable* GetObjectById(int id);
    static int MapId(int oldId);
    static int NewIdMappedFrom(int oldId);
    // The object made next takes this id reserved by NewIdMappedFrom when no fresh id is left
    // (id_table::HandOutReservedIdNext).
    static void HandOutReservedIdNext(int reservedId);
    static void BeginLoading();
    static void FinishLoading();
    static void BeginPaste();
    static void FinishPaste();
    static int TrimIdTable();
    static void TellObjectsToUpdateReferenceIds(int objectType);
    static void SleepPerObject();

protected:
    RECT m_WindowRect;
    Drawable* m_Owner = nullptr; // cache of the owner id
    int m_OwnerId = 0;
    int m_MeshId = -1;
    uint64_t m_LaidOutPass = 0;
    int m_Id = 0;
    DRect m_Extent;
    DPoint m_Origin;
    DPoint m_Offset;
    DPoint m_Size;
    double m_LocationX = 0.0;
    double m_LocationY = 0.0;
    DPoint m_SnappedOrigin;
    DPoint m_SnappedSize;
    DPoint m_SnappedPosition;
    int m_TypeCode = 0;
    bool m_CreatedWhileLoading = false;
    std::string m_Name;

private:
    friend class id_table;
    bool m_PreDestroyed = false;
};

// Deletes a drawable after its pre-destroy step (for owners that hold drawables in unique_ptr).
struct DrawableDeleter
{
    void operator()(Drawable* d) const
    {
        if (d) {
            d->preDestroy();
            delete d;
        }
    }
};

using DrawablePtr = std::unique_ptr<Drawable, DrawableDeleter>;

// The object's type code; -1 for none.
inline int typeOf(Drawable* d)
{
    return d ? d->GetObjectType() : -1;
}
