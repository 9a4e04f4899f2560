// The automation object model: every parameter of a 40-CAM design read over the session bus from a
// running VEMO (run under dbus-run-session; starts build/bin/VEMO offscreen), and the parameter
// collection's refresh of a 30-item CAM answered inside the program.
#include "automation/ObjectModel.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "foundation/GlobalObjects.h"
#include "foundation/Singleton.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <fstream>

namespace {

// Joined in front of the interface names passed to call() and get(), so "IChip" goes out as
// "QuorlexDesigner2.IChip".
const QString kPrefix = QStringLiteral("QuorlexDesigner2.");
const QString kProps = QStringLiteral("org.freedesktop.DBus.Properties");

// Wraps a value so that it travels as a D-Bus variant; passed bare, an int or a string would be
// sent under its own type instead.
QVariant variant(const QVariant& v)
{
    return QVariant::fromValue(QDBusVariant(v));
}

// A VEMO of its own, reached through the running object.
struct Vemo
{
    // Declared before process, so the directory is removed only after the process object is gone.
    QTemporaryDir home;
    QProcess process;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // owner stays empty until start() has found the running object, and the destructor reads that
    // as "there is nobody to ask to quit".
    QString owner, app;
    std::vector<QString> parameters;

    // Blocks until the reply or an error comes back. A failure is not reported separately: it
    // shows up in the returned message, which get() and first() turn into an empty value.
    QDBusMessage call(const QString& path, const QString& iface, const QString& member,
                      const QVariantList& args = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(owner, path, iface, member);
        m.setArguments(args);
        return bus.call(m);
    }
    // Reads one property through the standard Properties interface. The reply holds a variant
    // inside the message's argument, so it is unwrapped twice. A reply without arguments gives an
    // invalid QVariant, which path() turns into an empty string and toInt() into 0.
    QVariant get(const QString& path, const char* iface, const char* name)
    {
        const QDBusMessage r =
            call(path, kProps, QStringLiteral("Get"), {kPrefix + QLatin1String(iface), QLatin1String(name)});
        return r.arguments().isEmpty() ? QVariant() : qvariant_cast<QDBusVariant>(r.arguments()[0]).variant();
    }
    static QString path(const QVariant& v) { return qvariant_cast<QDBusObjectPath>(v).path(); }
    // The object path in a reply's first argument. It is empty when there is no argument or it is
    // not an object path, as with an error reply; start() uses that to see that a chip or CAM was
    // not created.
    QString first(const QDBusMessage& r)
    {
        return r.arguments().isEmpty() ? QString() : path(r.arguments()[0]);
    }

    // Launches the program, waits for its bus name, then builds the design and collects the
    // parameter paths. On failure it fills error and returns false, and the destructor still
    // cleans up whatever was started.
    bool start(std::string& error)
    {
        if (!bus.isConnected()) {
            error = "no session bus (run under dbus-run-session)";
            return false;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // HOME and XDG_CONFIG_HOME both point into the temporary directory, so settings of the
        // user running the benchmark neither influence the run nor get changed by it.
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(VEMO_BIN_DIR "/VEMO"),
                      {QStringLiteral("-nosplash"), QStringLiteral("-nocrashhandler")});
        const QString running = QStringLiteral("QuorlexDesigner2.RunningObject");
        // Polls up to 600 times at 100 ms, about a minute, and leaves early once the name appears.
        // Running out is not an error here; the empty owner below catches it.
        for (int i = 0; i < 600 && !bus.interface()->isServiceRegistered(running); ++i)
            QThread::msleep(100);
        // The unique connection name behind the well-known one. Later calls are addressed to it,
        // so they stay with this one process even if the well-known name changes hands.
        owner = bus.interface()->serviceOwner(running).value();
        if (owner.isEmpty()) {
            error = "VEMO does not serve the object model";
            return false;
        }
        app = first(call(QStringLiteral("/QuorlexDesigner2"), kPrefix + QStringLiteral("ClassFactory"),
                         QStringLiteral("CreateInstance")));
        const QString workspace = app + QStringLiteral("/Workspace");
        call(workspace, kPrefix + QStringLiteral("IWorkspace"), QStringLiteral("Clear"));
        const QString chips = path(get(workspace, "IWorkspace", "Chips"));
        // An empty list inside a variant, given for the last four arguments of both Add calls
        // below.
        const QVariant none = variant(QVariant::fromValue(QVariantList()));
        // 40 CAMs: each chip takes GainInv stages until it is full.
        std::vector<QString> cams;
        // A new chip is begun only when the previous one has refused a CAM. If a chip took 8, for
        // example, five chips would do. The bound of 40 chips is enough as long as each takes at
        // least one, and it ends the loop if none does.
        for (int c = 0; c < 40 && cams.size() < 40; ++c) {
            const QString chip = first(call(chips, kPrefix + QStringLiteral("IChips"), QStringLiteral("Add"),
                                            {0, none, none, none, none}));
            if (chip.isEmpty())
                break;
            const QString collection = path(get(chip, "IChip", "Cams"));
            while (cams.size() < 40) {
                const QString cam =
                    first(call(collection, kPrefix + QStringLiteral("ICams"), QStringLiteral("Add"),
                               {variant(QStringLiteral("KPx10 Standard\\GainInv")), none, none, none, none}));
                // An empty path means the chip did not take another stage, so the outer loop moves
                // on to a new chip.
                if (cam.isEmpty())
                    break;
                cams.push_back(cam);
            }
        }
        // Walks each CAM's collection by index from 0 to Count - 1 and keeps only the object
        // paths, so the benchmarks time the property reads and not the lookups. A Count that
        // cannot be read becomes 0 and adds nothing.
        for (const QString& cam : cams) {
            const QString params = path(get(cam, "ICam", "Parameters"));
            const int n = get(params, "ICamParameters", "Count").toInt();
            for (int i = 0; i < n; ++i)
                parameters.push_back(first(call(params, kPrefix + QStringLiteral("ICamParameters"),
                                                QStringLiteral("Item"), {variant(i)})));
        }
        if (cams.size() < 40) {
            error = "only " + std::to_string(cams.size()) + " CAMs were placed";
            return false;
        }
        return true;
    }
    // Asks the program to quit and allows it 20 seconds, then kills it. The second wait reaps the
    // killed process before the QProcess member is destroyed.
    ~Vemo()
    {
        if (!owner.isEmpty())
            call(app, kPrefix + QStringLiteral("IApplication"), QStringLiteral("Quit"), {0});
        if (!process.waitForFinished(20000)) {
            process.kill();
            process.waitForFinished();
        }
    }
};

// One blocking call per parameter, so each read pays a full round trip before the next starts. The
// library may call this function several times while it settles on an iteration count; each call
// starts its own VEMO, outside the timed loop.
void BM_ParameterReadsOverTheBus(benchmark::State& state)
{
    Vemo vemo;
    std::string error;
    if (!vemo.start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Used only for its argument list, which is the same for every parameter; the messages sent
    // are built per path inside the loop.
    QDBusMessage read = QDBusMessage::createMethodCall(vemo.owner, QString(), kProps, QStringLiteral("Get"));
    read.setArguments({kPrefix + QStringLiteral("ICamParameter"), QStringLiteral("Value")});
    for (auto _ : state) {
        for (const QString& p : vemo.parameters) {
            QDBusMessage m = QDBusMessage::createMethodCall(vemo.owner, p, kProps, QStringLiteral("Get"));
            m.setArguments(read.arguments());
            const QDBusMessage r = vemo.bus.call(m);
            if (r.type() != QDBusMessage::ReplyMessage) {
                state.SkipWithError(r.errorMessage().toStdString().c_str());
                return;
            }
        }
    }
    state.counters["parameters"] = double(vemo.parameters.size());
    // The counter is given per iteration and the library multiplies it by the iteration count.
    // With 200 parameters, 10 iterations in 2 seconds would show 1000 reads per second.
    state.counters["reads_per_second"] =
        benchmark::Counter(double(vemo.parameters.size()), benchmark::Counter::kIsIterationInvariantRate);
}

// The floor under the reads above: a call the bus daemon answers itself, from the same kind of client.
void BM_BusDaemonRoundTrip(benchmark::State& state)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        state.SkipWithError("no session bus (run under dbus-run-session)");
        return;
    }
    const QDBusMessage m = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
    for (auto _ : state)
        benchmark::DoNotOptimize(bus.call(m));
}

// The same reads sent together, each reply awaited after all are out: what a client that reads a whole
// design does.
void BM_ParameterReadsOverTheBusPipelined(benchmark::State& state)
{
    Vemo vemo;
    std::string error;
    if (!vemo.start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const QVariantList args{kPrefix + QStringLiteral("ICamParameter"), QStringLiteral("Value")};
    std::vector<QDBusPendingCall> pending;
    for (auto _ : state) {
        pending.clear();
        for (const QString& p : vemo.parameters) {
            QDBusMessage m = QDBusMessage::createMethodCall(vemo.owner, p, kProps, QStringLiteral("Get"));
            m.setArguments(args);
            pending.push_back(vemo.bus.asyncCall(m));
        }
        // Waits in sending order. A reply that has already arrived returns at once, so the loop
        // lasts about as long as the slowest reply.
        for (QDBusPendingCall& c : pending) {
            c.waitForFinished();
            if (c.isError()) {
                state.SkipWithError(c.error().message().toStdString().c_str());
                return;
            }
        }
    }
    state.counters["parameters"] = double(vemo.parameters.size());
    state.counters["reads_per_second"] =
        benchmark::Counter(double(vemo.parameters.size()), benchmark::Counter::kIsIterationInvariantRate);
}

// A definition with 30 VALUE: items in one dialog item list.
std::string thirtyItemCam()
{
    std::string t =
        "VMVERSION: 2.2.0\nMODULE:\nMODULE_NAME: Thirty\nMODULE_ID: Thirty\nMODULE_VERSION: 1.0.0\n"
        "CHIPVERSION: KP310R06 KP410R06\nSIMSTEP: MINSTEP:\nCIRCUIT:\nNETLIST: \"main\"\nCLOCKA:\n"
        "INPUT: In 1 0 left 0 10\nOUTPUT: Out 0 1 right 50 10\nSUBNET:\nopamp OA Out N1 clockA\n"
        "cap C1 N1 In\nENDSUBNET:\nENDNETLIST:\nENDCIRCUIT:\nDIALOGITEMS:\nDIALOGITEMLIST: \"default\"\n";
    for (int i = 0; i < 30; ++i)
        t += "VALUE: \"v" + std::to_string(i) + "\" \"Value\" 1.5 \"0 to 10\"\n";
    return t + "ENDDIALOGITEMLIST:\nENDDIALOGITEMS:\nENDMODULE:\n";
}

// Calls the model's message handler directly, so neither the bus nor a second process is in the
// measured time.
void BM_ParameterRefreshInProcess(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("Thirty.cam")).toStdString();
    // The temporary stream is closed at the end of this statement, so the whole text is on disk
    // before the CAM reads it.
    std::ofstream(file) << thirtyItemCam();
    vemo::automation::StartObjectModel();
    auto* cam = new CAMg("Thirty");
    if (cam->readloadDatafromFile(file) != 0) {
        state.SkipWithError(cam->GetErrorText().c_str());
        // The manager does not know the CAM yet, so it is deleted directly; after AddCAM it is
        // taken away through DeleteCAM instead.
        delete cam;
        vemo::automation::StopObjectModel();
        return;
    }
    Singleton<CAMManager>::Instance()->AddCAM(cam);
    // The model's first CAM; Count refreshes the collection.
    QDBusMessage count = QDBusMessage::createMethodCall(
        QString(), QStringLiteral("/QuorlexDesigner2/Cam/1/Parameters"), kProps, QStringLiteral("Get"));
    count.setArguments({kPrefix + QStringLiteral("ICamParameters"), QStringLiteral("Count")});
    const QDBusMessage first = vemo::automation::AnswerModelCall(count);
    const int items =
        first.arguments().isEmpty() ? 0 : qvariant_cast<QDBusVariant>(first.arguments()[0]).variant().toInt();
    // An error reply counts as 0 items and fails here too. The function does not return: once the
    // state is marked as skipped the timed loop does not run, and control goes on to the clean-up
    // below.
    if (items != 30)
        state.SkipWithError(("the CAM has " + std::to_string(items) + " parameters").c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(vemo::automation::AnswerModelCall(count));
    Singleton<CAMManager>::Instance()->DeleteCAM(cam);
    vemo::automation::StopObjectModel();
}

} // namespace

BENCHMARK(BM_ParameterReadsOverTheBus)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BusDaemonRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ParameterReadsOverTheBusPipelined)->Unit(benchmark::kMillisecond)->UseRealTime();
// Measured in CPU time, since the work is done in this process; the bus benchmarks use real time
// because they mostly wait for another process.
BENCHMARK(BM_ParameterRefreshInProcess)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vemo::runExitSequence();
    return 0;
}
