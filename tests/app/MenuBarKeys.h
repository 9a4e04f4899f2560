#pragma once
// Reaching a command of the menu bar as a user does: a click on the menu's title, then the Down key
// to the item and Enter, or the item's own key.
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

namespace viewtest {

// The menu of a bar's title, opened with a click on the title; null (with a failure) when it does not open.
inline QMenu* openByClick(QMenuBar* bar, const QString& title)
{
    QAction* menuAction = nullptr;
    for (QAction* a : bar->actions())
        if (a->text() == title)
            menuAction = a;
    EXPECT_NE(menuAction, nullptr) << title.toStdString();
    if (!menuAction)
        return nullptr;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menuAction).center());
    QMenu* menu = menuAction->menu();
    EXPECT_TRUE(menu && menu->isVisible()) << title.toStdString();
    return menu && menu->isVisible() ? menu : nullptr;
}

inline void chooseByKeys(QMenuBar* bar, const QString& title, const QString& item, int waitMs = 100)
{
    QMenu* menu = openByClick(bar, title);
    ASSERT_NE(menu, nullptr);
    QAction* target = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == item || QString(a->text()).remove('&') == item)
            target = a;
    ASSERT_NE(target, nullptr) << item.toStdString();
    const int index = static_cast<int>(menu->actions().indexOf(target));
    for (int i = 0; i <= index; ++i)
        QTest::keyClick(menu, Qt::Key_Down);
    ASSERT_EQ(menu->activeAction(), target);
    QTest::keyClick(menu, Qt::Key_Return);
    QTest::qWait(waitMs);
}

// An item taken by its key in its open menu (the Down key skips the disabled items).
inline void chooseByItemKey(QMenuBar* bar, const QString& title, Qt::Key key)
{
    QMenu* menu = openByClick(bar, title);
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, key);
    QApplication::processEvents();
}

} // namespace viewtest
