#pragma once
// The layout of a dialog drawn from its template: control rectangles in dialog units, turned into
// pixels by the dialog's font (a quarter of its average character width across, an eighth of its
// height down), and stretched where a shown control's text needs more room. All controls take the same
// factors, so the template's arrangement stays and nothing overlaps that did not overlap before.
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <vector>

namespace vemo {

class DialogLayout
{
public:
    // The dialog's client size in dialog units.
    void SetDialogSize(QSize units) { myDialogUnits = units; }
    void Add(QWidget* control, const QRect& units);
    // Places every control and fixes the dialog's size; again after texts changed.
    void Apply(QWidget* dialog);
    // A rectangle in dialog units by the factors of the last Apply.
    QRect ToPixels(const QRect& units) const;
    double FactorX() const { return myX; }
    double FactorY() const { return myY; }

private:
    struct Item
    {
        QPointer<QWidget> control;
        QRect units;
    };
    std::vector<Item> myItems;
    QSize myDialogUnits;
    double myX = 1.5, myY = 13.0 / 8.0;
};

// A rectangle in dialog units in pixels of the font's base units, without any widening.
QRect DialogUnitsToPixels(const QFont& font, const QRect& units);

// The width a control's text needs (its size hint), or 0 for a control without a one-line text.
int TextWidthNeeded(const QWidget* control);

// The width a window needs to show its whole title beside the window manager's icon and buttons.
int TitleWidthNeeded(const QWidget* window);

} // namespace vemo
