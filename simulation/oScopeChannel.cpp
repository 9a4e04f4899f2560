#include "simulation/oScopeChannel.h"

#include <QImage>
#include <QPainter>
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
                double hi = -1e300, lo = 1e300;
                const std::size_t end = std::min(count, std::size_t(i) + std::size_t(n));
                for (std::size_t k = std::size_t(i); k < end; ++k) {
                    const double v = s[k];
                    hi = v > hi ? v : hi;
                    lo = v < lo ? v : lo;
                }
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

void oScopeChannel::drawPoints(QImage& display, const std::vector<QPoint>& points, COLORREF color)
{
    if (points.size() < 2 || display.isNull())
        return;
    QPainter p(&display);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setClipRect(display.rect());
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QPen(gdi::toQColor(color), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(points.data(), int(points.size()));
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
