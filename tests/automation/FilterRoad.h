#pragma once
// The filter road as the designer's Send Data walks it, without the link: the command text of a design
// run by VEMO's command processor over the shipped library, the parameter query and the designer's box;
// and the response scipy computes for the design. The CAMs step through the compiled equation sets, as
// VEMO installs them.
#include "AutomationFixture.h"

#include "chip/chip.h"
#include "eqnpack/Eqnpack.h"
#include "filter/design/FilterDesign.h"
#include "filter/ui/DesignTransfer.h"
#include "simulation/SimulationEquations.h"
#include "simulation/simulator.h"
#include "tests/filter/NotesLines.h"
#include "tests/library/SwitchedCapCircuit.h"

#include <QProcess>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

namespace autotest {

// The designed magnitude (dB) of the design at the frequencies (Hz), from scipy: the section table, or
// for Bessel the prototype of the order.
inline std::vector<double> scipyResponse(const FilterDesign& d, const std::vector<double>& hz)
{
    std::ostringstream req;
    req.precision(17);
    if (d.Approximation == Bessel) {
        req << "{\"bessel\": {\"n\": " << d.Orders[Bessel] << ", \"type\": \""
            << (d.FilterType == HighPass ? "highpass" : "lowpass") << "\", \"corner\": " << d.CornerLow * 1000
            << ", \"gain\": " << d.PassbandGain << "}";
    } else {
        req << "{\"k\": " << std::fabs(d.GainConstant) * std::pow(10.0, d.PassbandGain / 20)
            << ", \"sections\": [";
        for (size_t i = 0; i < d.Numerators.size(); ++i) {
            const SectionCoefficients &n = d.Numerators[i], &a = d.Denominators[i];
            req << (i ? ", " : "") << "[" << n.s2 << ", " << n.s1 << ", " << n.s0 << ", " << a.s2 << ", "
                << a.s1 << ", " << a.s0 << "]";
        }
        req << "]";
    }
    req << ", \"f\": [";
    for (size_t i = 0; i < hz.size(); ++i)
        req << (i ? ", " : "") << hz[i];
    req << "]}";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(VEMO_SOURCE_DIR "/tests/automation/filter_response.py"),
             QString::fromStdString(req.str())});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    std::vector<double> out;
    const std::string answer = p.readAllStandardOutput().toStdString();
    std::istringstream in(answer);
    for (double v; in >> v;)
        out.push_back(v);
    EXPECT_EQ(out.size(), hz.size()) << req.str() << "\n" << answer;
    out.resize(hz.size(), std::nan(""));
    return out;
}

// The design a table row asks for: its type, approximation, corners, stops, ripple and attenuation.
template <class Row> FilterDesign rowDesign(const Row& r)
{
    FilterDesign d;
    d.FilterType = r.type;
    d.Approximation = r.approximation;
    d.CornerLow = r.low, d.CornerHigh = r.high, d.StopLow = r.stopLow, d.StopHigh = r.stopHigh;
    d.PassbandRipple = r.ripple, d.StopbandAttenuation = r.attenuation;
    return d;
}

// A row's test name: the letters and digits of its name.
template <class Row> std::string rowName(const testing::TestParamInfo<Row>& info)
{
    std::string name;
    for (const char* c = info.param.name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name;
}

// n frequencies from a to b, log-spaced, both ends.
inline std::vector<double> tonesBetween(double a, double b, int n)
{
    std::vector<double> out;
    for (int i = 0; i < n; ++i)
        out.push_back(a * std::pow(b / a, double(i) / (n - 1)));
    return out;
}

// The droop (dB) of an output that holds each sample for a period of the clock fc.
inline double heldDb(double hz, double fc)
{
    const double x = M_PI * hz / fc;
    return 20 * std::log10(std::sin(x) / x);
}

// The circuits of the realised stages, analysed as switched-capacitor circuits from the cell lines the
// router gets: each stage's response read on phase 1, where the next stage takes its input, and the
// response at each of its other op-amps' outputs (a biquad's integrator A), the larger of its two phases.
class StageCircuits
{
public:
    explicit StageCircuits(const std::vector<CAMg*>& stages)
    {
        using namespace sccircuit;
        for (CAMg* stage : stages) {
            std::vector<std::string>* lines = nullptr;
            std::vector<int>* loads = nullptr;
            EXPECT_TRUE(stage->GetCellSubNetList(1, lines, loads) && lines) << stage->GetInstanceName();
            if (!lines)
                continue;
            const Circuit circuit = parse(*lines);
            EXPECT_EQ(circuit.error, "") << stage->GetInstanceName();
            Stage s;
            for (const OpAmp& o : circuit.opamps)
                s.nodes.push_back(node(circuit, o.out, stage->GetInstanceName()));
            // The output first.
            std::stable_partition(s.nodes.begin(), s.nodes.end(),
                                  [](const Node& n) { return n.name == "Out"; });
            EXPECT_TRUE(!s.nodes.empty() && s.nodes[0].name == "Out") << stage->GetInstanceName();
            myStages.push_back(std::move(s));
        }
    }
    std::size_t size() const { return myStages.size(); }
    // Stage k's response at a tone, the CAM clock fc.
    std::complex<double> response(std::size_t k, double hz, double fc) const
    {
        return myStages[k].nodes[0].at(0, hz, fc);
    }
    // The cascade of the first `through` stages (all of them: 0).
    std::complex<double> cascade(double hz, double fc, std::size_t through = 0) const
    {
        std::complex<double> h = 1.0;
        for (std::size_t k = 0; k < (through ? through : size()); ++k)
            h *= response(k, hz, fc);
        return h;
    }
    // The names of stage k's op-amp outputs but Out.
    std::vector<std::string> innerNodes(std::size_t k) const
    {
        std::vector<std::string> out;
        for (std::size_t i = 1; i < myStages[k].nodes.size(); ++i)
            out.push_back(myStages[k].nodes[i].name);
        return out;
    }
    // |gain| from the first stage's input to stage k's op-amp output node, on the phase where it is larger.
    double innerCascade(std::size_t k, const std::string& name, double hz, double fc) const
    {
        for (const Node& n : myStages[k].nodes)
            if (n.name == name)
                return std::abs(cascade(hz, fc, k)) *
                       std::max(std::abs(n.at(0, hz, fc)), std::abs(n.at(1, hz, fc)));
        ADD_FAILURE() << "no op-amp output " << name << " in stage " << k;
        return 0;
    }

private:
    struct Node
    {
        std::string name;
        std::shared_ptr<sccircuit::Analysis> analysis;
        std::shared_ptr<sccircuit::Periodic> periodic;
        std::shared_ptr<sccircuit::Linear> linear;
        std::complex<double> at(int step, double hz, double fc) const
        {
            return linear->response(analysis->sourceIndex("In"), step, 2 * M_PI * hz / fc);
        }
    };
    struct Stage
    {
        std::vector<Node> nodes;
    };
    static Node node(const sccircuit::Circuit& c, const std::string& name, const std::string& stage)
    {
        using namespace sccircuit;
        Node n;
        n.name = name;
        n.analysis = std::make_shared<Analysis>(c, name);
        n.periodic = std::make_shared<Periodic>(*n.analysis, periodSteps(n.analysis->circuit(), {}));
        EXPECT_EQ(n.periodic->error(), "") << stage;
        EXPECT_EQ(n.periodic->steps(), 2) << stage;
        n.linear = std::make_shared<Linear>(*n.periodic, false);
        return n;
    }
    std::vector<Stage> myStages;
};

using notestest::NotedShares;
using notestest::notedShares;
using notestest::NotesLine;
using notestest::readNotes;

class FilterRoad : public AutomationFixture
{
protected:
    void SetUp() override
    {
        AutomationFixture::SetUp();
        library = vemo::SetEquationLibrary(
            {&chooseEquations, &ExecuteEquations, &ExecuteEquationValues, &ExecuteEquationsBound});
    }
    void TearDown() override
    {
        vemo::SetEquationLibrary(library);
        AutomationFixture::TearDown();
    }
    void build(const FilterDesign& d) { runText(BuildCamCommands(d, 2, "2.2.7")); }
    void runText(const std::string& text)
    {
        std::vector<std::string> lines;
        std::istringstream in(AutoServerLink::ToCommandLines(text));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line + "\n");
        run(lines);
        ASSERT_TRUE(messages.empty()) << messages.front();
        for (const auto& r : link.responses())
            ASSERT_EQ(r.find("KP40_AUTO_COMMAND_ERROR"), std::string::npos) << r;
    }
    std::string query()
    {
        link.calls.clear();
        run({"CAMQueryParameters\n", "END\n"});
        EXPECT_EQ(link.responses().size(), 1u);
        return link.responses().empty() ? std::string() : link.responses()[0];
    }
    // The lines of the designer's parameter box, when it came.
    std::vector<std::string> reportedLines() const
    {
        std::vector<std::string> out;
        for (const std::string& text : boxTexts) {
            std::istringstream lines(text);
            for (std::string line; std::getline(lines, line);)
                if (!line.empty())
                    out.push_back(line);
        }
        return out;
    }
    // A run from 0 to end seconds with the view's probes and generators, written to the named output
    // file: its rows, the header read.
    std::ifstream simulate(double end, const std::string& name)
    {
        view->DrawWorkspace();
        SimulationView run;
        run.simulationStartTime = 0;
        run.simulationEndTime = end;
        run.wires = view->Model().wireList;
        run.probeList = view->Model().probeList;
        run.generatorList = view->Model().generatorList;
        run.simulationOutputFileName = root + name;
        {
            simulator sim("sim1", nullptr, &run);
            EXPECT_EQ(sim.runSimulator(run.wires), "");
        }
        std::ifstream file(run.simulationOutputFileName);
        std::string header;
        std::getline(file, header);
        return file;
    }
    // The stages of the built filter in stage order, over every chip.
    std::vector<CAMg*> builtStages()
    {
        std::vector<CAMg*> stages;
        for (int c = 0; chipNamed("Filter" + std::to_string(c)); ++c)
            for (int k = int(stages.size());
                 CAMg* s = camNamed("Filter" + std::to_string(c), "Stage" + std::to_string(k)); ++k)
                stages.push_back(s);
        return stages;
    }
    vemo::EquationLibrary library;

    static bool joined(CAMg* a, const char* pa, CAMg* b, const char* pb)
    {
        Contact* x = a ? a->FindContactByName(pa) : nullptr;
        Contact* y = b ? b->FindContactByName(pb) : nullptr;
        return x && y && x->GetWireNode() != 0 && x->GetWireNode() == y->GetWireNode();
    }
};

// The road without the chip's pause between routings.
class PinsRoad : public FilterRoad
{
protected:
    void SetUp() override
    {
        FilterRoad::SetUp();
        pause = chip::SetRoutingPause(0);
    }
    void TearDown() override
    {
        chip::SetRoutingPause(pause);
        FilterRoad::TearDown();
    }

    int pause = 0;
};

} // namespace autotest
