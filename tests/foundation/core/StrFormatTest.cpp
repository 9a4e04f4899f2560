#include "foundation/core/StrFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

std::string printfFixed(double value, int decimals)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

std::string fixed(double value, int decimals)
{
    std::string out = "x";
    vemo::appendFixed(out, value, decimals);
    return out.substr(1);
}

} // namespace

// Fixed-point text is "%.*f" to the last digit: halves of the exact value go to even, a negative value
// that rounds to zero keeps its sign, large and tiny values and long fractions take the general path.
TEST(StrFormat, AppendFixedWritesWhatPrintfWrites)
{
    const struct
    {
        double value;
        int decimals;
    } cases[] = {{0.0, 6},         {-0.0, 6},      {0.5, 0},         {1.5, 0},        {2.5, 0},
                 {0.125, 2},       {0.375, 2},     {-0.125, 2},      {1e-7, 6},       {-1e-7, 6},
                 {0.0000005, 6},   {0.3, 6},       {-0.75, 6},       {2.675, 2},      {1.005, 2},
                 {123456.789, 3},  {5e-7, 12},     {9.999999999, 6}, {-9.9999995, 6}, {1e15, 6},
                 {4.5e14, 0},      {1e300, 6},     {1e-300, 6},      {3.0, 15},       {0.1, 15},
                 {0.1, 20},        {123.456, 0},   {-123.5, 0},      {99.5, 0},       {7.0e8, 6},
                 {562949.9534, 9}, {-2.000000, 6}, {0.9999995, 6},   {1.0000005, 6},  {12.3456785, 6}};
    for (const auto& k : cases)
        EXPECT_EQ(fixed(k.value, k.decimals), printfFixed(k.value, k.decimals))
            << k.value << " with " << k.decimals;
}

TEST(StrFormat, AppendFixedAgreesWithPrintfOverRandomValues)
{
    std::mt19937_64 random(12345);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-12, 12);
    std::uniform_int_distribution<int> decimals(0, 15);
    for (int i = 0; i < 200000; ++i) {
        const double v = mantissa(random) * std::pow(10.0, exponent(random));
        const int d = decimals(random);
        ASSERT_EQ(fixed(v, d), printfFixed(v, d)) << v << " with " << d;
    }
    // Values on a decimal grid, where the exact halves and near-halves lie.
    for (int i = -20000; i <= 20000; ++i)
        for (int d : {0, 1, 2, 3, 6}) {
            const double v = i / 8000.0;
            ASSERT_EQ(fixed(v, d), printfFixed(v, d)) << v << " with " << d;
        }
}

TEST(StrFormat, EquationDoublesSpellNonFiniteValuesAsExpressions)
{
    std::string out;
    vemo::appendEquationDouble(out, std::nan(""));
    out += ' ';
    vemo::appendEquationDouble(out, INFINITY);
    out += ' ';
    vemo::appendEquationDouble(out, -INFINITY);
    out += ' ';
    vemo::appendEquationDouble(out, -1.25);
    EXPECT_EQ(out, "(0.0/0.0) (1.0/0.0) (-1.0/0.0) -1.250000");
}

// The read-back value is strtod of the printed text, bit for bit (the sign of zero too), wherever it
// is given; it is refused for the values the general formatter writes, and then out keeps its value.
TEST(StrFormat, FixedReadBackIsThePrintedTextReadBack)
{
    auto check = [](double v, int d) {
        double got = 12345.0;
        if (!vemo::fixedReadBack(v, d, got))
            return std::string();
        const double want = std::strtod(printfFixed(v, d).c_str(), nullptr);
        if (std::memcmp(&got, &want, sizeof got) == 0)
            return std::string();
        char why[128];
        std::snprintf(why, sizeof why, "%a with %d: %a, not %a", v, d, got, want);
        return std::string(why);
    };
    const double tie = std::ldexp(1.0, -11); // 0.00048828125: a tie at the tenth decimal
    const struct
    {
        double value;
        int decimals;
        bool given;
    } cases[] = {{0.0, 10, true},
                 {-0.0, 10, true},
                 {-1e-12, 10, true},
                 {1e-12, 10, true},
                 {-3.25, 10, true},
                 {0.1, 10, true},
                 {12345.6789012345, 10, true},
                 {0.00048828126, 10, true},
                 {-4.0, 10, true},
                 {4.9999999999e-11, 10, false}, // within 1e-9 of a tie
                 {2.675, 2, false},
                 {tie, 10, false},
                 {-3 * tie, 10, false},
                 {123456.78901, 10, false}, // 2^49 units and above
                 {1e300, 10, false},
                 {std::nan(""), 10, false},
                 {INFINITY, 10, false},
                 {-INFINITY, 10, false},
                 {1e-300, 10, false}};
    for (const auto& k : cases) {
        double out = 12345.0;
        EXPECT_EQ(vemo::fixedReadBack(k.value, k.decimals, out), k.given) << k.value;
        if (!k.given) {
            EXPECT_EQ(out, 12345.0) << k.value;
        }
        EXPECT_EQ(check(k.value, k.decimals), "");
    }
    std::mt19937_64 random(2026);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-13, 5);
    std::uniform_int_distribution<int> decimals(0, 15);
    for (int i = 0; i < 200000; ++i) {
        const double v = mantissa(random) * std::pow(10.0, exponent(random));
        ASSERT_EQ(check(v, 10), "");
        ASSERT_EQ(check(v, decimals(random)), "");
    }
    // Just off the ties of the tenth decimal, where the product's error decides.
    for (int k = -20000; k <= 20000; ++k)
        for (double v : {k * tie, std::nextafter(k * tie, 1.0), std::nextafter(k * tie, -1.0)})
            ASSERT_EQ(check(v, 10), "");
}
