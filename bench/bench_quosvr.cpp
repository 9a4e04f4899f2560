// Quosvr seen by a QtDBus client: status polls, and a 1 MB response through the relay.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace {

const QString kServer = QStringLiteral("KP40AutoServer.KP40Server");
const QString kClient = QStringLiteral("KP40AutoServer.KP40Client");

// Owns the Quosvr process and plays both of its sides: server() and client() send to the two bus
// names, each through the instance that start() created.
struct Relay
{
    QTemporaryDir dir;
    QProcess quosvr;
    QDBusConnection bus = QDBusConnection::sessionBus();
    QString serverPath, clientPath;

    QDBusMessage call(const QString& name, const QString& path, const QString& iface, const QString& method,
                      const QVariantList& args = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(name, path, iface, method);
        m.setArguments(args);
        return bus.call(m);
    }
    QDBusMessage server(const QString& method, const QVariantList& args = {})
    {
        return call(kServer, serverPath, QStringLiteral("KP40AutoServer.IKP40Server"), method, args);
    }
    QDBusMessage client(const QString& method, const QVariantList& args = {})
    {
        return call(kClient, clientPath, QStringLiteral("KP40AutoServer.IKP40Client"), method, args);
    }
    // Asks the class factory at /KP40AutoServer/<cls> for an instance and returns its object path.
    // A missing argument or an error reply gives an empty path, which start() takes as failure.
    QString create(const QString& name, const QString& cls)
    {
        const QDBusMessage r =
            call(name, QStringLiteral("/KP40AutoServer/") + cls,
                 QStringLiteral("KP40AutoServer.ClassFactory"), QStringLiteral("CreateInstance"));
        return r.arguments().value(0).value<QDBusObjectPath>().path();
    }

    // The two instances must exist before the registrations at the end, since server() sends to
    // serverPath.
    bool start(std::string& error)
    {
        if (!bus.isConnected()) {
            error = "no session bus (run under dbus-run-session)";
            return false;
        }
        quosvr.start(QStringLiteral(VEMO_BIN_DIR "/Quosvr"), {});
        // Waits at most 200 times 10 ms, about two seconds, for the client name. A timeout is
        // noticed below, when create() returns empty paths.
        for (int i = 0; i < 200 && !bus.interface()->isServiceRegistered(kClient); ++i)
            QThread::msleep(10);
        serverPath = create(kServer, QStringLiteral("KP40Server"));
        clientPath = create(kClient, QStringLiteral("KP40Client"));
        if (serverPath.isEmpty() || clientPath.isEmpty()) {
            error = "Quosvr does not serve";
            return false;
        }
        server(QStringLiteral("RegisterWindowHandle_ProcessID_WakeUpCommand"),
               {uint(QCoreApplication::applicationPid()), uint(1), uint(1430)});
        // The path is passed as bytes, which QtDBus sends as a byte array and not as a string.
        server(QStringLiteral("Register_Incoming_Command_file"),
               {dir.filePath(QStringLiteral("cmd.txt")).toUtf8()});
        return true;
    }
    ~Relay()
    {
        quosvr.kill();
        quosvr.waitForFinished();
    }
};

// Starts Quosvr on first use and hands the same instance to both benchmarks, so its start-up stays
// out of their timed loops. After a failed start the pointer is null again, so the next caller
// tries anew. main() deletes the instance.
Relay* relay()
{
    static Relay* r = nullptr;
    static std::string error;
    if (!r) {
        r = new Relay;
        if (!r->start(error)) {
            delete r;
            r = nullptr;
        }
    }
    return r;
}

// One blocking call per iteration. The item count equals the iterations, so the items-per-second
// figure reads as polls per second.
void BM_StatusPoll(benchmark::State& state)
{
    Relay* r = relay();
    if (!r) {
        state.SkipWithError("Quosvr is not reachable on the session bus");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(
            r->client(QStringLiteral("GetKP40ConnectionStatus")).arguments().value(0).toInt());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StatusPoll)->UseRealTime();

// Each iteration is a complete exchange: the client sends a command, the server side answers in
// pieces and closes the response, and the client then drains it block by block.
void BM_MegabyteResponse(benchmark::State& state)
{
    Relay* r = relay();
    if (!r) {
        state.SkipWithError("Quosvr is not reachable on the session bus");
        return;
    }
    const QByteArray piece(2500, 'r');
    // Integer division gives 419 pieces, so 1,047,500 bytes, slightly under a full megabyte.
    const int pieces = (1 << 20) / 2500;
    for (auto _ : state) {
        r->client(QStringLiteral("SendMessageToServerNoWait"), {QByteArray("CAMQueryParameters\n")});
        for (int i = 0; i < pieces; ++i)
            r->server(QStringLiteral("SendPartialServerResponse"), {piece, 0});
        r->server(QStringLiteral("SendFinalServerResponseBuffer"), {QByteArray("end\n"), 0});
        r->server(QStringLiteral("CommandProcessed"), {QByteArray(), 0});
        qint64 total = 0;
        for (;;) {
            // The second reply argument is the size of the block. If it is missing, as in an error
            // reply, it reads as 0, so a failed call ends the loop and shows up in the total.
            const int n = r->client(QStringLiteral("getResponseBlock")).arguments().value(1).toInt();
            if (n <= 0)
                break;
            total += n;
        }
        // The expected total is 419 * 2500 + 3 = 1,047,503. The 3 stands for the final "end\n"
        // buffer, which is four bytes when sent.
        if (total != qint64(pieces) * 2500 + 3)
            state.SkipWithError("the response came back short");
    }
}
BENCHMARK(BM_MegabyteResponse)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Done while the QCoreApplication still exists, because the destructor kills the process and
    // waits for it to finish.
    delete relay();
    return 0;
}
