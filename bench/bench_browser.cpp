// The C-code browser: showing the "Chip Name" scheme of 4 chips with 40 programmable CAMs each, of 8
// types of 3 sets of 5 functions; and laying out again, after a display change, a function list of 200
// functions (40 sets of 5), as a CAM type's merged list shows them.
#include "app/VEMOViewModel.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "cam/McuProgrammable.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "foundation/GlobalObjects.h"
#include "foundation/GrafUtil.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/KeywordTable.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/cStdioFileArray.h"
#include "foundation/core/ip_parse.h"
#include "mcucode/McuCode.h"
#include "mcucode/McuFunctionBank.h"
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "statedriven/McuDisplayManager.h"
#include "statedriven/ui/McuCodeView.h"
#include "statedriven/ui/McuModuleTree.h"
#include "statedriven/ui/McuTreeScheme.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Makes a code section with one group, "Main", whose sets list functions by name, followed by the
// definitions of those functions. Both parts build the names by the same rule, F, set, underscore,
// index, and have to stay in step. With 3 sets of 5, Set1 lists F1_0 to F1_4 and 15 definitions
// follow.
std::string codeText(int sets, int perSet)
{
    std::string text = "CCODE:\nCODEGROUP: Main\n";
    for (int s = 0; s < sets; ++s) {
        text += "FUNCTIONSET: Set" + std::to_string(s) + "\n";
        for (int f = 0; f < perSet; ++f)
            text += "F" + std::to_string(s) + "_" + std::to_string(f) + " ";
        text += "\nENDFUNCTIONSET:\n";
    }
    text += "ENDCODEGROUP:\nFUNCTIONS:\n";
    for (int s = 0; s < sets; ++s)
        for (int f = 0; f < perSet; ++f)
            text += "FUNCTION: F" + std::to_string(s) + "_" + std::to_string(f) +
                    "(DataType::Byte value, EnumType::Mode mode) : DataType::Byte\n"
                    "DESCRIPTION:\nSets the value of the stage and answers the previous one, so that a "
                    "caller can "
                    "restore it later.\nENDDESCRIPTION:\nBODY:\n  return value;\nENDBODY:\nENDFUNCTION:\n";
    text += "ENDFUNCTIONS:\nENDCCODE:\n";
    return text;
}

// Root of the temporary folders, without a closing slash; main fills it before a benchmark runs.
std::string gDir;
// Points at the view model in main's inner scope and is not an owner; null outside that scope.
VEMOViewModel* gView = nullptr;

// A file that does not open gives an empty text.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Eight CAM types with three sets of five functions each, from the shipped gain stage.
std::vector<std::string> writeTypes()
{
    // Lies below the folder that main sets as the Libraries folder.
    const std::string lib = gDir + "/Libraries/KPx10 Standard/";
    std::filesystem::create_directories(lib);
    const std::string gain = readFile(std::string(VEMO_DATA_DIR) + "/Libraries/KPx10 Standard/GainInv.cam");
    std::vector<std::string> paths;
    for (int t = 0; t < 8; ++t) {
        std::string cam = gain;
        // Goes in front of the last ENDMODULE:, so the code section stays inside the module. The
        // gain stage has to contain this marker and the id below, as insert and replace throw for
        // a position that was not found.
        cam.insert(cam.rfind("ENDMODULE:"), codeText(3, 5) + "\n");
        const std::string id = "MODULE_ID: GainInv";
        // Separate ids, Type0 to Type7, make eight types out of one definition.
        cam.replace(cam.find(id), id.size(), "MODULE_ID: Type" + std::to_string(t));
        paths.push_back(lib + "Type" + std::to_string(t) + ".cam");
        // The unnamed stream closes at the end of this statement, so the file is complete before a
        // CAM reads it.
        std::ofstream(paths.back(), std::ios::binary) << cam;
    }
    return paths;
}

} // namespace

static void BM_ShowChipNameScheme(benchmark::State& state)
{
    const std::vector<std::string> types = writeTypes();
    for (int c = 0; c < 4; ++c) {
        // The chips stand side by side, at 10, 610, 1210 and 1810.
        chip* on = gView->CreateChip(0, 10 + c * 600, 10);
        on->SetChipName("Chip" + std::to_string(c));
    }
    gView->DrawWorkspace();
    const std::vector<chip*> chips = Singleton<ChipManager>::Instance()->GetChips();
    for (size_t c = 0; c < chips.size(); ++c) {
        const RECT d = chips[c]->GetDeviceRect();
        // The chip's rectangle comes in device units, while CAMs are placed in logical ones.
        const DRect r = gView->grafUtil->DeviceToLogicalRect(d.left, d.top, d.right, d.bottom, true);
        for (int i = 0; i < 40; ++i) {
            auto* cam = new CAMg("cam");
            // A result other than 0 is a failed read. The CAM is still held by this function alone
            // then, so it is deleted here; once added to the CAMManager it goes with
            // DeleteAllCAMs.
            if (cam->readloadDatafromFile(types[size_t(i % 8)]) != 0) {
                state.SkipWithError("a CAM type does not read");
                delete cam;
                return;
            }
            cam->SetUserVisibleInstanceName("C" + std::to_string(c) + "_" + std::to_string(i));
            cam->SetGrafUtil(gView->grafUtil);
            // Spreads the 40 CAMs over eight columns and five rows, starting a fifth of the way
            // into the chip. For i = 13 that is column 5 and row 1, at 0.575 of the width and 0.32
            // of the height. The column is also the type number, so a type has five CAMs on each
            // chip.
            const double x = r.left + (r.right - r.left) * (0.2 + 0.6 * (i % 8) / 8.0);
            const double y = r.top + (r.bottom - r.top) * (0.2 + 0.6 * (i / 8) / 5.0);
            cam->MoveTo(DPoint(int(x), int(y)));
            Singleton<CAMManager>::Instance()->AddCAM(cam);
            cam->SetOwner(chips[c]);
            // The name has to match the CODEGROUP line written by codeText.
            cam->GetMcuCode().SetCurrentGroup("Main");
        }
    }
    McuDisplayManager& display = *Singleton<McuDisplayManager>::Instance();
    display.SetDefaults();
    QWidget host;
    host.resize(700, 470);
    McuModuleTree tree(&host);
    tree.setGeometry(10, 10, 240, 440);
    tree.SetUp(&host, QRect(260, 10, 430, 440));
    auto* scheme = new McuTreeScheme("Chip Name");
    // Below each chip the scheme shows the CAMs twice: first as one list, then grouped by type.
    // The nodes made with true account for the header lines in the count below; the inner instance
    // node, made with false, adds none.
    auto* root = new McuChipNode(true);
    root->AddChild(new McuInstanceNode(true));
    auto* byType = new McuTypeNode(true);
    byType->AddChild(new McuInstanceNode(false));
    root->AddChild(byType);
    scheme->AddRoot(root);
    tree.AddScheme(scheme);
    host.show();
    for (auto _ : state)
        tree.ShowScheme("Chip Name");
    // 1 header, 4 chips, each with 2 headers, 40 CAMs, 8 types holding 40 CAMs.
    const std::string dump = tree.Dump();
    // The dump has one line per item: 1 + 4 * 91 = 365. A tree that shows less would make the
    // timing meaningless, so another count is an error.
    const long lines = std::count(dump.begin(), dump.end(), '\n');
    if (lines != 1 + 4 * (1 + 2 + 40 + 8 + 40))
        state.SkipWithError(("unexpected tree of " + std::to_string(lines) + " items").c_str());
    tree.ShowScheme("");
    // The benchmark library may call this function again with more passes. Chips left over would
    // then join the new ones in GetChips and spoil the count.
    gView->NewDesign();
    Singleton<CAMManager>::Instance()->DeleteAllCAMs();
    Singleton<ChipManager>::Instance()->DeleteAllChips();
}
BENCHMARK(BM_ShowChipNameScheme)->Unit(benchmark::kMillisecond);

static void BM_RelayoutTypeListOf200Functions(benchmark::State& state)
{
    McuProgrammable program;
    cStdioFileArray reader;
    reader.LoadFromStringArray("bench.cam", std::vector<std::string>{codeText(40, 5)}, 1, 2);
    std::string line;
    // Takes the opening line off the reader; Parse carries on from there.
    reader.ReadNextLine(line);
    ip_parse parser(KeywordTable, " \t");
    if (!program.Parse(reader, parser)) {
        state.SkipWithError("code text does not parse");
        return;
    }
    McuFunctionBank& bank = *Singleton<McuFunctionBank>::Instance();
    // The type's name is set first, then the functions are added to the bank.
    bank.SetCurrentCam("Bench_Type");
    bank.AddCamFunctions(program);
    McuCode code;
    // Build comes before the group is chosen, since the groups come from the parsed program.
    code.Build(program);
    code.SetCurrentGroup("Main");
    McuDisplayManager& display = *Singleton<McuDisplayManager>::Instance();
    display.SetScheme(1, false);
    QWidget host;
    host.resize(700, 470);
    auto* view = new McuCodeView(&host);
    view->setGeometry(260, 10, 430, 440);
    view->OnInitialUpdate();
    // Forty function sets of five functions each.
    for (int i = 0; i < code.GetFunctionSetCount(); ++i)
        view->AddVariable(code.GetFunctionSet(i));
    view->Sort(true);
    host.show();
    bool description = true;
    for (auto _ : state) {
        // Flips on each pass, so no pass repeats the layout it already has: the first hides the
        // descriptions, the second shows them. The result is the mean of both directions.
        description = !description;
        display.ShowDescription = description;
        display.NotifyObservers();
        // Reading the height of the last entry keeps the layout's result in use.
        benchmark::DoNotOptimize(view->GetVariables().back()->height());
    }
    // The view goes before the bank is emptied, and ahead of its parent, which would otherwise
    // delete it at the end of the function.
    delete view;
    // The bank is shared by the whole process; a repeated run has to start with it empty.
    bank.RemoveAll();
}
BENCHMARK(BM_RelayoutTypeListOf200Functions)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QTemporaryDir dir;
    gDir = dir.path().toStdString();
    // Private folders and settings; the program folder is the build's.
    vemo::ScopedProgramFolder program(VEMO_BIN_DIR);
    vemo::setFolderOverride(vemo::FolderKind::Circuits, gDir + "/Circuits");
    vemo::setFolderOverride(vemo::FolderKind::Libraries, gDir + "/Libraries");
    vemo::setFolderOverride(vemo::FolderKind::Log, gDir + "/Log");
    vemo::setFolderOverride(vemo::FolderKind::Recovery, gDir + "/Recovery");
    vemo::setFolderOverride(vemo::FolderKind::Data, std::string(VEMO_DATA_DIR) + "/VMdata");
    vemo::setRegistryFile(gDir + "/registry.conf");
    // Messages and message boxes are answered in code, as an offscreen run has nobody to close
    // them.
    vemo::setMessageHook([](vemo::MessageKind, const std::string&, const std::string&) {});
    VMMsgBox::SetAutoAnswer([](VMMsgBox&) {});
    FixedGrafWindow window{QSize(4000, 1500)};
    FixedScrollView scroll;
    GrafUtil grafUtil(&window, &scroll);
    {
        // The inner scope destroys the view model before the overrides are cleared and the exit
        // sequence runs, while the window, scroll view and GrafUtil it points to still exist.
        VEMOViewModel view;
        view.grafUtil = &grafUtil;
        view.hasWindow = true;
        view.Install();
        gView = &view;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        view.NewDesign();
        gView = nullptr;
    }
    vemo::setRegistryFile("");
    // Cleared while the temporary folder still exists; QTemporaryDir removes it when main returns.
    vemo::clearFolderOverrides();
    vemo::runExitSequence();
    return 0;
}
