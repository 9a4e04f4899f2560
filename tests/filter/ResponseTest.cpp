// Response on the engine's grid against scipy's freqs_zpk, group delay, the grid and the unwrapper.
#include "FilterReference.h"

#include <cmath>

#include "foundation/core/StrFormat.h"

using namespace filtertest;

namespace {

// The edges come in the order low corner, high corner, low stop, high stop, in kHz, followed by
// ripple, attenuation and gain in dB. All are doubles, so the compiler will not notice a swapped
// pair.
FilterDesign designOf(int type, int approx, double cl, double ch, double sl, double sh, double ap = 1,
                      double as = 40, double g = 0)
{
    FilterDesign d;
    d.FilterType = type;
    d.Approximation = approx;
    d.PassbandRipple = ap;
    d.StopbandAttenuation = as;
    d.PassbandGain = g;
    d.CornerLow = cl;
    d.CornerHigh = ch;
    d.StopLow = sl;
    d.StopHigh = sh;
    return d;
}

std::string freqList(const std::vector<double>& f)
{
    std::string s = "[";
    for (std::size_t i = 0; i < f.size(); ++i)
        s += (i ? "," : "") + num(f[i]);
    return s + "]";
}

// fmod keeps the sign of its argument, so both corrections are needed: 350 becomes -10 and -350
// becomes 10. This lets phases that differ by whole turns compare as equal.
double wrap360(double a)
{
    a = std::fmod(a, 360.0);
    if (a > 180)
        a -= 360;
    if (a < -180)
        a += 360;
    return a;
}

} // namespace

TEST(ComputeResponse, AgreesWithScipyForEveryApproximationAndType)
{
    std::vector<FilterDesign> designs;
    // Bessel is left out here because its response is computed separately and has its own test
    // below.
    for (int approx = 0; approx <= 3; ++approx) {
        designs.push_back(designOf(LowPass, approx, 1, 20, 2, 10, 3, 30, 2));
        designs.push_back(designOf(HighPass, approx, 2, 0, 1, 0, 0.5, 45, -3));
        designs.push_back(designOf(BandPass, approx, 10, 20, 5, 30, 1, 40));
        designs.push_back(designOf(BandStop, approx, 5, 40, 10, 20, 1, 30));
    }
    std::vector<std::string> requests;
    for (FilterDesign& d : designs) {
        Recompute(d);
        ASSERT_TRUE(d.DesignValid);
        Zpk z = tableZpk(d, d.Approximation);
        // The coefficient table does not include the passband gain, so it is put into the
        // reference as a factor: 2 dB is about 1.259.
        z.k *= std::pow(10.0, d.PassbandGain / 20);
        // The grid fills the entry at index PointCount as well, hence one point more than the
        // count.
        std::vector<double> f(d.Response.Frequency.begin(),
                              d.Response.Frequency.begin() + d.Response.PointCount + 1);
        requests.push_back(zpkRequest("response", z, "\"f\":" + freqList(f)));
    }
    // The requests go out as one batch, and answers are matched to designs by position.
    std::vector<std::string> answers = runReference(requests);
    ASSERT_EQ(answers.size(), requests.size());
    for (std::size_t c = 0; c < designs.size(); ++c) {
        const FilterDesign& d = designs[c];
        const FrequencyResponse& r = d.Response;
        std::string name =
            "type " + std::to_string(d.FilterType) + " approximation " + std::to_string(d.Approximation);
        std::size_t count = r.PointCount + 1;
        std::vector<double> v = numbers(answers[c]);
        // An answer holds three blocks of equal length, one after the other: magnitude in dB,
        // phase in degrees and group delay.
        ASSERT_EQ(v.size(), 3 * count) << name;
        int m = (d.Orders[d.Approximation] + 1) / 2;
        // The engine adds 180 degrees when the number of sections is odd, which the reference does
        // not do. Whole turns are removed by wrap360.
        double turn = m % 2 ? 180 : 0;
        for (std::size_t i = 0; i < count; ++i) {
            // Close to a zero on the axis the value is mostly rounding error, in the reference as
            // in the engine, so neither magnitude nor phase can be compared there.
            if (v[i] < -300)
                continue; // a transmission zero
            EXPECT_NEAR(r.MagnitudeDb[i], v[i], 1e-6) << name << " point " << i;
            EXPECT_NEAR(wrap360(r.Phase[i] - v[count + i] - turn), 0, 1e-6) << name << " point " << i;
        }
        // The group delay at every grid point, high-Q sections included: exact, stored negative.
        for (std::size_t i = 0; i < count; ++i) {
            if (v[i] < -300)
                continue;
            // The factor 1000 turns seconds into milliseconds. As the delays are stored negative,
            // the peak is the smallest value, which is why it must be at or below each point.
            double ref = -1000 * std::fabs(v[2 * count + i]);
            EXPECT_NEAR(r.GroupDelay[i], ref, 1e-6 * std::fabs(r.GroupDelayPeak)) << name << " point " << i;
            EXPECT_LE(r.GroupDelayPeak, r.GroupDelay[i]) << name << " point " << i;
        }
    }
}

TEST(ComputeResponse, GridAndPartCases)
{
    FilterDesign d = designOf(LowPass, Butterworth, 1, 20, 2, 10, 3, 30);
    // The count goes in as 364 and sets the length of the vectors; the builder then leaves it at
    // 328. Index 324 is the right edge of the plot, 108 steps per decade, and the last four steps
    // run on to 11 kHz.
    d.Response.PointCount = 120 * 3 + 4;
    d.Decades = 3;
    d.TopDecade = 1;
    d.DecadeWidth = (d.PlotRight - d.PlotLeft) / 3;
    BuildFrequencyGrid(d);
    EXPECT_EQ(d.Response.Frequency.size(), 364u);
    EXPECT_EQ(d.Response.PointCount, 328);
    EXPECT_EQ(d.Response.Frequency[0], 10); // 10^(TopDecade - 3) kHz
    EXPECT_NEAR(d.Response.Frequency[324], 10000, 1e-9);
    EXPECT_NEAR(d.Response.XPosition[324], d.PlotRight, 1e-9);
    EXPECT_NEAR(d.Response.Frequency[328], 11000, 1e-9);
    EXPECT_EQ(d.Response.XPosition[0], d.PlotLeft);

    // A zero exactly on a grid point: no phase from it, the magnitude floor of -600 dB.
    FilterDesign z = d;
    z.Orders[Butterworth] = 2;
    // Taking w from the stored grid value makes s^2 + w^2 cancel at that very point. A rounded
    // frequency would leave a small remainder and miss the floor.
    double w = z.Response.Frequency[100] * kTwoPi;
    z.Numerators = {{1, 0, w * w}};
    z.Denominators = {{1, 1000, 1e7}};
    z.GainConstant = 1;
    ComputeResponse(z);
    EXPECT_EQ(z.Response.MagnitudeDb[100], -600);
    // With the numerator at zero, the denominator alone supplies the phase; the long constant is
    // 180 / pi.
    double denPhase = -std::atan2(w * 1000, 1e7 - w * w) * 57.295779513082195;
    EXPECT_NEAR(z.Response.Phase[100], denPhase + 180, 1e-9) << "one section: odd count adds 180";

    // Two sections: no 180; across the phase jump of the zero on the axis the delay is still the
    // denominators' own (the zero adds no delay).
    FilterDesign two = d;
    two.Orders[Butterworth] = 4;
    // The first section has its zero on the axis and the second a constant numerator. The damping
    // terms 1 and 1000 make one very sharp and one broad pole pair at the same frequency, so the
    // phase also turns steeply at the poles.
    two.Numerators = {{1, 0, w * w}, {0, 0, 1e7}};
    two.Denominators = {{1, 1, 1e7}, {1, 1000, 1e7}};
    two.GainConstant = 1;
    ComputeResponse(two);
    const FrequencyResponse& r = two.Response;
    int jumps = 0;
    for (int i = 1; i <= r.PointCount; ++i)
        if (std::fabs(r.Phase[i] - r.Phase[i - 1]) >= 170) {
            ++jumps;
            // The delay of a denominator s^2 + b s + c is b (c + w^2) / ((c - w^2)^2 + (b w)^2),
            // the derivative of its phase, summed over both sections. A delay taken from phase
            // differences would spike at these jumps.
            double wi = r.Frequency[i] * kTwoPi, tau = 0;
            for (double b : {1.0, 1000.0})
                tau += b * (1e7 + wi * wi) / (std::pow(1e7 - wi * wi, 2) + std::pow(b * wi, 2));
            EXPECT_NEAR(r.GroupDelay[i], -1000 * tau, 1e-9 * 1000 * tau) << "point " << i;
        }
    // Makes sure that the loop met at least one jump; otherwise it would have compared nothing.
    EXPECT_GE(jumps, 1);
    double w1 = r.Frequency[1] * kTwoPi;
    double expected =
        (std::atan2(w1 * 1, 1e7 - w1 * w1) + std::atan2(w1 * 1000, 1e7 - w1 * w1)) * -57.295779513082195;
    EXPECT_NEAR(r.Phase[1], expected, 1e-9) << "even count: no 180";
}

// Normalised at s = 0 of the evaluation variable: DC for low-pass, infinite frequency for high-pass, also
// when the axis ends at a high-pass corner.
TEST(ComputeBesselResponse, AgreesWithScipyOnItsOwnPoles)
{
    struct Case
    {
        int type;
        double corner, stop;
    } cases[] = {{LowPass, 1, 8}, {HighPass, 1, 0.125}, {HighPass, 10, 1.25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(vemo::strFormat("type %d corner %g", c.type, c.corner));
        const int type = c.type;
        FilterDesign d = designOf(type, Bessel, c.corner, 20, c.stop, 10, 3, 30, 4);
        RecomputeResult res = Recompute(d);
        ASSERT_TRUE(res.curves);
        const FrequencyResponse& r = d.Response;
        // The poles are rebuilt from the prototype with the order that the design arrived at. The
        // gain of the reference is left alone, since it drops out when the passband value is
        // subtracted.
        BesselPrototype p(d.Orders[Bessel], false);
        p.ScalePrototype(d.CornerLow * 1000, type);
        Zpk z;
        for (int i = 1; i <= d.Orders[Bessel]; ++i) {
            Complex q = p.GetPole(i);
            z.p.emplace_back(q.re, q.im);
        }
        std::vector<double> f;
        // The high-pass is evaluated at 1/w in place of w. Written as a frequency in Hz that is 1
        // / (4 pi^2 f), because 2 pi times it equals 1 / (2 pi f).
        for (int i = 0; i < r.PointCount; ++i)
            f.push_back(type == HighPass ? 1 / (4 * M_PI * M_PI * r.Frequency[i]) : r.Frequency[i]);
        f.push_back(0); // the passband end
        std::vector<std::string> answers =
            runReference({zpkRequest("response", z, "\"f\":" + freqList(f) + ",\"unwrap\":1")});
        std::vector<double> v = numbers(answers.at(0));
        std::size_t count = r.PointCount;
        ASSERT_EQ(v.size(), 3 * (count + 1));
        // The value at the appended frequency 0, the last entry of the magnitude block.
        // Subtracting it puts the passband end at the design's gain of 4 dB.
        const double passband = v[count];
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_NEAR(r.MagnitudeDb[i], 4 + v[i] - passband, 1e-6) << "point " << i;
            // For a high-pass the evaluation variable falls as the frequency rises, so the phase
            // changes sign. Both curves are compared relative to their first point, which removes
            // a constant offset.
            double phase = type == HighPass ? -v[count + 1 + i] : v[count + 1 + i];
            EXPECT_NEAR(r.Phase[i] - r.Phase[0], phase - (type == HighPass ? -v[count + 1] : v[count + 1]),
                        1e-6)
                << "point " << i;
            // Exact from the poles: high-pass through v = -1/w, whose slope is 1/w^2.
            double w = 2 * M_PI * r.Frequency[i];
            double tau = 1000 * v[2 * (count + 1) + i] * (type == HighPass ? 1 / (w * w) : 1.0);
            // These delays are stored positive, unlike those of the other approximations, so the
            // peak here is the largest value.
            EXPECT_NEAR(r.GroupDelay[i], std::fabs(tau), 1e-6 * r.GroupDelayPeak) << "point " << i;
            EXPECT_LE(r.GroupDelay[i], r.GroupDelayPeak) << "point " << i;
            EXPECT_LE(r.MagnitudeDb[i], 4 + 1e-9) << "point " << i;
        }
        EXPECT_EQ(r.MagnitudeDb[r.PointCount], 0) << "the point the loop skips stays 0";
        if (c.corner == 10) {
            ASSERT_LT(r.Frequency[count - 1], 11000) << "the axis ends at the corner";
            std::size_t corner = 0;
            // The small margin finds the grid point at 10 kHz even if rounding leaves it slightly
            // below.
            while (corner < count && r.Frequency[corner] < 10000 - 1e-6)
                ++corner;
            ASSERT_LT(corner, count);
            // If the curve were normalised at the end of the axis, the corner would read close to
            // the full 4 dB.
            EXPECT_LT(r.MagnitudeDb[corner], 4 - 2.5) << "the corner lies below the passband gain";
        }
    }
}

TEST(PhaseUnwrapper, SequenceAndIndependentCurves)
{
    PhaseUnwrapper a, b;
    double v[3] = {170, -175, -170};
    // False starts a curve and leaves its first value as it is; true continues from the previous
    // point. From 170 to -175 is a drop of 345, so 360 is added to give 185, and the same turn
    // carries over to make -170 into 190. Values are changed in place.
    a.UnwrapPhase(false, v[0]);
    a.UnwrapPhase(true, v[1]);
    double other = 10;
    b.UnwrapPhase(false, other); // a second curve leaves the first alone
    a.UnwrapPhase(true, v[2]);
    EXPECT_EQ(v[0], 170);
    EXPECT_EQ(v[1], 185);
    EXPECT_EQ(v[2], 190);
}
