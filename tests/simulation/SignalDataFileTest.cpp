// Signal data files of the generator: the text loader's rules, PCM wave files made in the test, the
// playback by interpolation, and damaged files of both kinds.
#include "foundation/core/MessageHook.h"
#include "simulation/instruments/sigGen.h"

#include <QTemporaryDir>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sndfile.h>
#include <string>
#include <vector>

namespace {

// Binary mode keeps line ends and byte values as stored. A file that cannot be opened gives an
// empty string rather than an error.
std::string readBytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One call of the message hook, kept so that a test can check how many messages a load gave and
// what they said.
struct Message
{
    vemo::MessageKind kind;
    std::string text, caption;
};

// Gives each test its own temporary directory and a hook that records messages in place of the one
// installed before. Loads run against real files in that directory, and the tests then compare the
// samples and the recorded messages.
class SignalDataFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The lambda captures this, so it must not stay installed after the fixture is gone. The
        // hook returned here is put back in TearDown.
        previous =
            vemo::setMessageHook([this](vemo::MessageKind k, const std::string& t, const std::string& c) {
                messages.push_back({k, t, c});
            });
    }
    void TearDown() override { vemo::setMessageHook(previous); }

    // Builds the name without creating anything, so a test can also use it for a file that does
    // not exist.
    std::string path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
    // Replaces a file of the same name, which lets the loops reuse one name for all their cases.
    // The temporary stream closes at the end of its statement, so the bytes are written out before
    // the path is returned.
    std::string write(const std::string& name, const std::string& bytes) const
    {
        const std::string p = path(name);
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

    QTemporaryDir dir;
    vemo::MessageHook previous;
    // Grows through the whole test. Tests that check several loads clear it before each one they
    // count.
    std::vector<Message> messages;
};

// Appends the low byte first, as RIFF files need: 0x1234 becomes 34 12. Bits above the sixteenth
// are dropped.
void put16(std::string& s, unsigned v)
{
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}

// Low half first, so the four bytes are little-endian too: 44100 (0xAC44) becomes 44 AC 00 00.
void put32(std::string& s, uint32_t v)
{
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// A RIFF "WAVE" file with a 16-byte "fmt " chunk and the data bytes as given.
std::string waveFile(int formatTag, int channels, int rate, int bits, const std::string& data)
{
    std::string fmt;
    put16(fmt, unsigned(formatTag));
    put16(fmt, unsigned(channels));
    put32(fmt, uint32_t(rate));
    // Bytes per frame over all channels: 2 channels of 16 bits give 4, one channel of 24 bits
    // gives 3. The byte rate and the frame count below are built on it.
    const int align = channels * bits / 8;
    put32(fmt, uint32_t(rate * align));
    put16(fmt, unsigned(align));
    put16(fmt, unsigned(bits));
    std::string body = "WAVE";
    body += "fmt ";
    put32(body, uint32_t(fmt.size()));
    body += fmt;
    // Formats other than PCM carry a "fact" chunk with the number of frames: 16 data bytes at 4
    // bytes a frame give 4. The test of align avoids a division by zero.
    if (formatTag != 1) {
        body += "fact";
        put32(body, 4);
        put32(body, uint32_t(align ? data.size() / align : 0));
    }
    body += "data";
    put32(body, uint32_t(data.size()));
    body += data;
    std::string file = "RIFF";
    // The RIFF size counts what follows the size field, starting with "WAVE". Four bytes of 8-bit
    // mono PCM give 4 + 8 + 16 + 8 + 4 = 40, in a file of 48 bytes.
    put32(file, uint32_t(body.size()));
    return file + body;
}

// Negative values are stored in two's complement: -100 becomes 0xFF9C. For stereo the caller lists
// the values interleaved, first channel first.
std::string samples16(const std::vector<int>& values)
{
    std::string s;
    for (int v : values)
        put16(s, unsigned(v) & 0xFFFF);
    return s;
}

TEST_F(SignalDataFiles, TextLinesAreAcceptedIgnoredOrRejected)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::vector<std::pair<double, double>> samples; // empty: the load fails
    };
    // Times are compared with the last accepted one: after 0 and 1, a line at 0.5 is dropped. A
    // leading blank matters, since " -0.000005 1" gives a sample while the same line without the
    // blank is ignored. 1e999 is beyond the double range and is refused like nan and inf.
    const Case cases[] = {
        {"header of words", "Time,Voltage\n0,0\n0.001,1\n", {{0, 0}, {0.001, 1}}},
        {"blanks, tabs and commas", "0 \t, 1.5 extra\n\t1e-3,,-2\n", {{0, 1.5}, {0.001, -2}}},
        {"trailing characters in a piece", "0V 1V\n2s 3x\n", {{0, 1}, {2, 3}}},
        {"minus sign and point lines are ignored", "-1 5\n.5 5\n0 1\n", {{0, 1}}},
        {"blank then letters is rejected", " abc\n0 1\n", {{0, 1}}},
        {"one piece is rejected", "0\n1 2\n", {{1, 2}}},
        {"times that repeat or go back", "0 1\n0 2\n1 3\n0.5 4\n", {{0, 1}, {1, 3}}},
        {"leading blank, time just above the start", " -0.000005 1\n", {{-0.000005, 1}}},
        {"leading blank, time below the start", " -0.00002 1\n0 2\n", {{0, 2}}},
        {"negative times without a blank", "-0.000005 1\n-0.00002 1\n", {}},
        {"not finite values are refused", "0 nan\n1 inf\n2 1e999\n3 4\n", {{3, 4}}},
        {"windows line ends", "0,1\r\n1,2\r\n", {{0, 1}, {1, 2}}},
        {"nothing valid", "Time,Voltage\n", {}},
    };
    for (const Case& c : cases) {
        sigGen g;
        messages.clear();
        const bool ok = g.LoadDataFile(write("data.csv", c.text));
        EXPECT_EQ(ok, !c.samples.empty()) << c.name;
        // Has to stop the test on a mismatch, because the loop below indexes both lists by the
        // expected size.
        ASSERT_EQ(g.GetSamples().size(), c.samples.size()) << c.name;
        for (size_t k = 0; k < c.samples.size(); ++k) {
            EXPECT_DOUBLE_EQ(g.GetSamples()[k].x, c.samples[k].first) << c.name << " sample " << k;
            EXPECT_DOUBLE_EQ(g.GetSamples()[k].y, c.samples[k].second) << c.name << " sample " << k;
        }
        EXPECT_FALSE(g.IsWaveData()) << c.name;
        EXPECT_EQ(messages.size(), ok ? 0u : 1u) << c.name;
    }
}

TEST_F(SignalDataFiles, TwentyFiveRejectedLinesAreToleratedTheNextIsNot)
{
    std::string text = "0 0\n";
    for (int k = 0; k < 25; ++k)
        text += "0 1\n"; // a repeated time
    text += "1 1\n";
    sigGen g;
    EXPECT_TRUE(g.LoadDataFile(write("ok.txt", text)));
    EXPECT_EQ(g.GetSamples().size(), 2u);
    EXPECT_TRUE(messages.empty());

    text.insert(4, "0 1\n");
    sigGen h;
    const std::string file = write("bad.txt", text);
    EXPECT_FALSE(h.LoadDataFile(file));
    EXPECT_FALSE(h.HasSamples());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Signal Data File Error");
    EXPECT_EQ(messages[0].kind, vemo::MessageKind::Error);
    // The file and the line that made it invalid are named.
    EXPECT_EQ(messages[0].text.rfind(
                  "Data File: " + file + "\n\nNo Valid Data Points!\n\nInvalid Data File!\n\n", 0),
              0u)
        << messages[0].text;
    EXPECT_NE(messages[0].text.find("Line 27: more than 25 lines rejected (the first at line 2)."),
              std::string::npos)
        << messages[0].text;
}

// LoadDataFile only returns false here. The report of a missing file comes from SetDataFile, as
// FailedRestoreFallsBackOrIsReported checks.
TEST_F(SignalDataFiles, MissingTextFileFailsWithoutAMessage)
{
    sigGen g;
    EXPECT_FALSE(g.LoadDataFile(path("none.txt")));
    EXPECT_TRUE(messages.empty());
}

TEST_F(SignalDataFiles, PlaybackInterpolatesAndHolds)
{
    struct Case
    {
        const char* name;
        std::string text;
        double t, expected;
    };
    // Before the first sample the first segment is extended backwards: from (0.001, 1) and (0.002,
    // 2) the line reaches 0 at time 0. After the last sample its value holds. A single sample has
    // no slope, so 7 applies at 0.2 although the sample lies at 0.5.
    const Case cases[] = {
        {"between samples", "0 0\n0.001 1\n", 0.0005, 0.5},
        {"after the last sample", "0 0\n0.001 1\n", 0.002, 1.0},
        {"before the first sample", "0.001 1\n0.002 2\n", 0.0, 0.0},
        {"inside the first segment", "0.001 1\n0.002 2\n", 0.0015, 1.5},
        {"third segment", "0 0\n1 1\n2 3\n3 0\n", 2.5, 1.5},
        {"a single sample holds", " 0.5 7\n", 0.2, 7.0},
    };
    for (const Case& c : cases) {
        sigGen g;
        ASSERT_TRUE(g.LoadDataFile(write("p.txt", c.text))) << c.name;
        g.RestartPlayback();
        EXPECT_NEAR(g.GetDataFileValue(c.t), c.expected, 1e-12) << c.name;
    }
}

// Values near the ends of the double range interpolate without overflow: every value a generator gives
// is finite, and between two samples it lies between their values.
TEST_F(SignalDataFiles, ValuesNearTheDoubleRangePlayAsFiniteNumbers)
{
    struct Case
    {
        const char* name;
        std::string text;
        double t, expected;
    };
    // The step from 1e308 to -1e308 is -2e308, which no double can hold, so subtracting the two
    // values first would give infinity. In the extrapolated case the line would reach -3e308 at
    // time 0, and the expected result is the most negative finite double instead.
    const double big = 1e308;
    const Case cases[] = {
        {"from the largest to the most negative", "0.001 1e308\n0.002 -1e308\n", 0.0015, 0.0},
        {"a quarter of the way", "0.001 1e308\n0.002 -1e308\n", 0.00125, 0.5 * big},
        {"between two largest values", "0 1.7e308\n1 1.7e308\n", 0.5, 1.7e308},
        {"extrapolated before the first sample", "0.001 -1e308\n0.002 1e308\n", 0.0, -1.7976931348623157e308},
        {"regression file", readBytesOf(std::string(VEMO_FIXTURES_DIR) + "/damaged/signal/extremes.txt"),
         0.0015, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sigGen g;
        g.SetType(sigGen::kDataFile);
        g.SetDifferential(false);
        ASSERT_TRUE(g.LoadDataFile(write("big.txt", c.text)));
        g.RestartPlayback();
        const double v = g.GetDataFileValue(c.t);
        ASSERT_TRUE(std::isfinite(v));
        // The tolerance is relative to the expected value. The added 1e-300 keeps it above zero
        // when 0 is expected.
        EXPECT_NEAR(v, c.expected, std::abs(c.expected) * 1e-12 + 1e-300);
        g.RestartPlayback();
        // Starts before the first sample and, for the files that end at 0.002, runs past the last
        // one, with both values of the second argument.
        for (double t = -0.001; t < 0.004; t += 0.0001) {
            ASSERT_TRUE(std::isfinite(g.GetValue(t, true))) << t;
            ASSERT_TRUE(std::isfinite(g.GetValue(t, false))) << t;
        }
    }
}

TEST_F(SignalDataFiles, SecondRunReplaysFromTheStart)
{
    sigGen g;
    g.SetDifferential(false);
    // The type must be set before SetDataFile, which for other types just keeps the path and loads
    // nothing.
    g.SetType(sigGen::kDataFile);
    g.dcOffset = 0.5;
    ASSERT_TRUE(g.SetDataFile(write("r.txt", "0 0\n1 1\n2 0\n"), 0));
    std::vector<double> first, second;
    for (double t = 0; t <= 2.0; t += 0.25)
        first.push_back(g.GetValue(t, true));
    // No RestartPlayback between the loops: time falls from 2.0 back to 0 and the values must
    // still match. The step 0.25 is exact in binary, so both loops reach 2.0 and give nine values.
    for (double t = 0; t <= 2.0; t += 0.25)
        second.push_back(g.GetValue(t, true));
    EXPECT_EQ(first, second);
    EXPECT_DOUBLE_EQ(first[2], 1.0); // text data: not scaled by the amplitude, DC added
}

TEST_F(SignalDataFiles, EightBitMonoWave)
{
    // The length is passed because the data contains a zero byte, where a plain C string would
    // end.
    const std::string data = std::string("\xFF\x00\x80\x40", 4);
    sigGen g;
    ASSERT_TRUE(g.LoadDataFile(write("m8.wav", waveFile(1, 1, 8000, 8, data))));
    EXPECT_TRUE(g.IsWaveData());
    const std::vector<DPoint>& s = g.GetSamples();
    ASSERT_EQ(s.size(), 4u);
    // A byte b becomes (2b - 255) / 255, so 255 gives 1, 0 gives -1 and 128 gives 1/255. No byte
    // gives exactly 0.
    const double expected[] = {1.0, -1.0, 1.0 / 255.0, (2 * 64 - 255) / 255.0};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(s[k].x, k / 8000.0, 1e-15) << k;
        EXPECT_NEAR(s[k].y, expected[k], 1e-12) << k;
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(SignalDataFiles, SixteenBitStereoWavePlaysTheFirstChannel)
{
    // Three frames of two channels; -32768, 32767 and 0 belong to the first. A value v becomes (2v
    // + 1) / 65535, which reaches -1 and 1 exactly and turns 0 into 1/65535.
    const std::string data = samples16({-32768, 100, 32767, -100, 0, 5});
    sigGen g;
    ASSERT_TRUE(g.LoadDataFile(write("s16.WAV", waveFile(1, 2, 44100, 16, data))));
    const std::vector<DPoint>& s = g.GetSamples();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_NEAR(s[0].y, -1.0, 1e-12);
    EXPECT_NEAR(s[1].y, 1.0, 1e-12);
    EXPECT_NEAR(s[2].y, 1.0 / 65535.0, 1e-12);
    EXPECT_NEAR(s[2].x, 2.0 / 44100.0, 1e-15);

    // Wave data is scaled by the amplitude, then the DC offset is added.
    sigGen p;
    p.SetDifferential(false);
    p.SetType(sigGen::kDataFile);
    p.amplitude = 2.0;
    p.dcOffset = 0.25;
    ASSERT_TRUE(p.SetDataFile(path("s16.WAV"), 0));
    // The first sample is -1, so -1 * 2.0 + 0.25 = -1.75.
    EXPECT_NEAR(p.GetValue(0.0, true), -1.75, 1e-12);
}

TEST_F(SignalDataFiles, WaveFilesThatAreRefused)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* message; // null: refused without a message
    };
    // A float file and a 24-bit PCM file of one frame.
    const std::string floatFrame = std::string("\x00\x00\x80\x3F", 4);
    // The two bit-depth cases keep format tag 1 and hold one whole frame, so the sample size alone
    // is the ground for refusal. The last two cases have no RIFF header at all and fail silently.
    const Case cases[] = {
        {"float samples", waveFile(3, 1, 8000, 32, floatFrame),
         ".WAV file is not PCM encoded.\nSupport is provided for PCM format only."},
        {"24 bits per sample", waveFile(1, 1, 8000, 24, std::string("\x01\x02\x03", 3)),
         ".WAV file must have either 8 or 16 bits per sample."},
        {"32 bits per sample", waveFile(1, 1, 8000, 32, std::string("\x01\x02\x03\x04", 4)),
         ".WAV file must have either 8 or 16 bits per sample."},
        {"no frame in the data chunk", waveFile(1, 1, 8000, 16, ""), "No Valid Data Points!"},
        {"not a RIFF file", "not a wave file at all", nullptr},
        {"empty file", "", nullptr},
    };
    for (const Case& c : cases) {
        messages.clear();
        sigGen g;
        EXPECT_FALSE(g.LoadDataFile(write("bad.wav", c.bytes))) << c.name;
        EXPECT_FALSE(g.HasSamples()) << c.name;
        if (!c.message) {
            EXPECT_TRUE(messages.empty()) << c.name;
            continue;
        }
        // Guards the access to messages[0] below, which is undefined on an empty list.
        ASSERT_EQ(messages.size(), 1u) << c.name;
        EXPECT_EQ(messages[0].caption, ".WAV File Warning") << c.name;
        EXPECT_NE(messages[0].text.find(c.message), std::string::npos) << c.name << ": " << messages[0].text;
    }
}

// libsndfile recognises a format by its content, not by the file name, so it can open this file.
// The loader must therefore refuse it by the format found.
TEST_F(SignalDataFiles, AiffNamedWavIsRefused)
{
    const std::string p = path("aiff.wav");
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    short frames[4] = {0, 1000, -1000, 0};
    sf_writef_short(f, frames, 4);
    // Closing completes the file on disk. Loaded before that, it might be refused just for being
    // incomplete.
    sf_close(f);
    sigGen g;
    EXPECT_FALSE(g.LoadDataFile(p));
    EXPECT_FALSE(g.HasSamples());
}

// The second argument of SetDataFile is the type to fall back to when the load fails. With kSine
// the generator switches over and is not marked as missing its file; with 0 it stays a data-file
// generator and dataFileMissing is set. The path is kept in the first case as well.
TEST_F(SignalDataFiles, FailedRestoreFallsBackOrIsReported)
{
    sigGen g(77);
    g.SetType(sigGen::kDataFile);
    EXPECT_FALSE(g.SetDataFile(path("gone.csv"), sigGen::kSine));
    EXPECT_EQ(g.GetType(), sigGen::kSine);
    EXPECT_FALSE(g.dataFileMissing);
    EXPECT_EQ(g.GetDataFileName(), path("gone.csv"));

    sigGen h(78);
    h.SetType(sigGen::kDataFile);
    // Drops whatever the load for g reported, so the count below belongs to h alone.
    messages.clear();
    EXPECT_FALSE(h.SetDataFile(path("gone.csv"), 0));
    EXPECT_EQ(h.GetType(), sigGen::kDataFile);
    EXPECT_TRUE(h.dataFileMissing);
    // Without a view the generator reports the file itself.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Signal Generator Load Error");
    EXPECT_NE(messages[0].text.find(path("gone.csv")), std::string::npos);
    // A data-file generator without samples gives its DC offset.
    h.dcOffset = 0.3;
    // SetDifferential(false) was not called on h, and the expected value holds half of the 0.3
    // offset, on top of commonModeOffset.
    EXPECT_DOUBLE_EQ(h.GetValue(0.001, true), h.commonModeOffset + 0.15);

    // Any other type only keeps the path.
    sigGen s;
    EXPECT_TRUE(s.SetDataFile(path("gone.csv"), 0));
    EXPECT_FALSE(s.dataFileMissing);
}

// Checks what a load of a damaged file left: nothing, or samples in strictly increasing time with
// finite values (wave values within -1..1).
void expectSound(const sigGen& g, bool loaded, bool wave, const std::string& what)
{
    if (!loaded) {
        EXPECT_FALSE(g.HasSamples()) << what;
        return;
    }
    const std::vector<DPoint>& s = g.GetSamples();
    // A failed ASSERT leaves this function only; the calling test goes on with its next round.
    ASSERT_FALSE(s.empty()) << what;
    for (size_t k = 0; k < s.size(); ++k) {
        ASSERT_TRUE(std::isfinite(s[k].x) && std::isfinite(s[k].y)) << what << " sample " << k;
        if (wave) {
            ASSERT_LE(std::fabs(s[k].y), 1.0 + 1e-12) << what << " sample " << k;
        }
        // Equal times would leave a segment of zero length, over which no slope can be formed.
        if (k > 0) {
            ASSERT_GT(s[k].x, s[k - 1].x) << what << " sample " << k;
        }
    }
}

// Applies one to six random edits: overwrite a byte, insert one, erase up to eight, or cut the
// rest off. The bytes come by value, so the caller's seed stays intact.
std::string mutate(std::string bytes, std::mt19937& rng)
{
    std::uniform_int_distribution<int> kind(0, 3), byte(0, 255);
    const int edits = 1 + int(rng() % 6);
    for (int e = 0; e < edits; ++e) {
        // Earlier edits may have emptied the string, and a remainder by zero is undefined.
        // Position 0 is still valid for the insert and the resize.
        const size_t at = bytes.empty() ? 0 : rng() % bytes.size();
        switch (kind(rng)) {
        case 0:
            if (!bytes.empty())
                bytes[at] = char(byte(rng));
            break;
        case 1:
            bytes.insert(at, 1, char(byte(rng)));
            break;
        case 2:
            // An erase that reaches past the end stops there, so the count needs no check against
            // the size.
            if (!bytes.empty())
                bytes.erase(at, 1 + rng() % 8);
            break;
        default:
            bytes.resize(at); // cut short
            break;
        }
    }
    return bytes;
}

TEST_F(SignalDataFiles, DamagedFilesLoadSoundlyOrNotAtAll)
{
    std::string text = "Time,Voltage\n";
    for (int k = 0; k < 40; ++k)
        text += std::to_string(k * 0.001) + "," + std::to_string(std::sin(k * 0.3)) + "\n";
    std::vector<int> pcm;
    for (int k = 0; k < 64; ++k)
        pcm.push_back(int(30000 * std::sin(k * 0.2)));
    const std::string seeds[] = {text, waveFile(1, 1, 8000, 16, samples16(pcm)),
                                 waveFile(1, 2, 8000, 8, std::string(64, '\x90')),
                                 waveFile(3, 1, 8000, 32, std::string(16, '\0'))};
    // The fixed seed repeats the same damage on each run with the same standard library. All
    // rounds draw from this one generator, so a failing round can only be repeated by running the
    // ones before it.
    std::mt19937 rng(20261217);
    for (int round = 0; round < 400; ++round) {
        // Cycles through the four seeds, 100 rounds each. Only seed 0 is text and gets the .csv
        // name.
        const size_t which = size_t(round) % 4;
        const bool isWave = which != 0;
        const std::string bytes = mutate(seeds[which], rng);
        const std::string file = write(isWave ? "f.wav" : "f.csv", bytes);
        sigGen g;
        messages.clear();
        const bool loaded = g.LoadDataFile(file);
        expectSound(g, loaded, isWave, "round " + std::to_string(round));
        if (loaded) {
            // The times below reach far outside the data: the undamaged text ends at 0.039 s and
            // the longest wave at 63/8000 s, so 0.01 lies inside the one and behind the other.
            g.RestartPlayback();
            for (double t : {-1.0, 0.0, 0.0001, 0.01, 1e9})
                ASSERT_TRUE(std::isfinite(g.GetDataFileValue(t))) << "round " << round;
        }
        // A refused file may give no message, but never more than one.
        EXPECT_LE(messages.size(), 1u) << "round " << round;
    }
}

} // namespace
