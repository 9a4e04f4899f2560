// Sorting the queue and reading name-value lists.
#include "automation/CommandProcessor.h"

#include <gtest/gtest.h>

namespace {

// Each test makes its own AutomatedCommandProcessor and calls it directly, with no window or
// design. The first looks at the queue after each of two appended batches. The others parse
// command text into a list and read it through typed getters, whose results depend on whether a
// value was stored as a number or as text.
TEST(CommandQueue, SortsIntoBuildingOrderAndDropsEmptyLines)
{
    AutomatedCommandProcessor p;
    // Of these 13 lines, 10 remain: the blank ones and the one with only a comment go. The dashes
    // and CAMQueryDirtyFlag end up behind END, in the order they came.
    p.AppendCommands({"MakeNet n1 A g1 Out A g2 In\n", "MakeCAM CAMType GainInv\n", "   \n",
                      "MakeChip ChipType KP311R06\n", "// only a comment\n", "END\n", "MakeChip: \n",
                      "ClearWorkspaceUnconditional\n", "\n", "MakeOProbe ChipInstance A\n", "ChangeCAM x 1\n",
                      "------------------\n", "CAMQueryDirtyFlag\n"});
    EXPECT_EQ(p.queue,
              (std::vector<std::string>{"ClearWorkspaceUnconditional\n", "MakeChip ChipType KP311R06\n",
                                        "MakeChip: \n", "MakeCAM CAMType GainInv\n", "ChangeCAM x 1\n",
                                        "MakeNet n1 A g1 Out A g2 In\n", "MakeOProbe ChipInstance A\n",
                                        "END\n", "------------------\n", "CAMQueryDirtyFlag\n"}));
    // A later batch is sorted in with the leftovers, each group keeping its order.
    p.AppendCommands({"MakeChip ChipType B\n", "ClearWorkspace:\n"});
    EXPECT_EQ(p.queue[0], "ClearWorkspaceUnconditional\n");
    EXPECT_EQ(p.queue[1], "ClearWorkspace:\n");
    // Index 4 follows from two clearing commands and the two MakeChip lines already waiting.
    EXPECT_EQ(p.queue[4], "MakeChip ChipType B\n");
}

// The number is compared only for Double and the string only for String; an Absent case uses
// neither.
struct PairCase
{
    const char* text;
    const char* name;
    enum Kind { Double, String, Absent } kind;
    double number;
    const char* string;
};

TEST(NameValueList, ValuesByForm)
{
    // Exponent form and a 40-digit number stay text, the last of two equal names wins, and an
    // empty quoted value leaves its name out while still using up its place, so B is read
    // correctly.
    const PairCase cases[] = {
        {"PosX 10\n", "PosX", PairCase::Double, 10.0, ""},
        {"PosX 1e1\n", "PosX", PairCase::String, 0, "1e1"},
        {"PosX -2.5 PosY +3\n", "PosY", PairCase::Double, 3.0, ""},
        {"CAMInstance \"Stage 1\" PosX 1\n", "CAMInstance", PairCase::String, 0, "Stage 1"},
        {"A \"\" B 2\n", "A", PairCase::Absent, 0, ""},
        {"A \"\" B 2\n", "B", PairCase::Double, 2.0, ""},
        {"X 1 X 2\n", "X", PairCase::Double, 2.0, ""},
        {"Big 1000000000000000000000000000000000000000\n", "Big", PairCase::String, 0,
         "1000000000000000000000000000000000000000"},
        {"Name Value // comment Ignored 1\n", "Ignored", PairCase::Absent, 0, ""},
        {"Odd\n", "Odd", PairCase::Absent, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        AutomatedCommandProcessor p;
        const auto list = p.ParseNameValueList(c.text);
        GenericVariable* v = list->Find(c.name);
        if (c.kind == PairCase::Absent) {
            EXPECT_EQ(v, nullptr);
            continue;
        }
        ASSERT_NE(v, nullptr);
        double d = 0;
        std::string s;
        if (c.kind == PairCase::Double) {
            ASSERT_TRUE(list->GetDouble(c.name, d));
            EXPECT_DOUBLE_EQ(d, c.number);
        } else {
            // A number read from a text variable is the unset value.
            EXPECT_EQ(v->myType, kGvString);
            // A true result alone does not prove a number was there; the value has to be compared
            // with the unset one.
            EXPECT_TRUE(list->GetDouble(c.name, d));
            EXPECT_EQ(d, kGvUnsetDouble);
            ASSERT_TRUE(list->GetString(c.name, s));
            EXPECT_EQ(s, c.string);
        }
    }
}

TEST(NameValueList, ArrayRangeGivesTheElementsAndBothIndexes)
{
    AutomatedCommandProcessor p;
    // The range includes both ends, so 2..4 takes three values and After starts the next pair.
    const auto list = p.ParseNameValueList("LUT[2..4] 1 2 3 After 7\n");
    std::vector<double> values;
    ASSERT_TRUE(list->GetDoubleArray("LUT", values));
    EXPECT_EQ(values, (std::vector<double>{1, 2, 3}));
    int32_t first = 0, last = 0;
    EXPECT_TRUE(list->GetInt("LUT_startIndex", first));
    EXPECT_TRUE(list->GetInt("LUT_endIndex", last));
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 4);
    double after = 0;
    EXPECT_TRUE(list->GetDouble("After", after));
    EXPECT_EQ(after, 7.0);
}

} // namespace
