/*
 * Draws a titled frame and a centred one-line message in the current colours and fonts of the
 * display manager. Both look these up on each paint, so a scheme change needs only a repaint here.
 * A new text also just requests a repaint; placing children below the title is left to the owner,
 * who asks GetTitleHeight.
 */
#include "statedriven/ui/McuGroupBox.h"

#include <QFontMetrics>
#include <QPainter>

#include "foundation/Singleton.h"
#include "platform/Cp1252.h"
#include "statedriven/McuDisplayManager.h"
#include "statedriven/ui/McuDrawing.h"

void McuGroupBox::SetWindowText(const std::string& text)
{
    myText = text;
    update();
}

int McuGroupBox::GetTitleHeight() const
{
    return QFontMetrics(McuQFont(McuDisplay().GetFont(0))).height();
}

void McuGroupBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QFont font = McuQFont(McuDisplay().GetFont(0));
    const QFontMetrics fm(font);
    const QString title = vemo::fromCp1252(myText);
    const int cx = fm.horizontalAdvance(title);
    const int cy = fm.height();
    // The top edge runs through the middle of the title: a height of 16 puts the dark line at row
    // 7 and the light one at row 8.
    const int y = cy / 2;
    const int left = 0;
    const int right = width();
    const int bottom = height();
    const QColor dark = McuQColor(McuDisplay().GetColor(1));
    const QColor light = McuQColor(McuDisplayManager::AdjustColor(McuDisplay().GetColor(1), 125));
    // McuPolyline leaves out each end point. The top edge is open from x = 6 to cx + 14 for the
    // title, which starts at 10, so a title 50 wide ends at 60 and the line resumes near 64.
    McuPolyline(p, dark,
                {{6, y - 1},
                 {left, y - 1},
                 {left, bottom - 2},
                 {right - 2, bottom - 2},
                 {right - 2, y - 1},
                 {cx + 14, y - 1}});
    McuPolyline(p, light, {{6, y}, {left + 1, y}, {left + 1, bottom - 2}});
    McuPolyline(p, light, {{left, bottom - 1}, {right - 1, bottom - 1}, {right - 1, y - 2}});
    McuPolyline(p, light, {{right - 3, y}, {cx + 14, y}});
    p.setFont(font);
    p.fillRect(QRect(10, 0, cx, cy), McuQColor(McuDisplay().GetColor(0)));
    p.setPen(McuQColor(McuDisplay().GetColor(2)));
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
    p.fillRect(rect(), McuQColor(McuDisplay().GetColor(0)));
    p.setFont(McuQFont(McuDisplay().GetFont(5)));
    p.setPen(McuQColor(McuDisplay().GetColor(8)));
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, vemo::fromCp1252(myText));
}
