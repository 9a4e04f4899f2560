// Begin Simulation through the real window on a small two-stage design, with the boxes a run opens
// answered by clicking their buttons or by keys on them: an undriven input cell, a CAM whose clock
// changed (Yes goes on, No resets), and Esc pressed on the main window during a long run; the rich text
// of the reports and a statistics report longer than its box; and a low-pass whose chip clocks are
// split anew after it was set.
#include "TestFolders.h"
#include "WalkSupport.h"

#include "app/CamPlacement.h"
#include "app/ConfigDialogs.h"
#include "app/SelectionManager.h"
#include "cam/ui/CamDialog.h"
#include "chip/ChipSettingsDlg.h"
#include "eqnpack/Eqnpack.h"
#include "simulation/SimulationEquations.h"
#include "simulation/instruments/sProbe.h"
#include "simulation/oProbe.h"
#include "simulation/ui/oScope.h"

#include <QCheckBox>
#include <QHelpEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolTip>

#include <cmath>
#include <cstdio>
#include <fstream>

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
    // Input cell, two inverting stages (named with the suffix), output cell on the chip; a sine on the
    // input cell's pins with generator.
    void stages(chip* amp, bool generator, const std::string& suffix = "")
    {
        amp->systemClock = 1000.0;
        const std::string gainCam = std::string(VEMO_FIXTURES_DIR) + "/cam/simgain.cam";
        first = placeCam(amp, "Gain_1" + suffix, 120, 120, gainCam);
        second = placeCam(amp, "Gain_2" + suffix, 200, 120, gainCam);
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
        if (generator) {
            view->DrawWorkspace();
            auto* g = new sProbe(view->GetGrafUtil());
            g->GetGenerator().SetType(sigGen::kSine);
            g->GetGenerator().frequency = 1000.0;
            g->GetGenerator().amplitude = 0.5;
            ASSERT_TRUE(g->AttachToContact(contactOf(amp->FindCAM("InputCell1"), "In_pos")));
            view->Model().AddSignalGenerator(g);
        }
    }
    // The stages on the first chip; a probe on the second stage's output.
    void build(const BoxCase& c)
    {
        chip* amp = chips().front();
        stages(amp, c.generator);
        if (HasFatalFailure())
            return;
        VEMOViewModel& model = view->Model();
        view->DrawWorkspace();
        probe = model.AttachOscilloscopeProbe(contactOf(second, "out1"));
        ASSERT_NE(probe, nullptr);
        // Clock A is taken from chip clock 1, whose divisor is the stored 1; a stale frequency asks
        // whether to go on.
        first->SetIntVariable("clocka_chipClock_assignment", 1);
        ASSERT_EQ(amp->GetClockDivisor(1), 1.0);
        const double given = amp->GetSystemClockFrequency() / amp->GetClockDivisor(1) * 1000.0;
        first->SetDoubleVariable("CAMa_ClockA", c.clockChanged ? given / 2 : given);
        model.simulationStartTime = 0;
        model.simulationEndTime = c.longRun ? 0.5 : 0.0005;
        steps = int(model.simulationEndTime * 2.0 * amp->GetSystemClockFrequency() * 1000.0 + 0.5);
        view->DrawWorkspace();
    }

    // What the statistics box showed when it opened after F5 (with the statistics asked for), before
    // its OK was clicked.
    struct StatisticsBox
    {
        int cams = 0;              // lines of a CAM
        bool averageShown = false; // "Average time per simulation" inside the text area
        int scrolledTo = -1, range = -1;
        std::string text;
    };
    StatisticsBox statisticsAfterF5(int timeoutMs)
    {
        view->Model().showSimulationPerfStats = 1;
        StatisticsBox shown;
        answers->expect(
            "Simulation Statistics", [](QWidget* w) { return w->windowTitle() == "Simulation Statistics"; },
            [&](QWidget* w) {
                QTextEdit* e = qobject_cast<VMMsgBox*>(w)->RichEdit();
                shown.text = e->toPlainText().toStdString();
                shown.cams = int(e->toPlainText().count("was simulated with"));
                shown.scrolledTo = e->verticalScrollBar()->value();
                shown.range = e->verticalScrollBar()->maximum();
                const QTextCursor line = e->document()->find("Average time per simulation");
                ASSERT_FALSE(line.isNull()) << shown.text;
                shown.averageShown = e->viewport()->rect().contains(e->cursorRect(line));
                QAbstractButton* ok = buttonNamed(w, "OK");
                ASSERT_NE(ok, nullptr);
                QTest::mouseClick(ok, Qt::LeftButton);
            });
        view->viewport()->setFocus();
        QTest::keyClick(view->viewport(), Qt::Key_F5);
        EXPECT_TRUE(answers->settle(timeoutMs)) << "no statistics came";
        EXPECT_TRUE(answers->unexpected.empty()) << answers->unexpected.front();
        return shown;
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

// A design saved by the last release, its run set to "Run Only Interpreted" in Setup Simulation by a click
// on the box: F5 asks whether to go on, naming its biquad and cells, whose earlier equations answer with
// five decimals; Yes runs it.
TEST_F(SimulationBoxes, AnInterpretedRunNamesTheCamsWithEarlierEquations)
{
    vemo::SetSimulationInterpreterFolder(VEMO_BIN_DIR);
    vemo::setFolderOverride(vemo::FolderKind::Libraries, std::string(VEMO_DATA_DIR) + "/Libraries");
    startWindow();
    VEMOViewModel& model = view->Model();
    const std::string design = root + "program/Circuits/earlier.vmo";
    vemo::test::writeFileBytes(design,
                               vemo::test::readFileBytes(std::string(VEMO_FIXTURES_DIR) +
                                                         "/designs/BiquadLowpassFilterbiquad110.vmo"));
    ASSERT_EQ(model.OpenDesign(design, false), "");
    model.simulationEndTime = 0.0002;
    CAMg* biquad = nullptr;
    for (auto it = Singleton<CAMManager>::Instance()->Begin(); it != Singleton<CAMManager>::Instance()->End();
         ++it)
        if ((*it)->GetModuleId() == "FILTERBIQUAD")
            biquad = *it;
    ASSERT_NE(biquad, nullptr);
    answers->expect(
        "Setup Simulation", [](QWidget* w) { return dynamic_cast<SetupSimulation*>(w) != nullptr; },
        [&](QWidget* w) {
            QCheckBox* interpreted = nullptr;
            for (QCheckBox* b : w->findChildren<QCheckBox*>())
                if (b->text().startsWith("Run Only Interpreted"))
                    interpreted = b;
            ASSERT_NE(interpreted, nullptr);
            QTest::mouseClick(interpreted, Qt::LeftButton, {}, QPoint(6, interpreted->height() / 2));
            EXPECT_TRUE(interpreted->isChecked());
            QTest::mouseClick(buttonNamed(w, "OK"), Qt::LeftButton);
        });
    choose({"Simulation", "Setup Simulation..."});
    ASSERT_TRUE(answers->settle()) << answers->next();
    ASSERT_EQ(model.doNotRunCompiledSimEq, 1);
    std::string text;
    answers->expect(
        "", [](QWidget* w) { return qobject_cast<VMMsgBox*>(w) != nullptr; },
        [&](QWidget* w) {
            text = qobject_cast<VMMsgBox*>(w)->RichEdit()->toPlainText().toStdString();
            QTest::mouseClick(buttonNamed(w, "Yes"), Qt::LeftButton);
        });
    view->viewport()->setFocus();
    QTest::keyClick(view->viewport(), Qt::Key_F5);
    ASSERT_TRUE(answers->settle(4000)) << answers->next();
    EXPECT_TRUE(answers->unexpected.empty()) << answers->unexpected.front();
    EXPECT_NE(text.find("Do you wish to Continue?"), std::string::npos) << text;
    EXPECT_NE(text.find("whose answers keep five decimals"), std::string::npos) << text;
    EXPECT_NE(text.find("/" + biquad->GetInstanceName() + "\" (FILTERBIQUAD 1.1.0)"), std::string::npos)
        << text;
    EXPECT_NE(text.find("/InputCell1\" (KPx10_InputCell "), std::string::npos) << text;
    EXPECT_GT(biquad->GetSimRunCount(), 100u) << "Yes runs it";
}

// With the statistics asked for, their box opens after the run: every line of a report on the two
// stages and the cells is seen without scrolling, "Average time per simulation" included; after OK
// the oscilloscope the run showed is the active window again.
TEST_F(SimulationBoxes, TheStatisticsAreSeenWholeAndTheScopeComesBackToTheFront)
{
    vemo::SetSimulationInterpreterFolder(VEMO_BIN_DIR);
    startWindow();
    build({"statistics", true, false, false, "Simulation Statistics", "", "OK", 0, true});
    if (HasFatalFailure())
        return;
    const StatisticsBox shown = statisticsAfterF5(4000);
    EXPECT_GE(shown.cams, 3) << shown.text;
    EXPECT_TRUE(shown.averageShown) << shown.text;
    EXPECT_EQ(shown.scrolledTo, 0);
    QDialog* scope = Singleton<oScope>::Instance()->GetWindow();
    ASSERT_NE(scope, nullptr);
    EXPECT_TRUE(scope->isVisible());
    EXPECT_TRUE(waitUntil([scope] { return QApplication::activeWindow() == scope; }, 2000))
        << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString() : "none");
    scope->hide();
}

// A run refused before its first step, with the statistics asked for: after the error report the
// statistics box shows no simulation and the average as the division by zero gives it.
TEST_F(SimulationBoxes, AfterARefusedRunTheAverageIsTheDivisionByZero)
{
    vemo::SetSimulationInterpreterFolder(VEMO_BIN_DIR);
    startWindow();
    build({"undriven input", false, false, false, "Simulation Error", "", "OK", 0, false});
    if (HasFatalFailure())
        return;
    view->Model().showSimulationPerfStats = 1;
    auto clickOk = [](QWidget* w) { QTest::mouseClick(buttonNamed(w, "OK"), Qt::LeftButton); };
    answers->expect(
        "Simulation Error", [](QWidget* w) { return w->windowTitle() == "Simulation Error"; }, clickOk);
    std::string text;
    answers->expect(
        "Simulation Statistics", [](QWidget* w) { return w->windowTitle() == "Simulation Statistics"; },
        [&](QWidget* w) {
            text = qobject_cast<VMMsgBox*>(w)->RichEdit()->toPlainText().toStdString();
            clickOk(w);
        });
    view->viewport()->setFocus();
    QTest::keyClick(view->viewport(), Qt::Key_F5);
    EXPECT_TRUE(answers->settle()) << answers->next();
    EXPECT_NE(text.find("Total simulations = 0"), std::string::npos) << text;
    EXPECT_NE(text.find("Average time per simulation = inf ms"), std::string::npos) << text;
    EXPECT_TRUE(answers->unexpected.empty()) << answers->unexpected.front();
}

namespace {

// How the box's document shows the first occurrence of a text: its first character's weight and colour.
struct Look
{
    const char* text;
    bool bold;
    QColor colour;
};

std::string lookOf(const QTextDocument& doc, const Look& want)
{
    const QTextCursor found = doc.find(QString::fromLatin1(want.text));
    if (found.isNull())
        return "not found";
    QTextCursor at(const_cast<QTextDocument*>(&doc));
    at.setPosition(found.selectionStart() + 1);
    const QTextCharFormat f = at.charFormat();
    const QColor c = f.foreground().color();
    return std::string(f.fontWeight() >= QFont::Bold ? "bold " : "plain ") +
           QString::asprintf("(%d,%d,%d)", c.red(), c.green(), c.blue()).toStdString();
}

std::string lookText(const Look& want)
{
    return std::string(want.bold ? "bold " : "plain ") +
           QString::asprintf("(%d,%d,%d)", want.colour.red(), want.colour.green(), want.colour.blue())
               .toStdString();
}

} // namespace

// Through F5, the error report, the question before a run and the statistics (with the program's
// equation library, so that the cells run compiled) show their words in the weights and colours the
// reports give them, read back from the box's document.
TEST_F(SimulationBoxes, TheReportsShowTheirBoldAndColouredWords)
{
    vemo::SetSimulationInterpreterFolder(VEMO_BIN_DIR);
    const vemo::EquationLibrary previousLibrary =
        vemo::SetEquationLibrary({&chooseEquations, &ExecuteEquations, &ExecuteEquationValues});
    const QColor black(0, 0, 0), darkRed(128, 0, 0), navy(0, 0, 128), darkGreen(0, 128, 0), red(255, 0, 0);
    struct Row
    {
        BoxCase run;
        bool statistics;
        std::vector<Look> looks;
    };
    const Row rows[] = {
        {{"error report", false, false, false, "Simulation Error", "", "", 0, false},
         false,
         {{"Errors", true, black},
          {"have been detected", false, black},
          {"Simulation cannot proceed until they are corrected:", false, darkRed}}},
        {{"question", true, true, false, "", "", "", 0, false},
         false,
         {{"Gain_1", true, black}, {"should be reconfigured", false, black}}},
        {{"statistics", true, false, false, "Simulation Statistics", "", "", 0, true},
         true,
         {{"Gain_1", true, navy},
          {"COMPILED", true, darkGreen},
          {"INTERPRETED", true, red},
          {"Total simulation time", true, black}}},
    };
    startWindow();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.run.name);
        frame->FileNew(frame->GetDocument());
        QApplication::processEvents();
        build(row.run);
        if (HasFatalFailure())
            break;
        view->Model().showSimulationPerfStats = row.statistics ? 1 : 0;
        std::vector<std::string> captions;
        std::vector<std::string> seen, wanted;
        const VMMsgBox::AutoAnswer before = VMMsgBox::SetAutoAnswer([&](VMMsgBox& box) {
            captions.push_back(box.windowTitle().toStdString());
            if (captions.back() != row.run.caption)
                return;
            for (const Look& look : row.looks) {
                seen.push_back(std::string(look.text) + ": " + lookOf(*box.RichEdit()->document(), look));
                wanted.push_back(std::string(look.text) + ": " + lookText(look));
            }
        });
        view->viewport()->setFocus();
        QTest::keyClick(view->viewport(), Qt::Key_F5);
        VMMsgBox::SetAutoAnswer(before);
        EXPECT_EQ(captions, std::vector<std::string>{row.run.caption});
        EXPECT_EQ(seen, wanted);
    }
    vemo::SetEquationLibrary(previousLibrary);
}

// A report on ten chips of two stages each, longer than a box may grow, opens at its end: the line
// "Average time per simulation" lies inside the text area.
TEST_F(SimulationBoxes, ALongStatisticsReportOpensAtItsTotals)
{
    vemo::SetSimulationInterpreterFolder(VEMO_BIN_DIR);
    startWindow();
    build({"statistics", true, false, false, "Simulation Statistics", "", "", 0, true});
    if (HasFatalFailure())
        return;
    for (int k = 1; k < 10; ++k) {
        chip* more = view->CreateChip(chips().front()->GetChipType(), 1400.0 * k, 200);
        ASSERT_NE(more, nullptr);
        view->DrawWorkspace();
        stages(more, true, "_" + std::to_string(k));
        if (HasFatalFailure())
            return;
    }
    view->DrawWorkspace();
    const StatisticsBox shown = statisticsAfterF5(20000);
    EXPECT_GE(shown.cams, 40) << shown.text;
    EXPECT_GT(shown.range, 0) << "the report fits the box";
    EXPECT_TRUE(shown.averageShown) << shown.text;
    Singleton<oScope>::Instance()->GetWindow()->hide();
}

namespace {

// One step of the clock walk: the chip's clocks set in its settings window (0: left alone), OK in the
// CAM's window, then F5.
struct ClockStep
{
    const char* name;
    int systemDivisor, clock0Divisor; // 0: the settings window is not opened
    bool camDialogOk;                 // OK in the CAM's window, nothing changed
    bool warns;                       // "?" on the CAM, its tooltip and the question before the run
    const char* answer;               // the question's button
    bool traced;                      // the run went to its end
    bool attenuated;                  // the 20 kHz input came out well below its amplitude
};

class StaleClock : public RealWindowFixture
{
protected:
    QWidget* sheet() const { return view->viewport(); }
    QPoint camCentre() const { return qp(view->GetGrafUtil()->LogicalToDevice(filter->GetLocation(), true)); }
    static QPoint qp(POINT p) { return QPoint(p.x, p.y); }

    // The chip's settings window from the Edit menu: the Clocks page, the divisors stepped with the
    // arrow keys on their spins (which hold half the divisor; 0 gives 1), OK.
    void setChipClocks(int systemDivisor, int clock0Divisor)
    {
        bool done = false;
        answers->expect<ChipSettingsDlg>("chip settings", [&](ChipSettingsDlg* d) {
            QTabBar* tabs = d->tabs->tabBar();
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == "Clocks")
                    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
            ASSERT_EQ(d->tabs->currentWidget(), d->clocksPage);
            auto step = [](QSpinBox* spin, int divisor) {
                const int half = divisor == 1 ? 0 : divisor / 2;
                spin->setFocus();
                // The up arrow lowers the value.
                for (int i = 0; i < 256 && spin->value() != half; ++i)
                    QTest::keyClick(spin, spin->value() < half ? Qt::Key_Down : Qt::Key_Up);
            };
            step(d->clocksPage->systemSpin, systemDivisor);
            step(d->clocksPage->clockSpin[0], clock0Divisor);
            QAbstractButton* ok = buttonNamed(d, "OK");
            ASSERT_NE(ok, nullptr);
            QTest::mouseClick(ok, Qt::LeftButton);
            done = !d->isVisible();
        });
        choose({"Edit", "Active Chip settings..."});
        ASSERT_TRUE(answers->settle()) << "no settings window";
        ASSERT_TRUE(done);
        ASSERT_DOUBLE_EQ(amp->GetSystemDivisor(), systemDivisor);
        ASSERT_DOUBLE_EQ(amp->GetClockDivisor(0), clock0Divisor);
    }
    void okInCamDialog()
    {
        bool done = false;
        answers->expect<CAM_Dialog>("CAM dialog", [&](CAM_Dialog* d) {
            QAbstractButton* ok = buttonNamed(d, "OK");
            ASSERT_NE(ok, nullptr);
            QTest::mouseClick(ok, Qt::LeftButton);
            done = !d->isVisible();
        });
        sheet()->repaint();
        QTest::mouseMove(sheet(), camCentre());
        QTest::mouseDClick(sheet(), Qt::LeftButton, {}, camCentre());
        ASSERT_TRUE(answers->settle()) << "no CAM dialog";
        ASSERT_TRUE(done);
    }
    // The tooltip the sheet shows over the CAM.
    std::string toolTip()
    {
        sheet()->repaint();
        QTest::mouseMove(sheet(), camCentre());
        QHelpEvent e(QEvent::ToolTip, camCentre(), sheet()->mapToGlobal(camCentre()));
        QApplication::sendEvent(sheet(), &e);
        const std::string text = QToolTip::text().toStdString();
        QToolTip::hideText();
        return text;
    }
    // The probe's trace of the run's last half, from the output file; empty without a run.
    std::vector<double> lastHalf()
    {
        std::vector<double> out;
        std::ifstream in(csv);
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line))
            out.push_back(std::atof(line.substr(line.find(',') + 1).c_str()));
        out.erase(out.begin(), out.begin() + long(out.size() / 2));
        return out;
    }

    chip* amp = nullptr;
    CAMg* filter = nullptr;
    std::string csv;
};

} // namespace

// A low-pass biquad (1 kHz) set while its chip gives clock 0 as the system clock over 314 (system
// divisor 314, clock 0 divisor 1). The chip's clocks split anew at the same 50.955 kHz (system 1,
// clock 0 314) leave the CAM's stored divisor behind: the CAM shows it and the run asks first; No
// stops; Yes runs the CAM at its old rate, and the 20 kHz input passes. After OK in the CAM's window the run needs no question and the low-pass holds a 20 kHz
// input back, as it did before the change. A chip left as it was asks nothing; a changed frequency
// asks as it always did.
TEST_F(StaleClock, ClocksSplitAnewAtTheSameFrequencyAskBeforeTheRun)
{
    vemo::SetSimulationInterpreterFolder(VEMO_BIN_DIR);
    vemo::setFolderOverride(vemo::FolderKind::Libraries, std::string(VEMO_DATA_DIR) + "/Libraries");
    startWindow();
    ASSERT_EQ(chips().size(), 1u);
    amp = chips().front();
    amp->masterClock = 16000.0;
    setChipClocks(314, 1);
    if (HasFatalFailure())
        return;
    std::string error;
    filter = vemo::MakeCAM(amp, view->GetGrafUtil(), "FILTERBIQUAD", "LowPass", 50, 50, {0, -1, -1, -1}, error);
    ASSERT_NE(filter, nullptr) << error;
    ASSERT_EQ(vemo::ChangeCAM(filter, {{"filt", 0}, {"Fo", 1.0}, {"Q", 0.7071}, {"G", 1.0}}), 4);
    filter->UpdateDesignRuleStatus();
    int stored = 0;
    ASSERT_TRUE(filter->GetIntVariable("clocka_systemClock_divisor", stored));
    ASSERT_EQ(stored, 1);
    view->DrawWorkspace();
    viewtest::connectContacts(amp->FindCAM("InputCell1")->FindContactByName("Out"),
                              filter->FindContactByName("In"));
    view->DrawWorkspace();
    viewtest::connectContacts(filter->FindContactByName("Out"),
                              amp->FindCAM("OutputCell1")->FindContactByName("In"));
    view->DrawWorkspace();
    VEMOViewModel& model = view->Model();
    auto* g = new sProbe(view->GetGrafUtil());
    g->GetGenerator().SetType(sigGen::kSine);
    g->GetGenerator().frequency = 20000.0;
    g->GetGenerator().amplitude = 0.5;
    ASSERT_TRUE(g->AttachToContact(amp->FindCAM("InputCell1")->FindContactByName("In_pos")));
    model.AddSignalGenerator(g);
    view->DrawWorkspace();
    ASSERT_NE(model.AttachOscilloscopeProbe(filter->FindContactByName("Out")), nullptr);
    model.simulationStartTime = 0;
    model.simulationEndTime = 0.001;
    csv = root + "lowpass.csv";
    model.SetSimulatorOutputFileName(csv);

    const ClockStep steps[] = {
        {"chip unchanged", 314, 1, false, false, nullptr, true, true},
        {"split anew at the same frequency, No", 1, 314, false, true, "No", false, false},
        // Gone on with, the CAM runs at its old rate: the low-pass passes the input.
        {"split anew at the same frequency, Yes", 0, 0, false, true, "Yes", true, false},
        {"OK in the CAM's window", 0, 0, true, false, nullptr, true, true},
        {"frequency changed, No", 1, 312, false, true, "No", false, false},
    };
    double reference = -1;
    for (const ClockStep& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.systemDivisor)
            setChipClocks(s.systemDivisor, s.clock0Divisor);
        if (s.camDialogOk)
            okInCamDialog();
        if (HasFatalFailure())
            return;
        EXPECT_EQ(filter->GetDesignRuleStatus(), !s.warns);
        const std::string tip = toolTip();
        EXPECT_EQ(tip.find("CAM Clocks have changed.") != std::string::npos, s.warns) << tip;
        EXPECT_NE(tip.find("Name = LowPass"), std::string::npos) << tip;

        std::remove(csv.c_str());
        std::string question;
        if (s.answer)
            answers->expect(
                "the question before the run", [](QWidget* w) { return qobject_cast<VMMsgBox*>(w) != nullptr; },
                [&](QWidget* w) {
                    question = qobject_cast<VMMsgBox*>(w)->RichEdit()->toPlainText().toStdString();
                    QAbstractButton* b = buttonNamed(w, s.answer);
                    ASSERT_NE(b, nullptr);
                    QTest::mouseClick(b, Qt::LeftButton);
                });
        sheet()->setFocus();
        QTest::keyClick(sheet(), Qt::Key_F5);
        EXPECT_TRUE(answers->settle(60000)) << "no box came: " << answers->next();
        EXPECT_TRUE(answers->unexpected.empty()) << answers->unexpected.front();
        answers->unexpected.clear();
        if (s.answer) {
            EXPECT_NE(question.find("Do you wish to Continue?"), std::string::npos) << question;
            EXPECT_NE(question.find("should be reconfigured due to a change in ClockA frequency"),
                      std::string::npos)
                << question;
        }
        const std::vector<double> trace = lastHalf();
        EXPECT_EQ(!trace.empty(), s.traced);
        double peak = 0;
        for (double v : trace)
            peak = std::max(peak, std::fabs(v));
        if (s.traced && s.attenuated) {
            // Well below the input, and as far below as the run before the change.
            EXPECT_LT(peak, 0.5 * 0.02) << "20 kHz through the 1 kHz low-pass";
            if (reference < 0)
                reference = peak;
            EXPECT_NEAR(peak, reference, 0.05 * reference);
        } else if (s.traced) {
            EXPECT_GT(peak, 0.5 * 0.5) << "20 kHz through a low-pass far above it";
        }
    }
}
