// The oscilloscope trace: min-max points, exclusive-or drawing, readout texts and the sample cap.
#include <QImage>
#include <cmath>
#include <limits>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "foundation/GrafUtil.h"
#include "foundation/core/MessageHook.h"
#include "simulation/oScopeChannel.h"

namespace {

struct Trace
{
    oScopeChannel channel;
    std::vector<float> samples;
    Trace(int width, double interval, double msPerPixel, std::vector<float> values)
        : channel(0xFF00FF, width), samples(std::move(values))
    {
        channel.SetSampleInterval(interval);
        channel.SetMillisecondsPerPixel(msPerPixel);
        channel.SetVerticalOffset(120.0);
        channel.SetPixelsPerVolt(30.0);
        for (float v : samples)
            channel.AddSample(v);
    }
    int y(double v) const { return RoundToInt(120.0 - v * 30.0); }
};

std::vector<float> wave(int n)
{
    std::vector<float> v(std::size_t(n), 0.0f);
    for (int i = 0; i < n; ++i)
        v[std::size_t(i)] = float(std::sin(i * 0.013) * 1.5 + std::sin(i * 0.7) * 0.2);
    return v;
}

int nonBlack(const QImage& img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] & 0xFFFFFF) != 0)
                ++n;
    }
    return n;
}

} // namespace

// A long trace as min-max strokes: each column shows the largest and the smallest of its samples.
TEST(ScopeChannel, MinMaxPointsOfALongTrace)
{
    struct Case
    {
        const char* name;
        int count;
        double interval, msPerPixel;
        int width;
        bool constant;
        int columns; // columns that get points
    } cases[] = {
        {"100 per column", 10000, 0.001, 0.1, 401, false, 100},
        {"25 per column, start clipped by the width", 100000, 0.001, 0.025, 401, false, 401},
        {"3 per column", 3000, 0.001, 0.003, 401, false, 401},
        {"constant", 10000, 0.001, 0.1, 401, true, 100},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<float> v = k.constant ? std::vector<float>(std::size_t(k.count), 0.75f) : wave(k.count);
        Trace t(k.width, k.interval, k.msPerPixel, v);
        t.channel.BuildPoints();
        const std::vector<QPoint>& pts = t.channel.GetPoints();
        const double step = k.msPerPixel / k.interval;
        const int n = RoundToInt(step);
        std::size_t p = 0;
        int columns = 0;
        for (int x = 0; x < k.width && p < pts.size(); ++x, ++columns) {
            const int i = RoundToInt(step * x);
            float hi = -1e30f, lo = 1e30f;
            for (int j = i; j < i + n; ++j) {
                const float s = v[std::size_t(std::min(j, k.count - 1))];
                hi = std::max(hi, s);
                lo = std::min(lo, s);
            }
            ASSERT_EQ(pts[p], QPoint(x, t.y(hi))) << "column " << x;
            ++p;
            if (hi != lo) {
                ASSERT_LT(p, pts.size());
                EXPECT_EQ(pts[p], QPoint(x, t.y(lo))) << "column " << x;
                ++p;
            }
        }
        EXPECT_EQ(p, pts.size());
        EXPECT_EQ(columns, k.columns);
        EXPECT_LE(pts.size(), t.channel.GetCapacity());
        if (k.constant) {
            EXPECT_EQ(pts.size(), std::size_t(k.columns));
        }
    }
}

// Fewer samples than columns: one point per column, repeated values as horizontal runs, and no points
// past the last sample.
TEST(ScopeChannel, SlowTraceRepeatsSamples)
{
    std::vector<float> v;
    for (int i = 0; i < 100; ++i)
        v.push_back(float(i % 7) * 0.1f);
    Trace t(1200, 0.01, 0.001, v);
    t.channel.BuildPoints();
    const std::vector<QPoint>& pts = t.channel.GetPoints();
    ASSERT_EQ(pts.size(), 995u); // column 995 would read sample 100
    for (int x = 0; x < 995; ++x)
        ASSERT_EQ(pts[std::size_t(x)], QPoint(x, t.y(v[std::size_t(RoundToInt(0.1 * x))]))) << x;
    // The start time moves the first sample.
    t.channel.SetStartTime(0.5);
    t.channel.BuildPoints();
    EXPECT_EQ(t.channel.GetPoints().front(), QPoint(0, t.y(v[50])));
}

TEST(ScopeChannel, ConstantZeroDrawsOnTheOffsetLine)
{
    Trace t(401, 0.001, 0.1, std::vector<float>(5000, 0.0f));
    t.channel.BuildPoints();
    for (const QPoint& p : t.channel.GetPoints())
        ASSERT_EQ(p.y(), 120);
}

// Exclusive-or: drawing twice leaves a black screen, erasing removes exactly what was drawn.
TEST(ScopeChannel, ExclusiveOrDrawing)
{
    Trace t(401, 0.001, 0.1, wave(30000));
    QImage img(401, 240, QImage::Format_RGB32);
    img.fill(Qt::black);
    t.channel.Draw(img, true, false);
    EXPECT_TRUE(t.channel.IsDrawn());
    EXPECT_GT(nonBlack(img), 300);
    t.channel.Draw(img, true, false);
    EXPECT_EQ(nonBlack(img), 0);
    // Drawn again, then erased after a change of scale: the old trace goes, the new one is not drawn.
    t.channel.Draw(img, true, false);
    t.channel.SetPixelsPerVolt(10.0);
    t.channel.Erase(img);
    EXPECT_FALSE(t.channel.IsDrawn());
    EXPECT_EQ(nonBlack(img), 0);
    // Redrawing with erase-first moves the trace without leaving the old one.
    t.channel.Draw(img, true, false);
    QImage once = img.copy();
    t.channel.SetVerticalOffset(60.0);
    t.channel.Draw(img, true, true);
    QImage fresh(401, 240, QImage::Format_RGB32);
    fresh.fill(Qt::black);
    oScopeChannel& c = t.channel;
    c.ForgetDrawn();
    c.Draw(fresh, true, false);
    EXPECT_EQ(img, fresh);
    EXPECT_NE(img, once);
}

TEST(ScopeChannel, NotDrawnWithoutEnoughSamplesOrWhenHidden)
{
    QImage img(401, 240, QImage::Format_RGB32);
    img.fill(Qt::black);
    Trace empty(401, 0.001, 0.1, {});
    empty.channel.Draw(img, true, false);
    EXPECT_FALSE(empty.channel.IsDrawn());
    EXPECT_EQ(empty.channel.GetValueText(0), "");
    // 100 samples per column: 100 samples are not more than that.
    Trace few(401, 0.001, 0.1, std::vector<float>(100, 1.0f));
    few.channel.Draw(img, true, false);
    EXPECT_FALSE(few.channel.IsDrawn());
    Trace hidden(401, 0.001, 0.1, wave(1000));
    hidden.channel.Draw(img, false, false);
    EXPECT_FALSE(hidden.channel.IsDrawn());
    EXPECT_EQ(nonBlack(img), 0);
}

TEST(ScopeChannel, ValueTexts)
{
    struct Case
    {
        double v;
        const char* text;
    } cases[] = {
        {0.25, " 250.00 mV"}, {1.5, "   1.50  V"},  {-0.0005, "  -0.50 mV"},
        {0.5, "   0.50  V"},  {-2.0, "  -2.00  V"}, {0.0, "   0.00 mV"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(oScopeChannel::FormatVoltage(k.v), k.text) << k.v;
    // Column x reads sample round(start / interval + x · ms per pixel / interval).
    Trace t(401, 0.01, 0.005, {0.1f, 0.2f, 0.3f, 1.0f});
    EXPECT_EQ(t.channel.GetValueText(0), " 100.00 mV");
    EXPECT_EQ(t.channel.GetValueText(1), " 200.00 mV"); // 0.5 rounds up
    EXPECT_EQ(t.channel.GetValueText(6), "   1.00  V");
    EXPECT_EQ(t.channel.GetValueText(7), "");
    t.channel.SetStartTime(0.01);
    EXPECT_EQ(t.channel.GetValueText(0), " 200.00 mV");
}

// A trace that cannot take more samples drops them and says so once, not once per step.
TEST(ScopeChannel, FullTraceReportsOnce)
{
    std::vector<std::string> messages;
    vemo::MessageHook previous = vemo::setMessageHook(
        [&](vemo::MessageKind, const std::string& text, const std::string&) { messages.push_back(text); });
    oScopeChannel c;
    c.SetSampleLimit(3);
    int stored = 0;
    for (int i = 0; i < 10; ++i)
        stored += c.AddSample(float(i)) ? 1 : 0;
    EXPECT_EQ(stored, 3);
    EXPECT_EQ(c.GetCount(), 3u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Out of memory!\n");
    // The next run starts empty and may report again.
    c.Clear();
    for (int i = 0; i < 5; ++i)
        c.AddSample(1.0f);
    EXPECT_EQ(c.GetCount(), 3u);
    EXPECT_EQ(messages.size(), 2u);
    vemo::setMessageHook(previous);
}

namespace {

constexpr QRgb kTraceColour = 0xFF00FF;

// The picture that walking every segment from end to end, point by point, gives with the 2-pixel pen
// (the pixel left of the point on a steep segment, above it on a flat one), each pixel inverted once.
QImage walkedPicture(const std::vector<QPoint>& pts, int w, int h)
{
    std::vector<bool> mask(std::size_t(w * h), false);
    auto plot = [&](int x, int y) {
        if (x >= 0 && x < w && y >= 0 && y < h)
            mask[std::size_t(y * w + x)] = true;
    };
    for (std::size_t k = 1; k < pts.size(); ++k) {
        int x = pts[k - 1].x(), y = pts[k - 1].y();
        const int x1 = pts[k].x(), y1 = pts[k].y();
        const int dx = std::abs(x1 - x), dy = -std::abs(y1 - y);
        const int sx = x < x1 ? 1 : -1, sy = y < y1 ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            plot(x, y);
            if (-dy > dx)
                plot(x - 1, y);
            else
                plot(x, y - 1);
            if (x == x1 && y == y1)
                break;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y += sy;
            }
        }
    }
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::black);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (mask[std::size_t(y * w + x)])
                img.setPixel(x, y, kTraceColour);
    return img;
}

QImage drawnPicture(Trace& t, int h = 240)
{
    QImage img(t.channel.GetCapacity() > 0 ? int(t.channel.GetCapacity() / 2) : 1, h, QImage::Format_RGB32);
    img.fill(Qt::black);
    t.channel.Draw(img, true, false);
    return img;
}

// Samples of 0 V with a run of one value from sample first on.
std::vector<float> withRun(int count, int first, int length, float value)
{
    std::vector<float> v(std::size_t(count), 0.0f);
    for (int i = first; i < first + length; ++i)
        v[std::size_t(i)] = value;
    return v;
}

bool columnsBlack(const QImage& img, int from, int to)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = from; x <= to; ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != 0)
                return false;
    return true;
}

// The two pictures agree outside the columns from..to.
bool sameOutside(const QImage& a, const QImage& b, int from, int to)
{
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((x < from || x > to) && a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

} // namespace

// Each segment is walked only where it can touch the display, and the pixels are those of the walk
// from end to end: traces that leave the display at the top and the bottom, cross its edges, or run
// along rows just outside it draw as before.
TEST(ScopeChannel, SegmentsLeavingTheDisplayDrawAsTheWholeWalk)
{
    std::vector<float> square, edges, slow;
    for (int i = 0; i < 3000; ++i)
        square.push_back(i % 40 < 20 ? 20.0f : -20.0f);
    // 4 V is row 0, -4 V row 240 (just below), and the rows beside them.
    const float nearEdges[] = {4.0f, 4.0f + 1.0f / 30, 4.0f - 1.0f / 30, -4.0f, -4.0f + 1.0f / 30, 0.0f};
    for (int i = 0; i < 600; ++i)
        edges.push_back(nearEdges[(i / 7) % 6]);
    for (int i = 0; i < 100; ++i)
        slow.push_back(i % 3 == 0 ? 5.0f : -5.5f);
    const struct
    {
        const char* name;
        std::vector<float> samples;
        double interval, msPerPixel;
    } cases[] = {
        {"a sine of 10 V, a sample a column", [] {
             std::vector<float> v;
             for (int i = 0; i < 1000; ++i)
                 v.push_back(float(10.0 * std::sin(i * 0.05)));
             return v;
         }(), 0.001, 0.001},
        {"a square of 20 V, min-max columns", square, 0.001, 0.01},
        {"a square of 20 V, a sample a column", square, 0.001, 0.001},
        {"rows at and beside the edges", edges, 0.001, 0.001},
        {"flat runs above and below the display", slow, 0.01, 0.001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Trace t(401, c.interval, c.msPerPixel, c.samples);
        const QImage drawn = drawnPicture(t);
        EXPECT_EQ(drawn, walkedPicture(t.channel.GetPoints(), 401, 240));
        EXPECT_GT(nonBlack(drawn), 100);
    }
}

// A probed value far outside the display or infinite draws at once as a stroke to the edge, as a
// value just outside it does; a NaN leaves a gap, a column of some NaNs shows the range of the others,
// and a lone value between NaNs is a dot. Drawing again removes the trace.
TEST(ScopeChannel, HugeAndInfiniteValuesReachTheEdgeAndNaNIsAGap)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* name;
        float value, outside; // a value just outside the display that draws the same
        int edgeRow;
    } cases[] = {
        {"5e8 V", 5e8f, 1000.0f, 0},
        {"-5e8 V", -5e8f, -1000.0f, 239},
        {"+Inf", inf, 1000.0f, 0},
        {"-Inf", -inf, -1000.0f, 239},
        {"FLT_MAX", std::numeric_limits<float>::max(), 1000.0f, 0},
    };
    for (const auto& c : cases) {
        for (const bool minMax : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (minMax ? ", min-max columns" : ", a sample a column"));
            const int per = minMax ? 100 : 1;
            Trace t(401, 0.001, 0.001 * per, withRun(400 * per, 100 * per, 5 * per, c.value));
            Trace near(401, 0.001, 0.001 * per, withRun(400 * per, 100 * per, 5 * per, c.outside));
            const QImage drawn = drawnPicture(t);
            const QImage nearDrawn = drawnPicture(near);
            EXPECT_EQ(drawn, nearDrawn);
            EXPECT_EQ(nearDrawn, walkedPicture(near.channel.GetPoints(), 401, 240));
            EXPECT_FALSE(columnsBlack(drawn.copy(0, c.edgeRow, 401, 1), 98, 105)) << "the stroke reaches the edge";
            t.channel.Draw(const_cast<QImage&>(drawn), true, false);
            EXPECT_EQ(nonBlack(drawn), 0);
        }
    }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN from sample 100 to 119, but for a lone 1 V at 110.
    std::vector<float> gapped = withRun(400, 100, 20, nan);
    gapped[110] = 1.0f;
    Trace t(401, 0.001, 0.001, gapped);
    const QImage drawn = drawnPicture(t);
    for (int x = 100; x < 120; ++x)
        EXPECT_EQ(t.channel.GetPoints()[std::size_t(x)].y(), x == 110 ? t.y(1.0) : oScopeChannel::kGap) << x;
    EXPECT_TRUE(columnsBlack(drawn, 101, 109));
    EXPECT_TRUE(columnsBlack(drawn, 111, 118));
    EXPECT_NE(drawn.pixel(110, t.y(1.0)) & 0xFFFFFF, 0u) << "the lone value is a dot";
    Trace zeros(401, 0.001, 0.001, withRun(400, 100, 20, 0.0f));
    EXPECT_TRUE(sameOutside(drawn, drawnPicture(zeros), 98, 121)) << "the rest of the trace is as it was";

    // Min-max columns of 100 samples: one NaN in column 50 takes no part, column 60 is all NaN.
    std::vector<float> v = wave(40000), plain = v;
    v[5000] = nan;
    plain[5000] = plain[5001];
    for (int i = 6000; i < 6100; ++i)
        v[std::size_t(i)] = nan;
    Trace some(401, 0.001, 0.1, v), none(401, 0.001, 0.1, plain);
    some.channel.BuildPoints();
    none.channel.BuildPoints();
    auto column = [](const oScopeChannel& c, int x) {
        std::vector<int> ys;
        for (const QPoint& p : c.GetPoints())
            if (p.x() == x)
                ys.push_back(p.y());
        return ys;
    };
    EXPECT_EQ(column(some.channel, 50), column(none.channel, 50));
    EXPECT_EQ(column(some.channel, 60), std::vector<int>{oScopeChannel::kGap});
    EXPECT_EQ(column(some.channel, 61), column(none.channel, 61));
}
