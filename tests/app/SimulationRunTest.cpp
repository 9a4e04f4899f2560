// Whole simulation runs of designs: fixture gain stages behind a chip's input cell on a sine
// generator against a golden output file, the loop report, and the sample design simulated from the
// view's Simulate command.
#include "DesignFileTestSupport.h"
#include "ViewFixture.h"

#include "cam/io_cells.h"
#include "simulation/SimulationEquations.h"
#include "simulation/instruments/sProbe.h"
#include "simulation/oProbe.h"
#include "simulation/simulator.h"
#include "simulation/ui/oScope.h"

#include <cmath>
#include <cstdlib>

using namespace designtest;

namespace {

CAMg* cellOf(chip* c, const std::string& name)
{
    CAMManager& m = *Singleton<CAMManager>::Instance();
    for (auto it = m.Begin(); it != m.End(); ++it)
        if ((*it)->GetObjectType() == DRAWABLE_IOCELLS && (*it)->GetOwner() == c &&
            (*it)->GetInstanceName() == name)
            return *it;
    return nullptr;
}

Contact* contactOf(CAMg* cam, const std::string& name)
{
    Contact* c = cam ? cam->FindContactByName(name) : nullptr;
    EXPECT_NE(c, nullptr) << (cam ? cam->GetInstanceName() : "?") << "/" << name;
    return c;
}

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
    CAMg* gain(const std::string& name, int slot, const std::string& netlist = "")
    {
        CAMg* cam = addCam(name, amp->GetOrigin().x + 40 + 60 * (slot % 2),
                           amp->GetOrigin().y + 40 + 60 * (slot / 2), "cam/simgain.cam");
        cam->myCurrentNetlistName = netlist.empty() ? cam->GetNetlists().front()->GetName() : netlist;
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
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        view->DrawWorkspace();
        try {
            Singleton<WireMeshManager>::Instance()->ConnectContacts(a, b);
        } catch (const std::string& e) {
            FAIL() << e;
        }
    }
    // A sine generator on the input cell's pin pair.
    void sine(double hz, double amplitude)
    {
        view->DrawWorkspace();
        auto* g = new sProbe(grafUtil.get());
        g->GetGenerator().SetType(sigGen::kSine);
        g->GetGenerator().frequency = hz;
        g->GetGenerator().amplitude = amplitude;
        ASSERT_TRUE(g->AttachToContact(contactOf(cellOf(amp, "InputCell1"), "In_pos")));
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
    chip* amp = nullptr;
};

// Two gain stages placed against the signal flow (the later stage comes first in the registry), so
// every step evaluates them in rounds; the file equals the one computed by
// fixtures/simulation/make_gain_chain_sine.py.
TEST_F(SimulationRun, AGainChainOnASineWritesTheGoldenFile)
{
    CAMg* second = gain("Gain_2", 1);
    CAMg* first = gain("Gain_1", 0);
    Contact* cellOut = contactOf(cellOf(amp, "InputCell1"), "Out");
    for (const char* in : {"in1", "in2"}) {
        connect(cellOut, contactOf(first, in));
        connect(contactOf(first, "out1"), contactOf(second, in));
    }
    connect(contactOf(second, "out1"), contactOf(cellOf(amp, "OutputCell1"), "In"));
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
    const std::vector<std::string> want =
        splitLines(readBytes(fixture("simulation/gain_chain_sine.csv")));
    ASSERT_EQ(want.size(), 201u);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
    EXPECT_EQ(first->GetSimRunCount(), 200u);
    EXPECT_EQ(second->GetSimRunCount(), 200u);
}

// Stages that pass their input on within one phase and feed each other are stuck: with a generator in
// the view the loop report names every stage left, in due order; a stage of the loop whose output
// waits a phase (the "lowpower" netlist) lets the same loop run.
TEST_F(SimulationRun, AZeroDelayLoopIsReportedAndADelayInItRuns)
{
    for (bool delayed : {false, true}) {
        SCOPED_TRACE(delayed ? "with a delay" : "zero delay");
        view->NewDesign();
        amp = view->CreateChip(2, 0, 0);
        amp->SetChipName("Amp");
        amp->systemClock = 1000.0;
        view->DrawWorkspace();
        CAMg* a = gain("Gain_1", 0);
        CAMg* b = gain("Gain_2", 1, delayed ? "lowpower" : "");
        CAMg* hanging = gain("Gain_3", 2);
        connect(contactOf(b, "out1"), contactOf(a, "in1"));
        connect(contactOf(b, "out1"), contactOf(a, "in2"));
        connect(contactOf(a, "out1"), contactOf(b, "in1"));
        if (!delayed)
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

namespace {

class SampleDesignRun : public viewtest::ViewFixture
{
};

} // namespace

// The shipped inverting gain (G = 2) simulated by the view's Simulate command on a freshly opened
// design: the first run samples every step; the gain's output is -2 times its input at every step,
// and the input follows the generator's 1 kHz sine of 0.5 V.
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
    model.simulationStartTime = 0;
    model.simulationEndTime = 0.001;
    model.SetSimulatorOutputFileName(root + "gain.csv");
    boxTexts.clear();
    EXPECT_TRUE(view->OnCommand(33047));
    EXPECT_TRUE(boxTexts.empty()) << boxTexts.front();

    const std::vector<std::string> lines = splitLines(designtest::readBytes(root + "gain.csv"));
    ASSERT_FALSE(lines.empty());
    auto* outProbe = static_cast<oProbe*>(model.probeList[0]);
    auto* inProbe = static_cast<oProbe*>(model.probeList[1]);
    const int outChannel = outProbe->GetChannel(), inChannel = inProbe->GetChannel();
    ASSERT_NE(outChannel, inChannel);
    const std::string outPath = outProbe->GetPathText() + ",", inPath = inProbe->GetPathText() + ",";
    EXPECT_EQ(lines[0], "Step_num," + (inChannel < outChannel ? inPath + outPath : outPath + inPath));
    // 1 ms at the 1 MHz system clock: 2000 steps.
    ASSERT_EQ(lines.size(), 2001u);
    double peak = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<double> f = fields(lines[i]);
        ASSERT_EQ(f.size(), 3u) << lines[i];
        EXPECT_EQ(f[0], double(i - 1));
        const double in = inChannel < outChannel ? f[1] : f[2];
        const double out = inChannel < outChannel ? f[2] : f[1];
        const double t = double(i - 1) * 0.5e-6;
        EXPECT_NEAR(in, 0.5 * std::sin(2 * M_PI * 1000.0 * t), 1e-4) << "step " << i - 1;
        EXPECT_NEAR(out, -2.0 * in, 1e-4) << "step " << i - 1;
        peak = std::max(peak, std::abs(out));
    }
    EXPECT_NEAR(peak, 1.0, 1e-3);
    // The oscilloscope got one sample per step on each channel.
    oScope* scope = Singleton<oScope>::Instance();
    EXPECT_EQ(scope->GetChannel(outChannel).GetCount(), 2000u);
    EXPECT_EQ(scope->GetChannel(inChannel).GetCount(), 2000u);
}
