// Designs of 1, 10, 100 and 300 chips, made with the program's own operations in an offscreen main
// window: each chip with its input/output cells, eight library GainInv stages (as many as its four blocks
// hold, a gain of its own on every chip), a chain of nine wires (the input cell into the first stage,
// each stage into the next, the last into the output cell) and a sine generator on its input pins.
// The steps a user takes on them are timed: make, save, open (the File > Open path, up to the first
// paint), paste of one chip, delete all (Select All, Delete), route (every chip), configuration data
// (the binary file of every chip), C code (the four files), 1 ms of simulation (headless) and close
// (File > New on the design opened again). The routing's pause between blocks (10 ms each) is left out.
//
// Each design runs in a process of its own (the program started again with --chips N), so that each
// has its own peak memory. The table gives, per step, the time of the 1-chip design and the time per
// chip of the larger ones; "300/10" is the time per chip at 300 over that at 10, which is at most 2
// when the step grows no faster than linearly. Then the peak memory, and per chip the objects (ids) and
// the design text as the reader reads it.
//   bench_large_design [--sizes 1,10,100,300] [--repeat N]   (N runs of each size: the fastest)
//   bench_large_design --chips N [--keep PATH]   (one design, its figures as "name<TAB>value" lines;
//                                                  the saved design copied to PATH)
#include "BenchProgram.h"

#include "app/CamPlacement.h"
#include "app/ClipboardManager.h"
#include "app/CommandIds.h"
#include "app/ConfigOutputCommands.h"
#include "app/DesignFile.h"
#include "app/MainFrame.h"
#include "app/SelectionManager.h"
#include "app/VEMODoc.h"
#include "app/VEMOView.h"
#include "app/VEMOViewModel.h"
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
#include <QFile>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QProcess>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <map>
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

const char* const kSteps[] = {"make",  "save",        "open",   "paste one chip",  "delete all",
                              "route", "config data", "C code", "1 ms simulation", "close"};

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what);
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

// The chip's input cell feeds the first stage, each stage the next and the last the output cell. Kept
// out of line so that a profiler can count the make alone (callgrind --toggle-collect='*makeChip*').
[[gnu::noinline]] void makeChip(BenchProgram& p, int index)
{
    VEMOViewModel& model = p.view->Model();
    chip* c = model.CreateChip(0, 5 + kChipPitchX * (index % kColumns), 10 + kChipPitchY * (index / kColumns));
    c->SetChipName(vemo::strFormat("C%02d", index));
    drawChip(c);
    std::vector<CAMg*> stages;
    for (int k = 0; k < kStages; ++k) {
        std::string error;
        CAMg* cam = vemo::MakeCAM(c, p.view->GetGrafUtil(), "GainInv", vemo::strFormat("G%d_%d", index, k),
                                  10 + 11 * k, k % 2 ? 35 : 65, {0, -1, -1, -1}, error);
        if (!cam)
            fail(c->GetChipName() + ": " + error);
        // A gain of its own on every chip.
        vemo::ChangeCAM(cam, {{"G", 1.0 + 0.25 * (index % 24)}});
        if (!cam->IsPlacedInChip())
            fail(cam->GetInstanceName() + ": the chip " + c->GetChipName() + " cannot take it");
        stages.push_back(cam);
    }
    WireMeshManager& meshes = *Singleton<WireMeshManager>::Instance();
    drawChip(c);
    meshes.ConnectContacts(contactOf(c->FindCAM("InputCell1"), "Out"), contactOf(stages[0], "In"));
    for (int k = 0; k + 1 < kStages; ++k)
        meshes.ConnectContacts(contactOf(stages[size_t(k)], "Out"), contactOf(stages[size_t(k) + 1], "In"));
    meshes.ConnectContacts(contactOf(stages.back(), "Out"), contactOf(c->FindCAM("OutputCell1"), "In"));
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

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One design of n chips; each step's seconds on its own line, then the peak memory in kB.
int runOne(int n, const std::string& keepAt)
{
    BenchProgram p(true);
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
            makeChip(p, i);
        QApplication::processEvents();
        t["make"] = since(start);

        start = Clock::now();
        if (!frame.SaveAs(doc, path))
            fail("the save failed");
        t["save"] = since(start);
        if (!keepAt.empty() && !QFile::copy(QString::fromStdString(path), QString::fromStdString(keepAt)))
            fail("cannot copy the design to " + keepAt);
        // What the design holds: its objects (their ids) and its text as the reader reads it.
        objects = id_table::Global()->GetLiveObjectCount();
        {
            std::vector<std::string> text;
            std::string error;
            if (vemo::readDesignLines(path, text, error) != 0)
                fail("the saved design does not read: " + error);
            textLines = text.size();
            for (const std::string& l : text)
                textBytes += l.size();
        }

        start = Clock::now();
        if (!frame.OpenDocumentFile(doc, path))
            fail("the open failed: " + p.view->GetLastLoadReport());
        p.view->viewport()->repaint();
        QApplication::processEvents();
        t["open"] = since(start);
        if (int(Singleton<ChipManager>::Instance()->GetChipCount()) != n)
            fail(vemo::strFormat("the open brought back %d of %d chips", Singleton<ChipManager>::Instance()->GetChipCount(), n));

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
        SimulationView run;
        run.simulationStartTime = 0;
        run.simulationEndTime = 0.001;
        run.wires = model.wireList;
        run.probeList = model.probeList;
        run.generatorList = model.generatorList;
        {
            simulator sim("sim", p.view->GetGrafUtil(), &run);
            const std::string result = sim.runSimulator(run.wires);
            if (!result.empty())
                fail("simulation: " + result);
        }
        t["1 ms simulation"] = since(start);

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
        ClipboardManager& clipboard = *Singleton<ClipboardManager>::Instance();
        if (!clipboard.PasteLines(lines, at))
            fail("the paste failed");
        // In the edit mode the pasted chip hangs on the mouse: moved below the others and dropped with
        // a click, as the window's mouse events do it.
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
        t["paste one chip"] = since(start);
        if (clipboard.IsPasting())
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
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%d chips: %s\n", n, e.what());
        for (const std::string& m : messages)
            std::fprintf(stderr, "message: %s\n", m.c_str());
        return 1;
    }
    for (const char* step : kSteps)
        std::printf("%s\t%.6f\n", step, t[step]);
    struct rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak\t%ld\n", usage.ru_maxrss);
    std::printf("objects\t%d\ntext lines\t%zu\ntext bytes\t%zu\n", objects, textLines, textBytes);
    std::fflush(stdout);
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
    std::vector<int> sizes = {1, 10, 100, 300};
    int repeat = 1, chips = 0;
    std::string keepAt;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--chips"))
            chips = std::stoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--keep"))
            keepAt = argv[i + 1];
        if (!std::strcmp(argv[i], "--sizes"))
            sizes = parseSizes(argv[i + 1]);
        if (!std::strcmp(argv[i], "--repeat"))
            repeat = std::max(1, std::stoi(argv[i + 1]));
    }
    if (chips > 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        const int rc = runOne(chips, keepAt);
        vemo::runExitSequence();
        return rc;
    }
    // Per size: the fastest of the runs for each step, the largest peak.
    std::map<int, std::map<std::string, double>> figures;
    for (int n : sizes)
        for (int r = 0; r < repeat; ++r) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QString::fromLocal8Bit(argv[0]), {"--chips", QString::number(n)});
            if (!child.waitForFinished(-1) || child.exitCode() != 0) {
                std::fprintf(stderr, "the run of %d chips failed\n", n);
                return 1;
            }
            std::stringstream out(child.readAllStandardOutput().toStdString());
            std::string name, value;
            while (std::getline(out, name, '\t') && std::getline(out, value)) {
                const double v = std::stod(value);
                auto& f = figures[n];
                if (name == "peak")
                    f[name] = std::max(f[name], v / 1024.0);
                else
                    f[name] = f.count(name) ? std::min(f[name], v) : v;
            }
        }
    const bool ratio = figures.count(10) && figures.count(300);
    std::printf("%-20s", "step");
    for (int n : sizes)
        std::printf("%14s", (std::to_string(n) + (n == 1 ? " chip" : " chips")).c_str());
    std::printf("%s\n", ratio ? "  300/10" : "");
    std::printf("%-20s", "");
    for (int n : sizes)
        std::printf("%14s", n == 1 ? "ms" : "ms per chip");
    std::printf("\n");
    for (const char* step : kSteps) {
        std::printf("%-20s", step);
        for (int n : sizes)
            std::printf("%14.2f", 1000.0 * figures[n][step] / n);
        if (ratio && figures[10][step] > 0)
            std::printf("%8.2f", (figures[300][step] / 300) / (figures[10][step] / 10));
        std::printf("\n");
    }
    const auto row = [&](const char* name, const char* key, double scale, bool perChip) {
        std::printf("%-20s", name);
        for (int n : sizes)
            std::printf("%14.1f", figures[n][key] * scale / (perChip ? n : 1));
        std::printf("\n");
    };
    row("peak memory MB", "peak", 1.0, false);
    row("objects per chip", "objects", 1.0, true);
    row("text lines per chip", "text lines", 1.0, true);
    row("text KB per chip", "text bytes", 1.0 / 1024, true);
    return 0;
}
