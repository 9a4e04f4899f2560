#include "simulation/oScopeChannel.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/GrafUtil.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/StrFormat.h"

oScopeChannel::oScopeChannel(COLORREF color, int displayWidth) : myColor(color)
{
    SetWidth(displayWidth);
}

oScopeChannel::~oScopeChannel() = default;

void oScopeChannel::ReserveSamples(std::size_t samples)
{
    try {
        mySamples.reserve(std::min(mySampleLimit, mySamples.size() + samples));
    } catch (const std::bad_alloc&) {
    }
}

bool oScopeChannel::AddSample(float volts)
{
    bool stored = false;
    if (mySamples.size() < mySampleLimit) {
        try {
            if (mySamples.size() == mySamples.capacity())
                mySamples.reserve(std::min(mySampleLimit, std::max<std::size_t>(1024, mySamples.size() * 2)));
            mySamples.push_back(volts);
            stored = true;
        } catch (const std::bad_alloc&) {
        }
    }
    if (!stored) {
        // One message per run, not one per step.
        if (!myFullReported)
            vemo::showMessage(vemo::MessageKind::Error, "Out of memory!\n");
        myFullReported = true;
        return false;
    }
    myRebuild = true;
    return true;
}

void oScopeChannel::Clear()
{
    std::vector<float>().swap(mySamples);
    myFullReported = false;
    myRebuild = true;
}

void oScopeChannel::SetSampleInterval(double ms)
{
    mySampleInterval = ms;
    myRebuild = true;
}

void oScopeChannel::SetStartTime(double ms)
{
    myStartTime = ms;
    myRebuild = true;
}

void oScopeChannel::SetMillisecondsPerPixel(double ms)
{
    myMsPerPixel = ms;
    myRebuild = true;
}

void oScopeChannel::SetPixelsPerVolt(double ppv)
{
    myPixelsPerVolt = ppv;
    myRebuild = true;
}

void oScopeChannel::SetVerticalOffset(double y)
{
    myVerticalOffset = y;
    myRebuild = true;
}

void oScopeChannel::SetWidth(int width)
{
    myCapacity = std::size_t(std::max(1, width)) * 2;
    myPoints.clear();
    myPoints.reserve(myCapacity);
    myRebuild = true;
}

namespace {

// The largest and smallest sample of [first, last), four running pairs at a time; -1e300 and 1e300
// for none.
void columnRange(const float* first, const float* last, double& hi, double& lo)
{
    if (first >= last) {
        hi = -1e300;
        lo = 1e300;
        return;
    }
    float h0 = *first, h1 = h0, h2 = h0, h3 = h0;
    float l0 = h0, l1 = h0, l2 = h0, l3 = h0;
    const float* p = first;
    for (; last - p >= 4; p += 4) {
        h0 = std::max(h0, p[0]);
        h1 = std::max(h1, p[1]);
        h2 = std::max(h2, p[2]);
        h3 = std::max(h3, p[3]);
        l0 = std::min(l0, p[0]);
        l1 = std::min(l1, p[1]);
        l2 = std::min(l2, p[2]);
        l3 = std::min(l3, p[3]);
    }
    for (; p < last; ++p) {
        h0 = std::max(h0, *p);
        l0 = std::min(l0, *p);
    }
    hi = std::max(std::max(h0, h1), std::max(h2, h3));
    lo = std::min(std::min(l0, l1), std::min(l2, l3));
}

} // namespace

void oScopeChannel::BuildPoints()
{
    myPoints.clear();
    const std::size_t count = mySamples.size();
    if (mySampleInterval > 0.0 && count > 0) {
        const int width = RoundToInt(double(myCapacity) * 0.5);
        const double first = myStartTime / mySampleInterval;
        const double step = myMsPerPixel / mySampleInterval;
        const int n = std::max(1, RoundToInt(step));
        const bool minMax = step > 2.0;
        const float* s = mySamples.data();
        for (int x = 0; x < width; ++x) {
            const long long i = RoundToInt(first + step * x);
            if (i < 0 || std::size_t(i) >= count || myPoints.size() >= myCapacity - 1)
                break;
            if (minMax) {
                const std::size_t end = std::min(count, std::size_t(i) + std::size_t(n));
                double hi, lo;
                columnRange(s + i, s + end, hi, lo);
                if (std::size_t(i) + std::size_t(n) > count) {
                    // indices past the last sample read the last one
                    const double v = s[count - 1];
                    hi = std::max(hi, v);
                    lo = std::min(lo, v);
                }
                myPoints.emplace_back(x, RoundToInt(myVerticalOffset - hi * myPixelsPerVolt));
                if (hi != lo)
                    myPoints.emplace_back(x, RoundToInt(myVerticalOffset - lo * myPixelsPerVolt));
            } else {
                myPoints.emplace_back(x, RoundToInt(myVerticalOffset - double(s[i]) * myPixelsPerVolt));
            }
        }
    }
    myRebuild = false;
}

// The polyline with a 2-pixel pen in exclusive-or mode: the pixels are gathered in a mask first, so
// each is inverted once however often the strokes cross it, and drawing again removes the trace.
void oScopeChannel::drawPoints(QImage& display, const std::vector<QPoint>& points, COLORREF color)
{
    if (points.size() < 2 || display.isNull() || display.depth() != 32)
        return;
    const int w = display.width(), h = display.height();
    thread_local std::vector<unsigned char> mask;
    mask.assign(std::size_t(w) * std::size_t(h), 0);
    int top = h, bottom = -1;
    auto plot = [&](int x, int y) {
        if (x < 0 || x >= w || y < 0 || y >= h)
            return;
        mask[std::size_t(y) * std::size_t(w) + std::size_t(x)] = 1;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    };
    for (std::size_t k = 1; k < points.size(); ++k) {
        int x0 = points[k - 1].x(), y0 = points[k - 1].y();
        const int x1 = points[k].x(), y1 = points[k].y();
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        const bool steep = -dy > dx;
        int err = dx + dy;
        for (;;) {
            plot(x0, y0);
            if (steep)
                plot(x0 - 1, y0);
            else
                plot(x0, y0 - 1);
            if (x0 == x1 && y0 == y1)
                break;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
    const QRgb c = gdi::toQColor(color).rgb() & 0xFFFFFF;
    for (int y = top; y <= bottom; ++y) {
        auto* line = reinterpret_cast<QRgb*>(display.scanLine(y));
        const unsigned char* m = mask.data() + std::size_t(y) * std::size_t(w);
        for (int x = 0; x < w; ++x)
            if (m[x])
                line[x] ^= c;
    }
}

void oScopeChannel::Draw(QImage& display, bool visible, bool eraseFirst)
{
    if (!visible || mySampleInterval <= 0.0)
        return;
    if (mySamples.size() <= std::size_t(std::max(0, RoundToInt(myMsPerPixel / mySampleInterval))))
        return;
    if (eraseFirst)
        Erase(display);
    BuildPoints();
    drawPoints(display, myPoints, myColor);
    myDrawnPoints = myPoints;
    myDrawn = true;
}

void oScopeChannel::Erase(QImage& display)
{
    if (!myDrawn)
        return;
    drawPoints(display, myDrawnPoints, myColor);
    myDrawnPoints.clear();
    myDrawn = false;
}

std::string oScopeChannel::GetValueText(int x) const
{
    if (mySampleInterval <= 0.0)
        return std::string();
    const long long i = RoundToInt(myStartTime / mySampleInterval + (myMsPerPixel / mySampleInterval) * x);
    if (i < 0 || std::size_t(i) >= mySamples.size())
        return std::string();
    return FormatVoltage(mySamples[std::size_t(i)]);
}

std::string oScopeChannel::FormatVoltage(double v)
{
    if (std::fabs(v) < 0.5)
        return vemo::strFormat("%7.2f mV", v * 1000.0);
    return vemo::strFormat("%7.2f  V", v);
}
