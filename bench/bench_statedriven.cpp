// State-driven generation: 16 devices of 8 circuits read from .qcf files, validated and prepared, and
// both writers' texts built in memory (no files written); chip circuits' routing timed apart.
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "config/ChipConfigData.h"
#include "foundation/GlobalObjects.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/StrFormat.h"
#include "mcucode/McuNameChecker.h"
#include "platform/Folders.h"
#include "statedriven/Circuit.h"
#include "statedriven/CircuitManager.h"
#include "statedriven/StateDrivenOptions.h"
#include "statedriven/StateDrivenWriter.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <clocale>
#include <fstream>

namespace {

// 128 .qcf files: each device's circuits share most bytes and differ in a few runs.
std::vector<std::string> writeFiles(const std::string& folder)
{
    // Both loops feed one flat list, so the paths come out device by device with eight circuits
    // each.
    std::vector<std::string> paths;
    for (int device = 0; device < 16; ++device)
        for (int k = 0; k < 8; ++k) {
            // Byte i starts as 7i plus the device number, cut to eight bits: byte 10 of device 3
            // is 73. The eight circuits of a device share this base.
            ConfigurationImage image{};
            for (size_t i = 0; i < image.size(); ++i)
                image[i] = uint8_t((i * 7 + device) & 0xFF);
            // Six runs of five bytes make the circuits differ: circuit 2 writes the value 3 to
            // bytes 126 to 130 in run 1. The last byte touched is 625, so the image must hold at
            // least 626.
            for (int run = 0; run < 6; ++run)
                for (int j = 0; j < 5; ++j)
                    image[size_t(run * 120 + k * 3 + j)] = uint8_t(k + run);
            ChipConfigData data(false);
            data.BuildFromImage(image, 0, device + 1);
            const std::string path = folder + vemo::strFormat("/d%02d_c%d.qcf", device, k);
            // The unnamed stream closes at the end of the statement, so the file is complete
            // before its path is handed on.
            std::ofstream(path) << data.FormatQcfText(false, 5, 1);
            paths.push_back(path);
        }
    return paths;
}

} // namespace

static void BM_ValidateAndBuildBothTexts(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::vector<std::string> paths = writeFiles(dir.path().toStdString());
    CircuitManager& manager = *Singleton<CircuitManager>::Instance();
    Singleton<StateDrivenOptions>::Instance()->SetUseCircuitDirectory(false);
    Singleton<StateDrivenOptions>::Instance()->SetSpecifyDirectory(dir.path().toStdString() + "/");
    size_t bytes = 0;
    for (auto _ : state) {
        // Without this each pass would add another 128 circuits to those of the pass before.
        manager.RemoveAll();
        for (const std::string& p : paths) {
            auto* c = new QcfCircuit;
            c->SetIdentifier(p);
            manager.AddCircuit(c);
        }
        manager.ValidateCircuits();
        StateDrivenCCodeWriter c;
        c.BuildFiles();
        // The checker is a singleton, so whatever the first writer left in it would otherwise
        // carry over to the second.
        Singleton<McuNameChecker>::Instance()->Reset();
        StateDrivenRawDataWriter raw;
        raw.WriteFiles();
        // Assigned, not added up, so the counter shows the bytes of the last pass alone.
        bytes = c.GetHeaderText().size() + c.GetSourceText().size();
        for (const auto& [path, text] : raw.GetFiles())
            bytes += text.size();
    }
    state.counters["circuits"] = double(manager.GetAllCircuits().size());
    state.counters["bytes"] = double(bytes);
    manager.RemoveAll();
}
BENCHMARK(BM_ValidateAndBuildBothTexts)->Unit(benchmark::kMillisecond);

static void BM_LoadChipCircuits(benchmark::State& state)
{
    // The routing itself, without the pause the progress display takes per subnet.
    const int pause = chip::SetRoutingPause(0);
    std::vector<chip*> chips;
    for (int i = 0; i < 4; ++i) {
        chip* c = new chip(i % 2 ? 2 : 0, 10 + 300 * i, 10);
        Singleton<ChipManager>::Instance()->AddChip(c);
        chips.push_back(c);
    }
    for (auto _ : state)
        for (chip* c : chips) {
            ChipCircuit circuit;
            benchmark::DoNotOptimize(circuit.LoadFromChip(c));
        }
    Singleton<ChipManager>::Instance()->DeleteAllChips();
    // The pause outlives this function, so the earlier value goes back for whatever runs next.
    chip::SetRoutingPause(pause);
}
BENCHMARK(BM_LoadChipCircuits)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is built, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // On Unix QApplication takes the locale from the environment; setting this part back
    // afterwards keeps the point as the decimal sign.
    std::setlocale(LC_NUMERIC, "C");
    vemo::setFolderOverride(vemo::FolderKind::Data, std::string(VEMO_DATA_DIR) + "/VMdata");
    vemo::setMessageHook([](vemo::MessageKind, const std::string&, const std::string&) {});
    VMMsgBox::SetAutoAnswer([](VMMsgBox&) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Runs while app is still alive, as it is destroyed only when main returns.
    vemo::runExitSequence();
    return 0;
}
