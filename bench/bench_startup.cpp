// Whole-process start of VEMO until the first paint of a sample design, timed from outside, beside a
// bare Qt Widgets window started the same way; and the repaint of a 4-chip design at zoom 1.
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
#include <benchmark/benchmark.h>
#include <clocale>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

// Runs the program to its end; false when it could not start or failed.
bool runProcess(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void setUpEnvironment(QTemporaryDir& home)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The program keeps its registry under the configuration folder: a private one.
    setenv("XDG_CONFIG_HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("VEMO_QUIT_AFTER_FIRST_PAINT", "1", 1);
}

void BM_StartToFirstPaint_VEMO(benchmark::State& state)
{
    QTemporaryDir home;
    setUpEnvironment(home);
    const std::string design = std::string(VEMO_DATA_DIR) + "/Circuits/TwoChips.vmo";
    for (auto _ : state)
        if (!runProcess(std::string(VEMO_BIN_DIR) + "/VEMO", {"-nosplash", design})) {
            state.SkipWithError("VEMO did not start");
            break;
        }
}
BENCHMARK(BM_StartToFirstPaint_VEMO)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_StartToFirstPaint_BareWindow(benchmark::State& state)
{
    QTemporaryDir home;
    setUpEnvironment(home);
    for (auto _ : state)
        if (!runProcess(std::string(VEMO_BENCH_DIR) + "/bench_bare_window", {})) {
            state.SkipWithError("the bare window did not start");
            break;
        }
}
BENCHMARK(BM_StartToFirstPaint_BareWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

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
