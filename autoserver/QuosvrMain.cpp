// Quosvr: relays command texts between client programs and a running VEMO over the session bus.
#include "autoserver/BusService.h"
#include "autoserver/Registration.h"
#include "autoserver/ServerModule.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QMetaObject>

#include <cstdio>
#include <strings.h>
#include <thread>

namespace {

enum class Switch { None, RegServer, UnregServer };

// Each "-" or "/" is followed by the whole rest of the line as a switch; the scan goes on past
// anything that is neither.
Switch findSwitch(const std::string& line)
{
    for (size_t pos = line.find_first_of("-/"); pos != std::string::npos;
         pos = line.find_first_of("-/", pos + 1)) {
        const std::string rest = line.substr(pos + 1);
        if (strcasecmp(rest.c_str(), "UnregServer") == 0)
            return Switch::UnregServer;
        if (strcasecmp(rest.c_str(), "RegServer") == 0)
            return Switch::RegServer;
    }
    return Switch::None;
}

void postQuit()
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    quosvr::InitProcessValues(QCoreApplication::applicationFilePath().toStdString());

    std::string line;
    for (int i = 1; i < argc; ++i)
        line += (i > 1 ? " " : "") + std::string(argv[i]);
    std::string error;
    switch (findSwitch(line)) {
    case Switch::UnregServer:
        if (!quosvr::UnregisterServer(error)) {
            std::fprintf(stderr, "Quosvr: %s\n", error.c_str());
            return 1;
        }
        return 0;
    case Switch::RegServer:
        if (!quosvr::RegisterServer(quosvr::Process().programPath, error)) {
            std::fprintf(stderr, "Quosvr: %s\n", error.c_str());
            return 1;
        }
        return 0;
    case Switch::None:
        break;
    }

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "Quosvr: no session bus: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    quosvr::BusService service(bus);
    if (!bus.registerVirtualObject(quosvr::kRootPath, &service, QDBusConnection::SubPath)) {
        std::fprintf(stderr, "Quosvr: cannot serve %s\n", quosvr::kRootPath);
        return 1;
    }
    // One process serves both classes; one that cannot own both names leaves them to the other.
    for (const char* name : {quosvr::kServerName, quosvr::kClientName}) {
        const auto reply = bus.interface()->registerService(QString::fromLatin1(name),
                                                            QDBusConnectionInterface::DontQueueService,
                                                            QDBusConnectionInterface::DontAllowReplacement);
        if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
            std::fprintf(stderr, "Quosvr: the name %s is taken\n", name);
            return 1;
        }
    }
    // Armed once at start, so a server that never gets an object ends too.
    quosvr::Module().StartMonitor(postQuit);
    quosvr::Module().SignalShutdown();
    app.exec();

    for (const char* name : {quosvr::kServerName, quosvr::kClientName})
        bus.interface()->unregisterService(QString::fromLatin1(name));
    std::this_thread::sleep_for(std::chrono::milliseconds(quosvr::CExeModule::kPauseMs));
    return 0;
}
