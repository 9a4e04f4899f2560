// One headless run of a design without an output file, timed inside the program:
//   sim_run <design file> <simulated seconds>
// prints "<wall seconds> <steps>" on one line. The run-plan benchmark starts it from two builds.
#include "BenchProgram.h"

#include "app/VEMOViewModel.h"
#include "foundation/GlobalObjects.h"
#include "simulation/simulator.h"

#include <QApplication>
#include <QFileInfo>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

int run(char** argv)
{
    int result = 0;
    // The program works in a folder of its own: a path given from the caller's folder is made whole first.
    const std::string design = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath().toStdString();
    {
        BenchProgram program(false);
        CVEMOView* view = program.view;
        VEMOViewModel& model = view->Model();
        const std::string error = model.OpenDesign(design, false);
        if (!error.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        SimulationView run;
        run.simulationStartTime = 0;
        run.simulationEndTime = std::atof(argv[2]);
        run.wires = model.wireList;
        run.probeList = model.probeList;
        run.generatorList = model.generatorList;
        simulator sim("sim", view->GetGrafUtil(), &run);
        const auto started = std::chrono::steady_clock::now();
        const std::string answer = sim.runSimulator(run.wires);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (!answer.empty()) {
            std::fprintf(stderr, "%s\n", answer.c_str());
            result = 1;
        }
        std::printf("%.6f %d\n", seconds, sim.GetFinishedSteps());
        std::fflush(stdout);
    }
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: sim_run <design file> <simulated seconds>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const int rc = run(argv);
    vemo::runExitSequence();
    return rc;
}
