/*
 * Tests the chip settings dialog against a chip with known clocks: loading the chip into the
 * clocks page, editing by spin, text and combo, and writing the values back. The fixture redirects
 * the page's beep and message hooks into a counter and a list, so refusals can be counted without
 * a message box. The last test shows the window and sends it mouse and key events, since focus
 * changes need an active window; the others work on a dialog that is not shown and call its
 * members directly. The out-of-range count is static, so tests that depend on it set it to 0
 * first.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "ChipTestSupport.h"
#include "chip/ChipSettingsDlg.h"
#include "chip/ChipTypes.h"

using namespace vemo::test;

namespace {

// The hooks set in open() capture this fixture. That holds because a test keeps the returned
// dialog as a local, which is destroyed before the fixture.
struct ChipSettingsFixture : ChipFixture
{
    int beeps = 0;
    std::vector<QString> shown;

    // Gives a master clock of 4000, a system clock of 4000 / 2 = 2000, and clocks of 2000 divided
    // by 4, 1, 8 and 64. The chopper divides the master clock, not the system clock: 4000 / 64 =
    // 62.5. The manager owns the chip and TearDown deletes it, so a test must not.
    chip* makeChip()
    {
        chip* c = addChip(0);
        c->masterClock = 4000.0;
        c->SetSystemDivisor(2);
        const int d[4] = {4, 1, 8, 64};
        for (int i = 0; i < 4; ++i)
            c->SetClockDivisor(i, d[i]);
        c->SetChopperDivisor(64);
        return c;
    }
    std::unique_ptr<ChipSettingsDlg> open(chip* c)
    {
        auto dlg = std::make_unique<ChipSettingsDlg>(c->GetChipName());
        // The hooks go in before LoadFromChip, so a beep or message raised while loading would be
        // recorded too.
        dlg->clocksPage->beep = [this] { ++beeps; };
        dlg->clocksPage->showMessage = [this](const QString& t) { shown.push_back(t); };
        dlg->LoadFromChip(*c);
        return dlg;
    }
};

} // namespace

TEST_F(ChipSettingsFixture, OpeningShowsTheChipsClocks)
{
    chip* c = makeChip();
    auto dlg = open(c);
    EXPECT_EQ(dlg->windowTitle(), QString::fromStdString("\"" + c->GetChipName() + "\" Settings"));
    const ClocksPage& p = *dlg->clocksPage;
    EXPECT_EQ(p.masterText, "4000.000000");
    EXPECT_EQ(p.systemResultText, "2000.000");
    const char* clocks[4] = {"500.000", "2000.000", "250.000", "31.250"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p.clockResultText[i], clocks[i]) << i;
        EXPECT_EQ(p.clockResult[i]->text().toStdString(), clocks[i]) << i;
        // The spin holds half the divisor, rounded down: 8 gives 4 and 64 gives 32. Divisor 1
        // gives 0, so a half of 0 stands for divisor 1 and not for a division by zero.
        EXPECT_EQ(p.clockHalf[i], p.clockDivisor[i] / 2);
    }
    EXPECT_EQ(p.chopperResultText, "62.50000");
    EXPECT_EQ(p.outclkText, "None");
}

TEST_F(ChipSettingsFixture, SystemSpinAtZeroUsesDivisorOne)
{
    auto dlg = open(makeChip());
    ClocksPage& p = *dlg->clocksPage;
    // The system clock rises from 2000 to 4000, and the clocks derived from it follow: 4000 / 4 =
    // 1000 and 4000 / 64 = 62.5.
    p.systemSpin->setValue(0);
    EXPECT_EQ(p.systemDivisor, 1);
    EXPECT_EQ(p.systemResultText, "4000.000");
    EXPECT_EQ(p.clockResultText[0], "1000.000");
    EXPECT_EQ(p.clockResultText[3], "62.500");
    p.clockSpin[1]->setValue(0);
    EXPECT_EQ(p.clockDivisor[1], 1);
    EXPECT_EQ(p.clockResultText[1], "4000.000");
}

TEST_F(ChipSettingsFixture, ChopperSpinWalksTheDivisorTable)
{
    auto dlg = open(makeChip());
    ClocksPage& p = *dlg->clocksPage;
    // This spin holds an index into the divisor table, not half a divisor. The table ascends, so 0
    // selects divisor 1 and 17705 the last and largest one.
    EXPECT_EQ(p.chopperSpin->maximum(), 17705);
    p.chopperSpin->setValue(0);
    EXPECT_EQ(p.chopperDivisor, 1);
    p.chopperSpin->setValue(17705);
    EXPECT_EQ(p.chopperDivisor, chip::ChopperDivisorTable().back().divisor);
}

TEST_F(ChipSettingsFixture, MasterClockOutOfRangeOrNotANumberIsRefused)
{
    // Out of range: beeps, a message on every third focus loss, OK refused.
    const char* bad[] = {"0.0005", "40001", "1e9"};
    for (const char* text : bad) {
        // The count outlives the page. Without this reset, focus losses left over from an earlier
        // round could bring the message before the third one here.
        ClocksPage::outOfRangeCount = 0;
        auto dlg = open(makeChip());
        ClocksPage& p = *dlg->clocksPage;
        beeps = 0;
        shown.clear();
        for (int n = 1; n <= 3; ++n) {
            p.masterEdit->setText(QString::fromLatin1(text));
            // A dialog that is not shown gets no focus events, so the handler is called by hand.
            p.OnMasterKillFocus();
            EXPECT_EQ(beeps, n) << text;
            EXPECT_EQ(shown.size(), n == 3 ? 1u : 0u) << text;
        }
        EXPECT_EQ(shown.front().toStdString(),
                  "The Master Clock value must be\nwithin the range 0.001 to 40000.0");
        EXPECT_FALSE(p.OnKillActive());
        dlg->accept();
        // A QDialog's result starts at 0, so finding 0 after accept() shows that the dialog was
        // not finished.
        EXPECT_EQ(dlg->result(), 0) << text;
    }
    // Not a decimal number: the master clock is kept.
    for (const char* text : {"nan", "inf", "0x1p4", "-inf"}) {
        // C's strtod takes these spellings as numbers and would read 0x1p4 as 16, a value in
        // range. Read that way, it would replace the 4000 loaded from the chip.
        auto dlg = open(makeChip());
        ClocksPage& p = *dlg->clocksPage;
        p.masterEdit->setText(QString::fromLatin1(text));
        p.OnMasterKillFocus();
        EXPECT_FLOAT_EQ(p.masterClock, 4000.0f) << text;
        // Unlike a number out of range, such text does not hold the user on the page.
        EXPECT_TRUE(p.OnKillActive()) << text;
    }
}

TEST_F(ChipSettingsFixture, OkWritesTheClocksAndMarksTheDesignModified)
{
    chip* c = makeChip();
    auto dlg = open(c);
    ClocksPage& p = *dlg->clocksPage;
    p.masterEdit->setText(QStringLiteral("8000"));
    p.OnMasterTextChanged();
    p.systemSpin->setValue(2);   // divisor 4
    p.clockSpin[0]->setValue(8); // divisor 16
    p.outclkCombo->setCurrentText(QStringLiteral("Clock 2"));
    dlg->chipPage->lowPower->setChecked(true);
    dlg->chipPage->promCheck->setChecked(true);
    // Taken after the set-up, so that the rise checked below comes from accept or StoreToChip and
    // not from creating the chip.
    const int before = host.modified;
    dlg->accept();
    ASSERT_EQ(dlg->result(), int(QDialog::Accepted));
    dlg->StoreToChip(*c);
    EXPECT_GT(host.modified, before);
    // With the new master clock the system clock is 8000 / 4 = 2000, and the chopper, its divisor
    // untouched, is 8000 / 64 = 125.
    EXPECT_DOUBLE_EQ(c->masterClock, 8000.0);
    EXPECT_DOUBLE_EQ(c->GetSystemDivisor(), 4.0);
    EXPECT_DOUBLE_EQ(c->systemClock, 2000.0);
    EXPECT_DOUBLE_EQ(c->GetClockDivisor(0), 16.0);
    EXPECT_DOUBLE_EQ(c->GetChopperClock(), 125.0);
    // The value stored for "Clock 2" is 3, not 2; a chip that has no output clock set holds 0,
    // shown as "None".
    EXPECT_EQ(c->GetOutclk(), 3);
    EXPECT_TRUE(c->lowPower);
    EXPECT_TRUE(c->promSupport);
}

TEST_F(ChipSettingsFixture, UnparsedMasterTextKeepsTheMasterClock)
{
    chip* c = makeChip();
    auto dlg = open(c);
    // Both members are set directly, past the edits and their handlers, so StoreToChip meets the
    // unreadable text itself. It keeps the chip's 4000 but still applies the new divisor: 4000 / 8
    // = 500.
    dlg->clocksPage->masterText = "fast";
    dlg->clocksPage->systemDivisor = 8;
    dlg->StoreToChip(*c);
    EXPECT_DOUBLE_EQ(c->masterClock, 4000.0);
    EXPECT_DOUBLE_EQ(c->systemClock, 500.0);
    EXPECT_DOUBLE_EQ(c->GetChopperClock(), 62.5);
}

TEST(ChipTypeLists, ComboHoldsTheFourTypesWithTheirIndex)
{
    QComboBox combo;
    AppendChipTypeListItems(&combo);
    ASSERT_EQ(combo.count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(combo.itemText(i).toStdString(), GetChipTypeName(i));
        EXPECT_EQ(combo.itemData(i).toInt(), i);
    }
}

TEST_F(ChipSettingsFixture, UpArrowLowersTheDivisorAndAHeldChopperSpinSpeedsUp)
{
    auto dlg = open(makeChip());
    ClocksPage& p = *dlg->clocksPage;
    p.systemSpin->setValue(10);
    // The arrows work against the held value: up lowers the half from 10 to 9, so the divisor
    // drops from 20 to 18.
    p.systemSpin->stepUp();
    EXPECT_EQ(p.systemSpin->value(), 9);
    EXPECT_EQ(p.systemDivisor, 18);
    p.clockSpin[2]->setValue(0);
    p.clockSpin[2]->stepUp(); // already at the top
    EXPECT_EQ(p.clockSpin[2]->value(), 0);
    // The half goes from 0 to 1, which takes the divisor from 1 to 2; further steps would add 2 at
    // a time.
    p.clockSpin[2]->stepDown();
    EXPECT_EQ(p.clockDivisor[2], 2);

    qint64 now = 0;
    // The hold time is measured with this clock, so the test sets the time instead of waiting. It
    // has to be replaced before BeginHold, or the start of the hold would not be 0.
    p.chopperSpin->clock = [&now] { return now; };
    p.chopperSpin->setValue(0);
    p.chopperSpin->BeginHold();
    const struct
    {
        // The step depends on how long the arrow has been held: 1 below 4000 ms, 50 from 4000 ms
        // and 500 from 6000 ms. So the index runs 1, 2, 52, 102, 602, 1102, and both sides of each
        // limit are tried.
        qint64 heldMs;
        int value;
    } steps[] = {{0, 1}, {3999, 2}, {4000, 52}, {5999, 102}, {6000, 602}, {9000, 1102}};
    for (const auto& s : steps) {
        now = s.heldMs;
        p.chopperSpin->stepDown();
        EXPECT_EQ(p.chopperSpin->value(), s.value) << s.heldMs;
    }
    EXPECT_EQ(p.chopperDivisor, chip::ChopperDivisorTable()[1102].divisor);
    // Ending the hold brings back steps of 1, so the next index is 1103 although the clock still
    // reads 9000.
    p.chopperSpin->EndHold();
    p.chopperSpin->stepDown();
    EXPECT_EQ(p.chopperSpin->value(), 1103);
    // The system spin does not speed up.
    p.systemSpin->BeginHold();
    now += 10000;
    p.systemSpin->setValue(10);
    p.systemSpin->stepDown();
    EXPECT_EQ(p.systemSpin->value(), 11);
}

TEST_F(ChipSettingsFixture, HelpOpensThePageHelpOrSaysThereIsNone)
{
    // Plays a host that has help: returning true tells the dialog that the page's help was opened,
    // so no message follows.
    struct HelpHost : TestChipHost
    {
        std::vector<unsigned> contexts;
        bool ShowHelpContext(unsigned c) override
        {
            contexts.push_back(c);
            return true;
        }
    };
    auto dlg = open(makeChip());
    dlg->showMessage = [this](const QString& t) { shown.push_back(t); };
    dlg->OnHelp(); // no help installed
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].indexOf("Help file not found"), -1);

    HelpHost help;
    // The host being replaced is kept so that it can be put back before the local one goes out of
    // scope.
    vemo::SheetHost* previous = vemo::setSheetHost(&help);
    dlg->OnHelp();
    dlg->tabs->setCurrentWidget(dlg->chipPage);
    dlg->OnHelp();
    vemo::setSheetHost(previous);
    // The first context belongs to the clocks page, which is current when the dialog opens, the
    // second to the chip page.
    EXPECT_EQ(help.contexts, (std::vector<unsigned>{133072, 133073}));
    EXPECT_EQ(shown.size(), 1u);
}

// The clocks page shown and used with the mouse and the keyboard.
TEST_F(ChipSettingsFixture, TheShownClocksPageGuardsTheMasterClock)
{
    ClocksPage::outOfRangeCount = 0;
    auto dlg = open(makeChip());
    dlg->show();
    dlg->activateWindow();
    // Focus moves between widgets only in an active window, so the focus checks below mean nothing
    // if this fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    ClocksPage& p = *dlg->clocksPage;
    // Handling one event can post another, so the queue is worked through several times before
    // anything is checked.
    auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    };

    // Each spin shows only its arrows, beside the divisor it steps; the half it holds is never shown.
    std::vector<DownSpinBox*> spins{p.chopperSpin, p.systemSpin};
    spins.insert(spins.end(), p.clockSpin.begin(), p.clockSpin.end());
    for (DownSpinBox* spin : spins) {
        EXPECT_TRUE(spin->isVisible());
        for (QLineEdit* inner : spin->findChildren<QLineEdit*>())
            EXPECT_FALSE(inner->isVisible());
        EXPECT_LT(spin->width(), p.systemDivisorEdit->width() / 2);
    }
    QStyleOptionSpinBox option;
    option.initFrom(p.systemSpin);
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    option.frame = true;
    // Where the up arrow lies depends on the style, so its rectangle is asked for instead of using
    // fixed coordinates.
    const QRect up = p.systemSpin->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp,
                                                           p.systemSpin);
    QTest::mouseClick(p.systemSpin, Qt::LeftButton, {}, up.center()); // the up arrow lowers the half
    EXPECT_EQ(p.systemDivisorEdit->text(), "1");
    EXPECT_EQ(p.systemResult->text(), "4000.000");

    // A focus loss out of range beeps, edited or not; the third shows the message.
    QTest::mouseClick(p.masterEdit, Qt::LeftButton);
    // Selects the old text so that the typed digits replace it.
    QTest::keyClick(p.masterEdit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(p.masterEdit, "0.0005");
    QTest::keyClick(p.masterEdit, Qt::Key_Tab);
    settle();
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(shown.empty());
    QTest::mouseClick(p.masterEdit, Qt::LeftButton);
    QTest::keyClick(p.masterEdit, Qt::Key_Tab);
    settle();
    EXPECT_EQ(beeps, 2);
    EXPECT_TRUE(shown.empty());
    QTest::mouseClick(p.masterEdit, Qt::LeftButton);
    QTest::mouseClick(p.outclkCombo, Qt::LeftButton);
    settle();
    // The click that took the focus also opens the combo's list. While open, that popup would
    // catch the clicks that follow.
    if (QWidget* popup = QApplication::activePopupWidget())
        QTest::keyClick(popup, Qt::Key_Escape);
    EXPECT_EQ(beeps, 3);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "The Master Clock value must be\nwithin the range 0.001 to 40000.0");
    // Showing the message starts the count again, so the next message needs three more focus
    // losses.
    EXPECT_EQ(ClocksPage::outOfRangeCount, 0);

    // The other tab is refused while the master clock is out of range, and so is OK.
    QTabBar* bar = dlg->tabs->tabBar();
    const QPoint chipTab = bar->tabRect(dlg->tabs->indexOf(dlg->chipPage)).center();
    QTest::mouseClick(p.masterEdit, Qt::LeftButton);
    QTest::mouseClick(bar, Qt::LeftButton, {}, chipTab);
    settle();
    EXPECT_EQ(dlg->tabs->currentWidget(), &p);
    EXPECT_TRUE(p.isVisible());
    // The refused value stays in the edit, rewritten with six decimals, so the user can correct
    // it.
    EXPECT_EQ(p.masterEdit->text(), "0.000500");
    // QTabWidget changes tabs on Ctrl+Tab, a way to the other page that does not pass through a
    // click on the tab bar.
    QTest::keyClick(p.masterEdit, Qt::Key_Tab, Qt::ControlModifier);
    settle();
    EXPECT_EQ(dlg->tabs->currentWidget(), &p) << "the keyboard is refused too";
    QTest::mouseClick(dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    settle();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->tabs->currentWidget(), &p);

    // In range the page is left.
    QTest::mouseClick(p.masterEdit, Qt::LeftButton);
    QTest::keyClick(p.masterEdit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(p.masterEdit, "4000");
    // Taken after typing, so that a beep on leaving with a valid value would show.
    const int before = beeps;
    QTest::mouseClick(bar, Qt::LeftButton, {}, chipTab);
    settle();
    EXPECT_EQ(dlg->tabs->currentWidget(), dlg->chipPage);
    EXPECT_EQ(beeps, before);
    EXPECT_FLOAT_EQ(p.masterClock, 4000.0f);
}
