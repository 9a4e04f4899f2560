// The designer's notes on the circuit it builds: the stages a sine below the largest input takes to the
// CAMs' swing, against scipy's cascade of the section table over every frequency up to half the CAM clock;
// where the response at the pins leaves the design, each cause with its share, against scipy and the hold's
// own formula; the CAM clock that mends what the sampling does, entered as the line says.
#include "FilterReference.h"
#include "NotesLines.h"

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

// The lines after their CAM header that begin with what.
std::vector<std::string> told(const std::string& notes, const std::string& what)
{
    std::vector<std::string> out;
    for (const std::string& line : linesOf(notes)) {
        const std::size_t at = line.find("\"    ");
        if (at != std::string::npos && line.compare(at + 5, what.size(), what) == 0)
            out.push_back(line.substr(at + 5));
    }
    return out;
}

double heldDb(double hz, double fc)
{
    const double x = M_PI * hz / fc;
    return 20 * std::log10(std::sin(x) / x);
}

// The gain each section carries: the table's gain constant with the pass-band gain, shared alike.
double sectionGain(const FilterDesign& d)
{
    const int m = (d.Orders[d.Approximation] + 1) / 2;
    return std::pow(std::fabs(d.GainConstant) * std::pow(10.0, d.PassbandGain / 20), 1.0 / m);
}

// The sections of the design's table in stage order, for scipy.
std::string sectionsOf(const FilterDesign& d)
{
    std::string r;
    for (const PlannedStage& p : BuildStagePlan(d)) {
        const SectionCoefficients &n = d.Numerators[size_t(p.section)],
                                  &a = d.Denominators[size_t(p.section)];
        r += std::string(r.empty() ? "" : ", ") + "[" + num(n.s2) + ", " + num(n.s1) + ", " + num(n.s0) +
             ", " + num(a.s2) + ", " + num(a.s1) + ", " + num(a.s0) + "]";
    }
    return "[" + r + "]";
}

// A scipy request for the design's magnitude (dB) at frequencies (Hz), section by section.
std::string responseRequest(const FilterDesign& d, const std::vector<double>& hz)
{
    std::string f;
    for (double v : hz)
        f += (f.empty() ? "" : ",") + num(v);
    return "{\"cmd\": \"cascade\", \"k\": " + num(sectionGain(d)) + ", \"sections\": " + sectionsOf(d) +
           ", \"f\": [" + f + "]}";
}

} // namespace

// The peak gain at every stage's output over every frequency a user can play, up to half the CAM clock:
// scipy's cascade of the design's own sections, each carrying its share of the gain, in stage order (the
// stages' sampled responses stay within 0.1 dB of it, a long cascade's within its stages' sum). A top at
// the low end of the frequencies is told as the gain at DC, not as a peak. The box names exactly the
// stages whose output or integrator A a sine below the form's largest input takes to the 4 V swing, with
// the level from which the first of them clips; none for a design made for small signals.
TEST(CircuitNotes, StagesThatClipAgainstTheSectionCascade)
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
        // The last stage's integrator A peaks where its output does not.
        {"sixth-order Butterworth high-pass", built(HighPass, Butterworth, 2, 20, 0.66, 10, 1, 50), 4, false,
         2},
        {"inverse-Chebyshev band-pass", built(BandPass, InverseChebyshev, 4, 6, 3, 8, 0.5, 50), 4, false, 2},
        // Its partial peaks lie between a corner and the stop band, not in a pass band.
        {"eight-stage band-stop", built(BandStop, Butterworth, 1, 1.3, 1.08, 1.2, 0.1, 30), 4, false, 4},
        {"eight-stage band-stop at 1 V", built(BandStop, Butterworth, 1, 1.3, 1.08, 1.2, 0.1, 30), 1, false,
         0},
        {"eight-stage band-stop, small signal", built(BandStop, Butterworth, 1, 1.3, 1.08, 1.2, 0.1, 30), 4,
         true, 0},
        {"Chebyshev low-pass", built(LowPass, Chebyshev, 1, 20, 1.5, 10, 1, 50), 4, false, 1},
        // The first-order stage of an elliptic low-pass has its largest gain at DC: no peak there.
        {"default elliptic low-pass", built(LowPass, Elliptic, 1, 20, 2, 10, 3, 30), 4, false, 0},
        {"elliptic low-pass at 20 kHz", built(LowPass, Elliptic, 20, 20, 30, 10, 1, 60), 4, false, 1},
    };
    std::vector<std::string> requests;
    for (Case& c : cases) {
        c.d.MaxInputVoltage = c.input;
        c.d.SmallSignal = c.smallSignal;
        const std::vector<PlannedStage> plan = BuildStagePlan(c.d);
        ASSERT_FALSE(plan.empty()) << c.name;
        // From a thousandth of the lowest corner or stage frequency (Hz) to half the clock.
        double lowest = c.d.CornerLow;
        for (const PlannedStage& s : plan)
            lowest = std::min(lowest, s.values.Fo);
        const double fc = CamClockHz(c.d);
        requests.push_back("{\"cmd\": \"partial_peaks\", \"k\": " + num(sectionGain(c.d)) +
                           ", \"bands\": [[" + num(lowest) + ", " + num(fc / 2) +
                           "]], \"sections\": " + sectionsOf(c.d) + "}");
    }
    const std::vector<std::string> answers = runReference(requests);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::vector<PlannedStage> plan = BuildStagePlan(c.d);
        const std::vector<StagePeak> peaks = StagePeakGains(c.d, plan);
        const std::vector<double> want = numbers(answers[i]);
        ASSERT_EQ(want.size(), 2 * plan.size());
        // Both scans start at a thousandth of the lowest corner or stage frequency.
        double lowest = 1000 * c.d.CornerLow;
        for (const PlannedStage& s : plan)
            lowest = std::min(lowest, 1000 * s.values.Fo);
        lowest /= 1000;
        for (std::size_t k = 0; k < plan.size(); ++k) {
            EXPECT_NEAR(peaks[k].db, want[2 * k], c.near) << "Stage" << k;
            // At scipy's low end the gain is the DC gain; a flat peak may lie anywhere along its top.
            if (want[2 * k + 1] < 1.01 * lowest) {
                // A top within a hair of the gain at DC may lie anywhere along it.
                EXPECT_TRUE(peaks[k].kind == GainTop::AtDc || std::fabs(peaks[k].db - want[2 * k]) < 0.02)
                    << "Stage" << k << ": " << peaks[k].kind << " at " << peaks[k].hz << " Hz";
            } else if (want[2 * k] > 0.5 && peaks[k].kind == GainTop::Peak) {
                EXPECT_NEAR(peaks[k].hz, want[2 * k + 1], 0.01 * want[2 * k + 1]) << "Stage" << k;
            }
            // Integrator A: a biquad's only, its top as high as the output's at least where it peaks alone.
            EXPECT_EQ(std::isfinite(peaks[k].inner.db), !plan[k].values.firstOrder) << "Stage" << k;
        }
        int named = 0;
        const double over = 20 * std::log10(4.0 / c.input);
        const std::vector<std::string> notes = linesOf(CircuitNotes(c.d));
        for (std::size_t k = 0; k < plan.size(); ++k) {
            const std::string head =
                header(plan[k].chip, vemo::strFormat("Stage%d", int(k))) + "Clips from a ";
            const double first = std::max(peaks[k].db, peaks[k].inner.db);
            bool found = false;
            for (const std::string& line : notes)
                if (line.rfind(head, 0) == 0) {
                    found = true;
                    const bool inner = peaks[k].inner.db > peaks[k].db;
                    EXPECT_EQ(line.find("integrator A inside it") != std::string::npos, inner) << line;
                    const GainTop& top = inner ? peaks[k].inner : static_cast<const GainTop&>(peaks[k]);
                    EXPECT_EQ(line.find("over the input at DC") != std::string::npos,
                              top.kind == GainTop::AtDc)
                        << line;
                    EXPECT_NE(line.find(vemo::strFormat(" %.2f dB over the input", first)), std::string::npos)
                        << line;
                    // The level from which it clips: the swing over the gain, below the form's input.
                    double level = 0;
                    char unit[4] = {};
                    ASSERT_EQ(std::sscanf(line.c_str() + head.size(), "%lf %3s", &level, unit), 2) << line;
                    level *= std::string(unit) == "mV" ? 1e-3 : std::string(unit) == "uV" ? 1e-6 : 1;
                    EXPECT_NEAR(20 * std::log10(4.0 / level), first, 0.05) << line;
                    EXPECT_LT(level, c.input) << line;
                    EXPECT_NE(line.find(vemo::strFormat("below the %g V Max Input V", c.input)),
                              std::string::npos)
                        << line;
                }
            // Stages near the margin may go either way with the sampling.
            if (std::fabs(first - over - 0.2) > c.near) {
                EXPECT_EQ(found, !c.smallSignal && first > over + 0.2)
                    << "Stage" << k << " at " << first << " dB";
            }
            named += found;
        }
        EXPECT_EQ(named, c.named);
    }
}

// Where the response at the pins leaves the design by more than 0.5 dB in a pass band below half the CAM
// clock (ten times the corner for a band open above, or the corner alone where that lies past half the
// clock), the line under the last chip's output CAM names the worst rise and droop and each cause's share:
// the sampled stages, the realised values and the held output, the last against its own formula and the
// total against scipy's design and the cascade. A stop edge short of As - 1 dB is named the same way.
TEST(CircuitNotes, ThePinsAgainstTheDesignWithEachCause)
{
    struct Case
    {
        const char* name;
        FilterDesign d;
        std::string holder; // the CAM that drives the pins
        int bands, stops;   // lines of each kind
        bool rise, droop;   // a band line names a rise, a droop
        bool clock;         // a CAM clock is proposed (else, where a line is, that none fits)
    } cases[] = {
        // The hold: 1.7 dB under the design at ten times the corner, mended at 94 times the section.
        {"inverse-Chebyshev high-pass", built(HighPass, InverseChebyshev, 3, 20, 1, 10, 1, 35), "Hold0", 1, 0,
         false, true, true},
        // 44 sampled stages at 11 times the band: over the design at the upper corner, under at the lower.
        {"88-pole band-pass", built(BandPass, Butterworth, 1, 1.5, 0.95, 1.58, 1, 80), "Stage43", 1, 0, true,
         true, true},
        // The sampled stages lift the upper stop edge 1.3 dB.
        {"default band-pass", built(BandPass, Butterworth, 2, 10, 1, 20, 3, 30), "Stage3", 0, 1, false, false,
         true},
        // At a CAM clock of four times its upper corner the band-stop droops past 0.5 dB below both
        // corners; ten times the upper one lies above half the clock.
        {"elliptic band-stop at a slow clock",
         clocked(built(BandStop, Elliptic, 0.9, 1.1, 0.98, 1.02, 0.5, 40), 4.5), "Hold0", 2, 0, false, true,
         true},
        // At the 4 MHz the clock rule reaches no faster clock mends the hold at ten times the corner.
        {"Chebyshev high-pass at 100 kHz", built(HighPass, Chebyshev, 100, 20, 50, 10, 1, 40), "Hold0", 1, 0,
         false, true, false},
        {"default low-pass", built(LowPass, Butterworth, 1, 20, 2, 10, 3, 30), "Stage2", 0, 0, false, false,
         false},
        {"elliptic band-stop", built(BandStop, Elliptic, 0.9, 1.1, 0.98, 1.02, 0.5, 40), "Hold0", 0, 0, false,
         false, false},
    };
    std::vector<std::string> requests;
    std::vector<std::vector<notestest::NotedShares>> shares;
    for (const Case& c : cases) {
        std::vector<double> hz;
        std::vector<notestest::NotedShares> all;
        for (const std::string& what : {"Output at the pins", "Stop edge "})
            for (const std::string& line : told(CircuitNotes(c.d), what))
                for (const notestest::NotedShares& s : notestest::notedShares(line)) {
                    all.push_back(s);
                    hz.push_back(s.hz);
                }
        shares.push_back(all);
        requests.push_back(responseRequest(c.d, hz.empty() ? std::vector<double>{1000} : hz));
    }
    const std::vector<std::string> answers = runReference(requests);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.d.DesignValid);
        const std::string notes = CircuitNotes(c.d);
        const std::vector<std::string> bands = told(notes, "Output at the pins against the design "),
                                       stops = told(notes, "Stop edge ");
        EXPECT_EQ(int(bands.size()), c.bands) << notes;
        EXPECT_EQ(int(stops.size()), c.stops) << notes;
        const std::vector<PlannedStage> plan = BuildStagePlan(c.d);
        const std::string head = header(plan.back().chip, c.holder);
        for (const std::string& line : linesOf(notes))
            if (line.find("Output at the pins") != std::string::npos ||
                line.find("Stop edge") != std::string::npos || line.find("CAM clock") != std::string::npos)
                EXPECT_EQ(line.rfind(head, 0), 0u) << line;
        const double fc = CamClockHz(c.d);
        bool rise = false, droop = false;
        for (const std::string& line : bands)
            for (const notestest::NotedShares& s : notestest::notedShares(line)) {
                rise = rise || s.total > 0.5;
                droop = droop || s.total < -0.5;
                EXPECT_GT(std::fabs(s.total), 0.5) << line;
                EXPECT_LT(s.hz, fc / 2) << line;
            }
        EXPECT_EQ(rise, c.rise);
        EXPECT_EQ(droop, c.droop);
        // Each share: the hold's from its formula, no realised values without a reply, the total their sum
        // and the pins' departure from scipy's design (the stages' continuous responses are the design's).
        const std::vector<double> designed = numbers(answers[i]);
        for (std::size_t k = 0; k < shares[i].size(); ++k) {
            const notestest::NotedShares& s = shares[i][k];
            EXPECT_NEAR(s.held, heldDb(s.hz, fc), 0.006) << s.hz;
            EXPECT_EQ(s.realised, 0.0) << s.hz;
            EXPECT_NEAR(s.total, s.sampled + s.held, 0.011) << s.hz;
            std::complex<double> sampled = 1, continuous = 1;
            for (const PlannedStage& p : plan) {
                sampled *= SampledStageResponse(p.values, s.hz, fc);
                continuous *= StageResponse(p.values, s.hz);
            }
            EXPECT_NEAR(20 * std::log10(std::abs(continuous)), designed[k], 0.01) << s.hz;
            EXPECT_NEAR(20 * std::log10(std::abs(sampled)) + heldDb(s.hz, fc) - designed[k], s.total, 0.011)
                << s.hz;
        }
        // The CAM clock proposed: entered as the line says, the divisors give it; there the notes have
        // nothing left to tell of the pins.
        const std::vector<std::string> clocks = told(notes, "A CAM clock of "),
                                       none = told(notes, "No CAM clock ");
        EXPECT_EQ(clocks.size(), c.clock ? 1u : 0u) << notes;
        EXPECT_EQ(none.size(), !c.clock && c.bands + c.stops ? 1u : 0u) << notes;
        for (const std::string& line : clocks) {
            double clock = 0, ratio = 0, section = 0, entered = 0;
            ASSERT_EQ(std::sscanf(line.c_str(),
                                  "A CAM clock of %lf kHz, %lf times the highest section frequency "
                                  "(%lf kHz)",
                                  &clock, &ratio, &section),
                      3)
                << line;
            const std::size_t at = line.find("enter a CAM Clock Freq. of ");
            ASSERT_NE(at, std::string::npos) << line;
            ASSERT_EQ(std::sscanf(line.c_str() + at, "enter a CAM Clock Freq. of %lf kHz", &entered), 1)
                << line;
            EXPECT_GT(clock * 1000, fc);
            EXPECT_LE(clock, 4000.0);
            EXPECT_NEAR(ratio, clock / c.d.SectionFreqMax, 0.01 * ratio);
            EXPECT_NEAR(section, c.d.SectionFreqMax, 1e-3 * section);
            const FilterDesign at2 = clocked(c.d, double(float(entered)));
            EXPECT_NEAR(CamClockHz(at2) / 1000, clock, 5e-5 * clock);
            const std::string after = CircuitNotes(at2);
            EXPECT_TRUE(told(after, "Output at the pins").empty() || c.bands == 2) << after;
            EXPECT_TRUE(told(after, "Stop edge ").empty()) << after;
        }
    }
}

// VEMO's answer moves a stage's values: the share of the realised values is the change of those stages'
// responses, scipy's ratio of the continuous sections at the CAM clock's fiftieth; the sampled stages and
// the hold keep theirs, and no faster clock is proposed for what the values do.
TEST(CircuitNotes, RealisedValuesHaveTheirOwnShare)
{
    FilterDesign d = built(LowPass, Chebyshev, 1, 20, 2, 10, 3, 30);
    const std::vector<PlannedStage> plan = BuildStagePlan(d);
    ASSERT_EQ(plan.size(), 2u);
    // Each stage's Q realised 6 % high.
    std::string reply = "//Response to:\nCAMQueryParameters\n;\n";
    for (std::size_t k = 0; k < plan.size(); ++k)
        reply += vemo::strFormat("ChipInstance Filter%d CAMInstance Stage%d \nQ %g -1 -1 %.10g ;\n\n",
                                 plan[k].chip, int(k), plan[k].values.Q, plan[k].values.Q * 1.06);
    const std::string notes = CircuitNotes(d, reply);
    const std::vector<std::string> bands = told(notes, "Output at the pins against the design ");
    ASSERT_EQ(bands.size(), 1u) << notes;
    EXPECT_TRUE(told(notes, "A CAM clock of ").empty()) << notes;
    EXPECT_TRUE(told(notes, "No CAM clock ").empty()) << notes;
    const std::vector<notestest::NotedShares> shares = notestest::notedShares(bands[0]);
    ASSERT_FALSE(shares.empty());
    // scipy: the two sections with their Q raised over the sections as designed.
    std::vector<std::string> requests;
    for (double raise : {1.0, 1.06}) {
        Zpk z;
        for (const PlannedStage& p : plan) {
            const double w0 = p.values.Fo * kRadPerKHz, q = p.values.Q * raise;
            double lead = 1;
            sectionRoots({1, w0 / q, w0 * w0}, z.p, lead);
            z.k *= p.values.G * w0 * w0;
        }
        std::string f;
        for (const notestest::NotedShares& s : shares)
            f += (f.empty() ? "" : ",") + num(s.hz);
        requests.push_back(zpkRequest("response", z, "\"f\":[" + f + "]"));
    }
    const std::vector<std::string> answers = runReference(requests);
    const std::vector<double> as = numbers(answers[0]), raised = numbers(answers[1]);
    for (std::size_t k = 0; k < shares.size(); ++k) {
        SCOPED_TRACE(bands[0]);
        EXPECT_NEAR(shares[k].realised, raised[k] - as[k], 0.03);
        EXPECT_LT(std::fabs(shares[k].sampled + shares[k].held), 0.5);
        EXPECT_GT(std::fabs(shares[k].realised), 0.5);
    }
}

// A reply naming a stage's Fo 0 or its Q 0 (capacitors that give no pole pair, which VEMO's parameter
// errors name) is worked out without end or fault and tells nothing of that stage; one past half the clock
// gives the realised values' share at the pins.
TEST(CircuitNotes, AReplyOffTheClockIsTakenAsItStands)
{
    const FilterDesign d = built(LowPass, Butterworth, 1, 20, 2, 10, 3, 30);
    for (const char* values : {"Fo 1 -1 -1 0", "Q 1 -1 -1 0", "Fo 1 -1 -1 1e9"}) {
        SCOPED_TRACE(values);
        const std::string reply =
            std::string("//Response to:\nCAMQueryParameters\n;\nChipInstance Filter0 CAMInstance Stage1 \n") +
            values + " ;\n\n";
        const std::string notes = CircuitNotes(d, reply);
        EXPECT_EQ(notes.find("realised values -") != std::string::npos,
                  std::string(values).find("1e9") != std::string::npos)
            << notes;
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
