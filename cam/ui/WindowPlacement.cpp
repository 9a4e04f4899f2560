/*
 * Captures a window's show state and outer rectangle as six integers, stores them in a registry
 * section, and puts a window back from them. The stored rectangle includes the window frame while
 * Qt sizes the client area, so frameMargins serves both directions: currentPlacement adds the
 * margins and applyPlacement takes them off. A placement from readPlacement can go through
 * keepCornerOnScreen, with the size from screenSize, before it is applied.
 */
#include "cam/ui/WindowPlacement.h"

#include "platform/Registry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace vemo {

namespace {

// The frame around the window's client area; asked of the platform window before it is shown.
QMargins frameMargins(const QWidget& window)
{
    if (window.isVisible())
        return QMargins(window.geometry().left() - window.frameGeometry().left(),
                        window.geometry().top() - window.frameGeometry().top(),
                        window.frameGeometry().right() - window.geometry().right(),
                        window.frameGeometry().bottom() - window.geometry().bottom());
    // Asking for the id makes Qt create the native window; before that, windowHandle() can be null
    // and no margins could be had.
    const_cast<QWidget&>(window).winId();
    if (QWindow* handle = window.windowHandle())
        return handle->frameMargins();
    return QMargins();
}

} // namespace

StoredPlacement currentPlacement(const QWidget& window)
{
    StoredPlacement p;
    // Maximized is tested first, so a window that reports both states is stored as maximized.
    p.showCmd = window.isMaximized() ? kShowMaximized : window.isMinimized() ? kShowMinimized : kShowNormal;
    QRect normal = window.geometry();
    if (window.isMaximized() || window.isMinimized())
        normal = window.normalGeometry();
    // The normal rectangle is the outer one: the frame's margins around the client area.
    const QRect outer = normal.marginsAdded(frameMargins(window));
    p.x1 = outer.left();
    p.y1 = outer.top();
    // Right and bottom are exclusive: left 100 and width 300 store 400, where QRect::right() would
    // give 399. applyPlacement relies on this when it takes x2 - x1 as the width.
    p.x2 = outer.left() + outer.width();
    p.y2 = outer.top() + outer.height();
    return p;
}

void writePlacement(const std::string& section, const StoredPlacement& p)
{
    WriteProfileInt(section, "flags", p.flags);
    WriteProfileInt(section, "showCmd", p.showCmd);
    WriteProfileInt(section, "x1", p.x1);
    WriteProfileInt(section, "y1", p.y1);
    WriteProfileInt(section, "x2", p.x2);
    WriteProfileInt(section, "y2", p.y2);
}

bool readPlacement(const std::string& section, StoredPlacement& p)
{
    // Filled apart from p, so the caller's placement stays untouched unless all six values were
    // found.
    StoredPlacement r;
    r.flags = GetProfileInt(section, "flags", -1);
    r.showCmd = GetProfileInt(section, "showCmd", -1);
    r.x1 = GetProfileInt(section, "x1", -1);
    r.y1 = GetProfileInt(section, "y1", -1);
    r.x2 = GetProfileInt(section, "x2", -1);
    r.y2 = GetProfileInt(section, "y2", -1);
    for (int v : {r.flags, r.showCmd, r.x1, r.y1, r.x2, r.y2})
        if (v == -1)
            return false;
    p = r;
    return true;
}

void keepCornerOnScreen(StoredPlacement& p, int screenWidth, int screenHeight)
{
    // On a 1920 pixel wide screen a left edge of 1900 comes back to 1888.
    if (p.x1 >= screenWidth - kIconWidth)
        p.x1 = screenWidth - kIconWidth;
    if (p.y1 >= screenHeight - kIconHeight)
        p.y1 = screenHeight - kIconHeight;
}

void applyPlacement(QWidget& window, const StoredPlacement& p)
{
    const QMargins m = frameMargins(window);
    // The window goes back to the normal state first, so that the move and resize set its normal
    // rectangle.
    window.setWindowState(window.windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    window.move(p.x1, p.y1);
    // move() takes the frame's corner but resize() the client size: 100 to 400 with side margins
    // of 8 gives a client width of 284.
    window.resize(std::max(0, p.x2 - p.x1 - m.left() - m.right()),
                  std::max(0, p.y2 - p.y1 - m.top() - m.bottom()));
    // Maximizing comes last, over the normal rectangle just set. A minimized placement comes back
    // as a normal window.
    if (p.showCmd == kShowMaximized)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void screenSize(int& width, int& height)
{
    width = 640;
    height = 480;
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        width = s->geometry().width();
        height = s->geometry().height();
    }
}

} // namespace vemo
