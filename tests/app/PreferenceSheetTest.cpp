/*
 * Checks the preference pages in three places: the records they keep in an ini file, the dialog
 * that edits them, and the menu and view model that use their values. Text put in the file by
 * set() or SaveSettings() comes back through ReadSettings() or LoadSettings() into the page
 * fields, and key() shows what was really stored. In the dialog tests, edits to widgets reach the
 * sheet when Apply() runs. The serial port mapping is shared by the whole process, so the fixture
 * redirects the port names before each test and sets them again afterwards.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

#include "app/AppResources.h"
#include "app/CommandIds.h"
#include "app/PreferenceDialog.h"
#include "app/PreferenceSheet.h"
#include "app/VEMOViewModel.h"
#include "chip/ChipTypes.h"
#include "config/CommPorts.h"
#include "platform/BCMenu.h"
#include "platform/ProfileFile.h"
#include "tests/config/FakeBoard.h"

namespace {

// Each test gets its own temporary directory and so its own settings path. Nothing exists at that
// path until a test writes it, so loading first means that every key is missing.
class PreferenceSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps gtest from running the test body, so no test works with a
        // path in an invalid directory.
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath("VEMO.ini").toStdString();
        // No serial port of this machine takes part.
        for (int n = 1; n <= 8; ++n)
            SetCommPortDevice("COM" + std::to_string(n), dir.filePath("noport").toStdString());
    }
    void TearDown() override
    {
        // Covers the same eight names as SetUp(), so a port that a test pointed at a fake board
        // does not carry over to the next test.
        for (int n = 1; n <= 8; ++n)
            SetCommPortDevice("COM" + std::to_string(n), "");
    }
    std::string key(const char* name)
    {
        // "ERROR" is the fallback for a missing key. It lets a test tell an absent key from one
        // stored with an empty value.
        return vemo::GetPrivateProfileString("Settings", name, "ERROR", file);
    }
    void set(const char* name, const char* value)
    {
        // ASSERT_TRUE returns from set() only. The calling test is marked as failed but still runs
        // on.
        ASSERT_TRUE(vemo::WritePrivateProfileString("Settings", name, value, file));
    }

    QTemporaryDir dir;
    std::string file;
};

} // namespace

TEST_F(PreferenceSheetTest, MissingKeysGiveDefaultsAndSaveWritesTheRecords)
{
    CPreferenceSheet sheet;
    // Differs from the default 2, so the check below proves that loading writes the default and
    // does not just leave the field alone.
    sheet.chipPage.defaultChipType = 0;
    // False reports missing records, yet the fields are still filled with usable defaults.
    EXPECT_FALSE(sheet.LoadSettings(file));
    EXPECT_EQ(sheet.chipPage.defaultChipType, 2);
    EXPECT_FLOAT_EQ(sheet.chipPage.defaultFrequency, 16000.0f);
    EXPECT_EQ(sheet.chipPage.autoplaceChips, 1);
    EXPECT_EQ(sheet.serialPage.baudRate, "57600");
    // Stays empty because all eight names lead to a path that does not exist, so there is no
    // present port to fall back on.
    EXPECT_EQ(sheet.serialPage.appliedPort, "");

    ASSERT_TRUE(sheet.SaveSettings(file, false));
    // The order is type, frequency, autoplace flag, separated by blanks. A whole frequency is
    // written without a decimal point.
    EXPECT_EQ(key("Chip"), "2 16000 1");
    EXPECT_EQ(key("CAM"), "1");
    // The fifth field is the sound flag, the sixth chipDisplayMode and the seventh the switch for
    // the flash menu items.
    EXPECT_EQ(key("Display"), "0 1 0 0 1 1 0");
    EXPECT_EQ(key("SerialBaudRate"), "57600");
    // No port known: the key stays absent rather than empty.
    EXPECT_EQ(key("SerialPort"), "ERROR");
    EXPECT_EQ(key("Wire"), "2 2 ffffff 1 400 1 8");
}

// A bare CR ends a settings line: the key after it is read, and the save that follows succeeds.
TEST_F(PreferenceSheetTest, BareCarriageReturnEndsALineAndTheSaveSucceeds)
{
    {
        // Binary mode keeps the CR and LF bytes exactly as given. The inner block closes the
        // stream, and so flushes it, before the sheet opens the same path.
        std::ofstream out(file, std::ios::binary);
        out << "[Settings]\r\nSerialBaudRate=38400\rWire=1 1 ff00 0 300 1 6\r\n";
    }
    CPreferenceSheet sheet;
    sheet.LoadSettings(file);
    EXPECT_EQ(sheet.serialPage.baudRate, "38400");
    ASSERT_TRUE(sheet.SaveSettings(file, false));
    EXPECT_EQ(key("SerialBaudRate"), "38400");
    // Differs from the default record, so it must have been read as a key of its own and not as
    // the tail of the baud rate.
    EXPECT_EQ(key("Wire"), "1 1 ff00 0 300 1 6");
}

TEST_F(PreferenceSheetTest, RecordsRoundTripWithSixSignificantDigits)
{
    CPreferenceSheet sheet;
    sheet.chipPage.defaultChipType = 1;
    // Has more digits than the record keeps: 1234.5678 is stored as 1234.57, so the value read
    // back is compared with 1234.57f.
    sheet.chipPage.defaultFrequency = 1234.5678f;
    sheet.chipPage.autoplaceChips = 0;
    sheet.camPage.showDialogOnCreate = 0;
    sheet.displayPage.enableSound = 0;
    sheet.displayPage.enableFlashMenuItems = 1;
    sheet.serialPage.appliedPort = "COM4";
    sheet.serialPage.baudRate = "9600";
    ASSERT_TRUE(sheet.SaveSettings(file, false));
    EXPECT_EQ(key("Chip"), "1 1234.57 0");
    EXPECT_EQ(key("SerialPort"), "COM4");

    // A second sheet is used so that the values can only come from the file.
    CPreferenceSheet back;
    EXPECT_TRUE(back.LoadSettings(file));
    EXPECT_EQ(back.chipPage.defaultChipType, 1);
    EXPECT_FLOAT_EQ(back.chipPage.defaultFrequency, 1234.57f);
    EXPECT_EQ(back.chipPage.autoplaceChips, 0);
    EXPECT_EQ(back.camPage.showDialogOnCreate, 0);
    EXPECT_EQ(back.displayPage.enableSound, 0);
    EXPECT_EQ(back.displayPage.enableFlashMenuItems, 1);
    EXPECT_EQ(back.serialPage.appliedPort, "COM4");
    // Loading sets both port fields from the one stored key; only appliedPort was filled before
    // the save.
    EXPECT_EQ(back.serialPage.selectedPort, "COM4");
    EXPECT_EQ(back.serialPage.baudRate, "9600");

    // The defaults flag writes the defaults whatever the fields hold.
    ASSERT_TRUE(sheet.SaveSettings(file, true));
    EXPECT_EQ(key("Chip"), "2 16000 1");
    EXPECT_EQ(key("Display"), "0 1 0 0 1 1 0");
}

TEST_F(PreferenceSheetTest, UnusableChipRecordsFallBackToTheDefaults)
{
    struct Case
    {
        const char* record;
        int type;
        float frequency;
        int autoplace;
    };
    // Two kinds of bad value differ in reach. A frequency that is not accepted as a number ("nan",
    // "0x1p4", "1e400") ends the reading, so autoplace falls back to 1 although the record says 0.
    // A number out of range is replaced alone: "2 100001 0" gives 16000 but keeps autoplace 0, and
    // "7 500 0" changes only the type. The short record "1" keeps its type and takes defaults for
    // the rest.
    const Case cases[] = {
        {"3 250.5 0", 3, 250.5f, 0},   {"2 nan 0", 2, 16000.0f, 1},    {"2 inf 0", 2, 16000.0f, 1},
        {"2 0x1p4 0", 2, 16000.0f, 1}, {"2 0 0", 2, 16000.0f, 0},      {"2 100001 0", 2, 16000.0f, 0},
        {"2 -5 0", 2, 16000.0f, 0},    {"2 0.0009 0", 2, 16000.0f, 0}, {"7 500 0", 2, 500.0f, 0},
        {"-1 500 0", 2, 500.0f, 0},    {"1", 1, 16000.0f, 1},          {"2 1e400 0", 2, 16000.0f, 1},
    };
    for (const Case& c : cases) {
        set("Chip", c.record);
        // A new page for each record, so no value of the case before can pass for a result.
        CChipPage page;
        // True even for a record whose values were partly or wholly replaced, so the result does
        // not say that the values were usable.
        EXPECT_TRUE(page.ReadSettings(file)) << c.record;
        EXPECT_EQ(page.defaultChipType, c.type) << c.record;
        EXPECT_FLOAT_EQ(page.defaultFrequency, c.frequency) << c.record;
        EXPECT_EQ(page.autoplaceChips, c.autoplace) << c.record;
    }
}

TEST_F(PreferenceSheetTest, WithoutStoredPortTheLowestPresentOneIsTaken)
{
    vemo::test::FakeBoard third, sixth;
    ASSERT_TRUE(third.ok() && sixth.ok());
    // COM6 is mapped before COM3, so taking COM3 shows that the number decides and not the order
    // of mapping.
    SetCommPortDevice("COM6", sixth.slavePath());
    SetCommPortDevice("COM3", third.slavePath());
    CPreferenceSheet sheet;
    sheet.LoadSettings(file);
    EXPECT_EQ(sheet.serialPage.appliedPort, "COM3");
    EXPECT_EQ(vemo::serial::EnumerateCommPorts(), (std::vector<std::string>{"COM3", "COM6"}));
    EXPECT_EQ(vemo::serial::GetCommPortStatusText("COM3"), "Port is available and ready for use.");
    // Compares just the first 15 characters, the length of "Port not found.", whatever text
    // follows.
    EXPECT_EQ(vemo::serial::GetCommPortStatusText("COM4").substr(0, 15), "Port not found.");
}

TEST_F(PreferenceSheetTest, SerialPortNumberBecomesAComName)
{
    // Leading digits become the number and the rest is dropped, so "12abc" gives COM12. A name
    // that already starts with COM is kept. No device has to exist for a stored port to be read.
    const std::pair<const char*, const char*> cases[] = {{"3", "COM3"}, {"12abc", "COM12"}, {"COM5", "COM5"}};
    for (const auto& [stored, read] : cases) {
        set("SerialPort", stored);
        CSerialPage page;
        page.ReadSettings(file);
        EXPECT_EQ(page.appliedPort, read) << stored;
    }
}

TEST_F(PreferenceSheetTest, DisplayRecordForcesCamDragMode)
{
    set("Display", "1 0 1 1 0 0 1");
    CDisplayPage page;
    EXPECT_TRUE(page.ReadSettings(file));
    EXPECT_EQ(page.chipDragMode, 1);
    // The second field of the record is 0, but the page ends up with 1 all the same.
    EXPECT_EQ(page.camDragMode, 1);
    EXPECT_EQ(page.snapChipToGrid, 1);
    EXPECT_EQ(page.snapCamToGrid, 1);
    EXPECT_EQ(page.enableSound, 0);
    EXPECT_EQ(page.chipDisplayMode, 0);
    EXPECT_EQ(page.enableFlashMenuItems, 1);
    // A partial record leaves the fields it did not reach.
    set("Display", "0 1 0 0 1 x");
    CDisplayPage partial;
    // Set away from the default 1. Reading stops at the "x" in the sixth place, and the surviving
    // 0 shows that unread display fields are not reset, unlike those of the chip record.
    partial.chipDisplayMode = 0;
    partial.ReadSettings(file);
    EXPECT_EQ(partial.enableSound, 1);
    EXPECT_EQ(partial.chipDisplayMode, 0);
}

TEST_F(PreferenceSheetTest, ColourSchemeStartsWithTheDefaults)
{
    // No settings are read here, so the colours are those the page is constructed with.
    CDisplayPage page;
    EXPECT_EQ(page.ColourByName("Active chip border"), gdi::RGB(255, 0, 0));
    EXPECT_EQ(page.ColourByName("Selected chip background"), gdi::RGB(64, 32, 32));
    EXPECT_EQ(page.ColourByName("Selected item color"), gdi::RGB(255, 128, 128));
}

TEST_F(PreferenceSheetTest, DialogRefusesFrequenciesThatAreNotInRange)
{
    CPreferenceSheet sheet;
    CPreferenceDialog dlg(sheet);
    std::vector<QString> shown;
    // Collects the messages, so each refusal can be counted and its text compared.
    dlg.showMessage = [&](const QString& t) { shown.push_back(t); };
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Preferences"));
    const QStringList tabs = {"Chip", "CAM", "Wires", "Serial Port", "Display"};
    // Fatal, so that the loop does not ask for tabs that are missing. The order matters elsewhere
    // too: other tests open the display page as index 4.
    ASSERT_EQ(dlg.tabs->count(), tabs.size());
    for (int i = 0; i < tabs.size(); ++i)
        EXPECT_EQ(dlg.tabs->tabText(i), tabs[i]);
    EXPECT_EQ(dlg.chipTypeCombo->currentData().toInt(), 2);

    // Covers special values, hex notation, numbers just outside both ends, an empty field and
    // plain text. Each one must give exactly one message and leave the sheet at 16000.
    for (const char* text : {"nan", "inf", "-inf", "0x10", "0x1p4", "0.0005", "100001", "", "kHz"}) {
        shown.clear();
        dlg.frequencyEdit->setText(QString::fromLatin1(text));
        EXPECT_FALSE(dlg.Apply()) << text;
        ASSERT_EQ(shown.size(), 1u) << text;
        EXPECT_EQ(shown[0], QStringLiteral("Please enter a number between 0.001 and 100000."));
        EXPECT_FLOAT_EQ(sheet.chipPage.defaultFrequency, 16000.0f) << text;
    }
    // Both limits belong to the range.
    for (const char* text : {"0.001", "100000", "250.5"}) {
        dlg.frequencyEdit->setText(QString::fromLatin1(text));
        EXPECT_TRUE(dlg.Apply()) << text;
    }
    EXPECT_FLOAT_EQ(sheet.chipPage.defaultFrequency, 250.5f);
    dlg.chipTypeCombo->setCurrentIndex(0);
    ASSERT_TRUE(dlg.Apply());
    EXPECT_EQ(sheet.chipPage.defaultChipType, 0);
}

namespace {

// Flattens a menu into strings of id and text, with "-" for a separator. One comparison then
// covers order, ids, texts and separators together.
std::vector<std::string> itemsOf(BCMenu* menu)
{
    std::vector<std::string> items;
    for (QAction* a : menu->actions()) {
        std::string text;
        if (!a->isSeparator())
            menu->GetItemText(BCMenu::CommandIdOf(a), text, true);
        items.push_back(a->isSeparator() ? "-" : std::to_string(BCMenu::CommandIdOf(a)) + " " + text);
    }
    return items;
}

} // namespace

TEST_F(PreferenceSheetTest, FlashItemsLeaveAndReturnWithTheirTexts)
{
    vemo::resources::registerMainResources();
    BCMenu menu;
    ASSERT_TRUE(menu.LoadMenuById(kMainMenuId));
    BCMenu* configure = FindSubMenuByText(&menu, "&Configure");
    BCMenu* target = FindSubMenuByText(&menu, "Target");
    ASSERT_TRUE(configure && target);
    // Taken before any change, as the reference for the items coming back.
    const std::vector<std::string> fullConfigure = itemsOf(configure), fullTarget = itemsOf(target);
    // The ids do not follow the flash numbers: 33054 belongs to flash1 and 33053 to flash2.
    const std::vector<std::string> flash = {
        "33054 Write configuration data to flash1", "33053 Write configuration data to flash2",
        "33055 Write configuration data to flash3", "33056 Write configuration data to flash4"};
    // Comparing from the back checks that these four are the last entries of the menu, in this
    // order.
    ASSERT_TRUE(std::equal(flash.rbegin(), flash.rend(), fullConfigure.rbegin()));
    EXPECT_EQ(fullTarget, (std::vector<std::string>{"33136 Display board Information", "-",
                                                    "33137 Download application to flash1 ",
                                                    "33138 Download application to flash2 "}));

    CDisplayPage page;
    // The switch is off by default, so the items are removed. True is passed for a menu just
    // loaded, false for later updates of the same menu.
    page.UpdateFlashMenuItems(&menu, true);
    EXPECT_EQ(configure->FindAction(33054), nullptr);
    EXPECT_EQ(itemsOf(configure).size(), fullConfigure.size() - 5); // the separator goes too
    EXPECT_NE(itemsOf(configure).back(), "-");
    EXPECT_EQ(itemsOf(target), (std::vector<std::string>{"33136 Display board Information"}));
    page.UpdateFlashMenuItems(&menu, false); // still off: nothing to do
    EXPECT_EQ(itemsOf(configure).size(), fullConfigure.size() - 5);

    page.enableFlashMenuItems = 1;
    page.UpdateFlashMenuItems(&menu, false);
    // Full equality means the separator and the items return to their old places with unchanged
    // ids and texts.
    EXPECT_EQ(itemsOf(configure), fullConfigure);
    EXPECT_EQ(itemsOf(target), fullTarget);
    page.UpdateFlashMenuItems(&menu, false); // on twice: not added twice
    EXPECT_EQ(itemsOf(configure), fullConfigure);

    // The record of the settings file switches them on: a new menu keeps them.
    set("Display", "1 0 1 1 0 0 1");
    CDisplayPage fromFile;
    fromFile.ReadSettings(file);
    BCMenu fresh;
    ASSERT_TRUE(fresh.LoadMenuById(kMainMenuId));
    fromFile.UpdateFlashMenuItems(&fresh, true);
    // One id from each sub menu: 33056 sits under Configure and 33138 under Target.
    EXPECT_NE(fresh.FindAction(33056), nullptr);
    EXPECT_NE(fresh.FindAction(33138), nullptr);
}

TEST_F(PreferenceSheetTest, TypedPhraseShowsTheColourControlsOnlyOnAnArmedPage)
{
    // The armed state lives in this sheet and outlasts each dialog. The blocks therefore depend on
    // their order: the unarmed check has to come first.
    CPreferenceSheet sheet;
    // Sends one character per call, since the dialog must remember between calls how much of the
    // phrase has matched.
    auto type = [](CPreferenceDialog& dlg, const char* text) {
        for (const char* p = text; *p; ++p)
            dlg.OnDisplayChar(*p);
    };
    {
        CPreferenceDialog dlg(sheet);
        // Set before the page is switched, because opening the display page is the moment the
        // gesture counts.
        dlg.colourGesture = [] { return false; };
        dlg.tabs->setCurrentIndex(4);
        EXPECT_FALSE(dlg.ColourControlsShown());
        type(dlg, "cmyk set");
        EXPECT_FALSE(dlg.ColourControlsShown());
    }
    {
        CPreferenceDialog dlg(sheet);
        dlg.colourGesture = [] { return true; };
        dlg.tabs->setCurrentIndex(4);
        EXPECT_TRUE(sheet.displayPage.hiddenColourControls);
    }
    struct Case
    {
        const char* typed;
        bool shown;
    };
    // Text before the phrase does no harm, and a broken start may begin it anew: in "cmcmyk set"
    // the second "c" starts the match again. Case and the single blank matter. In the last case
    // the controls are shown by the first phrase and hidden by "cmyk hide".
    const Case cases[] = {
        {"cmyk set", true},  {"xx cmyk set", true}, {"cmcmyk set", true},         {"cmyk  set", false},
        {"cmyk Set", false}, {"cmyk se", false},    {"cmyk setcmyk hide", false},
    };
    for (const Case& c : cases) {
        // Armed for the rest of the run: no gesture needed any more.
        CPreferenceDialog dlg(sheet);
        dlg.colourGesture = [] { return false; };
        dlg.tabs->setCurrentIndex(4);
        type(dlg, c.typed);
        EXPECT_EQ(dlg.ColourControlsShown(), c.shown) << c.typed;
    }
}

TEST_F(PreferenceSheetTest, ColourSchemeChangesReachTheHostOnApplyOnly)
{
    CPreferenceSheet sheet;
    VEMOViewModel model;
    // The model reads colours through this pointer, so it shows what the sheet holds and nothing
    // of the dialog's pending edits.
    model.preferenceSheet = &sheet;
    const COLORREF blue = gdi::RGB(0, 0, 255);
    {
        CPreferenceDialog dlg(sheet);
        // Takes the place of the colour choice; true means that a colour was accepted.
        dlg.chooseColour = [](QColor& c) {
            c = QColor(0, 0, 255);
            return true;
        };
        dlg.colourCombo->setCurrentIndex(9);
        dlg.OnColourSample();
        EXPECT_EQ(model.GetSelectedItemColor(), gdi::RGB(255, 128, 128)); // not applied yet
        // Cancelled: nothing taken.
    }
    // The dialog is gone without Apply(), and its blue went with it.
    EXPECT_EQ(sheet.displayPage.colours[9], gdi::RGB(255, 128, 128));
    {
        CPreferenceDialog dlg(sheet);
        dlg.chooseColour = [](QColor& c) {
            c = QColor(0, 0, 255);
            return true;
        };
        dlg.colourCombo->setCurrentIndex(0);
        dlg.OnColourSample();
        ASSERT_TRUE(dlg.Apply());
        EXPECT_EQ(model.GetSchemeColor("Active chip border"), blue);
        EXPECT_FALSE(sheet.displayPage.coloursChanged); // cleared by the apply
        // Without active-chip colours the names read "Selected" and "Unselected".
        dlg.activeColoursCheck->setChecked(false);
        // Only the displayed names change. The indexes stay, and entry 9 keeps its name in both
        // modes.
        EXPECT_EQ(dlg.colourCombo->itemText(0).toStdString(), "Selected chip border");
        EXPECT_EQ(dlg.colourCombo->itemText(1).toStdString(), "Unselected chip border");
        EXPECT_EQ(dlg.colourCombo->itemText(9).toStdString(), "Selected item color");
        // The reset also waits for Apply() before it reaches the sheet.
        dlg.OnResetColours();
        ASSERT_TRUE(dlg.Apply());
    }
    EXPECT_EQ(sheet.displayPage.colours[0], gdi::RGB(255, 0, 0));
    // Resetting the colours does not tick the box again: the cleared state is applied along with
    // them.
    EXPECT_FALSE(model.GetActiveChipColors());
    EXPECT_EQ(CDisplayPage::ListedColourName(5, false), "Unselected resource panel text");
    // The sample is the colour inside its grey frame.
    const QImage sample = ColourSampleImage(blue);
    // Inside the frame at both corners. The second point lies one pixel from the right and bottom
    // edges, so the frame there is no wider than one pixel.
    EXPECT_EQ(sample.pixel(4, 4), qRgb(0, 0, 255));
    EXPECT_EQ(sample.pixel(sample.width() - 2, sample.height() - 2), qRgb(0, 0, 255));
    EXPECT_EQ(sample.pixel(0, 0), qRgb(192, 192, 192));
}

TEST_F(PreferenceSheetTest, ApplyBeepsForASoundChangeOnceAndTakesTheWireLabelState)
{
    CPreferenceSheet sheet;
    // Set before the dialog is built, so that ticking the box is a change from the sheet's value.
    sheet.displayPage.enableSound = 0;
    CPreferenceDialog dlg(sheet);
    int beeps = 0;
    dlg.beep = [&beeps] { ++beeps; };
    dlg.soundCheck->setChecked(true);
    ASSERT_TRUE(dlg.Apply());
    EXPECT_EQ(beeps, 1);
    // The sheet already has sound on after the first apply, so nothing has changed and no beep
    // follows.
    ASSERT_TRUE(dlg.Apply());
    EXPECT_EQ(beeps, 1);
    dlg.soundCheck->setChecked(false);
    ASSERT_TRUE(dlg.Apply()); // sound off: no beep
    EXPECT_EQ(beeps, 1);
    // No meshes: every label counts as shown; clearing the box hides them.
    EXPECT_FALSE(dlg.wireLabelCheck->isTristate());
    EXPECT_TRUE(dlg.wireLabelCheck->isChecked());
    dlg.wireLabelCheck->setChecked(false);
    ASSERT_TRUE(dlg.Apply());
    EXPECT_EQ(sheet.displayPage.wireLabelState, 0);
}

TEST_F(PreferenceSheetTest, HelpOfTheActivePage)
{
    CPreferenceSheet sheet;
    CPreferenceDialog dlg(sheet);
    std::vector<QString> shown;
    dlg.showMessage = [&](const QString& t) { shown.push_back(t); };
    // Each page has its own number added to a common base. The numbers do not rise with the page
    // index: page 0 has 1118 and page 4 has 1058.
    EXPECT_EQ(CPreferenceDialog::HelpContextOfPage(0), 0x20000u + 1118);
    EXPECT_EQ(CPreferenceDialog::HelpContextOfPage(4), 0x20000u + 1058);
    dlg.OnHelp(); // no help installed: said so
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].indexOf("Help file not found"), -1);
    // The serial page tells what the port listing found.
    EXPECT_EQ(dlg.portListNote->text(), QStringLiteral("Serial ports found: none"));
}
