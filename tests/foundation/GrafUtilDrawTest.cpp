// Drawing state, pen rectangles, a rendered scene, memory DCs and the stroke font.
#include <gtest/gtest.h>

#include "GrafTestSupport.h"
#include "foundation/StrokeFont.h"

using vemo::test::TestScroll;
using vemo::test::TestWindow;

namespace {

constexpr COLORREF kRed = gdi::RGB(255, 0, 0);  // 0x000000FF
constexpr COLORREF kBlue = gdi::RGB(0, 0, 255); // 0x00FF0000
constexpr COLORREF kGreen = gdi::RGB(0, 200, 0);

// Drops the fourth byte, so the result compares with 0xRRGGBB numbers. The byte order is the
// reverse of a COLORREF: kRed, 0x0000FF, reads back as 0xFF0000.
QRgb px(const QImage& img, int x, int y)
{
    return img.pixel(x, y) & 0xFFFFFF;
}

// gu is declared last and so destroyed before the window and scroll it was given. The zoom is 1
// unless a test changes it: 20 pixels a unit across and 15 down.
struct Draw : ::testing::Test
{
    TestWindow window;
    TestScroll scroll;
    std::unique_ptr<GrafUtil> gu;
    void SetUp() override { gu = std::make_unique<GrafUtil>(&window, &scroll); }
};

// in is the rectangle handed over, covered what AdjustRectForPen turns it into, fill the rectangle
// for the interior.
struct PenCase
{
    int width, mode;
    RECT in, covered, fill;
};

// The pen grows the rectangle by width / 2 at left and top and by (width - 1) / 2 at right and
// bottom, in integers: width 6 takes 10 to 7 and 20 to 22. In mode 4 the fill starts width pixels
// inside, 7 + 6 = 13, and its right edge is the covered edge less width plus 2, 22 - 6 + 2 = 18,
// since the last pixel filled is two less than that edge.
TEST_F(Draw, PenRectangleRules)
{
    // Mode 3 keeps the rectangle whatever the pen width and fills all of it, so 20 becomes 22.
    // Mode 2 leaves fill as it was, here zeros. Mode 1 still grows the rectangle, by 3 for width
    // 7, and moves fill in by 3 from the given edges.
    const PenCase cases[] = {
        {1, 4, {10, 10, 20, 20}, {10, 10, 20, 20}, {11, 11, 21, 21}},
        {3, 4, {10, 10, 20, 20}, {9, 9, 21, 21}, {12, 12, 20, 20}},
        {2, 4, {10, 10, 20, 20}, {9, 9, 20, 20}, {11, 11, 20, 20}},
        {5, 4, {10, 10, 20, 20}, {8, 8, 22, 22}, {13, 13, 19, 19}},
        {6, 4, {10, 10, 20, 20}, {7, 7, 22, 22}, {13, 13, 18, 18}},
        {1, 3, {10, 10, 20, 20}, {10, 10, 20, 20}, {10, 10, 22, 22}},
        {4, 3, {10, 10, 20, 20}, {10, 10, 20, 20}, {10, 10, 22, 22}},
        {3, 2, {10, 10, 20, 20}, {9, 9, 21, 21}, {0, 0, 0, 0}},
        {7, 1, {-10, 0, 5, 5}, {-13, -3, 8, 8}, {-7, 3, 2, 2}},
    };
    for (const PenCase& c : cases) {
        gu->SetPen(kRed, c.width, gdi::PS_SOLID);
        RECT r = c.in, fill{};
        gu->AdjustRectForPen(r, fill, c.mode);
        const std::string name = "width " + std::to_string(c.width) + " mode " + std::to_string(c.mode);
        EXPECT_EQ(r.left, c.covered.left) << name;
        EXPECT_EQ(r.top, c.covered.top) << name;
        EXPECT_EQ(r.right, c.covered.right) << name;
        EXPECT_EQ(r.bottom, c.covered.bottom) << name;
        EXPECT_EQ(fill.left, c.fill.left) << name;
        EXPECT_EQ(fill.top, c.fill.top) << name;
        EXPECT_EQ(fill.right, c.fill.right) << name;
        EXPECT_EQ(fill.bottom, c.fill.bottom) << name;
    }
}

// A DC on an image the size of the window (2000 x 1500 at zoom 1).
struct Canvas
{
    QImage img{200, 150, QImage::Format_RGB32};
    // After img, so that the DC is destroyed before the image it draws on.
    std::unique_ptr<CDC> dc;
    explicit Canvas(QRgb bg = qRgb(255, 255, 255))
    {
        img.fill(bg);
        dc = std::make_unique<CDC>(&img);
    }
    void done() { dc.reset(); }
};

TEST_F(Draw, RectangleOutlineAndFillPixels)
{
    Canvas c;
    gu->SetTargetDC(c.dc.get());
    gu->SetPen(kRed, 1, gdi::PS_SOLID);
    gu->SetBrushColor(kBlue);
    RECT r = gu->DrawRectDevice(10, 10, 20, 20, 4);
    gu->SetPen(kRed, 3, gdi::PS_SOLID);
    RECT r3 = gu->DrawRectDevice(50, 50, 60, 60, 4);
    gu->SetTargetDC(nullptr);
    c.done();
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 20);
    EXPECT_EQ(r3.left, 49);
    EXPECT_EQ(r3.right, 61);
    // outline (10, 10, 21, 21): pixels 10..20; fill (11, 11, 21, 21): pixels 11..19
    EXPECT_EQ(px(c.img, 10, 15), 0xFF0000u); // red, not blue: the colour bytes are swapped correctly
    EXPECT_EQ(px(c.img, 20, 15), 0xFF0000u);
    EXPECT_EQ(px(c.img, 15, 20), 0xFF0000u);
    EXPECT_EQ(px(c.img, 21, 15), 0xFFFFFFu);
    EXPECT_EQ(px(c.img, 9, 15), 0xFFFFFFu);
    EXPECT_EQ(px(c.img, 11, 11), 0x0000FFu);
    EXPECT_EQ(px(c.img, 19, 19), 0x0000FFu);
    // width 3: covered 49..61, fill pixels 52..58
    EXPECT_EQ(px(c.img, 49, 55), 0xFF0000u);
    EXPECT_EQ(px(c.img, 61, 55), 0xFF0000u);
    EXPECT_EQ(px(c.img, 62, 55), 0xFFFFFFu);
    EXPECT_EQ(px(c.img, 48, 55), 0xFFFFFFu);
    EXPECT_EQ(px(c.img, 52, 52), 0x0000FFu);
    EXPECT_EQ(px(c.img, 55, 55), 0x0000FFu);
}

// The corners have to be put in order first: taken as given, right would be less than left.
// Comparing whole images finds a shift of a single pixel.
TEST_F(Draw, ReversedCornersDrawTheSameOutline)
{
    Canvas a, b;
    gu->SetPen(kRed, 1, gdi::PS_SOLID);
    gu->SetTargetDC(a.dc.get());
    gu->DrawRectDevice(10, 10, 20, 20, 2);
    gu->SetTargetDC(nullptr);
    gu->SetTargetDC(b.dc.get());
    gu->DrawRectDevice(20, 20, 10, 10, 2);
    gu->SetTargetDC(nullptr);
    a.done();
    b.done();
    EXPECT_EQ(a.img, b.img);
    EXPECT_EQ(px(a.img, 15, 15), 0xFFFFFFu); // outline only
    EXPECT_EQ(px(a.img, 10, 10), 0xFF0000u);
}

TEST_F(Draw, ModeOneAndInvisibleRectanglesDrawNothing)
{
    Canvas c;
    // Without this shift a rectangle at negative x would miss the image whether drawn or not, and
    // the test would prove nothing. Now -40 to -20 would show in columns 10 to 30.
    c.dc->SetViewportOrg(50, 0); // window x -50 lands on image column 0
    gu->SetTargetDC(c.dc.get());
    gu->SetPen(kRed, 1, gdi::PS_SOLID);
    RECT r = gu->DrawRectDevice(60, 10, 70, 20, 1);
    EXPECT_EQ(r.left, 60);
    EXPECT_EQ(r.right, 70);
    gu->DrawRectDevice(-40, 10, -20, 20, 2); // right < 0: not drawn
    c.done();
    QImage blank(200, 150, QImage::Format_RGB32);
    blank.fill(qRgb(255, 255, 255));
    EXPECT_EQ(c.img, blank);

    Canvas d;
    d.dc->SetViewportOrg(50, 0);
    gu->SetTargetDC(nullptr);
    gu->SetTargetDC(d.dc.get());
    // Returns the former setting, false. With it on, the rectangle left of the window is drawn:
    // its left edge at -40 lands in column 10.
    EXPECT_FALSE(gu->SetAlwaysDraw(true));
    gu->DrawRectDevice(-40, 10, -20, 20, 2);
    gu->SetTargetDC(nullptr);
    d.done();
    EXPECT_EQ(px(d.img, 10, 15), 0xFF0000u);
}

// SetPen returns the pen that was in force before the call. GetObjectsMade counts the pens and
// brushes created: an equal request adds none, a new colour exactly one.
TEST_F(Draw, SettingTheSamePenMakesNoNewPen)
{
    gu->SetPen(kRed, 2, gdi::PS_SOLID);
    const int made = gu->GetObjectsMade();
    LogPen got = gu->SetPen(kRed, 2, gdi::PS_SOLID);
    EXPECT_EQ(gu->GetObjectsMade(), made);
    EXPECT_EQ(got.color, kRed);
    EXPECT_EQ(got.width.x, 2);
    LogPen prev = gu->SetPen(kBlue, 2, gdi::PS_SOLID);
    EXPECT_EQ(prev.color, kRed);
    EXPECT_EQ(gu->GetObjectsMade(), made + 1);
    gu->SetBrushColor(kGreen);
    const int made2 = gu->GetObjectsMade();
    gu->SetBrushColor(kGreen);
    EXPECT_EQ(gu->GetObjectsMade(), made2);
}

// R2_NOP shares SRCCOPY with R2_COPYPEN; each other mode in the table has an operation of its own.
TEST_F(Draw, DrawModesMapToRasterOperations)
{
    const std::pair<int, std::uint32_t> table[] = {
        {gdi::R2_BLACK, gdi::BLACKNESS},       {gdi::R2_NOTMERGEPEN, gdi::NOTSRCERASE},
        {gdi::R2_NOTCOPYPEN, gdi::NOTSRCCOPY}, {gdi::R2_MASKPENNOT, gdi::SRCERASE},
        {gdi::R2_NOT, gdi::DSTINVERT},         {gdi::R2_XORPEN, gdi::SRCINVERT},
        {gdi::R2_MASKPEN, gdi::SRCAND},        {gdi::R2_MERGENOTPEN, gdi::MERGEPAINT},
        {gdi::R2_MERGEPEN, gdi::SRCPAINT},     {gdi::R2_WHITE, gdi::WHITENESS},
        {gdi::R2_COPYPEN, gdi::SRCCOPY},       {gdi::R2_NOP, gdi::SRCCOPY},
    };
    for (auto [mode, rop] : table) {
        gu->SetDrawMode(mode);
        EXPECT_EQ(gu->GetRasterOp(), rop) << mode;
    }
}

// v ^ p ^ p is v, so the second drawing takes the first away, even where lines cross and a pixel
// is hit twice. That holds while pen, mode and places stay the same for both.
TEST_F(Draw, XorPreviewIsUndoneByDrawingItAgain)
{
    Canvas c(qRgb(30, 60, 90));
    const QImage before = c.img.copy();
    gu->SetTargetDC(c.dc.get());
    gu->SetPen(gdi::RGB(255, 255, 255), 1, gdi::PS_SOLID);
    gu->SetDrawMode(gdi::R2_XORPEN);
    gu->DrawRectDevice(10, 10, 60, 40, 2);
    gu->DrawLineDevice(5, 100, 150, 120);
    const QImage once = c.img.copy();
    gu->DrawRectDevice(10, 10, 60, 40, 2);
    gu->DrawLineDevice(5, 100, 150, 120);
    gu->SetTargetDC(nullptr);
    c.done();
    // White flips each bit: 0x1E3C5A, which is (30, 60, 90), becomes 0xE1C3A5. Without this check
    // a drawing that did nothing would pass.
    EXPECT_EQ(px(once, 10, 20), 0xFFFFFFu ^ 0x1E3C5Au);
    for (int y = 0; y < c.img.height(); ++y)
        for (int x = 0; x < c.img.width(); ++x)
            ASSERT_EQ(px(c.img, x, y), px(before, x, y)) << x << "," << y;
}

// CGuDC makes the bitmap the whole sheet for as long as it lives, whatever zoom and size the
// window has: 400 x 300 pixels give 4 pixels a unit across and 3 down at zoom 1. Its end puts the
// window's zoom, extent and client size back.
TEST_F(Draw, SceneIntoABitmapMapsTheWholeSheet)
{
    window.size = QSize(1000, 700);
    gu->OnSize(0, 1000, 700);
    gu->SetZoom(2.0, -1, -1);
    QImage bmp(400, 300, QImage::Format_RGB32);
    bmp.fill(qRgb(0, 0, 0));
    {
        CGuDC dc(gu.get(), &bmp);
        EXPECT_DOUBLE_EQ(gu->GetZoom(), 1.0);
        EXPECT_EQ(gu->LogicalToDevice(DPoint(50.0, 50.0), true).x, 200);
        EXPECT_EQ(gu->LogicalToDevice(DPoint(50.0, 50.0), true).y, 150);
        gu->SetPen(kRed, 1, gdi::PS_SOLID);
        gu->SetBrushColor(kBlue);
        gu->DrawRectLogical(DRect(10.0, 10.0, 20.0, 20.0), 4); // pixels (40, 30)..(80, 60)
        gu->SetPen(kGreen, 1, gdi::PS_SOLID);
        gu->DrawLineLogical(DPoint(50.0, 80.0), DPoint(90.0, 80.0)); // row 240, columns 200..359
        gu->SetPen(gdi::RGB(255, 255, 0), 1, gdi::PS_SOLID);
        gu->DrawText(DPoint(10.0, 50.0), "H", 10.0, 3, true, false);
    }
    EXPECT_DOUBLE_EQ(gu->GetZoom(), 2.0);
    EXPECT_EQ(gu->GetSheetExtent(), QSize(2000, 1500));
    EXPECT_EQ(gu->GetClientSize(), QSize(1000, 700));
    EXPECT_DOUBLE_EQ(gu->GetAspectRatio(), 0.75);

    EXPECT_EQ(px(bmp, 40, 45), 0xFF0000u);
    EXPECT_EQ(px(bmp, 80, 45), 0xFF0000u);
    EXPECT_EQ(px(bmp, 39, 45), 0u);
    EXPECT_EQ(px(bmp, 81, 45), 0u);
    EXPECT_EQ(px(bmp, 60, 30), 0xFF0000u);
    EXPECT_EQ(px(bmp, 60, 29), 0u);
    EXPECT_EQ(px(bmp, 60, 45), 0x0000FFu);
    EXPECT_EQ(px(bmp, 250, 240), 0x00C800u);
    EXPECT_EQ(px(bmp, 250, 239), 0u);
    EXPECT_EQ(px(bmp, 190, 240), 0u);
    // the left stem of the stroke "H": x = 10 + 4 * 0.3206 units, y over 45.2..54.3
    EXPECT_EQ(px(bmp, 45, 150), 0xFFFF00u);
    // Row 120 is sheet y 40, above the stem, whose top at 45.2 is row 135.6.
    EXPECT_EQ(px(bmp, 45, 120), 0u);
}

// (6, 5) is pixel (120, 75) on the sheet and, less the scroll (100, 50), (20, 25) in the window.
// Row 75 must stay black: a line there would mean the scroll was ignored in y.
TEST_F(Draw, ScrollOffsetMovesTheScene)
{
    scroll.pos = POINT{100, 50};
    Canvas c(qRgb(0, 0, 0));
    gu->SetTargetDC(c.dc.get());
    gu->SetPen(kRed, 1, gdi::PS_SOLID);
    gu->DrawLineLogical(DPoint(6.0, 5.0), DPoint(9.0, 5.0)); // window row 75 - 50, columns 120 - 100 on
    gu->SetTargetDC(nullptr);
    c.done();
    EXPECT_EQ(px(c.img, 30, 25), 0xFF0000u);
    EXPECT_EQ(px(c.img, 30, 75), 0u);
}

// The third argument of DrawBitmap is a factor, not a size in units: (2, 2) makes the 10 x 10
// sprite 20 x 20 pixels, and (0, 0) keeps its own size. The rectangles returned have exclusive
// right edges, 20 to 30 for 10 pixels.
TEST_F(Draw, BitmapsWithAndWithoutTransparency)
{
    QImage sprite(10, 10, QImage::Format_RGB32);
    sprite.fill(qRgb(0, 0, 0));
    for (int i = 0; i < 10; ++i)
        sprite.setPixel(i, 5, qRgb(255, 0, 0));
    Canvas c(qRgb(255, 255, 255));
    gu->SetTargetDC(c.dc.get());
    RECT a = gu->DrawBitmap(&sprite, DPoint(1.0, 1.0), DPoint(0, 0), true, 4);      // at (20, 15)
    RECT b = gu->DrawBitmap(&sprite, DPoint(5.0, 1.0), DPoint(2.0, 2.0), false, 4); // at (100, 15), 20 x 20
    // Mode 2 gives back a rectangle of the right size but copies nothing.
    RECT none = gu->DrawBitmap(&sprite, DPoint(5.0, 6.0), DPoint(0, 0), false, 2);
    gu->SetTargetDC(nullptr);
    c.done();
    EXPECT_EQ(a.left, 20);
    EXPECT_EQ(a.right, 30);
    EXPECT_EQ(b.right - b.left, 20);
    EXPECT_EQ(none.right - none.left, 10);
    EXPECT_EQ(px(c.img, 22, 17), 0xFFFFFFu); // black is transparent
    EXPECT_EQ(px(c.img, 22, 20), 0xFF0000u);
    EXPECT_EQ(px(c.img, 102, 17), 0u); // opaque copy keeps black
    EXPECT_EQ(px(c.img, 102, 26), 0xFF0000u);
    EXPECT_EQ(px(c.img, 102, 92), 0xFFFFFFu); // mode 2 draws no bitmap
}

// The bitmap calls that open no pair of their own draw into the open pair's DC, else into the given
// target DC: a sprite at (20, 15), opaque and with black transparent.
TEST_F(Draw, BitmapCallsDrawIntoTheOpenPairElseIntoTheTarget)
{
    QImage sprite(10, 10, QImage::Format_RGB32);
    sprite.fill(qRgb(0, 0, 0));
    for (int i = 0; i < 10; ++i)
        sprite.setPixel(i, 5, qRgb(255, 0, 0));
    // Which of the two a round sets up. With neither there is nowhere to draw, which
    // BitmapCallWithNowhereToDrawEndsNamingTheCall tests.
    struct Road
    {
        const char* name;
        bool target, pair;
    };
    for (const Road& road : {Road{"target given", true, false}, Road{"target given, pair open", true, true},
                             Road{"pair open on the window", false, true}}) {
        SCOPED_TRACE(road.name);
        Canvas c(qRgb(255, 255, 255));
        ASSERT_TRUE(gu->EnsureBackBuffer());
        // The off-screen bitmap keeps the pixels of earlier drawing, so it is made white for each
        // round.
        gu->GetBackBuffer()->fill(qRgb(255, 255, 255));
        if (road.target)
            gu->SetTargetDC(c.dc.get());
        if (road.pair)
            gu->BeginDraw();
        const RECT r = gu->DrawBitmapDevice(&sprite, 20, 15, 10, 10, 10, 10, false, 4);
        gu->DrawMaskedBitmap(&sprite, 40, 15, 10, 10);
        if (road.pair)
            gu->EndDraw();
        if (road.target)
            gu->SetTargetDC(nullptr);
        c.done();
        EXPECT_EQ(r.left, 20);
        EXPECT_EQ(r.bottom, 25);
        // Without a target the window's DC is its off-screen bitmap.
        const QImage& img = road.target ? c.img : *gu->GetBackBuffer();
        EXPECT_EQ(px(img, 22, 17), 0u) << "the opaque copy keeps black";
        EXPECT_EQ(px(img, 22, 20), 0xFF0000u);
        EXPECT_EQ(px(img, 42, 17), 0xFFFFFFu) << "the masked copy leaves black out";
        EXPECT_EQ(px(img, 42, 20), 0xFF0000u);
    }
}

using DrawDeathTest = Draw;

// With no pair open and no target DC given the bitmap calls have nowhere to draw: the test program
// ends, naming the call.
TEST_F(DrawDeathTest, BitmapCallWithNowhereToDrawEndsNamingTheCall)
{
    // The child process then starts the test program anew instead of just forking it, which is the
    // dependable way if other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QImage sprite(10, 10, QImage::Format_RGB32);
    sprite.fill(qRgb(255, 0, 0));
    EXPECT_DEATH(gu->DrawBitmapDevice(&sprite, 20, 15, 10, 10, 10, 10, false, 4),
                 "GrafUtil::DrawBitmapDevice was called with no drawing pair open and no target DC given");
    EXPECT_DEATH(gu->DrawMaskedBitmap(&sprite, 20, 15, 10, 10),
                 "GrafUtil::DrawMaskedBitmap was called with no drawing pair open and no target DC given");
    // Off the window it still has nowhere to draw.
    EXPECT_DEATH(gu->DrawBitmapDevice(&sprite, -500, -500, 10, 10, 10, 10, false, 4),
                 "GrafUtil::DrawBitmapDevice");
    // A call that draws nothing (mode 1 computes the rectangle) needs no DC.
    const RECT r = gu->DrawBitmapDevice(&sprite, 20, 15, 10, 10, 10, 10, false, 1);
    EXPECT_EQ(r.right, 30);
}

TEST_F(Draw, MissingBitmapResourceGivesAnEmptyRectangle)
{
    RECT r = gu->DrawBitmapResource(987654, DPoint(1.0, 1.0), DPoint(0, 0), false, 4);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 0);
    EXPECT_EQ(r.bottom, 0);
}

TEST_F(Draw, WindowFontTexts)
{
    Canvas c(qRgb(0, 0, 0));
    gu->SetTargetDC(c.dc.get());
    // Measuring at 1.5 also leaves the larger font selected, as the next check reads; the texts
    // below ask for size 0 and so bring the base height back.
    DPoint size = gu->GetTextSize("Wide text", 1.5, 1, false);
    EXPECT_EQ(gu->GetLogFont().height, int(1.5 * gu->GetBaseFontHeight()));
    EXPECT_GT(size.x, 0.0);
    gu->SetPen(gdi::RGB(255, 255, 255), 1, gdi::PS_SOLID);
    gu->SetBrushColor(kBlue);
    RECT r1 = gu->DrawText(DPoint(1.0, 2.0), "MMMM", 0, 1, false, false);
    RECT r2 = gu->DrawText(DPoint(1.0, 6.0), "MMMM", 0, 2, false, false);
    gu->SetTargetDC(nullptr);
    c.done();
    EXPECT_EQ(gu->GetLogFont().height, gu->GetBaseFontHeight());
    // the text box is centred on the place's y (integer halving) and opaque in the brush colour
    EXPECT_EQ(r1.left, 20);
    EXPECT_EQ(r1.top, 30 - (r1.bottom - r1.top) / 2);
    EXPECT_EQ(px(c.img, r1.left, r1.top), 0x0000FFu);
    EXPECT_EQ(r2.left, 20);
    EXPECT_EQ(r2.right - r2.left, r1.right - r1.left);
    EXPECT_EQ(px(c.img, r2.left, r2.top), 0x0000FFu);
    int lit = 0;
    for (int y = r1.top; y < r1.bottom; ++y)
        for (int x = r1.left; x < r1.right; ++x)
            lit += px(c.img, x, y) == 0xFFFFFFu;
    // A low bound, as glyph shapes depend on the fonts installed; edge pixels blended with blue
    // are not counted.
    EXPECT_GT(lit, 4);
}

TEST_F(Draw, StrokeTextSize)
{
    DRect a = gu->DrawStrokeText(DPoint(0.0, 0.0), "A", 1.0, 1, false);
    EXPECT_NEAR(a.right - a.left, 0.6075, 1e-12);
    EXPECT_NEAR(a.bottom - a.top, 1.6351875, 1e-12);
    // An empty text is 0 wide but keeps the full line height.
    DRect e = gu->DrawStrokeText(DPoint(3.0, 4.0), "", 1.0, 1, false);
    EXPECT_DOUBLE_EQ(e.right - e.left, 0.0);
    EXPECT_NEAR(e.bottom - e.top, 1.6351875, 1e-12);
    DPoint s = gu->GetTextSize("A", 0.0, 3, false);
    EXPECT_NEAR(s.x, 0.6075, 1e-12);
    // The last argument narrows x by the aspect ratio: 0.6075 * 0.75 = 0.455625.
    DPoint iso = gu->GetTextSize("A", 1.0, 3, true);
    EXPECT_NEAR(iso.x, 0.6075 * 0.75, 1e-12);
}

// A glyph is its left and right bound, then points; (-64, 0) lifts the pen and (-64, -64) ends the
// glyph. A space has no points but bounds of -8 and 8, so it is 16 wide.
TEST(StrokeFontData, TellingRowsAndWellFormedGlyphs)
{
    auto glyph = [](unsigned char c) { return StrokeFont::Glyph(c); };
    // Skips the two bounds and stops at the end mark, with no other limit, so it may be used only
    // on glyphs that have one.
    auto pairs = [](const int* g) {
        std::vector<std::pair<int, int>> v;
        for (const int* q = g + 2; !(q[0] == -64 && q[1] == -64); q += 2)
            v.emplace_back(q[0], q[1]);
        return v;
    };
    using P = std::vector<std::pair<int, int>>;
    EXPECT_EQ(pairs(glyph(' ')), P{});
    EXPECT_EQ(glyph(' ')[0], -8);
    EXPECT_EQ(glyph(' ')[1], 8);
    EXPECT_EQ(pairs(glyph('!')), (P{{0, -12}, {0, 2}, {-64, 0}, {0, 7}, {-1, 8}, {0, 9}, {1, 8}, {0, 7}}));
    EXPECT_EQ(pairs(glyph('A')), (P{{-8, 9}, {0, -12}, {8, 9}, {-64, 0}, {-5, 2}, {5, 2}}));
    EXPECT_EQ(glyph('A')[0], -9);
    EXPECT_EQ(pairs(glyph('H')),
              (P{{-7, -12}, {-7, 9}, {-64, 0}, {7, -12}, {7, 9}, {-64, 0}, {-7, -2}, {7, -2}}));
    EXPECT_EQ(glyph('H')[0], -11);
    EXPECT_EQ(pairs(glyph('.')), (P{{0, 4}, {-1, 5}, {0, 6}, {1, 5}, {0, 4}}));
    EXPECT_EQ(glyph('.')[0], -4);
    EXPECT_EQ(pairs(glyph('-')), (P{{-9, 0}, {9, 0}}));
    EXPECT_EQ(glyph('-')[0], -13);
    const P o = pairs(glyph('O'));
    ASSERT_EQ(o.size(), 21u);
    EXPECT_EQ(o.front(), (std::pair<int, int>{-2, -12}));
    EXPECT_EQ(o.back(), (std::pair<int, int>{-2, -12}));
    EXPECT_EQ(o[4], (std::pair<int, int>{-8, -4}));
    const P block = pairs(glyph(127));
    EXPECT_EQ(glyph(127)[0], -8);
    EXPECT_EQ(glyph(127)[1], 8);
    EXPECT_EQ(block.size(), 34u);

    const int* data = StrokeFont::GlyphData();
    const int size = StrokeFont::GlyphDataSize();
    for (int c = 32; c <= 127; ++c) {
        // The index table begins at the space, code 32, so the entry for A, 65, is number 33.
        const int at = StrokeFont::GlyphIndex()[c - 32];
        ASSERT_GE(at, 0);
        const int* g = data + at;
        EXPECT_LT(g[0], g[1]) << c;
        int i = at + 2;
        // Bounded by the size of the table, unlike pairs, so that a missing end mark is reported
        // below instead of read past.
        while (i + 1 < size && !(data[i] == -64 && data[i + 1] == -64)) {
            // A pen lift holds a mark and not a place, so the bounds do not apply to it.
            if (data[i] != -64) {
                EXPECT_GE(data[i], g[0] - 1) << c;
                EXPECT_LE(data[i], g[1] + 1) << c;
                EXPECT_GE(data[i + 1], -16) << c;
                EXPECT_LE(data[i + 1], 16) << c;
            }
            i += 2;
        }
        ASSERT_LT(i + 1, size) << "glyph " << c << " has no end";
    }
    // the micro sign has a glyph of its own: a "u" with a descender
    const P mu = pairs(glyph(0xB5));
    // Glyph returns a pointer, so comparing two results tells whether the codes share a glyph.
    EXPECT_NE(glyph(0xB5), glyph('?'));
    EXPECT_EQ(mu.front(), (std::pair<int, int>{-5, -5}));
    EXPECT_EQ(mu[1], (std::pair<int, int>{-5, 16}));
    // other codes outside the table draw as "?"
    EXPECT_EQ(glyph(0x80), glyph('?'));
    EXPECT_EQ(glyph(10), glyph('?'));
}

// The same colour in two byte orders: gdi::RGB(10, 20, 30) is 0x1E140A, while the image holds
// 0x0A141E.
struct MemDCCase
{
    COLORREF background;
    QRgb expected;
};

TEST_F(Draw, MemoryDCStartsInTheBackgroundColourAndCopiesOnce)
{
    const MemDCCase cases[] = {{0, 0x000000}, {0xFFFFFF, 0xFFFFFF}, {gdi::RGB(10, 20, 30), 0x0A141E}};
    window.size = QSize(120, 90);
    gu->OnSize(0, 120, 90);
    for (const MemDCCase& mc : cases) {
        QImage target(120, 90, QImage::Format_RGB32);
        // A colour none of the cases use, so pixels that arrive too early or not at all show up.
        target.fill(qRgb(1, 2, 3));
        CDC tdc(&target);
        gu->SetBackgroundColor(mc.background);
        {
            // Makes itself gu's target DC. When it goes out of scope it copies its bitmap to tdc
            // and takes itself off again.
            CMemDC mem(&tdc, gu.get());
            EXPECT_EQ(gu->GetTargetDC(), &mem);
            gu->SetPen(kRed, 1, gdi::PS_SOLID);
            gu->DrawLineDevice(0, 50, 60, 50);
            EXPECT_EQ(px(target, 5, 5), 0x010203u); // nothing reaches the window before the copy
        }
        EXPECT_EQ(gu->GetTargetDC(), nullptr);
        EXPECT_EQ(px(target, 5, 5), mc.expected) << mc.background;
        EXPECT_EQ(px(target, 30, 50), 0xFF0000u);
        // the off-screen bitmap keeps the last painted image
        EXPECT_EQ(gu->GetPixelAt(30, 50), kRed);
    }
}

// At zoom 1 the 200 x 150 window shows 200 / 20 = 10 units across and 150 / 15 = 10 down. Those
// fill the 400 x 300 page, so a unit is 40 x 30 pixels there and (5.5, 5.5) falls on (220, 165).
TEST_F(Draw, MemoryDCOnAPrinterPutsTheSheetOnThePage)
{
    window.size = QSize(200, 150);
    gu->OnSize(0, 200, 150);
    QImage page(400, 300, QImage::Format_RGB32);
    page.fill(qRgb(9, 9, 9));
    CDC printer(&page, true);
    gu->SetBackgroundColor(0xFFFFFF);
    {
        // A printer DC makes CMemDC print: gu is in printing mode until the closing brace, and the
        // colour rules for printers apply.
        CMemDC mem(&printer, gu.get());
        EXPECT_TRUE(gu->IsPrinting());
        gu->SetPen(0, 1, gdi::PS_SOLID); // black draws white on paper
        EXPECT_EQ(gu->GetLogPen().color, 0xFFFFFFu);
        gu->SetPen(0xFFFFFF, 1, gdi::PS_SOLID);
        gu->SetBrushColor(0xFFFFFF);
        // Mode 3 fills all of the rectangle with the brush, so the pen colour does not show. White
        // replaces the page's grey, which the check at (20, 20) reads.
        gu->DrawRectLogical(DRect(0.0, 0.0, 100.0, 100.0), 3);
        gu->SetBrushColor(kRed);
        gu->DrawRectLogical(DRect(5.0, 5.0, 6.0, 6.0), 3);
    }
    EXPECT_FALSE(gu->IsPrinting());
    EXPECT_DOUBLE_EQ(gu->GetZoom(), 1.0);
    // the window shows sheet units 0..10 across; (5.5, 5.5) lands in the middle of the page
    EXPECT_EQ(px(page, 220, 165), 0xFF0000u);
    EXPECT_EQ(px(page, 20, 20), 0xFFFFFFu);
}

} // namespace
