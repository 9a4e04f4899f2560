#pragma once
// Drawing and layout helpers of the C-code browser's widgets.
#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QWidget>
#include <initializer_list>

// The y just below the widget.
inline int McuBottomOf(const QWidget* w)
{
    return w->y() + w->height();
}

// Lines of a polyline, each without its end point; the segments are horizontal or vertical.
inline void McuPolyline(QPainter& p, const QColor& color, std::initializer_list<QPoint> points)
{
    const QPoint* prev = nullptr;
    for (const QPoint& pt : points) {
        if (prev) {
            const QPoint a = *prev;
            if (a.y() == pt.y()) {
                if (a.x() < pt.x())
                    p.fillRect(a.x(), a.y(), pt.x() - a.x(), 1, color);
                else if (a.x() > pt.x())
                    p.fillRect(pt.x() + 1, a.y(), a.x() - pt.x(), 1, color);
            } else if (a.x() == pt.x()) {
                if (a.y() < pt.y())
                    p.fillRect(a.x(), a.y(), 1, pt.y() - a.y(), color);
                else
                    p.fillRect(a.x(), pt.y() + 1, 1, a.y() - pt.y(), color);
            } else {
                p.setPen(QPen(color, 1));
                p.drawLine(a, pt);
            }
        }
        prev = &pt;
    }
}
