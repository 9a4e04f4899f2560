// The owner-drawn check box, label, group box and message window, rendered and clicked.
#define QTEST_QPA_MOUSE_HANDLING
#include "McuDisplayTestSupport.h"
#include "statedriven/ui/McuCheckBox.h"
#include "statedriven/ui/McuGroupBox.h"
#include "statedriven/ui/McuCheckView.h"
#include "statedriven/ui/McuOptionPages.h"
#include "statedriven/ui/McuOutputSettingsDlg.h"
#include <QTabBar>
#include <QTabWidget>

#include <QFontMetrics>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "foundation/Singleton.h"
#include "statedriven/McuDisplayManager.h"

namespace {

using mcudisplaytest::display;

// Looks the colour up in the scheme active at the time of the call, so a value kept across
// SetScheme still belongs to the old scheme.
QColor schemeColor(int index)
{
    return McuQColor(display().GetColor(index));
}

// Applies the step of 60 repeatedly instead of one larger step, so each round starts from the
// previous result. With times at 0 the plain scheme colour comes back.
QColor lightened(int index, int times)
{
    COLORREF c = display().GetColor(index);
    for (int i = 0; i < times; ++i)
        c = McuDisplayManager::AdjustColor(c, 60);
    return McuQColor(c);
}

// A check box "Generate" in scheme 0 on a shown window.
class CheckBoxFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The scheme is chosen before the box is created, because the box measures its label with
        // the scheme's font and does not resize by itself when the scheme changes later.
        display().SetScheme(McuDisplayManager::kInstanceScheme, false);
        host = std::make_unique<QWidget>();
        host->resize(300, 120);
        box = new McuCheckBox;
        int id = 1000;
        box->Create(new McuStringBox("Generate"), 10, 10, 200, host.get(), id);
        host->show();
        // Mouse events and grabs need a window that is really on screen. A fatal failure here
        // makes gtest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }
    void TearDown() override
    {
        host.reset();
        // The display manager outlives the fixture, so its scheme is put back for the tests that
        // follow, after the widgets are gone.
        display().SetScheme(McuDisplayManager::kGeneralScheme, false);
    }

    QImage image() const { return box->grab().toImage(); }
    // The middle of the area from L + 3 to R - 4, where the arms of the cross meet. For a square
    // of 16 at (0, 0) this is (3 + 12) / 2 = 7 both ways.
    QPoint crossCentre() const
    {
        const QRect r = box->GetBoxRect();
        // R and B lie one past the last pixel. QRect's own right() and bottom() would be one less
        // and shift the result.
        const int L = r.x(), T = r.y(), R = r.x() + r.width(), B = r.y() + r.height();
        return QPoint((L + 3 + R - 4) / 2, (T + 3 + B - 4) / 2);
    }
    // Inside the frame but clear of the cross, so it shows the fill: white at rest, tinted while
    // pressed.
    QPoint fillCorner() const { return box->GetBoxRect().topLeft() + QPoint(2, 2); }
    // One pixel in from the left edge, on the inner frame line, so it follows the frame colour and
    // not the fill.
    QPoint sunken() const { return box->GetBoxRect().topLeft() + QPoint(1, 2); }
    QPoint inLabel() const { return QPoint(box->GetLabel()->width() / 2, box->GetLabel()->height() / 2); }

    std::unique_ptr<QWidget> host;
    McuCheckBox* box = nullptr;
};

// The colour of the label's most strongly drawn pixel (the one farthest from the background).
QColor inkOf(const QImage& img)
{
    const QColor bg = schemeColor(0);
    QColor best = bg;
    // Starts below zero so that the first pixel is always taken. On a blank image the result is
    // then the background colour.
    int bestDistance = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Smoothed glyph edges are blends of ink and background and so lie nearer to the
            // background; the farthest pixel shows the unmixed text colour.
            const int d = std::abs(c.red() - bg.red()) + std::abs(c.green() - bg.green()) +
                          std::abs(c.blue() - bg.blue());
            if (d > bestDistance) {
                bestDistance = d;
                best = c;
            }
        }
    return best;
}

} // namespace

TEST_F(CheckBoxFixture, StatesAndEnablingAsDrawn)
{
    struct Case
    {
        int state;
        bool enabled;
        QColor cross;
        QColor frame;
    };
    const QColor base = schemeColor(3);
    // Pins the scheme colour to a literal, because the other expectations are derived from it and
    // would follow a wrong value unnoticed.
    ASSERT_EQ(base, QColor(40, 40, 80));
    const QColor disabled = schemeColor(9);
    // The mixed state keeps the frame colour and only lightens the cross: state 2 enabled expects
    // colour 3 lightened twice inside a frame of plain colour 3. Disabled cases do the same with
    // colour 9. For state 0 the cross centre is simply the white fill.
    const Case cases[] = {
        {1, true, base, base},          {2, true, lightened(3, 2), base},      {0, true, Qt::white, base},
        {1, false, disabled, disabled}, {2, false, lightened(9, 2), disabled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << (c.enabled ? " enabled" : " disabled"));
        box->setEnabled(c.enabled);
        box->SetState(c.state);
        const QImage img = image();
        EXPECT_EQ(img.pixelColor(crossCentre()), c.cross);
        EXPECT_EQ(img.pixelColor(sunken()), c.frame);
        EXPECT_EQ(img.pixelColor(fillCorner()), QColor(Qt::white));
        // Enabling is set on the box only, so the box has to pass it on to its label.
        EXPECT_EQ(box->GetLabel()->isEnabled(), c.enabled);
        EXPECT_EQ(inkOf(box->GetLabel()->grab().toImage()), schemeColor(c.enabled ? 4 : 9));
    }
    // Scheme 1 swaps the bytes of scheme 0's check colour: a byte swap would draw that instead.
    box->setEnabled(true);
    box->SetState(1);
    display().SetScheme(McuDisplayManager::kTypeScheme, false);
    // No call on the box follows the scheme change, so the new colour must come from the scheme at
    // drawing time and not from a stored copy.
    EXPECT_EQ(image().pixelColor(crossCentre()), QColor(40, 80, 40));
}

TEST_F(CheckBoxFixture, ClicksOnSquareAndLabel)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, crossCentre());
    EXPECT_EQ(box->GetState(), 1);
    // The label has to toggle the same state as the square: 1 goes back to 0.
    QTest::mouseClick(box->GetLabel(), Qt::LeftButton, {}, inLabel());
    EXPECT_EQ(box->GetState(), 0);
    QTest::mouseClick(box->GetLabel(), Qt::LeftButton, {}, inLabel());
    EXPECT_EQ(box->GetState(), 1);
    EXPECT_FALSE(box->IsPressed() && QWidget::mouseGrabber() == box);
    // A press makes the box grab the mouse. If the release did not give it back, the box would go
    // on taking mouse input meant for other widgets.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

    // Disabled: drawn in colour 9 and deaf to clicks.
    box->setEnabled(false);
    QTest::mouseClick(box, Qt::LeftButton, {}, crossCentre());
    QTest::mouseClick(box->GetLabel(), Qt::LeftButton, {}, inLabel());
    // Two clicks that both counted would also end at 1, so this is a weaker sign than the single
    // toggles above; it does rule out just one of them counting.
    EXPECT_EQ(box->GetState(), 1);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(CheckBoxFixture, PressLeaveReturnRelease)
{
    const QColor light3 = lightened(3, 3);
    // Both starting points must behave alike, as the box itself takes the grab even when the press
    // lands on its label.
    for (bool onLabel : {false, true}) {
        SCOPED_TRACE(onLabel ? "pressed on the label" : "pressed on the square");
        // The second pass must begin unchecked, as the first did, for the final comparison with 0
        // to hold.
        box->SetState(0);
        if (onLabel)
            QTest::mousePress(box->GetLabel(), Qt::LeftButton, {}, inLabel());
        else
            QTest::mousePress(box, Qt::LeftButton, {}, crossCentre());
        EXPECT_TRUE(box->IsPressed());
        EXPECT_EQ(QWidget::mouseGrabber(), box);
        EXPECT_EQ(image().pixelColor(fillCorner()), light3);

        // Out of the window: unpressed; back in: pressed again.
        QTest::mouseMove(host.get(), QPoint(280, 100));
        // The move is aimed at the host, yet the box has to notice it. That works through the
        // grab, and needs QTEST_QPA_MOUSE_HANDLING, which sends QTest's events along the window
        // system path where grabs count.
        EXPECT_FALSE(box->IsPressed());
        EXPECT_EQ(image().pixelColor(fillCorner()), QColor(Qt::white));
        QTest::mouseMove(box, crossCentre());
        EXPECT_TRUE(box->IsPressed());
        EXPECT_EQ(image().pixelColor(fillCorner()), light3);

        // Released outside: nothing changes.
        QTest::mouseMove(host.get(), QPoint(280, 100));
        QTest::mouseRelease(host.get(), Qt::LeftButton, {}, QPoint(280, 100));
        // A release that counted would have turned 0 into 1.
        EXPECT_EQ(box->GetState(), 0);
        EXPECT_FALSE(box->IsPressed());
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        EXPECT_EQ(image().pixelColor(fillCorner()), QColor(Qt::white));
    }
}

TEST_F(CheckBoxFixture, MixedCyclesOnlyWhenLastSetMixed)
{
    box->SetState(2);
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        QTest::mouseClick(box, Qt::LeftButton, {}, crossCentre());
        seen.push_back(box->GetState());
    }
    // After mixed has been set, clicks run through three states: 2 to 0, 1, 2 and 0 again. The
    // fourth click shows that the cycle closes.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0}));

    // Set to 1 by its owner after showing mixed: only toggles.
    box->SetState(1);
    seen.clear();
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(box, Qt::LeftButton, {}, crossCentre());
        seen.push_back(box->GetState());
    }
    // Setting 1 from code ends the three-state cycle, so 2 is no longer reached by clicking.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 0}));

    // A value outside 0..2 is taken as off.
    box->SetState(-1);
    EXPECT_EQ(box->GetState(), 0);
    EXPECT_EQ(image().pixelColor(crossCentre()), QColor(Qt::white));
}

TEST_F(CheckBoxFixture, SizeFollowsSquareSpacingAndLabel)
{
    auto* label = static_cast<McuStringBox*>(box->GetLabel());
    // Reads every rectangle and the font again on each call, so the same rules can be checked
    // after each change of size, position or scheme.
    auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        const QRect r = box->GetBoxRect();
        const int right = r.x() + r.width();
        const int bottom = r.y() + r.height();
        EXPECT_EQ(r, label->GetBoxRect());
        EXPECT_EQ(r.width(), r.height());
        EXPECT_EQ(label->size(), label->GetTextSize());
        EXPECT_EQ(label->pos(), QPoint(right + 4, 0));
        // Square, a gap of 4 and the label make up the width. With a square ending at 16 and a
        // label 50 wide that is 4 + 16 + 50 = 70; the height ends with the square.
        EXPECT_EQ(box->size(), QSize(4 + right + label->width(), bottom));
        const QFontMetrics fm(McuQFont(display().GetFont(1)));
        EXPECT_EQ(label->GetTextSize(), QSize(fm.horizontalAdvance("Generate"), fm.height()));
        EXPECT_EQ(bottom, fm.height());
    };
    check("created");
    EXPECT_EQ(box->pos(), QPoint(10, 10));

    // Asked for another size, it keeps enclosing square and label.
    box->resize(250, 40);
    check("resized");
    box->SetWidth(30);
    // The width of 30 passed in must not cut off the label: the rules checked do not depend on the
    // width asked for.
    check("narrow");

    // Sizes follow the display scheme at the next move.
    const QSize before = box->size();
    display().SetScheme(McuDisplayManager::kGeneralScheme, false);
    // Changing the scheme alone leaves the size as it was; the Move below measures again with the
    // new font.
    EXPECT_EQ(box->size(), before);
    box->Move(5, 6);
    EXPECT_EQ(box->pos(), QPoint(5, 6));
    check("moved in scheme 2");
    // Shows that the two schemes really give different sizes, so the check before it could not
    // have passed on the old measurements.
    EXPECT_NE(box->size(), before);
}

TEST(McuGroupBoxTest, FrameOpenBehindTitleAndMessageCentred)
{
    display().SetScheme(McuDisplayManager::kInstanceScheme, false);
    QWidget host;
    host.resize(300, 200);
    QPalette pal = host.palette();
    // A strong green that the expected frame and title colours do not use, so any place the group
    // box leaves unpainted is easy to recognise.
    pal.setColor(QPalette::Window, QColor(0, 255, 0));
    host.setPalette(pal);
    host.setAutoFillBackground(true);
    auto* group = new McuGroupBox(&host);
    group->SetWindowText("Chips");
    group->setGeometry(10, 10, 200, 100);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    const QFontMetrics fm(McuQFont(display().GetFont(0)));
    const int cx = fm.horizontalAdvance("Chips");
    // The frame's top line runs through the middle of the title. A font height of 16 gives y = 8,
    // with the dark line in row 7 and the light one in row 8.
    const int y = fm.height() / 2;
    EXPECT_EQ(group->GetTitleHeight(), fm.height());
    // Grabbing the host, cut to the group's rectangle, brings the parent's green into the picture
    // and makes (0, 0) the group's own corner.
    const QImage img = host.grab(group->geometry()).toImage();
    const QColor dark = schemeColor(1);
    const QColor light = McuQColor(McuDisplayManager::AdjustColor(display().GetColor(1), 125));
    const QColor title = schemeColor(0);
    // The dark line at y - 1 stops at 6 and resumes at cx + 14; between them the parent or the title.
    EXPECT_EQ(img.pixelColor(3, y - 1), dark);
    // With a title 40 wide the line resumes at 54: the samples at 55 and 60 are dark, while the
    // one at 52 still shows the parent.
    EXPECT_EQ(img.pixelColor(cx + 20, y - 1), dark);
    EXPECT_EQ(img.pixelColor(cx + 15, y - 1), dark);
    EXPECT_EQ(img.pixelColor(7, y - 1), QColor(0, 255, 0));
    EXPECT_EQ(img.pixelColor(cx + 12, y - 1), QColor(0, 255, 0));
    EXPECT_EQ(img.pixelColor(10, 0), title);
    EXPECT_EQ(img.pixelColor(3, y), light);
    EXPECT_EQ(img.pixelColor(7, y), QColor(0, 255, 0));
    // Left side, bottom and right side.
    EXPECT_EQ(img.pixelColor(0, 50), dark);
    EXPECT_EQ(img.pixelColor(1, 50), light);
    // The box is 200 by 100, so the last row is 99 and the last column 199. The light line takes
    // these and the dark line the ones before, 98 and 198.
    EXPECT_EQ(img.pixelColor(100, 98), dark);
    EXPECT_EQ(img.pixelColor(100, 99), light);
    EXPECT_EQ(img.pixelColor(198, 50), dark);
    EXPECT_EQ(img.pixelColor(199, 50), light);
    // The inside stays unpainted, so controls placed behind the frame are not covered by a fill.
    EXPECT_EQ(img.pixelColor(100, 50), QColor(0, 255, 0));

    auto* message = new McuStringView(&host);
    message->SetWindowText("No function sets");
    message->setGeometry(0, 120, 300, 60);
    const QImage msg = message->grab().toImage();
    EXPECT_EQ(msg.pixelColor(1, 1), schemeColor(0));
    // The text is centred: ink lies on both sides of the middle and nowhere near the corners.
    int leftInk = 0, rightInk = 0, cornerInk = 0;
    for (int yy = 0; yy < msg.height(); ++yy)
        for (int xx = 0; xx < msg.width(); ++xx) {
            // An exact comparison, so even the faintest smoothed edge pixel counts as ink.
            if (msg.pixelColor(xx, yy) == schemeColor(0))
                continue;
            (xx < 150 ? leftInk : rightInk)++;
            // With a height of 60 this covers the top five and bottom five rows over their full
            // width, not just the corners.
            if (yy < 5 || yy > 54)
                cornerInk++;
        }
    EXPECT_GT(leftInk, 0);
    EXPECT_GT(rightInk, 0);
    EXPECT_EQ(cornerInk, 0);
    // There is no fixture here to put the scheme back, so the test does it itself.
    display().SetScheme(McuDisplayManager::kGeneralScheme, false);
}

// The check-list pages of the options sheet at the program's default font: each title fits its box,
// with the frame line's gap and end beside it, and stands no taller than a line of the dialog's text.
TEST(McuOptionPagesTitles, FitTheirBoxes)
{
    McuOutputSettingsDlg sheet;
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    for (McuChipListPage* page : {static_cast<McuChipListPage*>(sheet.Primary()),
                                  static_cast<McuChipListPage*>(sheet.Clocks())}) {
        QTabBar* bar = sheet.Tabs()->tabBar();
        // Selecting the tab by a real click brings the page to the front, so its check list is
        // examined as the user would see it.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(sheet.Tabs()->indexOf(page)).center());
        ASSERT_NE(page->CheckList(), nullptr);
        const McuGroupBox* group = page->CheckList()->GetGroupBox();
        const QString title = QString::fromStdString(group->GetWindowText());
        const QFont font = McuQFont(display().GetFont(0));
        // The title starts 10 from the left and the frame line resumes 14 after it, so a title 120
        // wide needs a box of at least 144.
        EXPECT_LE(10 + QFontMetrics(font).horizontalAdvance(title) + 14, group->width()) << title.toStdString();
        // The limit is one and a half lines of dialog text, rounded down: a dialog line of 15
        // allows a title up to 22 high.
        EXPECT_LE(QFontMetrics(font).height(), QFontMetrics(sheet.font()).height() * 3 / 2) << title.toStdString();
    }
}
