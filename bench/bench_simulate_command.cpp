// The sample designs simulated as the user runs them: the view's Begin Simulation command in an
// offscreen main window, beside the headless run of the same design (the simulator with a plain
// settings object: no stop checks, no status text), each with compiled equations and interpreted.
// ms_per_simulated_ms is the wall time of the run over the simulated time.
#include "app/MainFrame.h"
#include "app/VEMODoc.h"
#include "app/VEMOView.h"
#include "app/VEMOViewModel.h"
#include "eqnpack/Eqnpack.h"
#include "foundation/VMMsgBox.h"
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "simulation/SimulationEquations.h"
#include "simulation/simulator.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <clocale>
#include <memory>
#include <string>

namespace {

const char* const kDesigns[] = {"InvertingGain", "BiquadLowpass", "Rectifier", "OneChip", "TwoChips"};
constexpr int kBeginSimulation = 33047;

struct Program
{
    QTemporaryDir dir;
    std::string root;
    std::unique_ptr<vemo::ScopedProgramFolder> folder;
    std::unique_ptr<CMainFrame> frame;
    CVEMOView* view = nullptr;

    Program()
    {
        root = dir.path().toStdString() + "/";
        folder = std::make_unique<vemo::ScopedProgramFolder>(VEMO_BIN_DIR);
        for (auto kind : {vemo::FolderKind::Log, vemo::FolderKind::Recovery, vemo::FolderKind::Circuits})
            vemo::setFolderOverride(kind, root);
        vemo::setFolderOverride(vemo::FolderKind::Data, std::string(VEMO_DATA_DIR) + "/VMdata");
        vemo::setFolderOverride(vemo::FolderKind::Libraries, std::string(VEMO_DATA_DIR) + "/Libraries/");
        vemo::setSettingsFileOverride(root + "VEMO.ini");
        vemo::setRegistryFile(root + "registry.conf");
        vemo::SetSimulationInterpreterFolder(VEMO_BIN_DIR);
        // The program's own equation library, as its start installs it.
        vemo::SetEquationLibrary({&chooseEquations, &ExecuteEquations, &ExecuteEquationValues, &ExecuteEquationsBound});
        VMMsgBox::SetAutoAnswer([](VMMsgBox&) {});
        frame = std::make_unique<CMainFrame>();
        frame->OnCreate();
        frame->resize(1024, 768);
        view = new CVEMOView(frame.get());
        frame->SetView(view);
        frame->show();
        frame->FileNew(frame->GetDocument());
        QApplication::processEvents();
    }
};

Program& program()
{
    static Program p;
    return p;
}

// Arguments: design, interpreted (0/1), headless (0/1); simulated milliseconds from the range.
void BM_SampleDesignRun(benchmark::State& state)
{
    Program& p = program();
    const std::string design = kDesigns[state.range(0)];
    const bool interpreted = state.range(1) != 0;
    const bool headless = state.range(2) != 0;
    const double simulatedMs = 1.0;
    VEMOViewModel& model = p.view->Model();
    const std::string path = std::string(VEMO_DATA_DIR "/Circuits/") + design + ".vmo";
    const std::string error = model.OpenDesign(path, false);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    model.simulationStartTime = 0;
    model.simulationEndTime = simulatedMs / 1000.0;
    model.doNotRunCompiledSimEq = interpreted ? 1 : 0;
    model.showSimulationPerfStats = 0;
    model.SetSimulatorOutputFileName(p.root + "run.csv");
    double total = 0;
    for (auto _ : state) {
        std::string result;
        const auto started = std::chrono::steady_clock::now();
        if (headless) {
            SimulationView run;
            run.simulationStartTime = model.simulationStartTime;
            run.simulationEndTime = model.simulationEndTime;
            run.doNotRunCompiledSimEq = model.doNotRunCompiledSimEq;
            run.simulationOutputFileName = model.simulatorOutputFileName;
            run.wires = model.wireList;
            run.probeList = model.probeList;
            run.generatorList = model.generatorList;
            simulator sim("sim", p.view->GetGrafUtil(), &run);
            result = sim.runSimulator(run.wires);
        } else if (!p.view->OnCommand(kBeginSimulation)) {
            result = "the command did not run";
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        state.SetIterationTime(seconds);
        total += seconds;
        if (!result.empty()) {
            state.SkipWithError(result.c_str());
            break;
        }
    }
    if (state.iterations())
        state.counters["ms_per_simulated_ms"] = 1000.0 * total / double(state.iterations()) / simulatedMs;
    state.SetLabel(design + (interpreted ? " interpreted" : " compiled") +
                   (headless ? " headless" : " Begin Simulation"));
}
BENCHMARK(BM_SampleDesignRun)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}, {0, 1}})
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    program().frame.reset();
    return 0;
}
