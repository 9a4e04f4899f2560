/*
 * Checks the per-clock sample history: a push becomes sample 0 and moves the older ones back, and
 * a hold repeats the newest. A set holds either doubles or ints, settled by the type of its
 * initial value, and its clocks are reached by token code (103 is CLOCKB, 104 CLOCKC, 105 CLOCKD)
 * or by name. The later tests turn a set into named variables and into declaration text, both
 * steered by a four-entry enable array in clock order and a sample range.
 */
#include "cam/ClockedVariables.h"

#include "foundation/core/GenericVariable.h"

#include <gtest/gtest.h>

namespace {

TEST(ClockedVariables, PushAndHold)
{
    ClockedVariables v(0.0);
    v.PushDouble(1);
    v.PushDouble(2);
    v.PushDouble(3);
    EXPECT_EQ(v.GetDoubleAt(0), 3.0);
    EXPECT_EQ(v.GetDoubleAt(1), 2.0);
    EXPECT_EQ(v.GetDoubleAt(2), 1.0);
    v.PushInt(9); // other kind: ignored
    EXPECT_EQ(v.GetDoubleAt(0), 3.0);

    ClockedVariableSet s("in", 0.0);
    for (double x : {1.0, 2.0, 3.0})
        s.PushDouble(104, x);
    // The history 3, 2, 1 becomes 3, 3, 2: the held value is pushed again, so older samples still
    // age by one step.
    s.Hold(104);
    EXPECT_EQ(s.GetDouble(104, 0), 3.0);
    EXPECT_EQ(s.GetDouble(104, 1), 3.0);
    EXPECT_EQ(s.GetDouble(104, 2), 2.0);
    // The other clocks are untouched.
    EXPECT_EQ(s.GetDouble(102, 0), 0.0);
}

TEST(ClockedVariables, ByNameAndInvalidClocks)
{
    ClockedVariableSet s("out", 5);
    EXPECT_TRUE(s.PushIntByName("CLOCKB", 7));
    EXPECT_EQ(s.GetLastIntValue(), 7);
    EXPECT_EQ(s.GetInt(103, 0), 7);
    // One push moved the initial 5 back to sample 1.
    EXPECT_EQ(s.GetInt(103, 1), 5);
    // An unknown clock name or token code changes nothing.
    EXPECT_FALSE(s.PushIntByName("CLOCKE", 8));
    EXPECT_FALSE(s.PushIntByName("clockb", 8));
    // 101 and 106 sit just outside the valid codes, so both ends of the range are tried.
    EXPECT_FALSE(s.PushInt(101, 8));
    EXPECT_FALSE(s.Hold(106));
    // An invalid clock reads 0, not the set's initial 5.
    EXPECT_EQ(s.GetInt(106, 0), 0);
    EXPECT_EQ(s.GetLastIntValue(), 7);
    EXPECT_EQ(s.GetInt(103, 0), 7);

    ClockedVariableSet d("x", 0.0);
    d.PushDoubleByName("CLOCKD", 1.5);
    EXPECT_EQ(d.GetLastDoubleValue(), 1.5);
    EXPECT_TRUE(d.HoldByName("CLOCKD"));
    EXPECT_EQ(d.GetDoubleByName("CLOCKD", 1), 1.5);
    // Serials grow.
    EXPECT_GT(d.GetSerial(), s.GetSerial());
}

TEST(ClockedVariables, VariableNamesInClockThenSampleOrder)
{
    ClockedVariableSet s("in", 0.25);
    s.PushDouble(104, 1.0);
    const int enabled[4] = {1, 0, 1, 0};
    GenericVariableCollection c;
    // The sample range excludes its end: 0, 3 takes samples 0 to 2, for two enabled clocks, hence
    // 6. The later 1, 2 takes sample 1 alone.
    EXPECT_EQ(s.AppendVariableNames(c, enabled, 0, 3), 6);
    const char* expected[] = {"in_CLOCKA_0", "in_CLOCKA_1", "in_CLOCKA_2",
                              "in_CLOCKC_0", "in_CLOCKC_1", "in_CLOCKC_2"};
    ASSERT_EQ(c.GetCount(), 6);
    for (int i = 0; i < 6; ++i) {
        // The collection counts from 1.
        EXPECT_EQ(c.GetAt(i + 1)->GetName(), expected[i]);
        EXPECT_EQ(c.GetAt(i + 1)->myType, kGvDouble);
    }
    double v = 0;
    c.GetDouble("in_CLOCKC_0", v);
    EXPECT_EQ(v, 1.0);
    c.GetDouble("in_CLOCKC_1", v);
    EXPECT_EQ(v, 0.25);

    GenericVariableCollection o;
    ClockedVariableSet i("n", 4);
    const int onlyD[4] = {0, 0, 0, 1};
    EXPECT_EQ(i.AppendVariableNames(o, onlyD, 1, 2, "alias"), 1);
    ASSERT_EQ(o.GetCount(), 1);
    EXPECT_EQ(o.GetAt(1)->GetName(), "alias_CLOCKD_1");
    EXPECT_EQ(o.GetAt(1)->myType, kGvInt);

    // The names made once follow a new override, and go to a collection emptied in between.
    i.PushInt(105, 9);
    EXPECT_EQ(i.AppendVariableNames(o, onlyD, 0, 1, "other"), 1);
    EXPECT_EQ(o.GetAt(2)->GetName(), "other_CLOCKD_0");
    EXPECT_EQ(o.GetAt(2)->myInt, 9);
    o.RemoveAll();
    // Occupies position 1, so the set's variables must land at 2 and 3.
    o.SetInt("first", 0);
    EXPECT_EQ(i.AppendVariableNames(o, onlyD, 0, 2), 2);
    ASSERT_EQ(o.GetCount(), 3);
    EXPECT_EQ(o.GetAt(2)->GetName(), "n_CLOCKD_0");
    EXPECT_EQ(o.GetAt(3)->GetName(), "n_CLOCKD_1");
    EXPECT_EQ(o.GetAt(3)->myInt, 4);
}

TEST(ClockedVariables, Declarations)
{
    const int onlyB[4] = {0, 1, 0, 0};
    std::string text;
    ClockedVariableSet i("in", 3);
    EXPECT_EQ(i.AppendDeclarations(text, onlyB, 0, 1), 1);
    EXPECT_EQ(text, "double in_CLOCKB_0 = 3;\n");
    text.clear();
    ClockedVariableSet d("in", 0.5);
    EXPECT_EQ(d.AppendDeclarations(text, onlyB, 0, 2), 2);
    EXPECT_EQ(text, "double in_CLOCKB_0 = 0.500000;\ndouble in_CLOCKB_1 = 0.500000;\n");
    // With the decimals given: a sample of a few microvolts keeps its digits.
    text.clear();
    // Six decimals would leave only -0.000021; ten give -0.0000212346, rounded from ...2345678.
    ClockedVariableSet small("in", -0.0000212345678);
    EXPECT_EQ(small.AppendDeclarationsAs(text, onlyB, 0, 1, "x", 10), 1);
    EXPECT_EQ(text, "double x_CLOCKB_0 = -0.0000212346;\n");
}

} // namespace
