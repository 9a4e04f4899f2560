// Frequency transformations of the section table, stage quantities and the CAM limit check.
#include "filter/design/FilterDesign.h"

#include <cmath>

namespace {

// Both ends count as inside. Since a comparison with NaN is false, a NaN value passes as well.
bool inRange(double v, double lo, double hi)
{
    return !(v < lo) && !(v > hi);
}

// Expands (s - r)(s - r*) for a root r and its conjugate r*: the s term is minus their sum, the
// constant term their product. One root of a conjugate pair is therefore enough to rebuild a
// section.
SectionCoefficients quadratic(Complex root)
{
    return {1, -2 * root.re, root.norm()};
}

// One root of a prototype quadratic s2·s² + s1·s + s0 (the negated r1 of the solver).
Complex prototypeRoot(const SectionCoefficients& c)
{
    return -SolveComplexQuadratic(Complex(c.s2), Complex(c.s1), Complex(c.s0)).r1;
}

} // namespace

// Returns the roots with their signs turned: for 1, 3, 2 it gives 2 and 1, where s² + 3s + 2 is
// zero at -2 and -1. Callers either negate the result or hand in the middle term with the opposite
// sign. A must not be zero, as both results are divided by 2A.
ComplexPair SolveComplexQuadratic(Complex A, Complex B, Complex C)
{
    Complex disc = (B * B - 4.0 * (A * C)).sqrt();
    Complex twoA = 2.0 * A;
    return {(B + disc) / twoA, (B - disc) / twoA};
}

void TransformSections(FilterDesign& d, int approximation)
{
    if (approximation > 3)
        return;
    // The inverse Chebyshev prototype has its unit frequency at the stop-band edge, so it is
    // scaled by the stop frequencies and the others by the corners. Low-pass and high-pass use the
    // low frequency alone.
    double fL = approximation == InverseChebyshev ? d.StopLow : d.CornerLow;
    double fH = approximation == InverseChebyshev ? d.StopHigh : d.CornerHigh;
    double wL = fL * kRadPerKHz;
    double B = fH * kRadPerKHz - wL;
    // The centre is the geometric mean of the edges; 1000000 turns kHz² into Hz². Edges of 1 and 4
    // kHz give 2000 Hz, about 12566 rad/s.
    double wc = std::sqrt(fL * fH * 1000000) * kTwoPi;
    switch (d.FilterType) {
    case LowPass:
        LowpassToLowpass(d, wL, approximation);
        break;
    case HighPass:
        LowpassToHighpass(d, wL, approximation);
        break;
    case BandPass:
        LowpassToBandpass(d, B, wc, approximation);
        break;
    case BandStop:
        LowpassToBandstop(d, B, wc, approximation);
        break;
    }
}

// Replaces s by s/w0 and multiplies each section by w0², or by w0 for a first-order one. Leading
// coefficients and gain stay as they are: s² + 2s + 4 with w0 = 10 becomes s² + 20s + 400.
void LowpassToLowpass(FilterDesign& d, double w0, int approximation)
{
    int n = d.Orders[approximation];
    int m = (n + 1) / 2;
    int i = 0;
    // An odd order keeps its first-order section at index 0, so order 5 has three sections and the
    // loop starts at 1.
    if (n % 2) {
        d.Numerators[0].s0 *= w0;
        d.Denominators[0].s0 *= w0;
        i = 1;
    }
    for (; i < m; ++i) {
        for (SectionCoefficients* c : {&d.Numerators[i], &d.Denominators[i]}) {
            c->s1 *= w0;
            c->s0 *= w0 * w0;
        }
    }
}

// Replaces s by w0/s, multiplies by s² and divides by the old s0 to make the leading coefficient
// 1. That division moves into GainConstant, so no s0 may be zero. With w0 = 10, s² + 2s + 4
// becomes s² + 5s + 25, and a constant numerator becomes s².
void LowpassToHighpass(FilterDesign& d, double w0, int approximation)
{
    int n = d.Orders[approximation];
    int m = (n + 1) / 2;
    int i = 0;
    if (n % 2) {
        SectionCoefficients& N = d.Numerators[0];
        SectionCoefficients& D = d.Denominators[0];
        // The gain and the new N.s0 both need old coefficients, so they are computed before N.s0
        // and N.s1 are overwritten.
        d.GainConstant *= N.s0 / D.s0;
        N.s0 = w0 * N.s1 / N.s0;
        N.s1 = 1;
        D.s0 = w0 / D.s0;
        i = 1;
    }
    for (; i < m; ++i) {
        d.GainConstant *= d.Numerators[i].s0 / d.Denominators[i].s0;
        for (SectionCoefficients* c : {&d.Numerators[i], &d.Denominators[i]}) {
            // The old s0 is kept because c->s0 is overwritten, and s2 is set to 1 last because the
            // line before still reads it.
            double s0 = c->s0;
            c->s1 = w0 * c->s1 / s0;
            c->s0 = w0 * w0 * c->s2 / s0;
            c->s2 = 1;
        }
    }
}

namespace {

// What the low-pass to band-pass and band-stop transformations do differently, the rest of their
// work being one (lowpassToBand).
struct BandTransform
{
    // The first-order section of an odd prototype.
    void (*firstOrder)(FilterDesign& d, double B, double w02, SectionCoefficients& num, SectionCoefficients& den);
    // The factor a second-order section's numerator and denominator give the gain constant; none
    // when null.
    double (*sectionGain)(const SectionCoefficients& num, const SectionCoefficients& den);
    // Both new numerators of a prototype numerator without its s² term.
    SectionCoefficients (*constantNumerator)(const SectionCoefficients& num, double B, double w02);
    // The s term of the quadratic whose roots give the two new sections of a prototype root.
    Complex (*middleTerm)(Complex root, double B);
};

// Every section of the low-pass prototype becomes two (the first-order one, one) of the band filter of
// width B around w0.
void lowpassToBand(FilterDesign& d, double B, double w0, int approximation, const BandTransform& t)
{
    int n = d.Orders[approximation];
    int m = (n + 1) / 2;
    // The order is doubled only after n and m are taken, as the loop walks the prototype's
    // sections. A prototype of order 3 has two sections and yields three: one from the first-order
    // section and two from the other.
    d.Orders[approximation] = 2 * n;
    d.TableSize = 3 * n + 3;
    // TableSize counts three coefficients per section, which makes n + 1 entries with the last one
    // left over. The results need their own vectors, since writing in place would overwrite
    // prototype sections not yet read.
    std::vector<SectionCoefficients> newN(d.TableSize / 3), newD(d.TableSize / 3);
    double w02 = w0 * w0;
    int i = 0, out = 0;
    if (n % 2) {
        t.firstOrder(d, B, w02, newN[0], newD[0]);
        i = 1;
        out = 1;
    }
    for (; i < m; ++i, out += 2) {
        const SectionCoefficients& N = d.Numerators[i];
        if (t.sectionGain)
            d.GainConstant *= t.sectionGain(N, d.Denominators[i]);
        // The solver would divide by a zero s2 here, so a numerator without an s² term gets its
        // result directly, the same for both new sections.
        if (N.s2 == 0) {
            newN[out] = newN[out + 1] = t.constantNumerator(N, B, w02);
        } else {
            Complex z = prototypeRoot(N);
            // The middle term goes in without a minus sign. The solver turns the signs, so Z holds
            // the roots of s² - M·s + w0² themselves. Only one prototype root is followed;
            // quadratic() adds the conjugates.
            ComplexPair Z = SolveComplexQuadratic(1, t.middleTerm(z, B), w02);
            newN[out] = quadratic(Z.r1);
            newN[out + 1] = quadratic(Z.r2);
        }
        Complex p = prototypeRoot(d.Denominators[i]);
        ComplexPair P = SolveComplexQuadratic(1, t.middleTerm(p, B), w02);
        newD[out] = quadratic(P.r1);
        newD[out + 1] = quadratic(P.r2);
    }
    d.Numerators = std::move(newN);
    d.Denominators = std::move(newD);
}

} // namespace

// Replaces s by (s² + w0²)/(B·s). Numerator and denominator are both multiplied by B·s, so the
// gain constant needs no factor. A constant numerator c becomes c·B²·s², shared evenly as B·√c·s
// per section.
void LowpassToBandpass(FilterDesign& d, double B, double w0, int approximation)
{
    static constexpr BandTransform kBandpass = {
        [](FilterDesign& d, double B, double w02, SectionCoefficients& num, SectionCoefficients& den) {
            const SectionCoefficients& N = d.Numerators[0];
            num = {N.s1, B * N.s0, w02 * N.s1};
            den = {1, B * d.Denominators[0].s0, w02};
        },
        nullptr,
        [](const SectionCoefficients& N, double B, double) { return SectionCoefficients{0, B * std::sqrt(N.s0), 0}; },
        [](Complex root, double B) { return root * Complex(B); },
    };
    lowpassToBand(d, B, w0, approximation, kBandpass);
}

// Replaces s by B·s/(s² + w0²) and divides by the old s0, which goes into the gain constant. A
// constant numerator becomes s² + w0² in both sections, a zero of transmission at w0.
void LowpassToBandstop(FilterDesign& d, double B, double w0, int approximation)
{
    static constexpr BandTransform kBandstop = {
        [](FilterDesign& d, double B, double w02, SectionCoefficients& num, SectionCoefficients& den) {
            const SectionCoefficients& N = d.Numerators[0];
            const SectionCoefficients& D = d.Denominators[0];
            d.GainConstant *= N.s0 / D.s0;
            num = {1, B * N.s1 / N.s0, w02};
            den = {1, B * D.s1 / D.s0, w02};
        },
        [](const SectionCoefficients& N, const SectionCoefficients& D) { return N.s0 / D.s0; },
        [](const SectionCoefficients&, double, double w02) { return SectionCoefficients{1, 0, w02}; },
        [](Complex root, double B) { return Complex(B) / root; },
    };
    lowpassToBand(d, B, w0, approximation, kBandstop);
}

// Reads one section of the transformed table as the frequency, Q and gains of a stage. K is the
// m-th root of the total gain: with three stages, a gain constant of 8 and 0 dB, each stage
// carries 2.
StageQuantities SectionStage(const FilterDesign& d, int approximation, int i)
{
    StageQuantities q;
    int n = d.Orders[approximation];
    int m = (n + 1) / 2;
    // The stages share the gain: the cascade carries the plotted gain once.
    double K = std::pow(std::fabs(d.GainConstant) * std::pow(10.0, d.PassbandGain / 20), 1.0 / m);
    const SectionCoefficients& N = d.Numerators[i];
    const SectionCoefficients& D = d.Denominators[i];
    if (i == 0 && n % 2 && (d.FilterType == LowPass || d.FilterType == HighPass)) {
        q.firstOrder = true;
        if (d.FilterType == LowPass) {
            q.filt = 0;
            q.G = K * std::fabs(D.s1);
            q.Fo = N.s0 * kKHzPerRad;
        } else {
            q.filt = 1;
            q.G = K * std::fabs(N.s1);
            q.Fo = D.s0 * kKHzPerRad;
        }
        q.key = q.G;
        return q;
    }
    // Matches the denominator to s² + (w0/Q)s + w0²: for s² + 5s + 25, w0 is 5 and Q is 1.
    double w0 = std::sqrt(std::fabs(D.s0));
    q.Fo = w0 * kKHzPerRad;
    q.Q = std::fabs(w0 / D.s1);
    // The exception is the band-pass section made from the first-order section of an odd
    // prototype. After the doubling m equals the prototype's order, so an odd m identifies it.
    bool notch =
        (d.FilterType == BandStop || approximation == InverseChebyshev || approximation == Elliptic) &&
        !(d.FilterType == BandPass && i == 0 && m % 2);
    if (notch) {
        q.form = StageForm::Notch;
        q.filt = 3;
        // These are the gains at s = 0 and at very high s, the latter relying on a denominator s²
        // coefficient of 1.
        q.Glow = K * std::fabs(N.s0 / D.s0);
        q.Ghigh = K * std::fabs(N.s2);
        q.key = q.Q * q.Glow;
        return q;
    }
    q.filt = d.FilterType;
    if (d.FilterType == LowPass) {
        q.G = K * std::fabs(N.s0 / D.s0);
    } else if (d.FilterType == HighPass) {
        q.G = K * std::fabs(N.s2);
    } else {
        // The band-pass gain is taken at w0, where s² + w0² vanishes and only the denominator's s
        // term remains. For 5s over s² + 5s + 25, a is 0, b is 1 and Q is 1, so G equals K.
        double a = N.s2 - N.s0 / std::fabs(D.s0);
        double b = N.s1 / w0;
        q.G = K * q.Q * std::sqrt(a * a + b * b);
    }
    q.key = q.Q * q.G;
    return q;
}

// Returns 1 at the first stage with a value out of range and 0 when all stages fit. First-order
// stages have no Q to check.
int CheckCamLimits(const FilterDesign& d, int approximation)
{
    int m = (d.Orders[approximation] + 1) / 2;
    for (int i = 0; i < m; ++i) {
        StageQuantities q = SectionStage(d, approximation, i);
        if (q.firstOrder) {
            if (!inRange(q.G, 0.01, 100) || !inRange(q.Fo, 0, 20000))
                return 1;
            continue;
        }
        if (!inRange(q.Q, 0.01, 70))
            return 1;
        if (q.form == StageForm::Notch) {
            if (!inRange(q.Glow, 0.01, 100) || !inRange(q.Ghigh, 0.01, 100))
                return 1;
        } else if (!inRange(q.G, 0.01, 100)) {
            return 1;
        }
        if (!inRange(q.Fo, 0, 20000))
            return 1;
    }
    return 0;
}

void ScanSectionFrequencies(FilterDesign& d)
{
    // The extremes start crossed over, so the first frequency between them sets both. If no stage
    // is scanned they stay at 0 and 200000.
    d.SectionFreqMax = 0;
    d.SectionFreqMin = 200000.0;
    auto update = [&](double fo) {
        if (fo > d.SectionFreqMax)
            d.SectionFreqMax = fo;
        if (fo < d.SectionFreqMin)
            d.SectionFreqMin = fo;
    };
    if (d.Approximation == Bessel) {
        for (int k = 0; k < d.BesselStages.Count; ++k)
            update(d.BesselStages.Fo[k]);
        return;
    }
    int m = (d.Orders[d.Approximation] + 1) / 2;
    // A table with fewer sections than the order calls for is not read at all.
    if (int(d.Numerators.size()) < m)
        return;
    for (int i = 0; i < m; ++i)
        update(SectionStage(d, d.Approximation, i).Fo);
}

void BuildBesselStages(FilterDesign& d, const FilterPrototype& prototype)
{
    // The design is both input and, through its stage table, output. The overload reads only
    // PassbandGain and FilterType from it, so filling the table does not disturb its input.
    BuildBesselStages(d, prototype, d.BesselStages);
}

void BuildBesselStages(const FilterDesign& d, const FilterPrototype& prototype, BesselStageTable& t)
{
    // Each stage takes an equal share of the gain in dB: 20 dB over two stages is a factor of
    // about 3.16 each. An empty table skips the division by zero.
    double g = t.Count > 0 ? std::pow(10.0, d.PassbandGain / (20.0 * t.Count)) : 1.0;
    for (int k = 0; k < t.Count && k < BesselStageTable::kCapacity; ++k) {
        // Poles are numbered from 1, stages from 0.
        Complex p = prototype.GetPole(k + 1);
        // For a pole at -1 + j this gives 1.414 / 2, about 0.707.
        t.Q[k] = p.abs() / (2 * std::fabs(p.re));
        t.G[k] = g;
        // High-pass inverts the frequency axis, so a pole of magnitude 2 lands at half the unit
        // frequency instead of twice it.
        t.Fo[k] = d.FilterType == HighPass ? kKHzPerRad / p.abs() : p.abs() * kKHzPerRad;
    }
}
