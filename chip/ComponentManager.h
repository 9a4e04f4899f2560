#pragma once
// Matching of CAM shopping lists against a chip's stock: chip-level resources from the chip as a whole,
// everything else and the clocks from one analog block. A value object made per operation.
#include <vector>

#include "chip/ChipData.h"
#include "chip/ShoppingList.h"

class chip;

class ComponentManager
{
public:
    ComponentManager() = default;
    virtual ~ComponentManager() = default;

    // Moves the clock entries out of the list, as 1-based clock numbers.
    void ExtractClocks(ShoppingList& list, std::vector<int>& clocks);
    int ChooseCab(const std::vector<int>& candidates, int listIndex);
    // Block number, or 0. Works on the stock directly and undoes nothing on failure.
    int FindCabForShoppingList(ChipData& stock, ShoppingList list, int listIndex, int requested);
    // Block number, or 0 with the chip's stock unchanged.
    int ClaimShoppingList(chip* target, ShoppingList list, int listIndex);
    int ClaimShoppingList(ChipData* stock, ShoppingList list, int listIndex);
    // True, or false with the stock unchanged.
    bool ReleaseShoppingList(ChipData& stock, ShoppingList list, int cab);
    bool PlaceShoppingLists(ChipData& stock, const ShoppingListArray& lists, std::vector<int>* cabs);
    bool ReleaseShoppingLists(ChipData& stock, const ShoppingListArray& lists, const std::vector<int>& cabs);
    // Never changes the chip's stock.
    bool CanChipAccommodate(chip* target, const ShoppingListArray& needed, const ShoppingListArray* held,
                            const std::vector<int>* heldCabs);
    bool CanChipAccommodate(const ChipData* stock, const ShoppingListArray& needed,
                            const ShoppingListArray* held, const std::vector<int>* heldCabs);

    int lastCab = 1;
};
