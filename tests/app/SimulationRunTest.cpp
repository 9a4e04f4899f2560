// Whole simulation runs of designs: fixture gain stages behind a chip's input cell on a sine
// generator against a golden output file, the loop report, and the sample design simulated from the
// view's Simulate command.
#include "CheckSheetRows.h"
#include "DesignFileTestSupport.h"
#include "FullDisk.h"
#include "ViewFixture.h"

#include "app/CamPlacement.h"
#include "cam/Netlist.h"
#include "cam/io_cells.h"
#include "cam/ui/CAMVersion_ListCtrl.h"
#include "cam/ui/CheckSheet.h"
#include "eqnpack/Eqnpack.h"
#include "foundation/core/EquationAnswer.h"
#include "simulation/SimulationEquations.h"
#include "simulation/instruments/sProbe.h"
#include "simulation/oProbe.h"
#include "simulation/simulator.h"
#include "simulation/ui/oScope.h"

#include <QApplication>
#include <QFile>
#include <QTest>

#include <cmath>
#include <cstdlib>

using namespace designtest;

namespace {

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream s(text);
    std::string line;
    while (std::getline(s, line))
        out.push_back(line);
    return out;
}

std::vector<double> fields(const std::string& line)
{
    std::vector<double> out;
    size_t from = 0;
    for (size_t comma; (comma = line.find(',', from)) != std::string::npos; from = comma + 1)
        out.push_back(std::atof(line.substr(from, comma - from).c_str()));
    return out;
}

} // namespace

class SimulationRun : public DesignWiringFixture
{
protected:
    void SetUp() override
    {
        DesignWiringFixture::SetUp();
        vemo::SetSimulationInterpreterFolder(VEMO_BIN_DIR);
        amp = view->CreateChip(2, 0, 0);
        amp->SetChipName("Amp");
        amp->systemClock = 1000.0;
        view->DrawWorkspace();
    }
    void TearDown() override
    {
        for (CAMg* cam : cams())
            cam->ResetSimulationState();
        DesignWiringFixture::TearDown();
    }
    // A gain fixture CAM on the chip, clock A every system clock.
    CAMg* gain(const std::string& name, int slot, const std::string& definition = fixture("cam/simgain.cam"))
    {
        auto* cam = new CAMg("cam");
        EXPECT_EQ(cam->readloadDatafromFile(definition), 0) << cam->GetErrorText();
        cam->SetUserVisibleInstanceName(name);
        cam->MoveTo(
            DPoint(amp->GetOrigin().x + 40 + 60 * (slot % 2), amp->GetOrigin().y + 40 + 60 * (slot / 2)));
        Singleton<CAMManager>::Instance()->AddCAM(cam);
        cam->myCurrentNetlistName = cam->GetNetlists().front()->GetName();
        cam->SetOwner(amp);
        EXPECT_TRUE(cam->PlaceMeInChip(amp)) << name;
        cam->SetGrafUtil(grafUtil.get());
        cam->CreateContacts();
        cam->SetIntVariable("CLOCKA:", 1);
        cam->SetIntVariable("clocka_systemClock_divisor", 1);
        return cam;
    }
    void connect(Contact* a, Contact* b)
    {
        view->DrawWorkspace();
        viewtest::connectContacts(a, b);
    }
    // A sine generator on the input cell's pin pair.
    void sine(double hz, double amplitude)
    {
        view->DrawWorkspace();
        auto* g = new sProbe(grafUtil.get());
        g->GetGenerator().SetType(sigGen::kSine);
        g->GetGenerator().frequency = hz;
        g->GetGenerator().amplitude = amplitude;
        ASSERT_TRUE(g->AttachToContact(contactOf(amp->FindCAM("InputCell1"), "In_pos")));
        view->AddSignalGenerator(g);
    }
    SimulationView settings(double end)
    {
        view->DrawWorkspace();
        SimulationView s;
        s.simulationEndTime = end;
        s.wires = view->wireList;
        s.probeList = view->probeList;
        s.generatorList = view->generatorList;
        return s;
    }
    // The mux cell of a chip set to a pad and form, its output wired to the first output cell, one
    // generator on the pin named; 300 us run. What the run answers, the boxes it showed in boxTexts.
    std::string runMuxPair(chip* on, int pad, int diff, int pin, const std::string& driven)
    {
        static const char pads[] = "ABCD";
        CAMg* cell = on->FindCAM("InputCell4");
        EXPECT_NE(cell, nullptr);
        if (!cell)
            return "no mux cell";
        EXPECT_EQ(vemo::ChangeCAM(cell, {{"mux", pad}, {"chop", 0}, {"filt", 0}, {"diff", diff}, {"pin", pin}}), 5);
        connect(contactOf(cell, "Out"), contactOf(on->FindCAM("OutputCell1"), "In"));
        view->DrawWorkspace();
        auto* g = new sProbe(grafUtil.get());
        g->GetGenerator().SetType(sigGen::kSine);
        g->GetGenerator().frequency = 1000.0;
        g->GetGenerator().amplitude = 0.5;
        EXPECT_TRUE(g->AttachToContact(contactOf(cell, std::string("In_") + pads[pad] + "_" + driven)));
        view->AddSignalGenerator(g);
        SimulationView run = settings(300e-6);
        run.simulationOutputFileName = root + "mux.csv";
        boxTexts.clear();
        simulator sim("sim1", nullptr, &run);
        const std::string answer = sim.runSimulator(run.wires);
        if (answer.empty()) {
            EXPECT_EQ(sim.GetFinishedSteps(), 600);
        }
        return answer;
    }

    chip* amp = nullptr;
};

// Two gain stages placed against the signal flow (the later stage comes first in the registry), so
// every step evaluates them in rounds; the file equals the one computed by
// fixtures/simulation/make_gain_chain_sine.py.
TEST_F(SimulationRun, AGainChainOnASineWritesTheGoldenFile)
{
    CAMg* second = gain("Gain_2", 1);
    CAMg* first = gain("Gain_1", 0);
    Contact* cellOut = contactOf(amp->FindCAM("InputCell1"), "Out");
    for (const char* in : {"in1", "in2"}) {
        connect(cellOut, contactOf(first, in));
        connect(contactOf(first, "out1"), contactOf(second, in));
    }
    connect(contactOf(second, "out1"), contactOf(amp->FindCAM("OutputCell1"), "In"));
    sine(10000.0, 0.5);
    for (Contact* at : {contactOf(first, "in1"), contactOf(first, "out1"), contactOf(second, "out1")}) {
        view->DrawWorkspace();
        ASSERT_NE(view->AttachOscilloscopeProbe(at), nullptr);
    }
    SimulationView run = settings(100e-6);
    run.simulationOutputFileName = root + "chain.csv";
    boxTexts.clear();
    {
        simulator sim("sim1", nullptr, &run);
        EXPECT_EQ(sim.runSimulator(run.wires), "");
        EXPECT_EQ(sim.GetFinishedSteps(), 200);
    }
    EXPECT_TRUE(boxTexts.empty()) << boxTexts.front();
    const std::vector<std::string> got = splitLines(readBytes(run.simulationOutputFileName));
    const std::vector<std::string> want = splitLines(readBytes(fixture("simulation/gain_chain_sine.csv")));
    ASSERT_EQ(want.size(), 201u);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
    EXPECT_EQ(first->GetSimRunCount(), 200u);
    EXPECT_EQ(second->GetSimRunCount(), 200u);
}

// The gain chain's output file on a full disk: the run shows the file and the system's reason, answers
// with that text instead of a finished run, and leaves an old file of that name as it was.
TEST_F(SimulationRun, AnOutputFileThatDoesNotFitIsReportedAndTheOldOneKept)
{
    CAMg* first = gain("Gain_1", 0);
    CAMg* second = gain("Gain_2", 1);
    for (const char* in : {"in1", "in2"}) {
        connect(contactOf(amp->FindCAM("InputCell1"), "Out"), contactOf(first, in));
        connect(contactOf(first, "out1"), contactOf(second, in));
    }
    sine(10000.0, 0.5);
    view->DrawWorkspace();
    ASSERT_NE(view->AttachOscilloscopeProbe(contactOf(second, "out1")), nullptr);
    fulldisk::runTable(
        {{"the simulation output",
          {"chain.csv"},
          [this](const std::string& folder) {
              SimulationView run = settings(100e-6);
              run.simulationOutputFileName = folder + "chain.csv";
              boxTexts.clear();
              simulator sim("sim1", nullptr, &run);
              const std::string answer = sim.runSimulator(run.wires);
              EXPECT_EQ(sim.GetFinishedSteps(), 200);
              if (answer.empty()) {
                  EXPECT_TRUE(boxTexts.empty()) << boxTexts.front();
                  EXPECT_EQ(splitLines(readBytes(run.simulationOutputFileName)).size(), 201u);
                  return std::string();
              }
              EXPECT_EQ(boxTexts, std::vector<std::string>{answer + "\n"});
              EXPECT_EQ(answer.rfind("Could not write to the file:  \n\n" + folder + "chain.csv\n", 0), 0u)
                  << answer;
              return answer;
          }}},
        root);
}

// Stages that pass their input on within one phase and feed each other are stuck: with a generator in
// the view the loop report names every stage left, in due order; a stage of the loop whose inputs are
// sampled a phase before its output changes lets the same loop run.
TEST_F(SimulationRun, AZeroDelayLoopIsReportedAndADelayInItRuns)
{
    // The gain stage with both inputs on the first phase: no path to its second-phase output.
    std::string delay = readBytes(fixture("cam/simgain.cam"));
    const size_t at = delay.find("INPUT: in2 0 1");
    ASSERT_NE(at, std::string::npos);
    delay.replace(at, 14, "INPUT: in2 1 0");
    writeBytes(root + "simdelay.cam", delay);
    for (bool delayed : {false, true}) {
        SCOPED_TRACE(delayed ? "with a delay" : "zero delay");
        view->NewDesign();
        amp = view->CreateChip(2, 0, 0);
        amp->SetChipName("Amp");
        amp->systemClock = 1000.0;
        view->DrawWorkspace();
        CAMg* a = gain("Gain_1", 0);
        CAMg* b = delayed ? gain("Gain_2", 1, root + "simdelay.cam") : gain("Gain_2", 1);
        CAMg* hanging = gain("Gain_3", 2);
        connect(contactOf(b, "out1"), contactOf(a, "in1"));
        connect(contactOf(b, "out1"), contactOf(a, "in2"));
        connect(contactOf(a, "out1"), contactOf(b, "in1"));
        connect(contactOf(a, "out1"), contactOf(b, "in2"));
        for (const char* in : {"in1", "in2"})
            connect(contactOf(a, "out1"), contactOf(hanging, in));
        sine(1000.0, 0.5);
        SimulationView run = settings(20e-6);
        boxTexts.clear();
        simulator sim("sim1", nullptr, &run);
        EXPECT_EQ(sim.runSimulator(run.wires), "");
        if (delayed) {
            EXPECT_EQ(sim.GetFinishedSteps(), 40);
            EXPECT_TRUE(boxTexts.empty()) << boxTexts.front();
            continue;
        }
        EXPECT_EQ(sim.GetFinishedSteps(), 0);
        ASSERT_EQ(boxTexts.size(), 1u);
        const std::string& text = boxTexts[0];
        EXPECT_EQ(text.rfind("This circuit Contains a loop which is not simulating due to one or both of "
                             "the following reasons:\n\n1) A Zero-Delay feedback loop is present in the "
                             "circuit\n",
                             0),
                  0u)
            << text;
        const std::string tail = "The following CAMs are included in the loop which is not executing:\n\n"
                                 "CAM Gain_1 from  Amp\nCAM Gain_2 from  Amp\nCAM Gain_3 from  Amp\n";
        EXPECT_NE(text.find(tail), std::string::npos) << text;
    }
}

// The multiplexed input cell of both families, every pad in each input form: one generator on the
// selected pin pair and nothing on the other pads simulates without a warning, and the cell passes the
// pair's signal on.
TEST_F(SimulationRun, TheMuxCellSimulatesWithOnlyItsSelectedPairDriven)
{
    const char* pads = "ABCD";
    struct Form
    {
        int diff, pin;
        const char* suffix;
        const char* driven;
    } forms[] = {{0, 0, "diff", "pos"}, {1, 0, "pos", "pos"}, {1, 1, "neg", "neg"}};
    for (int type : {0, 2})
        for (int pad = 0; pad < 4; ++pad)
            for (const Form& f : forms) {
                const std::string netlist = std::string(1, pads[pad]) + "_bypass_direct_" + f.suffix;
                SCOPED_TRACE(std::to_string(type) + " " + netlist);
                view->NewDesign();
                amp = view->CreateChip(type, 0, 0);
                amp->systemClock = 1000.0;
                view->DrawWorkspace();
                CAMg* cell = amp->FindCAM("InputCell4");
                ASSERT_NE(cell, nullptr);
                EXPECT_EQ(runMuxPair(amp, pad, f.diff, f.pin, f.driven), "");
                ASSERT_EQ(cell->myCurrentNetlistName, netlist);
                EXPECT_TRUE(boxTexts.empty()) << boxTexts.front();
                EXPECT_GT(std::fabs(contactOf(cell, "Out")->GetCachedValue()), 0.1) << "the sine passes";
            }
}

namespace {

// The mux cell file as it was before its unselected pads were DC-fed: every pad an input that wants a
// source, version 1.0.0, stamped again.
std::string muxCellBeforeItsPadsWereDcFed(const std::string& current)
{
    std::string text = readBytes(current);
    for (size_t at; (at = text.find("NULL_INPUT:")) != std::string::npos;)
        text.replace(at, 11, "INPUT:");
    return atVersion(text, "1.1.0", "1.0.0");
}

// The check sheet's row of a chip's cell: its texts and text colour.
struct CellRow
{
    std::string type, instanceVersion, availableVersion;
    QColor colour;
};

CellRow cellRow(const std::string& instance)
{
    Singleton<CheckSheet>::Instance()->ShowSheet();
    const sheettest::VersionRow r = sheettest::versionRow(1, instance);
    return {r.texts[1], r.texts[2], r.texts[3], r.colour};
}

} // namespace

// A design saved while the mux cell wanted all four pairs driven keeps that cell. The check sheet shows
// it out of date (a newer version available); the update a cell allows is a new chip, whose cells are
// read from the cell files: its mux cell is up to date and simulates with only its selected pair driven.
TEST_F(SimulationRun, AnOldStoredMuxCellShowsOutOfDateAndANewChipBringsTheCurrentOne)
{
    const std::string oldData = root + "olddata/";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(oldData)));
    for (const QString& f : QDir(QStringLiteral(VEMO_DATA_DIR "/VMdata")).entryList(QDir::Files))
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(VEMO_DATA_DIR "/VMdata/") + f, QString::fromStdString(oldData) + f));
    for (const auto& [type, family] : {std::pair{0, "KPx10"}, std::pair{2, "KPx11"}}) {
        SCOPED_TRACE(family);
        const std::string file = std::string(family) + "_inmux.cam";
        writeBytes(oldData + file,
                   muxCellBeforeItsPadsWereDcFed(std::string(VEMO_DATA_DIR) + "/VMdata/" + file));

        // The design as saved then.
        vemo::setFolderOverride(vemo::FolderKind::Data, oldData);
        view->NewDesign();
        chip* old = view->CreateChip(type, 0, 0);
        old->SetChipName("Old");
        const std::string design = root + family + "_old.vmo";
        ASSERT_TRUE(view->SaveCircuit(design));
        vemo::setFolderOverride(vemo::FolderKind::Data, std::string(VEMO_DATA_DIR) + "/VMdata");

        ASSERT_EQ(view->OpenDesign(design, false), "");
        old = Singleton<ChipManager>::Instance()->GetChips().at(0);
        old->systemClock = 1000.0;
        view->DrawWorkspace();
        CellRow row = cellRow("Old\\InputCell4");
        EXPECT_EQ(row.type, std::string(family) + " Input Multiplexer Cell ");
        EXPECT_EQ(row.instanceVersion, "1.0.0");
        EXPECT_EQ(row.availableVersion, "1.1.0");
        EXPECT_EQ(row.colour, CAMVersion_ListCtrl::kNewerAvailableText) << "Newer version available";
        row = cellRow("Old\\InputCell1");
        EXPECT_EQ(row.instanceVersion, row.availableVersion);
        EXPECT_EQ(row.colour, CAMVersion_ListCtrl::kUpToDateText);
        // The stored cell still wants the pads it does not select driven.
        const std::string refused = runMuxPair(old, 1, 0, 0, "pos");
        EXPECT_NE(refused.find("\\b \"In_A_pos\""), std::string::npos) << refused;
        EXPECT_NE(refused.find("are not connected to Voltage sources"), std::string::npos) << refused;

        // The update: a new chip of the type in place of the old one.
        Singleton<ChipManager>::Instance()->DeleteChip(old);
        chip* fresh = view->CreateChip(type, 0, 0);
        fresh->SetChipName("New");
        fresh->systemClock = 1000.0;
        view->DrawWorkspace();
        row = cellRow("New\\InputCell4");
        EXPECT_EQ(row.instanceVersion, "1.1.0");
        EXPECT_EQ(row.colour, CAMVersion_ListCtrl::kUpToDateText) << "Up to date";
        EXPECT_EQ(runMuxPair(fresh, 1, 0, 0, "pos"), "");
        EXPECT_TRUE(boxTexts.empty()) << boxTexts.front();
        EXPECT_GT(std::fabs(contactOf(fresh->FindCAM("InputCell4"), "Out")->GetCachedValue()), 0.1);
        Singleton<CheckSheet>::Instance()->prepareForExit();
    }
}

namespace {

class SampleDesignRun : public viewtest::ViewFixture
{
};

} // namespace

// The shipped inverting gain (G = 2) simulated by the view's Simulate command on a freshly opened
// design: the first run samples every step; the gain's output is -G times its input at every step,
// and the input follows the generator's 1 kHz sine of 0.5 V up to its crest.
TEST_F(SampleDesignRun, TheInvertingGainSimulatesFromTheView)
{
    start();
    vemo::SetSimulationInterpreterFolder(VEMO_BIN_DIR);
    VEMOViewModel& model = view->Model();
    ASSERT_EQ(model.OpenDesign(std::string(VEMO_DATA_DIR) + "/Circuits/InvertingGain.vmo", false), "");
    ASSERT_EQ(model.probeList.size(), 1u);
    ASSERT_EQ(model.generatorList.size(), 1u);
    CAMg* gain = nullptr;
    for (CAMg* c : std::vector<CAMg*>(Singleton<CAMManager>::Instance()->Begin(),
                                      Singleton<CAMManager>::Instance()->End()))
        if (c->GetInstanceName() == "Gain")
            gain = c;
    ASSERT_NE(gain, nullptr);
    // A second probe on the gain's input, beside the design's own on its output.
    ASSERT_NE(model.AttachOscilloscopeProbe(gain->FindContactByName("In")), nullptr);
    // Up to the sine's crest: a quarter period.
    model.simulationStartTime = 0;
    model.simulationEndTime = 0.00025;
    ASSERT_EQ(chips().size(), 1u);
    const double step = 1.0 / (2.0 * chips()[0]->GetSystemClockFrequency() * 1000.0);
    const int steps = int(model.simulationEndTime / step + 0.5);
    ASSERT_GT(steps, 100);
    model.SetSimulatorOutputFileName(root + "gain.csv");
    boxTexts.clear();
    EXPECT_TRUE(view->OnCommand(33047));
    EXPECT_TRUE(boxTexts.empty()) << boxTexts.front();

    const std::vector<std::string> lines = splitLines(designtest::readBytes(root + "gain.csv"));
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(model.probeList.size(), 2u);
    auto* inProbe = static_cast<oProbe*>(model.probeList[0]);
    auto* outProbe = static_cast<oProbe*>(model.probeList[1]);
    if (inProbe->FindContact() != gain->FindContactByName("In"))
        std::swap(inProbe, outProbe);
    ASSERT_EQ(inProbe->FindContact(), gain->FindContactByName("In"));
    const int outChannel = outProbe->GetChannel(), inChannel = inProbe->GetChannel();
    ASSERT_NE(outChannel, inChannel);
    const std::string outPath = outProbe->GetPathText() + ",", inPath = inProbe->GetPathText() + ",";
    EXPECT_EQ(lines[0], "Step_num," + (inChannel < outChannel ? inPath + outPath : outPath + inPath));
    // One row per half period of the system clock.
    ASSERT_EQ(lines.size(), size_t(steps) + 1);
    // The realized gain: the ratio of the capacitors the designer chose for G = 2.
    double cin = 0, cout = 0;
    ASSERT_TRUE(gain->GetDoubleVariable("Cin", cin));
    ASSERT_TRUE(gain->GetDoubleVariable("Cout", cout));
    ASSERT_GT(cout, 0);
    const double g = cin / cout;
    EXPECT_NEAR(g, 2.0, 0.01);
    // The gain runs when its clock A counter runs out: on the first step and then every divisor
    // steps; its output holds in between.
    int period = 0;
    ASSERT_TRUE(gain->GetIntVariable("clocka_systemClock_divisor", period));
    ASSERT_GE(period, 1);
    double peak = 0, sampled = 0;
    int wrong = 0;
    for (size_t i = 1; i < lines.size() && wrong < 5; ++i) {
        const int index = int(i) - 1;
        const std::vector<double> f = fields(lines[i]);
        ASSERT_EQ(f.size(), 3u) << lines[i];
        const double in = inChannel < outChannel ? f[1] : f[2];
        const double out = inChannel < outChannel ? f[2] : f[1];
        if (index % period == 0)
            sampled = in;
        const bool good = f[0] == double(index) &&
                          std::abs(in - 0.5 * std::sin(2 * M_PI * 1000.0 * index * step)) < 1e-4 &&
                          std::abs(out + g * sampled) < 2e-5;
        EXPECT_TRUE(good) << "step " << index << ": " << lines[i];
        wrong += !good;
        peak = std::max(peak, std::abs(out));
    }
    EXPECT_NEAR(peak, 0.5 * g, 1e-3);
    // The oscilloscope got one sample per step on each channel.
    oScope* scope = Singleton<oScope>::Instance();
    EXPECT_EQ(scope->GetChannel(outChannel).GetCount(), unsigned(steps));
    EXPECT_EQ(scope->GetChannel(inChannel).GetCount(), unsigned(steps));
}

namespace {

// The program's equation library, its numbers' form counted.
struct CountedNumbers
{
    static inline int given = 0;
    static int values(GenericVariableCollection& v, int set, EquationAnswerValue* out, int capacity)
    {
        const int n = ExecuteEquationValues(v, set, out, capacity);
        given += n > 0 ? 1 : 0;
        return n;
    }
    static int bound(GenericVariableCollection& v, int set, EquationBoundStep& step)
    {
        const int n = ExecuteEquationsBound(v, set, step);
        given += n > 0 ? 1 : 0;
        boundGiven += n > 0 ? 1 : 0;
        return n;
    }
    static inline int boundGiven = 0;
};

} // namespace

// A compiled run as the user starts it: the program's equation library installed, the biquad filter
// design opened, F5 in the window. The filter and the cells that run step by their compiled sets and
// take their answers as numbers, through their bound reads; the probe's rows agree with an interpreted
// run of the same design, started the same way, within the fifth decimal the interpreted steps keep.
TEST_F(SampleDesignRun, TheBiquadRunsCompiledFromTheWindowAsItRunsInterpreted)
{
    start();
    vemo::SetSimulationInterpreterFolder(VEMO_BIN_DIR);
    const vemo::EquationLibrary previous =
        vemo::SetEquationLibrary({&chooseEquations, &ExecuteEquations, &CountedNumbers::values, &CountedNumbers::bound});
    VEMOViewModel& model = view->Model();
    ASSERT_EQ(model.OpenDesign(std::string(VEMO_DATA_DIR) + "/Circuits/BiquadLowpass.vmo", false), "");
    model.simulationStartTime = 0;
    model.simulationEndTime = 0.0005;
    std::vector<std::string> rows[2];
    for (int interpreted : {0, 1}) {
        SCOPED_TRACE(interpreted ? "interpreted" : "compiled");
        model.doNotRunCompiledSimEq = interpreted;
        model.SetSimulatorOutputFileName(root + "biquad" + std::to_string(interpreted) + ".csv");
        boxTexts.clear();
        CountedNumbers::given = CountedNumbers::boundGiven = 0;
        view->viewport()->setFocus();
        QTest::keyClick(view->viewport(), Qt::Key_F5);
        EXPECT_TRUE(boxTexts.empty()) << boxTexts.front();
        EXPECT_TRUE(statusText().starts_with("Iteration:")) << statusText();
        rows[interpreted] = splitLines(designtest::readBytes(model.simulatorOutputFileName));
        int withSets = 0;
        for (auto it = Singleton<CAMManager>::Instance()->Begin();
             it != Singleton<CAMManager>::Instance()->End(); ++it) {
            CAMg* cam = *it;
            const std::string netlist = cam->GetCurrentNetlist() ? cam->GetCurrentNetlist()->GetName() : "";
            const bool outputMode =
                netlist.size() >= 6 && netlist.compare(netlist.size() - 6, 6, "output") == 0;
            if (cam->GetSimRunCount() == 0 || (cam->GetObjectType() == 11 && outputMode))
                continue;
            EXPECT_NE(cam->GetSimEquationSet(), 0) << cam->GetInstanceName();
            ++withSets;
        }
        EXPECT_GE(withSets, 3);
        // The run's plan steps the compiled sets through their bound reads.
        if (interpreted) {
            EXPECT_EQ(CountedNumbers::given, 0);
        } else {
            EXPECT_GT(CountedNumbers::given, 100);
            EXPECT_GT(CountedNumbers::boundGiven, 100);
        }
    }
    vemo::SetEquationLibrary(previous);
    ASSERT_GT(rows[0].size(), 100u);
    ASSERT_EQ(rows[0].size(), rows[1].size());
    EXPECT_EQ(rows[0][0], rows[1][0]);
    double worst = 0;
    for (size_t r = 1; r < rows[0].size(); ++r) {
        const std::vector<double> a = fields(rows[0][r]), b = fields(rows[1][r]);
        ASSERT_EQ(a.size(), b.size()) << r;
        ASSERT_GE(a.size(), 2u) << rows[0][r];
        EXPECT_EQ(a[0], b[0]) << "row " << r;
        for (size_t k = 1; k < a.size(); ++k)
            worst = std::max(worst, std::fabs(a[k] - b[k]));
    }
    EXPECT_LE(worst, 1e-4);
}

// A parameter of a CAM in a design just read, changed to the value it has, as the automation commands
// change it before the CAM's window was ever opened: the capacitors stay those worked out for the
// clock the CAM was set for.
TEST_F(SampleDesignRun, AParameterChangedAfterTheDesignIsReadKeepsTheCamsClock)
{
    start();
    vemo::SetSimulationInterpreterFolder(VEMO_BIN_DIR);
    const std::string copy = root + "BiquadLowpass.vmo";
    ASSERT_TRUE(
        QFile::copy(QString(VEMO_DATA_DIR) + "/Circuits/BiquadLowpass.vmo", QString::fromStdString(copy)));
    ASSERT_EQ(view->Model().OpenDesign(copy, false), "");
    CAMg* stage = nullptr;
    for (auto it = Singleton<CAMManager>::Instance()->Begin(); it != Singleton<CAMManager>::Instance()->End();
         ++it)
        if ((*it)->GetInstanceName() == "Stage0")
            stage = *it;
    ASSERT_NE(stage, nullptr);
    double fo = 0;
    ASSERT_TRUE(stage->GetDoubleVariable("Fo", fo));
    const char* const caps[] = {"C1", "C2", "C3", "C4", "CA1"};
    auto capacitors = [&] {
        std::vector<double> v;
        for (const char* n : caps) {
            double c = -1;
            EXPECT_TRUE(stage->GetDoubleVariable(n, c)) << n;
            v.push_back(c);
        }
        return v;
    };
    const std::vector<double> before = capacitors();
    ASSERT_EQ(vemo::ChangeCAM(stage, {{"Fo", fo}}), 1);
    EXPECT_EQ(capacitors(), before);
}
