#include "app/SimulateCommand.h"

#include "app/CommandIds.h"
#include "app/VEMOView.h"
#include "app/VEMOViewModel.h"
#include "foundation/DesignHold.h"
#include "foundation/RtfHeader.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "platform/CoarseClock.h"
#include "simulation/simulator.h"
#include "simulation/ui/oScope.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QObject>
#include <QTimer>
#include <chrono>

namespace {

// Esc requests the end of the run; painting goes on; input to a box the run opened is its own;
// other input waits for the end of the run.
class EscapeWatcher : public QObject
{
public:
    bool stop = false;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (!vemo::IsUserInput(e) || vemo::InsideActiveModal(watched))
            return QObject::eventFilter(watched, e);
        const bool esc = (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) &&
                         static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape;
        if (esc && e->type() == QEvent::ShortcutOverride)
            e->accept(); // Esc comes as a key press, not as the shortcut of the edit-mode command
        else if (esc)
            stop = true;
        return true;
    }
};

// Pending input is looked at, and the progress text painted, at most this often (ms).
constexpr int64_t kPollInterval = 50;

class ViewSimulation : public SimulationView
{
public:
    explicit ViewSimulation(CVEMOView& v) : view(v), lastPoll(vemo::coarseMonotonicMs()) {}
    void SetStatusText(const std::string& text) override
    {
        // Written now; painted with the next look at pending events.
        if (GrafUtil* g = view.GetGrafUtil())
            g->SetStatusBarText(text, false);
    }
    bool PollStopRequest() override
    {
        // Every step asks: the coarse clock is read without the time counter.
        const int64_t now = vemo::coarseMonotonicMs();
        if (now - lastPoll < kPollInterval)
            return watcher.stop;
        lastPoll = now;
        // Sockets (automation requests) are not served until the run ends.
        QApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        return watcher.stop;
    }
    void ShowScope() override { view.OnCommand(33108); }
    CVEMOView& view;
    EscapeWatcher watcher;
    int64_t lastPoll;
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
        const std::string text = vemo::kStandardRtfHeader +
                                 simulator::BuildRunStatistics(ms, model.doNotRunCompiledSimEq != 0) +
                                 vemo::kRtfBodyClosing;
        // Sized to its text, not the box's standard size; a report longer than the screen allows opens
        // at its end, where the totals are.
        VMMsgBox::ShowFitted(text.c_str(), &view, "Simulation Statistics", MB_ICONINFORMATION, true, true);
        // Closing the box gives the activation back to the main window: once that is done, the shown
        // oscilloscope comes to the front again, as it does after a run without the box.
        oScope* scope = Singleton<oScope>::Instance();
        if (QDialog* w = scope->IsVisible() ? scope->GetWindow() : nullptr)
            QTimer::singleShot(0, w, [w] {
                w->raise();
                w->activateWindow();
            });
    }
    return result;
}

} // namespace vemo
