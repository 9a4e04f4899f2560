// The C template library: parsing the shipped text (done once, at first use) and preparing every one
// of its functions for one generation, on one chip with every switch on and every CAM function used.
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/MessageHook.h"
#include "mcucode/McuApi.h"
#include "mcucode/McuApiTypes.h"
#include "mcucode/McuFileCode.h"
#include "mcucode/McuNameChecker.h"
#include "platform/Folders.h"
#include "statedriven/McuFileCodeOptions.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <clocale>

static void BM_ParseShippedLibrary(benchmark::State& state)
{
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
    chip* c = new chip(0, 10, 10);
    Singleton<ChipManager>::Instance()->AddChip(c);
    McuFileCodeOptions& options = *Singleton<McuFileCodeOptions>::Instance();
    options.SetReconfigSettings(c, true, 64, 32);
    options.SetClocksOn(c, true);
    options.SetCrc16Mode(1);
    McuApi& api = *Singleton<McuApi>::Instance();
    McuNameChecker& names = *Singleton<McuNameChecker>::Instance();
    Singleton<McuFileCode>::Instance()->Rebuild();
    size_t lines = 0;
    for (auto _ : state) {
        names.Reset();
        Singleton<McuApiDataTypes>::Instance()->ClearUsed();
        Singleton<McuApiEnumerations>::Instance()->ClearUsed();
        Singleton<McuApiDependencyManager>::Instance()->Reset();
        api.ClearUsed();
        for (const auto& g : api.GetGroups())
            for (const auto& call : g->GetCalls())
                api.MarkUsed(call->GetName());
        Singleton<McuApiDataTypes>::Instance()->RegisterNames();
        Singleton<McuApiEnumerations>::Instance()->RegisterNames();
        api.RegisterApiDataNames();
        for (const auto& g : api.GetGroups())
            g->RegisterApiCallNames();
        api.PrepareOutput();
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

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    vemo::setFolderOverride(vemo::FolderKind::Data, std::string(VEMO_DATA_DIR) + "/VMdata");
    vemo::setMessageHook([](vemo::MessageKind, const std::string&, const std::string&) {});
    VMMsgBox::SetAutoAnswer([](VMMsgBox&) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    vemo::SingletonRegistry::destroyAll();
    return 0;
}
