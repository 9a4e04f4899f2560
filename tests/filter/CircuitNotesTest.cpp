// The designer's notes on the circuit it builds: the held output's droop and the stages a full-scale input
// takes past the CAMs' swing, against scipy's cascade of the section table.
#include "FilterReference.h"

#include "foundation/core/StrFormat.h"

#include <cmath>
#include <sstream>

using namespace filtertest;

namespace {

FilterDesign built(int type, int approximation, double low, double high, double stopLow, double stopHigh,
                   double ripple, double attenuation)
{
    FilterDesign d;
    d.FilterType = type;
    d.Approximation = approximation;
    d.CornerLow = low, d.CornerHigh = high, d.StopLow = stopLow, d.StopHigh = stopHigh;
    d.PassbandRipple = ripple, d.StopbandAttenuation = attenuation;
    Recompute(d);
    return d;
}

double camClockHz(const FilterDesign& d)
{
    return d.MasterClock / (double(d.SystemClockDivisor) * d.Clock0Divisor);
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

} // namespace

// The peak gain over the pass band at every stage's output: scipy's cascade of the design's own sections,
// each carrying its share of the gain, taken in stage order over the same bands. The box names exactly
// the stages that peak above the output's peak (or 0 dB), with scipy's gain and frequency.
TEST(CircuitNotes, StagePeaksAreThoseOfTheSectionCascade)
{
    struct Case
    {
        const char* name;
        FilterDesign d;
        std::vector<std::pair<double, double>> bands; // kHz
        int named;                                    // stages the box names
    } cases[] = {
        {"158-pole Butterworth low-pass",
         built(LowPass, Butterworth, 1, 20, 1.034, 10, 1, 40),
         {{0.001, 1}},
         77},
        {"sixth-order Butterworth high-pass",
         built(HighPass, Butterworth, 2, 20, 0.66, 10, 1, 50),
         {{2, 20}},
         1},
        {"inverse-Chebyshev band-pass", built(BandPass, InverseChebyshev, 4, 6, 3, 8, 0.5, 50), {{4, 6}}, 2},
        {"elliptic band-stop",
         built(BandStop, Elliptic, 0.9, 1.1, 0.98, 1.02, 0.5, 40),
         {{0.0009, 0.9}, {1.1, 0}},
         1},
        {"Chebyshev low-pass", built(LowPass, Chebyshev, 1, 20, 1.5, 10, 1, 50), {{0.001, 1}}, 0},
    };
    std::vector<std::string> requests;
    for (Case& c : cases) {
        const std::vector<PlannedStage> plan = BuildStagePlan(c.d);
        const int m = (c.d.Orders[c.d.Approximation] + 1) / 2;
        std::string r =
            "{\"cmd\": \"partial_peaks\", \"k\": " +
            num(std::pow(std::fabs(c.d.GainConstant) * std::pow(10.0, c.d.PassbandGain / 20), 1.0 / m)) +
            ", \"bands\": [";
        for (std::size_t i = 0; i < c.bands.size(); ++i) {
            // An upper band open above: up to half the CAM clock.
            const double top = c.bands[i].second > 0 ? c.bands[i].second * 1000 : camClockHz(c.d) / 2;
            r += std::string(i ? ", " : "") + "[" + num(c.bands[i].first * 1000) + ", " + num(top) + "]";
        }
        r += "], \"sections\": [";
        for (std::size_t k = 0; k < plan.size(); ++k) {
            const SectionCoefficients &n = c.d.Numerators[size_t(plan[k].section)],
                                      &a = c.d.Denominators[size_t(plan[k].section)];
            r += std::string(k ? ", " : "") + "[" + num(n.s2) + ", " + num(n.s1) + ", " + num(n.s0) + ", " +
                 num(a.s2) + ", " + num(a.s1) + ", " + num(a.s0) + "]";
        }
        requests.push_back(r + "]}");
    }
    const std::vector<std::string> answers = runReference(requests);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::vector<PlannedStage> plan = BuildStagePlan(c.d);
        const std::vector<StagePeak> peaks = StagePeakGains(c.d, plan);
        const std::vector<double> want = numbers(answers[i]);
        ASSERT_EQ(want.size(), 2 * plan.size());
        for (std::size_t k = 0; k < plan.size(); ++k) {
            EXPECT_NEAR(peaks[k].db, want[2 * k], 0.05) << "Stage" << k;
            // A flat peak may lie anywhere along its top.
            if (want[2 * k] > 0.5) {
                EXPECT_NEAR(peaks[k].hz, want[2 * k + 1], 0.005 * want[2 * k + 1]) << "Stage" << k;
            }
        }
        const std::vector<std::string> lines = linesOf(CircuitNotes(c.d));
        int named = 0;
        const double reference = std::max(0.0, want[want.size() - 2]);
        for (std::size_t k = 0; k + 1 < plan.size(); ++k) {
            const std::string head = vemo::strFormat(
                "ChipInstance:   \"Filter%d\"   CAMInstance   \"Stage%d\"    Peak gain: ", plan[k].chip,
                int(k));
            bool found = false;
            for (const std::string& line : lines)
                if (line.rfind(head, 0) == 0) {
                    found = true;
                    double db = 0, khz = 0;
                    EXPECT_EQ(std::sscanf(line.c_str() + head.size(), "%lf dB at %lf kHz", &db, &khz), 2)
                        << line;
                    EXPECT_NEAR(db, want[2 * k], 0.06) << line;
                    EXPECT_NE(line.find("in the pass band, past the CAMs' 4 V swing for a full-scale input"),
                              std::string::npos)
                        << line;
                }
            EXPECT_EQ(found, want[2 * k] > reference + 0.1) << "Stage" << k << " at " << want[2 * k] << " dB";
            named += found;
        }
        EXPECT_EQ(named, c.named);
    }
}

// The last chip's output holds each sample for a CAM clock period, through its hold or its last stage:
// the box tells the droop, sin(x)/x of the CAM clock, at the top of the pass band (the corner of a
// low-pass, ten times the corner of a high-pass, half the CAM clock for a band-stop's upper band), from
// 0.5 dB on.
TEST(CircuitNotes, TheHeldOutputsDroopAtTheTopOfThePassBand)
{
    struct Case
    {
        const char* name;
        FilterDesign d;
        const char* holder; // empty: no line
        double topKHz;      // 0: half the CAM clock
    } cases[] = {
        {"inverse-Chebyshev high-pass", built(HighPass, InverseChebyshev, 3, 20, 1, 10, 1, 35), "Hold0", 30},
        {"elliptic band-stop", built(BandStop, Elliptic, 0.9, 1.1, 0.98, 1.02, 0.5, 40), "Hold0", 0},
        {"default low-pass", built(LowPass, Butterworth, 1, 20, 2, 10, 3, 30), "", 1},
        {"band-pass", built(BandPass, Butterworth, 1, 2, 0.5, 4, 3, 30), "", 2},
    };
    // A low-pass at a CAM clock of four times its corner, set in the designer: held by its last stage.
    FilterDesign slow;
    slow.OverrideCamClock = 1;
    slow.CamClock = 4;
    Recompute(slow);
    const std::vector<PlannedStage> slowPlan = BuildStagePlan(slow);
    ASSERT_FALSE(slowPlan.empty());
    ASSERT_FALSE(slowPlan.back().hold);
    const std::string last = vemo::strFormat("Stage%d", int(slowPlan.size()) - 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double fc = camClockHz(c.d);
        const double top = c.topKHz > 0 ? c.topKHz : fc / 2000;
        const double x = M_PI * top * 1000 / fc;
        const std::string held = vemo::strFormat("ChipInstance:   \"Filter0\"   CAMInstance   \"%s\"    "
                                                 "Output held for a CAM clock period: %.2f dB at "
                                                 "%.4g kHz, the top of the pass band",
                                                 c.holder, 20 * std::log10(std::sin(x) / x), top);
        const std::vector<std::string> lines = linesOf(CircuitNotes(c.d));
        const bool told = std::find(lines.begin(), lines.end(), held) != lines.end();
        EXPECT_EQ(told, *c.holder != 0) << held;
        for (const std::string& line : lines) {
            if (line.find("Output held") != std::string::npos) {
                EXPECT_TRUE(told) << line;
            }
        }
    }
    const double x = M_PI * 1000 / camClockHz(slow);
    const std::string held = vemo::strFormat("ChipInstance:   \"Filter0\"   CAMInstance   \"%s\"    Output "
                                             "held for a CAM clock period: %.2f dB at 1 kHz, "
                                             "the top of the pass band",
                                             last.c_str(), 20 * std::log10(std::sin(x) / x));
    const std::vector<std::string> lines = linesOf(CircuitNotes(slow));
    EXPECT_NE(std::find(lines.begin(), lines.end(), held), lines.end()) << held << "\n" << CircuitNotes(slow);
}

// A design that was not built has no notes.
TEST(CircuitNotes, NoneForADesignNotBuilt)
{
    FilterDesign d;
    EXPECT_EQ(CircuitNotes(d), "");
    d.ParameterError = 1;
    Recompute(d);
    EXPECT_EQ(CircuitNotes(d), "");
}
