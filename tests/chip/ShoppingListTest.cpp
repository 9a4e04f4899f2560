/*
 * Checks how component requests are counted, ordered and copied. An entry pairs a requested count
 * with an available number; a list gathers entries by name and can move its clocks to the front;
 * an array joins whole lists. The tests need no chip, since the lists are plain values.
 */
#include "chip/ShoppingList.h"

#include <gtest/gtest.h>

namespace {

// Gives the names in list order, so a comparison checks the order but not the counts.
std::vector<std::string> names(const ShoppingList& l)
{
    std::vector<std::string> out;
    for (const ComponentType& c : l.components)
        out.push_back(c.name);
    return out;
}

} // namespace

TEST(ComponentTypeTest, AvailableIsCappedByCount)
{
    ComponentType d;
    EXPECT_EQ(d.name, "Type");
    EXPECT_EQ(d.count, 0);
    EXPECT_EQ(d.available, 0);
    ComponentType stock("opamp", 4, 10);
    EXPECT_EQ(stock.available, 4);
    // The cap is an upper bound only: -1 is below the count of 3 and is kept, as is -3 below,
    // while 10 and 7 are cut to 4.
    ComponentType need("cap", 3, -1);
    EXPECT_EQ(need.available, -1);
    stock.SetAvailable(7);
    EXPECT_EQ(stock.available, 4);
    stock.SetAvailable(-3);
    EXPECT_EQ(stock.available, -3);
}

TEST(ShoppingListTest, AddComponentSumsAndIgnoresNonPositive)
{
    ShoppingList l;
    EXPECT_EQ(l.name, "Shopping List");
    l.AddComponent("cap", 2);
    l.AddComponent("cap", 3);
    // A count of zero or less must not even create an entry, so the list still holds just "cap"
    // with 2 + 3 = 5.
    l.AddComponent("opamp", 0);
    l.AddComponent("opamp", -1);
    ASSERT_EQ(l.components.size(), 1u);
    EXPECT_EQ(l.components[0].name, "cap");
    EXPECT_EQ(l.components[0].count, 5);
    EXPECT_EQ(l.components[0].available, -1);
}

TEST(ShoppingListTest, SortClocksFirstIsStable)
{
    ShoppingList l;
    l.AddComponent("opamp", 1);
    l.AddComponent("clock2", 1);
    l.AddComponent("cap", 3);
    l.AddComponent("clock1", 1);
    l.SortClocksFirst();
    // "clock2" stays ahead of "clock1" because it was added first; the sort does not look at the
    // clock's number.
    EXPECT_EQ(names(l), (std::vector<std::string>{"clock2", "clock1", "opamp", "cap"}));
    EXPECT_TRUE(ShoppingList::IsClockEntry(l.components[0]));
    EXPECT_FALSE(ShoppingList::IsClockEntry(l.components[2]));
    // Names are compared case-sensitively.
    EXPECT_FALSE(ShoppingList::IsClockEntry(ComponentType("Clock1", 1, -1)));
}

TEST(ShoppingListTest, CopyClearAndArrayAppend)
{
    ShoppingList a("first");
    a.AddComponent("SAR", 1);
    ShoppingList b;
    b.CopyFrom(a);
    EXPECT_EQ(b.name, "first");
    EXPECT_EQ(names(b), names(a));
    // Clearing empties the name too; it does not go back to the default "Shopping List".
    b.Clear();
    EXPECT_TRUE(b.name.empty());
    EXPECT_TRUE(b.components.empty());

    ShoppingListArray x, y;
    x.push_back(a);
    y.push_back(ShoppingList("second"));
    y.push_back(ShoppingList("third"));
    x.AppendAll(y);
    ASSERT_EQ(x.size(), 3u);
    EXPECT_EQ(x[1].name, "second");
    EXPECT_EQ(x[2].name, "third");
    // Element copies: changing the source leaves the array alone.
    y[0].AddComponent("cap", 1);
    EXPECT_TRUE(x[1].components.empty());
}
