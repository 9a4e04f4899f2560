// The box after Send Data, on designs built by VEMO's command processor over the shipped library and
// asked for what their CAMs realised: which lines it shows, under which heading, and every line true of the
// realised stages' own circuits (analysed as switched-capacitor circuits from the cell lines the router
// gets, every op-amp of them) and of scipy's response of the design, at the input level it names.
#include "FilterRoad.h"

#include "foundation/VMMsgBox.h"

#include <QTextEdit>

#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kNotesCaption = "QuorlexFilter: Notes on the Circuit";
constexpr const char* kHeading = "What the circuit QuorlexFilter built cannot give:";

using autotest::NotesLine;

// A line the box must show: its kind, the CAM it names and its figure (dB: the pins' worst, the stop
// edge's depth or the clipping op-amp's gain) with its frequency (kHz; 0 for DC).
struct Line
{
    NotesLine::Kind kind;
    const char* cam;
    double figure = 0, khz = 0;
    bool inner = false; // a clipping integrator A, not the output
};

struct NotesRow
{
    const char* name;
    int type, approximation;
    double low, high, stopLow, stopHigh, ripple, attenuation; // kHz, high-pass in the low slots; dB
    bool smallSignal;
    std::vector<Line> lines; // in the box's order; none: no box
};

void PrintTo(const NotesRow& r, std::ostream* os)
{
    *os << r.name;
}

double gainDb(double magnitude)
{
    return 20 * std::log10(magnitude);
}

class BoxAfterSendData : public autotest::PinsRoad, public testing::WithParamInterface<NotesRow>
{
};

TEST_P(BoxAfterSendData, EveryLineIsTrueAtTheLevelItNames)
{
    const NotesRow& r = GetParam();
    FilterDesign d = autotest::rowDesign(r);
    d.SmallSignal = r.smallSignal;
    Recompute(d);
    ASSERT_TRUE(d.DesignValid);
    build(d);
    const std::string reply = query();

    std::vector<std::pair<std::string, std::string>> shown; // caption, text
    auto previous = VMMsgBox::SetAutoAnswer([&](VMMsgBox& box) {
        shown.push_back({box.windowTitle().toStdString(), box.RichEdit()->toPlainText().toStdString()});
    });
    EXPECT_EQ(CheckParameterReply(reply, nullptr, &d), 1);
    VMMsgBox::SetAutoAnswer(previous);
    if (r.lines.empty()) {
        EXPECT_TRUE(shown.empty()) << shown[0].second;
        return;
    }
    ASSERT_EQ(shown.size(), 1u);
    // Where VEMO met every parameter the notes have the box to themselves, under their heading; else they
    // follow its parameter errors.
    const std::size_t heading = shown[0].second.find(std::string(kHeading) + "\n");
    ASSERT_NE(heading, std::string::npos) << shown[0].second;
    EXPECT_EQ(shown[0].first == kNotesCaption, heading == 0) << shown[0].first;
    const std::vector<NotesLine> lines = autotest::readNotes(shown[0].second.substr(heading));
    for (const NotesLine& l : lines)
        std::printf("[ %-8.8s ] %s %s\n", r.name, l.cam.c_str(), l.text.c_str());
    ASSERT_EQ(lines.size(), r.lines.size()) << shown[0].second;

    const double fc = CamClockHz(d);
    const autotest::StageCircuits circuits(builtStages());
    ASSERT_EQ(circuits.size(), BuildStagePlan(d).size());
    const std::vector<double> scan = autotest::tonesBetween(fc * 1e-6, fc / 2, 3000);
    // An op-amp's gain from the input: the stage's output, or its integrator A.
    auto gainOf = [&](std::size_t stage, bool inner, double hz) {
        if (!inner)
            return gainDb(std::abs(circuits.cascade(hz, fc, stage + 1)));
        double g = -HUGE_VAL;
        for (const std::string& n : circuits.innerNodes(stage))
            g = std::max(g, gainDb(circuits.innerCascade(stage, n, hz, fc)));
        return g;
    };
    auto topOf = [&](std::size_t stage, bool inner) {
        double top = -HUGE_VAL;
        for (double hz : scan)
            top = std::max(top, gainOf(stage, inner, hz));
        return top;
    };
    for (std::size_t i = 0; i < r.lines.size(); ++i) {
        const Line& want = r.lines[i];
        const NotesLine& line = lines[i];
        SCOPED_TRACE(line.text);
        EXPECT_EQ(line.kind, want.kind);
        EXPECT_EQ(line.cam, want.cam);
        if (line.kind == NotesLine::Clips) {
            EXPECT_EQ(line.inner, want.inner);
            EXPECT_NEAR(line.db, want.figure, 0.02);
            EXPECT_NEAR(line.hz / 1000, want.khz, 1e-3 * want.khz + 1e-9);
            EXPECT_EQ(line.maxInput, 4.0);
            EXPECT_LT(line.level, line.maxInput);
            EXPECT_NEAR(gainDb(line.level) + line.db, gainDb(4.0), 0.05)
                << "the level named for the gain named";
            const std::size_t stage = std::size_t(std::atoi(line.cam.c_str() + 5));
            const double at = line.where == "DC" ? fc * 1e-6 : line.hz;
            const bool inner = !circuits.innerNodes(stage).empty();
            const double stageTop = std::max(topOf(stage, false), inner ? topOf(stage, true) : -HUGE_VAL);
            if (!line.inner) {
                // The level named takes the output to the swing where the line says, and nowhere higher,
                // before any op-amp inside.
                EXPECT_NEAR(gainOf(stage, false, at), line.db, 0.05);
                EXPECT_LE(stageTop, line.db + 0.05);
            } else {
                // Integrator A as the designer sizes the loop: the CAM's capacitors, rounded up, take it
                // no higher, so the stage clips from the level named or a little above it.
                EXPECT_LE(gainOf(stage, true, at), line.db + 0.05);
                EXPECT_LE(stageTop, line.db + 0.05);
                EXPECT_GE(stageTop, line.db - 1.5);
            }
            // A peak is one: the gain falls on both sides of it.
            if (line.where == "peak") {
                EXPECT_LT(gainOf(stage, line.inner, at * 0.9), gainOf(stage, line.inner, at));
                EXPECT_LT(gainOf(stage, line.inner, at / 0.9), gainOf(stage, line.inner, at));
            }
        } else if (line.kind == NotesLine::Pins || line.kind == NotesLine::StopEdge) {
            ASSERT_FALSE(line.shares.empty());
            EXPECT_NEAR(line.kind == NotesLine::Pins ? line.shares[0].total : line.down, want.figure, 0.02);
            EXPECT_NEAR(line.shares[0].hz / 1000, want.khz, 1e-3 * want.khz);
            // The pins against scipy's design at each frequency the line names: the circuits and the hold.
            std::vector<double> hz;
            for (const autotest::NotedShares& s : line.shares)
                hz.push_back(s.hz);
            const std::vector<double> designed = autotest::scipyResponse(d, hz);
            for (std::size_t k = 0; k < hz.size(); ++k) {
                const double pins =
                    gainDb(std::abs(circuits.cascade(hz[k], fc))) + autotest::heldDb(hz[k], fc);
                EXPECT_NEAR(line.shares[k].total, pins - designed[k], 0.05) << hz[k] << " Hz";
                if (line.kind == NotesLine::Pins) {
                    EXPECT_GT(std::fabs(line.shares[k].total), 0.5);
                } else {
                    EXPECT_NEAR(line.down, d.PassbandGain - pins, 0.1);
                }
            }
        }
    }
    // Every op-amp the box does not name stays inside the swing for the form's 4 V input.
    for (std::size_t k = 0; k < circuits.size() && !r.smallSignal; ++k) {
        const std::string name = "Stage" + std::to_string(k);
        bool named = false;
        for (const NotesLine& l : lines)
            named = named || (l.kind == NotesLine::Clips && l.cam == name);
        if (named)
            continue;
        EXPECT_LE(topOf(k, false), 0.25) << name;
        if (!circuits.innerNodes(k).empty()) {
            EXPECT_LE(topOf(k, true), 0.25) << name << " integrator A";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Designs, BoxAfterSendData,
    testing::Values(
        // The form's defaults of each type. The low-pass clips at 4 V: the high-Q stage before the last
        // peaks past the swing (its low-Q neighbour's integrator A no longer does).
        NotesRow{"default low-pass",
                 LowPass,
                 Butterworth,
                 1,
                 20,
                 2,
                 10,
                 3,
                 30,
                 false,
                 {{NotesLine::Clips, "Stage1", 1.73, 0.7793}}},
        // The held output 0.5 dB under the design at ten times the corner, which a faster clock mends.
        NotesRow{"default high-pass",
                 HighPass,
                 Butterworth,
                 20,
                 1,
                 10,
                 2,
                 3,
                 30,
                 false,
                 {{NotesLine::Pins, "Hold0", -0.58, 200},
                  {NotesLine::Clock, "Hold0"},
                  {NotesLine::Clips, "Stage1", 1.69, 25.65}}},
        // The sampled stages lift the upper stop edge over As - 1 dB; integrator A of the first high-Q
        // stage clips before any output does.
        NotesRow{"default band-pass",
                 BandPass,
                 Butterworth,
                 2,
                 10,
                 1,
                 20,
                 3,
                 30,
                 false,
                 {{NotesLine::StopEdge, "Stage3", 28.9, 20},
                  {NotesLine::Clock, "Stage3"},
                  {NotesLine::Clips, "Stage1", 9.52, 6.651, true},
                  {NotesLine::Clips, "Stage2", 13.06, 2.275}}},
        NotesRow{
            "default band-stop",
            BandStop,
            Butterworth,
            1,
            20,
            2,
            10,
            3,
            30,
            false,
            {{NotesLine::Clips, "Stage1", 4.33, 0.8528}, {NotesLine::Clips, "Stage3", 0.47, 0.6759, true}}},
        // Nothing said of the held output at half the clock: only the stage that peaks.
        NotesRow{"elliptic band-stop",
                 BandStop,
                 Elliptic,
                 0.9,
                 1.1,
                 0.98,
                 1.02,
                 0.5,
                 40,
                 false,
                 {{NotesLine::Clips, "Stage1", 4.47, 0.9011}}},
        // Made for small signals: no swing to tell of, and nothing else.
        NotesRow{
            "elliptic band-stop, small signal", BandStop, Elliptic, 0.9, 1.1, 0.98, 1.02, 0.5, 40, true, {}},
        // Two notch stages and the hold: past 0.5 dB under the design towards ten times the corner.
        NotesRow{"inverse-Chebyshev high-pass",
                 HighPass,
                 InverseChebyshev,
                 3,
                 20,
                 1,
                 10,
                 1,
                 35,
                 false,
                 {{NotesLine::Pins, "Hold0", -1.82, 30}, {NotesLine::Clock, "Hold0"}}},
        // 44 sampled stages at a CAM clock of 11 times the band: the pins rise over the design near the
        // upper corner and droop at the lower one, which a faster clock mends.
        NotesRow{"88-pole band-pass, small signal",
                 BandPass,
                 Butterworth,
                 1,
                 1.5,
                 0.95,
                 1.58,
                 1,
                 80,
                 true,
                 {{NotesLine::Pins, "Stage43", 2.23, 1.488}, {NotesLine::Clock, "Stage43"}}},
        // Eight notch stages whose partial peaks lie between a corner and the stop band.
        NotesRow{"eight-stage band-stop",
                 BandStop,
                 Butterworth,
                 1,
                 1.3,
                 1.08,
                 1.2,
                 0.1,
                 30,
                 false,
                 {{NotesLine::Clips, "Stage1", 8.47, 1.029},
                  {NotesLine::Clips, "Stage2", 7.36, 1.031, true},
                  {NotesLine::Clips, "Stage3", 1.37, 1.274},
                  {NotesLine::Clips, "Stage4", 3.82, 1.28}}}),
    autotest::rowName<NotesRow>);

} // namespace
