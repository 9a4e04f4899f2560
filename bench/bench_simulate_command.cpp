// The sample designs simulated as the user runs them: the view's Begin Simulation command in an
// offscreen main window, beside the headless run of the same design (the simulator with a plain
// settings object: no stop checks, no status text), each with compiled equations and interpreted.
// ms_per_simulated_ms is the wall time of the run over the simulated time.
#include "BenchMain.h"

#include "app/VEMOViewModel.h"
#include "simulation/simulator.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <clocale>
#include <memory>
#include <string>

namespace {

const char* const kDesigns[] = {"InvertingGain", "BiquadLowpass", "Rectifier", "OneChip", "TwoChips"};
constexpr int kBeginSimulation = 33047;

BenchProgram& program()
{
    static BenchProgram p(true);
    return p;
}

// Arguments: design, interpreted (0/1), headless (0/1); simulated milliseconds from the range.
void BM_SampleDesignRun(benchmark::State& state)
{
    BenchProgram& p = program();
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
    return runSimulationBenchmarks(argc, argv, &program);
}
