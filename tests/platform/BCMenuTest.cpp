/*
 * Exercises menus built from registered resources. The fixture registers a menu, a toolbar and a
 * bitmap under fixed ids before each test, and each test loads menu 9001 into a BCMenu of its own.
 * Pop-ups are fetched by position and commands by id, and a search by id from the top menu is
 * expected to reach nested pop-ups too. The registrations are process-wide and are simply made
 * again for the next test.
 */
#include "platform/BCMenu.h"

#include <QPainter>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// A QPixmap needs a running QGuiApplication, so this may only be called once the test program has
// one. The tables below hold lambdas that call it instead of finished pixmaps.
QPixmap solid(QColor c)
{
    QPixmap pm(16, 15);
    pm.fill(c);
    return pm;
}

class BCMenuTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The empty text with id 0 is a separator, which still takes up a position: Exit is item 2
        // of the first pop-up, not 1. Command 201 stands in the second pop-up and again in the one
        // nested there, which the tests on repeated ids rely on. Command 202 starts greyed.
        BCMenu::RegisterMenuResource(
            9001,
            {{"&File", 0, {{"&Open...\tCtrl+O", 101}, {"", 0}, {"E&xit", 102}}},
             {"&Edit", 0, {{"&Copy", 201}, {"&More", 0, {{"&Copy", 201}, {"&Paste", 202, {}, MF_GRAYED}}}}}});
        // Command 999 has a picture but no item in menu 9001, and 102 has an item but no picture,
        // so the two tables overlap only in part.
        BCMenu::RegisterToolbarResource(9002, {{101, [] { return solid(Qt::red); }},
                                               {0, nullptr},
                                               {201, [] { return solid(Qt::blue); }},
                                               {999, [] { return solid(Qt::green); }}});
        BCMenu::RegisterBitmapResource(9003, [] { return solid(Qt::yellow); });
    }
};

} // namespace

TEST_F(BCMenuTest, LoadByIdBuildsPopups)
{
    BCMenu menu;
    ASSERT_TRUE(menu.LoadMenuById(9001));
    EXPECT_EQ(menu.GetMenuItemCount(), 2);
    BCMenu* file = menu.GetSubMenuAt(0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetMenuItemCount(), 3);
    // The menu has positions 0 and 1, so 2 is one past the end.
    EXPECT_EQ(menu.GetSubMenuAt(2), nullptr);
    EXPECT_EQ(file->GetSubMenuAt(0), nullptr); // a command, not a pop-up
    EXPECT_TRUE(BCMenu::IsRegisteredMenu(file));
    EXPECT_TRUE(BCMenu::IsRegisteredHandle(file));
    QMenu plain;
    EXPECT_FALSE(BCMenu::IsRegisteredMenu(&plain));
    EXPECT_FALSE(BCMenu::IsRegisteredMenu(nullptr));

    std::string text;
    // With true the number is a command id, sought through the pop-ups as well; with false it is a
    // position in this menu alone.
    ASSERT_TRUE(menu.GetItemText(101, text, true));
    EXPECT_EQ(text, "&Open...\tCtrl+O");
    ASSERT_TRUE(menu.GetItemText(1, text, false));
    EXPECT_EQ(text, "&Edit");
    EXPECT_FALSE(menu.GetItemText(555, text, true));
    // Item 202 lies two levels down, so its greyed state is found through both pop-ups.
    EXPECT_FALSE(menu.IsItemEnabled(202));

    BCMenu other;
    EXPECT_FALSE(other.LoadMenuById(424242));
    EXPECT_EQ(other.GetMenuItemCount(), 0);
}

TEST_F(BCMenuTest, ToolbarImagesOnMatchingCommands)
{
    BCMenu menu;
    menu.LoadMenuById(9001);
    ASSERT_TRUE(menu.LoadToolbarImages(9002));
    EXPECT_FALSE(menu.FindAction(101)->icon().isNull());
    EXPECT_TRUE(menu.FindAction(102)->icon().isNull());
    // Both items with command 201, the one in the nested pop-up included.
    BCMenu* more = menu.GetSubMenuAt(1)->GetSubMenuAt(1);
    ASSERT_NE(more, nullptr);
    EXPECT_FALSE(more->FindAction(201)->icon().isNull());
    EXPECT_FALSE(menu.GetSubMenuAt(1)->FindAction(201)->icon().isNull());
    EXPECT_FALSE(menu.LoadToolbarImages(1));
}

TEST_F(BCMenuTest, AppendModifyRemove)
{
    BCMenu menu;
    menu.LoadMenuById(9001);
    BCMenu* edit = menu.GetSubMenuAt(1);
    EXPECT_TRUE(edit->AppendItemWithBitmap(MF_STRING, 203, "&Delete", 9003));
    EXPECT_FALSE(edit->FindAction(203)->icon().isNull());

    // Every item with the command, sub-menus included.
    EXPECT_TRUE(menu.ModifyItem(201, "&Duplicate", 9003));
    std::string t;
    edit->GetSubMenuAt(1)->GetItemText(0, t, false);
    EXPECT_EQ(t, "&Duplicate");
    edit->GetItemText(0, t, false);
    EXPECT_EQ(t, "&Duplicate");
    EXPECT_FALSE(menu.ModifyItem(777, "x"));

    // The item is found by its full text, ampersand included, and keeps its command id, which the
    // lookup of 102 confirms.
    EXPECT_TRUE(menu.ModifyItemByText("E&xit", "&Quit", -1));
    menu.GetItemText(102, t, true);
    EXPECT_EQ(t, "&Quit");
    EXPECT_FALSE(menu.ModifyItemByText("nothing", "x", -1));

    // A pop-up goes with its items.
    EXPECT_TRUE(edit->RemoveItem(1, false));
    // Command 202 existed only in the removed pop-up, so a search from the top must come back
    // empty.
    EXPECT_EQ(menu.FindAction(202), nullptr);
    EXPECT_TRUE(menu.RemoveItem(203, true));
    EXPECT_EQ(menu.FindAction(203), nullptr);
    EXPECT_FALSE(menu.RemoveItem(203, true));
    EXPECT_FALSE(menu.RemoveItem(17, false));

    menu.FreeMenu();
    EXPECT_EQ(menu.GetMenuItemCount(), 0);
}

TEST_F(BCMenuTest, GreyCheckRenameTrack)
{
    BCMenu menu;
    menu.LoadMenuById(9001);
    EXPECT_TRUE(menu.EnableItem(101, false));
    EXPECT_FALSE(menu.IsItemEnabled(101));
    EXPECT_TRUE(menu.CheckItem(102, true));
    EXPECT_TRUE(menu.IsItemChecked(102));
    EXPECT_FALSE(menu.IsItemChecked(101));
    EXPECT_TRUE(menu.SetPopupText(0, "&Datei"));
    std::string t;
    menu.GetItemText(0, t, false);
    EXPECT_EQ(t, "&Datei");
    EXPECT_FALSE(menu.SetPopupText(5, "x"));

    // A chosen item reaches the owner through triggered with its command id.
    QSignalSpy spy(&menu, &QMenu::triggered);
    // The nested action fires while the spy listens on the top menu: QMenu passes the signal up
    // through its parent menus, and it must arrive exactly once.
    menu.GetSubMenuAt(1)->GetSubMenuAt(1)->FindAction(201)->trigger();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(BCMenu::CommandIdOf(spy.at(0).at(0).value<QAction*>()), 201);

    // The hook answers in place of a shown pop-up, here with the id of the first item, so no user
    // input is needed. The former hook is kept and put back, since the setting outlives this test.
    auto prev = BCMenu::SetTrackHook([](BCMenu& m) { return BCMenu::CommandIdOf(m.actions().value(0)); });
    BCMenu* file = menu.GetSubMenuAt(0);
    EXPECT_EQ(file->TrackPopupMenu(QPoint(0, 0)), 101);
    BCMenu::SetTrackHook(prev);
}

TEST_F(BCMenuTest, Mnemonics)
{
    BCMenu menu;
    menu.LoadMenuById(9001);
    BCMenu* file = menu.GetSubMenuAt(0);
    // The result is a position or -1, and case is ignored. Separators count, so 'X' finds Exit at
    // 2.
    EXPECT_EQ(BCMenu::OnMenuChar('o', 0, file), 0);
    EXPECT_EQ(BCMenu::OnMenuChar('X', 0, file), 2);
    EXPECT_EQ(BCMenu::OnMenuChar('q', 0, file), -1);
    EXPECT_EQ(BCMenu::OnMenuChar('e', 0, &menu), 1);
    // The doubled ampersand is a literal one and the single one marks the C. The new item follows
    // the three loaded ones, so 'c' gives 3 and '&' matches nothing.
    file->AppendItemWithBitmap(0, 103, "Save && &Close");
    EXPECT_EQ(BCMenu::OnMenuChar('c', 0, file), 3);
    EXPECT_EQ(BCMenu::OnMenuChar('&', 0, file), -1);
    EXPECT_GT(menu.MeasureItem(file->FindAction(101)).width(), 0);
}
