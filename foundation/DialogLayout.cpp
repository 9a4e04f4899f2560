/*
 * Turns control rectangles given in dialog units into pixels and stretches the whole dialog when a
 * text needs more room. Controls are collected with Add; Apply then finds one factor across and
 * one down, starting from the font's base units, and places everything by them. ToPixels gives
 * results that match the screen only after Apply, since Apply sets the factors.
 */
#include "foundation/DialogLayout.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cmath>

namespace vemo {

int TextWidthNeeded(const QWidget* control)
{
    if (const auto* l = qobject_cast<const QLabel*>(control)) {
        if (l->text().isEmpty() || l->wordWrap() || l->text().contains('\n'))
            return 0;
        return l->sizeHint().width();
    }
    if (const auto* b = qobject_cast<const QAbstractButton*>(control))
        return b->text().isEmpty() ? 0 : b->sizeHint().width();
    if (const auto* g = qobject_cast<const QGroupBox*>(control))
        return g->title().isEmpty() ? 0 : QFontMetrics(g->font()).horizontalAdvance(g->title()) + 24;
    return 0;
}

int TitleWidthNeeded(const QWidget* window)
{
    // Title bars use a bold face; the icon and three buttons take about as much as fourteen average
    // characters.
    QFont bold = window->font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    return fm.horizontalAdvance(window->windowTitle()) + 14 * fm.averageCharWidth();
}

namespace {

// A dialog's base units of the font: the average character width and the height.
QSizeF baseUnits(const QFont& font)
{
    const QFontMetrics fm(font);
    // Dividing by 26 gives twice the average width, and adding 1 before halving rounds it: a sum
    // of 364 gives 14, then 15 / 2 = 7.
    const int average =
        (fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
    return QSizeF(std::max(1.0, average / 4.0), std::max(1.0, fm.height() / 8.0));
}

QRect scaled(const QRect& u, double x, double y)
{
    // Edges are rounded, not sizes, so neighbours still meet. At factor 1.5, units 0 to 3 and 3 to
    // 6 become pixels 0 to 5 and 5 to 9.
    const int left = int(std::lround(u.x() * x)), top = int(std::lround(u.y() * y));
    const int right = int(std::lround((u.x() + u.width()) * x));
    const int bottom = int(std::lround((u.y() + u.height()) * y));
    return QRect(left, top, right - left, bottom - top);
}

int heightNeeded(const QWidget* control)
{
    if (qobject_cast<const QLabel*>(control))
        return QFontMetrics(control->font()).height();
    if (qobject_cast<const QLineEdit*>(control))
        return QFontMetrics(control->font()).height() + 4;
    if (qobject_cast<const QRadioButton*>(control) || qobject_cast<const QCheckBox*>(control))
        return std::max(QFontMetrics(control->font()).height(), control->sizeHint().height() - 4);
    if (qobject_cast<const QPushButton*>(control))
        return QFontMetrics(control->font()).height() + 6;
    return 0;
}

} // namespace

void DialogLayout::Add(QWidget* control, const QRect& units)
{
    myItems.push_back(Item{control, units});
}

QRect DialogUnitsToPixels(const QFont& font, const QRect& units)
{
    const QSizeF base = baseUnits(font);
    return scaled(units, base.width(), base.height());
}

QRect DialogLayout::ToPixels(const QRect& u) const
{
    return scaled(u, myX, myY);
}

void DialogLayout::Apply(QWidget* dialog)
{
    const QSizeF base = baseUnits(dialog ? dialog->font() : QFont());
    // Starting from the font rather than the last factors lets the dialog shrink again when texts
    // get shorter.
    double x = base.width(), y = base.height();
    for (const Item& i : myItems) {
        // Hidden controls do not stretch the dialog, though they are still placed below.
        if (!i.control || i.control->isHidden() || i.units.width() <= 0 || i.units.height() <= 0)
            continue;
        if (const int w = TextWidthNeeded(i.control))
            x = std::max(x, double(w) / i.units.width());
        if (const int h = heightNeeded(i.control))
            y = std::max(y, double(h) / i.units.height());
    }
    // A text far too long for its place is cut rather than blowing the whole dialog up.
    myX = std::min(x, base.width() * 1.4);
    // With a base of 1.75 the limit is 2.45, even if a 200-pixel text in 50 units asks for 4.
    myY = std::min(y, base.height() * 1.4);
    for (const Item& i : myItems)
        if (i.control)
            i.control->setGeometry(ToPixels(i.units));
    // Without SetDialogSize the size is invalid and the dialog keeps its own.
    if (dialog && myDialogUnits.isValid())
        dialog->setFixedSize(ToPixels(QRect(QPoint(0, 0), myDialogUnits)).size());
}

} // namespace vemo
