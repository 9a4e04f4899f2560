// The simulation run: the time base, the output lines and file, and one CAM's interpreted steps with
// the storing of their answers.
#include "EquationTestSupport.h"

#include "cam/Contact.h"
#include "foundation/core/HookSlot.h"
#include "simulation/CamRun.h"
#include "simulation/SimulationEquations.h"
#include "simulation/simulator.h"
#include "simulation/ui/DebugDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cmath>

namespace {

struct TimeBaseCase
{
    double clockKHz, start, end;
    bool ok;
    int first, total;
};

TEST(SimulatorTimeBase, StepIsHalfAPeriodOfTheFastestClock)
{
    // At 1000 kHz a step is 1 / (2 * 1e6) = 5e-7 s, so 0.001 s gives 2000 steps and a start at
    // 0.0005 s gives first index 1000. A start of 0.002 s lies past the end: first is 4000 and
    // total is raised to 4000 too, so a loop from first to total runs zero times. In the last row
    // a step is 1.25e-10 s, and 1000 s would need 8e12 steps, more than an int can hold.
    const TimeBaseCase cases[] = {
        {1000.0, 0.0, 0.001, true, 0, 2000},       // 2000 steps, indexes 0..1999
        {1000.0, 0.0005, 0.001, true, 1000, 2000}, // a later start starts the indexes above 0
        {1000.0, 0.001, 0.001, true, 2000, 2000},  // end not after start: no step
        {1000.0, 0.002, 0.001, true, 4000, 4000},
        {0.0, 0.0, 0.001, false, 0, 0},       // a 0 Hz clock gives no time base
        {1000.0, -0.001, 0.001, false, 0, 0}, // negative times are refused
        {1000.0, 0.0, -0.001, false, 0, 0},
        {4000000.0, 0.0, 1000.0, false, 0, 0}, // past the int range
    };
    for (const TimeBaseCase& c : cases) {
        double step = 0.0;
        int first = -1, total = -1;
        EXPECT_EQ(simulator::ComputeTimeBase(c.clockKHz, c.start, c.end, step, first, total), c.ok)
            << c.clockKHz << " " << c.start << " " << c.end;
        // A refused time base has no results to compare, so the zeros in those rows are not
        // checked.
        if (!c.ok)
            continue;
        EXPECT_DOUBLE_EQ(step, 1.0 / (2.0 * c.clockKHz * 1000.0));
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(total, c.total);
    }
}

using Probe = simulator::ProbeSample;

// Plays a run of several steps into one list. The header flag lives across the calls, so the
// header line is written by the first step only, and row indexes count up from firstIndex.
std::vector<std::string> linesFor(const std::vector<std::vector<Probe>>& steps, int firstIndex = 0)
{
    std::vector<std::string> lines;
    bool header = false;
    for (size_t i = 0; i < steps.size(); ++i)
        simulator::AppendOutputLines(lines, header, firstIndex + static_cast<int>(i), steps[i]);
    return lines;
}

TEST(SimulatorOutput, HeaderAndRowsFollowTheChannels)
{
    // Probes on channels 3 and 1, the first of the list active: step index, then channel order.
    std::vector<Probe> step = {{true, 3, 1.5, "Chip1\\Gain1\\out"}, {true, 1, -0.25, "Chip1\\Gain1\\in"}};
    // Columns are sorted by channel, not by place in the list: channel 1 comes before channel 3 in
    // the header and in the rows. The index column starts at the 7 passed in.
    EXPECT_EQ(linesFor({step, step}, 7),
              (std::vector<std::string>{"Step_num,Chip1\\Gain1\\in,Chip1\\Gain1\\out,\n",
                                        "7,-0.250000,1.500000,\n", "8,-0.250000,1.500000,\n"}));

    // The first probe inactive: no step column.
    std::vector<Probe> later = {{false, 1, 0.0, "a"}, {true, 2, 2.0, "b"}};
    EXPECT_EQ(linesFor({later}), (std::vector<std::string>{"b,\n", "2.000000,\n"}));

    // Two probes on channel 2: the later one fills the column.
    std::vector<Probe> twice = {{true, 2, 1.0, "first"}, {true, 2, 3.0, "second"}};
    EXPECT_EQ(linesFor({twice}), (std::vector<std::string>{"Step_num,second,\n", "0,3.000000,\n"}));

    // No active probe: every line is "\n" only.
    std::vector<Probe> none = {{false, 1, 0.0, "a"}};
    // Two steps give three lines, because the empty header still takes a line of its own.
    EXPECT_EQ(linesFor({none, none}), (std::vector<std::string>{"\n", "\n", "\n"}));

    // A channel outside 1 to 4 gives no column.
    std::vector<Probe> outside = {{true, 5, 1.0, "x"}};
    // The step column depends on the first probe being active, not on its channel, so it remains
    // although the probe has no column.
    EXPECT_EQ(linesFor({outside}), (std::vector<std::string>{"Step_num,\n", "0,\n"}));
}

// A NaN's sign bit depends on the arithmetic that made it; the file has one text for every NaN.
TEST(SimulatorOutput, EveryNaNIsWrittenAlike)
{
    const double inf = HUGE_VAL;
    volatile double zero = 0.0; // made at run time, as a step makes it
    const struct
    {
        const char* how;
        double value;
        const char* text;
    } cases[] = {
        {"quiet NaN", std::nan(""), "nan"},
        {"NaN with its sign bit", std::copysign(std::nan(""), -1.0), "nan"},
        {"Inf - Inf", inf - inf, "nan"},
        {"0 x -Inf", zero * -inf, "nan"},
        {"0 / 0", zero / zero, "nan"},
        {"Inf", inf, "inf"},
        {"-Inf", -inf, "-inf"},
    };
    // The last line is the row of the single step, with index 0 in front; the header before it is
    // of no interest here.
    for (const auto& c : cases)
        EXPECT_EQ(linesFor({{{true, 1, c.value, "a"}}}).back(), std::string("0,") + c.text + ",\n") << c.how;
}

// Adds nothing to the fixture; it only gives the file tests a suite name of their own.
class SimulatorFile : public EquationFixture
{
};

TEST_F(SimulatorFile, WritesTheLinesAsTheyAreAndEmptiesAnOldFile)
{
    QDir().mkpath(QString::fromStdString(logFolder()));
    const std::string path = logFolder() + "out.csv";
    {
        // The inner block closes the stream, so the old text is on disk before the file is written
        // again. It is longer than the new text, and a file that was not emptied would show its
        // tail.
        std::ofstream old(path);
        old << "old contents that are longer\n";
    }
    simulator::writeOutputFile({"Step_num,a,\n", "0,1.000000,\n"}, path);
    EXPECT_EQ(readWholeFile(path), "Step_num,a,\n0,1.000000,\n");
    // No lines still means writing: the file ends up empty and does not keep the earlier run's
    // output.
    simulator::writeOutputFile({}, path);
    EXPECT_EQ(readWholeFile(path), "");
    EXPECT_TRUE(boxes.empty());

    // The function returns nothing, so a file that cannot be opened shows only in the message box,
    // which the fixture collects in boxes.
    simulator::writeOutputFile({"x\n"}, logFolder() + "/no/such/folder/out.csv");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Error detected:   Can't open output file"), std::string::npos) << boxes[0];
}

// A CAM whose equations the test gives.
struct StepCam : CAMg
{
    StepCam() : CAMg("gain") { SetUserVisibleInstanceName("Gain1"); }
    void SetEquations(const std::string& text) { mySimEquations = text; }
    // The simulator belongs to the run object, not to the CAM itself, so the tests attach it after
    // ready() has built the run state.
    void AttachSimulator(simulator* s) { CamRun::Of(*this).SetSimulator(s); }
    void ResetSimRunCount() { mySimRunCount = 0; }
};

// A source whose value the test sets by hand. Connected as the driver of an input, it takes the
// place of another CAM's simulated output.
struct DrivenOutput : Contact
{
    DrivenOutput() : Contact(nullptr) {}
    void SetValue(double v) { m_CachedSourceValue = v; }
};

// Holds one CAM with a single clock and offers the pieces of a run: add() for contacts, ready()
// for the state before the first step and step() for one step. Tests declare contacts, variables
// and equations before ready(), because the run state is built from them.
class SimulationStep : public EquationFixture
{
protected:
    void SetUp() override
    {
        EquationFixture::SetUp();
        // The interpreter is looked for in the build's binary folder, so steps that are
        // interpreted depend on it having been built.
        vemo::SetSimulationInterpreterFolder(VEMO_BIN_DIR);
        cam.SetIntVariable("CLOCKA:", 1);
        cam.SetIntVariable("clocka_systemClock_divisor", 1);
    }
    void TearDown() override
    {
        // The run state is dropped while the base fixture is still set up; the CAM itself is
        // destroyed only later, as a member.
        cam.ResetSimulationState();
        EquationFixture::TearDown();
    }
    Contact* add(CAMg& to, const char* name, int type)
    {
        auto* c = new Contact(nullptr);
        c->SetName(name);
        c->SetContactType(type);
        c->SetOwnerCAM(&to);
        // Ownership passes to the CAM here; the returned pointer is good only as long as the CAM
        // keeps the contact.
        to.AddContact(CAMg::ContactPtr(c));
        return c;
    }
    // The run state preparation builds, without tracing wires.
    void ready()
    {
        cam.CreateClockCounters();
        cam.CreateSimEquationVariables();
        // A failing ASSERT leaves only this function. The test that called it carries on, with the
        // failure already recorded.
        ASSERT_TRUE(cam.CheckContactConnections());
        ASSERT_TRUE(cam.BuildClockedVariableSets());
    }
    // Keeps the order of a simulation step: the counters tick first, the equations run with the
    // new counts, and expired counters are reloaded only afterwards, so a counter that has just
    // expired is still seen as expired by the equations. The result is 1 for a completed step and
    // 0 for a failed one; first is nonzero only on the first step of a run.
    int step(int first, double t)
    {
        cam.TickClockCounters();
        const int r = cam.runSimulationEquations(first, &show, t);
        cam.ReloadExpiredClockCounters();
        return r;
    }
    StepCam cam;
    int show = 0;
};

TEST_F(SimulationStep, InvertingGainOutputFollowsItsInputAtEveryStep)
{
    CAMg sourceCam("src");
    auto* driver = new DrivenOutput;
    driver->SetName("o");
    driver->SetContactType(9);
    driver->SetOwnerCAM(&sourceCam);
    sourceCam.AddContact(CAMg::ContactPtr(driver));
    // The contact must be called "in1", since the equations read its value under the name
    // in1_CLOCKA_0.
    Contact* in = add(cam, "in1", 0);
    Contact* out = add(cam, "out1", 9);
    in->SetDrivingObject(driver);
    // The equations of the inverting-gain fixture CAM (G = 2.5).
    CAMg definition("gain");
    // This second CAM is loaded only for its equation text, which is then given to the CAM under
    // test.
    ASSERT_EQ(definition.readloadDatafromFile(std::string(VEMO_FIXTURES_DIR) + "/cam/simgain.cam"), 0)
        << definition.GetErrorText();
    ASSERT_NE(definition.GetSimEquations().find("in1_CLOCKA_0"), std::string::npos);
    cam.SetEquations(definition.GetSimEquations());
    ready();
    for (int i = 0; i < 20; ++i) {
        const double t = i * 5e-7;
        // The two factors make a 100 kHz sine. Its period is 1e-5 s, or 20 steps of 5e-7 s, so the
        // loop covers exactly one period. At i = 5 the angle is a quarter turn, v is 1 and the
        // output must be -2.5.
        const double v = std::sin(2.0 * M_PI * 1000.0 * t * 100.0);
        driver->SetValue(v);
        ASSERT_EQ(step(i == 0, t), 1) << boxes.size();
        // The output returns as numbers in a text, so it is compared with a tolerance instead of
        // bit by bit.
        EXPECT_NEAR(out->GetCachedValue(), -2.5 * v, 1e-5) << i;
    }
    // Each of the 20 steps adds one to the count.
    EXPECT_EQ(cam.GetSimRunCount(), 20u);
}

TEST_F(SimulationStep, AnInterpreterErrorFailsTheStepAndIsLogged)
{
    cam.SetEquations("return undefinedName;\n");
    ready();
    QDir().mkpath(QString::fromStdString(logFolder()));
    std::string shown;
    // The driver answers the error window in place of a user and keeps its text. It refers to the
    // local variable shown, so the earlier driver is put back right after the step.
    auto previous = DisplayText::SetDriver([&](DisplayText& d) {
        shown = d.TextControl()->toPlainText().toStdString();
        d.OnRun();
    });
    EXPECT_EQ(step(1, 0.0), 0);
    DisplayText::SetDriver(previous);
    EXPECT_NE(shown.find("Simulation  Run Error"), std::string::npos);
    int flag = 0;
    // The error also leaves a flag among the CAM's variables, where later code can ask for it.
    EXPECT_TRUE(cam.GetIntVariable("RunTimeErrors_detected", flag));
    EXPECT_EQ(flag, 1);
    EXPECT_NE(readWholeFile(logFolder() + "simulation_error.txt").find("Simulation  Run Error"),
              std::string::npos);
}

// A number of the answer is the value atof (or atoi) reads from its word, whatever its form; the
// same answer again is stored the same.
TEST_F(SimulationStep, AnswerNumbersReadAsTheCLibraryReadsThem)
{
    // Both names are declared before ready(), since an answer is converted by the declared type:
    // level is read as a double and count as an int.
    cam.GetSimVariables().SetDouble("level", 0.0);
    cam.GetSimVariables().SetInt("count", 0);
    ready();
    GenericVariableCollection& run = *cam.GetSimEquationVariables();
    const int used[4] = {1, 0, 0, 0};
    // The list mixes ordinary decimals with exponents, hexadecimal, infinities, more digits than a
    // double can hold, and words that differ by one character from a number with ten decimals.
    // atof stops at the first character it cannot use, so "1.5.2" gives 1.5 and "-" gives 0, while
    // "0x10" gives 16.
    const char* doubles[] = {"0.5",          "-1.2500000000",     "-0.0000000000",    "12345.6789012345",
                             "0.1",          "3.0000000001",      "1234567890123456.5", "99999999999999999",
                             "1e3",          "+2",                ".5",               "5.",
                             "0x10",         "nan",               "-inf",             "1.5.2",
                             "-",            "2.5e-320",          "0.0000000000000000000001",
                             "99999.9999999999", "-00000.0000000001", "123456.0000000000", "1.00000000009",
                             "1.000000000",  "1.00000000x0",      "1.0000000000x",    "7.1234567890,"};
    for (const char* word : doubles)
        for (int again = 0; again < 2; ++again) {
            // A second value follows, so the word must also be ended at the right place. The loop
            // stores each answer twice, and the repeat must give the same bits as the first.
            ASSERT_EQ(cam.StoreSimulationResults(std::string("level ") + word + " count 1", used), 1) << word;
            double level = 0.0;
            run.GetDouble("level", level);
            const double expected = std::atof(word);
            // A NaN has many bit patterns, so it is only tested for being one. Other values are
            // compared by their bytes, because == would take -0.0 for 0.0.
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(level)) << word;
            else
                EXPECT_EQ(std::memcmp(&level, &expected, sizeof level), 0) << word << " read as " << level;
        }
    // The expected value comes from atoi itself and is not written down here, which also covers
    // words beyond the int range. atoi reads decimal digits only: "0x1f" gives 0, "1e2" gives 1
    // and "12x" gives 12.
    for (const char* word : {"7", "-7", "+3", "12x", "2147483648", "-2147483649", "0x1f", "1e2", "123456789",
                             "-000000012", "1234567890", "-", "5,"}) {
        ASSERT_EQ(cam.StoreSimulationResults(std::string("count ") + word, used), 1) << word;
        int count = 0;
        run.GetInt("count", count);
        EXPECT_EQ(count, std::atoi(word)) << word;
    }
}

TEST_F(SimulationStep, AnswersAreStoredByTheirDeclaredType)
{
    add(cam, "out", 9);
    cam.GetSimVariables().SetInt("count", 0);
    cam.GetSimVariables().SetDouble("level", 0.0);
    cam.GetSimVariables().SetString("s1", "");
    cam.GetSimVariables().SetString("s2", "");
    ready();
    GenericVariableCollection& run = *cam.GetSimEquationVariables();
    const int used[4] = {1, 0, 0, 0};

    // An empty answer stores nothing and still counts as success.
    EXPECT_EQ(cam.StoreSimulationResults("", used), 1);
    // Words are separated by blanks or commas, and "7x" is read as 7. A string value stands
    // between its two markers, so the comma, blank and tab inside s1 belong to the value and do
    // not end it.
    EXPECT_EQ(
        cam.StoreSimulationResults("count 7x, level 0.5 out -1.25 s1 INTELLSTRING:a, b\tcINTELLSTRINGEND: "
                                   "s2 INTELLSTRING:dINTELLSTRINGEND:",
                                   used),
        1);
    int count = 0;
    double level = 0.0;
    std::string s1, s2;
    run.GetInt("count", count);
    run.GetDouble("level", level);
    run.GetString("s1", s1);
    run.GetString("s2", s2);
    EXPECT_EQ(count, 7);
    EXPECT_DOUBLE_EQ(level, 0.5);
    EXPECT_EQ(s1, "a, b\tc");
    EXPECT_EQ(s2, "d");
    EXPECT_DOUBLE_EQ(cam.FindContactByName("out")->GetCachedValue(), -1.25);
    // A stored variable goes to two places: the run's collection, checked above, and its clocked
    // set, where it is the entry with index 0 for CLOCKA.
    EXPECT_DOUBLE_EQ(cam.FindClockedVariableSet("level")->GetDouble(kw::CLOCKA, 0), 0.5);

    // An undeclared name stops after the values before it were stored.
    EXPECT_EQ(cam.StoreSimulationResults("level 2.0 nosuch 1 count 9", used), 0);
    run.GetDouble("level", level);
    run.GetInt("count", count);
    EXPECT_DOUBLE_EQ(level, 2.0);
    // The values are stored as the answer is read, and nothing is undone on an error: level has
    // its new 2.0, while count, which comes after the unknown name, keeps 7.
    EXPECT_EQ(count, 7);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Variable nosuch was returned from simulation equations but is not defined"),
              std::string::npos);
}

TEST_F(SimulationStep, TheStepTextCountsItsParameters)
{
    add(cam, "out", 9);
    cam.GetSimVariables().SetDouble("level", 0.0);
    // Adding 0.0 makes the count a double, so it can be formatted and stored like other values.
    cam.SetEquations("return \"level \" + StrMake(NumberOfParameters + 0.0);\n");
    ready();
    ASSERT_EQ(step(1, 0.0), 1);
    double level = 0.0;
    cam.GetSimEquationVariables()->GetDouble("level", level);
    // TZERO, one phase, two history entries of "out" and two of "level"; currentSimulationTime not.
    EXPECT_DOUBLE_EQ(level, 6.0);
    // TZERO is 1 because this was the first step of the run.
    int tzero = -1;
    EXPECT_TRUE(cam.GetEquationVariables().GetInt("TZERO", tzero));
    EXPECT_EQ(tzero, 1);
    double t = -1.0;
    // The name is built from contact, clock and position in the history; with two entries kept,
    // this is the second one, after out_CLOCKA_0.
    EXPECT_TRUE(cam.GetEquationVariables().GetDouble("out_CLOCKA_1", t));
}

} // namespace

namespace {

TEST_F(SimulatorFile, ADesignWithoutObjectsHasNothingToSimulate)
{
    SimulationView view;
    // End time and file name are filled in, so the refusal below comes from the missing objects
    // and not from the settings.
    view.simulationEndTime = 0.001;
    view.simulationOutputFileName = logFolder() + "never.csv";
    simulator sim("sim1", nullptr, &view);
    // The reason is returned as text; no message box appears and no output file is created.
    EXPECT_EQ(sim.runSimulator({}), "There is nothing to Simulate");
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(view.simulationOutputFileName)));
}

} // namespace

namespace {

// A precompiled library that knows one set: set 3 answers with the next text.
struct FakeLibrary
{
    // The two library functions are static and have no object to look into, so their behaviour is
    // kept in static members. These outlive a test: each test sets what it changes or relies on.
    static inline int chooserCalls = 0;
    static inline int chosen = 3;
    static inline std::string answer = "out 1.5";
    static inline bool writes = true;
    // Ignores variables and text and only counts the call, so a test can tell how often a set was
    // asked for.
    static int choose(GenericVariableCollection&, const std::string&)
    {
        ++chooserCalls;
        return chosen;
    }
    static int execute(GenericVariableCollection&, int set, char* buffer, int size)
    {
        // The copy includes the terminating zero if it fits. An answer longer than the buffer is
        // cut at size and leaves no zero in it, which is how the case of an answer without its end
        // is made.
        if (set == 3 && writes)
            std::memcpy(buffer, answer.c_str(), std::min<size_t>(answer.size() + 1, size_t(size)));
        // Reports success even when nothing was written, so the step has to find the missing
        // answer from the buffer.
        return 1;
    }
};

} // namespace

// The chooser runs on the first step of every run; from the second step the chosen set answers, and
// a set that answers nothing or too much fails the step instead of passing another answer on.
TEST_F(SimulationStep, CompiledSetsAreChosenEachRunAndTheirAnswersChecked)
{
    vemo::EquationLibrary fake;
    fake.chooseEquations = &FakeLibrary::choose;
    fake.executeEquations = &FakeLibrary::execute;
    const vemo::EquationLibrary previous = vemo::SetEquationLibrary(fake);
    SimulationView view;
    simulator sim("sim", nullptr, &view);
    Contact* out = add(cam, "out", 9);
    cam.SetEquations("return \"out 2.0\";\n");
    QDir().mkpath(QString::fromStdString(logFolder()));
    // Failing steps open an error window; the driver closes it at once so that the test can go on.
    auto shown = DisplayText::SetDriver([](DisplayText& d) { d.OnRun(); });

    struct Case
    {
        const char* name;
        std::string answer;
        bool writes;
        int secondStep;
        double value;
        std::string logged; // the error log's report of the failed step
    };
    // Every case begins with an interpreted step that sets the output to 2.0. In the failing cases
    // the output must keep that 2.0, which shows that no part of a bad answer was stored.
    const Case cases[] = {
        {"the set answers", "out 1.5", true, 1, 1.5, ""},
        {"no answer written", "", false, 0, 2.0, "The compiled equation set 3 gave no answer.\n"},
        {"an answer without its end", std::string(simulator::kAnswerBufferSize + 10, 'x'), true, 0, 2.0,
         "The answer of the compiled equation set 3 is longer than " +
             std::to_string(simulator::kAnswerBufferSize - 1) + " characters.\n"},
    };
    const std::string log = logFolder() + "simulation_error.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLibrary::chooserCalls = 0;
        FakeLibrary::answer = c.answer;
        FakeLibrary::writes = c.writes;
        // The order counts: the reset drops the previous case's run state, ready() builds a new
        // one, and only then can the simulator be attached to it.
        cam.ResetSimulationState();
        ready();
        cam.AttachSimulator(&sim);
        cam.ResetSimRunCount();
        // A complete, valid answer is left in the shared buffer. Were it still there when the set
        // writes nothing, the second step would pass and put 9.0 into the output.
        std::strcpy(sim.GetAnswerBuffer(), "out 9.0"); // an earlier CAM's answer
        ASSERT_EQ(step(1, 0.0), 1);
        EXPECT_EQ(out->GetCachedValue(), 2.0) << "the first step is interpreted";
        // The set was chosen during the first step although the interpreter gave that step's
        // answer; it is used from the second step on.
        EXPECT_EQ(cam.GetSimEquationSet(), 3);
        // The log is removed between the steps, so whatever it holds afterwards comes from the
        // second step.
        QFile::remove(QString::fromStdString(log));
        EXPECT_EQ(step(0, 1e-6), c.secondStep);
        EXPECT_EQ(out->GetCachedValue(), c.value);
        // Two steps have run but the library was asked only once.
        EXPECT_EQ(FakeLibrary::chooserCalls, 1);
        if (c.logged.empty())
            EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(log)));
        else
            EXPECT_NE(readWholeFile(log).find(c.logged), std::string::npos) << readWholeFile(log);
    }
    // A CAM whose set is gone is asked again on the next run's first step.
    FakeLibrary::chosen = 0;
    cam.ResetSimulationState();
    ready();
    cam.AttachSimulator(&sim);
    cam.ResetSimRunCount();
    ASSERT_EQ(step(1, 0.0), 1);
    // Set 0 means that no compiled set matches; the step still succeeds because it is interpreted.
    EXPECT_EQ(cam.GetSimEquationSet(), 0);
    FakeLibrary::chosen = 3;
    // The set number outlives runs; the step values do not.
    cam.SetSimEquationSet(3);
    cam.GetEquationVariables().SetInt("stale", 1);
    cam.prepareSimulationEquations(nullptr, nullptr);
    EXPECT_EQ(cam.GetEquationVariables().Find("stale"), nullptr);
    EXPECT_EQ(cam.GetSimEquationSet(), 3);
    DisplayText::SetDriver(shown);
    vemo::SetEquationLibrary(previous);
}

// A compiled step hands the set the run's string values: what an answer stored in one step is in the
// step collection of the next, step after step.
TEST_F(SimulationStep, CompiledStepsPassTheRunsStringsOn)
{
    vemo::EquationLibrary fake;
    fake.chooseEquations = &FakeLibrary::choose;
    fake.executeEquations = &FakeLibrary::execute;
    const vemo::EquationLibrary previous = vemo::SetEquationLibrary(fake);
    // Another test may have changed these static members, so this one sets them itself.
    FakeLibrary::chosen = 3;
    FakeLibrary::writes = true;
    SimulationView view;
    simulator sim("sim", nullptr, &view);
    add(cam, "out", 9);
    cam.GetSimVariables().SetString("label", "");
    // The first step is interpreted and stores "first", which is then what the first compiled step
    // finds.
    cam.SetEquations("return \"out 2.0 label INTELLSTRING:firstINTELLSTRINGEND:\";\n");
    ready();
    cam.AttachSimulator(&sim);
    cam.ResetSimRunCount();
    ASSERT_EQ(step(1, 0.0), 1);
    for (const char* text : {"second", "third", "fourth"}) {
        FakeLibrary::answer = std::string("out 1.5 label INTELLSTRING:") + text + "INTELLSTRINGEND:";
        ASSERT_EQ(step(0, 1e-6), 1) << text;
        std::string seen;
        ASSERT_TRUE(cam.GetEquationVariables().GetString("label", seen)) << text;
        // The step collection is filled before the set runs, so it lags one step behind: in the
        // pass that answers "second" it holds "first", while the run's own collection already has
        // "second".
        EXPECT_NE(seen, text) << "the step collection holds what the step before stored";
        std::string stored;
        cam.GetSimEquationVariables()->GetString("label", stored);
        EXPECT_EQ(stored, text);
    }
    std::string seen;
    cam.GetEquationVariables().GetString("label", seen);
    // After the last pass the run holds "fourth" and the step collection the value before it.
    EXPECT_EQ(seen, "third");
    vemo::SetEquationLibrary(previous);
}

namespace {

// A run object of another kind than the simulation's, as other hooks could make one.
struct OtherRun : vemo::CamRunState
{
    // Does nothing and reports 0 or false throughout. Only CreateVariables needs something real,
    // because it returns a reference; the member at the end provides it.
    explicit OtherRun(CAMg& cam) : vemo::CamRunState(cam) {}
    int Prepare(const vemo::WireList*, simulator*) override { return 0; }
    int Step(int, int*, double) override { return 0; }
    int StoreResults(std::string_view, const int[4]) override { return 0; }
    void Reset() override {}
    bool CreateClockCounters() override { return false; }
    bool TickClockCounters() override { return false; }
    bool ReloadExpiredClockCounters() override { return false; }
    bool ScaleClockCounters(int) override { return false; }
    bool LatchInputContactValues(double) override { return false; }
    bool BuildClockedVariableSets() override { return false; }
    GenericVariableCollection& CreateVariables() override { return variables; }
    void DropStepCache() override {}
    GenericVariableCollection variables;
};

struct MadeRuns : vemo::CamRunHooks
{
    bool other = false;
    std::unique_ptr<vemo::CamRunState> MakeRun(CAMg& cam) override
    {
        // A null result is allowed and stands for a hook that makes no run for the CAM.
        return other ? std::make_unique<OtherRun>(cam) : nullptr;
    }
};

// The simulation's run object of a CAM is one of its own, whatever the hooks made for the CAM.
TEST(CamRunOf, ACamWithoutARunOfTheSimulationsKindGetsOne)
{
    for (bool other : {false, true}) {
        SCOPED_TRACE(other ? "a run of another kind" : "no run");
        MadeRuns hooks;
        hooks.other = other;
        // Declared after hooks, so the installation ends before the object it points to is
        // destroyed; the CAM comes later still and is gone first.
        vemo::ScopedHook<vemo::CamRunHooks> installed(&vemo::setCamRunHooks, &hooks);
        CAMg cam("cam");
        // This call gives exactly what the hook made: null in the first pass, an OtherRun in the
        // second.
        EXPECT_EQ(cam.GetOrMakeRun() != nullptr, other);
        // In both passes a CamRun has to take the place of that result, since the returned
        // reference must be of the simulation's own kind. The CAM then holds it, and a second call
        // returns the same object.
        CamRun& run = CamRun::Of(cam);
        EXPECT_EQ(cam.GetRun(), &run);
        EXPECT_EQ(&CamRun::Of(cam), &run) << "kept";
        // The value is written through the run and read through the CAM, which shows that both use
        // the same collection.
        run.CreateVariables().SetDouble("x", 2.0);
        ASSERT_NE(cam.GetSimEquationVariables(), nullptr);
        double x = 0;
        EXPECT_TRUE(cam.GetSimEquationVariables()->GetDouble("x", x));
    }
}

} // namespace
