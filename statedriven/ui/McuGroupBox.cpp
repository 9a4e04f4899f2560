#include "statedriven/ui/McuGroupBox.h"

#include <QFontMetrics>
#include <QPainter>

#include "foundation/Singleton.h"
#include "platform/Cp1252.h"
#include "statedriven/McuDisplayManager.h"

namespace {

McuDisplayManager& display()
{
    return *Singleton<McuDisplayManager>::Instance();
}

// Horizontal or vertical lines, each without its end point.
void line(QPainter& p, const QColor& color, QPoint a, QPoint b)
{
    if (a.y() == b.y()) {
        if (a.x() < b.x())
            p.fillRect(a.x(), a.y(), b.x() - a.x(), 1, color);
        else if (a.x() > b.x())
            p.fillRect(b.x() + 1, a.y(), a.x() - b.x(), 1, color);
    } else if (a.y() < b.y()) {
        p.fillRect(a.x(), a.y(), 1, b.y() - a.y(), color);
    } else {
        p.fillRect(a.x(), b.y() + 1, 1, a.y() - b.y(), color);
    }
}

void polyline(QPainter& p, const QColor& color, std::initializer_list<QPoint> points)
{
    const QPoint* prev = nullptr;
    for (const QPoint& pt : points) {
        if (prev)
            line(p, color, *prev, pt);
        prev = &pt;
    }
}

} // namespace

void McuGroupBox::SetWindowText(const std::string& text)
{
    myText = text;
    update();
}

int McuGroupBox::GetTitleHeight() const
{
    return QFontMetrics(McuQFont(display().GetFont(0))).height();
}

void McuGroupBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QFont font = McuQFont(display().GetFont(0));
    const QFontMetrics fm(font);
    const QString title = vemo::fromCp1252(myText);
    const int cx = fm.horizontalAdvance(title);
    const int cy = fm.height();
    const int y = cy / 2;
    const int left = 0;
    const int right = width();
    const int bottom = height();
    const QColor dark = McuQColor(display().GetColor(1));
    const QColor light = McuQColor(McuDisplayManager::AdjustColor(display().GetColor(1), 125));
    polyline(p, dark,
             {{6, y - 1},
              {left, y - 1},
              {left, bottom - 2},
              {right - 2, bottom - 2},
              {right - 2, y - 1},
              {cx + 14, y - 1}});
    polyline(p, light, {{6, y}, {left + 1, y}, {left + 1, bottom - 2}});
    polyline(p, light, {{left, bottom - 1}, {right - 1, bottom - 1}, {right - 1, y - 2}});
    polyline(p, light, {{right - 3, y}, {cx + 14, y}});
    p.setFont(font);
    p.fillRect(QRect(10, 0, cx, cy), McuQColor(display().GetColor(0)));
    p.setPen(McuQColor(display().GetColor(2)));
    p.drawText(10, fm.ascent(), title);
}

void McuStringView::SetWindowText(const std::string& text)
{
    myText = text;
    update();
}

void McuStringView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), McuQColor(display().GetColor(0)));
    p.setFont(McuQFont(display().GetFont(5)));
    p.setPen(McuQColor(display().GetColor(8)));
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, vemo::fromCp1252(myText));
}
