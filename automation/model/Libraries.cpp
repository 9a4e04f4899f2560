// The CAM libraries and CAM types: the library folders and definition files read once, at the
// module's first call, the library collection, each library with its CAM-type collection, each CAM type
// with the facts of its file.
#include "automation/model/AutomationModule.h"

#include "platform/Cp1252.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace vemo::automation::model {

namespace {

// The entries of a folder, sorted byte-wise.
QStringList sortedEntries(const QString& folder, QDir::Filters filters, const QStringList& patterns = {})
{
    // QDir's own sorting is switched off because the order is set below.
    QStringList names = QDir(folder).entryList(patterns, filters | QDir::NoDotAndDotDot, QDir::NoSort);
    // Comparing the UTF-8 bytes makes the order independent of the locale: "Zeta" comes before
    // "alpha", since Z is 0x5A and a is 0x61. Read numbers the paths in this order, so it also
    // decides which number a library or CAM type gets.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    return names;
}

} // namespace

void CamLibraryList::Read(std::map<QString, Object>& objects)
{
    const QString root = QString::fromStdString(GetLibrariesFolder());
    // Both counters run over the whole read. With three files in the first library and two in the
    // second, the CAM types get the path numbers 1 to 3 and 4 to 5, while their index within the
    // library starts again at 0.
    int n = 0, t = 0;
    for (const QString& lib : sortedEntries(root, QDir::Dirs)) {
        LibraryEntry entry;
        entry.name = lib;
        entry.path = QStringLiteral("%1/CamLibrary/%2").arg(QLatin1String(kModelRoot)).arg(++n);
        entry.typesPath = entry.path + QStringLiteral("/CamTypes");
        Object lo{Kind::CamLibrary};
        // The entry is appended only at the end of this pass, so the present size is the index it
        // will have. The first library gets index 0 and path number 1. At() relies on this index
        // and does not check it.
        lo.library = int(entries_.size());
        objects[entry.path] = lo;
        // The CAM-type collection carries the same library index as its library; only the kind
        // tells the two objects apart.
        Object to{Kind::CamTypes};
        to.library = lo.library;
        objects[entry.typesPath] = to;
        // The library's name is joined to the root without a separator, so the root has to end in
        // one.
        for (const QString& file : sortedEntries(root + lib, QDir::Files, {QStringLiteral("*.cam")})) {
            CamTypeEntry type;
            // Only the last suffix is cut off: "a.b.cam" gives the title "a.b".
            type.title = QFileInfo(file).completeBaseName();
            type.path = QStringLiteral("%1/CamType/%2").arg(QLatin1String(kModelRoot)).arg(++t);
            // A file that fails to load still gets its entry and its object. The result is kept,
            // and AutoCamType refuses the facts of such a type when they are asked for.
            type.loaded = type.info.Load(vemo::toCp1252(type.title), vemo::toCp1252(lib));
            Object o{Kind::CamType};
            o.library = lo.library;
            // Taken before the push_back below, so it is the index of this type within its
            // library.
            o.type = int(entry.types.size());
            objects[type.path] = o;
            entry.types.push_back(std::move(type));
        }
        // The entry is moved away here, so nothing may read it afterwards. The objects hold
        // indexes rather than pointers and so stay valid when the vector grows.
        entries_.push_back(std::move(entry));
    }
}

namespace {

class AutoCamLibraries : public AutoCollection
{
public:
    explicit AutoCamLibraries(AutomationModule& m)
        : AutoCollection(m, Kind::CamLibraries, QStringLiteral("No such library: "))
    {
    }

protected:
    bool members(Object&, std::vector<QString>& paths, std::vector<QString>* names, Failure&) override
    {
        // The names are filled only when the caller passes a vector for them. They are pushed in
        // step with the paths, so the same position in both means the same library.
        for (const LibraryEntry& l : module.Libraries().Entries()) {
            paths.push_back(l.path);
            if (names)
                names->push_back(l.name);
        }
        return true;
    }
    QString parent(const Object&) override { return module.PathOf(Kind::Application); }
};

class AutoCamLibrary : public ModelObject
{
public:
    explicit AutoCamLibrary(AutomationModule& m) : ModelObject(m, Kind::CamLibrary) {}

protected:
    bool get(Object& o, const QString& name, QVariant& out, Failure& f) override
    {
        const LibraryEntry& l = module.Libraries().At(o.library);
        if (name == QLatin1String("Parent"))
            return path(module.PathOf(Kind::Application), out);
        if (name == QLatin1String("CamTypes"))
            return path(l.typesPath, out);
        // Names not handled here go to the base class, which answers or refuses them.
        if (name != QLatin1String("Name"))
            return ModelObject::get(o, name, out, f);
        out = l.name;
        return true;
    }
};

class AutoCamTypes : public AutoCollection
{
public:
    // The fixed not-found text stays empty because it depends on the library; notFoundText below
    // builds it for each object.
    explicit AutoCamTypes(AutomationModule& m) : AutoCollection(m, Kind::CamTypes, QString()) {}

protected:
    bool members(Object& o, std::vector<QString>& paths, std::vector<QString>* names, Failure&) override
    {
        for (const CamTypeEntry& t : module.Libraries().At(o.library).types) {
            paths.push_back(t.path);
            // The collection names a type by its file title, whereas the type's own Name property
            // comes from inside the file, so the two can differ.
            if (names)
                names->push_back(t.title);
        }
        return true;
    }
    QString parent(const Object& o) override { return module.Libraries().At(o.library).path; }
    QString notFoundText(const Object& o) const override
    {
        // For a library called Basic the text is "No such cam type: Basic\", ready for a type's
        // name to follow.
        return QStringLiteral("No such cam type: ") + module.Libraries().At(o.library).name + QLatin1Char('\\');
    }
};

class AutoCamType : public ModelObject
{
public:
    explicit AutoCamType(AutomationModule& m) : ModelObject(m, Kind::CamType) {}

protected:
    bool get(Object& o, const QString& name, QVariant& out, Failure& f) override
    {
        const LibraryEntry& l = module.Libraries().At(o.library);
        // The type index counts within its library, so it means something only together with the
        // library index.
        const CamTypeEntry& t = l.types[size_t(o.type)];
        if (name == QLatin1String("Parent") || name == QLatin1String("Library"))
            return path(l.path, out);
        // These four come from the definition file. They are singled out so that an unknown name
        // gets the base class's answer even when the file did not load.
        const bool facts = name == QLatin1String("Name") || name == QLatin1String("Description") ||
                           name == QLatin1String("Version") || name == QLatin1String("Approved");
        if (!facts)
            return ModelObject::get(o, name, out, f);
        // Parent and Library are answered above this check, so they work for a type whose file
        // could not be loaded.
        if (!t.loaded)
            return fail(f, QStringLiteral("Could not initialize CAM type."));
        if (name == QLatin1String("Name"))
            out = toText(t.info.GetCamName());
        else if (name == QLatin1String("Description"))
            out = toText(t.info.GetModuleName());
        else if (name == QLatin1String("Version"))
            out = toText(t.info.GetModuleVersion());
        else
            out = t.info.IsApproved();
        return true;
    }
};

} // namespace

// One handler serves every object of its kind. It keeps no state for a single library or type; the
// indexes in the Object passed to each call tell them apart.
void AddLibraryKinds(AutomationModule& m, std::map<Kind, std::unique_ptr<ModelObject>>& kinds)
{
    kinds[Kind::CamLibraries] = std::make_unique<AutoCamLibraries>(m);
    kinds[Kind::CamLibrary] = std::make_unique<AutoCamLibrary>(m);
    kinds[Kind::CamTypes] = std::make_unique<AutoCamTypes>(m);
    kinds[Kind::CamType] = std::make_unique<AutoCamType>(m);
}

} // namespace vemo::automation::model
