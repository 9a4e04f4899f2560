// The contact collections (of a CAM and of a wire mesh) and the contact object: its name, its type,
// its mesh, and wiring it to another contact or off its mesh.
#include "automation/model/AutomationModule.h"

#include "cam/CAMg.h"
#include "cam/Contact.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "foundation/Singleton.h"
#include "wiring/ContactTypes.h"
#include "wiring/WireMeshManager.h"

namespace vemo::automation::model {

namespace {

// One class serves both collections, and kind decides which field of the object counts: o.mesh for
// a mesh's contacts, o.cam for a CAM's.
class AutoContacts : public AutoCollection
{
public:
    AutoContacts(AutomationModule& m, Kind k) : AutoCollection(m, k, QStringLiteral("No such contact: ")) {}

protected:
    bool members(Object& o, std::vector<QString>& paths, std::vector<QString>* names, Failure&) override
    {
        // The list replaces whatever paths held. The CAM branch dereferences the result of Find,
        // so the CAM must still have a record when this runs.
        paths = kind == Kind::MeshContacts ? module.Meshes().ContactsOf(o.mesh, names)
                                           : module.Cams().Contacts(*module.Cams().Find(o.cam), names);
        return true;
    }
    QString parent(const Object& o) override
    {
        return kind == Kind::MeshContacts ? module.Meshes().PathOf(o.mesh) : module.Cams().PathOf(o.cam);
    }
};

// The chip, CAM and contact names a contact argument stands for.
struct ContactNames
{
    // Filled by namesOfObject or namesOfText and then looked up by resolve, so both forms of
    // argument share one search.
    QString chip, cam, contact;
};

// A contact object holds its CAM and its name rather than a pointer to the contact. Each use looks
// the contact up again, and one that has gone gives an error instead of a stale pointer.
class AutoContact : public ModelObject
{
public:
    explicit AutoContact(AutomationModule& m) : ModelObject(m, Kind::Contact) {}

    bool Call(Object& o, const QString& p, const QString& name, const QVariantList& args, QVariantList& out,
              Failure& f) override
    {
        if (name == QLatin1String("ConnectWire") && args.size() == 1)
            return connectWire(o, args[0], f);
        if (name != QLatin1String("Disconnect") || !args.isEmpty())
            return ModelObject::Call(o, p, name, args, out, f);
        if (dialogActive())
            return fail(f, QStringLiteral("You cannot disconnect the contact because a dialog is active."));
        ::Contact* k = FindContact(o.cam, o.name);
        if (!k)
            return fail(f, quotedName(o.name) + QStringLiteral(" is not currently a valid contact."));
        // A contact without a wire node is already off any mesh: the call succeeds, and the
        // document is not marked as modified.
        if (Drawable* node = k->GetWireNode() ? Drawable::GetObjectById(k->GetWireNode()) : nullptr) {
            Singleton<WireMeshManager>::Instance()->RemoveObjectFromMesh(k, node->GetMeshId());
            markModified();
            redrawNow();
        }
        return true;
    }

protected:
    bool get(Object& o, const QString& name, QVariant& out, Failure& f) override
    {
        // The parent is answered before the contact is looked up, so it can be read even when the
        // contact is no longer valid.
        if (name == QLatin1String("Parent"))
            return path(module.Cams().PathOf(o.cam), out);
        if (name != QLatin1String("Name") && name != QLatin1String("Type") && name != QLatin1String("WireMesh"))
            return ModelObject::get(o, name, out, f);
        ::Contact* k = FindContact(o.cam, o.name);
        if (!k)
            return fail(f, quotedName(o.name) + QStringLiteral(" is not currently a valid contact."));
        if (name == QLatin1String("Name")) {
            out = toText(o.name);
        } else if (name == QLatin1String("Type")) {
            // The many contact types are reduced to two values: 1 for an output, 0 for anything
            // else.
            out = IsOutputContactType(unsigned(k->GetContactType())) ? 1 : 0;
        } else {
            Drawable* node = k->GetWireNode() ? Drawable::GetObjectById(k->GetWireNode()) : nullptr;
            // D-Bus has no null object path, so an unwired contact answers with the root path "/".
            return path(node ? module.Meshes().PathOf(node->GetMeshId()) : QStringLiteral("/"), out);
        }
        return true;
    }

private:
    bool connectWire(Object& o, const QVariant& arg, Failure& f)
    {
        const QVariant copy = arg;
        if (dialogActive())
            return fail(f, QStringLiteral("You cannot connect a wire because a dialog is active."));
        ::Contact* mine = FindContact(o.cam, o.name);
        if (!mine)
            return fail(f, quotedName(o.name) + QStringLiteral(" is not currently a valid contact."));
        // From here on the copy is used in place of o, since a reference into the table may not
        // survive the change.
        const Object self = o; // the meshes' notifications may change the object table
        QString other, error;
        if (!resolve(self, copy, other, error))
            return fail(f, error);
        // at() throws when the path is not in the table, so resolve must return only paths that
        // have an entry.
        const Object& target = module.Objects().at(other);
        ::Contact* theirs = FindContact(target.cam, target.name);
        try {
            Singleton<WireMeshManager>::Instance()->ConnectContacts(mine, theirs);
        } catch (const std::string& text) {
            return fail(f, toText(text));
        }
        return true;
    }

    // The names behind a contact object of this or another process.
    bool namesOfObject(const QString& service, const QString& path, ContactNames& n, QString& error)
    {
        // Sets the error text and returns false, so each failed step below can leave in one
        // statement.
        const auto refuse = [&error](const char* text) {
            error = QLatin1String(text);
            return false;
        };
        QVariant value, cam, chipPath;
        // The walk goes from the contact to its parent CAM and on to that CAM's parent chip,
        // checking the interface before reading each name. Only names are taken, because an object
        // of another process has no pointer that could be used here; resolve then finds the
        // contact of the same names in this process.
        if (!module.PeerHas(service, path, "IContact"))
            return refuse("Parameter \"contact\" must support IContact when passed as an interface.");
        if (!module.PeerGet(service, path, "IContact", "Name", value))
            return refuse("Error reading contact name from IContact interface.");
        n.contact = value.toString();
        if (!module.PeerGet(service, path, "IContact", "Parent", cam) ||
            !module.PeerHas(service, cam.toString(), "ICam"))
            return refuse("Query interface for ICam on IContact.Parent failed.");
        if (!module.PeerGet(service, cam.toString(), "ICam", "Name", value))
            return refuse("Error reading CAM name from ICam interface.");
        n.cam = value.toString();
        // A CAM whose parent is not a chip is refused here, as namesOfText does for the short text
        // form.
        if (!module.PeerGet(service, cam.toString(), "ICam", "Parent", chipPath) ||
            !module.PeerHas(service, chipPath.toString(), "IChip"))
            return refuse("Cannot wire a CAM that is not inside a chip.");
        if (!module.PeerGet(service, chipPath.toString(), "IChip", "Name", value))
            return refuse("Error reading chip name from IChip interface.");
        n.chip = value.toString();
        return true;
    }

    // "cam\contact" (on this contact's chip) or "chip\cam\contact".
    static bool namesOfText(const Object& self, const QString& text, ContactNames& n, QString& error)
    {
        // Empty pieces are dropped, so a leading backslash does no harm: "\CAM1\Out" splits into
        // two pieces just like "CAM1\Out", and "Chip1\CAM1\Out" into three.
        const QStringList pieces = text.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
        if (pieces.size() == 2) {
            // The short form borrows the chip from this contact's own CAM. The cast gives null
            // when the owner is something other than a chip, and then there is no chip name to
            // fill in.
            auto* owner = dynamic_cast<chip*>(self.cam->GetOwner());
            if (!owner) {
                error = QStringLiteral("Cannot wire a CAM that is not inside a chip.");
                return false;
            }
            n = {toText(owner->GetChipName()), pieces[0], pieces[1]};
        } else if (pieces.size() == 3) {
            n = {pieces[0], pieces[1], pieces[2]};
        } else {
            error = QStringLiteral("Parameter contact must be of the format \"cam\\contact\" or "
                                   "\"chip\\cam\\contact\" when passed as a string.");
            return false;
        }
        return true;
    }

    // Turns the argument into names and then searches downwards from chip to CAM to contact, so
    // the error names the first level that was not found. On success found is the contact's object
    // path.
    bool resolve(const Object& self, const QVariant& arg, QString& found, QString& error)
    {
        bool byRef = false;
        const QVariant v = unwrap(arg, byRef);
        ContactNames n;
        QString service, objectPath;
        if (objectArgument(v, service, objectPath)) {
            if (!namesOfObject(service, objectPath, n, error))
                return false;
        } else if (v.userType() == QMetaType::QString && !namesOfText(self, v.toString(), n, error)) {
            return false;
        }
        chip* target = nullptr;
        // Names are compared exactly, including case, and the first match ends the search.
        for (chip* c : Singleton<ChipManager>::Instance()->GetChips())
            if (toText(c->GetChipName()) == n.chip) {
                target = c;
                break;
            }
        if (!target) {
            error = QStringLiteral("No such chip \"%1\"").arg(n.chip);
            return false;
        }
        CamRecord* r = module.Cams().FindByChipAndName(target, fromText(n.cam));
        if (!r) {
            error = QStringLiteral("No such CAM \"%1\\%2\"").arg(n.chip, n.cam);
            return false;
        }
        // The returned list is not used; the call is made for its effect on the contact objects,
        // since connectWire next looks the path up in the object table.
        module.Cams().Contacts(*r);
        if (!FindContact(r->cam, fromText(n.contact))) {
            error = QStringLiteral("No such contact \"%1\\%2\"").arg(n.cam, n.contact);
            return false;
        }
        found = module.Cams().ContactPath(*r, fromText(n.contact));
        return true;
    }
};

} // namespace

// The two collections get separate instances because each one keeps its kind for life, while a
// single AutoContact serves all contacts.
void AddContactKinds(AutomationModule& m, std::map<Kind, std::unique_ptr<ModelObject>>& kinds)
{
    kinds[Kind::Contacts] = std::make_unique<AutoContacts>(m, Kind::Contacts);
    kinds[Kind::MeshContacts] = std::make_unique<AutoContacts>(m, Kind::MeshContacts);
    kinds[Kind::Contact] = std::make_unique<AutoContact>(m);
}

} // namespace vemo::automation::model
