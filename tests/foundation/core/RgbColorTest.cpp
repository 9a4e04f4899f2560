/*
 * Pins down a colour value of three components and a small table that maps names to text. A lookup
 * gives back the stored string itself, or null when the exact name is absent. The table is tried
 * first with its default content, then with lists passed in by the caller, which end at a pair
 * with an empty name.
 */
#include "foundation/core/RgbColor.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(RgbColor, Components)
{
    RgbColor c(1, 2, 3);
    EXPECT_EQ(c.GetRed(), 1);
    EXPECT_EQ(c.GetGreen(), 2);
    EXPECT_EQ(c.GetBlue(), 3);
    c.SetGreen(200);
    EXPECT_EQ(c.GetGreen(), 200);
    EXPECT_EQ(RgbColor(), RgbColor(255, 255, 255));
}

TEST(ColorNameTable, BuiltInList)
{
    ColorNameTable t;
    EXPECT_EQ(t.GetCount(), 8);
    struct Case
    {
        const char* name;
        const char* value;
    } cases[] = {
        {"BLACK", "RGB(0,0,0)"},     {"WHITE", "RGB(255,255,255)"},  {"RED", "RGB(255,0,0)"},
        {"GREEN", "RGB(0,255,0)"},   {"BLUE", "RGB(0,0,255)"},       {"YELLOW", "RGB(255,255,0)"},
        {"CYAN", "RGB(0,255,255,)"}, {"MAGENTA", "RGB(255,0,255,)"},
    };
    for (const auto& c : cases) {
        ASSERT_NE(t.Lookup(c.name), nullptr) << c.name;
        EXPECT_STREQ(t.Lookup(c.name), c.value) << c.name;
    }
    EXPECT_EQ(t.Lookup("red"), nullptr);
    EXPECT_EQ(t.Lookup(""), nullptr);
    EXPECT_EQ(t.Lookup("PURPLE"), nullptr);
}

TEST(ColorNameTable, OwnListFirstMatchAndRoom)
{
    // The empty name ends the list, so C behind it is neither counted nor found. The duplicate A
    // still takes a place: A, B, A make 3.
    const ColorNamePair list[] = {{"A", "1"}, {"B", "2"}, {"A", "3"}, {"", nullptr}, {"C", "4"}};
    ColorNameTable t(list);
    EXPECT_EQ(t.GetCount(), 3);
    EXPECT_STREQ(t.Lookup("A"), "1");
    EXPECT_EQ(t.Lookup("C"), nullptr);

    // A list longer than the table's room is cut at 50 pairs.
    std::vector<std::string> names;
    for (int i = 0; i < 60; ++i)
        names.push_back("N" + std::to_string(i));
    std::vector<ColorNamePair> longList;
    // The pairs point into the strings of names, so names must be complete before this loop and
    // outlive the lookups.
    for (const auto& n : names)
        longList.push_back({n.c_str(), "v"});
    longList.push_back({"", nullptr});
    t.Fill(longList.data());
    EXPECT_EQ(t.GetCount(), ColorNameTable::kMaxPairs);
    // Fill starts again from the first place: N0 to N49 take all 50, with nothing left of the A,
    // B, A list.
    EXPECT_STREQ(t.Lookup("N49"), "v");
    EXPECT_EQ(t.Lookup("N50"), nullptr);
}

} // namespace
