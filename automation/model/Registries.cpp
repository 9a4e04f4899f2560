// The registries: CamObjectRegistry makes the object of every CAM and IO cell as the CAM manager adds
// it (and the objects below it as they are asked for), keeps a removed CAM's object cut off until the
// next removal; MeshObjectRegistry makes the object of every wire mesh in use.
#include "automation/model/AutomationModule.h"

#include "cam/CAMg.h"
#include "cam/Contact.h"
#include "cam/DialogItemList.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "foundation/Singleton.h"
#include "foundation/core/GenericVariable.h"

namespace vemo::automation::model {

::Contact* FindContact(CAMg* cam, const std::string& name)
{
    // Without this, a CAM that has not been drawn yet would have no contacts to search.
    if (!cam->AreContactsCreated())
        cam->CreateContacts();
    return cam->FindContactByName(name);
}

std::vector<std::string> DialogValueNames(const CAMg* cam)
{
    std::vector<std::string> names;
    // The collection is owned here and freed on return, which is why the names are copied out of
    // it.
    std::unique_ptr<GenericVariableCollection> values(cam->GetDialogValueVariables());
    // Index 0 marks the end of the collection, not its first element.
    for (int i = values->GetFirstIndex(); i != 0; values->GetNextIndex(i))
        if (GenericVariable* v = values->GetAt(i))
            names.push_back(v->myName);
    return names;
}

const Dialog_Radio* FindRadio(const CAMg* cam, const std::string& option)
{
    for (const auto& r : cam->GetDialogRadios())
        if (r->name == option)
            return r.get();
    return nullptr;
}

// ---- CAM objects

CamObjectRegistry& CamObjectRegistry::Instance()
{
    static auto* registry = new CamObjectRegistry; // the CAM manager holds it to the end
    return *registry;
}

void CamObjectRegistry::Attach(AutomationModule* module)
{
    // Set before the CAMs are replayed below, because CAMAdded returns at once without a module. A
    // null module detaches: the records are forgotten and later notifications have no effect.
    module_ = module;
    cams_.clear();
    cells_.clear();
    // The map holds iterators into the two lists just emptied, so it has to be cleared along with
    // them.
    byCam_.clear();
    pending_.reset();
    lastAdded_ = nullptr;
    nextCam_ = nextCell_ = 1;
    if (!module)
        return;
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    cams.AddObserver(this);
    // CAMs that existed before the module came get their objects through the same path as new
    // ones.
    for (auto it = cams.Begin(); it != cams.End(); ++it)
        CAMAdded(*it);
}

void CamObjectRegistry::CAMAdded(CAMg* cam)
{
    if (!module_)
        return;
    // Set before the check for known CAMs, so it names the CAM of the latest notification even
    // when no new record is made.
    lastAdded_ = cam;
    if (!cam || Find(cam))
        return; // the manager tells of a CAM it holds already: it keeps its one object
    auto r = std::make_unique<CamRecord>();
    r->cam = cam;
    r->ioCell = cam->GetObjectType() == DRAWABLE_IOCELLS;
    const QLatin1String root(kModelRoot);
    // Cells and CAMs are counted separately: the first of each is IOCell/1 and Cam/1. A number is
    // not given out again while the module stays attached, so an old path cannot come to mean
    // another CAM.
    r->path = r->ioCell ? QStringLiteral("%1/IOCell/%2").arg(root).arg(nextCell_++)
                        : QStringLiteral("%1/Cam/%2").arg(root).arg(nextCam_++);
    auto& objects = module_->Objects();
    Object o{r->ioCell ? Kind::IOCell : Kind::Cam};
    o.cam = cam;
    objects[r->path] = o;
    // The three collections exist from the start; the objects inside them are made when they are
    // first listed.
    for (const auto& [kind, sub] : {std::pair{Kind::Parameters, "/Parameters"}, std::pair{Kind::Options, "/Options"},
                                    std::pair{Kind::Contacts, "/Contacts"}}) {
        Object c{kind};
        c.cam = cam;
        objects[r->path + QLatin1String(sub)] = c;
    }
    auto& list = r->ioCell ? cells_ : cams_;
    // A list keeps its iterators valid while other records come and go, which the map depends on.
    // Appending also keeps the order of addition, the order in which CamsOf and CellsOf answer.
    byCam_[cam] = list.insert(list.end(), std::move(r));
}

void CamObjectRegistry::CAMRemoved(CAMg* cam)
{
    if (!module_)
        return;
    // The record of the previous removal is freed here, even when the CAM now removed is unknown.
    pending_.reset();
    const auto found = byCam_.find(cam);
    if (found == byCam_.end())
        return;
    // Copied out first, because erasing the map entry invalidates found.
    const Records::iterator it = found->second;
    byCam_.erase(found);
    // Has to come before the move below, which leaves the list element empty.
    cutOff(**it);
    // From here on the record is reached through pending_, which also tells which list the emptied
    // element is erased from.
    pending_ = std::move(*it);
    (pending_->ioCell ? cells_ : cams_).erase(it);
}

// Every object that names a CAM lies below the CAMs' or the cells' paths.
void CamObjectRegistry::AllCAMsRemoved()
{
    if (!module_)
        return;
    pending_.reset();
    module_->DropTree(QLatin1String(kModelRoot) + QStringLiteral("/Cam"));
    module_->DropTree(QLatin1String(kModelRoot) + QStringLiteral("/IOCell"));
    cams_.clear();
    cells_.clear();
    byCam_.clear();
}

// Every path of the CAM's object and of what was made below it goes, with its holds: every object
// that names the CAM lies at or below the CAM's path.
void CamObjectRegistry::cutOff(const CamRecord& r)
{
    module_->DropTree(r.path);
}

CamRecord* CamObjectRegistry::Find(const CAMg* cam) const
{
    const auto it = byCam_.find(cam);
    return it == byCam_.end() ? nullptr : it->second->get();
}

QString CamObjectRegistry::PathOf(const CAMg* cam) const
{
    const CamRecord* r = cam ? Find(cam) : nullptr;
    // "/" stands for no object, since a D-Bus object path may not be empty.
    return r ? r->path : QStringLiteral("/");
}

namespace {
std::vector<CamRecord*> ownedBy(const std::list<std::unique_ptr<CamRecord>>& list, const chip* c)
{
    std::vector<CamRecord*> out;
    // The chip is converted to Drawable so that both sides are pointers to the same base. A null
    // chip matches the CAMs without an owner.
    for (const auto& r : list)
        if (r->cam->GetOwner() == static_cast<const Drawable*>(c))
            out.push_back(r.get());
    return out;
}
} // namespace

std::vector<CamRecord*> CamObjectRegistry::CamsOf(const chip* c) const
{
    return ownedBy(cams_, c);
}

std::vector<CamRecord*> CamObjectRegistry::CellsOf(const chip* c) const
{
    return ownedBy(cells_, c);
}

CamRecord* CamObjectRegistry::FindByChipAndName(const chip* c, const std::string& name) const
{
    // CAMs are searched before cells, and each in order of addition, so the first match wins if a
    // name occurs twice.
    for (const auto* list : {&cams_, &cells_})
        for (CamRecord* r : ownedBy(*list, c))
            if (r->cam->GetInstanceName() == name)
                return r;
    return nullptr;
}

QString CamObjectRegistry::ParentOf(CAMg* cam) const
{
    // A missing owner and an owner that is not a chip both give null here and so lead to the
    // workspace.
    if (auto* c = dynamic_cast<chip*>(cam->GetOwner()))
        return module_->ChipByName(c);
    return module_->PathOf(Kind::Workspace);
}

std::vector<QString> CamObjectRegistry::Parameters(CamRecord& r, std::vector<QString>* names)
{
    std::vector<QString> paths;
    for (const std::string& n : DialogValueNames(r.cam)) {
        // The lookup inserts an empty path for a new name, and an empty path means that the object
        // is still to be made. A known name keeps its path, so listing again does not disturb
        // paths that callers already have. A name the CAM no longer reports stays in the cache but
        // is not listed.
        QString& path = r.parameters[n];
        if (path.isEmpty()) {
            // One counter serves everything below the CAM: after two parameters with the numbers 1
            // and 2, the first option becomes Options/3. The numbers are therefore unique but not
            // consecutive within a collection, and they are not positions.
            path = r.path + QStringLiteral("/Parameters/%1").arg(r.next++);
            Object o{Kind::Parameter};
            o.cam = r.cam;
            o.name = n;
            std::string description;
            if (r.cam->GetStringVariable(n + "_description", description))
                o.option = description; // read once, kept in the option field
            module_->Objects()[path] = o;
        }
        paths.push_back(path);
        if (names)
            names->push_back(toText(n));
    }
    return paths;
}

std::vector<QString> CamObjectRegistry::Options(CamRecord& r, std::vector<QString>* names)
{
    std::vector<QString> paths;
    for (const auto& radio : r.cam->GetDialogRadios()) {
        QString& path = r.options[radio->name];
        if (path.isEmpty()) {
            path = r.path + QStringLiteral("/Options/%1").arg(r.next++);
            Object o{Kind::Option};
            o.cam = r.cam;
            o.name = radio->name;
            // The option's own path is stored so that the choice collection, copied from this
            // record, can build the paths of its choices.
            o.owner = path;
            module_->Objects()[path] = o;
            // The choice collection differs from its option only in the kind; CAM, name and owner
            // stay the same.
            o.kind = Kind::Choices;
            module_->Objects()[path + QStringLiteral("/Choices")] = o;
        }
        paths.push_back(path);
        if (names)
            names->push_back(toText(radio->name));
    }
    return paths;
}

std::vector<QString> CamObjectRegistry::Choices(CamRecord& r, const Object& choices, std::vector<QString>* names)
{
    std::vector<QString> paths;
    // The option is looked up afresh by name; if the CAM no longer has it, the collection is
    // empty.
    const Dialog_Radio* radio = FindRadio(r.cam, choices.name);
    if (!radio)
        return paths;
    // The cache is kept per option, so the same text under two options gives two objects. Within
    // one option, equal texts share one path.
    auto& cache = r.choices[choices.name];
    for (const Dialog_Radio_choice& choice : radio->choices) {
        QString& path = cache[choice.text];
        if (path.isEmpty()) {
            // With the owner ending in Options/3 and the counter at 4, the choice gets
            // Options/3/Choices/4.
            path = choices.owner + QStringLiteral("/Choices/%1").arg(r.next++);
            Object o{Kind::Choice};
            o.cam = r.cam;
            o.name = choice.text;
            o.option = choices.name;
            o.owner = choices.owner;
            o.type = -1;
            module_->Objects()[path] = o;
        }
        paths.push_back(path);
        if (names)
            names->push_back(toText(choice.text));
    }
    return paths;
}

QString CamObjectRegistry::ContactPath(CamRecord& r, const std::string& name)
{
    // The name is not checked against the CAM here; an object is made for whatever name is passed,
    // so callers pass names of existing contacts.
    QString& path = r.contacts[name];
    if (path.isEmpty()) {
        path = r.path + QStringLiteral("/Contacts/%1").arg(r.next++);
        Object o{Kind::Contact};
        o.cam = r.cam;
        o.name = name;
        module_->Objects()[path] = o;
    }
    return path;
}

std::vector<QString> CamObjectRegistry::Contacts(CamRecord& r, std::vector<QString>* names)
{
    // The list below would be empty for a CAM whose contacts have not been made yet.
    if (!r.cam->AreContactsCreated())
        r.cam->CreateContacts();
    std::vector<QString> paths;
    for (const auto& k : r.cam->GetContacts()) {
        const std::string n = k->GetName();
        paths.push_back(ContactPath(r, n));
        if (names)
            names->push_back(toText(n));
    }
    return paths;
}

// ---- wire-mesh objects

void MeshObjectRegistry::OnMeshUsed(int mesh)
{
    auto& objects = module_.Objects();
    auto it = meshes_.find(mesh);
    if (it != meshes_.end()) {
        // Replaced without a cut-off: the old object answers while it is held.
        for (const QString& p : {it->second, it->second + QStringLiteral("/Contacts")}) {
            auto o = objects.find(p);
            if (o == objects.end())
                continue;
            // A held object stays in the table, marked, so that its holder still gets answers; one
            // that nobody holds goes at once. The mesh object and its contact collection are
            // judged separately.
            if (module_.IsHeld(p))
                o->second.orphan = true;
            else
                objects.erase(o);
        }
    }
    // A reused mesh index gets a new path: if mesh 5 was WireMesh/1 and is used again, it becomes
    // WireMesh/2, so the old path cannot be mistaken for the new mesh.
    const QString path = QStringLiteral("%1/WireMesh/%2").arg(QLatin1String(kModelRoot)).arg(nextMesh_++);
    Object o{Kind::WireMesh};
    o.mesh = mesh;
    o.owner = path;
    objects[path] = o;
    o.kind = Kind::MeshContacts;
    objects[path + QStringLiteral("/Contacts")] = o;
    // Replaces the old path in the map, so a later clear of this index drops only the new objects.
    meshes_[mesh] = path;
}

void MeshObjectRegistry::OnMeshCleared(int mesh)
{
    auto it = meshes_.find(mesh);
    if (it == meshes_.end())
        return;
    // The mesh's object and its contact collection lie at and below its path; a replaced object
    // (an orphan) has a path of its own and stays while it is held.
    const QString path = it->second;
    meshes_.erase(it);
    module_.DropTree(path);
}

void MeshObjectRegistry::OnAllMeshesCleared()
{
    meshes_.clear();
    // Drops everything below the common root, including replaced objects that are still held,
    // unlike the clearing of a single mesh.
    module_.DropTree(QLatin1String(kModelRoot) + QStringLiteral("/WireMesh"));
}

QString MeshObjectRegistry::PathOf(int mesh) const
{
    const auto m = meshes_.find(mesh);
    return m == meshes_.end() ? QStringLiteral("/") : m->second;
}

std::vector<QString> MeshObjectRegistry::ContactsOf(int mesh, std::vector<QString>* names)
{
    std::vector<QString> paths;
    std::vector<::Contact*> found;
    Singleton<WireMeshManager>::Instance()->CollectMeshContacts(mesh, found);
    CamObjectRegistry& cams = module_.Cams();
    for (::Contact* k : found) {
        // A contact whose CAM has no record has no place in the model and is left out.
        CamRecord* r = cams.Find(k->GetOwnerCAM());
        if (!r)
            continue;
        const std::string n = k->GetName();
        // The returned list is not needed; the call makes the objects of all the CAM's contacts in
        // the CAM's own order, so new numbers do not depend on which mesh was asked first.
        cams.Contacts(*r);
        // ContactPath would make an object for any name, so the contact must first be found on its
        // CAM by that name.
        if (!FindContact(r->cam, n))
            continue;
        paths.push_back(cams.ContactPath(*r, n));
        if (names)
            names->push_back(toText(n));
    }
    return paths;
}

} // namespace vemo::automation::model
