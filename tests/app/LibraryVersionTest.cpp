// A design keeps the library CAMs it was saved with; the check sheet tells which of them the library now
// holds in a newer version.
#include "CheckSheetRows.h"
#include "DesignFileTestSupport.h"
#include "ViewFixture.h"

#include "app/CamPlacement.h"
#include "cam/CAMg.h"
#include "chip/chip.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <string>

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

} // namespace

// A biquad placed while the library held it at 1.0.0 keeps that definition in the design. Opened against
// today's library, the check sheet (F4) shows its row with a newer version available, beside a gain stage
// whose version has not moved; a biquad placed anew from the library is up to date.
TEST_F(LibraryVersion, AnOlderPlacedCamShowsANewerVersionAvailableUntilPlacedAnew)
{
    const std::string old = root + "old/KPx10 Standard/";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(old)));
    writeBytes(old + "FILTERBIQUAD.cam",
               atVersion(readBytes(kLibrary + "FILTERBIQUAD.cam"), "1.3.0", "1.0.0"));
    writeBytes(old + "GainInv.cam", readBytes(kLibrary + "GainInv.cam"));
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
    EXPECT_EQ(row.libraryVersion, "1.3.0");
    EXPECT_EQ(row.colour, CAMVersion_ListCtrl::kNewerAvailableText) << "Newer version available";
    row = camRow("Filter\\Gain0");
    EXPECT_EQ(row.instanceVersion, "1.0.0");
    EXPECT_EQ(row.libraryVersion, "1.0.0");
    EXPECT_EQ(row.colour, CAMVersion_ListCtrl::kUpToDateText) << "Up to date";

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
    EXPECT_EQ(row.instanceVersion, "1.3.0");
    EXPECT_EQ(row.colour, CAMVersion_ListCtrl::kUpToDateText) << "Up to date";
    EXPECT_EQ(camRow("Filter\\Stage0").colour, CAMVersion_ListCtrl::kNewerAvailableText);
    sheet.prepareForExit();
}
