/*
 * Shows CAM versions in a list whose columns share its width, and colours each row by approval and
 * by how its two versions compare. The header finds the divider under the mouse and passes press,
 * move and release to OnBeginTrack, OnTrack and OnEndTrack, which trade width between a column and
 * its right neighbour. Real widths stay put until the release; until then a dotted line marks the
 * proposed place. The resulting shares are kept as fractions of the client width, and a resize
 * turns them back into pixels.
 */
#include "cam/ui/CAMVersion_ListCtrl.h"

#include "cam/CAMg.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/VersionString.h"
#include "foundation/id_table.h"
#include "platform/Registry.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

const QColor CAMVersion_ListCtrl::kApprovedBackground(230, 255, 230);
const QColor CAMVersion_ListCtrl::kNotApprovedBackground(255, 230, 230);
const QColor CAMVersion_ListCtrl::kUpToDateText(0, 100, 0);
const QColor CAMVersion_ListCtrl::kNewerAvailableText(0, 0, 100);
const QColor CAMVersion_ListCtrl::kOlderAvailableText(70, 70, 0);
const QColor CAMVersion_ListCtrl::kNotFoundText(100, 0, 0);

// ---- header ----

CAMVersionHeader::CAMVersionHeader(CAMVersion_ListCtrl* list)
    : QHeaderView(Qt::Horizontal, list), myList(list)
{
    setSectionsClickable(false);
    setSectionsMovable(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setStretchLastSection(false);
    // Fixed mode stops QHeaderView from resizing sections itself, so a divider moves only through
    // the tracking below; setColumnWidth still works.
    setSectionResizeMode(QHeaderView::Fixed);
    setMouseTracking(true);
}

// Walks the columns in visual order and accepts a point within the grip margin on either side of a
// right edge. The first match wins, so of two edges at the same place the left-hand column is
// returned; -1 means no divider.
int CAMVersionHeader::DividerAt(int x) const
{
    const int margin = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    for (int v = 0; v < count(); ++v) {
        const int column = logicalIndex(v);
        const int edge = sectionViewportPosition(column) + sectionSize(column);
        if (x >= edge - margin && x <= edge + margin)
            return column;
    }
    return -1;
}

void CAMVersionHeader::mousePressEvent(QMouseEvent* e)
{
    const int column = e->button() == Qt::LeftButton ? DividerAt(e->pos().x()) : -1;
    if (column < 0) {
        QHeaderView::mousePressEvent(e);
        return;
    }
    if (myList->OnBeginTrack(column))
        return; // refused
    myTrackColumn = column;
    myPressX = e->pos().x();
    myStartWidth = sectionSize(column);
    myProposed = myStartWidth;
}

void CAMVersionHeader::mouseMoveEvent(QMouseEvent* e)
{
    if (myTrackColumn < 0) {
        setCursor(DividerAt(e->pos().x()) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
        return;
    }
    // Measured from the press point, not the last move: pressed at 200 on an 80 wide column, a
    // move to 170 proposes 50.
    int width = std::max(0, myStartWidth + e->pos().x() - myPressX);
    // OnTrack may lower width through the reference, so the proposal is stored only afterwards.
    myList->OnTrack(myTrackColumn, width);
    myProposed = width;
    viewport()->update();
}

void CAMVersionHeader::mouseReleaseEvent(QMouseEvent* e)
{
    if (myTrackColumn < 0) {
        QHeaderView::mouseReleaseEvent(e);
        return;
    }
    const int column = myTrackColumn;
    myTrackColumn = -1;
    myList->OnEndTrack(column, myProposed);
    viewport()->update();
}

void CAMVersionHeader::mouseDoubleClickEvent(QMouseEvent* e)
{
    const int column = e->button() == Qt::LeftButton ? DividerAt(e->pos().x()) : -1;
    if (column < 0)
        return;
    myList->OnDividerDoubleClick(column);
}

void CAMVersionHeader::paintEvent(QPaintEvent* e)
{
    QHeaderView::paintEvent(e);
    if (myTrackColumn < 0)
        return;
    // The tracking line where the divider will go.
    QPainter p(viewport());
    p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
    const int x = sectionViewportPosition(myTrackColumn) + myProposed;
    p.drawLine(x, 0, x, height());
}

// ---- list ----

CAMVersion_ListCtrl::CAMVersion_ListCtrl(QWidget* parent) : CListCtrlEx(parent)
{
    SetEmptyText("There are no CAMs in this file.");
    myHeader = new CAMVersionHeader(this);
    setHeader(myHeader);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSortingEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setItemDelegate(new vemo::ListCellColourDelegate(this, [this](int row, int) { return RowColours(row); }));
}

CAMVersion_ListCtrl::~CAMVersion_ListCtrl() = default;

// The contents rectangle still includes a visible vertical scroll bar, so its width is taken off.
int CAMVersion_ListCtrl::ClientWidth() const
{
    int w = contentsRect().width();
    if (verticalScrollBar()->isVisible())
        w -= verticalScrollBar()->width();
    return std::max(0, w);
}

// A column 100 wide in a client width of 400 is kept as 0.25. Without client width the fractions
// are 0, and without columns the list stays empty, which makes ApplyColumnFractions leave the
// widths alone.
void CAMVersion_ListCtrl::RecordColumnFractions()
{
    myColumnFractions.clear();
    const int n = header()->count();
    if (n == 0)
        return;
    const double client = ClientWidth();
    for (int i = 0; i < n; ++i)
        myColumnFractions.push_back(client > 0 ? columnWidth(i) / client : 0.0);
}

// True only when this call switched the flag off, false when it was off already.
bool CAMVersion_ListCtrl::DisableLiveColumnDrag()
{
    // The desktop shows window contents while dragging: the widths then follow only the drag's end.
    if (!myLiveDrag)
        return false;
    myLiveDrag = false;
    return true;
}

void CAMVersion_ListCtrl::SaveColumnWidths(const std::string& section)
{
    for (int i = 0; i < header()->count(); ++i)
        vemo::WriteProfileInt(section, vemo::strFormat("Col%d", i), columnWidth(i));
}

bool CAMVersion_ListCtrl::RestoreColumnWidths(const std::string& section)
{
    bool all = true;
    for (int i = 0; i < header()->count(); ++i) {
        const int v = vemo::GetProfileInt(section, vemo::strFormat("Col%d", i), -1);
        // A column without a saved width keeps its present one; the others are still restored, but
        // the result is false.
        if (v == -1) {
            all = false;
            continue;
        }
        setWidth(i, int16_t(v));
    }
    return all;
}

void CAMVersion_ListCtrl::setWidth(int column, int width)
{
    setColumnWidth(column, std::max(0, width));
}

void CAMVersion_ListCtrl::ApplyColumnFractions(int width)
{
    const int items = GetItemCount();
    if (items == 0)
        viewport()->update();
    if (items > 0) {
        const int rowHeight = std::max(1, sizeHintForIndex(model()->index(0, 0)).height());
        const int headerHeight = header()->isHidden() ? 0 : header()->sizeHint().height();
        const int perPage = std::max(0, contentsRect().height() - headerHeight) / rowHeight;
        // The scroll bar is predicted from the row count, not asked for, because it may not have
        // been shown or hidden yet for the new size.
        if (perPage < items)
            width -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    }
    const int n = int(myColumnFractions.size());
    if (n == 0)
        return;
    std::vector<int> widths;
    int sum = 0;
    for (int i = 0; i <= n - 2; ++i) {
        widths.push_back(int(width * myColumnFractions[i]));
        sum += widths.back();
    }
    // The last column takes the remainder, so its own fraction is not used and rounding losses end
    // up here. Width 406 with fractions 0.25, 0.25 and 0.5 gives 101, 101 and 198, which is 400 in
    // all.
    widths.push_back(width - sum - 6);
    widths = FitToLeast(widths, width - 6);
    for (int i = 0; i < n; ++i)
        setWidth(i, widths[size_t(i)]);
}

int CAMVersion_ListCtrl::LeastTotal() const
{
    int total = 0;
    for (int w : myLeastWidths)
        total += w;
    return total;
}

// Raises each column to its least width, then takes any excess over total from the columns in
// proportion to what they have above their least. Widths 100, 200 and 20 with least 50 each and
// total 310 become 100, 200 and 50; the excess of 40 is split 10 and 30, giving 90, 170 and 50.
// Columns without a least width count it as 0.
std::vector<int> CAMVersion_ListCtrl::FitToLeast(std::vector<int> widths, int total) const
{
    const size_t n = std::min(widths.size(), myLeastWidths.size());
    int excess = -total, slack = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        if (i < n)
            widths[i] = std::max(widths[i], myLeastWidths[i]);
        excess += widths[i];
        slack += i < n ? widths[i] - myLeastWidths[i] : std::max(0, widths[i]);
    }
    // Widths that already fit are not stretched. With nothing left above the least widths, those
    // win and the sum stays over total.
    if (excess <= 0 || slack <= 0)
        return widths;
    const int cut = std::min(excess, slack);
    for (size_t i = 0; i < widths.size(); ++i) {
        const int least = i < n ? myLeastWidths[i] : 0;
        const int above = widths[i] - least;
        if (above > 0)
            widths[i] = std::max(least, widths[i] - int(double(cut) * above / slack + 0.5));
    }
    return widths;
}

void CAMVersion_ListCtrl::resizeEvent(QResizeEvent* e)
{
    CListCtrlEx::resizeEvent(e);
    // The event is the viewport's; the columns follow the list's own width.
    const int w = width();
    // A drag in progress must not have its widths replaced. An unchanged list width is skipped
    // too, since a scroll bar coming or going resizes only the viewport.
    if (!mySizing && w > 9 && w != myProportionedWidth) {
        myProportionedWidth = w;
        ApplyColumnFractions(w);
    }
}

int CAMVersion_ListCtrl::OnBeginTrack(int column)
{
    // The last column has no right neighbour to trade width with, so its divider cannot be
    // dragged.
    if (column >= header()->count() - 1)
        return 1;
    // Holds off the proportional layout in resizeEvent until OnEndTrack clears it.
    mySizing = true;
    return 0;
}

void CAMVersion_ListCtrl::OnTrack(int column, int& width)
{
    if (column < 0 || column + 1 >= header()->count())
        return;
    const int both = columnWidth(column) + columnWidth(column + 1);
    if (width > both)
        width = both;
}

int CAMVersion_ListCtrl::OnEndTrack(int column, int width)
{
    mySizing = false;
    const int j = column + 1;
    if (column < 0 || j >= header()->count())
        return 0;
    const double client = ClientWidth();
    const int wi = columnWidth(column);
    const int wj = columnWidth(j);
    int b = width;
    int f = wi + wj - b;
    // The neighbour cannot go below 0: for columns of 100 and 60, a width of 130 leaves it 30,
    // while 180 is cut to 160 and leaves it 0.
    if (f < 0) {
        b = wi + wj;
        f = 0;
    }
    setUpdatesEnabled(false);
    // The total never grows beyond what it was, not even between the two steps.
    if (wj < f) {
        setWidth(column, b);
        setWidth(j, f);
    } else {
        setWidth(j, f);
        setWidth(column, b);
    }
    // Both shares are updated so that the next resize keeps the split the user chose.
    if (j < int(myColumnFractions.size()) && client > 0) {
        myColumnFractions[column] = b / client;
        myColumnFractions[j] = f / client;
    }
    setUpdatesEnabled(true);
    return 1;
}

int CAMVersion_ListCtrl::OnDividerDoubleClick(int column)
{
    const int n = header()->count();
    if (column < 0 || column >= n || n < 2)
        return 1;
    // The width is traded with the right neighbour, or with the left one for the last column.
    const int j = column == n - 1 ? column - 1 : column + 1;
    const double client = ClientWidth();
    setUpdatesEnabled(false);
    const int oi = columnWidth(column);
    const int oj = columnWidth(j);
    int fit = sizeHintForColumn(column);
    // Without rows there is no content to measure, so the header text sets the width.
    if (GetItemCount() == 0)
        fit = std::max(fit, header()->sectionSizeHint(column));
    setWidth(column, fit);
    // Read back because setWidth turns a negative fit into 0; the partner must balance the width
    // really taken.
    const int d = columnWidth(column);
    int partner = oi + oj - d;
    if (partner < 0) {
        setWidth(column, oi + oj);
        partner = 0;
    }
    setWidth(j, partner);
    if (std::max(column, j) < int(myColumnFractions.size()) && client > 0) {
        myColumnFractions[column] = columnWidth(column) / client;
        myColumnFractions[j] = partner / client;
    }
    setUpdatesEnabled(true);
    return 1;
}

// The row holds an object id, not a pointer. Ids of 0 or below, and objects that are not a CAMg,
// give null, which callers must handle.
CAMg* CAMVersion_ListCtrl::GetRowObject(int row) const
{
    const int id = int(GetItemData(row));
    if (id <= 0)
        return nullptr;
    return dynamic_cast<CAMg*>(id_table::Global()->GetObjectById(id));
}

QColor CAMVersion_ListCtrl::VersionTextColour(const std::string& instanceVersion,
                                              const std::string& libraryVersion)
{
    // Tested first because this text is not a version that could be compared.
    if (libraryVersion == "Not Found")
        return kNotFoundText;
    switch (CompareVersionStrings(instanceVersion, libraryVersion)) {
    case 0:
        return kUpToDateText;
    // The instance is older than the library's version; the argument order above decides which
    // colour means newer.
    case -1:
        return kNewerAvailableText;
    case 1:
        return kOlderAvailableText;
    default:
        return kNotFoundText;
    }
}

vemo::CellColours CAMVersion_ListCtrl::RowColours(int row) const
{
    vemo::CellColours c;
    CAMg* cam = GetRowObject(row);
    const int n = header()->count();
    if (!cam || n < 2)
        return c;
    c.text = true;
    // The versions are read from the cell texts, so the last two columns must stay instance
    // version, then library version.
    c.textColour = VersionTextColour(GetItemText(row, n - 2), GetItemText(row, n - 1));
    c.background = true;
    c.backgroundColour = cam->IsApproved() ? kApprovedBackground : kNotApprovedBackground;
    return c;
}
