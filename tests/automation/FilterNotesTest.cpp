// The box after Send Data, on designs built by VEMO's command processor over the shipped library and
// asked for what their CAMs realised: which lines it shows, under which heading, and their figures read
// against the realised stages' own circuits (analysed as switched-capacitor circuits from the cell lines
// the router gets) and scipy's response of the design.
#include "FilterRoad.h"

#include "foundation/VMMsgBox.h"

#include <QTextEdit>

#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kNotesCaption = "QuorlexFilter: Notes on the Circuit";
constexpr const char* kHeading = "What the circuit QuorlexFilter built cannot give:";

struct Line
{
    const char* cam; // the CAM the line names
    bool peak;       // a stage past the swing, else the held output's droop
    double figure;   // dB
    double khz;      // the peak's frequency, or the top of the droop's range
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

double gainDb(std::complex<double> h)
{
    return 20 * std::log10(std::abs(h));
}

std::vector<double> tonesBetween(double a, double b, int n)
{
    std::vector<double> out;
    for (int i = 0; i < n; ++i)
        out.push_back(a * std::pow(b / a, double(i) / (n - 1)));
    return out;
}

class BoxAfterSendData : public autotest::PinsRoad, public testing::WithParamInterface<NotesRow>
{
};

TEST_P(BoxAfterSendData, LinesHeadingAndFigures)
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
    // VEMO met every parameter: the notes have the box to themselves, under their heading.
    EXPECT_EQ(shown[0].first, kNotesCaption);
    std::vector<std::string> lines;
    std::istringstream in(shown[0].second);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    ASSERT_EQ(lines.size(), r.lines.size() + 1) << shown[0].second;
    EXPECT_EQ(lines[0], kHeading);

    const double fc = d.MasterClock / (d.SystemClockDivisor * d.Clock0Divisor);
    const std::vector<CAMg*> stages = builtStages();
    const autotest::StageCircuits circuits(stages);
    ASSERT_EQ(circuits.size(), BuildStagePlan(d).size());
    for (std::size_t i = 0; i < r.lines.size(); ++i) {
        const Line& want = r.lines[i];
        const std::string& line = lines[i + 1];
        SCOPED_TRACE(line);
        std::printf("[ %-8.8s ] %s\n", r.name, line.c_str());
        char chipName[32] = {}, cam[32] = {};
        int used = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "ChipInstance: \"%31[^\"]\" CAMInstance \"%31[^\"]\" %n",
                              chipName, cam, &used),
                  2);
        EXPECT_EQ(std::string(cam), want.cam);
        const char* rest = line.c_str() + used;
        if (want.peak) {
            double figure = 0, khz = 0, volts = 0;
            ASSERT_EQ(std::sscanf(rest,
                                  "Peak gain: %lf dB at %lf kHz, past the CAMs' 4 V swing for a %lf V input",
                                  &figure, &khz, &volts),
                      3);
            EXPECT_EQ(volts, 4.0);
            EXPECT_NEAR(figure, want.figure, 0.01);
            EXPECT_NEAR(khz, want.khz, 0.001 * want.khz);
            // The circuits up to the stage: the figure at its frequency, and nowhere higher up to half
            // the clock.
            const int stage = std::atoi(cam + 5);
            EXPECT_NEAR(gainDb(circuits.cascade(khz * 1000, fc, std::size_t(stage) + 1)), figure, 0.05);
            double top = -HUGE_VAL, at = 0;
            for (double hz : tonesBetween(fc * 1e-6, fc / 2, 3000)) {
                const double g = gainDb(circuits.cascade(hz, fc, std::size_t(stage) + 1));
                if (g > top)
                    top = g, at = hz;
            }
            EXPECT_LE(top, figure + 0.05) << "at " << at << " Hz";
        } else {
            double figure = 0, from = 0, to = 0, third = 0;
            ASSERT_EQ(std::sscanf(rest,
                                  "Output held for a CAM clock period: down to %lf dB from %lf to %lf kHz",
                                  &figure, &from, &to),
                      3);
            EXPECT_NEAR(figure, want.figure, 0.01);
            EXPECT_NEAR(to, want.khz, 1e-3 * want.khz);
            const std::size_t at = line.find("3 dB under the design from ");
            ASSERT_NE(at, std::string::npos);
            ASSERT_EQ(std::sscanf(line.c_str() + at, "3 dB under the design from %lf kHz", &third), 1);
            // The pin against the design: the circuits times the hold over scipy's response.
            const std::vector<double> tones = {from * 1000, to * 1000, third * 1000};
            const std::vector<double> designed = autotest::scipyResponse(d, tones);
            std::vector<double> droop;
            for (std::size_t k = 0; k < tones.size(); ++k)
                droop.push_back(gainDb(circuits.cascade(tones[k], fc)) + autotest::heldDb(tones[k], fc) -
                                designed[k]);
            EXPECT_NEAR(droop[0], -0.5, 0.05) << "where the range starts";
            EXPECT_NEAR(droop[1], figure, 0.05) << "at its top";
            EXPECT_NEAR(droop[2], -3.0, 0.1) << "where it is 3 dB under";
        }
    }
    // Every stage the line does not name stays inside the swing for a 4 V input.
    for (std::size_t k = 0; k < circuits.size(); ++k) {
        const std::string name = "Stage" + std::to_string(k);
        bool named = false;
        for (const Line& l : r.lines)
            named = named || (l.peak && name == l.cam);
        if (named || r.smallSignal)
            continue;
        double top = -HUGE_VAL;
        for (double hz : tonesBetween(fc * 1e-6, fc / 2, 3000))
            top = std::max(top, gainDb(circuits.cascade(hz, fc, k + 1)));
        EXPECT_LE(top, 0.25) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Designs, BoxAfterSendData,
    testing::Values(
        // The form's defaults: the high-Q stage before the last peaks past the swing.
        NotesRow{"default low-pass", LowPass, Butterworth, 1, 20, 2, 10, 3, 30, false,
                 {{"Stage1", true, 1.78, 0.7762}}},
        // Nothing said of the held output at half the clock: only the stage that peaks.
        NotesRow{"elliptic band-stop", BandStop, Elliptic, 0.9, 1.1, 0.98, 1.02, 0.5, 40, false,
                 {{"Stage1", true, 4.46, 0.9011}}},
        // Made for small signals: no swing to tell of, and nothing else.
        NotesRow{"elliptic band-stop, small signal", BandStop, Elliptic, 0.9, 1.1, 0.98, 1.02, 0.5, 40, true,
                 {}},
        // Two notch stages and the hold: past 0.5 dB under the design towards ten times the corner, and
        // on above it.
        NotesRow{"inverse-Chebyshev high-pass", HighPass, InverseChebyshev, 3, 20, 1, 10, 1, 35, false,
                 {{"Hold0", false, -1.82, 30}}},
        // Eight notch stages whose partial peaks lie between a corner and the stop band.
        NotesRow{"eight-stage band-stop", BandStop, Butterworth, 1, 1.3, 1.08, 1.2, 0.1, 30, false,
                 {{"Stage1", true, 8.48, 1.029}, {"Stage2", true, 7.33, 1.024}, {"Stage3", true, 1.37, 1.274},
                  {"Stage4", true, 3.82, 1.28}}}),
    autotest::rowName<NotesRow>);

} // namespace
