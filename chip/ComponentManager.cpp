/*
 * Claims and releases the stock a shopping list asks for. FindCabForShoppingList does the
 * matching: it claims chip-level resources, takes the clock entries out of its own copy of the
 * list, gathers the blocks that pass both tests and claims from the one ChooseCab picks.
 * ClaimShoppingList and ReleaseShoppingList wrap their work in a backup of the stock, while the
 * plural methods leave earlier lists applied when a later one fails. lastCab carries the block
 * from one list to the next, so lists must be handled in order.
 */
#include "chip/ComponentManager.h"

#include <algorithm>

#include "chip/chip.h"

void ComponentManager::ExtractClocks(ShoppingList& list, std::vector<int>& clocks)
{
    for (auto it = list.components.begin(); it != list.components.end();) {
        if (ShoppingList::IsClockEntry(*it)) {
            // "clock" alone has no sixth character: it names no slot.
            int n = it->name.size() > 5 ? int(it->name[5]) - '0' : -1;
            // The sixth character is read as one digit, so "clock3" gives 3.
            clocks.push_back(n);
            it = list.components.erase(it);
        } else {
            ++it;
        }
    }
}

int ComponentManager::ChooseCab(const std::vector<int>& candidates, int listIndex)
{
    if (candidates.empty())
        return 0;
    // Lists after the first stay in the block used last if it is still a candidate: with
    // candidates 1 and 3 and lastCab 3, list 1 gets block 1 and list 2 gets block 3.
    if (listIndex > 1 && std::find(candidates.begin(), candidates.end(), lastCab) != candidates.end())
        return lastCab;
    return candidates.front();
}

int ComponentManager::FindCabForShoppingList(ChipData& stock, ShoppingList list, int listIndex, int requested)
{
    if (!stock.ClaimGlobal(list))
        return 0;
    std::vector<int> clocks;
    ExtractClocks(list, clocks);
    if (clocks.empty())
        return 0;
    std::vector<int> candidates;
    auto consider = [&](int b) {
        const CAB* cab = stock.GetCab(b);
        if (cab && cab->CanAssignClocks(clocks) && cab->CanFit(list))
            candidates.push_back(b);
    };
    // A requested block is the sole one tried; there is no fallback to another.
    if (requested != 0)
        consider(requested);
    else
        for (int b = 1; b <= stock.GetCabCount(); ++b)
            consider(b);
    if (candidates.empty())
        return 0;
    int r = ChooseCab(candidates, listIndex);
    CAB* cab = stock.GetCab(r);
    if (!cab->ClaimClocks(clocks) || !cab->Claim(list))
        r = 0;
    lastCab = r;
    return r;
}

int ComponentManager::ClaimShoppingList(ChipData* stock, ShoppingList list, int listIndex)
{
    if (!stock)
        return 0;
    ChipData backup(*stock);
    int r = FindCabForShoppingList(*stock, std::move(list), listIndex, 0);
    if (r == 0)
        stock->Assign(backup);
    return r;
}

int ComponentManager::ClaimShoppingList(chip* target, ShoppingList list, int listIndex)
{
    return ClaimShoppingList(target ? &target->GetChipData() : nullptr, std::move(list), listIndex);
}

bool ComponentManager::ReleaseShoppingList(ChipData& stock, ShoppingList list, int cab)
{
    CAB* block = stock.GetCab(cab);
    if (!block)
        return false;
    ChipData backup(stock);
    bool ok = stock.ReleaseGlobal(list);
    std::vector<int> clocks;
    if (ok) {
        ExtractClocks(list, clocks);
        // A list without a clock entry is refused, just as FindCabForShoppingList refuses it when
        // claiming.
        ok = !clocks.empty();
    }
    if (ok) {
        block = stock.GetCab(cab);
        ok = block->ReleaseClocks(clocks) && block->Release(list);
    }
    if (!ok)
        stock.Assign(backup);
    return ok;
}

bool ComponentManager::PlaceShoppingLists(ChipData& stock, const ShoppingListArray& lists,
                                          std::vector<int>* cabs)
{
    if (lists.empty())
        return false;
    size_t n = lists.size();
    // Measured before the loop, because the loop may append to cabs. A size equal to the number of
    // lists makes the entries requests, where 0 leaves the choice free; with another size each
    // result is appended, including the 0 of a failed list.
    size_t m = cabs ? cabs->size() : 0;
    for (size_t i = 1; i <= n; ++i) {
        int requested = (cabs && m == n) ? (*cabs)[i - 1] : 0;
        int r = FindCabForShoppingList(stock, lists[i - 1], int(i), requested);
        if (cabs && m != n)
            cabs->push_back(r);
        if (r == 0)
            return false;
    }
    return true;
}

bool ComponentManager::ReleaseShoppingLists(ChipData& stock, const ShoppingListArray& lists,
                                            const std::vector<int>& cabs)
{
    if (lists.empty() || lists.size() != cabs.size())
        return false;
    for (size_t i = 0; i < lists.size(); ++i)
        if (!ReleaseShoppingList(stock, lists[i], cabs[i]))
            return false;
    return true;
}

bool ComponentManager::CanChipAccommodate(const ChipData* stock, const ShoppingListArray& needed,
                                          const ShoppingListArray* held, const std::vector<int>* heldCabs)
{
    if (!stock)
        return false;
    // The trial runs on a copy. Held lists are released first, so that what they occupy counts as
    // free for the needed ones.
    ChipData copy(*stock);
    if (held && heldCabs && !ReleaseShoppingLists(copy, *held, *heldCabs))
        return false;
    return PlaceShoppingLists(copy, needed, nullptr);
}

bool ComponentManager::CanChipAccommodate(chip* target, const ShoppingListArray& needed,
                                          const ShoppingListArray* held, const std::vector<int>* heldCabs)
{
    return CanChipAccommodate(target ? &target->GetChipData() : nullptr, needed, held, heldCabs);
}
