#pragma once
// Per-cell text and background colours of a list, asked of the list's owner as each cell is painted
// (the lists' custom draw).
#include <QColor>
#include <QStyledItemDelegate>
#include <functional>

class QTreeWidget;

namespace vemo {

struct CellColours
{
    bool text = false;
    QColor textColour;
    bool background = false;
    QColor backgroundColour;
};

class ListCellColourDelegate : public QStyledItemDelegate
{
public:
    // The colours of the cell at (row, column); the default look where nothing is set.
    using Source = std::function<CellColours(int row, int column)>;
    ListCellColourDelegate(QTreeWidget* list, Source source);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    Source mySource;
};

// COLORREF-style red, green, blue.
inline QColor rgbColour(int r, int g, int b)
{
    return QColor(r, g, b);
}

} // namespace vemo
