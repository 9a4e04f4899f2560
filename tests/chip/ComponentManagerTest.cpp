// Matching shopping lists against a chip's stock: fit, no fit, clocks, block preference, restoring.
#include <gtest/gtest.h>

#include "chip/ChipData.h"
#include "chip/ComponentManager.h"

namespace {

// n blocks of cap 8, opamp 2, comp 1 with "clocks 4 <limit>", and chip-level LUT 1, counter 1.
ChipData makeStock(int blocks, int limit = 3)
{
    ChipData d("chip1", "TEST");
    d.AddGlobalComponent("LUT", 1);
    d.AddGlobalComponent("counter", 1);
    // Blocks are numbered from 1, matching the block numbers the manager returns, where 0 means no
    // fit. With blocks 0 the loop is skipped and the chip holds only its LUT and counter.
    for (int b = 1; b <= blocks; ++b) {
        CAB cab("CAB" + std::to_string(b));
        cab.AddComponent("cap", 8);
        cab.AddComponent("opamp", 2);
        cab.AddComponent("comp", 1);
        // Four slots, of which at most limit can be in use at once. With the default of 3, one
        // slot stays unusable even when its own count is zero.
        cab.SetClocks(4, limit);
        d.cabs.push_back(cab);
    }
    return d;
}

ShoppingList makeList(std::initializer_list<std::pair<const char*, int>> entries)
{
    ShoppingList l;
    for (auto [n, c] : entries)
        l.AddComponent(n, c);
    // Sorting has to follow the last AddComponent, so callers can write clock and component
    // entries in any order.
    l.SortClocksFirst();
    return l;
}

// A comparable picture of the whole stock.
std::string snapshot(const ChipData& d)
{
    std::string s;
    for (const ComponentType* e : d.globalComponents.Ordered())
        s += e->name + "=" + std::to_string(e->available) + " ";
    for (const CAB& cab : d.cabs) {
        s += "| ";
        for (const ComponentType* e : cab.Components().Ordered())
            s += e->name + "=" + std::to_string(e->available) + " ";
        // Slot counts and clocksInUse are part of the picture, so a claim or release that gets the
        // components right but leaves a clock marked still shows up as a difference.
        for (int v : cab.Clocks().slotCounts)
            s += std::to_string(v) + ",";
        s += " u" + std::to_string(cab.Clocks().clocksInUse);
    }
    return s;
}

} // namespace

TEST(ComponentManager, PlacementScenarios)
{
    struct Case
    {
        const char* name;
        int blocks;
        std::vector<ShoppingList> lists; // claimed one after another with indexes 1, 2, ...
        std::vector<int> expected;       // block of each list, 0 for no fit
    };
    const ShoppingList oneOpamp = makeList({{"clock1", 1}, {"opamp", 1}});
    const ShoppingList twoOpamps = makeList({{"clock1", 1}, {"opamp", 2}});
    // Worked example for the moves: a block has 2 opamps, so after a list of 2 the next list of 1
    // goes to block 2. In the clock case, clocks 1 to 3 use up the limit of block 1, so clock4 is
    // refused there although caps remain. The LUT exists once per chip, so a second list asking
    // for it fails even with block 2 untouched.
    const Case cases[] = {
        {"fits the first block", 2, {oneOpamp}, {1}},
        {"second list stays in the block of the first", 2, {oneOpamp, oneOpamp}, {1, 1}},
        {"second list moves when the block is full", 2, {twoOpamps, oneOpamp}, {1, 2}},
        {"too many opamps", 1, {makeList({{"clock1", 1}, {"opamp", 3}})}, {0}},
        {"component the block lacks", 2, {makeList({{"clock1", 1}, {"SAR", 1}})}, {0}},
        {"no clock entry never fits", 2, {makeList({{"opamp", 1}})}, {0}},
        {"chip-level only never fits", 2, {makeList({{"LUT", 1}})}, {0}},
        {"chip-level taken once",
         2,
         {makeList({{"clock1", 1}, {"LUT", 1}}), makeList({{"clock1", 1}, {"LUT", 1}})},
         {1, 0}},
        {"clock number outside the slots", 1, {makeList({{"clock5", 1}, {"cap", 1}})}, {0}},
        {"four clocks in a block of three",
         1,
         {makeList({{"clock1", 1}, {"clock2", 1}, {"clock3", 1}, {"clock4", 1}, {"cap", 1}})},
         {0}},
        {"clock exhaustion moves to the next block",
         2,
         {makeList({{"clock1", 1}, {"clock2", 1}, {"clock3", 1}, {"cap", 1}}),
          makeList({{"clock4", 1}, {"cap", 1}})},
         {1, 2}},
        {"no blocks", 0, {oneOpamp}, {0}},
    };
    for (const Case& c : cases) {
        // Stock and manager are new for each case but shared by the lists within it, because later
        // lists must see what the earlier ones took.
        ChipData stock = makeStock(c.blocks);
        ComponentManager cm;
        for (size_t i = 0; i < c.lists.size(); ++i) {
            const std::string before = snapshot(stock);
            int r = cm.ClaimShoppingList(&stock, c.lists[i], int(i) + 1);
            EXPECT_EQ(r, c.expected[i]) << c.name << " list " << i + 1;
            if (r == 0) {
                EXPECT_EQ(snapshot(stock), before) << c.name << ": a failed claim changed the stock";
            }
        }
    }
}

TEST(ComponentManager, LastCabPreferenceAndFirstList)
{
    ChipData stock = makeStock(3);
    ComponentManager cm;
    const ShoppingList l = makeList({{"clock1", 1}, {"opamp", 1}});
    // The last argument asks for a particular block, 0 meaning no wish. These three calls depend
    // on their order: this one leaves block 3 as the most recent, which the next call relies on.
    EXPECT_EQ(cm.FindCabForShoppingList(stock, l, 1, 3), 3);
    // A second list goes where the previous one went, a first list to the lowest block.
    EXPECT_EQ(cm.FindCabForShoppingList(stock, l, 2, 0), 3);
    EXPECT_EQ(cm.FindCabForShoppingList(stock, l, 1, 0), 1);
}

TEST(ComponentManager, ClockSlotsAreMarkedAndFreedAgain)
{
    // A limit of 2 makes clocks the only thing that can run out here, since three lists of one cap
    // each fit easily into 8.
    ChipData stock = makeStock(1, 2);
    ComponentManager cm;
    const ShoppingList a = makeList({{"clock1", 1}, {"cap", 1}});
    const ShoppingList b = makeList({{"clock2", 1}, {"cap", 1}});
    const ShoppingList c = makeList({{"clock3", 1}, {"cap", 1}});
    ASSERT_EQ(cm.ClaimShoppingList(&stock, a, 1), 1);
    ASSERT_EQ(cm.ClaimShoppingList(&stock, b, 2), 1);
    // With two clocks in use the limit is reached, and the remaining free slots turn to -1, which
    // blocks them for new clocks.
    EXPECT_EQ(stock.GetCab(1)->Clocks().slotCounts, (std::vector<int>{1, 1, -1, -1}));
    EXPECT_EQ(cm.ClaimShoppingList(&stock, c, 3), 0);
    EXPECT_TRUE(cm.ReleaseShoppingList(stock, b, 1));
    // Releasing clock2 brings the use below the limit, so the blocked slots return to 0 and clock3
    // can be claimed.
    EXPECT_EQ(stock.GetCab(1)->Clocks().slotCounts, (std::vector<int>{1, 0, 0, 0}));
    EXPECT_EQ(cm.ClaimShoppingList(&stock, c, 3), 1);
}

TEST(ComponentManager, FindCabLeavesChipLevelClaimOnFailure)
{
    ChipData stock = makeStock(1);
    // The copy must be taken before the search: FindCabForShoppingList takes the chip-level LUT
    // first and keeps it when no block has 5 opamps. Unlike ClaimShoppingList, it leaves restoring
    // to the caller.
    ChipData backup(stock);
    ComponentManager cm;
    EXPECT_EQ(cm.FindCabForShoppingList(stock, makeList({{"clock1", 1}, {"LUT", 1}, {"opamp", 5}}), 1, 0), 0);
    EXPECT_EQ(stock.globalComponents.Find("LUT")->available, 0);
    stock.Assign(backup);
    EXPECT_EQ(stock.globalComponents.Find("LUT")->available, 1);
}

TEST(ComponentManager, ReleaseRestoresAndRefusesBadCalls)
{
    ChipData stock = makeStock(2);
    const std::string fresh = snapshot(stock);
    ComponentManager cm;
    const ShoppingList l = makeList({{"clock1", 1}, {"clock2", 1}, {"LUT", 1}, {"opamp", 2}, {"cap", 3}});
    ASSERT_EQ(cm.ClaimShoppingList(&stock, l, 1), 1);
    const std::string claimed = snapshot(stock);
    EXPECT_FALSE(cm.ReleaseShoppingList(stock, l, 2)); // the list's clocks are not in use there
    EXPECT_EQ(snapshot(stock), claimed);
    // Blocks run from 1 to 2 here, so 0 and 3 are just outside the range at either end.
    EXPECT_FALSE(cm.ReleaseShoppingList(stock, l, 0));
    EXPECT_FALSE(cm.ReleaseShoppingList(stock, l, 3));
    EXPECT_FALSE(cm.ReleaseShoppingList(stock, makeList({{"opamp", 1}}), 1)); // no clock entries
    EXPECT_EQ(snapshot(stock), claimed);
    EXPECT_TRUE(cm.ReleaseShoppingList(stock, l, 1));
    EXPECT_EQ(snapshot(stock), fresh);
    // The first release cleared the list's clocks, so the repeat is refused. Accepting it would
    // raise the opamps from 2 to 4, more than the block has.
    EXPECT_FALSE(cm.ReleaseShoppingList(stock, l, 1)); // given back twice
    EXPECT_EQ(snapshot(stock), fresh);
}

TEST(ComponentManager, PlaceAndReleaseArrays)
{
    ChipData stock = makeStock(2);
    ComponentManager cm;
    ShoppingListArray lists;
    lists.push_back(makeList({{"clock1", 1}, {"opamp", 2}}));
    lists.push_back(makeList({{"clock1", 1}, {"opamp", 1}}));
    std::vector<int> cabs;
    // An empty vector lets the manager choose and receives one block number per list. The first
    // list uses both opamps of block 1, so the second lands in block 2.
    EXPECT_TRUE(cm.PlaceShoppingLists(stock, lists, &cabs));
    EXPECT_EQ(cabs, (std::vector<int>{1, 2}));
    // One block number for two lists is refused as a whole, which the full release on the next
    // line depends on.
    EXPECT_FALSE(cm.ReleaseShoppingLists(stock, lists, {1}));
    EXPECT_TRUE(cm.ReleaseShoppingLists(stock, lists, cabs));
    EXPECT_FALSE(cm.PlaceShoppingLists(stock, ShoppingListArray(), nullptr));
    // A filled vector is a request rather than an output: both lists in block 2 would need 2 + 1
    // opamps where there are 2.
    std::vector<int> given{2, 2};
    EXPECT_FALSE(cm.PlaceShoppingLists(stock, lists, &given)); // block 2 cannot hold three opamps
}

TEST(ComponentManager, CanChipAccommodateNeverChangesTheStock)
{
    ChipData stock = makeStock(1);
    ComponentManager cm;
    ShoppingListArray held;
    held.push_back(makeList({{"clock1", 1}, {"opamp", 2}}));
    std::vector<int> heldCabs;
    ASSERT_TRUE(cm.PlaceShoppingLists(stock, held, &heldCabs));
    const std::string before = snapshot(stock);
    ShoppingListArray needed;
    needed.push_back(makeList({{"clock2", 1}, {"opamp", 2}}));
    EXPECT_FALSE(cm.CanChipAccommodate(&stock, needed, nullptr, nullptr));
    // Its own claims count as free.
    EXPECT_TRUE(cm.CanChipAccommodate(&stock, needed, &held, &heldCabs));
    // This list was never claimed: clock3 is not in use in block 1, so it cannot be given back and
    // the whole question is answered with false.
    std::vector<int> wrong{1};
    ShoppingListArray other;
    other.push_back(makeList({{"clock3", 1}, {"opamp", 1}}));
    EXPECT_FALSE(cm.CanChipAccommodate(&stock, needed, &other, &wrong));
    // One comparison covers the three calls above, including the successful one, which had to
    // count the held opamps as free without really releasing them.
    EXPECT_EQ(snapshot(stock), before);
    EXPECT_FALSE(cm.CanChipAccommodate(static_cast<const ChipData*>(nullptr), needed, nullptr, nullptr));
}
