// The browser tree: the items of each grouping scheme, its message states, the selection that writes
// panels back, and the group arrays that must outlive every item built from them.
#include "McuBrowserFixture.h"

using browsertest::BrowserFixture;

namespace {

class McuModuleTreeTest : public BrowserFixture
{
};

// Reviewed by hand: the off-chip CAM "loose" is missing under "Chip Name" only, the two GainB types
// differ by library, siblings sort without regard to case, headers come first under each chip.
const char* const kInstanceOnly =
    "Instance Name (3)\n"
    "  a1 (0)\n  a2 (0)\n  b1 (0)\n  b2 (0)\n  bare (0)\n  copy (0)\n  loose (0)\n";
const char* const kTypeOnly =
    "CAM Type (5)\n"
    "  Extra\\GainB (1)\n    copy (0)\n"
    "  KPx10 Standard\\GainA (1)\n    a1 (0)\n    a2 (0)\n    bare (0)\n    loose (0)\n"
    "  KPx10 Standard\\GainB (1)\n    b1 (0)\n    b2 (0)\n";
const char* const kChipOnly =
    "Chip Name (2)\n"
    "  ChipA (4)\n"
    "    Instance Name (3)\n"
    "      a1 (0)\n      a2 (0)\n      b1 (0)\n      bare (0)\n      copy (0)\n"
    "    CAM Type (5)\n"
    "      Extra\\GainB (1)\n        copy (0)\n"
    "      KPx10 Standard\\GainA (1)\n        a1 (0)\n        a2 (0)\n        bare (0)\n"
    "      KPx10 Standard\\GainB (1)\n        b1 (0)\n"
    "  ChipB (4)\n"
    "    Instance Name (3)\n      b2 (0)\n"
    "    CAM Type (5)\n      KPx10 Standard\\GainB (1)\n        b2 (0)\n";
// With every CAM listed: the CAM without C code and each chip's cells too.
const char* const kInstanceAll =
    "Instance Name (3)\n"
    "  a1 (0)\n  a2 (0)\n  b1 (0)\n  b2 (0)\n  bare (0)\n  copy (0)\n"
    "  InputCell1 (0)\n  InputCell1 (0)\n  InputCell2 (0)\n  InputCell2 (0)\n"
    "  InputCell3 (0)\n  InputCell3 (0)\n  InputCell4 (0)\n  InputCell4 (0)\n"
    "  loose (0)\n"
    "  OutputCell1 (0)\n  OutputCell1 (0)\n  OutputCell2 (0)\n  OutputCell2 (0)\n"
    "  plain (0)\n";
const char* const kTypeAll =
    "CAM Type (5)\n"
    "  Extra\\GainB (1)\n    copy (0)\n"
    "  KPx10 Standard\\GainA (1)\n    a1 (0)\n    a2 (0)\n    bare (0)\n    loose (0)\n"
    "  KPx10 Standard\\GainB (1)\n    b1 (0)\n    b2 (0)\n"
    "  KPx10 Standard\\GainInv (1)\n    plain (0)\n"
    "  VMdata\\KPx10_InputCell (1)\n"
    "    InputCell1 (0)\n    InputCell1 (0)\n    InputCell2 (0)\n    InputCell2 (0)\n"
    "    InputCell3 (0)\n    InputCell3 (0)\n"
    "  VMdata\\KPx10_InputMuxCell (1)\n    InputCell4 (0)\n    InputCell4 (0)\n"
    "  VMdata\\KPx10_OutputCell (1)\n"
    "    OutputCell1 (0)\n    OutputCell1 (0)\n    OutputCell2 (0)\n    OutputCell2 (0)\n";

} // namespace

TEST_F(McuModuleTreeTest, DumpsOfEveryScheme)
{
    buildDesign();
    makeTree();
    addStandardSchemes();
    struct Case
    {
        bool only;
        const char* scheme;
        const char* dump;
    } cases[] = {
        {true, "Instance Name", kInstanceOnly}, {true, "CAM Type", kTypeOnly}, {true, "Chip Name", kChipOnly},
        {false, "Instance Name", kInstanceAll}, {false, "CAM Type", kTypeAll},
    };
    for (const Case& c : cases) {
        display().OnlyShowProgrammable = c.only;
        tree->ShowScheme(c.scheme);
        EXPECT_EQ(tree->Dump(), c.dump) << c.scheme << " only " << c.only;
        // The first root item, the header, is selected and shows its panel; the message is hidden.
        ASSERT_GT(tree->topLevelItemCount(), 0);
        EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
        McuTreeItem* selected = tree->GetTreeItem(tree->topLevelItem(0));
        EXPECT_EQ(tree->GetSelectedTreeItem(), selected);
        EXPECT_TRUE(selected->GetPanel()->isVisibleTo(host.get()));
        EXPECT_FALSE(tree->GetMessageWindow()->isVisibleTo(host.get()));
        EXPECT_EQ(selected->GetPanel()->geometry(), tree->GetPanelRect());
    }
    // Under "Chip Name" without only-programmable, ChipA lists every cell and the CAM without C code too,
    // still not the off-chip CAM.
    display().OnlyShowProgrammable = false;
    tree->ShowScheme("Chip Name");
    const std::string all = tree->Dump();
    EXPECT_NE(all.find("      plain (0)\n"), std::string::npos);
    EXPECT_EQ(all.find("loose"), std::string::npos);
}

TEST_F(McuModuleTreeTest, MessageStates)
{
    host->show();
    makeTree();
    EXPECT_FALSE(tree->isEnabled());
    EXPECT_EQ(tree->GetMessageText(), "No Tree Loaded");
    EXPECT_EQ(tree->GetMessageWindow()->geometry(), QRect(260, 10, 430, 440));
    EXPECT_TRUE(tree->GetMessageWindow()->isVisible());
    addStandardSchemes();
    EXPECT_TRUE(tree->isEnabled());
    EXPECT_EQ(tree->GetMessageText(), "Select A Grouping Scheme");
    // An empty design: no item, no header, under every scheme.
    for (const char* scheme : {"Instance Name", "CAM Type", "Chip Name"}) {
        tree->ShowScheme(scheme);
        EXPECT_EQ(tree->GetMessageText(), "No CAM C Code Found") << scheme;
        EXPECT_EQ(tree->topLevelItemCount(), 0) << scheme;
        EXPECT_TRUE(tree->GetMessageWindow()->isVisible());
    }
    tree->ShowScheme("Unknown");
    EXPECT_EQ(tree->GetMessageText(), "Error Loading Tree Scheme");
    EXPECT_EQ(tree->GetCurrentScheme(), nullptr);
    tree->Refresh();
    EXPECT_EQ(tree->GetMessageText(), "Error Loading Tree Scheme");

    // With only CAMs without C code and only-programmable on, still nothing.
    chipA = newChip(0, "ChipA", 10);
    plain = place(chipA, "Plain", "plain");
    tree.reset();
    makeTree();
    addStandardSchemes();
    tree->ShowScheme("CAM Type");
    EXPECT_EQ(tree->GetMessageText(), "No CAM C Code Found");
    // Off, it shows; a registered name after an unknown one shows as usual.
    display().OnlyShowProgrammable = false;
    tree->ShowScheme("Nothing");
    EXPECT_EQ(tree->GetMessageText(), "Error Loading Tree Scheme");
    tree->ShowScheme("Instance Name");
    EXPECT_GT(tree->topLevelItemCount(), 0);
    EXPECT_FALSE(tree->GetMessageWindow()->isVisible());
    ASSERT_NE(tree->GetCurrentScheme(), nullptr);
    EXPECT_EQ(tree->GetCurrentScheme()->GetName(), "Instance Name");
}

TEST_F(McuModuleTreeTest, ShowingAgainLoadsWhatTheSelectedPanelWroteBack)
{
    buildDesign();
    host->show();
    makeTree();
    addStandardSchemes();
    tree->ShowScheme("Instance Name");
    select("Instance Name/a1");
    auto* item = dynamic_cast<McuInstanceItem*>(tree->GetSelectedTreeItem());
    ASSERT_NE(item, nullptr);
    McuFunctionWnd* reset = nullptr;
    for (McuVariableWnd* s : item->GetCodeView()->GetVariables())
        for (McuFunctionWnd* f : s->GetEntries())
            if (f->GetFunction()->GetName() == "Reset")
                reset = f;
    ASSERT_NE(reset, nullptr);
    QTest::mouseClick(reset->GetCheckBox(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(reset->GetCheckBox()->GetState(), 0);
    // Nothing written yet; showing the scheme again writes first, then the new panels load it.
    EXPECT_EQ(a1->GetMcuCode().GetMethodState(false).GetState("Tools", "Reset"), 1);
    tree->Refresh();
    EXPECT_EQ(a1->GetMcuCode().GetMethodState(false).GetState("Tools", "Reset"), 0);
    auto* header = dynamic_cast<McuCheckListItem*>(tree->GetSelectedTreeItem());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetCheckView()->GetItem("a1", a1)->GetState(), 2);
    // Clearing with the empty name writes the selected panel back too.
    QTest::mouseClick(header->GetCheckView()->GetItem("a1", a1), Qt::LeftButton, {}, QPoint(2, 2));
    tree->ShowScheme("");
    EXPECT_EQ(a1->GetMcuCode().GetMethodState(false).GetCombinedState(), 0);
    EXPECT_EQ(tree->GetMessageText(), "Error Loading Tree Scheme");
    EXPECT_EQ(tree->topLevelItemCount(), 0);
}

// Every chip item builds the type node under it again; the arrays of the earlier chips' items stay
// valid (run it under the asan preset to see it).
TEST_F(McuModuleTreeTest, ChipSchemeKeepsEveryGroupArrayAlive)
{
    buildDesign();
    host->show();
    makeTree();
    addStandardSchemes();
    tree->ShowScheme("Chip Name");
    for (const char* path :
         {"Chip Name/ChipA/CAM Type", "Chip Name/ChipA/CAM Type/KPx10 Standard\\GainA",
          "Chip Name/ChipA/CAM Type/KPx10 Standard\\GainA/a2", "Chip Name/ChipA/Instance Name",
          "Chip Name/ChipB/CAM Type/KPx10 Standard\\GainB", "Chip Name/ChipB/CAM Type", "Chip Name/ChipA",
          "Chip Name"})
        select(path);
    tree->Refresh();
    select("Chip Name/ChipA/CAM Type/KPx10 Standard\\GainA");
    tree.reset();
    EXPECT_EQ(a2->GetMcuCode().GetMethodState(false).GetCombinedState(), 1);
}
