/*
 * Publishes numbered server and client objects on D-Bus and answers every call by hand. Each
 * message enters handleMessage, which finds the object from the path, answers introspection,
 * admits only the object's creator, and passes the call to callServer or callClient. The maps
 * servers_ and clients_ own the objects: createInstance adds an entry and takes a module lock, and
 * release removes the entry and gives the lock back. A creator that leaves the bus has its objects
 * released as if it had asked for it. A release that leaves no peer in the table ends the process.
 */
#include "autoserver/BusService.h"

#include "autoserver/KP40Client.h"
#include "autoserver/KP40Server.h"
#include "autoserver/ServerModule.h"
#include "autoserver/ServerTable.h"
#include "platform/IntrospectionData.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QFile>

namespace quosvr {

namespace {
const QString kFactoryIface = QStringLiteral("KP40AutoServer.ClassFactory");
const QString kObjectIface = QStringLiteral("KP40AutoServer.Object");
const QString kServerIface = QStringLiteral("KP40AutoServer.IKP40Server");
const QString kClientIface = QStringLiteral("KP40AutoServer.IKP40Client");
const QString kIntrospectIface = QStringLiteral("org.freedesktop.DBus.Introspectable");
// Each of these paths is a factory that accepts CreateInstance and also the prefix of the objects
// it makes, as in /KP40AutoServer/KP40Server/3.
const QString kServerPath = QStringLiteral("/KP40AutoServer/KP40Server");
const QString kClientPath = QStringLiteral("/KP40AutoServer/KP40Client");

// A text parameter: the bytes up to the first zero byte.
std::string text(const QVariant& v)
{
    const QByteArray bytes = v.toByteArray();
    const qsizetype zero = bytes.indexOf('\0');
    return std::string(bytes.constData(), static_cast<size_t>(zero < 0 ? bytes.size() : zero));
}

// Keeps every byte, zero bytes included, so it is not the exact reverse of text(), which stops at
// the first zero.
QByteArray bytes(const std::string& s)
{
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// The object number at the end of path under prefix, 0 when path is no such object's.
quint64 objectNumber(const QString& path, const QString& prefix)
{
    // The added slash keeps a longer sibling name from matching. For /KP40AutoServer/KP40Server/12
    // the result is 12; a tail such as 12/x is not a number and gives 0. Since 0 means no object,
    // no object can be reached under that number.
    if (!path.startsWith(prefix + '/'))
        return 0;
    bool ok = false;
    const quint64 n = path.mid(prefix.size() + 1).toULongLong(&ok);
    return ok ? n : 0;
}
} // namespace

QByteArray TypeLibraryXml()
{
    QFile f(QStringLiteral(":/autoserver/KP40AutoServer.xml"));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The watcher is a child of this object and is deleted with it. It reports only names leaving the
// bus, which is what creatorGone needs.
BusService::BusService(QDBusConnection connection)
    : connection_(connection), watcher_(new QDBusServiceWatcher(this))
{
    watcher_->setConnection(connection_);
    watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &BusService::creatorGone);
    // The poster is shared by the whole CKP40Server class and captures this, so the destructor has
    // to clear it. Only one BusService should exist at a time: a second would replace the first
    // one's poster, and the end of either would remove it.
    CKP40Server::SetPoster([this](const std::string& busName, uint32_t window, uint32_t message,
                                  uint64_t wparam, int64_t lparam) {
        QDBusMessage post = QDBusMessage::createMethodCall(QString::fromStdString(busName), kWindowPath,
                                                           QStringLiteral("KP40AutoServer.MessageTarget"),
                                                           QStringLiteral("PostMessage"));
        // The explicit types fix the signature as uutx; a plain int would go out as i and not
        // match.
        post << QVariant::fromValue(uint(window)) << QVariant::fromValue(uint(message))
             << QVariant::fromValue(qulonglong(wparam)) << QVariant::fromValue(qlonglong(lparam));
        // A receiver that has left the bus must not be started again just to get this message.
        // NoBlock then sends without waiting, so a slow receiver cannot hold up the service, and a
        // failed delivery goes unnoticed.
        post.setAutoStartService(false);
        connection_.call(post, QDBus::NoBlock);
    });
}

BusService::~BusService()
{
    CKP40Server::SetPoster({});
}

// Adds nothing, because handleMessage answers Introspect calls itself before Qt would consult this
// function.
QString BusService::introspect(const QString&) const
{
    return {};
}

void BusService::reply(const QDBusMessage& call, const QVariantList& values)
{
    connection_.send(call.createReply(values));
}

void BusService::replyError(const QDBusMessage& call, const QString& name, const QString& message)
{
    connection_.send(call.createErrorReply(name, message));
}

// Returning true tells Qt that the call has been dealt with, so every such path must have sent a
// reply or an error first; otherwise the caller waits until its timeout. Messages that are not
// method calls are left to Qt.
bool BusService::handleMessage(const QDBusMessage& message, const QDBusConnection&)
{
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    const QString path = message.path();
    const QString iface = message.interface();
    const QString member = message.member();
    const bool isServerObject = objectNumber(path, kServerPath) != 0;
    const bool isClientObject = objectNumber(path, kClientPath) != 0;
    // For the root and factory paths this also refers to clients_, but it is used only when the
    // path names an object.
    auto& objects = isServerObject ? servers_ : clients_;
    Entry* entry = nullptr;
    if (isServerObject || isClientObject) {
        auto it = objects.find(objectNumber(path, isServerObject ? kServerPath : kClientPath));
        if (it == objects.end()) {
            replyError(message, QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                       QStringLiteral("No object at %1").arg(path));
            return true;
        }
        // Pointers into a std::map survive changes to other entries, so this one holds until
        // release erases the object.
        entry = &it->second;
    } else if (path != kRootPath && path != kServerPath && path != kClientPath) {
        replyError(message, QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                   QStringLiteral("No object at %1").arg(path));
        return true;
    }

    // Handled before the creator check, so any connection may inspect an object it cannot call.
    // D-Bus lets a caller leave out the interface, which is why an empty one is accepted here and
    // below.
    if (member == QLatin1String("Introspect") && (iface.isEmpty() || iface == kIntrospectIface)) {
        reply(message, {introspection(path, isServerObject || isClientObject)});
        return true;
    }
    // An object answers its creator alone.
    if (entry && entry->creator != message.service()) {
        replyError(message, QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                   QStringLiteral("The object at %1 belongs to another connection").arg(path));
        return true;
    }
    if (!entry) {
        // The root path has no factory, so CreateInstance there falls through to the
        // unknown-method error.
        if (path != kRootPath && member == QLatin1String("CreateInstance") &&
            (iface.isEmpty() || iface == kFactoryIface) && message.signature().isEmpty()) {
            createInstance(message, path == kServerPath);
            return true;
        }
    } else if (member == QLatin1String("Release") && (iface.isEmpty() || iface == kObjectIface) &&
               message.signature().isEmpty()) {
        // Passing the message makes release send the reply. The entry is gone afterwards and must
        // not be used again.
        release(objects, objectNumber(path, isServerObject ? kServerPath : kClientPath), &message);
        return true;
    } else if (entry->server && (iface.isEmpty() || iface == kServerIface)) {
        callServer(*entry->server, message);
        return true;
    } else if (entry->client && (iface.isEmpty() || iface == kClientIface)) {
        callClient(*entry->client, message);
        return true;
    }
    replyError(message, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
               QStringLiteral("No method %1.%2 with signature \"%3\" at %4")
                   .arg(iface, member, message.signature(), path));
    return true;
}

QString BusService::introspection(const QString& path, bool object) const
{
    using namespace vemo::introspection;
    QStringList interfaces, children;
    if (path == kRootPath) {
        children = {QStringLiteral("KP40Server"), QStringLiteral("KP40Client")};
    } else if (!object) {
        // A factory lists its live objects as child nodes, so a bus browser can walk down to them.
        interfaces = {kFactoryIface};
        for (const auto& [id, e] : path == kServerPath ? servers_ : clients_)
            children << QString::number(id);
    } else {
        interfaces = {kObjectIface, path.startsWith(kServerPath) ? kServerIface : kClientIface};
    }
    return ObjectIntrospection(TypeLibraryXml(), interfaces, {QLatin1String(kIntrospectable)}, children);
}

void BusService::createInstance(const QDBusMessage& message, bool server)
{
    Entry entry;
    // For an incoming call, service() is the sender's bus name. handleMessage compares later
    // callers with it, and creatorGone finds the objects of a departed connection by it.
    entry.creator = message.service();
    // One lock for each object, given back by the Unlock in release.
    Module().Lock();
    quint64 n;
    if (server) {
        entry.server = std::make_unique<CKP40Server>();
        // Servers and clients are counted separately, and the counters only go up, so the path of
        // a released object does not come to mean a later one.
        n = nextServer_++;
        servers_.emplace(n, std::move(entry));
    } else {
        entry.client = std::make_unique<CKP40Client>();
        n = nextClient_++;
        clients_.emplace(n, std::move(entry));
    }
    // The watch starts before the reply goes out, so it is in place by the time the creator can
    // use the object. It stays until creatorGone, even if the creator releases all its objects
    // first.
    if (!message.service().isEmpty())
        watcher_->addWatchedService(message.service());
    reply(message, {QVariant::fromValue(QDBusObjectPath(
                       QStringLiteral("%1/%2").arg(server ? kServerPath : kClientPath).arg(n)))});
}

// A null call means the creator has left: the object is cleaned up the same way, but no reply is
// sent.
void BusService::release(std::map<quint64, Entry>& objects, quint64 id, const QDBusMessage* call)
{
    auto it = objects.find(id);
    if (it == objects.end())
        return;
    // The object's own clean-up: monitor stopped, slot emptied, its log line.
    Entry gone = std::move(it->second);
    // The entry is moved out and erased first, so the map no longer lists the object while its
    // destructor runs. Both resets must precede the AllPeersGone test, which would otherwise still
    // see this object's slot in use.
    objects.erase(it);
    gone.server.reset();
    gone.client.reset();
    // Sent before the test below, because the process may not live past it.
    if (call)
        reply(*call, {});
    Module().Unlock();
    if (Table().AllPeersGone()) {
        // A round trip to the bus puts the reply on the wire before the process ends.
        if (call && connection_.interface())
            connection_.interface()->call(QStringLiteral("GetId"));
        EndProcessNow(1);
    }
}

void BusService::creatorGone(const QString& name)
{
    // The bus's word that a creator left stands for the clean-up of a dead client's references.
    for (auto* objects : {&servers_, &clients_}) {
        // The numbers are gathered first because release erases from the map, which would
        // invalidate the iterator of a running loop. Any of these releases may be the one that
        // ends the process.
        std::vector<quint64> ids;
        for (const auto& [id, e] : *objects)
            if (e.creator == name)
                ids.push_back(id);
        for (quint64 id : ids)
            release(*objects, id, nullptr);
    }
    watcher_->removeWatchedService(name);
}

// Methods are chosen by name and exact signature together. The signature match is what guarantees
// that the indexed arguments exist and have the expected types, so a new branch must compare both.
// Texts travel as byte arrays (ay), not as D-Bus strings, which would have to be valid UTF-8.
void BusService::callServer(CKP40Server& s, const QDBusMessage& m)
{
    const QString member = m.member();
    const QString sig = m.signature();
    const QVariantList a = m.arguments();
    if (member == QLatin1String("RegisterWindowHandle_ProcessID_WakeUpCommand") &&
        sig == QLatin1String("uuu")) {
        s.RegisterWindowHandle_ProcessID_WakeUpCommand(a[0].toUInt(), a[1].toUInt(), a[2].toUInt(),
                                                       m.service().toStdString());
        reply(m, {0});
    } else if (member == QLatin1String("Register_Incoming_Command_file") && sig == QLatin1String("ay")) {
        s.Register_Incoming_Command_file(text(a[0]));
        reply(m, {0});
    } else if (member == QLatin1String("RegisterServerTimeOut") && sig == QLatin1String("i")) {
        reply(m, {0});
    } else if (member == QLatin1String("CommandProcessed") && sig == QLatin1String("ayi")) {
        s.CommandProcessed();
        reply(m, {0});
    } else if (member == QLatin1String("PingFromServer") && sig == QLatin1String("i")) {
        reply(m, {0});
    } else if (member == QLatin1String("SendPartialServerResponse") && sig == QLatin1String("ayi")) {
        // The integer that follows the text is not passed on; text() finds the end by the first
        // zero byte.
        s.SendPartialServerResponse(text(a[0]));
        reply(m, {0});
    } else if (member == QLatin1String("SendFinalServerResponseBuffer") && sig == QLatin1String("ayi")) {
        s.SendFinalServerResponseBuffer(text(a[0]));
        reply(m, {0});
    } else if (member == QLatin1String("getServerversionNumber") && sig.isEmpty()) {
        reply(m, {QByteArray(kServerVersion), 1});
    } else if (member == QLatin1String("ReportCommandServerNameAndVersion") && sig == QLatin1String("ayay")) {
        s.ReportCommandServerNameAndVersion(text(a[0]), text(a[1]));
        reply(m, {0});
    } else if (member == QLatin1String("SetDebugTraceStatus") && sig == QLatin1String("n")) {
        // Signature n is a signed 16-bit integer, which QtDBus delivers as short. The reply
        // carries no values, unlike the branches that answer 0.
        s.SetDebugTraceStatus(static_cast<int16_t>(a[0].value<short>()));
        reply(m, {});
    } else {
        replyError(m, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                   QStringLiteral("No method %1 with signature \"%2\"").arg(member, sig));
    }
}

// Works like callServer, but many replies carry results. Output values come before the method's
// own result, so the order within each list is part of the protocol.
void BusService::callClient(CKP40Client& c, const QDBusMessage& m)
{
    const QString member = m.member();
    const QString sig = m.signature();
    const QVariantList a = m.arguments();
    if (member == QLatin1String("RegisterClientTimeout") && sig == QLatin1String("i")) {
        reply(m, {0});
    } else if (member == QLatin1String("PingFromClient") && sig == QLatin1String("i")) {
        reply(m, {0});
    } else if (member == QLatin1String("SendMessageToServerNoWait") && sig == QLatin1String("ay")) {
        reply(m, {c.SendMessageToServerNoWait(text(a[0]))});
    } else if (member == QLatin1String("ReportClientProcessID") && sig == QLatin1String("u")) {
        c.ReportClientProcessID(a[0].toUInt());
        reply(m, {});
    } else if (member == QLatin1String("GetKP40ConnectionStatus") && sig.isEmpty()) {
        reply(m, {c.GetKP40ConnectionStatus()});
    } else if (member == QLatin1String("getKP40CommandStatus") && sig == QLatin1String("i")) {
        reply(m, {0});
    } else if (member == QLatin1String("ResgisterResponseOutputFile") && sig == QLatin1String("ay")) {
        reply(m, {c.ResgisterResponseOutputFile(text(a[0]))});
    } else if (member == QLatin1String("GetResponseBuffer") && sig == QLatin1String("i")) {
        std::string taken;
        // The call needs its own statement: a braced list is evaluated from left to right, so
        // calling inside the reply would copy taken while it is still empty. The same holds for
        // the other getters that fill a string.
        const int result = c.GetResponseBuffer(taken);
        reply(m, {0, bytes(taken), result});
    } else if (member == QLatin1String("getResponseBlock") && sig.isEmpty()) {
        std::string data;
        const int size = c.getResponseBlock(data);
        reply(m, {bytes(data), size});
    } else if (member == QLatin1String("getServerWindowHandle") && sig.isEmpty()) {
        // The conversion to uint gives the reply the D-Bus type u, whatever integer type the
        // getter returns.
        reply(m, {QVariant::fromValue(uint(c.getServerWindowHandle()))});
    } else if (member == QLatin1String("getServerversionNumber") && sig.isEmpty()) {
        reply(m, {QByteArray(kServerVersion), 1});
    } else if (member == QLatin1String("getCommandServerName") && sig.isEmpty()) {
        std::string name;
        const int result = c.getCommandServerName(name);
        reply(m, {bytes(name), result});
    } else if (member == QLatin1String("getCommandServerVersion") && sig.isEmpty()) {
        std::string version;
        const int result = c.getCommandServerVersion(version);
        reply(m, {bytes(version), result});
    } else {
        replyError(m, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                   QStringLiteral("No method %1 with signature \"%2\"").arg(member, sig));
    }
}

} // namespace quosvr
