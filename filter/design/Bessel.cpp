// Bessel prototype as a pole table, by Laguerre's method with deflation.
#include "filter/design/FilterDesign.h"

#include <cmath>
#include <utility>

namespace {

// Frequency factor of the Bessel polynomial's roots, orders 2 to 8.
constexpr double kBesselFactor[9] = {0, 0, 0.72675, 0.57145, 0.46946, 0.41322, 0.37038, 0.33898, 0.31546};

} // namespace

double IntegerPower(double x, int k)
{
    double r = 1;
    for (int i = 0; i < k; ++i)
        r *= x;
    return r;
}

// Searches one root of a[0] to a[m], in ascending powers, from the x passed in. Returns 1 when the
// value falls under its rounding bound, 2 when the steps grow after the sixth round, 3 when the
// step is small against the root, and -1 with x unchanged when limit rounds are used up.
int FindPolynomialRoots(int m, const std::vector<Complex>& a, Complex& x, double epsStep, double epsErr,
                        int limit)
{
    if (limit <= 0)
        return -1;
    double dxold = 1000.0;
    Complex xi = x;
    for (int i = 1;; ++i) {
        Complex b = a[m], dd = 0, f = 0;
        double err = b.abs();
        double ax = xi.abs();
        for (int j = m - 1; j >= 0; --j) {
            // Horner's scheme carries the value b, the slope dd and half the second derivative f
            // together. Each line needs the next one's value from the previous round, so the order
            // f, dd, b must stay.
            f = xi * f + dd;
            dd = xi * dd + b;
            b = xi * b + a[j];
            err = b.abs() + ax * err;
        }
        err *= epsErr;
        if (b.abs() < err) {
            x = xi;
            return 1;
        }
        Complex g = dd / b;
        Complex g2 = g * g;
        Complex h = g2 - 2.0 * (f / b);
        Complex sq = (double(m - 1) * (double(m) * h - g2)).sqrt();
        Complex gp = g + sq, gm = g - sq;
        // The larger denominator gives the shorter step and avoids cancellation between g and sq.
        Complex chosen = gm.abs() >= gp.abs() ? gm : gp;
        Complex dx = Complex(m) / chosen;
        xi = xi - dx;
        if (i > 6 && dx.abs() > dxold) {
            x = xi;
            return 2;
        }
        if (dx.abs() < xi.abs() * epsStep) {
            x = xi;
            return 3;
        }
        dxold = dx.abs();
        if (i + 1 > limit)
            return -1;
    }
}

BesselPrototype::BesselPrototype(int n, bool plain) : FilterPrototype(n)
{
    Poles.assign(n + 1 > 1 ? n + 1 : 1, {});
    Zeros.assign(1, {});
    ZeroCount = 0;
    Gain = 1;
    if (n < 2 || n > 8) // the coefficient rows and the factor table end there
        return;
    PoleCount = n;

    // Bessel polynomial, ascending powers, three rows in rotation.
    long long rows[3][10] = {};
    rows[0][0] = 1;
    rows[1][0] = 1;
    rows[1][1] = 1;
    int prev2 = 0, prev1 = 1, cur = 1;
    for (int k = 2; k <= n; ++k) {
        // The three row indices add up to 3, so this picks the row not in use. Order 3 gives 15,
        // 15, 6, 1 from the rows 3, 3, 1 and 1, 1.
        cur = 3 - prev1 - prev2;
        for (int j = 0; j < 10; ++j) {
            long long v = (2LL * k - 1) * rows[prev1][j];
            if (j >= 2)
                v += rows[prev2][j - 2];
            rows[cur][j] = v;
        }
        prev2 = prev1;
        prev1 = cur;
    }
    double sigma = kBesselFactor[n];
    std::vector<Complex> a(n + 1);
    // The power of sigma multiplies each root by sigma and keeps the leading coefficient 1: order
    // 2 turns 3, 3, 1 into about 1.5845, 2.18025, 1.
    for (int j = 0; j <= n; ++j)
        a[j] = Complex(plain ? double(rows[cur][j]) : rows[cur][j] * IntegerPower(sigma, n - j));

    int found = 0;
    for (int deg = n; deg >= 2; --deg) {
        Complex x = 0;
        if (FindPolynomialRoots(deg, a, x, 1e-6, 1e-6, 10) < 0)
            return; // reported through ok()
        if (std::fabs(x.re) * 1e-6 > std::fabs(x.im))
            x.im = 0;
        Poles[++found] = x;
        // Synthetic division by (s - x) leaves the quotient in a[0] to a[deg - 1]; the remainder
        // in b is dropped.
        Complex b = a[deg];
        for (int j = deg - 1; j >= 0; --j) {
            Complex t = a[j];
            a[j] = b;
            b = x * b + t;
        }
    }
    // The leading coefficient is still 1, so s + a[0] is left.
    Poles[++found] = -a[0];

    // Ascending imaginary parts put the two poles of a conjugate pair at j and n + 1 - j.
    for (int j = 1; j <= n - 1; ++j)
        for (int k = j + 1; k <= n; ++k)
            if (Poles[j].im > Poles[k].im)
                std::swap(Poles[j], Poles[k]);
    valid_ = true;
}

void FilterPrototype::ScalePrototype(double f, int filterType)
{
    IsScaled = 1;
    ScaledPoleCount = PoleCount;
    ScaledZeroCount = ZeroCount;
    ScaledPoles.assign(PoleCount + 1, {});
    ScaledZeros.assign(ZeroCount + 1, {});
    double e = f * 6.283185307179586;
    if (filterType == HighPass)
        e = 1 / e;
    ScaleFactor = e;
    for (int i = 1; i <= PoleCount; ++i)
        ScaledPoles[i] = e * Poles[i];
    for (int i = 1; i <= ZeroCount; ++i)
        ScaledZeros[i] = e * Zeros[i];
    // One factor for each pole in excess of the zeros keeps the gain at s = 0 unchanged by the
    // scaling.
    for (int i = ZeroCount; i < PoleCount; ++i)
        Gain *= e;
}

Complex FilterPrototype::GetPole(int i) const
{
    if (IsScaled == 1)
        return i >= 1 && i <= ScaledPoleCount ? ScaledPoles[i] : Complex();
    return i >= 1 && i <= PoleCount ? Poles[i] : Complex();
}
