/*
 * Checks number and name helpers against tables of inputs with exact expected results. Engineering
 * notation is formatted, parsed, and then sent through both directions in turn; name candidates
 * are captured by a recording predicate, so their order is checked as well as the winner. The
 * remaining tests probe bytes, rounding, segment distance and a shared depth counter at their
 * boundary values. The tests share no state and can run in any order.
 */
#include "foundation/core/NameNumber.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

TEST(EngineeringNotation, FormatTable)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double value;
        // Digits after the decimal point, not significant digits: 123.456789 with 2 gives "123.46
        // ". Trailing zeros after the point are dropped.
        int precision;
        // 1 asks for a letter and 0 for an exponent that is a multiple of three: 12500 gives "12.5
        // k" or "12.5E+3 ". Outside the letters' range, as with 1e-16 or 1e18, the exponent form
        // comes back even for 1.
        int usePrefix;
        // The blank after the number stays even when no letter follows it, so callers see "1 " for
        // 1.0.
        const char* expected;
    } cases[] = {
        {0.0, 5, 1, "0 "},
        {1e-16, 5, 1, "1E-16 "},
        {-9.99e-16, 3, 1, "-9.99E-16 "},
        {1e18, 5, 1, "1E+18 "},
        {1e-15, 5, 1, "1 f"},
        {3.3e-12, 5, 1, "3.3 p"},
        {220e-9, 5, 1, "220 n"},
        {2.2e-6, 5, 1, "2.2 \xB5"},
        {5e-4, 5, 1, "500 \xB5"},
        {0.5, 5, 1, "500 m"},
        {0.0047, 5, 1, "4.7 m"},
        {1.0, 5, 1, "1 "},
        {999.5, 5, 1, "999.5 "},
        {1000.0, 5, 1, "1 k"},
        {12500.0, 5, 1, "12.5 k"},
        {12500.0, 5, 0, "12.5E+3 "},
        {-4700.0, 5, 1, "-4.7 k"},
        {-0.002, 5, 0, "-2E-3 "},
        {2.5e6, 5, 1, "2.5 M"},
        {1e9, 5, 0, "1E+9 "},
        {4.7e12, 5, 1, "4.7 T"},
        {1.5e15, 5, 1, "1.5 P"},
        {9.99e17, 5, 0, "999E+15 "},
        {10.0, 1, 1, "10 "},
        {123.456789, 2, 1, "123.46 "},
        // The range is chosen before rounding, so a value just below a bound rounds up within its range.
        {999.9999, 3, 1, "1000 "},
        {0.00099999, 3, 1, "999.99 \xB5"},
        {999.99949, 3, 1, "999.999 "},
        // Without a decimal point the trailing zeros are digits.
        {100.0, 0, 1, "100 "},
        {2000.0, 0, 0, "2E+3 "},
        {nan, 5, 1, "NAN "},
        {inf, 5, 1, "INF "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatWithUnitPrefix(c.value, c.precision, c.usePrefix), c.expected)
            << "value " << c.value << " precision " << c.precision << " prefix " << c.usePrefix;
}

// Blanks may stand around the sign, the number and the letter, but exactly one letter may follow.
// Case matters: "470m" is 0.47 while "2M" is 2e6. Of the zeros, "0" and "0k" pass while "-0" and
// ".0" are refused, as are numbers beyond the range of a double at either end.
TEST(EngineeringNotation, ParseTable)
{
    struct Case
    {
        const char* text;
        int ok;
        double value;
    } cases[] = {
        {"4.7 k", 1, 4700.0}, {"10u", 1, 1e-5},       {"2M", 1, 2e6},      {"2.2\xB5", 1, 2.2e-6},
        {"1.5f", 1, 1.5e-15}, {"3p", 1, 3e-12},       {"220n", 1, 220e-9}, {"470m", 1, 0.47},
        {"1G", 1, 1e9},       {"2T", 1, 2e12},        {"5P", 1, 5e15},     {"1e3", 1, 1000.0},
        {"12", 1, 12.0},      {" - 1 k", 1, -1000.0}, {"+5", 1, 5.0},      {"1.", 1, 1.0},
        {"\t3\t", 1, 3.0},    {"0", 1, 0.0},          {"0k", 1, 0.0},      {"12.5E+3 ", 1, 12500.0},
        {"m", 0, 0.0},        {"1e", 0, 0.0},         {"", 0, 0.0},        {"   ", 0, 0.0},
        {"-0", 0, 0.0},       {".0", 0, 0.0},         {"1x", 0, 0.0},      {"1kk", 0, 0.0},
        {"k1", 0, 0.0},       {"inf", 0, 0.0},        {"nan", 0, 0.0},     {"0x10", 0, 0.0},
        {"1e400", 0, 0.0},    {"1e-400", 0, 0.0},     {"1.2.3", 0, 0.0},   {"K", 0, 0.0},
    };
    for (const auto& c : cases) {
        // No row expects -7, so finding it afterwards proves that a refused text leaves the output
        // untouched.
        double v = -7.0;
        EXPECT_EQ(ParseWithUnitPrefix(c.text, v), c.ok) << "text '" << c.text << "'";
        EXPECT_EQ(v, c.ok ? c.value : -7.0) << "text '" << c.text << "'";
    }
}

TEST(EngineeringNotation, RoundTrip)
{
    // Each value fits in five decimals once scaled, so formatting loses nothing: -0.0022 becomes
    // "-2.2 m" or "-2.2E-3 ". The parser must therefore accept the formatter's trailing blank.
    for (double v : {4700.0, -0.0022, 1.5e-13, 33e6, 999.5, 0.1}) {
        for (int prefix : {0, 1}) {
            double back = 0.0;
            ASSERT_EQ(ParseWithUnitPrefix(FormatWithUnitPrefix(v, 5, prefix), back), 1) << v;
            EXPECT_NEAR(back, v, std::fabs(v) * 1e-9) << v << " prefix " << prefix;
        }
    }
}

TEST(EngineeringNotation, ParseDoubleNeedsWholeText)
{
    double v = 1.0;
    EXPECT_EQ(ParseDouble("  2.5e-3\t", v), 1);
    EXPECT_EQ(v, 2.5e-3);
    // A blank inside the number leaves text unread, and that refuses the whole.
    EXPECT_EQ(ParseDouble("2.5 e-3", v), 0);
    EXPECT_EQ(ParseDouble("0.0", v), 1);
    EXPECT_EQ(v, 0.0);
    EXPECT_EQ(ParseDouble("+0", v), 0);
}

TEST(EngineeringNotation, PrefixExponentsAndTexts)
{
    // A prefix letter gives an exponent text that can take its place, turning 4.7k into 4.7E+3;
    // another character comes back as itself.
    EXPECT_EQ(GetUnitPrefixExponent('u'), "E-6");
    EXPECT_EQ(GetUnitPrefixExponent('\xB5'), "E-6");
    EXPECT_EQ(GetUnitPrefixExponent('k'), "E+3");
    EXPECT_EQ(GetUnitPrefixExponent('f'), "E-15");
    EXPECT_EQ(GetUnitPrefixExponent('P'), "E+15");
    EXPECT_EQ(GetUnitPrefixExponent('7'), "7");
    EXPECT_EQ(GetUnitPrefixExponent('x'), "x");
    EXPECT_EQ(UnitPrefixLetters(), "fpnumkMGTP\xB5");
    EXPECT_EQ(UnitPrefixAcceptedChars(), "+-.0123456789eEfpnumkMGTP\xB5");
}

struct Recorder
{
    std::vector<std::string> tried;
    std::string accept;
    // The returned function points back to this Recorder, which must stay alive and in place while
    // the function is in use.
    NameAcceptor predicate()
    {
        return [this](const std::string& c, int) {
            tried.push_back(c);
            return c == accept ? 1 : 0;
        };
    }
};

// A number at the end of the name is tried as it stands and then counted up; a name without one
// starts at 1, and the bare name is not tried. Only the last run of digits counts, so "A2B2" goes
// on to "A2B3". Leading zeros are lost: "Amp007" is first tried as "Amp7".
TEST(Names, MakeUniqueNameCandidates)
{
    struct Case
    {
        const char* name;
        const char* accept;
        std::vector<std::string> tried;
    } cases[] = {
        {"Gain12", "Gain14", {"Gain12", "Gain13", "Gain14"}},
        {"Gain", "Gain1", {"Gain1"}},
        {"A2B2", "A2B3", {"A2B2", "A2B3"}},
        {"  Gain7 \t", "Gain8", {"Gain7", "Gain8"}},
        {"Amp007", "Amp7", {"Amp7"}},
        {"42", "43", {"42", "43"}},
    };
    for (const auto& c : cases) {
        Recorder r;
        r.accept = c.accept;
        EXPECT_EQ(MakeUniqueName(c.name, 0, r.predicate()), c.accept) << c.name;
        EXPECT_EQ(r.tried, c.tried) << c.name;
    }
}

TEST(Names, MakeUniqueNameIsBounded)
{
    long calls = 0;
    auto never = [&calls](const std::string&, int) {
        ++calls;
        return 0;
    };
    // The literal is split because b, a and d are hex digits and would otherwise be read as part
    // of the \x01 escape.
    EXPECT_EQ(MakeUniqueName("\x01"
                             "bad",
                             3, never),
              "");
    EXPECT_EQ(calls, kMaxUniqueNameTries);

    // The number never passes the 32-bit limit.
    Recorder r;
    r.accept = "none";
    // The second candidate is the largest signed 32-bit number, so the search ends there with an
    // empty name instead of wrapping.
    EXPECT_EQ(MakeUniqueName("X2147483646", 0, r.predicate()), "");
    EXPECT_EQ(r.tried, (std::vector<std::string>{"X2147483646", "X2147483647"}));

    // A run of digits too big for a number stays in the base.
    Recorder big;
    big.accept = "N999999999999991";
    EXPECT_EQ(MakeUniqueName("N99999999999999", 0, big.predicate()), "N999999999999991");
}

TEST(Names, PredicateSeesContext)
{
    int seen = 0;
    MakeUniqueName("A", 77, [&seen](const std::string&, int ctx) {
        seen = ctx;
        return 1;
    });
    EXPECT_EQ(seen, 77);
}

TEST(Numbers, BinaryAndHexBytes)
{
    // Only the low eight bits count: 0x1A5 is shown as 0xA5, and -1 as all ones. Hex text is
    // padded with a blank at the end to four characters.
    EXPECT_EQ(FormatBinaryByte(5), "00000101");
    EXPECT_EQ(FormatBinaryByte(0x1A5), "10100101");
    EXPECT_EQ(FormatBinaryByte(-1), "11111111");
    EXPECT_EQ(FormatHexByte(10), "0xA ");
    EXPECT_EQ(FormatHexByte(511), "0xFF");
    EXPECT_EQ(FormatHexByte(0), "0x0 ");
    EXPECT_EQ(FormatHexByte(0x3C), "0x3C");
    EXPECT_EQ(FormatHexByte(-2), "0xFE");
}

TEST(Numbers, RoundToDecimals)
{
    EXPECT_DOUBLE_EQ(RoundToDecimals(1.25, 1), 1.3);
    // Halves go up, not away from zero, so -2.5 gives -2 while 2.5 gives 3.
    EXPECT_EQ(RoundToDecimals(-2.5, 0), -2.0);
    EXPECT_EQ(RoundToDecimals(2.5, 0), 3.0);
    // Scaling back multiplies by 0.1 once per decimal, and the exact comparison pins that order of
    // operations.
    EXPECT_EQ(RoundToDecimals(3.14159, 2), 314 * 0.1 * 0.1);
    // The rounded number wraps at 32 bits: 3000000000 - 4294967296 = -1294967296.
    EXPECT_EQ(RoundToDecimals(3e9, 0), -1294967296.0);
    EXPECT_EQ(RoundToDecimals(std::numeric_limits<double>::quiet_NaN(), 2), 0.0);
    EXPECT_EQ(RoundToDecimals(std::numeric_limits<double>::infinity(), 0), 0.0);
}

struct FakeUtil
{
    double GetZoom() const { return 2.0; }
};

TEST(Geometry, DistanceToSegment)
{
    const DPoint a(0.0, 0.0), b(10.0, 0.0);
    EXPECT_DOUBLE_EQ(DistanceToSegment(a, b, DPoint(5.0, 0.5), 1.0), 0.5);
    // The zoom scales the result: 0.5 times 2.0 is 1.0.
    EXPECT_DOUBLE_EQ(DistanceToSegment(a, b, DPoint(5.0, 0.5), FakeUtil()), 1.0);
    EXPECT_DOUBLE_EQ(DistanceToSegment(DPoint(0.0, 0.0), DPoint(3.0, 4.0), DPoint(4.0, -3.0 + 4.0), 1.0),
                     std::fabs(4.0 * 4.0 - 3.0 * 1.0) / 5.0);
    // 1e30 means no hit: the foot of the perpendicular lies off the segment, the point is too far
    // away, or the segment has no length.
    EXPECT_EQ(DistanceToSegment(a, b, DPoint(-1.0, 0.0), 1.0), 1e30);
    EXPECT_EQ(DistanceToSegment(a, b, DPoint(11.0, 0.0), 1.0), 1e30);
    EXPECT_EQ(DistanceToSegment(a, b, DPoint(5.0, 20.0), 1.0), 1e30);
    EXPECT_EQ(DistanceToSegment(a, a, DPoint(0.0, 0.0), 1.0), 1e30);
}

TEST(ReentryGuard, SharedCounterAndLimit)
{
    int depth = 0;
    {
        ReentryGuard outer(&depth, 1);
        EXPECT_EQ(outer.CanEnter(), 1);
        EXPECT_EQ(outer.Enter(), 1);
        EXPECT_EQ(outer.Enter(), 1); // entering twice counts once
        ReentryGuard inner(&depth, 1);
        EXPECT_EQ(inner.CanEnter(), 0);
    }
    EXPECT_EQ(depth, 0);
    {
        // Leaving this scope must not lower the counter, or it would end at -1.
        ReentryGuard notEntered(&depth, 5);
    }
    EXPECT_EQ(depth, 0);
}

TEST(Bytes, ClassesOfHighBytes)
{
    EXPECT_TRUE(vemo::isPrintByte('A'));
    EXPECT_TRUE(vemo::isPrintByte(' '));
    EXPECT_FALSE(vemo::isPrintByte('\x7F'));
    // Where char is signed these bytes are negative, which the standard C classification functions
    // do not accept. No byte above 0x7F tested here belongs to a class, whatever the locale.
    EXPECT_FALSE(vemo::isPrintByte('\xB5'));
    EXPECT_FALSE(vemo::isPrintByte('\xFF'));
    EXPECT_TRUE(vemo::isSpaceByte('\t'));
    EXPECT_FALSE(vemo::isSpaceByte('\xA0'));
    EXPECT_FALSE(vemo::isDigitByte('\xB9'));
}

} // namespace
