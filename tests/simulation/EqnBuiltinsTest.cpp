/*
 * Checks the built-in functions of the equation language by calling them directly from C++, mostly
 * with tables of inputs and exact expected texts. The tests centre on edge input: ranges that are
 * clamped, numbers that saturate, and indexes outside a table. Counted value tables written by
 * FormatCountedValueString feed the search, read and write tests, so a change to that layout shows
 * up in several of them.
 */
#include "equations/builtins/EqnBuiltins.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

// Precisions 1 to 12 are honoured; 0, -1 and 13 fall back to five decimals. 0.125 is exact in
// binary, so two decimals is a true tie, and the expected 0.12 takes the even digit.
TEST(EqnBuiltins, StrMakePrecisions)
{
    struct Case
    {
        double v;
        int precision;
        const char* text;
    } cases[] = {
        {2.5, 3, "2.500"},           {2.5, 0, "2.50000"}, {2.5, 5, "2.50000"},         {2.5, 13, "2.50000"},
        {2.5, -1, "2.50000"},        {2.5, 1, "2.5"},     {2.5, 12, "2.500000000000"}, {0.125, 2, "0.12"},
        {-0.5, 10, "-0.5000000000"}, {3.0, 4, "3.0000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrMake(c.v, c.precision), c.text) << c.v << " at " << c.precision;
    EXPECT_EQ(StrMake(2.5), "2.50000");
    EXPECT_EQ(StrMake(10), "10");
    EXPECT_EQ(StrMake(-7), "-7");
    std::string big = StrMake(1e300, 12);
    // 1e300 has 301 digits before the point; the point and 12 decimals add 13.
    EXPECT_EQ(big.size(), 301u + 13u) << "long texts are not cut";
}

TEST(EqnBuiltins, StrFindStarts)
{
    // The header reads ;256;2;08;, so semicolons stand at 0, 4, 6 and 9 and the comma at 10. A
    // search from 5 therefore finds 6. A negative start counts as 0, and an empty text is found
    // even at the very end.
    std::string table = FormatCountedValueString(256, 8, 0.0);
    struct Case
    {
        const char* sub;
        int start;
        int index;
    } cases[] = {
        {";", 0, 0},
        {";", 1, 4},
        {";", 5, 6},
        {",", 0, 10},
        {"zz", 0, -1},
        {";", -5, 0},
        {";", static_cast<int>(table.size()) + 1, -1},
        {"", static_cast<int>(table.size()), static_cast<int>(table.size())},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrFind(table, c.sub, c.start), c.index) << c.sub << " from " << c.start;
    EXPECT_EQ(StrFind(table, ";"), 0);
}

// A negative start moves to 0 without shortening the count: (-2, 3) gives abc, not a. INT_MAX as
// count must not overflow when added to the start.
TEST(EqnBuiltins, StrMidRules)
{
    struct Case
    {
        int first, count;
        const char* text;
    } cases[] = {{2, 3, "cde"}, {-2, 3, "abc"}, {4, 10, "ef"},
                 {10, 2, ""},   {1, -1, ""},    {0, INT_MAX, "abcdef"}};
    for (const Case& c : cases)
        EXPECT_EQ(StrMid("abcdef", c.first, c.count), c.text) << c.first << "," << c.count;
    EXPECT_EQ(StrMid("abcdef", 3), "def");
}

// Leading white space is skipped and reading stops at the first character that does not fit.
// Values beyond 32 bits saturate instead of wrapping, and a sign must touch its digits, so "- 3"
// gives 0.
TEST(EqnBuiltins, NumberReaders)
{
    struct IntCase
    {
        const char* text;
        int value;
    } ints[] = {{"  42abc", 42},
                {"-17", -17},
                {"+5", 5},
                {"abc", 0},
                {"", 0},
                {"2147483647", INT_MAX},
                {"2147483648", INT_MAX},
                {"99999999999999999999", INT_MAX},
                {"-99999999999", INT_MIN},
                {"\t\n 7", 7},
                {"- 3", 0}};
    for (const IntCase& c : ints)
        EXPECT_EQ(MakeStrInt(c.text), c.value) << '"' << c.text << '"';
    struct DblCase
    {
        const char* text;
        double value;
    } dbls[] = {{" 2.5x", 2.5}, {"1e3", 1000.0}, {"abc", 0.0}, {"-0.5", -0.5}, {"", 0.0}, {" 2.50000 ", 2.5}};
    for (const DblCase& c : dbls)
        EXPECT_EQ(MakeStrDbl(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(StrLength("abc"), 3);
}

TEST(EqnBuiltins, FixAndConversions)
{
    // Fix cuts toward zero and stays within the 32-bit range even though it returns a double; NaN
    // becomes 0.
    EXPECT_EQ(Fix(-2.7), -2.0);
    EXPECT_EQ(Fix(2.7), 2.0);
    EXPECT_EQ(Fix(std::nan("")), 0.0);
    EXPECT_EQ(Fix(1e10), 2147483647.0);
    EXPECT_EQ(Fix(-1e10), -2147483648.0);
    EXPECT_EQ(Fix(std::numeric_limits<double>::infinity()), 2147483647.0);
    EXPECT_EQ(eqnDoubleToInt(-2147483648.0), INT_MIN);
    EXPECT_EQ(Tan(0.0), 0.0);
    EXPECT_NEAR(Tan(M_PI / 4), 1.0, 1e-12);
    EXPECT_EQ(Abs(-3.5), 3.5);
}

TEST(EqnBuiltins, StringHelpers)
{
    EXPECT_EQ(StrPadLeft("5", 3, "0"), "005");
    // The pad text is added whole until the width is reached, so x grows to abx and then ababx,
    // one more than the 4 asked for.
    EXPECT_EQ(StrPadLeft("x", 4, "ab"), "ababx");
    EXPECT_EQ(StrPadLeft("x", 4, ""), "x");
    // A count of -1 replaces as many characters as the new text has, 0 inserts without replacing,
    // and a position past the end appends.
    EXPECT_EQ(StrOverwrite("abcdef", "XY", 2, -1), "abXYef");
    EXPECT_EQ(StrOverwrite("abcdef", "XY", 2, 0), "abXYcdef");
    EXPECT_EQ(StrOverwrite("abc", "XY", 10, -1), "abcXY");
    EXPECT_EQ(StrOverwrite("abcdef", "XY", 5, -1), "abcdeXY");
    EXPECT_EQ(RemoveLineComments("a = 1; // c\nb = 2;"), "a = 1; \nb = 2;");
    EXPECT_EQ(RemoveLineComments("x // end"), "x ");
    EXPECT_EQ(RemoveLineComments("a / b"), "a / b");
}

TEST(EqnBuiltins, CompareStringNormalises)
{
    EXPECT_EQ(formDiaglogEqCompareString("a = 1; // set a\n", true), "a=1;");
    EXPECT_EQ(formDiaglogEqCompareString("string s = \"x\";\n\tCString t;", true), "CStrings=QxQ;CStringt;");
    // Kept buffers give the same text, and keep no trace of a longer earlier one.
    std::string normalised = "left over from an earlier, longer call", scratch = normalised;
    // White space goes before the word string is replaced, so "str ing" also becomes CString.
    // Comment marks inside quotes cut the line as well, leaving just the opening quote as Q.
    const struct
    {
        const char* text;
        const char* normalised;
    } cases[] = {{"a = 1; // set a\n", "a=1;"},
                 {"x = 2; // no line end", "x=2;"},
                 {"str ing\nstringstring \"\"q\"\"", "CStringCStringCStringQQqQQ"},
                 {"s = \"// in quotes\";\nt = 1;", "s=Qt=1;"},
                 {"", ""}};
    for (const auto& k : cases) {
        formNormalisedCompareString(k.text, normalised, scratch);
        EXPECT_EQ(normalised, k.normalised) << k.text;
    }
    EXPECT_EQ(formDiaglogEqCompareString("a = 1;", false), "\nCString dEq;\ndEq = dEq + \"a=1;\";\n");
    EXPECT_EQ(formDiaglogEqCompareString("", false), "\nCString dEq;\n");
    std::string text(200, 'x');
    std::string d = formDiaglogEqCompareString(text, false);
    std::string expected = "\nCString dEq;\n";
    // The 200 characters are split into appends of at most 80 each.
    for (size_t n : {80u, 80u, 40u})
        expected += "dEq = dEq + \"" + std::string(n, 'x') + "\";\n";
    EXPECT_EQ(d, expected);
}

// An element is a space and width - 1 characters, padded or cut on the right: 123456 at width 5
// leaves 1234. The value 11111 gives a ramp 1, 2, 3 instead of a constant.
TEST(EqnBuiltins, CountedValueStringPadsOnTheRight)
{
    struct Case
    {
        int count, width;
        double value;
        const char* text;
    } cases[] = {
        {3, 8, 2.5, ";003;2;08;, 2.50000 2.50000 2.50000"},
        {1, 16, -11.0, ";001;2;16;, -11.00000000000"}, // front padding would read back as 0
        {3, 8, 11111, ";003;2;08;, 1.00000 2.00000 3.00000"},
        {2, 1, 5.0, ";002;2;01;,  "},
        {1, 5, 123456.0, ";001;2;05;, 1234"},
        {0, 8, 1.0, ";000;2;08;,"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatCountedValueString(c.count, c.width, c.value), c.text) << c.count << "/" << c.width;
    EXPECT_EQ(getArrayValue(0, FormatCountedValueString(1, 16, -11.0)), -11.0);
    // The count field has three digits, so larger counts are held at 999.
    EXPECT_EQ(FormatCountedValueString(5000, 8, 1.0).substr(0, 5), ";999;");
}

TEST(EqnBuiltins, LookupTableReads)
{
    std::string t = FormatCountedValueString(256, 8, 11111);
    EXPECT_EQ(getArraySize(t), 256);
    EXPECT_EQ(getArrayValue(0, t), 1.0);
    EXPECT_EQ(getArrayValue(255, t), 256.0);
    EXPECT_EQ(getArrayValue(256, t), 0.0) << "past the end";
    EXPECT_EQ(getArrayValue(100000, t), 0.0);
    // Index times width would overflow a 32-bit int here, so the bounds must be checked without
    // that product.
    EXPECT_EQ(getArrayValue(INT_MAX, t), 0.0);
    EXPECT_EQ(getArrayValue(-1, t), 0.0);
    EXPECT_EQ(getArrayValue(0, "no table"), 0.0);
    EXPECT_EQ(getArraySize("no table"), 0);
    EXPECT_EQ(getArrayValue(1, "prefix text" + FormatCountedValueString(2, 8, 3.0)), 3.0);
}

TEST(EqnBuiltins, SetArrayValueWritesExactlyTheElement)
{
    struct Case
    {
        int width;
        double value;
        const char* element; // the w - 1 value characters written
        double readBack;
    } cases[] = {
        {8, 2.5, "2.50000", 2.5},          {8, -3.25, "-3.2500", -3.25},    {8, 10000.0, "10000.0", 10000.0},
        {16, 2.5, "2.5000000000000", 2.5}, {10, 0.125, "0.1250000", 0.125}, {13, -1.0, "-1.000000000", -1.0},
    };
    for (const Case& c : cases) {
        std::string t = FormatCountedValueString(3, c.width, 9.0);
        std::string before = t;
        ASSERT_EQ(setArrayValue(1, t, c.value), 1) << c.width << " " << c.value;
        // Skips the 11 header characters, element 0 and the leading space of element 1; at width 8
        // that is 11 + 8 + 1 = 20.
        size_t start = 11 + static_cast<size_t>(c.width) + 1;
        EXPECT_EQ(t.size(), before.size());
        EXPECT_EQ(t.substr(start, static_cast<size_t>(c.width - 1)), c.element);
        EXPECT_EQ(t.substr(0, start), before.substr(0, start)) << "element 0 untouched";
        EXPECT_EQ(t.substr(start + static_cast<size_t>(c.width) - 1),
                  before.substr(start + static_cast<size_t>(c.width) - 1))
            << "element 2 untouched";
        EXPECT_EQ(getArrayValue(1, t), c.readBack);
    }
}

TEST(EqnBuiltins, SetArrayValueRefusesOutsideTheTable)
{
    std::string t = FormatCountedValueString(4, 8, 1.0);
    const std::string before = t;
    EXPECT_EQ(setArrayValue(4, t, 2.0), 0);
    EXPECT_EQ(setArrayValue(-1, t, 2.0), 0);
    EXPECT_EQ(setArrayValue(INT_MAX, t, 2.0), 0);
    EXPECT_EQ(setArrayValue(0, t, 1e12), 0) << "does not fit in seven characters";
    std::string notTable = "nothing";
    EXPECT_EQ(setArrayValue(0, notTable, 1.0), 0);
    EXPECT_EQ(t, before);
    EXPECT_EQ(notTable, "nothing");
    // Element 3 keeps just 5 of its 8 characters, and a write there must not run past the text.
    std::string cut = before.substr(0, before.size() - 3); // last element truncated
    EXPECT_EQ(setArrayValue(3, cut, 2.0), 0);
}

TEST(EqnBuiltins, QuoteString)
{
    EXPECT_EQ(eqnQuoteString("plain"), "\"plain\"");
    EXPECT_EQ(eqnQuoteString("a\"b\\c\n"), "\"a\\\"b\\\\c\\n\"");
    // The control character becomes three octal digits, a fixed length that cannot swallow the
    // character after it.
    EXPECT_EQ(eqnQuoteString(std::string("x\x01y", 3)), "\"x\\001y\"");
}

} // namespace
