// The settings of a CAM as objects: its parameter collection and parameters (the dialog's values
// with their limits and realised values), its option collection and options (the dialog's radio
// items) with their choice collections and choices.
#include "automation/model/AutomationModule.h"

#include "cam/CAMg.h"
#include "cam/DialogItemList.h"

#include <algorithm>

namespace vemo::automation::model {

namespace {

// The radio item's selection; a CAM whose variables wait for the next equation run (a loaded one)
// has its selection in the option's variable.
int selectedChoice(const CAMg* cam, const Dialog_Radio& radio)
{
    int selected = 0;
    // The variable counts only while the restore flag is set and the lookup succeeds. In the other
    // cases the radio's own selection is the answer.
    if (cam->IsCircuitRestore() && cam->GetIntVariable(radio.name, selected))
        return selected;
    return radio.selected;
}

// The position of the choice with exactly this text, the first one if texts repeat, or -1 for a
// null radio or an unknown text. Callers therefore test only for a negative index, and after that
// test they may dereference the radio.
int findChoice(const Dialog_Radio* radio, const std::string& text)
{
    if (!radio)
        return -1;
    for (size_t i = 0; i < radio->choices.size(); ++i)
        if (radio->choices[i].text == text)
            return int(i);
    return -1;
}

QString parentOfSettings(AutomationModule& m, const Object& o)
{
    return m.Cams().PathOf(o.cam);
}

// A collection object holds no list of its own. It asks the CAM registry for the paths, and for
// the names when the caller passes a place for them.
class AutoCamParameters : public AutoCollection
{
public:
    explicit AutoCamParameters(AutomationModule& m)
        : AutoCollection(m, Kind::Parameters, QStringLiteral("No such parameter: "))
    {
    }

protected:
    bool members(Object& o, std::vector<QString>& paths, std::vector<QString>* names, Failure&) override
    {
        // The result of Find is dereferenced untested, so the CAM must still have its record in
        // the registry when this runs.
        paths = module.Cams().Parameters(*module.Cams().Find(o.cam), names);
        return true;
    }
    QString parent(const Object& o) override { return parentOfSettings(module, o); }
};

// Here o.name is both the parameter's name and the stem of the CAM variables behind it, and
// o.option holds the text given out as Description. The numbers in o are only the last ones read;
// get and Put both refresh them through read.
class AutoCamParameter : public ModelObject
{
public:
    explicit AutoCamParameter(AutomationModule& m) : ModelObject(m, Kind::Parameter) {}

    bool Put(Object& o, const QString& name, const QVariant& value, Failure& f) override
    {
        if (name != QLatin1String("Value"))
            return ModelObject::Put(o, name, value, f);
        // An open dialog blocks the change before anything in the CAM or in o is touched.
        if (dialogActive())
            return fail(f, QStringLiteral("You cannot change a CAM because a dialog is active."));
        double d = 0;
        // Called mainly for its check that the parameter still exists. As it comes before the
        // conversion, a vanished parameter is reported as such even when the value has the wrong
        // type too.
        if (!read(o, f))
            return false;
        if (!toNumber(value, d)) {
            f = {kTypeMismatch, QStringLiteral("Type Mismatch")};
            return false;
        }
        // The flag marks the CAM as one whose variables wait for the next equation run, so it is
        // set before the variable is written and the equations run. The new number is not stored
        // in o.value; the next get reads it back from the CAM, along with whatever the equations
        // made of the limits.
        o.cam->SetCircuitRestore(true);
        o.cam->SetDoubleVariable(o.name, d);
        o.cam->runDialogEquations();
        markModified();
        return true;
    }

protected:
    bool get(Object& o, const QString& name, QVariant& out, Failure& f) override
    {
        // Parent is answered before the parameter is checked, so it still works for one the
        // current settings have dropped.
        if (name == QLatin1String("Parent"))
            return path(module.Cams().PathOf(o.cam), out);
        // The position in this list is the index into values below, so both must keep the same
        // order. "UpperLimit" is at 3, for example, and values[3] is o.upper.
        static const QStringList kFields = {QStringLiteral("Name"),       QStringLiteral("Description"),
                                            QStringLiteral("Value"),      QStringLiteral("UpperLimit"),
                                            QStringLiteral("LowerLimit"), QStringLiteral("Realized")};
        const int field = int(kFields.indexOf(name));
        if (field < 0)
            return ModelObject::get(o, name, out, f);
        // Even Name and Description go through this check, so these six fields fail together once
        // the parameter is no longer among the dialog's values.
        if (!read(o, f))
            return false;
        const QVariant values[] = {toText(o.name), toText(o.option), o.value, o.upper, o.lower, o.realized};
        out = values[field];
        return true;
    }

private:
    // The four numbers from the CAM; a missing one keeps the last read.
    bool read(Object& o, Failure& f)
    {
        // The list is fetched anew at each read, because a change of the CAM's settings can remove
        // a parameter whose object a caller still holds.
        const std::vector<std::string> current = DialogValueNames(o.cam);
        if (std::find(current.begin(), current.end(), o.name) == current.end())
            return fail(f, QStringLiteral("Parameter ") + quotedName(o.name) +
                               QStringLiteral(" is not a valid parameter with the current CAM settings."));
        // The variable names are built from the stem: a parameter "W" is read from "W",
        // "W_upper_limit" and "W_lower_limit". Each number is copied from d only if its own lookup
        // succeeds, so a failed one cannot pick up the value of the lookup before it.
        double d = 0;
        if (o.cam->GetDoubleVariable(o.name, d))
            o.value = d;
        if (o.cam->GetDoubleVariable(o.name + "_upper_limit", d))
            o.upper = d;
        if (o.cam->GetDoubleVariable(o.name + "_lower_limit", d))
            o.lower = d;
        std::string realized;
        // The realised value is kept as text in the CAM and turned into a number here. Without
        // that text the result is 0.0.
        o.realized =
            o.cam->GetStringVariable(o.name + "_realizedString", realized) ? leadingNumber(realized) : 0.0;
        return true;
    }
};

class AutoCamOptions : public AutoCollection
{
public:
    explicit AutoCamOptions(AutomationModule& m) : AutoCollection(m, Kind::Options, QStringLiteral("No such option: "))
    {
    }

protected:
    bool members(Object& o, std::vector<QString>& paths, std::vector<QString>* names, Failure&) override
    {
        // As with the parameters, the CAM must have a registry record, since the result of Find is
        // dereferenced directly.
        paths = module.Cams().Options(*module.Cams().Find(o.cam), names);
        return true;
    }
    QString parent(const Object& o) override { return parentOfSettings(module, o); }
};

// The object keeps only the option's name. The radio item is looked up again at each access, so
// name and description are the dialog's current ones.
class AutoCamOption : public ModelObject
{
public:
    explicit AutoCamOption(AutomationModule& m) : ModelObject(m, Kind::Option) {}

protected:
    bool get(Object& o, const QString& name, QVariant& out, Failure& f) override
    {
        if (name == QLatin1String("Parent"))
            return path(module.Cams().PathOf(o.cam), out);
        // Other names go to the base class before the radio is looked up, so an unknown property
        // gets the base's answer even when the option is no longer valid.
        if (name != QLatin1String("Name") && name != QLatin1String("Description") &&
            name != QLatin1String("Choices"))
            return ModelObject::get(o, name, out, f);
        const Dialog_Radio* radio = FindRadio(o.cam, o.name);
        if (!radio)
            return fail(f, quotedName(o.name) + QStringLiteral(" is not currently a valid option."));
        // For an option, o.owner is the path its choices hang below: an owner "/a/b" gives
        // "/a/b/Choices".
        if (name == QLatin1String("Choices"))
            return path(o.owner + QStringLiteral("/Choices"), out);
        out = toText(name == QLatin1String("Name") ? radio->name : radio->description);
        return true;
    }
};

class AutoCamOptionChoices : public AutoCollection
{
public:
    explicit AutoCamOptionChoices(AutomationModule& m)
        : AutoCollection(m, Kind::Choices, QStringLiteral("No such option: "))
    {
    }

protected:
    bool members(Object& o, std::vector<QString>& paths, std::vector<QString>* names, Failure& f) override
    {
        // Here o.name is the option's name, not a choice's. The check turns an option that has
        // gone into an error instead of a list.
        if (!FindRadio(o.cam, o.name))
            return fail(f, quotedName(o.name) + QStringLiteral(" is not currently a valid option."));
        paths = module.Cams().Choices(*module.Cams().Find(o.cam), o, names);
        return true;
    }
    QString parent(const Object& o) override { return o.owner; }
};

// Here o.name is the choice's text and o.option the name of the radio it belongs to. The text
// identifies the choice; its index is worked out at each access and noted in o.type, so a choice
// that moved within the radio is still found.
class AutoCamOptionChoice : public ModelObject
{
public:
    explicit AutoCamOptionChoice(AutomationModule& m) : ModelObject(m, Kind::Choice) {}

    bool Call(Object& o, const QString& p, const QString& name, const QVariantList& args, QVariantList& out,
              Failure& f) override
    {
        if (name != QLatin1String("Select") || !args.isEmpty())
            return ModelObject::Call(o, p, name, args, out, f);
        if (dialogActive())
            return fail(f, QStringLiteral("You change the CAM option because a dialog is active."));
        const Dialog_Radio* radio = FindRadio(o.cam, o.option);
        // The radio may be null at this point. The search then gives -1, and the return below
        // keeps the later lines from using it.
        const int index = findChoice(radio, o.name);
        if (index < 0)
            return fail(f, quotedName(o.name) + QStringLiteral(" is not currently a valid choice."));
        if (radio->choices[size_t(index)].grayed)
            return fail(f, QStringLiteral("A disabled choice cannot be selected."));
        o.type = index;
        CAMg* cam = o.cam;
        // As for a parameter, the flag comes first so that the equations take the selection from
        // the variable. The variable holds the index, not the text: with choices "A", "B" and "C",
        // selecting "C" stores 2.
        cam->SetCircuitRestore(true);
        cam->SetIntVariable(o.option, index);
        cam->runDialogEquations();
        // This run starts from the values the first one left. The contacts are recreated after
        // both, so that they match the final settings.
        cam->runDialogEquations();
        cam->RecreateContacts();
        markModified();
        redrawNow();
        return true;
    }

protected:
    bool get(Object& o, const QString& name, QVariant& out, Failure& f) override
    {
        if (name == QLatin1String("Parent"))
            return path(o.owner, out);
        if (name != QLatin1String("Name") && name != QLatin1String("Selected") &&
            name != QLatin1String("Disabled"))
            return ModelObject::get(o, name, out, f);
        const Dialog_Radio* radio = FindRadio(o.cam, o.option);
        const int index = findChoice(radio, o.name);
        if (index < 0)
            return fail(f, quotedName(o.name) + QStringLiteral(" is not currently a valid choice."));
        o.type = index;
        // By now the index is not negative, so the radio exists. Selected compares positions: if
        // the selection is 1, the second choice answers true and the others false.
        if (name == QLatin1String("Name"))
            out = toText(o.name);
        else if (name == QLatin1String("Selected"))
            out = index == selectedChoice(o.cam, *radio);
        else
            out = radio->choices[size_t(index)].grayed != 0;
        return true;
    }
};

} // namespace

// The module finds the object for a kind with at(), which throws for a kind that was not entered,
// so a new kind of setting needs its line here. Each object serves all paths of its kind; what
// differs between paths is in the Object passed to its methods.
void AddCamSettingKinds(AutomationModule& m, std::map<Kind, std::unique_ptr<ModelObject>>& kinds)
{
    kinds[Kind::Parameters] = std::make_unique<AutoCamParameters>(m);
    kinds[Kind::Parameter] = std::make_unique<AutoCamParameter>(m);
    kinds[Kind::Options] = std::make_unique<AutoCamOptions>(m);
    kinds[Kind::Option] = std::make_unique<AutoCamOption>(m);
    kinds[Kind::Choices] = std::make_unique<AutoCamOptionChoices>(m);
    kinds[Kind::Choice] = std::make_unique<AutoCamOptionChoice>(m);
}

} // namespace vemo::automation::model
