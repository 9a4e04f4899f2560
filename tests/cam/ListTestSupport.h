#pragma once
// Reading the rows of a list control in tests.
#include "foundation/CListCtrlEx.h"

#include <string>
#include <vector>

namespace vemo::test {

// The texts of one column, top to bottom.
inline std::vector<std::string> columnTexts(const CListCtrlEx& list, int c)
{
    std::vector<std::string> texts;
    for (int row = 0; row < list.GetItemCount(); ++row)
        texts.push_back(list.GetItemText(row, c));
    return texts;
}

// The row whose first column reads text; -1 for none.
inline int rowOf(const CListCtrlEx& list, const std::string& text)
{
    for (int row = 0; row < list.GetItemCount(); ++row)
        if (list.GetItemText(row, 0) == text)
            return row;
    return -1;
}

} // namespace vemo::test
