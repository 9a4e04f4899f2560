/*
 * Works out the voltage a generator gives at a simulation time, and describes and checks its
 * settings. GetValue picks the waveform by type, gets its value from periodicValue, pulseValue or
 * the samples, and keeps it for that time, so both sides of a differential pair are split from one
 * evaluation. Times are expected to rise through a run; a time before the last one starts over.
 */
#include "simulation/instruments/sigGen.h"

#include "foundation/SheetHost.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/NameNumber.h"
#include "foundation/core/StrFormat.h"

#include <cmath>
#include <cstdint>

namespace {

std::string number(double v)
{
    return FormatWithUnitPrefix(v, 5, 1);
}

// The file name part of a path (either separator).
std::string fileTitleOf(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// std::fmod(x, y), exactly, without its loop for 0 <= x below 2^52 periods of a finite y > 0: the
// rounded quotient's truncation is the true one or one more, and the remainder x - n * y, worked out in
// one rounding, is then exact (one more, it lies within a period below zero: adding y gives it exactly).
double remainderOf(double x, double y)
{
    // Written as a negation so that NaN, which fails these comparisons, goes to std::fmod too. The
    // bound keeps the quotient within int64_t. For x = 0.7 and y = 0.25, n is 2 and the result
    // 0.2.
    if (!(x >= 0.0 && y > 0.0 && y < HUGE_VAL && x < y * 4503599627370496.0))
        return std::fmod(x, y);
    const double n = static_cast<double>(static_cast<int64_t>(x / y));
    const double r = std::fma(-n, y, x);
    return r < 0.0 ? r + y : r;
}

} // namespace

sigGen::sigGen(int owner) : ownerId(owner) {}

sigGen::~sigGen() = default;

void sigGen::SetDifferential(bool on)
{
    // The offset moves by a fixed 2 V only on a real change of mode, so repeated calls don't add
    // up: 0 V differential becomes 2 V single-ended, and 0 V again on the way back.
    if (on != myDifferential)
        dcOffset += on ? -2.0 : 2.0;
    myDifferential = on;
    myOutputIndex = on ? 0 : 1;
}

void sigGen::SetDataFilePath(const std::string& path)
{
    myDataFile = path;
    myDataFileTitle = fileTitleOf(path);
}

void sigGen::ClearDataFilePath()
{
    myDataFile.clear();
    myDataFileTitle.clear();
}

void sigGen::DeleteSamples()
{
    mySamples.clear();
    mySamples.shrink_to_fit();
    // The cursor indexes mySamples, so it must not outlive them.
    myReadPosition = 0;
}

bool sigGen::SetDataFile(const std::string& path, int fallbackType)
{
    SetDataFilePath(path);
    if (myType != kDataFile)
        return true;
    DeleteSamples();
    if (LoadDataFile(path)) {
        RestartPlayback();
        return true;
    }
    DeleteSamples();
    // With a fallback no message is given here: the type changes, false is returned and
    // dataFileMissing isn't set. Without one, GetValue finds no samples and works from the DC
    // offset alone.
    if (fallbackType != 0) {
        myType = fallbackType;
        return false;
    }
    dataFileMissing = true;
    if (!vemo::sheetHost().PostSignalGeneratorLoadError(ownerId))
        vemo::showMessage(vemo::MessageKind::Warning,
                          vemo::strFormat("Signal data file not found...\n  %s\n\nSelect valid data file or "
                                          "change signal generator type (sine, triangle, sawtooth, etc)",
                                          path.c_str()),
                          "Signal Generator Load Error");
    return false;
}

double sigGen::periodicValue(double t) const
{
    // Without a period there is no swing: the output stays at the DC offset.
    if (!(frequency > 0.0) || !std::isfinite(frequency))
        return dcOffset;
    // The stored phase starts as NaN, which equals nothing, so the first call fills the cache.
    if (!(phase == myFractionOf)) {
        double q = std::fmod(phase, 360.0) * 0.002777777777777778;
        // fmod keeps the sign: -90 degrees gives -0.25, which becomes 0.75 of a period.
        if (q < 0)
            q += 1.0;
        myFraction = q;
        myFractionOf = phase;
    }
    if (!(frequency == myPeriodOf)) {
        myPeriod = 1.0 / frequency;
        myPeriodOf = frequency;
    }
    const double q = myFraction;
    const double T = myPeriod;
    // The time into the current period, moved on by the phase. At 20 kHz a period is 50 us; 90
    // degrees adds 12.5 us, so a sine is at its peak at t = 0.
    const double d = remainderOf(t + q * T, T);
    const double A = amplitude, DC = dcOffset;
    switch (myType) {
    case kSine:
        return A * std::sin(d * frequency * 6.28318530718) + DC;
    case kSquare:
        return d <= T * dutyCycle * 0.01 ? DC + A : DC - A;
    case kSawtooth:
        return (1.0 - 2.0 * d * frequency) * A + DC;
    case kTriangle: {
        // The slope, 4 * A per period. With A = 1 and no offset the three pieces meet at 1 for T /
        // 4 and at -1 for 3 * T / 4.
        const double g = 4.0 * frequency * A;
        if (d < 0.25 * T)
            return DC + g * d;
        if (d < 0.75 * T)
            return DC + 2.0 * A - g * d;
        return DC - 4.0 * A + g * d;
    }
    default:
        return 0.0;
    }
}

double sigGen::pulseValue(double t)
{
    if (t < myPulsePrevious)
        myPulsePrevious = t;
    const double d = pulsePeriod > 0.0 ? std::fmod(t, pulsePeriod) : t;
    const double end = pulseDelay + pulseWidth;
    // The second case catches a step that jumps over the whole pulse. With delay 1, width 1 and
    // period 10, going from 0 to 3 still gives one high value at 3; the next call at 4 is low,
    // because the previous time is then 3.
    const bool high = (pulseDelay <= d && d <= end) || (d > end && myPulsePrevious <= pulseDelay);
    myPulsePrevious = d;
    return high ? dcOffset + amplitude : dcOffset;
}

double sigGen::GetValue(double t, bool positiveSide)
{
    // A step back in time means a new run; -0.1 lies before its start, so t = 0 is worked out
    // anew.
    if (t < myLastTime) {
        myLastTime = -0.1;
        myLastValue = 0.0;
    }
    // Asking for the second side at the same time must not run pulseValue again: it would already
    // have moved on and lose a skipped pulse.
    if (t != myLastTime) {
        myLastTime = t;
        switch (myType) {
        case kDataFile: {
            double v = HasSamples() ? GetDataFileValue(t) : 0.0;
            if (myWaveData)
                v *= amplitude;
            myLastValue = v + dcOffset;
            break;
        }
        case kPulse:
            myLastValue = pulseValue(t);
            break;
        case kSawtooth:
        case kSine:
        case kSquare:
        case kTriangle:
            myLastValue = periodicValue(t);
            break;
        default:
            myLastValue = 0.0;
            break;
        }
    }
    const double v = myLastValue;
    if (!myDifferential)
        return v;
    // The sides differ by v: with 2 V common mode and v = 1 they stand at 2.5 V and 1.5 V.
    return positiveSide ? commonModeOffset + v / 2.0 : commonModeOffset - v / 2.0;
}

unsigned sigGen::BitmapIdFor(int type, bool differential)
{
    if (!IsValidType(type))
        return 0;
    return unsigned(4094 + type + (differential ? 6 : 0));
}

std::string sigGen::GetSummaryText() const
{
    const std::string output = myDifferential ? "\n  Output: Differential" : "\n  Output: Single Ended";
    const std::string offset = myDifferential ? "\n  Differential Offset: " + number(dcOffset) + "V"
                                              : "\n  DC Offset: " + number(dcOffset) + "V";
    const std::string common =
        myDifferential ? "\n  Common Mode Offset: " + number(commonModeOffset) + "V" : std::string();
    const std::string amp = "\n  Peak Amplitude: " + number(amplitude) + "V";
    const std::string freq = "\n  Frequency: " + number(frequency) + "Hz";
    const std::string ph = "\n  Phase: " + number(phase) + "Degrees";
    const std::string file = vemo::strFormat("\n  Filename: %s", myDataFileTitle.c_str());
    switch (myType) {
    case kDataFile:
        return myWaveData ? output + amp + file + offset + common : output + file + offset + common;
    case kPulse:
        return output + amp + "\n  Delay: " + number(pulseDelay) + "s" + "\n  Width: " + number(pulseWidth) +
               "s" + "\n  Period: " + number(pulsePeriod) + "s" + offset + common;
    case kSawtooth:
    case kSine:
    case kTriangle:
        return output + amp + freq + ph + offset + common;
    case kSquare:
        return output + amp + freq + ph + "\n  Duty Cycle: " + number(dutyCycle) + "Percent" + offset +
               common;
    default:
        return std::string();
    }
}

std::string sigGen::CheckFrequency(double v)
{
    return v > 0.0 ? std::string() : vemo::strFormat("Enter a value greater than %f.", 0.0);
}

std::string sigGen::CheckDutyCycle(double v)
{
    return v >= 0.0 && v <= 100.0 ? std::string() : "Please enter a number between 0 and 100.";
}

std::string sigGen::CheckNonNegative(double v)
{
    return v >= 0.0 ? std::string() : vemo::strFormat("Enter a value greater than or equal to %f.", 0.0);
}

std::string sigGen::CheckPulseTiming(PulseField field) const
{
    // A pulse may end exactly with the period. With period 10, delay 4 and width 7 the sum is 11,
    // and the delay message names 3 as the limit.
    if (pulseMessageShowing || !(pulsePeriod > 0.0) || !(pulseDelay + pulseWidth > pulsePeriod))
        return std::string();
    switch (field) {
    case kPulseDelay:
        return vemo::strFormat("Pulse delay must be less than or equal to period - width (%ss).",
                               number(pulsePeriod - pulseWidth).c_str());
    case kPulseWidth:
        return vemo::strFormat("Pulse width must be less than or equal to period - delay (%ss).",
                               number(pulsePeriod - pulseDelay).c_str());
    case kPulsePeriod:
        return vemo::strFormat("Pulse period must be greater than or equal to delay + width (%ss).",
                               number(pulseDelay + pulseWidth).c_str());
    }
    return std::string();
}
