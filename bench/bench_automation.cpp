// The command processor inside the view: a batch of accepted lines from wake-up to completion, and the
// sorting of a large queue.
#include "BenchFolders.h"
#include "app/MainFrame.h"
#include "app/VEMODoc.h"
#include "app/VEMOView.h"
#include "automation/Automation.h"
#include "foundation/GlobalObjects.h"
#include "platform/Folders.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <clocale>
#include <memory>

namespace {

// Completion goes nowhere; the batch ends when it is reported.
class CountingLink : public AutoServerLink
{
public:
    // The connected flag is set by hand, as no server stands behind this link.
    CountingLink() : AutoServerLink(false, "/dev/null") { connected = true; }
    int completions = 0;

protected:
    bool call(const char* method, const QVariantList& args, QVariantList& out, const std::string&) override
    {
        // The benchmark loops wait for this count to change; other methods succeed without a
        // trace.
        if (std::string(method) == "CommandProcessed")
            ++completions;
        // Each call is answered with a single 0, so the caller finds one result to read.
        out = {0};
        return true;
    }
};

// The main window, view and processor shared by the wake-up benchmarks, with the counting link in
// place of a real one.
struct Program
{
    QTemporaryDir dir;
    std::unique_ptr<vemo::ScopedProgramFolder> folder;
    std::unique_ptr<CMainFrame> frame;
    CVEMOView* view = nullptr;
    CountingLink link;

    Program()
    {
        folder = std::make_unique<vemo::ScopedProgramFolder>(VEMO_BIN_DIR);
        // The slash is needed: useBenchFolders appends file names directly to the root, and
        // without it "VEMO.ini" would land beside the temporary folder instead of in it. The
        // folders are set before the frame is made, so its creation already sees them.
        useBenchFolders(dir.path().toStdString() + "/");
        frame = std::make_unique<CMainFrame>();
        frame->OnCreate();
        view = new CVEMOView(frame.get());
        frame->SetView(view);
        frame->show();
        frame->FileNew(frame->GetDocument());
        QApplication::processEvents();
        view->GetCommandProcessor()->SetLink(&link);
    }
};

// Built on the first call, which comes from a running benchmark, so the QApplication in main
// exists before the window does. Later calls, also from a repeated run of the same benchmark, get
// the same window.
Program& program()
{
    static Program p;
    return p;
}

void BM_AcceptedLinesWakeUpToCompletion(benchmark::State& state)
{
    Program& p = program();
    AutomatedCommandProcessor& processor = *p.view->GetCommandProcessor();
    std::vector<std::string> lines(1000, "MakeCAMa:\n");
    lines.push_back("END\n");
    for (auto _ : state) {
        // Read before the lines are queued, so a completion reported inside the wake-up call
        // itself also ends the wait below.
        const int before = p.link.completions;
        processor.AppendCommands(lines);
        processor.MainCommandProcessor();
        // The processor goes on through messages to the view, so the event loop has to turn here
        // for the batch to advance.
        while (p.link.completions == before)
            QApplication::processEvents();
    }
    // 1000 "MakeCAMa:" lines and END make 1001 items a pass.
    state.SetItemsProcessed(state.iterations() * 1001);
}
BENCHMARK(BM_AcceptedLinesWakeUpToCompletion)->Unit(benchmark::kMillisecond);

// Times the continue messages' deliveries to the view: the processor's steps, the handlers inside them.
class StepTimer : public QObject
{
public:
    qint64 stepNanoseconds = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // A message that arrives while another is being handled takes the normal way: its time
        // already lies within the outer measurement and would otherwise count twice.
        if (int(e->type()) != 1419 || inside)
            return false;
        inside = true;
        QElapsedTimer t;
        t.start();
        // A filter runs before delivery and cannot see its end, so it delivers the event itself by
        // a direct call, which does not pass through the filters again.
        watched->event(e);
        stepNanoseconds += t.nsecsElapsed();
        inside = false;
        // True stops Qt from delivering the event a second time.
        return true;
    }

private:
    bool inside = false;
};

// A design file: 4 chips of 10 CAMs each, 40 nets (the input cell and the chain), about 900 "ChangeCAM"
// lines and END.
std::vector<std::string> designFileLines()
{
    // The lines add up to 986: the clear, 4 chips, 40 CAMs, 40 nets, 900 changes and END.
    std::vector<std::string> lines{"ClearWorkspaceUnconditional\n"};
    const char* const chips[] = {"A", "B", "C", "D"};
    // The chips form a two by two grid: c = 3 gives PosX 900 and PosY 900.
    for (int c = 0; c < 4; ++c)
        lines.push_back(std::string("MakeChip ChipType KP411R06 ChipInstance ") + chips[c] + " PosX " +
                        std::to_string(100 + 800 * (c % 2)) + " PosY " + std::to_string(100 + 800 * (c / 2)) +
                        " MasterClockFreqInKhz 4000 SystemClockDivisor 1 Clock0_Divisor 4 Clock1_Divisor 8 "
                        "Clock2_Divisor 16 Clock3_Divisor 32\n");
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 10; ++k)
            lines.push_back(std::string("MakeCAM CAMType GainInv ChipInstance ") + chips[c] +
                            " CAMInstance g" + std::to_string(k) + " PosX " + std::to_string(10 + 8 * k) +
                            " PosY 50\n");
    for (int c = 0; c < 4; ++c) {
        // Per chip one net from the input cell to g0, then nine nets that each join the output of
        // g(k-1) to the input of g(k).
        lines.push_back(std::string("MakeNet\tin") + chips[c] + "\t" + chips[c] + "\tInputCell1\tOut\t" +
                        chips[c] + "\tg0\tIn\n");
        for (int k = 1; k < 10; ++k)
            lines.push_back(std::string("MakeNet\tn") + chips[c] + std::to_string(k) + "\t" + chips[c] +
                            "\tg" + std::to_string(k - 1) + "\tOut\t" + chips[c] + "\tg" + std::to_string(k) +
                            "\tIn\n");
    }
    // Neighbouring lines go to different chips, and a CAM's turn comes again after 40 lines with
    // another G. For i = 57: chip B (57 % 4 = 1), CAM g4 (14 % 10) and G 1.25 (57 % 7 = 1); for i
    // = 97 the same CAM gets G 2.5.
    for (int i = 0; i < 900; ++i)
        lines.push_back(std::string("ChangeCAM ChipInstance ") + chips[i % 4] + " CAMInstance g" +
                        std::to_string((i / 4) % 10) + " G " + std::to_string(1 + (i % 7) * 0.25) + "\n");
    lines.push_back("END\n");
    return lines;
}

// Wake-up to completion of the design file; "steps_ms" is the time inside the processor's steps (the
// wake-up call's and the continue messages': the handlers and their bookkeeping), "rest_ms" the event
// loop's trips, painting and everything else.
void BM_DesignFileWakeUpToCompletion(benchmark::State& state)
{
    Program& p = program();
    AutomatedCommandProcessor& processor = *p.view->GetCommandProcessor();
    const std::vector<std::string> lines = designFileLines();
    StepTimer timer;
    // The continue messages are addressed to the view, so the filter sits there; it comes off
    // after the loop because the view outlives this function's timer.
    p.view->installEventFilter(&timer);
    qint64 total = 0;
    for (auto _ : state) {
        const int before = p.link.completions;
        QElapsedTimer t;
        t.start();
        processor.AppendCommands(lines);
        // The wake-up call runs the first line's handler itself (the design's clear): a step too.
        QElapsedTimer wake;
        wake.start();
        processor.MainCommandProcessor();
        timer.stepNanoseconds += wake.nsecsElapsed();
        while (p.link.completions == before)
            QApplication::processEvents();
        total += t.nsecsElapsed();
    }
    p.view->removeEventFilter(&timer);
    const double n = double(state.iterations());
    state.counters["lines"] = double(lines.size());
    // Nanoseconds over the whole run become milliseconds per pass; with 5 passes and 50,000,000 ns
    // in the steps this shows 10.
    state.counters["steps_ms"] = double(timer.stepNanoseconds) / 1e6 / n;
    state.counters["rest_ms"] = double(total - timer.stepNanoseconds) / 1e6 / n;
}
// Real time is reported, since the wait for completion is part of what is measured; the pass count
// is fixed at 5.
BENCHMARK(BM_DesignFileWakeUpToCompletion)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_PreSortTenThousandLines(benchmark::State& state)
{
    const char* const kinds[] = {"MakeNet n A g1 Out A g2 In\n",
                                 "ChangeCAM ChipInstance A CAMInstance g1 G 2\n",
                                 "MakeCAM CAMType GainInv ChipInstance A\n",
                                 "MakeChip ChipType KP311R06\n",
                                 "MakeOProbe ChipInstance A\n",
                                 "END\n",
                                 "\n"};
    std::vector<std::string> lines;
    for (int i = 0; i < 10000; ++i)
        lines.push_back(kinds[i % 7]);
    // A processor of its own, without the window or the counting link: just the sorting is timed.
    AutomatedCommandProcessor processor;
    for (auto _ : state) {
        // Refilled on each pass so that the sort meets the mixed order again and not its own
        // result; the copy is part of the time.
        processor.queue = lines;
        processor.PreSortCommands();
        benchmark::DoNotOptimize(processor.queue.data());
    }
}
BENCHMARK(BM_PreSortTenThousandLines)->Unit(benchmark::kMillisecond);

void BM_ClientTextToCommandLines(benchmark::State& state)
{
    std::string text;
    // One piece is 53 characters, so 1887 of them make 100,011. The semicolon follows the newline
    // and so stands outside the // text.
    while (text.size() < 100000)
        text += "ChangeCAM ChipInstance A CAMInstance g1 G 2 // gain\n;";
    for (auto _ : state)
        benchmark::DoNotOptimize(AutoServerLink::ToCommandLines(text));
}
BENCHMARK(BM_ClientTextToCommandLines)->Unit(benchmark::kMillisecond);

// A 100 kB client text through a client link and Quosvr into the command file, the link's waits
// included; this process registers as the command server.
void BM_ClientTextIntoTheCommandFile(benchmark::State& state)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        state.SkipWithError("no session bus (run under dbus-run-session)");
        return;
    }
    QProcess quosvr;
    quosvr.start(QStringLiteral(VEMO_BIN_DIR "/Quosvr"), {});
    const QString server = QStringLiteral("KP40AutoServer.KP40Server");
    // Waits up to 200 times 10 ms, two seconds in all, for the started process to own its bus
    // name; calls made earlier could find nobody there.
    for (int i = 0; i < 200 && !bus.interface()->isServiceRegistered(server); ++i)
        QThread::msleep(10);
    auto call = [&](const QString& path, const QString& iface, const QString& method,
                    const QVariantList& args) {
        QDBusMessage m = QDBusMessage::createMethodCall(server, path, iface, method);
        m.setArguments(args);
        return bus.call(m);
    };
    // The factory answers with the object path of a new server object; the registrations and
    // completions below go to that object.
    const QString path =
        call(QStringLiteral("/KP40AutoServer/KP40Server"), QStringLiteral("KP40AutoServer.ClassFactory"),
             QStringLiteral("CreateInstance"), {})
            .arguments()
            .value(0)
            .value<QDBusObjectPath>()
            .path();
    QTemporaryDir dir;
    const QString iface = QStringLiteral("KP40AutoServer.IKP40Server");
    // The uint casts fix the D-Bus argument type as unsigned 32-bit; a plain literal would travel
    // as a signed int.
    call(path, iface, QStringLiteral("RegisterWindowHandle_ProcessID_WakeUpCommand"),
         {uint(QCoreApplication::applicationPid()), uint(1), uint(1430)});
    call(path, iface, QStringLiteral("Register_Incoming_Command_file"),
         {dir.filePath(QStringLiteral("cmd.txt")).toUtf8()});
    std::string text;
    while (text.size() < 100000)
        text += "ChangeCAM ChipInstance A CAMInstance g1 G 2;";
    {
        // The inner scope ends the client link while Quosvr is still running; the process is
        // killed only afterwards.
        AutoServerLink client(true, "/dev/null");
        for (auto _ : state) {
            if (!client.SendCommandText(text))
                state.SkipWithError("the text was refused");
            state.PauseTiming();
            // Reports the text as processed before the next one is sent, with the clock stopped so
            // that this call stays out of the result.
            call(path, iface, QStringLiteral("CommandProcessed"), {QByteArray("complete"), 4});
            state.ResumeTiming();
        }
    }
    quosvr.kill();
    quosvr.waitForFinished();
}
BENCHMARK(BM_ClientTextIntoTheCommandFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // Qt reads the platform when the QApplication is made, so this comes first. The numeric locale
    // is set after it, because on Unix the constructor adopts the user's locale, where a decimal
    // comma could change how numbers are read and written.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    vemo::automation::InstallHooks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vemo::runExitSequence();
    return 0;
}
