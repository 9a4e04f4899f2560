// Bessel prototype: worked poles, scipy's delay-normalised poles, scaling, the root search.
#include "FilterReference.h"

#include <cmath>

using namespace filtertest;

// Poles are numbered from 1 in order of rising imaginary part, so those below the real axis come
// first; an index past the order reads as 0 in both parts.
TEST(BesselPrototype, WorkedPolesAndOrder)
{
    BesselPrototype two(2, false);
    ASSERT_TRUE(two.ok());
    // The exact value lies 5e-6 from the rounded one, so the tolerance is 6e-6 to keep the check
    // off its own edge.
    EXPECT_NEAR(two.GetPole(1).re, -1.09013, 6e-6); // -1.090125 to five decimals
    EXPECT_NEAR(two.GetPole(1).im, -0.62938, 5e-6);
    EXPECT_NEAR(two.GetPole(2).im, 0.62938, 5e-6);
    EXPECT_EQ(two.GetPole(3).re, 0);
    EXPECT_EQ(two.GetPole(3).im, 0);

    BesselPrototype four(4, false);
    ASSERT_TRUE(four.ok());
    EXPECT_NEAR(four.GetPole(1).re, -0.98765, 5e-5);
    EXPECT_NEAR(four.GetPole(1).im, -1.24755, 5e-5);
    EXPECT_NEAR(four.GetPole(2).re, -1.35965, 5e-5);
    EXPECT_NEAR(four.GetPole(2).im, -0.40713, 5e-5);

    BesselPrototype eight(8, false);
    ASSERT_TRUE(eight.ok());
    // Neighbours may tie here; the strict test below puts the first four of the eight poles under
    // the real axis.
    for (int i = 1; i < 8; ++i)
        EXPECT_LE(eight.GetPole(i).im, eight.GetPole(i + 1).im) << "pole " << i;
    for (int i = 1; i <= 4; ++i)
        EXPECT_LT(eight.GetPole(i).im, 0) << "pole " << i;

    // An odd order has one real root, stored with an imaginary part of exactly 0.
    BesselPrototype three(3, false);
    ASSERT_TRUE(three.ok());
    EXPECT_EQ(three.GetPole(2).im, 0);
}

TEST(BesselPrototype, OrdersOutsideTheTablesAreRefused)
{
    for (int n : {-1, 0, 1, 9, 10, 100}) {
        BesselPrototype p(n, false);
        EXPECT_FALSE(p.ok()) << "order " << n;
        EXPECT_EQ(p.GetPole(1).re, 0) << "order " << n;
    }
}

TEST(BesselPrototype, AgreesWithScipyBesselap)
{
    // Indexed by order, with 0 and 1 as padding. Each factor brings scipy's delay-normalised poles
    // to the prototype's scale: for order 2, -1.5 * 0.72675 = -1.090125, the real part checked
    // above.
    const double factor[9] = {0, 0, 0.72675, 0.57145, 0.46946, 0.41322, 0.37038, 0.33898, 0.31546};
    std::vector<std::string> requests;
    for (int n = 2; n <= 8; ++n)
        requests.push_back("{\"cmd\":\"bessel\",\"n\":" + std::to_string(n) + "}");
    std::vector<std::string> answers = runReference(requests);
    ASSERT_EQ(answers.size(), requests.size());
    for (int n = 2; n <= 8; ++n) {
        // Requests start at order 2, so order n is answer n - 2, holding n pairs of real and
        // imaginary parts.
        std::vector<double> v = numbers(answers[n - 2]);
        ASSERT_EQ(v.size(), std::size_t(2 * n));
        std::vector<cplx> ref;
        for (int i = 0; i < n; ++i)
            ref.push_back(factor[n] * cplx(v[2 * i], v[2 * i + 1]));
        // Sorting by imaginary part gives the order GetPole uses, so ref[i] pairs with pole i + 1.
        std::sort(ref.begin(), ref.end(), [](cplx a, cplx b) { return a.imag() < b.imag(); });
        BesselPrototype p(n, false);
        ASSERT_TRUE(p.ok()) << "order " << n;
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(p.GetPole(i + 1).re, ref[i].real(), 2e-4) << "order " << n << " pole " << i + 1;
            EXPECT_NEAR(std::fabs(p.GetPole(i + 1).im), std::fabs(ref[i].imag()), 2e-4)
                << "order " << n << " pole " << i + 1;
        }
    }
}

TEST(BesselPrototype, ScalingAndHelpers)
{
    for (int type : {LowPass, HighPass}) {
        BesselPrototype p(4, false);
        Complex before = p.GetPole(2);
        p.ScalePrototype(1000, type);
        Complex after = p.GetPole(2);
        // The low-pass factor is 2 * pi * 1000, the high-pass one its reciprocal.
        double f = type == LowPass ? 6283.185307179586 : 1 / 6283.185307179586;
        EXPECT_NEAR(after.re, before.re * f, 1e-12 * std::fabs(before.re * f)) << "type " << type;
        EXPECT_NEAR(after.im, before.im * f, 1e-12 * std::fabs(before.im * f)) << "type " << type;
        EXPECT_EQ(p.GetPole(5).re, 0);
        // Gain takes one factor of f per pole, hence the fourth power for order 4, in either type.
        EXPECT_NEAR(p.Gain, std::pow(f, 4), 1e-9 * std::pow(f, 4));
    }
    EXPECT_EQ(IntegerPower(2, 10), 1024);
    EXPECT_EQ(IntegerPower(3, 0), 1);
    // A negative exponent gives 1, as a zero one does, not 1/9.
    EXPECT_EQ(IntegerPower(3, -2), 1);
}

TEST(BesselPrototype, RootSearchResults)
{
    // z - 2: x = 2 is a root at once.
    std::vector<Complex> linear = {Complex(-2), Complex(1)};
    Complex x = Complex(2);
    EXPECT_EQ(FindPolynomialRoots(1, linear, x, 1e-6, 1e-6, 10), 1);

    // z^2 + 1 from 0.5 + 0.1j, with no rounding allowance: it ends by the step test.
    std::vector<Complex> quad = {Complex(1), Complex(0), Complex(1)};
    x = Complex(0.5, 0.1);
    EXPECT_EQ(FindPolynomialRoots(2, quad, x, 1e-6, 0, 10), 3);
    // Both j and -j are roots, so only the size of the imaginary part is checked.
    EXPECT_NEAR(std::fabs(x.im), 1, 1e-6);

    // The search works on x in place; with a last argument of 0 it returns -1 and must leave the
    // starting value untouched.
    Complex keep(0.25, 0.5);
    x = keep;
    EXPECT_EQ(FindPolynomialRoots(2, quad, x, 1e-6, 1e-6, 0), -1);
    EXPECT_EQ(x.re, keep.re);
    EXPECT_EQ(x.im, keep.im);
}
