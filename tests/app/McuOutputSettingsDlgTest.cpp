// "C Code Generation Options", reached through the menu bar and the Generate C Code dialog: its pages,
// their checks and messages, what OK and Cancel store and when the design is marked.
#include "statedriven/ui/McuOutputSettingsDlg.h"
#include "MenuBarKeys.h"
#include "ViewFixture.h"
#include "app/CamPlacement.h"
#include "mcucode/McuFileCodeOptions.h"
#include "statedriven/McuDisplayManager.h"
#include "statedriven/ui/McuCheckBox.h"
#include "statedriven/ui/McuCheckView.h"
#include "statedriven/ui/McuGroupBox.h"
#include "statedriven/ui/McuWriteCodeDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <functional>

using viewtest::ViewFixture;

namespace {

// Opens the options sheet the way a user does and compares what its pages show, refuse and store
// with the McuFileCodeOptions singleton. runSheet carries most tests: it installs drivers for the
// Generate dialog and the sheet, picks the menu item, and lets the test's callback act on the open
// sheet before the Generate dialog is closed. Message boxes met on the way are compared through
// boxTexts. Options and chips live in singletons that outlast a sheet, so tests set them up afresh
// and TearDown restores the option defaults. Two tests skip runSheet, one building the sheet
// directly and one sending a command to the view.
class OptionsSheet : public ViewFixture
{
protected:
    void TearDown() override
    {
        McuWriteCodeDlg::SetDriver(nullptr);
        McuOutputSettingsDlg::SetDriver(nullptr);
        // The options are a process-wide singleton, so a prefix or count stored by one test would
        // otherwise be the starting value of the next.
        options().SetDefaults();
        ViewFixture::TearDown();
    }

    // Places chips side by side, 400 units apart: with none present the x position is 10, then
    // 410, then 810. In these tests type 0 gives a reconfigurable chip and type 1 a fixed one. A
    // failed creation is reported and returns null, because a fatal assertion cannot be used in a
    // function that returns a value.
    chip* addChip(int type, const std::string& name)
    {
        chip* c = view->CreateChip(type, 10 + 400 * int(chips().size()), 10);
        EXPECT_NE(c, nullptr);
        if (c)
            c->SetChipName(name);
        return c;
    }

    void clickMenu(const QString& title, const QString& item)
    {
        viewtest::chooseByKeys(frame->menuBar(), title, item, 50);
    }

    // "Algorithmic method...", then "Generation Options..." with the sheet driven by sheetActs;
    // afterActs runs in the Generate dialog once the sheet closed.
    void runSheet(const McuOutputSettingsDlg::Driver& sheetActs,
                  const std::function<void(McuWriteCodeDlg&)>& afterActs = {})
    {
        bool ran = false;
        // The flag shows that the sheet really opened. Without it, a menu item or button that does
        // nothing would skip all checks in sheetActs and the test would pass.
        McuOutputSettingsDlg::SetDriver([&](McuOutputSettingsDlg& s) {
            ran = true;
            sheetActs(s);
        });
        McuWriteCodeDlg::SetDriver([&](McuWriteCodeDlg& d) {
            // Cleared immediately before the sheet opens, so that modified() afterwards does not
            // count the chips added or anything done on the way to the Generate dialog.
            frame->GetDocument().SetModifiedFlag(false);
            click(d.OptionsButton());
            if (afterActs)
                afterActs(d);
            click(d.CloseButton());
        });
        clickMenu("&Dynamic Config.", "Algorithmic method...");
        // When the sheet did not open, the last message box, or else the status text, is the best
        // hint at what stopped it.
        EXPECT_TRUE(ran) << (boxTexts.empty() ? statusText() : boxTexts.back());
    }

    static void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // Clicks the tab itself instead of setting the index, so the page being left gets its chance
    // to refuse. The tab may therefore not change, and callers testing a refusal check
    // currentIndex afterwards.
    static void showTab(McuOutputSettingsDlg& s, int index)
    {
        QTabBar* bar = s.Tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
    // Selects and deletes the old text first, since typed keys would otherwise be added to it. An
    // empty string leaves the field empty.
    static void type(QLineEdit* field, const char* text)
    {
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
    // The next chip of the Reconfiguration page, chosen by keys.
    static void nextChip(McuOutputSettingsDlg& s)
    {
        QTest::keyClick(s.Reconfig()->ChipCombo(), Qt::Key_Down);
    }
    // Aims at the box inside the row, because the centre of the whole widget may lie on the
    // caption or beyond it.
    static void clickRow(McuCheckBox* row)
    {
        QTest::mouseClick(row, Qt::LeftButton, {}, row->GetBoxRect().center());
    }

public:
    static McuFileCodeOptions& options() { return *Singleton<McuFileCodeOptions>::Instance(); }
    // Public because the table's lambdas call it through an OptionsSheet reference from inside a
    // derived test class, where C++ denies access to a protected non-static member.
    bool modified() { return frame->GetDocument().IsModified(); }
};

const char* const kAnsiQuestion3x = "Prefixing functions and variables with \"3x\"\nwill not compile under "
                                    "ANSI C.\n\nDo you still wish to continue?";

} // namespace

TEST_F(OptionsSheet, PagesAndTheirEdgeCases)
{
    // One row of the table. The chips are created first, act runs inside the open sheet, and check
    // runs after both dialogs have closed. The boxes list must match the messages exactly, in
    // order and number, so an empty list also asserts that nothing was asked.
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, const char*>> chips; // type, name
        std::function<void(OptionsSheet&, McuOutputSettingsDlg&)> act;
        std::vector<std::string> boxes;
        std::function<void(OptionsSheet&)> check;
    };
    // Looks the chip up when called, not when the table is built: the chips of a row do not exist
    // until its turn comes. Returns the first match, or null if no chip has the name.
    auto chipNamed = [](const std::string& name) {
        for (chip* c : chips())
            if (c->GetChipName() == name)
                return c;
        return static_cast<chip*>(nullptr);
    };
    const std::string min8 = "Please enter a value of 8 or greater.\n";
    const std::string min0 = "Please enter a value of 0 or greater.\n";
    const Case cases[] = {
        {"no reconfigurable chip: <No Chips>",
         {{1, "Fixed"}},
         [](OptionsSheet&, McuOutputSettingsDlg& s) {
             showTab(s, 1);
             McuPageReconfig* p = s.Reconfig();
             EXPECT_FALSE(p->HasChips());
             // The placeholder is an entry of its own, so the count is 1 although there is no chip
             // to edit. OK must then store nothing, which the empty settings map confirms.
             EXPECT_EQ(p->ChipCombo()->count(), 1);
             EXPECT_EQ(p->ChipCombo()->currentText(), "<No Chips>");
             EXPECT_FALSE(p->ChipCombo()->isEnabled());
             EXPECT_EQ(p->InitSizeEdit()->text(), "0");
             EXPECT_EQ(p->GrowSizeEdit()->text(), "0");
             EXPECT_FALSE(p->InitSizeEdit()->isEnabled());
             EXPECT_FALSE(p->DynamicGrowCheck()->isEnabled());
             EXPECT_FALSE(p->ApplyToAllButton()->isEnabled());
             click(s.OkButton());
             EXPECT_FALSE(s.isVisible());
         },
         {},
         [&](OptionsSheet& t) { EXPECT_TRUE(t.options().GetReconfigSettingsMap().empty()); }},
        {"initial size 4 refused, the chip kept",
         {{0, "A"}, {0, "B"}},
         [](OptionsSheet&, McuOutputSettingsDlg& s) {
             showTab(s, 1);
             McuPageReconfig* p = s.Reconfig();
             EXPECT_TRUE(p->ApplyToAllButton()->isEnabled());
             // 4 is below the minimum of 8, so both the chip switch and the later tab click are
             // refused, giving the two expected boxes. The refused text stays in the field for
             // correction, while the stored size remains 64. Cancel leaves without a further
             // check.
             type(p->InitSizeEdit(), "4");
             nextChip(s);
             EXPECT_EQ(p->ChipCombo()->currentIndex(), 0);
             EXPECT_EQ(p->InitSizeEdit()->text(), "4");
             // Leaving the page or OK is refused too.
             showTab(s, 0);
             EXPECT_EQ(s.Tabs()->currentIndex(), 1);
             click(s.CancelButton());
         },
         {min8, min8},
         [&](OptionsSheet& t) { EXPECT_EQ(t.options().GetReconfigSettings(chipNamed("A")).nInitSize, 64); }},
        {"grow 0 accepted, -1 refused only while growing",
         {{0, "A"}, {0, "B"}},
         [](OptionsSheet&, McuOutputSettingsDlg& s) {
             showTab(s, 1);
             McuPageReconfig* p = s.Reconfig();
             EXPECT_FALSE(p->GrowSizeEdit()->isEnabled());
             click(p->DynamicGrowCheck());
             EXPECT_TRUE(p->GrowSizeEdit()->isEnabled());
             // With growing switched on, 0 is the lowest size accepted, so the switch to B goes
             // through and A keeps growing with a grow size of 0.
             type(p->GrowSizeEdit(), "0");
             nextChip(s);
             EXPECT_EQ(p->ChipCombo()->currentIndex(), 1);
             click(p->DynamicGrowCheck());
             // On B the value -1 is refused while growing is ticked, which gives the single box.
             // Once the tick is removed the field is disabled and no longer checked, and the same
             // key press succeeds.
             type(p->GrowSizeEdit(), "-1");
             QTest::keyClick(p->ChipCombo(), Qt::Key_Up);
             EXPECT_EQ(p->ChipCombo()->currentIndex(), 1);
             click(p->DynamicGrowCheck());
             EXPECT_FALSE(p->GrowSizeEdit()->isEnabled());
             QTest::keyClick(p->ChipCombo(), Qt::Key_Up);
             EXPECT_EQ(p->ChipCombo()->currentIndex(), 0);
             click(s.OkButton());
         },
         {min0},
         [&](OptionsSheet& t) {
             EXPECT_EQ(t.options().GetReconfigSettings(chipNamed("A")), (ReconfigSettings{true, 64, 0}));
             // B keeps -1 as its grow size: switching growing off skips the range check but does
             // not discard the number.
             EXPECT_EQ(t.options().GetReconfigSettings(chipNamed("B")), (ReconfigSettings{false, 64, -1}));
             EXPECT_TRUE(t.modified());
         }},
        {"A changed, B shown, Cancel restores A",
         {{0, "A"}, {0, "B"}},
         [&](OptionsSheet& t, McuOutputSettingsDlg& s) {
             showTab(s, 1);
             type(s.Reconfig()->InitSizeEdit(), "100");
             nextChip(s);
             // Switching chips writes A's 100 into the options at once, before OK. Cancel
             // therefore has to put the old 64 back and cannot simply drop the fields.
             EXPECT_EQ(t.options().GetReconfigSettings(chipNamed("A")).nInitSize, 100);
             click(s.CancelButton());
         },
         {},
         [&](OptionsSheet& t) {
             EXPECT_EQ(t.options().GetReconfigSettings(chipNamed("A")).nInitSize, 64);
             EXPECT_FALSE(t.modified());
         }},
        {"Apply To All asks, then stores the shown values everywhere",
         {{0, "A"}, {0, "B"}, {0, "C"}},
         [&](OptionsSheet& t, McuOutputSettingsDlg& s) {
             showTab(s, 1);
             type(s.Reconfig()->InitSizeEdit(), "128");
             // Cancel is preselected: the first time Cancel, then OK.
             click(s.Reconfig()->ApplyToAllButton());
             // The refused question leaves B at 64, yet A, the chip shown, already holds 128. Its
             // own values are stored before the question is answered.
             EXPECT_EQ(t.options().GetReconfigSettings(chipNamed("B")).nInitSize, 64);
             EXPECT_EQ(t.options().GetReconfigSettings(chipNamed("A")).nInitSize, 128);
             // SetAutoAnswer returns the handler it replaces, so passing null is a way to fetch
             // the current one. The replacement calls that recorder first, which keeps the text
             // arriving in boxTexts, and then presses the other button. The recorder goes back in
             // place before the sheet is closed.
             const VMMsgBox::AutoAnswer recorder = VMMsgBox::SetAutoAnswer(nullptr);
             VMMsgBox::SetAutoAnswer([&](VMMsgBox& box) {
                 recorder(box);
                 box.PressButton(VMMsgBox::kButtonIds[2]);
             });
             click(s.Reconfig()->ApplyToAllButton());
             VMMsgBox::SetAutoAnswer(recorder);
             click(s.OkButton());
         },
         {"This will overwrite the Reconfiguration Settings for all listed chips.\n",
          "This will overwrite the Reconfiguration Settings for all listed chips.\n"},
         [&](OptionsSheet& t) {
             for (const char* n : {"A", "B", "C"})
                 EXPECT_EQ(t.options().GetReconfigSettings(chipNamed(n)).nInitSize, 128) << n;
         }},
        {"prefix 3x: No keeps the page and the options",
         {{0, "A"}},
         [](OptionsSheet&, McuOutputSettingsDlg& s) {
             // A leading digit makes the names invalid in C. The question comes once for OK and
             // once for the tab click, and answering No both times keeps the sheet open on its
             // first page with the stored prefix still "kp_".
             type(s.General()->PrefixEdit(), "3x");
             click(s.OkButton());
             EXPECT_TRUE(s.isVisible());
             showTab(s, 2);
             EXPECT_EQ(s.Tabs()->currentIndex(), 0);
             click(s.CancelButton());
         },
         {std::string(kAnsiQuestion3x) + "\n", std::string(kAnsiQuestion3x) + "\n"},
         [](OptionsSheet& t) {
             EXPECT_EQ(t.options().GetPrefix(), "kp_");
             EXPECT_FALSE(t.modified());
         }},
        {"prefix with a blank asks too",
         {{0, "A"}},
         [](OptionsSheet&, McuOutputSettingsDlg& s) {
             type(s.General()->PrefixEdit(), "a b");
             click(s.OkButton());
             EXPECT_TRUE(s.isVisible());
             click(s.CancelButton());
         },
         {"Prefixing functions and variables with \"a b\"\nwill not compile under ANSI C.\n\nDo you still "
          "wish "
          "to continue?\n"},
         [](OptionsSheet& t) { EXPECT_EQ(t.options().GetPrefix(), "kp_"); }},
        {"empty prefix, no question; a short count refused while truncating",
         {{0, "A"}},
         [](OptionsSheet&, McuOutputSettingsDlg& s) {
             // An empty prefix raises no question, so the one expected box comes from the count: 7
             // is below 8 and is refused while truncating is ticked. With the tick removed the
             // same 7 is accepted, and it is stored although truncation is off.
             type(s.General()->PrefixEdit(), "");
             type(s.General()->CountEdit(), "7");
             click(s.OkButton());
             EXPECT_TRUE(s.isVisible());
             click(s.General()->TruncateCheck());
             EXPECT_FALSE(s.General()->CountEdit()->isEnabled());
             click(s.OkButton());
             EXPECT_FALSE(s.isVisible());
         },
         {min8},
         [](OptionsSheet& t) {
             EXPECT_EQ(t.options().GetPrefix(), "");
             EXPECT_FALSE(t.options().IsTruncate());
             EXPECT_EQ(t.options().GetTruncateCount(), 7);
             EXPECT_TRUE(t.modified());
         }},
        {"Clocks: a fixed chip listed with its suffix, disabled, never written; Primary lists it",
         {{0, "A"}, {1, "Fixed"}},
         [&](OptionsSheet& t, McuOutputSettingsDlg& s) {
             // Switched on in the options beforehand to expose a wrong write. The row still shows
             // 0 and ignores clicks, and after OK the option is still true; a page that wrote its
             // disabled rows would have set it to false.
             t.options().SetClocksOn(chipNamed("Fixed"), true);
             showTab(s, 3);
             McuCheckView* clocks = s.Clocks()->CheckList();
             ASSERT_NE(clocks, nullptr);
             EXPECT_EQ(clocks->GetGroupBox()->GetWindowText(), "Generate Code to Manage Clocks For:");
             // The suffix is part of the row's text, so the lookup has to include it. On the
             // Primary page the same chip is listed by its bare name.
             McuCheckBox* fixedRow = clocks->GetItem("Fixed  (Not Reconfigurable)", chipNamed("Fixed"));
             ASSERT_NE(fixedRow, nullptr);
             EXPECT_FALSE(fixedRow->isEnabled());
             EXPECT_EQ(fixedRow->GetState(), 0);
             clickRow(fixedRow);
             EXPECT_EQ(fixedRow->GetState(), 0);
             McuCheckBox* aRow = clocks->GetItem("A", chipNamed("A"));
             ASSERT_NE(aRow, nullptr);
             clickRow(aRow);
             EXPECT_EQ(aRow->GetState(), 1);
             showTab(s, 2);
             McuCheckView* primary = s.Primary()->CheckList();
             ASSERT_NE(primary, nullptr);
             EXPECT_EQ(primary->GetGroupBox()->GetWindowText(), "Output Primary Configuration Data For:");
             McuCheckBox* fixedPrimary = primary->GetItem("Fixed", chipNamed("Fixed"));
             ASSERT_NE(fixedPrimary, nullptr);
             EXPECT_TRUE(fixedPrimary->isEnabled());
             EXPECT_EQ(fixedPrimary->GetState(), 1);
             // This row is enabled and starts ticked, so one click turns the fixed chip's primary
             // data off. A's row is not touched and stays on.
             clickRow(fixedPrimary);
             click(s.OkButton());
         },
         {},
         [&](OptionsSheet& t) {
             EXPECT_TRUE(t.options().IsClocksOn(chipNamed("Fixed")));
             EXPECT_TRUE(t.options().IsClocksOn(chipNamed("A")));
             EXPECT_FALSE(t.options().IsPrimaryConfigOn(chipNamed("Fixed")));
             EXPECT_TRUE(t.options().IsPrimaryConfigOn(chipNamed("A")));
         }},
        {"General alone leaves the per-chip options",
         {{0, "A"}, {1, "Fixed"}},
         [](OptionsSheet&, McuOutputSettingsDlg& s) {
             // A page is not set up until its tab is first shown. Pressing OK straight away must
             // then leave the three per-chip maps empty instead of filling them with defaults,
             // while the General page still marks the design.
             EXPECT_FALSE(s.Reconfig()->IsInitialized());
             click(s.OkButton());
         },
         {},
         [](OptionsSheet& t) {
             EXPECT_TRUE(t.options().GetReconfigSettingsMap().empty());
             EXPECT_TRUE(t.options().GetPrimaryConfigMap().empty());
             EXPECT_TRUE(t.options().GetClocksMap().empty());
             EXPECT_TRUE(t.modified());
         }},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All rows run in one fixture, so document, chips, options and recorded messages are reset
        // here. boxTexts is cleared after the chips are added, so that it holds messages from the
        // sheet alone.
        ASSERT_TRUE(frame->FileNew(frame->GetDocument()));
        Singleton<ChipManager>::Instance()->DeleteAllChips();
        options().SetDefaults();
        for (const auto& [kind, name] : c.chips)
            addChip(kind, name);
        boxTexts.clear();
        runSheet([&](McuOutputSettingsDlg& s) { c.act(*this, s); });
        EXPECT_EQ(boxTexts, c.boxes);
        c.check(*this);
    }
}

TEST_F(OptionsSheet, ChipsSharingANamePrefixKeepTheirOwnValues)
{
    start();
    Singleton<ChipManager>::Instance()->DeleteAllChips();
    // The order of creation matters: the longer name has to come first in the combo. A
    // case-insensitive search by beginning of text for "Amp" would then stop at AMPLIFIER and give
    // it the wrong chip's values.
    chip* amplifier = addChip(0, "AMPLIFIER");
    chip* amp = addChip(0, "Amp");
    runSheet([&](McuOutputSettingsDlg& s) {
        showTab(s, 1);
        QComboBox* combo = s.Reconfig()->ChipCombo();
        ASSERT_EQ(combo->count(), 2);
        // The AMPLIFIER entry comes first and begins with the Amp entry's text, case aside.
        EXPECT_TRUE(combo->itemText(0).startsWith(combo->itemText(1), Qt::CaseInsensitive))
            << combo->itemText(0).toStdString() << " / " << combo->itemText(1).toStdString();
        nextChip(s);
        // Typed for Amp at index 1. Going up must show AMPLIFIER's untouched 64, and coming back
        // down must show 200 again, so both the storing and the loading are tied to the right
        // chip.
        type(s.Reconfig()->InitSizeEdit(), "200");
        QTest::keyClick(combo, Qt::Key_Up);
        EXPECT_EQ(s.Reconfig()->InitSizeEdit()->text(), "64");
        nextChip(s);
        EXPECT_EQ(s.Reconfig()->InitSizeEdit()->text(), "200");
        click(s.OkButton());
    });
    EXPECT_EQ(options().GetReconfigSettings(amp).nInitSize, 200);
    EXPECT_EQ(options().GetReconfigSettings(amplifier).nInitSize, 64);
    EXPECT_TRUE(boxTexts.empty()) << boxTexts.front();
}

// Beside the buffer size, what two calls of the largest function of the chip's CAMs need: a biquad's
// 83 bytes on its chip, the input cell's gain (one byte a block) on the other.
TEST_F(OptionsSheet, TheReconfigurationPageShowsTheSizeTheCamFunctionsNeed)
{
    vemo::setFolderOverride(vemo::FolderKind::Libraries, std::string(VEMO_DATA_DIR) + "/Libraries");
    start();
    // Set before the CAM is made, since this test installs no driver that could answer a CAM
    // dialog.
    view->GetPreferences().camPage.showDialogOnCreate = 0;
    Singleton<ChipManager>::Instance()->DeleteAllChips();
    chip* filter = addChip(0, "Filter");
    addChip(0, "Plain");
    std::string error;
    ASSERT_NE(vemo::MakeCAM(filter, view->GetGrafUtil(), "FILTERBIQUAD", "A", 30, 50, {0, -1, -1, -1}, error),
              nullptr)
        << error;
    runSheet([&](McuOutputSettingsDlg& s) {
        showTab(s, 1);
        ASSERT_EQ(s.Reconfig()->ChipCombo()->currentText(), "Filter");
        EXPECT_EQ(s.Reconfig()->NeedLabel()->text().toStdString(),
                  "Two calls of its largest CAM function need 83 bytes.");
        // Changing the chip must refresh the label as well: it goes from 83 to 13 bytes, although
        // no CAM was added to Plain by hand.
        nextChip(s);
        ASSERT_EQ(s.Reconfig()->ChipCombo()->currentText(), "Plain");
        EXPECT_EQ(s.Reconfig()->NeedLabel()->text().toStdString(),
                  "Two calls of its largest CAM function need 13 bytes.");
        click(s.OkButton());
    });
}

TEST_F(OptionsSheet, EachPageMarksTheDesignOnlyWhenItChangedAValue)
{
    start();
    Singleton<ChipManager>::Instance()->DeleteAllChips();
    addChip(0, "A");
    addChip(0, "B");
    struct Case
    {
        const char* what;
        int tab;
        std::function<void(McuOutputSettingsDlg&)> edit; // null: nothing changed
    };
    const Case cases[] = {
        {"Reconfiguration unchanged", 1, nullptr},
        {"Reconfiguration, a size", 1,
         [](McuOutputSettingsDlg& s) { type(s.Reconfig()->InitSizeEdit(), "90"); }},
        {"Reconfiguration, a size stored by switching chips", 1,
         [](McuOutputSettingsDlg& s) {
             // The switch stores 91 before the modified flag is cleared below. OnOK must still
             // mark the design, so it cannot rely on comparing the fields with the options as they
             // are by then. 91 also differs from both the default 64 and the 90 of the row above,
             // so it is a real change whichever was left.
             type(s.Reconfig()->InitSizeEdit(), "91");
             nextChip(s);
         }},
        {"Primary unchanged", 2, nullptr},
        {"Primary, a row", 2,
         [](McuOutputSettingsDlg& s) { clickRow(s.Primary()->CheckList()->GetDisplayOrder().front()); }},
        {"Clocks unchanged", 3, nullptr},
        {"Clocks, a row", 3,
         [](McuOutputSettingsDlg& s) { clickRow(s.Clocks()->CheckList()->GetDisplayOrder().back()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built directly on the stack and shown without a modal loop, so no driver is needed and
        // the test can call a single page's handlers itself.
        McuOutputSettingsDlg sheet(frame.get());
        sheet.show();
        showTab(sheet, c.tab);
        McuPropertyPage* page = sheet.GetActivePage();
        ASSERT_EQ(page, sheet.Tabs()->widget(c.tab));
        if (c.edit)
            c.edit(sheet);
        // Cleared after the edit, so that a mark seen later must come from the page's OnOK.
        frame->GetDocument().SetModifiedFlag(false);
        // The page's own OK alone: the General page always marks the design.
        ASSERT_TRUE(page->OnKillActive());
        page->OnOK();
        // The edit callback doubles as the expected result: a row without one must leave the
        // design unmarked.
        EXPECT_EQ(modified(), c.edit != nullptr);
        sheet.reject();
    }
}

TEST_F(OptionsSheet, TheSheetItselfAndCommand33140)
{
    start();
    addChip(0, "A");
    bool ran = false;
    McuOutputSettingsDlg::SetDriver([&](McuOutputSettingsDlg& s) {
        ran = true;
        EXPECT_EQ(s.windowTitle(), "C Code Generation Options");
        // Fatal on purpose, because the loop below reads four tabs and four captions by index.
        ASSERT_EQ(s.Tabs()->count(), 4);
        const char* captions[] = {"General", "Reconfiguration", "Primary Configuration", "Clocks"};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(s.Tabs()->tabText(i), captions[i]);
        // The CRC page exists as an object with its own dialog id but is not among the four tabs,
        // and it must stay hidden.
        EXPECT_EQ(s.Crc16()->GetDialogId(), 5016);
        EXPECT_FALSE(s.Crc16()->isVisible());
        EXPECT_EQ(s.General()->PrefixEdit()->text(), "kp_");
        EXPECT_EQ(s.General()->CountEdit()->text(), "31");
        EXPECT_TRUE(s.General()->TruncateCheck()->isChecked());
        showTab(s, 3);
        EXPECT_EQ(s.GetActivePage(), s.Clocks());
        // Escape is sent to the sheet itself and has to act as Cancel, which is why the design is
        // expected to be unmarked at the end.
        QTest::keyClick(&s, Qt::Key_Escape);
        EXPECT_FALSE(s.isVisible());
    });
    frame->GetDocument().SetModifiedFlag(false);
    // The command goes straight to the view and opens the sheet without the Generate dialog, so
    // the driver is installed by hand here. The call returns after the sheet has closed, which
    // lets ran be checked right after it.
    ASSERT_TRUE(view->OnCommand(33140));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(modified());
}
