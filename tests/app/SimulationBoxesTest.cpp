// Begin Simulation through the real window on a small two-stage design, with the boxes a run opens
// answered by clicking their buttons or by keys on them: an undriven input cell, a CAM whose clock
// changed (Yes goes on, No resets), and Esc pressed on the main window during a long run.
#include "WalkSupport.h"

#include "app/SelectionManager.h"
#include "simulation/SimulationEquations.h"
#include "simulation/instruments/sProbe.h"
#include "simulation/oProbe.h"
#include "simulation/ui/oScope.h"

#include <QStatusBar>

using namespace walk;

namespace {

struct BoxCase
{
    const char* name;
    bool generator;      // the input cell's pins driven
    bool clockChanged;   // the first stage's clock no longer what its chip gives
    bool longRun;        // Esc is pressed once the run shows its progress
    const char* caption; // the box the run opens
    const char* text;    // a line of its body
    const char* button;  // clicked, or focused and given the key
    int key;             // 0: clicked
    bool traced;         // the run went to its end
};

class SimulationBoxes : public RealWindowFixture
{
protected:
    Contact* contactOf(CAMg* cam, const char* name) const
    {
        Contact* c = cam ? cam->FindContactByName(name) : nullptr;
        EXPECT_NE(c, nullptr) << (cam ? cam->GetInstanceName() : "no CAM") << "/" << name;
        return c;
    }
    void connect(Contact* a, Contact* b)
    {
        view->DrawWorkspace();
        viewtest::connectContacts(a, b);
    }
    // Input cell, two inverting stages, output cell; a probe on the second stage's output.
    void build(const BoxCase& c)
    {
        chip* amp = chips().front();
        amp->systemClock = 1000.0;
        const std::string gainCam = std::string(VEMO_FIXTURES_DIR) + "/cam/simgain.cam";
        first = placeCam(amp, "Gain_1", 120, 120, gainCam);
        second = placeCam(amp, "Gain_2", 200, 120, gainCam);
        for (CAMg* g : {first, second}) {
            g->SetIntVariable("CLOCKA:", 1);
            g->SetIntVariable("clocka_systemClock_divisor", 1);
        }
        Contact* cellOut = contactOf(amp->FindCAM("InputCell1"), "Out");
        for (const char* in : {"in1", "in2"}) {
            connect(cellOut, contactOf(first, in));
            connect(contactOf(first, "out1"), contactOf(second, in));
        }
        connect(contactOf(second, "out1"), contactOf(amp->FindCAM("OutputCell1"), "In"));
        VEMOViewModel& model = view->Model();
        if (c.generator) {
            view->DrawWorkspace();
            auto* g = new sProbe(view->GetGrafUtil());
            g->GetGenerator().SetType(sigGen::kSine);
            g->GetGenerator().frequency = 1000.0;
            g->GetGenerator().amplitude = 0.5;
            ASSERT_TRUE(g->AttachToContact(contactOf(amp->FindCAM("InputCell1"), "In_pos")));
            model.AddSignalGenerator(g);
        }
        view->DrawWorkspace();
        probe = model.AttachOscilloscopeProbe(contactOf(second, "out1"));
        ASSERT_NE(probe, nullptr);
        // Clock A is taken from the chip's first clock; a stale frequency asks whether to go on.
        first->SetIntVariable("clocka_chipClock_assignment", 0);
        const double given = amp->GetSystemClockFrequency() / amp->GetClockDivisor(0) * 1000.0;
        first->SetDoubleVariable("CAMa_ClockA", c.clockChanged ? given / 2 : given);
        model.simulationStartTime = 0;
        model.simulationEndTime = c.longRun ? 0.5 : 0.0005;
        steps = int(model.simulationEndTime * 2.0 * amp->GetSystemClockFrequency() * 1000.0 + 0.5);
        view->DrawWorkspace();
    }

    CAMg* first = nullptr;
    CAMg* second = nullptr;
    oProbe* probe = nullptr;
    int steps = 0;
};

} // namespace

TEST_F(SimulationBoxes, EveryBoxOfARunIsAnsweredAndTheDesignStaysEditable)
{
    vemo::SetSimulationInterpreterFolder(VEMO_BIN_DIR);
    const BoxCase cases[] = {
        {"undriven input", false, false, false, "Simulation Error",
         "Errors have been detected that prevent the simulator from running.", "OK", 0, false},
        {"undriven input, Return", false, false, false, "Simulation Error",
         "Errors have been detected that prevent the simulator from running.", "OK", Qt::Key_Return, false},
        {"clock changed, Yes", true, true, false, "", "Do you wish to Continue?", "Yes", 0, true},
        {"clock changed, No", true, true, false, "", "Do you wish to Continue?", "No", Qt::Key_Space, false},
        {"Esc during a long run", true, false, true, "Simulation", "Simulation terminated.", "OK", 0, false},
    };
    startWindow();
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        frame->FileNew(frame->GetDocument());
        QApplication::processEvents();
        ASSERT_EQ(chips().size(), 1u);
        build(c);
        if (HasFatalFailure())
            return;
        const size_t wires = view->Model().wireList.size();
        const int cams = Singleton<CAMManager>::Instance()->GetCount();

        bool answered = false;
        answers->expect(
            c.caption, [](QWidget* w) { return qobject_cast<VMMsgBox*>(w) != nullptr; },
            [&](QWidget* w) {
                auto* box = qobject_cast<VMMsgBox*>(w);
                EXPECT_EQ(box->windowTitle().toStdString(), c.caption);
                EXPECT_TRUE(box->RichEdit()->toPlainText().contains(c.text))
                    << box->RichEdit()->toPlainText().toStdString();
                QAbstractButton* b = buttonNamed(w, c.button);
                ASSERT_NE(b, nullptr) << c.button;
                if (c.key) {
                    b->setFocus();
                    QTest::keyClick(b, Qt::Key(c.key));
                } else {
                    QTest::mouseClick(b, Qt::LeftButton);
                }
                answered = !w->isVisible();
            });
        // Esc on the main window once the run reports its progress.
        QTimer esc;
        bool pressed = false;
        if (c.longRun) {
            QObject::connect(&esc, &QTimer::timeout, [&] {
                if (pressed || !statusText().starts_with("Iteration:"))
                    return;
                EXPECT_TRUE(statusText().ends_with("(Press Esc to terminate)")) << statusText();
                pressed = true;
                QTest::keyClick(view->viewport(), Qt::Key_Escape);
            });
            esc.start(20);
        }
        view->viewport()->setFocus();
        QTest::keyClick(view->viewport(), Qt::Key_F5);
        esc.stop();
        ASSERT_TRUE(answers->settle(2000)) << "no box came: " << answers->next();
        EXPECT_TRUE(answered) << c.button << " closed the box";
        EXPECT_TRUE(answers->unexpected.empty()) << answers->unexpected.front();
        answers->unexpected.clear();
        EXPECT_EQ(pressed, c.longRun);

        const unsigned samples = Singleton<oScope>::Instance()->GetChannel(probe->GetChannel()).GetCount();
        if (c.traced)
            EXPECT_EQ(samples, unsigned(steps));
        else if (c.longRun)
            EXPECT_TRUE(samples > 0 && samples < unsigned(steps)) << samples << " of " << steps;
        else
            EXPECT_EQ(samples, 0u);
        if (!c.traced && !c.longRun) {
            // The objects are back as before the run.
            EXPECT_EQ(first->GetSimEquationVariables(), nullptr);
            EXPECT_EQ(contactOf(second, "in1")->GetSourceVariableSet(), nullptr);
        }
        // Nothing lost, and the main window takes input again: a click selects a stage.
        EXPECT_EQ(view->Model().wireList.size(), wires);
        EXPECT_EQ(Singleton<CAMManager>::Instance()->GetCount(), cams);
        view->viewport()->repaint();
        const POINT p = view->GetGrafUtil()->LogicalToDevice(second->GetLocation(), true);
        Singleton<SelectionManager>::Instance()->ClearSelection();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(p.x, p.y));
        EXPECT_TRUE(Singleton<SelectionManager>::Instance()->IsSelected(second));
    }
}
