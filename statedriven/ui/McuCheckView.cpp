/*
 * Shows a scrolling column of check boxes inside one titled group box. OnInitialUpdate creates the
 * group box and registers for display changes; AddItem then appends rows, and the lookup by text
 * and key reads or changes them. myRows keeps creation order and is used for deletion, while
 * myDisplay holds the shown order that Sort rebuilds. Changes of order or fonts go through
 * relayout, which stacks the rows, fits the group box and updates the canvas size and scroll bar.
 */
#include "statedriven/ui/McuCheckView.h"

#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "foundation/Singleton.h"
#include "statedriven/ui/McuCheckBox.h"
#include "statedriven/ui/McuDrawing.h"
#include "statedriven/ui/McuGroupBox.h"

namespace {

// The logical view: erased in display colour 0, draws nothing itself.
class CheckViewCanvas : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), McuQColor(Singleton<McuDisplayManager>::Instance()->GetColor(0)));
    }
};

} // namespace

McuCheckView::McuCheckView(QWidget* parent) : QScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    myCanvas = new CheckViewCanvas;
    setWidget(myCanvas);
}

McuCheckView::~McuCheckView()
{
    // Unregistered first, so that no display change can reach the view while its rows are being
    // deleted. Deleting a row also removes it from the canvas's children, so Qt does not delete it
    // again.
    Singleton<McuDisplayManager>::Instance()->RemoveObserver(this);
    for (McuCheckBox* row : myRows)
        delete row;
    myRows.clear();
}

int McuCheckView::clientWidth() const
{
    // Uses the myBarNeeded flag and not the bar's visibility, so the width is right as soon as the
    // flag changes, before Qt has laid out the bar.
    return contentsRect().width() - (myBarNeeded ? verticalScrollBar()->sizeHint().width() : 0);
}

int McuCheckView::clientHeight() const
{
    return contentsRect().height();
}

int McuCheckView::titleHeight() const
{
    if (myGroupBox)
        return myGroupBox->GetTitleHeight();
    // Before OnInitialUpdate there is no group box, so a temporary one supplies the height.
    return McuGroupBox().GetTitleHeight();
}

void McuCheckView::OnInitialUpdate()
{
    if (!myGroupBox) {
        myGroupBox = new McuGroupBox(myCanvas);
        myGroupBox->SetWindowText("McuGroupBox");
        myGroupBox->SetDlgCtrlID(kGroupBoxId);
        myGroupBox->show();
    }
    myCanvas->resize(clientWidth(), std::max(myCanvas->height(), clientHeight()));
    myGroupBox->setGeometry(kMargin, kInnerSpacing, clientWidth() - 2 * kMargin,
                            titleHeight() + kInnerSpacing + kMargin);
    updateScrollSize();
    Singleton<McuDisplayManager>::Instance()->AddObserver(this);
}

void McuCheckView::SetTitle(const std::string& text)
{
    // Before OnInitialUpdate the title is dropped, not kept for later.
    if (myGroupBox)
        myGroupBox->SetWindowText(text);
}

void McuCheckView::AddItem(const std::string& text, int state, const void* key)
{
    // The first row goes below the title; later ones go below myLastRow, which relayout keeps at
    // the bottom row of the shown order.
    const int y = myLastRow ? McuBottomOf(myLastRow) + kMargin : titleHeight() + 2 * kInnerSpacing;
    auto* row = new McuCheckBox;
    row->Create(new McuStringBox(text), 2 * kMargin, y, clientWidth() - 4 * kMargin, myCanvas, myNextId);
    row->SetState(state);
    // Adding the same text and key again makes a second row on screen, but lookups then find only
    // the newer one.
    myMap[ItemAssoc{text, key}] = row;
    myDisplay.push_back(row);
    myRows.push_back(row);
    myLastRow = row;
    fitGroupBox();
    updateScrollSize();
}

McuCheckBox* McuCheckView::GetItem(const std::string& text, const void* key) const
{
    auto it = myMap.find(ItemAssoc{text, key});
    return it == myMap.end() ? nullptr : it->second;
}

void McuCheckView::EnableItem(const std::string& text, bool enable, const void* key)
{
    if (McuCheckBox* row = GetItem(text, key))
        row->setEnabled(enable);
}

void McuCheckView::SetItemState(const std::string& text, int state, const void* key)
{
    if (McuCheckBox* row = GetItem(text, key))
        row->SetState(state);
}

int McuCheckView::GetState(const std::string& text, const void* key) const
{
    const McuCheckBox* row = GetItem(text, key);
    // An unknown item reads as 0, the same as one that is off.
    return row ? row->GetState() : 0;
}

void McuCheckView::Sort()
{
    myDisplay.clear();
    for (McuCheckBox* row : myRows) {
        const std::string text = row->GetLabel()->GetText();
        auto pos = myDisplay.end();
        // Insertion sort starting from creation order. Only strictly greater texts are passed, so
        // rows with equal texts stay in the order they were added, whatever the earlier sorting
        // was.
        while (pos != myDisplay.begin() && (*(pos - 1))->GetLabel()->GetText().compare(text) > 0)
            --pos;
        myDisplay.insert(pos, row);
    }
    OnDisplayChanged();
}

void McuCheckView::OnDisplayChanged()
{
    // A hidden view only notes the need; showEvent does the layout later, once for however many
    // changes came in between.
    if (isVisible())
        relayout();
    else
        myNeedsLayout = true;
}

void McuCheckView::relayout()
{
    myNeedsLayout = false;
    int y = titleHeight() + 2 * kInnerSpacing;
    for (McuCheckBox* row : myDisplay) {
        // Move re-reads the fonts and may change the row's height, so the next y can be worked out
        // only after it.
        row->Move(2 * kMargin, y);
        y = McuBottomOf(row) + kMargin;
        myLastRow = row;
    }
    fitGroupBox();
    updateScrollSize();
}

void McuCheckView::fitGroupBox()
{
    if (!myGroupBox || !myLastRow)
        return;
    myGroupBox->resize(myGroupBox->width(), kInnerSpacing + McuBottomOf(myLastRow));
    // Kept behind its sibling rows so that it does not cover them or take their clicks.
    myGroupBox->lower();
}

void McuCheckView::updateScrollSize()
{
    const int total = kMargin + (myGroupBox ? myGroupBox->height() : 0);
    // A total equal to the client height still fits without the bar: at a height of 200, 200 needs
    // none and 201 does.
    const bool needed = total > clientHeight();
    if (needed != myBarNeeded) {
        // Stored before anything is resized, because clientWidth depends on it and because the
        // policy change and relayout can lead back into this method. The nested call then sees the
        // new value and, if the need is unchanged, only resizes the canvas.
        myBarNeeded = needed;
        setVerticalScrollBarPolicy(needed ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        myCanvas->resize(clientWidth(), std::max(total, clientHeight()));
        if (myGroupBox)
            myGroupBox->resize(clientWidth() - 2 * kMargin, myGroupBox->height());
        // The bar takes width from the client area, or gives it back, so the rows are fitted to
        // the new width before they are stacked again.
        for (McuCheckBox* row : myRows)
            row->SetWidth(clientWidth() - 4 * kMargin);
        relayout();
        return;
    }
    myCanvas->resize(clientWidth(), std::max(total, clientHeight()));
}

void McuCheckView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    if (myNeedsLayout)
        relayout();
}

void McuCheckView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // The width is adjusted here because updateScrollSize touches it only when the bar appears or
    // disappears.
    if (myGroupBox)
        myGroupBox->resize(clientWidth() - 2 * kMargin, myGroupBox->height());
    updateScrollSize();
}
