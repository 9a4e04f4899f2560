// The wire-mesh object: the net's name, the contact that drives it and its contact collection.
#include "automation/model/AutomationModule.h"

#include "cam/CAMg.h"
#include "cam/Contact.h"
#include "foundation/Singleton.h"
#include "wiring/WireMeshManager.h"

namespace vemo::automation::model {

namespace {

// Keeps no mesh data of its own: each request reads WireMeshManager again, using the mesh number
// in o.mesh.
class AutoWireMesh : public ModelObject
{
public:
    explicit AutoWireMesh(AutomationModule& m) : ModelObject(m, Kind::WireMesh) {}

    bool Put(Object& o, const QString& name, const QVariant& value, Failure& f) override
    {
        if (name != QLatin1String("Name"))
            return ModelObject::Put(o, name, value, f);
        // Tested before anything changes, so a refused rename leaves the mesh and the modified
        // state as they were.
        if (dialogActive())
            return fail(f, QStringLiteral("You cannot set the mesh name because a dialog is active."));
        Singleton<WireMeshManager>::Instance()->SetMeshName(o.mesh, fromText(value));
        markModified();
        redrawNow();
        return true;
    }

protected:
    bool get(Object& o, const QString& name, QVariant& out, Failure& f) override
    {
        WireMeshManager& meshes = *Singleton<WireMeshManager>::Instance();
        // The parent is the CAM that owns the mesh's active contact. An object path may not be
        // empty in D-Bus, so "/" stands for no object, here for an invalid mesh or one without an
        // active contact.
        if (name == QLatin1String("Parent")) {
            ::Contact* active = meshes.IsValidMesh(o.mesh) ? meshes.GetActiveContact(o.mesh) : nullptr;
            return path(active ? module.Cams().PathOf(active->GetOwnerCAM()) : QStringLiteral("/"), out);
        }
        if (name == QLatin1String("Name")) {
            out = toText(meshes.GetMeshName(o.mesh));
            return true;
        }
        if (name == QLatin1String("VoltageSource"))
            return path(voltageSource(o.mesh), out);
        if (name == QLatin1String("Contacts"))
            return path(o.owner + QStringLiteral("/Contacts"), out);
        return ModelObject::get(o, name, out, f);
    }

private:
    // The object of the contact that drives the mesh, "/" when none does.
    QString voltageSource(int mesh)
    {
        // Stricter than Parent: the mesh must be driven, not merely valid, and the owning CAM must
        // have a record.
        WireMeshManager& meshes = *Singleton<WireMeshManager>::Instance();
        ::Contact* active = meshes.IsMeshDriven(mesh) ? meshes.GetActiveContact(mesh) : nullptr;
        CamRecord* r = active ? module.Cams().Find(active->GetOwnerCAM()) : nullptr;
        if (!r)
            return QStringLiteral("/");
        module.Cams().Contacts(*r);
        // The contact is looked up again by name in the record's CAM, and a path is handed out
        // only if it is found there.
        return FindContact(r->cam, active->GetName()) ? module.Cams().ContactPath(*r, active->GetName())
                                                      : QStringLiteral("/");
    }
};

} // namespace

void AddWireMeshKinds(AutomationModule& m, std::map<Kind, std::unique_ptr<ModelObject>>& kinds)
{
    // An entry already stored for this kind would be replaced and destroyed.
    kinds[Kind::WireMesh] = std::make_unique<AutoWireMesh>(m);
}

} // namespace vemo::automation::model
