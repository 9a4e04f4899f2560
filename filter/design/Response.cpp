// Frequency grid, response of the section table and of a Bessel pole table, phase unwrapping.
#include "filter/design/FilterDesign.h"

#include <cmath>

namespace {

// Widens the range outwards to whole degrees. The caller must first set the limits to -2000000000
// and 2000000000, so that the first phase replaces both.
void phaseExtremes(FrequencyResponse& r, int i)
{
    if (r.PhaseMaxUnits < r.Phase[i])
        r.PhaseMaxUnits = static_cast<int>(std::ceil(r.Phase[i]));
    if (r.PhaseMinUnits > r.Phase[i])
        r.PhaseMinUnits = static_cast<int>(std::floor(r.Phase[i]));
}

void phaseUnits(FrequencyResponse& r)
{
    // Converts degrees to multiples of 180, rounding outwards: -10 and -350 become 0 and -2. It
    // overwrites its own input, so it may run only once per response.
    r.PhaseMaxUnits = static_cast<int>(std::ceil(r.PhaseMaxUnits * 0.005555555555555556));
    r.PhaseMinUnits = static_cast<int>(std::floor(r.PhaseMinUnits * 0.005555555555555556));
    // A flat phase would give an empty range, so it is widened by one unit.
    if (r.PhaseMaxUnits == r.PhaseMinUnits)
        r.PhaseMaxUnits += 1;
}

} // namespace

// Must be called in frequency order, with continued false for the first point. A step of more than
// 90 degrees is taken as a wrap: after -170, a raw 175 becomes -185, and the offset of -360 then
// carries on to the following points.
void PhaseUnwrapper::UnwrapPhase(bool continued, double& value)
{
    if (!continued) {
        offset_ = 0;
        previous_ = value;
        return;
    }
    value += offset_;
    if (std::fabs(previous_ - value) > 90) {
        if (value > previous_) {
            value -= 360;
            offset_ -= 360;
        } else {
            value += 360;
            offset_ += 360;
        }
    }
    previous_ = value;
}

// Needs PointCount, Decades, TopDecade, DecadeWidth and PlotLeft set beforehand. All the curves
// are cleared along with the frequencies.
void BuildFrequencyGrid(FilterDesign& d)
{
    FrequencyResponse& r = d.Response;
    std::size_t size = r.PointCount > 0 ? std::size_t(r.PointCount) : 0;
    for (std::vector<double>* v :
         {&r.Frequency, &r.MagnitudeVV, &r.MagnitudeDb, &r.Phase, &r.GroupDelay, &r.XPosition})
        v->assign(size, 0.0);
    int i = 0;
    double c = 0;
    double logFirst = 0;
    auto put = [&](double f) {
        r.Frequency[i] = f;
        // The first frequency becomes the origin of the logarithmic axis and so lands exactly on
        // PlotLeft.
        if (i == 0)
            logFirst = std::log10(f);
        r.XPosition[i] = (std::log10(f) - logFirst) * d.DecadeWidth + d.PlotLeft;
        ++i;
    };
    for (int j = 0; j < d.Decades; ++j) {
        c = std::pow(10.0, d.TopDecade + j - d.Decades + 3);
        for (int dd = 1; dd <= 9; ++dd) {
            // Fewer steps are used as the leading digit grows, because the intervals narrow on a
            // logarithmic axis: 20 steps from 1 to 2, 4 from 9 to 10, and 108 per decade.
            int k = 22 - 2 * dd;
            for (int l = 0; l < k; ++l)
                put(c * (dd + double(l) / k));
        }
    }
    // c still holds the start of the last decade, so these five points run from its end to 10
    // percent beyond.
    for (int j = 0; j <= 4; ++j)
        put(c * (10 + 0.25 * j));
    // From here on PointCount is the index of the last point, which is why ComputeResponse loops
    // with <=.
    r.PointCount = i - 1;
}

void ComputeResponse(FilterDesign& d)
{
    FrequencyResponse& r = d.Response;
    int n = d.Orders[d.Approximation];
    int m = (n + 1) / 2;
    double base = std::pow(10.0, d.PassbandGain / 20) * d.GainConstant;
    // True when the number of sections, (n + 1) / 2, is odd: order 5 gives 1 + 2 = 3, order 3
    // gives 1 + 1 = 2. The phase is then shifted by 180 degrees.
    bool oddSections = std::fmod(std::fmod(double(n), 2.0) + n / 2, 2.0) > 0;
    const SectionCoefficients* N = d.Numerators.data();
    const SectionCoefficients* D = d.Denominators.data();
    for (int i = 0; i <= r.PointCount; ++i) {
        double vv = base, phase = 0;
        double w = r.Frequency[i] * kTwoPi;
        double w2 = w * w;
        // Magnitudes multiply and angles add section by section. Summing the angles instead of
        // taking one arctangent of the product lets the phase go beyond 180 degrees without
        // unwrapping.
        for (int s = 0; s < m; ++s) {
            double re = N[s].s0 - w2 * N[s].s2, im = w * N[s].s1;
            double mag = std::sqrt(re * re + im * im);
            vv *= mag;
            if (mag > 0)
                phase += std::atan2(im, re);
            re = D[s].s0 - w2 * D[s].s2;
            im = w * D[s].s1;
            mag = std::sqrt(re * re + im * im);
            vv /= mag;
            if (mag > 0)
                phase -= std::atan2(im, re);
        }
        phase *= 57.295779513082195;
        if (oddSections)
            phase += 180;
        r.MagnitudeVV[i] = vv;
        r.Phase[i] = phase;
    }
    r.GroupDelayPeak = 1e-30;
    r.PhaseMaxUnits = -2000000000;
    r.PhaseMinUnits = 2000000000;
    for (int i = 0; i <= r.PointCount; ++i) {
        // On a transmission zero the magnitude can be 0; the floor keeps the logarithm finite, at
        // -600 dB.
        if (r.MagnitudeVV[i] < 1e-30)
            r.MagnitudeVV[i] = 1e-30;
        r.MagnitudeDb[i] = 20 * std::log10(r.MagnitudeVV[i]);
    }
    for (int i = 1; i <= r.PointCount; ++i)
        phaseExtremes(r, i);
    // The group delay from the sections' phase derivatives, exact on any grid; stored negative (ms).
    for (int i = 0; i <= r.PointCount; ++i) {
        double w = r.Frequency[i] * kTwoPi, w2 = w * w, tau = 0;
        auto slope = [&](const SectionCoefficients& c) {
            // Derivative of the arctangent of im / re with respect to w. For s + 1 at w = 1 it is
            // 1 * 1 / 2 = 0.5. Denominators add to the delay and numerators subtract.
            double re = c.s0 - w2 * c.s2, im = w * c.s1, mag2 = re * re + im * im;
            return mag2 > 0 ? c.s1 * (c.s0 + w2 * c.s2) / mag2 : 0.0;
        };
        for (int s = 0; s < m; ++s)
            tau += slope(D[s]) - slope(N[s]);
        r.GroupDelay[i] = -std::fabs(tau * 1000);
        // The delays are stored negative, so the peak is the smallest value.
        if (r.GroupDelay[i] < r.GroupDelayPeak)
            r.GroupDelayPeak = r.GroupDelay[i];
    }
    phaseUnits(r);
}

void ComputeBesselResponse(const FilterPrototype& prototype, FrequencyResponse& r, double G, int filterType)
{
    r.GroupDelayPeak = 1e-30;
    r.PhaseMaxUnits = -2000000000;
    r.PhaseMinUnits = 2000000000;
    // Normalised at s = 0 of the evaluation variable (DC for low-pass, infinite frequency for high-pass).
    Complex num0 = 1, den0 = 1;
    // The pole and zero arrays are indexed from 1.
    for (int z = 1; z <= prototype.ScaledZeroCount; ++z)
        num0 = num0 * (Complex(0) - prototype.ScaledZeros[z]);
    for (int p = 1; p <= prototype.ScaledPoleCount; ++p)
        den0 = den0 * (Complex(0) - prototype.ScaledPoles[p]);
    const Complex h0 = num0 / den0;
    const double peak = 10 * std::log10(h0.re * h0.re + h0.im * h0.im);
    int count = r.PointCount;
    for (int i = 0; i < count; ++i) {
        double w = r.Frequency[i] * 6.283185307179586;
        // High-pass is evaluated at 1 / (jw) = -j / w, so the poles must have been scaled for the
        // same filter type. The frequencies have to be nonzero.
        Complex s = filterType == HighPass ? Complex(0, -1 / w) : Complex(0, w);
        Complex num = 1, den = 1;
        for (int z = 1; z <= prototype.ScaledZeroCount; ++z)
            num = num * (s - prototype.ScaledZeros[z]);
        for (int p = 1; p <= prototype.ScaledPoleCount; ++p)
            den = den * (s - prototype.ScaledPoles[p]);
        Complex h = num / den;
        r.MagnitudeDb[i] = 10 * std::log10(h.re * h.re + h.im * h.im);
        r.Phase[i] = std::atan2(h.im, h.re) * 57.29577951308232;
    }
    if (count > 0) {
        PhaseUnwrapper unwrap;
        // The arctangent folds the phase into ±180 degrees, so it is unwrapped here, before the
        // extremes are taken.
        unwrap.UnwrapPhase(false, r.Phase[0]);
        for (int i = 1; i < count; ++i)
            unwrap.UnwrapPhase(true, r.Phase[i]);
    }
    for (int i = 1; i < count; ++i)
        phaseExtremes(r, i);
    // The group delay from the poles and zeros, exact on any grid: the evaluation variable v is w for
    // low-pass and -1/w for high-pass, whose slope dv/dw is 1/w^2. Stored positive (ms).
    for (int i = 0; i < count; ++i) {
        double w = r.Frequency[i] * 6.283185307179586;
        double v = filterType == HighPass ? -1 / w : w, dv = filterType == HighPass ? 1 / (w * w) : 1.0;
        auto slope = [v](const Complex& q) {
            // A pole has a negative real part and so contributes a positive delay: a pole at -1
            // gives 1 at v = 0.
            double a = v - q.im, d2 = q.re * q.re + a * a;
            return d2 > 0 ? -q.re / d2 : 0.0;
        };
        double tau = 0;
        for (int p = 1; p <= prototype.ScaledPoleCount; ++p)
            tau += slope(prototype.ScaledPoles[p]);
        for (int z = 1; z <= prototype.ScaledZeroCount; ++z)
            tau -= slope(prototype.ScaledZeros[z]);
        r.GroupDelay[i] = tau * dv * 1000;
        // The peak is taken before the sign is removed below, so negative delays do not count
        // towards it.
        if (r.GroupDelay[i] > r.GroupDelayPeak)
            r.GroupDelayPeak = r.GroupDelay[i];
        if (r.GroupDelay[i] < 0)
            r.GroupDelay[i] = -r.GroupDelay[i];
    }
    for (int i = 0; i < count; ++i) {
        // Subtracting the reference level makes the gain at DC, or at infinite frequency for
        // high-pass, equal to G. The linear magnitude is derived afterwards so that it includes
        // the same gain.
        r.MagnitudeDb[i] = G + (r.MagnitudeDb[i] - peak);
        r.MagnitudeVV[i] = std::pow(10.0, r.MagnitudeDb[i] / 20);
    }
    phaseUnits(r);
}
