#pragma once
// Reaching a command of the menu bar as a user does: a click on the menu's title, then the Down key
// to the item and Enter.
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

namespace viewtest {

inline void chooseByKeys(QMenuBar* bar, const QString& title, const QString& item, int waitMs = 100)
{
    QAction* menuAction = nullptr;
    for (QAction* a : bar->actions())
        if (a->text() == title)
            menuAction = a;
    ASSERT_NE(menuAction, nullptr) << title.toStdString();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menuAction).center());
    QMenu* menu = menuAction->menu();
    ASSERT_TRUE(menu && menu->isVisible());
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

} // namespace viewtest
