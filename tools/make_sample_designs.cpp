// Test-data step: writes the sample designs of data/Circuits with the program's own operations (chips
// with their input/output cells, CAMs read from definition files and placed in the chips, nets joined
// by the mesh manager) and the design-file writer.
//   make_sample_designs <CAM definition folder> <data folder> <output folder> [<test design folder>]
// The shipped designs are built from the standard library; the designs of the test definition CAM
// are written only into the test design folder, when one is named.
// The CAMs are read by paths relative to the definition folder. The designs carry no C-code and no
// state-driven block: the program that opens one keeps its own defaults, its own Circuits folder.
#include "app/CamPlacement.h"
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
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "simulation/instruments/sProbe.h"
#include "wiring/WireMeshManager.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTextEdit>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what);
}

class Builder
{
public:
    Builder(VEMOViewModel& view, std::string libraries) : myView(view), myLibraries(std::move(libraries)) {}

    chip* addChip(int type, double x, double y, const std::string& name)
    {
        chip* c = myView.CreateChip(type, x, y);
        c->SetChipName(name);
        myView.DrawWorkspace(); // the cells take their places on the chip's edges
        return c;
    }

    CAMg* addCam(const std::string& definition, const std::string& name, chip* on, double dx, double dy)
    {
        auto* cam = new CAMg("cam");
        if (cam->readloadDatafromFile(definition) != 0) {
            std::string error = cam->GetErrorText();
            delete cam;
            fail("cannot read " + definition + ": " + error);
        }
        cam->SetUserVisibleInstanceName(name);
        // The gain stage's capacitors in units: a gain of 2.
        cam->SetDoubleVariable("Cin", 20);
        cam->SetDoubleVariable("Cf", 10);
        cam->SetGrafUtil(myView.grafUtil);
        // The offsets are window pixels from the chip's frame corner, so the CAM lies inside the chip.
        RECT r = on->GetDeviceRect();
        cam->MoveTo(myView.grafUtil->DeviceToLogical(std::min(r.left, r.right) + int(dx),
                                                     std::min(r.top, r.bottom) + int(dy), true));
        Singleton<CAMManager>::Instance()->AddCAM(cam);
        // The fixture's dialog equations name no netlist: the first one is taken, as when the equations
        // leave the choice open. Its cells then claim the chip's blocks.
        if (cam->myCurrentNetlistName.empty() && !cam->GetNetlists().empty())
            cam->myCurrentNetlistName = cam->GetNetlists().front()->GetName();
        cam->SetOwner(on);
        if (!cam->PlaceMeInChip(on) || cam->GetClaimedCabs().empty())
            fail(name + ": the chip " + on->GetChipName() + " cannot take it");
        cam->CreateContacts();
        return cam;
    }

    // The parameters changed pair by pair; a radio value that is none of its choices ends the run.
    static void change(CAMg* cam, const std::vector<std::pair<std::string, double>>& pairs)
    {
        if (vemo::ChangeCAM(cam, pairs) < 0)
            fail(cam->GetInstanceName() + ": a radio value that is none of the radio's choices");
    }

    // A library CAM placed as the circuit-building command does, clock A on chip clock 0, then its
    // parameters changed pair by pair.
    CAMg* addLibraryCam(const std::string& type, const std::string& name, chip* on, double x, double y,
                        const std::vector<std::pair<std::string, double>>& pairs)
    {
        std::string error;
        CAMg* cam = vemo::MakeCAM(on, myView.grafUtil, type, name, x, y, {0, -1, -1, -1}, error);
        if (!cam)
            fail(name + ": " + error);
        change(cam, pairs);
        if (!cam->IsPlacedInChip())
            fail(name + ": the chip " + on->GetChipName() + " cannot take it");
        return cam;
    }

    // A chip's input cell pin pair, the outside of the cell.
    static Contact* cellPin(chip* on, const std::string& cellName, const std::string& pin)
    {
        CAMManager& cams = *Singleton<CAMManager>::Instance();
        for (auto it = cams.Begin(); it != cams.End(); ++it)
            if ((*it)->GetObjectType() == DRAWABLE_IOCELLS && (*it)->GetOwner() == on &&
                (*it)->GetInstanceName() == cellName)
                return contact(*it, pin);
        fail(on->GetChipName() + " has no cell " + cellName);
    }

    // A sine generator on a cell's differential pin pair.
    void addGenerator(Contact* pin, double hz, double amplitude)
    {
        myView.DrawWorkspace();
        auto* g = new sProbe(myView.grafUtil);
        g->GetGenerator().SetType(sigGen::kSine);
        g->GetGenerator().frequency = hz;
        g->GetGenerator().amplitude = amplitude;
        if (!g->AttachToContact(pin)) {
            delete g;
            fail("cannot attach a generator to " + pin->GetName());
        }
        myView.AddSignalGenerator(g);
    }

    void addProbe(Contact* at)
    {
        myView.DrawWorkspace();
        if (!myView.AttachOscilloscopeProbe(at))
            fail("cannot attach a probe to " + at->GetName());
    }

    static Contact* contact(CAMg* cam, const std::string& name)
    {
        Contact* c = cam->FindContactByName(name);
        if (!c)
            fail(cam->GetInstanceName() + " has no contact " + name);
        return c;
    }

    // The contact of a chip's cell towards the chip's inside: "Out" of an input cell, "In" of an output
    // cell.
    static Contact* cellContact(chip* on, const std::string& cellName)
    {
        CAMManager& cams = *Singleton<CAMManager>::Instance();
        for (auto it = cams.Begin(); it != cams.End(); ++it)
            if ((*it)->GetObjectType() == DRAWABLE_IOCELLS && (*it)->GetOwner() == on &&
                (*it)->GetInstanceName() == cellName) {
                auto* cell = static_cast<io_cells*>(*it);
                return contact(cell, cell->GetCellType() == io_cells::kInputCell ? "Out" : "In");
            }
        fail(on->GetChipName() + " has no cell " + cellName);
    }

    // Joins the contacts; the net of the first gets the name when one is given.
    void connect(Contact* a, Contact* b, const std::string& netName = "")
    {
        myView.DrawWorkspace();
        WireMeshManager& meshes = *Singleton<WireMeshManager>::Instance();
        try {
            meshes.ConnectContacts(a, b);
        } catch (const std::string& e) {
            fail("cannot join " + a->GetName() + " and " + b->GetName() + ": " + e);
        }
        if (!netName.empty())
            meshes.SetMeshName(meshes.FindMeshOfObject(a->GetWireNode()), netName);
    }

    void save(const std::string& path)
    {
        myView.DrawWorkspace();
        // A shipped design routes on every chip.
        ChipManager& chips = *Singleton<ChipManager>::Instance();
        for (chip* c : chips.GetChips()) {
            c->RouteCircuit();
            if (!c->GetRouter() || c->GetRouter()->HasRoutingFailed())
                fail(path + ": the chip " + c->GetChipName() + " does not route");
        }
        // The cells' definition paths are written as the CAMs' are: relative to the definition folder.
        CAMManager& cams = *Singleton<CAMManager>::Instance();
        // Library CAMs name their file from the program folder, as the libraries lie beside the data.
        const std::filesystem::path programFolder = std::filesystem::path(myLibraries).parent_path();
        for (auto it = cams.Begin(); it != cams.End(); ++it) {
            std::string& p = (*it)->OriginalCAMbPath;
            if (!std::filesystem::path(p).is_absolute())
                continue;
            if (p.rfind(myLibraries, 0) == 0)
                p = std::filesystem::relative(p, programFolder).generic_string();
            else
                p = std::filesystem::relative(p, std::filesystem::current_path()).generic_string();
        }
        std::vector<std::string> lines;
        BuildCircuitLines(myView, lines);
        // The two option blocks are the last of the file; their folders would be this machine's.
        const auto options = std::find(lines.begin(), lines.end(), "BEGIN_MCUSAVE:\n");
        if (options == lines.end())
            fail(path + ": no C-code block to leave out");
        lines.erase(options, lines.end());
        if (!WriteCircuitLines(path, lines))
            fail("cannot write " + path);
        std::printf("%s: %d chips, %d CAMs and cells, %zu wires\n", path.c_str(),
                    Singleton<ChipManager>::Instance()->GetChipCount(),
                    Singleton<CAMManager>::Instance()->GetCount(), myView.wireList.size());
        myView.NewDesign();
    }

private:
    VEMOViewModel& myView;
    std::string myLibraries;
};

const char* const kGain = "cam/standard.cam";

// One chip: a cell into Gain_1, Gain_1 fanning out to Gain_2 and Gain_3 (a wire node), Gain_2 into an
// output cell.
void oneChip(Builder& b, const std::string& out)
{
    chip* c = b.addChip(2, 5, 10, "Amplifier");
    CAMg* g1 = b.addCam(kGain, "Gain_1", c, 40, 40);
    CAMg* g2 = b.addCam(kGain, "Gain_2", c, 120, 30);
    CAMg* g3 = b.addCam(kGain, "Gain_3", c, 120, 90);
    b.connect(Builder::cellContact(c, "InputCell1"), Builder::contact(g1, "in1"), "Vin");
    b.connect(Builder::contact(g1, "out1"), Builder::contact(g2, "in1"), "Mid");
    b.connect(Builder::contact(g1, "out1"), Builder::contact(g3, "in1"));
    b.connect(Builder::contact(g2, "out1"), Builder::cellContact(c, "OutputCell1"), "Vout");
    b.save(out + "/OneChip.vmo");
}

// One chip of library gain stages: Gain_1 after the input cell fans out to Gain_2 and Gain_3 (a wire
// node), Gain_2 and Gain_3 into the two output cells; a sine generator on the input pins and a probe
// on each output.
void oneChipLibrary(Builder& b, const std::string& out)
{
    chip* c = b.addChip(0, 5, 10, "Amplifier");
    CAMg* g1 = b.addLibraryCam("GainInv", "Gain_1", c, 35, 40, {{"G", 2.0}});
    CAMg* g2 = b.addLibraryCam("GainInv", "Gain_2", c, 70, 25, {{"G", 1.0}});
    CAMg* g3 = b.addLibraryCam("GainInv", "Gain_3", c, 70, 70, {{"G", 0.5}});
    b.connect(Builder::cellContact(c, "InputCell1"), Builder::contact(g1, "In"), "Vin");
    b.connect(Builder::contact(g1, "Out"), Builder::contact(g2, "In"), "Mid");
    b.connect(Builder::contact(g1, "Out"), Builder::contact(g3, "In"));
    b.connect(Builder::contact(g2, "Out"), Builder::cellContact(c, "OutputCell1"), "Vout");
    b.connect(Builder::contact(g3, "Out"), Builder::cellContact(c, "OutputCell2"), "Vhalf");
    b.addGenerator(Builder::cellPin(c, "InputCell1", "In_pos"), 1000.0, 0.25);
    b.addProbe(Builder::cellContact(c, "OutputCell1"));
    b.addProbe(Builder::cellContact(c, "OutputCell2"));
    b.save(out + "/OneChip.vmo");
}

// Two chips, each a library gain stage between an input and an output cell, each with its generator
// and its probe.
void twoChipsLibrary(Builder& b, const std::string& out)
{
    chip* first = b.addChip(0, 5, 10, "Front");
    chip* second = b.addChip(0, 35, 10, "Back");
    second->SetLoadOrder(first->GetLoadOrder() + 1);
    CAMg* g1 = b.addLibraryCam("GainInv", "Gain_1", first, 50, 50, {{"G", 2.0}});
    CAMg* g2 = b.addLibraryCam("GainInv", "Gain_2", second, 50, 50, {{"G", 1.0}});
    b.connect(Builder::cellContact(first, "InputCell1"), Builder::contact(g1, "In"), "FrontIn");
    b.connect(Builder::contact(g1, "Out"), Builder::cellContact(first, "OutputCell1"), "FrontOut");
    b.connect(Builder::cellContact(second, "InputCell1"), Builder::contact(g2, "In"), "BackIn");
    b.connect(Builder::contact(g2, "Out"), Builder::cellContact(second, "OutputCell1"), "BackOut");
    b.addGenerator(Builder::cellPin(first, "InputCell1", "In_pos"), 1000.0, 0.5);
    b.addGenerator(Builder::cellPin(second, "InputCell1", "In_pos"), 500.0, 0.5);
    b.addProbe(Builder::cellContact(first, "OutputCell1"));
    b.addProbe(Builder::cellContact(second, "OutputCell1"));
    b.save(out + "/TwoChips.vmo");
}

// Two chips, each with a net from an input cell through a CAM to an output cell.
void twoChips(Builder& b, const std::string& out)
{
    chip* first = b.addChip(2, 5, 10, "Front");
    chip* second = b.addChip(2, 35, 10, "Back");
    second->SetLoadOrder(first->GetLoadOrder() + 1);
    CAMg* g1 = b.addCam(kGain, "Gain_1", first, 60, 40);
    CAMg* g2 = b.addCam(kGain, "Gain_2", second, 60, 40);
    b.connect(Builder::cellContact(first, "InputCell1"), Builder::contact(g1, "in1"), "FrontIn");
    b.connect(Builder::contact(g1, "out1"), Builder::cellContact(first, "OutputCell1"), "FrontOut");
    b.connect(Builder::cellContact(second, "InputCell1"), Builder::contact(g2, "in1"), "BackIn");
    b.connect(Builder::contact(g2, "out1"), Builder::cellContact(second, "OutputCell1"), "BackOut");
    b.save(out + "/TwoChips.vmo");
}

// An inverting gain stage of the standard library between an input and an output cell, with a sine
// generator on the input pins and a probe on the signal into the output cell.
void invertingGain(Builder& b, const std::string& out)
{
    chip* c = b.addChip(0, 5, 10, "Amplifier");
    CAMg* gain = b.addLibraryCam("GainInv", "Gain", c, 50, 50, {{"G", 2.0}});
    b.connect(Builder::cellContact(c, "InputCell1"), Builder::contact(gain, "In"), "Vin");
    b.connect(Builder::contact(gain, "Out"), Builder::cellContact(c, "OutputCell1"), "Vout");
    b.addGenerator(Builder::cellPin(c, "InputCell1", "In_pos"), 1000.0, 0.5);
    b.addProbe(Builder::cellContact(c, "OutputCell1"));
    b.save(out + "/InvertingGain.vmo");
}

// A second-order low-pass (FILTERBIQUAD) at a fiftieth of its clock, Q 0.7071, with a generator at
// half its corner frequency and a probe on the signal into the output cell.
void biquadLowpass(Builder& b, const std::string& out)
{
    chip* c = b.addChip(0, 5, 10, "Lowpass");
    CAMg* filter = b.addLibraryCam("FILTERBIQUAD", "Stage0", c, 50, 50, {});
    const double fcKHz = filter->GetClockFrequencyHz(0) / 1000.0;
    if (fcKHz <= 0)
        fail("Stage0 has no clock");
    Builder::change(filter, {{"filt", 0}, {"Fo", fcKHz / 50}, {"Q", 0.7071}, {"G", 1.0}});
    b.connect(Builder::cellContact(c, "InputCell1"), Builder::contact(filter, "In"), "Vin");
    b.connect(Builder::contact(filter, "Out"), Builder::cellContact(c, "OutputCell1"), "Vout");
    b.addGenerator(Builder::cellPin(c, "InputCell1", "In_pos"), fcKHz * 1000.0 / 100, 0.5);
    b.addProbe(Builder::cellContact(c, "OutputCell1"));
    b.save(out + "/BiquadLowpass.vmo");
}

// A full-wave rectifier (a comparator CAM) after the input cell, with a generator at a hundredth of its
// clock and a probe on the signal into the output cell.
void rectifier(Builder& b, const std::string& out)
{
    chip* c = b.addChip(0, 5, 10, "Rectifier");
    CAMg* rect = b.addLibraryCam("RectifierGain", "Rect0", c, 50, 50, {});
    const double fcKHz = rect->GetClockFrequencyHz(0) / 1000.0;
    if (fcKHz <= 0)
        fail("Rect0 has no clock");
    Builder::change(rect, {{"outp", 0}, {"pol", 0}, {"rect", 0}, {"G", 1.0}});
    b.connect(Builder::cellContact(c, "InputCell1"), Builder::contact(rect, "In"), "Vin");
    b.connect(Builder::contact(rect, "Out"), Builder::cellContact(c, "OutputCell1"), "Vout");
    b.addGenerator(Builder::cellPin(c, "InputCell1", "In_pos"), fcKHz * 1000.0 / 100, 0.5);
    b.addProbe(Builder::cellContact(c, "OutputCell1"));
    b.save(out + "/Rectifier.vmo");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(
            stderr,
            "usage: %s <CAM definition folder> <data folder> <output folder> [<test design folder>]\n",
            argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const std::string out = std::filesystem::absolute(argv[3]).string();
    const std::string testOut = argc == 5 ? std::filesystem::absolute(argv[4]).string() : std::string();
    const std::string data = std::filesystem::absolute(argv[2]).string();
    std::error_code ec;
    std::filesystem::current_path(argv[1], ec);
    if (ec) {
        std::fprintf(stderr, "cannot enter %s\n", argv[1]);
        return 2;
    }
    // Private folders and settings: the developer's own are never touched. The program folder stays
    // the tool's own, beside the program that ships the designs (and the interpreter component).
    QTemporaryDir temp;
    const std::string folder = temp.path().toStdString();
    vemo::setFolderOverride(vemo::FolderKind::Libraries, data + "/Libraries");
    vemo::setFolderOverride(vemo::FolderKind::Log, folder + "/Log");
    vemo::setFolderOverride(vemo::FolderKind::Recovery, folder + "/Recovery");
    vemo::setFolderOverride(vemo::FolderKind::Data, data + "/VMdata");
    vemo::setRegistryFile(temp.path().toStdString() + "/registry.conf");
    vemo::setMessageHook([](vemo::MessageKind, const std::string& text, const std::string&) {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    });
    VMMsgBox::SetAutoAnswer([](VMMsgBox& box) {
        std::fprintf(stderr, "box: %s\n",
                     box.RichEdit() ? box.RichEdit()->toPlainText().toStdString().c_str() : "");
    });
    // Equation errors are told in the log folder; shown here with the rest.
    struct LogEcho
    {
        ~LogEcho()
        {
            std::ifstream in(GetProgramLogFolder() + "equation_error.txt");
            std::string line;
            while (std::getline(in, line))
                std::fprintf(stderr, "equation log: %s\n", line.c_str());
        }
    } logEcho;

    FixedGrafWindow window{QSize(2000, 1500)};
    FixedScrollView scroll;
    GrafUtil grafUtil(&window, &scroll);
    int rc = 0;
    {
        VEMOViewModel view;
        view.grafUtil = &grafUtil;
        view.hasWindow = true;
        view.Install();
        Builder builder(view, data + "/Libraries");
        try {
            if (!testOut.empty()) {
                oneChip(builder, testOut);
                twoChips(builder, testOut);
            }
            oneChipLibrary(builder, out);
            twoChipsLibrary(builder, out);
            invertingGain(builder, out);
            biquadLowpass(builder, out);
            rectifier(builder, out);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "make_sample_designs: %s\n", e.what());
            rc = 1;
        }
        view.NewDesign();
    }
    // The design ends while the application is there.
    vemo::runExitSequence();
    vemo::setRegistryFile("");
    return rc;
}
