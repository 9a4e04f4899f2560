/*
 * Serves the running program's design over D-Bus as a tree of objects: application, document,
 * libraries, chips, CAMs and wire meshes. One Model maps each object path to a small Object record
 * and keeps that map in step with the managers through observer notifications. A call enters at
 * handleMessage, and Answer finds the object by its path and passes it to get, put or call, or to
 * their counterparts for what lies below a CAM. Paths handed to clients are holds that keep the
 * application locked; when the last lock goes, a timer asks for the close. StartObjectModel must
 * run before RegisterModelObjects.
 */
#include "automation/ObjectModel.h"

#include "app/MainFrame.h"
#include "app/NewCAMCmd.h"
#include "app/ObjectPlacement.h"
#include "app/VEMOApp.h"
#include "app/VEMODoc.h"
#include "app/VEMOView.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "cam/CamFileInfo.h"
#include "cam/Contact.h"
#include "cam/DialogItemList.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "config/ChipConfigData.h"
#include "foundation/GrafUtil.h"
#include "foundation/Singleton.h"
#include "foundation/UniqueNames.h"
#include "foundation/core/GenericVariable.h"
#include "platform/Cp1252.h"
#include "platform/Folders.h"
#include "platform/IntrospectionData.h"
#include "wiring/ContactTypes.h"
#include "wiring/WireMeshManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace vemo::automation {

namespace {

// Joined to the names from interfaceOf to form full interface names and the error names built by
// fail, so "IChips" becomes "QuorlexDesigner2.IChips" and its error
// "QuorlexDesigner2.IChips.Error".
const QString kPrefix = QStringLiteral("QuorlexDesigner2.");
const QString kUnknownObject = QStringLiteral("org.freedesktop.DBus.Error.UnknownObject");
const QString kUnknownMethod = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
const QString kNotSupported = QStringLiteral("org.freedesktop.DBus.Error.NotSupported");
const QString kTypeMismatch = QStringLiteral("QuorlexDesigner2.Error.TypeMismatch");
const char* const kCamTypeFormat =
    "Parameter camType must be of the format \"library\\name\" when passed as a string.";
const QString kProps = QStringLiteral("org.freedesktop.DBus.Properties");

// The kind selects the interface of an object and the branch that answers for it. Kinds without a
// branch in get, put and call fall through to getBelowCam, putBelowCam and callBelowCam, so a new
// kind needs an entry in interfaceOf and a branch in one of the two layers.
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

// The contacts of a CAM and those of a wire mesh share one interface, so a client uses both
// collections alike while the kind still tells the model where the members come from. The empty
// text after the switch serves values outside the enumeration.
const char* interfaceOf(Kind k)
{
    switch (k) {
    case Kind::Application:
        return "IApplication";
    case Kind::Workspace:
        return "IWorkspace";
    case Kind::Chips:
        return "IChips";
    case Kind::Document:
        return "IDocument";
    case Kind::CamLibraries:
        return "ICamLibraries";
    case Kind::Chip:
        return "IChip";
    case Kind::Enum:
        return "IEnumVARIANT";
    case Kind::CamLibrary:
        return "ICamLibrary";
    case Kind::CamTypes:
        return "ICamTypes";
    case Kind::CamType:
        return "ICamType";
    case Kind::Cams:
        return "ICams";
    case Kind::Cam:
        return "ICam";
    case Kind::IOCells:
        return "IIOCells";
    case Kind::IOCell:
        return "IIOCell";
    case Kind::Parameters:
        return "ICamParameters";
    case Kind::Parameter:
        return "ICamParameter";
    case Kind::Options:
        return "ICamOptions";
    case Kind::Option:
        return "ICamOption";
    case Kind::Choices:
        return "ICamOptionChoices";
    case Kind::Choice:
        return "ICamOptionChoice";
    case Kind::Contacts:
    case Kind::MeshContacts:
        return "IContacts";
    case Kind::Contact:
        return "IContact";
    case Kind::WireMesh:
        return "IWireMesh";
    }
    return "";
}

// The model interfaces an object of the kind has: its own, and for an IO cell the CAM interface it
// derives from; every object also has the release interface.
QStringList interfacesOf(Kind k)
{
    // The order matters to answerProperties: it searches these interfaces from first to last when
    // the client names none, and takes the first one that has the property.
    QStringList out{kPrefix + QLatin1String("Object"), kPrefix + QLatin1String(interfaceOf(k))};
    if (k == Kind::IOCell)
        out << kPrefix + QLatin1String("ICam");
    return out;
}

// A property of the data file: readable, writable.
struct PropertyAccess
{
    bool read = false;
    bool write = false;
};

// The properties of each interface of the data file, in member order.
using PropertyTable = std::map<QString, std::vector<std::pair<QString, PropertyAccess>>>;

const PropertyTable& properties()
{
    // Parsed from the embedded introspection data on first use and kept for the life of the
    // program, so the access rights checked here and the data shown to clients come from the same
    // text. Nothing changes the table later, which keeps the pointers from findProperty valid.
    static const PropertyTable table = [] {
        PropertyTable t;
        QXmlStreamReader xml(QByteArray::fromStdString(ModelIntrospectionXml()));
        QString iface;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto a = xml.attributes();
            if (xml.name() == QLatin1String("interface")) {
                // Property elements are nested in their interface element, so the name last seen
                // is the one the following properties belong to.
                iface = a.value(QLatin1String("name")).toString();
            } else if (xml.name() == QLatin1String("property")) {
                const QString access = a.value(QLatin1String("access")).toString();
                // Access "read" gives readable and not writable, "write" the reverse, and
                // "readwrite" gives both, since it differs from either word.
                t[iface].push_back({a.value(QLatin1String("name")).toString(),
                                    {access != QLatin1String("write"), access != QLatin1String("read")}});
            }
        }
        return t;
    }();
    return table;
}

const PropertyAccess* findProperty(const QString& iface, const QString& name)
{
    // A null result means that the interface has no such property. A property that exists but may
    // not be read or written gives a record, so the caller can answer with a different error.
    const auto it = properties().find(iface);
    if (it == properties().end())
        return nullptr;
    for (const auto& [n, access] : it->second)
        if (n == name)
            return &access;
    return nullptr;
}

// A failure of a member: the error name and its text.
struct Failure
{
    QString name;
    QString text;
};

struct Object
{
    Kind kind;
    // Set for a chip and for its Cams and IOCells collections, so all three go when the chip does.
    // It is null for the workspace's Cams collection, which must outlive the chips.
    chip* c = nullptr;
    std::vector<QString> items; // an enumerator's element paths
    size_t position = 0;
    int library = -1; // a library, its CAM types or one of them
    // The index of a CAM type in its library. For a choice it holds the index at which the choice
    // was last found, or -1 before the first look.
    int type = -1;
    CAMg* cam = nullptr; // a CAM or IO cell and everything below it
    // A choice collection stores the name of its option here, as it is made from a copy of the
    // option's object.
    std::string name;    // a parameter, option, choice or contact
    // A parameter has no option, and keeps its description text in this field instead.
    std::string option;  // a choice's option
    // Wire mesh objects and their contact collections use it as well, for the path of the mesh
    // object they were made with.
    QString owner;       // the path of a choice collection's or a choice's option
    double value = 0.0;  // a parameter's fields as last read
    double upper = 0.0;
    double lower = 0.0;
    double realized = 0.0;
    int mesh = -1;       // a wire mesh and its contacts
    bool orphan = false; // a mesh object replaced under its index: it goes with its last hold
};

// The object of one CAM or IO cell and the caches of what was made below it, by name.
struct CamRecord
{
    // Borrowed from the CAM manager. The record leaves the lists when the manager reports the
    // removal.
    CAMg* cam = nullptr;
    bool ioCell = false;
    QString path;
    // One counter numbers the parameters, options, choices and contacts of this CAM together. A
    // number is used once, so an old path cannot come to mean another member.
    quint64 next = 1;
    // Entries stay while the CAM lives, even when a setting makes a member disappear. If it comes
    // back under the same name it has the same path, and a client's hold on it still counts.
    std::map<std::string, QString> parameters, options, contacts;
    std::map<std::string, std::map<std::string, QString>> choices; // option name -> choice text -> path
};

struct CamTypeEntry
{
    // The file name without its extension. Lookups by name in the type collection compare with
    // this text, while the type's Name property answers with the name read from the file.
    QString title;
    QString path;
    CamFileInfo info;
    // False when the file did not read. The type is still listed and has a path, but its four
    // facts answer with an error.
    bool loaded = false;
};

struct LibraryEntry
{
    QString name;
    QString path;
    QString typesPath;
    // Objects refer to libraries and types by their position in these vectors, so after
    // readLibraries the order must not change and nothing may be removed.
    std::vector<CamTypeEntry> types;
};

// The entries of a folder, sorted byte-wise.
QStringList sortedEntries(const QString& folder, QDir::Filters filters, const QStringList& patterns = {})
{
    // The folder is read unsorted and then ordered by UTF-8 bytes. That keeps numeric indexes and
    // path numbers independent of the user's locale: "Zeta" comes before "alpha", as "Z" has the
    // smaller byte.
    QStringList names = QDir(folder).entryList(patterns, filters | QDir::NoDotAndDotDot, QDir::NoSort);
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    return names;
}

// The application's main window; without an application object (a program that only embeds the
// frame) the first main window among the top-level widgets.
CMainFrame* frame()
{
    // The result may be null while the application has no window, so callers check it before use.
    if (CVEMOApp* app = GetVEMOApp())
        return app->GetMainFrame();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* fr = dynamic_cast<CMainFrame*>(w))
            return fr;
    return nullptr;
}

bool dialogActive()
{
    // Members that change the design ask this first and fail with a message, because the dialog
    // may be working on the very objects they would change or delete.
    return QApplication::activeModalWidget() != nullptr;
}

QString toText(const std::string& s)
{
    // The program's own texts are Windows-1252 bytes and the bus carries Unicode. Names pass
    // through this function on the way out and through fromText on the way in, so comparisons must
    // be made on one side of the conversion.
    return vemo::fromCp1252(s);
}

std::string fromText(const QVariant& v)
{
    return vemo::toCp1252(v.toString());
}

// A variant argument: by-reference (a variant in a variant) is taken as a number.
QVariant unwrap(const QVariant& v, bool& byReference)
{
    // Strips up to two variant layers and reports the second. A text "3" in one variant comes out
    // as text with the flag false, and item looks for a member named "3"; the same text in two
    // variants sets the flag, and item takes it as index 3.
    byReference = false;
    QVariant value = v;
    if (value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    if (value.userType() == qMetaTypeId<QDBusVariant>()) {
        byReference = true;
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    return value;
}

bool isOmitted(const QVariant& v)
{
    if (v.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument arg = qvariant_cast<QDBusArgument>(v);
        // From the bus, an array that has not been decoded stands for an argument left out.
        // Callers inside the program pass an empty QVariantList for the same purpose.
        return arg.currentType() == QDBusArgument::ArrayType;
    }
    return v.userType() == QMetaType::QVariantList && v.toList().isEmpty();
}

// The restored rectangle; while maximized or minimized a set rectangle waits for the restore.
QRect pendingRect;

QRect restoreRect()
{
    CMainFrame* fr = frame();
    if (!fr)
        return {};
    // While the window is maximized or minimized, a rectangle that was set but not applied is
    // answered, so a client reads back what it wrote and a change of Top keeps a Left set just
    // before.
    if ((fr->isMaximized() || fr->isMinimized()) && pendingRect.isValid())
        return pendingRect;
    const QRect r = fr->normalGeometry();
    return r.isValid() ? r : fr->geometry();
}

void setRestoreRect(const QRect& r)
{
    CMainFrame* fr = frame();
    if (!fr)
        return;
    // Setting the geometry of a maximized or minimized window would disturb that state, so the
    // rectangle waits until showState brings the window back to normal.
    if (fr->isMaximized() || fr->isMinimized())
        pendingRect = r;
    else
        fr->setGeometry(r);
}

void showState(int state)
{
    CMainFrame* fr = frame();
    if (!fr)
        return;
    // State 1 maximizes, 2 minimizes and other values restore. The attribute is set around the
    // call so that a client changing the state does not pull the keyboard focus to this window,
    // and it is cleared at the end so that later shows activate as usual.
    if (state == 1) {
        fr->setAttribute(Qt::WA_ShowWithoutActivating);
        fr->showMaximized();
    } else if (state == 2) {
        fr->setAttribute(Qt::WA_ShowWithoutActivating);
        fr->showMinimized();
    } else {
        fr->setAttribute(Qt::WA_ShowWithoutActivating);
        fr->showNormal();
        // The waiting rectangle is applied after the window is normal again and then forgotten;
        // otherwise a later maximize would report an outdated one.
        if (pendingRect.isValid())
            fr->setGeometry(pendingRect);
        pendingRect = QRect();
    }
    fr->setAttribute(Qt::WA_ShowWithoutActivating, false);
}

// The standard conversion of a variant to a number; false when it has none.
bool toNumber(const QVariant& v, double& out)
{
    bool ok = false;
    switch (v.userType()) {
    case QMetaType::Bool:
        // True counts as -1, the value it has in variant automation, and not as 1.
        out = v.toBool() ? -1.0 : 0.0;
        return true;
    case QMetaType::QString:
        // Blanks at the ends are dropped and the rest must be a number as a whole: " 12.5 " gives
        // 12.5, while "12.5 kHz" has no conversion.
        out = v.toString().trimmed().toDouble(&ok);
        return ok;
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
        out = v.toDouble(&ok);
        return ok;
    default:
        return false;
    }
}

bool absent(const QVariant& arg)
{
    if (isOmitted(arg))
        return true;
    bool byRef = false;
    const QVariant v = unwrap(arg, byRef);
    // An empty text counts as left out here. The test in addCam differs: there an empty name is an
    // argument that was given and goes on to the name check.
    return isOmitted(v) || (v.userType() == QMetaType::QString && v.toString().isEmpty());
}

CVEMOView* view()
{
    CMainFrame* fr = frame();
    return fr ? fr->GetView() : nullptr;
}

void redrawNow()
{
    // Repaints at once instead of queueing an update, so the window shows the change before the
    // member returns to its caller.
    if (CMainFrame* fr = frame())
        fr->repaint();
}

class Model;
// Set after the model is fully constructed and cleared before it is destroyed, so the CAM
// forwarder cannot call into a model that is half built or half gone.
Model* theModel = nullptr;

// The CAM manager keeps its observers to the end of the program: one forwarder, registered at each
// model start, hands the notifications to the model while there is one.
class CamForwarder : public CamObserver
{
public:
    void CAMAdded(CAMg* cam) override;
    void CAMRemoved(CAMg* cam) override;
    void AllCAMsRemoved() override;
};

CamForwarder camForwarder;

// Owns the object table, the holds of the clients and the records of the CAMs. References to table
// entries survive insertions, as std::map does not move its nodes, but not the removal of the
// entry itself. A member that deletes its own chip or CAM must not touch its Object afterwards.
class Model : public QDBusVirtualObject, public ChipObserver, public MeshObserver
{
public:
    Model() : watcher_(new QDBusServiceWatcher(this)), quiet_(new QTimer(this))
    {
        // The close request waits one second after the last lock goes. A client that drops one
        // object and takes another within that time keeps the program running, because the count
        // is looked at again when the timer fires.
        quiet_->setSingleShot(true);
        quiet_->setInterval(1000);
        connect(quiet_, &QTimer::timeout, this, [this] {
            if (lockCount_ == 0)
                if (CVEMOApp* app = GetVEMOApp())
                    app->PostCloseRequest(0);
        });
        watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &Model::callerGone);
        // These six objects exist as long as the model serves. They have neither a chip nor a CAM,
        // so the conditions given to drop do not match them.
        fixed(Kind::Application, "/Application");
        fixed(Kind::Workspace, "/Application/Workspace");
        fixed(Kind::Chips, "/Application/Workspace/Chips");
        fixed(Kind::Document, "/Application/Document");
        fixed(Kind::CamLibraries, "/Application/CamLibraries");
        fixed(Kind::Cams, "/Application/Workspace/Cams");
        readLibraries();
        Singleton<ChipManager>::Instance()->AddObserver(this);
        // Chips made before the model started get their objects through the same function as later
        // ones, so there is one way for a chip to enter the table.
        for (chip* c : Singleton<ChipManager>::Instance()->GetChips())
            OnChipAdded(c);
        CAMManager& cams = *Singleton<CAMManager>::Instance();
        // Notifications do not arrive during construction, as theModel is not set yet, so the CAMs
        // already present are walked here. CamAdded ignores a CAM it knows, and a repeated notice
        // does no harm to the list.
        cams.AddObserver(&camForwarder);
        for (auto it = cams.Begin(); it != cams.End(); ++it)
            CamAdded(*it);
        Singleton<WireMeshManager>::Instance()->AddObserver(this);
    }

    ~Model() override
    {
        // At the end of the program a manager may be gone before the model. Exists is asked first
        // so that the destructor deregisters from managers that are still there.
        if (Singleton<ChipManager>::Exists())
            Singleton<ChipManager>::Instance()->RemoveObserver(this);
        if (Singleton<WireMeshManager>::Exists())
            Singleton<WireMeshManager>::Instance()->RemoveObserver(this);
    }

    bool Serve(bool automated)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return false;
        watcher_->setConnection(bus);
        // With SubPath this single object receives the calls for the root and everything below it.
        // Chips and CAMs can therefore come and go in the table without being registered on the
        // bus one by one.
        if (!bus.registerVirtualObject(QString::fromLatin1(kModelRoot), this, QDBusConnection::SubPath))
            return false;
        served_ = true;
        // A second running program queues for this name and gets it when the first one gives it
        // up. The result is not looked at, so being in the queue does not make Serve fail.
        bus.interface()->registerService(QString::fromLatin1(kRunningObjectName),
                                         QDBusConnectionInterface::QueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
        // The activation name is requested only by a program started for automation. It does not
        // queue for it, and it gives the name up again at the first CreateInstance.
        if (automated)
            bus.interface()->registerService(QString::fromLatin1(kApplicationName),
                                             QDBusConnectionInterface::DontQueueService,
                                             QDBusConnectionInterface::DontAllowReplacement);
        singleUse_ = automated;
        return true;
    }

    // Module stop: the names first, then every object in the order of the application's disconnect.
    void DisconnectAll()
    {
        // The names are given back before the tree is unregistered, so clients stop finding the
        // program before its objects disappear. The application name is skipped when
        // CreateInstance has released it already.
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (served_) {
            bus.interface()->unregisterService(QString::fromLatin1(kRunningObjectName));
            if (singleUse_ && !released_)
                bus.interface()->unregisterService(QString::fromLatin1(kApplicationName));
            bus.unregisterObject(QString::fromLatin1(kModelRoot), QDBusConnection::UnregisterTree);
        }
        served_ = false;
        // The tables are emptied directly, without an Unlock for each hold, so stopping the model
        // does not start the timer that posts a close request.
        objects_.clear();
        holds_.clear();
    }

    // The count is the number of holds, taken over paths and callers, plus one while the main
    // window is shown.
    void Lock() { ++lockCount_; }
    void Unlock()
    {
        // Starts the timer on the step to zero. Further calls to Lock do not stop it; the timer's
        // handler checks the count instead.
        if (--lockCount_ == 0)
            quiet_->start();
    }
    int LockCount() const { return lockCount_; }

    void SetShown(bool shown)
    {
        // A minimized window still shows: only a real hide gives up the lock.
        if (CMainFrame* fr = frame())
            shown = fr->isVisible();
        // The window has one lock at most. Reporting the same state twice returns here, so two
        // shows followed by one hide still bring the count back to where it was.
        if (shown == externalLock_)
            return;
        externalLock_ = shown;
        if (shown)
            Lock();
        else
            Unlock();
    }

    // ChipObserver: a wrapper for each chip, whoever makes it.
    void OnChipAdded(chip* c) override
    {
        // Numbers go up and are not used again. A client that kept the path of a deleted chip gets
        // an unknown-object error instead of silently reaching a newer chip.
        const QString path = QStringLiteral("%1/Chip/%2").arg(kModelRoot).arg(nextChip_++);
        objects_[path] = Object{Kind::Chip, c};
        objects_[path + QStringLiteral("/Cams")] = Object{Kind::Cams, c};
        objects_[path + QStringLiteral("/IOCells")] = Object{Kind::IOCells, c};
    }
    void OnChipRemoved(chip* c) override
    {
        // Takes the chip's object and its two collections, as the three share the pointer. Objects
        // of the CAMs on the chip have no chip pointer and go by the CAM manager's own
        // notifications.
        drop([c](const Object& o) { return o.c == c; });
    }
    void OnAllChipsRemoved() override
    {
        // The extra test on the chip pointer spares the workspace's Cams collection, which has the
        // same kind as a chip's collection but belongs to none.
        drop([](const Object& o) {
            return o.kind == Kind::Chip || (o.c && (o.kind == Kind::Cams || o.kind == Kind::IOCells));
        });
    }

    // The CAM object registry: one object per CAM and per IO cell, in the order they were added.
    void CamAdded(CAMg* cam);
    void CamRemoved(CAMg* cam);
    void AllCamsRemoved();
    // MeshObserver: one object per mesh entry in use.
    void OnMeshUsed(int mesh) override;
    void OnMeshCleared(int mesh) override;
    void OnAllMeshesCleared() override;

    // An answer to a call, for the bus and for callers inside the program.
    QDBusMessage Answer(const QDBusMessage& message);

    // Empty because Answer builds the introspection data itself: handleMessage replies to
    // Introspect like to any other method call and reports it as handled.
    QString introspect(const QString&) const override { return {}; }
    // The introspection data of a path: its object's interfaces and its child nodes; empty when
    // there is nothing at or below the path.
    QString introspection(const QString& path) const;
    QDBusMessage answerProperties(const QDBusMessage& message, Object& o);

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    // The libraries and their CAM types, read once.
    void readLibraries()
    {
        // The folder text has to end in a slash, because library names are appended to it
        // directly, here and in addCam.
        const QString root = QString::fromStdString(GetLibrariesFolder());
        // Library numbers and type numbers both start at 1, but types are counted across the
        // libraries. With three types in the first library and two in the second, the second one's
        // types are CamType/4 and CamType/5.
        int n = 0, t = 0;
        for (const QString& lib : sortedEntries(root, QDir::Dirs)) {
            LibraryEntry entry;
            entry.name = lib;
            entry.path = QStringLiteral("%1/CamLibrary/%2").arg(kModelRoot).arg(++n);
            entry.typesPath = entry.path + QStringLiteral("/CamTypes");
            Object lo{Kind::CamLibrary};
            // The size before the push_back at the end of the loop is the position this entry will
            // have, so the objects can be made before the entry is stored.
            lo.library = int(libraries_.size());
            objects_[entry.path] = lo;
            Object to{Kind::CamTypes};
            to.library = lo.library;
            objects_[entry.typesPath] = to;
            for (const QString& file : sortedEntries(root + lib, QDir::Files, {QStringLiteral("*.cam")})) {
                CamTypeEntry type;
                type.title = QFileInfo(file).completeBaseName();
                type.path = QStringLiteral("%1/CamType/%2").arg(kModelRoot).arg(++t);
                // Each file is read once at model start. A type whose file fails keeps its place
                // in the list, so the indexes of the types after it do not depend on whether it
                // could be read.
                type.loaded = type.info.Load(vemo::toCp1252(type.title), vemo::toCp1252(lib));
                Object o{Kind::CamType};
                o.library = lo.library;
                o.type = int(entry.types.size());
                objects_[type.path] = o;
                entry.types.push_back(std::move(type));
            }
            libraries_.push_back(std::move(entry));
        }
    }

    template <class P> void drop(P pred)
    {
        for (auto it = objects_.begin(); it != objects_.end();) {
            if (pred(it->second)) {
                // The holds go before the object, so the lock count stays equal to what clients
                // can still release. releaseAll changes the holds and the count but not the object
                // table, which leaves the iterator valid.
                releaseAll(it->first);
                it = objects_.erase(it);
            } else {
                ++it;
            }
        }
    }

    void fixed(Kind k, const char* sub)
    {
        objects_[QString::fromLatin1(kModelRoot) + QString::fromLatin1(sub)] = Object{k};
    }

    QString pathOf(Kind k) const
    {
        // Meant for kinds that have a single object; with several it gives the first in path
        // order. The path "/" stands for "no object" throughout the model, since D-Bus object
        // paths have no null value.
        for (const auto& [path, o] : objects_)
            if (o.kind == k)
                return path;
        return QStringLiteral("/");
    }

    QString pathOfChip(const chip* c) const
    {
        // Compares pointers, so chips with equal names are told apart here, unlike in chipByName.
        for (const auto& [path, o] : objects_)
            if (o.kind == Kind::Chip && o.c == c)
                return path;
        return QStringLiteral("/");
    }

    // A returned path is one hold of the caller; repeats add none.
    QDBusObjectPath hand(const QString& path)
    {
        // A hold is added when the path is an object in the table, there is a caller, and this
        // caller does not hold it yet. A client that reads Workspace twice has one hold, and one
        // Release gives it back. With caller_ empty the path is returned without a hold.
        if (path != QLatin1String("/") && !caller_.isEmpty() && objects_.count(path) &&
            holds_[path].insert(caller_).second) {
            Lock();
            // The watcher reports when this caller leaves the bus, so the holds of a client that
            // ends without releasing are still given back.
            watcher_->addWatchedService(caller_);
        }
        return QDBusObjectPath(path);
    }

    void release(const QString& path, const QString& caller)
    {
        auto it = holds_.find(path);
        // Erasing yields 0 for a caller without a hold, and then nothing is unlocked. A surplus
        // Release therefore cannot take away another client's lock.
        if (it != holds_.end() && it->second.erase(caller)) {
            if (it->second.empty()) {
                holds_.erase(it);
                auto o = objects_.find(path);
                // A replaced mesh object was kept for its holders alone, so it goes with the last
                // of them. Other objects stay in the table without holders.
                if (o != objects_.end() && o->second.orphan)
                    objects_.erase(o);
            }
            Unlock();
        }
    }

    void releaseAll(const QString& path)
    {
        auto it = holds_.find(path);
        if (it == holds_.end())
            return;
        // The set has one entry per caller, so a path held by three clients needs three Unlock
        // calls. The number is taken before the entry is erased.
        const size_t n = it->second.size();
        holds_.erase(it);
        for (size_t i = 0; i < n; ++i)
            Unlock();
    }

    void callerGone(const QString& name)
    {
        watcher_->removeWatchedService(name);
        // The paths are collected first because release may erase entries of holds_, which would
        // break a loop running over that map.
        std::vector<QString> paths;
        for (const auto& [path, callers] : holds_)
            if (callers.count(name))
                paths.push_back(path);
        for (const QString& p : paths)
            release(p, name);
        // Enumerators exist for the clients that hold them. Those left without a holder are
        // removed here, together with orphaned mesh objects, so that clients that went away do not
        // fill the table.
        for (auto it = objects_.begin(); it != objects_.end();)
            it = ((it->second.kind == Kind::Enum || it->second.orphan) && !holds_.count(it->first))
                     ? objects_.erase(it)
                     : ++it;
    }

    QString newEnum(std::vector<QString> items, size_t position = 0)
    {
        // The item list is a snapshot. Members added later do not show up in it, and a member
        // deleted meanwhile is still returned as a path, but hand adds no hold for it because it
        // is no longer in the table.
        const QString path = QStringLiteral("%1/Enum/%2").arg(kModelRoot).arg(nextEnum_++);
        Object o{Kind::Enum};
        o.items = std::move(items);
        o.position = position;
        objects_[path] = o;
        return path;
    }

    std::vector<chip*> chips() const { return Singleton<ChipManager>::Instance()->GetChips(); }

    // Members: get and put of properties as "Name" with put set, methods by name.
    bool get(Object& o, const QString& name, QVariant& out, Failure& f);
    bool put(Object& o, const QString& name, const QVariant& value, Failure& f);
    bool call(Object& o, const QString& path, const QString& name, const QVariantList& args,
              QVariantList& out, Failure& f);

    bool fail(Failure& f, Kind k, const QString& text)
    {
        // Returns false so that a member can report and leave in one statement. The error name is
        // built from the interface of the kind passed in.
        f = {kPrefix + QString::fromLatin1(interfaceOf(k)) + QStringLiteral(".Error"), text};
        return false;
    }

    bool addChip(const QVariantList& args, QVariantList& out, Failure& f);
    bool clockFrequency(chip& c, const QVariant& type, double& out, Failure& f);
    bool clockDivider(chip& c, const QVariant& type, int& out, Failure& f);
    bool setClockFrequency(chip& c, const QVariant& type, double value, Failure& f);
    bool setClockDivider(chip& c, const QVariant& type, int value, Failure& f);
    void clockChanged(chip& c);

    bool item(const std::vector<QString>& paths, const std::vector<QString>& names, const QVariant& arg,
              Kind k, const QString& notFound, QVariant& out, Failure& f);

    // The registry's lookups.
    CamRecord* findRecord(const CAMg* cam) const;
    QString camPath(const CAMg* cam) const;
    std::vector<CamRecord*> collectCams(const chip* c) const;
    std::vector<CamRecord*> collectCells(const chip* c) const;
    CamRecord* findByChipAndName(const chip* c, const std::string& name) const;
    void cutOff(const CAMg* cam);
    QString chipByName(const chip* c) const;
    QString parentOf(CAMg* cam) const;

    // The collections below a CAM, refreshed from the CAM.
    std::vector<QString> refreshParameters(CamRecord& r, std::vector<QString>* names = nullptr);
    std::vector<QString> refreshOptions(CamRecord& r, std::vector<QString>* names = nullptr);
    std::vector<QString> refreshChoices(CamRecord& r, const Object& choices,
                                        std::vector<QString>* names = nullptr);
    std::vector<QString> refreshContacts(CamRecord& r, std::vector<QString>* names = nullptr);
    std::vector<QString> meshContacts(int mesh, std::vector<QString>* names = nullptr);
    QString contactPath(CamRecord& r, const std::string& name);
    // The members of a collection object; false when it cannot answer.
    bool members(Object& o, std::vector<QString>& paths, std::vector<QString>* names, Failure& f);
    bool readParameter(Object& o, Failure& f);

    bool getBelowCam(Object& o, const QString& name, QVariant& out, Failure& f);
    bool putBelowCam(Object& o, const QString& name, const QVariant& value, Failure& f);
    bool callBelowCam(Object& o, const QString& name, const QVariantList& args, QVariantList& out,
                      Failure& f);
    bool addCam(Object& o, const QVariantList& args, QVariantList& out, Failure& f);
    bool resolveCamType(const QVariant& arg, QString& text, QString& error);
    bool connectWire(Object& o, const QVariant& arg, Failure& f);
    bool resolveContact(const Object& self, const QVariant& arg, QString& contactPath, QString& error);
    // Another object named by a bus name and a path: this model's own, or another process's.
    bool peerHas(const QString& service, const QString& path, const char* iface);
    bool peerGet(const QString& service, const QString& path, const char* iface, const char* name,
                 QVariant& out);
    bool isSelf(const QString& service) const;

    QDBusServiceWatcher* watcher_;
    QTimer* quiet_;
    // Sorted by path, which introspection relies on to find the children of a node as one
    // contiguous range.
    std::map<QString, Object> objects_;
    std::vector<LibraryEntry> libraries_;
    // For each held path, the callers that hold it. An entry is erased with its last caller, so
    // the presence of a path here means that somebody holds it.
    std::map<QString, std::set<QString>> holds_;
    // The bus name of the client whose call is being answered; hand books holds to it. peerGet
    // empties it for a while to look at objects without holding them.
    QString caller_;
    int lockCount_ = 0;
    bool externalLock_ = false;
    bool served_ = false;
    bool singleUse_ = false;
    // Set at the first CreateInstance of an automated start, so that the application name is given
    // back once.
    bool released_ = false;
    quint64 nextChip_ = 1;
    quint64 nextEnum_ = 1;
    quint64 nextCam_ = 1;
    quint64 nextCell_ = 1;
    quint64 nextMesh_ = 1;
    // CAMs and IO cells are listed apart, in the order they were added, and that order is the
    // numeric index clients use in the collections. The records are held by pointer, so their
    // addresses stay the same when a vector grows.
    std::vector<std::unique_ptr<CamRecord>> cams_, cells_;
    std::unique_ptr<CamRecord> pending_; // the last removed CAM's object, cut off
    // Maps a mesh index to the path of its current object. An object replaced under the same index
    // is no longer listed here, even while clients still hold it.
    std::map<int, QString> meshes_;
    // Lets addCam learn which CAM its command made: it clears the pointer, runs the command and
    // reads what CamAdded left.
    CAMg* lastAdded_ = nullptr;
};

bool Model::item(const std::vector<QString>& paths, const std::vector<QString>& names, const QVariant& arg,
                 Kind k, const QString& notFound, QVariant& out, Failure& f)
{
    bool byRef = false;
    const QVariant v = unwrap(arg, byRef);
    // A text passed directly is a member's name and must match exactly; the first match wins. A
    // text passed by reference skips this branch and is read as a number further down.
    if (!byRef && v.userType() == QMetaType::QString) {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == v.toString()) {
                out = QVariant::fromValue(hand(paths[i]));
                return true;
            }
        return fail(f, k, notFound + v.toString());
    }
    bool ok = false;
    qlonglong n = 0;
    switch (v.userType()) {
    case QMetaType::Bool:
        // True is -1 here as in toNumber, so it is a valid number but not a valid index, and fails
        // with the message for a member that does not exist.
        n = v.toBool() ? -1 : 0;
        ok = true;
        break;
    case QMetaType::Double: {
        const double d = v.toDouble();
        // The limits are checked before rounding, so values far outside 32 bits are not converted
        // and NaN fails both comparisons. Within them the index is rounded to the nearest whole
        // number: 1.4 selects member 1 and 1.6 member 2.
        ok = d >= -2147483648.5 && d < 2147483647.5;
        n = qRound64(d);
        break;
    }
    case QMetaType::QString:
        n = v.toString().trimmed().toLongLong(&ok);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
        n = v.toLongLong(&ok);
        break;
    default:
        break;
    }
    // An argument that is not a 32-bit number is a type mismatch; a proper number outside the
    // collection gets the collection's own error below. Clients can tell the two by the error
    // name.
    if (!ok || n < INT32_MIN || n > INT32_MAX) {
        f = {kTypeMismatch, QStringLiteral("Type Mismatch")};
        return false;
    }
    // Indexes start at 0: with three members, 0 to 2 are valid and 3 fails.
    if (n < 0 || n >= qlonglong(paths.size()))
        return fail(f, k, QStringLiteral("The requested member of the collection does not exist."));
    out = QVariant::fromValue(hand(paths[size_t(n)]));
    return true;
}

bool Model::addChip(const QVariantList& args, QVariantList& out, Failure& f)
{
    const Kind k = Kind::Chips;
    // The arguments are checked before anything is created, so a refused call leaves the design
    // untouched.
    if (dialogActive())
        return fail(f, k, QStringLiteral("You cannot add a chip because a dialog is active."));
    const int type = args[0].toInt();
    if (type < 0 || type > 3)
        return fail(f, k, QStringLiteral("Invalid Parameter: ChipType"));
    std::string chipName;
    const bool named = !absent(args[1]);
    if (named) {
        // One variant layer is taken off, not two, so a name passed by reference fails as a type
        // mismatch.
        const QVariant v = qvariant_cast<QDBusVariant>(args[1]).variant();
        if (v.userType() != QMetaType::QString)
            return fail(f, k, QStringLiteral("Type Mismatch: name"));
        chipName = fromText(v);
        // A new chip has no id to pass; a rename in put gives the chip's own id in this place.
        if (!IsChipNameValid(chipName, -1))
            return fail(
                f, k,
                QStringLiteral("Invalid name, or already a chip with the name \"%1\"").arg(v.toString()));
    }
    // Compared as a pair, because one coordinate alone would leave the other at 0 and put the chip
    // somewhere the client did not ask for.
    const bool hasX = !absent(args[2]), hasY = !absent(args[3]);
    if (hasX != hasY)
        return fail(f, k, QStringLiteral("Either both or neither of posX and posY must be specified."));
    double x = 0, y = 0;
    bool byRef = false;
    if (hasX && !toNumber(unwrap(args[2], byRef), x)) {
        f = {kTypeMismatch, QStringLiteral("Type Mismatch: posX")};
        return false;
    }
    if (hasY && !toNumber(unwrap(args[3], byRef), y)) {
        f = {kTypeMismatch, QStringLiteral("Type Mismatch: posY")};
        return false;
    }
    CVEMOView* v = view();
    if (!v)
        return fail(f, k, QStringLiteral("No available space for chip placement."));
    chip* c = nullptr;
    try {
        if (!hasX) {
            c = v->InsertChip(type, false);
        } else {
            // The offsets are added to the client's coordinates before placing: a request for 10,
            // 10 is placed at 12, 13. The chip is made at -100, -100 first and moved by
            // ChipPlacement further down, while without a position InsertChip does the placing.
            x += 2.0;
            y += 3.0;
            c = v->CreateChip(type, -100.0, -100.0);
        }
    } catch (const std::string& text) {
        return fail(f, k, toText(text));
    }
    if (!c)
        return fail(f, k, QStringLiteral("No available space for chip placement."));
    if (named)
        c->SetChipName(chipName);
    if (hasX) {
        double closest = 0;
        // An omitted argument or one that is no number counts as false here and is not reported.
        // True arrives as -1, which is not 0 and so turns the search on.
        const bool findClosest =
            !absent(args[4]) && toNumber(unwrap(args[4], byRef), closest) && closest != 0;
        try {
            ChipPlacement placement(c);
            placement.PlaceAt(x, y, findClosest);
        } catch (const std::string& text) {
            // A chip that cannot be placed is deleted again, so a failed Add leaves no stray chip
            // at the starting position. Its objects go with the notification of the deletion.
            Singleton<ChipManager>::Instance()->DeleteChip(c);
            redrawNow();
            return fail(f, k, toText(text));
        }
    }
    // The path exists by now, because the chip manager's notification made the chip's objects
    // while the chip was being created.
    out << QVariant::fromValue(hand(pathOfChip(c)));
    return true;
}

// The clock type argument: a text held directly names the clock (exact case); any other argument is a
// number of the clock-type enumeration. Anything else gives -1.
int clockType(const QVariant& arg)
{
    // The flag separates names from numbers. "Clock0" passed directly gives 3; "3" passed directly
    // matches no name and gives -1; "3" passed by reference goes through toNumber and gives 3 as
    // well.
    bool byRef = false;
    const QVariant v = unwrap(arg, byRef);
    if (!byRef && v.userType() == QMetaType::QString) {
        static const std::pair<const char*, int> kNames[] = {
            {"MasterClock", 0}, {"Master", 0}, {"ChopperClock", 1}, {"Chopper", 1}, {"SystemClock", 2},
            {"System", 2},      {"Clock0", 3}, {"Clock1", 4},       {"Clock2", 5},  {"Clock3", 6}};
        for (const auto& [name, type] : kNames)
            if (v.toString() == QLatin1String(name))
                return type;
        return -1;
    }
    double d = 0;
    // Fractions, NaN and numbers outside 0 to 6 give -1, so the cast to int below is exact.
    if (!toNumber(v, d) || d != std::floor(d) || d < 0 || d > 6)
        return -1;
    return int(d);
}

bool Model::clockFrequency(chip& c, const QVariant& type, double& out, Failure& f)
{
    // The dividers form a chain. With a master clock of 16000 kHz and a system divisor of 4, the
    // system clock is 4000 kHz, and Clock1 with divisor 10 runs at 400 kHz. The chopper clock is
    // divided from the master clock directly.
    const double system = c.masterClock / c.GetSystemDivisor();
    switch (clockType(type)) {
    case 0:
        out = c.masterClock;
        return true;
    case 1:
        out = c.masterClock / c.GetChopperDivisor();
        return true;
    case 2:
        out = system;
        return true;
    case 3:
    case 4:
    case 5:
    case 6:
        // Types 3 to 6 are the four clocks with divisor indexes 0 to 3.
        out = system / c.GetClockDivisor(clockType(type) - 3);
        return true;
    default:
        return fail(f, Kind::Chip, QStringLiteral("Invalid Parameter: clockType"));
    }
}

bool Model::clockDivider(chip& c, const QVariant& type, int& out, Failure& f)
{
    switch (clockType(type)) {
    case 0:
        return fail(f, Kind::Chip, QStringLiteral("MasterClock does not have a divider."));
    case 1:
        out = int(c.GetChopperDivisor());
        return true;
    case 2:
        out = int(c.GetSystemDivisor());
        return true;
    case 3:
    case 4:
    case 5:
    case 6:
        out = int(c.GetClockDivisor(clockType(type) - 3));
        return true;
    default:
        return fail(f, Kind::Chip, QStringLiteral("Invalid Parameter: clockType"));
    }
}

void Model::clockChanged(chip& c)
{
    // Called after the new values are in place, since the design rules of the chip's CAMs are
    // evaluated again here. CAMs of other chips keep their status.
    if (CMainFrame* fr = frame())
        fr->GetDocument().SetModifiedFlag(true);
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    for (auto it = cams.Begin(); it != cams.End(); ++it)
        if ((*it)->GetOwner() == &c)
            (*it)->UpdateDesignRuleStatus();
}

bool Model::setClockFrequency(chip& c, const QVariant& type, double value, Failure& f)
{
    if (dialogActive())
        return fail(f, Kind::Chip,
                    QStringLiteral("You cannot set a clock frequency because a dialog is active."));
    const int t = clockType(type);
    if (t == 0) {
        // Written as a negated range, so that NaN is refused too: its comparisons are false and
        // the negation is true.
        if (!(value >= 0.001 && value <= 40000.0))
            return fail(f, Kind::Chip,
                        QStringLiteral("MasterClock frequency must be between 0.001 and 40000.0 kHz."));
        // The divisors stay as they are and the stored system and chopper frequencies follow the
        // master clock. Leaving them out would make the fields disagree with what clockFrequency
        // computes.
        c.masterClock = value;
        c.systemClock = value / c.GetSystemDivisor();
        c.chopperClock = value / c.GetChopperDivisor();
        clockChanged(c);
        return true;
    }
    if (t < 0)
        return fail(f, Kind::Chip, QStringLiteral("Invalid Parameter: clockType"));
    // A frequency is set by finding the divider that gives it. With a system clock of 4000 kHz,
    // asking 1000 kHz for Clock0 gives 4, which goes on to setClockDivider. Chopper and system
    // clock are divided from the master clock, the other four from the system clock.
    const double divider = t <= 2 ? c.masterClock / value : (c.masterClock / c.GetSystemDivisor()) / value;
    // The quotient must be whole: 3000 kHz from 4000 kHz gives 1.33 and fails. The second test
    // catches the infinity that a frequency of 0 produces, as infinity equals its own floor, and
    // keeps the cast to int in range.
    if (divider != std::floor(divider) || !(std::fabs(divider) < 2147483647.0))
        return fail(f, Kind::Chip, QStringLiteral("Frequency is unrealizable."));
    return setClockDivider(c, type, int(divider), f);
}

bool Model::setClockDivider(chip& c, const QVariant& type, int value, Failure& f)
{
    if (dialogActive())
        return fail(f, Kind::Chip,
                    QStringLiteral("You cannot set a clock divider because a dialog is active."));
    const int t = clockType(type);
    if (t == 0)
        return fail(f, Kind::Chip, QStringLiteral("MasterClock does not have a divider."));
    if (t == 1) {
        // The chopper accepts the divisors of its own list, so it is checked before the general
        // rule below, which applies to the system clock and the four others.
        if (c.FindChopperDivisorIndex(value) == -1)
            return fail(f, Kind::Chip, QStringLiteral("Invalid clock divider."));
        c.SetChopperDivisor(value);
        c.chopperClock = c.masterClock / value;
        clockChanged(c);
        return true;
    }
    // Allowed are 1 and the even numbers from 2 to 510, so 3 and 512 are refused. The test comes
    // before the check of the clock type, so an unknown type with a bad divider reports the
    // divider.
    if (!(value == 1 || (value >= 2 && value <= 510 && value % 2 == 0)))
        return fail(f, Kind::Chip, QStringLiteral("Invalid clock divider."));
    if (t == 2) {
        // The stored system frequency is updated with its divisor. The four clocks have no stored
        // frequency set here; clockFrequency works it out from the divisors when asked.
        c.SetSystemDivisor(value);
        c.systemClock = c.masterClock / value;
    } else if (t >= 3) {
        c.SetClockDivisor(t - 3, value);
    } else {
        return fail(f, Kind::Chip, QStringLiteral("Invalid Parameter: clockType"));
    }
    clockChanged(c);
    return true;
}

bool Model::get(Object& o, const QString& name, QVariant& out, Failure& f)
{
    CMainFrame* fr = frame();
    // Shared by the branches that answer with one of the fixed objects. The path goes through
    // hand, so reading such a property also gives the client a hold on that object.
    const auto obj = [&](Kind k) {
        out = QVariant::fromValue(hand(pathOf(k)));
        return true;
    };
    // Tested before the switch, so objects of every kind answer it, those handled in getBelowCam
    // included.
    if (name == QLatin1String("Application"))
        return obj(Kind::Application);
    switch (o.kind) {
    case Kind::Application: {
        if (name == QLatin1String("Parent"))
            return obj(Kind::Application);
        if (name == QLatin1String("Workspace"))
            return obj(Kind::Workspace);
        if (name == QLatin1String("Document"))
            return obj(Kind::Document);
        if (name == QLatin1String("CamLibraries"))
            return obj(Kind::CamLibraries);
        if (name == QLatin1String("Visible")) {
            out = GetVEMOApp() && GetVEMOApp()->IsMainWindowVisible();
            return true;
        }
        if (name == QLatin1String("Caption")) {
            out = fr ? toText(fr->GetDocument().GetDisplayedTitle()) : QString();
            return true;
        }
        const QRect r = restoreRect();
        if (name == QLatin1String("Top")) {
            out = r.top();
            return true;
        }
        if (name == QLatin1String("Left")) {
            out = r.left();
            return true;
        }
        if (name == QLatin1String("Height")) {
            out = r.height();
            return true;
        }
        if (name == QLatin1String("Width")) {
            out = r.width();
            return true;
        }
        if (name == QLatin1String("Name")) {
            out = QStringLiteral("QuorlexDesigner2");
            return true;
        }
        if (name == QLatin1String("StatusBar")) {
            GrafUtil* g = fr && fr->GetView() ? fr->GetView()->GetGrafUtil() : nullptr;
            out = g ? toText(g->GetStatusBarText()) : QString();
            return true;
        }
        if (name == QLatin1String("WindowState")) {
            // The numbers match those that showState takes: 1 maximized, 2 minimized, 0 otherwise,
            // and 0 too when there is no window.
            out = !fr ? 0 : fr->isMaximized() ? 1 : fr->isMinimized() ? 2 : 0;
            return true;
        }
        if (name == QLatin1String("Path")) {
            std::string p = GetProgramFolder();
            // The folder text ends in a separator, which is cut off for the client. An empty text
            // is left alone, as pop_back on it would be undefined.
            if (!p.empty())
                p.pop_back();
            out = toText(p);
            return true;
        }
        if (name == QLatin1String("FullName")) {
            out = QCoreApplication::applicationFilePath();
            return true;
        }
        break;
    }
    case Kind::Document: {
        if (name == QLatin1String("Parent"))
            return obj(Kind::Application);
        if (!fr)
            break;
        CVEMODoc& doc = fr->GetDocument();
        const std::string path = doc.GetPathName();
        // A path without a slash marks a document that has no file yet. Name then answers the
        // title, ReadOnly is false, and Path gives back the text unchanged.
        const size_t slash = path.rfind('/');
        if (name == QLatin1String("Name")) {
            out = toText(slash == std::string::npos ? doc.GetTitle() : path.substr(slash + 1));
            return true;
        }
        if (name == QLatin1String("ReadOnly")) {
            const QFileInfo fi(QString::fromStdString(path));
            // Judged by the permission bits: the file counts as read-only when neither owner,
            // group nor others may write. Whether this user in particular may write is not looked
            // at.
            out = slash != std::string::npos && fi.exists() &&
                  !(fi.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
            return true;
        }
        if (name == QLatin1String("Saved")) {
            // The inverse of the modified flag, in the same sense as in put.
            out = !doc.IsModified();
            return true;
        }
        if (name == QLatin1String("FullName")) {
            out = toText(path);
            return true;
        }
        if (name == QLatin1String("Path")) {
            out = toText(slash == std::string::npos ? path : path.substr(0, slash));
            return true;
        }
        break;
    }
    case Kind::Workspace:
        if (name == QLatin1String("Parent"))
            return obj(Kind::Application);
        if (name == QLatin1String("Chips"))
            return obj(Kind::Chips);
        if (name == QLatin1String("Cams")) {
            // Built from the workspace's path because several objects have the kind Cams, one for
            // the workspace and one for each chip, so pathOf could not name the right one by kind
            // alone.
            out = QVariant::fromValue(hand(pathOf(Kind::Workspace) + QStringLiteral("/Cams")));
            return true;
        }
        break;
    case Kind::Chips:
        if (name == QLatin1String("Parent"))
            return obj(Kind::Workspace);
        if (name == QLatin1String("Count")) {
            out = int(chips().size());
            return true;
        }
        if (name == QLatin1String("_NewEnum")) {
            std::vector<QString> paths;
            for (chip* c : chips())
                paths.push_back(pathOfChip(c));
            // A new enumerator is made at each read, with its own position, so two clients going
            // through the chips do not disturb one another.
            out = QVariant::fromValue(hand(newEnum(paths)));
            return true;
        }
        break;
    case Kind::CamLibraries:
        if (name == QLatin1String("Parent"))
            return obj(Kind::Application);
        if (name == QLatin1String("Count")) {
            out = int(libraries_.size());
            return true;
        }
        if (name == QLatin1String("_NewEnum")) {
            std::vector<QString> paths;
            for (const LibraryEntry& l : libraries_)
                paths.push_back(l.path);
            out = QVariant::fromValue(hand(newEnum(paths)));
            return true;
        }
        break;
    case Kind::CamLibrary: {
        const LibraryEntry& l = libraries_[size_t(o.library)];
        if (name == QLatin1String("Parent"))
            return obj(Kind::Application);
        if (name == QLatin1String("Name")) {
            out = l.name;
            return true;
        }
        if (name == QLatin1String("CamTypes")) {
            out = QVariant::fromValue(hand(l.typesPath));
            return true;
        }
        break;
    }
    case Kind::CamTypes: {
        const LibraryEntry& l = libraries_[size_t(o.library)];
        if (name == QLatin1String("Parent")) {
            out = QVariant::fromValue(hand(l.path));
            return true;
        }
        if (name == QLatin1String("Count")) {
            out = int(l.types.size());
            return true;
        }
        if (name == QLatin1String("_NewEnum")) {
            std::vector<QString> paths;
            for (const CamTypeEntry& t : l.types)
                paths.push_back(t.path);
            out = QVariant::fromValue(hand(newEnum(paths)));
            return true;
        }
        break;
    }
    case Kind::CamType: {
        const LibraryEntry& l = libraries_[size_t(o.library)];
        const CamTypeEntry& t = l.types[size_t(o.type)];
        if (name == QLatin1String("Parent") || name == QLatin1String("Library")) {
            out = QVariant::fromValue(hand(l.path));
            return true;
        }
        const bool facts = name == QLatin1String("Name") || name == QLatin1String("Description") ||
                           name == QLatin1String("Version") || name == QLatin1String("Approved");
        // The type's own facts come from its file and fail if that did not read. Parent and
        // Library above come from the folder structure and answer even then.
        if (facts && !t.loaded)
            return fail(f, o.kind, QStringLiteral("Could not initialize CAM type."));
        if (name == QLatin1String("Name")) {
            out = toText(t.info.GetCamName());
            return true;
        }
        if (name == QLatin1String("Description")) {
            out = toText(t.info.GetModuleName());
            return true;
        }
        if (name == QLatin1String("Version")) {
            out = toText(t.info.GetModuleVersion());
            return true;
        }
        if (name == QLatin1String("Approved")) {
            out = t.info.IsApproved();
            return true;
        }
        break;
    }
    case Kind::Chip:
        if (name == QLatin1String("Parent"))
            return obj(Kind::Workspace);
        if (name == QLatin1String("Name")) {
            out = toText(o.c->GetChipName());
            return true;
        }
        if (name == QLatin1String("ChipType")) {
            out = o.c->GetChipType();
            return true;
        }
        if (name == QLatin1String("DeviceID")) {
            out = o.c->GetId1();
            return true;
        }
        if (name == QLatin1String("AlternateID")) {
            out = o.c->GetId2();
            return true;
        }
        if (name == QLatin1String("Cams") || name == QLatin1String("IOCells")) {
            // The property's name is also the last piece of the collection's path, so one branch
            // serves both collections.
            out = QVariant::fromValue(hand(pathOfChip(o.c) + QLatin1Char('/') + name));
            return true;
        }
        break;
    case Kind::Enum:
        break;
    default:
        // Kinds from the CAM collections downwards are answered by the second layer, which also
        // gives its own error for unknown names.
        return getBelowCam(o, name, out, f);
    }
    f = {kUnknownMethod, QStringLiteral("No property %1").arg(name)};
    return false;
}

bool Model::put(Object& o, const QString& name, const QVariant& value, Failure& f)
{
    CMainFrame* fr = frame();
    switch (o.kind) {
    case Kind::Application: {
        if (name == QLatin1String("Visible")) {
            if (GetVEMOApp())
                GetVEMOApp()->SetMainWindowVisible(value.toBool());
            return true;
        }
        if (name == QLatin1String("Caption")) {
            if (fr)
                fr->GetDocument().SetCaptionText(fromText(value));
            return true;
        }
        QRect r = restoreRect();
        // A value that is not a number becomes 0 in this conversion and is not reported.
        const int v = value.toInt();
        if (name == QLatin1String("Top")) {
            // Moving the top keeps the height, and setting the height keeps the top. The whole
            // rectangle goes to setRestoreRect, which applies it now or keeps it for the restore.
            r.moveTop(v);
            setRestoreRect(r);
            return true;
        }
        if (name == QLatin1String("Left")) {
            r.moveLeft(v);
            setRestoreRect(r);
            return true;
        }
        if (name == QLatin1String("Height")) {
            r.setHeight(v);
            setRestoreRect(r);
            return true;
        }
        if (name == QLatin1String("Width")) {
            r.setWidth(v);
            setRestoreRect(r);
            return true;
        }
        if (name == QLatin1String("StatusBar")) {
            GrafUtil* g = fr && fr->GetView() ? fr->GetView()->GetGrafUtil() : nullptr;
            if (g)
                g->SetStatusBarText(fromText(value), true);
            return true;
        }
        if (name == QLatin1String("WindowState")) {
            showState(v);
            return true;
        }
        break;
    }
    case Kind::Document:
        if (name == QLatin1String("Saved")) {
            if (dialogActive())
                return fail(f, o.kind,
                            QStringLiteral("You cannot change the Saved status because a dialog is active."));
            // Sets or clears the modified flag alone: putting true marks the document as
            // unmodified and writes no file.
            if (fr)
                fr->GetDocument().SetModifiedFlag(!value.toBool());
            return true;
        }
        break;
    case Kind::Chip: {
        if (name == QLatin1String("Name")) {
            if (dialogActive())
                return fail(f, o.kind,
                            QStringLiteral("You cannot set the chip name because a dialog is active."));
            const std::string n = fromText(value);
            // The chip's own id goes along with the name, where Add passes -1 as there is no chip
            // yet.
            if (!IsChipNameValid(n, o.c->GetId()))
                return fail(f, o.kind,
                            QStringLiteral("Invalid name, or already a chip with the name \"%1\"")
                                .arg(value.toString()));
            o.c->SetChipName(n);
            return true;
        }
        const bool device = name == QLatin1String("DeviceID");
        if (device || name == QLatin1String("AlternateID")) {
            const int v = value.toInt();
            // Both ids have to fit in one byte. The range is checked before the dialog, so a bad
            // value is reported even while a dialog is open.
            if (v < 0 || v > 255)
                return fail(f, o.kind,
                            device ? QStringLiteral("Invalid device ID.  Must be between 0 and 255.")
                                   : QStringLiteral("Invalid alternate ID.  Must be between 0 and 255."));
            if (dialogActive())
                return fail(
                    f, o.kind,
                    device ? QStringLiteral("You cannot set the device ID because a dialog is active.")
                           : QStringLiteral("You cannot set the alternate ID because a dialog is active."));
            if (device)
                o.c->SetId1(v);
            else
                o.c->SetId2(v);
            return true;
        }
        break;
    }
    default:
        return putBelowCam(o, name, value, f);
    }
    // Reached for names with no branch above. answerProperties has already refused properties that
    // the introspection data does not mark as writable.
    f = {QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"),
         QStringLiteral("No writable property %1").arg(name)};
    return false;
}

// A document path: ".vmo" appended unless the name ends in it exactly.
std::string withExtension(std::string path)
{
    // The comparison is exact in case: "a.vmo" stays as it is, "a" becomes "a.vmo" and "a.VMO"
    // becomes "a.VMO.vmo".
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".vmo") != 0)
        path += ".vmo";
    return path;
}

bool Model::call(Object& o, const QString& path, const QString& name, const QVariantList& args,
                 QVariantList& out, Failure& f)
{
    CMainFrame* fr = frame();
    const QString sig = QString();
    (void)sig;
    // A method is matched by its name together with the number of its arguments. A wrong number
    // matches nothing and ends in the unknown-method error after the switch.
    switch (o.kind) {
    case Kind::Application:
        if (name == QLatin1String("Quit") && args.size() == 1) {
            if (dialogActive())
                return fail(f, o.kind,
                            QStringLiteral("You cannot close QuorlexDesigner2 because a dialog is active."));
            if (GetVEMOApp())
                GetVEMOApp()->PostCloseRequest(args[0].toInt());
            return true;
        }
        if (name == QLatin1String("Activate") && args.isEmpty()) {
            if (GetVEMOApp())
                GetVEMOApp()->SetMainWindowVisible(true);
            if (fr) {
                fr->activateWindow();
                fr->raise();
            }
            return true;
        }
        break;
    case Kind::Document: {
        if (!fr)
            break;
        CVEMODoc& doc = fr->GetDocument();
        if (name == QLatin1String("Open") && args.size() == 4) {
            if (dialogActive())
                return fail(f, o.kind,
                            QStringLiteral("You cannot open a circuit because a dialog is active."));
            std::string p = fromText(args[0]);
            // A relative path is taken from the program's current folder, not the client's.
            // Cleaning it removes "." and ".." pieces before the extension is added.
            const QString abs = QDir::current().absoluteFilePath(QString::fromStdString(p));
            if (!p.empty())
                p = QDir::cleanPath(abs).toStdString();
            p = withExtension(p);
            // Canonical paths see through links and differing spellings, so the file that is open
            // already is recognised by any of its names. They are empty for files that do not
            // exist; the test below keeps two missing files from counting as the same one.
            const QString mine = QFileInfo(QString::fromStdString(doc.GetPathName())).canonicalFilePath();
            const QString theirs = QFileInfo(QString::fromStdString(p)).canonicalFilePath();
            if (!mine.isEmpty() && mine == theirs) {
                // For the circuit that is already open, the last argument asks for the saved state
                // again. Without it the call succeeds and changes nothing.
                if (args[3].toBool())
                    return call(o, path, QStringLiteral("RevertToSaved"), {}, out, f);
                return true;
            }
            if (!doc.OpenFromAutomation(p, args[2].toBool(), args[1].toInt()))
                return fail(f, o.kind,
                            QStringLiteral("Unable to open circuit with the specified path.\n\n") +
                                toText(p));
            return true;
        }
        if (name == QLatin1String("RevertToSaved") && args.isEmpty()) {
            if (dialogActive())
                return fail(f, o.kind, QStringLiteral("You cannot revert because a dialog is active."));
            if (!doc.RevertFromAutomation())
                return fail(f, o.kind,
                            QStringLiteral("Unable to revert to the saved circuit.\n\n") +
                                toText(doc.GetPathName()));
            return true;
        }
        if (name == QLatin1String("OpenNew") && args.size() == 1) {
            if (dialogActive())
                return fail(f, o.kind,
                            QStringLiteral("You cannot open a new document because a dialog is active."));
            if (!doc.NewFromAutomation(args[0].toInt()))
                return fail(f, o.kind, QStringLiteral("Unable to open new document."));
            return true;
        }
        if (name == QLatin1String("SaveAs") && args.size() == 2) {
            if (dialogActive())
                return fail(f, o.kind, QStringLiteral("You cannot save because a dialog is active."));
            const std::string p = withExtension(fromText(args[0]));
            if (!doc.SaveAsFromAutomation(p, args[1].toBool()))
                return fail(f, o.kind, QStringLiteral("Unable to save the circuit.  File: ") + toText(p));
            return true;
        }
        if (name == QLatin1String("Save") && args.size() == 1) {
            if (dialogActive())
                return fail(f, o.kind, QStringLiteral("You cannot save because a dialog is active."));
            if (!doc.SaveFromAutomation(args[0].toBool()))
                return fail(f, o.kind,
                            QStringLiteral("Unable to save the circuit.  File: ") +
                                toText(doc.GetPathName()));
            return true;
        }
        break;
    }
    case Kind::Workspace:
        if (name == QLatin1String("Clear") && args.isEmpty()) {
            if (dialogActive())
                return fail(f, o.kind,
                            QStringLiteral("You cannot clear the workspace because a dialog is active."));
            // The CAMs go first, while the chips that own them still exist. This also takes the
            // CAMs that lie outside the chips.
            Singleton<CAMManager>::Instance()->DeleteAllCAMs();
            Singleton<ChipManager>::Instance()->DeleteAllChips();
            redrawNow();
            return true;
        }
        break;
    case Kind::Chips:
        if (name == QLatin1String("Item") && args.size() == 1) {
            // Two lists of equal order: item searches the names and returns the path at the same
            // position.
            std::vector<QString> paths, names;
            for (chip* c : chips()) {
                paths.push_back(pathOfChip(c));
                names.push_back(toText(c->GetChipName()));
            }
            QVariant v;
            if (!item(paths, names, args[0], o.kind, QStringLiteral("No such chip: "), v, f))
                return false;
            out << v;
            return true;
        }
        if (name == QLatin1String("Add") && args.size() == 5)
            return addChip(args, out, f);
        if (name == QLatin1String("DeleteAll") && args.isEmpty()) {
            if (dialogActive())
                return fail(f, o.kind, QStringLiteral("Cannot delete chips because a dialog is active."));
            Singleton<ChipManager>::Instance()->DeleteAllChips();
            redrawNow();
            return true;
        }
        break;
    case Kind::CamLibraries:
        if (name == QLatin1String("Item") && args.size() == 1) {
            std::vector<QString> paths, names;
            for (const LibraryEntry& l : libraries_) {
                paths.push_back(l.path);
                names.push_back(l.name);
            }
            QVariant v;
            if (!item(paths, names, args[0], o.kind, QStringLiteral("No such library: "), v, f))
                return false;
            out << v;
            return true;
        }
        break;
    case Kind::CamTypes:
        if (name == QLatin1String("Item") && args.size() == 1) {
            const LibraryEntry& l = libraries_[size_t(o.library)];
            std::vector<QString> paths, names;
            for (const CamTypeEntry& t : l.types) {
                paths.push_back(t.path);
                names.push_back(t.title);
            }
            QVariant v;
            if (!item(paths, names, args[0], o.kind, QStringLiteral("No such cam type: ") + l.name + '\\', v,
                      f))
                return false;
            out << v;
            return true;
        }
        break;
    case Kind::Chip:
        if (name == QLatin1String("Delete") && args.isEmpty()) {
            if (dialogActive())
                return fail(f, o.kind,
                            QStringLiteral("You cannot delete a chip because a dialog is active."));
            // The deletion notifies OnChipRemoved, which erases this very object from the table.
            // Nothing after this statement may use o.
            Singleton<ChipManager>::Instance()->DeleteChip(o.c);
            redrawNow();
            return true;
        }
        if (name == QLatin1String("WriteConfigData") && args.size() == 2) {
            try {
                // Routing comes before the configuration is built from the chip. Errors thrown on
                // the way become the answer, cut to 511 bytes, and no file is reported as written.
                o.c->RouteCircuit();
                ChipConfigData data(false);
                data.BuildPrimaryConfiguration(*o.c, false, -1);
                data.WriteToFile(fromText(args[0]), args[1].toInt(), 5, 1, 0);
            } catch (const std::exception& e) {
                return fail(f, o.kind, toText(std::string(e.what()).substr(0, 511)));
            }
            return true;
        }
        if (name == QLatin1String("ClockFrequency") && args.size() == 1) {
            double v = 0;
            if (!clockFrequency(*o.c, args[0], v, f))
                return false;
            out << v;
            return true;
        }
        if (name == QLatin1String("ClockDivider") && args.size() == 1) {
            int v = 0;
            if (!clockDivider(*o.c, args[0], v, f))
                return false;
            out << v;
            return true;
        }
        if (name == QLatin1String("SetClockFrequency") && args.size() == 2)
            return setClockFrequency(*o.c, args[0], args[1].toDouble(), f);
        if (name == QLatin1String("SetClockDivider") && args.size() == 2)
            return setClockDivider(*o.c, args[0], args[1].toInt(), f);
        break;
    case Kind::Enum: {
        if (name == QLatin1String("Next") && args.size() == 1) {
            const size_t want = args[0].toUInt();
            QList<QDBusObjectPath> got;
            // Hands out up to the wanted number and moves the position along. With five items,
            // position 3 and a request for four, the client gets two paths and status 1 for "fewer
            // than asked"; a full answer has status 0.
            while (size_t(got.size()) < want && o.position < o.items.size())
                got.push_back(hand(o.items[o.position++]));
            out << QVariant::fromValue(got) << int(size_t(got.size()) == want ? 0 : 1);
            return true;
        }
        if (name == QLatin1String("Skip") && args.size() == 1) {
            const size_t want = args[0].toUInt();
            // The position cannot pass the size, as Next stops there and Skip adds at most what is
            // left, so this subtraction does not wrap around.
            const size_t left = o.items.size() - o.position;
            o.position += std::min(want, left);
            out << int(want <= left ? 0 : 1);
            return true;
        }
        if (name == QLatin1String("Reset") && args.isEmpty()) {
            o.position = 0;
            return true;
        }
        if (name == QLatin1String("Clone") && args.isEmpty()) {
            // The clone starts at the original's current position, not at the beginning, and moves
            // independently from then on.
            const Object copy = o;
            out << QVariant::fromValue(hand(newEnum(copy.items, copy.position)));
            return true;
        }
        break;
    }
    default:
        return callBelowCam(o, name, args, out, f);
    }
    f = {kUnknownMethod, QStringLiteral("No method %1 with these arguments").arg(name)};
    return false;
}

// ---- the CAM object registry

void CamForwarder::CAMAdded(CAMg* cam)
{
    if (theModel)
        theModel->CamAdded(cam);
}

void CamForwarder::CAMRemoved(CAMg* cam)
{
    if (theModel)
        theModel->CamRemoved(cam);
}

void CamForwarder::AllCAMsRemoved()
{
    if (theModel)
        theModel->AllCamsRemoved();
}

void Model::CamAdded(CAMg* cam)
{
    // Recorded before the test for known CAMs, so addCam learns of the CAM even when the manager
    // reports one that has its object already.
    lastAdded_ = cam;
    if (!cam || findRecord(cam))
        return; // the manager tells of a CAM it holds already: it keeps its one object
    auto r = std::make_unique<CamRecord>();
    r->cam = cam;
    // IO cells get their own kind, path numbers and list, which is what keeps them out of a chip's
    // Cams collection and in its IOCells collection.
    r->ioCell = cam->GetObjectType() == DRAWABLE_IOCELLS;
    r->path = r->ioCell ? QStringLiteral("%1/IOCell/%2").arg(kModelRoot).arg(nextCell_++)
                        : QStringLiteral("%1/Cam/%2").arg(kModelRoot).arg(nextCam_++);
    Object o{r->ioCell ? Kind::IOCell : Kind::Cam};
    o.cam = cam;
    objects_[r->path] = o;
    // The three collections carry the CAM pointer too, so cutOff finds them together with the CAM.
    // The members inside them are made later, when a client first asks for a list or a lookup
    // needs one.
    for (const auto& [kind, sub] :
         {std::pair{Kind::Parameters, "/Parameters"}, std::pair{Kind::Options, "/Options"},
          std::pair{Kind::Contacts, "/Contacts"}}) {
        Object c{kind};
        c.cam = cam;
        objects_[r->path + QLatin1String(sub)] = c;
    }
    (r->ioCell ? cells_ : cams_).push_back(std::move(r));
}

void Model::CamRemoved(CAMg* cam)
{
    // The record of the CAM removed before this one is freed now; one record at a time outlives
    // its CAM.
    pending_.reset();
    for (auto* list : {&cams_, &cells_}) {
        auto it = std::find_if(list->begin(), list->end(), [cam](const auto& r) { return r->cam == cam; });
        if (it == list->end())
            continue;
        // The objects and their holds go first, while the record is still in its list. After that
        // no path leads to the CAM, although the record itself is kept until the next removal.
        cutOff(cam);
        pending_ = std::move(*it);
        list->erase(it);
        return;
    }
}

void Model::AllCamsRemoved()
{
    pending_.reset();
    // Every object below a CAM has the CAM pointer set, so this one test takes them all and leaves
    // the collections of chips and workspace, which have none.
    drop([](const Object& o) { return o.cam != nullptr; });
    cams_.clear();
    cells_.clear();
}

// Every path of the CAM's object and of what was made below it goes, with its holds.
void Model::cutOff(const CAMg* cam)
{
    drop([cam](const Object& o) { return o.cam == cam; });
}

CamRecord* Model::findRecord(const CAMg* cam) const
{
    for (const auto* list : {&cams_, &cells_})
        for (const auto& r : *list)
            if (r->cam == cam)
                return r.get();
    return nullptr;
}

QString Model::camPath(const CAMg* cam) const
{
    const CamRecord* r = cam ? findRecord(cam) : nullptr;
    // A CAM without a record answers "/", the model's sign for no object.
    return r ? r->path : QStringLiteral("/");
}

std::vector<CamRecord*> Model::collectCams(const chip* c) const
{
    std::vector<CamRecord*> out;
    // Compares the owner as a Drawable pointer. For the workspace's collection the chip is null,
    // and the match then selects the CAMs without an owner, that is, those outside the chips.
    for (const auto& r : cams_)
        if (r->cam->GetOwner() == static_cast<const Drawable*>(c))
            out.push_back(r.get());
    return out;
}

std::vector<CamRecord*> Model::collectCells(const chip* c) const
{
    std::vector<CamRecord*> out;
    for (const auto& r : cells_)
        if (r->cam->GetOwner() == static_cast<const Drawable*>(c))
            out.push_back(r.get());
    return out;
}

CamRecord* Model::findByChipAndName(const chip* c, const std::string& name) const
{
    // CAMs are searched before IO cells, so a CAM wins when both carry the name.
    for (CamRecord* r : collectCams(c))
        if (r->cam->GetInstanceName() == name)
            return r;
    for (CamRecord* r : collectCells(c))
        if (r->cam->GetInstanceName() == name)
            return r;
    return nullptr;
}

// A chip's object as the chip collection finds it: the first chip of that name.
QString Model::chipByName(const chip* c) const
{
    for (chip* x : chips())
        if (x->GetChipName() == c->GetChipName())
            return pathOfChip(x);
    return pathOfChip(c);
}

QString Model::parentOf(CAMg* cam) const
{
    // A CAM whose owner is not a chip belongs to the workspace. resolveContact relies on this: it
    // refuses to wire a CAM whose parent lacks the chip interface.
    if (auto* c = dynamic_cast<chip*>(cam->GetOwner()))
        return chipByName(c);
    return pathOf(Kind::Workspace);
}

// ---- wire meshes

void Model::OnMeshUsed(int mesh)
{
    auto it = meshes_.find(mesh);
    if (it != meshes_.end()) {
        // Replaced without a cut-off: the old object answers while it is held.
        for (const QString& p : {it->second, it->second + QStringLiteral("/Contacts")}) {
            auto o = objects_.find(p);
            if (o == objects_.end())
                continue;
            if (holds_.count(p))
                o->second.orphan = true;
            else
                objects_.erase(o);
        }
    }
    // The new object gets a new number even under an old mesh index, so a client with the earlier
    // path is not moved to the new mesh unnoticed.
    const QString path = QStringLiteral("%1/WireMesh/%2").arg(kModelRoot).arg(nextMesh_++);
    Object o{Kind::WireMesh};
    o.mesh = mesh;
    o.owner = path;
    objects_[path] = o;
    // The same record is stored a second time with another kind. Its owner stays the path of the
    // mesh, which is how the mesh finds this collection again.
    o.kind = Kind::MeshContacts;
    objects_[path + QStringLiteral("/Contacts")] = o;
    meshes_[mesh] = path;
}

void Model::OnMeshCleared(int mesh)
{
    auto it = meshes_.find(mesh);
    if (it == meshes_.end())
        return;
    // The index is forgotten first, then the current objects go with their holds. Orphans of the
    // same index stay, as they belong to a mesh replaced earlier and leave with their last holder.
    meshes_.erase(it);
    drop([&](const Object& o) {
        return (o.kind == Kind::WireMesh || o.kind == Kind::MeshContacts) && o.mesh == mesh && !o.orphan;
    });
}

void Model::OnAllMeshesCleared()
{
    meshes_.clear();
    // Unlike the clearing of one mesh, this takes orphaned objects as well, whether or not
    // somebody holds them.
    drop([](const Object& o) { return o.kind == Kind::WireMesh || o.kind == Kind::MeshContacts; });
}

// ---- the collections below a CAM

namespace {

std::vector<std::string> valueNames(const CAMg* cam)
{
    std::vector<std::string> names;
    // The call hands over a new collection, which the unique_ptr deletes when the function ends;
    // the names are copied out before that.
    std::unique_ptr<GenericVariableCollection> values(cam->GetDialogValueVariables());
    // An index of 0 marks the end of the walk, not the first element.
    for (int i = values->GetFirstIndex(); i != 0; values->GetNextIndex(i))
        if (GenericVariable* v = values->GetAt(i))
            names.push_back(v->myName);
    return names;
}

const Dialog_Radio* findRadio(const CAMg* cam, const std::string& option)
{
    // The radios are those of the CAM's present dialog, so an option known earlier can be missing
    // now. Callers treat null as "not currently valid".
    for (const auto& r : cam->GetDialogRadios())
        if (r->name == option)
            return r.get();
    return nullptr;
}

// The radio item's selection; a CAM whose variables wait for the next equation run (a loaded one)
// has its selection in the option's variable.
int selectedChoice(const CAMg* cam, const Dialog_Radio& radio)
{
    // With circuit_restore at 1, radio.selected at 0 and the option's variable at 2, the answer is
    // 2. Without the flag, or when the variable is missing, it is the radio's own 0.
    int restore = 0, selected = 0;
    if (cam->GetIntVariable("circuit_restore", restore) && restore != 0 &&
        cam->GetIntVariable(radio.name, selected))
        return selected;
    return radio.selected;
}

int findChoice(const Dialog_Radio* radio, const std::string& text)
{
    // A missing radio gives -1 like a missing choice. Callers can therefore test the index alone
    // and use the radio once it is 0 or more.
    if (!radio)
        return -1;
    for (size_t i = 0; i < radio->choices.size(); ++i)
        if (radio->choices[i].text == text)
            return int(i);
    return -1;
}

// The number that the longest leading part of the text spells (white space skipped), 0 when none.
double leadingNumber(const std::string& text)
{
    // Measures the number by hand and gives just that part to strtod. " 12.5 kHz" gives 12.5,
    // "3e-2x" gives 0.03 and "fast" gives 0. Spellings that strtod would also accept are left out:
    // "inf" has no digits, and of "0x10" only the leading 0 is taken.
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    const size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i, ++digits;
    }
    if (digits == 0)
        return 0.0;
    size_t end = i;
    // The exponent counts only when a digit follows it, after an optional sign. In "3 e" or "3exp"
    // the number ends before the letter, and end stays behind the last digit.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])))
                ++j;
            end = j;
        }
    }
    return std::strtod(text.substr(start, end - start).c_str(), nullptr);
}

QString quotedName(const std::string& name)
{
    return QLatin1Char('"') + toText(name) + QLatin1Char('"');
}

} // namespace

std::vector<QString> Model::refreshParameters(CamRecord& r, std::vector<QString>* names)
{
    std::vector<QString> paths;
    for (const std::string& n : valueNames(r.cam)) {
        // Looking the name up creates an empty entry for a new one, and the empty path marks a
        // parameter that still needs its object. The reference writes the new path straight into
        // the cache.
        QString& path = r.parameters[n];
        if (path.isEmpty()) {
            // The number comes from the CAM's shared counter, not from the position in the list,
            // so a parameter keeps its path when others appear or vanish.
            path = r.path + QStringLiteral("/Parameters/%1").arg(r.next++);
            Object o{Kind::Parameter};
            o.cam = r.cam;
            o.name = n;
            std::string description;
            if (r.cam->GetStringVariable(n + "_description", description))
                o.option = description; // read once, kept in the option field
            objects_[path] = o;
        }
        paths.push_back(path);
        if (names)
            names->push_back(toText(n));
    }
    return paths;
}

std::vector<QString> Model::refreshOptions(CamRecord& r, std::vector<QString>* names)
{
    std::vector<QString> paths;
    for (const auto& radio : r.cam->GetDialogRadios()) {
        QString& path = r.options[radio->name];
        if (path.isEmpty()) {
            path = r.path + QStringLiteral("/Options/%1").arg(r.next++);
            Object o{Kind::Option};
            o.cam = r.cam;
            o.name = radio->name;
            // The option stores its own path so that its choice collection, stored next from the
            // same record, can name it as parent.
            o.owner = path;
            objects_[path] = o;
            o.kind = Kind::Choices;
            o.owner = path;
            objects_[path + QStringLiteral("/Choices")] = o;
        }
        paths.push_back(path);
        if (names)
            names->push_back(toText(radio->name));
    }
    return paths;
}

std::vector<QString> Model::refreshChoices(CamRecord& r, const Object& choices, std::vector<QString>* names)
{
    std::vector<QString> paths;
    const Dialog_Radio* radio = findRadio(r.cam, choices.name);
    if (!radio)
        return paths;
    // Cached by option, because two options of a CAM may both offer a choice with the same text,
    // and these must be different objects.
    auto& cache = r.choices[choices.name];
    for (const Dialog_Radio_choice& choice : radio->choices) {
        QString& path = cache[choice.text];
        if (path.isEmpty()) {
            path = choices.owner + QStringLiteral("/Choices/%1").arg(r.next++);
            Object o{Kind::Choice};
            o.cam = r.cam;
            o.name = choice.text;
            o.option = choices.name;
            o.owner = choices.owner;
            // No index is known yet. It is looked up again at each use, as the choices can change
            // with the CAM's settings.
            o.type = -1;
            objects_[path] = o;
        }
        paths.push_back(path);
        if (names)
            names->push_back(toText(choice.text));
    }
    return paths;
}

QString Model::contactPath(CamRecord& r, const std::string& name)
{
    // Makes an object for whatever name it is given, without asking the CAM. Callers check first
    // that the contact exists, or take the name from the CAM's own list.
    QString& path = r.contacts[name];
    if (path.isEmpty()) {
        path = r.path + QStringLiteral("/Contacts/%1").arg(r.next++);
        Object o{Kind::Contact};
        o.cam = r.cam;
        o.name = name;
        objects_[path] = o;
    }
    return path;
}

// A CAM makes its contacts when it is first drawn; a hidden window draws nothing.
::Contact* findContact(CAMg* cam, const std::string& name)
{
    if (!cam->AreContactsCreated())
        cam->CreateContacts();
    return cam->FindContactByName(name);
}

std::vector<QString> Model::refreshContacts(CamRecord& r, std::vector<QString>* names)
{
    // Created here as well, since the list would be empty for a CAM that has not been drawn.
    if (!r.cam->AreContactsCreated())
        r.cam->CreateContacts();
    std::vector<QString> paths;
    for (const auto& k : r.cam->GetContacts()) {
        const std::string n = k->GetName();
        paths.push_back(contactPath(r, n));
        if (names)
            names->push_back(toText(n));
    }
    return paths;
}

std::vector<QString> Model::meshContacts(int mesh, std::vector<QString>* names)
{
    std::vector<QString> paths;
    std::vector<::Contact*> found;
    // The contacts are collected in a list of their own first, as the loop may make objects and
    // create contacts on the way.
    Singleton<WireMeshManager>::Instance()->CollectMeshContacts(mesh, found);
    for (::Contact* k : found) {
        CamRecord* r = findRecord(k->GetOwnerCAM());
        // A contact whose CAM is not in the registry has no path to show and is left out, so Count
        // can be smaller than the number of contacts in the mesh.
        if (!r)
            continue;
        // The name is copied before the CAM's contacts are refreshed, and from there on the
        // contact is looked up by that name.
        const std::string n = k->GetName();
        refreshContacts(*r);
        if (!findContact(r->cam, n))
            continue;
        paths.push_back(contactPath(*r, n));
        if (names)
            names->push_back(toText(n));
    }
    return paths;
}

bool Model::members(Object& o, std::vector<QString>& paths, std::vector<QString>* names, Failure& f)
{
    switch (o.kind) {
    case Kind::Cams:
        for (CamRecord* r : collectCams(o.c)) {
            paths.push_back(r->path);
            if (names)
                names->push_back(toText(r->cam->GetInstanceName()));
        }
        return true;
    case Kind::IOCells:
        for (CamRecord* r : collectCells(o.c)) {
            paths.push_back(r->path);
            if (names)
                names->push_back(toText(r->cam->GetInstanceName()));
        }
        return true;
    case Kind::Parameters:
        // The record is used without a check: a collection object is in the table only while its
        // CAM has a record, since CamRemoved and AllCamsRemoved take both away together.
        paths = refreshParameters(*findRecord(o.cam), names);
        return true;
    case Kind::Options:
        paths = refreshOptions(*findRecord(o.cam), names);
        return true;
    case Kind::Choices:
        // Checked here because refreshChoices would give an empty list for an option that is gone,
        // and a client could not tell that from an option without choices.
        if (!findRadio(o.cam, o.name))
            return fail(f, o.kind, quotedName(o.name) + QStringLiteral(" is not currently a valid option."));
        paths = refreshChoices(*findRecord(o.cam), o, names);
        return true;
    case Kind::Contacts:
        paths = refreshContacts(*findRecord(o.cam), names);
        return true;
    case Kind::MeshContacts:
        paths = meshContacts(o.mesh, names);
        return true;
    default:
        return false;
    }
}

// A parameter's four numbers from the CAM; a missing one keeps the last read.
bool Model::readParameter(Object& o, Failure& f)
{
    // Which parameters exist depends on the CAM's settings, so the object may outlive its
    // parameter. The current names are asked at each read, and a vanished one fails instead of
    // giving old numbers.
    const std::vector<std::string> current = valueNames(o.cam);
    if (std::find(current.begin(), current.end(), o.name) == current.end())
        return fail(f, o.kind,
                    QStringLiteral("Parameter ") + quotedName(o.name) +
                        QStringLiteral(" is not a valid parameter with the current CAM settings."));
    double d = 0;
    if (o.cam->GetDoubleVariable(o.name, d))
        o.value = d;
    if (o.cam->GetDoubleVariable(o.name + "_upper_limit", d))
        o.upper = d;
    if (o.cam->GetDoubleVariable(o.name + "_lower_limit", d))
        o.lower = d;
    std::string realized;
    // Unlike the other three this does not keep its last value: without the text it becomes 0. A
    // realized text such as "125 kHz" gives 125.
    o.realized =
        o.cam->GetStringVariable(o.name + "_realizedString", realized) ? leadingNumber(realized) : 0.0;
    return true;
}

bool Model::getBelowCam(Object& o, const QString& name, QVariant& out, Failure& f)
{
    const auto path = [&](const QString& p) {
        out = QVariant::fromValue(hand(p));
        return true;
    };
    // The seven collection kinds share Count and _NewEnum, with members finding the contents for
    // each of them. The test comes ahead of the switch so that no branch repeats it.
    const bool collection = o.kind == Kind::Cams || o.kind == Kind::IOCells || o.kind == Kind::Parameters ||
                            o.kind == Kind::Options || o.kind == Kind::Choices || o.kind == Kind::Contacts ||
                            o.kind == Kind::MeshContacts;
    if (collection && (name == QLatin1String("Count") || name == QLatin1String("_NewEnum"))) {
        std::vector<QString> paths;
        if (!members(o, paths, nullptr, f))
            return false;
        if (name == QLatin1String("Count")) {
            out = int(paths.size());
            return true;
        }
        return path(newEnum(paths));
    }
    WireMeshManager& meshes = *Singleton<WireMeshManager>::Instance();
    switch (o.kind) {
    case Kind::Cams:
    case Kind::IOCells:
        // A collection without a chip is the workspace's. With one, the parent is the chip as the
        // Chips collection would find it by name.
        if (name == QLatin1String("Parent"))
            return path(o.c ? chipByName(o.c) : pathOf(Kind::Workspace));
        break;
    case Kind::Cam:
    case Kind::IOCell: {
        const QString self = camPath(o.cam);
        if (name == QLatin1String("Parent"))
            return path(parentOf(o.cam));
        if (name == QLatin1String("Name")) {
            out = toText(o.cam->GetInstanceName());
            return true;
        }
        if (name == QLatin1String("Notes")) {
            out = toText(o.cam->GetCurrentNoteText());
            return true;
        }
        if (name == QLatin1String("Parameters") || name == QLatin1String("Options") ||
            name == QLatin1String("Contacts"))
            return path(self + QLatin1Char('/') + name);
        break;
    }
    case Kind::Parameters:
    case Kind::Options:
    case Kind::Contacts:
        if (name == QLatin1String("Parent"))
            return path(camPath(o.cam));
        break;
    case Kind::Parameter: {
        if (name == QLatin1String("Parent"))
            return path(camPath(o.cam));
        const bool known = name == QLatin1String("Name") || name == QLatin1String("Description") ||
                           name == QLatin1String("Value") || name == QLatin1String("UpperLimit") ||
                           name == QLatin1String("LowerLimit") || name == QLatin1String("Realized");
        if (!known)
            break;
        // The four numbers are read again for each of these properties, Name included, so a
        // parameter that is no longer valid fails for all six. Parent still answers.
        if (!readParameter(o, f))
            return false;
        if (name == QLatin1String("Name"))
            out = toText(o.name);
        else if (name == QLatin1String("Description"))
            out = toText(o.option);
        else if (name == QLatin1String("Value"))
            out = o.value;
        else if (name == QLatin1String("UpperLimit"))
            out = o.upper;
        else if (name == QLatin1String("LowerLimit"))
            out = o.lower;
        else
            out = o.realized;
        return true;
    }
    case Kind::Option: {
        if (name == QLatin1String("Parent"))
            return path(camPath(o.cam));
        if (name != QLatin1String("Name") && name != QLatin1String("Description") &&
            name != QLatin1String("Choices"))
            break;
        const Dialog_Radio* radio = findRadio(o.cam, o.name);
        if (!radio)
            return fail(f, o.kind, quotedName(o.name) + QStringLiteral(" is not currently a valid option."));
        if (name == QLatin1String("Name"))
            out = toText(radio->name);
        else if (name == QLatin1String("Description"))
            out = toText(radio->description);
        else
            return path(o.owner + QStringLiteral("/Choices"));
        return true;
    }
    case Kind::Choices:
        if (name == QLatin1String("Parent"))
            return path(o.owner);
        break;
    case Kind::Choice: {
        if (name == QLatin1String("Parent"))
            return path(o.owner);
        if (name != QLatin1String("Name") && name != QLatin1String("Selected") &&
            name != QLatin1String("Disabled"))
            break;
        const Dialog_Radio* radio = findRadio(o.cam, o.option);
        const int index = findChoice(radio, o.name);
        if (index < 0)
            return fail(f, o.kind, quotedName(o.name) + QStringLiteral(" is not currently a valid choice."));
        // Keeps the index just found; the next use looks it up anew.
        o.type = index;
        if (name == QLatin1String("Name"))
            out = toText(o.name);
        else if (name == QLatin1String("Selected"))
            out = index == selectedChoice(o.cam, *radio);
        else
            out = radio->choices[size_t(index)].grayed != 0;
        return true;
    }
    case Kind::Contact: {
        if (name == QLatin1String("Parent"))
            return path(camPath(o.cam));
        if (name != QLatin1String("Name") && name != QLatin1String("Type") &&
            name != QLatin1String("WireMesh"))
            break;
        ::Contact* k = findContact(o.cam, o.name);
        if (!k)
            return fail(f, o.kind, quotedName(o.name) + QStringLiteral(" is not currently a valid contact."));
        if (name == QLatin1String("Name")) {
            out = toText(o.name);
        } else if (name == QLatin1String("Type")) {
            // Clients get 1 for an output contact and 0 for everything else.
            out = IsOutputContactType(unsigned(k->GetContactType())) ? 1 : 0;
        } else {
            // Goes from the contact to its wire node by id, from the node to its mesh number and
            // from there to the mesh's object. An id of 0 means that no wire is attached. A
            // missing link anywhere on the way gives "/" and not an error.
            Drawable* node = k->GetWireNode() ? Drawable::GetObjectById(k->GetWireNode()) : nullptr;
            const auto m = node ? meshes_.find(node->GetMeshId()) : meshes_.end();
            return path(m == meshes_.end() ? QStringLiteral("/") : m->second);
        }
        return true;
    }
    case Kind::WireMesh: {
        if (name == QLatin1String("Parent")) {
            ::Contact* active = meshes.IsValidMesh(o.mesh) ? meshes.GetActiveContact(o.mesh) : nullptr;
            return path(active ? camPath(active->GetOwnerCAM()) : QStringLiteral("/"));
        }
        if (name == QLatin1String("Name")) {
            out = toText(meshes.GetMeshName(o.mesh));
            return true;
        }
        if (name == QLatin1String("VoltageSource")) {
            ::Contact* active = meshes.IsMeshDriven(o.mesh) ? meshes.GetActiveContact(o.mesh) : nullptr;
            // Answers with the contact that drives the mesh. An undriven mesh, or a driver whose
            // CAM has no record, gives "/".
            CamRecord* r = active ? findRecord(active->GetOwnerCAM()) : nullptr;
            if (!r)
                return path(QStringLiteral("/"));
            refreshContacts(*r);
            return path(findContact(r->cam, active->GetName()) ? contactPath(*r, active->GetName())
                                                               : QStringLiteral("/"));
        }
        // Taken from the object's own path and not from meshes_, so a replaced mesh leads to the
        // collection made with it.
        if (name == QLatin1String("Contacts"))
            return path(o.owner + QStringLiteral("/Contacts"));
        break;
    }
    case Kind::MeshContacts:
        if (name == QLatin1String("Parent")) {
            const auto m = meshes_.find(o.mesh);
            return path(m == meshes_.end() ? QStringLiteral("/") : m->second);
        }
        break;
    default:
        break;
    }
    f = {kUnknownMethod, QStringLiteral("No property %1").arg(name)};
    return false;
}

bool Model::putBelowCam(Object& o, const QString& name, const QVariant& value, Failure& f)
{
    switch (o.kind) {
    case Kind::Cam:
        if (name == QLatin1String("Name")) {
            if (dialogActive())
                return fail(f, o.kind, QStringLiteral("You cannot change a CAM because a dialog is active."));
            const std::string n = fromText(value);
            // The CAM's own id goes along with the name. IO cells do not come here; their branch
            // refuses a new name altogether.
            if (!IsCAMNameUnique(n, o.cam->GetId()))
                return fail(f, o.kind,
                            QStringLiteral("Invalid name, or already a CAM with the name \"%1\"")
                                .arg(value.toString()));
            o.cam->SetUserVisibleInstanceName(n);
            return true;
        }
        break;
    case Kind::IOCell:
        if (name == QLatin1String("Name"))
            return fail(f, o.kind, QStringLiteral("Cannot change name of IOCells."));
        break;
    case Kind::Parameter:
        if (name == QLatin1String("Value")) {
            if (dialogActive())
                return fail(f, o.kind, QStringLiteral("You cannot change a CAM because a dialog is active."));
            double d = 0;
            // Confirms that the parameter exists under the present settings before its variable is
            // written. The value's type is checked after that, so an obsolete parameter is
            // reported first.
            if (!readParameter(o, f))
                return false;
            if (!toNumber(value, d)) {
                f = {kTypeMismatch, QStringLiteral("Type Mismatch")};
                return false;
            }
            // The flag is set before the equations run: it marks the CAM's variables as the ones
            // to go by, so the run starts from the number written here. selectedChoice reads the
            // same flag.
            o.cam->SetIntVariable("circuit_restore", 1);
            o.cam->SetDoubleVariable(o.name, d);
            o.cam->runDialogEquations();
            return true;
        }
        break;
    case Kind::WireMesh:
        if (name == QLatin1String("Name")) {
            if (dialogActive())
                return fail(f, o.kind,
                            QStringLiteral("You cannot set the mesh name because a dialog is active."));
            Singleton<WireMeshManager>::Instance()->SetMeshName(o.mesh, fromText(value));
            redrawNow();
            return true;
        }
        break;
    default:
        break;
    }
    f = {QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"),
         QStringLiteral("No writable property %1").arg(name)};
    return false;
}

bool Model::callBelowCam(Object& o, const QString& name, const QVariantList& args, QVariantList& out,
                         Failure& f)
{
    const bool collection = o.kind == Kind::Cams || o.kind == Kind::IOCells || o.kind == Kind::Parameters ||
                            o.kind == Kind::Options || o.kind == Kind::Choices || o.kind == Kind::Contacts ||
                            o.kind == Kind::MeshContacts;
    // Item works alike for the collections; the switch below chooses the wording for a name that
    // is not found, and options and choices share theirs.
    if (collection && name == QLatin1String("Item") && args.size() == 1) {
        std::vector<QString> paths, names;
        if (!members(o, paths, &names, f))
            return false;
        QString notFound;
        switch (o.kind) {
        case Kind::Cams:
        case Kind::IOCells:
            notFound = QStringLiteral("No such cam: ");
            break;
        case Kind::Parameters:
            notFound = QStringLiteral("No such parameter: ");
            break;
        case Kind::Options:
        case Kind::Choices:
            notFound = QStringLiteral("No such option: ");
            break;
        default:
            notFound = QStringLiteral("No such contact: ");
            break;
        }
        QVariant v;
        if (!item(paths, names, args[0], o.kind, notFound, v, f))
            return false;
        out << v;
        return true;
    }
    switch (o.kind) {
    case Kind::Cams:
        if (name == QLatin1String("DeleteAll") && args.isEmpty()) {
            if (dialogActive())
                return fail(f, o.kind, QStringLiteral("Cannot delete CAMs because a dialog is active."));
            // The CAMs are gathered before the first deletion, because each DeleteCAM notifies
            // CamRemoved, which takes a record out of the list that collectCams reads.
            std::vector<CAMg*> doomed;
            for (CamRecord* r : collectCams(o.c))
                doomed.push_back(r->cam);
            for (CAMg* cam : doomed)
                Singleton<CAMManager>::Instance()->DeleteCAM(cam);
            redrawNow();
            return true;
        }
        if (name == QLatin1String("Add") && args.size() == 5)
            return addCam(o, args, out, f);
        break;
    case Kind::Cam:
        if (name == QLatin1String("Delete") && args.isEmpty()) {
            if (dialogActive())
                return fail(f, o.kind, QStringLiteral("You cannot delete a CAM because a dialog is active."));
            Singleton<CAMManager>::Instance()->DeleteCAM(o.cam); // o goes with the CAM
            redrawNow();
            return true;
        }
        break;
    case Kind::IOCell:
        if (name == QLatin1String("Delete") && args.isEmpty())
            return fail(f, o.kind, QStringLiteral("Cannot delete IOCells."));
        break;
    case Kind::Choice:
        if (name == QLatin1String("Select") && args.isEmpty()) {
            if (dialogActive())
                return fail(f, o.kind,
                            QStringLiteral("You change the CAM option because a dialog is active."));
            const Dialog_Radio* radio = findRadio(o.cam, o.option);
            const int index = findChoice(radio, o.name);
            if (index < 0)
                return fail(f, o.kind,
                            quotedName(o.name) + QStringLiteral(" is not currently a valid choice."));
            // Asked after the index is known to be valid, which also means that the radio is not
            // null.
            if (radio->choices[size_t(index)].grayed)
                return fail(f, o.kind, QStringLiteral("A disabled choice cannot be selected."));
            o.type = index;
            // The pointer is copied out of the object, so the steps below no longer depend on the
            // table entry.
            CAMg* cam = o.cam;
            cam->SetIntVariable("circuit_restore", 1);
            // The option's variable receives the position of the choice, which is the value
            // selectedChoice compares with. The contacts are made anew after the equation runs, so
            // they follow the settings those leave behind.
            cam->SetIntVariable(o.option, index);
            cam->runDialogEquations();
            cam->runDialogEquations();
            cam->RecreateContacts();
            redrawNow();
            return true;
        }
        break;
    case Kind::Contact:
        if (name == QLatin1String("Disconnect") && args.isEmpty()) {
            if (dialogActive())
                return fail(f, o.kind,
                            QStringLiteral("You cannot disconnect the contact because a dialog is active."));
            ::Contact* k = findContact(o.cam, o.name);
            if (!k)
                return fail(f, o.kind,
                            quotedName(o.name) + QStringLiteral(" is not currently a valid contact."));
            // A contact without a wire is a success with nothing to do, and then the window is not
            // redrawn either.
            if (Drawable* node = k->GetWireNode() ? Drawable::GetObjectById(k->GetWireNode()) : nullptr) {
                Singleton<WireMeshManager>::Instance()->RemoveObjectFromMesh(k, node->GetMeshId());
                redrawNow();
            }
            return true;
        }
        if (name == QLatin1String("ConnectWire") && args.size() == 1)
            return connectWire(o, args[0], f);
        break;
    default:
        break;
    }
    f = {kUnknownMethod, QStringLiteral("No method %1 with these arguments").arg(name)};
    return false;
}

// ---- CAM collections: Add

bool Model::addCam(Object& o, const QVariantList& args, QVariantList& out, Failure& f)
{
    const Kind k = o.kind;
    // Null for the workspace's collection: the new CAM then stays outside the chips, and the
    // checks for chip type and resources are skipped.
    chip* target = o.c;
    const QVariantList a = args;
    if (dialogActive())
        return fail(f, k, QStringLiteral("You cannot add a CAM because a dialog is active."));
    // Tests for an omitted argument before and after the variant layers are removed. An empty text
    // is not missing here, so an empty name reaches the uniqueness check.
    const auto missing = [](const QVariant& v) {
        bool byRef = false;
        return isOmitted(v) || isOmitted(unwrap(v, byRef));
    };
    const bool hasX = !missing(a[2]), hasY = !missing(a[3]);
    if (hasX != hasY)
        return fail(f, k, QStringLiteral("Either both or neither of posX and posY must be specified."));
    double x = 0, y = 0;
    bool byRef = false;
    if (hasX && !toNumber(unwrap(a[2], byRef), x)) {
        f = {kTypeMismatch, QStringLiteral("Type Mismatch: posX")};
        return false;
    }
    if (hasY && !toNumber(unwrap(a[3], byRef), y)) {
        f = {kTypeMismatch, QStringLiteral("Type Mismatch: posY")};
        return false;
    }
    // Half a unit is added to the client's x before placing: 10 becomes 10.5. The y coordinate
    // goes on unchanged.
    x += 0.5;
    QString type, error;
    if (!resolveCamType(a[0], type, error))
        return fail(f, k, error);
    // A file of one library folder: no piece of the text may climb out of it.
    const QString library = type.left(type.indexOf(QLatin1Char('\\')));
    if (type.contains(QLatin1Char('/')) || library == QLatin1String(".") || library == QLatin1String(".."))
        return fail(f, k, QLatin1String(kCamTypeFormat));
    // The library folder, the library, the file; ".cam" unless it ends in exactly that.
    std::string file = GetLibrariesFolder() +
                       fromText(QString(type).replace(type.indexOf(QLatin1Char('\\')), 1, QLatin1Char('/')));
    // For "Filters\LowPass" the first backslash has become a slash, and the file is
    // "Filters/LowPass.cam" below the libraries folder. Further backslashes stay in the file name.
    if (file.size() < 4 || file.compare(file.size() - 4, 4, ".cam") != 0)
        file += ".cam";
    CAMg* cam = nullptr;
    try {
        // Cleared first, so a command that adds no CAM leaves null here, and an earlier CAM is not
        // mistaken for the new one.
        lastAdded_ = nullptr;
        auto* command = new NewCAMCmd();
        command->SetCamSource(file, false, true);
        command->Run(); // the manager owns the command from here
        cam = lastAdded_;
    } catch (const std::string& text) {
        return fail(f, k, toText(text));
    }
    if (!cam)
        return fail(f, k, QStringLiteral("Unable to create the CAM."));
    CAMManager& manager = *Singleton<CAMManager>::Instance();
    // From here on the CAM exists in the design, so a failure has to delete it again before it is
    // reported. The failures below go through this function for that reason.
    const auto undo = [&](const QString& text) {
        manager.DeleteCAM(cam);
        redrawNow();
        return fail(f, k, text);
    };
    if (target) {
        const QString chipName = toText(target->GetChipName());
        // The chip type and then the free resources are checked before the chip becomes the owner,
        // so a CAM that does not fit is not placed in the chip first.
        if (!cam->IsCompatibleWithChipType(target->GetChipType()))
            return undo(QStringLiteral("CAM ") + type + QStringLiteral(" is not compatible with chip ") +
                        chipName);
        if (!target->CanAccommodateCAM(cam))
            return undo(QStringLiteral("Not enough resources in chip ") + chipName +
                        QStringLiteral(" for CAM ") + type);
        cam->SetOwner(target);
        cam->PlaceMeInChip(target);
    }
    // The name comes after the owner is set and before the placement. Without one the CAM keeps
    // the name it was created with.
    if (!missing(a[1])) {
        const QVariant name = unwrap(a[1], byRef);
        if (name.userType() != QMetaType::QString)
            return undo(QStringLiteral("Type Mismatch: name"));
        if (!IsCAMNameUnique(fromText(name), cam->GetId()))
            return undo(
                QStringLiteral("Invalid name, or already a CAM with the name \"%1\"").arg(name.toString()));
        cam->SetUserVisibleInstanceName(fromText(name));
    }
    try {
        CamPlacement placement(cam, target);
        if (hasX) {
            double closest = 0;
            const bool findClosest = !missing(a[4]) && toNumber(unwrap(a[4], byRef), closest) && closest != 0;
            placement.PlaceAt(x, y, findClosest);
        } else {
            // Without coordinates the free position found for this CAM is used as it is, so no
            // search for the closest place is asked for.
            const DPoint p = placement.FindFreePosition();
            placement.PlaceAt(p.x, p.y, false);
        }
    } catch (const std::string& text) {
        return undo(toText(text));
    }
    out << QVariant::fromValue(hand(camPath(cam)));
    redrawNow();
    return true;
}

bool Model::isSelf(const QString& service) const
{
    // An object argument given as a path alone has no service name and belongs to this model.
    if (service.isEmpty())
        return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    if (service == bus.baseService())
        return true;
    // A name starting with a colon is a connection's unique name and was compared above. Others
    // are well-known names, whose owner the bus has to tell.
    if (!service.startsWith(QLatin1Char(':')) && bus.interface()) {
        const QString owner = bus.interface()->serviceOwner(service).value();
        return owner == bus.baseService();
    }
    return false;
}

bool Model::peerHas(const QString& service, const QString& path, const char* iface)
{
    // Objects of this model are looked up in the table, without a call over the bus. An IO cell
    // passes for a CAM too, as interfacesOf lists both interfaces for it.
    if (isSelf(service)) {
        auto it = objects_.find(path);
        if (it == objects_.end())
            return false;
        const Kind k = it->second.kind;
        return qstrcmp(interfaceOf(k), iface) == 0 || (k == Kind::IOCell && qstrcmp(iface, "ICam") == 0);
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    // A client may name a program that has ended. It is not started just to be asked, and the wait
    // for its answer is limited to five seconds, during which this thread is blocked.
    call.setAutoStartService(false);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // Reads the other process's introspection text and looks for the interface's opening tag,
    // which is enough to tell whether the object has it.
    return reply.arguments()[0].toString().contains(
        QStringLiteral("<interface name=\"%1%2\"").arg(kPrefix, QLatin1String(iface)));
}

bool Model::peerGet(const QString& service, const QString& path, const char* iface, const char* name,
                    QVariant& out)
{
    if (isSelf(service)) {
        auto it = objects_.find(path);
        if (it == objects_.end())
            return false;
        const QString caller = caller_;
        caller_.clear(); // looked at on the way: no holds
        Failure f;
        const bool ok = get(it->second, QLatin1String(name), out, f);
        caller_ = caller;
        // A path becomes plain text, as it does for a remote object below, so callers can use
        // toString on the result in both cases.
        if (ok && out.userType() == qMetaTypeId<QDBusObjectPath>())
            out = qvariant_cast<QDBusObjectPath>(out).path();
        return ok;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, kProps, QStringLiteral("Get"));
    call << kPrefix + QLatin1String(iface) << QString::fromLatin1(name);
    // As in peerHas, a missing program is not started by the question, and an error reply or five
    // seconds without an answer count as failure.
    call.setAutoStartService(false);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    out = qvariant_cast<QDBusVariant>(reply.arguments()[0]).variant();
    if (out.userType() == qMetaTypeId<QDBusObjectPath>())
        out = qvariant_cast<QDBusObjectPath>(out).path();
    return true;
}

namespace {

// An object argument: this model's path ("o") or another process's bus name and path ("(so)").
bool objectArgument(const QVariant& v, QString& service, QString& path)
{
    // A bare path leaves the service empty, which isSelf takes as this model.
    if (v.userType() == qMetaTypeId<QDBusObjectPath>()) {
        service.clear();
        path = qvariant_cast<QDBusObjectPath>(v).path();
        return true;
    }
    if (v.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument arg = qvariant_cast<QDBusArgument>(v);
        // The signature is checked before the fields are read, because reading other types out of
        // the argument would give wrong or empty values.
        if (arg.currentType() != QDBusArgument::StructureType ||
            arg.currentSignature() != QLatin1String("(so)"))
            return false;
        QDBusObjectPath p;
        arg.beginStructure();
        arg >> service >> p;
        arg.endStructure();
        path = p.path();
        return true;
    }
    return false;
}

} // namespace

bool Model::resolveCamType(const QVariant& arg, QString& text, QString& error)
{
    bool byRef = false;
    const QVariant v = unwrap(arg, byRef);
    // A text is accepted in either variant form, by reference or directly, as the flag is not
    // looked at. It needs a backslash between library and type.
    if (v.userType() == QMetaType::QString) {
        text = v.toString();
        if (!text.contains(QLatin1Char('\\'))) {
            error = QLatin1String(kCamTypeFormat);
            return false;
        }
        return true;
    }
    QString service, path;
    if (!objectArgument(v, service, path)) {
        error = QStringLiteral("Type Mismatch: camType");
        return false;
    }
    // An object is turned into the same text form by asking it for its names, so addCam has one
    // kind of input to deal with. The object may live in another process; the steps are then bus
    // calls.
    if (!peerHas(service, path, "ICamType")) {
        error = QStringLiteral("Parameter camType must support ICamType when passed as an interface.");
        return false;
    }
    QVariant name, library, libraryName;
    if (!peerGet(service, path, "ICamType", "Name", name)) {
        error = QStringLiteral("Error reading CAM name from ICamType interface.");
        return false;
    }
    // The type must lead to an object with the library interface; a path of another kind fails
    // here before its name is asked for.
    if (!peerGet(service, path, "ICamType", "Library", library) ||
        !peerHas(service, library.toString(), "ICamLibrary")) {
        error = QStringLiteral("Query interface for ICamLibrary on ICamType failed.");
        return false;
    }
    if (!peerGet(service, library.toString(), "ICamLibrary", "Name", libraryName)) {
        error = QStringLiteral("Error reading library name from ICamLibrary interface.");
        return false;
    }
    text = libraryName.toString() + QLatin1Char('\\') + name.toString();
    return true;
}

bool Model::resolveContact(const Object& self, const QVariant& arg, QString& found, QString& error)
{
    bool byRef = false;
    const QVariant v = unwrap(arg, byRef);
    QString chipName, camName, contactName;
    QString service, path;
    // Both forms of the argument end in three names, chip, CAM and contact, and share the search
    // further down. A contact object from another process is therefore matched by its names in
    // this design.
    if (objectArgument(v, service, path)) {
        QVariant value, cam, chipPath;
        if (!peerHas(service, path, "IContact")) {
            error =
                QStringLiteral("Parameter \"contact\" must support IContact when passed as an interface.");
            return false;
        }
        if (!peerGet(service, path, "IContact", "Name", value)) {
            error = QStringLiteral("Error reading contact name from IContact interface.");
            return false;
        }
        contactName = value.toString();
        if (!peerGet(service, path, "IContact", "Parent", cam) || !peerHas(service, cam.toString(), "ICam")) {
            error = QStringLiteral("Query interface for ICam on IContact.Parent failed.");
            return false;
        }
        if (!peerGet(service, cam.toString(), "ICam", "Name", value)) {
            error = QStringLiteral("Error reading CAM name from ICam interface.");
            return false;
        }
        camName = value.toString();
        // The parent of a CAM outside the chips is the workspace, which does not have the chip
        // interface, so this step refuses such CAMs.
        if (!peerGet(service, cam.toString(), "ICam", "Parent", chipPath) ||
            !peerHas(service, chipPath.toString(), "IChip")) {
            error = QStringLiteral("Cannot wire a CAM that is not inside a chip.");
            return false;
        }
        if (!peerGet(service, chipPath.toString(), "IChip", "Name", value)) {
            error = QStringLiteral("Error reading chip name from IChip interface.");
            return false;
        }
        chipName = value.toString();
    } else if (v.userType() == QMetaType::QString) {
        // Empty pieces are dropped, so doubled or leading backslashes do not count. "Gain\OUT"
        // means the contact OUT of the CAM Gain on the same chip as this contact, and
        // "Chip2\Gain\OUT" names the chip as well.
        const QStringList pieces = v.toString().split(QLatin1Char('\\'), Qt::SkipEmptyParts);
        if (pieces.size() == 2) {
            auto* owner = dynamic_cast<chip*>(self.cam->GetOwner());
            if (!owner) {
                error = QStringLiteral("Cannot wire a CAM that is not inside a chip.");
                return false;
            }
            chipName = toText(owner->GetChipName());
            camName = pieces[0];
            contactName = pieces[1];
        } else if (pieces.size() == 3) {
            chipName = pieces[0];
            camName = pieces[1];
            contactName = pieces[2];
        } else {
            error = QStringLiteral("Parameter contact must be of the format \"cam\\contact\" or "
                                   "\"chip\\cam\\contact\" when passed as a string.");
            return false;
        }
    }
    chip* target = nullptr;
    // With equal chip names the first in the manager's order is taken, the same one that
    // chipByName gives.
    for (chip* c : chips())
        if (toText(c->GetChipName()) == chipName) {
            target = c;
            break;
        }
    if (!target) {
        error = QStringLiteral("No such chip \"%1\"").arg(chipName);
        return false;
    }
    CamRecord* r = findByChipAndName(target, fromText(camName));
    if (!r) {
        error = QStringLiteral("No such CAM \"%1\\%2\"").arg(chipName, camName);
        return false;
    }
    // Gives the CAM's contacts their objects and creates them if it has not been drawn, so the
    // lookup below and the path at the end have something to find.
    refreshContacts(*r);
    if (!findContact(r->cam, fromText(contactName))) {
        error = QStringLiteral("No such contact \"%1\\%2\"").arg(camName, contactName);
        return false;
    }
    found = contactPath(*r, fromText(contactName));
    return true;
}

bool Model::connectWire(Object& o, const QVariant& arg, Failure& f)
{
    // Copied so that the argument does not depend on the caller's list while objects are looked up
    // and made.
    const QVariant copy = arg;
    if (dialogActive())
        return fail(f, o.kind, QStringLiteral("You cannot connect a wire because a dialog is active."));
    ::Contact* mine = findContact(o.cam, o.name);
    if (!mine)
        return fail(f, o.kind, quotedName(o.name) + QStringLiteral(" is not currently a valid contact."));
    const Object self = o; // the meshes' notifications may change the object table
    QString other, error;
    if (!resolveContact(self, copy, other, error))
        return fail(f, self.kind, error);
    // resolveContact has just confirmed the contact and made its object, so the path is in the
    // table and at does not throw.
    const Object& target = objects_.at(other);
    ::Contact* theirs = findContact(target.cam, target.name);
    try {
        // Contacts that cannot be joined are reported by a thrown text, which becomes the member's
        // error.
        Singleton<WireMeshManager>::Instance()->ConnectContacts(mine, theirs);
    } catch (const std::string& text) {
        return fail(f, self.kind, toText(text));
    }
    return true;
}

bool Model::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    // Messages other than method calls are left to Qt. A method call is answered even when it
    // fails, with an error reply, so it is reported as handled.
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    connection.send(Answer(message));
    return true;
}

QString Model::introspection(const QString& path) const
{
    using namespace vemo::introspection;
    const bool root = path == QLatin1String(kModelRoot);
    const auto it = objects_.find(path);
    std::set<QString> below;
    // The slash at the end keeps ".../Chip/1" from taking ".../Chip/10" for a child. For "/" the
    // prefix is a single slash and not two.
    const QString prefix = (path == QLatin1String("/") ? QString() : path) + QLatin1Char('/');
    // The table is sorted by path, so the entries below a node follow one another, and the walk
    // stops at the first without the prefix. Each contributes its next piece: below the root,
    // "Chip/1/Cams" gives "Chip", and the set removes repeats.
    for (auto o = objects_.lower_bound(prefix); o != objects_.end() && o->first.startsWith(prefix); ++o)
        below.insert(o->first.mid(prefix.size()).section(QLatin1Char('/'), 0, 0));
    // A node such as ".../Chip" has children but no object of its own. It is still described, with
    // the introspection interface alone, so that a browser can walk down the tree.
    if (!root && it == objects_.end() && below.empty())
        return {};
    QStringList interfaces, standard{QLatin1String(kIntrospectable)};
    if (root) {
        interfaces << kPrefix + QLatin1String("ClassFactory");
    } else if (it != objects_.end()) {
        interfaces = interfacesOf(it->second.kind);
        standard << QLatin1String(kProperties);
    }
    return ObjectIntrospection(QByteArray::fromStdString(ModelIntrospectionXml()), interfaces, standard,
                               QStringList(below.begin(), below.end()));
}

QDBusMessage Model::answerProperties(const QDBusMessage& message, Object& o)
{
    const QVariantList args = message.arguments();
    const QString member = message.member();
    // The argument types are checked by hand, as a virtual object gets its messages undecoded and
    // Qt does not compare them with a declared signature.
    const bool texts = !args.isEmpty() && args[0].userType() == QMetaType::QString &&
                       (args.size() < 2 || args[1].userType() == QMetaType::QString);
    const bool isGet = member == QLatin1String("Get") && args.size() == 2 && texts;
    const bool isSet = member == QLatin1String("Set") && args.size() == 3 && texts &&
                     args[2].userType() == qMetaTypeId<QDBusVariant>();
    const bool isAll = member == QLatin1String("GetAll") && args.size() == 1 && texts;
    if (!isGet && !isSet && !isAll)
        return message.createErrorReply(kUnknownMethod, QStringLiteral("No method %1").arg(member));
    const QString iface = args[0].toString();
    const QStringList mine = interfacesOf(o.kind);
    // An empty interface name is allowed and stands for all interfaces of the object.
    if (!iface.isEmpty() && !mine.contains(iface))
        return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                                        QStringLiteral("No interface %1 at %2").arg(iface, message.path()));
    Failure f;
    if (isAll) {
        QVariantMap values;
        for (const QString& i : iface.isEmpty() ? mine : QStringList{iface}) {
            const auto p = properties().find(i);
            if (p == properties().end())
                continue;
            for (const auto& [name, access] : p->second) {
                QVariant v;
                // A property that fails is left out and the others are still returned. Object
                // paths among the values are holds of the caller, just as if each had been read
                // with Get.
                if (access.read && get(o, name, v, f))
                    values.insert(name, v);
            }
        }
        return message.createReply(QVariant::fromValue(values));
    }
    const QString name = args[1].toString();
    const PropertyAccess* access = nullptr;
    // The first interface that has the property decides its access rights.
    for (const QString& i : iface.isEmpty() ? mine : QStringList{iface})
        if (!access)
            access = findProperty(i, name);
    if (!access)
        return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                                        QStringLiteral("No property %1 in %2").arg(name, iface));
    if (isGet) {
        QVariant out;
        if (!access->read)
            return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.PropertyWriteOnly"),
                                            QStringLiteral("No readable property %1").arg(name));
        if (!get(o, name, out, f))
            return message.createErrorReply(f.name, f.text);
        return message.createReply(QVariant::fromValue(QDBusVariant(out)));
    }
    if (!access->write)
        return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"),
                                        QStringLiteral("No writable property %1").arg(name));
    bool byRef = false;
    // The variant that Set requires is taken off first, so put sees the bare value.
    if (!put(o, name, unwrap(args[2], byRef), f))
        return message.createErrorReply(f.name, f.text);
    return message.createReply();
}

QDBusMessage Model::Answer(const QDBusMessage& message)
{
    const QString path = message.path();
    const QString iface = message.interface();
    const QString member = message.member();
    const auto replyError = [&](const QString& n, const QString& t) {
        return message.createErrorReply(n, t);
    };
    // Answered before the caller is recorded and without a hold, so looking at the tree does not
    // keep the program alive. A path with nothing at or below it falls through to the
    // unknown-object error.
    if (member == QLatin1String("Introspect") &&
        (iface.isEmpty() || iface == QLatin1String("org.freedesktop.DBus.Introspectable"))) {
        const QString xml = introspection(path);
        if (!xml.isEmpty())
            return message.createReply(xml);
    }
    // From here on the paths handed out are booked as holds of the sender. This has to precede the
    // first call to hand.
    caller_ = message.service();
    if (path == QLatin1String(kModelRoot)) {
        if (member == QLatin1String("CreateInstance") && message.signature().isEmpty()) {
            // The client's first hold is taken before the application name is given up, so the
            // lock is in place when the answer goes out.
            const QDBusObjectPath app = hand(pathOf(Kind::Application));
            // Single use: the name goes before the answer does, so a client that activates the
            // service once it has its answer always starts a program of its own.
            if (singleUse_ && !released_) {
                released_ = true;
                QDBusConnection::sessionBus().interface()->unregisterService(QString::fromLatin1(kApplicationName));
            }
            return message.createReply(QVariant::fromValue(app));
        }
        return replyError(kUnknownMethod, QStringLiteral("No method %1").arg(member));
    }
    auto it = objects_.find(path);
    if (it == objects_.end())
        return replyError(kUnknownObject, QStringLiteral("No object at %1").arg(path));
    if (member == QLatin1String("Release") && message.signature().isEmpty() &&
        (iface.isEmpty() || iface == QLatin1String("QuorlexDesigner2.Object"))) {
        release(path, caller_);
        // Looked up again, because release may have erased the object, as it does with an orphaned
        // mesh. An enumerator that nobody holds any more is removed at once, since no property
        // leads back to it.
        it = objects_.find(path);
        if (it != objects_.end() && it->second.kind == Kind::Enum && !holds_.count(path))
            objects_.erase(it);
        return message.createReply();
    }
    Object& o = it->second;
    const QVariantList args = message.arguments();
    Failure f;
    if (iface == kProps)
        return answerProperties(message, o);
    QVariantList out;
    // The arguments were copied out of the message and the results are gathered in a list, so a
    // method may delete its own object and still be answered.
    if (!call(o, path, member, args, out, f))
        return replyError(f.name, f.text);
    return message.createReply(out);
}

std::unique_ptr<Model> model;

} // namespace

std::string ModelIntrospectionXml()
{
    // The leading colon names a Qt resource built into the program, so the data needs no file
    // beside the executable.
    QFile f(QStringLiteral(":/automation/QuorlexDesigner2.xml"));
    f.open(QIODevice::ReadOnly);
    return f.readAll().toStdString();
}

void StartObjectModel()
{
    if (!model) {
        // The pointer for the forwarder is set when the constructor has finished. A second start
        // while a model exists does nothing.
        model = std::make_unique<Model>();
        theModel = model.get();
    }
}

void StopObjectModel()
{
    if (!model)
        return;
    // Blocks the calling thread for a second before the names and objects are withdrawn. theModel
    // is cleared before the model is destroyed, so late CAM notifications end in the forwarder.
    QThread::msleep(1000);
    model->DisconnectAll();
    theModel = nullptr;
    model.reset();
}

bool RegisterModelObjects(bool automated)
{
    // False without a started model, without a session bus, or when the object tree cannot be
    // registered.
    return model && model->Serve(automated);
}

void LockModelApplication(bool shown)
{
    if (model)
        model->SetShown(shown);
}

int ModelLockCount()
{
    return model ? model->LockCount() : 0;
}

QDBusMessage AnswerModelCall(const QDBusMessage& call)
{
    if (!model)
        return call.createErrorReply(kUnknownObject, QStringLiteral("No object model"));
    // The same way that bus calls take, so callers inside the program get the same answers and
    // errors.
    return model->Answer(call);
}

namespace {
QString dataHome()
{
    // Follows the XDG base directory rule: the variable if it is set, otherwise .local/share in
    // the home folder.
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    return home;
}

bool writeWhole(const QString& path, const QByteArray& data, std::string& error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed write
    // leaves an earlier file as it was. The folder is made first, since the file cannot be opened
    // without it.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        error = "Cannot write " + path.toStdString() + ": " + f.errorString().toStdString();
        return false;
    }
    return true;
}
} // namespace

bool RegisterModelServer(bool registerServer, const std::string& programPath, std::string& error)
{
    const QString service = dataHome() + QStringLiteral("/dbus-1/services/%1.service").arg(kApplicationName);
    const QString xml = dataHome() + QStringLiteral("/dbus-1/interfaces/QuorlexDesigner2.xml");
    if (!registerServer) {
        // The results are ignored, so removing a registration that does not exist succeeds as
        // well.
        QFile::remove(service);
        QFile::remove(xml);
        return true;
    }
    // The service file tells the session bus which program to start when a client asks for the
    // application name. The quotes keep a program path with spaces together as one word, and
    // /Automation is passed as its argument.
    const QByteArray text = QStringLiteral("[D-BUS Service]\nName=%1\nExec=\"%2\" /Automation\n")
                                .arg(kApplicationName, QString::fromStdString(programPath))
                                .toUtf8();
    // The service file is written first; if that fails, the interface file is not attempted and
    // error holds the reason.
    return writeWhole(service, text, error) &&
           writeWhole(xml, QByteArray::fromStdString(ModelIntrospectionXml()), error);
}

} // namespace vemo::automation
