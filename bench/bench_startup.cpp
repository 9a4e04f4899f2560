// Start of VEMO until the first paint of a sample design, beside a bare Qt Widgets window started the
// same way: the time from the spawn to the moment the program writes in its first-paint marker
// (first_paint_ms), and the whole process to its exit (which includes the automation module's stop).
// Both also by turns, with their medians and ratio. And the repaint of a 4-chip design at zoom 1.
#include "app/MainFrame.h"
#include "app/VEMOView.h"
#include "chip/ChipManager.h"
#include "foundation/GlobalObjects.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/MessageHook.h"
#include "platform/Folders.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Runs the program to its end and reads its first-paint marker; false when it could not start, failed
// or painted nothing.
bool runProcess(const std::string& program, const std::vector<std::string>& args, const std::string& marker,
                double& firstPaintMs)
{
    std::remove(marker.c_str());
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const Clock::time_point spawned = Clock::now();
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    std::ifstream in(marker);
    long long paintedNs = 0;
    if (!(in >> paintedNs))
        return false;
    firstPaintMs = double(paintedNs - std::chrono::nanoseconds(spawned.time_since_epoch()).count()) / 1e6;
    return true;
}

void setUpEnvironment(QTemporaryDir& home)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The program keeps its registry under the configuration folder: a private one.
    setenv("XDG_CONFIG_HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("VEMO_QUIT_AFTER_FIRST_PAINT", "1", 1);
    setenv("VEMO_FIRST_PAINT_MARKER", (home.path() + "/first-paint").toLocal8Bit().constData(), 1);
}

// Real time is the process to its exit; first_paint_ms the mean spawn-to-first-paint.
void timeStart(benchmark::State& state, const std::string& program, const std::vector<std::string>& args)
{
    QTemporaryDir home;
    setUpEnvironment(home);
    const std::string marker = (home.path() + "/first-paint").toStdString();
    double total = 0.0;
    for (auto _ : state) {
        double ms = 0.0;
        if (!runProcess(program, args, marker, ms)) {
            state.SkipWithError("the program did not start, or did not paint");
            break;
        }
        total += ms;
    }
    state.counters["first_paint_ms"] = state.iterations() ? total / double(state.iterations()) : 0.0;
}

void BM_StartToFirstPaint_VEMO(benchmark::State& state)
{
    timeStart(state, std::string(VEMO_BIN_DIR) + "/VEMO",
              {"-nosplash", std::string(VEMO_DATA_DIR) + "/Circuits/TwoChips.vmo"});
}
BENCHMARK(BM_StartToFirstPaint_VEMO)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_StartToFirstPaint_BareWindow(benchmark::State& state)
{
    timeStart(state, std::string(VEMO_BENCH_DIR) + "/bench_bare_window", {});
}
BENCHMARK(BM_StartToFirstPaint_BareWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// Both programs started by turns, so that a change of the machine's speed reaches both alike: the
// median first paint of each and the ratio of the medians.
void BM_StartToFirstPaint_ByTurns(benchmark::State& state)
{
    QTemporaryDir home;
    setUpEnvironment(home);
    const std::string marker = (home.path() + "/first-paint").toStdString();
    const std::string vemo = std::string(VEMO_BIN_DIR) + "/VEMO";
    const std::vector<std::string> vemoArgs{"-nosplash", std::string(VEMO_DATA_DIR) + "/Circuits/TwoChips.vmo"};
    const std::string bare = std::string(VEMO_BENCH_DIR) + "/bench_bare_window";
    std::vector<double> vemoMs, bareMs;
    for (auto _ : state) {
        double a = 0.0, b = 0.0;
        if (!runProcess(vemo, vemoArgs, marker, a) || !runProcess(bare, {}, marker, b)) {
            state.SkipWithError("a program did not start, or did not paint");
            return;
        }
        vemoMs.push_back(a);
        bareMs.push_back(b);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n == 0 ? 0.0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0);
    };
    const double m = median(vemoMs), mb = median(bareMs);
    state.counters["vemo_median_ms"] = m;
    state.counters["bare_median_ms"] = mb;
    state.counters["ratio"] = mb > 0.0 ? m / mb : 0.0;
}
BENCHMARK(BM_StartToFirstPaint_ByTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_Repaint4Chips(benchmark::State& state)
{
    QTemporaryDir dir;
    vemo::ScopedProgramFolder program(VEMO_BIN_DIR);
    vemo::setFolderOverride(vemo::FolderKind::Circuits, dir.path().toStdString());
    vemo::setFolderOverride(vemo::FolderKind::Log, dir.path().toStdString());
    vemo::setRegistryFile(dir.path().toStdString() + "/registry.conf");
    vemo::setMessageHook([](vemo::MessageKind, const std::string&, const std::string&) {});
    VMMsgBox::SetAutoAnswer([](VMMsgBox&) {});
    {
        CMainFrame frame;
        frame.OnCreate();
        frame.resize(1024, 768);
        auto* view = new CVEMOView(&frame);
        frame.SetView(view);
        frame.show();
        frame.FileNew(frame.GetDocument());
        for (int i = 0; i < 3; ++i)
            view->InsertChip(i % 4, false);
        if (Singleton<ChipManager>::Instance()->GetChipCount() != 4)
            state.SkipWithError("four chips were not placed");
        // The paint path of the window: the sheet drawn through the off-screen bitmap and copied out.
        QImage target(view->viewport()->size(), QImage::Format_RGB32);
        for (auto _ : state)
            view->viewport()->render(&target);
        if (!view->HasPainted())
            state.SkipWithError("the view did not paint");
    }
    vemo::setRegistryFile("");
    vemo::clearFolderOverrides();
}
BENCHMARK(BM_Repaint4Chips)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vemo::runExitSequence();
    return 0;
}
