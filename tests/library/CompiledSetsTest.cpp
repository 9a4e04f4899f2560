// The compiled equation sets over the shipped library: each stored text is its CAM's normalised
// script, each CAM's first-step collection chooses its set, each compiled step answers as the
// interpreter does on the same collection, and whole designs simulate alike compiled and interpreted.
#include "LibraryTestFixture.h"

#include "cam/CAMManager.h"
#include "cam/DialogItemList.h"
#include "cam/Netlist.h"
#include "foundation/core/StrFormat.h"
#include "simulation/Interpret.h"
#include "simulation/builtins/EqnBuiltins.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

using namespace librarytest;

namespace {

// The stored texts as the library compiles them in.
const std::map<std::string, std::string>& storedTexts()
{
    static const std::map<std::string, std::string> m = {
        {
            "SarAdc",
#include "eqnpack/texts/SarAdc.inc"
        },
        {
            "FILTERBIQUAD",
#include "eqnpack/texts/FILTERBIQUAD.inc"
        },
        {
            "GainHalfCycle",
#include "eqnpack/texts/GainHalfCycle.inc"
        },
        {
            "GainInv",
#include "eqnpack/texts/GainInv.inc"
        },
        {
            "GainSignCtrl",
#include "eqnpack/texts/GainSignCtrl.inc"
        },
        {
            "SampleHold",
#include "eqnpack/texts/SampleHold.inc"
        },
        {
            "IntegratorReset",
#include "eqnpack/texts/IntegratorReset.inc"
        },
        {
            "SineOsc",
#include "eqnpack/texts/SineOsc.inc"
        },
        {
            "LutOsc",
#include "eqnpack/texts/LutOsc.inc"
        },
        {
            "SumHalfCycle4",
#include "eqnpack/texts/SumHalfCycle4.inc"
        },
        {
            "VoltageSource",
#include "eqnpack/texts/VoltageSource.inc"
        },
        {
            "Selector2",
#include "eqnpack/texts/Selector2.inc"
        },
    };
    return m;
}

struct Carrier
{
    const char* id;
    int set;
    Pairs other; // other parameter values for the differential runs
};

const Carrier kLibraryCarriers[] = {
    {"SarAdc", 1, {}},
    {"FILTERBIQUAD", 2, {{"Fo", 5.0}, {"Q", 4.0}}},
    {"GainHalfCycle", 3, {{"G", 2.9}}},
    {"GainInv", 4, {{"G", 7.3}}},
    {"GainSignCtrl", 5, {{"G", 2.2}, {"vref", -1.2}}},
    {"SampleHold", 6, {}},
    {"IntegratorReset", 7, {{"K", 30000.0}}},
    {"SineOsc", 8, {{"A", 2.0}, {"Fo", 3.0}}},
    {"LutOsc", 9, {{"ResetCount", 16}}},
    {"SumHalfCycle4", 10, {{"G1", 0.5}, {"G3", 2.0}}},
    {"VoltageSource", 11, {}},
    {"Selector2", 12, {{"G1", -2.0}, {"G2", 0.7}, {"vref", 1.0}}},
};

const char* const kFamilies[] = {"KPx10 Standard", "KPx11 Standard"};
int chipTypeOf(const std::string& family)
{
    return family == "KPx10 Standard" ? 0 : 2;
}

const char* const kInputNames[] = {"In",     "Input1",  "Input2",    "Input3",
                                   "Input4", "Control", "Reference", "Rin"};

std::vector<std::string> inputsOf(CAMg* cam)
{
    std::vector<std::string> out;
    for (const char* n : kInputNames)
        if (cam->FindContactByName(n))
            out.push_back(n);
    return out;
}

// Every combination of the current list's RADIO: items, as 0-based choices.
std::vector<Pairs> radioCombinations(CAMg* cam)
{
    std::vector<Pairs> out = {{}};
    for (const auto& r : cam->GetCurrentDialogItemList().GetRadios()) {
        std::vector<Pairs> next;
        for (const Pairs& p : out)
            for (size_t k = 0; k < r->choices.size(); ++k) {
                Pairs q = p;
                q.push_back({r->name, double(k)});
                next.push_back(q);
            }
        out = next;
    }
    return out;
}

// The collection as declarations at full precision.
std::string declarationsOf(const GenericVariableCollection& c)
{
    std::string text;
    for (int i = 1; i <= c.GetCount(); ++i) {
        const GenericVariable* v = c.GetAt(i);
        if (v->myType == kGvInt) {
            text += "int " + v->myName + " = " + std::to_string(v->myInt) + ";\n";
        } else if (v->myType == kGvDouble) {
            text += "double " + v->myName + " = ";
            if (std::isfinite(v->myDouble))
                text += vemo::strFormat("%.17e", v->myDouble);
            else
                vemo::appendEquationDouble(text, v->myDouble, 6);
            text += ";\n";
        } else if (v->myType == kGvString) {
            text += "string " + v->myName + " = " + eqnQuoteString(v->myString) + ";\n";
        }
    }
    return text;
}

std::vector<std::string> fieldsOf(const std::string& answer)
{
    std::vector<std::string> out;
    std::istringstream s(answer);
    std::string w;
    while (s >> w)
        out.push_back(w);
    return out;
}

// The difference of one compiled value from the interpreter's; empty when they agree. The interpreter
// writes five decimals and the set ten: they agree within half a unit of each plus 1e-12 relative.
std::string valueDifference(const std::string& compiled, const std::string& interpreted)
{
    const bool integer = compiled.find_first_of(".naif") == std::string::npos;
    if (integer)
        return compiled == interpreted ? "" : "integers differ";
    const double c = std::atof(compiled.c_str()), i = std::atof(interpreted.c_str());
    if (std::isnan(c) || std::isnan(i))
        return std::isnan(c) && std::isnan(i) ? "" : "a NaN on one side";
    if (std::isinf(c) || std::isinf(i))
        return c == i ? "" : "infinities differ";
    return std::fabs(c - i) <= 0.5e-5 + 0.5e-10 + 1e-12 * std::fabs(c) ? "" : "values differ";
}

// Installed in place of the library's exports: every compiled step is also run by the interpreter on
// the same collection, and the two answers compared.
struct LockStep
{
    static inline std::string script;
    static inline std::string label;
    static inline int steps = 0;
    static inline std::vector<std::string> failures;

    static int choose(GenericVariableCollection& v, const std::string& s) { return chooseEquations(v, s); }
    static int execute(GenericVariableCollection& v, int set, char* buffer, int size)
    {
        const int r = ExecuteEquations(v, set, buffer, size);
        if (r != 1)
            return r;
        ++steps;
        const std::string compiled = buffer;
        const std::string interpreted = vemo::SimulationInterpreter().Execute(declarationsOf(v) + script);
        const std::vector<std::string> a = fieldsOf(compiled), b = fieldsOf(interpreted);
        std::string why;
        if (a.size() != b.size())
            why = "field counts differ";
        for (size_t k = 0; why.empty() && k < a.size(); k += 2)
            if (a[k] != b[k])
                why = "names differ";
            else if (k + 1 < a.size())
                why = valueDifference(a[k + 1], b[k + 1]);
        if (!why.empty() && failures.size() < 5)
            failures.push_back(label + " step " + std::to_string(steps) + ": " + why +
                               "\n  compiled:    " + compiled + "\n  interpreted: " + interpreted);
        return r;
    }
};

class CompiledSets : public LibraryFixture
{
protected:
    // The value of the input at an event: a sine of its own frequency and offset.
    static double drive(size_t input, int k)
    {
        return 0.3 * double(input % 3) - 0.2 + 1.6 * std::sin(2 * M_PI * k * (0.037 + 0.023 * double(input)));
    }
};

// Each stored text is its CAM's script normalised, in both families, and the collection the
// simulator builds for the CAM on a run's first step chooses the CAM's set.
TEST_F(CompiledSets, StoredTextsAreTheLibrarysScriptsAndEachCamChoosesItsSet)
{
    for (const char* family : kFamilies) {
        chip* c = newChip(chipTypeOf(family));
        int n = 0;
        for (const Carrier& k : kLibraryCarriers) {
            SCOPED_TRACE(std::string(family) + "/" + k.id);
            CAMg file("file");
            ASSERT_EQ(file.readloadDatafromFile(libraryRoot() + "/" + family + "/" + k.id + ".cam"), 0)
                << file.GetErrorText();
            EXPECT_EQ(formDiaglogEqCompareString(file.GetSimEquations(), true), storedTexts().at(k.id));
            CAMg* cam = make(c, k.id, "S" + std::to_string(n++));
            ASSERT_NE(cam, nullptr);
            CamBench bench(cam, inputsOf(cam));
            ASSERT_TRUE(bench.ready);
            ASSERT_TRUE(bench.event(0.1));
            EXPECT_EQ(cam->GetSimEquationSet(), k.set);
        }
        removeAll();
    }
}

// Every library CAM of sets 1 to 12 stepped compiled, over every RADIO combination and its default
// and other parameter values, while the interpreter runs the same script on each step's collection.
TEST_F(CompiledSets, CompiledStepsAnswerAsTheInterpreterDoes)
{
    const vemo::EquationLibrary lockStep{&LockStep::choose, &LockStep::execute};
    vemo::SetEquationLibrary(lockStep);
    SimulationView view;
    simulator sim("sim", nullptr, &view);
    LockStep::failures.clear();
    for (const Carrier& k : kLibraryCarriers) {
        SCOPED_TRACE(k.id);
        chip* c = newChip(0);
        CAMg* cam = make(c, k.id, "D");
        ASSERT_NE(cam, nullptr);
        LockStep::script = cam->GetSimEquations();
        const std::vector<Pairs> combinations = radioCombinations(cam);
        const int events = std::string(k.id) == "SarAdc" ? 160 : 48;
        for (size_t combination = 0; combination < combinations.size(); ++combination)
            for (const Pairs& values : {Pairs{}, k.other}) {
                if (combination > 0 && values.empty() && !k.other.empty() && combination % 2)
                    continue;
                Pairs pairs = combinations[combination];
                pairs.insert(pairs.end(), values.begin(), values.end());
                if (!pairs.empty())
                    vemo::ChangeCAM(cam, pairs);
                LockStep::label = std::string(k.id) + " #" + std::to_string(combination) +
                                  (values.empty() ? "" : " (other values)") + " " +
                                  (cam->GetCurrentNetlist() ? cam->GetCurrentNetlist()->GetName() : "");
                LockStep::steps = 0;
                const std::vector<std::string> inputs = inputsOf(cam);
                CamBench bench(cam, inputs);
                bench.attach(&sim);
                ASSERT_TRUE(bench.ready) << LockStep::label;
                for (int e = 0; e < events; ++e) {
                    std::vector<double> v;
                    for (size_t i = 0; i < inputs.size(); ++i)
                        v.push_back(drive(i, e));
                    ASSERT_TRUE(bench.event(v)) << LockStep::label << " event " << e;
                }
                EXPECT_EQ(cam->GetSimEquationSet(), k.set) << LockStep::label;
                EXPECT_GE(LockStep::steps, events - 1) << LockStep::label;
                if (k.other.empty())
                    break;
            }
        removeAll();
    }
    for (const std::string& f : LockStep::failures)
        ADD_FAILURE() << f;
}

// The sample designs simulated with compiled equations and with the interpreter give the same probe
// values; on the compiled run every library CAM has its set.
TEST_F(CompiledSets, SampleDesignsSimulateAlikeCompiledAndInterpreted)
{
    for (const char* file : {"InvertingGain.vmo", "BiquadLowpass.vmo"}) {
        SCOPED_TRACE(file);
        ASSERT_EQ(view->OpenDesign(std::string(VEMO_DATA_DIR) + "/Circuits/" + file, false), "");
        chip* c = *Singleton<ChipManager>::Instance()->Begin();
        c->RouteCircuit();
        std::vector<std::vector<double>> runs[2];
        for (int interpreted : {0, 1}) {
            SimulationView run;
            run.simulationStartTime = 0;
            run.simulationEndTime = 0.0008;
            run.doNotRunCompiledSimEq = interpreted;
            run.wires = view->wireList;
            run.probeList = view->probeList;
            run.generatorList = view->generatorList;
            run.simulationOutputFileName = root + "run" + std::to_string(interpreted) + ".csv";
            {
                simulator sim("sim", grafUtil.get(), &run);
                ASSERT_EQ(sim.runSimulator(run.wires), "");
            }
            int camsWithSets = 0;
            CAMManager& cams = *Singleton<CAMManager>::Instance();
            for (auto it = cams.Begin(); it != cams.End(); ++it) {
                CAMg* cam = *it;
                if (cam->GetObjectType() == 11)
                    continue;
                EXPECT_NE(cam->GetSimEquationSet(), 0) << cam->GetInstanceName();
                ++camsWithSets;
            }
            EXPECT_GT(camsWithSets, 0);
            std::ifstream in(run.simulationOutputFileName);
            std::string line;
            std::getline(in, line);
            while (std::getline(in, line)) {
                std::vector<double> row;
                std::istringstream s(line);
                std::string cell;
                while (std::getline(s, cell, ','))
                    row.push_back(std::atof(cell.c_str()));
                runs[interpreted].push_back(row);
            }
        }
        ASSERT_EQ(runs[0].size(), runs[1].size());
        ASSERT_GT(runs[0].size(), 100u);
        // The interpreted steps store five decimals and the compiled ten; the difference stays within
        // a few units of the fifth decimal through the filter's feedback.
        double worst = 0;
        for (size_t r = 0; r < runs[0].size(); ++r) {
            ASSERT_EQ(runs[0][r].size(), runs[1][r].size()) << r;
            EXPECT_EQ(runs[0][r][0], runs[1][r][0]) << "time of row " << r;
            for (size_t k = 1; k < runs[0][r].size(); ++k)
                worst = std::max(worst, std::fabs(runs[0][r][k] - runs[1][r][k]));
        }
        EXPECT_LE(worst, 1e-4);
        RecordProperty(std::string("worst_") + file, vemo::strFormat("%.3g", worst));
        std::printf("%s: largest difference %.3g\n", file, worst);
        removeAll();
    }
}

} // namespace
