/*
 * Turns a tree widget into a flat table of rows and columns that paints a message while it has no
 * rows. Rows are top-level items, and text passes through the Cp1252 helpers on its way in and
 * out. Painting asks for the row count each time, so no separate empty state has to be kept in
 * step. Changes that can alter the message or uncover it request a repaint of the viewport.
 */
#include "foundation/CListCtrlEx.h"

#include "platform/Cp1252.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>

CListCtrlEx::CListCtrlEx(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Uniform heights let the view measure one row and reuse its height, so rows must not differ
    // in height.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    // No header until the owner inserts a column.
    setHeaderHidden(true);
}

CListCtrlEx::~CListCtrlEx() = default;

void CListCtrlEx::SetEmptyText(std::string text)
{
    emptyText_ = std::move(text);
    if (GetItemCount() == 0)
        viewport()->update();
}

int CListCtrlEx::InsertColumn(int column, const std::string& heading, int width)
{
    // columns_ is counted here because a new tree widget already reports one column; the first
    // insertion thus names that column instead of adding a second.
    column = std::clamp(column, 0, columns_);
    QStringList labels;
    for (int c = 0; c < columns_; ++c)
        labels << headerItem()->text(c);
    labels.insert(column, vemo::fromCp1252(heading));
    columns_ = int(labels.size());
    setColumnCount(columns_);
    setHeaderLabels(labels);
    setColumnWidth(column, width);
    setHeaderHidden(false);
    return column;
}

int CListCtrlEx::InsertItem(int row, const std::string& text)
{
    // An out-of-range row is pulled to the nearest end: row 99 in a list of 3 appends and returns
    // 3.
    row = std::clamp(row, 0, topLevelItemCount());
    auto* item = new QTreeWidgetItem();
    item->setText(0, vemo::fromCp1252(text));
    insertTopLevelItem(row, item);
    return row;
}

bool CListCtrlEx::SetItemText(int row, int column, const std::string& text)
{
    QTreeWidgetItem* item = topLevelItem(row);
    // Column 0 is accepted even if the column count is zero.
    if (!item || column < 0 || column >= std::max(1, columnCount()))
        return false;
    item->setText(column, vemo::fromCp1252(text));
    return true;
}

std::string CListCtrlEx::GetItemText(int row, int column) const
{
    QTreeWidgetItem* item = topLevelItem(row);
    return item ? vemo::toCp1252(item->text(column)) : std::string();
}

bool CListCtrlEx::SetItemData(int row, std::intptr_t data)
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return false;
    item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(data));
    return true;
}

std::intptr_t CListCtrlEx::GetItemData(int row) const
{
    QTreeWidgetItem* item = topLevelItem(row);
    // A result of 0 can mean a missing row, an item without data or a stored 0.
    return item ? std::intptr_t(item->data(0, Qt::UserRole).toLongLong()) : 0;
}

int CListCtrlEx::GetItemCount() const
{
    return topLevelItemCount();
}

bool CListCtrlEx::DeleteItem(int row)
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return false;
    // Taking the item out passes its ownership to the caller, so it is deleted here.
    delete takeTopLevelItem(row);
    if (GetItemCount() == 0)
        viewport()->update();
    return true;
}

void CListCtrlEx::DeleteAllItems()
{
    clear();
    viewport()->update();
}

int CListCtrlEx::GetSelectedRow() const
{
    const QList<QTreeWidgetItem*> sel = selectedItems();
    return sel.isEmpty() ? -1 : indexOfTopLevelItem(sel.front());
}

QSize CListCtrlEx::minimumSizeHint() const
{
    // Two columns of 100 with a frame of 1 and a scroll bar of 16 need 200 + 2 + 16 = 218 pixels.
    QSize size = QTreeWidget::minimumSizeHint();
    if (!isHeaderHidden())
        size.setWidth(std::max(size.width(), header()->length() + 2 * frameWidth() +
                                                 style()->pixelMetric(QStyle::PM_ScrollBarExtent)));
    return size;
}

void CListCtrlEx::paintEvent(QPaintEvent* e)
{
    // The base class paints first; the message then goes over its result.
    QTreeWidget::paintEvent(e);
    if (GetItemCount() > 0)
        return;
    QPainter p(viewport());
    // The viewport starts below the header: the text's first line stands 10 pixels below it.
    QRect r = viewport()->rect();
    r.setTop(r.top() + 10);
    const QColor window = palette().color(QPalette::Base);
    p.fillRect(r, window);
    p.setPen(QColor::fromRgb(kEmptyTextColour));
    p.setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    p.drawText(r, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, vemo::fromCp1252(emptyText_));
}
