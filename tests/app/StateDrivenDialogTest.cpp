// "Dynamic Config." > "State-driven method...": the circuit dialog, the chips dialog and the generation
// sheet, driven through the menu bar and their buttons; what marks the design.
#include "MenuBarKeys.h"
#include "ViewFixture.h"
#include "app/CommandIds.h"
#include "app/DocManager.h"
#include "chip/chip.h"
#include "foundation/MenuButton.h"
#include "foundation/core/StrFormat.h"
#include "mcucode/McuFileCodeOptions.h"
#include "platform/BCMenu.h"
#include "statedriven/Circuit.h"
#include "statedriven/CircuitManager.h"
#include "statedriven/StateDrivenOptions.h"
#include "statedriven/ui/GenerateDlg.h"
#include "statedriven/ui/LoadChipsDlg.h"
#include "statedriven/ui/McuOptionPages.h"
#include "statedriven/ui/StateDrivenMainDlg.h"
#include "statedriven/ui/StateDrivenSettingsDlg.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <fstream>

using viewtest::ViewFixture;

namespace {

std::string hexLines(const std::vector<int>& bytes)
{
    std::string s;
    for (int b : bytes)
        s += vemo::strFormat("%02X\n", b);
    return s;
}

// Dialogs here are worked through static driver hooks: a dialog hands itself to the installed
// driver, which clicks its controls and closes it. Drivers nest, so a test installs the ones for
// inner dialogs before runDialog, whose own driver then clicks the button that opens them. The
// circuits and options live in singletons and therefore outlast a single dialog, and a test too
// unless they are reset.
class StateDrivenDialog : public ViewFixture
{
protected:
    // The hooks are static while the installed lambdas refer to locals of a test or of runDialog,
    // so they are cleared before another test could call them. The circuits are dropped while the
    // base fixture is still up. The options are not reset here; a test that depends on defaults
    // sets them itself.
    void TearDown() override
    {
        StateDrivenMainDlg::SetDriver(nullptr);
        StateDrivenMainDlg::SetFileChooser(nullptr);
        LoadChipsDlg::SetDriver(nullptr);
        GenerateDlg::SetDriver(nullptr);
        OutputSettingsDlg::SetDriver(nullptr);
        BCMenu::SetTrackHook(nullptr);
        manager().RemoveAll();
        ViewFixture::TearDown();
    }
    // The main menu as the application rebuilds it, with the state-driven item in "Dynamic Config.".
    void start()
    {
        ViewFixture::start();
        // The menu is found by position, so a menu inserted before "Dynamic Config." shifts the
        // index. The assertion below leaves start() only; the calling test body would still go on.
        BCMenu* dynamic = frame->GetMainMenu()->GetSubMenuAt(5);
        ASSERT_NE(dynamic, nullptr);
        dynamic->AppendItemWithBitmap(MF_STRING, int(kCmdStateDriven), "&State-driven method...");
    }
    static CircuitManager& manager() { return *Singleton<CircuitManager>::Instance(); }
    static StateDrivenOptions& options() { return *Singleton<StateDrivenOptions>::Instance(); }

    // A .qcf file of a KP410R06 configuration for a device, with one byte that sets it apart.
    std::string qcf(const std::string& name, int device, int mark)
    {
        // The name may contain a subfolder, as in "with blank/a.qcf", which is why the parent
        // folders are made from the full path.
        const std::string path = root + "qcf/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The temporary stream is closed at the end of this statement, so the file is complete on
        // disk before its path is returned. The device byte comes back as the DeviceID column: 7
        // here gives "|7|" in the row.
        std::ofstream(path) << hexLines(
            {0xD5, 0xB7, 0x22, 0x00, 0x30, device, 0x05, 0x80, 0x00, 0x01, mark, 0x2A});
        return path;
    }

    void clickMenu(const QString& title, const QString& item)
    {
        viewtest::chooseByKeys(frame->menuBar(), title, item, 50);
    }

    // Wraps the driver to record that the dialog really came up. Without the flag, a menu item
    // that opened nothing would skip every check in the driver and the test would pass. On failure
    // the last message box, or else the status text, is printed as the likely reason.
    void runDialog(const StateDrivenMainDlg::Driver& driver)
    {
        bool ran = false;
        StateDrivenMainDlg::SetDriver([&](StateDrivenMainDlg& d) {
            ran = true;
            driver(d);
        });
        clickMenu("&Dynamic Config.", "State-driven method...");
        EXPECT_TRUE(ran) << (boxTexts.empty() ? statusText() : boxTexts.back());
    }

    static void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // On the indicator: a radio button takes clicks on its indicator and text only.
    static void clickRadio(QRadioButton* b)
    {
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    }
    // The arrow of "Add Circuits" and one of its items.
    static void addVia(StateDrivenMainDlg& d, int command)
    {
        // The hook's return value stands for the item chosen from the popup menu. It is taken away
        // again right after the click so that later menus are not answered with this command.
        BCMenu::SetTrackHook([command](BCMenu&) { return command; });
        MenuButton* b = d.AddButton();
        // Five pixels from the right edge hits the arrow part of the button; addFiles clicks ten
        // pixels from the left edge to hit its face. The two parts lead to different actions.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() - 5, b->height() / 2));
        BCMenu::SetTrackHook(nullptr);
    }
    // The face of "Add Circuits" with these files chosen.
    static void addFiles(StateDrivenMainDlg& d, std::vector<std::string> files)
    {
        // The list is captured by value because the chooser stays installed after this function
        // returns, until the next call replaces it or TearDown clears it.
        StateDrivenMainDlg::SetFileChooser([files](QWidget*) { return files; });
        QTest::mouseClick(d.AddButton(), Qt::LeftButton, {}, QPoint(10, d.AddButton()->height() / 2));
    }
    // Joins the four columns of a row in display order, for example "   alpha|7|KP410R06|QCF". The
    // three leading blanks belong to the text of the first column.
    static std::vector<std::string> rows(const StateDrivenMainDlg& d)
    {
        std::vector<std::string> out;
        for (int r = 0; r < d.CircuitList()->GetItemCount(); ++r)
            out.push_back(d.CircuitList()->GetItemText(r, 0) + "|" + d.CircuitList()->GetItemText(r, 1) +
                          "|" + d.CircuitList()->GetItemText(r, 2) + "|" +
                          d.CircuitList()->GetItemText(r, 3));
        return out;
    }
    // Space acts on the current item, so the list needs the focus and the row must be made current
    // before the key is sent. Rows count from 0.
    static void toggleRow(StateDrivenMainDlg& d, int row)
    {
        CCircuitListCtrl* list = d.CircuitList();
        list->setFocus();
        list->setCurrentItem(list->topLevelItem(row));
        QTest::keyClick(list, Qt::Key_Space);
    }
    // Called just before the action under test, so that modified() afterwards tells about that
    // action and not about the setup.
    void markClean() { frame->GetDocument().SetModifiedFlag(false); }
    bool modified() { return frame->GetDocument().IsModified(); }
};

} // namespace

TEST_F(StateDrivenDialog, FilesRowsPaletteAndRemoval)
{
    start();
    const std::string a = qcf("alpha.qcf", 7, 1);
    const std::string b = qcf("Beta.qcf", 7, 2);
    const std::string c = qcf("gamma.qcf", 3, 3);
    const std::string bad = root + "qcf/bad.qcf";
    // Well-formed hex lines that hold no configuration, so loading fails on the content and not on
    // opening the file.
    std::ofstream(bad) << "00\n00\n";
    markClean();
    runDialog([&](StateDrivenMainDlg& d) {
        EXPECT_EQ(d.windowTitle(), "State-driven Dynamic Configuration");
        EXPECT_FALSE(d.GenerateButton()->isEnabled());
        EXPECT_EQ(d.CircuitList()->GetEmptyText(), "Click \"Add Circuits\" to begin.");
        EXPECT_EQ(d.CircuitList()->headerItem()->text(1), "DeviceID");

        // The same file twice gives one row.
        addFiles(d, {b});
        addFiles(d, {b, a});
        // Within one device the rows sort by name without regard to case: a plain byte comparison
        // would put "Beta" before "alpha". The order in which the files were added plays no part.
        EXPECT_EQ(rows(d), (std::vector<std::string>{"   alpha|7|KP410R06|QCF", "   Beta|7|KP410R06|QCF"}));
        EXPECT_TRUE(d.GenerateButton()->isEnabled());
        EXPECT_TRUE(modified());
        // One device: default backgrounds.
        EXPECT_EQ(d.CircuitList()->topLevelItem(0)->background(1).style(), Qt::NoBrush);

        // A failing file is reported under "Circuit Load Error" and gets no row.
        markClean();
        // Emptied so that the count below covers this load alone: one box for the batch of two
        // files.
        boxTexts.clear();
        addFiles(d, {bad, c});
        ASSERT_EQ(boxTexts.size(), 1u);
        EXPECT_NE(boxTexts[0].find("bad"), std::string::npos);
        EXPECT_NE(boxTexts[0].find("File contains no configuration."), std::string::npos);
        // The design stays unmarked after this batch, although its readable file, gamma, does get
        // a row.
        EXPECT_FALSE(modified());
        // The device ID sorts before the name: gamma on device 3 comes ahead of alpha and Beta on
        // device 7.
        EXPECT_EQ(rows(d), (std::vector<std::string>{"   gamma|3|KP410R06|QCF", "   alpha|7|KP410R06|QCF",
                                                     "   Beta|7|KP410R06|QCF"}));
        // Two devices: the palette by group.
        CCircuitListCtrl* list = d.CircuitList();
        // Device 3 forms the first group and device 7 the second, so alpha and Beta share a
        // colour. The checks read columns 2, 0 and 3 to show that the colour is not limited to one
        // cell.
        EXPECT_EQ(list->topLevelItem(0)->background(2).color(), QColor(210, 225, 255));
        EXPECT_EQ(list->topLevelItem(1)->background(0).color(), QColor(255, 255, 225));
        EXPECT_EQ(list->topLevelItem(2)->background(3).color(), QColor(255, 255, 225));

        // Removing every row disables "Generate..." and marks the design.
        markClean();
        list->selectAll();
        click(d.RemoveButton());
        EXPECT_EQ(list->GetItemCount(), 0);
        EXPECT_FALSE(d.GenerateButton()->isEnabled());
        EXPECT_TRUE(modified());
        // The groups must vanish from the manager as well, not just the rows from the list.
        EXPECT_EQ(manager().GetGroupCount(), 0);
        click(d.CloseButton());
        EXPECT_FALSE(d.isVisible());
    });
}

TEST_F(StateDrivenDialog, ChipsOfferedAndCheckBoxes)
{
    start();
    // Starts from an empty chip manager, so that the offered lists can be compared in full with
    // the chips created below.
    Singleton<ChipManager>::Instance()->DeleteAllChips();
    chip* kp410 = view->CreateChip(0, 10, 10);
    chip* kp310 = view->CreateChip(1, 400, 10);
    chip* kp411 = view->CreateChip(2, 10, 400);
    ASSERT_TRUE(kp410 && kp310 && kp411);
    // The IDs run against the order of creation, 5 for the first chip and 2 for the last, so the
    // expected order can only come from sorting.
    kp410->SetId1(5);
    kp411->SetId1(2);
    // Collects one list of rows per opening of the chips dialog; it is compared after the main
    // dialog has closed.
    std::vector<std::vector<std::string>> offered;
    // Selects the kp410 chip if it is offered and confirms. On the second opening that chip is
    // already taken, so nothing is selected and OK adds no row.
    LoadChipsDlg::SetDriver([&](LoadChipsDlg& l) {
        EXPECT_EQ(l.windowTitle(), "Add Chips");
        std::vector<std::string> names;
        for (int r = 0; r < l.ChipList()->GetItemCount(); ++r)
            names.push_back(l.ChipList()->GetItemText(r, 0) + "|" + l.ChipList()->GetItemText(r, 1) + "|" +
                            l.ChipList()->GetItemText(r, 2));
        offered.push_back(names);
        for (int r = 0; r < l.ChipList()->GetItemCount(); ++r)
            if (l.ChipList()->GetItemText(r, 0) == "   " + kp410->GetChipName())
                l.ChipList()->topLevelItem(r)->setSelected(true);
        click(l.OkButton());
    });
    markClean();
    runDialog([&](StateDrivenMainDlg& d) {
        // This menu item opens the chips dialog, so each such call runs the driver above once.
        addVia(d, 5577);
        ASSERT_EQ(d.CircuitList()->GetItemCount(), 1);
        EXPECT_EQ(rows(d)[0], "   " + kp410->GetChipName() + "|5|KP410R06|Chip");
        addVia(d, 5577);
        // A chip check box change marks the design; filling rows does not.
        markClean();
        // A newly added circuit starts checked as primary, so the first toggle unchecks it and a
        // second one restores it.
        toggleRow(d, 0);
        EXPECT_FALSE(manager().GetAllCircuits()[0]->IsPrimary());
        EXPECT_TRUE(modified());
        // With its only circuit unchecked, the device has no primary.
        boxTexts.clear();
        bool sheetOpened = false;
        // Only records that the sheet came up. The first click must be refused with a message
        // before the sheet opens; once the row is checked again, the same click gets through.
        GenerateDlg::SetDriver([&](GenerateDlg&) { sheetOpened = true; });
        click(d.GenerateButton());
        EXPECT_FALSE(sheetOpened);
        ASSERT_EQ(boxTexts.size(), 1u);
        EXPECT_NE(boxTexts[0].find("Full Primary Configuration Required."), std::string::npos);
        toggleRow(d, 0);
        click(d.GenerateButton());
        EXPECT_TRUE(sheetOpened);
        click(d.CloseButton());
    });
    ASSERT_EQ(offered.size(), 2u);
    // Sorted by ID1; the non-reconfigurable chip never, the taken one not again.
    EXPECT_EQ(offered[0], (std::vector<std::string>{"   " + kp411->GetChipName() + "|2|KP411R06",
                                                    "   " + kp410->GetChipName() + "|5|KP410R06"}));
    EXPECT_EQ(offered[1], (std::vector<std::string>{"   " + kp411->GetChipName() + "|2|KP411R06"}));
}

// Runs each case from default options with one freshly added circuit and a clean design, so the
// modified flag at the end depends only on what the case does in the sheet.
TEST_F(StateDrivenDialog, TheSheetFieldsAndWhatMarksTheDesign)
{
    start();
    const std::string last = root + "last/used/";
    SetLastFolder(last);
    qcf("one.qcf", 4, 1);
    struct Case
    {
        const char* what;
        // Has to close the sheet itself, by Cancel or Esc, after its checks.
        std::function<void(GenerateDlg&)> act;
        bool modified;
    };
    const Case cases[] = {
        {"opened and closed",
         [&](GenerateDlg& g) {
             EXPECT_EQ(g.windowTitle(), "Generate Configuration Files");
             EXPECT_EQ(g.Tabs()->tabText(0), "C Code");
             EXPECT_EQ(g.Tabs()->currentIndex(), 0);
             GeneratePageCCode* c = g.CCodePage();
             EXPECT_EQ(c->HeaderEdit()->text(), "StateDrivenCode");
             EXPECT_EQ(c->SourceEdit()->text(), "StateDrivenCode");
             EXPECT_TRUE(c->CircuitDirRadio()->isChecked());
             EXPECT_EQ(c->CircuitFolderEdit()->text().toStdString(), last);
             // The test never creates this folder itself; it must exist by the time the sheet is
             // shown.
             EXPECT_TRUE(QDir(QString::fromStdString(last)).exists());
             EXPECT_FALSE(c->SpecifiedEdit()->isEnabled());
             EXPECT_FALSE(c->BrowseButton()->isEnabled());
             QTest::mouseClick(g.Tabs()->tabBar(), Qt::LeftButton, {},
                               g.Tabs()->tabBar()->tabRect(1).center());
             EXPECT_EQ(g.Tabs()->currentIndex(), 1);
             EXPECT_TRUE(g.RawDataPage()->OneFileRadio()->isChecked());
             click(g.CancelButton());
         },
         false},
        {"raw layout changed",
         [&](GenerateDlg& g) {
             QTest::mouseClick(g.Tabs()->tabBar(), Qt::LeftButton, {},
                               g.Tabs()->tabBar()->tabRect(1).center());
             // The choice marks the design even though the sheet is then cancelled: Cancel closes
             // the sheet without taking the change back.
             clickRadio(g.RawDataPage()->SeparateFilesRadio());
             click(g.CancelButton());
         },
         true},
        {"specify directory then Esc",
         [&](GenerateDlg& g) {
             clickRadio(g.CCodePage()->SpecifyDirRadio());
             EXPECT_TRUE(g.CCodePage()->SpecifiedEdit()->isEnabled());
             EXPECT_FALSE(g.CCodePage()->CircuitFolderEdit()->isEnabled());
             QTest::keyClick(&g, Qt::Key_Escape);
         },
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The options singleton keeps what the previous case chose. Without the reset, the
        // directory or layout chosen there would be the starting state of the next case.
        options().SetDefaults();
        bool ran = false;
        GenerateDlg::SetDriver([&](GenerateDlg& g) {
            ran = true;
            k.act(g);
        });
        runDialog([&](StateDrivenMainDlg& d) {
            addFiles(d, {root + "qcf/one.qcf"});
            // Must follow addFiles, since adding a circuit marks the design by itself.
            markClean();
            click(d.GenerateButton());
            click(d.CloseButton());
        });
        EXPECT_TRUE(ran);
        EXPECT_EQ(modified(), k.modified);
        manager().RemoveAll();
    }
    // Relies on the directory case being the last one in the table: its choice outlives closing
    // the sheet with Esc.
    EXPECT_FALSE(options().GetUseCircuitDirectory());
}

// A circuit file disappears between loading and generating. The circuit is reported and dropped,
// and code is still generated for the two that remain.
TEST_F(StateDrivenDialog, GeneratingAfterAValidationRemovedACircuit)
{
    start();
    const std::string out = root + "out/";
    QDir().mkpath(QString::fromStdString(out));
    const std::string a = qcf("a.qcf", 4, 1);
    const std::string b = qcf("b.qcf", 4, 2);
    const std::string c = qcf("c.qcf", 4, 3);
    // Sends the output to the folder made above, where the header is read back at the end.
    options().SetUseCircuitDirectory(false);
    options().SetSpecifyDirectory(out);
    GenerateDlg::SetDriver([&](GenerateDlg& g) {
        // Deleted only now, with the sheet already open, so that all three circuits loaded
        // normally and the loss first shows when Generate checks them again.
        std::filesystem::remove(c);
        boxTexts.clear();
        click(g.CCodePage()->GenerateButton());
        // Fixes the first and the last message only: the load error comes first and the success
        // text ends the run, with room for others in between.
        ASSERT_GE(boxTexts.size(), 2u);
        EXPECT_NE(boxTexts[0].find("Could not open file."), std::string::npos);
        EXPECT_EQ(boxTexts.back(), "Code Generated Successfully\n");
        click(g.CancelButton());
    });
    runDialog([&](StateDrivenMainDlg& d) {
        addFiles(d, {a, b, c});
        ASSERT_EQ(d.CircuitList()->GetItemCount(), 3);
        click(d.GenerateButton());
        // The removed circuit's row is gone.
        EXPECT_EQ(d.CircuitList()->GetItemCount(), 2);
        click(d.CloseButton());
    });
    std::ifstream h(out + "StateDrivenCode.h");
    const std::string header((std::istreambuf_iterator<char>(h)), {});
    // Names are built from the prefix, the file name and the device ID padded to three digits:
    // a.qcf on device 4 gives kp_a_004.
    EXPECT_NE(header.find("kp_a_004"), std::string::npos);
    EXPECT_NE(header.find("kp_b_004"), std::string::npos);
    EXPECT_EQ(header.find("kp_c_004"), std::string::npos);
}

TEST_F(StateDrivenDialog, TheOptionsSheetStoresTheNamingOptions)
{
    start();
    qcf("one.qcf", 4, 1);
    // Runs nested inside the generation sheet, whose Options button opens this dialog, so it has
    // to be installed before runDialog starts.
    OutputSettingsDlg::SetDriver([&](OutputSettingsDlg& o) {
        EXPECT_EQ(o.windowTitle(), "State-driven Dynamic Configuration Options");
        EXPECT_EQ(o.Tabs()->tabText(0), "General");
        McuPageGeneral* p = o.GeneralPage();
        EXPECT_EQ(p->PrefixEdit()->text(), "kp_");
        p->PrefixEdit()->setText("sd_");
        // A count of 5 is refused with a message and the dialog stays open, so the same dialog can
        // then be given 12 and closed with OK.
        p->CountEdit()->setText("5");
        boxTexts.clear();
        click(o.OkButton());
        EXPECT_TRUE(o.isVisible()); // below 8
        ASSERT_EQ(boxTexts.size(), 1u);
        EXPECT_EQ(boxTexts[0], "Please enter a value of 8 or greater.\n");
        p->CountEdit()->setText("12");
        click(o.OkButton());
        EXPECT_FALSE(o.isVisible());
    });
    GenerateDlg::SetDriver([&](GenerateDlg& g) {
        click(g.CCodePage()->OptionsButton());
        click(g.CancelButton());
    });
    runDialog([&](StateDrivenMainDlg& d) {
        addFiles(d, {root + "qcf/one.qcf"});
        markClean();
        click(d.GenerateButton());
        click(d.CloseButton());
    });
    // The values accepted with OK stay stored although the generation sheet around the dialog is
    // then cancelled.
    EXPECT_EQ(Singleton<McuFileCodeOptions>::Instance()->GetPrefix(), "sd_");
    EXPECT_EQ(Singleton<McuFileCodeOptions>::Instance()->GetTruncateCount(), 12);
    EXPECT_TRUE(modified());
}

TEST_F(StateDrivenDialog, CircuitsTravelWithTheDesignFile)
{
    start();
    // The folder name contains a blank to check that such a path survives saving and loading
    // unchanged.
    const std::string a = qcf("with blank/a.qcf", 9, 1);
    runDialog([&](StateDrivenMainDlg& d) {
        addFiles(d, {a});
        click(d.CloseButton());
    });
    const std::string path = root + "saved/design.vmo";
    QDir().mkpath(QString::fromStdString(root + "saved"));
    ASSERT_TRUE(frame->SaveAs(frame->GetDocument(), path));
    // A new design empties the circuit manager, so whatever is found after reopening must have
    // come from the saved file.
    ASSERT_TRUE(frame->FileNew(frame->GetDocument()));
    EXPECT_TRUE(manager().GetAllCircuits().empty());
    ASSERT_TRUE(frame->OpenDocumentFile(frame->GetDocument(), path));
    ASSERT_EQ(manager().GetAllCircuits().size(), 1u);
    EXPECT_EQ(manager().GetAllCircuits()[0]->GetIdentifier(), a);
    // Loading the design restores the circuit's path but not yet its device ID. Opening the dialog
    // below fills it in, turning 0 into 9, so the .qcf file must still be in place.
    EXPECT_EQ(manager().GetAllCircuits()[0]->GetDeviceId(), 0); // until validated
    runDialog([&](StateDrivenMainDlg& d) {
        EXPECT_EQ(rows(d), (std::vector<std::string>{"   a|9|KP410R06|QCF"}));
        click(d.CloseButton());
    });
}
