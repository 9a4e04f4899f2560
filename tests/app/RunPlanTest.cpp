// The run's step plan against the steps it replaces: the sample designs' output files as the program
// wrote them before the plan, and runs with the plan beside runs whose objects step alone (every
// answer of every step, the output file, the oscilloscope's traces and what the CAMs keep), also after
// a CAM's parameters or the chips' clocks change between runs, and on answers only their text gives.
#include "DesignFileTestSupport.h"
#include "ViewFixture.h"

#include "app/CamPlacement.h"
#include "cam/CAMManager.h"
#include "eqnpack/Eqnpack.h"
#include "foundation/core/EquationAnswer.h"
#include "foundation/core/StrFormat.h"
#include "simulation/SimRunPlan.h"
#include "simulation/SimulationEquations.h"
#include "simulation/simulator.h"
#include "simulation/ui/oScope.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

using namespace designtest;

namespace {

// The program's library, every answer it gives logged: a text as it is, numbers as their literals and
// exact values; numbers given by name and through bound reads are logged alike.
struct Recorder
{
    static inline std::vector<std::string> log;
    static inline int boundCalls = 0;
    static void numbers(int set, const EquationAnswerValue* values, int n)
    {
        std::string line = vemo::strFormat("set %d numbers %d:", set, n);
        for (int k = 0; k < n; ++k)
            line += values[k].isInteger ? vemo::strFormat(" [%s] %d", values[k].literal, values[k].integer)
                                        : vemo::strFormat(" [%s] %a", values[k].literal, values[k].value);
        log.push_back(line);
    }
    static int execute(GenericVariableCollection& v, int set, char* buffer, int size)
    {
        const int r = ExecuteEquations(v, set, buffer, size);
        log.push_back(vemo::strFormat("set %d text %d: %s", set, r, r == 1 ? buffer : ""));
        return r;
    }
    static int values(GenericVariableCollection& v, int set, EquationAnswerValue* out, int capacity)
    {
        const int n = ExecuteEquationValues(v, set, out, capacity);
        numbers(set, out, n);
        return n;
    }
    static int bound(GenericVariableCollection& v, int set, EquationBoundStep& step)
    {
        ++boundCalls;
        const int n = ExecuteEquationsBound(v, set, step);
        EquationAnswerValue out[32];
        for (int k = 0; k < n; ++k) {
            out[k].literal = step.literals[k];
            out[k].isInteger = (step.integers >> k) & 1;
            out[k].value = step.values[k];
            out[k].integer = int32_t(step.values[k]);
        }
        numbers(set, out, n);
        return n;
    }
};

// The gain stages' compiled steps answer the numbers of a table in turn: values the numbers' form
// cannot give exactly (a NaN, an infinity, a huge value, values within 1e-9 of a tie of the tenth
// decimal) among plain ones. With them an integer of the stage ("Count") takes numbers of a second
// table that no int holds (a NaN, the infinities, values past the int range) among ones it holds. Each
// step is known by its time: every call of one step answers the same. Every other object steps by the
// program's library.
struct HardAnswers
{
    static constexpr int kSet = 99;
    static inline int calls = 0, refused = 0, given = 0;
    // The stage, and its "Count" as the run held it when each of its compiled steps began.
    static inline CAMg* stage = nullptr;
    static inline std::vector<std::string> held;
    static inline std::map<double, size_t> steps;
    static void reset()
    {
        calls = refused = given = 0;
        held.clear();
        steps.clear();
    }
    // The step's index among the stage's compiled steps; its "Count" as the step begins is kept.
    static size_t begin(const GenericVariableCollection& v)
    {
        ++calls;
        double time = 0;
        v.GetDouble("currentSimulationTime", time);
        const size_t step = steps.emplace(time, steps.size()).first->second;
        GenericVariableCollection* run = stage ? stage->GetSimEquationVariables() : nullptr;
        int32_t n = 0;
        if (held.size() <= step)
            held.resize(step + 1);
        held[step] = run && run->GetInt("Count", n) ? std::to_string(n) : "none";
        return step;
    }
    static double out(size_t step)
    {
        static const double table[] = {0.3,  0.12345678905,    1e300,  std::nan(""), -2.5e-11, 3.99999999995,
                                       -0.0, 1e-300,           INFINITY, 0.0000000000500000001, -1.25};
        return table[step % (sizeof table / sizeof table[0])];
    }
    static double count(size_t step)
    {
        static const double table[] = {7.9,           std::nan(""), 1e300,         INFINITY,
                                       -INFINITY,     2147483647.9, 2147483648.0,  -2147483648.9,
                                       -2147483649.0, -3.5,         -1e20,         0.5};
        return table[step % (sizeof table / sizeof table[0])];
    }
    static int choose(GenericVariableCollection& v, const std::string& script)
    {
        return v.Find("Cin") ? kSet : chooseEquations(v, script);
    }
    static int execute(GenericVariableCollection& v, int set, char* buffer, int size)
    {
        if (set != kSet)
            return ExecuteEquations(v, set, buffer, size);
        const size_t step = begin(v);
        std::string text = "Out ";
        vemo::appendFixed(text, out(step), 10);
        text += " Count ";
        vemo::appendFixed(text, count(step), 10);
        std::snprintf(buffer, size_t(size), "%s", text.c_str());
        return 1;
    }
    // The step's numbers, or none where the text serves: the output's unless exact, the integer's as
    // its text reads back (past the tenth decimal's reach the number itself, whose text is exact; a NaN
    // or an infinity as it is).
    static int numbers(const GenericVariableCollection& v, EquationAnswerValue* values)
    {
        static const char* const kLiteral = "Out ";
        static const char* const kCountLiteral = " Count ";
        const size_t step = begin(v);
        const double c = count(step);
        double back = c;
        const bool countGiven = vemo::fixedReadBack(c, 10, back) || !std::isfinite(c) || std::fabs(c) > 1e6;
        values[0].literal = kLiteral;
        values[0].isInteger = false;
        values[1].literal = kCountLiteral;
        values[1].isInteger = false;
        values[1].value = back;
        if (countGiven && vemo::fixedReadBack(out(step), 10, values[0].value)) {
            ++given;
            return 2;
        }
        ++refused;
        return 0;
    }
    static int values(GenericVariableCollection& v, int set, EquationAnswerValue* out, int capacity)
    {
        return set == kSet ? numbers(v, out) : ExecuteEquationValues(v, set, out, capacity);
    }
    static int bound(GenericVariableCollection& v, int set, EquationBoundStep& step)
    {
        if (set != kSet)
            return ExecuteEquationsBound(v, set, step);
        EquationAnswerValue given[2];
        if (!numbers(v, given) || step.answerCount != 2 || step.literals[0] != given[0].literal ||
            step.literals[1] != given[1].literal)
            return 0;
        step.integers = 0;
        step.values[0] = given[0].value;
        step.values[1] = given[1].value;
        return 2;
    }
};

// What a run leaves: the output file, the oscilloscope's four traces, and per CAM its run count, its
// step collection (but its copies of the clocked samples) and its contacts' values, exactly; and the
// integer the hard answers' stage held at each of its compiled steps.
struct RunResult
{
    std::string answer, file, traces, cams;
    std::vector<std::string> log;
    std::vector<std::string> held;
};

class RunPlan : public viewtest::ViewFixture
{
protected:
    void SetUp() override
    {
        viewtest::ViewFixture::SetUp();
        start();
        vemo::SetSimulationInterpreterFolder(VEMO_BIN_DIR);
        previous = vemo::SetEquationLibrary(kRecorded);
        previousPlanned = SimRunPlan::SetPlannedSteps(true);
    }
    void TearDown() override
    {
        SimRunPlan::SetPlannedSteps(previousPlanned);
        vemo::SetEquationLibrary(previous);
        viewtest::ViewFixture::TearDown();
    }
    void open(const std::string& design)
    {
        ASSERT_EQ(view->Model().OpenDesign(std::string(VEMO_DATA_DIR) + "/Circuits/" + design + ".vmo", false), "");
    }
    // The design open run headless from 0 to end with its output file.
    RunResult run(double end, bool planned)
    {
        SimRunPlan::SetPlannedSteps(planned);
        Recorder::log.clear();
        VEMOViewModel& model = view->Model();
        SimulationView settings;
        settings.simulationEndTime = end;
        settings.simulationOutputFileName = root + "run.csv";
        settings.wires = model.wireList;
        settings.probeList = model.probeList;
        settings.generatorList = model.generatorList;
        RunResult r;
        {
            simulator sim("sim", nullptr, &settings);
            r.answer = sim.runSimulator(settings.wires);
        }
        r.file = readBytes(settings.simulationOutputFileName);
        oScope* scope = Singleton<oScope>::Instance();
        for (int c = 1; c <= 4; ++c)
            for (float v : scope->GetChannel(c).GetSamples())
                r.traces += vemo::strFormat("%d %a\n", c, double(v));
        for (CAMg* cam : cams()) {
            r.cams += vemo::strFormat("%s runs %u\n", cam->GetInstanceName().c_str(), cam->GetSimRunCount());
            const GenericVariableCollection& eq = cam->GetEquationVariables();
            // The copies of the clocked samples are left out: the plan's compiled steps read the samples.
            for (int i = 1; i <= eq.GetCount(); ++i) {
                const GenericVariable* v = eq.GetAt(i);
                if (v->myName.find("_CLOCK") != std::string::npos)
                    continue;
                r.cams += vemo::strFormat(" %s %d %d %a %s\n", v->myName.c_str(), v->myType, v->myInt, v->myDouble,
                                          v->myString.c_str());
            }
            for (const auto& c : cam->GetContacts())
                r.cams += vemo::strFormat(" %s %a\n", c->GetName().c_str(), c->GetCachedValue());
        }
        r.log = Recorder::log;
        r.held = HardAnswers::held;
        return r;
    }
    // A run with the plan and one whose objects step alone leave the same; answers the planned run.
    RunResult expectAlike(double end, const std::string& label)
    {
        Recorder::boundCalls = 0;
        const RunResult alone = run(end, false);
        EXPECT_EQ(Recorder::boundCalls, 0) << label;
        const RunResult planned = run(end, true);
        EXPECT_GT(Recorder::boundCalls, 0) << label;
        EXPECT_EQ(planned.answer, "") << label;
        EXPECT_EQ(planned.answer, alone.answer) << label;
        EXPECT_GT(planned.log.size(), 100u) << label;
        EXPECT_EQ(planned.log.size(), alone.log.size()) << label;
        for (size_t k = 0; k < planned.log.size() && k < alone.log.size(); ++k)
            if (planned.log[k] != alone.log[k]) {
                ADD_FAILURE() << label << ": answer " << k << "\n  planned: " << planned.log[k]
                              << "\n  alone:   " << alone.log[k];
                break;
            }
        EXPECT_GT(planned.traces.size(), 0u) << label;
        EXPECT_TRUE(planned.traces == alone.traces) << label << ": the oscilloscope traces differ";
        EXPECT_TRUE(planned.file == alone.file) << label << ": the output files differ";
        EXPECT_EQ(planned.cams, alone.cams) << label;
        return planned;
    }

    static inline const vemo::EquationLibrary kRecorded{&chooseEquations, &Recorder::execute, &Recorder::values,
                                                        &Recorder::bound};
    // Every CAM and cell, in the registry's order.
    static std::vector<CAMg*> cams()
    {
        return std::vector<CAMg*>(Singleton<CAMManager>::Instance()->Begin(), Singleton<CAMManager>::Instance()->End());
    }
    vemo::EquationLibrary previous;
    bool previousPlanned = true;
};

chip* chipNamed(const std::vector<chip*>& chips, const std::string& name)
{
    for (chip* c : chips)
        if (c->GetChipName() == name)
            return c;
    return nullptr;
}

CAMg* camAmong(const std::vector<CAMg*>& cams, const std::string& name)
{
    for (CAMg* c : cams)
        if (c->GetInstanceName() == name)
            return c;
    return nullptr;
}

} // namespace

// The output files of 100 us of two sample designs are byte for byte those the steps without a plan
// wrote.
TEST_F(RunPlan, SampleDesignFilesAreTheOnesWrittenBeforeThePlan)
{
    for (const char* design : {"TwoChips", "BiquadLowpass"}) {
        SCOPED_TRACE(design);
        open(design);
        const RunResult r = run(100e-6, true);
        EXPECT_EQ(r.answer, "");
        EXPECT_TRUE(r.file == readBytes(fixture(std::string("simulation/") + design + "_100us.csv")))
            << "the output file differs from the one kept";
    }
}

// Every sample design runs alike with the plan and with its objects stepping alone; then again after a
// change between the runs that a slot bound in the first run would miss: a CAM's parameters changed, a
// chip's clock halved (the counters of its CAMs scaled anew), and the second run's file differs from the
// first.
TEST_F(RunPlan, RunsWithThePlanLeaveWhatStepsAloneLeave)
{
    struct Row
    {
        const char* design;
        std::function<void(RunPlan&)> change; // null: no second run
    };
    const Row rows[] = {
        {"InvertingGain", nullptr},
        {"Rectifier", nullptr},
        {"OneChip", nullptr},
        {"BiquadLowpass",
         [](RunPlan& t) {
             CAMg* stage = camAmong(t.cams(), "Stage0");
             ASSERT_NE(stage, nullptr);
             double fo = 0;
             ASSERT_TRUE(stage->GetDoubleVariable("Fo", fo));
             EXPECT_GT(vemo::ChangeCAM(stage, {{"Fo", fo * 2}, {"Q", 2.0}}), 0);
         }},
        {"TwoChips",
         [](RunPlan& t) {
             chip* back = chipNamed(t.chips(), "Back");
             ASSERT_NE(back, nullptr);
             back->systemClock = back->systemClock / 2;
             // The gain keeps the chip clock's divisor and takes the frequency it now gives, as its
             // dialog stores it; its counters are then scaled by the chips' ratio, 2.
             CAMg* gain = camAmong(t.cams(), "Gain_2");
             ASSERT_NE(gain, nullptr);
             int assignment = -1;
             ASSERT_TRUE(gain->GetIntVariable("clocka_chipClock_assignment", assignment));
             gain->SetDoubleVariable("CAMa_ClockA",
                                     back->GetSystemClockFrequency() / back->GetClockDivisor(assignment) * 1000.0);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.design);
        open(row.design);
        const RunResult first = expectAlike(150e-6, row.design);
        if (!row.change)
            continue;
        row.change(*this);
        const RunResult second = expectAlike(150e-6, std::string(row.design) + " after the change");
        EXPECT_FALSE(second.file == first.file) << "the change did not show";
    }
}

// A gain stage whose compiled steps answer numbers the numbers' form cannot give exactly, and numbers
// for an integer that no int holds: the run with the plan writes and holds what the run whose objects
// step alone does and what a run by the library's texts alone does; the plan took the numbers where
// they were exact and the text where they were not.
TEST_F(RunPlan, AnswersOnlyTheirTextGivesRunAsTheTextPathRunsThem)
{
    open("InvertingGain");
    HardAnswers::stage = nullptr;
    for (CAMg* cam : cams()) {
        double cin = 0;
        if (cam->GetDoubleVariable("Cin", cin))
            HardAnswers::stage = cam;
    }
    ASSERT_NE(HardAnswers::stage, nullptr);
    HardAnswers::stage->GetSimVariables().SetInt("Count", 0);
    const vemo::EquationLibrary hard{&HardAnswers::choose, &HardAnswers::execute, &HardAnswers::values,
                                     &HardAnswers::bound};
    const vemo::EquationLibrary textOnly{&HardAnswers::choose, &HardAnswers::execute};
    std::vector<RunResult> results;
    struct Form
    {
        const vemo::EquationLibrary* library;
        bool planned;
    };
    for (const Form& form : {Form{&textOnly, false}, Form{&hard, false}, Form{&hard, true}}) {
        vemo::SetEquationLibrary(*form.library);
        HardAnswers::reset();
        results.push_back(run(150e-6, form.planned));
        EXPECT_EQ(results.back().answer, "");
        EXPECT_GT(HardAnswers::calls, 50);
        if (form.library == &hard) {
            EXPECT_GT(HardAnswers::refused, 10);
            EXPECT_GT(HardAnswers::given, 10);
        }
    }
    vemo::SetEquationLibrary(kRecorded);
    HardAnswers::stage = nullptr;
    EXPECT_NE(results[0].file.find("nan"), std::string::npos) << "no NaN reached the file";
    // The integer took values past the int range by the text's rule (atoi of the fixed text).
    ASSERT_GT(results[0].held.size(), 20u);
    EXPECT_NE(std::find(results[0].held.begin(), results[0].held.end(), "7"), results[0].held.end());
    EXPECT_NE(std::find(results[0].held.begin(), results[0].held.end(), "2147483647"), results[0].held.end());
    for (size_t k = 1; k < results.size(); ++k) {
        SCOPED_TRACE(k == 1 ? "by numbers, alone" : "by numbers, planned");
        EXPECT_TRUE(results[k].file == results[0].file) << "the output files differ";
        EXPECT_TRUE(results[k].traces == results[0].traces) << "the oscilloscope traces differ";
        EXPECT_EQ(results[k].cams, results[0].cams);
        EXPECT_EQ(results[k].held, results[0].held);
    }
}
