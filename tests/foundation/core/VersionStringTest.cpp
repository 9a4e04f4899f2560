/*
 * Table-driven checks of reading three integers from a version text and of ordering two such
 * texts. Reading tolerates odd separators and trailing text but fails on a missing or negative
 * number, which the comparison reports as -2.
 */
#include "foundation/core/VersionString.h"

#include <gtest/gtest.h>

TEST(VersionString, Parse)
{
    struct Case
    {
        const char* text;
        bool ok;
        // Checked on failure too: -99 marks an output left untouched, so "2.2" gives 2, 2, -99,
        // while "2.-1.0" stores all three and still fails.
        int major, minor, patch;
    } cases[] = {
        {"2.2.3", true, 2, 2, 3},
        {"  2 . 2 . 3  ", true, 2, 2, 3},
        {"\t2.2.3\n", true, 2, 2, 3},
        {"2 2 3", true, 2, 2, 3},
        {"2..2...3", true, 2, 2, 3},
        {"2.2.3.7", true, 2, 2, 3},
        {"2.x.0", true, 2, 0, 0},
        {"2.10beta.1", true, 2, 10, 1},
        {"+2.0.16", true, 2, 0, 16},
        {"0.0.0", true, 0, 0, 0},
        {"2.2.3 // comment", true, 2, 2, 3},
        {"99999999999.1.1", true, 2147483647, 1, 1},
        {"2.-1.0", false, 2, -1, 0},
        {"2.2", false, 2, 2, -99},
        {"", false, -99, -99, -99},
        {"   ", false, -99, -99, -99},
        {"\"2.2.3\"", false, 2, -99, -99},
        {"// 2.2.3", false, -99, -99, -99},
    };
    for (const Case& k : cases) {
        // Set afresh for each row, so a number from the previous row cannot pass as parsed.
        int a = -99, b = -99, c = -99;
        EXPECT_EQ(ParseVersionString(k.text, a, b, c), k.ok) << "'" << k.text << "'";
        EXPECT_EQ(a, k.major) << k.text;
        EXPECT_EQ(b, k.minor) << k.text;
        EXPECT_EQ(c, k.patch) << k.text;
    }
}

TEST(VersionString, Compare)
{
    struct Case
    {
        const char* first;
        const char* second;
        // Numbers compare as integers, so 2.10.0 is above 2.9.9; two equal but unreadable texts
        // give -2, not 0.
        int result;
    } cases[] = {
        {"2.2.3", "2.2.3", 0},      {"2.2.3", " 2 . 2 . 3 ", 0},
        {"2.2.3.7", "2.2.3", 0},    {"2.2.4", "2.2.3", 1},
        {"2.2.3", "2.2.4", -1},     {"2.10.0", "2.9.9", 1},
        {"2.9.9", "2.10.0", -1},    {"3.0.0", "2.99.99", 1},
        {"2.0.16", "2.0.2", 1},     {"2.2.3", "2.0.16", 1},
        {"2.-1.0", "2.2.3", -2},    {"2.2.3", "2.-1.0", -2},
        {"2.2", "2.2.3", -2},       {"", "", -2},
        {"\"2.2.3\"", "2.2.3", -2},
    };
    for (const Case& k : cases)
        EXPECT_EQ(CompareVersionStrings(k.first, k.second), k.result) << k.first << " vs " << k.second;
}
