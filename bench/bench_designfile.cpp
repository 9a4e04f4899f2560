// Saving and loading a design of 4 chips and 40 CAMs of about 300 definition lines each.
#include "app/DesignFile.h"
#include "app/Singleton.h"
#include "app/VEMOViewModel.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/MessageHook.h"
#include "platform/Folders.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <clocale>
#include <fstream>
#include <sstream>

namespace {

std::string gDir;

// The standard fixture with extra note lines, about 300 lines in all.
std::string makeDefinition()
{
    std::ifstream in(std::string(VEMO_FIXTURES_DIR) + "/cam/standard.cam", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    std::string extra;
    for (int i = 0; i < 130; ++i)
        extra += "Note line " + std::to_string(i) + " of the bench definition.\n";
    size_t at = text.find("ENDNOTETEXT:");
    text.insert(at, extra);
    std::string path = gDir + "/bench.cam";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

void buildDesign(VEMOViewModel& view)
{
    view.ClearWorkspace();
    std::string def = makeDefinition();
    for (int c = 0; c < 4; ++c)
        view.CreateChip(c % 4, 200.0 * c, 0);
    for (int i = 0; i < 40; ++i) {
        CAMg* cam = new CAMg("cam", nullptr);
        cam->readloadDatafromFile(def);
        cam->SetUserVisibleInstanceName("Gain_" + std::to_string(i + 1));
        cam->MoveTo(DPoint(10.0 + 20 * (i % 10), 10.0 + 20 * (i / 10)));
        Singleton<CAMManager>::Instance()->AddCAM(cam);
    }
}

void BM_SaveDesign(benchmark::State& state)
{
    VEMOViewModel view;
    buildDesign(view);
    std::string path = gDir + "/bench.vmo";
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildAndWriteCircuitFile(path, view));
    view.ClearWorkspace();
}
BENCHMARK(BM_SaveDesign)->Unit(benchmark::kMillisecond);

void BM_LoadDesign(benchmark::State& state)
{
    VEMOViewModel view;
    buildDesign(view);
    std::string path = gDir + "/bench.vmo";
    BuildAndWriteCircuitFile(path, view);
    for (auto _ : state) {
        state.PauseTiming();
        view.ClearWorkspace();
        state.ResumeTiming();
        std::string report = LoadCircuitFile(view, nullptr, path, view.wireList);
        if (!report.empty())
            state.SkipWithError(report.c_str());
    }
    view.ClearWorkspace();
}
BENCHMARK(BM_LoadDesign)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QTemporaryDir dir;
    gDir = dir.path().toStdString();
    vemo::ScopedProgramFolder program(gDir);
    vemo::setFolderOverride(vemo::FolderKind::Data, std::string(VEMO_DATA_DIR) + "/VMdata");
    vemo::setMessageHook([](vemo::MessageKind, const std::string&, const std::string&) {});
    // Boxes (the cells' equation reports) are answered at once: nothing may wait for a click.
    VMMsgBox::SetAutoAnswer([](VMMsgBox&) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
