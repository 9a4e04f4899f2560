// The bound step's read-back against vemo::fixedReadBack: both forms, every kind of double.
#include "eqnpack/ReadBack.h"
#include "foundation/core/StrFormat.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using ReadBack = bool (*)(double*, int, uint32_t);

// What form gives for value against fixedReadBack, bit for bit, "" when the same: whether it reads
// back, and the value it reads back as.
std::string differs(ReadBack form, double value)
{
    double want = value;
    const bool wantGiven = vemo::fixedReadBack(value, 10, want);
    double got = value;
    const bool given = form(&got, 1, 0);
    if (given == wantGiven && (!given || std::bit_cast<uint64_t>(got) == std::bit_cast<uint64_t>(want)))
        return {};
    char why[160];
    std::snprintf(why, sizeof why, "%a (%.17g): %s %a, fixedReadBack %s %a", value, value, given ? "gives" : "refuses",
                  got, wantGiven ? "gives" : "refuses", want);
    return why;
}

std::vector<ReadBack> forms()
{
    std::vector<ReadBack> out{eqnpack::ReadBackAll, eqnpack::ReadBackAllPlain};
    if (eqnpack::HasWideReadBack())
        out.push_back(eqnpack::ReadBackAllWide);
    return out;
}

} // namespace

// Zeros of both signs, whole numbers, ties of the tenth decimal and values within 1e-9 of one, the
// edge of 2^49 units, the 1e-280 floor, subnormals, NaNs and infinities.
TEST(ReadBack, HardValuesReadBackAsFixedReadBackReadsThem)
{
    const double tie = std::ldexp(1.0, -11); // 0.00048828125
    const double top = 562949953421312.0 / 1e10;
    const double hard[] = {0.0,
                           -0.0,
                           1.0,
                           -1.0,
                           56294.0,
                           -56294.0,
                           0.1,
                           -0.1,
                           1e-10,
                           -1e-10,
                           5e-11,
                           -5e-11,
                           4.9999999999e-11,
                           5.0000000001e-11,
                           1.5e-10,
                           2.5e-10,
                           tie,
                           -tie,
                           3 * tie,
                           -3 * tie,
                           std::nextafter(tie, 0.0),
                           std::nextafter(tie, 1.0),
                           0.00048828126,
                           1.00000000005,
                           -1.00000000005,
                           1.00000000015,
                           12345.6789012345,
                           -12345.6789012345,
                           top,
                           std::nextafter(top, 0.0),
                           std::nextafter(top, 1e9),
                           -top,
                           -std::nextafter(top, 0.0),
                           56294.99534,
                           123456.78901,
                           1e-12,
                           -1e-12,
                           1e-280,
                           -1e-280,
                           std::nextafter(1e-280, 0.0),
                           std::nextafter(1e-280, 1.0),
                           1e-300,
                           -1e-300,
                           std::numeric_limits<double>::min(),
                           std::numeric_limits<double>::denorm_min(),
                           -std::numeric_limits<double>::denorm_min(),
                           1e300,
                           -1e300,
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::nan(""),
                           -std::nan(""),
                           0.99999999995,
                           0.999999999949999,
                           0.3333333333333333,
                           -2.6666666666666665,
                           1.0 / 3e10};
    for (ReadBack form : forms())
        for (double v : hard)
            EXPECT_EQ(differs(form, v), "");
}

// Random bit patterns (every exponent, NaNs and infinities among them), values of the range the
// step's numbers have, and values at and beside the ties of the tenth decimal.
TEST(ReadBack, RandomDoublesReadBackAsFixedReadBackReadsThem)
{
    std::mt19937_64 random(107);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-14, 5);
    std::uniform_int_distribution<int64_t> units(-562949953421311, 562949953421311);
    std::uniform_int_distribution<int> beside(-3, 3);
    const std::vector<ReadBack> all = forms();
    for (int i = 0; i < 1000000; ++i) {
        const double values[] = {
            std::bit_cast<double>(random()),
            mantissa(random) * std::pow(10.0, exponent(random)),
            (static_cast<double>(units(random)) + 0.5) / 1e10,
            std::nextafter((static_cast<double>(units(random)) + 0.5) / 1e10, 0.0) +
                beside(random) * std::ldexp(1.0, exponent(random) - 40),
        };
        for (ReadBack form : all)
            for (double v : values)
                ASSERT_EQ(differs(form, v), "");
    }
}

// Several numbers at once, across groups of four: those marked as integers are left as they are (a
// NaN among them too), the others read back, and one without a read-back anywhere refuses them all.
TEST(ReadBack, ReadsBackTheNumbersNotMarkedIntegersAndRefusesAnyWithout)
{
    std::mt19937_64 random(9);
    std::uniform_real_distribution<double> any(-50000.0, 50000.0);
    for (ReadBack form : forms())
        for (int count = 1; count <= 32; ++count)
            for (int round = 0; round < 20; ++round) {
                std::vector<double> values(static_cast<size_t>(count) + 1);
                for (double& v : values)
                    v = any(random);
                const double beyond = values.back();
                const uint32_t integers = static_cast<uint32_t>(random());
                const int bad = round % 3 == 0 ? static_cast<int>(random() % count) : -1;
                if (bad >= 0)
                    values[bad] = round % 2 ? std::nan("") : 1e300;
                std::vector<double> want(values);
                bool wantGiven = true;
                for (int k = 0; k < count; ++k)
                    if (!((integers >> k) & 1))
                        wantGiven = vemo::fixedReadBack(values[k], 10, want[k]) && wantGiven;
                ASSERT_EQ(form(values.data(), count, integers), wantGiven) << count;
                EXPECT_EQ(std::bit_cast<uint64_t>(values.back()), std::bit_cast<uint64_t>(beyond)) << count;
                if (!wantGiven)
                    continue;
                for (int k = 0; k < count; ++k)
                    ASSERT_EQ(std::bit_cast<uint64_t>(values[k]), std::bit_cast<uint64_t>(want[k]))
                        << k << " of " << count;
            }
}
