/*
 * Takes sheet labels through defaults, box measuring, saving and reading back, snapping to paths,
 * dragging, menus and typing in place. The CNameEdit singleton creates and deletes the labels,
 * while the fixture's GrafUtil converts between sheet units and pixels of a real Qt widget. The
 * end of an edit reaches that widget as a posted event carrying the label's id, and the text is
 * validated in a separate step afterwards. Since the singleton outlives a test, the fixture
 * deletes its labels in TearDown, while their GrafUtil still exists.
 */
#include "foundation/EditableText.h"
#include "foundation/GrafUtil.h"
#include "foundation/Singleton.h"
#include "foundation/core/GenericVariable.h"
#include "platform/BCMenu.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A view stand-in: a real widget (for the edit control and drag image) and a scroll area at (0, 0).
class ViewWidget : public QWidget
{
public:
    // The labels whose edits have ended, in order of arrival. The pointers are not owned.
    std::vector<EditableText*> ended;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == LabelEditEndedEvent::eventType()) {
            // The event holds an id, which is resolved on delivery, so a label deleted in the
            // meantime would be recorded as null.
            ended.push_back(static_cast<EditableText*>(
                Drawable::GetObjectById(static_cast<LabelEditEndedEvent*>(e)->labelId)));
            return true;
        }
        return QWidget::event(e);
    }
};

struct Window : GrafWindow
{
    // Points at the fixture's view and is set in SetUp before the GrafUtil is built. It is not
    // owned.
    ViewWidget* widget = nullptr;
    int invalidated = 0;
    QSize ClientSize() const override { return QSize(800, 600); }
    void InvalidateRect(const RECT&) override { ++invalidated; }
    QWidget* Widget() override { return widget; }
};

struct Scroll : GrafScrollView
{
    // A fixed zero position keeps scrolling out of the conversion between sheet and pixels.
    POINT GetScrollPosition() const override { return POINT{}; }
    void ScrollToPosition(POINT) override {}
    void SetScrollSizes(int, int) override {}
};

class LabelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        view.resize(800, 600);
        view.show();
        window.widget = &view;
        gu = std::make_unique<GrafUtil>(&window, &scroll);
    }
    // Runs before the members are destroyed, so the labels go while gu, window and view are still
    // alive.
    void TearDown() override
    {
        for (EditableText* l : made)
            Singleton<CNameEdit>::Instance()->DeleteText(l);
    }
    // Creates a label and notes it for TearDown. A test that calls CreateText itself has to delete
    // the result itself.
    EditableText* label()
    {
        EditableText* l = Singleton<CNameEdit>::Instance()->CreateText(gu.get());
        made.push_back(l);
        return l;
    }
    // The window pixel of a sheet point (20 x 15 pixels per unit at zoom 1).
    QPoint px(double x, double y)
    {
        // The tests pass whole sheet units, which fall on whole pixels, so converting back can be
        // held to a tolerance of 1e-9.
        POINT p = gu->LogicalToDevice(DPoint(x, y), true);
        return QPoint(p.x, p.y);
    }

    ViewWidget view;
    Window window;
    Scroll scroll;
    std::unique_ptr<GrafUtil> gu;
    std::vector<EditableText*> made;
};

} // namespace

TEST_F(LabelTest, Defaults)
{
    EditableText* l = label();
    EXPECT_EQ(l->GetObjectType(), 10);
    EXPECT_EQ(l->GetText(), "no name");
    EXPECT_EQ(l->GetAlignment(), 1);
    EXPECT_EQ(l->GetMaxLength(), 20);
    EXPECT_DOUBLE_EQ(l->GetScale(), 1.0);
    EXPECT_EQ(l->GetTextColor(), 255u);
    EXPECT_TRUE(l->IsTransparent());
    EXPECT_TRUE(l->IsVisible());
    EXPECT_TRUE(l->IsEditable());
    EXPECT_EQ(l->GetHelpId(), -1);
    EXPECT_STREQ(l->GetLogFont().faceName, "Times New Roman");
    EXPECT_EQ(l->GetLogFont().weight, 400);
    // The default size is 12 points, with 72 points to the inch: at 96 pixels per inch the height
    // would be 12 * 96 / 72 = 16.
    EXPECT_EQ(l->GetLogFont().height, EditableText::MulDiv(12, l->PixelsPerInchY(), 72));
    EXPECT_EQ(l->GetToolTipText(), "no name");
}

// A label set up inside a MeasureOnce scope gets, when the scope ends, the box the same steps give
// one by one; inside the scope the box is not measured.
TEST_F(LabelTest, MeasureOnceGivesTheBoxOfTheFinalState)
{
    auto setUp = [](EditableText* l) {
        l->SetAlignment(3);
        l->SetScale(2.0 / 3.0);
        l->SetText("Chip name");
        l->SetPosition(DPoint(12.5, 7.25));
    };
    EditableText* stepwise = label();
    setUp(stepwise);
    EditableText* once = label();
    // A copy, so that later changes to the label cannot alter the values it is compared with.
    const RECT before = once->GetRect();
    {
        EditableText::MeasureOnce scope(*once);
        setUp(once);
        // Alignment, scale, text and position have all changed by now, yet the edges stand still,
        // because measuring waits for the scope to end.
        EXPECT_EQ(once->GetRect().left, before.left);
        EXPECT_EQ(once->GetRect().right, before.right);
    }
    const RECT a = stepwise->GetRect(), b = once->GetRect();
    // Without this check, two boxes that were never measured would also compare as equal.
    EXPECT_GT(a.right - a.left, 0);
    EXPECT_EQ(std::vector<int>({a.left, a.top, a.right, a.bottom}),
              std::vector<int>({b.left, b.top, b.right, b.bottom}));
}

// A hidden label's box is measured when it is asked for; a scope that holds every measure gives each
// label the box of its final state when it ends, and a hidden one when its box is asked for.
TEST_F(LabelTest, HeldAndHiddenLabelsGetTheBoxOfTheirFinalState)
{
    auto setUp = [](EditableText* l) {
        l->SetAlignment(5);
        l->SetScale(0.75);
        l->SetText("net_label_7");
        l->SetPosition(DPoint(20.5, 9.75));
    };
    // Returns the edges by value, so an earlier result can be compared after the label has
    // changed.
    auto box = [](EditableText* l) {
        const RECT& r = l->GetRect();
        return std::vector<int>({int(r.left), int(r.top), int(r.right), int(r.bottom)});
    };
    EditableText* shown = label();
    setUp(shown);
    // The reference box comes from a visible label without any scope. The hidden, detached and
    // held labels below must all arrive at it.
    const std::vector<int> expected = box(shown);
    ASSERT_GT(expected[2] - expected[0], 0);

    EditableText* hidden = label();
    // Hidden before the set-up steps, so that the box is still owed when it is asked for.
    hidden->SetVisible(false);
    setUp(hidden);
    EXPECT_EQ(box(hidden), expected);
    // Taken off its drawing utilities, a label keeps the box they give it.
    EditableText* detached = label();
    detached->SetVisible(false);
    setUp(detached);
    // The steps above left the box of a hidden label unmeasured. It has to be settled while the
    // drawing utilities are still attached, as there is nothing to measure with afterwards.
    detached->SetGrafUtil(nullptr);
    EXPECT_EQ(box(detached), expected);
    detached->SetGrafUtil(gu.get());

    EditableText* heldShown = label();
    EditableText* heldHidden = label();
    const std::vector<int> before = box(heldShown);
    {
        EditableText::MeasureAllOnce scope;
        setUp(heldShown);
        setUp(heldHidden);
        // Hidden only after its set-up, so the scope ends with one visible and one hidden label
        // waiting for a measure.
        heldHidden->SetVisible(false);
        EXPECT_EQ(box(heldShown), before);
    }
    EXPECT_EQ(box(heldShown), expected);
    EXPECT_EQ(box(heldHidden), expected);
}

TEST_F(LabelTest, RecordRoundTrip)
{
    EditableText* l = label();
    l->SetText("Chip_1");
    l->SetPosition(DPoint(12.5, 30.25));
    // This is a copy: the changes reach the label only through SetLogFont.
    LogFont f = l->GetLogFont();
    std::strcpy(f.faceName, "Arial");
    f.italic = 1;
    f.weight = 700;
    l->SetLogFont(f);
    l->SetAlignment(5);
    l->SetScale(0.875);
    l->SetVisible(false);

    GenericVariableCollection vars;
    vemo::writeLabelRecord(*l, "ChipName", vars);
    const char* names[] = {"ChipName",       "ChipName_x",      "ChipName_y",
                           "ChipName_font",  "ChipName_italic", "ChipName_weight",
                           "ChipName_align", "ChipName_scale",  "ChipName_visible"};
    ASSERT_EQ(vars.GetCount(), 9);
    // GetAt counts from 1, so name 0 is compared with item 1. The order of the variables is part
    // of what is checked.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(vars.GetAt(i + 1)->GetName(), names[i]) << i;

    // Through the saved-variable text and back.
    std::vector<std::string> lines;
    vars.WriteToStringArray(lines, "CHIP");
    GenericVariableCollection back;
    ASSERT_GE(lines.size(), 2u);
    ASSERT_EQ(lines[1].rfind("SAVED_VARIABLES:", 0), 0u);
    back.ReadFromStringArray(lines, 2); // the lines after the block's header
    EXPECT_TRUE(back.IsChecksumValid());
    EditableText* r = label();
    vemo::readLabelRecord(*r, "ChipName", back);
    EXPECT_EQ(r->GetText(), "Chip_1");
    EXPECT_DOUBLE_EQ(r->GetPosition().x, 12.5);
    EXPECT_DOUBLE_EQ(r->GetPosition().y, 30.25);
    EXPECT_STREQ(r->GetLogFont().faceName, "Arial");
    EXPECT_EQ(r->GetLogFont().italic, 1);
    EXPECT_EQ(r->GetLogFont().weight, 700);
    EXPECT_EQ(r->GetAlignment(), 5);
    EXPECT_DOUBLE_EQ(r->GetScale(), 0.875);
    EXPECT_FALSE(r->IsVisible());
    // The height is not among the nine variables, so it must come out equal without having been
    // stored.
    EXPECT_EQ(r->GetLogFont().height, l->GetLogFont().height);

    // A record without a label's variables changes nothing; an over-long face name is cut.
    EditableText* d = label();
    vemo::readLabelRecord(*d, "MeshName", back);
    EXPECT_EQ(d->GetText(), "no name");
    GenericVariableCollection longFace;
    longFace.SetString("MeshName_font", std::string(40, 'F'));
    vemo::readLabelRecord(*d, "MeshName", longFace);
    // Of the 40 characters 31 remain, followed by the terminating zero.
    EXPECT_EQ(std::strlen(d->GetLogFont().faceName), 31u);
}

TEST_F(LabelTest, NearestPathPoint)
{
    EditableText* l = label();
    // Starts at a value no path here uses, so the 4 below must have been written by the call.
    int anchor = -1;
    // No paths: the pointer itself, anchor 4.
    QPoint p = px(33, 44);
    DPoint at = l->NearestPathPoint(p.x(), p.y(), anchor);
    EXPECT_EQ(anchor, 4);
    EXPECT_NEAR(at.x, 33, 1e-9);
    EXPECT_NEAR(at.y, 44, 1e-9);

    struct Case
    {
        const char* name;
        DPoint pointer;
        DPoint expected;
        int anchor;
    };
    // The first argument is the anchor reported when this path wins. The last one, 2, makes it a
    // segment between the two points, while the paths below with a single point are just that
    // point.
    l->AddTextPath(new TextPath(7, DPoint(10, 10), DPoint(20, 10), 2));
    l->AddTextPath(new TextPath(1, DPoint(50, 50)));
    l->AddTextPath(new TextPath(2, DPoint(50, 60)));
    // A projection that falls outside the segment is held at the nearer end: the pointer at x = 5
    // gives the start at 10, and x = 30 gives the end at 20. In the last case (50, 55) lies 5
    // units from both point paths, so the one added first keeps the win.
    const std::vector<Case> cases = {
        {"beside the segment", DPoint(15, 12), DPoint(15, 10), 7},
        {"before its start", DPoint(5, 9), DPoint(10, 10), 7},
        {"past its end", DPoint(30, 11), DPoint(20, 10), 7},
        {"near a point path", DPoint(49, 51), DPoint(50, 50), 1},
        {"equal distance: the earlier wins", DPoint(50, 55), DPoint(50, 50), 1},
    };
    for (const Case& c : cases) {
        QPoint w = px(c.pointer.x, c.pointer.y);
        at = l->NearestPathPoint(w.x(), w.y(), anchor);
        EXPECT_EQ(anchor, c.anchor) << c.name;
        EXPECT_NEAR(at.x, c.expected.x, 1e-9) << c.name;
        EXPECT_NEAR(at.y, c.expected.y, 1e-9) << c.name;
    }

    // Free placement ignores the paths.
    l->SetFreePlacement(true);
    p = px(15, 12);
    at = l->NearestPathPoint(p.x(), p.y(), anchor);
    EXPECT_EQ(anchor, 4);
    EXPECT_NEAR(at.y, 12, 1e-9);
    l->SetFreePlacement(false);

    // A path without geometry serves as a fallback at the pointer with its own anchor.
    l->ClearTextPaths();
    // The count of 0 means that the two points are not used, so the result is the pointer at (70,
    // 20) and not a place on the line to (5, 5).
    l->AddTextPath(new TextPath(8, DPoint(0, 0), DPoint(5, 5), 0));
    p = px(70, 20);
    at = l->NearestPathPoint(p.x(), p.y(), anchor);
    EXPECT_EQ(anchor, 8);
    EXPECT_NEAR(at.x, 70, 1e-9);

    TextPath* kept = new TextPath(3, DPoint(1, 1));
    l->AddTextPath(kept);
    // Removing a path hands it back undestroyed, so the test deletes it. A second removal no
    // longer finds it and gives null.
    EXPECT_EQ(l->RemoveTextPath(kept), kept);
    EXPECT_EQ(l->RemoveTextPath(kept), nullptr);
    delete kept;
}

TEST(TextPathTest, SegmentsAndPoints)
{
    DPoint c;
    // A diagonal segment: the projection lies on it.
    TextPath diag(4, DPoint(0, 0), DPoint(10, 10), 2);
    // The foot of (10, 0) on the diagonal is (5, 5), so the distance is the root of 25 + 25.
    EXPECT_NEAR(diag.DistanceTo(DPoint(10, 0), c), std::sqrt(50.0), 1e-9);
    EXPECT_NEAR(c.x, 5, 1e-9);
    EXPECT_NEAR(c.y, 5, 1e-9);
    // Falling slope: the steps take the signs of B - A.
    TextPath fall(4, DPoint(10, 0), DPoint(0, 10), 2);
    // From A to B, x falls while y rises. If the sign of the x step were lost, the foot would land
    // at (15, 5) and not at (5, 5).
    fall.DistanceTo(DPoint(0, 0), c);
    EXPECT_NEAR(c.x, 5, 1e-9);
    EXPECT_NEAR(c.y, 5, 1e-9);
    // Two equal points count as a point path.
    TextPath same(4, DPoint(3, 4), DPoint(3, 4), 2);
    // A segment without length has no direction to project on, so the plain distance to the point
    // counts: 3 and 4 give 5.
    EXPECT_NEAR(same.DistanceTo(DPoint(0, 0), c), 5, 1e-9);
    TextPath rect(5, DRect(1.0, 2.0, 3.0, 4.0), 2);
    EXPECT_DOUBLE_EQ(rect.first.y, 2.0);
    EXPECT_DOUBLE_EQ(rect.second.x, 3.0);
}

TEST_F(LabelTest, DragStartsAfterMoreThanFivePixels)
{
    EditableText* l = label();
    l->SetPosition(DPoint(20, 20));
    l->AddTextPath(new TextPath(7, DPoint(10, 10), DPoint(30, 10), 2));
    QPoint start = px(20, 20);
    l->BeginDrag(start.x(), start.y());
    // The limit is strict: exactly 5 pixels, sideways here and upwards next, is still a click, and
    // the sixth pixel starts the drag.
    l->OnDrag(start.x() + 5, start.y());
    EXPECT_FALSE(l->IsDragging());
    l->OnDrag(start.x(), start.y() - 5);
    EXPECT_FALSE(l->IsDragging());
    l->OnDrag(start.x() + 6, start.y());
    EXPECT_TRUE(l->IsDragging());
    // The anchor of the nearest path is already known during the drag, before the label is
    // dropped.
    EXPECT_EQ(l->GetDragAnchor(), 7);

    QPoint drop = px(25, 13);
    l->OnDrag(drop.x(), drop.y());
    // The drag image follows the snapped place, not the pointer: (25, 13) is drawn at (25, 10), on
    // the path.
    EXPECT_EQ(l->GetDragImagePosition(), px(25, 10));
    // The click ends the drag and puts the label on the snapped point. The label also takes the
    // path's anchor, 7, as its alignment.
    EXPECT_NE(l->OnClick(drop.x(), drop.y()), 0);
    EXPECT_FALSE(l->IsDragging());
    EXPECT_NEAR(l->GetPosition().x, 25, 1e-9);
    EXPECT_NEAR(l->GetPosition().y, 10, 1e-9);
    EXPECT_EQ(l->GetAlignment(), 7);

    // Not editable: no drag at all.
    l->SetEditable(false);
    l->BeginDrag(start.x(), start.y());
    l->OnDrag(start.x() + 50, start.y());
    EXPECT_FALSE(l->IsDragging());
}

TEST_F(LabelTest, FontDialogSetsScale)
{
    EditableText* l = label();
    // Replaces the font dialog with a function that answers at once. The chooser is shared by all
    // labels, so the previous one is put back below.
    auto prev = EditableText::SetFontChooser([](LogFont& f, COLORREF&, double& points) {
        std::strcpy(f.faceName, "Courier New");
        points = 10.5;
        return true;
    });
    EXPECT_TRUE(l->OnContextMenuCommand(EditableText::kCmdFont));
    // The scale is the chosen size over the default of 12 points: 10.5 / 12 = 0.875. The font
    // height uses only the whole points, 10, so the half point survives in the scale alone.
    EXPECT_DOUBLE_EQ(l->GetScale(), 0.875);
    EXPECT_EQ(l->GetLogFont().height, EditableText::MulDiv(10, l->PixelsPerInchY(), 72));
    EXPECT_STREQ(l->GetLogFont().faceName, "Courier New");
    EditableText::SetFontChooser(prev);
    EXPECT_FALSE(l->OnContextMenuCommand(12345));
}

TEST_F(LabelTest, ContextMenu)
{
    EditableText* l = label();
    BCMenu menu;
    EXPECT_EQ(l->BuildContextMenu(&menu), 0);
    BCMenu* sub = menu.GetSubMenuAt(0);
    ASSERT_NE(sub, nullptr);
    std::string t;
    menu.GetItemText(0, t, false);
    EXPECT_EQ(t, "Editable Text Context Menu");
    EXPECT_TRUE(sub->IsItemEnabled(EditableText::kCmdEditText));
    EXPECT_FALSE(sub->IsItemChecked(EditableText::kCmdHideText));
    EXPECT_FALSE(sub->FindAction(EditableText::kCmdFont)->icon().isNull());

    EXPECT_TRUE(l->OnContextMenuCommand(EditableText::kCmdHideText));
    EXPECT_FALSE(l->IsVisible());
    BCMenu hidden;
    // The states are set while a menu is built, so a change to the label needs a new menu to show
    // up.
    l->BuildContextMenu(&hidden);
    sub = hidden.GetSubMenuAt(0);
    EXPECT_TRUE(sub->IsItemChecked(EditableText::kCmdHideText));
    EXPECT_FALSE(sub->IsItemEnabled(EditableText::kCmdEditText));
    EXPECT_FALSE(sub->IsItemEnabled(EditableText::kCmdFont));

    // Visible again, so that the disabled edit command below can only come from the lock.
    l->SetVisible(true);
    l->SetTextEditLocked(true);
    l->SetMenuItemsRemoved(true, false, true);
    BCMenu locked;
    l->BuildContextMenu(&locked);
    sub = locked.GetSubMenuAt(0);
    // Two of the three flags are true, and one item is left.
    EXPECT_EQ(sub->GetMenuItemCount(), 1);
    EXPECT_FALSE(sub->IsItemEnabled(EditableText::kCmdEditText));
}

TEST_F(LabelTest, InPlaceEdit)
{
    EditableText* l = label();
    l->SetPosition(DPoint(20, 20));
    l->SetText("U1");
    // The validator also checks the number stored with the label, so an accepted text proves that
    // SetValidatorData's 9 was passed on.
    l->SetValidator([](const std::string& text, int data) { return text != "bad" && data == 9; });
    l->SetValidatorData(9);
    CNameEdit* editor = Singleton<CNameEdit>::Instance();

    struct Case
    {
        const char* name;
        std::string typed;
        int key;
        std::string afterEdit; // text when the edit ends
        bool valid;
        std::string afterValidate;
    };
    // The cases share one label and depend on their order: the first turns U1 into U2, which the
    // others must keep or return to.
    const std::vector<Case> cases = {
        {"accepted", "U2", Qt::Key_Return, "U2", true, "U2"},
        {"escape keeps the text", "zz", Qt::Key_Escape, "U2", true, "U2"},
        {"empty keeps the text", "", Qt::Key_Return, "U2", true, "U2"},
        {"refused by the validator", "bad", Qt::Key_Return, "bad", false, "U2"},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that the count below belongs to this edit alone.
        view.ended.clear();
        ASSERT_EQ(editor->BeginEdit(l), 1) << c.name;
        QLineEdit* edit = editor->EditWindow();
        ASSERT_NE(edit, nullptr) << c.name;
        // The label is hidden while the edit field stands in its place, and shows again once a key
        // ends the edit.
        EXPECT_FALSE(l->IsVisible()) << c.name;
        EXPECT_EQ(edit->maxLength(), 20) << c.name;
        EXPECT_EQ(edit->selectedText(), QString::fromStdString(l->GetText())) << c.name;
        edit->setText(QString::fromStdString(c.typed));
        QTest::keyClick(edit, Qt::Key(c.key));
        EXPECT_TRUE(l->IsVisible()) << c.name;
        EXPECT_EQ(l->GetText(), c.afterEdit) << c.name;
        // The end of the edit is posted, not sent, so it reaches the view only when the queue is
        // delivered here.
        QCoreApplication::sendPostedEvents(&view);
        ASSERT_EQ(view.ended.size(), 1u) << c.name;
        EXPECT_EQ(view.ended[0], l) << c.name;
        editor->DestroyEditWindow();
        // A refused text stays on the label until this call, which puts the earlier one back:
        // "bad" becomes U2 again.
        EXPECT_EQ(l->ValidateEdit(), c.valid) << c.name;
        EXPECT_EQ(l->GetText(), c.afterValidate) << c.name;
    }

    // A label whose view has no window cannot be edited: it stays visible and unchanged.
    EditableText* orphan = label();
    orphan->SetGrafUtil(nullptr);
    EXPECT_EQ(editor->BeginEdit(orphan), 0);
    EXPECT_TRUE(orphan->IsVisible());
}

TEST_F(LabelTest, OwnedAndFoundByCNameEdit)
{
    CNameEdit* editor = Singleton<CNameEdit>::Instance();
    // The singleton may already hold labels, so the counts are compared with this start and not
    // with zero.
    const int before = editor->GetCount();
    EditableText* a = editor->CreateText(gu.get());
    EditableText* b = editor->CreateText(gu.get());
    a->SetPosition(DPoint(20, 20));
    b->SetPosition(DPoint(20, 20));
    RECT r = a->GetRect();
    // The box must have a width, or its centre would not be a fair place to look for the label.
    ASSERT_LT(r.left, r.right);
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // Both labels cover this point, and the one created first is found. Once it is hidden, the
    // search passes on to the other.
    EXPECT_EQ(editor->FindTextAt(cx, cy), a);
    a->SetVisible(false);
    EXPECT_EQ(editor->FindTextAt(cx, cy), b);
    EXPECT_EQ(editor->FindTextAt(-100, -100), nullptr);
    // The result is the number of labels left: two were added, so one more than at the start
    // remains after the first deletion. TearDown does not know these two, so they are deleted
    // here.
    EXPECT_EQ(editor->DeleteText(a), before + 1);
    EXPECT_EQ(editor->DeleteText(b), before);
}
