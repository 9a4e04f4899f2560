#include "simulation/oScopeChannel.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <limits>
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
// for none. A NaN takes no part: a column of NaNs only gives hi < lo.
void columnRange(const float* first, const float* last, double& hi, double& lo)
{
    if (first >= last) {
        hi = -1e300;
        lo = 1e300;
        return;
    }
    // std::max(a, b) keeps a when b is a NaN, and a never is one.
    constexpr float none = std::numeric_limits<float>::infinity();
    float h0 = -none, h1 = h0, h2 = h0, h3 = h0;
    float l0 = none, l1 = l0, l2 = l0, l3 = l0;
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

int oScopeChannel::screenY(double volts) const
{
    const double y = myVerticalOffset - volts * myPixelsPerVolt;
    if (std::isnan(y))
        return kGap;
    // Far outside any display; an infinity lies there too.
    return RoundToDevice(y);
}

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
                if (hi < lo) {
                    myPoints.emplace_back(x, kGap);
                    continue;
                }
                myPoints.emplace_back(x, screenY(hi));
                if (hi != lo)
                    myPoints.emplace_back(x, screenY(lo));
            } else {
                myPoints.emplace_back(x, screenY(double(s[i])));
            }
        }
    }
    myRebuild = false;
}

namespace {

// The pixels that a step-by-step walk of the segment sets with a 2-pixel pen (at each step the point,
// and the pixel left of it on a steep segment or above it on a flat one), for the steps whose pixels
// can lie on a display of w × h only: each row of a steep segment, each column of a flat one, has its
// one point, worked out in closed form. A segment far outside the display costs nothing.
template <class Plot> void walkSegment(long long x0, long long y0, long long x1, long long y1, int w, int h, Plot plot)
{
    using Wide = __int128;
    const long long dx = x1 > x0 ? x1 - x0 : x0 - x1, dy = y1 > y0 ? y1 - y0 : y0 - y1;
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // The steps 0..major whose major coordinate start + s·k lies in [0, size - 1].
    auto onDisplay = [](long long start, int s, long long major, int size, long long& first, long long& last) {
        first = s > 0 ? std::max(0LL, -start) : std::max(0LL, start - (size - 1));
        last = s > 0 ? std::min(major, size - 1 - start) : std::min(major, start);
    };
    long long first = 0, last = -1;
    if (dy > dx) {
        // One row a step; the column steps where the walk's error term says.
        onDisplay(y0, sy, dy, h, first, last);
        for (long long m = first; m <= last; ++m) {
            const long long x = x0 + sx * (long long)((Wide(2) * dx * m + dy) / (Wide(2) * dy));
            const long long y = y0 + sy * m;
            plot(x, y);
            plot(x - 1, y);
        }
    } else {
        onDisplay(x0, sx, dx, w, first, last);
        for (long long n = first; n <= last; ++n) {
            const long long x = x0 + sx * n;
            const long long y = dx == 0 ? y0 : y0 + sy * (long long)((Wide(2) * dy * n + dx) / (Wide(2) * dx));
            plot(x, y);
            plot(x, y - 1);
        }
    }
}

} // namespace

// The polyline with a 2-pixel pen in exclusive-or mode: the pixels are gathered in a mask first, so
// each is inverted once however often the strokes cross it, and drawing again removes the trace. A gap
// point breaks the line; a point with gaps on both sides is drawn as a dot.
void oScopeChannel::drawPoints(QImage& display, const std::vector<QPoint>& points, COLORREF color)
{
    if (points.size() < 2 || display.isNull() || display.depth() != 32)
        return;
    const int w = display.width(), h = display.height();
    thread_local std::vector<unsigned char> mask;
    mask.assign(std::size_t(w) * std::size_t(h), 0);
    int top = h, bottom = -1;
    auto plot = [&](long long x, long long y) {
        if (x < 0 || x >= w || y < 0 || y >= h)
            return;
        mask[std::size_t(y) * std::size_t(w) + std::size_t(x)] = 1;
        top = std::min(top, int(y));
        bottom = std::max(bottom, int(y));
    };
    const auto gap = [&points](std::size_t k) { return k >= points.size() || points[k].y() == kGap; };
    for (std::size_t k = 0; k < points.size(); ++k) {
        if (gap(k))
            continue;
        const QPoint& p = points[k];
        if (!gap(k + 1))
            walkSegment(p.x(), p.y(), points[k + 1].x(), points[k + 1].y(), w, h, plot);
        else if (k == 0 || gap(k - 1))
            walkSegment(p.x(), p.y(), p.x(), p.y(), w, h, plot);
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
