// Texts of the real window read whole, driven by mouse and keyboard: the serial page's port status
// with its advice, the pages of Preferences reached by Ctrl+Tab from the sheet's buttons, the status
// bar's idle text after View > Status Bar off and on, and the Clocks page, whose fields keep their
// places when the master clock leaves its range and whose range box bears the program's title.
#include "DialogLayoutChecks.h"
#include "WalkSupport.h"

#include "app/MainFrame.h"
#include "app/PreferenceDialog.h"
#include "chip/ChipSettingsDlg.h"
#include "config/CommPorts.h"
#include "tests/config/FakeBoard.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextLayout>
#include <sys/file.h>

using namespace walk;

namespace {

class WindowTexts : public RealWindowFixture
{
protected:
    void TearDown() override
    {
        for (int n = 1; n <= 8; ++n)
            SetCommPortDevice("COM" + std::to_string(n), "");
        RealWindowFixture::TearDown();
    }
    QWidget* sheet() const { return view->viewport(); }
};

// The dark pixels of a grabbed widget inside a rectangle: drawn text.
int darkPixels(const QImage& image, const QRect& area)
{
    int dark = 0;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            if (qGray(image.pixel(x, y)) < 96)
                ++dark;
    return dark;
}

} // namespace

// Edit > Preferences..., the Serial Port tab: for each kind of port typed into the port box the status
// field shows the status and its advice whole, every line of advice on one line; the shown sheet's
// layout holds. From the sheet's buttons Ctrl+Tab and Ctrl+Shift+Tab change the page.
TEST_F(WindowTexts, ThePortStatusAndItsAdviceAreReadWholeAndCtrlTabChangesThePage)
{
    vemo::test::FakeBoard free, held;
    ASSERT_TRUE(free.ok() && held.ok());
    QTemporaryDir folder;
    for (int n = 1; n <= 8; ++n)
        SetCommPortDevice("COM" + std::to_string(n), root + "noport");
    SetCommPortDevice("COM2", free.slavePath());
    SetCommPortDevice("COM3", held.slavePath());
    SetCommPortDevice("COM4", folder.path().toStdString()); // a folder: an unrecognized error
    const int holder = ::open(held.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    startWindow();

    struct Port
    {
        const char* name;
        std::string status;
        bool wholeLines; // every line of the text on one line of the field
    };
    const Port ports[] = {
        {"COM2", "Port is available and ready for use.", true},
        {"COM7",
         "Port not found.\n\nPossible solutions:\nEnsure port name is correct.\nEnsure port is installed "
         "correctly.",
         true},
        {"COM3",
         "Port is already in use.\n\nPossible solution:\nClose all other programs that may access this port.",
         true},
        {"COM4",
         "Unrecognized port error.\n\nSystem error message (" + std::to_string(EISDIR) + "):\n" +
             std::strerror(EISDIR),
         false},
    };
    std::vector<std::string> faults;
    std::vector<QString> pages;
    answers->expect<CPreferenceDialog>("Preferences", [&](CPreferenceDialog* d) {
        QTabBar* bar = d->tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
        ASSERT_EQ(d->tabs->tabText(d->tabs->currentIndex()), "Serial Port");
        for (const Port& p : ports) {
            SCOPED_TRACE(p.name);
            typeInto(d->portCombo->lineEdit(), p.name);
            QPlainTextEdit* status = d->portStatusEdit;
            vemo::test::settleLayouts();
            EXPECT_EQ(status->toPlainText().toStdString(), p.status);
            EXPECT_EQ(status->verticalScrollBar()->maximum(), 0) << "the field scrolls";
            for (QTextBlock b = status->document()->begin(); p.wholeLines && b.isValid(); b = b.next())
                EXPECT_LE(b.layout()->lineCount(), 1) << "wrapped: " << b.text().toStdString();
            const std::vector<std::string> f = vemo::test::layoutFaults(d);
            faults.insert(faults.end(), f.begin(), f.end());
        }
        // The focus on the sheet's buttons: a click on Apply.
        QTest::mouseClick(buttonNamed(d, "Apply"), Qt::LeftButton);
        QWidget* button = QApplication::focusWidget();
        ASSERT_TRUE(qobject_cast<QPushButton*>(button));
        QTest::keyClick(button, Qt::Key_Tab, Qt::ControlModifier);
        pages.push_back(d->tabs->tabText(d->tabs->currentIndex()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        pages.push_back(d->tabs->tabText(d->tabs->currentIndex()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab,
                        Qt::ControlModifier | Qt::ShiftModifier);
        pages.push_back(d->tabs->tabText(d->tabs->currentIndex()));
        QTest::mouseClick(buttonNamed(d, "Cancel"), Qt::LeftButton);
    });
    choose({"Edit", "Preferences..."});
    EXPECT_TRUE(answers->settle()) << answers->next();
    ::close(holder);
    EXPECT_TRUE(answers->unexpected.empty()) << vemo::test::joined(answers->unexpected);
    EXPECT_TRUE(faults.empty()) << vemo::test::joined(faults);
    // From the Serial Port page: Display, then round to Chip, then back to Display.
    EXPECT_EQ(pages, (std::vector<QString>{"Display", "Chip", "Display"}));
}

// View > Status Bar off and on: the bar comes back telling its idle text, drawn in its message pane.
TEST_F(WindowTexts, TheStatusBarComesBackWithItsIdleText)
{
    startWindow();
    QStatusBar* bar = frame->statusBar();
    ASSERT_TRUE(bar->isVisible());
    choose({"View", "Status Bar"});
    ASSERT_TRUE(waitUntil([bar] { return !bar->isVisible(); }));
    choose({"View", "Status Bar"});
    ASSERT_TRUE(waitUntil([bar] { return bar->isVisible(); }));
    QTest::qWait(50);
    EXPECT_EQ(bar->currentMessage().toStdString(), "For Help, Press F1");
    // A menu opened and closed without a choice leaves it too.
    QMenu* viewMenu = openByMouse("View");
    ASSERT_NE(viewMenu, nullptr);
    closeMenus();
    QTest::qWait(50);
    EXPECT_EQ(bar->currentMessage().toStdString(), "For Help, Press F1");
    // The message pane, left of the indicators, shows the text.
    bar->repaint();
    const QImage picture = bar->grab().toImage();
    const QRect pane(0, 0, bar->width() / 3, bar->height());
    EXPECT_GT(darkPixels(picture, pane), 20) << "the idle text is not drawn";
}

// Edit > Active Chip settings...: the master clock typed out of range and left, low and high. The
// divisor fields and the result texts stay where and as wide as they were, every text whole; the
// third focus loss brings the range box, captioned with the program's title.
TEST_F(WindowTexts, TheClocksPageKeepsItsFieldsWhenTheMasterClockIsOutOfRange)
{
    ClocksPage::outOfRangeCount = 0; // shared by all clocks pages of the run
    startWindow();
    std::vector<std::string> faults, moved, captions;
    answers->expect<ChipSettingsDlg>("chip settings", [&](ChipSettingsDlg* d) {
        ClocksPage& p = *d->clocksPage;
        std::vector<QWidget*> fields{p.chopperDivisorEdit, p.systemDivisorEdit, p.chopperResult,
                                     p.systemResult};
        for (int i = 0; i < 4; ++i) {
            fields.push_back(p.clockDivisorEdit[size_t(i)]);
            fields.push_back(p.clockResult[size_t(i)]);
        }
        vemo::test::settleLayouts();
        std::vector<QRect> before;
        for (QWidget* w : fields)
            before.push_back(w->geometry());
        faults = vemo::test::layoutFaults(d);
        for (const char* master : {"0.0005", "50000", "0.0001"}) {
            typeInto(p.masterEdit, master);
            QTest::keyClick(p.masterEdit, Qt::Key_Tab);
            QTest::qWait(50);
            vemo::test::settleLayouts();
            for (size_t k = 0; k < fields.size(); ++k)
                if (fields[k]->geometry() != before[k])
                    moved.push_back(std::string(master) + ": " + vemo::test::widgetName(fields[k]) +
                                    " from " + vemo::test::rectText(before[k]) + " to " +
                                    vemo::test::rectText(fields[k]->geometry()));
            // The page alone: another page is refused while the master clock is out of range.
            vemo::test::controlFaults(&p, false, faults);
        }
        typeInto(p.masterEdit, "4000");
        QTest::mouseClick(buttonNamed(d, "Cancel"), Qt::LeftButton);
    });
    answers->expect<VMMsgBox>("range box", [&captions](VMMsgBox* b) {
        EXPECT_TRUE(b->RichEdit()->toPlainText().startsWith("The Master Clock value must be"));
        captions.push_back(b->windowTitle().toStdString());
        QTest::mouseClick(buttonNamed(b, "OK"), Qt::LeftButton);
    });
    choose({"Edit", "Active Chip settings..."});
    EXPECT_TRUE(answers->settle()) << answers->next();
    EXPECT_TRUE(answers->unexpected.empty()) << vemo::test::joined(answers->unexpected);
    EXPECT_TRUE(moved.empty()) << vemo::test::joined(moved);
    EXPECT_TRUE(faults.empty()) << vemo::test::joined(faults);
    EXPECT_EQ(captions, std::vector<std::string>{"QuorlexDesigner2"});
}
