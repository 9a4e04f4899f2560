#pragma once
// Inside the object model: the kinds of object, the record each path of the bus holds, the failure of
// a member, the value conventions, and the base classes of the objects. Private to automation/model;
// the program sees automation/ObjectModel.h.
#include "automation/ObjectModel.h"

#include <QDBusObjectPath>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <string>
#include <vector>

class CAMg;
class CMainFrame;
class CVEMOView;
class chip;

namespace vemo::automation::model {

extern const QString kPrefix;
extern const QString kUnknownMethod;
extern const QString kTypeMismatch;

enum class Kind {
    Application,
    Workspace,
    Chips,
    Document,
    CamLibraries,
    Chip,
    Enum,
    CamLibrary,
    CamTypes,
    CamType,
    Cams,
    Cam,
    IOCells,
    IOCell,
    Parameters,
    Parameter,
    Options,
    Option,
    Choices,
    Choice,
    Contacts,
    Contact,
    WireMesh,
    MeshContacts
};

// The interface of a kind without the prefix; the interfaces an object of it has, with the prefix.
const char* interfaceOf(Kind k);
QStringList interfacesOf(Kind k);

// A failure of a member: the error name and its text.
struct Failure
{
    QString name;
    QString text;
};

// What a path of the model stands for.
struct Object
{
    Kind kind;
    chip* c = nullptr;
    std::vector<QString> items; // an enumerator's element paths
    size_t position = 0;
    int library = -1; // a library, its CAM types or one of them
    int type = -1;
    CAMg* cam = nullptr; // a CAM or IO cell and everything below it
    std::string name;    // a parameter, option, choice or contact
    std::string option;  // a choice's option
    QString owner;       // the path of a choice collection's or a choice's option
    double value = 0.0;  // a parameter's fields as last read
    double upper = 0.0;
    double lower = 0.0;
    double realized = 0.0;
    int mesh = -1;       // a wire mesh and its contacts
    bool orphan = false; // a mesh object replaced under its index: it goes with its last hold
};

// ---- value conventions (Values.cpp)

QString toText(const std::string& s);
std::string fromText(const QVariant& v);
// A variant argument: by-reference (a variant in a variant) is taken as a number.
QVariant unwrap(const QVariant& v, bool& byReference);
bool isOmitted(const QVariant& v);
// The standard conversion of a variant to a number; false when it has none.
bool toNumber(const QVariant& v, double& out);
// The standard conversion to a 32-bit integer (halves to even); false when it has none or the number
// lies outside the range.
bool toInt32(const QVariant& v, qint32& out);
// A property's value or a method's argument converted to its type in the data file ("i", "u", "d",
// "b", "s"); false when it has no such conversion (the caller's "Type Mismatch").
bool toPropertyType(const QVariant& v, const QString& type, QVariant& out);
// An optional argument left out (or an empty text).
bool absent(const QVariant& arg);
// An object argument: this model's path ("o") or another process's bus name and path ("(so)").
bool objectArgument(const QVariant& v, QString& service, QString& path);
// The number that the longest leading part of the text spells (white space skipped), 0 when none.
double leadingNumber(const std::string& text);
QString quotedName(const std::string& name);

// ---- the program around the model (Application.cpp)

CMainFrame* frame();
CVEMOView* view();
bool dialogActive();
void redrawNow();
// A change of the design made through the model: the document is marked modified, as the user's own
// edits mark it.
void markModified();

class AutomationModule;
struct CamRecord;

// An object kind: the members of its interface. Every kind answers "Application".
class ModelObject
{
public:
    ModelObject(AutomationModule& module, Kind kind) : module(module), kind(kind) {}
    virtual ~ModelObject() = default;

    bool Get(Object& o, const QString& name, QVariant& out, Failure& f);
    virtual bool Put(Object& o, const QString& name, const QVariant& value, Failure& f);
    virtual bool Call(Object& o, const QString& path, const QString& name, const QVariantList& args,
                      QVariantList& out, Failure& f);

protected:
    // The properties of the kind other than "Application"; false with the failure.
    virtual bool get(Object& o, const QString& name, QVariant& out, Failure& f);
    bool fail(Failure& f, const QString& text) const;
    bool unknownProperty(const QString& name, Failure& f) const;
    bool unknownMethod(const QString& name, Failure& f) const;
    // A returned object: one hold of the caller.
    bool path(const QString& p, QVariant& out);
    // The position arguments of an Add: both or neither, each a number. An empty text counts as left
    // out where emptyIsAbsent.
    bool positions(const QVariant& x, const QVariant& y, bool emptyIsAbsent, bool& given, double& px,
                   double& py, Failure& f) const;

    AutomationModule& module;
    const Kind kind;
};

// A collection: Item, _NewEnum and Count over the members it lists, and its Parent.
class AutoCollection : public ModelObject
{
public:
    AutoCollection(AutomationModule& module, Kind kind, QString notFound)
        : ModelObject(module, kind), notFound(std::move(notFound))
    {
    }

    bool Call(Object& o, const QString& path, const QString& name, const QVariantList& args,
              QVariantList& out, Failure& f) override;
    // Item(n) over given members: a text held directly is a name, anything else an index.
    bool Item(const std::vector<QString>& paths, const std::vector<QString>& names, const QVariant& arg,
              const QString& notFoundText, QVariant& out, Failure& f);

protected:
    bool get(Object& o, const QString& name, QVariant& out, Failure& f) override;
    // The member paths (and names) of the collection now; false when it cannot answer.
    virtual bool members(Object& o, std::vector<QString>& paths, std::vector<QString>* names, Failure& f) = 0;
    virtual QString parent(const Object& o) = 0;
    virtual QString notFoundText(const Object&) const { return notFound; }
    // The paths and instance names of CAM or cell records.
    static void recordMembers(const std::vector<CamRecord*>& records, std::vector<QString>& paths,
                              std::vector<QString>* names);
    // The collection's chip, or the workspace when it holds the whole design's.
    QString chipOrWorkspace(const Object& o);

private:
    QString notFound;
};

} // namespace vemo::automation::model
