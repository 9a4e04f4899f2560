// The standard CAM library: every definition file read, its equations over a grid of parameters, every
// netlist routed alone in a chip, the simulated responses of the gains and filters, and a filter cascade
// built with the placement helpers on both chip families.
#include "LibraryTestFixture.h"
#include "SwitchedCapCircuit.h"

#include "tests/cam/ListTestSupport.h"
#include "tests/common/ImageCheck.h"
#include "tests/common/Words.h"

#include "app/CamPlacement.h"
#include "cam/CamFileInfo.h"
#include "cam/DialogItemList.h"
#include "cam/LineDrawing.h"
#include "cam/McuProgrammable.h"
#include "cam/Netlist.h"
#include "cam/anbitmap.h"
#include "cam/ui/SelectCamDlg.h"
#include "config/Router.h"
#include "config/RouterModel.h"
#include "equations/builtins/EqnBuiltins.h"
#include "simulation/SimulationEquations.h"
#include "simulation/simulator.h"

#include <cmath>
#include <complex>
#include <filesystem>
#include <map>
#include <set>
#include <thread>
#include <tuple>

using namespace designtest;
using namespace librarytest;

namespace {

struct SimLengths
{
    size_t stored, reference;
};

// The lengths of the scripts: normalised (the set's stored length, or as near as the ten decimals of the
// answers leave it) and as held (the set's reference length).
const std::map<std::string, SimLengths>& libraryLengths()
{
    static const std::map<std::string, SimLengths> m = {
        {"VoltageSource", {97, 121}},    {"GainInv", {132, 165}},          {"GainHalfCycle", {442, 563}},
        {"FILTERBILINEAR", {443, 593}},  {"FILTERBIQUAD", {1302, 2386}},   {"SampleHold", {202, 243}},
        {"GainInvHold", {249, 296}},     {"GainInv2Stage", {215, 263}},    {"GainNonInvPhase", {257, 389}},
        {"Differentiator", {260, 341}},  {"SumInv", {201, 240}},           {"SumHalfCycle4", {523, 641}},
        {"SumFilter3", {487, 599}},      {"BilinearAllpass", {448, 593}},  {"SarAdc", {924, 1876}},
        {"Multiplier", {420, 739}},      {"Divider", {427, 749}},          {"LutTransfer", {1039, 1636}},
        {"LutOsc", {996, 1595}},         {"CompHyst", {819, 2133}},        {"RectifierGain", {553, 711}},
        {"RectifierFilter", {593, 771}}, {"RectifierInvHold", {353, 454}}, {"IntegratorReset", {553, 746}},
        {"SineOsc", {556, 820}},         {"GainSignCtrl", {671, 1164}},    {"Selector2", {774, 1272}}};
    return m;
}

std::vector<std::string> libraryFiles()
{
    std::vector<std::string> out;
    for (const auto& family : std::filesystem::directory_iterator(libraryRoot()))
        if (family.is_directory())
            for (const auto& f : std::filesystem::directory_iterator(family.path()))
                if (f.path().extension() == ".cam")
                    out.push_back(f.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

// The grid of parameter pairs each CAM is run over; the clock gives the filters' frequencies (kHz).
std::vector<Pairs> parameterGrid(const std::string& id, double fcKHz)
{
    std::vector<Pairs> out;
    if (id == "VoltageSource") {
        for (int pol : {0, 1})
            out.push_back({{"pol", pol}});
    } else if (id == "GainInv") {
        for (double g : {0.01, 0.37, 1.0, 7.3, 100.0})
            out.push_back({{"G", g}});
    } else if (id == "GainHalfCycle") {
        for (int pol : {0, 1})
            for (int isp : {0, 1})
                for (double g : {0.01, 1.0, 55.0})
                    out.push_back({{"pol", pol}, {"isp", isp}, {"G", g}});
    } else if (id == "FILTERBILINEAR" || id == "BilinearAllpass") {
        for (int filt : {0, 1, 2}) {
            if (filt == 2 && id == "FILTERBILINEAR")
                continue;
            for (int isp : {0, 1})
                for (double ratio : {1000.0, 50.0, 11.0})
                    for (double g : {0.01, 1.0, 100.0})
                        out.push_back({{"filt", filt}, {"isp", isp}, {"Fo", fcKHz / ratio}, {"G", g}});
        }
    } else if (id == "SarAdc") {
        out.push_back({});
    } else if (id == "LutTransfer") {
        for (int hold : {0, 1})
            out.push_back({{"hold", hold}});
    } else if (id == "LutOsc") {
        for (int hold : {0, 1})
            for (int outp : {0, 1})
                out.push_back({{"hold", hold}, {"outp", outp}, {"ResetCount", 16}});
    } else if (id == "Multiplier" || id == "Divider") {
        for (int hold : {0, 1})
            for (double v : {0.34, 1.0, 85.0, 0.012, 2.98})
                out.push_back({{"hold", hold}, {id == "Multiplier" ? "M" : "D", v}});
    } else if (id == "CompHyst") {
        // Every reference form, hysteresis, polarity, phase and output form.
        for (int inputs : {0, 1, 2})
            for (double vref : {1.2, -0.7})
                for (int hyst : {0, 1, 2, 3})
                    for (int pol : {0, 1})
                        for (int isp : {0, 1})
                            for (int synch : {0, 1, 2}) {
                                if (inputs != 2 && vref < 0)
                                    continue;
                                out.push_back({{"inputs", inputs},
                                               {"vref", vref},
                                               {"hyst", hyst},
                                               {"pol", pol},
                                               {"isp", isp},
                                               {"synch", synch},
                                               {"edge", 0}});
                            }
    } else if (id == "RectifierGain") {
        for (int outp : {0, 1})
            for (int pol : {0, 1})
                for (int rect : {0, 1, 2})
                    for (double g : {0.01, 1.0, 55.0})
                        out.push_back({{"outp", outp}, {"pol", pol}, {"rect", rect}, {"G", g}});
    } else if (id == "RectifierFilter") {
        for (int pol : {0, 1})
            for (int rect : {0, 1, 2})
                for (int isp : {0, 1})
                    for (double ratio : {1000.0, 11.0})
                        for (double g : {0.01, 1.0, 100.0})
                            out.push_back({{"pol", pol},
                                           {"rect", rect},
                                           {"isp", isp},
                                           {"Fo", fcKHz / ratio},
                                           {"G", g}});
    } else if (id == "RectifierInvHold") {
        for (int isp : {0, 1})
            for (int rect : {0, 1})
                for (double g : {0.01, 1.0, 55.0})
                    out.push_back({{"isp", isp}, {"rect", rect}, {"G", g}});
    } else if (id == "IntegratorReset") {
        for (int pol : {0, 1})
            for (int isp : {0, 1})
                for (int reset : {0, 1, 2})
                    for (double k : {1.0, fcKHz * 1000.0, 1e9})
                        out.push_back({{"pol", pol}, {"isp", isp}, {"reset", reset}, {"K", k}});
    } else if (id == "SineOsc") {
        for (double ratio : {5000.0, 50.0, 11.0})
            for (double a : {0.1, 1.0, 3.5})
                out.push_back({{"Fo", fcKHz / ratio}, {"A", a}});
    } else if (id == "GainSignCtrl") {
        for (int type : {0, 1})
            for (int outp : {0, 1})
                for (int inv : {0, 1})
                    for (int ctrl : {0, 1, 2})
                        for (double vref : {1.0, -2.0})
                            for (double g : {0.01, 1.0, 55.0}) {
                                if (ctrl != 2 && vref < 0)
                                    continue;
                                out.push_back({{"type", type},
                                               {"outp", outp},
                                               {"inv", inv},
                                               {"ctrl", ctrl},
                                               {"vref", vref},
                                               {"Fo", fcKHz / 50},
                                               {"G", g}});
                            }
    } else if (id == "Selector2") {
        for (int type : {0, 1})
            for (int outp : {0, 1})
                for (int inv : {0, 1})
                    for (int ctrl : {0, 1, 2})
                        for (double vref : {1.0, -2.0})
                            for (double g1 : {0.01, -55.0})
                                for (double g2 : {2.0, -0.3}) {
                                    if (ctrl != 2 && vref < 0)
                                        continue;
                                    out.push_back({{"type", type},
                                                   {"outp", outp},
                                                   {"inv", inv},
                                                   {"ctrl", ctrl},
                                                   {"vref", vref},
                                                   {"Fo", fcKHz / 50},
                                                   {"G1", g1},
                                                   {"G2", g2}});
                                }
    } else if (id == "FILTERBIQUAD") {
        for (int filt : {0, 1, 2, 3})
            for (int isp : {0, 1}) {
                if (isp == 1 && filt != 0)
                    continue;
                for (double ratio : {50.0, 11.0})
                    for (double q : {0.01, 0.7, 5.0, 70.0})
                        for (double g : {0.01, 1.0, 100.0}) {
                            Pairs p = {
                                {"filt", filt}, {"isp", isp}, {"Fo", fcKHz / ratio}, {"Q", q}, {"G", g}};
                            if (filt == 3) {
                                p.push_back({"Glow", g});
                                p.push_back({"Ghigh", 1.0 / std::sqrt(g)});
                            }
                            out.push_back(p);
                        }
            }
    } else if (id == "SampleHold") {
        for (int isp : {0, 1})
            out.push_back({{"isp", isp}});
    } else if (id == "GainInvHold") {
        for (int isp : {0, 1})
            for (double g : {0.01, 1.0, 55.0})
                out.push_back({{"isp", isp}, {"G", g}});
    } else if (id == "GainInv2Stage") {
        for (double g : {0.01, 1.0, 30.0, 1000.0})
            out.push_back({{"G", g}});
    } else if (id == "GainNonInvPhase") {
        for (double z : {1.01, 2.0, 37.0, 100.0})
            out.push_back({{"z", z}});
    } else if (id == "Differentiator") {
        for (int isp : {0, 1})
            for (int hold : {0, 1})
                for (double k : {0.01, 1.0, 100.0})
                    out.push_back({{"isp", isp}, {"hold", hold}, {"K", k}});
    } else if (id == "SumInv") {
        for (int in3 : {0, 1})
            for (auto [g1, g2, g3] : {std::tuple{1.0, 1.0, 1.0}, {0.01, 100.0, 3.0}, {2.5, 0.3, 0.01}})
                out.push_back({{"in3", in3}, {"G1", g1}, {"G2", g2}, {"G3", g3}});
    } else if (id == "SumHalfCycle4" || id == "SumFilter3") {
        // Every option combination once, and the gains' extremes on one of them.
        const bool four = id == "SumHalfCycle4";
        for (int in1 : {0, 1})
            for (int in2 : {0, 1})
                for (int in3 : {0, 1, 2})
                    for (int in4 : {0, 1, 2})
                        for (int outp : {0, 1}) {
                            if (!four && in4 > 0)
                                continue;
                            Pairs p = {{"in1", in1}, {"in2", in2}, {"in3", in3}, {"outp", outp}};
                            if (four)
                                p.push_back({"in4", in4});
                            for (auto [ga, gb] : {std::pair{1.0, 2.0}, {0.01, 100.0}}) {
                                if (ga < 0.1 && (in1 + in2 + in3 + in4 + outp) != 0)
                                    continue;
                                Pairs q = p;
                                for (const char* g : {"G1", "G3"})
                                    q.push_back({g, ga});
                                for (const char* g : {"G2", "G4"})
                                    q.push_back({g, gb});
                                if (!four)
                                    q.push_back({"Fo", fcKHz / (ga < 0.1 ? 11.0 : 50.0)});
                                out.push_back(q);
                            }
                        }
    }
    return out;
}

class LibraryCams : public LibraryFixture
{
protected:
    // Placed at (x, y) percent of the chip, clock A on chip clock 0.
    CAMg* make(chip* on, const std::string& type, const std::string& name, const Pairs& pairs = {},
               double x = 50, double y = 50)
    {
        return LibraryFixture::make(on, type, name, pairs, {0, -1, -1, -1}, x, y);
    }
};

// ---- the files ----

TEST_F(LibraryCams, EveryFileLoadsApprovedWithItsSimulationText)
{
    const std::vector<std::string> files = libraryFiles();
    ASSERT_EQ(files.size(), 2 * libraryLengths().size());
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const std::string id = std::filesystem::path(path).stem().string();
        CAMg cam("library");
        ASSERT_EQ(cam.readloadDatafromFile(path), 0) << cam.GetErrorText();
        EXPECT_EQ(cam.GetAndClearLoadErrors(), "");
        EXPECT_TRUE(cam.IsApproved());
        EXPECT_EQ(cam.GetModuleId(), id);
        const bool x10 = path.find("KPx10 Standard") != std::string::npos;
        // The library browser's header scan approves it too.
        CamFileInfo info;
        ASSERT_TRUE(info.Load(id, x10 ? "KPx10 Standard" : "KPx11 Standard"));
        EXPECT_TRUE(info.IsApproved());
        EXPECT_EQ(cam.IsCompatibleWithChipType(0), x10);
        EXPECT_EQ(cam.IsCompatibleWithChipType(2), !x10);
        ASSERT_EQ(libraryLengths().count(id), 1u);
        const SimLengths want = libraryLengths().at(id);
        auto check = [&](const std::string& text) {
            EXPECT_EQ(text.size(), want.reference);
            EXPECT_EQ(formDiaglogEqCompareString(text, true).size(), want.stored);
            ASSERT_FALSE(text.empty());
            EXPECT_EQ(text.back(), '\n');
            EXPECT_NE(text[text.size() - 2], ' ');
        };
        check(cam.GetSimEquations());
        // A design keeps the text as the file gave it.
        std::vector<std::string> lines = {"VMVERSION: 2.2.7\n", "// design\n", "// do not edit\n"};
        cam.Save(lines);
        int index = 0;
        std::unique_ptr<CAMg> back(GetFirstCAMaFromStringArray(lines, index));
        ASSERT_TRUE(back);
        check(back->GetSimEquations());
    }
}

// The definition reader keeps what it read of a file for the next read in the same thread: a CAM read
// with those caches empty (on a thread of its own) and with them full gives the same record.
TEST_F(LibraryCams, EveryFileReadsTheSameWithTheLoadCachesColdAndWarm)
{
    // What the reader made of the file, section by section, and the CAM's record.
    auto record = [](const std::string& path) {
        CAMg cam("library");
        std::vector<std::string> lines;
        if (cam.readloadDatafromFile(path) != 0)
            return std::vector<std::string>{"not read: " + cam.GetErrorText()};
        lines = {cam.GetModuleId(), cam.GetDialogEquations(), cam.GetSimEquations(), cam.GetErrorText()};
        for (const auto& n : cam.GetNetlists())
            n->WriteToStringArray(lines);
        for (const auto& d : cam.GetDialogItemLists())
            d->Write(lines);
        cam.GetMcuProgrammable().Write(lines);
        for (const auto& b : cam.GetBitmaps())
            lines.push_back(b->GetName() + " " + std::to_string(b->GetWidth()) + "x" +
                            std::to_string(b->GetHeight()) + " " + std::to_string(b->GetPixelByteCount()));
        lines.push_back(std::to_string(cam.GetLineDrawings().size()) + " drawings, " +
                        std::to_string(cam.GetNotes().size()) + " notes");
        for (const auto& c : cam.GetContacts())
            lines.push_back(c->GetName() + " " + std::to_string(c->GetContactType()));
        cam.Save(lines);
        return lines;
    };
    const std::vector<std::string> files = libraryFiles();
    ASSERT_FALSE(files.empty());
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        std::vector<std::string> cold;
        std::thread([&] { cold = record(path); }).join();
        const std::vector<std::string> warm = record(path);
        const std::vector<std::string> again = record(path);
        ASSERT_GT(cold.size(), 1u) << cold.front();
        EXPECT_EQ(cold, warm);
        EXPECT_EQ(warm, again);
    }
}

// The library browser lists both family folders and, in each, every CAM, approved.
TEST_F(LibraryCams, TheBrowserListsBothFamilies)
{
    SelectCamDlg d;
    d.show();
    EXPECT_EQ(vemo::test::columnTexts(*d.LibraryList(), 0),
              (std::vector<std::string>{"KPx10 Standard", "KPx11 Standard"}));
    for (const char* family : {"KPx10 Standard", "KPx11 Standard"}) {
        SCOPED_TRACE(family);
        d.FillCamList(family);
        std::vector<std::string> ids = vemo::test::columnTexts(*d.CamList(), 0);
        std::sort(ids.begin(), ids.end());
        std::vector<std::string> want;
        for (const auto& [id, lengths] : libraryLengths())
            want.push_back(id);
        std::sort(want.begin(), want.end());
        EXPECT_EQ(ids, want);
        for (const std::string& approved : vemo::test::columnTexts(*d.CamList(), 2))
            EXPECT_EQ(approved, "Yes");
    }
}

TEST_F(LibraryCams, TheTwoFamiliesDifferOnlyInChipTypesAndChecksum)
{
    for (const auto& [id, lengths] : libraryLengths()) {
        SCOPED_TRACE(id);
        auto lines = [&](const std::string& family) {
            std::vector<std::string> out;
            std::ifstream in(libraryRoot() + "/" + family + "/" + id + ".cam");
            std::string l;
            while (std::getline(in, l))
                if (l.rfind("CHIPVERSION:", 0) != 0 && l.rfind("IPCHECKSUM:", 0) != 0 &&
                    l.rfind("//", 0) != 0)
                    out.push_back(l);
            return out;
        };
        const std::vector<std::string> a = lines("KPx10 Standard");
        EXPECT_FALSE(a.empty());
        EXPECT_EQ(a, lines("KPx11 Standard"));
    }
}

TEST_F(LibraryCams, CellSimulationTextsHaveTheirSetLengths)
{
    const struct
    {
        const char* file;
        SimLengths lengths;
    } cells[] = {{"KPx10_input.cam", {2401, 3380}},  {"KPx10_inmux.cam", {3437, 4639}},
                 {"KPx11_input.cam", {2802, 3961}},  {"KPx11_inmux.cam", {4071, 5491}},
                 {"KPx10_output.cam", {2679, 4062}}, {"KPx11_output.cam", {2679, 4062}}};
    for (const auto& c : cells) {
        SCOPED_TRACE(c.file);
        CAMg cam("cell");
        ASSERT_EQ(cam.readloadDatafromFile(std::string(VEMO_DATA_DIR) + "/VMdata/" + c.file), 0)
            << cam.GetErrorText();
        EXPECT_TRUE(cam.IsApproved());
        EXPECT_EQ(cam.GetSimEquations().size(), c.lengths.reference);
        EXPECT_EQ(formDiaglogEqCompareString(cam.GetSimEquations(), true).size(), c.lengths.stored);
    }
}

TEST_F(LibraryCams, AMissingDefinitionIsNamedAndNothingIsMade)
{
    chip* c = newChip(2);
    const int before = Singleton<CAMManager>::Instance()->GetCount();
    std::string error;
    EXPECT_EQ(vemo::MakeCAM(c, grafUtil.get(), "NoSuchCam", "X", 50, 50, {0, -1, -1, -1}, error), nullptr);
    EXPECT_EQ(error.rfind("Can't find file NoSuchCam.cam in path", 0), 0u) << error;
    EXPECT_EQ(Singleton<CAMManager>::Instance()->GetCount(), before);
    // The family folder follows the chip type.
    EXPECT_NE(vemo::FindLibraryCam(2, "FILTERBIQUAD").find("KPx11 Standard"), std::string::npos);
    EXPECT_NE(vemo::FindLibraryCam(1, "FILTERBIQUAD").find("KPx10 Standard"), std::string::npos);
}

// ---- the dialog equations ----

// Over the grid: the netlist exists, every capacitor of its cell gets an integer in 1..255 that the
// built line carries as its value word, and every netlist is reached.
TEST_F(LibraryCams, EquationsChooseAnExistingNetlistAndValidCapacitors)
{
    for (int type : {0, 2}) {
        chip* c = newChip(type);
        for (const auto& [id, lengths] : libraryLengths()) {
            SCOPED_TRACE(id);
            CAMg* cam = make(c, id, id + "_1");
            ASSERT_NE(cam, nullptr);
            const double fc = cam->GetClockFrequencyHz(0) / 1000.0;
            std::set<std::string> names, reached;
            for (const auto& n : cam->GetNetlists())
                names.insert(n->GetName());
            for (const Pairs& p : parameterGrid(id, fc > 0 ? fc : 1000.0)) {
                vemo::ChangeCAM(cam, p);
                const std::string net = cam->myCurrentNetlistName;
                ASSERT_EQ(names.count(net), 1u) << net;
                reached.insert(net);
                for (const std::string& line : cellLines(cam)) {
                    const std::vector<std::string> w = wordsOf(line);
                    if (w.empty() || w[0] != "cap")
                        continue;
                    ASSERT_EQ(w.size(), 5u) << line;
                    const double v = doubleOf(cam, w[1]);
                    EXPECT_EQ(v, std::floor(v)) << w[1];
                    EXPECT_GE(v, 1.0) << w[1] << " " << net;
                    EXPECT_LE(v, 255.0) << w[1] << " " << net;
                    EXPECT_EQ(w[4], std::to_string(int(v))) << line;
                }
            }
            EXPECT_EQ(reached, names);
        }
        removeAll();
    }
}

// The realized values are what the integer capacitors give and lie within their quantisation bound
// of the request, for requests the capacitors can meet.
TEST_F(LibraryCams, RealizedValuesAreWithinTheQuantisationBound)
{
    chip* c = newChip(0);
    CAMg* gain = make(c, "GainInv", "Gain");
    for (double g : {0.013, 0.5, 1.0, 3.7, 42.0, 99.0}) {
        vemo::ChangeCAM(gain, {{"G", g}});
        const double cin = doubleOf(gain, "Cin"), cout = doubleOf(gain, "Cout");
        EXPECT_NEAR(doubleOf(gain, "G"), g, g * 0.5 / std::min(cin, cout)) << g;
    }
    CAMg* bq = make(c, "FILTERBIQUAD", "Biquad");
    const double fc = bq->GetClockFrequencyHz(0) / 1000.0;
    ASSERT_GT(fc, 0.0);
    // The clock sets Fo's range, which reaches past a tenth of the clock.
    CAMg* bl = make(c, "FILTERBILINEAR", "Bilinear");
    for (CAMg* f : {bq, bl})
        EXPECT_GE(doubleOf(f, "Fo_upper_limit"), fc / 11) << f->GetInstanceName();
    for (int filt : {0, 1})
        for (double ratio : {50.0, 11.0}) {
            vemo::ChangeCAM(bl, {{"filt", filt}, {"Fo", fc / ratio}, {"G", 2.0}});
            const double bound =
                0.5 / doubleOf(bl, "Cin") + 0.5 / doubleOf(bl, "Cout") + 0.5 / doubleOf(bl, "Cint");
            EXPECT_NEAR(doubleOf(bl, "Fo"), fc / ratio, fc / ratio * bound) << filt << " " << ratio;
            EXPECT_NEAR(doubleOf(bl, "G"), 2.0, 2.0 * bound) << filt << " " << ratio;
        }
    struct Case
    {
        int filt;
        double ratio, q, g;
    } cases[] = {{0, 50, 0.7071, 1}, {0, 50, 5, 2}, {1, 50, 0.7071, 1}, {2, 11, 2, 1},
                 {2, 11, 70, 1},     {3, 11, 2, 1}, {0, 11, 0.5, 10}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.filt * 1000 + k.q);
        vemo::ChangeCAM(
            bq,
            {{"filt", k.filt}, {"Fo", fc / k.ratio}, {"Q", k.q}, {"G", k.g}, {"Glow", k.g}, {"Ghigh", k.g}});
        // Every capacitor of the netlist contributes at most half a unit of relative error.
        double bound = 0.0;
        for (const std::string& line : cellLines(bq)) {
            const std::vector<std::string> w = wordsOf(line);
            if (w.size() == 5 && w[0] == "cap")
                bound += 0.5 / doubleOf(bq, w[1]);
        }
        EXPECT_NEAR(doubleOf(bq, "Fo"), fc / k.ratio, fc / k.ratio * bound);
        EXPECT_NEAR(doubleOf(bq, "Q"), k.q, k.q * 2 * bound);
    }
    // The gains a form does not use are realized as asked, so the designer's check finds nothing in them.
    struct Unused
    {
        int filt;
        std::vector<std::string> items;
    } unused[] = {{0, {"Glow", "Ghigh"}}, {2, {"Glow", "Ghigh"}}, {3, {"G"}}};
    const std::map<std::string, double> asked = {{"G", 2.5}, {"Glow", 0.4}, {"Ghigh", 3}};
    for (const Unused& u : unused) {
        SCOPED_TRACE(u.filt);
        vemo::ChangeCAM(
            bq, {{"filt", u.filt}, {"Fo", fc / 11}, {"Q", 2}, {"G", 2.5}, {"Glow", 0.4}, {"Ghigh", 3}});
        for (const std::string& item : u.items) {
            std::string realized;
            ASSERT_TRUE(bq->GetStringVariable(item + "_realizedString", realized)) << item;
            EXPECT_NEAR(std::stod(realized), asked.at(item), 1e-6) << item;
        }
    }
}

// The later CAMs' realized values are what their integer capacitors give, within the quantisation
// bound of the request: half a unit of relative error per capacitor of the netlist.
TEST_F(LibraryCams, LaterRealizedValuesAreWithinTheQuantisationBound)
{
    chip* c = newChip(0);
    CAMg* probe = make(c, "GainInv", "Clock");
    const double fc = probe->GetClockFrequencyHz(0) / 1000.0;
    ASSERT_GT(fc, 0.0);
    struct Case
    {
        const char* type;
        Pairs pairs;
        std::vector<std::string> checked; // items whose request is met
    } cases[] = {
        {"GainInvHold", {{"G", 0.37}}, {"G"}},
        {"GainInvHold", {{"G", 42}}, {"G"}},
        {"GainInv2Stage", {{"G", 0.013}}, {"G"}},
        {"GainInv2Stage", {{"G", 777}}, {"G"}},
        {"GainNonInvPhase", {{"z", 1.3}}, {"z"}},
        {"GainNonInvPhase", {{"z", 61}}, {"z"}},
        {"Differentiator", {{"K", 0.07}}, {"K"}},
        {"SumInv", {{"in3", 1}, {"G1", 0.3}, {"G2", 7}, {"G3", 1.1}}, {"G1", "G2", "G3"}},
        {"SumHalfCycle4",
         {{"in3", 1}, {"in4", 2}, {"G1", 0.5}, {"G2", 3.3}, {"G3", 1}, {"G4", 0.9}},
         {"G1", "G2", "G3", "G4"}},
        {"SumFilter3",
         {{"in3", 1}, {"Fo", fc / 50}, {"G1", 2}, {"G2", 0.7}, {"G3", 1.5}},
         {"Fo", "G1", "G2", "G3"}},
        {"SumFilter3", {{"Fo", fc / 11}, {"G1", 1}, {"G2", 4}}, {"Fo", "G1", "G2"}},
        {"BilinearAllpass", {{"filt", 2}, {"Fo", fc / 50}, {"G", 1}}, {"Fo", "G"}},
        {"BilinearAllpass", {{"filt", 1}, {"Fo", fc / 11}, {"G", 3}}, {"Fo", "G"}},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.type) + " " + std::to_string(n));
        CAMg* cam = make(c, k.type, "R" + std::to_string(n++), k.pairs);
        ASSERT_NE(cam, nullptr);
        double bound = 0.0;
        for (const std::string& line : cellLines(cam)) {
            const std::vector<std::string> w = wordsOf(line);
            if (w.size() == 5 && w[0] == "cap")
                bound += 0.5 / doubleOf(cam, w[1]);
        }
        for (const std::string& item : k.checked) {
            double want = 0;
            for (const auto& [name, v] : k.pairs)
                if (name == item)
                    want = v;
            EXPECT_NEAR(doubleOf(cam, item), want, want * bound) << item;
        }
    }
}

// Every CAM placed with its defaults on a chip of each type its folder serves, at the chip's default
// clock: every value lies within its limits, so the dialog asks nothing about out-of-range values.
TEST_F(LibraryCams, DefaultsLieWithinTheirLimitsOnEveryChipType)
{
    for (int type = 0; type < 4; ++type)
        for (const auto& [id, lengths] : libraryLengths()) {
            SCOPED_TRACE(id + " on type " + std::to_string(type));
            chip* c = newChip(type);
            CAMg* cam = make(c, id, "Defaults");
            ASSERT_NE(cam, nullptr);
            for (const auto& v : cam->GetCurrentDialogItemList().GetValues()) {
                double lo = -HUGE_VAL, hi = HUGE_VAL;
                cam->GetDoubleVariable(v->name + "_lower_limit", lo);
                cam->GetDoubleVariable(v->name + "_upper_limit", hi);
                EXPECT_GE(v->value, lo) << v->name;
                EXPECT_LE(v->value, hi) << v->name;
            }
            removeAll();
        }
}

// ---- routing ----

struct PlacedCap
{
    std::string name;
    int value;
};

const char* const kInputContacts[] = {"In", "Input1", "Input2", "Input3", "Input4"};

class LibraryRouting : public LibraryCams, public ::testing::WithParamInterface<std::tuple<std::string, int>>
{
};

// Every netlist of a CAM, alone in a chip of each type its folder serves, between input cells and an
// output cell, routes with every part on a chip component; each capacitor's chip bits hold the value
// the equations gave it, and the image, decoded on its own, makes every connection of the netlist and
// no other.
TEST_P(LibraryRouting, EveryNetlistRoutesAloneAndItsImageDecodesToIt)
{
    const std::string id = std::get<0>(GetParam());
    const int type = std::get<1>(GetParam());
    {
        {
            // One parameter set per netlist, found over the grid.
            std::map<std::string, Pairs> byNetlist;
            {
                chip* c = newChip(type);
                CAMg* cam = make(c, id, "probe");
                ASSERT_NE(cam, nullptr);
                const double fc = cam->GetClockFrequencyHz(0) / 1000.0;
                for (const Pairs& p : parameterGrid(id, fc > 0 ? fc : 1000.0)) {
                    vemo::ChangeCAM(cam, p);
                    byNetlist.emplace(cam->myCurrentNetlistName, p);
                }
                removeAll();
            }
            for (const auto& [net, pairs] : byNetlist) {
                SCOPED_TRACE(id + " " + net + " on type " + std::to_string(type));
                chip* c = newChip(type);
                CAMg* cam = make(c, id, "Alone", pairs);
                ASSERT_NE(cam, nullptr);
                ASSERT_EQ(cam->myCurrentNetlistName, net);
                std::vector<PlacedCap> caps;
                for (const std::string& line : cellLines(cam)) {
                    const std::vector<std::string> w = wordsOf(line);
                    if (w.size() == 5 && w[0] == "cap")
                        caps.push_back({w[1], std::atoi(w[4].c_str())});
                }
                // Input k from input cell k (In from the first); every other input from the first
                // cell still free.
                std::set<int> freeCells = {1, 2, 3, 4};
                std::vector<Contact*> others;
                for (const auto& k : cam->GetContacts()) {
                    if (k->IsOutput())
                        continue;
                    const std::string name = k->GetName();
                    int cell = 0;
                    if (name == "In")
                        cell = 1;
                    else if (name.size() == 6 && name.rfind("Input", 0) == 0)
                        cell = name[5] - '0';
                    if (cell >= 1 && cell <= 4 && freeCells.erase(cell)) {
                        connectCell(c, ("InputCell" + std::to_string(cell)).c_str(), "Out", k.get());
                    } else {
                        others.push_back(k.get());
                    }
                }
                for (Contact* k : others) {
                    ASSERT_FALSE(freeCells.empty()) << k->GetName();
                    const int cell = *freeCells.begin();
                    freeCells.erase(freeCells.begin());
                    connectCell(c, ("InputCell" + std::to_string(cell)).c_str(), "Out", k);
                }
                if (id != "VoltageSource")
                    connectCell(c, "OutputCell1", "In", cam->FindContactByName("Out"));
                messages.clear();
                EXPECT_EQ(c->RouteCircuit(), 1);
                Router* r = c->GetRouter();
                ASSERT_NE(r, nullptr);
                EXPECT_FALSE(r->HasRoutingFailed()) << (messages.empty() ? "" : messages.front());
                const int cab = cam->GetClaimedCabs().empty() ? 0 : cam->GetClaimedCabs().front();
                if (id == "VoltageSource") {
                    EXPECT_TRUE(cam->GetClaimedCabs().empty());
                    removeAll();
                    continue;
                }
                ASSERT_GE(cab, 1);
                // Nothing of the CAM is left without its chip component; a comparator's reference
                // capacitors take C1 and C2, the other capacitors are handed out from C8 downward.
                static const std::set<std::string> placed = {"cap",  "capcomp1",   "capcomp2",  "opamp",
                                                             "comp", "dynswitch2", "dynswitch3"};
                std::map<std::string, std::string> camType;
                for (auto& comp : *r->GetCabComponents(kOriginCam, cab)) {
                    camType[comp->myInstanceId] = comp->myType;
                    if (placed.count(comp->myType)) {
                        EXPECT_FALSE(comp->myAssociatedInstanceId.empty())
                            << comp->myType << " " << comp->myInstanceId;
                    }
                }
                const auto& image = r->GetRamImage();
                std::set<std::string> ordinary, expectedOrdinary;
                for (const PlacedCap& k : caps) {
                    SCOPED_TRACE(k.name);
                    const vtComponent* chipCap = nullptr;
                    for (auto& comp : *r->GetCabComponents(kOriginChip, cam->GetAllocatedCab(0)))
                        if (comp->myAssociatedInstanceId == k.name)
                            chipCap = comp.get();
                    ASSERT_NE(chipCap, nullptr);
                    const std::string& type = camType[k.name];
                    if (type == "capcomp1" || type == "capcomp2") {
                        EXPECT_EQ(chipCap->myInstanceId, type == "capcomp1" ? "C1" : "C2");
                    } else {
                        ordinary.insert(chipCap->myInstanceId);
                        expectedOrdinary.insert("C" + std::to_string(8 - int(expectedOrdinary.size())));
                    }
                    EXPECT_EQ(chipCap->myValue, k.value);
                    int bits = 0;
                    for (int i = 0; i < 8; ++i)
                        bits |= image[size_t(chipCap->myValueBank)][size_t(chipCap->myValueBit + i)] << i;
                    EXPECT_EQ(bits, k.value);
                }
                EXPECT_EQ(ordinary, expectedOrdinary);
                for (const std::string& p : imagecheck::check(*r))
                    ADD_FAILURE() << p;
                removeAll();
            }
        }
    }
}

std::string routingCaseName(const ::testing::TestParamInfo<std::tuple<std::string, int>>& info)
{
    static const char* const types[] = {"_KP410R06", "_KP310R06", "_KP411R06", "_KP311R06"};
    return std::get<0>(info.param) + types[std::get<1>(info.param)];
}

// Each CAM on a chip of each type (0 and 1 from the KPx10 folder, 2 and 3 from the KPx11 one).
INSTANTIATE_TEST_SUITE_P(EveryCam, LibraryRouting,
                         ::testing::Combine(::testing::ValuesIn([] {
                                                std::vector<std::string> ids;
                                                for (const auto& [id, lengths] : libraryLengths())
                                                    ids.push_back(id);
                                                return ids;
                                            }()),
                                            ::testing::Values(0, 1, 2, 3)),
                         routingCaseName);

// A voltage source's net reaches every CAM input on it: each input's node is switched to the source's
// reference, also when the source drives two inputs of one CAM.
TEST_F(LibraryCams, AVoltageSourceReachesEveryInputItDrives)
{
    struct Case
    {
        const char* id;
        Pairs pairs;
        std::vector<const char*> inputs;
    } cases[] = {{"GainInv", {{"G", 0.5}}, {"In"}},
                 {"SumInv", {}, {"Input1", "Input2"}},
                 {"Selector2", {{"ctrl", 2}}, {"Input1", "Input2"}}};
    for (int type : {0, 2})
        for (const Case& k : cases)
            for (int pol : {0, 1}) {
                SCOPED_TRACE(std::string(k.id) + " on type " + std::to_string(type) + " pol " +
                             std::to_string(pol));
                chip* c = newChip(type);
                CAMg* source = make(c, "VoltageSource", "Source", {{"pol", pol}}, 25, 50);
                CAMg* cam = make(c, k.id, "Driven", k.pairs, 60, 50);
                ASSERT_NE(source, nullptr);
                ASSERT_NE(cam, nullptr);
                view->DrawWorkspace();
                for (const char* name : k.inputs)
                    ASSERT_TRUE(Singleton<WireMeshManager>::Instance()->ConnectContacts(
                        source->FindContactByName("Out"), cam->FindContactByName(name)));
                if (Contact* control = cam->FindContactByName("Control"))
                    connectCell(c, "InputCell2", "Out", control);
                messages.clear();
                c->RouteCircuit();
                Router* r = c->GetRouter();
                ASSERT_NE(r, nullptr);
                EXPECT_FALSE(r->HasRoutingFailed()) << (messages.empty() ? "" : messages.front());
                const std::string reference = pol == 0 ? "PosRef" : "NegRef";
                for (const char* name : k.inputs) {
                    SCOPED_TRACE(name);
                    bool reached = false;
                    for (const auto& route : *r->GetImplementedRoutes(cam->GetAllocatedCab(0)))
                        if (route->myNodeName == name)
                            for (const std::string& sw : route->mySwitches)
                                reached = reached || sw.find(reference) != std::string::npos;
                    EXPECT_TRUE(reached);
                }
                removeAll();
            }
}

// ---- simulated responses ----

// Steps one CAM alone: its input contacts follow the given signals, clock A's events drive it.
class SineBench : public CamBench
{
public:
    explicit SineBench(CAMg* cam) : CamBench(cam, presentInputs(cam)) {}

    // The amplitude of the output at a sine of the given frequency (cycles per clock period), over the
    // events of one phase of clock A (or all), after the start has settled; its phase in radians.
    double gain(double cyclesPerPeriod, double amplitude, int onPhase, int settle, int measure,
                double* phaseShift = nullptr)
    {
        double s = 0, c = 0;
        int n = 0;
        const int total = settle + measure;
        for (int k = 0; k < total; ++k) {
            const double angle = 2 * M_PI * cyclesPerPeriod * k / 2.0;
            if (!event(amplitude * std::sin(angle)))
                return std::nan("");
            if (k < settle)
                continue;
            if (onPhase >= 0 && phase() != onPhase)
                continue;
            s += out() * std::sin(angle);
            c += out() * std::cos(angle);
            ++n;
        }
        if (phaseShift)
            *phaseShift = std::atan2(c, s);
        return n ? 2 * std::hypot(s, c) / n / amplitude : 0;
    }

private:
    // The input contacts of the CAM, in the order In, Input1 .. Input4 of those present.
    static std::vector<std::string> presentInputs(CAMg* cam)
    {
        std::vector<std::string> names;
        for (const char* name : kInputContacts)
            if (cam->FindContactByName(name))
                names.push_back(name);
        return names;
    }
};

TEST_F(LibraryCams, GainsFollowTheirRealizedValueOverASine)
{
    chip* c = newChip(0);
    struct Case
    {
        const char* type;
        Pairs pairs;
        double sign;
    } cases[] = {{"GainInv", {{"G", 2.5}}, -1},
                 {"GainInv", {{"G", 0.3}}, -1},
                 {"GainHalfCycle", {{"pol", 0}, {"isp", 0}, {"G", 1.7}}, 1},
                 {"GainHalfCycle", {{"pol", 1}, {"isp", 1}, {"G", 0.8}}, -1}};
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.type) + " " + std::to_string(n));
        CAMg* cam = make(c, k.type, "G" + std::to_string(n++), k.pairs);
        const double g = doubleOf(cam, "G");
        SineBench bench(cam);
        ASSERT_TRUE(bench.ready);
        int valid = 0;
        for (int i = 0; i < 40; ++i) {
            const double v = 0.8 * std::sin(2 * M_PI * i / 40.0);
            ASSERT_TRUE(bench.event(v));
            const double o = bench.out();
            // The inverting stages answer on the event itself, the non-inverting one a phase later.
            if (std::string(k.type) == "GainInv") {
                EXPECT_NEAR(o, k.sign * g * v, 2e-5);
                ++valid;
            } else if (o != 0.0) {
                ++valid;
                const double in = k.sign > 0 ? 0.8 * std::sin(2 * M_PI * (i - 1) / 40.0) : v;
                EXPECT_NEAR(o, k.sign * g * in, 2e-5) << i;
            }
        }
        EXPECT_GE(valid, 18); // the zero crossings answer 0 too
    }
}

double lowpass2(double f, double q)
{
    return 1 / std::abs(std::complex<double>(1 - f * f, f / q));
}

// The filters' magnitude at Fo/10, Fo and 10 Fo (below fs/4) against the analogue response of the
// realized Fo, Q and gains; tolerances for fs/Fo = 50 (low-pass, high-pass) and 11 (band-pass, band-stop).
TEST_F(LibraryCams, FilterResponsesAgreeWithTheRealizedValues)
{
    chip* c = newChip(0);
    CAMg* probe = make(c, "GainInv", "Clock");
    const double fc = probe->GetClockFrequencyHz(0) / 1000.0;
    ASSERT_GT(fc, 0.0);
    struct Case
    {
        const char* type;
        int filt;
        double ratio, q, g;
    } cases[] = {{"FILTERBIQUAD", 0, 50, 0.7071, 2}, {"FILTERBIQUAD", 0, 50, 3, 1},
                 {"FILTERBIQUAD", 1, 50, 0.7071, 1}, {"FILTERBIQUAD", 2, 11, 2, 1},
                 {"FILTERBIQUAD", 2, 11, 0.7, 1},    {"FILTERBILINEAR", 0, 50, 0, 2},
                 {"FILTERBILINEAR", 1, 50, 0, 1},    {"BilinearAllpass", 0, 50, 0, 2},
                 {"BilinearAllpass", 1, 50, 0, 1}};
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.type) + " filt " + std::to_string(k.filt) + " Q " + std::to_string(k.q));
        CAMg* cam = make(c, k.type, "F" + std::to_string(n++),
                         {{"filt", k.filt}, {"Fo", fc / k.ratio}, {"Q", k.q}, {"G", k.g}});
        const double fo = doubleOf(cam, "Fo"), q = k.q > 0 ? doubleOf(cam, "Q") : 0, g = doubleOf(cam, "G");
        // Three tones at once, each a whole number of cycles in a window of P clock periods: about Fo/10,
        // Fo and 10 Fo (the last only below fs/4).
        const int P = int(std::lround(10.0 * fc / fo));
        std::vector<int> tones = {1, 10};
        if (100.0 / P < 0.25)
            tones.push_back(100);
        const double amplitude = 0.01;
        // Settling: some time constants of the poles (2Q/w0), at least one window of the lowest tone.
        const double tau = 2.0 * (q > 0 ? q : 1.0) / (2 * M_PI * fo / fc);
        const int settle = 2 * int(std::ceil(5 * tau));
        SineBench bench(cam);
        ASSERT_TRUE(bench.ready);
        std::vector<double> sums(2 * tones.size(), 0.0);
        for (int k = 0; k < settle + 2 * P; ++k) {
            const double t = k / 2.0; // clock periods
            double v = 0;
            for (int m : tones)
                v += amplitude * std::sin(2 * M_PI * m * t / P);
            ASSERT_TRUE(bench.event(v));
            if (k < settle || bench.phase() != 1)
                continue;
            for (size_t i = 0; i < tones.size(); ++i) {
                sums[2 * i] += bench.out() * std::sin(2 * M_PI * tones[i] * t / P);
                sums[2 * i + 1] += bench.out() * std::cos(2 * M_PI * tones[i] * t / P);
            }
        }
        for (size_t i = 0; i < tones.size(); ++i) {
            const double measured = 2 * std::hypot(sums[2 * i], sums[2 * i + 1]) / P / amplitude;
            // The tone's frequency relative to the realized Fo.
            const double f = tones[i] * fc / P / fo;
            double want = 0, tolerance = 0.05;
            if (std::string(k.type) != "FILTERBIQUAD")
                want = k.filt == 0 ? g / std::hypot(1, f) : g * f / std::hypot(1, f);
            else if (k.filt == 0)
                want = g * lowpass2(f, q);
            else if (k.filt == 1)
                want = g * f * f * lowpass2(f, q);
            else
                want = g * (f / q) * lowpass2(f, q);
            if (tones[i] == 100 && k.filt == 0)
                tolerance = 0.25; // the sampled section's stop band at fs/5
            EXPECT_NEAR(measured, want, want * tolerance) << "at " << f << " Fo";
        }
    }
}

// The biquad's sampled structure per clock period, from its capacitors alone: denominator
// z^2 - p1 z + p2, the band-pass numerator K z (z - 1), the high-pass one Kpp (z - 1)^2.
struct BiquadSection
{
    bool lowq = false;
    double k2 = 0, k3 = 0, k4 = 0, p1 = 0, p2 = 0;
    double bandpassK = 0, highpassK = 0;

    explicit BiquadSection(CAMg* cam)
    {
        lowq = cam->myCurrentNetlistName.rfind("lq_", 0) == 0;
        const bool stop = cam->myCurrentNetlistName.find("_bs") != std::string::npos;
        const double ca = doubleOf(cam, "CA1") + (stop ? 0.0 : doubleOf(cam, "CA2"));
        const double cb = doubleOf(cam, "CB1") + doubleOf(cam, "CB2");
        k2 = doubleOf(cam, "C2") / ca;
        k3 = doubleOf(cam, "C3") / cb;
        k4 = doubleOf(cam, "C4") / (lowq ? cb : ca);
        if (lowq) {
            p1 = (2 + k4 - k2 * k3) / (1 + k4);
            p2 = 1 / (1 + k4);
            bandpassK = doubleOf(cam, "Cp") / cb / (1 + k4);
            highpassK = doubleOf(cam, "Cpp") / cb / (1 + k4);
        } else {
            p1 = 2 - k2 * k3 - k3 * k4;
            p2 = 1 - k3 * k4;
            bandpassK = doubleOf(cam, "Cp") / ca * k3;
            highpassK = doubleOf(cam, "Cpp") / cb;
        }
    }
    std::complex<double> denominator(std::complex<double> z) const { return z * z - p1 * z + p2; }
    double largestPole() const
    {
        const std::complex<double> d = std::sqrt(std::complex<double>(p1 * p1 - 4 * p2));
        return std::max(std::abs((p1 + d) / 2.0), std::abs((p1 - d) / 2.0));
    }
    // The band-pass magnitude at t radians per clock period.
    double bandpass(double t) const
    {
        const std::complex<double> z = std::polar(1.0, t);
        return bandpassK * std::abs(z * (z - 1.0) / denominator(z));
    }
    // Its peak (magnitude and place) over a fine grid, refined around the best point.
    std::pair<double, double> bandpassPeak() const
    {
        double best = 0, at = 0;
        for (int i = 1; i < 20000; ++i) {
            const double t = M_PI * i / 20000;
            if (bandpass(t) > best)
                best = bandpass(t), at = t;
        }
        for (double span = M_PI / 20000; span > 1e-12; span /= 2)
            for (double t : {at - span, at + span})
                if (t > 0 && t < M_PI && bandpass(t) > best)
                    best = bandpass(t), at = t;
        return {best, at};
    }
};

// The biquad reports what its sampled structure does: the band-pass gain is the peak of the section
// its capacitors make (reported within 0.05 %, simulated within 1 %, the request within one unit of
// Cp), the high-pass gain its gain at half the clock on phase 1 (within 0.05 %, simulated with an input
// held over each period, within 0.5 %).
TEST_F(LibraryCams, TheBiquadReportsTheGainOfItsSampledStructure)
{
    chip* c = newChip(0);
    CAMg* probe = make(c, "GainInv", "Clock");
    const double fc = probe->GetClockFrequencyHz(0) / 1000.0;
    struct Case
    {
        int filt; // 2 band-pass, 1 high-pass
        double ratio, q, g;
    } cases[] = {{2, 11, 0.7, 1}, {2, 11, 2, 1},      {2, 50, 0.5, 3}, {2, 50, 8, 0.5}, {2, 200, 0.9, 1},
                 {2, 200, 4, 2},  {1, 11, 0.7071, 1}, {1, 50, 0.5, 2}, {1, 200, 0.9, 1}, {1, 20, 2.6, 1},
                 {1, 50, 10, 1.5}, {1, 200, 5, 1}};
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE("filt " + std::to_string(k.filt) + " fc/Fo " + std::to_string(k.ratio) + " Q " +
                     std::to_string(k.q));
        CAMg* cam = make(c, "FILTERBIQUAD", "B" + std::to_string(n++),
                         {{"filt", k.filt}, {"Fo", fc / k.ratio}, {"Q", k.q}, {"G", k.g}});
        ASSERT_NE(cam, nullptr);
        const BiquadSection s(cam);
        ASSERT_LT(s.largestPole(), 1.0);
        const double reported = realized(cam, "G");
        SineBench bench(cam);
        ASSERT_TRUE(bench.ready);
        const double tau = 1.0 / -std::log(s.largestPole()); // clock periods
        if (k.filt == 2) {
            const auto [peak, at] = s.bandpassPeak();
            EXPECT_NEAR(reported, peak, 5e-4 * peak);
            EXPECT_NEAR(reported, k.g, k.g / doubleOf(cam, "Cp") + 1e-4 * k.g);
            const double cycles = at / (2 * M_PI);
            // Large enough that the five decimals the interpreter keeps do not count.
            const double amplitude = std::min(1.0, 3.0 / peak);
            const double measured = bench.gain(cycles, amplitude, 1, 2 * int(std::ceil(8 * tau)),
                                               2 * int(std::lround(8 / cycles)));
            EXPECT_NEAR(measured, peak, 0.01 * peak);
        } else {
            const double half = s.highpassK * std::abs(4.0 / s.denominator(-1.0));
            EXPECT_NEAR(reported, half, 5e-4 * half);
            // Held over each period, changing sign on the events of phase 0.
            ASSERT_TRUE(bench.event(0.0));
            const double amplitude = std::min(1.0, 3.0 / half);
            double v = amplitude, last = 0;
            for (int i = 0; i < std::max(4000, 2 * int(std::ceil(10 * tau))); ++i) {
                const bool phase0Next = bench.phase() == 1;
                if (phase0Next)
                    v = -v;
                ASSERT_TRUE(bench.event(v));
                if (bench.phase() == 1)
                    last = std::fabs(bench.out());
            }
            EXPECT_NEAR(last / amplitude, half, 0.005 * half);
        }
    }
}

// The gain of a biquad stage in its pass band, three ways: the chip's circuit (its cell lines analysed as
// a switched-capacitor circuit), the simulation (compiled, read on phase 1) and the dialog's report,
// against the gain asked for: low-pass and band-stop at DC, high-pass at half the CAM clock, band-pass at
// the circuit's peak. The input is a sinusoid each step sees at its own time, so that a simulation that
// read it on another phase than the circuit would answer with another phase. Every type, both sampling
// phases, Q from 0.5 to 30, the CAM clock 20 to 200 times Fo; within 0.05 dB (the simulation's complex
// gain within that of the circuit's), the request within one unit of the capacitor that sets the gain
// where that unit is larger.
TEST_F(LibraryCams, EveryBiquadFormPassesTheGainAskedOnTheChipInTheSimulationAndAsReported)
{
    using namespace sccircuit;
    chip* c = newChip(0);
    CAMg* probe = make(c, "GainInv", "Clock");
    const double fc = probe->GetClockFrequencyHz(0) / 1000.0;
    SimulationView view;
    simulator sim("sim", nullptr, &view);
    const double asked = 1.5;
    int n = 0;
    for (int filt = 0; filt < 4; ++filt)
        for (int isp = 0; isp < 2; ++isp)
            for (double q : {0.5, 1.9, 2.6, 5.0, 10.0, 30.0})
                for (double ratio : {20.0, 50.0, 200.0}) {
                    CAMg* cam = make(c, "FILTERBIQUAD", "T" + std::to_string(n++),
                                     {{"filt", filt}, {"isp", isp}, {"Fo", fc / ratio}, {"Q", q}, {"G", asked},
                                      {"Glow", asked}, {"Ghigh", asked}});
                    ASSERT_NE(cam, nullptr);
                    SCOPED_TRACE(vemo::strFormat("filt %d isp %d Q %g fCAM/Fo %g: %s", filt, isp, q, ratio,
                                                 cam->GetCurrentNetlistName().c_str()));
                    // An input reaches the output within a phase (the loop check's flag), whichever phases
                    // the contact lines give.
                    EXPECT_TRUE(cam->ComputeFeedthroughFlag());
                    Analysis a(parse(cellLines(cam)));
                    ASSERT_EQ(a.circuit().error, "");
                    Periodic p(a, periodSteps(a.circuit(), {}));
                    ASSERT_EQ(p.error(), "");
                    const Linear circuit(p, false);
                    const int in = a.sourceIndex("In");
                    auto onChip = [&](double w) { return std::abs(circuit.response(in, 0, w)); };
                    // Where the type's gain is: the band-pass's peak found on the circuit.
                    double w = filt == 1 ? M_PI : 0.0;
                    if (filt == 2) {
                        for (int i = 1; i < 4000; ++i)
                            if (onChip(M_PI * i / 4000) > onChip(w))
                                w = M_PI * i / 4000;
                        for (double span = M_PI / 4000; span > 1e-9; span /= 2)
                            for (double t : {w - span, w + span})
                                if (onChip(t) > onChip(w))
                                    w = t;
                    }
                    const double reported = realized(cam, filt == 3 ? "Glow" : "G");
                    const char* unit = filt == 0 || filt == 3 ? "C1" : filt == 1 ? "Cpp" : "Cp";
                    EXPECT_NEAR(reported, asked, std::max(asked * 0.0058, asked / doubleOf(cam, unit)))
                        << "reported against asked, " << unit << " " << doubleOf(cam, unit);

                    // The input at A cos(w t), t in periods; the output read on phase 1 once the slowest
                    // pole has settled.
                    double slowest = 0;
                    for (auto pole : circuit.dominantPoles())
                        slowest = std::max(slowest, std::abs(pole));
                    const int settle = 20 + int(std::ceil(10.0 / -std::log(slowest)));
                    const int measure = filt == 2 ? std::max(200, int(40 * M_PI / w)) : 20;
                    const double amplitude = 0.02;
                    double sc = 0, ss = 0, cc = 0, css = 0, ccs = 0;
                    {
                        CamBench bench(cam, {"In"});
                        bench.attach(&sim);
                        ASSERT_TRUE(bench.ready);
                        for (int k = 0; k < settle + measure; ++k) {
                            for (int phase = 1; phase >= 0; --phase) {
                                ASSERT_TRUE(bench.phaseOfClockA({amplitude * std::cos(w * (k + 0.5 * (1 - phase)))}));
                                ASSERT_EQ(bench.phase(), phase);
                                if (phase == 1 && k >= settle) {
                                    const double y = bench.out(), co = std::cos(w * k), si = std::sin(w * k);
                                    sc += y * co, ss += y * si, cc += co * co, css += si * si, ccs += co * si;
                                }
                            }
                        }
                    }
                    // Least squares on cos and sin (cos alone at DC and half the clock): y = Re(H A e^jwk).
                    std::complex<double> h = sc / cc / amplitude;
                    if (filt == 2) {
                        const double det = cc * css - ccs * ccs;
                        h = std::complex<double>(sc * css - ss * ccs, -(ss * cc - sc * ccs)) / det / amplitude;
                    }
                    const std::complex<double> chip = circuit.response(in, 0, w);
                    EXPECT_LE(std::abs(h - chip), 0.0058 * std::abs(chip))
                        << "simulated " << h << " against the chip's circuit " << chip;
                    const double simulated = std::abs(h);
                    auto db = [](double g) { return 20 * std::log10(g); };
                    EXPECT_NEAR(db(simulated), db(reported), 0.05) << "simulated against reported";
                    Singleton<CAMManager>::Instance()->DeleteCAM(cam);
                }
}

// A low-Q section stays inside the unit circle for every Q its limits accept, and the dialog's floor
// for Q refuses the smaller ones (the equations then design at the floor): poles, the reported Fo and
// Q, and a simulated step that settles at the pass-band gain (within 1 %).
TEST_F(LibraryCams, TheLowQBiquadIsStableForEveryQItAccepts)
{
    chip* c = newChip(0);
    CAMg* probe = make(c, "GainInv", "Clock");
    const double fc = probe->GetClockFrequencyHz(0) / 1000.0;
    struct Case
    {
        double ratio, q;
        bool refused;
    } cases[] = {{11, 0.05, true}, {11, 0.01, true},  {50, 0.01, true},  {8, 0.2, true},
                 {11, 0.3, false}, {50, 0.05, false}, {200, 0.05, false}};
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE("fc/Fo " + std::to_string(k.ratio) + " Q " + std::to_string(k.q));
        CAMg* cam = make(c, "FILTERBIQUAD", "Q" + std::to_string(n++),
                         {{"filt", 0}, {"Fo", fc / k.ratio}, {"Q", k.q}, {"G", 1}});
        ASSERT_NE(cam, nullptr);
        const double floor = doubleOf(cam, "Q_lower_limit");
        EXPECT_EQ(k.q < floor, k.refused) << floor;
        const BiquadSection s(cam);
        ASSERT_TRUE(s.lowq);
        EXPECT_LT(s.largestPole(), 1.0);
        EXPECT_GT(realized(cam, "Fo"), 0.0);
        EXPECT_GT(realized(cam, "Q"), 0.0);
        const double tau = 1.0 / -std::log(s.largestPole());
        SineBench bench(cam);
        ASSERT_TRUE(bench.ready);
        const int events = 2 * int(std::ceil(10 * tau)) + 2;
        double peak = 0;
        // The first integrator settles at k4/k3 times the output: the step keeps it within 2 V.
        const double dc = doubleOf(cam, "C1") / doubleOf(cam, "C2");
        const double level = std::min(1.0, 2.0 * s.k3 / s.k4);
        const double step = level / dc;
        for (int i = 0; i < events; ++i) {
            ASSERT_TRUE(bench.event(step));
            peak = std::max(peak, std::fabs(bench.out()));
        }
        EXPECT_NEAR(std::fabs(bench.out()), level, 0.01 * level);
        EXPECT_LT(peak, 2.0 * level);
    }
}

TEST_F(LibraryCams, ANotchSectionHasItsMinimumAtFoTimesTheRootOfTheGainRatio)
{
    chip* c = newChip(0);
    CAMg* probe = make(c, "GainInv", "Clock");
    const double fc = probe->GetClockFrequencyHz(0) / 1000.0;
    int n = 0;
    for (auto [glow, ghigh] : {std::pair{1.0, 4.0}, std::pair{2.0, 1.0}}) {
        SCOPED_TRACE(glow / ghigh);
        CAMg* cam = make(c, "FILTERBIQUAD", "N" + std::to_string(n++),
                         {{"filt", 3}, {"Fo", fc / 11}, {"Q", 2}, {"Glow", glow}, {"Ghigh", ghigh}});
        const double fo = doubleOf(cam, "Fo"), q = doubleOf(cam, "Q");
        const double notch = fo * std::sqrt(glow / ghigh);
        const double tau = 2.0 * q / (2 * M_PI * fo / fc);
        // The magnitude at the notch and 15 % to either side.
        std::vector<double> m;
        for (double rel : {0.85, 1.0, 1.15}) {
            SineBench bench(cam);
            ASSERT_TRUE(bench.ready);
            const double cycles = rel * notch / fc;
            m.push_back(
                bench.gain(cycles, 0.01, 1, 2 * int(std::ceil(5 * tau)), 2 * int(std::lround(4 / cycles))));
        }
        EXPECT_LT(m[1], m[0]);
        EXPECT_LT(m[1], m[2]);
        EXPECT_LT(m[1], 0.1 * std::min(glow, ghigh));
    }
}

// The later gains over a sine: the two-stage gain on every event, the phase gain z on phase 1 and
// unity on phase 2.
TEST_F(LibraryCams, TwoStageAndPhaseGainsFollowTheirRealizedValues)
{
    chip* c = newChip(0);
    CAMg* two = make(c, "GainInv2Stage", "Two", {{"G", 3.3}});
    CAMg* phase = make(c, "GainNonInvPhase", "Phase", {{"z", 2.7}});
    ASSERT_TRUE(two && phase);
    const double g = doubleOf(two, "G"), z = doubleOf(phase, "z");
    EXPECT_NEAR(g, 3.3, 0.01);
    EXPECT_NEAR(z, 2.7, 0.01);
    {
        SineBench b2(two), bp(phase);
        ASSERT_TRUE(b2.ready && bp.ready);
        for (int i = 0; i < 40; ++i) {
            const double v = 0.8 * std::sin(2 * M_PI * i / 40.0);
            ASSERT_TRUE(b2.event(v));
            ASSERT_TRUE(bp.event(v));
            EXPECT_NEAR(b2.out(), g * v, 2e-5) << i;
            EXPECT_NEAR(bp.out(), (bp.phase() == 1 ? z : 1.0) * v, 2e-5) << i;
        }
    }
    // Each stage stops at 3.85 V: with a gain below 1 the first stage's limit shows at the output.
    vemo::ChangeCAM(two, {{"G", 0.5}});
    SineBench b2(two);
    ASSERT_TRUE(b2.ready);
    ASSERT_TRUE(b2.event(-6.0));
    EXPECT_NEAR(b2.out(), -3.85 * doubleOf(two, "C3") / doubleOf(two, "Cout"), 2e-5);
    ASSERT_TRUE(b2.event(-0.5));
    EXPECT_NEAR(b2.out(), -0.5 * doubleOf(two, "G"), 2e-5);
}

// A held stage answers on its active phase and keeps that answer over the other one.
TEST_F(LibraryCams, HeldStagesKeepTheirOutputOnTheHoldPhase)
{
    chip* c = newChip(0);
    struct Case
    {
        const char* type;
        Pairs pairs;
        int activePhase; // CLOCKAPHASE1 of the answering events
    } cases[] = {{"SampleHold", {{"isp", 0}}, 0},
                 {"SampleHold", {{"isp", 1}}, 1},
                 {"GainInvHold", {{"isp", 0}, {"G", 1.9}}, 1},
                 {"GainInvHold", {{"isp", 1}, {"G", 0.45}}, 0}};
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.type) + " " + std::to_string(n));
        CAMg* cam = make(c, k.type, "H" + std::to_string(n++), k.pairs);
        ASSERT_NE(cam, nullptr);
        const bool sampler = std::string(k.type) == "SampleHold";
        const double g = sampler ? 1.0 : doubleOf(cam, "G");
        SineBench bench(cam);
        ASSERT_TRUE(bench.ready);
        double previousIn = 0, previousOut = 0;
        int active = 0, held = 0;
        for (int i = 0; i < 41; ++i) {
            const double v = 0.7 * std::sin(2 * M_PI * i / 17.0);
            ASSERT_TRUE(bench.event(v));
            if (i > 0) {
                if (bench.phase() == k.activePhase) {
                    // The sampler gives the input of the sampling event, the gain -G times the input now.
                    EXPECT_NEAR(bench.out(), sampler ? previousIn : -g * v, 2e-5) << i;
                    ++active;
                } else {
                    EXPECT_EQ(bench.out(), previousOut) << i;
                    ++held;
                }
            }
            previousIn = v;
            previousOut = bench.out();
        }
        EXPECT_GE(active, 19);
        EXPECT_GE(held, 19);
    }
}

// Over a ramp the differentiator gives -K times the change per event; with hold it keeps that on the
// other phase.
TEST_F(LibraryCams, TheDifferentiatorsOutputOverARampIsMinusKTimesTheSlope)
{
    chip* c = newChip(0);
    int n = 0;
    for (int hold : {0, 1})
        for (int isp : {0, 1}) {
            SCOPED_TRACE(std::to_string(hold) + " " + std::to_string(isp));
            CAMg* cam = make(c, "Differentiator", "D" + std::to_string(n++),
                             {{"isp", isp}, {"hold", hold}, {"K", 6.5}});
            ASSERT_NE(cam, nullptr);
            EXPECT_EQ(cam->myCurrentNetlistName, hold == 0 ? (isp == 0 ? "hold_p1" : "hold_p2") : "track");
            const double k = doubleOf(cam, "K");
            EXPECT_NEAR(k, 6.5, 0.02);
            SineBench bench(cam);
            ASSERT_TRUE(bench.ready);
            const double slope = 0.01; // volts per event
            double previousOut = 0;
            for (int i = 0; i < 30; ++i) {
                ASSERT_TRUE(bench.event(slope * i - 0.1));
                if (i > 1) {
                    // Hold "Yes" (0) keeps the output on the phase that does not sample.
                    const bool holding = hold == 0 && bench.phase() == (isp == 0 ? 0 : 1);
                    if (holding) {
                        EXPECT_EQ(bench.out(), previousOut) << i;
                    } else {
                        EXPECT_NEAR(bench.out(), -k * slope, 1e-6) << i;
                    }
                }
                previousOut = bench.out();
            }
        }
}

// The summers: the inverting summer on every event, the half-cycle summer on its output phase (zero
// on the other; non-inverting inputs one event late), the summing filter at DC and at its corner.
TEST_F(LibraryCams, SummersGiveTheWeightedSumOfTheirInputs)
{
    chip* c = newChip(0);
    auto signal = [](int input, int i) { return 0.2 * std::sin(2 * M_PI * i / (7.0 + 4 * input) + input); };
    {
        for (int in3 : {0, 1}) {
            SCOPED_TRACE("SumInv in3 " + std::to_string(in3));
            CAMg* cam = make(c, "SumInv", "S" + std::to_string(in3),
                             {{"in3", in3}, {"G1", 1.5}, {"G2", 0.25}, {"G3", 3}});
            ASSERT_NE(cam, nullptr);
            const double g[3] = {doubleOf(cam, "G1"), doubleOf(cam, "G2"), doubleOf(cam, "G3")};
            SineBench bench(cam);
            ASSERT_TRUE(bench.ready);
            const int inputs = in3 == 1 ? 3 : 2;
            for (int i = 0; i < 30; ++i) {
                std::vector<double> v;
                double want = 0;
                for (int k = 0; k < inputs; ++k) {
                    v.push_back(signal(k, i));
                    want -= g[k] * v.back();
                }
                ASSERT_TRUE(bench.event(v));
                EXPECT_NEAR(bench.out(), want, 2e-5) << i;
            }
        }
    }
    {
        // in1 non-inverting, in2 inverting, in3 off or non-inverting, in4 inverting; output phase 1 or 2.
        struct Case
        {
            int in3, outp;
        } cases[] = {{0, 0}, {1, 1}, {2, 0}};
        int n = 0;
        for (const Case& k : cases) {
            SCOPED_TRACE("SumHalfCycle4 " + std::to_string(n));
            CAMg* cam = make(c, "SumHalfCycle4", "H" + std::to_string(n++),
                             {{"in1", 0},
                              {"in2", 1},
                              {"in3", k.in3},
                              {"in4", 2},
                              {"outp", k.outp},
                              {"G1", 1.2},
                              {"G2", 0.5},
                              {"G3", 2},
                              {"G4", 0.8}});
            ASSERT_NE(cam, nullptr);
            const double g[4] = {doubleOf(cam, "G1"), doubleOf(cam, "G2"), doubleOf(cam, "G3"),
                                 doubleOf(cam, "G4")};
            // +1 non-inverting, -1 inverting, 0 off.
            const int sign[4] = {1, -1, k.in3 == 0 ? 0 : (k.in3 == 1 ? 1 : -1), -1};
            std::vector<int> present;
            for (int q = 0; q < 4; ++q)
                if (sign[q] != 0)
                    present.push_back(q);
            SineBench bench(cam);
            ASSERT_TRUE(bench.ready);
            std::vector<double> previous(4, 0.0);
            int valid = 0;
            for (int i = 0; i < 30; ++i) {
                std::vector<double> now(4), v;
                for (int q = 0; q < 4; ++q)
                    now[q] = signal(q, i);
                for (int q : present)
                    v.push_back(now[q]);
                ASSERT_TRUE(bench.event(v));
                double want = 0;
                if (bench.phase() == (k.outp == 0 ? 1 : 0)) {
                    for (int q : present)
                        want += sign[q] > 0 ? g[q] * previous[q] : -g[q] * now[q];
                    ++valid;
                }
                if (i > 0) {
                    EXPECT_NEAR(bench.out(), want, 2e-5) << i;
                }
                previous = now;
            }
            EXPECT_GE(valid, 14);
        }
    }
    {
        CAMg* probe = make(c, "GainInv", "Clock");
        const double fck = probe->GetClockFrequencyHz(0) / 1000.0;
        ASSERT_GT(fck, 0.0);
        for (int in3 : {0, 2}) {
            SCOPED_TRACE("SumFilter3 in3 " + std::to_string(in3));
            CAMg* cam = make(c, "SumFilter3", "F" + std::to_string(in3),
                             {{"in1", 1},
                              {"in2", 0},
                              {"in3", in3},
                              {"Fo", fck / 50},
                              {"G1", 1.5},
                              {"G2", 0.5},
                              {"G3", 2}});
            ASSERT_NE(cam, nullptr);
            const double g[3] = {doubleOf(cam, "G1"), doubleOf(cam, "G2"), doubleOf(cam, "G3")};
            const double fo = doubleOf(cam, "Fo");
            const int inputs = in3 == 0 ? 2 : 3;
            {
                // DC: input 1 inverting, inputs 2 and 3 non-inverting.
                const double v[3] = {0.3, -0.4, 0.25};
                double want = -g[0] * v[0] + g[1] * v[1];
                if (inputs == 3)
                    want -= g[2] * v[2];
                SineBench bench(cam);
                ASSERT_TRUE(bench.ready);
                for (int i = 0; i < 2000; ++i)
                    ASSERT_TRUE(bench.event(std::vector<double>(v, v + inputs)));
                EXPECT_NEAR(bench.out(), want, 1e-3);
            }
            if (in3 == 2) {
                // All inputs inverting, the same sine at Fo: the sum of the gains over root 2.
                vemo::ChangeCAM(cam, {{"in2", 1}});
                SineBench bench(cam);
                ASSERT_TRUE(bench.ready);
                const double cycles = doubleOf(cam, "Fo") / fck;
                const double tau = 1.0 / (2 * M_PI * cycles);
                const double m = bench.gain(cycles, 0.01, 1, 2 * int(std::ceil(8 * tau)),
                                            2 * int(std::lround(4 / cycles)));
                EXPECT_NEAR(m, (g[0] + g[1] + g[2]) / std::sqrt(2.0), 0.05 * m);
                EXPECT_NEAR(doubleOf(cam, "Fo"), fo, 1e-9);
            }
        }
    }
}

// The allpass section passes every frequency at the gain G with a phase of -90 degrees at Fo.
TEST_F(LibraryCams, TheAllpassSectionShiftsThePhaseAtUnityGain)
{
    chip* c = newChip(0);
    CAMg* probe = make(c, "GainInv", "Clock");
    const double fc = probe->GetClockFrequencyHz(0) / 1000.0;
    ASSERT_GT(fc, 0.0);
    CAMg* cam = make(c, "BilinearAllpass", "AP", {{"filt", 2}, {"Fo", fc / 50}, {"G", 1}});
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->myCurrentNetlistName, "ap");
    const double fo = doubleOf(cam, "Fo");
    EXPECT_NEAR(fo, fc / 50, fc / 50 * 0.02);
    EXPECT_NEAR(doubleOf(cam, "G"), 1.0, 0.01);
    const double tau = 1.0 / (2 * M_PI * fo / fc);
    for (double rel : {0.1, 1.0, 10.0}) {
        SCOPED_TRACE(rel);
        SineBench bench(cam);
        ASSERT_TRUE(bench.ready);
        const double cycles = rel * fo / fc;
        double shift = 0;
        const double m = bench.gain(cycles, 0.01, 1, 2 * int(std::ceil(8 * tau)),
                                    2 * int(std::lround(std::max(4 / cycles, 200.0))), &shift);
        EXPECT_NEAR(m, 1.0, 0.05);
        if (rel == 1.0) {
            EXPECT_NEAR(shift, -M_PI / 2, 0.1);
        }
    }
}

// ---- a cascade built with the helpers ----

// A 5th-order low-pass of two biquads and a bilinear section, on each family: routes, and a step
// through the three stages reaches the product of their DC gains.
TEST_F(LibraryCams, AFifthOrderLowPassRoutesAndSimulatesOnBothFamilies)
{
    for (int type : {0, 2}) {
        SCOPED_TRACE(type);
        chip* c = newChip(type);
        CAMg* probe = make(c, "GainInv", "Clock", {}, 10, 10);
        const double fc = probe->GetClockFrequencyHz(0) / 1000.0;
        Singleton<CAMManager>::Instance()->DeleteCAM(probe);
        const double fo = fc / 50;
        CAMg* s0 =
            make(c, "FILTERBIQUAD", "Stage0", {{"filt", 0}, {"Fo", fo}, {"G", 1}, {"Q", 0.618}}, 25, 50);
        CAMg* s1 =
            make(c, "FILTERBIQUAD", "Stage1", {{"filt", 0}, {"Fo", fo}, {"G", 1}, {"Q", 1.618}}, 50, 50);
        CAMg* s2 = make(c, "FILTERBILINEAR", "Stage2", {{"filt", 0}, {"Fo", fo}, {"G", 1}}, 75, 50);
        ASSERT_TRUE(s0 && s1 && s2);
        // The designer's "Q 0" for a bilinear section names no item of it and changes nothing.
        EXPECT_EQ(vemo::ChangeCAM(s2, {{"Q", 0}}), 0);
        for (CAMg* s : {s0, s1, s2})
            EXPECT_TRUE(s->IsPlacedInChip()) << s->GetInstanceName();
        view->DrawWorkspace();
        WireMeshManager& meshes = *Singleton<WireMeshManager>::Instance();
        ASSERT_TRUE(meshes.ConnectContacts(s0->FindContactByName("Out"), s1->FindContactByName("In")));
        ASSERT_TRUE(meshes.ConnectContacts(s1->FindContactByName("Out"), s2->FindContactByName("In")));
        messages.clear();
        c->RouteCircuit();
        ASSERT_NE(c->GetRouter(), nullptr);
        EXPECT_FALSE(c->GetRouter()->HasRoutingFailed()) << (messages.empty() ? "" : messages.front());

        {
            // The stages stepped in signal order on a constant input, for about ten time constants.
            SineBench b0(s0), b1(s1), b2(s2);
            ASSERT_TRUE(b0.ready && b1.ready && b2.ready);
            double last = 0;
            for (int k = 0; k < 1200; ++k) {
                ASSERT_TRUE(b0.event(0.2));
                ASSERT_TRUE(b1.event(b0.out()));
                ASSERT_TRUE(b2.event(b1.out()));
                last = b2.out();
            }
            // Each low-pass inverts: three of them give -0.2 times the gains.
            EXPECT_NEAR(last, -0.2 * doubleOf(s0, "G") * doubleOf(s1, "G") * doubleOf(s2, "G"), 0.01);
        }
        removeAll();
    }
}

// ---- the sample designs ----

// Every shipped design is built from library CAMs, routes on each chip, has a generator and a probe,
// and simulates; the inverting gain stage carries its generator's sine from the input pins through the
// chip to the output pins.
TEST_F(LibraryCams, SampleDesignsRouteSimulateAndTheGainStageCarriesPinToPin)
{
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(std::string(VEMO_DATA_DIR) + "/Circuits"))
        if (e.path().extension() == ".vmo")
            files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 5u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        ASSERT_EQ(view->OpenDesign(std::string(VEMO_DATA_DIR) + "/Circuits/" + file, false), "");
        ChipManager& chips = *Singleton<ChipManager>::Instance();
        ASSERT_GE(chips.GetChipCount(), 1);
        CAMManager& cams = *Singleton<CAMManager>::Instance();
        for (auto it = cams.Begin(); it != cams.End(); ++it)
            if ((*it)->GetObjectType() == DRAWABLE_CAMG) {
                EXPECT_TRUE((*it)->IsApproved()) << (*it)->GetInstanceName() << " is a stamped library CAM";
            }
        messages.clear();
        for (chip* c : chips.GetChips()) {
            c->RouteCircuit();
            ASSERT_NE(c->GetRouter(), nullptr);
            EXPECT_FALSE(c->GetRouter()->HasRoutingFailed()) << (messages.empty() ? "" : messages.front());
        }
        EXPECT_GE(view->generatorList.size(), 1u);
        EXPECT_GE(view->probeList.size(), 1u);
        if (file != "InvertingGain.vmo") {
            SimulationView run;
            run.simulationStartTime = 0;
            run.simulationEndTime = 0.0002;
            run.wires = view->wireList;
            run.probeList = view->probeList;
            run.generatorList = view->generatorList;
            run.simulationOutputFileName = root + "sample.csv";
            {
                simulator sim("sim1", grafUtil.get(), &run);
                EXPECT_EQ(sim.runSimulator(run.wires), "");
            }
            std::ifstream in(root + "sample.csv");
            std::string line;
            int rows = 0;
            while (std::getline(in, line))
                ++rows;
            EXPECT_GT(rows, 10);
            continue;
        }
        chip* c = *chips.Begin();
        // Up to the sine's trough, three quarters of a period of the 1 kHz generator.
        SimulationView run;
        run.simulationStartTime = 0;
        run.simulationEndTime = 0.0008;
        run.wires = view->wireList;
        run.probeList = view->probeList;
        run.generatorList = view->generatorList;
        run.simulationOutputFileName = root + "gain.csv";
        // The design's first run samples its probe.
        {
            simulator sim("sim1", grafUtil.get(), &run);
            EXPECT_EQ(sim.runSimulator(run.wires), "");
        }
        std::ifstream in(root + "gain.csv");
        std::string line;
        std::getline(in, line); // the header
        double lo = 1e9, hi = -1e9;
        int rows = 0;
        while (std::getline(in, line)) {
            const size_t comma = line.find(',');
            ASSERT_NE(comma, std::string::npos) << line;
            const double v = std::atof(line.c_str() + comma + 1);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            ++rows;
        }
        // One row per half period of the chip's system clock.
        const double step = 1.0 / (2.0 * c->GetSystemClockFrequency() * 1000.0);
        ASSERT_EQ(rows, int(run.simulationEndTime / step + 0.5));
        // Into the output cell: -2 times the 0.5 V difference of the input pins.
        EXPECT_NEAR(hi, 1.0, 0.02);
        EXPECT_NEAR(lo, -1.0, 0.02);
        // And onto the output pins: 2 V plus and minus half of it.
        CAMg* cell = c->FindCAM("OutputCell1");
        ASSERT_NE(cell, nullptr);
        const double into = cell->FindContactByName("In")->GetSourceValue(run.simulationEndTime);
        EXPECT_NEAR(cell->FindContactByName("Out_pos")->GetCachedValue(), 2.0 + 0.5 * into, 0.02);
        EXPECT_NEAR(cell->FindContactByName("Out_neg")->GetCachedValue(), 2.0 - 0.5 * into, 0.02);
    }
}

// Every sample design shipped, whatever it holds: each chip routes and its image, decoded on its own,
// makes the connections of its CAMs' netlists and wires and no other.
TEST_F(LibraryCams, EverySampleDesignsImageDecodesToItsNetlists)
{
    std::vector<std::string> files;
    for (const auto& f : std::filesystem::directory_iterator(std::string(VEMO_DATA_DIR) + "/Circuits"))
        if (f.path().extension() == ".vmo")
            files.push_back(f.path().string());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        ASSERT_EQ(view->OpenDesign(file, false), "");
        ChipManager& chips = *Singleton<ChipManager>::Instance();
        ASSERT_GE(chips.GetChipCount(), 1);
        for (auto it = chips.Begin(); it != chips.End(); ++it) {
            chip* c = *it;
            messages.clear();
            c->RouteCircuit();
            Router* r = c->GetRouter();
            ASSERT_NE(r, nullptr);
            EXPECT_FALSE(r->HasRoutingFailed()) << (messages.empty() ? "" : messages.front());
            for (const std::string& p : imagecheck::check(*r))
                ADD_FAILURE() << p;
        }
        removeAll();
    }
}

// The check is not blind: a used capacitor's value changed, or a capacitor value set in a CAB that no
// netlist uses, gives a problem where the image as routed gives none.
TEST_F(LibraryCams, TheImageCheckFindsAnImageChangedAfterRouting)
{
    ASSERT_EQ(view->OpenDesign(std::string(VEMO_DATA_DIR) + "/Circuits/OneChip.vmo", false), "");
    ChipManager& chips = *Singleton<ChipManager>::Instance();
    ASSERT_GE(chips.GetChipCount(), 1);
    chip* c = *chips.Begin();
    c->RouteCircuit();
    Router* r = c->GetRouter();
    ASSERT_NE(r, nullptr);
    ASSERT_FALSE(r->HasRoutingFailed());
    for (const std::string& p : imagecheck::check(*r))
        ADD_FAILURE() << p;
    Router::RamImage& image = r->GetRamImage();
    const Router::RamImage routed = image;

    std::set<std::string> usedCaps;
    int usedCab = 0, freeCab = 0;
    for (int cab = 1; cab <= 4; ++cab) {
        bool used = false;
        for (auto& comp : *r->GetCabComponents(kOriginCam, cab)) {
            used = true;
            if (comp->myType == "cap" && !comp->myAssociatedInstanceId.empty() && usedCab == 0)
                usedCaps.insert(comp->myAssociatedInstanceId);
        }
        if (used && usedCab == 0 && !usedCaps.empty())
            usedCab = cab;
        if (!used && freeCab == 0)
            freeCab = cab;
    }
    ASSERT_GT(usedCab, 0);
    ASSERT_GT(freeCab, 0);
    auto chipCap = [&](int cab, bool used) -> const vtComponent* {
        for (auto& comp : *r->GetCabComponents(kOriginChip, cab))
            if (comp->myType == "cap" && (!used || usedCaps.count(comp->myInstanceId)))
                return comp.get();
        return nullptr;
    };
    const vtComponent* changed = chipCap(usedCab, true);
    const vtComponent* stray = chipCap(freeCab, false);
    ASSERT_NE(changed, nullptr);
    ASSERT_NE(stray, nullptr);
    for (const vtComponent* k : {changed, stray}) {
        SCOPED_TRACE(k == changed ? "used capacitor changed" : "capacitor set in a free CAB");
        image = routed;
        int32_t& bit = image[size_t(k->myValueBank)][size_t(k->myValueBit)];
        bit = bit ? 0 : 1;
        EXPECT_FALSE(imagecheck::check(*r).empty());
    }
    image = routed;
    EXPECT_TRUE(imagecheck::check(*r).empty());
    removeAll();
}

} // namespace
