// The automation module: the paths of the model, the callers' holds with the lock count and the
// shutdown rule, the names on the session bus, and the answer to every call.
#include "automation/model/AutomationModule.h"

#include "app/MainFrame.h"
#include "app/VEMOApp.h"
#include "app/VEMODoc.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "foundation/Singleton.h"
#include "platform/IntrospectionData.h"
#include "wiring/WireMeshManager.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QTimer>
#include <QXmlStreamReader>

namespace vemo::automation::model {

namespace {

const QString kUnknownObject = QStringLiteral("org.freedesktop.DBus.Error.UnknownObject");
const QString kProps = QStringLiteral("org.freedesktop.DBus.Properties");

// A property of the data file: readable, writable, its type.
struct PropertyAccess
{
    bool read = false;
    bool write = false;
    QString type;
};

// A method of the data file: its name and the types of its arguments in.
struct MethodDeclaration
{
    QString name;
    QStringList in;
};

// The properties and methods of each interface of the data file, in member order.
struct Declarations
{
    // Vectors keep the order of the data file, and the maps are keyed by the full interface name.
    std::map<QString, std::vector<std::pair<QString, PropertyAccess>>> properties;
    std::map<QString, std::vector<MethodDeclaration>> methods;
};

// The table is parsed on the first call and not changed afterwards. The lookups below can
// therefore return pointers into it that stay valid for the life of the program.
const Declarations& declarations()
{
    static const Declarations table = [] {
        Declarations t;
        QXmlStreamReader xml(QByteArray::fromStdString(ModelIntrospectionXml()));
        QString iface;
        MethodDeclaration* method = nullptr;
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            // Leaving a method element ends the collection of arguments, so an arg found outside a
            // method, such as a signal's, is skipped.
            if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("method"))
                method = nullptr;
            if (token != QXmlStreamReader::StartElement)
                continue;
            const auto a = xml.attributes();
            if (xml.name() == QLatin1String("interface")) {
                // Members that follow are filed under this name until the next interface element
                // starts.
                iface = a.value(QLatin1String("name")).toString();
            } else if (xml.name() == QLatin1String("property")) {
                const QString access = a.value(QLatin1String("access")).toString();
                // Each right is withheld just by its opposite: "read" gives read only, "write"
                // gives write only, and "readwrite" or a missing attribute gives both.
                t.properties[iface].push_back(
                    {a.value(QLatin1String("name")).toString(),
                     {access != QLatin1String("write"), access != QLatin1String("read"),
                      a.value(QLatin1String("type")).toString()}});
            } else if (xml.name() == QLatin1String("method")) {
                t.methods[iface].push_back({a.value(QLatin1String("name")).toString(), {}});
                // The pointer leads into a vector that may move when it grows. That is harmless
                // because the vector grows at the start of a method, where the pointer is set
                // anew.
                method = &t.methods[iface].back();
            } else if (xml.name() == QLatin1String("arg") && method &&
                       a.value(QLatin1String("direction")) != QLatin1String("out")) {
                // An argument without a direction counts as an input, which is the D-Bus default
                // for methods.
                method->in << a.value(QLatin1String("type")).toString();
            }
        }
        return t;
    }();
    return table;
}

const PropertyAccess* findProperty(const QString& iface, const QString& name)
{
    const auto& properties = declarations().properties;
    const auto it = properties.find(iface);
    if (it == properties.end())
        return nullptr;
    for (const auto& [n, access] : it->second)
        if (n == name)
            return &access;
    return nullptr;
}

// The method of that name with that many arguments in one of the interfaces.
const MethodDeclaration* findMethod(const QStringList& interfaces, const QString& name, qsizetype arguments)
{
    // Methods that share a name are told apart by their number of arguments, not by type. If two
    // interfaces match, the one listed first wins.
    const auto& methods = declarations().methods;
    for (const QString& iface : interfaces) {
        const auto it = methods.find(iface);
        if (it == methods.end())
            continue;
        for (const MethodDeclaration& m : it->second)
            if (m.name == name && m.in.size() == arguments)
                return &m;
    }
    return nullptr;
}

// The member a call names, as one of the object's interfaces declares it (the one the call names,
// or any of them when it names none), and its arguments converted to their declared types as a
// property's value is; a variant argument stays as it came. Nothing is converted when the member
// is unknown or an argument has no conversion.
bool declaredArguments(const QStringList& interfaces, const QDBusMessage& message, QVariantList& args,
                       Failure& f)
{
    const QString iface = message.interface();
    const QVariantList given = message.arguments();
    const MethodDeclaration* method = nullptr;
    // An interface the object does not have leaves method null, which gives the same
    // unknown-method answer as a wrong name or argument count.
    if (iface.isEmpty() || interfaces.contains(iface))
        method =
            findMethod(iface.isEmpty() ? interfaces : QStringList{iface}, message.member(), given.size());
    if (!method) {
        f = {kUnknownMethod,
             QStringLiteral("No method %1 with these arguments in %2 at %3")
                 .arg(message.member(), iface.isEmpty() ? interfaces.join(QLatin1String(", ")) : iface,
                      message.path())};
        return false;
    }
    args.clear();
    // findMethod matched the counts, so in[i] exists for each given argument. If a conversion
    // fails, args is left partly filled and the caller must not use it.
    for (qsizetype i = 0; i < given.size(); ++i) {
        if (method->in[i] == QLatin1String("v")) {
            args << given[i];
            continue;
        }
        bool byRef = false;
        QVariant value;
        if (!toPropertyType(unwrap(given[i], byRef), method->in[i], value)) {
            f = {kTypeMismatch, QStringLiteral("Type Mismatch")};
            return false;
        }
        args << value;
    }
    return true;
}

} // namespace

// The fixed paths and then the handlers are set up first. The registry and the wire mesh manager
// are connected last, so their notifications reach a module that has all its kinds.
AutomationModule::AutomationModule()
    : watcher_(new QDBusServiceWatcher(this)), quiet_(new QTimer(this)), cams_(CamObjectRegistry::Instance()),
      meshes_(*this)
{
    // The program closes one second after its last lock is gone, not at once. A client that drops
    // one object and asks for another right away thus keeps it running.
    quiet_->setSingleShot(true);
    quiet_->setInterval(1000);
    // The count is looked at again when the timer fires, because a new lock may have been taken
    // during that second.
    connect(quiet_, &QTimer::timeout, this, [this] {
        if (lockCount_ == 0)
            if (CVEMOApp* app = GetVEMOApp())
                app->PostCloseRequest(0);
    });
    // Callers are watched for leaving the bus, so a client that crashes without Release does not
    // keep the program alive; callerGone gives back its holds.
    watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &AutomationModule::callerGone);
    AddFixed(Kind::Application, "/Application");
    AddFixed(Kind::Workspace, "/Application/Workspace");
    AddFixed(Kind::Chips, "/Application/Workspace/Chips");
    AddFixed(Kind::Document, "/Application/Document");
    AddFixed(Kind::CamLibraries, "/Application/CamLibraries");
    AddFixed(Kind::Cams, "/Application/Workspace/Cams");
    AddApplicationKinds(*this, kinds_);
    AddLibraryKinds(*this, kinds_);
    AddEnumeratorKind(*this, kinds_);
    AddChipKinds(*this, kinds_); // makes the objects of the chips there are
    AddCamKinds(*this, kinds_);
    AddIOCellKinds(*this, kinds_);
    AddCamSettingKinds(*this, kinds_);
    AddContactKinds(*this, kinds_);
    AddWireMeshKinds(*this, kinds_);
    cams_.Attach(this);
    Singleton<WireMeshManager>::Instance()->AddObserver(&meshes_);
}

AutomationModule::~AutomationModule()
{
    // The registry and the manager hold pointers to this module or its member, which have to be
    // withdrawn before it is destroyed. Exists is asked first because the manager may already be
    // gone at shutdown.
    cams_.Attach(nullptr);
    if (Singleton<WireMeshManager>::Exists())
        Singleton<WireMeshManager>::Instance()->RemoveObserver(&meshes_);
}

// Returns false when there is no session bus or the root path is already taken, and registers no
// name in either case.
bool AutomationModule::Serve(bool automated)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    watcher_->setConnection(bus);
    // With SubPath this one object receives the calls for every path below the root, so model
    // objects need no registration of their own. It comes before the names, so a client that finds
    // a name finds the objects behind it too.
    if (!bus.registerVirtualObject(QString::fromLatin1(kModelRoot), this, QDBusConnection::SubPath))
        return false;
    served_ = true;
    // With several programs running, the later ones queue for this name, and one of them gets it
    // when the present owner leaves.
    bus.interface()->registerService(QString::fromLatin1(kRunningObjectName), QDBusConnectionInterface::QueueService,
                                     QDBusConnectionInterface::DontAllowReplacement);
    // This name is asked for without queueing, and just when the program was started for
    // automation. The result is not examined: Serve still returns true if another program owns the
    // name.
    if (automated)
        bus.interface()->registerService(QString::fromLatin1(kApplicationName),
                                         QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    singleUse_ = automated;
    return true;
}

// Ends the service: the names first, then the paths, then the tables. It can be called again,
// since served_ is false after the first time.
void AutomationModule::DisconnectAll()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (served_) {
        bus.interface()->unregisterService(QString::fromLatin1(kRunningObjectName));
        // The name may already have been given up by CreateInstance, which is what released_
        // records.
        if (singleUse_ && !released_)
            bus.interface()->unregisterService(QString::fromLatin1(kApplicationName));
        bus.unregisterObject(QString::fromLatin1(kModelRoot), QDBusConnection::UnregisterTree);
    }
    served_ = false;
    // Marked as read so that a late call does not fill the emptied object table with libraries
    // again.
    librariesRead_ = true;
    objects_.clear();
    // The holds are dropped without Unlock, so clearing them does not start the closing timer.
    holds_.clear();
    chipPaths_.clear();
}

// Libraries are read on the first call answered, not at start-up. The flag is set before the
// reading so that a nested call does not read them a second time.
void AutomationModule::ReadLibraries()
{
    if (librariesRead_)
        return;
    librariesRead_ = true;
    libraries_.Read(objects_);
}

// Every Unlock must match one earlier Lock: the timer starts when the count reaches exactly zero,
// and a surplus call would take it below.
void AutomationModule::Unlock()
{
    if (--lockCount_ == 0)
        quiet_->start();
}

void AutomationModule::SetShown(bool shown)
{
    // A minimized window still shows: only a real hide gives up the lock.
    if (CMainFrame* fr = frame())
        shown = fr->isVisible();
    // The visible window counts as one lock, and externalLock_ remembers whether it is held. Show,
    // show, hide therefore gives one Lock and one Unlock, not two and one.
    if (shown == externalLock_)
        return;
    externalLock_ = shown;
    if (shown)
        Lock();
    else
        Unlock();
}

// ---- paths and holds

void AutomationModule::AddFixed(Kind k, const char* sub)
{
    objects_[QString::fromLatin1(kModelRoot) + QString::fromLatin1(sub)] = Object{k};
}

// Searches in path order and returns the first object of the kind. "/" stands for "no object"
// throughout the module, and Hand takes no hold on it.
QString AutomationModule::PathOf(Kind k) const
{
    for (const auto& [path, o] : objects_) {
        ++visited_;
        if (o.kind == k)
            return path;
    }
    return QStringLiteral("/");
}

// The pointer serves as a key and is not followed, so a chip unknown to the table simply gives
// "/".
QString AutomationModule::PathOfChip(const chip* c) const
{
    const auto it = chipPaths_.find(c);
    return it == chipPaths_.end() ? QStringLiteral("/") : it->second;
}

// Chips are matched by name here: if two share one, the earlier in the list is returned. A chip
// whose name is not in the list falls back to its own path.
QString AutomationModule::ChipByName(const chip* c) const
{
    for (chip* x : Singleton<ChipManager>::Instance()->GetChips())
        if (x->GetChipName() == c->GetChipName())
            return PathOfChip(x);
    return PathOfChip(c);
}

// Every object given to a client passes through here, which is where its hold begins. A caller has
// at most one hold per path: if one client gets a chip twice and another gets it once, the lock
// count rises by two, and a single Release from the first client ends its hold.
QDBusObjectPath AutomationModule::Hand(const QString& path)
{
    // The insertion stands last in the condition, so no empty entry is made in holds_ for an
    // unknown path or a call without a caller.
    if (path != QLatin1String("/") && !caller_.isEmpty() && objects_.count(path) &&
        holds_[path].insert(caller_).second) {
        Lock();
        watcher_->addWatchedService(caller_);
    }
    return QDBusObjectPath(path);
}

void AutomationModule::DropTree(const QString& path)
{
    if (auto it = objects_.find(path); it != objects_.end()) {
        ++visited_;
        // Holds are returned before the object is erased, so clients that still had it no longer
        // count towards the locks.
        releaseAll(path);
        objects_.erase(it);
    }
    // The paths below it lie together in the map, from the first that begins with path + '/'.
    const QString below = path + QLatin1Char('/');
    // The slash in the prefix keeps siblings apart: dropping ".../1" removes ".../1/x" but not
    // ".../10". releaseAll gets the key by reference, so it has to run before the erase.
    for (auto it = objects_.lower_bound(below); it != objects_.end() && it->first.startsWith(below);) {
        ++visited_;
        releaseAll(it->first);
        it = objects_.erase(it);
    }
}

// The number goes up with each enumerator, so a path is not reused while the module lives. The
// object starts without holds; Hand adds one when the path is given out.
QString AutomationModule::NewEnum(std::vector<QString> items, size_t position)
{
    const QString path = QStringLiteral("%1/Enum/%2").arg(kModelRoot).arg(nextEnum_++);
    Object o{Kind::Enum};
    o.items = std::move(items);
    o.position = position;
    objects_[path] = o;
    return path;
}

// Does nothing if the caller has no hold on the path, so a repeated Release cannot lower the lock
// count twice.
void AutomationModule::release(const QString& path, const QString& caller)
{
    auto it = holds_.find(path);
    if (it != holds_.end() && it->second.erase(caller)) {
        if (it->second.empty()) {
            holds_.erase(it);
            // An orphan is an object kept just for its holders, so it goes with the last one.
            // Other objects stay in the table without any hold.
            auto o = objects_.find(path);
            if (o != objects_.end() && o->second.orphan)
                objects_.erase(o);
        }
        Unlock();
    }
}

void AutomationModule::releaseAll(const QString& path)
{
    auto it = holds_.find(path);
    if (it == holds_.end())
        return;
    // The number of callers is read before the entry is erased, and each of them accounts for one
    // Unlock.
    const size_t n = it->second.size();
    holds_.erase(it);
    for (size_t i = 0; i < n; ++i)
        Unlock();
}

// Gives back all that a vanished client held, as if it had called Release on each path.
void AutomationModule::callerGone(const QString& name)
{
    watcher_->removeWatchedService(name);
    // The paths are collected first because release erases entries of holds_, which would break a
    // loop running over that map.
    std::vector<QString> paths;
    for (const auto& [path, callers] : holds_)
        if (callers.count(name))
            paths.push_back(path);
    for (const QString& p : paths)
        release(p, name);
    // A second pass removes enumerators and orphans that nobody holds, including enumerators that
    // were created but not handed to anyone.
    for (auto it = objects_.begin(); it != objects_.end(); ++visited_)
        it = ((it->second.kind == Kind::Enum || it->second.orphan) && !holds_.count(it->first)) ? objects_.erase(it)
                                                                                                : ++it;
}

// ---- other objects named in arguments

bool AutomationModule::isSelf(const QString& service) const
{
    // An empty service name means this program. Unique names start with a colon and are compared
    // directly; for a well-known name the bus is asked who owns it.
    if (service.isEmpty())
        return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    if (service == bus.baseService())
        return true;
    if (!service.startsWith(QLatin1Char(':')) && bus.interface())
        return bus.interface()->serviceOwner(service).value() == bus.baseService();
    return false;
}

// Tells whether an object named by a client offers an interface. Own objects are looked up in the
// table without a message; for others the peer is asked to describe itself. An IOCell also passes
// as an ICam.
bool AutomationModule::PeerHas(const QString& service, const QString& path, const char* iface)
{
    if (isSelf(service)) {
        auto it = objects_.find(path);
        if (it == objects_.end())
            return false;
        const Kind k = it->second.kind;
        return qstrcmp(interfaceOf(k), iface) == 0 || (k == Kind::IOCell && qstrcmp(iface, "ICam") == 0);
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    // The question must not start a program that is not running. The call blocks for up to five
    // seconds, and an error or a timeout counts as "no".
    call.setAutoStartService(false);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // The closing quote belongs to the search text, so that asking for ICam does not match a
    // longer name that begins the same way.
    return reply.arguments()[0].toString().contains(
        QStringLiteral("<interface name=\"%1%2\"").arg(kPrefix, QLatin1String(iface)));
}

bool AutomationModule::PeerGet(const QString& service, const QString& path, const char* iface, const char* name,
                               QVariant& out)
{
    if (isSelf(service)) {
        auto it = objects_.find(path);
        if (it == objects_.end())
            return false;
        // With an empty caller Hand records no hold, so an object merely looked at while checking
        // an argument is not counted as given to the client. The real caller is put back
        // afterwards for the rest of the call.
        const QString caller = caller_;
        caller_.clear(); // looked at on the way: no holds
        Failure f;
        const bool ok = Of(it->second.kind).Get(it->second, QLatin1String(name), out, f);
        caller_ = caller;
        // Object paths are turned into plain strings, here and in the remote case below, so the
        // calling code gets the same form from either source.
        if (ok && out.userType() == qMetaTypeId<QDBusObjectPath>())
            out = qvariant_cast<QDBusObjectPath>(out).path();
        return ok;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, kProps, QStringLiteral("Get"));
    call << kPrefix + QLatin1String(iface) << QString::fromLatin1(name);
    call.setAutoStartService(false);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    out = qvariant_cast<QDBusVariant>(reply.arguments()[0]).variant();
    if (out.userType() == qMetaTypeId<QDBusObjectPath>())
        out = qvariant_cast<QDBusObjectPath>(out).path();
    return true;
}

// ---- answers

bool AutomationModule::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    // Returning false tells Qt that the message was not handled. Each method call gets exactly one
    // reply, an error included.
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    connection.send(Answer(message));
    return true;
}

QString AutomationModule::introspection(const QString& path) const
{
    using namespace vemo::introspection;
    const bool root = path == QLatin1String(kModelRoot);
    const auto it = objects_.find(path);
    std::set<QString> below;
    // For "/" the prefix is "/" and not "//", otherwise nothing would be found below it.
    const QString prefix = (path == QLatin1String("/") ? QString() : path) + QLatin1Char('/');
    // Takes the first path element after the prefix, and the set removes repeats: below
    // ".../Application", both "Workspace/Chips" and "Workspace/Cams" yield one child, "Workspace".
    for (auto o = objects_.lower_bound(prefix); o != objects_.end() && o->first.startsWith(prefix); ++o)
        below.insert(o->first.mid(prefix.size()).section(QLatin1Char('/'), 0, 0));
    // A path without an object but with objects below it, such as the parent of the enumerators,
    // is still described so that a browser can walk through it. An empty result means that there
    // is nothing at or below the path.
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

QDBusMessage AutomationModule::answerProperties(const QDBusMessage& message, Object& o)
{
    const QVariantList args = message.arguments();
    const QString member = message.member();
    // The interface and property names have to arrive as strings; with other types the call is
    // answered as an unknown method.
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
    // An empty interface name is allowed and means any interface of the object.
    if (!iface.isEmpty() && !mine.contains(iface))
        return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                                        QStringLiteral("No interface %1 at %2").arg(iface, message.path()));
    ModelObject& kind = Of(o.kind);
    Failure f;
    if (isAll) {
        QVariantMap values;
        // A property that is write-only or fails to read is left out, and the call as a whole
        // still succeeds. One unreadable value therefore does not hide the others.
        for (const QString& i : iface.isEmpty() ? mine : QStringList{iface}) {
            const auto p = declarations().properties.find(i);
            if (p == declarations().properties.end())
                continue;
            for (const auto& [name, access] : p->second) {
                QVariant v;
                if (access.read && kind.Get(o, name, v, f))
                    values.insert(name, v);
            }
        }
        return message.createReply(QVariant::fromValue(values));
    }
    const QString name = args[1].toString();
    const PropertyAccess* access = nullptr;
    // The first of the interfaces that declares the name decides the type and the access rights.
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
        if (!kind.Get(o, name, out, f))
            return message.createErrorReply(f.name, f.text);
        return message.createReply(QVariant::fromValue(QDBusVariant(out)));
    }
    // Access is tested before the value is converted, so a wrong value for a read-only property is
    // reported as read-only and not as a type mismatch.
    if (!access->write)
        return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"),
                                        QStringLiteral("No writable property %1").arg(name));
    // The value reaches the object as the property's type, converted as the standard conversion does.
    bool byRef = false;
    QVariant value;
    if (!toPropertyType(unwrap(args[2], byRef), access->type, value))
        return message.createErrorReply(kTypeMismatch, QStringLiteral("Type Mismatch"));
    if (!kind.Put(o, name, value, f))
        return message.createErrorReply(f.name, f.text);
    return message.createReply();
}

// The root answers one method, CreateInstance without arguments, and hands out the application
// object. Everything else, property calls included, is an unknown method here.
QDBusMessage AutomationModule::answerRoot(const QDBusMessage& message)
{
    const QString iface = message.interface();
    if (message.member() == QLatin1String("CreateInstance") && message.signature().isEmpty() &&
        (iface.isEmpty() || iface == kPrefix + QLatin1String("ClassFactory"))) {
        // The hold is taken before the name is given up and the reply built, so the program is
        // already locked for this client when it learns the path.
        const QDBusObjectPath app = Hand(PathOf(Kind::Application));
        // Single use: the name goes before the answer does, so a client that activates the service
        // once it has its answer always starts a program of its own.
        if (singleUse_ && !released_) {
            released_ = true;
            QDBusConnection::sessionBus().interface()->unregisterService(QString::fromLatin1(kApplicationName));
        }
        return message.createReply(QVariant::fromValue(app));
    }
    return message.createErrorReply(kUnknownMethod, QStringLiteral("No method %1").arg(message.member()));
}

QDBusMessage AutomationModule::Answer(const QDBusMessage& message)
{
    // Comes before any lookup, so library objects exist for the first call as well.
    ReadLibraries();
    const QString path = message.path();
    const QString iface = message.interface();
    const QString member = message.member();
    // Introspection is answered before caller_ is set, as it gives out no objects. An unknown path
    // yields no text and goes on to the unknown-object error below.
    if (member == QLatin1String("Introspect") &&
        (iface.isEmpty() || iface == QLatin1String("org.freedesktop.DBus.Introspectable"))) {
        const QString xml = introspection(path);
        if (!xml.isEmpty())
            return message.createReply(xml);
    }
    // Remembered for the length of the call: Hand records its holds under this name.
    caller_ = message.service();
    if (path == QLatin1String(kModelRoot))
        return answerRoot(message);
    auto it = objects_.find(path);
    if (it == objects_.end())
        return message.createErrorReply(kUnknownObject, QStringLiteral("No object at %1").arg(path));
    if (member == QLatin1String("Release") && message.signature().isEmpty() &&
        (iface.isEmpty() || iface == QLatin1String("QuorlexDesigner2.Object"))) {
        release(path, caller_);
        // Looked up again because release may have erased the object, which would leave the old
        // iterator invalid. An enumerator without holders is removed here; a Release by a caller
        // without a hold still gets a normal reply.
        it = objects_.find(path);
        if (it != objects_.end() && it->second.kind == Kind::Enum && !holds_.count(path))
            objects_.erase(it);
        return message.createReply();
    }
    Object& o = it->second;
    // A refused call changes nothing, so the document is left as saved as it was, whatever its steps
    // marked before the refusal; the document's own members settle the mark themselves.
    CMainFrame* fr = o.kind == Kind::Document ? nullptr : frame();
    // Read before the call runs, because the mark is cleared afterwards just if the document was
    // saved until then. Changes the user had already made keep their mark when a call is refused.
    const bool wasSaved = fr && !fr->GetDocument().IsModified();
    const QDBusMessage reply = answerMember(message, o);
    if (wasSaved && reply.type() == QDBusMessage::ErrorMessage && fr->GetDocument().IsModified())
        fr->GetDocument().SetModifiedFlag(false);
    return reply;
}

QDBusMessage AutomationModule::answerMember(const QDBusMessage& message, Object& o)
{
    if (message.interface() == kProps)
        return answerProperties(message, o);
    QVariantList args, out;
    Failure f;
    // The arguments are converted first, so a handler does not run with a value of the wrong type.
    // Whichever of the two steps fails has filled f, which becomes the error reply.
    if (!declaredArguments(interfacesOf(o.kind), message, args, f) ||
        !Of(o.kind).Call(o, message.path(), message.member(), args, out, f))
        return message.createErrorReply(f.name, f.text);
    // Each entry of out becomes one argument of the reply; an empty list gives an empty reply.
    return message.createReply(out);
}

} // namespace vemo::automation::model
