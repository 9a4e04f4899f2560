#pragma once
// Quosvr on the session bus: the class factories, the objects at their paths, their release when
// the creator leaves the bus, the introspection data and the messages posted to command servers.
#include <QDBusConnection>
#include <QDBusVirtualObject>

#include <map>
#include <memory>

class QDBusServiceWatcher;

namespace quosvr {

class CKP40Server;
class CKP40Client;

inline constexpr const char* kServerName = "KP40AutoServer.KP40Server";
inline constexpr const char* kClientName = "KP40AutoServer.KP40Client";
inline constexpr const char* kRootPath = "/KP40AutoServer";
inline constexpr const char* kWindowPath = "/KP40AutoServer/Window";

// The introspection data compiled into the program.
QByteArray TypeLibraryXml();

class BusService : public QDBusVirtualObject
{
    Q_OBJECT
public:
    explicit BusService(QDBusConnection connection);
    ~BusService() override;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    struct Entry
    {
        std::unique_ptr<CKP40Server> server;
        std::unique_ptr<CKP40Client> client;
        QString creator;
    };
    // The introspection data of a path: the interfaces of its object or factory, its child nodes.
    QString introspection(const QString& path, bool object) const;
    void createInstance(const QDBusMessage& message, bool server);
    void release(std::map<quint64, Entry>& objects, quint64 id, const QDBusMessage* call);
    void creatorGone(const QString& name);
    void callServer(CKP40Server& s, const QDBusMessage& message);
    void callClient(CKP40Client& c, const QDBusMessage& message);
    void reply(const QDBusMessage& call, const QVariantList& values);
    void replyError(const QDBusMessage& call, const QString& name, const QString& text);

    QDBusConnection connection_;
    QDBusServiceWatcher* watcher_;
    std::map<quint64, Entry> servers_;
    std::map<quint64, Entry> clients_;
    quint64 nextServer_ = 1;
    quint64 nextClient_ = 1;
};

} // namespace quosvr
