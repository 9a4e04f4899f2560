// The check list: rows by (text, key), sorting, layout while hidden and shown, scroll size.
#include "statedriven/ui/McuCheckView.h"
#include "McuDisplayTestSupport.h"

#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "foundation/Singleton.h"
#include "statedriven/ui/McuCheckBox.h"
#include "statedriven/ui/McuGroupBox.h"

namespace {

using mcudisplaytest::display;

// Starts each test with a hidden, empty list titled "Chips" under the instance scheme. Tests that
// need immediate layout show the view themselves.
class CheckViewFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        display().SetScheme(McuDisplayManager::kInstanceScheme, false);
        view = std::make_unique<McuCheckView>();
        view->resize(300, 400);
        // From this call on the view follows scheme changes, as the last test checks.
        view->OnInitialUpdate();
        view->SetTitle("Chips");
    }
    void TearDown() override
    {
        // The view goes before the shared scheme is set back to the general one for later tests.
        view.reset();
        display().SetScheme(McuDisplayManager::kGeneralScheme, false);
    }

    std::vector<std::string> shownTexts() const
    {
        std::vector<std::string> texts;
        for (McuCheckBox* row : view->GetDisplayOrder())
            texts.push_back(row->GetLabel()->GetText());
        return texts;
    }
    // Rows lie in display order from the top, 10 apart.
    void expectStacked() const
    {
        // The first row lies 8 below the title. With a title height of 15 and two rows of 16, the
        // rows lie at 23 and 49 and y ends at 75. The last row ends at 65, and the box is 75 - 10
        // + 4 = 69 high.
        int y = view->GetGroupBox()->GetTitleHeight() + 8;
        for (McuCheckBox* row : view->GetDisplayOrder()) {
            EXPECT_EQ(row->pos(), QPoint(20, y)) << row->GetLabel()->GetText();
            y = row->y() + row->height() + 10;
        }
        // An empty box keeps its own height of title plus 14, which the formula would not give.
        if (!view->GetDisplayOrder().empty()) {
            EXPECT_EQ(view->GetGroupBox()->height(), y - 10 + 4);
        }
    }

    std::unique_ptr<McuCheckView> view;
    // Only the addresses serve as keys; the values are never looked at.
    const int chipA = 0, chipB = 0;
};

} // namespace

// Checks that a row is found by text and key together, and that calls naming a missing row are
// tolerated.
TEST_F(CheckViewFixture, GroupBoxAndRowsByTextAndKey)
{
    McuGroupBox* group = view->GetGroupBox();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetDlgCtrlID(), 101);
    EXPECT_EQ(group->GetWindowText(), "Chips");
    // Still empty here: 10 free on each side, hence the width less 20.
    EXPECT_EQ(group->geometry(),
              QRect(10, 4, view->contentsRect().width() - 20, group->GetTitleHeight() + 14));

    // One text under two keys gives two rows.
    view->AddItem("Chip", 1, &chipA);
    view->AddItem("Chip", 0, &chipB);
    view->AddItem("Plain", 2);
    EXPECT_EQ(view->GetDisplayOrder().size(), 3u);
    EXPECT_EQ(view->GetState("Chip", &chipA), 1);
    EXPECT_EQ(view->GetState("Chip", &chipB), 0);
    EXPECT_EQ(view->GetState("Plain"), 2);
    // No key is a key of its own. The first "Chip" row has state 1, so the 0 shows that a lookup
    // without a key does not fall back to it.
    EXPECT_EQ(view->GetState("Chip"), 0);
    EXPECT_EQ(view->GetState("Missing", &chipA), 0);
    EXPECT_TRUE(view->GetItem("Plain")->IsThreeState());

    view->SetItemState("Chip", 1, &chipB);
    view->SetItemState("Chip", 1, &chipA);
    view->SetItemState("Missing", 1);
    EXPECT_EQ(view->GetState("Chip", &chipB), 1);
    view->EnableItem("Chip", false, &chipB);
    view->EnableItem("Missing", false);
    EXPECT_FALSE(view->GetItem("Chip", &chipB)->isEnabled());
    EXPECT_FALSE(view->GetItem("Chip", &chipB)->GetLabel()->isEnabled());
    EXPECT_TRUE(view->GetItem("Chip", &chipA)->isEnabled());
    expectStacked();
    EXPECT_EQ(view->GetGroupBox()->width(), view->contentsRect().width() - 20);
    EXPECT_LT(group->y() + group->height(), view->widget()->height());
}

// Byte order puts capitals before the underscore and the underscore before small letters. The two
// "beta" rows compare equal and must keep the order in which they were added, k1 before k2.
TEST_F(CheckViewFixture, SortIsStableAndByteWise)
{
    int k1 = 0, k2 = 0;
    view->AddItem("beta", 0, &k1);
    view->AddItem("Beta", 0);
    view->AddItem("alpha", 0);
    view->AddItem("beta", 1, &k2);
    view->AddItem("Alpha", 0);
    view->AddItem("_x", 0);
    // Shown before sorting, so Sort has to lay out at once and leave nothing pending.
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->Sort();
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"Alpha", "Beta", "_x", "alpha", "beta", "beta"}));
    EXPECT_EQ(view->GetDisplayOrder()[4], view->GetItem("beta", &k1));
    EXPECT_EQ(view->GetDisplayOrder()[5], view->GetItem("beta", &k2));
    EXPECT_FALSE(view->NeedsLayout());
    expectStacked();
}

TEST_F(CheckViewFixture, ChangesWhileHiddenLayOutAtTheNextShow)
{
    view->AddItem("b", 0);
    view->AddItem("a", 0);
    // A row gets a position when it is added, even while hidden. After the sort and the next show,
    // "a" must take this place.
    const QPoint firstPlace = view->GetItem("b")->pos();
    view->Sort();
    EXPECT_TRUE(view->NeedsLayout());
    EXPECT_EQ(view->GetItem("b")->pos(), firstPlace);

    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    EXPECT_FALSE(view->NeedsLayout());
    EXPECT_EQ(view->GetItem("a")->pos(), firstPlace);
    expectStacked();

    // A scheme change while hidden: sizes follow at the next show.
    view->hide();
    const int heightBefore = view->GetItem("a")->height();
    display().SetScheme(McuDisplayManager::kGeneralScheme, true);
    EXPECT_TRUE(view->NeedsLayout());
    EXPECT_EQ(view->GetItem("a")->height(), heightBefore);
    view->show();
    EXPECT_FALSE(view->NeedsLayout());
    // Row height follows font 1 of the new scheme, so it is compared with that font's own metrics.
    const QFontMetrics fm(McuQFont(display().GetFont(1)));
    EXPECT_EQ(view->GetItem("a")->height(), fm.height());
    expectStacked();

    // Shown: a change lays out at once.
    display().SetScheme(McuDisplayManager::kInstanceScheme, true);
    EXPECT_FALSE(view->NeedsLayout());
    expectStacked();
}

// Twelve rows cannot fit into 120: the gaps alone take 11 x 10 = 110, and the fixed margins add 8
// + 4 + 10, which makes 132 before any title or text.
TEST_F(CheckViewFixture, ScrollSizeAndScrollBar)
{
    view->resize(300, 120);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // Measured while the scroll bar is off. The bar later takes some of this width, so the group
    // box must end up narrower than fullWidth - 20.
    const int fullWidth = view->contentsRect().width();
    EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    for (int i = 0; i < 12; ++i)
        view->AddItem("row " + std::to_string(i), i % 2);
    McuGroupBox* group = view->GetGroupBox();
    // The box starts at 4, so 10 more than its height leaves 6 free below it.
    EXPECT_EQ(view->widget()->height(), 10 + group->height());
    EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_LT(group->width(), fullWidth - 20);
    expectStacked();
    // Scrolling moves the logical view, not the rows within it.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    EXPECT_EQ(view->GetItem("row 0")->pos(), QPoint(20, group->GetTitleHeight() + 8));
}

// Works without the fixture, because the time before OnInitialUpdate matters. The first scheme
// change must pass unnoticed; the second must mark the hidden view for layout. The change after
// the reset would reach a destroyed object if the view were still registered.
TEST(McuCheckViewTest, ObserverFromInitialUpdateToDestruction)
{
    auto view = std::make_unique<McuCheckView>();
    view->resize(200, 200);
    display().SetScheme(McuDisplayManager::kInstanceScheme, true);
    EXPECT_FALSE(view->NeedsLayout());
    view->OnInitialUpdate();
    display().SetScheme(McuDisplayManager::kTypeScheme, true);
    EXPECT_TRUE(view->NeedsLayout());
    view.reset();
    // Told nothing after it is gone.
    display().SetScheme(McuDisplayManager::kGeneralScheme, true);
}
