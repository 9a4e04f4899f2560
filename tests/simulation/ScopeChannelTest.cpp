// The oscilloscope trace: min-max points, exclusive-or drawing, readout texts and the sample cap.
#include <QImage>
#include <cmath>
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
