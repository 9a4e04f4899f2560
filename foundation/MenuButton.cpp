/*
 * Mouse handling and painting share a few flags: a press sets facePressed_ or menuOpen_,
 * paintEvent turns them into the look, and the later handlers clear them. Commands go out from
 * inside mousePressEvent, so a directly connected receiver, even one that runs a modal window,
 * finishes before the handler goes on. That is why the handler then asks for the live mouse state
 * before it lets QPushButton begin a press of its own. Dragging off the face ends the press early,
 * and captureReleased_ swallows the rest of that gesture.
 */
#include "foundation/MenuButton.h"

#include "platform/BCMenu.h"
#include "platform/Cp1252.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <qdrawutil.h>

MenuButton::MenuButton(QWidget* parent) : QPushButton(parent), menu_(std::make_unique<BCMenu>())
{
    setMouseTracking(false);
}

MenuButton::~MenuButton() = default;

bool MenuButton::AddMenuItem(int commandId, std::string text, unsigned flags)
{
    bool ok = menu_->AppendItemWithBitmap(flags, commandId, text);
    // One successful append switches the arrow area on for good; a later failure does not switch
    // it off.
    hasItems_ = hasItems_ || ok;
    return ok;
}

void MenuButton::SetButtonCommand(int commandId)
{
    faceCommand_ = commandId;
}

bool MenuButton::inArrowArea(const QPoint& p) const
{
    // Without items the strip belongs to the face, and a press there sends the face command.
    if (!hasItems_)
        return false;
    // A button 100 pixels wide has its arrow area at x 84 to 99.
    return p.x() >= width() - kArrowWidth && p.x() < width() && p.y() >= 0 && p.y() < height();
}

void MenuButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QPushButton::mousePressEvent(e);
        return;
    }
    captureReleased_ = false;
    // The flag is set only around the menu call below, so this is a press arriving while that call
    // still runs; it resets the look and opens no second menu.
    if (menuOpen_) {
        menuOpen_ = false;
        update();
        return;
    }
    const QPoint p = e->position().toPoint();
    if (inArrowArea(p)) {
        menuOpen_ = true;
        // Painted at once, so that the open look is on screen before the menu call takes over.
        repaint();
        int chosen = menu_->TrackPopupMenu(mapToGlobal(rect().bottomLeft()), parentWidget());
        menuOpen_ = false;
        update();
        // 0 counts as no choice and sends nothing.
        if (chosen != 0)
            emit command(chosen);
        // The menu took the release; only a button still held goes on as a press.
        if (QGuiApplication::mouseButtons() & Qt::LeftButton)
            QPushButton::mousePressEvent(e);
        return;
    }
    if (rect().contains(p)) {
        facePressed_ = true;
        repaint();
        emit command(faceCommand_);
        // A window the command opened took the release: the button is not held down, and the next
        // Escape is the dialog's, not the end of a press.
        if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
            facePressed_ = false;
            update();
            return;
        }
    }
    update();
    // The button is still held, so the base class starts its own press, without which the release
    // would give no clicked().
    QPushButton::mousePressEvent(e);
}

void MenuButton::mouseReleaseEvent(QMouseEvent* e)
{
    // The press ended when the pointer left the button, so the base class must not see this
    // release and send clicked().
    if (captureReleased_) {
        captureReleased_ = false;
        setDown(false);
        e->accept();
        return;
    }
    if (facePressed_) {
        facePressed_ = false;
        update();
    }
    QPushButton::mouseReleaseEvent(e);
}

void MenuButton::mouseMoveEvent(QMouseEvent* e)
{
    // The base class would push the button down again if the pointer came back with the mouse
    // button held.
    if (captureReleased_) {
        e->accept();
        return;
    }
    if (facePressed_ && !rect().contains(e->position().toPoint())) {
        // Leaving the button releases the capture: the face comes up and the release sends nothing.
        facePressed_ = false;
        captureReleased_ = true;
        setDown(false);
        update();
        e->accept();
        return;
    }
    QPushButton::mouseMoveEvent(e);
}

void MenuButton::focusInEvent(QFocusEvent* e)
{
    QPushButton::focusInEvent(e);
    update();
}

void MenuButton::changeEvent(QEvent* e)
{
    QPushButton::changeEvent(e);
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange)
        update();
}

void MenuButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const QRect R = rect();
    const bool disabled = !isEnabled();
    const bool pressedLook = facePressed_ && !menuOpen_;

    p.fillRect(R, pal.color(QPalette::Button));

    // Text rectangle: inset 2 left, 2 top, 3 right, 3 bottom; shifted when pressed; arrow area cut off.
    QRect T(R.left() + 2, R.top() + 2, R.width() - 5, R.height() - 5);
    if (!menuOpen_ && facePressed_)
        T.translate(1, 1);
    // At 100 by 24 pixels T runs from x 2 to 96 before the cut and to 80 after it.
    T.setRight(T.right() - kArrowWidth);

    // With the menu open the face keeps its raised frame; only the box round the arrow is drawn
    // sunken, at the end.
    if (!pressedLook)
        qDrawWinButton(&p, R, pal, false);
    if (facePressed_ && !disabled) {
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, hence the
        // shrink.
        p.drawRect(R.adjusted(0, 0, -1, -1));
    }

    if (!menuOpen_ && (hasFocus() || facePressed_)) {
        QStyleOptionFocusRect fr;
        fr.initFrom(this);
        // Set after initFrom, which puts the whole widget's rectangle here.
        fr.rect = T;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &fr, &p, this);
    }

    QRect textRect = T.adjusted(2, 0, 0, 0);
    const int flags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine;
    p.setFont(font());
    if (!disabled) {
        p.setPen(pal.color(QPalette::Active, QPalette::WindowText));
        p.drawText(textRect, flags, text());
    } else {
        // Etched look: the light copy one pixel right and down must come first, so that the grey
        // text lies over it.
        p.setPen(pal.color(QPalette::Active, QPalette::Base));
        p.drawText(textRect.translated(1, 1), flags, text());
        p.setPen(pal.color(QPalette::Disabled, QPalette::WindowText));
        p.drawText(textRect, flags, text());
    }

    // Divider: A is R shrunk by 2, its right edge 16 pixels in and its top back at R's top.
    QRect A = R.adjusted(2, 2, -2, -2);
    A.setRight(A.right() - kArrowWidth);
    A.setTop(R.top());
    if (facePressed_)
        A.translate(1, 1);
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(A.right(), A.top(), A.right(), A.bottom());
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(A.right() + 1, A.top(), A.right() + 1, A.bottom());

    // Arrow pointing down: the black tip, then rows of 3, 5 and 7 pixels above it.
    const int cx = A.right() + 8;
    // At 100 by 24 pixels, not pressed, the divider is at x 81 and 82, the tip at (89, 13) and the
    // widest row at y 10.
    const int cy = (A.top() + A.bottom() + 1) / 2 + 2;
    p.setPen(Qt::black);
    p.drawPoint(cx, cy);
    p.setPen(disabled ? pal.color(QPalette::Disabled, QPalette::WindowText)
                      : pal.color(QPalette::Active, QPalette::WindowText));
    for (int row = 1; row <= 3; ++row)
        p.drawLine(cx - row, cy - row, cx + row, cy - row);

    if (menuOpen_ && !disabled) {
        QRect box(A.right() - 1, A.top() - 1, kArrowWidth + 2, A.height() + 2);
        qDrawShadeRect(&p, box, pal, true, 1);
    }
}
