// What each kind of tree item loads from the CAMs' selection states when it is selected and writes
// back when it is left: header and chip check lists, the function list of one CAM and the merged list
// of a CAM type.
#include "McuBrowserFixture.h"

#include "statedriven/ui/McuMethodBox.h"

using browsertest::BrowserFixture;

namespace {

class McuSelectionStatesTest : public BrowserFixture
{
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        buildDesign();
        host->show();
        makeTree();
        addStandardSchemes();
    }

    McuCheckView* checkView(const std::string& path)
    {
        QTreeWidgetItem* item = find(path);
        EXPECT_NE(item, nullptr) << path;
        auto* list = item ? dynamic_cast<McuCheckListItem*>(tree->GetTreeItem(item)) : nullptr;
        return list ? list->GetCheckView() : nullptr;
    }

    McuCodeView* codeView(const std::string& path)
    {
        QTreeWidgetItem* item = find(path);
        EXPECT_NE(item, nullptr) << path;
        if (!item)
            return nullptr;
        McuTreeItem* data = tree->GetTreeItem(item);
        if (auto* i = dynamic_cast<McuInstanceItem*>(data))
            return i->GetCodeView();
        if (auto* t = dynamic_cast<McuTypeItem*>(data))
            return t->GetCodeView();
        return nullptr;
    }

    // The rows in display order: "text=state" with "-" for a disabled row.
    static std::string rows(McuCheckView* view)
    {
        std::string out;
        if (!view)
            return "no view";
        for (McuCheckBox* row : view->GetDisplayOrder())
            out += row->GetLabel()->GetText() + "=" + std::to_string(row->GetState()) +
                   (row->isEnabled() ? "" : "-") + "; ";
        return out;
    }

    // The entries of a function list: "set/function=state".
    static std::string entries(McuCodeView* view)
    {
        std::string out;
        if (!view)
            return "no view";
        for (McuVariableWnd* set : view->GetVariables())
            for (McuFunctionWnd* f : set->GetEntries())
                out += set->GetVariable()->GetName() + "/" + f->GetFunction()->GetName() + "=" +
                       std::to_string(f->GetCheckBox()->GetState()) + "; ";
        return out;
    }

    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(2, 2)); }

    static McuFunctionWnd* entry(McuCodeView* view, const std::string& set, const std::string& function)
    {
        for (McuVariableWnd* s : view->GetVariables())
            if (s->GetVariable()->GetName() == set)
                for (McuFunctionWnd* f : s->GetEntries())
                    if (f->GetFunction()->GetName() == function)
                        return f;
        return nullptr;
    }

    static int stored(CAMg* cam, const std::string& set, const std::string& function)
    {
        return cam->GetMcuCode().GetMethodState(false).GetState(set, function);
    }

    // a1 on except its other group's Spare; a2 off; loose mixed; bare's entries (all of other groups)
    // mixed.
    void setStates()
    {
        setAll(a1, 1);
        setOne(a1, "Extra", "Spare", 0);
        setAll(a2, 0);
        setAll(loose, 1);
        setOne(loose, "Tools", "Limit", 0);
        setAll(bare, 1);
        setOne(bare, "Extra", "Spare", 0);
        setAll(b2, 1);
    }
};

} // namespace

TEST_F(McuSelectionStatesTest, InstanceHeaderLoadsAndStores)
{
    struct Case
    {
        bool onlyProgrammable;
        const char* rows;
    } cases[] = {
        {true, "a1=1; a2=0; b1=1; b2  (Chip Not Reconfigurable)=0-; bare=0-; copy=1; loose=2; "},
        // Byte order: the cells' upper-case names first.
        {false,
         "InputCell1=0-; InputCell1=0-; InputCell2=0-; InputCell2=0-; InputCell3=0-; InputCell3=0-; "
         "InputCell4=0-; InputCell4=0-; OutputCell1=0-; OutputCell1=0-; OutputCell2=0-; OutputCell2=0-; "
         "a1=1; a2=0; b1=1; b2  (Chip Not Reconfigurable)=0-; bare=0-; copy=1; loose=2; plain=0-; "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.onlyProgrammable);
        display().OnlyShowProgrammable = c.onlyProgrammable;
        // The panel shown before writes back when the tree is cleared: the states are set after.
        tree->ShowScheme("");
        setStates();
        const std::string bareBefore = stateText(bare);
        const std::string b2Before = stateText(b2);
        tree->ShowScheme("Instance Name");
        McuCheckView* view = checkView("Instance Name");
        EXPECT_EQ(rows(view), c.rows);
        // a2 turned on; the others left as they show.
        click(view->GetItem("a2", a2));
        tree->ShowScheme("Instance Name");
        EXPECT_EQ(stateText(a2), "4\nExtra Spare 1\nGain SetGain 1\nTools Limit 1\nTools Reset 1\n");
        // A row showing on writes on into every entry, other groups included.
        EXPECT_EQ(stored(a1, "Extra", "Spare"), 1);
        // Mixed writes nothing.
        EXPECT_EQ(stored(loose, "Tools", "Limit"), 0);
        EXPECT_EQ(stored(loose, "Tools", "Reset"), 1);
        // A row disabled for want of entries, and a CAM on a chip that is not reconfigurable, write nothing.
        EXPECT_EQ(stateText(bare), bareBefore);
        EXPECT_EQ(stateText(b2), b2Before);
        EXPECT_EQ(rows(checkView("Instance Name")),
                  std::string(c.rows).replace(std::string(c.rows).find("a2=0"), 4, "a2=1"));
    }
}

TEST_F(McuSelectionStatesTest, ChipHeaderAndChipItems)
{
    setStates();
    setAll(b1, 1);
    setAll(copy, 1);
    tree->ShowScheme("Chip Name");
    EXPECT_EQ(rows(checkView("Chip Name")), "ChipA=2; ChipB  (Not Reconfigurable)=0-; ");
    // Left unchanged: mixed writes nothing.
    const std::string a1Before = stateText(a1);
    select("Chip Name/ChipA");
    EXPECT_EQ(stateText(a1), a1Before);
    McuCheckView* chipView = checkView("Chip Name/ChipA");
    EXPECT_EQ(rows(chipView), "Generate CAM C Code=2; ");
    EXPECT_EQ(rows(checkView("Chip Name/ChipB")), "Generate CAM C Code=0-; ");
    EXPECT_EQ(chipView->GetGroupBox()->GetWindowText(), "ChipA");
    EXPECT_EQ(checkView("Chip Name/ChipB")->GetGroupBox()->GetWindowText(), "ChipB  (Not Reconfigurable)");
    // Mixed, then off: every CAM of the chip off, other groups included; the off-chip CAM and the
    // CAM on ChipB keep theirs.
    click(chipView->GetItem("Generate CAM C Code"));
    EXPECT_EQ(chipView->GetItem("Generate CAM C Code")->GetState(), 0);
    const std::string b2Before = stateText(b2);
    const std::string looseBefore = stateText(loose);
    select("Chip Name/ChipA/Instance Name");
    for (CAMg* cam : {a1, a2, b1, copy, bare})
        EXPECT_EQ(cam->GetMcuCode().GetMethodState(false).GetCombinedState(), 0) << cam->GetInstanceName();
    EXPECT_EQ(stateText(b2), b2Before);
    EXPECT_EQ(stateText(loose), looseBefore);
    EXPECT_EQ(rows(checkView("Chip Name/ChipA/Instance Name")), "a1=0; a2=0; b1=0; bare=0-; copy=0; ");

    // The chip header, left showing on, turns every entry on.
    select("Chip Name");
    McuCheckView* header = checkView("Chip Name");
    EXPECT_EQ(rows(header), "ChipA=0; ChipB  (Not Reconfigurable)=0-; ");
    click(header->GetItem("ChipA", chipA));
    select("Chip Name/ChipB");
    for (CAMg* cam : {a1, a2, b1, copy, bare})
        EXPECT_EQ(cam->GetMcuCode().GetMethodState(false).GetCombinedState(), 1) << cam->GetInstanceName();
    EXPECT_EQ(stateText(b2), b2Before);
}

TEST_F(McuSelectionStatesTest, TypeHeaderRowsAndSuffixedRows)
{
    setStates();
    tree->ShowScheme("CAM Type");
    McuCheckView* view = checkView("CAM Type");
    EXPECT_EQ(rows(view), "Extra\\GainB=1; KPx10 Standard\\GainA=2; KPx10 Standard\\GainB=1; ");
    // On ChipB only GainB, on no reconfigurable chip: suffixed, disabled, never written.
    tree->ShowScheme("Chip Name");
    select("Chip Name/ChipB/CAM Type");
    EXPECT_EQ(rows(checkView("Chip Name/ChipB/CAM Type")),
              "KPx10 Standard\\GainB  (Chip(s) not Reconfigurable)=0-; ");
    const std::string b2Before = stateText(b2);
    select("Chip Name/ChipB");
    EXPECT_EQ(stateText(b2), b2Before);

    // Turning the mixed GainA row off writes off into every CAM of the type but the one without
    // entries.
    display().OnlyShowProgrammable = false;
    tree->ShowScheme("CAM Type");
    view = checkView("CAM Type");
    EXPECT_EQ(rows(view), "Extra\\GainB=1; KPx10 Standard\\GainA=2; KPx10 Standard\\GainB=1; "
                          "KPx10 Standard\\GainInv=0-; VMdata\\KPx10_InputCell=0-; "
                          "VMdata\\KPx10_InputMuxCell=0-; VMdata\\KPx10_OutputCell=0-; ");
    const std::string b1Before = stateText(b1);
    click(view->GetItem("KPx10 Standard\\GainA"));
    tree->ShowScheme("");
    // Every CAM of the type, also the one without entries in its current group, every entry.
    for (CAMg* cam : {a1, a2, loose, bare})
        EXPECT_EQ(cam->GetMcuCode().GetMethodState(false).GetCombinedState(), 0) << cam->GetInstanceName();
    EXPECT_EQ(stateText(b1), b1Before);
    EXPECT_EQ(tree->GetMessageText(), "Error Loading Tree Scheme");
}

TEST_F(McuSelectionStatesTest, FunctionListOfOneCam)
{
    setAll(a1, 1);
    setOne(a1, "Tools", "Limit", 0);
    tree->ShowScheme("Instance Name");
    select("Instance Name/a1");
    McuCodeView* view = codeView("Instance Name/a1");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    // Sets and functions in byte order, whatever order the code holds.
    EXPECT_EQ(entries(view), "Gain/SetGain=1; Tools/Limit=0; Tools/Reset=1; ");
    click(entry(view, "Tools", "Limit")->GetCheckBox());
    click(entry(view, "Gain", "SetGain")->GetCheckBox());
    select("Instance Name");
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(stored(a1, "Tools", "Limit"), 1);
    EXPECT_EQ(stored(a1, "Gain", "SetGain"), 0);
    EXPECT_EQ(stored(a1, "Extra", "Spare"), 1);

    McuCodeView* onB = codeView("Instance Name/b2");
    ASSERT_NE(onB, nullptr);
    EXPECT_TRUE(onB->GetVariables().empty());
    EXPECT_EQ(onB->GetMessage(), "Cannot display C Code:    Chip not Reconfigurable");
    display().OnlyShowProgrammable = false;
    tree->ShowScheme("Instance Name");
    EXPECT_EQ(codeView("Instance Name/plain")->GetMessage(), "CAM contains no C Code");
    // A set without functions: no entry, shown off.
    select("Instance Name/bare");
    EXPECT_EQ(entries(codeView("Instance Name/bare")), "");
    EXPECT_EQ(codeView("Instance Name/bare")->GetVariables().size(), 1u);
}

TEST_F(McuSelectionStatesTest, MergedTypeList)
{
    setAll(a1, 1);
    setAll(a2, 1);
    setAll(loose, 1);
    setOne(a1, "Gain", "SetGain", 0);
    tree->ShowScheme("CAM Type");
    select("CAM Type/KPx10 Standard\\GainA");
    McuCodeView* view = codeView("CAM Type/KPx10 Standard\\GainA");
    // a1, loose (same group, merged once) and bare (its own group) make the merged code.
    EXPECT_EQ(entries(view), "Gain/SetGain=2; Tools/Limit=1; Tools/Reset=1; ");
    EXPECT_EQ(view->GetVariables().front()->GetVariable()->GetName(), "Empty");
    // Left mixed: every CAM keeps its own value.
    select("CAM Type");
    EXPECT_EQ(stored(a1, "Gain", "SetGain"), 0);
    EXPECT_EQ(stored(a2, "Gain", "SetGain"), 1);
    // Mixed, then off: applies to every CAM that has it.
    select("CAM Type/KPx10 Standard\\GainA");
    click(entry(view, "Gain", "SetGain")->GetCheckBox());
    EXPECT_EQ(entry(view, "Gain", "SetGain")->GetCheckBox()->GetState(), 0);
    click(entry(view, "Tools", "Reset")->GetCheckBox());
    select("CAM Type");
    for (CAMg* cam : {a1, a2, loose}) {
        EXPECT_EQ(stored(cam, "Gain", "SetGain"), 0) << cam->GetInstanceName();
        EXPECT_EQ(stored(cam, "Tools", "Reset"), 0) << cam->GetInstanceName();
        EXPECT_EQ(stored(cam, "Tools", "Limit"), 1) << cam->GetInstanceName();
    }
    // The type of the other library is its own item with its own CAM.
    select("CAM Type/Extra\\GainB");
    EXPECT_EQ(entries(codeView("CAM Type/Extra\\GainB")),
              "Gain Control/GetGain=1; Gain Control/Reset=1; Gain Control/SetGain=1; ");
}

TEST_F(McuSelectionStatesTest, TwoChipsOfOneNameGiveTwoRows)
{
    chip* twin = newChip(0, "ChipA", 800);
    CAMg* a3 = place(twin, "GainA", "a3", 50);
    ASSERT_NE(a3, nullptr);
    setAll(a3, 0);
    // The tree takes the CAMs when it is set up.
    tree.reset();
    makeTree();
    addStandardSchemes();
    tree->ShowScheme("Chip Name");
    McuCheckView* header = checkView("Chip Name");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(rows(header), "ChipA=1; ChipA=0; ChipB  (Not Reconfigurable)=0-; ");
    // The rows are told apart by their chips: turning the twin's row on changes only its CAM.
    click(header->GetItem("ChipA", twin));
    setOne(a1, "Tools", "Limit", 0);
    const std::string a1Before = stateText(a1);
    tree->ShowScheme("Instance Name");
    EXPECT_EQ(a3->GetMcuCode().GetMethodState(false).GetCombinedState(), 1);
    // The first ChipA row showed on when loaded and writes it back, Limit included.
    EXPECT_NE(stateText(a1), a1Before);
    EXPECT_EQ(stored(a1, "Tools", "Limit"), 1);
}
