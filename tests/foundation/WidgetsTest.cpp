/*
 * Drives the list, bitmap, splash and menu button widgets through their public calls and judges
 * them largely by what they paint. A widget is grabbed, or a bitmap painted, into a QImage, and
 * the checks read single pixels or scan for a colour. The menu button tests share a fixture with a
 * button of known size, so x = 20 lands on its face and x = 115 on its arrow, while signal spies
 * count what each action sends.
 */
#include "foundation/CListCtrlEx.h"
#include "foundation/MenuButton.h"
#include "foundation/MfcBitmap.h"
#include "foundation/SplashScreen.h"
#include "platform/BCMenu.h"

#include <QHeaderView>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Rows (in the list's own coordinates) that hold a pixel of the colour.
std::vector<int> rowsWithColour(const QImage& img, QRgb colour)
{
    // The mask drops the alpha byte, and the break enters a row once however many pixels match.
    // Rows come out in ascending order, so front() is the topmost one.
    std::vector<int> rows;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) {
                rows.push_back(y);
                break;
            }
    return rows;
}

int columnsWithColour(const QImage& img, QRgb colour)
{
    int n = 0;
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if ((img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) {
                ++n;
                break;
            }
    return n;
}

// Near the text colour: the text is drawn anti-aliased.
std::vector<int> textRows(CListCtrlEx& list)
{
    QImage img = list.grab().toImage();
    std::vector<int> rows;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            QColor c = img.pixelColor(x, y);
            // Blue has to lead red and green by more than 40 while red stays below 90: (0, 0, 255)
            // counts, but an edge pixel half blended with white, (128, 128, 255), does not.
            if (c.blue() > c.red() + 40 && c.blue() > c.green() + 40 && c.red() < 90) {
                rows.push_back(y);
                break;
            }
        }
    return rows;
}

} // namespace

TEST(CListCtrlEx, EmptyListPaintsItsTextBelowTheHeader)
{
    CListCtrlEx list;
    list.resize(300, 200);
    list.InsertColumn(0, "Name", 150);
    list.InsertColumn(1, "Version", 100);
    list.SetEmptyText("There are no CAMs in this file.");
    list.show();
    QImage img = list.grab().toImage();
    std::vector<int> rows = rowsWithColour(img, CListCtrlEx::kEmptyTextColour);
    ASSERT_FALSE(rows.empty());
    // The viewport starts where the header ends, so its origin in list coordinates is the header's
    // lower edge.
    const int headerBottom = list.viewport()->mapTo(&list, QPoint(0, 0)).y();
    EXPECT_GE(rows.front(), headerBottom + 10);
    EXPECT_LE(rows.front(), headerBottom + 10 + 6);
    EXPECT_EQ(list.GetEmptyText(), "There are no CAMs in this file.");
    EXPECT_EQ(CListCtrlEx().GetEmptyText(), "No items to show.");

    // An item hides the text; deleting the last brings it back.
    list.InsertItem(0, "LowPass");
    list.SetItemText(0, 1, "1.0.3");
    EXPECT_EQ(list.GetItemText(0, 1), "1.0.3");
    EXPECT_TRUE(rowsWithColour(list.grab().toImage(), CListCtrlEx::kEmptyTextColour).empty());
    list.SetEmptyText("Changed");
    EXPECT_TRUE(rowsWithColour(list.grab().toImage(), CListCtrlEx::kEmptyTextColour).empty());
    EXPECT_TRUE(list.DeleteItem(0));
    EXPECT_FALSE(rowsWithColour(list.grab().toImage(), CListCtrlEx::kEmptyTextColour).empty());
}

TEST(CListCtrlEx, AmpersandShowsAndLongTextWraps)
{
    CListCtrlEx a, b;
    for (CListCtrlEx* l : {&a, &b}) {
        l->resize(300, 200);
        l->InsertColumn(0, "Circuit");
        l->show();
    }
    a.SetEmptyText("Click AB");
    b.SetEmptyText("Click A&B");
    // An ampersand read as a shortcut prefix would not be drawn as a character; the extra coloured
    // columns in b show that it is.
    EXPECT_GT(columnsWithColour(b.grab().toImage(), CListCtrlEx::kEmptyTextColour),
              columnsWithColour(a.grab().toImage(), CListCtrlEx::kEmptyTextColour));

    a.SetEmptyText("short");
    std::vector<int> one = textRows(a);
    a.SetEmptyText(
        "a text that is far too long to stand on one line of a list only three hundred pixels wide");
    std::vector<int> many = textRows(a);
    ASSERT_FALSE(one.empty());
    ASSERT_FALSE(many.empty());
    // Compares the spans from first to last text row: if one line spans 10 rows, the long text
    // must span more than 20, which a single line cannot do.
    EXPECT_GT(many.back() - many.front(), 2 * (one.back() - one.front()));
}

TEST(MfcBitmap, EmptyHolderDrawsNothing)
{
    MfcBitmap bm;
    QImage target(50, 50, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter p(&target);
    EXPECT_EQ(bm.Paint(p, 0, 0, 0, 0), 0);
    EXPECT_EQ(bm.Paint(p, 0, 0, 20, 20), 0);
    p.end();
    EXPECT_EQ(bm.GetWidth(), 0);
    EXPECT_EQ(bm.GetHeight(), 0);
    EXPECT_EQ(target.pixel(10, 10), QColor(Qt::white).rgb());
}

TEST(MfcBitmap, TilingColumnsAndRows)
{
    QImage pic(100, 40, QImage::Format_RGB32);
    pic.fill(Qt::blue);
    pic.setPixel(0, 0, qRgb(255, 0, 0)); // marks each tile's top-left corner
    MfcBitmap bm;
    bm.Attach(pic);
    QImage other(5, 5, QImage::Format_RGB32);
    bm.Attach(other); // already loaded: ignored
    EXPECT_EQ(bm.GetWidth(), 100);

    std::vector<QRect> tiles = bm.TileRects(0, 0, 250, 90);
    std::vector<QRect> expected;
    // The vectors compare in order, so tiles must come column by column, top to bottom. A width of
    // 250 splits into 100, 100 and 50, and a height of 90 into 40, 40 and 10, giving nine
    // rectangles with the last ones clipped.
    for (int x : {0, 100, 200})
        for (int y : {0, 40, 80})
            expected.emplace_back(x, y, x == 200 ? 50 : 100, y == 80 ? 10 : 40);
    EXPECT_EQ(tiles, expected);

    QImage target(300, 100, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter p(&target);
    EXPECT_NE(bm.Paint(p, 0, 0, 250, 90), 0);
    p.end();
    for (const QRect& t : expected)
        EXPECT_EQ(target.pixel(t.topLeft()), qRgb(255, 0, 0)) << t.x() << "," << t.y();
    // The last covered pixel is (249, 89), offset (49, 9) in the tile at (200, 80); one step right
    // or down is outside the area and must stay white.
    EXPECT_EQ(target.pixel(249, 89), qRgb(0, 0, 255));
    EXPECT_EQ(target.pixel(250, 89), qRgb(255, 255, 255));
    EXPECT_EQ(target.pixel(249, 90), qRgb(255, 255, 255));
}

TEST(SplashScreen, OneWindowWithItsPicture)
{
    // The window outlives HideSplash, so this holds only if nothing earlier in the process has
    // shown the splash.
    EXPECT_EQ(SplashScreen::Instance(), nullptr);
    SplashScreen::ShowSplash();
    SplashScreen* s = SplashScreen::Instance();
    ASSERT_NE(s, nullptr);
    SplashScreen::ShowSplash();
    EXPECT_EQ(SplashScreen::Instance(), s);
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(s->size(), QSize(800, 600));
    EXPECT_EQ(s->windowTitle(), QString("QuorlexDesigner2"));
    EXPECT_EQ(s->Picture().Image().format(), QImage::Format_Indexed8);
    EXPECT_EQ(s->Palette().size(), 256u);
    SplashScreen::HideSplash(nullptr);
    EXPECT_FALSE(s->isVisible());
    EXPECT_EQ(SplashScreen::Instance(), s); // hidden, not destroyed

    MfcBitmap none;
    std::vector<QRgb> pal;
    EXPECT_FALSE(SplashScreen::LoadBitmapAndPalette(1234, none, pal));
    EXPECT_FALSE(none.IsLoaded());
}

namespace {
// The button is a child of parent, whose destructor deletes it, so the fixture keeps a plain
// pointer and needs no TearDown.
struct MenuButtonFixture : testing::Test
{
    void SetUp() override
    {
        parent.resize(200, 100);
        button = new MenuButton(&parent);
        button->setText("Add Circuits");
        button->setGeometry(10, 10, 120, 30);
        button->SetButtonCommand(5576);
        parent.show();
    }
    QWidget parent;
    MenuButton* button = nullptr;
};
} // namespace

TEST_F(MenuButtonFixture, FacePressSendsCommandBeforeRelease)
{
    button->AddMenuItem(5576, "From Circuit Files...");
    button->AddMenuItem(5577, "From Chips...");
    QSignalSpy commands(button, &MenuButton::command);
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 15));
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands.at(0).at(0).toInt(), 5576);
    EXPECT_TRUE(button->IsFacePressed());
    EXPECT_EQ(clicked.count(), 0);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(20, 15));
    EXPECT_FALSE(button->IsFacePressed());
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(MenuButtonFixture, LeavingWhileHeldReleasesTheFace)
{
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 15));
    // The left button is still held and x = 300 is well past the 120-pixel width. sendEvent
    // delivers before returning, so the state can be read on the next line.
    QMouseEvent move(QEvent::MouseMove, QPointF(300, 15), button->mapToGlobal(QPointF(300, 15)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &move);
    EXPECT_FALSE(button->IsFacePressed());
    // The release is back inside, yet no click follows because the move already let the face go.
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(20, 15));
    EXPECT_EQ(clicked.count(), 0);
}

TEST_F(MenuButtonFixture, ArrowAreaOpensTheMenu)
{
    QSignalSpy commands(button, &MenuButton::command);
    // No items: the arrow acts as the face.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(115, 15));
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands.at(0).at(0).toInt(), 5576);

    button->AddMenuItem(5576, "From Circuit Files...");
    button->AddMenuItem(5577, "From Chips...");
    int answer = 5577;
    bool openDuring = false;
    // The hook stands in for the user's choice: its return value is taken as the chosen command.
    // It captures answer by reference, so changing that variable later alters the next choice.
    auto prev = BCMenu::SetTrackHook([&](BCMenu& m) {
        openDuring = button->IsMenuOpen();
        return answer;
    });
    commands.clear();
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(115, 15));
    EXPECT_TRUE(openDuring);
    EXPECT_FALSE(button->IsMenuOpen());
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands.at(0).at(0).toInt(), 5577);

    answer = 0; // cancelled
    commands.clear();
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(115, 15));
    EXPECT_EQ(commands.count(), 0);
    // The hook refers to locals of this test, so the earlier one is put back before they
    // disappear.
    BCMenu::SetTrackHook(prev);
}

TEST_F(MenuButtonFixture, DisabledLooksGrey)
{
    button->AddMenuItem(5577, "From Chips...");
    QImage enabled = button->grab().toImage();
    button->setEnabled(false);
    QImage disabled = button->grab().toImage();
    const QColor grey = button->palette().color(QPalette::Disabled, QPalette::WindowText);
    const QColor text = button->palette().color(QPalette::Active, QPalette::WindowText);
    // The widest row of the arrow: 7 pixels, three rows above the tip.
    const int cx = (120 - 1 - 2 - 16) + 8; // divider at R.right - 2 - 16
    // With cx = 101 + 8 = 109 and cy = 28 / 2 + 2 = 16, the tip is at (109, 16) and the left end
    // of the widest row at (106, 13).
    const int cy = (0 + (30 - 1 - 2) + 1) / 2 + 2;
    EXPECT_EQ(disabled.pixelColor(cx - 3, cy - 3), grey);
    EXPECT_EQ(enabled.pixelColor(cx - 3, cy - 3), text);
    EXPECT_EQ(disabled.pixelColor(cx, cy), QColor(Qt::black));
}
