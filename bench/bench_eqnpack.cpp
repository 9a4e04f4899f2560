// Compiled equation sets against the interpreter, for library CAMs stepped as a simulation steps them:
// ExecuteEquations on a step's collection beside the interpreter on the same step's program text, the
// whole simulator step compiled beside interpreted, and the chooser on a hit and on a miss.
#include <benchmark/benchmark.h>

#include "cam/CAMg.h"
#include "cam/Contact.h"
#include "eqnpack/Eqnpack.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/GenericVariable.h"
#include "platform/Folders.h"
#include "simulation/Interpret.h"
#include "simulation/SimulationEquations.h"
#include "simulation/simulator.h"
#include "simulation/ui/DebugDialogs.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <chrono>
#include <clocale>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kInputs[] = {"In", "Input1", "Input2", "Input3", "Input4", "Control", "Reference", "Rin"};

// A library CAM read from its definition file, its dialog equations run, its inputs driven by a sine.
struct LibraryCam : CAMg
{
    explicit LibraryCam(const std::string& file) : CAMg("lib"), source("src"), sim("bench", nullptr, &view)
    {
        const std::string path = std::string(VEMO_DATA_DIR) + "/" + file;
        ok = readloadDatafromFile(path) == 0;
        runDialogEquations();
        DeleteContacts();
        CreateContacts();
        for (const char* clock : {"CLOCKA:", "CLOCKB:"}) {
            SetIntVariable(clock, 1);
        }
        SetIntVariable("clocka_systemClock_divisor", 1);
        SetIntVariable("clockb_systemClock_divisor", 1);
        for (const char* name : kInputs) {
            Contact* in = FindContactByName(name);
            if (!in)
                continue;
            auto* drive = new Contact(nullptr);
            drive->SetName(std::string("drive_") + name);
            drive->SetContactType(9);
            drive->SetOwnerCAM(&source);
            source.AddContact(ContactPtr(drive));
            in->SetDrivingObject(drive);
            drives.push_back(drive);
        }
        CreateClockCounters();
        CreateSimEquationVariables();
        mySimulationPrologue = BuildSimulationPrologue();
        CheckContactConnections();
        BuildClockedVariableSets();
        mySimulator = &sim;
        ok = ok && step() && GetSimEquationSet() > 0;
        for (int i = 0; i < 8 && ok; ++i)
            ok = step();
    }
    ~LibraryCam() override { ResetSimulationState(); }

    bool step()
    {
        for (int guard = 0; guard < 1000; ++guard) {
            const bool fired = TickClockCounters() || GetClockCounters().empty();
            if (fired) {
                ++events;
                for (Contact* d : drives)
                    d->SetSimulationOutputValue(1.5 * std::sin(0.21 * events));
                int show = 0;
                const int r = runSimulationEquations(first, &show, events * 1e-6);
                first = 0;
                ReloadExpiredClockCounters();
                return r != 0;
            }
            ReloadExpiredClockCounters();
        }
        return false;
    }
    // The program text of the next step, as the step display shows it.
    std::string stepText()
    {
        std::string shown;
        auto previous = DisplayText::SetDriver([&](DisplayText& d) {
            shown = d.TextControl()->toPlainText().toStdString();
            d.OnRun();
        });
        TickClockCounters();
        int show = 1;
        runSimulationEquations(0, &show, events * 1e-6);
        ReloadExpiredClockCounters();
        DisplayText::SetDriver(previous);
        const std::string marker = "Input equations:\n\n";
        const std::string rule = "\n\n--------------------------";
        const size_t from = shown.find(marker);
        const size_t to = shown.rfind(rule);
        if (from == std::string::npos || to == std::string::npos || to < from)
            return "";
        return shown.substr(from + marker.size(), to - from - marker.size());
    }

    CAMg source;
    SimulationView view;
    simulator sim;
    std::vector<Contact*> drives;
    int first = 1;
    int events = 0;
    bool ok = false;
};

const char* const kCams[] = {
    "Libraries/KPx10 Standard/SarAdc.cam",   "Libraries/KPx10 Standard/FILTERBIQUAD.cam",
    "Libraries/KPx10 Standard/GainInv.cam",  "Libraries/KPx10 Standard/LutOsc.cam",
    "Libraries/KPx10 Standard/CompHyst.cam", "Libraries/KPx10 Standard/LutTransfer.cam"};

struct Setup
{
    QTemporaryDir dir;
    std::unique_ptr<vemo::ScopedProgramFolder> folder;
    Setup()
    {
        folder = std::make_unique<vemo::ScopedProgramFolder>(VEMO_BIN_DIR);
        vemo::setFolderOverride(vemo::FolderKind::Log, dir.path().toStdString() + "/log/");
        vemo::SetSimulationInterpreterFolder(VEMO_BIN_DIR);
        VMMsgBox::SetAutoAnswer([](VMMsgBox&) {});
        vemo::SetEquationLibrary({&chooseEquations, &ExecuteEquations});
    }
};

using Clock = std::chrono::steady_clock;
double micros(Clock::duration d, double n)
{
    return std::chrono::duration<double, std::micro>(d).count() / n;
}

// One CAM: ExecuteEquations on its step collection against the interpreter on that step's program text,
// and the whole step compiled against interpreted, all in one loop under the same load.
void BM_CompiledAgainstInterpreted(benchmark::State& state)
{
    static Setup setup;
    const char* id = kCams[state.range(0)];
    LibraryCam cam(id);
    if (!cam.ok) {
        state.SkipWithError("the CAM did not choose its set");
        return;
    }
    const std::string text = cam.stepText();
    Interpret& ip = vemo::SimulationInterpreter();
    if (text.empty() || ip.Execute(text) == "ERROR") {
        state.SkipWithError("no step text");
        return;
    }
    GenericVariableCollection& vars = cam.GetEquationVariables();
    const int set = cam.GetSimEquationSet();
    std::vector<char> buffer(simulator::kAnswerBufferSize);
    Clock::duration execute{}, interpret{}, compiledStep{}, interpretedStep{};
    for (auto _ : state) {
        const auto a = Clock::now();
        ExecuteEquations(vars, set, buffer.data(), int(buffer.size()));
        const auto b = Clock::now();
        benchmark::DoNotOptimize(ip.Execute(text));
        const auto c = Clock::now();
        cam.view.doNotRunCompiledSimEq = 0;
        cam.step();
        const auto d = Clock::now();
        cam.view.doNotRunCompiledSimEq = 1;
        cam.step();
        const auto e = Clock::now();
        execute += b - a;
        interpret += c - b;
        compiledStep += d - c;
        interpretedStep += e - d;
    }
    const double n = double(state.iterations());
    state.counters["execute_us"] = micros(execute, n);
    state.counters["interpret_us"] = micros(interpret, n);
    state.counters["execute_x"] = micros(interpret, n) / micros(execute, n);
    state.counters["step_compiled_us"] = micros(compiledStep, n);
    state.counters["step_interpreted_us"] = micros(interpretedStep, n);
    state.counters["step_x"] = micros(interpretedStep, n) / micros(compiledStep, n);
    // The whole compiled step over its set alone (the goal: at most 1.5).
    state.counters["step_over_set"] = micros(compiledStep, n) / micros(execute, n);
    state.SetLabel(std::string(id).substr(std::string(id).rfind('/') + 1) + " set " + std::to_string(set));
}
BENCHMARK(BM_CompiledAgainstInterpreted)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

// One CAM's compiled steps alone, without the interpreter between them (and for a profile of the step
// around its set).
void BM_CompiledStepAlone(benchmark::State& state)
{
    static Setup setup;
    LibraryCam cam(kCams[state.range(0)]);
    if (!cam.ok) {
        state.SkipWithError("the CAM did not choose its set");
        return;
    }
    for (auto _ : state)
        cam.step();
}
BENCHMARK(BM_CompiledStepAlone)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

// The chooser on a 5.5 KB text that matches no set (both passes), and on a first-pass hit.
void BM_ChooseEquations(benchmark::State& state)
{
    static Setup setup;
    LibraryCam cam("Libraries/KPx10 Standard/FILTERBIQUAD.cam");
    if (!cam.ok) {
        state.SkipWithError("the CAM did not choose its set");
        return;
    }
    GenericVariableCollection& vars = cam.GetEquationVariables();
    std::string text = cam.GetSimEquations();
    if (state.range(0) == 0) {
        text = "double nothing = 0.0;\n";
        while (text.size() < 5500)
            text += "nothing = nothing + 1.0; // a line that no set holds\n";
    }
    int found = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(found = chooseEquations(vars, text));
    state.SetLabel(state.range(0) == 0 ? "5.5 KB, no set" : "FILTERBIQUAD, first pass");
    if ((state.range(0) == 0) != (found == 0))
        state.SkipWithError("unexpected choice");
}
BENCHMARK(BM_ChooseEquations)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
