#pragma once
// The version check sheet's rows as a test reads them.
#include "cam/ui/CAMVersion_ListCtrl.h"
#include "cam/ui/CheckSheet.h"
#include "foundation/Singleton.h"

#include <QApplication>
#include <QColor>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sheettest {

struct VersionRow
{
    std::vector<std::string> texts; // by column
    QColor colour;
};

// The row of an instance on a page of the open sheet (0 the CAMs, 1 the input/output cells), the page
// brought to the front; empty texts and a failure when there is none.
inline VersionRow versionRow(int page, const std::string& instance)
{
    CheckSheetDialog& sheet = *Singleton<CheckSheet>::Instance()->GetWindow();
    sheet.Tabs()->setCurrentIndex(page);
    QApplication::processEvents();
    CAMVersion_ListCtrl& list = page == 0 ? *sheet.Tabs()->CamPage()->List() : *sheet.Tabs()->IOCellPage()->List();
    VersionRow out{std::vector<std::string>(5), QColor()};
    for (int row = 0; row < list.GetItemCount(); ++row)
        if (list.GetItemText(row, 0) == instance) {
            for (int column = 0; column < 5; ++column)
                out.texts[size_t(column)] = list.GetItemText(row, column);
            out.colour = list.RowColours(row).textColour;
            return out;
        }
    ADD_FAILURE() << "no row " << instance;
    return out;
}

} // namespace sheettest
