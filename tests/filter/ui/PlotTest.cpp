// The plot as it is painted: field, template, curve and pen widths, and the cursor readout and dragging.
#include "FilterUiFixture.h"

#include "foundation/core/StrFormat.h"

#include <cmath>

namespace {

// Each channel may differ by up to 39, so blended edge pixels still count: for a wanted 255, 216
// passes and 215 does not.
bool near(const QColor& c, int r, int g, int b)
{
    return std::abs(c.red() - r) < 40 && std::abs(c.green() - g) < 40 && std::abs(c.blue() - b) < 40;
}

// Columns of one row around x that carry the colour.
int runWidth(const QImage& img, int x, int y, int r, int g, int b)
{
    // Counts matches among the nine columns from x - 4 to x + 4 without asking that they touch, so
    // a second line of the same colour that close would be added in.
    int n = 0;
    for (int dx = -4; dx <= 4; ++dx)
        if (x + dx >= 0 && x + dx < img.width() && near(img.pixelColor(x + dx, y), r, g, b))
            ++n;
    return n;
}

// Searches a square around the point, 5 by 5 pixels with the default reach, to absorb the rounding
// from sheet positions to pixels. Positions outside the image are skipped.
bool colourNear(const QImage& img, int x, int y, int r, int g, int b, int reach = 2)
{
    for (int dx = -reach; dx <= reach; ++dx)
        for (int dy = -reach; dy <= reach; ++dy) {
            int xx = x + dx, yy = y + dy;
            if (xx >= 0 && yy >= 0 && xx < img.width() && yy < img.height() &&
                near(img.pixelColor(xx, yy), r, g, b))
                return true;
        }
    return false;
}

} // namespace

TEST_F(FilterUi, DefaultPlotShowsFieldTemplateAndCurve)
{
    // The two widths lie on either side of 1025, where the expected pen grows from one pixel to
    // two.
    for (int screen : {1024, 1280}) {
        TazoView::SetScreenWidthForPens(screen);
        PlotView* plot = form->Plot();
        QImage img = plot->grab().toImage();
        // Sheet positions run from 0 to 100 both ways, so on an 800 pixel wide image position 25
        // falls on column 200.
        const double sx = img.width() / 100.0, sy = img.height() / 100.0;
        EXPECT_EQ(img.pixelColor(2, 2), QColor(0, 0, 0)) << "black field";
        const FilterDesign& d = form->design;
        int xCorner = int(form->TemplateCornerLowX * sx), xStop = int(form->TemplateStopLowX * sx);
        int yMid = int((form->TemplateRippleY + d.PlotBottom) / 2 * sy);
        EXPECT_TRUE(colourNear(img, xCorner, yMid, 0, 255, 255)) << "cyan corner line";
        int yStopMid = int((form->TemplateGainY + form->TemplateStopY) / 2 * sy);
        EXPECT_TRUE(colourNear(img, xStop, yStopMid, 255, 0, 0)) << "red stop line";
        EXPECT_EQ(runWidth(img, xCorner, yMid, 0, 255, 255), screen >= 1025 ? 2 : 1)
            << "pen width, screen " << screen;
        const FrequencyResponse& r = d.Response;
        // PointCount is 108 per decade plus 4, so the samples stay within the decades' own points:
        // with three decades the limit is 324 and the last sample is 296.
        for (int i = 0; i <= r.PointCount - 4; i += 37) {
            // One grid unit stands for 10 dB and +10 dB lies on the top edge, so 0 dB is one unit
            // down and -20 dB three. The curve is expected to run along the edge where it leaves
            // the plot, hence the clamp.
            double y = (1 - r.MagnitudeDb[i] / 10) * form->GridUnit + d.PlotTop;
            y = std::clamp(y, d.PlotTop, d.PlotBottom);
            EXPECT_TRUE(colourNear(img, int(r.XPosition[i] * sx), int(y * sy), 0, 255, 0))
                << "green at point " << i;
        }
    }
}

TEST_F(FilterUi, ErrorDrawsTheFrameWithoutCurves)
{
    type(1019, "12");
    QImage img = form->Plot()->grab().toImage();
    int green = 0;
    const double sx = img.width() / 100.0, sy = img.height() / 100.0;
    for (int x = int(7 * sx); x < int(91 * sx); ++x)
        for (int y = int(3 * sy); y < int(89 * sy); ++y)
            green += near(img.pixelColor(x, y), 0, 255, 0);
    EXPECT_EQ(green, 0);
}

TEST_F(FilterUi, ReadoutAndDraggingTheCorner)
{
    PlotView* plot = form->Plot();
    const FilterDesign& d = form->design;
    const FrequencyResponse& r = d.Response;
    const double sx = plot->width() / 100.0, sy = plot->height() / 100.0;
    int k = 150;
    // Finds the first pixel strictly to the right of point 150. The loop is needed because
    // rounding up can land exactly on the point.
    int px = int(std::ceil(r.XPosition[k] * sx)) + 0;
    while (px * 100.0 / plot->width() <= r.XPosition[k])
        ++px;
    double xSheet = px * 100.0 / plot->width();
    // Several points can share one pixel column, so the expected readout is that of the last point
    // at or left of the pointer, not necessarily point 150.
    int expected = k;
    while (expected + 1 <= r.PointCount && r.XPosition[expected + 1] <= xSheet)
        ++expected;
    QTest::mouseMove(plot, QPoint(px, int(50 * sy)));
    settle();
    // Frequencies are held in Hz and shown in kHz, and the group delay is shown with its sign
    // reversed.
    std::string want = vemo::strFormat("Frequency = %6.3g Khz", r.Frequency[expected] * 0.001) +
                       vemo::strFormat("   Magnitude = %6.3f dB", r.MagnitudeDb[expected]) +
                       vemo::strFormat("  %6.3f V/V", r.MagnitudeVV[expected]) +
                       vemo::strFormat("  Phase = %6.3f Deg", r.Phase[expected]) +
                       vemo::strFormat("  Group Delay = %6.3f mSec", -r.GroupDelay[expected]);
    EXPECT_EQ(frame->StatusText(), want);

    // Off the plot the readout is empty.
    QTest::mouseMove(form, QPoint(form->width() - 5, form->height() - 5));
    settle();
    EXPECT_EQ(frame->StatusText(), "");

    // Press on the corner line, move right, release: the corner takes the frequency under the mouse.
    frame->SetModifiedFlag(false);
    int xLine = int(std::lround(form->TemplateCornerLowX * sx));
    int y = int(60 * sy);
    QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, QPoint(xLine, y));
    // Built by hand so that the event reports the left button as held, which makes the move a
    // drag; the move itself is caused by no button.
    QMouseEvent move(QEvent::MouseMove, QPointF(xLine + 40, y), plot->mapToGlobal(QPointF(xLine + 40, y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    double target = (xLine + 40) * 100.0 / plot->width();
    // Worked out before the move is sent, because r refers to the form's live response and a
    // recompute during the drag may replace its points.
    int under = 0;
    while (under + 1 <= r.PointCount && r.XPosition[under + 1] <= target)
        ++under;
    double f = r.Frequency[under] / 1000;
    QApplication::sendEvent(plot, &move);
    QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, QPoint(xLine + 40, y));
    settle();
    EXPECT_EQ(text(1038), vemo::strFormat("%.3g", f));
    EXPECT_TRUE(frame->IsModified());
}

TEST_F(FilterUi, DraggingTheRippleBelowItsFloor)
{
    PlotView* plot = form->Plot();
    const double sy = plot->height() / 100.0, sx = plot->width() / 100.0;
    int x = int(20 * sx);
    int y = int(std::lround(form->TemplateRippleY * sy));
    QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    // Above the gain line: a ripple below 0.01 dB.
    int up = int(form->TemplateGainY * sy) - 8;
    QMouseEvent move(QEvent::MouseMove, QPointF(x, up), plot->mapToGlobal(QPointF(x, up)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(plot, &move);
    QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, QPoint(x, up));
    settle();
    // The pointer is far beyond the lowest ripple, yet the field ends at 0.011, just inside the
    // range that starts at 0.01.
    EXPECT_EQ(text(1016), "0.011");
}

// Every bound of the range table is accepted as typed (the texts are read in single precision), the
// first value beyond it is refused, and a marker dragged to either edge of the plot leaves a valid form.
TEST_F(FilterUi, RangeBoundsTypedAndDraggedToTheEdges)
{
    const std::string outOfRange = "INPUT PARAMETER OUT OF RANGE - UNABLE TO PLOT";
    struct Case
    {
        int id;
        const char* text;
        bool accepted;
    } cases[] = {
        {1016, "0.01", true},    {1016, "9.99", true},       {1016, "0.0099", false}, {1016, "9.991", false},
        {1038, "0.00001", true}, {1038, "0.0000099", false}, {1036, "4000", true},    {1036, "4000.1", false},
        {1019, "-10", true},     {1019, "10", true},         {1021, "5", true},       {1021, "80", true},
    };
    // The neighbouring fields are moved first so that only the typed field's own range decides.
    // Attenuation 30 clears a ripple of 9.99, stop 0.00002 stays above corner 0.00001, and corner
    // 2000 stays below stop 4000.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.text);
        newDesign();
        type(1021, "30");
        if (c.id == 1038)
            type(1036, "0.00002");
        if (c.id == 1036)
            type(1038, "2000");
        type(c.id, c.text);
        EXPECT_EQ(messageLine() == outOfRange, !c.accepted) << messageLine();
        EXPECT_EQ(form->design.DesignValid, c.accepted);
    }

    // The corner of a low-pass at the lowest frequency dragged to the plot's left edge, and the corner
    // of a high-pass dragged to the right edge.
    PlotView* plot = form->Plot();
    const double sx = plot->width() / 100.0, sy = plot->height() / 100.0;
    // The start is a sheet position from 0 to 100, the end a pixel column.
    auto drag = [&](double fromX, int toPx) {
        const int x = int(std::lround(fromX * sx)), y = int(60 * sy);
        QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
        // A first step off the line may only bring the pointer back onto it (a new decade).
        for (int px : {x + 1, x + 1, toPx}) {
            QMouseEvent move(QEvent::MouseMove, QPointF(px, y), plot->mapToGlobal(QPointF(px, y)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(plot, &move);
            settle();
        }
        QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, QPoint(toPx, y));
        settle();
    };
    newDesign();
    type(1036, "0.00002");
    type(1038, "0.00001");
    ASSERT_TRUE(form->design.DesignValid) << messageLine();
    drag(form->TemplateCornerLowX, 1);
    // The dragged corner is written with three significant digits, and %g turns to exponents below
    // 1e-4 or once the exponent reaches the precision. So 0.00001 reads "1e-05" here and 4000
    // reads "4e+03" in the high-pass part.
    EXPECT_EQ(text(1038), "1e-05");
    EXPECT_NE(messageLine(), outOfRange);
    EXPECT_TRUE(form->design.DesignValid);

    newDesign();
    click(radio(1001));
    type(1040, "4000");
    // A high-pass has its stop below its corner, so 2000 goes with a corner of 4000, the top of
    // the range.
    type(1032, "2000");
    ASSERT_TRUE(form->design.DesignValid) << messageLine();
    drag(form->TemplateCornerHighX, plot->width() - 2);
    EXPECT_EQ(text(1040), "4e+03");
    EXPECT_NE(messageLine(), outOfRange);
    EXPECT_TRUE(form->design.DesignValid);
}
