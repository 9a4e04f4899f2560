#include "foundation/core/StrFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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
    } cases[] = {{0.0, 6},         {-0.0, 6},       {0.5, 0},         {1.5, 0},         {2.5, 0},
                 {0.125, 2},       {0.375, 2},      {-0.125, 2},      {1e-7, 6},        {-1e-7, 6},
                 {0.0000005, 6},   {0.3, 6},        {-0.75, 6},       {2.675, 2},       {1.005, 2},
                 {123456.789, 3},  {5e-7, 12},      {9.999999999, 6}, {-9.9999995, 6},  {1e15, 6},
                 {4.5e14, 0},      {1e300, 6},      {1e-300, 6},      {3.0, 15},        {0.1, 15},
                 {0.1, 20},        {123.456, 0},    {-123.5, 0},      {99.5, 0},        {7.0e8, 6},
                 {562949.9534, 9}, {-2.000000, 6},  {0.9999995, 6},   {1.0000005, 6},   {12.3456785, 6}};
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
