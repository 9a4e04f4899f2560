// The designer's notes on the circuit it builds, from the stages as requested: which designs get a line
// on the held output's droop and what range it names, and the stages a sine of the largest input takes
// past the CAMs' swing, against scipy's cascade of the section table over every frequency up to half the
// CAM clock.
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

// The same at a CAM clock of the designer's own, kHz.
FilterDesign clocked(FilterDesign d, double camKHz)
{
    d.OverrideCamClock = 1;
    d.CamClock = camKHz;
    Recompute(d);
    return d;
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

std::string header(int chip, const std::string& cam)
{
    return vemo::strFormat("ChipInstance:   \"Filter%d\"   CAMInstance   \"%s\"    ", chip, cam.c_str());
}

} // namespace

// The peak gain at every stage's output over every frequency a user can play, up to half the CAM clock:
// scipy's cascade of the design's own sections, each carrying its share of the gain, in stage order (the
// stages' sampled responses stay within 0.1 dB of it, a long cascade's within its stages' sum). The box names
// exactly the stages whose peak takes the form's largest input past the 4 V swing, with their gain and
// frequency; none for a design made for small signals.
TEST(CircuitNotes, StagePeaksOverEveryFrequencyAgainstTheSectionCascade)
{
    struct Case
    {
        const char* name;
        FilterDesign d;
        double input; // V
        bool smallSignal;
        int named;         // stages the box names
        double near = 0.1; // dB
    } cases[] = {
        // 79 sampled stages, each 0.01 dB over its continuous response near the corner.
        {"158-pole Butterworth low-pass", built(LowPass, Butterworth, 1, 20, 1.034, 10, 1, 40), 4, false, 78,
         1.0},
        {"sixth-order Butterworth high-pass", built(HighPass, Butterworth, 2, 20, 0.66, 10, 1, 50), 4, false,
         1},
        {"inverse-Chebyshev band-pass", built(BandPass, InverseChebyshev, 4, 6, 3, 8, 0.5, 50), 4, false, 2},
        // Its partial peaks lie between a corner and the stop band, not in a pass band.
        {"eight-stage band-stop", built(BandStop, Butterworth, 1, 1.3, 1.08, 1.2, 0.1, 30), 4, false, 4},
        {"eight-stage band-stop at 1 V", built(BandStop, Butterworth, 1, 1.3, 1.08, 1.2, 0.1, 30), 1, false,
         0},
        {"eight-stage band-stop, small signal", built(BandStop, Butterworth, 1, 1.3, 1.08, 1.2, 0.1, 30), 4,
         true, 0},
        {"Chebyshev low-pass", built(LowPass, Chebyshev, 1, 20, 1.5, 10, 1, 50), 4, false, 0},
    };
    std::vector<std::string> requests;
    for (Case& c : cases) {
        c.d.MaxInputVoltage = c.input;
        c.d.SmallSignal = c.smallSignal;
        const std::vector<PlannedStage> plan = BuildStagePlan(c.d);
        ASSERT_FALSE(plan.empty()) << c.name;
        double lowest = c.d.CornerLow;
        for (const PlannedStage& s : plan)
            lowest = std::min(lowest, s.values.Fo);
        const double fc = CamClockHz(c.d);
        const int m = (c.d.Orders[c.d.Approximation] + 1) / 2;
        std::string r =
            "{\"cmd\": \"partial_peaks\", \"k\": " +
            num(std::pow(std::fabs(c.d.GainConstant) * std::pow(10.0, c.d.PassbandGain / 20), 1.0 / m)) +
            ", \"bands\": [[" + num(lowest) + ", " + num(fc / 2) + "]], \"sections\": [";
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
            EXPECT_NEAR(peaks[k].db, want[2 * k], c.near) << "Stage" << k;
            // A flat peak may lie anywhere along its top.
            if (want[2 * k] > 0.5) {
                EXPECT_NEAR(peaks[k].hz, want[2 * k + 1], 0.01 * want[2 * k + 1]) << "Stage" << k;
            }
        }
        const std::vector<std::string> lines = linesOf(CircuitNotes(c.d));
        int named = 0;
        const double over = 20 * std::log10(4.0 / c.input);
        for (std::size_t k = 0; k < plan.size(); ++k) {
            const std::string head = header(plan[k].chip, vemo::strFormat("Stage%d", int(k))) + "Peak gain: ";
            bool found = false;
            for (const std::string& line : lines)
                if (line.rfind(head, 0) == 0) {
                    found = true;
                    double db = 0, khz = 0, volts = 0;
                    EXPECT_EQ(std::sscanf(line.c_str() + head.size(),
                                          "%lf dB at %lf kHz, past the CAMs' 4 V swing for a %lf V input",
                                          &db, &khz, &volts),
                              3)
                        << line;
                    EXPECT_NEAR(db, want[2 * k], c.near) << line;
                    EXPECT_EQ(volts, c.input) << line;
                }
            // Stages near the margin may go either way with the sampling.
            if (std::fabs(want[2 * k] - over - 0.2) > c.near) {
                EXPECT_EQ(found, !c.smallSignal && want[2 * k] > over + 0.2)
                    << "Stage" << k << " at " << want[2 * k] << " dB";
            }
            named += found;
        }
        EXPECT_EQ(named, c.named);
    }
}

// The last chip's output holds each sample for a CAM clock period, through its hold or its last stage:
// a line names where it droops past 0.5 dB under the design, from where to which band edge, and only an
// edge below half the CAM clock (ten times the corner of a high-pass and of a band-stop's upper band);
// where the filter passes on above that edge, it names where the output is 3 dB under the design.
TEST(CircuitNotes, TheHeldOutputsDroopAndTheRangeItHoldsFor)
{
    struct Told
    {
        double topKHz;
        const char* edge;
        bool above; // the line goes on above the edge
    };
    struct Case
    {
        const char* name;
        FilterDesign d;
        std::string holder;      // the CAM that holds the output
        std::vector<Told> lines; // none: no line
    } cases[] = {
        {"inverse-Chebyshev high-pass",
         built(HighPass, InverseChebyshev, 3, 20, 1, 10, 1, 35),
         "Hold0",
         {{30, "ten times the corner", true}}},
        {"elliptic band-stop", built(BandStop, Elliptic, 0.9, 1.1, 0.98, 1.02, 0.5, 40), "Hold0", {}},
        // At a CAM clock of four times its upper corner the band-stop droops past 0.5 dB below both
        // corners; ten times the upper one lies above half the clock.
        {"elliptic band-stop at a slow clock",
         clocked(built(BandStop, Elliptic, 0.9, 1.1, 0.98, 1.02, 0.5, 40), 4.5),
         "Hold0",
         {{0, "the lower corner", false}, {1.1, "the upper corner", true}}},
        {"default low-pass", built(LowPass, Butterworth, 1, 20, 2, 10, 3, 30), "Stage2", {}},
        {"band-pass", built(BandPass, Butterworth, 1, 2, 0.5, 4, 3, 30), "Stage2", {}},
        // Held by its last stage at a CAM clock of four times its upper corner.
        {"band-pass at a slow clock",
         clocked(built(BandPass, Butterworth, 1, 2, 0.5, 4, 3, 30), 8),
         "Stage2",
         {{2, "the upper corner", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.d.DesignValid);
        const std::vector<std::string> lines = linesOf(CircuitNotes(c.d));
        std::vector<std::string> held;
        for (const std::string& line : lines)
            if (line.find("Output held for a CAM clock period") != std::string::npos)
                held.push_back(line);
        ASSERT_EQ(held.size(), c.lines.size()) << CircuitNotes(c.d);
        const double fc = CamClockHz(c.d);
        for (std::size_t i = 0; i < held.size(); ++i) {
            const Told& want = c.lines[i];
            const std::string head =
                header(BuildStagePlan(c.d).back().chip, c.holder) + "Output held for a CAM clock period: ";
            ASSERT_EQ(held[i].rfind(head, 0), 0u) << held[i];
            double figure = 0, from = 0, to = 0;
            int used = 0;
            const char* rest = held[i].c_str() + head.size();
            if (std::sscanf(rest, "down to %lf dB from %lf to %lf kHz, %n", &figure, &from, &to, &used) !=
                3) {
                ASSERT_EQ(std::sscanf(rest, "%lf dB at %lf kHz, %n", &figure, &to, &used), 2) << held[i];
                from = to;
            }
            EXPECT_LT(figure, -0.5);
            // The lower corner of a band-stop as the design holds it.
            const double top = want.topKHz > 0 ? want.topKHz : c.d.CornerLow;
            EXPECT_NEAR(to, top, 1e-3 * top);
            EXPECT_LE(from, to);
            EXPECT_LT(to * 1000, fc / 2);
            const std::string tail = rest + used;
            EXPECT_EQ(tail.rfind(want.edge, 0), 0u) << tail;
            EXPECT_EQ(tail.find("; above it the output still passes") != std::string::npos, want.above)
                << tail;
        }
    }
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
