// Normalized low-pass prototypes of the four section-table approximations.
#include "filter/design/FilterDesign.h"

#include <cmath>

namespace {

// Builds c / (s + c), with unity gain at DC. It always takes entry 0, so the pairs of an odd order
// start at entry 1.
void firstOrder(FilterDesign& d, double c)
{
    d.Numerators[0] = {0, 0, c};
    d.Denominators[0] = {0, 1, c};
}

// The pair lies at sigma ± j omega. A negative sigma makes the middle coefficient positive, and
// the numerator m2 gives unity gain at DC.
void allPolePair(FilterDesign& d, int i, double sigma, double omega)
{
    double m2 = sigma * sigma + omega * omega;
    d.Numerators[i] = {0, 0, m2};
    d.Denominators[i] = {1, -2 * sigma, m2};
}

// The numerator s^2 + z^2 leaves a DC gain of z^2 / m2, which is cancelled through GainConstant.
// Callers must therefore set GainConstant before the first pair, as this only multiplies it.
void zeroPair(FilterDesign& d, int i, double sigma, double omega, double z)
{
    double m2 = sigma * sigma + omega * omega;
    d.Numerators[i] = {1, 0, z * z};
    d.Denominators[i] = {1, -2 * sigma, m2};
    d.GainConstant *= m2 / (z * z);
}

double arcSinh(double x)
{
    return std::log(x + std::sqrt(x * x + 1));
}

} // namespace

// Elliptic integral of the first kind, with x as the tangent of the amplitude and kc as the
// complementary modulus. x must not be 0, because the iteration starts from its reciprocal.
double IncompleteEllipticF(double x, double kc)
{
    double y = 1 / x;
    double m = 1;
    double l = 0;
    for (int i = 0; i < 100; ++i) {
        double e = m * kc;
        m = m + kc;
        kc = 2 * std::sqrt(e);
        y = y - e / y;
        // A zero y would be divided by in the next pass or in the final arctangent. For x = 1 and
        // kc = 1, y becomes 0, is replaced by 1e-15, and the result is pi / 4 as it should be.
        if (y == 0)
            y = std::sqrt(e) * 1e-15;
        if (std::fabs(m - kc) < 1e-15 * m)
            break;
        // l counts the half turns that the arctangent alone cannot show; it doubles with each pass
        // as the angle does.
        l = 2 * l;
        if (y < 0)
            l += 1;
    }
    if (y < 0)
        l += 1;
    return (std::atan(m / y) + l * kPi) / m;
}

// Descending Landen transformation: the means are run down to level N, then the angle is halved
// back up to level 0. For kappa = 0, N is 1 and phi starts at 2u, comes back to u, and yields sin
// u, cos u and 1.
SnCnDn JacobiSnCnDn(double u, double kappa)
{
    double a[100], c[100];
    a[0] = 1;
    double b = std::sqrt(1 - kappa * kappa);
    c[0] = kappa;
    int N = 99;
    for (int i = 1; i <= 99; ++i) {
        a[i] = (a[i - 1] + b) / 2;
        c[i] = (a[i - 1] - b) / 2;
        b = std::sqrt(a[i - 1] * b);
        if (c[i] < 1e-15) {
            N = i;
            break;
        }
    }
    double phi = std::ldexp(a[N] * u, N);
    for (int i = N; i >= 1; --i)
        phi = (phi + std::asin(c[i] / a[i] * std::sin(phi))) / 2;
    double sn = std::sin(phi);
    return {sn, std::cos(phi), std::sqrt(1 - kappa * kappa * sn * sn)};
}

// Clears and refills the one section table in d, so a build for another approximation replaces the
// previous one. Order 5 gives 3 sections and a TableSize of 9.
void BuildPrototypeSections(FilterDesign& d, int approximation)
{
    int n = d.Orders[approximation];
    int m = (n + 1) / 2;
    d.TableSize = m * 3;
    d.Numerators.assign(m, {});
    d.Denominators.assign(m, {});
    switch (approximation) {
    case Butterworth:
        ButterworthSections(d);
        break;
    case Chebyshev:
        ChebyshevSections(d);
        break;
    case InverseChebyshev:
        InverseChebyshevSections(d);
        break;
    case Elliptic:
        EllipticSections(d);
        break;
    default:
        break; // Bessel: a pole table instead
    }
}

void ButterworthSections(FilterDesign& d)
{
    int n = d.Orders[Butterworth];
    double eps = std::sqrt(std::pow(10.0, d.PassbandRipple / 10) - 1);
    // The pole radius is chosen so that the loss at the normalized corner, w = 1, is exactly
    // PassbandRipple at any order.
    double r = std::pow(eps, -1.0 / n);
    d.GainConstant = 1;
    int first = n % 2;
    if (first)
        firstOrder(d, r);
    for (int j = 0; j < n / 2; ++j) {
        // The angles lie in the left half-plane. For n = 5 they are 108 and 144 degrees, and the
        // real pole at 180 degrees comes from firstOrder.
        double theta = (n + 2 * j + 1) * kPi / (2 * n);
        allPolePair(d, first + j, r * std::cos(theta), r * std::sin(theta));
    }
}

void ChebyshevSections(FilterDesign& d)
{
    int n = d.Orders[Chebyshev];
    double eps = std::sqrt(std::pow(10.0, d.PassbandRipple / 10) - 1);
    double a = arcSinh(1 / eps) / n;
    int first = n % 2;
    if (first) {
        d.GainConstant = 1;
        firstOrder(d, std::sinh(a));
    } else {
        // An even order starts at the bottom of the ripple at DC, so its gain there is below one
        // by PassbandRipple; an odd order starts at the top.
        d.GainConstant = std::pow(10.0, -d.PassbandRipple / 20);
    }
    for (int p = 0; p < n / 2; ++p) {
        double theta = (2 * p + 1) * kPi / (2 * n);
        allPolePair(d, first + p, -std::sin(theta) * std::sinh(a), std::cos(theta) * std::cosh(a));
    }
}

void InverseChebyshevSections(FilterDesign& d)
{
    int n = d.Orders[InverseChebyshev];
    // Here w = 1 is the stopband edge, where the loss equals StopbandAttenuation, and not the
    // passband corner as for Butterworth and Chebyshev.
    double epsS = std::sqrt(std::pow(10.0, d.StopbandAttenuation / 10) - 1);
    double a = arcSinh(epsS) / n;
    d.GainConstant = 1;
    int first = n % 2;
    if (first)
        firstOrder(d, 1 / std::sinh(a));
    for (int p = 0; p < n / 2; ++p) {
        double theta = (2 * p + 1) * kPi / (2 * n);
        double sp = -std::sin(theta) * std::sinh(a);
        double wp = std::cos(theta) * std::cosh(a);
        // Multiplying by g and negating wp takes the reciprocal of the Chebyshev pole. The cosine
        // below is never taken at 90 degrees: for n = 3 only p = 0, at 30 degrees, is reached.
        double g = 1 / (sp * sp + wp * wp);
        zeroPair(d, first + p, sp * g, -wp * g, 1 / std::cos(theta));
    }
}

void EllipticSections(FilterDesign& d)
{
    int n = d.Orders[Elliptic];
    double R;
    // R must match the one used for the order, so EstimateOrders has to have adjusted the band
    // edges first.
    switch (d.FilterType) {
    case LowPass:
        R = d.StopLow / d.CornerLow;
        break;
    case HighPass:
        R = d.CornerLow / d.StopLow;
        break;
    case BandPass:
        R = (d.StopHigh - d.StopLow) / (d.CornerHigh - d.CornerLow);
        break;
    case BandStop:
        R = (d.CornerHigh - d.CornerLow) / (d.StopHigh - d.StopLow);
        break;
    default:
        return;
    }
    double eps2 = std::pow(10.0, d.PassbandRipple / 10) - 1;
    double eps = std::sqrt(eps2);
    double k = 1 / R;
    double K = CompleteEllipticK(k);
    // The degree equation's k1 for order n (k at order 1): the loss at the corner is Ap at every order,
    // and the stopband loss is at least As since n is at least the estimated order.
    double k1 = std::pow(k, n);
    for (int i = 1; i <= n / 2; ++i) {
        double sn = JacobiSnCnDn((2 * i - 1) * K / n, k).sn;
        k1 *= sn * sn * sn * sn;
    }
    double K1 = CompleteEllipticK(k1);
    // The integral gives the pole offset in terms of k1, and K / (n * K1) rescales it to modulus
    // k. The functions of this offset then use the complementary modulus.
    double u0 = K / (n * K1) * IncompleteEllipticF(1 / eps, k1);
    SnCnDn z0 = JacobiSnCnDn(u0, std::sqrt(1 - k * k));
    double sn0 = z0.sn, cn0 = z0.cn, dn0 = z0.dn;
    int first = n % 2;
    if (first) {
        d.GainConstant = 1;
        firstOrder(d, sn0 * cn0 / (1 - sn0 * sn0));
    } else {
        d.GainConstant = std::pow(10.0, -d.PassbandRipple / 20);
    }
    for (int i = 1; i <= n / 2; ++i) {
        // An odd order uses the even multiples of K / n and an even order the odd ones: n = 5
        // gives j = 2 and 4, n = 4 gives 1 and 3.
        int j = 2 * i - 1 + first;
        SnCnDn e = JacobiSnCnDn(j * K / n, k);
        double den = 1 - e.dn * e.dn * sn0 * sn0;
        double sigma = -sn0 * cn0 * e.cn * e.dn / den;
        double omega = e.sn * dn0 / den;
        // Since sn is at most 1, the zeros lie at 1 / k = R or above, which is inside the
        // stopband.
        zeroPair(d, first + i - 1, sigma, omega, 1 / (k * e.sn));
    }
}
