// A design keeps the library CAMs it was saved with; the check sheet tells which of them the library now
// holds in a newer version.
#include "CheckSheetRows.h"
#include "DesignFileTestSupport.h"
#include "ViewFixture.h"

#include "app/CamPlacement.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "cam/CamFileInfo.h"
#include "chip/chip.h"
#include "eqnpack/Eqnpack.h"
#include "equations/builtins/EqnBuiltins.h"
#include "foundation/core/VersionString.h"
#include "simulation/SimulationEquations.h"
#include "simulation/simulator.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

using designtest::atVersion;
using designtest::readBytes;
using designtest::writeBytes;

namespace {

class LibraryVersion : public viewtest::ViewFixture
{
};

const std::string kLibrary = std::string(VEMO_DATA_DIR) + "/Libraries/KPx10 Standard/";

// A row of the CAM page: library, instance version, library version, colour.
struct CamRow
{
    std::string library, instanceVersion, libraryVersion;
    QColor colour;
};

CamRow camRow(const std::string& instance)
{
    const sheettest::VersionRow r = sheettest::versionRow(0, instance);
    return {r.texts[1], r.texts[3], r.texts[4], r.colour};
}

// The tool tip of an instance's row on the CAM page.
std::string camRowTip(const std::string& instance)
{
    CAMVersion_ListCtrl& list = *Singleton<CheckSheet>::Instance()->GetWindow()->Tabs()->CamPage()->List();
    for (int row = 0; row < list.GetItemCount(); ++row)
        if (list.GetItemText(row, 0) == instance)
            return list.topLevelItem(row)->toolTip(4).toStdString();
    ADD_FAILURE() << "no row " << instance;
    return "";
}

// The design's CAM of a module; null when it has none.
CAMg* camOfModule(const std::string& id)
{
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    for (auto it = cams.Begin(); it != cams.End(); ++it)
        if ((*it)->GetModuleId() == id)
            return *it;
    return nullptr;
}

} // namespace

// A biquad and a gain stage placed while the library held them at 1.0.0 keep those definitions in the
// design. Opened against today's library, the check sheet (F4) shows their rows with a newer version
// available, the gain stage's tip telling that its equations answer with ten decimals since; a biquad
// placed anew from the library is up to date.
TEST_F(LibraryVersion, AnOlderPlacedCamShowsANewerVersionAvailableUntilPlacedAnew)
{
    const std::string old = root + "old/KPx10 Standard/";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(old)));
    writeBytes(old + "FILTERBIQUAD.cam",
               atVersion(readBytes(kLibrary + "FILTERBIQUAD.cam"), "1.4.0", "1.0.0"));
    writeBytes(old + "GainInv.cam", atVersion(readBytes(kLibrary + "GainInv.cam"), "1.1.0", "1.0.0"));
    vemo::setFolderOverride(vemo::FolderKind::Libraries, root + "old");
    start();
    VEMOViewModel& model = view->Model();
    chip* c = model.CreateChip(0, 5, 10);
    c->SetChipName("Filter");
    model.DrawWorkspace();
    std::string error;
    ASSERT_NE(vemo::MakeCAM(c, view->GetGrafUtil(), "FILTERBIQUAD", "Stage0", 30, 50, {0, -1, -1, -1}, error),
              nullptr)
        << error;
    ASSERT_NE(vemo::MakeCAM(c, view->GetGrafUtil(), "GainInv", "Gain0", 70, 50, {0, -1, -1, -1}, error), nullptr)
        << error;
    const std::string design = root + "program/Circuits/older.vmo";
    ASSERT_TRUE(model.SaveCircuit(design));

    vemo::setFolderOverride(vemo::FolderKind::Libraries, std::string(VEMO_DATA_DIR) + "/Libraries");
    ASSERT_EQ(model.OpenDesign(design, false), "");
    view->viewport()->setFocus();
    QTest::keyClick(view->viewport(), Qt::Key_F4);
    QApplication::processEvents();
    CheckSheet& sheet = *Singleton<CheckSheet>::Instance();
    ASSERT_NE(sheet.GetWindow(), nullptr);
    ASSERT_TRUE(sheet.GetWindow()->isVisible());
    CamRow row = camRow("Filter\\Stage0");
    EXPECT_EQ(row.library, "KPx10 Standard");
    EXPECT_EQ(row.instanceVersion, "1.0.0");
    EXPECT_EQ(row.libraryVersion, "1.4.0");
    EXPECT_EQ(row.colour, CAMVersion_ListCtrl::kNewerAvailableText) << "Newer version available";
    // The gain stage's equations answer with ten decimals since: its tip says so.
    row = camRow("Filter\\Gain0");
    EXPECT_EQ(row.instanceVersion, "1.0.0");
    EXPECT_EQ(row.libraryVersion, "1.1.0");
    EXPECT_EQ(row.colour, CAMVersion_ListCtrl::kNewerAvailableText) << "Newer version available";
    const std::string tip = camRowTip("Filter\\Gain0");
    EXPECT_EQ(
        tip.rfind("Newer version available:\n\n1.1.0: The simulation equations answer with ten decimals", 0),
        0u)
        << tip;

    // The update a library CAM allows: placed anew from the library.
    chip* opened = nullptr;
    for (chip* k : chips())
        if (k->GetChipName() == "Filter")
            opened = k;
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(vemo::MakeCAM(opened, view->GetGrafUtil(), "FILTERBIQUAD", "Stage1", 50, 80, {0, -1, -1, -1}, error),
              nullptr)
        << error;
    QTest::mouseClick(sheet.GetWindow()->RefreshButton(), Qt::LeftButton);
    row = camRow("Filter\\Stage1");
    EXPECT_EQ(row.instanceVersion, "1.4.0");
    EXPECT_EQ(row.colour, CAMVersion_ListCtrl::kUpToDateText) << "Up to date";
    EXPECT_EQ(camRow("Filter\\Stage0").colour, CAMVersion_ListCtrl::kNewerAvailableText);
    sheet.prepareForExit();
}

// A design saved while the library held FILTERBIQUAD 1.1.0 keeps that definition: reopened, its biquad
// runs compiled with the set of the 1.1.0 script, and its check-sheet row shows a newer version available
// and, over it, what the newer versions mend and that a filter QuorlexFilter made should be sent again.
TEST_F(LibraryVersion, ADesignWithTheEarlierBiquadRunsCompiledAndItsRowTellsWhatTheNewerVersionMends)
{
    vemo::SetSimulationInterpreterFolder(VEMO_BIN_DIR);
    const vemo::EquationLibrary previous =
        vemo::SetEquationLibrary({&chooseEquations, &ExecuteEquations, &ExecuteEquationValues, &ExecuteEquationsBound});
    vemo::setFolderOverride(vemo::FolderKind::Libraries, std::string(VEMO_DATA_DIR) + "/Libraries");
    start();
    VEMOViewModel& model = view->Model();
    const std::string design = root + "program/Circuits/earlier.vmo";
    writeBytes(design, readBytes(std::string(VEMO_FIXTURES_DIR) + "/designs/BiquadLowpassFilterbiquad110.vmo"));
    ASSERT_EQ(model.OpenDesign(design, false), "");
    CAMg* biquad = camOfModule("FILTERBIQUAD");
    ASSERT_NE(biquad, nullptr);
    EXPECT_EQ(biquad->GetModuleVersion(), "1.1.0");
    // The text it was saved with: the 1.1.0 script, whose low-Q band-pass still follows the sampling phase.
    const std::string text = formDiaglogEqCompareString(biquad->GetSimEquations(), true);
    EXPECT_EQ(text.size(), 1140u);
    EXPECT_NE(text.find("if(filt==1||netlist==Qlq_bpQ)"), std::string::npos);

    SimulationView run;
    run.simulationEndTime = 0.0002;
    run.wires = model.wireList;
    run.probeList = model.probeList;
    run.generatorList = model.generatorList;
    {
        simulator sim("sim", nullptr, &run);
        ASSERT_EQ(sim.runSimulator(run.wires), "");
    }
    EXPECT_GT(biquad->GetSimRunCount(), 100u);
    EXPECT_EQ(biquad->GetSimEquationSet(), 54) << "the compiled set of the 1.1.0 script";

    view->viewport()->setFocus();
    QTest::keyClick(view->viewport(), Qt::Key_F4);
    QApplication::processEvents();
    CheckSheet& sheet = *Singleton<CheckSheet>::Instance();
    ASSERT_NE(sheet.GetWindow(), nullptr);
    const std::string instance = dynamic_cast<chip*>(biquad->GetOwner())->GetChipName() + "\\" + biquad->GetInstanceName();
    const CamRow row = camRow(instance);
    EXPECT_EQ(row.instanceVersion, "1.1.0");
    EXPECT_EQ(row.libraryVersion, "1.4.0");
    EXPECT_EQ(row.colour, CAMVersion_ListCtrl::kNewerAvailableText) << "Newer version available";
    const std::string tip = camRowTip(instance);
    EXPECT_EQ(tip.rfind("Newer version available:\n\n1.4.0: Integrator A swings no more than the output", 0),
              0u)
        << tip;
    EXPECT_NE(tip.find("\n\n1.3.0: The high-Q high-pass gives the gain asked for"), std::string::npos) << tip;
    EXPECT_NE(tip.find("answer with ten decimals (five before)"), std::string::npos) << tip;
    EXPECT_NE(tip.find("\n\n1.2.0: "), std::string::npos) << tip;
    EXPECT_NE(tip.find("again from QuorlexFilter"), std::string::npos) << tip;
    // A CAM of the library's own version has no such tip.
    std::string error;
    ASSERT_NE(vemo::MakeCAM(dynamic_cast<chip*>(biquad->GetOwner()), view->GetGrafUtil(), "FILTERBIQUAD", "Anew", 70,
                            30, {0, -1, -1, -1}, error),
              nullptr)
        << error;
    QTest::mouseClick(sheet.GetWindow()->RefreshButton(), Qt::LeftButton);
    EXPECT_EQ(camRowTip(dynamic_cast<chip*>(biquad->GetOwner())->GetChipName() + "\\Anew"), "");
    sheet.prepareForExit();
    vemo::SetEquationLibrary(previous);
}

// Every library CAM whose simulation text the last release held otherwise (an earlier text the compiled
// equation library keeps for it) tells, from its first version on, what the newer versions change: their
// answers take ten decimals; and its last version's entry is its file's version.
TEST(LibraryRevisions, EveryCamWhoseTextChangedTellsItsNewerVersion)
{
    const std::string earlier = std::string(VEMO_DATA_DIR) + "/../eqnpack/texts/earlier/";
    int cams = 0;
    for (const char* family : {"KPx10 Standard", "KPx11 Standard"})
        for (const auto& f :
             std::filesystem::directory_iterator(std::string(VEMO_DATA_DIR) + "/Libraries/" + family)) {
            if (f.path().extension() != ".cam")
                continue;
            const std::string id = f.path().stem().string();
            SCOPED_TRACE(std::string(family) + "/" + id);
            bool changed = std::filesystem::exists(earlier + id + ".inc");
            for (const auto& e : std::filesystem::directory_iterator(earlier))
                changed = changed || e.path().filename().string().rfind(id + "-", 0) == 0;
            EXPECT_TRUE(changed) << "every library CAM's answers took ten decimals";
            const std::string text = CamFileInfo::ReadWholeFile(f.path().string());
            const std::vector<std::pair<std::string, std::string>> entries =
                CamFileInfo::ReadRevisionEntries(text);
            ASSERT_FALSE(entries.empty());
            EXPECT_EQ(entries.front().first, CamFileInfo::ReadModuleVersion(text));
            std::string since;
            for (const auto& [version, words] : entries)
                if (CompareVersionStrings(version, "1.0.0") == 1)
                    since += words + " ";
            EXPECT_NE(since.find("The simulation equations answer with ten decimals (five before)"),
                      std::string::npos)
                << since;
            ++cams;
        }
    EXPECT_EQ(cams, 54);
}

namespace {

// A run's settings whose message boxes are answered and kept.
struct AnsweredRun : SimulationView
{
    int ShowMessage(const std::string& text, const char* caption, unsigned style, bool) override
    {
        shown.push_back(text);
        captions.push_back(caption ? caption : "");
        styles.push_back(style);
        return answer;
    }
    int answer = IDYES;
    std::vector<std::string> shown, captions;
    std::vector<unsigned> styles;
};

} // namespace

// A design saved by the last release holds its CAMs' and cells' earlier simulation texts, whose answers
// keep five decimals. Run with "Run Only Interpreted", the run names each such CAM before it starts, among
// the possible errors it asks to go on with: Yes runs, No stops. Run compiled it says nothing, nor does a
// design of today's library run interpreted.
TEST_F(LibraryVersion, AnInterpretedRunSaysWhichCamsAnswerWithFiveDecimals)
{
    vemo::SetSimulationInterpreterFolder(VEMO_BIN_DIR);
    const vemo::EquationLibrary previous = vemo::SetEquationLibrary(
        {&chooseEquations, &ExecuteEquations, &ExecuteEquationValues, &ExecuteEquationsBound});
    vemo::setFolderOverride(vemo::FolderKind::Libraries, std::string(VEMO_DATA_DIR) + "/Libraries");
    start();
    VEMOViewModel& model = view->Model();
    struct Case
    {
        const char* design;
        bool interpreted;
        int answer;
        bool warned, ran;
    } cases[] = {
        {"/designs/BiquadLowpassFilterbiquad110.vmo", true, IDYES, true, true},
        {"/designs/BiquadLowpassFilterbiquad110.vmo", true, IDNO, true, false},
        {"/designs/BiquadLowpassFilterbiquad110.vmo", false, IDYES, false, true},
        {"", true, IDYES, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.design[0] ? c.design : "today's sample") +
                     (c.interpreted ? ", interpreted" : ""));
        const std::string design = root + "program/Circuits/run.vmo";
        writeBytes(design,
                   readBytes(c.design[0] ? std::string(VEMO_FIXTURES_DIR) + c.design
                                         : std::string(VEMO_DATA_DIR) + "/Circuits/BiquadLowpass.vmo"));
        ASSERT_EQ(model.OpenDesign(design, false), "");
        CAMg* biquad = camOfModule("FILTERBIQUAD");
        ASSERT_NE(biquad, nullptr);
        AnsweredRun run;
        run.answer = c.answer;
        run.simulationEndTime = 0.0002;
        run.doNotRunCompiledSimEq = c.interpreted;
        run.wires = model.wireList;
        run.probeList = model.probeList;
        run.generatorList = model.generatorList;
        std::string result;
        {
            simulator sim("sim", nullptr, &run);
            result = sim.runSimulator(run.wires);
        }
        ASSERT_EQ(run.shown.size(), c.warned ? 1u : 0u);
        EXPECT_EQ(result.empty(), c.ran) << result;
        EXPECT_EQ(biquad->GetSimRunCount() > 100, c.ran);
        if (!c.warned)
            continue;
        EXPECT_EQ(run.styles[0], unsigned(MB_YESNO | MB_ICONEXCLAMATION));
        const std::string& text = run.shown[0];
        EXPECT_NE(text.find("Possible errors have been detected."), std::string::npos) << text;
        const std::string instance =
            dynamic_cast<chip*>(biquad->GetOwner())->GetChipName() + "/" + biquad->GetInstanceName();
        EXPECT_NE(
            text.find("The simulation equations of these CAMs, as their design holds them, are an earlier "
                      "release's, whose answers keep five decimals"),
            std::string::npos)
            << text;
        EXPECT_NE(text.find("clear \"Run Only Interpreted\" in Setup Simulation"), std::string::npos) << text;
        // The biquad and the chip's cells, each once.
        EXPECT_NE(text.find("CAM named \"" + instance + "\"\\b0  (FILTERBIQUAD 1.1.0)"), std::string::npos)
            << text;
        EXPECT_NE(text.find("/InputCell1\"\\b0  (KPx10_InputCell "), std::string::npos) << text;
        EXPECT_EQ(text.find("CAM named \"" + instance + "\""), text.rfind("CAM named \"" + instance + "\""))
            << text;
    }
    vemo::SetEquationLibrary(previous);
}
