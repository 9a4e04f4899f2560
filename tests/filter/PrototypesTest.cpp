// Normalized prototypes: the worked values, scipy's analog prototypes, the elliptic routines.
#include "FilterReference.h"

#include <cmath>
#include <set>

using namespace filtertest;

namespace {

// Sets the order directly instead of estimating it, so a test can ask for any order with any
// ripple. With the corner at 1, StopLow is the ratio R itself.
FilterDesign prototypeOf(int approx, int n, double ap, double as = 30, double R = 2)
{
    FilterDesign d;
    d.PassbandRipple = ap;
    d.StopbandAttenuation = as;
    d.CornerLow = 1;
    d.StopLow = R;
    d.Orders[approx] = n;
    BuildPrototypeSections(d, approx);
    return d;
}

// The coefficients run from the highest power down. The tolerance is half a unit in the sixth
// decimal, the precision of the worked values.
void expectTriple(const SectionCoefficients& c, double s2, double s1, double s0, const std::string& what)
{
    EXPECT_NEAR(c.s2, s2, 5e-7) << what;
    EXPECT_NEAR(c.s1, s1, 5e-7) << what;
    EXPECT_NEAR(c.s0, s0, 5e-7) << what;
}

} // namespace

TEST(Prototypes, WorkedValues)
{
    // With 3 dB of ripple eps is 0.99763, and the poles lie on a circle of radius eps^(-1/5) =
    // 1.000475. The real pole's s0 is that radius, and the pairs have its square, 1.00095. Their
    // s1 is twice the radius times sin 18 and sin 54 degrees.
    FilterDesign b = prototypeOf(Butterworth, 5, 3);
    expectTriple(b.Numerators[0], 0, 0, 1.000475, "Butterworth N0");
    expectTriple(b.Denominators[0], 0, 1, 1.000475, "Butterworth D0");
    expectTriple(b.Denominators[1], 1, 0.618328, 1.00095, "Butterworth D1");
    expectTriple(b.Denominators[2], 1, 1.618803, 1.00095, "Butterworth D2");
    EXPECT_EQ(b.GainConstant, 1);
    // Three sections of three coefficients.
    EXPECT_EQ(b.TableSize, 9);

    FilterDesign c = prototypeOf(Chebyshev, 4, 3);
    // An even Chebyshev order starts at the bottom of its ripple at DC: 10^(-3/20) = 0.707946.
    EXPECT_NEAR(c.GainConstant, 0.707946, 5e-7);
    expectTriple(c.Denominators[0], 1, 0.170341, 0.903087, "Chebyshev D0");
    expectTriple(c.Denominators[1], 1, 0.411239, 0.19598, "Chebyshev D1");

    // Elliptic with the degree equation's k1 of order 3 (scipy.special's ellipj, ellipk and ellipkinc
    // give the same): the zeros stay, the poles move so that the loss at the corner is Ap.
    FilterDesign e = prototypeOf(Elliptic, 3, 3, 30, 2);
    expectTriple(e.Numerators[0], 0, 0, 0.322569, "elliptic N0");
    expectTriple(e.Denominators[0], 0, 1, 0.322569, "elliptic D0");
    expectTriple(e.Numerators[1], 1, 0, 5.153209, "elliptic N1");
    expectTriple(e.Denominators[1], 1, 0.268559, 0.862844, "elliptic D1");
    // The constant brings the gain at DC to 1, as 0.167438 * 5.153209 / 0.862844 shows; the
    // first-order section already has unit gain there.
    EXPECT_NEAR(e.GainConstant, 0.167438, 5e-7);
}

TEST(Prototypes, EdgeCases)
{
    FilterDesign b1 = prototypeOf(Butterworth, 1, 1);
    // A single pole lies at 1 / eps, about 1.965 for 1 dB.
    double eps = std::sqrt(std::pow(10.0, 0.1) - 1);
    EXPECT_NEAR(b1.Denominators[0].s0, 1 / eps, 1e-12);
    EXPECT_EQ(b1.Numerators.size(), 1u);

    for (int n : {3, 4}) {
        FilterDesign c = prototypeOf(Chebyshev, n, 2);
        // Odd orders start at the top of the ripple, even ones at the bottom, here 2 dB down.
        EXPECT_NEAR(c.GainConstant, n % 2 ? 1.0 : std::pow(10.0, -0.1), 1e-12) << "Chebyshev " << n;
    }

    // Odd inverse Chebyshev: the first-order section carries no zero, the pairs' zeros are finite.
    FilterDesign ic = prototypeOf(InverseChebyshev, 7, 1, 50);
    // Order 7 is one real pole and three pairs. The unpaired zero lies at infinity, so the first
    // numerator is a plain constant.
    EXPECT_EQ(ic.Numerators[0].s2, 0);
    EXPECT_EQ(ic.Numerators[0].s1, 0);
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(std::isfinite(ic.Numerators[i].s0) && ic.Numerators[i].s0 > 1) << "section " << i;

    FilterDesign odd = prototypeOf(Elliptic, 3, 3, 30, 2);
    EXPECT_EQ(odd.Numerators.size(), 2u); // a first-order section and the pair of j = 2

    // The type is unknown, yet the order still sizes the table: two sections whose coefficients
    // stay zero.
    FilterDesign bad;
    bad.FilterType = 7;
    bad.Orders[Elliptic] = 4;
    BuildPrototypeSections(bad, Elliptic);
    // The size must hold before section 1 is indexed below.
    ASSERT_EQ(bad.Numerators.size(), 2u);
    expectTriple(bad.Denominators[1], 0, 0, 0, "unfilled elliptic");

    FilterDesign bessel;
    bessel.Orders[Bessel] = 6;
    BuildPrototypeSections(bessel, Bessel);
    EXPECT_EQ(bessel.TableSize, 9);
    expectTriple(bessel.Denominators[2], 0, 0, 0, "unfilled Bessel table");
}

TEST(Prototypes, AgreeWithScipyPrototypes)
{
    struct Kind
    {
        int approx;
        const char* name;
    };
    std::vector<Kind> kinds = {{Butterworth, "butter"}, {Chebyshev, "cheby1"}, {InverseChebyshev, "cheby2"}};
    std::vector<std::string> requests;
    std::vector<FilterDesign> designs;
    std::vector<std::string> names;
    for (const Kind& k : kinds)
        for (int n = 1; n <= 12; ++n) {
            // The ripple grows from 0.85 to 9.65 dB and the attenuation from 25 to 80 dB, so each
            // order is tested with its own pair of values.
            double ap = 0.05 + 0.8 * n, as = 20 + 5 * n;
            designs.push_back(prototypeOf(k.approx, n, ap, as));
            names.push_back(std::string(k.name) + " order " + std::to_string(n));
            requests.push_back(std::string("{\"cmd\":\"prototype\",\"kind\":\"") + k.name + "\",\"n\":" +
                               std::to_string(n) + ",\"ap\":" + num(ap) + ",\"as\":" + num(as) + "}");
        }
    std::vector<std::string> answers = runReference(requests);
    ASSERT_EQ(answers.size(), requests.size());
    for (std::size_t i = 0; i < designs.size(); ++i) {
        const FilterDesign& d = designs[i];
        // There are twelve designs for each kind, so i / 12 finds the kind again.
        int approx = kinds[i / 12].approx;
        Zpk ref = parseZpk(answers[i]);
        // Leading coefficients are folded into the gain, so the comparison doesn't depend on how a
        // section is scaled.
        Zpk got = tableZpk(d, approx);
        EXPECT_LT(rootMismatch(got.p, ref.p), 1e-9) << names[i] << " poles";
        EXPECT_LT(rootMismatch(got.z, ref.z), 1e-9) << names[i] << " zeros";
        EXPECT_NEAR(got.k, ref.k, 1e-9 * std::fabs(ref.k)) << names[i] << " gain";
        // Pairs run from the one nearest the imaginary axis outward.
        int first = d.Orders[approx] % 2;
        // An odd order has its real pole in section 0, which takes no part in the ordering. For
        // order 5 the only comparison is section 1 against section 2.
        for (std::size_t s = first + 1; s < d.Denominators.size(); ++s)
            EXPECT_LT(std::fabs(d.Denominators[s - 1].s1), std::fabs(d.Denominators[s].s1))
                << names[i] << " pair order at section " << s;
    }
}

TEST(Prototypes, EllipticRoutinesAgreeWithScipySpecial)
{
    struct Row
    {
        // Arguments for three separate routines: k for K, x and kc for F, u and kappa for sn, cn
        // and dn.
        double k, x, kc, u, kappa;
    };
    // With k and kappa at 0, the first row is the degenerate case, where K is pi/2 and sn, cn and
    // dn become sin, cos and 1. The last row brings k close to 1, where K grows without bound.
    std::vector<Row> rows = {{0, 1, 1, 0.3, 0},          {0.5, 0.2, 0.3, 1.0, 0.5},
                             {0.9, 5, 0.01, 2.5, 0.9},   {0.99, 100, 0.8, 0.01, 0.99},
                             {0.2, 1e-3, 0.999, 4, 0.2}, {0.999999, 3, 0.05, 1.7, 0.7}};
    std::vector<std::string> requests;
    for (const Row& r : rows)
        requests.push_back("{\"cmd\":\"elliptic\",\"k\":" + num(r.k) + ",\"x\":" + num(r.x) + ",\"kc\":" +
                           num(r.kc) + ",\"u\":" + num(r.u) + ",\"kappa\":" + num(r.kappa) + "}");
    std::vector<std::string> answers = runReference(requests);
    ASSERT_EQ(answers.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::vector<double> ref = numbers(answers[i]);
        // The answer holds K, F, sn, cn and dn in that order, and got below must follow it.
        ASSERT_EQ(ref.size(), 5u);
        const Row& r = rows[i];
        SnCnDn j = JacobiSnCnDn(r.u, r.kappa);
        double got[5] = {CompleteEllipticK(r.k), IncompleteEllipticF(r.x, r.kc), j.sn, j.cn, j.dn};
        const char* what[5] = {"K", "F", "sn", "cn", "dn"};
        // The tolerance is absolute up to 1 and relative above it.
        for (int v = 0; v < 5; ++v)
            EXPECT_NEAR(got[v], ref[v], 1e-13 * std::max(1.0, std::fabs(ref[v])))
                << "row " << i << " " << what[v];
    }
}

// The stopband bound holds and the loss at the corner is the ripple, at every order (1 and 2 too).
TEST(Prototypes, EllipticMeetsTheStopbandBoundAndTheRippleAtTheCorner)
{
    struct Row
    {
        double ap, as, R;
    };
    // The rows pair mild and severe losses with narrow and wide ratios so that the estimated
    // orders vary.
    std::vector<Row> rows = {{3, 30, 2},      {0.01, 5, 1.05}, {9.99, 80, 100}, {0.1, 60, 1.5},
                             {1, 40, 1.2},    {0.5, 80, 3},    {2, 20, 10},     {0.01, 80, 1.05},
                             {9.99, 5, 1.05}, {0.25, 45, 1.1}, {5, 70, 50},     {0.05, 25, 4},
                             {3, 6, 10},      {1, 8, 10},      {1, 15, 10},     {0.5, 20, 5}};
    std::vector<std::string> requests;
    std::vector<FilterDesign> designs;
    for (const Row& r : rows) {
        FilterDesign d;
        d.PassbandRipple = r.ap;
        d.StopbandAttenuation = r.as;
        d.CornerLow = 1;
        d.StopLow = r.R;
        // The order has to be estimated first, since the sections are built from it.
        EstimateOrders(d);
        BuildPrototypeSections(d, Elliptic);
        designs.push_back(d);
        std::string f = "[";
        // 301 points spaced evenly on a log scale from the stop edge R to 1000 R. The division by
        // 2 pi turns the prototype's angular frequencies into cycles.
        for (int i = 0; i <= 300; ++i)
            f += (i ? "," : "") + num(r.R * std::pow(1000.0, i / 300.0) / (2 * M_PI));
        // Then the passband from a hundredth of the corner up to the corner.
        for (int i = 0; i <= 100; ++i)
            f += "," + num(std::pow(100.0, i / 100.0 - 1) / (2 * M_PI));
        requests.push_back(zpkRequest("response", tableZpk(d, Elliptic), "\"f\":" + f + "]"));
    }
    std::set<int> orders;
    std::vector<std::string> answers = runReference(requests);
    ASSERT_EQ(answers.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::vector<double> v = numbers(answers[i]);
        // Values 0 to 300 are the stopband and 301 to 401 the passband, with the corner itself
        // last. They are gains in dB, so a loss is the negated value.
        ASSERT_GE(v.size(), 402u);
        SCOPED_TRACE(::testing::Message() << "Ap " << rows[i].ap << " As " << rows[i].as << " R " << rows[i].R
                                          << " order " << designs[i].Orders[Elliptic]);
        orders.insert(designs[i].Orders[Elliptic]);
        double worst = -1e9, passLoss = 0;
        for (int k = 0; k <= 300; ++k)
            worst = std::max(worst, v[k]);
        for (int k = 301; k <= 401; ++k)
            passLoss = std::max(passLoss, -v[k]);
        // The highest gain anywhere in the sampled stopband must stay below the asked attenuation,
        // with 0.001 dB to spare for rounding.
        EXPECT_LE(worst, -rows[i].as + 0.001);
        EXPECT_NEAR(-v[401], rows[i].ap, 0.01) << "loss at the corner";
        EXPECT_LE(passLoss, rows[i].ap + 0.01) << "loss within the passband";
    }
    // Guards the table itself: if changed rows or estimates no longer gave the two smallest
    // orders, the checks above would pass without covering them.
    EXPECT_TRUE(orders.count(1) && orders.count(2)) << "orders 1 and 2 among the rows";
}
