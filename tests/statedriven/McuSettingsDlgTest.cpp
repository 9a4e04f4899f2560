// The CAM C-code function dialogs driven through their windows: Cancel restores every CAM, OK marks
// the design, the single-CAM dialog on a chip that is not reconfigurable, and display options that
// redraw every open list at once.
#include "McuBrowserFixture.h"

#include "statedriven/ui/McuMethodBox.h"
#include "statedriven/ui/McuSettingsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPushButton>

using browsertest::BrowserFixture;

namespace {

// A modal dialog blocks its caller, so a test first hands the dialog class a driver and then calls
// DoModal. The driver receives the open dialog, clicks through it and has to end with OK or
// Cancel, which lets DoModal return its result.
class McuSettingsDlgTest : public BrowserFixture
{
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        buildDesign();
        // Cleared after the design is built, so that a later true value can only come from the
        // dialog under test.
        view->modified = false;
    }
    void TearDown() override
    {
        // Drivers are set per class, not per dialog, and the lambdas capture locals of the test by
        // reference. One left installed would reach into a finished test.
        McuSettingsDlg::SetDriver(nullptr);
        McuModuleSettingsDlg::SetDriver(nullptr);
        McuDisplayDlg::SetDriver(nullptr);
        BrowserFixture::TearDown();
    }

    static void click(QWidget* w, QPoint at = QPoint(2, 2)) { QTest::mouseClick(w, Qt::LeftButton, {}, at); }

    // Clicks a tree item by its text path.
    static void clickItem(McuModuleTree* t, const std::string& path)
    {
        // Starting at the invisible root lets top-level items be matched by the same loop as
        // deeper ones.
        QTreeWidgetItem* at = t->invisibleRootItem();
        size_t start = 0;
        while (true) {
            const size_t slash = path.find('/', start);
            // Only the forward slash separates parts; a backslash belongs to the item's text. "CAM
            // Type/KPx10 Standard\GainA/a2" gives three parts, the middle one being "KPx10
            // Standard\GainA".
            const std::string part =
                path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            QTreeWidgetItem* next = nullptr;
            for (int i = 0; i < at->childCount() && !next; ++i)
                if (at->child(i)->text(0).toStdString() == part)
                    next = at->child(i);
            ASSERT_NE(next, nullptr) << path;
            at = next;
            if (slash == std::string::npos)
                break;
            start = slash + 1;
            // Each parent is opened on the way down, because an item under a collapsed parent has
            // an empty visual rectangle and could not be clicked.
            at->setExpanded(true);
        }
        // The click goes by viewport coordinates, so the item must be scrolled into view before
        // its rectangle is taken.
        t->scrollToItem(at);
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(at).center());
        ASSERT_EQ(t->currentItem(), at) << path;
    }

    // A dialog can hold several of these views, so the visible one is taken as the current one.
    // Visibility needs the ancestors shown too, so this works only while the dialog is open. The
    // result is null when another kind of page is showing.
    static McuCodeView* shownCodeView(QWidget* dialog)
    {
        for (McuCodeView* v : dialog->findChildren<McuCodeView*>())
            if (v->isVisible())
                return v;
        return nullptr;
    }

    static McuCheckView* shownCheckView(QWidget* dialog)
    {
        for (McuCheckView* v : dialog->findChildren<McuCheckView*>())
            if (v->isVisible())
                return v;
        return nullptr;
    }

    // Matches by function name alone across the groups, so the first of two equal names wins.
    // Callers use the result at once, so the name has to be in the list.
    static McuFunctionWnd* entry(McuCodeView* v, const std::string& function)
    {
        for (McuVariableWnd* s : v->GetVariables())
            for (McuFunctionWnd* f : s->GetEntries())
                if (f->GetFunction()->GetName() == function)
                    return f;
        return nullptr;
    }

    // Holds the state of eight CAMs as text, so a single comparison of two maps also catches a
    // change in a CAM that a test never touched.
    std::map<CAMg*, std::string> snapshot()
    {
        std::map<CAMg*, std::string> out;
        for (CAMg* c : {a1, a2, bare, b1, copy, plain, b2, loose})
            out[c] = stateText(c);
        return out;
    }

    // Pixels clearly bluer than red: display colour 7 of the prototypes.
    static int bluish(QWidget* w)
    {
        const QImage img = w->grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                // The comparison adds 0 or 1. A pixel of (40, 40, 160) counts because 160 is above
                // 120 twice; (40, 40, 120) does not, as the margin has to be exceeded. This keeps
                // grey text and its soft edges out.
                n += c.blue() > c.red() + 80 && c.blue() > c.green() + 80;
            }
        return n;
    }
};

} // namespace

TEST_F(McuSettingsDlgTest, CancelRestoresEveryCamAndKeepsTheDisplayFlags)
{
    // Both settings are made before the snapshot, so Cancel has to bring back this particular
    // state and not just the one the design was built with.
    setOne(a1, "Extra", "Spare", 0);
    setOne(b1, "Gain Control", "GetGain", 0);
    const auto before = snapshot();
    // The expectations inside a driver prove nothing if it is never called, so the flag is checked
    // after DoModal.
    bool ran = false;
    McuSettingsDlg::SetDriver([&](McuSettingsDlg& d) {
        ran = true;
        EXPECT_EQ(d.windowTitle(), "CAM C Code Functions");
        EXPECT_EQ(d.GroupByCombo()->currentText(), "CAM Type");
        EXPECT_EQ(d.GroupByCombo()->count(), 3);
        EXPECT_TRUE(d.OnlyProgrammableCheck()->isChecked());
        McuModuleTree* t = d.GetTree();
        // The type header, then a type's merged list, then single CAMs, each changed.
        McuCheckView* header = shownCheckView(&d);
        // Nothing has been clicked yet, so the dialog must open with a check view already showing.
        ASSERT_NE(header, nullptr);
        click(header->GetItem("KPx10 Standard\\GainB"));
        clickItem(t, "CAM Type/KPx10 Standard\\GainA");
        McuCodeView* merged = shownCodeView(&d);
        ASSERT_NE(merged, nullptr);
        click(entry(merged, "SetGain")->GetCheckBox());
        clickItem(t, "CAM Type/KPx10 Standard\\GainA/a2");
        click(entry(shownCodeView(&d), "Reset")->GetCheckBox());
        clickItem(t, "CAM Type/Extra\\GainB/copy");
        click(entry(shownCodeView(&d), "GetGain")->GetCheckBox());
        // Another grouping: the selected list writes back first.
        d.GroupByCombo()->setCurrentIndex(d.GroupByCombo()->findText("Chip Name"));
        EXPECT_EQ(t->topLevelItem(0)->text(0), "Chip Name");
        clickItem(t, "Chip Name/ChipA");
        click(shownCheckView(&d)->GetItem("Generate CAM C Code"));
        // Leaving the ChipA item makes its list write back, so the next line sees the CAMs
        // themselves changed.
        clickItem(t, "Chip Name");
        // Without this proof of a real change, the final comparison with the snapshot would also
        // pass if no click had any effect.
        EXPECT_NE(stateText(a1), before.at(a1));
        McuDisplayDlg::SetDriver([](McuDisplayDlg& dd) {
            EXPECT_EQ(dd.windowTitle(), "C Code Display Options");
            click(dd.DescriptionCheck());
            click(dd.OkButton());
        });
        // The inner driver must be installed before this click, which returns only once the
        // display options dialog has been closed.
        click(d.DisplayButton());
        // This flag changes at once, without waiting for OK, as the next line checks.
        click(d.OnlyProgrammableCheck());
        EXPECT_FALSE(display().OnlyShowProgrammable);
        click(d.CancelButton());
    });
    McuSettingsDlg dialog(host.get());
    EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
    EXPECT_TRUE(ran);
    // The edits went through several lists and two groupings, yet one Cancel has to undo them all.
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(display().ShowDescription);
    EXPECT_FALSE(display().OnlyShowProgrammable);
    // The CAMs were changed for a while, but after the restore the design must not count as
    // modified.
    EXPECT_FALSE(view->modified);
}

TEST_F(McuSettingsDlgTest, OkWritesBackAndMarksTheDesignEvenUnchanged)
{
    // The first run changes nothing: OK alone must set the modified flag.
    McuSettingsDlg::SetDriver([&](McuSettingsDlg& d) { click(d.OkButton()); });
    {
        McuSettingsDlg dialog(host.get());
        EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    }
    EXPECT_TRUE(view->modified);

    // Reset so that the second run has to set the flag by itself.
    view->modified = false;
    McuSettingsDlg::SetDriver([&](McuSettingsDlg& d) {
        d.GroupByCombo()->setCurrentIndex(d.GroupByCombo()->findText("Instance Name"));
        clickItem(d.GetTree(), "Instance Name/a1");
        click(entry(shownCodeView(&d), "Limit")->GetCheckBox());
        click(d.OkButton());
    });
    McuSettingsDlg dialog(host.get());
    dialog.DoModal();
    // The a1 list was still selected when OK was clicked, so no change of selection had written it
    // back; OK had to do that.
    EXPECT_EQ(a1->GetMcuCode().GetMethodState(false).GetState("Tools", "Limit"), 0);
    EXPECT_TRUE(view->modified);
}

TEST_F(McuSettingsDlgTest, SingleCamDialog)
{
    bool ran = false;
    McuModuleSettingsDlg::SetDriver([&](McuModuleSettingsDlg& d) {
        ran = true;
        EXPECT_EQ(d.windowTitle(), "\"a1\" C Code Functions");
        EXPECT_EQ(display().GetScheme(), 0);
        McuCodeView* v = d.GetCodeView();
        // Checked before the clicks, since they look functions up in these groups.
        ASSERT_EQ(v->GetVariables().size(), 2u);
        click(entry(v, "SetGain")->GetCheckBox());
        click(d.OkButton());
    });
    {
        McuModuleSettingsDlg dialog(*a1, host.get());
        EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    }
    EXPECT_TRUE(ran);
    EXPECT_EQ(a1->GetMcuCode().GetMethodState(false).GetState("Gain", "SetGain"), 0);
    EXPECT_TRUE(view->modified);

    // Cancel writes nothing.
    McuModuleSettingsDlg::SetDriver([&](McuModuleSettingsDlg& d) {
        click(entry(d.GetCodeView(), "Reset")->GetCheckBox());
        click(d.CancelButton());
    });
    {
        McuModuleSettingsDlg dialog(*a1, host.get());
        EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
    }
    // Reset was unchecked in the list only, so after Cancel the CAM still holds 1.
    EXPECT_EQ(a1->GetMcuCode().GetMethodState(false).GetState("Tools", "Reset"), 1);

    // On a chip that is not reconfigurable: the message, and OK writes nothing.
    const std::string b2Before = stateText(b2);
    McuModuleSettingsDlg::SetDriver([&](McuModuleSettingsDlg& d) {
        EXPECT_TRUE(d.GetCodeView()->GetVariables().empty());
        EXPECT_EQ(d.GetCodeView()->GetMessage(), "Cannot display C Code:    Chip not Reconfigurable");
        click(d.OkButton());
    });
    {
        McuModuleSettingsDlg dialog(*b2, host.get());
        EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    }
    // The list was empty when OK was clicked; writing that back would have lost the state b2 had.
    EXPECT_EQ(stateText(b2), b2Before);
    // A CAM without C code keeps the list's own message.
    McuModuleSettingsDlg::SetDriver([&](McuModuleSettingsDlg& d) {
        EXPECT_EQ(d.GetCodeView()->GetMessage(), "CAM contains no C Code");
        click(d.OkButton());
    });
    McuModuleSettingsDlg dialog(*plain, host.get());
    dialog.DoModal();
}

TEST_F(McuSettingsDlgTest, UncheckingHighlightRecoloursEveryOpenList)
{
    bool ranSingle = false;
    McuSettingsDlg::SetDriver([&](McuSettingsDlg& d) {
        clickItem(d.GetTree(), "CAM Type/KPx10 Standard\\GainA");
        // Belongs to the outer dialog, which stays open behind the two inner ones, so the pointer
        // remains valid in the nested drivers.
        McuCodeView* typeList = shownCodeView(&d);
        ASSERT_NE(typeList, nullptr);
        McuModuleSettingsDlg::SetDriver([&](McuModuleSettingsDlg& single) {
            ranSingle = true;
            McuCodeView* own = single.GetCodeView();
            QWidget* label = entry(own, "Limit")->GetCheckBox()->GetLabel();
            QWidget* typeLabel = entry(typeList, "Limit")->GetCheckBox()->GetLabel();
            // Both labels must show blue beforehand, or the zero counts further down would prove
            // nothing.
            EXPECT_GT(bluish(label), 0);
            EXPECT_GT(bluish(typeLabel), 0);
            McuDisplayDlg::SetDriver([](McuDisplayDlg& dd) {
                EXPECT_TRUE(dd.HighlightCheck()->isChecked());
                click(dd.HighlightCheck());
                click(dd.OkButton());
            });
            click(single.DisplayButton());
            EXPECT_FALSE(display().HighlightParams);
            // The labels are not touched between the dialog closing and this grab, and the second
            // one belongs to another dialog, so the change must reach lists other than the one
            // that asked for it.
            EXPECT_EQ(bluish(label), 0);
            EXPECT_EQ(bluish(typeLabel), 0);
            // Checks the tokens as well as the pixels: zero blue pixels would also fit a label
            // that draws nothing, while here each token must carry colour 6.
            for (const McuMethodToken& t : static_cast<McuMethodBox*>(label)->GetShownTokens())
                EXPECT_EQ(t.color, display().GetColor(6)) << t.text;
            click(single.OkButton());
        });
        // Opened from within the outer driver with that dialog as parent, so both lists are alive
        // when the option changes.
        McuModuleSettingsDlg single(*a1, &d);
        single.DoModal();
        click(d.OkButton());
    });
    McuSettingsDlg dialog(host.get());
    dialog.DoModal();
    EXPECT_TRUE(ranSingle);
}
