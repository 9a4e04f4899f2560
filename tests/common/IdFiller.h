#pragma once
// Objects that hold ids, so that the current design has only so many left below the object limit.
#include "foundation/Drawable.h"
#include "foundation/id_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class IdFiller
{
public:
    void LeaveIds(int left)
    {
        id_table& ids = *id_table::Global();
        for (int more = ids.IdsLeft() - left; more > 0; --more)
            myFillers.push_back(std::make_unique<Drawable>());
        for (int fewer = left - ids.IdsLeft(); fewer > 0 && !myFillers.empty(); --fewer)
            myFillers.pop_back();
        ASSERT_EQ(ids.IdsLeft(), left);
    }
    // The ids the fillers held go back to the table's end, so that the next fill takes fresh ones.
    void Clear()
    {
        myFillers.clear();
        Drawable::TrimIdTable();
    }

private:
    std::vector<std::unique_ptr<Drawable>> myFillers;
};
