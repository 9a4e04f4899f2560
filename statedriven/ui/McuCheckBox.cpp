/*
 * Draws and runs a check box whose size follows from its label: the label's font fixes the square,
 * the label's width fixes the rest. Create, Move and SetWidth ask the label for the square, offer
 * it the remaining width and then shrink or grow the box around what the label took. Presses on
 * the label are passed to the box, which grabs the mouse until the release and advances its state
 * there. Fonts and colours are read from the display manager at each use, but the square is kept
 * in myBoxRect and needs Move or SetWidth after a font change.
 */
#include "statedriven/ui/McuCheckBox.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <initializer_list>

#include "foundation/Singleton.h"
#include "platform/Cp1252.h"
#include "statedriven/McuDisplayManager.h"
#include "statedriven/ui/McuDrawing.h"

namespace {

QColor schemeColor(int index)
{
    return McuQColor(McuDisplay().GetColor(index));
}

} // namespace

void McuCheckBoxText::SetLabelGeometry(int x, int y, int width, int height)
{
    setGeometry(QRect(QPoint(x, y), AdjustSize(QSize(width, height))));
}

void McuCheckBoxText::mousePressEvent(QMouseEvent* event)
{
    auto* box = dynamic_cast<McuCheckBox*>(parentWidget());
    if (event->button() != Qt::LeftButton || !box) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Mapped to the box's coordinates. The box grabs the mouse in this call, so the moves and the
    // release that follow go to the box and not to the label.
    box->OnLButtonDown(mapToParent(event->position().toPoint()));
}

void McuCheckBoxText::resizeEvent(QResizeEvent* event)
{
    // The resize here raises another resize event; the comparison ends the chain once the label
    // has the size AdjustSize wants.
    const QSize wanted = AdjustSize(event->size());
    if (wanted != event->size())
        resize(wanted);
}

QSize McuStringBox::GetTextSize() const
{
    const QFontMetrics fm(McuQFont(McuDisplay().GetFont(1)));
    return QSize(fm.horizontalAdvance(vemo::fromCp1252(myText)), fm.height());
}

void McuStringBox::Initialize()
{
    resize(GetTextSize());
}

void McuStringBox::UpdateFonts()
{
    resize(GetTextSize());
}

QRect McuStringBox::GetBoxRect()
{
    const QFont font = McuQFont(McuDisplay().GetFont(1));
    const QFontMetrics fm(font);
    const int height = fm.height();
    // With a font height of 16 and a pixel size of 13 the leading is 3, giving a 13 by 13 square
    // at y = 3 whose bottom is at 16. The max keeps the top at 0 when the pixel size exceeds the
    // height.
    const int leading = std::max(0, height - QFontInfo(font).pixelSize());
    return QRect(0, leading, height - leading, height - leading);
}

void McuStringBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QFont font = McuQFont(McuDisplay().GetFont(1));
    p.setFont(font);
    const QString text = vemo::fromCp1252(myText);
    const QFontMetrics fm(font);
    p.fillRect(QRect(0, 0, fm.horizontalAdvance(text), fm.height()), schemeColor(0));
    p.setPen(schemeColor(isEnabled() ? 4 : 9));
    p.drawText(0, fm.ascent(), text);
}

void McuCheckBox::Create(McuCheckBoxText* label, int x, int y, int width, QWidget* parent, int& nextId)
{
    setParent(parent);
    myId = nextId++;
    setGeometry(x, y, 0, 0);
    show();
    // Set only after the first geometry and show, so that a resize event raised by them finds no
    // label and returns at once.
    myLabel = label;
    myLabel->setParent(this);
    myLabel->SetDlgCtrlID(nextId++);
    myLabel->setGeometry(0, 0, 0, 0);
    myLabel->show();
    myLabel->Initialize();
    myBoxRect = myLabel->GetBoxRect();
    const int right = myBoxRect.x() + myBoxRect.width();
    const int bottom = myBoxRect.y() + myBoxRect.height();
    // With a width of 200 and a square ending at x = 13, the label starts at 17 and is offered 200
    // - 13 - 4 = 183. A label 50 wide then makes the box 4 + 13 + 50 = 67.
    myLabel->SetLabelGeometry(right + kSpacing, 0, width - right - kSpacing, bottom);
    // Keeps resizeEvent from taking the fitted size as a new request and fitting a second time.
    myFitting = true;
    resize(kSpacing + right + myLabel->width(), bottom);
    myFitting = false;
}

void McuCheckBox::Move(int x, int y)
{
    if (!myLabel)
        return;
    myLabel->UpdateFonts();
    myBoxRect = myLabel->GetBoxRect();
    const int right = myBoxRect.x() + myBoxRect.width();
    const int bottom = myBoxRect.y() + myBoxRect.height();
    const int client = parentWidget() ? parentWidget()->width() : width();
    myLabel->SetLabelGeometry(right + kSpacing, 0, client - right - kSpacing, bottom);
    myFitting = true;
    setGeometry(x, y, kSpacing + right + myLabel->width(), bottom);
    myFitting = false;
}

void McuCheckBox::SetWidth(int width)
{
    const QSize fitted = fitSize(width);
    myFitting = true;
    resize(fitted);
    myFitting = false;
}

QSize McuCheckBox::fitSize(int requestedWidth)
{
    if (!myLabel)
        return QSize(requestedWidth, height());
    // Read again on each fit, because the square depends on the current display font.
    myBoxRect = myLabel->GetBoxRect();
    const int right = myBoxRect.x() + myBoxRect.width();
    const int bottom = myBoxRect.y() + myBoxRect.height();
    myLabel->SetLabelGeometry(myLabel->x(), myLabel->y(), requestedWidth - right - kSpacing, bottom);
    return QSize(right + myLabel->width() + kSpacing, bottom);
}

void McuCheckBox::resizeEvent(QResizeEvent* event)
{
    if (myFitting || !myLabel)
        return;
    // Reached for sizes set from outside: only the width counts as a request, while the height
    // always comes from the square.
    const QSize fitted = fitSize(event->size().width());
    if (fitted != event->size()) {
        myFitting = true;
        resize(fitted);
        myFitting = false;
    }
}

void McuCheckBox::SetState(int state)
{
    if (state < 0 || state > 2)
        state = 0;
    myState = state;
    // Decided here and not by clicks: a box set to 2 keeps cycling through the mixed state even
    // after a click has moved it on to 0 or 1.
    myThreeState = state == 2;
    update(myBoxRect);
}

void McuCheckBox::OnLButtonDown(const QPoint&)
{
    myPressed = true;
    // The grab lets a drag that leaves the box still report moves and the release, so the user can
    // let go outside to cancel.
    grabMouse();
    update(myBoxRect);
}

void McuCheckBox::OnMouseMove(const QPoint& point)
{
    myPressed = rect().contains(point);
    update(myBoxRect);
}

void McuCheckBox::OnLButtonUp(const QPoint& point)
{
    myPressed = rect().contains(point);
    // Three-state boxes go 2, 0, 1, 2; the others switch between 0 and 1. A release outside leaves
    // the state as it was.
    if (myPressed)
        myState = (myState + 1) % (myThreeState ? 3 : 2);
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    update(myBoxRect);
}

void McuCheckBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->position().toPoint());
}

void McuCheckBox::mouseMoveEvent(QMouseEvent* event)
{
    OnMouseMove(event->position().toPoint());
}

void McuCheckBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(event->position().toPoint());
}

void McuCheckBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // R and B lie one past the last pixel, unlike QRect's right() and bottom(), hence the offsets
    // below. A 13 wide square at 0 has R = 13, its outermost line at x = 12 and an inner fill 9
    // wide.
    const int L = myBoxRect.x();
    const int T = myBoxRect.y();
    const int R = L + myBoxRect.width();
    const int B = T + myBoxRect.height();
    const COLORREF base = McuDisplay().GetColor(isEnabled() ? 3 : 9);
    // Each shade is derived from the one before, so a change to base shifts the whole frame.
    const COLORREF light1 = McuDisplayManager::AdjustColor(base, 60);
    const COLORREF light2 = McuDisplayManager::AdjustColor(light1, 60);
    const COLORREF light3 = McuDisplayManager::AdjustColor(light2, 60);
    McuPolyline(p, McuQColor(base), {{R - 2, T + 1}, {L + 1, T + 1}, {L + 1, B - 2}});
    McuPolyline(p, McuQColor(light1), {{R - 2, T}, {L, T}, {L, B - 1}});
    McuPolyline(p, McuQColor(light2), {{L + 1, B - 2}, {R - 2, B - 2}, {R - 2, T}});
    McuPolyline(p, McuQColor(light3), {{L, B - 1}, {R - 1, B - 1}, {R - 1, T - 1}});
    // myPressed stays true after a release inside the box, so the grab is tested as well to show
    // the held fill only while the button is down.
    const bool held = myPressed && QWidget::mouseGrabber() == this;
    p.fillRect(QRect(L + 2, T + 2, R - 2 - (L + 2), B - 2 - (T + 2)),
               held ? McuQColor(light3) : QColor(Qt::white));
    if (myState == 1 || myState == 2) {
        p.setPen(QPen(McuQColor(myState == 1 ? base : light2), 2, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(L + 3, T + 3, R - 4, B - 4);
        p.drawLine(R - 4, T + 3, L + 3, B - 4);
    }
}
