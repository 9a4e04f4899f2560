#pragma once
// What a user sees of a shown window: every list column at least as wide as its heading and the
// columns within the list, every tree's names whole, every control inside its parent and clear of its
// siblings, every label, button and title whole. Each fault is one line naming the widget.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSizeGrip>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeView>
#include <QTableView>

#include <string>
#include <vector>

namespace vemo::test {

inline std::string widgetName(const QWidget* w)
{
    QString text;
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    else if (auto* l = qobject_cast<const QLabel*>(w))
        text = l->text();
    else if (auto* g = qobject_cast<const QGroupBox*>(w))
        text = g->title();
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        name += " " + w->objectName();
    if (!text.isEmpty())
        name += " \"" + text.left(40) + "\"";
    return name.toStdString();
}

inline std::string rectText(const QRect& r)
{
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// The lists and trees: headings whole, columns within the list; without a heading, names whole.
inline void columnFaults(QWidget* window, std::vector<std::string>& faults)
{
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
        if (!view->isVisible())
            continue;
        QHeaderView* header = nullptr;
        if (auto* tree = qobject_cast<QTreeView*>(view))
            header = tree->header();
        else if (auto* table = qobject_cast<QTableView*>(view))
            header = table->horizontalHeader();
        if (!header || !view->model())
            continue;
        const int columns = header->count();
        if (header->isHidden()) {
            // The names of every branch.
            if (auto* tree = qobject_cast<QTreeView*>(view))
                tree->expandAll();
            for (int c = 0; c < columns; ++c) {
                const int need = view->sizeHintForColumn(c);
                if (!header->isSectionHidden(c) && header->sectionSize(c) < need)
                    faults.push_back(widgetName(view) + ": column " + std::to_string(c) + " is " +
                                     std::to_string(header->sectionSize(c)) + " px, its names need " +
                                     std::to_string(need));
            }
            continue;
        }
        for (int c = 0; c < columns; ++c) {
            if (header->isSectionHidden(c))
                continue;
            const int need = header->sectionSizeHint(c);
            if (header->sectionSize(c) < need)
                faults.push_back(widgetName(view) + ": column \"" +
                                 view->model()->headerData(c, Qt::Horizontal).toString().toStdString() +
                                 "\" is " + std::to_string(header->sectionSize(c)) + " px, its heading needs " +
                                 std::to_string(need));
        }
        if (header->length() > view->viewport()->width())
            faults.push_back(widgetName(view) + ": columns " + std::to_string(header->length()) +
                             " px wide in a list of " + std::to_string(view->viewport()->width()));
    }
}

// The layouts' requests answered: a window grown to a page's new minimum, its children placed.
inline void settleLayouts()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
    }
}

// A control drawn by the toolkit as one piece: its children are its own.
inline bool isWholeControl(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLabel*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTabBar*>(w) ||
           qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QProgressBar*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w);
}

// A frame drawn around other controls (a group box of the toolkit or of the program, a plain frame):
// the controls inside it do not overlap it.
inline bool isEnclosure(const QWidget* w)
{
    return qobject_cast<const QGroupBox*>(w) || w->metaObject() == &QFrame::staticMetaObject ||
           QByteArray(w->metaObject()->className()).endsWith("GroupBox");
}

inline void textFaults(const QWidget* w, std::vector<std::string>& faults)
{
    const auto cut = [&](int need) {
        faults.push_back(widgetName(w) + ": " + std::to_string(w->width()) + " px wide, its text needs " +
                         std::to_string(need));
    };
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        if (!l->wordWrap() && !l->text().isEmpty() && l->sizeHint().width() > l->width())
            cut(l->sizeHint().width());
    } else if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
        if (w->minimumSizeHint().width() > w->width())
            cut(w->minimumSizeHint().width());
    } else if (auto* b = qobject_cast<const QPushButton*>(w)) {
        const int need = b->fontMetrics().horizontalAdvance(QString(b->text()).remove('&')) +
                         (b->icon().isNull() ? 0 : b->iconSize().width() + 4) + 8;
        if (!b->text().isEmpty() && need > b->width())
            cut(need);
    } else if (auto* g = qobject_cast<const QGroupBox*>(w); g && !g->title().isEmpty()) {
        QStyleOptionGroupBox option;
        option.initFrom(g);
        option.text = g->title();
        option.textAlignment = g->alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel |
                             (g->isCheckable() ? QStyle::SC_GroupBoxCheckBox : QStyle::SC_None);
        option.features = g->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
        const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, g);
        const int need = label.left() + g->fontMetrics().horizontalAdvance(QString(g->title()).remove('&'));
        if (need > g->width())
            cut(need);
    }
}

// The controls inside one parent: within it, clear of each other, their texts whole; then the
// controls inside each of them. Content that scrolls is not held to its viewport.
inline void controlFaults(QWidget* parent, bool scrolls, std::vector<std::string>& faults)
{
    std::vector<QWidget*> shown;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && !w->isWindow() && w->isVisible() && !qobject_cast<QSizeGrip*>(w))
            shown.push_back(w);
    }
    for (size_t i = 0; i < shown.size(); ++i) {
        QWidget* w = shown[i];
        if (!scrolls && !parent->rect().contains(w->geometry()))
            faults.push_back(widgetName(w) + " at " + rectText(w->geometry()) + " lies outside " +
                             widgetName(parent) + " of " + rectText(parent->rect()));
        for (size_t j = i + 1; j < shown.size(); ++j) {
            QWidget* v = shown[j];
            if (!w->geometry().intersects(v->geometry()))
                continue;
            if ((isEnclosure(w) && w->geometry().contains(v->geometry())) ||
                (isEnclosure(v) && v->geometry().contains(w->geometry())))
                continue;
            faults.push_back(widgetName(w) + " at " + rectText(w->geometry()) + " overlaps " + widgetName(v) +
                             " at " + rectText(v->geometry()));
        }
        textFaults(w, faults);
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            // Every page, each as it shows when its tab is chosen.
            const int current = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                settleLayouts();
                controlFaults(tabs->widget(i), false, faults);
            }
            tabs->setCurrentIndex(current);
        } else if (auto* stack = qobject_cast<QStackedWidget*>(w)) {
            if (QWidget* page = stack->currentWidget())
                controlFaults(page, false, faults);
        } else if (auto* area = qobject_cast<QScrollArea*>(w)) {
            if (area->widget())
                controlFaults(area->widget(), true, faults);
        } else if (auto* area = qobject_cast<QAbstractScrollArea*>(w); area && !isWholeControl(w)) {
            controlFaults(area->viewport(), true, faults);
        } else if (!isWholeControl(w)) {
            controlFaults(w, false, faults);
        }
    }
}

// Room beside a window's title for the window manager's icon and buttons.
inline constexpr int kTitleBarChrome = 90;

// The faults of a window at its present size; the title is held to the width unless the user made
// the window smaller than it opened.
inline std::vector<std::string> layoutFaults(QWidget* window, bool withTitle = true)
{
    std::vector<std::string> faults;
    settleLayouts();
    columnFaults(window, faults);
    controlFaults(window, false, faults);
    if (!withTitle)
        return faults;
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    const int title = QFontMetrics(titleFont).horizontalAdvance(window->windowTitle());
    if (title + kTitleBarChrome > window->width())
        faults.push_back("the title \"" + window->windowTitle().toStdString() + "\" needs " +
                         std::to_string(title + kTitleBarChrome) + " px of a window " +
                         std::to_string(window->width()) + " px wide");
    return faults;
}

inline std::string joined(const std::vector<std::string>& faults)
{
    std::string text;
    for (const std::string& f : faults)
        text += "\n  " + f;
    return text;
}

} // namespace vemo::test
