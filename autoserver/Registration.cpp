/*
 * Writes or removes the files by which the session bus finds Quosvr: one activation file per class
 * name and one file with the introspection data. Both directions build their paths from folder and
 * the same name list, then have the bus reload. The first failed activation file ends
 * registration, while removal tries each file.
 */
#include "autoserver/Registration.h"

#include "autoserver/BusService.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include "platform/WholeFile.h"

namespace quosvr {

namespace {
const char* const kClasses[] = {kServerName, kClientName};
constexpr const char* kInterfaceFile = "KP40AutoServer.xml";

QString folder(const char* sub)
{
    return QString::fromStdString(BusDataFolder()) + '/' + QLatin1String(sub);
}

bool writeFile(const QString& path, const QByteArray& data, std::string& error)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        error = "Cannot make the folder of " + path.toStdString();
        return false;
    }
    std::string reason;
    if (vemo::SaveWholeFile(path, std::string_view(data.constData(), size_t(data.size())), reason))
        return true;
    error = "Cannot write " + path.toStdString() + ": " + reason;
    return false;
}

// A running session bus reads its service folders again, so a folder made just now counts at once.
// Without a bus there is nothing to tell.
void reloadBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The call blocks for up to 5000 ms and its reply is not examined, so a failed reload does not
    // turn a registration into a failure.
    bus.call(QDBusMessage::createMethodCall(
                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReloadConfig")),
             QDBus::Block, 5000);
}

bool removeFile(const QString& path, std::string& error)
{
    // A missing file counts as removed, so unregistering twice succeeds.
    if (!QFile::exists(path) || QFile::remove(path))
        return true;
    error = "Cannot remove " + path.toStdString();
    return false;
}
} // namespace

std::string BusDataFolder()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return (base + QStringLiteral("/dbus-1")).toStdString();
}

bool RegisterServer(const std::string& programPath, std::string& error)
{
    for (const char* name : kClasses) {
        // The quotes keep a program path with spaces together as one argument: /opt/my apps/Quosvr
        // becomes Exec="/opt/my apps/Quosvr".
        const QByteArray text = QByteArray("[D-BUS Service]\nName=") + name + "\nExec=\"" +
                                QByteArray::fromStdString(programPath) + "\"\n";
        if (!writeFile(folder("services") + '/' + QLatin1String(name) + QStringLiteral(".service"), text,
                       error))
            return false;
    }
    const bool ok =
        writeFile(folder("interfaces") + '/' + QLatin1String(kInterfaceFile), TypeLibraryXml(), error);
    // Reached even when the interface file failed, because both activation files are in place by
    // then.
    reloadBus();
    return ok;
}

bool UnregisterServer(std::string& error)
{
    bool ok = true;
    // removeFile stands before && so that it runs even when ok is already false; error keeps the
    // text of the last failure.
    for (const char* name : kClasses)
        ok = removeFile(folder("services") + '/' + QLatin1String(name) + QStringLiteral(".service"), error) &&
             ok;
    ok = removeFile(folder("interfaces") + '/' + QLatin1String(kInterfaceFile), error) && ok;
    reloadBus();
    return ok;
}

} // namespace quosvr
