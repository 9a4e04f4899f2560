#pragma once
// One trace of the oscilloscope: the voltages recorded for a channel at a fixed sample interval, and the
// screen points of the part of the run now visible. It draws into the oscilloscope's display image in
// exclusive-or mode, so drawing the same points again removes the trace.
#include <QPoint>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "foundation/GrafUtilTypes.h"

class QImage;

class oScopeChannel
{
public:
    // The most samples a trace keeps (256 MiB of floats); a longer run is cut there.
    static constexpr std::size_t kMaxSamples = std::size_t(1) << 26;

    explicit oScopeChannel(COLORREF color = 0xFFFFFF, int displayWidth = 401);
    ~oScopeChannel();
    oScopeChannel(const oScopeChannel&) = delete;
    oScopeChannel& operator=(const oScopeChannel&) = delete;

    // Appends a sample. A sample that cannot be stored is dropped and FALSE; the first of a run shows
    // "Out of memory!\n".
    bool AddSample(float volts);
    // Room for samples more (at most the limit), so that a run of known length does not grow the trace
    // on the way; without the memory the trace grows as it fills.
    void ReserveSamples(std::size_t samples);
    void Clear();
    // The most samples kept (kMaxSamples unless set).
    void SetSampleLimit(std::size_t limit) { mySampleLimit = limit; }

    void SetSampleInterval(double ms);
    void SetStartTime(double ms);
    void SetMillisecondsPerPixel(double ms);
    void SetPixelsPerVolt(double ppv);
    void SetVerticalOffset(double y);
    void SetColor(COLORREF color) { myColor = color; }
    // The point capacity becomes twice the width.
    void SetWidth(int width);

    COLORREF GetColor() const { return myColor; }
    double GetSampleInterval() const { return mySampleInterval; }
    double GetStartTime() const { return myStartTime; }
    double GetMillisecondsPerPixel() const { return myMsPerPixel; }
    double GetPixelsPerVolt() const { return myPixelsPerVolt; }
    double GetVerticalOffset() const { return myVerticalOffset; }
    std::size_t GetCapacity() const { return myCapacity; }
    unsigned GetCount() const { return unsigned(mySamples.size()); }
    // count · interval, milliseconds
    double GetDuration() const { return double(mySamples.size()) * mySampleInterval; }
    const std::vector<float>& GetSamples() const { return mySamples; }
    bool IsDrawn() const { return myDrawn; }
    bool NeedsRebuild() const { return myRebuild; }

    // The y of a point that stands for no value (a NaN, a column of NaNs): the trace has a gap there.
    static constexpr int kGap = std::numeric_limits<int>::min();

    // Builds the polyline of the visible part; min-max strokes where a column holds more than two samples.
    void BuildPoints();
    const std::vector<QPoint>& GetPoints() const { return myPoints; }

    // Draws the trace into the display (nothing when it is not visible or holds too few samples).
    void Draw(QImage& display, bool visible, bool eraseFirst);
    // Removes a trace that is on the screen.
    void Erase(QImage& display);
    // The display was cleared under the trace: nothing of it is on the screen any more.
    void ForgetDrawn()
    {
        myDrawn = false;
        myDrawnPoints.clear();
    }

    // The voltage text of the sample at a pixel column, empty past the last sample.
    std::string GetValueText(int x) const;
    static std::string FormatVoltage(double v);

private:
    static void drawPoints(QImage& display, const std::vector<QPoint>& points, COLORREF color);
    // The screen y of a voltage, saturated far outside the display; kGap for a NaN.
    int screenY(double volts) const;

    COLORREF myColor;
    std::vector<float> mySamples;
    std::size_t mySampleLimit = kMaxSamples;
    double mySampleInterval = 0.0005;
    double myMsPerPixel = 0.0005;
    double myStartTime = 0.0;
    double myVerticalOffset = 150.5;
    double myPixelsPerVolt = 37.0;
    std::size_t myCapacity = 802;
    std::vector<QPoint> myPoints;
    std::vector<QPoint> myDrawnPoints; // what an exclusive-or erase must draw again
    bool myDrawn = false;
    bool myRebuild = true;
    bool myFullReported = false;
};
