// The compiled equation sets over the shipped library: each stored text is its CAM's normalised
// script, each CAM's first-step collection chooses its set, each compiled step answers as the
// interpreter does on the same collection, and whole designs simulate alike compiled and interpreted.
#include "LibraryTestFixture.h"
#include "tests/common/Words.h"

#include "cam/CAMManager.h"
#include "cam/DialogItemList.h"
#include "cam/Netlist.h"
#include "equations/Interpret.h"
#include "equations/builtins/EqnBuiltins.h"
#include "foundation/core/EquationAnswer.h"
#include "foundation/core/StrFormat.h"
#include "simulation/CamRun.h"
#include "simulation/SimRunPlan.h"
#include "simulation/SimStepCache.h"
#include "simulation/instruments/sProbe.h"
#include "simulation/oProbe.h"
#include "simulation/ui/oScope.h"
#include "wiring/ContactTypes.h"
#include "wiring/WireMeshManager.h"

#include <QPushButton>

#include <cmath>
#include <fstream>
#include <iterator>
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
        {
            "OutputCell",
#include "eqnpack/texts/OutputCell.inc"
        },
        {
            "InputCellOut",
#include "eqnpack/texts/InputCellOut.inc"
        },
        {
            "InmuxCellOut",
#include "eqnpack/texts/InmuxCellOut.inc"
        },
        {
            "InputCell",
#include "eqnpack/texts/InputCell.inc"
        },
        {
            "InmuxCell",
#include "eqnpack/texts/InmuxCell.inc"
        },
        {
            "CompHyst",
#include "eqnpack/texts/CompHyst.inc"
        },
        {
            "FILTERBILINEAR",
#include "eqnpack/texts/FILTERBILINEAR.inc"
        },
        {
            "GainInvHold",
#include "eqnpack/texts/GainInvHold.inc"
        },
        {
            "Multiplier",
#include "eqnpack/texts/Multiplier.inc"
        },
        {
            "RectifierFilter",
#include "eqnpack/texts/RectifierFilter.inc"
        },
        {
            "RectifierInvHold",
#include "eqnpack/texts/RectifierInvHold.inc"
        },
        {
            "SumFilter3",
#include "eqnpack/texts/SumFilter3.inc"
        },
        {
            "LutTransfer",
#include "eqnpack/texts/LutTransfer.inc"
        },
        {
            "GainInv2Stage",
#include "eqnpack/texts/GainInv2Stage.inc"
        },
        {
            "GainNonInvPhase",
#include "eqnpack/texts/GainNonInvPhase.inc"
        },
        {
            "Differentiator",
#include "eqnpack/texts/Differentiator.inc"
        },
        {
            "Divider",
#include "eqnpack/texts/Divider.inc"
        },
        {
            "BilinearAllpass",
#include "eqnpack/texts/BilinearAllpass.inc"
        },
        {
            "RectifierGain",
#include "eqnpack/texts/RectifierGain.inc"
        },
        {
            "SumInv",
#include "eqnpack/texts/SumInv.inc"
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
    {"CompHyst", 25, {{"vref", -1.1}}},
    {"FILTERBILINEAR", 26, {{"Fo", 4.0}, {"G", 2.0}}},
    {"GainInvHold", 27, {{"G", 3.3}}},
    {"Multiplier", 28, {{"M", 0.5}}},
    {"RectifierFilter", 29, {{"G", 2.0}, {"Fo", 3.0}}},
    {"RectifierInvHold", 30, {{"G", 2.5}}},
    {"SumFilter3", 31, {{"Fo", 4.0}, {"G1", 0.5}, {"G3", 2.0}}},
    {"LutTransfer", 32, {}},
    {"GainInv2Stage", 33, {{"G", 20.0}, {"VL", 2.0}}},
    {"GainNonInvPhase", 34, {{"z", 0.5}}},
    {"Differentiator", 35, {{"K", 0.5}}},
    {"Divider", 36, {{"D", 2.0}}},
    {"BilinearAllpass", 37, {{"Fo", 4.0}, {"G", 0.5}}},
    {"RectifierGain", 45, {{"G", 2.5}}},
    {"SumInv", 46, {{"G1", 0.5}, {"G2", 2.0}, {"G3", 1.5}}},
};

// The cells of a chip of each family: the chip type, the cell, its file and its set in input mode.
struct CellCarrier
{
    int chipType;
    const char* cell;
    const char* file;
    const char* id;
    int set;
};

const CellCarrier kCellCarriers[] = {
    {0, "OutputCell1", "KPx10_output.cam", "OutputCell", 19},
    {2, "OutputCell1", "KPx11_output.cam", "OutputCell", 19},
    {0, "InputCell1", "KPx10_input.cam", "InputCell", 22},
    {0, "InputCell4", "KPx10_inmux.cam", "InmuxCell", 23},
    {2, "InputCell1", "KPx11_input.cam", "InputCellOut", 20},
    {2, "InputCell4", "KPx11_inmux.cam", "InmuxCellOut", 21},
};
const Pairs kCellOther = {{"Faa", 100.0}, {"G", 30.0}};

const char* const kFamilies[] = {"KPx10 Standard", "KPx11 Standard"};
int chipTypeOf(const std::string& family)
{
    return family == "KPx10 Standard" ? 0 : 2;
}

const char* const kInputNames[] = {"In",        "Input1",   "Input2",   "Input3",   "Input4",   "Control",
                                   "Reference", "Rin",      "X",        "Y",        "In2",      "In_pos",
                                   "In_neg",    "In_A_pos", "In_A_neg", "In_B_pos", "In_B_neg", "In_C_pos",
                                   "In_C_neg",  "In_D_pos", "In_D_neg"};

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
    // Large products are sampled with an odd stride, so that every choice of the last item still occurs.
    if (out.size() > 64) {
        size_t stride = (out.size() + 63) / 64;
        stride |= 1;
        std::vector<Pairs> sampled;
        for (size_t i = 0; i < out.size(); i += stride)
            sampled.push_back(out[i]);
        out = sampled;
    }
    return out;
}

// Netlists of the cells' output mode, where no set matches.
bool isOutputModeNetlist(const std::string& name)
{
    return name.size() >= 6 && name.compare(name.size() - 6, 6, "output") == 0;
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

// The difference of one compiled value from the interpreter's; empty when they agree. Both write ten
// decimals: they agree within a unit of the tenth (the two may round a tie apart) plus 1e-12 relative.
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
    return std::fabs(c - i) <= 1e-10 + 1e-12 * std::fabs(c) ? "" : "values differ";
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
        const std::vector<std::string> a = wordsOf(compiled), b = wordsOf(interpreted);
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
    // Each library CAM, on a chip of the first family and named after the prefix, then each cell, on
    // a chip of its own, handed to run with its name, set, other parameter values and the events to
    // step; for the cells sim takes the design's sample rate.
    template <class Run> void forEachCarrier(simulator& sim, const char* prefix, Run run)
    {
        for (const Carrier& k : kLibraryCarriers) {
            SCOPED_TRACE(k.id);
            chip* c = newChip(0);
            CAMg* cam = make(c, k.id, prefix);
            ASSERT_NE(cam, nullptr);
            run(cam, k.id, k.set, k.other, std::string(k.id) == "SarAdc" ? 160 : 40);
            removeAll();
        }
        for (const CellCarrier& k : kCellCarriers) {
            SCOPED_TRACE(k.file);
            chip* c = newChip(k.chipType);
            sim.SetFastestSystemClock(simulator::FindFastestSystemClock());
            CAMg* cell = c->FindCAM(k.cell);
            ASSERT_NE(cell, nullptr);
            run(cell, k.file, k.set, kCellOther, 24);
            removeAll();
        }
    }

    // Each RADIO combination of the CAM with its default and then its other parameter values, set in
    // turn; run takes the setting's label.
    template <class Run> static void forEachSetting(CAMg* cam, const std::string& name, const Pairs& other, Run run)
    {
        const std::vector<Pairs> combinations = radioCombinations(cam);
        for (size_t combination = 0; combination < combinations.size(); ++combination)
            for (const Pairs& values : {Pairs{}, other}) {
                Pairs pairs = combinations[combination];
                pairs.insert(pairs.end(), values.begin(), values.end());
                if (!pairs.empty())
                    vemo::ChangeCAM(cam, pairs);
                run(name + " #" + std::to_string(combination) + (values.empty() ? "" : " (other values)"));
                if (other.empty())
                    break;
            }
    }

    // The value of the input at an event: a sine of its own frequency and offset.
    static double drive(size_t input, int k)
    {
        return 0.3 * double(input % 3) - 0.2 + 1.6 * std::sin(2 * M_PI * k * (0.037 + 0.023 * double(input)));
    }
};

// Each stored text is its CAM's script normalised, in both families, and the collection the
// simulator builds for the CAM on a run's first step chooses the CAM's set; a cell in output mode
// matches no set.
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
    for (const CellCarrier& k : kCellCarriers) {
        SCOPED_TRACE(std::string(k.file) + " as " + k.cell);
        CAMg file("file");
        ASSERT_EQ(file.readloadDatafromFile(std::string(VEMO_DATA_DIR) + "/VMdata/" + k.file), 0)
            << file.GetErrorText();
        EXPECT_EQ(formDiaglogEqCompareString(file.GetSimEquations(), true), storedTexts().at(k.id));
        chip* c = newChip(k.chipType);
        CAMg* cell = c->FindCAM(k.cell);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->GetSimEquations(), file.GetSimEquations());
        {
            CamBench bench(cell, inputsOf(cell));
            ASSERT_TRUE(bench.ready);
            ASSERT_TRUE(bench.event(0.1));
            EXPECT_EQ(cell->GetSimEquationSet(), k.set);
        }
        // The output mode of the cells that have one: every pair of the multiplexed cell.
        if (k.set == 20 || k.set == 21) {
            for (int mux : {0, 1, 2, 3}) {
                vemo::ChangeCAM(cell, {{"mode", 1}, {"mux", mux}});
                const std::string netlist =
                    cell->GetCurrentNetlist() ? cell->GetCurrentNetlist()->GetName() : "";
                SCOPED_TRACE(netlist);
                EXPECT_TRUE(isOutputModeNetlist(netlist));
                CamBench bench(cell, inputsOf(cell));
                ASSERT_TRUE(bench.ready);
                ASSERT_TRUE(bench.event(0.1));
                EXPECT_EQ(cell->GetSimEquationSet(), 0);
                if (k.set == 20)
                    break;
            }
        }
        removeAll();
    }
}

// Every library CAM and cell stepped compiled, over every RADIO combination (a sample of the large
// products) and its default and other parameter values, while the interpreter runs the same script on
// each step's collection.
TEST_F(CompiledSets, CompiledStepsAnswerAsTheInterpreterDoes)
{
    const vemo::EquationLibrary lockStep{&LockStep::choose, &LockStep::execute};
    vemo::SetEquationLibrary(lockStep);
    SimulationView view;
    simulator sim("sim", nullptr, &view);
    LockStep::failures.clear();
    auto run = [&](CAMg* cam, const std::string& name, int set, const Pairs& other, int events) {
        LockStep::script = cam->GetSimEquations();
        const std::vector<Pairs> combinations = radioCombinations(cam);
        for (size_t combination = 0; combination < combinations.size(); ++combination)
            for (const Pairs& values : {Pairs{}, other}) {
                if (combination > 0 && values.empty() && !other.empty() && combination % 2)
                    continue;
                Pairs pairs = combinations[combination];
                pairs.insert(pairs.end(), values.begin(), values.end());
                if (!pairs.empty())
                    vemo::ChangeCAM(cam, pairs);
                const std::string netlist =
                    cam->GetCurrentNetlist() ? cam->GetCurrentNetlist()->GetName() : "";
                LockStep::label = name + " #" + std::to_string(combination) +
                                  (values.empty() ? "" : " (other values)") + " " + netlist;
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
                // A cell in output mode runs interpreted.
                const bool none = cam->GetObjectType() == 11 && isOutputModeNetlist(netlist);
                EXPECT_EQ(cam->GetSimEquationSet(), none ? 0 : set) << LockStep::label;
                if (!none) {
                    EXPECT_GE(LockStep::steps, events - 1) << LockStep::label;
                }
                if (other.empty())
                    break;
            }
    };
    forEachCarrier(sim, "D", run);
    for (const std::string& f : LockStep::failures)
        ADD_FAILURE() << f;
}

// Everything a step leaves behind, exactly: both collections, the contacts' values and every sample
// of every clocked set. Without sample copies, the step collection's copies of the clocked samples
// ("<name>_CLOCKx_<j>") are left out.
std::string stepState(CAMg* cam, bool sampleCopies = true)
{
    std::string s;
    auto collection = [&](const GenericVariableCollection& c, bool copies) {
        for (int i = 1; i <= c.GetCount(); ++i) {
            const GenericVariable* v = c.GetAt(i);
            if (!copies && v->myName.find("_CLOCK") != std::string::npos)
                continue;
            s += vemo::strFormat("%s %d %d %a %s\n", v->myName.c_str(), v->myType, v->myInt, v->myDouble,
                                 v->myString.c_str());
        }
        s += "--\n";
    };
    auto samples = [&](const char* what, const ClockedVariableSet* set) {
        if (!set)
            return;
        s += what;
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 3; ++j)
                s += vemo::strFormat(" %a/%d", set->GetDouble(kw::CLOCKA + k, j),
                                     set->GetInt(kw::CLOCKA + k, j));
        s += "\n";
    };
    collection(cam->GetEquationVariables(), sampleCopies);
    collection(*cam->GetSimEquationVariables(), true);
    for (const auto& c : cam->GetContacts()) {
        s += vemo::strFormat("%s %a\n", c->GetName().c_str(), c->GetCachedValue());
        samples(" out", c->GetOutputVariableSet());
        samples(" in", c->GetInputVariableSet());
    }
    for (const auto& set : cam->GetClockedVariableSets())
        samples(set->GetName().c_str(), set.get());
    return s;
}

// A compiled step writes the collection through the plan an earlier step made; it leaves exactly what
// a compiled step that writes every value by name leaves, also when the collection changes its layout
// during the run (the plan is made again).
TEST_F(CompiledSets, PlannedStepsLeaveWhatStepsByNameLeave)
{
    SimulationView view;
    simulator sim("sim", nullptr, &view);
    constexpr int kEvents = 30;
    auto run = [&](CAMg* cam, const std::string& name) {
        SCOPED_TRACE(name);
        const std::vector<std::string> inputs = inputsOf(cam);
        std::vector<std::string> planned;
        for (bool byName : {false, true}) {
            CamBench bench(cam, inputs);
            bench.attach(&sim);
            ASSERT_TRUE(bench.ready);
            for (int e = 0; e < kEvents; ++e) {
                // Layout changes between steps: a variable added, one taken away.
                if (e == 10)
                    cam->GetEquationVariables().SetInt("unrelated", 5);
                if (e == 20)
                    cam->GetEquationVariables().Remove("currentSimulationTime");
                if (byName)
                    cam->DropSimStepCache();
                std::vector<double> v;
                for (size_t i = 0; i < inputs.size(); ++i)
                    v.push_back(drive(i, e));
                ASSERT_TRUE(bench.event(v)) << "event " << e;
                if (!byName)
                    planned.push_back(stepState(cam));
                else
                    ASSERT_EQ(stepState(cam), planned[size_t(e)]) << "event " << e;
            }
            EXPECT_NE(cam->GetSimEquationSet(), 0);
            if (!byName) {
                const SimStepCache* cache = CamRun::Of(*cam).GetCache();
                EXPECT_NE(cache ? cache->plan.layout : 0u, 0u) << "no plan was made";
            }
        }
    };
    forEachCarrier(sim, "P",
                   [&](CAMg* cam, const std::string& name, int, const Pairs&, int) { run(cam, name); });
}

// The library's two forms of a step, counted: the text and the numbers (given or refused).
struct CountedForms
{
    static inline int texts = 0, given = 0, refused = 0;
    static int execute(GenericVariableCollection& v, int set, char* buffer, int size)
    {
        ++texts;
        return ExecuteEquations(v, set, buffer, size);
    }
    static int values(GenericVariableCollection& v, int set, EquationAnswerValue* out, int capacity)
    {
        const int n = ExecuteEquationValues(v, set, out, capacity);
        ++(n > 0 ? given : refused);
        return n;
    }
};

// A compiled step that takes its answer as numbers leaves exactly what the step that reads the answer's
// text leaves, over every RADIO combination and the other parameter values; after the run's first
// compiled step every number given is stored without the text.
TEST_F(CompiledSets, StepsByNumbersLeaveWhatStepsByTextLeave)
{
    SimulationView view;
    simulator sim("sim", nullptr, &view);
    const vemo::EquationLibrary byText{&chooseEquations, &CountedForms::execute};
    const vemo::EquationLibrary byNumbers{&chooseEquations, &CountedForms::execute, &CountedForms::values};
    auto run = [&](CAMg* cam, const std::string& name, int, const Pairs& other, int events) {
        forEachSetting(cam, name, other, [&](const std::string& label) {
            const std::vector<std::string> inputs = inputsOf(cam);
            std::vector<std::string> states;
            for (const vemo::EquationLibrary* library : {&byText, &byNumbers}) {
                vemo::SetEquationLibrary(*library);
                CountedForms::texts = CountedForms::given = CountedForms::refused = 0;
                CamBench bench(cam, inputs);
                bench.attach(&sim);
                ASSERT_TRUE(bench.ready) << label;
                for (int e = 0; e < events; ++e) {
                    std::vector<double> v;
                    for (size_t i = 0; i < inputs.size(); ++i)
                        v.push_back(drive(i, e));
                    ASSERT_TRUE(bench.event(v)) << label << " event " << e;
                    if (library == &byText)
                        states.push_back(stepState(cam));
                    else
                        ASSERT_EQ(stepState(cam), states[size_t(e)]) << label << " event " << e;
                }
            }
            if (cam->GetSimEquationSet() != 0) {
                EXPECT_GT(CountedForms::given, events / 2) << label;
                EXPECT_LE(CountedForms::texts, 1 + CountedForms::refused) << label;
            }
        });
    };
    forEachCarrier(sim, "N", run);
}

// Every library CAM and cell stepped by the run's plan, over every RADIO combination and the other
// parameter values, leaves after every step exactly what the same steps leave when each object steps
// alone (the plan's own steps off), but for the step collection's copies of the clocked samples, which
// the plan's compiled steps read from the samples themselves. The parameters change between the runs, each run with a plan of its
// own: a slot bound in an earlier run and read in a later one shows as a difference. Every CAM with a
// compiled set has its steps run through bound slots.
TEST_F(CompiledSets, PlannedStepsLeaveWhatStepsAloneLeave)
{
    SimulationView view;
    simulator sim("sim", nullptr, &view);
    const bool previous = SimRunPlan::SetPlannedSteps(true);
    auto run = [&](CAMg* cam, const std::string& name, int, const Pairs& other, int events) {
        forEachSetting(cam, name, other, [&](const std::string& label) {
            const std::vector<std::string> inputs = inputsOf(cam);
            std::vector<std::string> states;
            for (bool planned : {false, true}) {
                SimRunPlan::SetPlannedSteps(planned);
                CamBench bench(cam, inputs);
                bench.attach(&sim);
                ASSERT_TRUE(bench.ready) << label;
                SimRunPlan plan({cam}, {});
                int first = 1, show = 0;
                double time = 0;
                for (int e = 0; cam->GetSimRunCount() < unsigned(events) && e < 40 * events; ++e) {
                    std::vector<double> v;
                    for (size_t i = 0; i < inputs.size(); ++i)
                        v.push_back(drive(i, e));
                    bench.drive(v);
                    ASSERT_EQ(plan.Step(first, &show, time), SimRunPlan::Outcome::Done) << label << " step " << e;
                    first = 0;
                    time += 1e-6;
                    if (!planned) {
                        states.push_back(stepState(cam, false));
                    } else {
                        ASSERT_EQ(stepState(cam, false), states[size_t(e)]) << label << " step " << e;
                    }
                }
                if (planned && cam->GetSimEquationSet() != 0) {
                    EXPECT_EQ(plan.BoundCount(), 1) << label;
                }
            }
        });
    };
    forEachCarrier(sim, "R", run);
    SimRunPlan::SetPlannedSteps(previous);
}

// The library's bound steps, counted.
struct CountedBound
{
    static inline int calls = 0;
    static int bound(GenericVariableCollection& v, int set, EquationBoundStep& step)
    {
        ++calls;
        return ExecuteEquationsBound(v, set, step);
    }
};

// Whole runs of every library CAM of both families, each on a chip of its family behind the input cell
// (every input of the CAM on the cell's output, a sine on the cell's pins) and in front of the output
// cell, with its default and its other parameter values: the run with the plan, which keeps what the
// steps read and write in its own memory and gives the objects their values at the run's end, writes
// the output file and the oscilloscope trace the run whose objects step alone writes, and leaves every
// CAM and cell as that run leaves it (its run count, its step collection but the copies of the clocked
// samples, its contacts' values).
TEST_F(CompiledSets, RunsOfEveryLibraryCamOfBothFamiliesLeaveWithThePlanWhatTheyLeaveAlone)
{
    const vemo::EquationLibrary counted{&chooseEquations, &ExecuteEquations, &ExecuteEquationValues,
                                        &CountedBound::bound};
    vemo::SetEquationLibrary(counted);
    const bool previous = SimRunPlan::SetPlannedSteps(true);
    // A CAM whose clocks differ from the chip's runs after its warning is answered Yes.
    const auto previousAnswer = VMMsgBox::SetAutoAnswer([](VMMsgBox& box) {
        for (int i = 0; i < 4; ++i)
            if (box.Button(i) && box.Button(i)->text() == "Yes")
                box.PressButton(VMMsgBox::kButtonIds[i]);
    });
    struct Result
    {
        std::string answer, file, trace, state;
    };
    auto runOnce = [&](bool planned) {
        SimRunPlan::SetPlannedSteps(planned);
        Result r;
        SimulationView run;
        run.simulationStartTime = 0;
        run.simulationEndTime = 40e-6;
        run.simulationOutputFileName = root + "family.csv";
        run.wires = view->wireList;
        run.probeList = view->probeList;
        run.generatorList = view->generatorList;
        {
            simulator sim("sim", grafUtil.get(), &run);
            r.answer = sim.runSimulator(run.wires);
        }
        std::ifstream in(run.simulationOutputFileName, std::ios::binary);
        r.file.assign(std::istreambuf_iterator<char>(in), {});
        for (float v : Singleton<oScope>::Instance()->GetChannel(1).GetSamples())
            r.trace += vemo::strFormat("%a\n", double(v));
        CAMManager& cams = *Singleton<CAMManager>::Instance();
        for (auto it = cams.Begin(); it != cams.End(); ++it) {
            CAMg* cam = *it;
            r.state += vemo::strFormat("%s runs %u\n", cam->GetInstanceName().c_str(), cam->GetSimRunCount());
            const GenericVariableCollection& eq = cam->GetEquationVariables();
            for (int i = 1; i <= eq.GetCount(); ++i) {
                const GenericVariable* v = eq.GetAt(i);
                if (v->myName.find("_CLOCK") == std::string::npos)
                    r.state += vemo::strFormat(" %s %d %d %a %s\n", v->myName.c_str(), v->myType, v->myInt,
                                               v->myDouble, v->myString.c_str());
            }
            for (const auto& c : cam->GetContacts())
                r.state += vemo::strFormat(" %s %a\n", c->GetName().c_str(), c->GetCachedValue());
        }
        return r;
    };
    for (const int chipType : {0, 2}) {
        int ran = 0;
        for (const Carrier& k : kLibraryCarriers)
            for (const Pairs& values : {Pairs{}, k.other}) {
                const std::string label = std::string(k.id) + (chipType ? " KPx11" : " KPx10") +
                                          (values.empty() ? "" : " (other values)");
                SCOPED_TRACE(label);
                chip* c = newChip(chipType);
                CAMg* cam = make(c, k.id, "F", values);
                ASSERT_NE(cam, nullptr);
                view->DrawWorkspace();
                for (const auto& contact : cam->GetContacts())
                    if (HasClockedInputSet(contact->GetContactType()))
                        connectCell(c, "InputCell1", "Out", contact.get());
                if (Contact* out = cam->FindContactByName("Out")) {
                    // A DC source drives no output cell: its probe reads it.
                    if (cam->GetModuleName().find("Voltage") == std::string::npos)
                        connectCell(c, "OutputCell1", "In", out);
                    ASSERT_NE(view->AttachOscilloscopeProbe(out), nullptr);
                }
                auto* generator = new sProbe(grafUtil.get());
                generator->GetGenerator().SetType(sigGen::kSine);
                generator->GetGenerator().frequency = 31000;
                view->DrawWorkspace();
                ASSERT_TRUE(generator->AttachToContact(c->FindCAM("InputCell1")->FindContactByName("In_pos")));
                view->AddSignalGenerator(generator);
                CountedBound::calls = 0;
                const Result alone = runOnce(false);
                EXPECT_EQ(CountedBound::calls, 0);
                const Result planned = runOnce(true);
                EXPECT_EQ(planned.answer, alone.answer);
                if (!planned.answer.empty())
                    std::printf("%s does not run: %s\n", label.c_str(), planned.answer.substr(std::min<size_t>(planned.answer.size(), 150), 400).c_str());
                if (planned.answer.empty()) {
                    ++ran;
                    EXPECT_GT(CountedBound::calls, 100) << "no step ran bound";
                    EXPECT_GT(planned.file.size(), 1000u);
                    EXPECT_TRUE(planned.file == alone.file) << "the output files differ";
                    EXPECT_TRUE(planned.trace == alone.trace) << "the oscilloscope traces differ";
                    EXPECT_EQ(planned.state, alone.state);
                }
                removeAll();
            }
        EXPECT_EQ(ran, 2 * int(std::size(kLibraryCarriers))) << "family of chip type " << chipType;
    }
    VMMsgBox::SetAutoAnswer(previousAnswer);
    SimRunPlan::SetPlannedSteps(previous);
}

// The sample designs of the library (a gain stage, a filter, a comparator-driven rectifier) simulated
// with compiled equations and with the interpreter give the same probe values; on the compiled run
// every CAM and cell that runs has its set.
TEST_F(CompiledSets, SampleDesignsSimulateAlikeCompiledAndInterpreted)
{
    for (const char* file : {"InvertingGain.vmo", "BiquadLowpass.vmo", "Rectifier.vmo"}) {
        SCOPED_TRACE(file);
        ASSERT_EQ(view->OpenDesign(std::string(VEMO_DATA_DIR) + "/Circuits/" + file, false), "");
        chip* c = *Singleton<ChipManager>::Instance()->Begin();
        c->RouteCircuit();
        std::vector<std::vector<double>> runs[2];
        for (int interpreted : {0, 1}) {
            SimulationView run;
            run.simulationStartTime = 0;
            run.simulationEndTime = 0.0005;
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
                const std::string netlist =
                    cam->GetCurrentNetlist() ? cam->GetCurrentNetlist()->GetName() : "";
                // Cells that nothing uses are not stepped.
                if (cam->GetSimRunCount() == 0 ||
                    (cam->GetObjectType() == 11 && isOutputModeNetlist(netlist)))
                    continue;
                EXPECT_NE(cam->GetSimEquationSet(), 0) << cam->GetInstanceName() << " " << netlist;
                ++camsWithSets;
            }
            EXPECT_GE(camsWithSets, 3);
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
        // Interpreted and compiled steps both keep ten decimals: the files differ at most by a unit of
        // the six decimals they are written with.
        double worst = 0;
        for (size_t r = 0; r < runs[0].size(); ++r) {
            ASSERT_EQ(runs[0][r].size(), runs[1][r].size()) << r;
            EXPECT_EQ(runs[0][r][0], runs[1][r][0]) << "time of row " << r;
            for (size_t k = 1; k < runs[0][r].size(); ++k)
                worst = std::max(worst, std::fabs(runs[0][r][k] - runs[1][r][k]));
        }
        EXPECT_LE(worst, 1.5e-6);
        RecordProperty(std::string("worst_") + file, vemo::strFormat("%.3g", worst));
        std::printf("%s: largest difference %.3g\n", file, worst);
        removeAll();
    }
}

// A low-pass of two biquad stages behind the input cell, run compiled and with the interpreter only
// (Setup Simulation's "Run Only Interpreted"): a pass-band tone and a tone some 70 dB down in the stop band,
// 20 uV and 0.25 V on the pins, give the same gains both ways, within 0.01 dB in the pass band and 0.5 dB
// in the stop band. The stage's output is read from the scope's trace.
TEST_F(CompiledSets, ALowPassGivesTheSameGainsCompiledAndInterpretedFromMicrovoltsToFullScale)
{
    const std::array<double, 4> kClockA = {0, -1, -1, -1};
    chip* c = newChip(0);
    CAMg* probe = make(c, "GainInv", "Clock", {}, kClockA, 10, 10);
    const double fc = probe->GetClockFrequencyHz(0);
    Singleton<CAMManager>::Instance()->DeleteCAM(probe);
    const double fo = fc / 50;
    CAMg* s0 = make(c, "FILTERBIQUAD", "Stage0", {{"filt", 0}, {"Fo", fo / 1000}, {"G", 1}, {"Q", 0.5412}}, kClockA, 35, 50);
    CAMg* s1 = make(c, "FILTERBIQUAD", "Stage1", {{"filt", 0}, {"Fo", fo / 1000}, {"G", 1}, {"Q", 1.3066}}, kClockA, 65, 50);
    ASSERT_TRUE(s0 && s1);
    view->DrawWorkspace();
    WireMeshManager& meshes = *Singleton<WireMeshManager>::Instance();
    ASSERT_TRUE(meshes.ConnectContacts(c->FindCAM("InputCell1")->FindContactByName("Out"), s0->FindContactByName("In")));
    view->DrawWorkspace();
    ASSERT_TRUE(meshes.ConnectContacts(s0->FindContactByName("Out"), s1->FindContactByName("In")));
    view->DrawWorkspace();
    oProbe* scope = view->AttachOscilloscopeProbe(s1->FindContactByName("Out"));
    ASSERT_NE(scope, nullptr);
    auto* generator = new sProbe(grafUtil.get());
    view->DrawWorkspace();
    ASSERT_TRUE(generator->AttachToContact(c->FindCAM("InputCell1")->FindContactByName("In_pos")));
    view->AddSignalGenerator(generator);

    // A simulation step is half a system clock period; the window holds whole cycles of both tones and
    // whole CAM clock periods, after 200 CAM clock periods of settling.
    const double step = 1.0 / (2000.0 * c->GetSystemClockFrequency());
    const double periods = 1000, settle = 200;
    const double tones[] = {fo / 5, fc * 0.15};
    const long from = std::lround(settle / fc / step), rows = std::lround(periods / fc / step);
    double gains[2][2][2]; // amplitude, interpreted, tone
    const double amplitudes[] = {20e-6, 0.25};
    for (int a = 0; a < 2; ++a) {
        {
            std::ofstream f(root + "tones.txt");
            for (long k = 0; k <= from + rows + 2; ++k)
                f << vemo::strFormat("%.12e %.12e\n", double(k) * step,
                                     amplitudes[a] / 2 * (std::sin(2 * M_PI * tones[0] * double(k) * step) +
                                                          std::sin(2 * M_PI * tones[1] * double(k) * step)));
        }
        generator->GetGenerator().SetType(sigGen::kDataFile);
        ASSERT_TRUE(generator->GetGenerator().SetDataFile(root + "tones.txt", 0));
        for (int interpreted : {0, 1}) {
            SCOPED_TRACE(vemo::strFormat("%g V, %s", amplitudes[a], interpreted ? "interpreted" : "compiled"));
            SimulationView run;
            run.simulationStartTime = 0;
            run.simulationEndTime = double(from + rows) * step;
            run.doNotRunCompiledSimEq = interpreted;
            run.wires = view->wireList;
            run.probeList = view->probeList;
            run.generatorList = view->generatorList;
            {
                simulator sim("sim", grafUtil.get(), &run);
                ASSERT_EQ(sim.runSimulator(run.wires), "");
            }
            const std::vector<float>& y = Singleton<oScope>::Instance()->GetChannel(scope->GetChannel()).GetSamples();
            ASSERT_GE(long(y.size()), from + rows);
            for (int t = 0; t < 2; ++t) {
                std::complex<double> sum = 0;
                for (long k = from; k < from + rows; ++k)
                    sum += double(y[size_t(k)]) * std::polar(1.0, -2 * M_PI * tones[t] * double(k) * step);
                gains[a][interpreted][t] = 20 * std::log10(std::abs(sum) / double(rows) * 2 / (amplitudes[a] / 2));
            }
        }
        std::printf("%g V: pass band %.4f / %.4f dB, stop band %.3f / %.3f dB (compiled / interpreted)\n",
                    amplitudes[a], gains[a][0][0], gains[a][1][0], gains[a][0][1], gains[a][1][1]);
        EXPECT_NEAR(gains[a][1][0], gains[a][0][0], 0.01) << amplitudes[a] << " V, pass band";
        EXPECT_LT(gains[a][0][1], gains[a][0][0] - 60) << amplitudes[a] << " V: the stop-band tone is deep";
        EXPECT_NEAR(gains[a][1][1], gains[a][0][1], 0.5) << amplitudes[a] << " V, stop band";
    }
    // The same gains at both levels: the microvolts lose nothing.
    EXPECT_NEAR(gains[0][0][0], gains[1][0][0], 0.01);
    EXPECT_NEAR(gains[0][1][1], gains[1][1][1], 0.5);
}

} // namespace
