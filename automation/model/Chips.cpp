// The chip collection (the observer that makes an object for every chip, whoever makes the chip) and
// the chip object: names, ids, clocks, configuration data and deletion.
#include "automation/model/AutomationModule.h"

#include "app/ObjectPlacement.h"
#include "app/VEMOView.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "config/ChipConfigData.h"
#include "foundation/Singleton.h"
#include "chip/UniqueNames.h"

#include <QDBusVariant>

#include <cmath>

namespace vemo::automation::model {

namespace {

std::vector<chip*> chips()
{
    return Singleton<ChipManager>::Instance()->GetChips();
}

// Besides answering calls on the collection, it observes the chip manager and keeps the module's
// object table in step with it. Adding and deleting chips do not touch the table themselves; they
// rely on the manager's notices reaching the three On methods.
class AutoChips : public AutoCollection, public ChipObserver
{
public:
    explicit AutoChips(AutomationModule& m) : AutoCollection(m, Kind::Chips, QStringLiteral("No such chip: "))
    {
        // Registering alone covers later chips; the loop wraps those that exist already.
        Singleton<ChipManager>::Instance()->AddObserver(this);
        for (chip* c : chips())
            OnChipAdded(c);
    }
    ~AutoChips() override
    {
        // At shutdown the chip manager may be gone before this object, so it is asked for only if
        // it still exists.
        if (Singleton<ChipManager>::Exists())
            Singleton<ChipManager>::Instance()->RemoveObserver(this);
    }

    // A wrapper for each chip, with its CAM and IO-cell collections.
    void OnChipAdded(chip* c) override
    {
        auto& objects = module.Objects();
        // The number only goes up and is not reset when chips go, so an old path does not come to
        // mean another chip: after chips 1 to 3, deleting chip 2 still makes the next one
        // .../Chip/4.
        const QString path = QStringLiteral("%1/Chip/%2").arg(QLatin1String(kModelRoot)).arg(nextChip_++);
        objects[path] = Object{Kind::Chip, c};
        objects[path + QStringLiteral("/Cams")] = Object{Kind::Cams, c};
        objects[path + QStringLiteral("/IOCells")] = Object{Kind::IOCells, c};
        module.SetChipPath(c, path);
    }
    // Every object that names the chip lies at or below the chip's path.
    void OnChipRemoved(chip* c) override
    {
        // The path must be read before ForgetChip drops the link from chip to path. A result of
        // "/" means the chip has no entry here, so there is nothing to drop.
        const QString path = module.PathOfChip(c);
        if (path == QLatin1String("/"))
            return;
        module.ForgetChip(c);
        module.DropTree(path);
    }
    void OnAllChipsRemoved() override
    {
        module.ForgetAllChips();
        module.DropTree(QLatin1String(kModelRoot) + QStringLiteral("/Chip"));
    }

    bool Call(Object& o, const QString& p, const QString& name, const QVariantList& args, QVariantList& out,
              Failure& f) override
    {
        if (name == QLatin1String("Add") && args.size() == 5)
            return add(args, out, f);
        if (name == QLatin1String("DeleteAll") && args.isEmpty()) {
            if (dialogActive())
                return fail(f, QStringLiteral("Cannot delete chips because a dialog is active."));
            Singleton<ChipManager>::Instance()->DeleteAllChips();
            markModified();
            redrawNow();
            return true;
        }
        return AutoCollection::Call(o, p, name, args, out, f);
    }

protected:
    // Paths and names are filled in the same order, so entry i of one belongs to entry i of the
    // other. names is null when the caller wants paths only.
    bool members(Object&, std::vector<QString>& paths, std::vector<QString>* names, Failure&) override
    {
        for (chip* c : chips()) {
            paths.push_back(module.PathOfChip(c));
            if (names)
                names->push_back(toText(c->GetChipName()));
        }
        return true;
    }
    QString parent(const Object&) override { return module.PathOf(Kind::Workspace); }

private:
    // Type, name and position are checked before a chip is made, so a bad one creates nothing.
    // Once the chip exists, a failed placement has to delete it again.
    bool add(const QVariantList& args, QVariantList& out, Failure& f)
    {
        if (dialogActive())
            return fail(f, QStringLiteral("You cannot add a chip because a dialog is active."));
        const int type = args[0].toInt();
        if (type < 0 || type > 3)
            return fail(f, QStringLiteral("Invalid Parameter: ChipType"));
        std::string chipName;
        const bool named = !absent(args[1]);
        if (named) {
            // The name comes wrapped in a D-Bus variant. An argument of another type casts to an
            // empty wrapper, which holds no string and so ends in the type mismatch.
            const QVariant v = qvariant_cast<QDBusVariant>(args[1]).variant();
            if (v.userType() != QMetaType::QString)
                return fail(f, QStringLiteral("Type Mismatch: name"));
            chipName = fromText(v);
            if (!IsChipNameValid(chipName, -1))
                return fail(f, QStringLiteral("Invalid name, or already a chip with the name \"%1\"")
                                   .arg(v.toString()));
        }
        bool hasPosition = false;
        double x = 0, y = 0;
        if (!positions(args[2], args[3], true, hasPosition, x, y, f))
            return false;
        chip* c = nullptr;
        if (!make(type, hasPosition, c, f))
            return false;
        if (named)
            c->SetChipName(chipName);
        // The caller's position is shifted before placing: x 10, y 20 is placed at 12, 23.
        if (hasPosition && !place(c, x + 2.0, y + 3.0, args[4], f))
            return false;
        // This needs OnChipAdded to have run while the chip was being made, for that is what gives
        // the chip its path.
        out << QVariant::fromValue(module.Hand(module.PathOfChip(c)));
        return true;
    }

    // Creation can fail in two ways and both become a refusal: a thrown text is passed on, a null
    // chip gets the general message. With a position the chip starts at -100, -100 and place moves
    // it afterwards; without one no placement follows.
    bool make(int type, bool hasPosition, chip*& c, Failure& f)
    {
        CVEMOView* v = view();
        if (!v)
            return fail(f, QStringLiteral("No available space for chip placement."));
        try {
            c = hasPosition ? v->CreateChip(type, -100.0, -100.0) : v->InsertChip(type, false);
        } catch (const std::string& text) {
            return fail(f, toText(text));
        }
        return c || fail(f, QStringLiteral("No available space for chip placement."));
    }

    bool place(chip* c, double x, double y, const QVariant& closestArg, Failure& f)
    {
        bool byRef = false;
        double closest = 0;
        // The flag needs an argument that is present, converts to a number and is not zero: 1 and
        // -1 turn it on, while 0, an absent argument or one that is no number leave it off without
        // an error.
        const bool findClosest = !absent(closestArg) && toNumber(unwrap(closestArg, byRef), closest) && closest != 0;
        try {
            ChipPlacement placement(c);
            placement.PlaceAt(x, y, findClosest);
        } catch (const std::string& text) {
            // The chip was made only for this request; without the deletion the caller would get
            // an error and an extra chip.
            Singleton<ChipManager>::Instance()->DeleteChip(c);
            redrawNow();
            return fail(f, toText(text));
        }
        return true;
    }

    quint64 nextChip_ = 1;
};

// The clock type argument: a text held directly names the clock (exact case); any other argument is
// converted to a 32-bit integer, a number of the clock-type enumeration. Anything else gives -1.
int clockType(const QVariant& arg)
{
    bool byRef = false;
    const QVariant v = unwrap(arg, byRef);
    if (!byRef && v.userType() == QMetaType::QString) {
        // Names and numbers share one range, in which 3 to 6 are the numbered clocks. Callers
        // subtract 3 to get the divisor index, so "Clock2" gives 5 and then index 2.
        static const std::pair<const char*, int> kNames[] = {
            {"MasterClock", 0}, {"Master", 0}, {"ChopperClock", 1}, {"Chopper", 1}, {"SystemClock", 2},
            {"System", 2},      {"Clock0", 3}, {"Clock1", 4},       {"Clock2", 5},  {"Clock3", 6}};
        for (const auto& [name, type] : kNames)
            if (v.toString() == QLatin1String(name))
                return type;
        return -1;
    }
    qint32 n = -1;
    if (!toInt32(v, n) || n < 0 || n > 6)
        return -1;
    return n;
}

// One instance answers for every chip. Which chip is meant comes in through o.c, so nothing about
// a single chip may be kept in a member here.
class AutoChip : public ModelObject
{
public:
    explicit AutoChip(AutomationModule& m) : ModelObject(m, Kind::Chip) {}

    bool Put(Object& o, const QString& name, const QVariant& value, Failure& f) override
    {
        if (name == QLatin1String("Name")) {
            if (dialogActive())
                return fail(f, QStringLiteral("You cannot set the chip name because a dialog is active."));
            const std::string n = fromText(value);
            if (!IsChipNameValid(n, o.c->GetId()))
                return fail(f, QStringLiteral("Invalid name, or already a chip with the name \"%1\"")
                                   .arg(value.toString()));
            o.c->SetChipName(n);
            return true;
        }
        const bool device = name == QLatin1String("DeviceID");
        if (!device && name != QLatin1String("AlternateID"))
            return ModelObject::Put(o, name, value, f);
        // The range is checked before the dialog, so 256 is refused as out of range even while a
        // dialog is active.
        const int v = value.toInt();
        if (v < 0 || v > 255)
            return fail(f, device ? QStringLiteral("Invalid device ID.  Must be between 0 and 255.")
                                  : QStringLiteral("Invalid alternate ID.  Must be between 0 and 255."));
        if (dialogActive())
            return fail(f, device ? QStringLiteral("You cannot set the device ID because a dialog is active.")
                                  : QStringLiteral("You cannot set the alternate ID because a dialog is active."));
        if (device)
            o.c->SetId1(v);
        else
            o.c->SetId2(v);
        return true;
    }

    bool Call(Object& o, const QString& p, const QString& name, const QVariantList& args, QVariantList& out,
              Failure& f) override
    {
        const bool one = args.size() == 1, two = args.size() == 2;
        if (name == QLatin1String("Delete") && args.isEmpty()) {
            if (dialogActive())
                return fail(f, QStringLiteral("You cannot delete a chip because a dialog is active."));
            // The chip's removal makes OnChipRemoved drop its objects from the table, so neither o
            // nor o.c may be used after this call.
            Singleton<ChipManager>::Instance()->DeleteChip(o.c);
            markModified();
            redrawNow();
            return true;
        }
        if (name == QLatin1String("WriteConfigData") && two)
            return writeConfigData(*o.c, args, f);
        if (name == QLatin1String("ClockFrequency") && one) {
            double v = 0;
            // The comma expression appends the value only when the helper succeeded; a refused
            // call leaves out as it was.
            return clockFrequency(*o.c, args[0], v, f) && (out << v, true);
        }
        if (name == QLatin1String("ClockDivider") && one) {
            int v = 0;
            return clockDivider(*o.c, args[0], v, f) && (out << v, true);
        }
        if (name == QLatin1String("SetClockFrequency") && two)
            return setClockFrequency(*o.c, args[0], args[1].toDouble(), f);
        if (name == QLatin1String("SetClockDivider") && two)
            return setClockDivider(*o.c, args[0], args[1].toInt(), f);
        return ModelObject::Call(o, p, name, args, out, f);
    }

protected:
    bool get(Object& o, const QString& name, QVariant& out, Failure& f) override
    {
        if (name == QLatin1String("Parent"))
            return path(module.PathOf(Kind::Workspace), out);
        // The property name doubles as the last path element, so it must match the paths
        // OnChipAdded registers.
        if (name == QLatin1String("Cams") || name == QLatin1String("IOCells"))
            return path(module.PathOfChip(o.c) + QLatin1Char('/') + name, out);
        if (name == QLatin1String("Name"))
            out = toText(o.c->GetChipName());
        else if (name == QLatin1String("ChipType"))
            out = o.c->GetChipType();
        else if (name == QLatin1String("DeviceID"))
            out = o.c->GetId1();
        else if (name == QLatin1String("AlternateID"))
            out = o.c->GetId2();
        else
            return ModelObject::get(o, name, out, f);
        return true;
    }

private:
    bool writeConfigData(chip& c, const QVariantList& args, Failure& f)
    {
        try {
            // The circuit is routed before the configuration is built from the chip, and the file
            // is written last. A standard exception from any step becomes the failure text, cut to
            // 511 characters.
            c.RouteCircuit();
            ChipConfigData data(false);
            data.BuildPrimaryConfiguration(c, false, -1);
            data.WriteToFile(fromText(args[0]), args[1].toInt(), 5, 1, 0);
        } catch (const std::exception& e) {
            return fail(f, toText(std::string(e.what()).substr(0, 511)));
        }
        return true;
    }

    bool clockFrequency(chip& c, const QVariant& type, double& out, Failure& f)
    {
        const int t = clockType(type);
        // Clock0 to Clock3 are divided from the system clock, not from the master. With a master
        // of 16000 kHz, a system divisor of 4 and a Clock0 divisor of 2, the system clock is 4000
        // and Clock0 is 2000.
        const double system = c.masterClock / c.GetSystemDivisor();
        if (t == 0)
            out = c.masterClock;
        else if (t == 1)
            out = c.masterClock / c.GetChopperDivisor();
        else if (t == 2)
            out = system;
        else if (t >= 3)
            out = system / c.GetClockDivisor(t - 3);
        else
            return fail(f, QStringLiteral("Invalid Parameter: clockType"));
        return true;
    }

    bool clockDivider(chip& c, const QVariant& type, int& out, Failure& f)
    {
        const int t = clockType(type);
        // The other clocks are derived from the master clock, which has no divisor of its own to
        // report.
        if (t == 0)
            return fail(f, QStringLiteral("MasterClock does not have a divider."));
        if (t == 1)
            out = int(c.GetChopperDivisor());
        else if (t == 2)
            out = int(c.GetSystemDivisor());
        else if (t >= 3)
            out = int(c.GetClockDivisor(t - 3));
        else
            return fail(f, QStringLiteral("Invalid Parameter: clockType"));
        return true;
    }

    // The design changed: the document is modified and the chip's CAMs check their rules again.
    void notifyClockChange(chip& c)
    {
        markModified();
        // The manager's list is not limited to one chip, so the owner is compared to pick out the
        // CAMs concerned.
        CAMManager& cams = *Singleton<CAMManager>::Instance();
        for (auto it = cams.Begin(); it != cams.End(); ++it)
            if ((*it)->GetOwner() == &c)
                (*it)->UpdateDesignRuleStatus();
    }

    bool setClockFrequency(chip& c, const QVariant& type, double value, Failure& f)
    {
        if (dialogActive())
            return fail(f, QStringLiteral("You cannot set a clock frequency because a dialog is active."));
        const int t = clockType(type);
        if (t == 0) {
            // The condition is negated so that NaN, for which both comparisons are false, is
            // refused too.
            if (!(value >= 0.001 && value <= 40000.0))
                return fail(f, QStringLiteral("MasterClock frequency must be between 0.001 and 40000.0 kHz."));
            c.masterClock = value;
            // These two fields hold computed quotients and must be refreshed when the master clock
            // or their divisor changes. Clock0 to Clock3 have no field set here; clockFrequency
            // works them out on request.
            c.systemClock = value / c.GetSystemDivisor();
            c.chopperClock = value / c.GetChopperDivisor();
            notifyClockChange(c);
            return true;
        }
        if (t < 0)
            return fail(f, QStringLiteral("Invalid Parameter: clockType"));
        // A frequency is accepted only if it is a whole division of its source. With a master of
        // 16000 and a system divisor of 4, asking 2000 for Clock0 gives divider 2, while 3000
        // gives 1.33 and is refused. A value of 0 makes the quotient infinite, which the size
        // limit stops before the conversion to int.
        const double divider = t <= 2 ? c.masterClock / value : (c.masterClock / c.GetSystemDivisor()) / value;
        if (divider != std::floor(divider) || !(std::fabs(divider) < 2147483647.0))
            return fail(f, QStringLiteral("Frequency is unrealizable."));
        // A whole divider may still be one the clock does not allow, such as a negative one, so
        // the final check and the change are left to setClockDivider.
        return setClockDivider(c, type, int(divider), f);
    }

    bool setClockDivider(chip& c, const QVariant& type, int value, Failure& f)
    {
        if (dialogActive())
            return fail(f, QStringLiteral("You cannot set a clock divider because a dialog is active."));
        const int t = clockType(type);
        if (t == 0)
            return fail(f, QStringLiteral("MasterClock does not have a divider."));
        if (t == 1) {
            // The chopper clock takes only divisors the chip can find in its own set; the rule
            // below is for the other clocks.
            if (c.FindChopperDivisorIndex(value) == -1)
                return fail(f, QStringLiteral("Invalid clock divider."));
            c.SetChopperDivisor(value);
            c.chopperClock = c.masterClock / value;
        } else if (!(value == 1 || (value >= 2 && value <= 510 && value % 2 == 0))) {
            // The system clock and the numbered clocks accept 1 or an even divider up to 510: 2
            // and 510 pass, 3 and 512 do not. This comes before the clock type check, so a bad
            // divider for an unknown clock is reported as a bad divider.
            return fail(f, QStringLiteral("Invalid clock divider."));
        } else if (t == 2) {
            c.SetSystemDivisor(value);
            c.systemClock = c.masterClock / value;
        } else if (t >= 3) {
            c.SetClockDivisor(t - 3, value);
        } else {
            return fail(f, QStringLiteral("Invalid Parameter: clockType"));
        }
        // The refusals above have all returned by now, so only a real change marks the document
        // and rechecks the CAMs.
        notifyClockChange(c);
        return true;
    }
};

} // namespace

// Building AutoChips at once registers the observer and writes entries for existing chips, so the
// module's object table and chip paths must be usable before this is called.
void AddChipKinds(AutomationModule& m, std::map<Kind, std::unique_ptr<ModelObject>>& kinds)
{
    kinds[Kind::Chips] = std::make_unique<AutoChips>(m);
    kinds[Kind::Chip] = std::make_unique<AutoChip>(m);
}

} // namespace vemo::automation::model
