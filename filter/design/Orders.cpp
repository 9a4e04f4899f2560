// Order estimation for all five approximations and the complete elliptic integral.
#include "filter/design/FilterDesign.h"

#include "foundation/core/StrFormat.h"

#include <cmath>

namespace {

// Orders are estimated in double; beyond this nothing is built and an int still holds twice it.
constexpr double kOrderCeiling = 1e9;

// Converting an out-of-range double to int is undefined, so both ends are clamped first. An
// estimate of -3 or NaN becomes 0, and 5e12 or infinity becomes 1000000000.
int toOrder(double estimate)
{
    if (!(estimate >= 0.0)) // NaN too
        return 0;
    if (estimate > kOrderCeiling)
        return static_cast<int>(kOrderCeiling);
    return static_cast<int>(estimate);
}

} // namespace

double CompleteEllipticK(double k)
{
    // K is pi / 2 divided by the arithmetic-geometric mean of 1 and sqrt(1 - k * k). For k = 0
    // both start at 1, the loop ends on its first pass and the result is pi / 2.
    double a = 1.0;
    double b = std::sqrt(1.0 - k * k);
    for (int i = 1; i <= 99; ++i) {
        double an = (a + b) / 2;
        double bn = std::sqrt(a * b);
        double cn = (a - b) / 2;
        a = an;
        b = bn;
        // The gap normally shrinks quadratically, so few passes are needed. At k = 1, b is 0 and a
        // only halves, so the loop stops at pass 50 with a large but finite K.
        if (cn < 1e-15)
            break;
    }
    return kPi / (2 * a);
}

long long RealisedPoles(const FilterDesign& d, int approximation, int order)
{
    if (approximation == Bessel)
        return order;
    return isBand(d.FilterType) ? 2LL * order : order;
}

std::string ChipsBoxText(long long chips)
{
    return vemo::strFormat("%lld", chips) + (chips > kMaxChips ? "#" : "");
}

bool EstimateOrders(FilterDesign& d)
{
    // Nothing in d has been written yet at this point, so a rejected call leaves the previous
    // orders and texts standing.
    if (d.ParameterError == 1 || d.FilterType < 0 || d.FilterType > 3)
        return false;

    double R = 0.0;
    switch (d.FilterType) {
    case LowPass:
        R = d.StopLow / d.CornerLow;
        break;
    case HighPass:
        R = d.CornerLow / d.StopLow;
        break;
    case BandPass: {
        // The stop edges are made geometrically symmetric with the corners by moving one of them
        // inward. Corners 1 and 4 with stops 0.5 and 10 give P = 4 and q = 0.4, so StopHigh drops
        // to 8 and R is 7.5 / 3 = 2.5. The edge is changed in d itself, and EllipticSections later
        // derives the same R from it.
        double P = d.CornerLow * d.CornerHigh;
        double q = P / d.StopHigh;
        if (q >= d.StopLow)
            d.StopLow = q;
        else
            d.StopHigh = P / d.StopLow;
        R = (d.StopHigh - d.StopLow) / (d.CornerHigh - d.CornerLow);
        break;
    }
    case BandStop: {
        // The roles are swapped here: the stop edges are fixed and one corner moves towards them.
        double P = d.StopLow * d.StopHigh;
        double q = P / d.CornerHigh;
        if (q >= d.CornerLow)
            d.CornerLow = q;
        else
            d.CornerHigh = P / d.CornerLow;
        R = (d.CornerHigh - d.CornerLow) / (d.StopHigh - d.StopLow);
        break;
    }
    }

    // With 40 dB, 3 dB and R = 2, A is about 10047. Butterworth then needs 6.65, rounded up to 7,
    // and Chebyshev 4.02, rounded up to 5.
    double A = (std::pow(10.0, d.StopbandAttenuation / 10) - 1) / (std::pow(10.0, d.PassbandRipple / 10) - 1);
    auto acosh = [](double x) { return std::log(x + std::sqrt(x * x - 1)); };

    int nB = toOrder(std::ceil(std::log10(A) / (2 * std::log10(R))));
    int nC = toOrder(std::ceil(acosh(std::sqrt(A)) / acosh(R)));
    double k = 1 / R;
    double k1 = 1 / std::sqrt(A);
    int nE = toOrder(std::ceil(CompleteEllipticK(k) * CompleteEllipticK(std::sqrt(1 - k1 * k1)) /
                               (CompleteEllipticK(k1) * CompleteEllipticK(std::sqrt(1 - k * k)))));
    double lr = std::log10(R);
    // Rounding before doubling keeps the order even, because the Bessel stages are counted as half
    // the order.
    double besselEstimate = 2 * std::ceil(std::log10(A) / (4 * lr * lr));
    bool besselLimited = !(besselEstimate < 10); // NaN and infinity too
    int nBessel = besselLimited ? 8 : toOrder(besselEstimate);

    bool flag = false;
    bool band = isBand(d.FilterType);
    // The estimate of eight realised poles to a chip; the recompute puts the stage plan's count in its
    // place wherever a plan is built.
    auto fill = [&](int box, int n) {
        long long poles = band ? 2LL * n : n;
        // A band order of 5 gives 10 poles and 4 / 4 + 1 = 2 chips, while a low-pass order of 5
        // fits in one.
        long long chips = band ? (n - 1LL) / 4 + 1 : (n - 1LL) / 8 + 1;
        d.PolesText[box] = vemo::strFormat("%lld", poles);
        d.ChipsText[box] = ChipsBoxText(chips);
        flag = flag || chips > kMaxChips;
    };
    fill(Butterworth, nB);
    fill(Chebyshev, nC);
    fill(InverseChebyshev, nC);
    fill(Elliptic, nE);
    if (besselLimited) {
        d.PolesText[Bessel] = "8";
        d.ChipsText[Bessel] = "1!";
        if (d.Approximation == Bessel)
            flag = true;
    } else {
        d.PolesText[Bessel] = vemo::strFormat("%d", nBessel);
        d.ChipsText[Bessel] = vemo::strFormat("%d", (nBessel - 1) / 8 + 1);
    }

    // These are prototype orders, not yet doubled for a band type.
    d.Orders = {nB, nC, nC, nE, nBessel};
    d.BesselLimited = besselLimited;
    return flag;
}
