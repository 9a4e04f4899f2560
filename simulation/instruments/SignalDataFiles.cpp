// Signal data files of a generator: text or comma-separated time/value lines and PCM wave files, and
// the playback of their samples by linear interpolation.
#include "simulation/instruments/WaveFileReader.h"
#include "simulation/instruments/sigGen.h"

#include "foundation/core/MessageHook.h"
#include "foundation/core/StrFormat.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <new>
#include <vector>

namespace {

const char* const kTextErrorCaption = "Signal Data File Error";
const char* const kWaveCaption = ".WAV File Warning";
const char* const kNoValidData = "\nNo Valid Data Points!\n\nInvalid Data File!\n\n";
// The 26th rejected line gives the file up; up to 25 are tolerated.
constexpr int kMaxRejectedLines = 25;

// The text behind the last "." of the file name, upper case; three blanks without one.
std::string extensionOf(const std::string& path)
{
    // A dot in front of the last slash belongs to a directory: "runs.v2/data" has no extension,
    // "runs.v2/data.wav" gives "WAV".
    const auto slash = path.find_last_of("/\\");
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "   ";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

// The first two pieces of the line split at blanks, commas and tabs, each read as a number; false
// when either is missing, does not begin with a number or is not finite.
bool readTimeAndValue(const std::string& line, double& time, double& value)
{
    // Works through "0.5, 3.2" as the pieces "0.5" and "3.2"; further pieces on the line are
    // ignored. The outputs are written only after both numbers are good, so a refused line leaves
    // them untouched.
    double v[2];
    int n = 0;
    std::size_t i = 0;
    while (n < 2) {
        i = line.find_first_not_of(" ,\t", i);
        if (i == std::string::npos)
            return false;
        std::size_t end = line.find_first_of(" ,\t", i);
        const std::string piece = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
        // sscanf also accepts "nan" and "inf", which is why the finite test follows it.
        if (std::sscanf(piece.c_str(), "%lf", &v[n]) != 1 || !std::isfinite(v[n]))
            return false;
        ++n;
        if (end == std::string::npos)
            break;
        i = end;
    }
    if (n < 2)
        return false;
    time = v[0];
    value = v[1];
    return true;
}

// Lines that begin with anything but a digit, a blank or a tab, such as headings and empty lines,
// are passed over without counting as rejected. A line of blanks alone is examined and then
// rejected.
bool examinedLine(const std::string& line)
{
    if (line.empty())
        return false;
    const unsigned char c = static_cast<unsigned char>(line[0]);
    return (c >= '0' && c <= '9') || c == ' ' || c == '\t';
}

} // namespace

// False tells the loader to stop reading; the samples stored so far stay in use. myCapReported
// limits the warning to one per load.
bool sigGen::appendSample(double t, double v, const std::string& path)
{
    if (mySamples.size() >= kMaxSamples) {
        if (!myCapReported) {
            myCapReported = true;
            vemo::showMessage(
                vemo::MessageKind::Warning,
                vemo::strFormat("Data File: %s\n\nThe file holds more than %zu samples; only the "
                                "first %zu are used.",
                                path.c_str(), kMaxSamples, kMaxSamples),
                myWaveData ? kWaveCaption : kTextErrorCaption);
        }
        return false;
    }
    try {
        // A failed growth of the vector throws before it changes the contents, so the samples
        // already held remain valid.
        mySamples.emplace_back(t, v);
    } catch (const std::bad_alloc&) {
        if (!myCapReported) {
            myCapReported = true;
            vemo::showMessage(vemo::MessageKind::Warning,
                              vemo::strFormat("Data File: %s\n\nNot enough memory for all samples; only the "
                                              "first %zu are used.",
                                              path.c_str(), mySamples.size()),
                              myWaveData ? kWaveCaption : kTextErrorCaption);
        }
        return false;
    }
    return true;
}

bool sigGen::LoadDataFile(const std::string& path)
{
    const bool wave = extensionOf(path) == "WAV";
    // Set before loading starts, because appendSample picks its message caption by it.
    myWaveData = wave;
    myCapReported = false;
    return wave ? LoadWaveDataFile(path) : LoadTextDataFile(path);
}

// Appends the accepted lines behind the samples already held and succeeds when at least one was
// added, even if some lines were rejected or the sample limit cut the file short.
bool sigGen::LoadTextDataFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // Just below zero, so that a first sample at time 0 passes the strict comparison. After that
    // each time must exceed the last accepted one: of the times 0, 1, 1, 2 the second 1 is
    // rejected. GetDataFileValue relies on this, as equal times would give a segment without
    // width.
    double previous = -0.00001;
    int rejected = 0;
    int firstRejectedLine = 0, stopLine = 0;
    std::size_t before = mySamples.size();
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        // The stream is binary, so the carriage return of a CR LF line end has to be removed by
        // hand.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!examinedLine(line))
            continue;
        double t = 0, v = 0;
        if (readTimeAndValue(line, t, v) && t > previous) {
            if (!appendSample(t, v, path))
                break;
            previous = t;
            continue;
        }
        if (!firstRejectedLine)
            firstRejectedLine = lineNumber;
        if (rejected >= kMaxRejectedLines) {
            // Drops what this load has added, so a file with too many bad lines ends in the error
            // message below and not as a partial signal.
            mySamples.resize(before);
            stopLine = lineNumber;
            break;
        }
        ++rejected;
    }
    if (mySamples.size() > before)
        return true;
    std::string text = vemo::strFormat("Data File: %s\n", path.c_str()) + kNoValidData;
    if (stopLine)
        text += vemo::strFormat("Line %d: more than %d lines rejected (the first at line %d).\n", stopLine,
                                kMaxRejectedLines, firstRejectedLine);
    else if (firstRejectedLine)
        text += vemo::strFormat("Line %d: the first rejected line.\n", firstRejectedLine);
    vemo::showMessage(vemo::MessageKind::Error, text, kTextErrorCaption);
    return false;
}

// Takes the first channel of a PCM file of 8 or 16 bits and spaces its samples evenly from time 0.
// An early return leaves closing the file to the reader's destructor. The extensible wave form is
// refused as well, since the reader reports a tag other than 1 for it.
bool sigGen::LoadWaveDataFile(const std::string& path)
{
    WaveFileReader reader;
    if (!reader.Open(path))
        return false;
    if (reader.GetFormatTag() != 1) {
        vemo::showMessage(vemo::MessageKind::Warning,
                          ".WAV file is not PCM encoded.\nSupport is provided for PCM format only.",
                          kWaveCaption);
        return false;
    }
    const int bits = reader.GetBitsPerSample();
    if (bits != 8 && bits != 16) {
        vemo::showMessage(vemo::MessageKind::Warning, ".WAV file must have either 8 or 16 bits per sample.",
                          kWaveCaption);
        return false;
    }
    const int channels = reader.GetChannels();
    // Open refuses a file whose sample rate or channel count is not positive, so neither this
    // division nor the buffer size below can meet a zero.
    const double step = 1.0 / reader.GetSamplesPerSecond();
    const std::size_t before = mySamples.size();
    constexpr long kChunk = 4096;
    // Read counts in frames, so the buffer needs room for one value per channel in each of the
    // 4096 frames.
    std::vector<short> buffer(std::size_t(kChunk) * std::size_t(channels));
    double t = 0.0;
    bool full = false;
    while (!full) {
        const long n = reader.Read(buffer.data(), kChunk);
        if (n <= 0)
            break;
        for (long k = 0; k < n; ++k) {
            const short s = buffer[std::size_t(k) * std::size_t(channels)];
            double v;
            if (bits == 8) {
                // libsndfile hands an unsigned byte c over as (c - 128) * 256.
                const int c = (s >> 8) + 128;
                v = (2 * c - 255) * 0.00392156862745098;
            } else {
                // Dividing the odd number 2s + 1 by 65535 makes the range symmetric: -32768 gives
                // -1 and 32767 gives 1. The 8-bit branch does the same with 255, taking c = 0 to
                // -1 and c = 255 to 1.
                v = (2.0 * s + 1.0) * 1.5259021896696422e-05;
            }
            if (!appendSample(t, v, path)) {
                // Ends the outer loop too; the samples read up to here are kept.
                full = true;
                break;
            }
            t += step;
        }
    }
    reader.Close();
    if (mySamples.size() > before)
        return true;
    // A data chunk without a frame gives nothing to play.
    vemo::showMessage(vemo::MessageKind::Warning,
                      vemo::strFormat("Data File: %s\n", path.c_str()) + kNoValidData, kWaveCaption);
    return false;
}

// Keeps the current segment from myTa to myTb between calls, with myReadPosition at the sample
// behind it, so rising times only walk forwards. With samples (0, 0), (1, 2), (3, 8) and t = 2 the
// walk moves to the segment 1..3, f is 0.5 and the result is 5.
double sigGen::GetDataFileValue(double t)
{
    if (mySamples.empty())
        return 0.0;
    // Position 0 means no segment is set up yet; a time before the segment starts the walk again
    // from the first sample.
    if (myReadPosition == 0 || t < myTa) {
        myTmax = mySamples.back().x;
        myTa = mySamples[0].x;
        myVa = mySamples[0].y;
        const std::size_t second = mySamples.size() > 1 ? 1 : 0;
        myTb = mySamples[second].x;
        myVb = mySamples[second].y;
        myReadPosition = second + 1;
    }
    // Behind the last sample its value holds. A time between 0 and the first sample is not
    // limited, so the first segment is extended backwards: (1, 2), (2, 4) gives 0 at t = 0.
    if (t > myTmax)
        t = myTmax;
    if (t < 0.0)
        t = 0.0;
    while (t > myTb && myReadPosition < mySamples.size()) {
        myTa = myTb;
        myVa = myVb;
        myTb = mySamples[myReadPosition].x;
        myVb = mySamples[myReadPosition].y;
        ++myReadPosition;
    }
    // One sample has no segment: its value holds.
    if (myTa == myTb)
        return myVb;
    // Weighted sum of the two values: finite for any finite values between the samples; beyond the
    // last double (only when extrapolating before the first sample) it stops at the largest one.
    const double f = (t - myTa) / (myTb - myTa);
    const double v = myVa * (1.0 - f) + myVb * f;
    if (std::isfinite(v))
        return v;
    // Two infinite products of opposite sign add up to no number; the segment's start value stands
    // in.
    if (std::isnan(v))
        return myVa;
    return v > 0 ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();
}
