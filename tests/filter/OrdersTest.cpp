// Order estimation: the worked cases and scipy's order functions over a table of filters.
#include "FilterReference.h"

#include <cmath>

using namespace filtertest;

namespace {

// Both dB values come first, then the passband corners, then the stopband edges. The types are 0
// low-pass, 1 high-pass, 2 band-pass and 3 band-stop. Nothing is estimated here, so a test can
// still alter the design before it calls EstimateOrders.
FilterDesign asked(int type, double ap, double as, double cl, double ch, double sl, double sh, int approx = 0)
{
    FilterDesign d;
    d.FilterType = type;
    d.Approximation = approx;
    d.PassbandRipple = ap;
    d.StopbandAttenuation = as;
    d.CornerLow = cl;
    d.CornerHigh = ch;
    d.StopLow = sl;
    d.StopHigh = sh;
    return d;
}

// One design with the box texts and the return value expected for it. The arrays are indexed by
// approximation, with Bessel at 4, and an empty string leaves that box unchecked.
struct BoxCase
{
    const char* name;
    FilterDesign d;
    std::array<const char*, 5> poles, chips;
    bool flag;
};

} // namespace

TEST(EstimateOrders, WorkedCasesFillTheBoxes)
{
    // The first two cases differ only in the chosen approximation: both show "1!" for Bessel, but
    // the flag is raised only when Bessel is the one chosen. The 3.00163 in the later cases is
    // log10(A) for 3 dB and 30 dB, with A = 999 / 0.99526. Dividing it by 2 log10(R) gives 159.5
    // and 160.5 there, which round up to 160 and 161 poles.
    std::vector<BoxCase> cases = {
        {"default low-pass",
         asked(0, 3, 30, 1, 20, 2, 10),
         {"5", "4", "4", "3", "8"},
         {"1", "1", "1", "1", "1!"},
         false},
        {"default with Bessel chosen",
         asked(0, 3, 30, 1, 20, 2, 10, 4),
         {"5", "4", "4", "3", "8"},
         {"1", "1", "1", "1", "1!"},
         true},
        {"band-pass example",
         asked(2, 1, 40, 10, 20, 5, 30),
         {"14", "10", "10", "8", "8"},
         {"2", "2", "2", "1", "1!"},
         false},
        // Butterworth 160 poles exactly: 20 chips; one pole more: 21 chips and "#".
        {"20 chips",
         asked(0, 3, 30, 1, 20, std::pow(10.0, 3.00163 / (2 * 159.5)), 10),
         {"160", "", "", "", ""},
         {"20", "", "", "", ""},
         false},
        {"21 chips",
         asked(0, 3, 30, 1, 20, std::pow(10.0, 3.00163 / (2 * 160.5)), 10),
         {"161", "", "", "", ""},
         {"21#", "", "", "", ""},
         true},
        // log10(A) / (4 log10(R)^2) just below 4: a Bessel estimate of 8, no limit mark.
        {"Bessel exactly 8",
         asked(0, 3, 30, 1, 20, std::pow(10.0, std::sqrt(3.00163 / 15.9)), 10),
         {"", "", "", "", "8"},
         {"", "", "", "", "1"},
         false},
    };
    // The cases are not const because EstimateOrders writes its texts into the design it is given.
    for (BoxCase& c : cases) {
        bool flag = EstimateOrders(c.d);
        EXPECT_EQ(flag, c.flag) << c.name;
        for (int a = 0; a < 5; ++a) {
            if (*c.poles[a]) {
                EXPECT_EQ(c.d.PolesText[a], c.poles[a]) << c.name << " approximation " << a;
            }
            if (*c.chips[a]) {
                EXPECT_EQ(c.d.ChipsText[a], c.chips[a]) << c.name << " approximation " << a;
            }
        }
    }
}

TEST(EstimateOrders, BandEdgesAreSymmetrisedAndWrittenBack)
{
    FilterDesign bp = asked(2, 1, 40, 10, 20, 5, 30);
    // The passband's product is 10 * 20 = 200, so the stop edge 30 pairs with 6.667, and the low
    // edge moves in from 5. This narrows the ratio from 2.5 to 2.333 and raises the Butterworth
    // quotient from about 5.8 to 6.2, hence order 7 and not 6.
    EstimateOrders(bp);
    EXPECT_NEAR(bp.StopLow, 200.0 / 30, 1e-12);
    // The edge that stays must be untouched, so it is compared exactly.
    EXPECT_EQ(bp.StopHigh, 30);
    EXPECT_EQ(bp.Orders[Butterworth], 7);
    EXPECT_EQ(bp.Orders[Chebyshev], 5);
    EXPECT_EQ(bp.Orders[Elliptic], 4);

    // Band-stop: the corner that lies geometrically nearer the stopband moves outward to the mirror.
    FilterDesign bs = asked(3, 1, 40, 5, 40, 10, 20);
    // 5 * 40 equals 10 * 20, so these corners are already symmetric and keep their values.
    EstimateOrders(bs);
    EXPECT_NEAR(bs.CornerLow, 200.0 / 40, 1e-12);
    EXPECT_EQ(bs.CornerHigh, 40);
    FilterDesign bs2 = asked(3, 1, 40, 8, 30, 10, 20);
    // The corner 8 is a factor 1.25 from the stopband and 30 is a factor 1.5 from it. So 8 stays,
    // and the high corner comes in from 30 to 200 / 8 = 25.
    EstimateOrders(bs2);
    EXPECT_EQ(bs2.CornerLow, 8);
    EXPECT_NEAR(bs2.CornerHigh, 200.0 / 8, 1e-12);
}

TEST(EstimateOrders, RefusesAnErrorOrAnUnknownType)
{
    // The first pass sets an error on a valid type, the second a type past the last one, 3.
    for (int errorOrType : {0, 1}) {
        FilterDesign d = asked(0, 3, 30, 1, 20, 2, 10);
        if (errorOrType == 0)
            d.ParameterError = 1;
        else
            d.FilterType = 4;
        // These marks show whether a refused call wrote anything. The return value alone can't
        // tell, since false is also the answer for an accepted design without a limit mark.
        d.PolesText[0] = "keep";
        d.Orders = {9, 9, 9, 9, 9};
        EXPECT_FALSE(EstimateOrders(d));
        EXPECT_EQ(d.PolesText[0], "keep");
        EXPECT_EQ(d.Orders[0], 9);
        EXPECT_EQ(d.StopLow, 2);
    }
}

// Compares the four approximations that scipy has order functions for; Bessel is left out. Each
// row yields four consecutive requests in the order of kinds, which must match the engine's
// indices 0 to 3.
TEST(EstimateOrders, AgreesWithScipyOrderFunctions)
{
    struct Row
    {
        // Low-pass and high-pass rows use only cl and sl and leave the high edges at 0.
        int type;
        double ap, as, cl, ch, sl, sh;
    };
    // Low-pass and high-pass by ratio, band-pass with both stop edges, band-stop symmetrised.
    std::vector<Row> rows = {
        {0, 3, 30, 1, 0, 2, 0},           {0, 0.01, 5, 1, 0, 1.05, 0},     {0, 9.99, 80, 1, 0, 100, 0},
        {0, 0.5, 60, 3, 0, 4.5, 0},       {0, 1, 40, 0.2, 0, 1.3, 0},      {0, 0.1, 70, 10, 0, 11, 0},
        {0, 2, 20, 5, 0, 50, 0},          {0, 6, 45, 1, 0, 1.2, 0},        {1, 3, 30, 2, 0, 1, 0},
        {1, 0.2, 50, 10, 0, 2, 0},        {1, 1, 80, 100, 0, 95, 0},       {1, 9, 12, 50, 0, 0.5, 0},
        {1, 0.05, 35, 4, 0, 3, 0},        {1, 4, 65, 7, 0, 1.1, 0},        {2, 1, 40, 10, 20, 5, 30},
        {2, 0.5, 30, 100, 200, 90, 250},  {2, 3, 60, 1, 2, 0.1, 10},       {2, 0.01, 20, 5, 6, 4, 8},
        {2, 2, 70, 40, 50, 38, 60},       {2, 8, 10, 0.3, 0.9, 0.05, 2},   {2, 1, 50, 20, 21, 19, 23},
        {3, 1, 40, 5, 40, 10, 20},        {3, 0.3, 30, 8, 30, 10, 20},     {3, 3, 60, 1, 100, 9, 11},
        {3, 0.01, 15, 2, 5, 2.9, 3.1},    {3, 5, 75, 10, 90, 20, 40},      {3, 9.99, 79, 0.5, 4, 1, 2},
        {3, 0.7, 25, 100, 400, 120, 300}, {0, 0.25, 55, 0.05, 0, 0.06, 0}, {1, 7, 33, 0.9, 0, 0.04, 0},
    };
    const char* kinds[4] = {"butter", "cheby1", "cheby2", "ellip"};
    std::vector<std::string> requests;
    std::vector<std::array<int, 4>> engine;
    // Marks quotients so close to a whole number that rounding up may go either way on the last
    // bits. Those entries are not compared.
    std::vector<std::array<bool, 4>> nearInteger;
    for (const Row& r : rows) {
        FilterDesign d = asked(r.type, r.ap, r.as, r.cl, r.ch, r.sl, r.sh);
        // This must run before R is computed, because it moves band edges and R has to come from
        // the moved ones.
        EstimateOrders(d);
        engine.push_back({d.Orders[0], d.Orders[1], d.Orders[2], d.Orders[3]});
        // The stopband to passband ratio of the equivalent low-pass, above 1 for every type. The
        // band-stop 5, 40 around 10, 20 gives 35 / 10 = 3.5.
        double R;
        switch (r.type) {
        case 0:
            R = d.StopLow / d.CornerLow;
            break;
        case 1:
            R = d.CornerLow / d.StopLow;
            break;
        case 2:
            R = (d.StopHigh - d.StopLow) / (d.CornerHigh - d.CornerLow);
            break;
        default:
            R = (d.CornerHigh - d.CornerLow) / (d.StopHigh - d.StopLow);
        }
        double A = (std::pow(10.0, r.as / 10) - 1) / (std::pow(10.0, r.ap / 10) - 1);
        double k = 1 / R, k1 = 1 / std::sqrt(A);
        // The orders before rounding up, in the order of kinds. The elliptic one is the degree
        // equation with the moduli k and k1.
        double q[4] = {std::log10(A) / (2 * std::log10(R)), std::acosh(std::sqrt(A)) / std::acosh(R), 0,
                       CompleteEllipticK(k) * CompleteEllipticK(std::sqrt(1 - k1 * k1)) /
                           (CompleteEllipticK(k1) * CompleteEllipticK(std::sqrt(1 - k * k)))};
        // Inverse Chebyshev needs the same order as Chebyshev.
        q[2] = q[1];
        std::array<bool, 4> nearInt;
        for (int a = 0; a < 4; ++a)
            nearInt[a] = std::fabs(q[a] - std::round(q[a])) < 1e-9;
        nearInteger.push_back(nearInt);
        std::string wp, ws;
        if (r.type == 0) {
            wp = num(r.cl), ws = num(r.sl);
        } else if (r.type == 1) {
            wp = num(r.cl), ws = num(r.sl);
        } else if (r.type == 2) {
            wp = "[" + num(r.cl) + "," + num(r.ch) + "]", ws = "[" + num(r.sl) + "," + num(r.sh) + "]";
        } else {
            // A band-stop is sent as its equivalent low-pass, with corner 1 and stop edge R, so
            // scipy judges the same symmetrised edges as the engine. The other types send the
            // edges as the row gives them.
            wp = "1", ws = num(R);
        }
        for (const char* kind : kinds)
            requests.push_back(std::string("{\"cmd\":\"order\",\"kind\":\"") + kind + "\",\"ap\":" +
                               num(r.ap) + ",\"as\":" + num(r.as) + ",\"wp\":" + wp + ",\"ws\":" + ws + "}");
    }
    std::vector<std::string> answers = runReference(requests);
    ASSERT_EQ(answers.size(), requests.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (int a = 0; a < 4; ++a) {
            if (nearInteger[i][a])
                continue;
            // An empty answer makes at(0) throw, which fails the test instead of comparing with a
            // made-up order.
            EXPECT_EQ(engine[i][a], int(numbers(answers[i * 4 + a]).at(0)))
                << "row " << i << " (type " << rows[i].type << ", Ap " << rows[i].ap << ", As " << rows[i].as
                << ") " << kinds[a];
        }
}
