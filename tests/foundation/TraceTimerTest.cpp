/*
 * Checks what timers leave in the global debug_table once their scopes have ended: one entry per
 * name with a hit count, and a numbered sequence of single runs. The table is shared by the whole
 * process, so the fixture clears it before each test.
 */
#include <gtest/gtest.h>

#include "foundation/Vu_timer_Object.h"

namespace {

class TraceTimer : public ::testing::Test
{
protected:
    // Clear also has to restart the numbering, since the tests expect the first timer to be number
    // 1.
    void SetUp() override { debug_table::Global()->Clear(); }
    debug_table& table() { return *debug_table::Global(); }
};

TEST_F(TraceTimer, NestedTimersOfOneNameAddToOneEntry)
{
    {
        Vu_timer_Object outer("Load chips");
        Vu_timer_Object inner("Load chips");
    }
    ASSERT_EQ(table().GetEntries().size(), 1u);
    EXPECT_EQ(table().GetEntries()[0].hitCount, 2u);
    EXPECT_GE(table().GetEntries()[0].largestMs, 0.0);
    ASSERT_EQ(table().GetSequence().size(), 2u);
    EXPECT_EQ(table().GetSequence()[0].sequence, 1u);
    EXPECT_EQ(table().GetSequence()[1].sequence, 2u);
}

TEST_F(TraceTimer, NamesWithCommasFindTheirEntry)
{
    // Commas are removed from the stored name. The lookup has to use that same form, or the three
    // runs would make three entries instead of one with three hits.
    for (int i = 0; i < 3; ++i)
        Vu_timer_Object t("void f(int, int) {");
    ASSERT_EQ(table().GetEntries().size(), 1u);
    EXPECT_EQ(table().GetEntries()[0].name, "void f(int int) {");
    EXPECT_EQ(table().GetEntries()[0].hitCount, 3u);
    EXPECT_EQ(table().GetSequence().back().name, "void f(int int) {");
}

TEST_F(TraceTimer, SequenceListKeepsTheNewest25000)
{
    // One run more than the list holds: number 1 drops out and the front becomes 2, while the hit
    // count is not limited and reaches 25001.
    for (int i = 0; i < 25001; ++i)
        Vu_timer_Object t("step");
    ASSERT_EQ(table().GetSequence().size(), 25000u);
    EXPECT_EQ(table().GetSequence().front().sequence, 2u);
    EXPECT_EQ(table().GetSequence().back().sequence, 25001u);
    EXPECT_EQ(table().GetEntries()[0].hitCount, 25001u);
}

} // namespace
