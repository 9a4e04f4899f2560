// The C template library: parsing the shipped text (done once, at first use) and preparing every one
// of its functions for one generation, on one chip with every switch on and every CAM function used.
#include "app/CamPlacement.h"
#include "app/VEMOViewModel.h"
#include "cam/CAMg.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "foundation/GlobalObjects.h"
#include "foundation/GrafUtil.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/MessageHook.h"
#include "mcucode/McuApi.h"
#include "mcucode/McuApiFileMaker.h"
#include "mcucode/McuApiTypes.h"
#include "mcucode/McuFileCode.h"
#include "mcucode/McuFileCodeOptions.h"
#include "mcucode/McuModFileMaker.h"
#include "mcucode/McuNameChecker.h"
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "simulation/SimulationEquations.h"
#include "statedriven/McuFileWriter.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <clocale>
#include <memory>

// Times the C code generator with Google Benchmark, from parsing the library text up to whole
// generations for four chips with and without CAMs. The work passes through process-wide
// singletons that hold the chips, the options and the collected functions, so what one benchmark
// leaves there is seen by the next. The two that add their own chips therefore empty the collected
// code and delete the chips when they finish, while the CAM design is built once and kept. The
// program's own main sets up an offscreen Qt application, the folders and the message handling
// before any benchmark runs.
static void BM_ParseShippedLibrary(benchmark::State& state)
{
    // Loaded outside the loop, so that only the parsing is timed.
    std::string text;
    McuApi::LoadLibraryText(text);
    for (auto _ : state) {
        McuApi api(text, McuApi::LibraryFileName);
        benchmark::DoNotOptimize(api.GetGroups().size());
    }
}
BENCHMARK(BM_ParseShippedLibrary)->Unit(benchmark::kMillisecond);

static void BM_PrepareEveryFunction(benchmark::State& state)
{
    // The benchmark library may call this function several times while it looks for an iteration
    // count, so the chip added here is removed again by DeleteAllChips at the end.
    chip* c = new chip(0, 10, 10);
    Singleton<ChipManager>::Instance()->AddChip(c);
    McuFileCodeOptions& options = *Singleton<McuFileCodeOptions>::Instance();
    options.SetReconfigSettings(c, true, 64, 32);
    options.SetClocksOn(c, true);
    options.SetCrc16Mode(1);
    McuApi& api = *Singleton<McuApi>::Instance();
    McuNameChecker& names = *Singleton<McuNameChecker>::Instance();
    // Comes after the chip and its options are set, and once before the loop, so its cost is not
    // in the result.
    Singleton<McuFileCode>::Instance()->Rebuild();
    size_t lines = 0;
    for (auto _ : state) {
        // Used marks and registered names outlive an iteration. Without these resets the second
        // pass would start from the marks and names of the first and measure different work.
        names.Reset();
        Singleton<McuApiDataTypes>::Instance()->ClearUsed();
        Singleton<McuApiEnumerations>::Instance()->ClearUsed();
        Singleton<McuApiDependencyManager>::Instance()->Reset();
        api.ClearUsed();
        // Marks every call of every group as used, before any names are registered and before the
        // output is prepared.
        for (const auto& g : api.GetGroups())
            for (const auto& call : g->GetCalls())
                api.MarkUsed(call->GetName());
        Singleton<McuApiDataTypes>::Instance()->RegisterNames();
        Singleton<McuApiEnumerations>::Instance()->RegisterNames();
        api.RegisterApiDataNames();
        for (const auto& g : api.GetGroups())
            g->RegisterApiCallNames();
        api.PrepareOutput();
        // Restarted in each iteration, so the counter gives the lines of one preparation and not a
        // sum over all iterations.
        lines = 0;
        for (const auto& g : api.GetGroups())
            for (const auto& call : g->GetCalls())
                lines += call->GetBodyLines().size();
    }
    state.counters["lines"] = double(lines);
    Singleton<McuFileCode>::Instance()->Clear();
    Singleton<ChipManager>::Instance()->DeleteAllChips();
}
BENCHMARK(BM_PrepareEveryFunction)->Unit(benchmark::kMillisecond);

// A whole generation's texts for four KP410R06 chips with every switch on: the driver's steps (reset,
// collection, configuration data, names, components, preparation), then the four texts.
static void BM_GenerateFourChips(benchmark::State& state)
{
    // The call hands back the previous pause, which is put back at the end of this function.
    const int pause = chip::SetRoutingPause(0);
    McuFileCodeOptions& options = *Singleton<McuFileCodeOptions>::Instance();
    options.SetDefaults();
    options.SetCrc16Mode(1);
    for (int i = 0; i < 4; ++i) {
        // The second argument runs 10, 210, 410, 610, so the chips do not share a position.
        chip* c = new chip(0, 10 + 200 * i, 10);
        c->SetChipName("Chip" + std::to_string(i));
        Singleton<ChipManager>::Instance()->AddChip(c);
        options.SetReconfigSettings(c, true, 64, 32);
        options.SetClocksOn(c, true);
        options.SetPrimaryConfigOn(c, true);
    }
    size_t bytes = 0;
    for (auto _ : state) {
        McuFileWriter writer;
        writer.PrepareGeneration();
        McuApiFileMaker api(*Singleton<McuFileCode>::Instance());
        McuModFileMaker mod(*Singleton<McuFileCode>::Instance());
        api.MakeFiles("ApiCode", "ApiCode");
        // The third argument repeats the name given to the API files in the line above; the two
        // must stay the same.
        mod.MakeFiles("CAMCode", "CAMCode", "ApiCode");
        std::string h, c, mh, mc;
        api.GetText(h, c);
        mod.GetText(mh, mc);
        bytes = h.size() + c.size() + mh.size() + mc.size();
    }
    state.counters["bytes"] = double(bytes);
    // The collected code is emptied before the chips it was collected from are deleted.
    Singleton<McuFileCode>::Instance()->Clear();
    Singleton<ChipManager>::Instance()->DeleteAllChips();
    chip::SetRoutingPause(pause);
}
BENCHMARK(BM_GenerateFourChips)->Unit(benchmark::kMillisecond);

namespace {

// The design of BM_GenerateFourChipsWithCams, built once in a view over the shipped library: four KP410R06
// chips whose CABs hold library CAMs with C functions (two biquad forms, the bilinear section, a gain), every
// function of every CAM and input cell selected.
struct CamDesign
{
    // Members are destroyed in reverse order, so the view goes before the GrafUtil it points to,
    // that goes before the window and scroll view it was given, and the temporary folder goes
    // last.
    QTemporaryDir dir;
    vemo::ScopedProgramFolder folder{VEMO_BIN_DIR};
    FixedGrafWindow window{QSize(2000, 1500)};
    FixedScrollView scroll;
    std::unique_ptr<GrafUtil> grafUtil;
    std::unique_ptr<VEMOViewModel> view;
    // Empty when the whole design was built; otherwise the reason the constructor stopped early.
    std::string error;

    CamDesign()
    {
        const std::string root = dir.path().toStdString() + "/";
        // These folders and the registry file are redirected into the temporary folder before the
        // view is created, which keeps the run away from the user's own files.
        for (auto kind : {vemo::FolderKind::Log, vemo::FolderKind::Recovery, vemo::FolderKind::Circuits})
            vemo::setFolderOverride(kind, root);
        vemo::setFolderOverride(vemo::FolderKind::Libraries, std::string(VEMO_DATA_DIR "/Libraries"));
        vemo::setRegistryFile(root + "registry.conf");
        vemo::SetSimulationInterpreterFolder(VEMO_BIN_DIR);
        view = std::make_unique<VEMOViewModel>();
        view->ClearWorkspace();
        grafUtil = std::make_unique<GrafUtil>(&window, &scroll);
        // The view gets a plain pointer; ownership stays with the unique_ptr member.
        view->grafUtil = grafUtil.get();
        view->hasWindow = true;
        view->Install();
        chip::SetRoutingPause(0);
        McuFileCodeOptions& options = *Singleton<McuFileCodeOptions>::Instance();
        // Defaults come first, so that the settings made after them stand.
        options.SetDefaults();
        options.SetCrc16Mode(1);
        options.SetTruncateCount(8);
        const struct
        {
            const char* type;
            std::vector<std::pair<std::string, double>> pairs;
        } cams[] = {{"FILTERBIQUAD", {{"filt", 0}, {"Q", 5}}},
                    {"FILTERBIQUAD", {{"filt", 2}, {"Q", 0.8}}},
                    {"FILTERBILINEAR", {{"filt", 1}}},
                    {"GainInv", {{"G", 2}}}};
        for (int i = 0; i < 4; ++i) {
            chip* c = view->CreateChip(0, 5 + 100 * i, 10);
            c->SetChipName("Chip" + std::to_string(i));
            view->DrawWorkspace();
            // The bound matches the four table entries. For k = 2 the CAM is a FILTERBILINEAR
            // named C2, placed at 60, 50.
            for (int k = 0; k < 4; ++k) {
                std::string made;
                CAMg* cam = vemo::MakeCAM(c, grafUtil.get(), cams[k].type, "C" + std::to_string(k),
                                          20 + 20 * k, 50, {0, -1, -1, -1}, made);
                // A constructor has no return value, so a failure is left in the error text for
                // the benchmark to report, and the remaining chips are not built.
                if (!cam) {
                    error = "MakeCAM: " + made;
                    return;
                }
                vemo::ChangeCAM(cam, cams[k].pairs);
                view->DrawWorkspace();
            }
            options.SetReconfigSettings(c, true, 64, 32);
            options.SetClocksOn(c, true);
            options.SetPrimaryConfigOn(c, true);
        }
    }
};

CamDesign& camDesign()
{
    // Built at the first call, which comes after main has created the QApplication, and reused
    // when the benchmark function is called again.
    static CamDesign d;
    return d;
}

} // namespace

// A whole generation for that design, truncation 8: the driver's steps (reset ... preparation, with routing
// and configuration data), then the four texts.
static void BM_GenerateFourChipsWithCams(benchmark::State& state)
{
    // Fetched before the loop, so building the design is not timed. Nothing is cleared at the end,
    // because a later call needs the same chips.
    CamDesign& d = camDesign();
    if (!d.error.empty()) {
        state.SkipWithError(d.error.c_str());
        return;
    }
    size_t bytes = 0, uses = 0;
    for (auto _ : state) {
        McuFileWriter writer;
        writer.PrepareGeneration();
        McuApiFileMaker api(*Singleton<McuFileCode>::Instance());
        McuModFileMaker mod(*Singleton<McuFileCode>::Instance());
        api.MakeFiles("ApiCode", "ApiCode");
        mod.MakeFiles("CAMCode", "CAMCode", "ApiCode");
        std::string h, c, mh, mc;
        api.GetText(h, c);
        mod.GetText(mh, mc);
        bytes = h.size() + c.size() + mh.size() + mc.size();
        uses = 0;
        // Counts a function once for each module that uses it: one function shared by three
        // modules adds 3.
        for (McuFileFunction* f : Singleton<McuFileCode>::Instance()->GetFunctions())
            uses += f->GetModules().size();
    }
    state.counters["bytes"] = double(bytes);
    state.counters["function uses"] = double(uses);
    state.counters["problems"] = double(Singleton<McuFileCode>::Instance()->GetProblems().size());
}
BENCHMARK(BM_GenerateFourChipsWithCams)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Qt reads this variable when the application object is constructed, so it must be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // On Unix, QApplication takes the locale from the environment. Setting the numeric part back
    // afterwards keeps the point as decimal separator in C number formatting and parsing.
    std::setlocale(LC_NUMERIC, "C");
    vemo::setFolderOverride(vemo::FolderKind::Data, std::string(VEMO_DATA_DIR) + "/VMdata");
    // Nobody is there to read or answer during a run, so messages are dropped and message boxes go
    // to an empty handler.
    vemo::setMessageHook([](vemo::MessageKind, const std::string&, const std::string&) {});
    VMMsgBox::SetAutoAnswer([](VMMsgBox&) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Runs while the QApplication still exists, as that is destroyed only when main returns.
    vemo::runExitSequence();
    return 0;
}
