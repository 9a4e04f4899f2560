// The CAM collections (of a chip and of the workspace) with their Add, and the CAM object: its name,
// notes, the collections below it and its deletion.
#include "automation/model/AutomationModule.h"
#include "automation/model/Cams.h"

#include "app/NewCAMCmd.h"
#include "app/ObjectPlacement.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "chip/chip.h"
#include "foundation/Singleton.h"
#include "chip/UniqueNames.h"
#include "platform/Folders.h"

namespace vemo::automation::model {

namespace {

// Used both for a text without a backslash and for one that is refused as a file path in make.
const char* const kCamTypeFormat =
    "Parameter camType must be of the format \"library\\name\" when passed as a string.";

// One class serves both places a CAM can be in: o.c is the chip, or null for the workspace.
class AutoCams : public AutoCollection
{
public:
    explicit AutoCams(AutomationModule& m) : AutoCollection(m, Kind::Cams, QStringLiteral("No such cam: ")) {}

    bool Call(Object& o, const QString& p, const QString& name, const QVariantList& args, QVariantList& out,
              Failure& f) override
    {
        if (name == QLatin1String("DeleteAll") && args.isEmpty()) {
            if (dialogActive())
                return fail(f, QStringLiteral("Cannot delete CAMs because a dialog is active."));
            // The CAM pointers are copied out before the first deletion. Deleting a CAM takes its
            // objects in the model with it, so the records must not be walked while CAMs are being
            // deleted.
            std::vector<CAMg*> doomed;
            for (CamRecord* r : module.Cams().CamsOf(o.c))
                doomed.push_back(r->cam);
            for (CAMg* cam : doomed)
                Singleton<CAMManager>::Instance()->DeleteCAM(cam);
            markModified();
            redrawNow();
            return true;
        }
        // The five arguments are the CAM type, name, x, y and the closest-position switch.
        // Optional ones must still be present as omitted values, because a call with another
        // number of arguments goes to the base class.
        if (name == QLatin1String("Add") && args.size() == 5)
            return add(o.c, args, out, f);
        return AutoCollection::Call(o, p, name, args, out, f);
    }

protected:
    bool members(Object& o, std::vector<QString>& paths, std::vector<QString>* names, Failure&) override
    {
        recordMembers(module.Cams().CamsOf(o.c), paths, names);
        return true;
    }
    QString parent(const Object& o) override { return chipOrWorkspace(o); }

private:
    // Works in two stages. The dialog check, the position and the type come first and can fail
    // without leaving anything behind; once make has created the CAM, each later refusal has to go
    // through undo.
    bool add(chip* target, const QVariantList& a, QVariantList& out, Failure& f)
    {
        if (dialogActive())
            return fail(f, QStringLiteral("You cannot add a CAM because a dialog is active."));
        bool hasPosition = false;
        double x = 0, y = 0;
        if (!positions(a[2], a[3], false, hasPosition, x, y, f))
            return false;
        QString type, error;
        if (!resolveCamType(a[0], type, error))
            return fail(f, error);
        CAMg* cam = nullptr;
        if (!make(type, cam, f))
            return false;
        // From here on the CAM exists in the manager, so a refusal must delete it or the caller
        // would get an error and a stray CAM as well. It returns the result of fail, so that add
        // can return it directly.
        const auto undo = [&](const QString& text) {
            Singleton<CAMManager>::Instance()->DeleteCAM(cam);
            redrawNow();
            return fail(f, text);
        };
        QString refusal;
        // The order matters, and the first refusal stops the chain: the CAM gets its owner before
        // it is named, and it is placed last. A given x is shifted by half a unit, so 3 is placed
        // at 3.5; without a position, place ignores both numbers.
        if (!intoChip(cam, target, type, refusal) || !named(cam, a[1], refusal) ||
            !place(cam, target, hasPosition, x + 0.5, y, a[4], refusal))
            return undo(refusal);
        // The path is handed out only after all steps have succeeded, because Hand also records a
        // hold for the caller.
        out << QVariant::fromValue(module.Hand(module.Cams().PathOf(cam)));
        redrawNow();
        return true;
    }

    // The CAM of a library's definition file, made as the user's new-CAM command makes it.
    bool make(const QString& type, CAMg*& cam, Failure& f)
    {
        // A file of one library folder: no piece of the text may climb out of it.
        const QString library = type.left(type.indexOf(QLatin1Char('\\')));
        // The text has a backslash by now, as resolveCamType sees to it, so library is the part
        // before the first one. A library of "." would mean the libraries folder itself and ".."
        // the one above it.
        if (type.contains(QLatin1Char('/')) || library == QLatin1String(".") || library == QLatin1String(".."))
            return fail(f, QLatin1String(kCamTypeFormat));
        // The library folder, the library, the file; ".cam" unless it ends in exactly that.
        std::string file = GetLibrariesFolder() +
                           fromText(QString(type).replace(type.indexOf(QLatin1Char('\\')), 1, QLatin1Char('/')));
        // "Lib\Foo" becomes "Lib/Foo.cam" below the libraries folder, whose text must bring its
        // own closing separator since none is added. The comparison is case-sensitive, so
        // "Foo.CAM" becomes "Foo.CAM.cam". The length test comes first because size() - 4 would
        // wrap around for a shorter text.
        if (file.size() < 4 || file.compare(file.size() - 4, 4, ".cam") != 0)
            file += ".cam";
        try {
            // Clears the registry's note of the last CAM added. If the command adds none,
            // LastAdded then gives null instead of a CAM from an earlier call, and the failure is
            // noticed below.
            module.Cams().ForgetLastAdded();
            auto* command = new NewCAMCmd();
            command->SetCamSource(file, false, true);
            command->Run(); // the manager owns the command from here
            cam = module.Cams().LastAdded();
        } catch (const std::string& text) {
            // Errors thrown as strings while the command is set up or run become the failure text
            // of the call.
            return fail(f, toText(text));
        }
        return cam || fail(f, QStringLiteral("Unable to create the CAM."));
    }

    // Puts the CAM into the target chip; a null target means the workspace and needs nothing. Both
    // the chip type and the free resources are checked before the owner is set, so a refused CAM
    // has not been attached to the chip when undo deletes it.
    static bool intoChip(CAMg* cam, chip* target, const QString& type, QString& refusal)
    {
        if (!target)
            return true;
        const QString chipName = toText(target->GetChipName());
        if (!cam->IsCompatibleWithChipType(target->GetChipType())) {
            refusal = QStringLiteral("CAM ") + type + QStringLiteral(" is not compatible with chip ") + chipName;
            return false;
        }
        if (!target->CanAccommodateCAM(cam)) {
            refusal = QStringLiteral("Not enough resources in chip ") + chipName + QStringLiteral(" for CAM ") + type;
            return false;
        }
        cam->SetOwner(target);
        cam->PlaceMeInChip(target);
        return true;
    }

    static bool named(CAMg* cam, const QVariant& arg, QString& refusal)
    {
        bool byRef = false;
        // An omitted value can arrive directly or inside a by-reference wrapper, so both forms are
        // tested. Without a name the CAM keeps the one it was created with.
        if (isOmitted(arg) || isOmitted(unwrap(arg, byRef)))
            return true;
        const QVariant name = unwrap(arg, byRef);
        if (name.userType() != QMetaType::QString) {
            refusal = QStringLiteral("Type Mismatch: name");
            return false;
        }
        // Put applies the same test to a rename, so both ways of naming a CAM refuse the same
        // names with the same text.
        if (!IsCAMNameUnique(fromText(name), cam->GetId())) {
            refusal = QStringLiteral("Invalid name, or already a CAM with the name \"%1\"").arg(name.toString());
            return false;
        }
        cam->SetUserVisibleInstanceName(fromText(name));
        return true;
    }

    // Places the CAM at the given position or, without one, at a free position that the placement
    // finds. A placement that fails throws a string, which is turned into the refusal here so that
    // add can undo the CAM.
    static bool place(CAMg* cam, chip* target, bool hasPosition, double x, double y, const QVariant& closestArg,
                      QString& refusal)
    {
        try {
            CamPlacement placement(cam, target);
            if (hasPosition) {
                bool byRef = false;
                double closest = 0;
                // The switch is on only for a value that is present, converts to a number and is
                // not zero: 1 turns it on, 0 turns it off. A value that is no number counts as off
                // and is not refused.
                const bool findClosest = !(isOmitted(closestArg) || isOmitted(unwrap(closestArg, byRef))) &&
                                         toNumber(unwrap(closestArg, byRef), closest) && closest != 0;
                placement.PlaceAt(x, y, findClosest);
            } else {
                // The switch plays no part here, as the position comes from the search itself.
                const DPoint p = placement.FindFreePosition();
                placement.PlaceAt(p.x, p.y, false);
            }
        } catch (const std::string& text) {
            refusal = toText(text);
            return false;
        }
        return true;
    }

    // The CAM type: "library\name" as a text, or a CAM-type object of this or another process.
    bool resolveCamType(const QVariant& arg, QString& text, QString& error)
    {
        bool byRef = false;
        const QVariant v = unwrap(arg, byRef);
        if (v.userType() == QMetaType::QString) {
            text = v.toString();
            // Only the backslash is required at this stage; make checks the rest of the text.
            if (!text.contains(QLatin1Char('\\'))) {
                error = QLatin1String(kCamTypeFormat);
                return false;
            }
            return true;
        }
        QString service, path;
        QVariant name, library, libraryName;
        // Each step needs the one before it, and the first that fails sets the error and ends the
        // chain. The type's Library property is taken as the path of an object on the same
        // service, whose Name gives the first half of the text. A library "Lib" and a type "Foo"
        // give "Lib\Foo", the same form a caller would pass as a string.
        if (!objectArgument(v, service, path))
            error = QStringLiteral("Type Mismatch: camType");
        else if (!module.PeerHas(service, path, "ICamType"))
            error = QStringLiteral("Parameter camType must support ICamType when passed as an interface.");
        else if (!module.PeerGet(service, path, "ICamType", "Name", name))
            error = QStringLiteral("Error reading CAM name from ICamType interface.");
        else if (!module.PeerGet(service, path, "ICamType", "Library", library) ||
                 !module.PeerHas(service, library.toString(), "ICamLibrary"))
            error = QStringLiteral("Query interface for ICamLibrary on ICamType failed.");
        else if (!module.PeerGet(service, library.toString(), "ICamLibrary", "Name", libraryName))
            error = QStringLiteral("Error reading library name from ICamLibrary interface.");
        else
            text = libraryName.toString() + QLatin1Char('\\') + name.toString();
        // Success is told by the empty error text, so error must be empty on entry, as it is in
        // add.
        return error.isEmpty();
    }
};

} // namespace

bool AutoCam::get(Object& o, const QString& name, QVariant& out, Failure& f)
{
    if (name == QLatin1String("Parent"))
        return path(module.Cams().ParentOf(o.cam), out);
    // The property names double as the last part of the path: a CAM at "/x" has its contacts at
    // "/x/Contacts". A change to one of these names changes the path with it.
    if (name == QLatin1String("Parameters") || name == QLatin1String("Options") ||
        name == QLatin1String("Contacts"))
        return path(module.Cams().PathOf(o.cam) + QLatin1Char('/') + name, out);
    if (name == QLatin1String("Name"))
        out = toText(o.cam->GetInstanceName());
    else if (name == QLatin1String("Notes"))
        out = toText(o.cam->GetCurrentNoteText());
    else
        return ModelObject::get(o, name, out, f);
    return true;
}

bool AutoCam::Put(Object& o, const QString& name, const QVariant& value, Failure& f)
{
    // Name is the only property handled here; a write to another one, Notes included, is left to
    // the base class.
    if (name != QLatin1String("Name"))
        return ModelObject::Put(o, name, value, f);
    if (dialogActive())
        return fail(f, QStringLiteral("You cannot change a CAM because a dialog is active."));
    const std::string n = fromText(value);
    // Checked before anything changes, so a refused name leaves the CAM and the modified state as
    // they were.
    if (!IsCAMNameUnique(n, o.cam->GetId()))
        return fail(f, QStringLiteral("Invalid name, or already a CAM with the name \"%1\"").arg(value.toString()));
    o.cam->SetUserVisibleInstanceName(n);
    markModified();
    return true;
}

bool AutoCam::Call(Object& o, const QString& p, const QString& name, const QVariantList& args, QVariantList& out,
                   Failure& f)
{
    if (name != QLatin1String("Delete") || !args.isEmpty())
        return ModelObject::Call(o, p, name, args, out, f);
    if (dialogActive())
        return fail(f, QStringLiteral("You cannot delete a CAM because a dialog is active."));
    // Nothing after this line may use o or its CAM; the two calls that follow need neither.
    Singleton<CAMManager>::Instance()->DeleteCAM(o.cam); // o goes with the CAM
    markModified();
    redrawNow();
    return true;
}

// Enters the collection and the single CAM under their kinds. The module looks both up with at(),
// so leaving one out would make calls to its paths throw.
void AddCamKinds(AutomationModule& m, std::map<Kind, std::unique_ptr<ModelObject>>& kinds)
{
    kinds[Kind::Cams] = std::make_unique<AutoCams>(m);
    kinds[Kind::Cam] = std::make_unique<AutoCam>(m);
}

} // namespace vemo::automation::model
