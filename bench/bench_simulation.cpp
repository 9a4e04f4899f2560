// Interpreted simulation steps: CAM-steps per second for 4, 16 and 40 gain CAMs through
// CAMg::runSimulationEquations, beside the interpreter's own parse-and-run of the same step texts.
// The difference is the simulator's own work per CAM-step (building the text, storing the answer).
#include <benchmark/benchmark.h>

#include "cam/CAMg.h"
#include "cam/Contact.h"
#include "foundation/VMMsgBox.h"
#include "platform/Folders.h"
#include "simulation/Interpret.h"
#include "simulation/SimulationEquations.h"
#include "simulation/ui/DebugDialogs.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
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
    // The program text of the next step, as the step display shows it.
    std::string captureStepText(double t)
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
        const std::string marker = "Input equations:\n\n";
        const size_t from = shown.find(marker);
        const size_t to = shown.rfind("\n\n--------------------------\n");
        return from == std::string::npos ? "" : shown.substr(from + marker.size(), to - from - marker.size());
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

void BM_InterpreterSameTexts(benchmark::State& state)
{
    Setup s(int(state.range(0)));
    std::vector<std::string> texts;
    for (auto& c : s.cams)
        texts.push_back(c->captureStepText(5e-7));
    Interpret& ip = vemo::SimulationInterpreter();
    for (auto _ : state)
        for (const std::string& text : texts)
            benchmark::DoNotOptimize(ip.Execute(text));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel("parse-and-run");
}

} // namespace

BENCHMARK(BM_SimulatorSteps)->Arg(4)->Arg(16)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterpreterSameTexts)->Arg(4)->Arg(16)->Arg(40)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
