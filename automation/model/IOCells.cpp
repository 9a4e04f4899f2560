// The IO-cell collection of a chip and the IO-cell object: a CAM object whose name and existence
// belong to its chip.
#include "automation/model/AutomationModule.h"
#include "automation/model/Cams.h"

#include "cam/CAMg.h"

namespace vemo::automation::model {

namespace {

// Answers calls for the IO cells of a chip, with one handler for the collection and one for a
// single cell. The collection takes its members from the CAM registry's cell list, while a single
// cell refuses renaming and deletion and leaves the rest to the base classes. AddIOCellKinds
// enters both handlers in the table by kind.
class AutoIOCells : public AutoCollection
{
public:
    explicit AutoIOCells(AutomationModule& m) : AutoCollection(m, Kind::IOCells, QStringLiteral("No such cam: "))
    {
    }

protected:
    bool members(Object& o, std::vector<QString>& paths, std::vector<QString>* names, Failure&) override
    {
        // A null chip selects the cells that have no owner, because the registry compares owners
        // by pointer.
        recordMembers(module.Cams().CellsOf(o.c), paths, names);
        return true;
    }
    QString parent(const Object& o) override { return chipOrWorkspace(o); }
};

class AutoIOCell : public AutoCam
{
public:
    explicit AutoIOCell(AutomationModule& m) : AutoCam(m, Kind::IOCell) {}

    bool Put(Object& o, const QString& name, const QVariant& value, Failure& f) override
    {
        if (name == QLatin1String("Name"))
            return fail(f, QStringLiteral("Cannot change name of IOCells."));
        // The base is named explicitly, so whatever AutoCam does in its own Put is passed over;
        // Call does the same.
        return ModelObject::Put(o, name, value, f);
    }

    bool Call(Object& o, const QString& p, const QString& name, const QVariantList& args, QVariantList& out,
              Failure& f) override
    {
        // Only the form without arguments is refused here; Delete with arguments goes on to
        // ModelObject::Call like any other name.
        if (name == QLatin1String("Delete") && args.isEmpty())
            return fail(f, QStringLiteral("Cannot delete IOCells."));
        return ModelObject::Call(o, p, name, args, out, f);
    }
};

} // namespace

void AddIOCellKinds(AutomationModule& m, std::map<Kind, std::unique_ptr<ModelObject>>& kinds)
{
    kinds[Kind::IOCells] = std::make_unique<AutoIOCells>(m);
    kinds[Kind::IOCell] = std::make_unique<AutoIOCell>(m);
}

} // namespace vemo::automation::model
