/*
 * Gives a sheet object its id and detaches it from the mesh and the selection when it goes. The
 * constructor takes an id from id_table and registers the object there; the destructor unregisters
 * it and runs preDestroy if that has not happened yet. The owner is held as an id and looked up
 * again on demand. Many of the virtual operations have do-nothing defaults for subclasses to
 * replace, and the static functions forward to id_table.
 */
#include "foundation/Drawable.h"

#include "foundation/MeshHooks.h"
#include "foundation/SheetHost.h"
#include "foundation/id_table.h"

Drawable::Drawable()
{
    id_table* t = id_table::Global();
    // Without a table the object gets id 0 and is not registered.
    m_Id = t ? t->NewId() : 0;
    m_TypeCode = 0;
    // Sampled once here, so the flag keeps its value after loading has finished.
    m_CreatedWhileLoading = t && t->IsLoading();
    if (t)
        t->Register(this);
    m_Offset = DPoint(0.0, 0.0);
    m_Origin = DPoint(0.0, 0.0);
    Drawable::SetOwner(nullptr);
    m_WindowRect = RECT{};
    m_MeshId = -1;
}

Drawable::~Drawable()
{
    // An object that outlives its design has nothing left to leave.
    if (id_table* t = id_table::IfExists())
        t->Unregister(this);
    // Only reached when no subclass destructor or owner ran the step while the object was whole.
    preDestroy();
}

void Drawable::preDestroy()
{
    if (m_PreDestroyed)
        return;
    // Set before the work, so a call that comes back through the mesh or the selection returns at
    // once instead of repeating it.
    m_PreDestroyed = true;
    if (m_MeshId != -1)
        vemo::meshHooks().RemoveObjectFromMesh(this, m_MeshId);
    // Nothing is selected while the selection does not exist.
    vemo::SheetHost& host = vemo::sheetHost();
    if (host.IsSelected(this))
        host.RemoveFromSelection(this, 0);
}

void Drawable::Invalidate() {}

int Drawable::BuildContextMenu(BCMenu* menu)
{
    return -1;
}

bool Drawable::OnContextMenuCommand(unsigned int commandId)
{
    return false;
}

void Drawable::SetOwner(Drawable* owner)
{
    m_Owner = owner;
    m_OwnerId = owner ? owner->GetId() : 0;
}

DPoint Drawable::GetLocation()
{
    return DPoint(m_LocationX, m_LocationY);
}

std::string Drawable::GetName()
{
    return "just a drawable object";
}

void Drawable::SetName(std::string name) {}

void Drawable::SpareHook(int value) {}

Drawable* Drawable::HitTest(int x, int y)
{
    return nullptr;
}

bool Drawable::ContainsPoint(int x, int y)
{
    return false;
}

int Drawable::GetObjectType()
{
    return m_TypeCode;
}

void Drawable::SetObjectType(int typeCode)
{
    m_TypeCode = typeCode;
}

void Drawable::SetGrafUtil(GrafUtil* grafUtil) {}

void Drawable::Save(std::vector<std::string>& lines) {}

bool Drawable::IsSignalReady()
{
    return false;
}

double Drawable::GetSourceVoltage(double, const std::string&)
{
    return 0.0;
}

bool Drawable::SpareFlagA()
{
    return true;
}

bool Drawable::SpareFlagB()
{
    return true;
}

void Drawable::OnLoadComplete() {}

void Drawable::UpdateReferenceIds() {}

std::string Drawable::GetToolTipText()
{
    return m_Name;
}

// Starts from the virtual GetToolTipText, so a subclass that replaces the tip changes this text
// too. Line feeds become CR LF pairs, the line ending Windows text uses.
std::string Drawable::GetClipboardText()
{
    const std::string tip = GetToolTipText();
    std::string out;
    out.reserve(tip.size());
    for (char c : tip) {
        if (c == '\n')
            out += "\r\n";
        else
            out += c;
    }
    return out;
}

// Goes by the owner's id and refreshes the cached pointer on the way, so the answer follows the
// table and not a pointer that may be stale.
Drawable* Drawable::GetOwner()
{
    m_Owner = GetObjectById(m_OwnerId);
    return m_Owner;
}

// An id the table does not know returns null and leaves the present owner in place.
Drawable* Drawable::SetOwnerById(int id)
{
    Drawable* d = GetObjectById(id);
    if (d) {
        m_OwnerId = id;
        m_Owner = d;
    }
    return d;
}

int Drawable::RegisterOldId(int oldId)
{
    if (id_table* t = id_table::Global())
        return t->AddMapping(m_Id, oldId);
    return m_Id;
}

void Drawable::HandOutReservedIdNext(int reservedId)
{
    id_table::Global()->HandOutReservedIdNext(reservedId);
}

Drawable* Drawable::GetObjectById(int id)
{
    id_table* t = id_table::IfExists();
    return t ? t->GetObjectById(id) : nullptr;
}

// With no table, positive ids map to themselves and the rest to 0: 7 stays 7, -5 becomes 0.
int Drawable::MapId(int oldId)
{
    id_table* t = id_table::IfExists();
    return t ? t->MapId(oldId) : (oldId < 1 ? 0 : oldId);
}

int Drawable::NewIdMappedFrom(int oldId)
{
    id_table* t = id_table::Global();
    return t ? t->NewIdMappedFrom(oldId) : 0;
}

void Drawable::BeginLoading()
{
    if (id_table* t = id_table::Global())
        t->BeginLoading();
}

void Drawable::FinishLoading()
{
    if (id_table* t = id_table::Global())
        t->FinishLoading();
}

void Drawable::BeginPaste()
{
    if (id_table* t = id_table::Global())
        t->BeginPaste();
}

void Drawable::FinishPaste()
{
    if (id_table* t = id_table::Global())
        t->FinishPaste();
}

int Drawable::TrimIdTable()
{
    id_table* t = id_table::Global();
    return t ? t->TrimIdTable() : 0;
}

void Drawable::TellObjectsToUpdateReferenceIds(int objectType)
{
    if (id_table* t = id_table::Global())
        t->TellObjectsToUpdateReferenceIds(objectType);
}

void Drawable::SleepPerObject()
{
    if (id_table* t = id_table::Global())
        t->SleepPerObject();
}
