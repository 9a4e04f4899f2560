/*
 * Keeps the nets of the design as numbered entries, each with its member wires and nodes, a
 * driving contact, a chip and a name label. ConnectContacts checks a connection, builds the wire
 * and enters it through AddToMesh, which may merge two nets; RemoveFromMesh may split one. Cleared
 * entries stay in the vector and are reused, so an index holds until DeleteAllMeshes. The member
 * lists, the index from member to mesh, the set of free entries and the name index describe the
 * same state and must change together through the small helpers. While driver updates are
 * suspended, adding and removing change membership without touching drivers, merging or splitting.
 */
#include "wiring/WireMeshManager.h"

#include <QLabel>
#include <QLineEdit>

#include "cam/CAMg.h"
#include "cam/Contact.h"
#include "foundation/EditableText.h"
#include "foundation/GrafUtil.h"
#include "foundation/SheetHost.h"
#include "foundation/Singleton.h"
#include "foundation/core/NameNumber.h"
#include "foundation/core/StrFormat.h"
#include "foundation/id_table.h"
#include "wiring/CompoundWire.h"
#include "wiring/ContactTypes.h"
#include "wiring/WireConnectivity.h"
#include "wiring/WireNode.h"
#include "wiring/WirePreferences.h"
#include "wiring/WireRouter.h"
#include "wiring/WiringOperations.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using vemo::wiring::SuspendUpdates;

CompoundWire* asWire(Drawable* d)
{
    return d && d->GetObjectType() == DRAWABLE_COMPOUNDWIRE ? static_cast<CompoundWire*>(d) : nullptr;
}

WireNode* asNode(Drawable* d)
{
    return d && d->GetObjectType() == DRAWABLE_WIRENODE ? static_cast<WireNode*>(d) : nullptr;
}

// Wire nodes pass as contacts here, so callers that need a real contact must check the object type
// again.
Contact* asContactOrNode(Drawable* d)
{
    if (!d)
        return nullptr;
    const int t = d->GetObjectType();
    return t == DRAWABLE_CONTACT || t == DRAWABLE_WIRENODE ? static_cast<Contact*>(d) : nullptr;
}

bool isOutputContact(Drawable* d)
{
    Contact* c = asContactOrNode(d);
    return c && c->GetObjectType() == DRAWABLE_CONTACT && c->IsOutput();
}

// Empty rectangles are left out of the union. Joining an empty {0,0,0,0} with {10,10,20,20} gives
// the second one, where a plain minimum would stretch it to the origin.
RECT unionIntRect(const RECT& a, const RECT& b)
{
    const bool ea = a.left >= a.right || a.top >= a.bottom;
    const bool eb = b.left >= b.right || b.top >= b.bottom;
    if (ea)
        return eb ? RECT{} : b;
    if (eb)
        return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

} // namespace

MeshEntry::MeshEntry() = default;
MeshEntry::~MeshEntry() = default;

WireMeshManager::WireMeshManager()
{
    vemo::setMeshHooks(this);
}

// The hooks are cleared just when they still point here, so a manager registered later keeps its
// place.
WireMeshManager::~WireMeshManager()
{
    // Before the meshes' labels go: nothing reaches a manager being destroyed.
    if (&vemo::meshHooks() == this)
        vemo::setMeshHooks(nullptr);
}

void WireMeshManager::EndDesignObjects()
{
    // The observers go first, so the deletions below notify nobody.
    m_Observers.clear();
    vemo::WireList& wires = vemo::Design::Current().Wires();
    while (!wires.empty()) {
        CompoundWire* w = wires.back();
        // Taken off the list before it is deleted, so the list does not hold a dead wire; the loop
        // also relies on this to end.
        wires.Remove(w);
        DrawableDeleter()(w);
    }
    DeleteAllMeshes();
}

void WireMeshManager::forgetEveryMesh()
{
    // The labels that outlive their entries tell a name index nobody holds.
    m_Names = std::make_shared<NameIndex>();
    m_FreeEntries.clear();
    m_MeshesOfMember.clear();
}

namespace {

// k for a name "n<k>" (k from 1, written as "%d" writes it); 0 for any other name.
int defaultNameNumber(const std::string& name)
{
    // Ten characters allow nine digits, at most 999999999, which fits an int. Names such as "n0"
    // and "n01" give 0 because the default naming does not write them.
    if (name.size() < 2 || name.size() > 10 || name[0] != 'n' || name[1] == '0')
        return 0;
    int k = 0;
    for (size_t i = 1; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
        k = k * 10 + (name[i] - '0');
    }
    return k;
}

} // namespace

// Called by a label's text observer after its text changed, to carry the mesh from the old text's
// list to the new one. Empty lists are dropped, because the count test below takes a present key
// as a name still in use. Example: with firstFreeNumber 5, renaming the sole "n3" to "clk" brings
// the number back to 3.
void WireMeshManager::NameIndex::moved(int mesh, const std::string& from, const std::string& to)
{
    if (auto it = meshesOfText.find(from); it != meshesOfText.end()) {
        std::vector<int>& v = it->second;
        if (auto at = std::find(v.begin(), v.end(), mesh); at != v.end())
            v.erase(at);
        if (v.empty())
            meshesOfText.erase(it);
    }
    // A default name given up may be the first free one again (unless another net still has it).
    if (const int k = defaultNameNumber(from); k > 0 && k < firstFreeNumber && !meshesOfText.count(from))
        firstFreeNumber = k;
    meshesOfText[to].push_back(mesh);
}

// Gives an entry its label once; a reused entry keeps the one it has. The observer captures the
// index, which is sound because entries do not move while they exist, and holds the name index
// weakly, so a label that outlives the entries does nothing.
void WireMeshManager::attachLabel(int i)
{
    MeshEntry& e = *m_Meshes[size_t(i)];
    if (e.nameLabel)
        return;
    setUpNewLabel(e);
    EditableText* label = e.nameLabel;
    std::weak_ptr<NameIndex> names = m_Names;
    label->SetTextObserver([names, i, label](const std::string& previous) {
        if (std::shared_ptr<NameIndex> n = names.lock())
            n->moved(i, previous, label->GetText());
    });
    // The observer hears later changes only, so the text the label starts with is entered by hand.
    m_Names->meshesOfText[label->GetText()].push_back(i);
}

// The flag and the set must agree: CreateMesh picks from the set, while the name and visibility
// queries read the flag.
void WireMeshManager::setFree(int i, bool free)
{
    m_Meshes[size_t(i)]->free = free;
    if (free)
        m_FreeEntries.insert(i);
    else
        m_FreeEntries.erase(i);
}

// The two member vectors run in parallel, and the index by member id must list the same pairs. No
// check for duplicates is made here; AddToMesh does that.
void WireMeshManager::addMember(int i, int id, int type)
{
    MeshEntry& e = *m_Meshes[size_t(i)];
    e.memberIds.push_back(id);
    e.memberTypes.push_back(type);
    m_MeshesOfMember[id].push_back(i);
}

void WireMeshManager::forgetMember(int i, int id)
{
    auto it = m_MeshesOfMember.find(id);
    if (it == m_MeshesOfMember.end())
        return;
    std::vector<int>& v = it->second;
    if (auto at = std::find(v.begin(), v.end(), i); at != v.end())
        v.erase(at);
    // An empty list must not stay behind: FindMeshOfObject takes the minimum of the list it finds
    // without testing whether there is one.
    if (v.empty())
        m_MeshesOfMember.erase(it);
}

void WireMeshManager::forgetAllMembers(int i)
{
    MeshEntry& e = *m_Meshes[size_t(i)];
    for (int id : e.memberIds)
        forgetMember(i, id);
    e.memberIds.clear();
    e.memberTypes.clear();
}

// Stored ids may date from before a renumbering, so the id is tried as it stands and then through
// MapId. The result may still be null.
Drawable* WireMeshManager::ResolveObject(int id)
{
    Drawable* d = Drawable::GetObjectById(id);
    if (!d)
        d = Drawable::GetObjectById(Drawable::MapId(id));
    return d;
}

COLORREF WireMeshManager::preferenceColor() const
{
    return wirePreferences().GetWireColor();
}

void WireMeshManager::setUpNewLabel(MeshEntry& e)
{
    if (!e.nameLabel)
        e.nameLabel = Singleton<CNameEdit>::Instance()->CreateText(vemo::sheetHost().GetGrafUtil());
    const WirePreferences& p = wirePreferences();
    EditableText::MeasureOnce once(*e.nameLabel);
    e.nameLabel->SetLogFont(p.labelFont);
    e.nameLabel->SetScale(p.labelScale);
    e.nameLabel->SetMaxLength(20);
    e.nameLabel->SetVisible(p.displayLabel != 0);
}

// Returns a label to its unused state. Position (0,0) makes PlaceMeshLabel compute a fresh place
// later, and emptying the text goes through the text observer, which frees a default name such as
// "n3" for the next mesh.
void WireMeshManager::resetLabel(MeshEntry& e)
{
    if (!e.nameLabel)
        return;
    const WirePreferences& p = wirePreferences();
    e.nameLabel->SetVisible(false);
    e.nameLabel->Invalidate();
    e.nameLabel->SetLogFont(p.labelFont);
    e.nameLabel->SetScale(p.labelScale);
    e.nameLabel->SetMaxLength(20);
    e.nameLabel->SetPosition(DPoint(0.0, 0.0));
    e.nameLabel->SetText("");
}

// ---- queries

MeshEntry* WireMeshManager::GetMeshEntry(int i)
{
    return IsValidMesh(i) ? m_Meshes[size_t(i)].get() : nullptr;
}

EditableText* WireMeshManager::GetMeshLabel(int i)
{
    MeshEntry* e = GetMeshEntry(i);
    return e ? e->nameLabel : nullptr;
}

std::string WireMeshManager::GetMeshName(int i)
{
    EditableText* l = GetMeshLabel(i);
    return l ? l->GetText() : std::string();
}

COLORREF WireMeshManager::GetMeshColor(int i)
{
    EditableText* l = GetMeshLabel(i);
    return l ? l->GetTextColor() : 0;
}

Drawable* WireMeshManager::GetMeshChip(int i)
{
    MeshEntry* e = GetMeshEntry(i);
    return e ? Drawable::GetObjectById(e->chipId) : nullptr;
}

bool WireMeshManager::IsMeshDriven(int i)
{
    MeshEntry* e = GetMeshEntry(i);
    return e && e->driven;
}

// Returns -1 for an id that no longer resolves, even if it is still listed. An object can be in
// two meshes for a moment during a merge; the lowest index is then given.
int WireMeshManager::FindMeshOfObject(int id)
{
    if (!ResolveObject(id))
        return -1;
    auto it = m_MeshesOfMember.find(id);
    return it == m_MeshesOfMember.end() ? -1 : *std::min_element(it->second.begin(), it->second.end());
}

// May change the entry: if the stored driver no longer resolves to a contact or node, the mesh
// becomes undriven and a contact at a wire end is chosen instead. Null when the mesh has no such
// contact.
Contact* WireMeshManager::GetActiveContact(int i)
{
    MeshEntry* e = GetMeshEntry(i);
    if (!e)
        return nullptr;
    Drawable* d = ResolveObject(e->drivingContactId);
    if (Contact* c = asContactOrNode(d))
        return c;
    e->driven = false;
    RecomputeActiveContact(i);
    return asContactOrNode(ResolveObject(e->drivingContactId));
}

// Builds a new list from the member ids and skips those that no longer resolve to a wire. Callers
// may therefore change the membership while they walk the result.
std::vector<CompoundWire*> WireMeshManager::GetMeshWires(int i)
{
    std::vector<CompoundWire*> out;
    MeshEntry* e = GetMeshEntry(i);
    if (!e)
        return out;
    for (int id : e->memberIds)
        if (CompoundWire* w = asWire(ResolveObject(id)))
            out.push_back(w);
    return out;
}

std::vector<WireNode*> WireMeshManager::GetMeshNodes(int i)
{
    std::vector<WireNode*> out;
    MeshEntry* e = GetMeshEntry(i);
    if (!e)
        return out;
    for (int id : e->memberIds)
        if (WireNode* n = asNode(ResolveObject(id)))
            out.push_back(n);
    return out;
}

// Appends to the list without clearing it, so ConnectContacts can gather two nets in one list.
// Ends on wire nodes are passed over.
void WireMeshManager::CollectMeshContacts(int i, std::vector<Contact*>& list)
{
    for (CompoundWire* w : GetMeshWires(i))
        for (int end = 0; end < 2; ++end) {
            Drawable* d = w->GetSideObject(end);
            if (d && d->GetObjectType() == DRAWABLE_CONTACT)
                list.push_back(static_cast<Contact*>(d));
        }
}

RECT WireMeshManager::GetMeshBounds(int i)
{
    RECT r{};
    for (CompoundWire* w : GetMeshWires(i))
        r = unionIntRect(r, w->GetBoundingRect());
    return r;
}

// True when no wire ends on a contact, which includes an invalid index. A contact without a CAM
// counts as not selected.
bool WireMeshManager::AreMeshEndsSelected(int i)
{
    for (CompoundWire* w : GetMeshWires(i))
        for (int end = 0; end < 2; ++end) {
            Drawable* d = w->GetSideObject(end);
            if (!d || d->GetObjectType() != DRAWABLE_CONTACT)
                continue;
            CAMg* cam = static_cast<Contact*>(d)->GetOwnerCAM();
            const bool sel = cam && vemo::sheetHost().IsSelected(cam);
            if (!sel)
                return false;
        }
    return true;
}

// The return value says whether shown and hidden names are mixed. allVisible is also true when
// there are no names in use.
bool WireMeshManager::GetMeshNameVisibility(bool& allVisible)
{
    bool anyVisible = false, anyHidden = false;
    for (auto& e : m_Meshes) {
        if (e->free || !e->nameLabel)
            continue;
        if (e->nameLabel->IsVisible())
            anyVisible = true;
        else
            anyHidden = true;
    }
    allVisible = !anyHidden;
    return anyVisible && anyHidden;
}

// The name index narrows the search to meshes with this text; free entries do not block a name.
// Pass the mesh's own index as except when it is being renamed, or -1 to compare with the rest
// without exception.
bool WireMeshManager::IsMeshNameUnique(const std::string& name, int except)
{
    auto it = m_Names->meshesOfText.find(name);
    if (it == m_Names->meshesOfText.end())
        return true;
    for (int i : it->second) {
        const MeshEntry& e = *m_Meshes[size_t(i)];
        if (i != except && !e.free && e.nameLabel && e.nameLabel->GetText() == name)
            return false;
    }
    return true;
}

// A taken name is not extended but replaced by a default one: a second "clk" may become "n4". The
// number found is stored, so the next search need not start from 1.
std::string WireMeshManager::MakeMeshNameUnique(const std::string& name)
{
    if (IsMeshNameUnique(name, -1))
        return name;
    // The first free "n%d": the ones below the index's number are all taken.
    for (int n = m_Names->firstFreeNumber;; ++n) {
        std::string c = vemo::strFormat("n%d", n);
        if (IsMeshNameUnique(c, -1)) {
            m_Names->firstFreeNumber = n;
            return c;
        }
    }
}

// Just the first byte is tested for being printable and not a space. The mesh number is the
// validator data set in CreateMesh, so a net may keep its own name.
bool ValidateMeshNameCallback(const std::string& text, int mesh)
{
    if (text.empty() || !vemo::isPrintByte(text[0]) || vemo::isSpaceByte(text[0]))
        return false;
    return Singleton<WireMeshManager>::Instance()->IsMeshNameUnique(text, mesh);
}

// Finds the nearest wire by snapping the node onto the candidates in turn and measuring how far it
// landed from the point, so the node moves during the search. Wires with an active end drag at
// excludedOwner are avoided, but if nothing else remains the last of them is used. Null when the
// mesh has no wire besides excludedWire.
CompoundWire* WireMeshManager::NearestWireInMesh(const DPoint& point, WireNode* node, int i,
                                                 CompoundWire* excludedWire, CAMg* excludedOwner)
{
    CompoundWire* best = nullptr;
    CompoundWire* lastOther = nullptr;
    double bestDistance = 1e101;
    for (CompoundWire* w : GetMeshWires(i)) {
        if (w == excludedWire)
            continue;
        lastOther = w;
        if (excludedOwner && w->IsEndDragActive() &&
            (w->GetSideContactOwner(0) == excludedOwner || w->GetSideContactOwner(1) == excludedOwner))
            continue;
        w->SnapNodeToWire(point, node);
        const double d = PointDistance(point, node->GetLocation());
        if (!best || d < bestDistance) {
            best = w;
            bestDistance = d;
        }
    }
    if (!best)
        best = lastOther;
    // A mesh without such a wire has nothing to put the node on.
    if (best)
        best->SnapNodeToWire(point, node);
    return best;
}

// Uses a temporary node as a probe. Without a wire in the mesh the point comes back unchanged and
// wireOut receives null.
DPoint WireMeshManager::NearestMeshPoint(int i, const DPoint& point, CompoundWire** wireOut)
{
    WireNode temp(vemo::sheetHost().GetGrafUtil(), 0.0, 0.0, 0.1);
    CompoundWire* w = NearestWireInMesh(point, &temp, i, nullptr, nullptr);
    if (wireOut)
        *wireOut = w;
    const DPoint p = w ? temp.GetLocation() : point;
    return p;
}

// Returns the first wire hit at the object's place. Without a hit it falls back to the last wire
// other than excludedWire, even one at excludedOwner, so a result does not prove a hit.
CompoundWire* WireMeshManager::FindWireAtObject(Drawable* object, int i, CAMg* excludedOwner,
                                                CompoundWire* excludedWire)
{
    CompoundWire* last = nullptr;
    GrafUtil* g = vemo::sheetHost().GetGrafUtil();
    for (CompoundWire* w : GetMeshWires(i)) {
        if (w == excludedWire)
            continue;
        last = w;
        if (excludedOwner &&
            (w->GetSideContactOwner(0) == excludedOwner || w->GetSideContactOwner(1) == excludedOwner))
            continue;
        if (object && g) {
            const POINT p = g->LogicalToDevice(object->GetLocation(), true);
            if (w->HitTestWire(p.x, p.y))
                return w;
        }
    }
    return last;
}

// ---- changes

int WireMeshManager::CreateMesh(bool loading)
{
    int idx = m_FreeEntries.empty() ? -1 : *m_FreeEntries.begin();
    if (idx < 0) {
        m_Meshes.push_back(std::make_unique<MeshEntry>());
        idx = int(m_Meshes.size()) - 1;
        m_FreeEntries.insert(idx);
    }
    attachLabel(idx);
    MeshEntry& e = *m_Meshes[size_t(idx)];
    e.nameLabel->SetText(MakeMeshNameUnique("n1"));
    e.nameLabel->SetVisible(wirePreferences().displayLabel != 0);
    e.nameLabel->SetValidator(&ValidateMeshNameCallback);
    e.nameLabel->SetValidatorData(idx);
    // A mesh made during loading holds ids as they were saved; false here lets UpdateReferenceIds
    // map them later, once.
    e.referencesMapped = !loading;
    return idx;
}

int WireMeshManager::AddObjectToMesh(Drawable* object, int i)
{
    return object ? AddToMesh(object->GetId(), i) : -1;
}

// Enters an object into mesh i and lets a wire update the driver. An object that already has a
// mesh stays there and that index is returned, so moving one means calling RemoveFromMesh first. A
// wire must have its side objects set beforehand, since they decide what happens here.
int WireMeshManager::AddToMesh(int id, int i)
{
    const int existing = FindMeshOfObject(id);
    if (existing != -1)
        return existing;
    MeshEntry* e = GetMeshEntry(i);
    Drawable* obj = ResolveObject(id);
    if (!e || !obj)
        return -1;
    addMember(i, id, obj->GetObjectType());
    const bool becameUsed = e->free;
    setFree(i, false);
    if (CompoundWire* w = asWire(obj); w && !m_SuspendDriverUpdates) {
        Drawable* s = w->GetSideObject(0);
        Drawable* t = w->GetSideObject(1);
        // An output contact at side 0 takes precedence over one at side 1, and either replaces the
        // driver stored so far.
        if (isOutputContact(s)) {
            e->driven = true;
            e->drivingContactId = s->GetId();
        } else if (isOutputContact(t)) {
            e->driven = true;
            e->drivingContactId = t->GetId();
        } else if (asNode(s) && asNode(t)) {
            // A wire between two nodes joins their nets. The net of the side 0 node survives, and
            // the recolouring brings the members taken over into line with it.
            const int k = MergeMeshes(s->GetMeshId(), t->GetMeshId());
            if (IsValidMesh(k))
                SetMeshColor(k, GetMeshColor(k));
        } else if (!ResolveObject(e->drivingContactId) && s) {
            // No output is known yet, so the side 0 object stands in as the reference while driven
            // stays as it was.
            e->drivingContactId = s->GetId();
        }
    }
    if (becameUsed)
        for (MeshObserver* o : std::list<MeshObserver*>(m_Observers))
            o->OnMeshUsed(i);
    return i;
}

void WireMeshManager::RemoveObjectFromMesh(Drawable* object, int i)
{
    if (!object || !IsValidMesh(i))
        return;
    // Contacts are not members themselves; taking one out means deleting the wire attached to it.
    // GetWireNode gives the id of that wire here.
    if (object->GetObjectType() == DRAWABLE_CONTACT) {
        Contact* c = static_cast<Contact*>(object);
        if (CompoundWire* w = asWire(Drawable::GetObjectById(c->GetWireNode())))
            WiringOperations::DeleteWire(w);
        WiringOperations::RemoveUnneededWireNodes(false);
        // Tested again because the deletions above may have changed the meshes.
        if (IsValidMesh(i))
            PlaceMeshLabel(i, true);
        WiringOperations::RerouteWiresOf(nullptr);
        return;
    }
    RemoveFromMesh(object->GetId(), i);
}

// Takes an id out of mesh i, then repairs the driver: losing a wire at an output contact leaves
// the mesh undriven, and losing a wire between two nodes may cut it in two, so SplitMesh runs. An
// entry left without members is cleared for reuse. The object may already be gone; its id is still
// removed.
void WireMeshManager::RemoveFromMesh(int id, int i)
{
    MeshEntry* e = GetMeshEntry(i);
    if (!e)
        return;
    Drawable* obj = Drawable::GetObjectById(id);
    if (obj && obj->GetObjectType() == DRAWABLE_CONTACT) {
        RemoveObjectFromMesh(obj, i);
        return;
    }
    bool removed = false;
    for (size_t k = 0; k < e->memberIds.size();) {
        // After an erase the next member sits at k, so k moves on just when nothing was removed.
        if (e->memberIds[k] == id) {
            e->memberIds.erase(e->memberIds.begin() + long(k));
            e->memberTypes.erase(e->memberTypes.begin() + long(k));
            forgetMember(i, id);
            removed = true;
        } else {
            ++k;
        }
    }
    if (!removed)
        return;
    if (e->memberIds.empty())
        setFree(i, true);
    CompoundWire* w = asWire(obj);
    if (!m_SuspendDriverUpdates && w && e->driven) {
        Drawable* s = w->GetSideObject(0);
        Drawable* t = w->GetSideObject(1);
        if (isOutputContact(s) || isOutputContact(t)) {
            e->driven = false;
            RecomputeActiveContact(i);
        } else if (asNode(s) && asNode(t) && !e->free) {
            // an undriven mesh is never split
            SplitMesh(w, i);
        }
    }
    e = GetMeshEntry(i);
    if (e && e->free)
        ClearMesh(i);
}

// Moves the members of mesh j into i, clears j and returns i. With equal or invalid indexes
// nothing happens. The driver of j replaces that of i when j is driven, and nets on different
// chips end with no chip.
int WireMeshManager::MergeMeshes(int i, int j)
{
    if (i == j || !IsValidMesh(i) || !IsValidMesh(j))
        return i;
    MeshEntry& a = *m_Meshes[size_t(i)];
    MeshEntry& b = *m_Meshes[size_t(j)];
    if (a.chipId != b.chipId)
        a.chipId = -1;
    if (b.driven) {
        a.driven = true;
        a.drivingContactId = b.drivingContactId;
    }
    const std::vector<int> ids = b.memberIds;
    for (int id : ids) {
        Drawable* d = ResolveObject(id);
        if (!d)
            continue;
        const int t = d->GetObjectType();
        if (t == DRAWABLE_WIRENODE || t == DRAWABLE_COMPOUNDWIRE)
            d->SetMeshId(i);
        // AddToMesh would not do here: the member is still listed under j, so it would return j
        // and add nothing.
        addMember(i, d->GetId(), t);
        setFree(i, false);
    }
    // The list of j is emptied before ClearMesh, which otherwise visits its members to reset their
    // mesh ids.
    forgetAllMembers(j);
    ClearMesh(j);
    return i;
}

// Moves the wires touching from, and what hangs on them through nodes, out of mesh i into n.
// Contacts end the walk, and so does a node already taken out of i, which keeps closed loops from
// recursing without end. The removed wire is not crossed.
void WireMeshManager::moveReachable(Drawable* from, CompoundWire* removedWire, int i, int n)
{
    if (!from || !IsValidMesh(i))
        return;
    for (size_t k = 0; k < m_Meshes[size_t(i)]->memberIds.size(); ++k) {
        CompoundWire* w = asWire(ResolveObject(m_Meshes[size_t(i)]->memberIds[k]));
        if (!w || w == removedWire)
            continue;
        int side = -1;
        if (w->GetSideObject(0) == from)
            side = 0;
        else if (w->GetSideObject(1) == from)
            side = 1;
        if (side < 0)
            continue;
        Drawable* o = w->GetSideObject(1 - side);
        if (!o)
            continue;
        // The wire must leave i first, since AddToMesh keeps an object in the mesh where it finds
        // it.
        RemoveFromMesh(w->GetId(), i);
        w->SetMeshId(n);
        AddToMesh(w->GetId(), n);
        w->SetHighlight(true);
        int back = 1;
        if (WireNode* node = asNode(o); node && node->GetMeshId() == i) {
            RemoveFromMesh(node->GetId(), i);
            node->SetMeshId(n);
            AddToMesh(node->GetId(), n);
            back = 2;
            moveReachable(node, removedWire, i, n);
        }
        // restart the scan: members moved out shift the rest
        (void)back;
        // The loop's increment wraps this to 0. The scan ends because each restart follows the
        // removal of a wire from i.
        k = size_t(-1);
    }
}

// Divides mesh i after a wire between two nodes has left it. The part reachable from the driver
// goes to a new mesh n, which takes over driver and chip; the rest stays in i undriven. Example:
// driver A, w1, node N1, the removed w2, node N2, w3, contact B. The walk from A moves w1 and N1
// to n, while N2 and w3 remain and B becomes the reference contact of i.
int WireMeshManager::SplitMesh(CompoundWire* removedWire, int i)
{
    const int n = CreateMesh(false);
    MeshEntry& src = *m_Meshes[size_t(i)];
    MeshEntry& dst = *m_Meshes[size_t(n)];
    dst.driven = src.driven;
    dst.drivingContactId = src.drivingContactId;
    dst.chipId = src.chipId;
    {
        // Each move goes through RemoveFromMesh and AddToMesh, which with driver updates active
        // could start further splits or merges halfway through.
        SuspendUpdates s(this);
        moveReachable(ResolveObject(src.drivingContactId), removedWire, i, n);
    }
    MeshEntry& src2 = *m_Meshes[size_t(i)];
    src2.driven = false;
    RecomputeActiveContact(i);
    SetMeshColor(n, GetMeshColor(i));
    PlaceMeshLabel(n, true);
    PlaceMeshLabel(i, true);
    PruneMesh(i);
    PruneMesh(n);
    return i;
}

// Takes the first contact found at a wire end, whether or not it is an output, and leaves driven
// alone. If there is none, the old id stays.
void WireMeshManager::RecomputeActiveContact(int i)
{
    MeshEntry* e = GetMeshEntry(i);
    if (!e)
        return;
    for (CompoundWire* w : GetMeshWires(i))
        for (int end = 0; end < 2; ++end) {
            Drawable* d = w->GetSideObject(end);
            if (d && d->GetObjectType() == DRAWABLE_CONTACT) {
                e->drivingContactId = d->GetId();
                return;
            }
        }
}

// Drops a net that has no wires left, together with its nodes. A net with wires is left alone
// unless m_DiscardWiresOnPrune is set, in which case the wires are deleted too.
void WireMeshManager::PruneMesh(int i)
{
    MeshEntry* e = GetMeshEntry(i);
    if (!e)
        return;
    const std::vector<CompoundWire*> wires = GetMeshWires(i);
    if (!m_DiscardWiresOnPrune && !wires.empty())
        return;
    if (m_DiscardWiresOnPrune) {
        SuspendUpdates s(this);
        // They leave the mesh first, so their destructors do not prune it again.
        for (CompoundWire* w : wires)
            w->SetMeshId(-1);
        for (CompoundWire* w : wires) {
            vemo::sheetHost().RemoveWire(w);
            delete w;
        }
    }
    for (WireNode* n : GetMeshNodes(i))
        Singleton<WireNodeManager>::Instance()->DeleteNode(n);
    ClearMesh(i);
}

// Empties the entry but keeps it and its label, so other indexes do not shift. Observers are told
// first, while the members and the name can still be read.
void WireMeshManager::ClearMesh(int i)
{
    MeshEntry* e = GetMeshEntry(i);
    if (!e)
        return;
    for (MeshObserver* o : std::list<MeshObserver*>(m_Observers))
        o->OnMeshCleared(i);
    // Members that remain forget the mesh, so they do not remove themselves from a reused entry.
    for (int id : e->memberIds)
        if (Drawable* d = Drawable::GetObjectById(id); d && d->GetMeshId() == i)
            d->SetMeshId(-1);
    forgetAllMembers(i);
    setFree(i, true);
    e->driven = false;
    e->drivingContactId = -1;
    e->chipId = -1;
    e->referencesMapped = false;
    resetLabel(*e);
}

// Unlike ClearMesh this removes the entries themselves, so indexes held elsewhere become invalid
// and numbering starts again from 0.
void WireMeshManager::DeleteAllMeshes()
{
    for (MeshObserver* o : std::list<MeshObserver*>(m_Observers))
        o->OnAllMeshesCleared();
    for (auto& e : m_Meshes) {
        for (int id : e->memberIds)
            if (Drawable* d = Drawable::GetObjectById(id))
                d->SetMeshId(-1);
        // The entries go, so their labels go with them: kept, each new design would leave one
        // label object per net behind.
        if (e->nameLabel && Singleton<CNameEdit>::Exists())
            Singleton<CNameEdit>::Instance()->DeleteText(e->nameLabel);
        e->nameLabel = nullptr;
    }
    m_Meshes.clear();
    forgetEveryMesh();
}

// Uniqueness is not checked here; that is the work of IsMeshNameUnique. The name index follows
// through the label's text observer.
void WireMeshManager::SetMeshName(int i, const std::string& text)
{
    if (EditableText* l = GetMeshLabel(i))
        l->SetText(text);
}

void WireMeshManager::SetMeshChip(int i, Drawable* chip)
{
    if (MeshEntry* e = GetMeshEntry(i))
        e->chipId = chip ? chip->GetId() : -1;
}

// The label keeps the mesh's colour, which is where GetMeshColor reads it. A mesh without wires
// can therefore be given its colour in advance, as ConnectContacts does.
void WireMeshManager::SetMeshColor(int i, COLORREF colour)
{
    for (CompoundWire* w : GetMeshWires(i)) {
        w->Draw(false, false);
        w->SetHighlightFlag(false);
        w->SetColorAndRedrawEnds(colour);
        w->Draw(false, false);
    }
    if (EditableText* l = GetMeshLabel(i)) {
        l->SetTextColor(colour);
        l->Invalidate();
    }
}

// Free entries are skipped, so the labels of unused meshes stay hidden.
void WireMeshManager::ShowAllMeshNames(bool show)
{
    for (auto& e : m_Meshes)
        if (!e->free && e->nameLabel)
            e->nameLabel->SetVisible(show);
}

void WireMeshManager::MoveMesh(int i, const DPoint& offset)
{
    MeshEntry* e = GetMeshEntry(i);
    if (!e || e->memberIds.empty())
        return;
    if (EditableText* l = e->nameLabel) {
        // Invalidated before and after the move, so that both the old and the new place are
        // repainted.
        l->Invalidate();
        const DPoint p = l->GetPosition();
        l->SetPosition(DPoint(p.x + offset.x, p.y + offset.y));
        l->Invalidate();
    }
    for (CompoundWire* w : GetMeshWires(i))
        w->Offset(offset);
    for (WireNode* n : GetMeshNodes(i)) {
        const DPoint p = n->GetLocation();
        n->MoveTo(p.x + offset.x, p.y + offset.y);
    }
    // The paths hold sheet coordinates and would otherwise stay at the old place.
    BuildLabelPaths(i);
}

// The centre is that of the box around the wires, not a point on them. Where no chip lies there,
// the mesh and its wires get a null owner and chip id -1.
void WireMeshManager::AssignMeshToChipAtCentre(int i)
{
    const RECT r = GetMeshBounds(i);
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    Drawable* chip = vemo::sheetHost().FindChipAt(cx, cy);
    SetMeshChip(i, chip);
    for (CompoundWire* w : GetMeshWires(i)) {
        w->SetOwner(chip);
        w->SetOwnerChipId(chip ? chip->GetId() : -1);
    }
}

// Lays a path 0.25 to either side of the inner segments for the label to follow. The codes agree
// with the offsets in PlaceMeshLabel: 1 is +x, 7 is -x, 3 is +y and 5 is -y.
void WireMeshManager::BuildLabelPaths(int i)
{
    EditableText* l = GetMeshLabel(i);
    if (!l)
        return;
    l->ClearTextPaths();
    for (CompoundWire* w : GetMeshWires(i)) {
        const auto& p = w->Points();
        if (p.size() < 4)
            continue;
        // The first and last segments are left out: four points give just the segment from p[1] to
        // p[2], and six points give three.
        for (size_t k = 1; k + 2 < p.size(); ++k) {
            const DPoint a = p[k], b = p[k + 1];
            if (CoordinatesAligned(a.y, b.y, 1, 2)) {
                l->AddTextPath(new TextPath(3, DPoint(a.x, a.y + 0.25), DPoint(b.x, b.y + 0.25), 2));
                l->AddTextPath(new TextPath(5, DPoint(a.x, a.y - 0.25), DPoint(b.x, b.y - 0.25), 2));
            } else {
                l->AddTextPath(new TextPath(1, DPoint(a.x + 0.25, a.y), DPoint(b.x + 0.25, b.y), 2));
                l->AddTextPath(new TextPath(7, DPoint(a.x - 0.25, a.y), DPoint(b.x - 0.25, b.y), 2));
            }
        }
    }
}

// Puts the label 0.25 beside the nearest wire of the mesh. With recompute the search starts from
// the mean of the wires' inner points, otherwise from where the label is now. Does nothing without
// a view window.
void WireMeshManager::PlaceMeshLabel(int i, bool recompute)
{
    EditableText* l = GetMeshLabel(i);
    if (!l || !vemo::sheetHost().HasViewWindow())
        return;
    BuildLabelPaths(i);
    // (0,0) marks a label that has not been placed, as resetLabel leaves it.
    if (l->GetPosition() == DPoint(0.0, 0.0))
        recompute = true;
    double sx = 0.0, sy = 0.0;
    int count = 0;
    const std::vector<CompoundWire*> wires = GetMeshWires(i);
    for (CompoundWire* w : wires) {
        int c = 0;
        const DPoint s = w->SumInnerPoints(c);
        sx += s.x;
        sy += s.y;
        count += c;
    }
    const DPoint sum(sx, sy);
    if (wires.empty() || sum == DPoint(0.0, 0.0)) {
        l->SetPosition(sum);
        l->SetVisible(false);
        l->SetText("");
        return;
    }
    DPoint target;
    int align = l->GetAlignment();
    if (recompute) {
        target = DPoint(sx / count, sy / count);
    } else {
        target = l->GetPosition();
        // Takes off the offset added at the last placement so the search starts on the wire: a
        // label at x 5.25 with alignment 1 searches from 5.0 and, on the same vertical segment,
        // returns to 5.25.
        switch (align) {
        case 1:
            target.x -= 0.25;
            break;
        case 7:
            target.x += 0.25;
            break;
        case 3:
            target.y -= 0.25;
            break;
        case 5:
            target.y += 0.25;
            break;
        default:
            break;
        }
    }
    CompoundWire* w = nullptr;
    DPoint p = NearestMeshPoint(i, target, &w);
    // The label keeps its side if that suits the segment's direction. Otherwise it gets 7 at a
    // vertical segment or 5 at a horizontal one, so a label with alignment 3 that lands on a
    // vertical segment changes to 7.
    if (!w || w->IsOnVerticalSegment()) {
        if (align == 1) {
            p.x += 0.25;
        } else {
            align = 7;
            p.x -= 0.25;
        }
    } else {
        if (align == 3) {
            p.y += 0.25;
        } else {
            align = 5;
            p.y -= 0.25;
        }
    }
    l->SetAlignment(align);
    l->SetPosition(DPoint(p.x, p.y));
    l->Invalidate();
}

void WireMeshManager::MeasureMeshLabel(int i)
{
    // A shown name is drawn as it is measured; a hidden one is measured when its box is asked for.
    if (EditableText* l = GetMeshLabel(i)) {
        if (l->IsVisible())
            l->GetBoundingRect();
        else
            l->Remeasure();
    }
}

// A null rectangle means no restriction. The label's position decides, not its box, and a position
// on the edge counts as inside.
void WireMeshManager::RecalcAllMeshLabels(const DRect* within)
{
    for (int i = 0; i < GetMeshCount(); ++i) {
        if (within) {
            EditableText* l = GetMeshLabel(i);
            const DPoint p = l ? l->GetPosition() : DPoint();
            if (l && (p.x < within->left || p.x > within->right || p.y < within->top || p.y > within->bottom))
                continue;
        }
        MeasureMeshLabel(i);
    }
}

// Returns the previous state so that nested callers can restore it instead of switching updates on
// too early.
bool WireMeshManager::SetSuspendDriverUpdates(bool flag)
{
    const bool old = m_SuspendDriverUpdates;
    m_SuspendDriverUpdates = flag;
    return old;
}

// Null and repeated observers are ignored. The pointer is not owned, so an observer must remove
// itself before it is destroyed.
void WireMeshManager::AddObserver(MeshObserver* observer)
{
    if (observer && std::find(m_Observers.begin(), m_Observers.end(), observer) == m_Observers.end())
        m_Observers.push_back(observer);
}

void WireMeshManager::RemoveObserver(MeshObserver* observer)
{
    m_Observers.remove(observer);
}

// Maps saved ids to current ones after loading. The flag limits this to once per entry, since a
// second pass would put an already mapped id through MapId again.
void WireMeshManager::UpdateReferenceIds()
{
    for (auto& e : m_Meshes) {
        if (e->free || e->referencesMapped)
            continue;
        e->drivingContactId = Drawable::MapId(e->drivingContactId);
        e->chipId = Drawable::MapId(e->chipId);
        e->referencesMapped = true;
    }
}

// Maps the ids whatever referencesMapped says. driven is renewed from the contact when it is found
// and otherwise keeps its value.
void WireMeshManager::RefreshMeshReferences(int i, bool skip)
{
    MeshEntry* e = GetMeshEntry(i);
    if (!e || skip)
        return;
    e->drivingContactId = Drawable::MapId(e->drivingContactId);
    if (Contact* c = asContactOrNode(Drawable::GetObjectById(e->drivingContactId)))
        e->driven = c->IsOutput();
    e->chipId = Drawable::MapId(e->chipId);
}

// ---- connecting

bool WireMeshManager::ConnectContacts(Contact* a, Contact* b)
{
    if (!a || !b || a->GetObjectType() != DRAWABLE_CONTACT || b->GetObjectType() != DRAWABLE_CONTACT)
        throw std::string("Invalid contact objects");
    CompoundWire* wa = asWire(Drawable::GetObjectById(a->GetWireNode()));
    CompoundWire* wb = asWire(Drawable::GetObjectById(b->GetWireNode()));
    if (wa && wb && wa->GetMeshId() != -1 && wa->GetMeshId() == wb->GetMeshId())
        throw std::string("The contacts are already connected.");
    // The rules apply to the net that would result, so the contacts of both existing nets are
    // gathered, or the contact alone where it has none.
    std::vector<Contact*> list;
    if (wa && IsValidMesh(wa->GetMeshId()))
        CollectMeshContacts(wa->GetMeshId(), list);
    else
        list.push_back(a);
    if (wb && IsValidMesh(wb->GetMeshId()))
        CollectMeshContacts(wb->GetMeshId(), list);
    else
        list.push_back(b);
    std::string msg;
    {
        ConnectionWalkScope walks;
        msg = Singleton<WireConnectivity>::Instance()->CheckConnection(list);
    }
    if (!msg.empty())
        throw msg;
    // The ids the wire takes: its own, a node and the split half of a wire for each end on a net, and
    // the label of a new net when neither end is on one.
    int needed = 1;
    for (Contact* c : {a, b}) {
        CompoundWire* existing = asWire(Drawable::GetObjectById(c->GetWireNode()));
        if (existing && IsValidMesh(existing->GetMeshId()))
            needed += 2;
    }
    if (needed == 1)
        ++needed;
    if (!id_table::Global()->IdsLeftAtLeast(needed))
        throw vemo::objectLimitRefusal("the wire was not made");

    vemo::SheetHost* view = &vemo::sheetHost();
    GrafUtil* g = view->GetGrafUtil();
    auto* w = new CompoundWire(g, "", &view->obstacleList.get());
    int mesh = -1;
    Drawable* chip = nullptr;
    bool haveColour = false;
    COLORREF colour = 0;
    bool madeNode = false;
    Drawable* ends[2] = {a, b};
    Contact* contacts[2] = {a, b};
    for (int end = 0; end < 2; ++end) {
        Contact* c = contacts[end];
        // If the contact takes the wire, this end is done. Otherwise it already has one, so the
        // new wire starts from a node on the nearest wire of that net, which is split there.
        if (c->AttachWireNode(w->GetId()))
            continue;
        CompoundWire* existing = asWire(Drawable::GetObjectById(c->GetWireNode()));
        if (!existing || !IsValidMesh(existing->GetMeshId()))
            continue;
        auto* node = new WireNode(g, 0.0, 0.0, 0.0);
        CompoundWire* target =
            NearestWireInMesh(c->GetLocation(), node, existing->GetMeshId(), nullptr, nullptr);
        if (!target)
            target = existing;
        // With both ends on nets the second one's mesh and colour stand here for now; AddToMesh
        // then merges that mesh into the first one's and gives the new wire its final mesh id.
        mesh = target->GetMeshId();
        chip = target->GetOwner();
        Singleton<WireNodeManager>::Instance()->AddNode(node);
        node->SetMeshId(mesh);
        AddToMesh(node->GetId(), mesh);
        colour = GetMeshColor(mesh);
        haveColour = true;
        CompoundWire::SplitAtNode(target, node);
        ends[end] = node;
        madeNode = true;
    }
    // The sides must be set before AddToMesh, which reads them to find the driver or to merge two
    // nets.
    w->SetSideObject(ends[0], 0);
    w->SetSideObject(ends[1], 1);
    w->SetRouteMethod(wirePreferences().routeMethod);
    if (!madeNode) {
        colour = preferenceColor();
        haveColour = true;
    }
    if (haveColour)
        w->SetColor(colour);
    bool created = false;
    if (mesh == -1) {
        mesh = CreateMesh(false);
        // The mesh has no wires yet, so this just stores the colour in its label.
        SetMeshColor(mesh, colour);
        created = true;
    }
    w->SetMeshId(mesh);
    view->wireList.push_back(w);
    AddToMesh(w->GetId(), mesh);
    // With no chip taken from an existing net, the chip comes from the ends. One known chip is
    // enough; two different ones leave the wire without an owner.
    if (!chip && !w->IsDriverOutsideChip()) {
        auto chipOf = [](Drawable* d) -> Drawable* {
            Contact* c = asContactOrNode(d);
            CAMg* cam = c ? c->GetOwnerCAM() : nullptr;
            return cam ? cam->GetOwner() : nullptr;
        };
        Drawable* c0 = chipOf(ends[0]);
        Drawable* c1 = chipOf(ends[1]);
        if (c0 && (!c1 || c1 == c0))
            chip = c0;
        else if (!c0 && c1)
            chip = c1;
    }
    w->SetOwner(chip);
    w->SetOwnerChipId(chip ? chip->GetId() : -1);
    if (created)
        SetMeshChip(mesh, chip);
    w->AttachToEndContacts();
    view->SetModified();
    // Routing comes last, when the wire has its ends, mesh, owner and route method.
    WiringOperations::RouteNewWire(w);
    return true;
}
