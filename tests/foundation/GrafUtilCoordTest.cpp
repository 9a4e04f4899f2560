// Sheet coordinates, zoom, scrolling and printing geometry.
#include <gtest/gtest.h>

#include "GrafTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using vemo::test::TestScroll;
using vemo::test::TestWindow;

namespace {

// gu works on the addresses of window and scroll, so it is declared last and destroyed first.
// Tests steer the geometry by writing to those two and read back there what gu wrote.
struct Sheet : ::testing::Test
{
    TestWindow window;
    TestScroll scroll;
    std::unique_ptr<GrafUtil> gu;
    void SetUp() override { gu = std::make_unique<GrafUtil>(&window, &scroll); }
};

// The sheet is 100 units wide and high over 2000 x 1500 pixels, so a unit is 20 pixels across and
// 15 down: (50, 50) lands on (1000, 750).
TEST_F(Sheet, UnitsAreNotSquare)
{
    EXPECT_EQ(gu->GetSheetExtent(), QSize(2000, 1500));
    EXPECT_DOUBLE_EQ(gu->GetAspectRatio(), 0.75);
    EXPECT_DOUBLE_EQ(gu->GetZoom(), 1.0);
    POINT p = gu->LogicalToDevice(DPoint(50.0, 50.0), true);
    EXPECT_EQ(p.x, 1000);
    EXPECT_EQ(p.y, 750);
    DPoint q = gu->DeviceToLogical(1, 1, true);
    EXPECT_DOUBLE_EQ(q.x, 0.05);
    EXPECT_NEAR(q.y, 1.0 / 15.0, 1e-12);
}

// 0.025 * 20 is half a pixel and goes to 1, its negative to -1. Rounding by floor(v + 0.5) would
// fail: it turns -0.5 into 0 and -2.5 into -2.
TEST_F(Sheet, HalvesRoundAwayFromZero)
{
    EXPECT_EQ(gu->LogicalToDevice(DPoint(0.025, 0.0), false).x, 1);
    EXPECT_EQ(gu->LogicalToDevice(DPoint(-0.025, 0.0), false).x, -1);
    EXPECT_EQ(RoundToInt(2.5), 3);
    EXPECT_EQ(RoundToInt(-2.5), -3);
    EXPECT_EQ(RoundToInt(2.49), 2);
}

// 10.03 * 20 = 200.6 goes to pixel 201, which is 10.05 units; 10.03 * 15 = 150.45 goes to 150,
// which is 10.0.
TEST_F(Sheet, SnapToPixel)
{
    DPoint s = gu->SnapToPixel(DPoint(10.03, 10.03));
    EXPECT_NEAR(s.x, 10.05, 1e-12);
    EXPECT_NEAR(s.y, 10.0, 1e-12);
}

TEST_F(Sheet, RoundTripsOverZoomLevelsAndScroll)
{
    const double zooms[] = {0.1, 0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 3.3, 5.0, 10.0};
    const POINT scrolls[] = {{0, 0}, {137, 59}, {3000, 2000}};
    const POINT points[] = {{0, 0}, {1, 1}, {999, 749}, {1999, 1499}, {-5, 7}};
    for (double z : zooms) {
        gu->SetZoom(z, -1, -1);
        ASSERT_DOUBLE_EQ(gu->GetZoom(), z);
        EXPECT_DOUBLE_EQ(gu->GetScale().x, 20.0 * z) << z;
        EXPECT_DOUBLE_EQ(gu->GetScale().y, 15.0 * z) << z;
        for (POINT s : scrolls) {
            // Set after SetZoom, which can write a scroll position of its own.
            scroll.pos = s;
            for (POINT p : points) {
                DPoint l = gu->DeviceToLogical(p.x, p.y, true);
                POINT back = gu->LogicalToDevice(l, true);
                EXPECT_EQ(back.x, p.x) << "zoom " << z << " scroll " << s.x << " point " << p.x;
                EXPECT_EQ(back.y, p.y) << "zoom " << z << " scroll " << s.y << " point " << p.y;
                DPoint snapped = gu->SnapToPixel(l);
                EXPECT_NEAR(snapped.x, l.x, 1e-9) << z;
            }
            // a sheet point comes back within half a pixel
            DPoint sp(37.3, 61.7);
            POINT d = gu->LogicalToDevice(sp, true);
            DPoint l = gu->DeviceToLogical(d.x, d.y, true);
            // At zoom 0.1 a unit is 2 pixels across: 37.3 becomes 74.6, pixel 75 and then 37.5,
            // which is 0.2 off where half a pixel, 0.25, is allowed.
            EXPECT_LE(std::abs(l.x - sp.x), 0.5 / gu->GetScale().x + 1e-12) << z;
            EXPECT_LE(std::abs(l.y - sp.y), 0.5 / gu->GetScale().y + 1e-12) << z;
        }
    }
}

// SetZoom returns 1 when the zoom changed, even if the value was clamped to 0.1 or 10, and 0 when
// it stayed; then no repaint is asked for either.
TEST_F(Sheet, ZoomIsClampedAndRepeatsChangeNothing)
{
    EXPECT_EQ(gu->SetZoom(0.01, -1, -1), 1);
    EXPECT_DOUBLE_EQ(gu->GetZoom(), 0.1);
    EXPECT_EQ(gu->SetZoom(50, -1, -1), 1);
    EXPECT_DOUBLE_EQ(gu->GetZoom(), 10.0);
    int before = window.invalidations;
    EXPECT_EQ(gu->SetZoom(10.0, -1, -1), 0);
    EXPECT_EQ(window.invalidations, before);
    EXPECT_EQ(scroll.width, 20000);
    EXPECT_EQ(scroll.height, 15000);
}

// At zoom 0.5 the sheet would shrink to 1000 x 750 pixels, so SetZoom returns 0 and keeps the old
// zoom. Zooming in is still allowed.
TEST_F(Sheet, MaximizedWindowRefusesToShowSpaceBeyondTheSheet)
{
    window.maximized = true;
    scroll.vsb = scroll.hsb = 17;
    EXPECT_EQ(gu->SetZoom(0.5, -1, -1), 0);
    EXPECT_DOUBLE_EQ(gu->GetZoom(), 1.0);
    EXPECT_EQ(gu->SetZoom(2.0, -1, -1), 1);
}

TEST_F(Sheet, ZoomKeepsANamedPointInTheCentre)
{
    window.size = QSize(1000, 800);
    gu->OnSize(0, 1000, 800);
    // window point (200, 100) is sheet point (10, 6.667); at zoom 2 it lies at (400, 200) before scroll
    gu->SetZoom(2.0, 200, 100);
    EXPECT_EQ(scroll.pos.x, 0); // 400 - 500 < 0
    EXPECT_EQ(scroll.pos.y, 0);
    // Builds on the first call, which left zoom 2 and scroll (0, 0). Half the window, (500, 400),
    // is taken off the point's new place: 1800 - 500 = 1300.
    gu->SetZoom(4.0, 900, 700);
    POINT centre = gu->LogicalToDevice(DPoint(0, 0), false);
    (void)centre;
    // (900, 700) at zoom 2 is sheet (22.5, 23.33); at zoom 4 that is (1800, 1400): scroll (1300, 1000)
    EXPECT_EQ(scroll.pos.x, 1300);
    EXPECT_EQ(scroll.pos.y, 1000);
}

// Scaling x by 0.75 makes equal lengths look equal: 4 units become 3, which are 60 pixels across,
// as many as 4 units down.
TEST_F(Sheet, AspectAdjustment)
{
    DPoint a = gu->AdjustForAspect(DPoint(4.0, 4.0));
    EXPECT_DOUBLE_EQ(a.x, 3.0);
    EXPECT_DOUBLE_EQ(a.y, 4.0);
    POINT px = gu->LogicalToDevice(a, false);
    EXPECT_EQ(px.x, 60);
    EXPECT_EQ(px.y, 60);
    DPoint b = gu->RemoveAspect(a);
    EXPECT_DOUBLE_EQ(b.x, 4.0);
}

// The larger quotient wins, so that the sheet, now 3000 x 2250, covers the window; integer
// division would give 1.
TEST_F(Sheet, GrowingBeyondTheSheetZoomsIn)
{
    window.size = QSize(3000, 1600);
    gu->OnSize(0, 3000, 1600);
    EXPECT_DOUBLE_EQ(gu->GetZoom(), 1.5); // max(3000 / 2000, 1600 / 1500), in floating point
    EXPECT_EQ(gu->GetClientSize(), QSize(3000, 1600));
}

TEST_F(Sheet, ZoomToFitUsesFloatingPointQuotients)
{
    window.size = QSize(2500, 1000);
    gu->OnSize(0, 2500, 1000);
    // Moves the zoom away from the 1.25 that OnSize may have reached already, so that the value
    // below is ZoomToFit's: 2500 / 2000, the larger quotient.
    gu->SetZoom(0.5, -1, -1);
    gu->ZoomToFit(true);
    EXPECT_DOUBLE_EQ(gu->GetZoom(), 1.25);
}

TEST_F(Sheet, ZoomToRect)
{
    window.size = QSize(1000, 750);
    gu->OnSize(0, 1000, 750);
    RECT empty{100, 100, 100, 300};
    gu->ZoomToRect(&empty); // zero width: nothing to zoom to
    EXPECT_DOUBLE_EQ(gu->GetZoom(), 1.0);
    RECT flat{100, 100, 400, 100};
    gu->ZoomToRect(&flat);
    EXPECT_DOUBLE_EQ(gu->GetZoom(), 1.0);
    // 600 x 400 once the corners are in order. The quotients, 3.33 and 3.75, use the sheet's 2000
    // x 1500, not the window's 1000 x 750, and the smaller wins.
    RECT r{700, 500, 100, 100}; // normalized to (100, 100, 700, 500)
    gu->ZoomToRect(&r);
    EXPECT_DOUBLE_EQ(gu->GetZoom(), std::min(2000.0 / 600.0, 1500.0 / 400.0));
}

// Edges count as inside: a rectangle starting at (100, 80) is visible in a 100 x 80 window, one
// starting at 101 or ending at -1 is not.
TEST_F(Sheet, VisibilityOfWindowRectangles)
{
    window.size = QSize(100, 80);
    gu->OnSize(0, 100, 80);
    EXPECT_TRUE(gu->IsRectVisible(0, 0, 10, 10));
    EXPECT_TRUE(gu->IsRectVisible(100, 80, 120, 90));
    EXPECT_FALSE(gu->IsRectVisible(101, 0, 120, 10));
    EXPECT_FALSE(gu->IsRectVisible(-20, 0, -1, 10));
    EXPECT_FALSE(gu->IsRectVisible(0, -20, 10, -1));
}

// While printing, the client size is that of the off-screen bitmap, and zoom and scroll grow with
// it: a bitmap 2000 wide takes zoom 2 to 4 and scroll (400, 300) to (800, 600).
TEST_F(Sheet, PrintOriginScalesTheSavedScrollByTheZoomRatio)
{
    window.size = QSize(1000, 750);
    gu->OnSize(0, 1000, 750);
    gu->SetZoom(2.0, -1, -1);
    scroll.pos = POINT{400, 300};
    const QSize bb = gu->GetBackBuffer()->size();
    ASSERT_EQ(gu->BeginPrinting(nullptr), 1);
    EXPECT_TRUE(gu->IsPrinting());
    const double printZoom = gu->GetZoom();
    EXPECT_DOUBLE_EQ(printZoom, 2.0 * gu->GetClientSize().width() / 1000.0);
    EXPECT_EQ(gu->GetClientSize().width(), bb.width());
    POINT origin = gu->GetScrollPosition();
    EXPECT_EQ(origin.x, int(400 * printZoom / 2.0));
    EXPECT_EQ(origin.y, int(300 * printZoom / 2.0));
    // the sheet point at the window's top-left corner stays there
    DPoint topLeftBefore(400 / 40.0, 300 / 30.0);
    POINT d = gu->LogicalToDevice(topLeftBefore, true);
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(d.y, 0);
    EXPECT_EQ(gu->EndPrinting(), 0);
    EXPECT_FALSE(gu->IsPrinting());
    EXPECT_DOUBLE_EQ(gu->GetZoom(), 2.0);
    EXPECT_EQ(gu->GetClientSize(), QSize(1000, 750));
    EXPECT_EQ(scroll.pos.x, 400);
}

// Colours hold red in the low byte: 0x00FFFF is yellow and prints black, 0x0000FF is red and
// stays. Black and white pens change places.
TEST_F(Sheet, PrintingForcesPrinterColours)
{
    gu->BeginPrinting(nullptr);
    gu->SetPen(0x000000, 1, gdi::PS_SOLID);
    EXPECT_EQ(gu->GetLogPen().color, 0xFFFFFFu);
    gu->SetPen(0xFFFFFF, 1, gdi::PS_SOLID);
    EXPECT_EQ(gu->GetLogPen().color, 0u);
    gu->SetPen(0x00FFFF, 1, gdi::PS_SOLID);
    EXPECT_EQ(gu->GetLogPen().color, 0u);
    gu->SetPen(0x0000FF, 1, gdi::PS_SOLID);
    EXPECT_EQ(gu->GetLogPen().color, 0x0000FFu);
    gu->SetBrushColor(0);
    EXPECT_EQ(gu->GetLogBrush().color, 0xFFFFFFu);
    gu->SetDrawMode(gdi::R2_XORPEN);
    EXPECT_EQ(gu->GetDrawMode(), gdi::R2_COPYPEN);
    EXPECT_EQ(gu->GetRasterOp(), gdi::SRCCOPY);
    gu->EndPrinting();
}

// SetTargetDC(nullptr) brings back the target before it, so two calls are needed after two
// targets. The flag goes by the target now in force, not by the last argument.
TEST_F(Sheet, TargetFlagFollowsTheRestoredTarget)
{
    QImage a(10, 10, QImage::Format_RGB32), b(10, 10, QImage::Format_RGB32);
    CDC da(&a), db(&b);
    EXPECT_FALSE(gu->IsTargetGiven());
    gu->SetTargetDC(&da);
    gu->SetTargetDC(&db);
    EXPECT_EQ(gu->GetTargetDC(), &db);
    gu->SetTargetDC(nullptr);
    EXPECT_EQ(gu->GetTargetDC(), &da);
    EXPECT_TRUE(gu->IsTargetGiven()); // the restored target was given
    gu->SetTargetDC(nullptr);
    EXPECT_EQ(gu->GetTargetDC(), nullptr);
    EXPECT_FALSE(gu->IsTargetGiven());
}

// Without a scroll view 400 x 200 pixels are the whole sheet: 4 pixels a unit across, 2 down, and
// an aspect ratio of 0.5.
TEST(SheetWithoutScrollView, ExtentIsTheClientArea)
{
    TestWindow w;
    w.size = QSize(400, 200);
    GrafUtil gu(&w, nullptr);
    EXPECT_EQ(gu.GetSheetExtent(), QSize(400, 200));
    EXPECT_DOUBLE_EQ(gu.GetAspectRatio(), 0.5);
    EXPECT_EQ(gu.LogicalToDevice(DPoint(50.0, 50.0), true).x, 200);
    EXPECT_EQ(gu.LogicalToDevice(DPoint(50.0, 50.0), true).y, 100);
    EXPECT_DOUBLE_EQ(gu.AdjustForAspect(DPoint(4.0, 4.0)).x, 2.0);
}

} // namespace

namespace {

// Far-off places (a damaged file's 1e308) saturate in device units instead of overflowing int.
TEST_F(Sheet, FarPlacesSaturateInDeviceUnits)
{
    scroll.pos = POINT{300, 200};
    // 1e308 * 20 overflows even a double; 1e12 * 20 does not but is far past the range of int.
    for (double far : {1e308, -1e308, 1e12, -1e12}) {
        SCOPED_TRACE(far);
        POINT p = gu->LogicalToDevice(DPoint(far, far), true);
        // saturated, then moved by the scroll position
        EXPECT_GE(std::abs(p.x), kMaxDeviceCoordinate - 300);
        EXPECT_LE(std::abs(p.x), kMaxDeviceCoordinate);
        EXPECT_GE(std::abs(p.y), kMaxDeviceCoordinate - 300);
        EXPECT_LE(std::abs(p.y), kMaxDeviceCoordinate);
        RECT r = gu->LogicalToDeviceRect(DRect(far, far, far + 1, far + 1), true);
        gu->SetPen(0, 100000);
        RECT fill{};
        gu->AdjustRectForPen(r, fill, 1);
        EXPECT_LE(std::abs((long long)r.right), (long long)kMaxDeviceCoordinate * 2);
        gu->DrawStrokeText(DPoint(far, far), "Ab", 5.0, 2, true);
    }
    // Converting NaN to int is undefined in C++, so it needs a result of its own, 0.
    EXPECT_EQ(gu->LogicalToDevice(DPoint(std::nan(""), 1.0), false).x, 0);
}

// A bitmap prepared on its thread goes to the next utility only: zeroed, of the size a utility
// makes itself; a discarded one leaves the next utility making its own.
TEST(BackBuffer, PreparedOneIsTakenOnceZeroedAndOfItsSize)
{
    TestWindow window;
    TestScroll scroll;
    const QSize wanted = GrafUtil(&window, &scroll).GetBackBuffer()->size();
    EXPECT_GE(wanted.width(), 2000);
    EXPECT_EQ(wanted.height(), int(wanted.width() * 0.75));

    GrafUtil::PrepareBackBuffer();
    GrafUtil::PrepareBackBuffer(); // a second call while one waits changes nothing
    GrafUtil first(&window, &scroll);
    GrafUtil second(&window, &scroll);
    for (GrafUtil* gu : {&first, &second}) {
        QImage* bb = gu->GetBackBuffer();
        ASSERT_NE(bb, nullptr);
        EXPECT_EQ(bb->size(), wanted);
        EXPECT_EQ(bb->format(), QImage::Format_RGB32);
        const uchar* bits = bb->constBits();
        // Raw bytes are compared, so the unused fourth byte of a pixel has to be zero too.
        EXPECT_TRUE(std::all_of(bits, bits + bb->sizeInBytes(), [](uchar b) { return b == 0; }));
    }
    // Equal addresses would mean one bitmap handed to both; constBits makes no copy that could
    // hide it.
    EXPECT_NE(first.GetBackBuffer()->constBits(), second.GetBackBuffer()->constBits());

    GrafUtil::PrepareBackBuffer();
    GrafUtil::DiscardPreparedBackBuffer();
    GrafUtil third(&window, &scroll);
    ASSERT_NE(third.GetBackBuffer(), nullptr);
    EXPECT_EQ(third.GetBackBuffer()->size(), wanted);
}

// The limit itself is inside. Comparisons with NaN are false, so testing against the bounds alone
// would not clamp it: it is no coordinate and becomes 0.
TEST(SheetCoordinates, RangeAndClamp)
{
    EXPECT_TRUE(IsSheetCoordinate(0.0));
    EXPECT_TRUE(IsSheetCoordinate(-kSheetCoordinateLimit));
    EXPECT_FALSE(IsSheetCoordinate(kSheetCoordinateLimit * 2));
    EXPECT_FALSE(IsSheetCoordinate(std::nan("")));
    EXPECT_FALSE(IsSheetCoordinate(HUGE_VAL));
    EXPECT_EQ(ClampToSheet(1e308), kSheetCoordinateLimit);
    EXPECT_EQ(ClampToSheet(-HUGE_VAL), -kSheetCoordinateLimit);
    EXPECT_EQ(ClampToSheet(std::nan("")), 0.0);
    EXPECT_EQ(ClampToSheet(12.5), 12.5);
}

} // namespace
