// Designs of 1, 10, 100, 300 and 800 chips, made with the program's own operations in an offscreen main
// window with the object model started, as the program starts it: each chip with its input/output
// cells, eight library GainInv stages (as many as its four blocks hold, a gain of its own on every
// chip), a chain of nine wires (the input cell into the first stage, each stage into the next, the last
// into the output cell) and a sine generator on its input pins.
// The steps a user takes on them are timed: make, save, open (the File > Open path, up to the first
// paint), paste of one chip, delete all (Select All, Delete), route (every chip), configuration data
// (the binary file of every chip), C code (the four files), 1 ms of simulation (headless; also in its
// parts: the run's set-up with its first two steps, the steps after them, the run's end) and close
// (File > New on the design opened again). The routing's pause between blocks (10 ms each) is left out.
//
// Each design runs in a process of its own (the program started again with --chips N), so that each
// has its own peak memory. The table gives, per step, the time of the 1-chip design and the time per
// chip of the larger ones; "300/10" is the time per chip at 300 over that at 10 (and so for every size
// past 10), which is at most 2 when the step grows no faster than linearly. The paste of one chip is
// given whole (its ratio is the time at n over that at 10: it should not grow with the design). Then
// the peak memory, and per chip the objects (ids) and the design text as the reader reads it.
//   bench_large_design [--sizes 1,10,100,300,800] [--repeat N] [--mixed]   (N runs of each size: the
//                                                  fastest; mixed: each chip of 3 to 5 library CAMs of
//                                                  different kinds instead of eight GainInv)
//   bench_large_design --open PATH [--simulate]   (the open of a design alone, in a new program: its
//                                                  time, the heap before and after it and the resident
//                                                  peak of the open; then 1 ms of it)
//   bench_large_design --chips N [--keep DIR] [--mixed] [--simulation-only]   (one design, its figures
//                                                  as "name<TAB>value" lines; what it wrote copied to
//                                                  DIR: the design as saved and saved again after the
//                                                  open, the configuration files and the C code; or
//                                                  only its make and its 1 ms of simulation)
//   bench_large_design --ceiling KIND [--most N]  (chips of one kind made as the editor makes them
//                                                  until it refuses the next, or N of them: cells (a chip
//                                                  with its input/output cells alone), gaininv (and one
//                                                  GainInv), bench (this benchmark's chip), comphyst
//                                                  (four CompHyst) or mixed (3 to 5 library CAMs of
//                                                  several kinds in a chain, tests/common/DesignKinds.h);
//                                                  the
//                                                  design saved, its recovery copy kept and written as a
//                                                  crash writes it, the saved design opened again; their
//                                                  figures as "name<TAB>value" lines)
//   bench_large_design --ceilings                (the table of the five kinds at their ceilings, and of
//                                                  800 chips of this benchmark's kind and 600 mixed ones)
//   bench_large_design --copy PATH               (the design opened, Select All and Copy by the
//                                                  view's commands, File > New, its chip deleted, Paste:
//                                                  the time of the copy and of the paste, the
//                                                  clipboard's bytes, and the design pasted against the
//                                                  one copied)
//   bench_large_design --connects 100,1000,4000   (per count of nets, the benchmark's chips placed
//                                                  without wires, then that many wires made by
//                                                  ConnectContacts, one net each: connects per second)
//   bench_large_design --stops PATH              (the design opened with the crash handler's recovery
//                                                  copy: the window's longest stop after a move of a
//                                                  CAM by the mouse, a parameter change and a new wire,
//                                                  each until its recovery copy is kept, and how long
//                                                  after the change that was; then the kept copy
//                                                  written as a crash writes it, against the design
//                                                  saved)
#include "BenchProgram.h"
#include "DesignKinds.h"

#include "app/CamPlacement.h"
#include "app/ClipboardFormat.h"
#include "app/ClipboardManager.h"
#include "app/CommandIds.h"
#include "app/ConfigOutputCommands.h"
#include "app/CrashHandler.h"
#include "app/DesignFile.h"
#include "app/MainFrame.h"
#include "app/SelectionManager.h"
#include "app/VEMODoc.h"
#include "app/VEMOView.h"
#include "app/VEMOViewModel.h"
#include "app/WireState.h"
#include "automation/ObjectModel.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "cam/Contact.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "config/Router.h"
#include "foundation/GlobalObjects.h"
#include "foundation/GrafUtil.h"
#include "foundation/Singleton.h"
#include "foundation/core/MessageHook.h"
#include "foundation/id_table.h"
#include "foundation/core/StrFormat.h"
#include "mcucode/McuFileCodeOptions.h"
#include "simulation/instruments/sProbe.h"
#include "simulation/simulator.h"
#include "statedriven/McuFileWriter.h"
#include "wiring/CompoundWire.h"
#include "wiring/WireMeshManager.h"
#include "wiring/WiringOperations.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kStages = 8;
constexpr int kColumns = 20;
constexpr double kChipPitchX = 110, kChipPitchY = 110;
constexpr unsigned kCmdSelectAll = 33120;

const char* const kPasteStep = "paste one chip";
const char* const kSteps[] = {"make",  "save",        "open",   kPasteStep,        "delete all",
                              "route", "config data", "C code", "1 ms simulation", "close"};
// The 1 ms of simulation in its parts: the run's set-up, its steps, its end.
const char* const kRunParts[] = {"simulation set-up", "simulation steps", "simulation end"};

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what);
}

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

Contact* contactOf(CAMg* cam, const char* name)
{
    Contact* c = cam ? cam->FindContactByName(name) : nullptr;
    if (!c)
        fail(std::string("no contact ") + name + (cam ? " on " + cam->GetInstanceName() : ""));
    return c;
}

// The chip and what it holds are drawn, as the view draws them: its cells take their places on its
// edges, its CAMs get their contacts.
void drawChip(chip* c)
{
    c->Draw();
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    for (auto it = cams.Begin(); it != cams.End(); ++it)
        if ((*it)->GetOwner() == c)
            (*it)->Draw();
}

// The library CAMs of a mixed chip, in the order its chain takes them: chip i holds 3 + i % 3 of them,
// from the (i % 7)-th on.
const char* const kMixedKinds[] = {"FILTERBIQUAD", "GainInv",   "FILTERBILINEAR", "RectifierGain",
                                   "GainInvHold",  "SampleHold", "CompHyst"};
constexpr int kMixedKindCount = int(sizeof kMixedKinds / sizeof kMixedKinds[0]);

// A chip with its cells and stages, drawn, without wires, and its chain's ends in the order they are wired.
struct PlacedChip
{
    chip* c = nullptr;
    std::vector<std::pair<Contact*, Contact*>> chain;
};

PlacedChip placeChip(BenchProgram& p, int index, bool mixed)
{
    VEMOViewModel& model = p.view->Model();
    chip* c = model.CreateChip(0, 5 + kChipPitchX * (index % kColumns), 10 + kChipPitchY * (index / kColumns));
    c->SetChipName(vemo::strFormat("C%02d", index));
    drawChip(c);
    std::vector<CAMg*> stages;
    const int count = mixed ? 3 + index % 3 : kStages;
    for (int k = 0; k < count; ++k) {
        const char* kind = mixed ? kMixedKinds[(index + k) % kMixedKindCount] : "GainInv";
        std::string error;
        CAMg* cam = vemo::MakeCAM(c, p.view->GetGrafUtil(), kind, vemo::strFormat("G%d_%d", index, k),
                                  mixed ? 12 + 19 * k : 10 + 11 * k, k % 2 ? 35 : 65, {0, -1, -1, -1}, error);
        if (!cam)
            fail(c->GetChipName() + ": " + kind + ": " + error);
        // A gain of its own on every chip.
        vemo::ChangeCAM(cam, {{"G", 1.0 + 0.25 * (index % 24)}});
        if (!cam->IsPlacedInChip())
            fail(cam->GetInstanceName() + ": the chip " + c->GetChipName() + " cannot take it");
        stages.push_back(cam);
    }
    drawChip(c);
    PlacedChip placed{c, {}};
    auto& chain = placed.chain;
    chain.emplace_back(contactOf(c->FindCAM("InputCell1"), "Out"), contactOf(stages[0], "In"));
    for (size_t k = 0; k + 1 < stages.size(); ++k)
        chain.emplace_back(contactOf(stages[k], "Out"), contactOf(stages[k + 1], "In"));
    chain.emplace_back(contactOf(stages.back(), "Out"), contactOf(c->FindCAM("OutputCell1"), "In"));
    return placed;
}

// The chip's input cell feeds the first stage, each stage the next and the last the output cell; the
// stages are eight GainInv, or in a mixed chip those of kMixedKinds. Kept out of line so that a profiler
// can count the make alone (callgrind --toggle-collect='*makeChip*').
[[gnu::noinline]] void makeChip(BenchProgram& p, int index, bool mixed)
{
    WireMeshManager& meshes = *Singleton<WireMeshManager>::Instance();
    const PlacedChip placed = placeChip(p, index, mixed);
    for (const auto& [from, to] : placed.chain)
        meshes.ConnectContacts(from, to);
    chip* c = placed.c;
    VEMOViewModel& model = p.view->Model();
    // A sine generator on the input pins.
    auto* g = new sProbe(p.view->GetGrafUtil());
    g->GetGenerator().SetType(sigGen::kSine);
    g->GetGenerator().frequency = 1000.0 + 10.0 * index;
    g->GetGenerator().amplitude = 0.25;
    if (!g->AttachToContact(contactOf(c->FindCAM("InputCell1"), "In_pos"))) {
        delete g;
        fail(c->GetChipName() + ": the generator does not attach");
    }
    model.AddSignalGenerator(g);
}

// The chips of a kind up to the editor's ceiling (or most of them), as "name<TAB>value" lines.
int ceilingOf(const std::string& kind, int most)
{
    BenchProgram p(true);
    chip::SetRoutingPause(0);
    VMMsgBox::SetAutoAnswer([](VMMsgBox& box) {
        for (int i = 0; i < 4; ++i)
            if (box.Button(i) && box.Button(i)->text() == "Yes")
                box.PressButton(VMMsgBox::kButtonIds[i]);
    });
    CMainFrame& frame = *p.frame;
    CVEMODoc& doc = frame.GetDocument();
    if (!CrashHandler::Instance().Install()) {
        std::fprintf(stderr, "the crash handler could not be installed\n");
        return 1;
    }
    VEMOViewModel& model = p.view->Model();
    model.ClearWorkspace();
    ChipManager& chips = *Singleton<ChipManager>::Instance();
    const int columns = 40;
    if (const char* limit = std::getenv("BENCH_ID_LIMIT"))
        id_table::Global()->SetIdLimit(std::atoi(limit));
    std::string refusal;
    try {
        auto start = Clock::now();
        // Each chip is a change the editor keeps a recovery copy of (the copy of the last one counts).
        for (int i = 0; most == 0 || i < most; ++i) {
            const std::vector<chip*> before = chips.GetChips();
            try {
                designkinds::makeChip(*p.view, kind, i, columns);
            } catch (const std::string& text) {
                refusal = text;
                // The chip the refusal left behind goes, with its wires: the design holds whole chips.
                for (chip* c : chips.GetChips())
                    if (std::find(before.begin(), before.end(), c) == before.end()) {
                        // Deleted as the user deletes it: selected, then the Delete command (its
                        // generator is made last: a refused one is gone already).
                        p.view->OnCommand(kCmdEditModeReset);
                        SelectionManager& selection = *Singleton<SelectionManager>::Instance();
                        selection.ClearSelection();
                        selection.AddToSelection(c);
                        p.view->OnCommand(ClipboardManager::kCmdDelete);
                    }
                break;
            }
            if (i % 50 == 49)
                QApplication::processEvents();
        }
        const double make = since(start);
        const int n = int(chips.GetChipCount());
        const int objects = id_table::Global()->GetLiveObjectCount();
        // What the design holds, as the open must bring it back (the ids of nets emptied by a deletion
        // are kept for the nets to come, so the objects are not compared).
        const auto holds = [&] {
            return vemo::strFormat("%d chips, %d CAMs and cells, %zu wires", int(chips.GetChipCount()),
                                   Singleton<CAMManager>::Instance()->GetCount(), model.wireList.size());
        };
        const std::string made = holds();
        // The copy of one change more, once the copies of the make are done, kept as the crash handler
        // keeps it.
        while (CrashHandler::Instance().RecoveryCopyPending())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        start = Clock::now();
        doc.SetModifiedFlag(true);
        while (CrashHandler::Instance().RecoveryCopyPending())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const double kept = since(start);
        if (!CrashHandler::WriteKeptRecoveryBytes())
            fail("no recovery copy was kept: " + CrashHandler::Instance().RecoveryRefusal());
        const std::string path = p.root + "Ceiling.vmo";
        start = Clock::now();
        if (!frame.SaveAs(doc, path))
            fail("the save failed");
        const double save = since(start);
        // The recovery copy holds what the save wrote, byte for byte.
        const auto bytesOf = [](const std::string& file) {
            QFile f(QString::fromStdString(file));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        if (bytesOf(GetRecoveryFolder() + "Recover.vmo") != bytesOf(path))
            fail("the recovery copy is not the design as saved");
        // The text as the reader reads it, counted as it is made.
        vemo::DesignTextCount count;
        BuildCircuitPieces(model, [&count](std::vector<std::string>& piece) {
            for (const std::string& l : piece)
                count.Add(l);
        });
        const size_t bytes = count.bytes, lines = count.Lines();
        start = Clock::now();
        if (!frame.OpenDocumentFile(doc, path))
            fail("the open failed: " + p.view->GetLastLoadReport());
        p.view->viewport()->repaint();
        QApplication::processEvents();
        const double open = since(start);
        if (holds() != made)
            fail("the open brought back " + holds() + " of " + made);
        while (CrashHandler::Instance().RecoveryCopyPending())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        std::printf("chips\t%d\nobjects\t%d\ntext bytes\t%zu\ntext lines\t%zu\nfile bytes\t%lld\n", n, objects, bytes,
                    lines, static_cast<long long>(QFileInfo(QString::fromStdString(path)).size()));
        std::printf("make\t%.6f\ncopy kept\t%.6f\nsave\t%.6f\nopen\t%.6f\n", make, kept, save, open);
        std::printf("refusal\t%s\n", refusal.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s chips: %s\n", kind.c_str(), e.what());
        return 1;
    }
    struct rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak\t%ld\n", usage.ru_maxrss);
    CrashHandler::Instance().DiscardRecoveryOnCleanExit();
    std::fflush(stdout);
    return 0;
}

// The configuration files go to the bench's folder without their dialogs.
class FileAnswers : public vemo::ConfigOutputUi
{
public:
    explicit FileAnswers(std::string folder) : myFolder(std::move(folder)) {}
    bool ChooseConfigFile(QWidget*, int&, const std::string& defaultName, std::string& path) override
    {
        path = myFolder + defaultName + ".bin";
        return true;
    }
    bool AskStartAddress(QWidget*, int, int& address) override
    {
        address = 0;
        return true;
    }

private:
    std::string myFolder;
};

// A headless run that notes when its steady steps begin (the run asks for Esc before every step; its
// first step is interpreted, its second binds the compiled ones) and when they end (the oscilloscope is
// shown after the last one).
class TimedRun : public SimulationView
{
public:
    bool PollStopRequest() override
    {
        if (++polls == 3)
            stepsBegan = Clock::now();
        return false;
    }
    void ShowScope() override { stepsEnded = Clock::now(); }
    int polls = 0;
    std::optional<Clock::time_point> stepsBegan, stepsEnded;
};

// The parts of a run: its set-up (up to the end of its second step), its other steps, and its end
// (after the last step).
struct RunParts
{
    double setUp = 0, steps = 0, end = 0;
};

// 1 ms of the design, headless. Kept out of line so that a profiler can count it alone
// (callgrind --toggle-collect='*simulateOneMillisecond*').
[[gnu::noinline]] RunParts simulateOneMillisecond(BenchProgram& p)
{
    VEMOViewModel& model = p.view->Model();
    TimedRun run;
    run.simulationStartTime = 0;
    run.simulationEndTime = 0.001;
    run.wires = model.wireList;
    run.probeList = model.probeList;
    run.generatorList = model.generatorList;
    simulator sim("sim", p.view->GetGrafUtil(), &run);
    const auto start = Clock::now();
    const std::string result = sim.runSimulator(run.wires);
    const auto done = Clock::now();
    if (!result.empty())
        fail("simulation: " + result);
    if (!run.stepsBegan || !run.stepsEnded)
        fail("simulation: no steps");
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    return {seconds(*run.stepsBegan - start), seconds(*run.stepsEnded - *run.stepsBegan),
            seconds(done - *run.stepsEnded)};
}

// The lines pasted at the window point: in the edit mode the pasted chip hangs on the mouse, and is
// moved there and dropped with a click, as the window's mouse events do it. Kept out of line so that a
// profiler can count the paste alone (callgrind --toggle-collect='*pasteAndDrop*').
[[gnu::noinline]] void pasteAndDrop(BenchProgram& p, const std::vector<std::string>& lines, POINT at)
{
    ClipboardManager& clipboard = *Singleton<ClipboardManager>::Instance();
    if (!clipboard.PasteLines(lines, at))
        fail("the paste failed");
    const auto mouse = [&p](QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons held) {
        QWidget* w = p.view->viewport();
        const QPointF point(x, y);
        QMouseEvent e(type, point, w->mapToGlobal(point), button, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    if (clipboard.IsPasting()) {
        mouse(QEvent::MouseMove, at.x - 30, at.y - 20, Qt::NoButton, Qt::NoButton);
        mouse(QEvent::MouseMove, at.x - 10, at.y - 5, Qt::NoButton, Qt::NoButton);
        mouse(QEvent::MouseMove, at.x, at.y, Qt::NoButton, Qt::NoButton);
        mouse(QEvent::MouseButtonPress, at.x, at.y, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at.x, at.y, Qt::LeftButton, Qt::NoButton);
    }
    QApplication::processEvents();
}

// One design of n chips (mixed: of mixed chips); each step's seconds on its own line, then the peak
// memory in kB. With simulationOnly the design is made and simulated, nothing else.
int runOne(int n, const std::string& keepAt, bool mixed, bool simulationOnly)
{
    BenchProgram p(true);
    // The object model follows the design, as in the program, which starts it before any design.
    vemo::automation::StartObjectModel();
    // The routing's pause between blocks (a fixed cost per block) is left out: the figures are the work.
    chip::SetRoutingPause(0);
    std::vector<std::string> messages;
    vemo::setMessageHook([&messages](vemo::MessageKind, const std::string& text, const std::string&) {
        messages.push_back(text);
    });
    // Every question is answered Yes (the delete asks it for each chip).
    VMMsgBox::SetAutoAnswer([](VMMsgBox& box) {
        for (int i = 0; i < 4; ++i)
            if (box.Button(i) && box.Button(i)->text() == "Yes")
                box.PressButton(VMMsgBox::kButtonIds[i]);
    });
    VEMOViewModel& model = p.view->Model();
    CMainFrame& frame = *p.frame;
    CVEMODoc& doc = frame.GetDocument();
    std::map<std::string, double> t;
    int objects = 0;
    size_t textLines = 0, textBytes = 0;
    const std::string path = p.root + "Large.vmo";
    try {
        // The new document's chip goes: the design is the bench's alone.
        model.ClearWorkspace();
        auto start = Clock::now();
        for (int i = 0; i < n; ++i)
            makeChip(p, i, mixed);
        QApplication::processEvents();
        t["make"] = since(start);
        if (simulationOnly) {
            start = Clock::now();
            const RunParts parts = simulateOneMillisecond(p);
            std::printf("make\t%.6f\n1 ms simulation\t%.6f\n", t["make"], since(start));
            std::printf("simulation set-up\t%.6f\nsimulation steps\t%.6f\nsimulation end\t%.6f\n", parts.setUp,
                        parts.steps, parts.end);
            std::fflush(stdout);
            return 0;
        }

        start = Clock::now();
        if (!frame.SaveAs(doc, path))
            fail("the save failed");
        t["save"] = since(start);
        // What the design holds: its objects (their ids) and its text as the reader reads it.
        objects = id_table::Global()->GetLiveObjectCount();
        {
            // Counted as the lines are made, so that the count holds none of them.
            vemo::DesignTextCount count;
            BuildCircuitPieces(model, [&count](std::vector<std::string>& piece) {
                for (const std::string& l : piece)
                    count.Add(l);
            });
            textLines = count.Lines();
            textBytes = count.bytes;
        }

        start = Clock::now();
        if (!frame.OpenDocumentFile(doc, path))
            fail("the open failed: " + p.view->GetLastLoadReport());
        p.view->viewport()->repaint();
        QApplication::processEvents();
        t["open"] = since(start);
        if (int(Singleton<ChipManager>::Instance()->GetChipCount()) != n)
            fail(vemo::strFormat("the open brought back %d of %d chips", Singleton<ChipManager>::Instance()->GetChipCount(), n));
        // The design opened, saved again, beside the first save.
        if (!keepAt.empty() && !BuildAndWriteCircuitFile(p.root + "Reopened.vmo", model))
            fail("the opened design was not saved");

        ChipManager& chips = *Singleton<ChipManager>::Instance();
        start = Clock::now();
        {
            // As the commands that route every chip do, the nets are walked through one index.
            ConnectionWalkScope walks;
            for (chip* c : chips.GetChips()) {
                c->RouteCircuit();
                if (!c->GetRouter() || c->GetRouter()->HasRoutingFailed())
                    fail(c->GetChipName() + " does not route");
            }
        }
        t["route"] = since(start);

        FileAnswers answers(p.root);
        vemo::ConfigOutputUi* previous = vemo::SetConfigOutputUi(&answers);
        start = Clock::now();
        vemo::WriteConfigurationFiles(vemo::MakeConfigCommandContext(*p.view), 6);
        t["config data"] = since(start);
        vemo::SetConfigOutputUi(previous);

        McuFileCodeOptions& options = *Singleton<McuFileCodeOptions>::Instance();
        McuFileSettings files = options.GetFileSettings();
        files.useCircuitDir = false;
        files.directory = p.root;
        options.SetFileSettings(files);
        start = Clock::now();
        McuFileWriter writer;
        writer.PrepareGeneration();
        if (!writer.GetProblems().empty())
            fail("C code: " + writer.GetProblems().front());
        if (!writer.WriteFiles())
            fail("the C code files were not written");
        t["C code"] = since(start);

        start = Clock::now();
        const RunParts parts = simulateOneMillisecond(p);
        t["1 ms simulation"] = since(start);
        t["simulation set-up"] = parts.setUp;
        t["simulation steps"] = parts.steps;
        t["simulation end"] = parts.end;

        // One chip with its cells, stages and wires, pasted beside the others.
        chip* first = chips.GetChips().front();
        std::vector<Drawable*> objects;
        CAMManager& cams = *Singleton<CAMManager>::Instance();
        for (auto it = cams.Begin(); it != cams.End(); ++it)
            if ((*it)->GetOwner() == first)
                objects.push_back(*it);
        for (CompoundWire* w : model.wireList)
            if (w->GetOwner() == first)
                objects.push_back(w);
        objects.push_back(first);
        std::vector<std::string> lines;
        ClipboardManager::BuildSelectionLines(objects, lines);
        // Dropped on the sheet beside the first chip (the others lie past the sheet's right edge),
        // scrolled into the window's middle.
        GrafUtil& g = *p.view->GetGrafUtil();
        const RECT r = first->GetDeviceRect();
        const DPoint centre = g.DeviceToLogical((r.left + r.right) / 2, (r.top + r.bottom) / 2, true);
        const DPoint free(centre.x + 1.5 * first->GetSize().x, centre.y);
        POINT at = g.LogicalToDevice(free, true);
        const POINT scroll = g.GetScrollPosition();
        p.view->ScrollWithoutModeHooks(POINT{scroll.x + at.x - p.view->viewport()->width() / 2,
                                             scroll.y + at.y - p.view->viewport()->height() / 2});
        QApplication::processEvents();
        at = g.LogicalToDevice(free, true);
        start = Clock::now();
        pasteAndDrop(p, lines, at);
        t[kPasteStep] = since(start);
        if (Singleton<ClipboardManager>::Instance()->IsPasting())
            fail("the pasted chip was not dropped: " + frame.statusBar()->currentMessage().toStdString());
        if (int(chips.GetChipCount()) != n + 1)
            fail("the paste did not add a chip");

        start = Clock::now();
        p.view->OnCommand(kCmdEditModeReset);
        p.view->OnCommand(kCmdSelectAll);
        p.view->OnCommand(ClipboardManager::kCmdDelete);
        p.view->viewport()->repaint();
        QApplication::processEvents();
        t["delete all"] = since(start);
        if (chips.GetChipCount() != 0)
            fail(vemo::strFormat("delete all left %d chips: ", chips.GetChipCount()) +
                 frame.statusBar()->currentMessage().toStdString());

        // The design opened again, then closed by File > New.
        if (!frame.OpenDocumentFile(doc, path))
            fail("the second open failed");
        QApplication::processEvents();
        start = Clock::now();
        if (!frame.FileNew(doc))
            fail("File New failed");
        QApplication::processEvents();
        t["close"] = since(start);
        // What the run wrote: the two saves, the configuration files and the C code.
        if (!keepAt.empty())
            for (const QFileInfo& f : QDir(QString::fromStdString(p.root)).entryInfoList(QDir::Files)) {
                const QString to = QString::fromStdString(keepAt) + "/" + f.fileName();
                QFile::remove(to);
                if (!QFile::copy(f.filePath(), to))
                    fail("cannot copy " + f.filePath().toStdString() + " to " + keepAt);
            }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%d chips: %s\n", n, e.what());
        for (const std::string& m : messages)
            std::fprintf(stderr, "message: %s\n", m.c_str());
        return 1;
    }
    for (const char* step : kSteps)
        std::printf("%s\t%.6f\n", step, t[step]);
    for (const char* part : kRunParts)
        std::printf("%s\t%.6f\n", part, t[part]);
    struct rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak\t%ld\n", usage.ru_maxrss);
    std::printf("objects\t%d\ntext lines\t%zu\ntext bytes\t%zu\n", objects, textLines, textBytes);
    std::fflush(stdout);
    return 0;
}

// Heap in use (bytes).
size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// The resident high-water mark (kB), and its reset to what is resident now.
long residentPeak()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return 0;
}
bool resetResidentPeak()
{
    QFile refs("/proc/self/clear_refs");
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// One open of a design in a new program: the heap before and after it and the resident peak of the
// open itself, as "name<TAB>value" lines.
int openOne(const std::string& path, bool simulate)
{
    BenchProgram p(true);
    CMainFrame& frame = *p.frame;
    p.view->Model().ClearWorkspace();
    QApplication::processEvents();
    malloc_trim(0);
    const size_t before = heapInUse();
    const bool reset = resetResidentPeak();
    const long residentBefore = residentPeak();
    const auto start = Clock::now();
    if (!frame.OpenDocumentFile(frame.GetDocument(), path)) {
        std::fprintf(stderr, "the open of %s failed: %s\n", path.c_str(), p.view->GetLastLoadReport().c_str());
        return 1;
    }
    p.view->viewport()->repaint();
    QApplication::processEvents();
    const double seconds = since(start);
    const long peak = residentPeak();
    malloc_trim(0);
    std::printf("open\t%.6f\nchips\t%d\nheap before kB\t%zu\nheap after kB\t%zu\n", seconds,
                Singleton<ChipManager>::Instance()->GetChipCount(), before >> 10, heapInUse() >> 10);
    if (reset)
        std::printf("resident before kB\t%ld\nresident peak kB\t%ld\n", residentBefore, peak);
    if (simulate) {
        try {
            const auto run = Clock::now();
            simulateOneMillisecond(p);
            std::printf("1 ms simulation\t%.6f\n", since(run));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    std::fflush(stdout);
    return 0;
}

// A copy of the whole design pasted into a new one, as "name<TAB>value" lines.
int copyOf(const std::string& path)
{
    BenchProgram p(true);
    CMainFrame& frame = *p.frame;
    CVEMODoc& doc = frame.GetDocument();
    VMMsgBox::SetAutoAnswer([](VMMsgBox& box) {
        for (int i = 0; i < 4; ++i)
            if (box.Button(i) && box.Button(i)->text() == "Yes")
                box.PressButton(VMMsgBox::kButtonIds[i]);
    });
    p.view->Model().ClearWorkspace();
    try {
        if (!frame.OpenDocumentFile(doc, path))
            fail("the open failed: " + p.view->GetLastLoadReport());
        p.view->viewport()->repaint();
        QApplication::processEvents();
        const auto holds = [&] {
            return vemo::strFormat("%d chips, %d CAMs and cells, %zu wires",
                                   Singleton<ChipManager>::Instance()->GetChipCount(),
                                   Singleton<CAMManager>::Instance()->GetCount(), p.view->Model().wireList.size());
        };
        const std::string copied = holds();
        p.view->OnCommand(kCmdEditModeReset);
        p.view->OnCommand(kCmdSelectAll);
        auto start = Clock::now();
        p.view->OnCommand(ClipboardManager::kCmdCopy);
        QApplication::processEvents();
        const double copy = since(start);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        const qsizetype bytes = data ? data->data(vemo::clip::kMimeType).size() : 0;
        if (bytes == 0)
            fail("nothing was copied: " + frame.statusBar()->currentMessage().toStdString());
        if (!frame.FileNew(doc))
            fail("File New failed");
        p.view->Model().ClearWorkspace();
        p.view->viewport()->repaint();
        QApplication::processEvents();
        // The edit mode's drop keeps a group within the sheet's 100 units, which the benchmark's chips
        // lie past: the paste places the group at once, as it does where no edit mode takes it.
        p.view->SetViewState(new WireState(p.view));
        start = Clock::now();
        if (!Singleton<ClipboardManager>::Instance()->Paste(POINT{-1, -1}))
            fail("the paste failed: " + frame.statusBar()->currentMessage().toStdString());
        QApplication::processEvents();
        const double paste = since(start);
        if (Singleton<ClipboardManager>::Instance()->IsPasting())
            fail("the pasted design was not dropped: " + frame.statusBar()->currentMessage().toStdString());
        if (holds() != copied)
            fail("the paste brought " + holds() + " of " + copied);
        std::printf("copy\t%.6f\nclipboard bytes\t%lld\npaste\t%.6f\npasted\t%s\n", copy,
                    static_cast<long long>(bytes), paste, holds().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "copy: %s\n", e.what());
        return 1;
    }
    std::fflush(stdout);
    return 0;
}

// The event loop's longest stop while it runs until the recovery copy of the last change is kept, and how
// long after the change it was kept: the loop's ticks every millisecond, the change made in one of them.
struct Stop
{
    double longest = 0, kept = 0;
};

Stop stopAfter(const std::function<void()>& change)
{
    Stop stop;
    Clock::time_point last = Clock::now(), changed = last;
    bool done = false, made = false;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        // From the tick that makes the change on.
        if (made)
            stop.longest = std::max(stop.longest, std::chrono::duration<double>(now - last).count());
        last = now;
        if (!made) {
            made = true;
            changed = Clock::now();
            change();
            return;
        }
        if (!CrashHandler::Instance().RecoveryCopyPending() && !done) {
            done = true;
            stop.kept = std::chrono::duration<double>(now - changed).count();
        }
    });
    tick.start();
    // Until the copy is kept, and a little after it.
    while (!done || since(changed) < stop.kept + 0.2) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (since(changed) > 600)
            fail("the recovery copy was not kept within 10 minutes");
    }
    return stop;
}

// The stops after three changes of a design opened with the recovery copy, as "name<TAB>value" lines.
int stopsOf(const std::string& path)
{
    BenchProgram p(true);
    CMainFrame& frame = *p.frame;
    CVEMODoc& doc = frame.GetDocument();
    if (!CrashHandler::Instance().Install()) {
        std::fprintf(stderr, "the crash handler could not be installed\n");
        return 1;
    }
    p.view->Model().ClearWorkspace();
    try {
        if (!frame.OpenDocumentFile(doc, path))
            fail("the open failed: " + p.view->GetLastLoadReport());
        p.view->viewport()->repaint();
        // The open's own copy first.
        while (CrashHandler::Instance().RecoveryCopyPending())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ChipManager& chips = *Singleton<ChipManager>::Instance();
        chip* first = chips.GetChips().front();
        CAMg* stage = first->FindCAM("G0_7");
        if (!stage)
            fail("no stage G0_7");
        QWidget* w = p.view->viewport();
        const auto mouse = [w](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
            QApplication::sendEvent(w, &e);
        };
        // A move: the last stage dragged 40 pixels up and to the left with the mouse, into the free corner.
        const RECT r = normalized(stage->GetBoundingRect());
        const QPoint from((r.left + r.right) / 2, (r.top + r.bottom) / 2), to = from + QPoint(-40, -40);
        const DPoint before = stage->GetOrigin();
        p.view->OnCommand(kCmdEditModeReset);
        const Stop move = stopAfter([&] {
            mouse(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
            mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
            for (int k = 1; k <= 8; ++k)
                mouse(QEvent::MouseMove, from + QPoint(-5 * k, -5 * k), Qt::NoButton, Qt::LeftButton);
            mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        });
        if (stage->GetOrigin().x == before.x)
            fail("the stage did not move: " + frame.statusBar()->currentMessage().toStdString());
        // A parameter change, as the CAM's dialog makes it.
        const Stop parameter = stopAfter([&] {
            if (vemo::ChangeCAM(stage, {{"G", 7.5}}) != 1)
                fail("the gain was not changed");
            doc.SetModifiedFlag(true);
        });
        // A new wire: the chip's second input cell into its second output cell.
        const Stop wire = stopAfter([&] {
            Singleton<WireMeshManager>::Instance()->ConnectContacts(contactOf(first->FindCAM("InputCell2"), "Out"),
                                                                   contactOf(first->FindCAM("OutputCell2"), "In"));
            doc.SetModifiedFlag(true);
        });
        // The kept copy as a crash writes it, against the design saved now: the same text.
        if (!CrashHandler::WriteKeptRecoveryBytes())
            fail("the kept copy was not written: " + CrashHandler::Instance().RecoveryRefusal() + " in " + GetRecoveryFolder());
        const std::string saved = p.root + "Saved.vmo";
        if (!BuildAndWriteCircuitFile(saved, p.view->Model()))
            fail("the design was not saved");
        std::vector<std::string> kept, now;
        std::string error;
        if (vemo::readDesignLines(GetRecoveryFolder() + "Recover.vmo", kept, error) != 0 ||
            vemo::readDesignLines(saved, now, error) != 0)
            fail("a design was not read again: " + error);
        if (kept != now)
            fail("the recovery copy is not the design as it was");
        std::printf("stop after a move\t%.6f\nstop after a parameter\t%.6f\nstop after a new wire\t%.6f\n",
                    move.longest, parameter.longest, wire.longest);
        std::printf("copy kept after a move\t%.6f\ncopy kept after a parameter\t%.6f\ncopy kept after a new "
                    "wire\t%.6f\n",
                    move.kept, parameter.kept, wire.kept);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stops: %s\n", e.what());
        return 1;
    } catch (const std::string& refusal) {
        std::fprintf(stderr, "stops: %s\n", refusal.c_str());
        return 1;
    }
    CrashHandler::Instance().DiscardRecoveryOnCleanExit();
    std::fflush(stdout);
    return 0;
}

// The wires of the chips' chains made by ConnectContacts, each a net of its own, once every chip is
// placed. Kept out of line so that a profiler can count the connects alone
// (callgrind --toggle-collect='*connectChains*').
[[gnu::noinline]] void connectChains(const std::vector<std::pair<Contact*, Contact*>>& ends)
{
    WireMeshManager& meshes = *Singleton<WireMeshManager>::Instance();
    for (const auto& [from, to] : ends)
        if (!meshes.ConnectContacts(from, to))
            fail("a connect failed");
}

// Per count of nets, a design of the benchmark's chips (as many as the nets need, nine a chip) made
// without wires, then that many wires connected: the connects per second.
int connectsOf(const std::vector<int>& counts)
{
    BenchProgram p(true);
    vemo::automation::StartObjectModel();
    VEMOViewModel& model = p.view->Model();
    std::printf("%-8s %8s %10s %14s %14s %14s %14s\n", "nets", "chips", "seconds", "connects/s", "indexed/conn",
                "wires/conn", "obstacles/conn");
    try {
        for (int nets : counts) {
            model.ClearWorkspace();
            std::vector<std::pair<Contact*, Contact*>> ends;
            for (int i = 0; int(ends.size()) < nets; ++i) {
                const PlacedChip placed = placeChip(p, i, false);
                ends.insert(ends.end(), placed.chain.begin(), placed.chain.end());
            }
            ends.resize(size_t(nets));
            QApplication::processEvents();
            const WiringWork work = gWiringWork;
            const auto start = Clock::now();
            connectChains(ends);
            const double seconds = since(start);
            if (int(model.wireList.size()) != nets)
                fail(vemo::strFormat("%zu wires made of %d", model.wireList.size(), nets));
            const auto per = [nets](uint64_t now, uint64_t was) { return double(now - was) / nets; };
            std::printf("%-8d %8d %10.3f %14.0f %14.1f %14.1f %14.1f\n", nets,
                        int(Singleton<ChipManager>::Instance()->GetChipCount()), seconds, nets / seconds,
                        per(gWiringWork.wiresIndexed, work.wiresIndexed),
                        per(gWiringWork.wiresLookedAt, work.wiresLookedAt),
                        per(gWiringWork.obstaclesVisited, work.obstaclesVisited));
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "connects: %s\n", e.what());
        return 1;
    } catch (const std::string& refusal) {
        std::fprintf(stderr, "connects: %s\n", refusal.c_str());
        return 1;
    }
    return 0;
}

std::vector<int> parseSizes(const std::string& text)
{
    std::vector<int> sizes;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        sizes.push_back(std::stoi(item));
    return sizes;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes = {1, 10, 100, 300, 800};
    int repeat = 1, chips = 0;
    std::string keepAt, openPath, stopsPath, ceilingKind, copyPath, connects;
    int most = 0;
    bool ceilings = false, mixed = false, simulationOnly = false;
    // The program works in a folder of its own: paths are taken whole from the caller's folder.
    auto whole = [](const char* path) {
        return QFileInfo(QString::fromLocal8Bit(path)).absoluteFilePath().toStdString();
    };
    for (int i = 1; i < argc; ++i) {
        mixed = mixed || !std::strcmp(argv[i], "--mixed");
        simulationOnly = simulationOnly || !std::strcmp(argv[i], "--simulation-only");
    }
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--chips"))
            chips = std::stoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--keep"))
            keepAt = whole(argv[i + 1]);
        if (!std::strcmp(argv[i], "--open"))
            openPath = whole(argv[i + 1]);
        if (!std::strcmp(argv[i], "--stops"))
            stopsPath = whole(argv[i + 1]);
        if (!std::strcmp(argv[i], "--ceiling"))
            ceilingKind = argv[i + 1];
        if (!std::strcmp(argv[i], "--copy"))
            copyPath = whole(argv[i + 1]);
        if (!std::strcmp(argv[i], "--connects"))
            connects = argv[i + 1];
        if (!std::strcmp(argv[i], "--most"))
            most = std::stoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--sizes"))
            sizes = parseSizes(argv[i + 1]);
        if (!std::strcmp(argv[i], "--repeat"))
            repeat = std::max(1, std::stoi(argv[i + 1]));
    }
    ceilings = std::find(argv + 1, argv + argc, std::string("--ceilings")) != argv + argc;
    // One design's run in this program, offscreen.
    const auto alone = [&argc, &argv](const std::function<int()>& body) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        const int rc = body();
        vemo::runExitSequence();
        return rc;
    };
    if (!ceilingKind.empty())
        return alone([&] { return ceilingOf(ceilingKind, most); });
    if (!connects.empty())
        return alone([&] { return connectsOf(parseSizes(connects)); });
    if (!copyPath.empty())
        return alone([&] { return copyOf(copyPath); });
    if (!stopsPath.empty())
        return alone([&] { return stopsOf(stopsPath); });
    if (!openPath.empty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        const int rc = openOne(openPath, std::find(argv, argv + argc, std::string("--simulate")) != argv + argc);
        vemo::runExitSequence();
        return rc;
    }
    if (chips > 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        const int rc = runOne(chips, keepAt, mixed, simulationOnly);
        vemo::runExitSequence();
        return rc;
    }
    // Per size: the fastest of the runs for each step, the largest peaks. Each run keeps what it wrote
    // in a folder of its own, and a program of its own opens its saved design once more.
    std::map<int, std::map<std::string, double>> figures;
    const auto take = [&figures](int n, const QByteArray& output) {
        std::stringstream out(output.toStdString());
        std::string name, value;
        while (std::getline(out, name, '\t') && std::getline(out, value)) {
            const double v = std::stod(value);
            auto& f = figures[n];
            if (name == "peak" || name.find(" kB") != std::string::npos)
                f[name] = std::max(f[name], v);
            else
                f[name] = f.count(name) ? std::min(f[name], v) : v;
        }
    };
    const auto run = [&argv](const QStringList& args, QByteArray& output) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QString::fromLocal8Bit(argv[0]), args);
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            return false;
        output = child.readAllStandardOutput();
        return true;
    };
    if (ceilings) {
        // Each design in a program of its own: its figures, one column a design.
        const std::vector<std::pair<std::string, QStringList>> designs = {
            {"cells", {"--ceiling", "cells"}},     {"gaininv", {"--ceiling", "gaininv"}},
            {"bench", {"--ceiling", "bench"}},     {"comphyst", {"--ceiling", "comphyst"}},
            {"mixed", {"--ceiling", "mixed"}},
            {"bench 800", {"--ceiling", "bench", "--most", "800"}},
            {"mixed 600", {"--ceiling", "mixed", "--most", "600"}}};
        std::vector<std::map<std::string, std::string>> columns;
        for (const auto& [name, args] : designs) {
            QByteArray output;
            if (!run(args, output)) {
                std::fprintf(stderr, "the %s design failed\n", name.c_str());
                return 1;
            }
            std::map<std::string, std::string> f;
            std::stringstream out(output.toStdString());
            std::string key, value;
            while (std::getline(out, key, '\t') && std::getline(out, value))
                f[key] = value;
            columns.push_back(f);
        }
        std::printf("%-22s", "design");
        for (const auto& d : designs)
            std::printf("%12s", d.first.c_str());
        std::printf("\n");
        const auto line = [&](const char* name, const char* key, double scale, const char* format) {
            std::printf("%-22s", name);
            for (auto& f : columns)
                std::printf(format, std::atof(f[key].c_str()) * scale);
            std::printf("\n");
        };
        line("chips", "chips", 1, "%12.0f");
        line("objects", "objects", 1, "%12.0f");
        line("text (MB)", "text bytes", 1.0 / (1 << 20), "%12.1f");
        line("text (M lines)", "text lines", 1e-6, "%12.2f");
        line("file (MB)", "file bytes", 1.0 / (1 << 20), "%12.1f");
        line("make (s)", "make", 1, "%12.1f");
        line("save (s)", "save", 1, "%12.2f");
        line("open (s)", "open", 1, "%12.2f");
        line("copy kept after (s)", "copy kept", 1, "%12.2f");
        line("peak (MB)", "peak", 1.0 / 1024, "%12.0f");
        for (size_t i = 0; i < designs.size(); ++i)
            if (!columns[i]["refusal"].empty())
                std::printf("%s: the next chip: %s\n", designs[i].first.c_str(), columns[i]["refusal"].c_str());
        return 0;
    }
    for (int n : sizes)
        for (int r = 0; r < repeat; ++r) {
            QTemporaryDir kept;
            QByteArray output;
            QStringList args = {"--chips", QString::number(n), "--keep", kept.path()};
            if (mixed)
                args << "--mixed";
            if (!run(args, output)) {
                // A design the program cannot save or open is still made and simulated.
                std::fprintf(stderr, "the run of %d chips failed: only its make and its simulation are timed\n", n);
                if (!run(args << "--simulation-only", output)) {
                    std::fprintf(stderr, "the simulation of %d chips failed\n", n);
                    return 1;
                }
                take(n, output);
                continue;
            }
            take(n, output);
            if (!run({"--open", kept.path() + "/Large.vmo"}, output)) {
                std::fprintf(stderr, "the open of the %d-chip design failed\n", n);
                return 1;
            }
            // The open's own figures under names of their own.
            output.replace("open\t", "open alone\t");
            take(n, output);
            if (!run({"--stops", kept.path() + "/Large.vmo"}, output)) {
                std::fprintf(stderr, "the stops of the %d-chip design failed\n", n);
                return 1;
            }
            take(n, output);
        }
    // Per chip at n over per chip at 10, for every larger size that ran.
    std::vector<int> over;
    for (int n : sizes)
        if (n > 10 && figures.count(10) && figures.count(n) && std::find(over.begin(), over.end(), n) == over.end())
            over.push_back(n);
    std::printf("%-22s", "step");
    for (int n : sizes)
        std::printf("%13s", (std::to_string(n) + (n == 1 ? " chip" : " chips")).c_str());
    for (int n : over)
        std::printf("%8s", (std::to_string(n) + "/10").c_str());
    std::printf("\n%-22s", "");
    for (int n : sizes)
        std::printf("%13s", n == 1 ? "ms" : "ms per chip");
    std::printf("\n");
    // One row: the value per chip at every size (the whole at one chip), its ratios to 10 chips.
    const auto row = [&](const char* name, const std::string& key, double scale, const char* format) {
        std::printf("%-22s", name);
        for (int n : sizes)
            if (figures[n].count(key))
                std::printf(format, figures[n][key] * scale / n);
            else
                std::printf("%13s", "-");
        for (int n : over)
            if (figures[10][key] > 0 && figures[n].count(key))
                std::printf("%8.2f", (figures[n][key] / n) / (figures[10][key] / 10));
            else
                std::printf("%8s", "");
        std::printf("\n");
    };
    for (const char* step : kSteps)
        if (std::strcmp(step, kPasteStep) != 0)
            row(step, step, 1000.0, "%13.2f");
    // The paste of one chip is one chip's work whatever the design: its whole time at every size and
    // its ratio to 10 chips.
    std::printf("%-22s", kPasteStep);
    for (int n : sizes)
        std::printf("%13.2f", figures[n][kPasteStep] * 1000.0);
    for (int n : over)
        if (figures[10][kPasteStep] > 0)
            std::printf("%8.2f", figures[n][kPasteStep] / figures[10][kPasteStep]);
    std::printf("   (ms, not per chip)\n");
    for (const char* part : kRunParts)
        row(part, part, 1000.0, "%13.2f");
    std::printf("\n%-22s", "memory");
    for (int n : sizes)
        std::printf("%13s", n == 1 ? "MB" : "MB per chip");
    std::printf("\n");
    row("peak of the run", "peak", 1.0 / 1024, "%13.2f");
    // The open alone: what it takes above the empty program at its peak, what the design holds after it.
    for (int n : sizes) {
        auto& f = figures[n];
        if (f.count("resident peak kB"))
            f["open peak"] = f["resident peak kB"] - f["resident before kB"];
        if (f.count("heap after kB"))
            f["held"] = f["heap after kB"] - f["heap before kB"];
    }
    row("peak of the open", "open peak", 1.0 / 1024, "%13.2f");
    row("held after the open", "held", 1.0 / 1024, "%13.2f");
    std::printf("\n");
    row("open alone (ms)", "open alone", 1000.0, "%13.2f");
    // The window's longest stop after a change, with its recovery copy, and when the copy was kept (the
    // whole, not per chip).
    std::printf("\n%-22s", "after a change");
    for (int n : sizes)
        std::printf("%13s", "ms");
    std::printf("\n");
    const auto absolute = [&](const char* name, const std::string& key) {
        std::printf("%-22s", name);
        for (int n : sizes)
            std::printf("%13.1f", figures[n][key] * 1000.0);
        std::printf("\n");
    };
    absolute("stop: move", "stop after a move");
    absolute("stop: parameter", "stop after a parameter");
    absolute("stop: new wire", "stop after a new wire");
    absolute("copy kept: move", "copy kept after a move");
    absolute("copy kept: parameter", "copy kept after a parameter");
    absolute("copy kept: new wire", "copy kept after a new wire");
    row("objects", "objects", 1.0, "%13.1f");
    row("text lines", "text lines", 1.0, "%13.1f");
    row("text KB", "text bytes", 1.0 / 1024, "%13.1f");
    return 0;
}
