#pragma once
// The waveform source behind one signal-generator probe: its settings, the voltage at a simulation
// time (single-ended or a differential pair around a common-mode voltage), the samples of a signal
// data file and their playback, and the settings summary. The settings dialog edits it (ui/).
#include "foundation/core/DPoint.h"

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

class QWidget;

class sigGen
{
public:
    enum Type { kNone = 0, kDataFile = 1, kPulse = 2, kSawtooth = 3, kSine = 4, kSquare = 5, kTriangle = 6 };
    // Window message to the view: a restored data file could not be loaded.
    static constexpr unsigned kMsgDataFileNotLoaded = 0x407;
    // Most samples a data file gives; the rest of a longer file is left out (reported once).
    static constexpr std::size_t kMaxSamples = 8u * 1024u * 1024u;

    // ownerId: the object id of the probe that owns the generator (carried by kMsgDataFileNotLoaded).
    explicit sigGen(int ownerId = 0);
    ~sigGen();
    sigGen(const sigGen&) = delete;
    sigGen& operator=(const sigGen&) = delete;

    static bool IsValidType(int type) { return type >= kDataFile && type <= kTriangle; }

    double GetValue(double t, bool positiveSide);
    void SetDifferential(bool on);
    bool IsDifferential() const { return myDifferential; }
    int GetOutputRadioIndex() const { return myOutputIndex; }

    int GetType() const { return myType; }
    void SetType(int type) { myType = type; }

    // Restores a data-file generator: loads the path when the type is the data file. On failure a
    // nonzero fallback type replaces the type; otherwise the file is marked missing and the view is told.
    bool SetDataFile(const std::string& path, int fallbackType);
    std::string GetDataFileName() const { return myDataFile; }
    std::string GetDataFileTitle() const { return myDataFileTitle; }
    void SetDataFilePath(const std::string& path);
    void ClearDataFilePath();

    std::string GetSummaryText() const;
    // Picture resource of a type and output mode (0 for none).
    static unsigned BitmapIdFor(int type, bool differential);
    unsigned GetBitmapId() const { return BitmapIdFor(myType, myDifferential); }

    // Signal data files.
    bool LoadDataFile(const std::string& path);
    bool LoadTextDataFile(const std::string& path);
    bool LoadWaveDataFile(const std::string& path);
    double GetDataFileValue(double t);
    bool HasSamples() const { return !mySamples.empty(); }
    const std::vector<DPoint>& GetSamples() const { return mySamples; }
    void DeleteSamples();
    // Playback starts again at the first sample.
    void RestartPlayback() { myReadPosition = 0; }
    bool IsWaveData() const { return myWaveData; }

    // Field checks of the settings; an empty answer passes, otherwise the message to show.
    static std::string CheckFrequency(double v);
    static std::string CheckDutyCycle(double v);
    static std::string CheckNonNegative(double v);
    // The pulse timing of the field being stored (kPulseDelay, kPulseWidth, kPulsePeriod).
    enum PulseField { kPulseDelay, kPulseWidth, kPulsePeriod };
    std::string CheckPulseTiming(PulseField field) const;

    // Runs the settings dialog modally over the parent; returns the dialog's result.
    int DoModal(QWidget* parent);

    // Settings (volts, hertz, degrees, percent, seconds).
    double amplitude = 1.0;
    double dcOffset = 0.0;
    double commonModeOffset = 2.0;
    double frequency = 20000.0;
    double phase = 0.0;
    double dutyCycle = 50.0;
    double pulseDelay = 0.0;
    double pulseWidth = 0.0;
    double pulsePeriod = 0.0;

    bool dataFileMissing = false;
    bool differentialAllowed = true;
    bool pulseMessageShowing = false;
    int ownerId = 0;

private:
    double periodicValue(double t) const;
    double pulseValue(double t);
    // Appends a sample unless the cap is reached; false once it is.
    bool appendSample(double t, double v, const std::string& path);

    int myType = kSine;
    bool myDifferential = true;
    int myOutputIndex = 0;
    std::string myDataFile;
    std::string myDataFileTitle;
    bool myWaveData = false;
    bool myCapReported = false;

    double myLastTime = -0.1;
    double myLastValue = 0.0;
    double myPulsePrevious = 0.0;
    // The phase as a fraction of the period and the period, with the phase and frequency they were
    // worked out for (a run asks for them at every step).
    mutable double myFractionOf = std::numeric_limits<double>::quiet_NaN();
    mutable double myFraction = 0.0;
    mutable double myPeriodOf = std::numeric_limits<double>::quiet_NaN();
    mutable double myPeriod = 0.0;

    std::vector<DPoint> mySamples;
    // Playback cursor: the segment (ta, va)-(tb, vb), the last sample's time and the index of the next
    // sample to read; 0 before playback starts.
    std::size_t myReadPosition = 0;
    double myTa = 0, myVa = 0, myTb = 0, myVb = 0, myTmax = 0;
};
