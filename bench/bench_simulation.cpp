// Interpreted simulation steps: CAM-steps per second for 4, 16 and 40 gain CAMs through
// CAMg::runSimulationEquations, beside the interpreter's own parse-and-run of the same step texts,
// apart and interleaved in one loop. The difference is the simulator's own work per CAM-step
// (building the text, storing the answer).
#include <benchmark/benchmark.h>

#include "cam/CAMg.h"
#include "cam/Contact.h"
#include "equations/Interpret.h"
#include "foundation/GlobalObjects.h"
#include "foundation/VMMsgBox.h"
#include "platform/Folders.h"
#include "simulation/SimulationEquations.h"
#include "simulation/ui/DebugDialogs.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kGainScript = "double G = 2.5;\n"
                                "double y = -G * in_CLOCKA_0;\n"
                                "if (y > 2.0) y = 2.0;\n"
                                "if (y < -2.0) y = -2.0;\n"
                                "return \"out \" + StrMake(y);\n";

// An output that hands the input a fixed value.
struct DrivenOutput : Contact
{
    DrivenOutput() : Contact(nullptr) { m_CachedSourceValue = 0.3; }
};

struct BenchCam : CAMg
{
    explicit BenchCam(int n) : CAMg("gain"), source("src")
    {
        auto* driver = new DrivenOutput;
        driver->SetName("o");
        driver->SetContactType(9);
        driver->SetOwnerCAM(&source);
        source.AddContact(ContactPtr(driver));
        SetUserVisibleInstanceName("Gain" + std::to_string(n));
        mySimEquations = kGainScript;
        SetIntVariable("CLOCKA:", 1);
        SetIntVariable("clocka_systemClock_divisor", 1);
        for (auto [name, type] : {std::pair<const char*, int>{"in", 0}, {"out", 9}}) {
            auto* c = new Contact(nullptr);
            c->SetName(name);
            c->SetContactType(type);
            c->SetOwnerCAM(this);
            if (type == 0)
                c->SetDrivingObject(driver);
            AddContact(ContactPtr(c));
        }
        CreateClockCounters();
        CreateSimEquationVariables();
        CheckContactConnections();
        BuildClockedVariableSets();
    }
    int step(int first, double t)
    {
        TickClockCounters();
        int show = 0;
        const int r = runSimulationEquations(first, &show, t);
        ReloadExpiredClockCounters();
        return r;
    }
    // The program text of the next step, as the step display shows it, and the answer the step got.
    std::string captureStepText(double t, std::string& answer)
    {
        std::string shown;
        auto previous = DisplayText::SetDriver([&](DisplayText& d) {
            shown = d.TextControl()->toPlainText().toStdString();
            d.OnRun();
        });
        TickClockCounters();
        int show = 1;
        runSimulationEquations(0, &show, t);
        ReloadExpiredClockCounters();
        DisplayText::SetDriver(previous);
        // The display ends with a rule line; its text widget drops the last line end.
        const std::string answerMarker = "return Data:\n";
        const std::string marker = "Input equations:\n\n";
        const std::string rule = "\n\n--------------------------";
        const size_t a = shown.find(answerMarker);
        const size_t from = shown.find(marker);
        const size_t to = shown.rfind(rule);
        if (a == std::string::npos || from == std::string::npos || to == std::string::npos || to < from)
            return "";
        answer = shown.substr(a + answerMarker.size(), shown.find(rule, a) - a - answerMarker.size());
        return shown.substr(from + marker.size(), to - from - marker.size());
    }
    CAMg source;
};

struct Setup
{
    QTemporaryDir dir;
    std::unique_ptr<vemo::ScopedProgramFolder> folder;
    std::vector<std::unique_ptr<BenchCam>> cams;
    explicit Setup(int count)
    {
        folder = std::make_unique<vemo::ScopedProgramFolder>(VEMO_BIN_DIR);
        vemo::setFolderOverride(vemo::FolderKind::Log, dir.path().toStdString() + "/log/");
        vemo::SetSimulationInterpreterFolder(VEMO_BIN_DIR);
        VMMsgBox::SetAutoAnswer([](VMMsgBox&) {});
        for (int i = 0; i < count; ++i) {
            cams.push_back(std::make_unique<BenchCam>(i));
            cams.back()->step(1, 0.0);
        }
    }
};

void BM_SimulatorSteps(benchmark::State& state)
{
    Setup s(int(state.range(0)));
    double t = 0.0;
    for (auto _ : state) {
        t += 5e-7;
        for (auto& c : s.cams)
            if (!c->step(0, t))
                state.SkipWithError("a step failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel("CAM-steps");
}

// The step texts of every CAM, each checked to give the interpreter the answer its step got, so the
// interpreter alone runs the very programs of the steps.
bool captureTexts(Setup& s, std::vector<std::string>& texts)
{
    Interpret& ip = vemo::SimulationInterpreter();
    for (auto& c : s.cams) {
        std::string answer;
        texts.push_back(c->captureStepText(5e-7, answer));
        if (texts.back().empty() || answer.empty() || answer == "ERROR" || ip.Execute(texts.back()) != answer)
            return false;
    }
    return true;
}

void BM_InterpreterSameTexts(benchmark::State& state)
{
    Setup s(int(state.range(0)));
    std::vector<std::string> texts;
    if (!captureTexts(s, texts)) {
        state.SkipWithError("the step texts do not answer as their steps did");
        return;
    }
    Interpret& ip = vemo::SimulationInterpreter();
    for (auto _ : state)
        for (const std::string& text : texts)
            benchmark::DoNotOptimize(ip.Execute(text));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel("parse-and-run");
}

// Both in one loop, so both see the same machine load: each iteration steps every CAM, then runs the
// interpreter alone on the CAMs' step texts. own_work_% is the simulator's work per CAM-step on top
// of the interpreter's (the goal: at most 25).
void BM_SimulatorOwnWork(benchmark::State& state)
{
    Setup s(int(state.range(0)));
    std::vector<std::string> texts;
    if (!captureTexts(s, texts)) {
        state.SkipWithError("the step texts do not answer as their steps did");
        return;
    }
    Interpret& ip = vemo::SimulationInterpreter();
    using Clock = std::chrono::steady_clock;
    Clock::duration stepping{}, interpreting{};
    double t = 5e-7;
    for (auto _ : state) {
        const auto a = Clock::now();
        t += 5e-7;
        for (auto& c : s.cams)
            if (!c->step(0, t))
                state.SkipWithError("a step failed");
        const auto b = Clock::now();
        for (const std::string& text : texts)
            benchmark::DoNotOptimize(ip.Execute(text));
        const auto e = Clock::now();
        stepping += b - a;
        interpreting += e - b;
    }
    const double n = double(state.iterations()) * double(state.range(0));
    const double stepUs = std::chrono::duration<double, std::micro>(stepping).count() / n;
    const double ipUs = std::chrono::duration<double, std::micro>(interpreting).count() / n;
    state.counters["step_us"] = stepUs;
    state.counters["interp_us"] = ipUs;
    state.counters["own_work_%"] = ipUs > 0 ? 100.0 * (stepUs - ipUs) / ipUs : 0.0;
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel("CAM-steps and parse-and-run");
}

} // namespace

BENCHMARK(BM_SimulatorSteps)->Arg(4)->Arg(16)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterpreterSameTexts)->Arg(4)->Arg(16)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimulatorOwnWork)->Arg(4)->Arg(16)->Arg(40)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vemo::runExitSequence();
    return 0;
}
