// Compiled equation sets against the interpreter, for every library CAM and every input/output cell
// stepped as a simulation steps them (one row each): ExecuteEquations on a step's collection beside the
// interpreter on the same step's program text, the whole simulator step compiled beside interpreted, and
// the chooser on a hit and on a miss.
#include <benchmark/benchmark.h>

#include "cam/CAMg.h"
#include "cam/Contact.h"
#include "cam/io_cells.h"
#include "eqnpack/Eqnpack.h"
#include "equations/Interpret.h"
#include "foundation/GlobalObjects.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/GenericVariable.h"
#include "platform/Folders.h"
#include "simulation/CamRun.h"
#include "simulation/SimulationEquations.h"
#include "simulation/simulator.h"
#include "simulation/ui/DebugDialogs.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// The inputs a CAM or cell may have, as the library tests name them.
const char* const kInputs[] = {"In",        "Input1",   "Input2",   "Input3",   "Input4",   "Control",
                               "Reference", "Rin",      "X",        "Y",        "In2",      "In_pos",
                               "In_neg",    "In_A_pos", "In_A_neg", "In_B_pos", "In_B_neg", "In_C_pos",
                               "In_C_neg",  "In_D_pos", "In_D_neg"};

// One row: a library CAM (data/Libraries/<family>/<name>.cam) or a cell file (data/VMdata).
struct CamFile
{
    std::string label;
    std::string path;
    int cellType; // io_cells::kInputCell or kOutputCell; -1 for a library CAM
};

const std::vector<CamFile>& camFiles()
{
    static const std::vector<CamFile> files = [] {
        namespace fs = std::filesystem;
        std::vector<CamFile> out;
        const fs::path libraries = fs::path(VEMO_DATA_DIR) / "Libraries";
        for (const auto& family : fs::directory_iterator(libraries))
            if (family.is_directory())
                for (const auto& f : fs::directory_iterator(family.path()))
                    if (f.path().extension() == ".cam")
                        out.push_back({family.path().filename().string() + "/" + f.path().stem().string(),
                                       f.path().string(), -1});
        std::sort(out.begin(), out.end(),
                  [](const CamFile& a, const CamFile& b) { return a.label < b.label; });
        for (const char* family : {"KPx10", "KPx11"})
            for (const char* kind : {"output", "input", "inmux"}) {
                const std::string name = std::string(family) + "_" + kind;
                const fs::path path = fs::path(VEMO_DATA_DIR) / "VMdata" / (name + ".cam");
                out.push_back({"cell/" + name, path.string(),
                               std::string(kind) == "output" ? io_cells::kOutputCell : io_cells::kInputCell});
            }
        return out;
    }();
    return files;
}

// The inputs' drive at each event: a sine, the bench's own work, computed once outside the timed steps.
const std::vector<double>& stimulus()
{
    static const std::vector<double> values = [] {
        std::vector<double> v(4096);
        for (size_t e = 0; e < v.size(); ++e)
            v[e] = 1.5 * std::sin(0.21 * double(e));
        return v;
    }();
    return values;
}

// A library CAM or cell read from its definition file, its dialog equations run, its inputs driven by
// a sine.
template <class Base> struct SteppedCam : Base
{
    explicit SteppedCam(const CamFile& file) : Base("lib"), source("src"), sim("bench", nullptr, &view)
    {
        // A cell lays out its contacts on its chip's edge: an owner of the chip's kind serves.
        if constexpr (std::is_same_v<Base, io_cells>) {
            this->SetCellType(file.cellType);
            this->SetOwner(&owner);
        }
        ok = this->readloadDatafromFile(file.path) == 0;
        this->runDialogEquations();
        // Radio items never given a value take their first choice, as a committed dialog has them.
        for (const auto& radio : this->GetDialogRadios()) {
            int unused = 0;
            if (!this->GetIntVariable(radio->name, unused))
                this->SetIntVariable(radio->name, 1);
        }
        this->runDialogEquations();
        this->DeleteContacts();
        this->CreateContacts();
        // Clocks A and B at every event; a CAM whose netlist uses no clock steps at every event without.
        bool clocked = false;
        for (int k = 0; k < 4; ++k)
            clocked = clocked || this->IsClockUsed(kw::CLOCKA + k);
        if (clocked) {
            for (const char* clock : {"CLOCKA:", "CLOCKB:"})
                this->SetIntVariable(clock, 1);
            this->SetIntVariable("clocka_systemClock_divisor", 1);
            this->SetIntVariable("clockb_systemClock_divisor", 1);
        }
        for (const char* name : kInputs) {
            Contact* in = this->FindContactByName(name);
            if (!in)
                continue;
            auto* drive = new Contact(nullptr);
            drive->SetName(std::string("drive_") + name);
            drive->SetContactType(9);
            drive->SetOwnerCAM(&source);
            source.AddContact(CAMg::ContactPtr(drive));
            in->SetDrivingObject(drive);
            drives.push_back(drive);
        }
        // The cells' sample rate follows the fastest system clock (kHz); any positive one serves here.
        sim.SetFastestSystemClock(4000.0);
        this->CreateClockCounters();
        this->CreateSimEquationVariables();
        this->SetSimPrologue(this->BuildSimulationPrologue());
        this->CheckContactConnections();
        this->BuildClockedVariableSets();
        CamRun::Of(*this).SetSimulator(&sim);
        ok = ok && step() && this->GetSimEquationSet() > 0;
        for (int i = 0; i < 8 && ok; ++i)
            ok = step();
    }
    ~SteppedCam() override { this->ResetSimulationState(); }

    bool step()
    {
        for (int guard = 0; guard < 1000; ++guard) {
            const bool fired = this->TickClockCounters() || this->GetClockCounters().empty();
            if (fired) {
                ++events;
                const double v = stimulus()[size_t(events) % stimulus().size()];
                for (Contact* d : drives)
                    d->SetSimulationOutputValue(v);
                int show = 0;
                const int r = this->runSimulationEquations(first, &show, events * 1e-6);
                first = 0;
                this->ReloadExpiredClockCounters();
                return r != 0;
            }
            this->ReloadExpiredClockCounters();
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
        this->TickClockCounters();
        int show = 1;
        this->runSimulationEquations(0, &show, events * 1e-6);
        this->ReloadExpiredClockCounters();
        DisplayText::SetDriver(previous);
        const std::string marker = "Input equations:\n\n";
        const std::string rule = "\n\n--------------------------";
        const size_t from = shown.find(marker);
        const size_t to = shown.rfind(rule);
        if (from == std::string::npos || to == std::string::npos || to < from)
            return "";
        return shown.substr(from + marker.size(), to - from - marker.size());
    }

    struct Owner : Drawable
    {
        Owner() { SetObjectType(DRAWABLE_CHIP); }
    } owner;
    CAMg source;
    SimulationView view;
    simulator sim;
    std::vector<Contact*> drives;
    int first = 1;
    int events = 0;
    bool ok = false;
};

struct Setup
{
    static void once() { static const Setup setup; }
    QTemporaryDir dir;
    std::unique_ptr<vemo::ScopedProgramFolder> folder;
    Setup()
    {
        folder = std::make_unique<vemo::ScopedProgramFolder>(VEMO_BIN_DIR);
        vemo::setFolderOverride(vemo::FolderKind::Log, dir.path().toStdString() + "/log/");
        vemo::SetSimulationInterpreterFolder(VEMO_BIN_DIR);
        VMMsgBox::SetAutoAnswer([](VMMsgBox&) {});
        vemo::SetEquationLibrary({&chooseEquations, &ExecuteEquations, &ExecuteEquationValues});
    }
};

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}
double micros(Clock::duration d, double n)
{
    return std::chrono::duration<double, std::micro>(d).count() / n;
}

// One CAM: ExecuteEquations on its step collection against the interpreter on that step's program text,
// and the whole step compiled against interpreted, all in one loop under the same load.
template <class Base> void compiledAgainstInterpreted(benchmark::State& state, const CamFile& file)
{
    Setup::once();
    SteppedCam<Base> cam(file);
    if (!cam.ok) {
        state.SkipWithError("the CAM did not choose a set");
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
    // The set runs a few times in a row, so that the clock's own cost (a good part of a small set's
    // time) stays out of its figure.
    constexpr int kSetRepeats = 8;
    for (auto _ : state) {
        const auto a = Clock::now();
        for (int i = 0; i < kSetRepeats; ++i)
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
    state.counters["execute_us"] = micros(execute, n * kSetRepeats);
    state.counters["interpret_us"] = micros(interpret, n);
    state.counters["execute_x"] = micros(interpret, n) / micros(execute, n * kSetRepeats);
    state.counters["step_compiled_us"] = micros(compiledStep, n);
    state.counters["step_interpreted_us"] = micros(interpretedStep, n);
    state.counters["step_x"] = micros(interpretedStep, n) / micros(compiledStep, n);
    // The whole compiled step over its set alone (the goal: at most 1.5), timed as a compiled run has
    // them: steps one after the other with nothing between. The set runs right after each step on the
    // collection the step left, which holds the values that step's set read: a batch of steps with
    // their sets, less the next batch of steps alone, is the sets' time. In batches, so that the
    // clock's own cost stays out; the medians over the batches, so that a slow moment of the machine
    // does not weigh on one side only.
    constexpr int kBatch = 32;
    std::vector<double> setTimes, stepTimes, ratios;
    cam.view.doNotRunCompiledSimEq = 0;
    const auto until = Clock::now() + std::chrono::milliseconds(200);
    while (Clock::now() < until) {
        const auto a = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            cam.step();
            ExecuteEquations(vars, set, buffer.data(), int(buffer.size()));
        }
        const auto b = Clock::now();
        for (int i = 0; i < kBatch; ++i)
            cam.step();
        const auto c = Clock::now();
        const double stepUs = micros(c - b, kBatch), setUs = micros(b - a, kBatch) - stepUs;
        stepTimes.push_back(stepUs);
        setTimes.push_back(setUs);
        ratios.push_back(stepUs / setUs);
    }
    state.counters["set_us"] = median(setTimes);
    state.counters["step_us"] = median(stepTimes);
    state.counters["step_over_set"] = median(ratios);
    state.SetLabel("set " + std::to_string(set));
}

// One CAM's compiled steps alone, without the interpreter between them (and for a profile of the step
// around its set).
template <class Base> void compiledStepAlone(benchmark::State& state, const CamFile& file)
{
    Setup::once();
    SteppedCam<Base> cam(file);
    if (!cam.ok) {
        state.SkipWithError("the CAM did not choose a set");
        return;
    }
    for (auto _ : state)
        cam.step();
}

// A row per library CAM and cell file.
void registerRows()
{
    for (const CamFile& f : camFiles()) {
        const bool cell = f.cellType >= 0;
        void (*run)(benchmark::State&, const CamFile&) =
            cell ? &compiledAgainstInterpreted<io_cells> : &compiledAgainstInterpreted<CAMg>;
        benchmark::RegisterBenchmark(("BM_CompiledAgainstInterpreted/" + f.label).c_str(), run, f)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(0.2);
    }
    for (const CamFile& f : camFiles()) {
        const bool cell = f.cellType >= 0;
        void (*run)(benchmark::State&, const CamFile&) =
            cell ? &compiledStepAlone<io_cells> : &compiledStepAlone<CAMg>;
        benchmark::RegisterBenchmark(("BM_CompiledStepAlone/" + f.label).c_str(), run, f)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(0.1);
    }
}

// The chooser on a 5.5 KB text that matches no set (both passes), and on a first-pass hit.
void BM_ChooseEquations(benchmark::State& state)
{
    Setup::once();
    const auto& files = camFiles();
    const auto biquad = std::find_if(files.begin(), files.end(), [](const CamFile& f) {
        return f.label == "KPx10 Standard/FILTERBIQUAD";
    });
    if (biquad == files.end()) {
        state.SkipWithError("no FILTERBIQUAD");
        return;
    }
    SteppedCam<CAMg> cam(*biquad);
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
    registerRows();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vemo::runExitSequence();
    return 0;
}
