/*
 * Draws the Fusion toolbar panel as a series of clipped strips, and passes other controls and
 * other base styles straight through.
 */
#include "platform/ToolBarStyle.h"

#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>
#include <algorithm>

namespace {

class ToolBarStyle : public QProxyStyle
{
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element != CE_ToolBar || !painter ||
            baseStyle()->name().compare("fusion", Qt::CaseInsensitive) != 0) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // Fewer pixels a strip than Qt's painting threads take on.
        constexpr int kStrip = 64;
        const QRect r = option->rect;
        // Strips are cut along the longer side: a 1000 by 30 toolbar gets 15 strips of 64 pixels
        // and a last one of 40.
        const bool across = r.width() >= r.height();
        const int length = across ? r.width() : r.height();
        for (int at = 0; at < length; at += kStrip) {
            const int piece = std::min(kStrip, length - at);
            painter->save();
            // The clip is intersected so that the caller's own clip still holds. Each pass draws
            // with the unchanged option, so the panel's pattern stays aligned across strips.
            painter->setClipRect(across ? QRect(r.left() + at, r.top(), piece, r.height())
                                        : QRect(r.left(), r.top() + at, r.width(), piece),
                                 Qt::IntersectClip);
            QProxyStyle::drawControl(element, option, painter, widget);
            painter->restore();
        }
    }
};

} // namespace

namespace vemo {

QStyle* createToolBarStyle(QObject* owner)
{
    auto* style = new ToolBarStyle;
    style->setParent(owner);
    return style;
}

} // namespace vemo
