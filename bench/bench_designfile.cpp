// Saving, loading and routing a design of 4 chips with their input/output cells, 40 CAMs of about 300
// definition lines each placed in the chips (ten a chip), and 100 nets with their routed wires, all
// built by the program's own operations.
//
// Each net is one output contact driving one or more inputs. The bench's CAM has the inputs in1..in3
// and the outputs out1, out2: with one output a CAM, 40 CAMs and the cells drive at most 72 nets.
// On each chip, with its CAMs G0..G9 (indexes taken modulo 10):
//   InputCellK/Out -> G(K-1)/in1                                                    4 nets
//   Gi/out1 -> G(i+1)/in2, also G(i+4)/in1 for i = 0..5, OutputCell1/In for i = 9  10 nets
//   Gi/out2 -> G(i+2)/in3, also OutputCell2/In for i = 4                           10 nets
// Between the chips, outside them: OutputCell1/Out_pos of chip k -> InputCell1/In_pos of chip k+1
// (the last to the first)                                                          4 nets
// 4 x 24 + 4 = 100 nets, 164 wires, 32 wire nodes.
#include "app/DesignFile.h"
#include "app/VEMOViewModel.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "cam/Contact.h"
#include "cam/Netlist.h"
#include "cam/io_cells.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "config/Router.h"
#include "foundation/GlobalObjects.h"
#include "foundation/GrafUtil.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/StrFormat.h"
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "wiring/CompoundWire.h"
#include "wiring/WireMeshManager.h"

#include "StoredPieces.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTextEdit>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

constexpr int kChips = 4;
constexpr int kCamsPerChip = 10;

std::string gDir;
VEMOViewModel* gView = nullptr;
std::vector<std::string> gNotes; // the messages and boxes shown

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what);
}

// A single-block netlist that needs one capacitor and one clock, so that ten CAMs fit a chip of four blocks;
// three inputs and two outputs give the nets enough ends.
const char* const kCircuit = "CIRCUIT:\n"
                             "NETLIST: \"main\"\n"
                             "CLOCKA:\n"
                             "INPUT: in1 1 0 left 0 10\n"
                             "INPUT: in2 1 0 left 0 20\n"
                             "INPUT: in3 1 0 left 0 30\n"
                             "OUTPUT: out1 0 1 right 50 10\n"
                             "OUTPUT: out2 0 1 right 50 20\n"
                             "SUBNET:\n"
                             "SUBNETINPUT: in1\n"
                             "SUBNETINPUT: in2\n"
                             "SUBNETINPUT: in3\n"
                             "clockA cap C1 n1 n2\n"
                             "SUBNETOUTPUT: out1\n"
                             "SUBNETOUTPUT: out2\n"
                             "ENDSUBNET:\n"
                             "ENDNETLIST:\n"
                             "NETLIST: \"lowpower\"\n"
                             "CLOCKA:\n"
                             "INPUT: in1 1 0 left 0 10\n"
                             "OUTPUT: out1 0 1 right 50 10\n"
                             "SUBNET:\n"
                             "SUBNETINPUT: in1\n"
                             "opamp clockA n1\n"
                             "SUBNETOUTPUT: out1\n"
                             "ENDSUBNET:\n"
                             "ENDNETLIST:\n"
                             "ENDCIRCUIT:\n";

// The standard fixture with the bench's circuit and extra note lines, about 300 lines in all.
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
    if (at == std::string::npos)
        fail("the fixture standard.cam has no note text");
    text.insert(at, extra);
    size_t from = text.find("\nCIRCUIT:\n");
    size_t to = text.find("ENDCIRCUIT:\n");
    if (from == std::string::npos || to == std::string::npos || to < from)
        fail("the fixture standard.cam has no circuit");
    text.replace(from + 1, to + 12 - (from + 1), kCircuit);
    std::string path = gDir + "/bench.cam";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

Contact* contact(CAMg* cam, const std::string& name)
{
    Contact* c = cam->FindContactByName(name);
    if (!c)
        fail(cam->GetInstanceName() + " has no contact " + name);
    return c;
}

io_cells* cell(chip* on, const std::string& name)
{
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    for (auto it = cams.Begin(); it != cams.End(); ++it)
        if ((*it)->GetObjectType() == DRAWABLE_IOCELLS && (*it)->GetOwner() == on &&
            (*it)->GetInstanceName() == name)
            return static_cast<io_cells*>(*it);
    fail(on->GetChipName() + " has no cell " + name);
}

// The cell's contact towards the chip's inside: "Out" of an input cell, "In" of an output cell.
Contact* inner(chip* on, const std::string& name)
{
    io_cells* c = cell(on, name);
    return contact(c, c->GetCellType() == io_cells::kInputCell ? "Out" : "In");
}

CAMg* addCam(VEMOViewModel& view, const std::string& def, const std::string& name, chip* on, double x,
             double y)
{
    auto* cam = new CAMg("cam");
    if (cam->readloadDatafromFile(def) != 0) {
        std::string error = cam->GetErrorText();
        delete cam;
        fail("cannot read " + def + ": " + error);
    }
    cam->SetUserVisibleInstanceName(name);
    cam->SetGrafUtil(view.grafUtil);
    cam->MoveTo(DPoint(x, y));
    Singleton<CAMManager>::Instance()->AddCAM(cam);
    if (cam->myCurrentNetlistName.empty() && !cam->GetNetlists().empty())
        cam->myCurrentNetlistName = cam->GetNetlists().front()->GetName();
    cam->SetOwner(on);
    if (!cam->PlaceMeInChip(on) || cam->GetClaimedCabs().empty())
        fail(name + ": the chip " + on->GetChipName() + " cannot take it");
    cam->CreateContacts();
    return cam;
}

void connect(Contact* from, Contact* to)
{
    try {
        if (!Singleton<WireMeshManager>::Instance()->ConnectContacts(from, to))
            fail("cannot join " + from->GetName() + " and " + to->GetName());
    } catch (const std::string& e) {
        fail("cannot join " + from->GetName() + " and " + to->GetName() + ": " + e);
    }
}

// A net from a driver to its inputs, named.
void net(VEMOViewModel& view, const std::string& name, Contact* driver,
         std::initializer_list<Contact*> inputs)
{
    for (Contact* in : inputs) {
        view.DrawWorkspace();
        connect(driver, in);
    }
    WireMeshManager& meshes = *Singleton<WireMeshManager>::Instance();
    meshes.SetMeshName(meshes.FindMeshOfObject(driver->GetWireNode()), name);
}

int netCount()
{
    WireMeshManager& meshes = *Singleton<WireMeshManager>::Instance();
    int n = 0;
    for (int i = 0; i < meshes.GetMeshCount(); ++i)
        if (!meshes.GetMeshEntry(i)->free)
            ++n;
    return n;
}

// Every net by name with its contacts (the driver marked), sorted: ids change at a load, names do not.
std::vector<std::string> describeNets()
{
    WireMeshManager& meshes = *Singleton<WireMeshManager>::Instance();
    std::vector<std::string> nets;
    for (int i = 0; i < meshes.GetMeshCount(); ++i) {
        if (meshes.GetMeshEntry(i)->free)
            continue;
        std::vector<Contact*> contacts;
        meshes.CollectMeshContacts(i, contacts);
        std::vector<std::string> names;
        for (Contact* k : contacts)
            names.push_back((k->GetOwnerCAM() ? k->GetOwnerCAM()->GetInstanceName() : "?") + "/" +
                            k->GetName() + (k->IsOutput() ? "*" : ""));
        std::sort(names.begin(), names.end());
        std::string line = meshes.GetMeshName(i) + ":";
        for (const std::string& n : names)
            line += " " + n;
        line += vemo::strFormat(" (%zu wires, %zu nodes)", meshes.GetMeshWires(i).size(),
                                meshes.GetMeshNodes(i).size());
        nets.push_back(line);
    }
    std::sort(nets.begin(), nets.end());
    return nets;
}

std::string summary(const VEMOViewModel& view)
{
    return std::to_string(Singleton<ChipManager>::Instance()->GetChipCount()) + " chips, " +
           std::to_string(Singleton<CAMManager>::Instance()->GetCount()) + " CAMs and cells, " +
           std::to_string(netCount()) + " nets, " + std::to_string(view.wireList.size()) + " wires";
}

void buildDesign(VEMOViewModel& view, int chipCount = kChips)
{
    view.NewDesign();
    gNotes.clear();
    const std::string def = makeDefinition();
    std::vector<chip*> chips;
    double x = 0;
    for (int c = 0; c < chipCount; ++c) {
        chip* ch = view.CreateChip(c % 4, x, 0);
        ch->SetChipName("Chip" + std::to_string(c + 1));
        ch->SetLoadOrder(c + 1);
        view.DrawWorkspace(); // the cells take their places on the chip's edges
        // The origin is the chip's centre; the next chip stands 40 units to the right.
        x = ch->GetOrigin().x + ch->GetSize().x / 2 + 40;
        chips.push_back(ch);
    }
    for (int c = 0; c < chipCount; ++c) {
        chip* ch = chips[size_t(c)];
        const DPoint o = ch->GetOrigin(), s = ch->GetSize();
        std::vector<CAMg*> g;
        for (int i = 0; i < kCamsPerChip; ++i) {
            // Two columns of five between the cells on the chip's edges (a CAM takes about 3.5 by
            // 3.3 units, a chip 20 by 20).
            const double cx = o.x - s.x / 2 + 5.5 + (i / 5) * 5.0;
            const double cy = o.y - s.y / 2 + 0.5 + (i % 5) * 3.9;
            g.push_back(addCam(view, def, "Gain_" + std::to_string(c * kCamsPerChip + i + 1), ch, cx, cy));
        }
        const std::string p = vemo::strFormat("C%d_", c + 1);
        for (int k = 0; k < 4; ++k)
            net(view, p + "In" + std::to_string(k + 1), inner(ch, "InputCell" + std::to_string(k + 1)),
                {contact(g[size_t(k)], "in1")});
        for (int i = 0; i < kCamsPerChip; ++i) {
            Contact* out1 = contact(g[size_t(i)], "out1");
            Contact* next = contact(g[size_t((i + 1) % kCamsPerChip)], "in2");
            const std::string name = p + "A" + std::to_string(i);
            if (i == 9)
                net(view, name, out1, {next, inner(ch, "OutputCell1")});
            else if (i < 6)
                net(view, name, out1, {next, contact(g[size_t(i + 4)], "in1")});
            else
                net(view, name, out1, {next});
        }
        for (int i = 0; i < kCamsPerChip; ++i) {
            Contact* out2 = contact(g[size_t(i)], "out2");
            Contact* skip = contact(g[size_t((i + 2) % kCamsPerChip)], "in3");
            const std::string name = p + "B" + std::to_string(i);
            if (i == 4)
                net(view, name, out2, {skip, inner(ch, "OutputCell2")});
            else
                net(view, name, out2, {skip});
        }
    }
    for (int c = 0; c < chipCount; ++c)
        net(view, "Link" + std::to_string(c + 1), contact(cell(chips[size_t(c)], "OutputCell1"), "Out_pos"),
            {contact(cell(chips[size_t((c + 1) % chipCount)], "InputCell1"), "In_pos")});
    view.DrawWorkspace();
    if (netCount() != 25 * chipCount)
        fail("the design holds " + summary(view));
    if (!gNotes.empty())
        fail("the build showed " + gNotes.front());
}

bool ensureDesign(benchmark::State& state)
{
    try {
        buildDesign(*gView);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return false;
    }
    return true;
}

void BM_SaveDesign(benchmark::State& state)
{
    if (!ensureDesign(state))
        return;
    std::string path = gDir + "/bench.vmo";
    for (auto _ : state)
        if (!gView->SaveCircuit(path)) {
            state.SkipWithError("the save failed");
            break;
        }
    if (!gNotes.empty())
        state.SkipWithError(("the save showed " + gNotes.front()).c_str());
    std::error_code ec;
    state.counters["file_bytes"] = double(std::filesystem::file_size(path, ec));
    state.SetLabel(summary(*gView));
}
BENCHMARK(BM_SaveDesign)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The whole open of a design: clearing, the reader, the wires' finish and the first drawing.
void BM_OpenDesign(benchmark::State& state)
{
    if (!ensureDesign(state))
        return;
    const std::string before = summary(*gView);
    const std::vector<std::string> nets = describeNets();
    std::string path = gDir + "/bench.vmo";
    if (!gView->SaveCircuit(path)) {
        state.SkipWithError("the save failed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        gView->NewDesign();
        state.ResumeTiming();
        std::string report = gView->OpenDesign(path, false);
        if (!report.empty()) {
            state.SkipWithError(report.c_str());
            return;
        }
    }
    // The design came back whole and quietly.
    const std::string after = summary(*gView);
    if (!gNotes.empty())
        state.SkipWithError(("the load showed " + gNotes.front()).c_str());
    else if (after != before)
        state.SkipWithError(("loaded " + after + ", saved " + before).c_str());
    else if (describeNets() != nets)
        state.SkipWithError("the nets came back changed");
    state.SetLabel(after);
}
BENCHMARK(BM_OpenDesign)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The reader alone (LoadCircuitFile into an empty design).
void BM_ReadDesign(benchmark::State& state)
{
    if (!ensureDesign(state))
        return;
    std::string path = gDir + "/bench.vmo";
    if (!gView->SaveCircuit(path)) {
        state.SkipWithError("the save failed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        gView->NewDesign();
        state.ResumeTiming();
        std::string report = LoadCircuitFile(*gView, gView->grafUtil, path, gView->wireList);
        if (!report.empty()) {
            state.SkipWithError(report.c_str());
            break;
        }
    }
    state.SetLabel(summary(*gView));
}
BENCHMARK(BM_ReadDesign)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// chip::RouteCircuit of every chip of the design, without the pauses before each cell's list.
void BM_RouteCircuits(benchmark::State& state)
{
    if (!ensureDesign(state))
        return;
    const int pause = chip::SetRoutingPause(0);
    int failed = 0;
    for (auto _ : state)
        for (chip* c : Singleton<ChipManager>::Instance()->GetChips()) {
            c->RouteCircuit();
            failed += c->GetRouter() && c->GetRouter()->HasRoutingFailed();
        }
    chip::SetRoutingPause(pause);
    gNotes.clear();
    state.counters["failed_routings"] = failed;
    state.SetLabel(summary(*gView));
}
BENCHMARK(BM_RouteCircuits)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The lines of a design of many chips read back (its size names what the reader's limits must hold):
// the chips in a row, each with its cells, ten CAMs and 25 nets.
void BM_ReadDesignOfChips(benchmark::State& state)
{
    const int chipCount = int(state.range(0));
    try {
        buildDesign(*gView, chipCount);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    const std::string path = gDir + "/many.vmo";
    std::vector<std::string> written;
    if (!BuildAndWriteCircuitFile(path, *gView, &written)) {
        state.SkipWithError("the save failed");
        return;
    }
    std::vector<std::string> lines;
    for (auto _ : state) {
        lines.clear();
        std::string error;
        if (vemo::readDesignLines(path, lines, error) != 0) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    size_t bytes = 0, longest = 0;
    for (const std::string& l : lines) {
        bytes += l.size();
        longest = std::max(longest, l.size());
    }
    std::error_code ec;
    state.counters["file_bytes"] = double(std::filesystem::file_size(path, ec));
    state.counters["inflated_bytes"] = double(bytes);
    state.counters["lines"] = double(lines.size());
    state.counters["longest_line"] = double(longest);
    state.SetLabel(summary(*gView));
    gView->NewDesign();
}
// Small files that inflate past what a design holds, refused by the reader: one line of 250 MB, six
// million empty lines, 170 MB of short lines. The read stops at the limit each passes.
void BM_RefuseInflatedBomb(benchmark::State& state)
{
    const struct
    {
        const char* name;
        std::string piece;
        size_t count;
    } bombs[] = {{"one line of 250 MB", "x", size_t(250) << 20},
                 {"six million empty lines", "\n", 6000000},
                 {"170 MB of short lines", std::string(99, 'y') + "\n", (size_t(170) << 20) / 100}};
    const auto& bomb = bombs[state.range(0)];
    const std::string path = gDir + "/bomb.vmo";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << designtext::storedPieces(bomb.piece, bomb.count);
    std::error_code ec;
    state.counters["file_bytes"] = double(std::filesystem::file_size(path, ec));
    for (auto _ : state) {
        std::vector<std::string> lines;
        std::string error;
        if (vemo::readDesignLines(path, lines, error) != -2) {
            state.SkipWithError("the bomb was not refused");
            break;
        }
    }
    state.SetLabel(bomb.name);
}
BENCHMARK(BM_RefuseInflatedBomb)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

BENCHMARK(BM_ReadDesignOfChips)
    ->Arg(30)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QTemporaryDir dir;
    gDir = dir.path().toStdString();
    // Private folders and settings: the developer's own are never touched. The program folder is the
    // build's, where the interpreter component of the cells' equations lies.
    vemo::ScopedProgramFolder program(VEMO_BIN_DIR);
    vemo::setFolderOverride(vemo::FolderKind::Circuits, gDir + "/Circuits");
    vemo::setFolderOverride(vemo::FolderKind::Libraries, gDir + "/Libraries");
    vemo::setFolderOverride(vemo::FolderKind::Log, gDir + "/Log");
    vemo::setFolderOverride(vemo::FolderKind::Recovery, gDir + "/Recovery");
    vemo::setFolderOverride(vemo::FolderKind::Data, std::string(VEMO_DATA_DIR) + "/VMdata");
    vemo::setRegistryFile(gDir + "/registry.conf");
    // Messages and boxes are answered at once and kept: nothing may wait for a click, and a design that
    // is built or loaded with a message is not the design measured.
    vemo::setMessageHook([](vemo::MessageKind, const std::string& text, const std::string&) {
        gNotes.push_back("message: " + text);
    });
    VMMsgBox::SetAutoAnswer([](VMMsgBox& box) {
        gNotes.push_back("box: " + (box.RichEdit() ? box.RichEdit()->toPlainText().toStdString() : ""));
    });
    FixedGrafWindow window{QSize(4000, 1500)};
    FixedScrollView scroll;
    GrafUtil grafUtil(&window, &scroll);
    {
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
    vemo::clearFolderOverrides();
    vemo::runExitSequence();
    return 0;
}
