/*
 * Shows the functions of one or more sets as titled boxes stacked on a scrolled canvas, each
 * function with an optional wrapped description above its check box. Check states are read from
 * the set when an entry is created and by LoadStates, and go back only through StoreStates. A
 * layout runs from Relayout through the sets to their entries, and heights are added up from the
 * bottom of the last child. New widths are handed down by the resize events. A display change that
 * arrives while the view is hidden is only noted and is laid out at the next show.
 */
#include "statedriven/ui/McuCodeView.h"

#include "foundation/Singleton.h"
#include "mcucode/McuCode.h"
#include "mcucode/McuFunction.h"
#include "platform/Cp1252.h"
#include "statedriven/ui/McuCheckBox.h"
#include "statedriven/ui/McuDrawing.h"
#include "statedriven/ui/McuMethodBox.h"
#include "statedriven/ui/McuMethodTokens.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

namespace {

// The logical view of a function list: display colour 0, and the list's message while it has no set.
class McuCodeCanvas : public QWidget
{
public:
    explicit McuCodeCanvas(McuCodeView* view) : myView(view) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), McuQColor(McuDisplay().GetColor(0)));
        if (!myView->GetVariables().empty())
            return;
        // The message is centred in the visible client area, not in the canvas, whose size is set
        // separately.
        const QRect client(0, 0, myView->ClientWidth(), myView->ClientHeight());
        p.setFont(McuQFont(McuDisplay().GetFont(5)));
        p.setPen(McuQColor(McuDisplay().GetColor(8)));
        p.drawText(client, Qt::AlignCenter | Qt::TextSingleLine, vemo::fromCp1252(myView->GetMessage()));
    }

private:
    McuCodeView* myView;
};

} // namespace

// ---- McuFunctionWnd

int McuFunctionWnd::GetLineHeight() const
{
    const QFontMetrics fm(McuQFont(McuDisplay().GetFont(3)));
    return fm.height() + fm.leading();
}

// Wraps to the current width(), so the entry must have its final width before this runs. A hidden
// description drops the old lines and takes no height, which puts the check box at the top.
int McuFunctionWnd::layoutDescription()
{
    if (!McuDisplay().ShowDescription) {
        myLines.clear();
        return 0;
    }
    myLines = mcutokens::WrapDescription(myFunction->GetDescription(),
                                         QFontMetrics(McuQFont(McuDisplay().GetFont(3))), width());
    return int(myLines.size()) * GetLineHeight();
}

void McuFunctionWnd::Create(McuVariable* set, McuFunction* function, int x, int y, int width, QWidget* parent,
                            int& nextId)
{
    mySet = set;
    myFunction = function;
    setParent(parent);
    myId = nextId++;
    // The width has to be set first because layoutDescription wraps to it; the height stays 0
    // until the check box is placed and its bottom is known.
    setGeometry(x, y, width, 0);
    show();
    const int descriptionHeight = layoutDescription();
    myCheckBox = new McuCheckBox;
    myCheckBox->Create(new McuMethodBox(function), 0, descriptionHeight, width, this, nextId);
    LoadState();
    resize(width, McuBottomOf(myCheckBox));
}

// Keeps the width and works out the height again, since a changed font or description option
// alters the number and height of the lines above the check box.
void McuFunctionWnd::Move(int x, int y)
{
    const int descriptionHeight = layoutDescription();
    myCheckBox->Move(0, descriptionHeight);
    setGeometry(x, y, width(), McuBottomOf(myCheckBox));
    update();
}

void McuFunctionWnd::LoadState()
{
    // An entry the model does not know shows off.
    const int state = mySet->GetFunctionState(myFunction->GetName());
    myCheckBox->SetState(state < 0 ? 0 : state);
}

void McuFunctionWnd::StoreState()
{
    mySet->SetFunctionState(myFunction->GetName(), myCheckBox->GetState());
}

void McuFunctionWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), McuQColor(McuDisplay().GetColor(0)));
    if (!McuDisplay().ShowDescription)
        return;
    const QFont font = McuQFont(McuDisplay().GetFont(3));
    const QFontMetrics fm(font);
    p.setFont(font);
    p.setPen(McuQColor(McuDisplay().GetColor(5)));
    // The same line height as GetLineHeight, so the text fills exactly the space layoutDescription
    // reserved. With ascent 12 and line height 15 the baselines lie at 12, 27 and 42.
    const int lineHeight = fm.height() + fm.leading();
    for (size_t i = 0; i < myLines.size(); ++i)
        p.drawText(0, int(i) * lineHeight + fm.ascent(), vemo::fromCp1252(myLines[i]));
}

void McuFunctionWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Create sets the geometry before the check box exists, hence the null test. Only a new width
    // is passed on; the wrapping and the height wait for the next Move.
    if (myCheckBox && event->size().width() != event->oldSize().width())
        myCheckBox->SetWidth(event->size().width());
}

// ---- McuVariableWnd

void McuVariableWnd::Create(McuVariable* set, int x, int y, int width, QWidget* parent, int& nextId)
{
    mySet = set;
    setParent(parent);
    SetWindowText(set->GetName());
    SetDlgCtrlID(nextId++);
    setGeometry(x, y, width, 0);
    show();
    // Entries are first stacked in the set's own order; the Layout call at the end brings them
    // into name order and sets the final height.
    int next = GetTitleHeight() + kInnerSpacing;
    for (int i = 0; i < set->GetFunctionCount(); ++i) {
        auto* entry = new McuFunctionWnd;
        entry->Create(set, set->GetFunction(i), kMargin, next, width - 2 * kMargin, this, nextId);
        myEntries.push_back(entry);
        next = McuBottomOf(entry) + kSpacing;
    }
    if (myEntries.empty())
        next = GetTitleHeight() + kInnerSpacing + kSpacing;
    resize(width, next);
    Layout(x, y);
}

// With a title 16 high the first entry starts at 20. If it is 30 high it ends at 50, so the next
// starts at 60, which is also the box height when no other follows. An empty box is 30 high.
void McuVariableWnd::Layout(int x, int y)
{
    std::stable_sort(myEntries.begin(), myEntries.end(), [](McuFunctionWnd* a, McuFunctionWnd* b) {
        return a->GetFunction()->GetName() < b->GetFunction()->GetName();
    });
    int next = GetTitleHeight() + kInnerSpacing;
    int height = next + kSpacing;
    for (McuFunctionWnd* entry : myEntries) {
        entry->Move(kMargin, next);
        height = McuBottomOf(entry) + kSpacing;
        next = height;
    }
    setGeometry(x, y, width(), height);
    update();
}

void McuVariableWnd::LoadStates()
{
    for (McuFunctionWnd* entry : myEntries)
        entry->LoadState();
}

void McuVariableWnd::StoreStates()
{
    for (McuFunctionWnd* entry : myEntries)
        entry->StoreState();
}

void McuVariableWnd::resizeEvent(QResizeEvent* event)
{
    McuGroupBox::resizeEvent(event);
    // Layout changes only the height of the box, so its own resize ends here and does not reach
    // the entries.
    if (event->size().width() == event->oldSize().width())
        return;
    for (McuFunctionWnd* entry : myEntries)
        entry->resize(event->size().width() - 2 * kMargin, entry->height());
}

// ---- McuCodeView

McuCodeView::McuCodeView(QWidget* parent) : QScrollArea(parent)
{
    setObjectName("McuCodeView");
    setFrameShape(QFrame::Box);
    // The canvas is sized by hand in this class; a resizable widget would be forced to the
    // viewport size by the scroll area.
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    myCanvas = new McuCodeCanvas(this);
    setWidget(myCanvas);
}

McuCodeView::~McuCodeView()
{
    // Only a view that went through OnInitialUpdate is registered, and it must leave the manager
    // before it is gone.
    if (myObserving)
        McuDisplay().RemoveObserver(this);
}

// Goes by myBarNeeded instead of the bar's actual state, so the width is right as soon as the flag
// changes. A contents width of 300 with a bar of 16 gives 284, and the result never drops below 0.
int McuCodeView::ClientWidth() const
{
    const int bar = myBarNeeded ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) : 0;
    return std::max(0, contentsRect().width() - bar);
}

int McuCodeView::ClientHeight() const
{
    return std::max(0, contentsRect().height());
}

void McuCodeView::OnInitialUpdate()
{
    myCanvas->resize(ClientWidth(), ClientHeight());
    // A repeated call resizes the canvas again but must not register the view twice.
    if (!myObserving) {
        McuDisplay().AddObserver(this);
        myObserving = true;
    }
}

void McuCodeView::AddVariable(McuVariable* set)
{
    int nextId = kFirstSetId;
    // The new set goes below the last one in the list, whatever its name; name order comes only
    // with Sort. A last set ending at 65 puts the new one at 70.
    const int y = mySets.empty() ? kMargin : McuBottomOf(mySets.back()) + kMargin;
    auto* w = new McuVariableWnd;
    w->Create(set, kMargin, y, ClientWidth() - 2 * kMargin, myCanvas, nextId);
    mySets.push_back(w);
    updateScrollSize();
}

// Reorders the list first, then the windows. With relayoutNow they move at once even if the view
// is hidden; otherwise a hidden view leaves the move to showEvent.
void McuCodeView::Sort(bool relayoutNow)
{
    std::stable_sort(mySets.begin(), mySets.end(), [](McuVariableWnd* a, McuVariableWnd* b) {
        return a->GetVariable()->GetName() < b->GetVariable()->GetName();
    });
    if (relayoutNow)
        Relayout();
    else
        OnDisplayChanged();
}

void McuCodeView::LoadStates()
{
    for (McuVariableWnd* w : mySets)
        w->LoadStates();
}

void McuCodeView::StoreStates()
{
    for (McuVariableWnd* w : mySets)
        w->StoreStates();
}

void McuCodeView::OnDisplayChanged()
{
    if (isVisible())
        Relayout();
    else
        myNeedsLayout = true;
}

void McuCodeView::Relayout()
{
    myNeedsLayout = false;
    // The sets must be placed before the scroll size is taken, because totalHeight reads the
    // bottom of the last set.
    layoutSets();
    updateScrollSize();
    myCanvas->update();
}

void McuCodeView::layoutSets()
{
    int y = kMargin;
    for (McuVariableWnd* w : mySets) {
        w->Layout(kMargin, y);
        y = McuBottomOf(w) + kMargin;
    }
}

// Relies on the last set in the list being the lowest one. Without sets the result is kMargin less
// than the client height, so an empty list never asks for a scroll bar.
int McuCodeView::totalHeight() const
{
    return mySets.empty() ? ClientHeight() - kMargin : kMargin + McuBottomOf(mySets.back());
}

void McuCodeView::updateScrollSize()
{
    // Decided once per call, so the bar cannot flip on and off within it when the narrower width
    // makes descriptions wrap differently.
    const bool barNeeded = totalHeight() > ClientHeight();
    if (barNeeded != myBarNeeded) {
        // The scroll bar comes or goes: every set takes the new client width.
        myBarNeeded = barNeeded;
        // The flag is already updated at this point because ClientWidth depends on it, both below
        // and in a resizeEvent that the policy change may cause.
        setVerticalScrollBarPolicy(barNeeded ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        for (McuVariableWnd* w : mySets)
            w->resize(ClientWidth() - 2 * kMargin, w->height());
        // A different width can change the wrapping, and with it the heights, so the sets are
        // stacked again before the canvas is sized.
        layoutSets();
    }
    myCanvas->resize(ClientWidth(), std::max(totalHeight(), ClientHeight()));
}

void McuCodeView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    // Catches up on the layout that OnDisplayChanged put off while the view was hidden.
    if (myNeedsLayout)
        Relayout();
}

void McuCodeView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // The canvas follows the client width; its height is left as it was.
    if (myCanvas->width() != ClientWidth())
        myCanvas->resize(ClientWidth(), myCanvas->height());
}
