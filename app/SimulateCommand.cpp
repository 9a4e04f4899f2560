#include "app/SimulateCommand.h"

#include "app/CommandIds.h"
#include "app/VEMOView.h"
#include "app/VEMOViewModel.h"
#include "foundation/VMMsgBox.h"
#include "simulation/simulator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QObject>
#include <chrono>

namespace {

// Esc requests the end of the run; painting goes on; other input waits for the end of the run.
class EscapeWatcher : public QObject
{
public:
    bool stop = false;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
                stop = true;
            return true;
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
            return true; // input during a run does not act
        default:
            return QObject::eventFilter(watched, e);
        }
    }
};

class ViewSimulation : public SimulationView
{
public:
    explicit ViewSimulation(CVEMOView& v) : view(v) {}
    void SetStatusText(const std::string& text) override
    {
        if (GrafUtil* g = view.GetGrafUtil())
            g->SetStatusBarText(text, true);
    }
    bool PollStopRequest() override
    {
        // Sockets (automation requests) are not served until the run ends.
        QApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        return watcher.stop;
    }
    void ShowScope() override { view.OnCommand(33108); }
    CVEMOView& view;
    EscapeWatcher watcher;
};

} // namespace

namespace vemo {

std::string RunSimulationCommand(CVEMOView& view)
{
    VEMOViewModel& model = view.Model();
    ViewSimulation settings(view);
    settings.simulationStartTime = model.simulationStartTime;
    settings.simulationEndTime = model.simulationEndTime;
    settings.showSimulationEquations = model.showSimulationEquations;
    settings.doNotRunCompiledSimEq = model.doNotRunCompiledSimEq;
    settings.makeSimEquations = model.IsMakingSimEquations() ? 1 : 0;
    settings.simEquationsFileName = model.GetSimEquationsFileName();
    settings.simulationOutputFileName = model.simulatorOutputFileName;
    settings.wires = model.wireList;
    settings.probeList = model.probeList;
    settings.generatorList = model.generatorList;
    view.OnCommand(kCmdEditModeReset); // back to the edit mode first
    qApp->installEventFilter(&settings.watcher);
    const auto started = std::chrono::steady_clock::now();
    std::string result;
    {
        simulator sim("sim1", view.GetGrafUtil(), &settings);
        result = sim.runSimulator(settings.wires);
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    qApp->removeEventFilter(&settings.watcher);
    if (model.showSimulationPerfStats) {
        const std::string text = simulator::BuildRunStatistics(ms, model.doNotRunCompiledSimEq != 0);
        VMMsgBox::Show(text.c_str(), &view, "Simulation Statistics", MB_ICONINFORMATION, true, "");
    }
    return result;
}

} // namespace vemo
