/*
 * Edits the requested values of a CAM's lookup table in a list that also shows the realized
 * values, with CSV import and export. The list class handles typing into cells and keeps the
 * column widths in proportion; the dialog moves the data. FillList copies between the rows and the
 * caller's entries, and OnApply carries the entries on into the CAM's variables and reads the
 * realized values back. Each row stores the index of its entry, so sorting does not change which
 * entry a row edits. Labels and limits must be ready before the rows are first filled.
 */
#include "cam/ui/LookupTableDialog.h"

#include "cam/CAMg.h"
#include "cam/ui/CamDialog.h"
#include "equations/builtins/EqnBuiltins.h"
#include "foundation/DialogLayout.h"
#include "foundation/ModalDialog.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/KeywordTable.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/TextUtils.h"
#include "foundation/core/ip_parse.h"
#include "platform/Cp1252.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include "platform/WholeFile.h"
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cfloat>
#include <cstdlib>

namespace {

const char* const kCsvFilter = "Comma Delimited File (*.csv);;All Files (*.*)";

// The chooser is a function-local static returned by reference, so all dialogs share one and
// SetFileChooser can replace it. A chooser returns an empty string for "nothing chosen", which
// OnSave and OnLoad take as a reason to stop.
CLUTDlg::FileChooser& chooserHook()
{
    static CLUTDlg::FileChooser c = [](QWidget* parent, bool save) {
        QFileDialog dialog(parent);
        dialog.setNameFilter(kCsvFilter);
        dialog.setDefaultSuffix("csv");
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::string();
        return dialog.selectedFiles().front().toStdString();
    };
    return c;
}

// FillList(1) reads values back from the cells, so an entry ends up with the three decimals shown
// here: 0.12345 is displayed as "0.123" and then stored as 0.123.
std::string cellText(double v)
{
    return vemo::strFormat("%5.3f", v);
}

// Dialog units of the program's font to pixels.
QRect dluToPixels(int x, int y, int w, int h)
{
    return vemo::DialogUnitsToPixels(QApplication::font(), QRect(x, y, w, h));
}

// The sort marks of the label column: an upward (ascending) or downward triangle, 14 x 14.
QIcon sortIcon(bool ascending)
{
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(128, 128, 128));
    p.setBrush(QColor(128, 128, 128));
    QPolygon tri;
    if (ascending)
        tri << QPoint(7, 3) << QPoint(12, 10) << QPoint(2, 10);
    else
        tri << QPoint(2, 3) << QPoint(12, 3) << QPoint(7, 10);
    p.drawPolygon(tri);
    return QIcon(pm);
}

// The user data of column 0 is the position in the entries vector, not the table index held in the
// entry itself. A null item gives -1, which callers must test before indexing.
int entryOf(QTreeWidgetItem* item)
{
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

} // namespace

// ---- the list ----

LUT_ListCtrl::LUT_ListCtrl(QWidget* parent) : CListCtrlEx(parent)
{
    SetEmptyText("There are no LUT entries available for editing.");
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setSectionsMovable(true);
    header()->setStretchLastSection(false);
    // The header also emits this signal for widths set in code. myAdjusting must be true around
    // each such change, otherwise it would be handled as a user's drag and shift the neighbouring
    // column.
    connect(header(), &QHeaderView::sectionResized, this, [this](int column, int oldWidth, int newWidth) {
        if (!myAdjusting)
            OnDividerDragged(column, oldWidth, newWidth);
    });
    connect(header(), &QHeaderView::sectionHandleDoubleClicked, this,
            [this](int column) { OnDividerDoubleClicked(column); });
}

// Judges the cell's text rather than the entry, so edits not yet applied are coloured too. Both
// limits are allowed values: with 0.5 and 2.5, "2.500" stays white and "2.501" turns red.
void LUT_ListCtrl::UpdateColours()
{
    for (int r = 0; r < topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = topLevelItem(r);
        if (entryOf(item) < 0)
            continue;
        const double v = std::atof(item->text(0).toStdString().c_str());
        item->setBackground(0, (v < low || v > high) ? QColor(255, 0, 0) : QColor(255, 255, 255));
        item->setBackground(1, QColor(230, 230, 230));
        item->setBackground(2, QColor(230, 230, 230));
    }
}

// A digit, minus or decimal point typed on the single selected row opens the editor with that
// character already in it, so the old value is replaced rather than extended. Other keys go to the
// base class.
void LUT_ListCtrl::keyPressEvent(QKeyEvent* event)
{
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    QString text;
    const int key = event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        text = QString(QChar('0' + (key - Qt::Key_0)));
    else if (key == Qt::Key_Minus)
        text = "-";
    else if (key == Qt::Key_Period || (keypad && key == Qt::Key_Comma))
        text = ".";
    if (!text.isEmpty() && selectedItems().size() == 1) {
        StartEdit(text);
        event->accept();
        return;
    }
    CListCtrlEx::keyPressEvent(event);
}

void LUT_ListCtrl::StartEdit(const QString& text)
{
    const QList<QTreeWidgetItem*> sel = selectedItems();
    if (sel.size() != 1)
        return;
    // An edit still open is dropped without storing its text, so there is at most one active
    // editor.
    finishEdit(false);
    myEditRow = indexOfTopLevelItem(sel.front());
    myEditor = new QLineEdit(viewport());
    // The label column is displayed first, so column 0 does not start at the left edge. The row's
    // rectangle is therefore cut down to the header section of column 0.
    myEditor->setGeometry(visualItemRect(sel.front())
                              .intersected(QRect(header()->sectionViewportPosition(0), 0,
                                                 header()->sectionSize(0), viewport()->height())));
    myEditor->setText(text);
    myEditor->setCursorPosition(text.size());
    myEditor->show();
    myEditor->setFocus();
    // Enter and Esc end the edit here, so the dialog's default button does not see them.
    struct KeyFilter : QObject
    {
        LUT_ListCtrl* list;
        explicit KeyFilter(LUT_ListCtrl* l) : QObject(l), list(l) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() != QEvent::KeyPress)
                return false;
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape)
                return false;
            // Returning true afterwards consumes the key; Escape ends the edit without keeping the
            // text.
            list->finishEdit(key != Qt::Key_Escape);
            return true;
        }
    };
    myEditor->installEventFilter(new KeyFilter(this));
}

// Closes the editor and, when keep is true, writes the number to its cell in the standard format:
// "2" becomes "2.000". Empty text leaves the cell as it was. Only the cell changes here; the entry
// follows when FillList(1) runs.
void LUT_ListCtrl::finishEdit(bool keep)
{
    if (!myEditor)
        return;
    QLineEdit* editor = myEditor;
    // The member is cleared before the focus moves, so a nested call finds no editor and returns
    // at once.
    myEditor = nullptr;
    const std::string text = editor->text().toStdString();
    const int row = myEditRow;
    myEditRow = -1;
    editor->hide();
    // This can run from inside the editor's own event filter, so the widget must outlive the
    // current event; deleting it directly would destroy it while in use.
    editor->deleteLater();
    setFocus();
    if (!keep || text.empty() || row < 0 || row >= topLevelItemCount())
        return;
    QTreeWidgetItem* item = topLevelItem(row);
    item->setText(0, QString::fromStdString(cellText(std::atof(text.c_str()))));
    item->setSelected(false);
    // Selection moves down a row so that the next value can be typed straight away. After the last
    // row there is no next item and no row stays selected.
    if (QTreeWidgetItem* next = topLevelItem(row + 1)) {
        next->setSelected(true);
        setCurrentItem(next);
    }
    UpdateColours();
}

int LUT_ListCtrl::ClientWidth() const
{
    // The list's own rectangle holds its real width before the list is first shown; the viewport
    // gets it only then.
    return contentsRect().width();
}

void LUT_ListCtrl::SetColumns(const std::vector<std::string>& headings)
{
    // Polishing applies the final style and font before the header's sizes are used.
    ensurePolished();
    myAdjusting = true;
    for (size_t c = 0; c < headings.size(); ++c)
        InsertColumn(int(c), headings[c]);
    myAdjusting = false;
    ShareWidth();
}

// Gives the columns equal widths after setting aside room for a scroll bar. With a client width of
// 318, a bar of 17 and three columns, 301 is shared out as 100 each. The result becomes the stored
// proportions.
void LUT_ListCtrl::ShareWidth()
{
    const int n = columnCount();
    const int w = ClientWidth() - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    myAdjusting = true;
    for (int c = 0; c < n; ++c)
        setColumnWidth(c, int(w * (1.0 / n)));
    myAdjusting = false;
    TakeProportions();
}

// Returns how many pixels the list lacks for equal columns that all fit the widest heading, or 0
// when they fit. With three columns, a widest heading of 120, a bar of 17 and a client width of
// 300, that is 360 + 40 - 300 = 100.
int LUT_ListCtrl::HeadingShortfall() const
{
    // A page of rows and more takes the scroll bar's width off the shares once more.
    const int n = columnCount();
    const int fixed = 2 * style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 6;
    int shortfall = 0;
    for (int c = 0; c < n; ++c)
        shortfall = std::max(shortfall, n * header()->sectionSizeHint(c) + fixed - ClientWidth());
    return shortfall;
}

// Records the present widths as fractions of the client width, for Reproportion to scale from. It
// must follow each deliberate width change, or the next resize would bring the former layout back.
// The minimum of 1 avoids a division by zero.
void LUT_ListCtrl::TakeProportions()
{
    const int client = std::max(1, ClientWidth());
    proportions.assign(size_t(columnCount()), 0.0);
    for (int c = 0; c < columnCount(); ++c)
        proportions[size_t(c)] = double(columnWidth(c)) / client;
}

// Scales the columns from the stored fractions, and the last logical column takes what is left
// less 6 pixels. For a width of 400 without a scroll bar and fractions of 0.25, the first two get
// 100 each and the third 194. The fractions are not retaken here, so rounding losses do not build
// up over many resizes.
void LUT_ListCtrl::Reproportion(int width)
{
    if (topLevelItemCount() == 0)
        viewport()->update();
    // The rows do not fit in one page: the scroll bar takes its width.
    if (verticalScrollBar()->maximum() > 0)
        width -= style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int n = columnCount();
    // A resize can arrive before SetColumns has stored any proportions.
    if (n == 0 || int(proportions.size()) < n)
        return;
    myAdjusting = true;
    int16_t sum = 0;
    for (int c = 0; c < n - 1; ++c) {
        const int w = int(width * proportions[size_t(c)]);
        setColumnWidth(c, w);
        sum = int16_t(sum + w);
    }
    setColumnWidth(n - 1, std::max(0, width - sum - 6));
    myAdjusting = false;
}

void LUT_ListCtrl::resizeEvent(QResizeEvent* event)
{
    growing = event->size().width() > event->oldSize().width();
    CListCtrlEx::resizeEvent(event);
    if (!tracking && event->size().width() > 9 && event->size() != event->oldSize())
        Reproportion(ClientWidth());
}

// Moves width between the dragged column and the one displayed to its right, keeping their sum
// constant. With 100 and 80, a drag to 150 leaves 30 for the neighbour; a drag to 250 stops at 180
// and leaves 0.
void LUT_ListCtrl::OnDividerDragged(int column, int oldWidth, int newWidth)
{
    const int visual = header()->visualIndex(column);
    myAdjusting = true;
    if (visual < 0 || visual >= columnCount() - 1) {
        // The last displayed column has no neighbour to give to.
        setColumnWidth(column, oldWidth);
        myAdjusting = false;
        return;
    }
    // Neighbours are found by displayed position, since the sections can be moved and logical
    // order then differs.
    const int neighbour = header()->logicalIndex(visual + 1);
    const int total = oldWidth + columnWidth(neighbour);
    const int width = std::min(newWidth, total);
    setColumnWidth(column, width);
    setColumnWidth(neighbour, std::max(0, total - width));
    myAdjusting = false;
    TakeProportions();
}

// Fits the column to its contents, or to its heading when the list is empty, within the combined
// width of the pair. The last displayed column trades with its left neighbour; a lone column has
// none, and nothing happens.
void LUT_ListCtrl::OnDividerDoubleClicked(int column)
{
    const int visual = header()->visualIndex(column);
    if (visual < 0)
        return;
    const int neighbour = header()->logicalIndex(visual == columnCount() - 1 ? visual - 1 : visual + 1);
    if (neighbour < 0)
        return;
    const int total = columnWidth(column) + columnWidth(neighbour);
    myAdjusting = true;
    const int wanted =
        topLevelItemCount() == 0 ? header()->sectionSizeHint(column) : sizeHintForColumn(column);
    const int width = std::min(std::max(0, wanted), total);
    setColumnWidth(column, width);
    setColumnWidth(neighbour, total - width);
    myAdjusting = false;
    TakeProportions();
    viewport()->update();
}

// ---- the dialog ----

CLUTDlg::CLUTDlg(int entryCount, int interval, CAM_Dialog* owner, Entries* entries,
                 const std::string& description, const std::string& limits, const Dialog_LookupTable& table,
                 QWidget* parent)
    : ModalDialog(parent), myOwner(owner), myEntryCount(entryCount),
      // An interval of 0 or less would never reach the end of the table.
      myInterval(interval < 1 ? 1 : interval), myEntries(entries), myLimits(limits),
      myDescription(description), myTableKind(table.kind), myTableSize(table.tableSize),
      myTableLow(table.low), myTableHigh(table.high)
{
    setWindowTitle("Lookup Table");
    setProperty("helpContext", 0x20000u + kTemplateId);
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    setFixedSize(dluToPixels(0, 0, 315, 234).size());
    myList = new LUT_ListCtrl(this);
    myList->setGeometry(dluToPixels(7, 7, 245, 220));
    myList->setObjectName(QString::number(IDC_LIST));
    auto button = [this](int id, const char* text, const QRect& r) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::number(id));
        b->setGeometry(r);
        // With auto-default on, a focused button would take over Enter from Apply.
        b->setAutoDefault(false);
        return b;
    };
    connect(button(IDOK, "OK", dluToPixels(258, 7, 50, 14)), &QPushButton::clicked, this, [this] { OnOK(); });
    QPushButton* apply = button(IDC_APPLY, "Apply", dluToPixels(258, 23, 50, 15));
    apply->setDefault(true);
    connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(button(IDCANCEL, "Cancel", dluToPixels(258, 40, 50, 14)), &QPushButton::clicked, this,
            [this] { OnCancel(); });
    connect(button(IDC_LOAD, "Load...", dluToPixels(258, 70, 50, 14)), &QPushButton::clicked, this,
            [this] { OnLoad(); });
    connect(button(IDC_SAVE, "Save,,,", dluToPixels(258, 87, 50, 14)), &QPushButton::clicked, this,
            [this] { OnSave(); });
    connect(myList->header(), &QHeaderView::sectionClicked, this, [this](int c) { OnHeaderClicked(c); });
}

CLUTDlg::~CLUTDlg() = default;

// Returns the previous chooser so that the caller can put it back. An empty function is accepted
// and makes Load and Save do nothing.
CLUTDlg::FileChooser CLUTDlg::SetFileChooser(FileChooser chooser)
{
    FileChooser previous = std::move(chooserHook());
    chooserHook() = std::move(chooser);
    return previous;
}

int CLUTDlg::DoModal()
{
    return RunModalLoop([this] { OnInitDialog(); });
}

void CLUTDlg::reject()
{
    OnCancel();
}

// Accepting applies the values and leaves the dialog open; closing with IDOK goes through OnOK.
void CLUTDlg::accept()
{
    OnApply();
}

void CLUTDlg::OnInitDialog()
{
    setWindowTitle(vemo::fromCp1252("Lookup Table - " + myDescription));
    myList->SetColumns({"Requested (" + myLimits + ")", "Realized",
                        myTableKind == Dialog_LookupTable::kSarLut ? "Vin" : "Index"});
    // Only the displayed position changes: the label column remains logical column 2 in the calls
    // that set its text or icon and in OnHeaderClicked.
    myList->header()->moveSection(myList->header()->visualIndex(2), 0);
    myList->headerItem()->setIcon(2, sortIcon(true));
    // Runs after the headings and sort icon are set, because both count towards the width a
    // heading needs.
    widenForHeadings();
    // FillList takes the row labels from myLabels, and its colouring uses the limits that
    // UpdateLimits hands to the list, so both come before it.
    buildLabels();
    UpdateLimits(true);
    FillList(0);
}

void CLUTDlg::widenForHeadings()
{
    // The dialog grows (within the screen) until each column's share holds its heading; the buttons
    // keep their place beside the list.
    int extra = myList->HeadingShortfall();
    // The screen limits the growth: a dialog 1000 wide on an available width of 1050 grows by 50
    // even if 100 are lacking.
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        extra = std::min(extra, s->availableGeometry().width() - width());
    if (extra <= 0)
        return;
    myList->resize(myList->width() + extra, myList->height());
    for (QPushButton* b : findChildren<QPushButton*>())
        b->move(b->x() + extra, b->y());
    setFixedSize(width() + extra, height());
    myList->ShareWidth();
}

// Makes one label per shown row, in entry order. For kSarLut the first and last rows are
// open-ended and the myTableSize - 2 rows between them split the span from myTableHigh to
// myTableLow evenly. With size 5, myTableHigh 0 and myTableLow 1.5, the step is 0.5 and the second
// label reads "0.000 < X < 0.500". Other kinds show the entry's index.
void CLUTDlg::buildLabels()
{
    myLabels.clear();
    if (myTableKind == Dialog_LookupTable::kSarLut) {
        const double s = myTableSize;
        const double step = (myTableLow - myTableHigh) / (s - 2.0);
        double v = myTableHigh;
        int row = 0;
        for (int e = 0; e < myEntryCount; e += myInterval, ++row) {
            if (row == 0)
                myLabels.push_back(vemo::strFormat(" X < %1.3f", v));
            else if (row == myTableSize - 1)
                myLabels.push_back(vemo::strFormat("%1.3f < X ", v));
            else {
                myLabels.push_back(vemo::strFormat("%1.3f < X < %1.3f", v, v + step));
                v += step;
            }
        }
        return;
    }
    for (int e = 0; e < myEntryCount; e += myInterval)
        myLabels.push_back(vemo::strFormat("%3d", (*myEntries)[size_t(e)]->index));
}

// Puts the limits text in the heading and passes the bounds to the list for colouring. With
// updateCam the text is first parsed as three words, low bound, a word that is ignored and high
// bound, and the bounds are also stored in the CAM's limit variables.
void CLUTDlg::UpdateLimits(bool updateCam)
{
    myList->headerItem()->setText(0, vemo::fromCp1252("Requested (" + myLimits + ")"));
    if (updateCam) {
        static ip_parse parser(KeywordTable, " \t");
        int pos = 0;
        std::string low, word, high;
        parser.GetNextWordString(myLimits, pos, low);
        parser.GetNextWordString(myLimits, pos, word);
        parser.GetNextWordString(myLimits, pos, high);
        low = low.substr(0, 100);
        high = high.substr(0, 100);
        myLow = std::atof(low.c_str());
        myHigh = std::atof(high.c_str());
        if (myOwner && myOwner->GetCam()) {
            CAMg& cam = *myOwner->GetCam();
            cam.SetDoubleVariable(cam.GetLookUpTableName() + "_upperLimit", myHigh);
            cam.SetDoubleVariable(cam.GetLookUpTableName() + "_lowerLimit", myLow);
        }
    }
    myList->low = myLow;
    myList->high = myHigh;
    myList->UpdateColours();
}

// Direction 0 copies entries to rows, creating the rows on the first call; any other value copies
// the requested cells back into the entries. Rows stand for every myInterval-th entry: with 8
// entries and an interval of 2, entries 0, 2, 4 and 6 are shown.
void CLUTDlg::FillList(int direction)
{
    Entries& entries = *myEntries;
    const int n = std::min(myEntryCount, int(entries.size()));
    if (direction == 0) {
        if (myList->GetItemCount() == 0) {
            int r = 0;
            for (int e = 0; e < n; e += myInterval, ++r) {
                auto* item = new QTreeWidgetItem();
                item->setData(0, Qt::UserRole, e);
                item->setText(0, QString::fromStdString(cellText(entries[size_t(e)]->requested)));
                item->setText(1, QString::fromStdString(cellText(entries[size_t(e)]->realized)));
                item->setText(2, vemo::fromCp1252(r < int(myLabels.size()) ? myLabels[size_t(r)] : ""));
                // Inserting at 0 builds the rows in reverse; sortRows below puts them in order.
                myList->insertTopLevelItem(0, item);
            }
        } else {
            // Existing rows are updated in place through their stored entry index, so this works
            // in either sort direction.
            for (int k = 0; k < myList->GetItemCount(); ++k) {
                QTreeWidgetItem* item = myList->topLevelItem(k);
                const int e = entryOf(item);
                if (e < 0 || e >= n)
                    continue;
                item->setText(0, QString::fromStdString(cellText(entries[size_t(e)]->requested)));
                item->setText(1, QString::fromStdString(cellText(entries[size_t(e)]->realized)));
            }
        }
        sortRows();
        myList->UpdateColours();
        return;
    }
    for (int k = 0; k < myList->GetItemCount() && k * myInterval < n; ++k) {
        QTreeWidgetItem* item = myList->topLevelItem(k);
        const int e = entryOf(item);
        if (e >= 0 && e < n)
            entries[size_t(e)]->requested = std::atof(item->text(0).toStdString().c_str());
    }
}

// Takes the items out and adds the same objects back, so each keeps its text, colours and entry
// index. Ordering is by entry index, not by label text.
void CLUTDlg::sortRows()
{
    std::vector<QTreeWidgetItem*> items;
    while (myList->topLevelItemCount() > 0)
        items.push_back(myList->takeTopLevelItem(0));
    std::stable_sort(items.begin(), items.end(), [this](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return myAscending ? entryOf(a) < entryOf(b) : entryOf(a) > entryOf(b);
    });
    for (QTreeWidgetItem* item : items)
        myList->addTopLevelItem(item);
}

void CLUTDlg::OnHeaderClicked(int column)
{
    if (column != 2)
        return;
    myAscending = !myAscending;
    myList->headerItem()->setIcon(2, sortIcon(myAscending));
    sortRows();
}

// Stores the cells in the entries and closes; unlike OnApply it sets no CAM variables itself.
void CLUTDlg::OnOK()
{
    if (IsEnded())
        return;
    FillList(1);
    done(IDOK);
}

void CLUTDlg::OnCancel()
{
    if (!IsEnded())
        done(IDCANCEL);
}

// Stores the cells in the entries, writes them to the CAM, then refreshes the list with what the
// CAM reports back. Without a CAM only the entries are updated.
void CLUTDlg::OnApply()
{
    FillList(1);
    CAMg* cam = myOwner ? myOwner->GetCam() : nullptr;
    if (!cam)
        return;
    const std::string name = cam->GetLookUpTableName();
    std::string table;
    // The current table text is fetched first and each requested value is set into it at the
    // entry's own index. All entries take part, including those an interval above 1 keeps out of
    // the list.
    cam->GetStringVariable(name, table);
    for (const auto& e : *myEntries)
        setArrayValue(e->index, table, e->requested);
    cam->SetStringVariable(name, table);
    // The owner is notified before the realized values and limits are read, so that whatever this
    // call updates is picked up below.
    myOwner->OnParameterChanged();
    std::string realized;
    cam->GetStringVariable(name + "_Realized", realized);
    // An empty realized table shows as 0.000 in each row.
    for (const auto& e : *myEntries)
        e->realized = realized.empty() ? 0.0 : getArrayValue(e->index, realized);
    FillList(0);
    const std::string limits = cam->GetCurrentDialogItemList().GetFirstLookupTableLimits();
    if (limits != myLimits)
        myLimits = limits;
    // Comes after FillList so that the refreshed cells are coloured against the current limits.
    UpdateLimits(true);
}

// ---- CSV ----

void CLUTDlg::OnSave()
{
    const std::string path = chooserHook() ? chooserHook()(this, true) : std::string();
    if (!path.empty())
        ExportTo(path);
}

bool CLUTDlg::ExportTo(const std::string& path)
{
    std::string text;
    const int n = std::min(myEntryCount, int(myEntries->size()));
    for (int e = 0; e < n; e += myInterval)
        text += vemo::strFormat("%5.3f,\r\n", (*myEntries)[size_t(e)]->requested);
    // Written beside the target and renamed, so a failed write leaves the old file as it was.
    std::string why;
    const bool ok = vemo::SaveWholeFile(QString::fromStdString(path), text, why);
    if (!ok) {
        const std::string reason = why.substr(0, 255);
        const std::string message =
            vemo::strFormat("Error in writing file '%s'\n\n%s", path.c_str(), reason.c_str());
        VMMsgBox::Show(message.c_str(), this, nullptr, MB_OK, false, "");
    }
    return ok;
}

bool CLUTDlg::OnLoad()
{
    const std::string path = chooserHook() ? chooserHook()(this, false) : std::string();
    return !path.empty() && ImportFrom(path);
}

// Loads the first word of each line into the requested cells; the entries stay unchanged until
// Apply or OK. Lines beyond the entry count are ignored, and rows beyond the end of a short file
// keep their text. Returns false when the file cannot be read or the user cancels.
bool CLUTDlg::ImportFrom(const std::string& path)
{
    std::vector<std::string> lines;
    if (ReadTextFileLines(path, lines) != 0)
        return false;
    // Line k belongs to the k-th row in ascending order, so a descending list is turned round for
    // the import and restored afterwards, also after a cancel.
    const bool wasDescending = !myAscending;
    if (wasDescending) {
        myAscending = true;
        sortRows();
    }
    static ip_parse parser(KeywordTable, " \t,\n");
    std::vector<double> values;
    const size_t count = std::min(lines.size(), size_t(std::max(0, myEntryCount)));
    bool abandoned = false;
    for (size_t k = 0; k < count; ++k) {
        std::string line = lines[k];
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        int pos = 0;
        std::string word;
        parser.GetNextWordString(line, pos, word);
        // A malformed line still takes up its place as 0.0 if the user continues, which keeps
        // later lines matched to their rows.
        if (!IsRealInRange(word, -FLT_MAX, FLT_MAX)) {
            const std::string message = vemo::strFormat(
                "Line number %d is not correctly formatted (0.0 used):\n%s\n", int(k + 1), line.c_str());
            if (VMMsgBox::Show(message.c_str(), this, nullptr, MB_OKCANCEL | MB_ICONWARNING, false, "") ==
                IDCANCEL) {
                abandoned = true;
                break;
            }
            values.push_back(0.0);
            continue;
        }
        values.push_back(std::atof(word.c_str()));
    }
    // Values are collected first and shown only now, so a cancel halfway leaves the cells
    // untouched.
    if (!abandoned)
        for (int k = 0; k < myList->GetItemCount() && k < int(values.size()); ++k)
            myList->topLevelItem(k)->setText(0, QString::fromStdString(cellText(values[size_t(k)])));
    if (wasDescending) {
        myAscending = false;
        sortRows();
    }
    myList->UpdateColours();
    myList->viewport()->update();
    return !abandoned;
}
