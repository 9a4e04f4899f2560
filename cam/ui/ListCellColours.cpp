/*
 * Colours the top-level cells of a list as the owner's callback directs, asking it afresh whenever
 * a cell's style option is built.
 */
#include "cam/ui/ListCellColours.h"

#include <QTreeWidget>

namespace vemo {

ListCellColourDelegate::ListCellColourDelegate(QTreeWidget* list, Source source)
    : QStyledItemDelegate(list), mySource(std::move(source))
{
}

void ListCellColourDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    // The base call fills the option first; run later, it could overwrite these colours.
    QStyledItemDelegate::initStyleOption(option, index);
    if (!mySource || index.parent().isValid())
        return;
    const CellColours c = mySource(index.row(), index.column());
    if (c.text)
        option->palette.setColor(QPalette::Text, c.textColour);
    if (c.background)
        option->backgroundBrush = QBrush(c.backgroundColour);
}

} // namespace vemo
