// The interconnection lines handed to the router: supply-net merging, de-duplication and order.
#include <gtest/gtest.h>

#include "chip/chip.h"

using Lines = std::vector<std::string>;

TEST(Interconnection, DuplicatesAndOrder)
{
    struct Case
    {
        const char* name;
        Lines in, out;
    };
    const Case cases[] = {
        {"identical lines reach the router once", {"1 2 a 3 4 a\n", " 1 2 a 3 4 a "}, {"1 2 a 3 4 a"}},
        {"only the first endpoint counts", {"1 2 a 3 4 a", "1 2 a 9 9 a"}, {"1 2 a 3 4 a"}},
        {"empty lines are dropped", {"", "  \n", "5 6 b 7 8 b"}, {"5 6 b 7 8 b"}},
        // The joined keys "n1123" are equal, the endpoints are not: both connections stay.
        {"joined keys of distinct endpoints",
         {"1 23 n1 5 5 n1", "12 3 n1 6 6 n1"},
         {"1 23 n1 5 5 n1", "12 3 n1 6 6 n1"}},
        {"descending by net then numbers",
         {"1 1 a 2 2 a", "1 1 c 2 2 c", "1 1 b 2 2 b", "2 1 b 3 3 b"},
         {"1 1 c 2 2 c", "2 1 b 3 3 b", "1 1 b 2 2 b", "1 1 a 2 2 a"}},
    };
    for (const Case& c : cases) {
        // The call rewrites its argument, so each case runs on a copy of its table entry.
        Lines lines = c.in;
        EXPECT_TRUE(chip::BuildInterconnectionLines(lines)) << c.name;
        EXPECT_EQ(lines, c.out) << c.name;
    }
}

TEST(Interconnection, SupplyNetMerge)
{
    // The three supply lines share the first endpoint "1 0", which lets them merge into one. The
    // line on net x is outside the supply net and must come through unchanged.
    Lines lines{"7 7 x 8 8 x", "1 0 vsource_positive 2 1 vsource_positive",
                "1 0 vsource_positive 3 1 vsource_positive", "1 0 vsource_positive 4 1 vsource_positive"};
    EXPECT_TRUE(chip::MergeSupplyNetLines(lines, "vsource_positive"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "7 7 x 8 8 x");
    // The comparison is exact, spacing included: the shared endpoint stands twice, then each
    // second endpoint in input order, with two spaces between endpoints and one at the end.
    EXPECT_EQ(lines[1],
              "1 0 vsource_positive  1 0 vsource_positive  2 1 vsource_positive  3 1 vsource_positive  4 1 "
              "vsource_positive ");

    // The first endpoints differ, "1 0" against "5 0", so the call returns false and must leave
    // both lines as they were.
    Lines other{"1 0 vsource_positive 2 1 vsource_positive", "5 0 vsource_positive 3 1 vsource_positive"};
    const Lines before = other;
    EXPECT_FALSE(chip::MergeSupplyNetLines(other, "vsource_positive"));
    EXPECT_EQ(other, before);

    // False is also the answer when no line is on the named net.
    Lines none{"1 1 a 2 2 a"};
    EXPECT_FALSE(chip::MergeSupplyNetLines(none, "vsource_negative"));
    EXPECT_EQ(none, (Lines{"1 1 a 2 2 a"}));
}
