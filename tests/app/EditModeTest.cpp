// The edit and delete modes driven by synthetic mouse and key events on the design view: the selection
// rules, dragging and dropping with validation, auto-scroll on a manual clock, the delete cascade, the
// new-CAM command and the placement of a new chip.
#include "TestFolders.h"
#include "ViewFixture.h"
#include "app/ClipboardManager.h"
#include "app/CommandIds.h"
#include "app/CommandManager.h"
#include "app/DeleteState.h"
#include "app/EditState.h"
#include "app/MainFrame.h"
#include "app/NewCAMCmd.h"
#include "app/ObjectPlacement.h"
#include "app/SelectionManager.h"
#include "app/VEMOApp.h"
#include "app/VEMOView.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "cam/Contact.h"
#include "chip/ChipManager.h"
#include "chip/ComponentManager.h"
#include "chip/chip.h"
#include "foundation/EditableText.h"
#include "foundation/GrafUtil.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/MessageHook.h"
#include "platform/BCMenu.h"
#include "platform/Folders.h"
#include "platform/ProfileFile.h"
#include "platform/Registry.h"
#include "platform/WindowTimers.h"
#include "simulation/oProbe.h"
#include "wiring/CompoundWire.h"
#include "wiring/WireMeshManager.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace {

using vemo::test::designSample;

// A positive d grows the rectangle on all four sides: {10, 10, 20, 20} by 4 gives {6, 6, 24, 24}.
// Tests use it to begin a rubber band just outside a CAM.
RECT inflate(RECT r, int d)
{
    return RECT{r.left - d, r.top - d, r.right + d, r.bottom + d};
}

// Tests send mouse events in viewport pixels to the real view and then look at the selection, the
// model and the document mark. Message boxes and menus never wait for a user: hooks record their
// texts and answer them from answer and menuChoice, which a test sets beforehand.
class EditModeFixture : public viewtest::ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        VMMsgBox::SetAutoAnswer([this](VMMsgBox& box) {
            boxTexts.push_back(box.RichEdit() ? box.RichEdit()->toPlainText().toStdString() : "");
            // The button is found by its text: "No" when answer is IDNO, "Yes" for any other
            // value. A box with neither button gets no press from here, but its text is still
            // recorded.
            for (int i = 0; i < 4; ++i)
                if (box.Button(i) && box.Button(i)->text() == (answer == IDNO ? "No" : "Yes"))
                    box.PressButton(VMMsgBox::kButtonIds[i]);
        });
        // The returned menuChoice counts as the chosen command. Item texts are joined with a bar
        // after each, so an item without text shows as two bars in a row, as in "Move
        // Here||Cancel|".
        previousTrack = BCMenu::SetTrackHook([this](BCMenu& menu) {
            std::string items;
            for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
                std::string t;
                menu.GetItemText(i, t, false);
                items += t + "|";
            }
            menuTexts.push_back(items);
            return menuChoice;
        });
    }

    void TearDown() override
    {
        // The clock setting is static and would carry over into later tests, so it is reset here
        // whether or not this test changed it.
        WindowTimers::UseManualClock(false);
        BCMenu::SetTrackHook(previousTrack);
        ViewFixture::TearDown();
    }

    // An empty name keeps the design that the base start provides. The ASSERT leaves only this
    // helper, so a test whose design failed to open goes on and fails at its own checks.
    void start(const std::string& design)
    {
        ViewFixture::start();
        if (!design.empty()) {
            ASSERT_TRUE(frame->OpenDocumentFile(frame->GetDocument(), designSample(design)));
        }
        view->GetPreferences().camPage.showDialogOnCreate = 0;
        view->GetPreferences().displayPage.enableSound = 0;
        repaint();
    }

    // The paint happens at once, and then the event loop runs what was posted. That includes
    // posted commands, so a test that checks for a command still waiting must do so before calling
    // this.
    void repaint()
    {
        view->viewport()->repaint();
        QApplication::processEvents();
    }

    // sendEvent returns after the view has handled the event, so effects can be checked on the
    // next line. What the handler posts, such as a menu command, waits for processEvents.
    void mouse(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods)
    {
        QWidget* w = view->viewport();
        QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, mods);
        QApplication::sendEvent(w, &e);
    }
    void press(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton)
    {
        // As Qt reports it, the button just pressed is already among the held ones, while
        // release() passes none as still held.
        mouse(QEvent::MouseButtonPress, p, b, b, mods);
    }
    // Held is the left button unless told otherwise; hovering and objects that hang on the mouse
    // need Qt::NoButton.
    void moveTo(QPoint p, Qt::MouseButtons held = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        mouse(QEvent::MouseMove, p, Qt::NoButton, held, mods);
    }
    void release(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton)
    {
        mouse(QEvent::MouseButtonRelease, p, b, Qt::NoButton, mods);
    }
    void click(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        press(p, mods);
        release(p, mods);
    }
    // A drag in steps, so the threshold is passed on the way.
    void dragTo(QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        press(from, mods);
        // Multiplying before dividing makes the last step land exactly on the end point. From
        // (100, 100) to (140, 180) the moves go to (110, 120), (120, 140), (130, 160) and (140,
        // 180).
        for (int i = 1; i <= 4; ++i)
            moveTo(from + (to - from) * i / 4, Qt::LeftButton, mods);
        release(to, mods);
    }

    // A new design with n chips of the type the library CAMs are made for.
    void startWithChips(int n)
    {
        start("");
        // The base design may bring a chip of its own, so all are removed first and chips() then
        // holds just the n inserted here.
        Singleton<ChipManager>::Instance()->DeleteAllChips();
        for (int i = 0; i < n; ++i)
            view->InsertChip(0, false);
        repaint();
    }
    std::string libraryCam() { return std::string(VEMO_FIXTURES_DIR) + "/Libraries/Basic/Gain.cam"; }
    // A library CAM put into the chip at its first free place.
    CAMg* addCam(chip* c)
    {
        // Places the CAM by code, not with the mouse: the command creates it, CamPlacement finds a
        // free place in the chip, and the owner is set before PlaceMeInChip. The tests of mouse
        // placement pass the two flags the other way round.
        auto* command = new NewCAMCmd;
        command->SetCamSource(libraryCam(), false, true);
        EXPECT_TRUE(command->Run());
        CAMg* added = command->GetCam();
        CamPlacement placement(added, c);
        DPoint at = placement.FindFreePosition();
        placement.PlaceAt(at.x, at.y, false);
        added->SetOwner(c);
        EXPECT_TRUE(added->PlaceMeInChip(c));
        repaint();
        return added;
    }

    GrafUtil* gu() { return view->GetGrafUtil(); }
    // Pixels of the window as it is scrolled now. After a scroll down by 120 the same CAM's
    // rectangle lies 120 higher, so a rectangle taken before a scroll cannot be compared directly
    // with one taken after it.
    RECT rectOf(CAMg* cam) { return normalized(gu()->LogicalToDeviceRect(cam->GetExtentRect(), true)); }
    QPoint centre(const RECT& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
    QPoint centreOf(CAMg* cam) { return centre(rectOf(cam)); }
    ViewState* mode() { return view->GetViewState(); }
    SelectionManager& selection() { return *Singleton<SelectionManager>::Instance(); }

    // Gives null when no CAM has the name. Tests use this to check a deletion, since a pointer
    // taken earlier must not be followed once its CAM is gone.
    CAMg* cam(const std::string& name)
    {
        CAMManager& m = *Singleton<CAMManager>::Instance();
        for (auto it = m.Begin(); it != m.End(); ++it)
            if ((*it)->GetInstanceName() == name)
                return *it;
        return nullptr;
    }
    // The manager holds the chips' I/O cells as well as the ordinary CAMs, so the type decides
    // what is counted.
    int camCount(int type = DRAWABLE_CAMG)
    {
        int n = 0;
        CAMManager& m = *Singleton<CAMManager>::Instance();
        for (auto it = m.Begin(); it != m.End(); ++it)
            n += (*it)->GetObjectType() == type;
        return n;
    }

    // A point of the chip's inside that hits nothing but the chip.
    QPoint emptyInside(chip* c)
    {
        // The search begins 12 pixels inside the frame and goes in steps of 3. A point counts only
        // if the hit test gives the chip itself, not a CAM, wire or label on it, and the border
        // test fails.
        RECT r = normalized(c->GetDeviceRect());
        for (int y = r.top + 12; y < r.bottom - 12; y += 3)
            for (int x = r.left + 12; x < r.right - 12; x += 3)
                if (mode()->HitTest(x, y, false) == c && !c->HitTestBorder(x, y))
                    return QPoint(x, y);
        ADD_FAILURE() << "no empty point inside the chip";
        return QPoint();
    }
    // A point on the chip's border band.
    QPoint onBorder(chip* c)
    {
        // Searches the left edge from half height downwards, from 2 pixels outside to 11 inside.
        // The hit test must also give the chip, so a cell or label over the border is passed by.
        RECT r = normalized(c->GetDeviceRect());
        for (int y = (r.top + r.bottom) / 2; y < r.bottom; y += 2)
            for (int x = r.left - 2; x < r.left + 12; ++x)
                if (c->HitTestBorder(x, y) && mode()->HitTest(x, y, false) == c)
                    return QPoint(x, y);
        ADD_FAILURE() << "no border point";
        return QPoint();
    }
    // A point of the sheet far from every object.
    QPoint emptySheet()
    {
        // Searches from the bottom right corner, at least 20 pixels from the window's edges. The
        // result holds only for the current scroll position and layout, so tests ask again after a
        // change.
        QSize s = view->ClientSize();
        for (int y = s.height() - 20; y > 20; y -= 7)
            for (int x = s.width() - 20; x > 20; x -= 7)
                if (!mode()->HitTest(x, y, false) && !mode()->ChipAt(x, y, false))
                    return QPoint(x, y);
        ADD_FAILURE() << "no empty sheet point";
        return QPoint();
    }

    // Only CAMs and chips are listed; cells, wires and labels are left out, which keeps the
    // expected sets short. As a set it shows neither order nor duplicates, and several selected
    // chips give a single "chip".
    std::set<std::string> selectedNames()
    {
        std::set<std::string> out;
        for (Drawable* d : selection().GetSelection()) {
            if (d->GetObjectType() == DRAWABLE_CAMG)
                out.insert(static_cast<CAMg*>(d)->GetInstanceName());
            else if (d->GetObjectType() == DRAWABLE_CHIP)
                out.insert("chip");
        }
        return out;
    }

    std::vector<std::string> menuTexts;
    int answer = IDYES;
    // The command the menu hook reports as chosen; 0 is a menu closed without a choice.
    int menuChoice = 0;
    BCMenu::TrackHook previousTrack;
};

// ---- selection by click, Shift, Ctrl and rubber band

TEST_F(EditModeFixture, ClickShiftCtrlAndRubberBandSelection)
{
    start("OneChip.vmo");
    ASSERT_EQ(chips().size(), 1u);
    chip* c = chips()[0];
    CAMg* g1 = cam("Gain_1");
    CAMg* g2 = cam("Gain_2");
    CAMg* g3 = cam("Gain_3");
    ASSERT_TRUE(g1 && g2 && g3);
    // These points are taken once for all cases. The cases only select and move nothing, so the
    // points stay valid.
    const QPoint p1 = centreOf(g1), p2 = centreOf(g2), p3 = centreOf(g3);
    // A band around Gain_2 and Gain_3 only, from an empty place of the chip.
    RECT both = inflate(RECT{std::min(rectOf(g2).left, rectOf(g3).left), rectOf(g2).top,
                             std::max(rectOf(g2).right, rectOf(g3).right), rectOf(g3).bottom},
                        4);
    const QPoint bandFrom(both.left, both.top), bandTo(both.right, both.bottom);
    ASSERT_EQ(mode()->HitTest(bandFrom.x(), bandFrom.y(), false), c) << "the band starts inside the chip";
    const QPoint sheet = emptySheet(), inside = emptyInside(c), border = onBorder(c);
    auto band = [&](Qt::KeyboardModifiers mods) { dragTo(bandFrom, bandTo, mods); };

    struct Case
    {
        const char* name;
        std::function<void()> steps;
        std::set<std::string> expected;
    };
    // Each case lists its whole result. In "Ctrl band toggles", for example, Gain_2 is selected
    // first and the band covers Gain_2 and Gain_3, so Gain_2 goes off, Gain_3 comes on, and
    // {"Gain_3"} is left.
    const std::vector<Case> cases = {
        {"a click selects the CAM", [&] { click(p1); }, {"Gain_1"}},
        {"a click on another replaces it", [&] { click(p1), click(p2); }, {"Gain_2"}},
        {"Ctrl adds", [&] { click(p1), click(p2, Qt::ControlModifier); }, {"Gain_1", "Gain_2"}},
        {"Ctrl toggles off",
         [&] { click(p1), click(p2, Qt::ControlModifier), click(p1, Qt::ControlModifier); },
         {"Gain_2"}},
        {"a click on one of several keeps them",
         [&] { click(p1), click(p2, Qt::ControlModifier), click(p2); },
         {"Gain_1", "Gain_2"}},
        {"Shift spans the box", [&] { click(p2), click(p3, Qt::ShiftModifier); }, {"Gain_2", "Gain_3"}},
        {"empty sheet clears", [&] { click(p1), click(sheet); }, {}},
        {"inside an unselected chip clears", [&] { click(p1), click(inside); }, {}},
        {"the band takes what lies inside", [&] { click(p1), band(Qt::NoModifier); }, {"Gain_2", "Gain_3"}},
        {"Ctrl band toggles", [&] { click(p2), band(Qt::ControlModifier); }, {"Gain_3"}},
        {"Shift band adds", [&] { click(p1), band(Qt::ShiftModifier); }, {"Gain_1", "Gain_2", "Gain_3"}},
        {"the chip border takes the chip with its CAMs",
         [&] { click(border); },
         {"chip", "Gain_1", "Gain_2", "Gain_3"}},
    };
    for (const Case& k : cases) {
        // Each case starts from nothing selected, so its result does not depend on the case
        // before. EXPECT lets the remaining cases run after one has failed.
        selection().ClearSelection();
        k.steps();
        EXPECT_EQ(selectedNames(), k.expected) << k.name;
    }

    // The counters follow the array: a chip with its six cells, three CAMs and its wires.
    click(sheet);
    click(border);
    EXPECT_EQ(selection().GetTypeCount(DRAWABLE_CHIP), 1);
    EXPECT_EQ(selection().GetTypeCount(DRAWABLE_IOCELLS), 6);
    EXPECT_EQ(selection().GetTypeCount(DRAWABLE_CAMG), 3);
    EXPECT_EQ(selection().GetSelectedItem(0), c) << "the chip is first";
    // No fixed number of wires is expected, so they are checked through the sum: a type counter
    // that missed an addition or removal would no longer add up to the selection's size.
    int total = 0;
    for (int t = 0; t < SelectionManager::kTypeCount; ++t)
        total += selection().GetTypeCount(t);
    EXPECT_EQ(total, selection().GetCount());
}

TEST_F(EditModeFixture, CtrlBandMovedBackRestoresTheSelection)
{
    start("OneChip.vmo");
    CAMg* g1 = cam("Gain_1");
    CAMg* g2 = cam("Gain_2");
    click(centreOf(g1));
    click(centreOf(g2), Qt::ControlModifier);
    // Four pixels of margin put the corner on the chip just outside Gain_2, so the press starts a
    // band there and does not grab the CAM.
    RECT r = inflate(rectOf(g2), 4);
    const QPoint from(r.left, r.top);
    press(from, Qt::ControlModifier);
    moveTo(QPoint(r.right, r.bottom), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(selectedNames(), (std::set<std::string>{"Gain_1"})) << "inside the band Gain_2 toggled off";
    // The band is now only 8 by 8 pixels and no longer holds Gain_2. Its return shows that the
    // band is applied to the selection as it was at the press, not piled up from one move to the
    // next.
    moveTo(from + QPoint(8, 8), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(selectedNames(), (std::set<std::string>{"Gain_1", "Gain_2"})) << "out of the band it is back";
    release(from + QPoint(8, 8), Qt::ControlModifier);
}

// ---- dragging, validation and drop

TEST_F(EditModeFixture, PressAndReleaseWithinTheThresholdMovesNothing)
{
    start("OneChip.vmo");
    CAMg* g1 = cam("Gain_1");
    const RECT before = rectOf(g1);
    const QPoint p = centreOf(g1);
    press(p);
    // Five pixels on both axes is about 7.07 in a straight line, yet it starts no drag, while (6,
    // 0) below does. So the threshold is judged on each axis by itself and not by distance.
    moveTo(p + QPoint(5, 5));
    release(p + QPoint(5, 5));
    EXPECT_EQ(rectOf(g1).left, before.left);
    EXPECT_EQ(rectOf(g1).top, before.top);
    EXPECT_FALSE(frame->GetDocument().IsModified());
    // Six pixels in one direction start the drag.
    press(p);
    moveTo(p + QPoint(6, 0));
    EXPECT_TRUE(selection().IsDragging());
    release(p + QPoint(6, 0));
    // The whole way from the press counts, including the pixels used up by the threshold: 6 moved,
    // 6 shifted.
    EXPECT_EQ(rectOf(g1).left, before.left + 6);
    EXPECT_TRUE(frame->GetDocument().IsModified());
}

TEST_F(EditModeFixture, DraggingACamIntoAFullChipIsRefusedWithTheResourceMessage)
{
    startWithChips(2);
    chip* front = chips()[0];
    chip* back = chips()[1];
    CAMg* g = addCam(front);
    ASSERT_EQ(g->GetOwner(), front);
    // The other chip's stock is used up by claims of the CAM's kind.
    std::unique_ptr<ShoppingListArray> lists(g->GetShoppingLists());
    ASSERT_FALSE(lists->empty());
    ComponentManager cm;
    // Claims the same list until the chip refuses with 0. The limit of 200 ends the loop if it
    // never does, and the check for at least one claim shows that the chip had room before.
    int claims = 0;
    while (claims < 200 && cm.ClaimShoppingList(back, (*lists)[0], 1) != 0)
        ++claims;
    ASSERT_GT(claims, 0);
    // Preparing the chips and the CAM may have set the mark, so it is cleared to let the later
    // check speak for the refused drop alone.
    frame->GetDocument().SetModifiedFlag(false);
    const DPoint origin = g->GetOrigin();
    const QPoint from = centreOf(g);
    const QPoint to = centre(normalized(back->GetDeviceRect()));
    // Done step by step and not with dragTo, because the refusal and its message must be read
    // while the CAM is still held.
    press(from);
    for (int i = 1; i <= 4; ++i)
        moveTo(from + (to - from) * i / 4);
    EXPECT_TRUE(selection().IsDropInvalid());
    EXPECT_EQ(selection().GetResourceMessage(),
              "Not enough resources available  - " + back->GetChipName() + ".");
    EXPECT_EQ(frame->IndicatorTexts()[0], selection().GetResourceMessage());
    release(to);
    EXPECT_EQ(g->GetOrigin().x, origin.x) << "nothing moved";
    EXPECT_EQ(g->GetOrigin().y, origin.y);
    EXPECT_EQ(g->GetOwner(), front);
    EXPECT_FALSE(frame->GetDocument().IsModified());

    // Across the frame of its own chip the chip-border message shows, and the drop only refuses.
    const RECT own = normalized(front->GetDeviceRect());
    const QPoint edge((own.left + own.right) / 2, own.bottom);
    press(from);
    // The first move of 10 pixels passes the drag threshold; the next takes the CAM in one jump to
    // the middle of its chip's lower frame.
    moveTo(from + QPoint(10, 0));
    moveTo(edge);
    EXPECT_TRUE(selection().IsDropInvalid());
    EXPECT_NE(frame->IndicatorTexts()[0].find("on chip border."), std::string::npos)
        << frame->IndicatorTexts()[0];
    release(edge);
    EXPECT_EQ(g->GetOrigin().x, origin.x);
}

TEST_F(EditModeFixture, DraggingACamIntoAChipOfAnotherTypeIsRefused)
{
    start("TwoChips.vmo");
    CAMg* g1 = cam("Gain_1");
    chip* back = chips()[1];
    const DPoint origin = g1->GetOrigin();
    const QPoint from = centreOf(g1), to = centre(normalized(back->GetDeviceRect()));
    dragTo(from, to);
    // dragTo has already released the button, so this also checks that the reason for the refusal
    // stays readable in the status bar after the drop.
    EXPECT_NE(frame->IndicatorTexts()[0].find("This CAM is not compatible with chip 'KP411R06'."),
              std::string::npos);
    EXPECT_EQ(g1->GetOrigin().x, origin.x);
    EXPECT_EQ(g1->GetOwner(), chips()[0]);
}

TEST_F(EditModeFixture, MovingAChipTakesItsCamsAndWires)
{
    start("TwoChips.vmo");
    chip* front = chips()[0];
    CAMg* g1 = cam("Gain_1");
    const RECT chipBefore = normalized(front->GetDeviceRect());
    const RECT camBefore = rectOf(g1);
    const size_t wires = view->Model().wireList.size();
    ASSERT_GT(wires, 0u);
    // The chip is grabbed by its border, because a press inside it selects nothing and starts a
    // rubber band.
    const QPoint from = onBorder(front);
    const QPoint offset(30, 40);
    dragTo(from, from + offset);
    repaint();
    const RECT chipAfter = normalized(front->GetDeviceRect());
    EXPECT_EQ(chipAfter.left - chipBefore.left, offset.x());
    EXPECT_EQ(chipAfter.top - chipBefore.top, offset.y());
    const RECT camAfter = rectOf(g1);
    // One pixel of tolerance, because the CAM's logical position is rounded to whole pixels before
    // and after the move.
    EXPECT_NEAR(camAfter.left - camBefore.left, offset.x(), 1);
    EXPECT_NEAR(camAfter.top - camBefore.top, offset.y(), 1);
    EXPECT_EQ(g1->GetOwner(), front);
    EXPECT_EQ(view->Model().wireList.size(), wires) << "no wire was lost";
    // The wires of the chip were rerouted to the new place: each lies within the moved chip.
    for (CompoundWire* w : view->Model().wireList) {
        // Wires of the other chip did not move, so the bounds below do not apply to them.
        if (w->GetOwner() != front)
            continue;
        // Both ends must still sit on a contact; a wire that had come loose in the move would lack
        // one.
        EXPECT_TRUE(w->GetSideContact(0) && w->GetSideContact(1));
        for (const DPoint& p : w->Points()) {
            POINT q = gu()->LogicalToDevice(p, true);
            EXPECT_GE(q.x, chipAfter.left - 12);
            EXPECT_LE(q.x, chipAfter.right + 12);
            EXPECT_GE(q.y, chipAfter.top - 12);
            EXPECT_LE(q.y, chipAfter.bottom + 12);
        }
    }
    EXPECT_TRUE(frame->GetDocument().IsModified());
}

TEST_F(EditModeFixture, AutoScrollWaitsHalfASecondThenStepsEveryTenthOfASecond)
{
    // From here on time passes only through AdvanceManualClock, so the limits of 500 and 100
    // milliseconds can be checked exactly and without waiting.
    WindowTimers::UseManualClock(true);
    start("OneChip.vmo");
    CAMg* g1 = cam("Gain_1");
    const RECT before = rectOf(g1);
    const QPoint from = centreOf(g1);
    const int h = view->ClientSize().height();
    WindowTimers& timers = view->Timers();
    press(from);
    // The drag is started away from the window's edge, to show that dragging alone starts no
    // timer.
    moveTo(from + QPoint(0, 20));
    ASSERT_TRUE(selection().IsDragging());
    EXPECT_FALSE(timers.IsRunning(EditState::kScrollDelayTimer));
    const QPoint band(from.x(), h - 10);
    moveTo(band);
    EXPECT_TRUE(timers.IsRunning(EditState::kScrollDelayTimer));
    EXPECT_EQ(timers.Period(EditState::kScrollDelayTimer), 500);
    // One millisecond short of the delay nothing has happened yet; the single millisecond that
    // follows ends the delay and starts the repeating timer.
    WindowTimers::AdvanceManualClock(499);
    EXPECT_FALSE(timers.IsRunning(EditState::kScrollTimer));
    EXPECT_EQ(view->GetScrollPosition().y, 0);
    WindowTimers::AdvanceManualClock(1);
    EXPECT_FALSE(timers.IsRunning(EditState::kScrollDelayTimer));
    EXPECT_TRUE(timers.IsRunning(EditState::kScrollTimer));
    EXPECT_EQ(timers.Period(EditState::kScrollTimer), 100);
    // The end of the delay does not scroll by itself. The first step comes one period later, with
    // the next 100 milliseconds.
    EXPECT_EQ(view->GetScrollPosition().y, 0);
    // 10 pixels inside the 50-pixel band: 3 * (-10) + 150 per step.
    WindowTimers::AdvanceManualClock(100);
    EXPECT_EQ(view->GetScrollPosition().y, 120);
    EXPECT_EQ(view->GetScrollPosition().x, 0);
    // Back out of the band: the timers stop.
    const QPoint back(from.x() + 10, from.y() - 120 + 10);
    // The sheet has moved up by 120, so the place of the press is now at from.y() - 120 in the
    // window. The point lies 10 to the right of it and 10 below, which makes 10 pixels each way on
    // the sheet.
    moveTo(back);
    EXPECT_FALSE(timers.IsRunning(EditState::kScrollTimer));
    EXPECT_FALSE(timers.IsRunning(EditState::kScrollDelayTimer));
    WindowTimers::AdvanceManualClock(1000);
    EXPECT_EQ(view->GetScrollPosition().y, 120);
    // The drop lands offset by the pointer's way and the scrolled distance together.
    release(back);
    // The window is still scrolled, so 120 is added to bring the new top into the terms of the old
    // one: before.top + 10 - 120 + 120 - before.top = 10.
    EXPECT_EQ(rectOf(g1).top + 120 - before.top, 10);
    EXPECT_EQ(rectOf(g1).left, before.left + 10);
}

TEST_F(EditModeFixture, RightDragShowsTheDragMenuAndCancelMovesNothing)
{
    start("OneChip.vmo");
    CAMg* g1 = cam("Gain_1");
    const RECT before = rectOf(g1);
    const QPoint from = centreOf(g1), to = from + QPoint(8, 20);
    // Selects the CAM first, so the right press that follows falls on an object already selected.
    click(from);
    // The choice that moves the CAM comes last, because each round presses at the same place and
    // expects the CAM there.
    for (int choice : {0, 33152, 33151}) {
        menuChoice = choice;
        menuTexts.clear();
        press(from, Qt::NoModifier, Qt::RightButton);
        moveTo(from + QPoint(4, 10), Qt::RightButton);
        moveTo(to, Qt::RightButton);
        release(to, Qt::NoModifier, Qt::RightButton);
        ASSERT_EQ(menuTexts.size(), 1u) << choice;
        EXPECT_EQ(menuTexts[0], "Copy Here|Move Here||Cancel|");
        // Whatever the choice, the drag is over once the menu has closed.
        EXPECT_FALSE(selection().IsDragging());
        if (choice != 33151) {
            EXPECT_EQ(rectOf(g1).top, before.top) << choice;
        }
    }
    EXPECT_EQ(rectOf(g1).top, before.top + 20) << "Move Here moved it";
    EXPECT_EQ(rectOf(g1).left, before.left + 8);
}

// A sample design's net names are read hidden; "Hide Wire Label" of a wire's menu shows its net's
// name, which is drawn in the box measured for it when it was shown.
TEST_F(EditModeFixture, AHiddenNetNameShownFromItsWiresMenuIsDrawnInItsBox)
{
    // Uses the base start directly, so the preferences that this fixture's own start changes keep
    // their values here.
    ViewFixture::start();
    ASSERT_TRUE(frame->OpenDocumentFile(frame->GetDocument(), sampleCopy("TwoChips.vmo")));
    repaint();
    WireMeshManager& meshes = *Singleton<WireMeshManager>::Instance();
    CompoundWire* wire = nullptr;
    QPoint on;
    for (CompoundWire* w : view->Model().wireList) {
        // Each wire's bounding box is searched for a pixel where the hit test gives that very
        // wire, as a CAM, chip or label may cover parts of it. The !wire conditions end both loops
        // at the first hit.
        const RECT r = normalized(w->GetBoundingRect());
        for (int y = r.top; y <= r.bottom && !wire; ++y)
            for (int x = r.left; x <= r.right && !wire; ++x)
                if (mode()->HitTest(x, y, false) == w) {
                    wire = w;
                    on = QPoint(x, y);
                }
        if (wire)
            break;
    }
    ASSERT_NE(wire, nullptr);
    EditableText* name = meshes.GetMeshLabel(wire->GetMeshId());
    ASSERT_NE(name, nullptr);
    ASSERT_FALSE(name->IsVisible());

    // Runs the event loop after the release, since the chosen command is posted and not run inside
    // the menu.
    auto rightClick = [&](int choice) {
        menuChoice = choice;
        menuTexts.clear();
        press(on, Qt::NoModifier, Qt::RightButton);
        release(on, Qt::NoModifier, Qt::RightButton);
        QApplication::processEvents();
    };
    // The menu once cancelled: the wire is selected as the command will find it.
    rightClick(0);
    // Taken after the cancelled menu, when the wire is already selected. Its selection colour is
    // thus in both pictures and does not count as a change.
    const QImage before = view->viewport()->grab().toImage();
    rightClick(int(CompoundWire::kCmdHideLabel));
    ASSERT_EQ(menuTexts.size(), 1u);
    EXPECT_NE(menuTexts[0].find("&Hide Wire Label"), std::string::npos) << menuTexts[0];
    EXPECT_TRUE(name->IsVisible());
    const QImage after = view->viewport()->grab().toImage();
    const RECT box = name->GetRect();
    ASSERT_GT(box.right - box.left, 0);
    int changed = 0;
    // The name's box may reach beyond the window, so it is cut to the picture before its pixels
    // are compared.
    for (int y = std::max(0, int(box.top)); y < std::min(after.height(), int(box.bottom)); ++y)
        for (int x = std::max(0, int(box.left)); x < std::min(after.width(), int(box.right)); ++x)
            changed += before.pixel(x, y) != after.pixel(x, y);
    EXPECT_GE(changed, 10) << "the name \"" << name->GetText() << "\" is drawn in its box";
}

// ---- deleting

TEST_F(EditModeFixture, ContextMenusOfTheSelectionAndTheCamsDelete)
{
    start("OneChip.vmo");
    CAMg* g1 = cam("Gain_1");
    CAMg* g2 = cam("Gain_2");
    // Unlike its namesake in the previous test, this one does not run the event loop, so the test
    // can see that the chosen command is still waiting.
    auto rightClick = [&](QPoint p) {
        press(p, Qt::NoModifier, Qt::RightButton);
        release(p, Qt::NoModifier, Qt::RightButton);
    };
    // Two CAMs: the dynamic menu without the items of a single CAM, of probes, generators and wires.
    click(centreOf(g1));
    click(centreOf(g2), Qt::ControlModifier);
    menuChoice = 0;
    rightClick(centreOf(g2));
    ASSERT_EQ(menuTexts.size(), 1u);
    EXPECT_EQ(menuTexts[0].find("&CAM Settings"), std::string::npos) << menuTexts[0];
    EXPECT_EQ(menuTexts[0].find("&Oscilloscope"), std::string::npos);
    EXPECT_EQ(menuTexts[0].find("&Wire Settings"), std::string::npos);
    EXPECT_NE(menuTexts[0].find("&Chip Settings"), std::string::npos) << "a chip lies under the point";
    EXPECT_NE(menuTexts[0].find("&Delete\tDel"), std::string::npos);
    // A right click on one of several selected CAMs keeps them all, just as a left click does.
    EXPECT_EQ(selectedNames(), (std::set<std::string>{"Gain_1", "Gain_2"}));

    // One CAM: its own menu; its Delete goes to the view as a posted command and deletes the selection.
    click(emptySheet());
    click(centreOf(g1));
    menuTexts.clear();
    menuChoice = 33023;
    rightClick(centreOf(g1));
    ASSERT_EQ(menuTexts.size(), 1u);
    EXPECT_NE(menuTexts[0].find("&Delete CAM"), std::string::npos) << menuTexts[0];
    EXPECT_NE(cam("Gain_1"), nullptr) << "posted, not run inside the menu";
    QApplication::processEvents();
    // Looked up by name, because g1 points to a deleted CAM from here on.
    EXPECT_EQ(cam("Gain_1"), nullptr);
    EXPECT_NE(cam("Gain_2"), nullptr);
    EXPECT_TRUE(selection().IsEmpty());
}

TEST_F(EditModeFixture, DeletingAChipTakesItsCamsCellsAndWires)
{
    start("TwoChips.vmo");
    chip* front = chips()[0];
    // Name, id and wire count are taken now, as the chip cannot be asked once it is deleted.
    const std::string name = front->GetChipName();
    const int frontId = front->GetId();
    int frontWires = 0;
    for (CompoundWire* w : view->Model().wireList)
        frontWires += w->GetOwner() == front;
    ASSERT_GT(frontWires, 0);
    const size_t wiresBefore = view->Model().wireList.size();
    click(onBorder(front));
    answer = IDNO;
    EXPECT_TRUE(view->OnCommand(33023));
    ASSERT_EQ(boxTexts.size(), 1u);
    EXPECT_EQ(boxTexts[0], "Are you sure you want to delete " + name + "?\n");
    EXPECT_EQ(chips().size(), 2u) << "No keeps the chip";

    answer = IDYES;
    // Selects the chip again, so the second command does not depend on what the refused one left
    // selected.
    click(onBorder(front));
    EXPECT_TRUE(view->OnCommand(33023));
    EXPECT_EQ(boxTexts.size(), 2u);
    ASSERT_EQ(chips().size(), 1u);
    EXPECT_EQ(Drawable::GetObjectById(frontId), nullptr);
    EXPECT_EQ(cam("Gain_1"), nullptr);
    EXPECT_NE(cam("Gain_2"), nullptr) << "the other chip keeps its CAM";
    EXPECT_EQ(camCount(DRAWABLE_IOCELLS), 6) << "only the other chip's cells are left";
    // Exactly the wires owned by the deleted chip are gone, none of the other chip's.
    EXPECT_EQ(view->Model().wireList.size(), wiresBefore - size_t(frontWires));
    for (CompoundWire* w : view->Model().wireList)
        EXPECT_TRUE(w->GetSideContact(0) && w->GetSideContact(1)) << "no open wire is left";
    EXPECT_TRUE(selection().IsEmpty());
    EXPECT_TRUE(frame->GetDocument().IsModified());
}

TEST_F(EditModeFixture, DeleteModeRemovesACamWithItsWiresAndMarksTheDocumentAfterNo)
{
    start("OneChip.vmo");
    CAMg* g1 = cam("Gain_1");
    // A wire counts if either of its ends sits on Gain_1; one with both ends there is counted
    // once.
    int g1Wires = 0;
    for (CompoundWire* w : view->Model().wireList)
        g1Wires += w->GetSideContactOwner(0) == g1 || w->GetSideContactOwner(1) == g1;
    ASSERT_GT(g1Wires, 0);
    const size_t wiresBefore = view->Model().wireList.size();
    view->OnCommand(33033);
    ASSERT_NE(dynamic_cast<DeleteState*>(mode()), nullptr);
    const QPoint p = centreOf(g1);
    // Moving without a button is enough to mark the object under the pointer, which is the one a
    // click would delete.
    moveTo(p, Qt::NoButton);
    EXPECT_EQ(static_cast<DeleteState*>(mode())->GetMarked(), g1);
    click(p);
    EXPECT_EQ(cam("Gain_1"), nullptr);
    // An upper bound, not an exact count: Gain_1's own wires must go, and others may go with them,
    // as long as no wire is left with an open end.
    EXPECT_LE(view->Model().wireList.size(), wiresBefore - size_t(g1Wires));
    for (CompoundWire* w : view->Model().wireList)
        EXPECT_TRUE(w->GetSideContact(0) && w->GetSideContact(1));

    // A chip's inside deletes nothing; its border asks, and No still marks the document.
    chip* c = chips()[0];
    frame->GetDocument().SetModifiedFlag(false);
    // Press and release must meet the same object. Pressed on Gain_2 but released over the sheet,
    // nothing is deleted and the document stays unmarked.
    press(centreOf(cam("Gain_2")));
    release(emptySheet());
    EXPECT_FALSE(frame->GetDocument().IsModified()) << "released over another object";
    EXPECT_NE(cam("Gain_2"), nullptr);
    // Here press and release agree on nothing, and the document is marked although no object was
    // deleted.
    click(emptySheet());
    EXPECT_TRUE(frame->GetDocument().IsModified()) << "released over empty sheet where it was pressed";
    frame->GetDocument().SetModifiedFlag(false);
    click(emptyInside(c));
    EXPECT_TRUE(boxTexts.empty());
    answer = IDNO;
    click(onBorder(c));
    ASSERT_EQ(boxTexts.size(), 1u);
    // The delete mode has its own question without the chip's name, unlike the delete command of
    // the view.
    EXPECT_EQ(boxTexts[0], "Are you sure you want to delete the selected chip\nalong with all CAMs?\n");
    EXPECT_EQ(chips().size(), 1u);
    EXPECT_TRUE(frame->GetDocument().IsModified());
}

// ---- the new-CAM command and new chips

TEST_F(EditModeFixture, NewCamFromAFileIsPlacedByTheMouse)
{
    startWithChips(1);
    chip* c = chips()[0];
    const int before = camCount();
    auto* command = new NewCAMCmd;
    command->SetCamSource(libraryCam(), true, false);
    // Run returns true with the work only half done: the CAM exists, but the command stays pending
    // until the mouse has placed it.
    ASSERT_TRUE(command->Run());
    CommandManager& manager = *Singleton<CommandManager>::Instance();
    ASSERT_TRUE(manager.HasPendingCommand());
    CAMg* added = command->GetCam();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(camCount(), before + 1);
    auto* edit = dynamic_cast<EditState*>(mode());
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->IsPlacingNewCam());
    // The CAM hangs on the mouse: the pointer moves without a button into a free place of the chip.
    const QPoint free = centre(normalized(c->GetDeviceRect()));
    const QPoint start = view->CursorPosition();
    // No button is held on the way, so the drag is carried by the new CAM itself and ends with a
    // click instead of a release.
    for (int i = 1; i <= 6; ++i)
        moveTo(start + (free - start) * i / 6, Qt::NoButton);
    EXPECT_TRUE(selection().IsDragging());
    click(free);
    EXPECT_EQ(added->GetOwner(), c);
    EXPECT_TRUE(added->IsPlacedInChip());
    // Completion of the pending command: posted by the drop, run from the event loop, never inside it.
    EXPECT_TRUE(manager.HasPendingCommand());
    QApplication::processEvents();
    EXPECT_FALSE(manager.HasPendingCommand());
    // The finished command stays in the manager as its front entry and is still valid, so it can
    // be asked about its placement.
    EXPECT_EQ(manager.GetFront(), command);
    EXPECT_TRUE(command->IsPlaced());
    // Still one more than at the start: the drop placed the CAM made by the command and did not
    // add a second.
    EXPECT_EQ(camCount(), before + 1);
}

TEST_F(EditModeFixture, LeavingTheEditModeWhileANewCamHangsOnTheMouseDeletesIt)
{
    startWithChips(1);
    const int before = camCount();
    auto* command = new NewCAMCmd;
    command->SetCamSource(libraryCam(), true, false);
    ASSERT_TRUE(command->Run());
    // Only the id is kept, because the CAM is about to be deleted; an id can still be looked up
    // afterwards.
    const int camId = command->GetCam()->GetId();
    view->OnCommand(kCmdEditModeReset);
    EXPECT_NE(Drawable::GetObjectById(camId), nullptr) << "completed from the event loop only";
    // The reset only posts the end of the command, and the unplaced CAM is deleted when the event
    // loop runs it.
    QApplication::processEvents();
    EXPECT_EQ(Drawable::GetObjectById(camId), nullptr);
    EXPECT_EQ(camCount(), before);
    EXPECT_FALSE(Singleton<CommandManager>::Instance()->HasPendingCommand());
}

TEST_F(EditModeFixture, NewCamWithoutAChipIsRefused)
{
    start("");
    // The design from start may hold a chip, and the refusal needs a sheet without any.
    Singleton<ChipManager>::Instance()->DeleteAllChips();
    auto* command = new NewCAMCmd;
    command->SetCamSource(libraryCam(), true, false);
    EXPECT_FALSE(command->Run());
    ASSERT_EQ(boxTexts.size(), 1u);
    EXPECT_EQ(boxTexts[0], "You must place a chip before you can place a CAM.\n");
    EXPECT_FALSE(Singleton<CommandManager>::Instance()->HasPendingCommand());
}

TEST_F(EditModeFixture, NewChipFollowsTheMouseAndEscDeletesIt)
{
    start("OneChip.vmo");
    ASSERT_EQ(chips().size(), 1u);
    // The chip joins the design at once and hangs on the mouse, so it is counted before it has a
    // place.
    EXPECT_TRUE(view->OnCommand(33123));
    ASSERT_EQ(chips().size(), 2u);
    chip* added = chips()[1];
    const int id = added->GetId();
    moveTo(QPoint(600, 150), Qt::NoButton);
    moveTo(QPoint(620, 160), Qt::NoButton);
    EXPECT_TRUE(selection().IsDragging());
    // Leaving the mode deletes the unplaced chip immediately. The new CAM above, in contrast, goes
    // only when the event loop runs.
    view->OnCommand(kCmdEditModeReset);
    EXPECT_EQ(chips().size(), 1u);
    EXPECT_EQ(Drawable::GetObjectById(id), nullptr);

    // Placed: its corner lands where it was dropped.
    EXPECT_TRUE(view->OnCommand(33123));
    ASSERT_EQ(chips().size(), 2u);
    added = chips()[1];
    moveTo(QPoint(600, 150), Qt::NoButton);
    moveTo(QPoint(620, 160), Qt::NoButton);
    click(QPoint(620, 160));
    ASSERT_EQ(chips().size(), 2u);
    // The chip hangs by its upper left corner, so that corner lands on the very pixel of the
    // click.
    EXPECT_EQ(normalized(added->GetDeviceRect()).left, 620);
    EXPECT_EQ(normalized(added->GetDeviceRect()).top, 160);
    EXPECT_FALSE(selection().IsDragging());
}

TEST_F(EditModeFixture, NewProbeFollowsTheMouseOntoAContact)
{
    start("OneChip.vmo");
    CAMg* g1 = cam("Gain_1");
    ASSERT_FALSE(g1->GetContacts().empty());
    Contact* target = g1->GetContacts().front().get();
    const size_t probes = view->Model().probeList.size();
    EXPECT_TRUE(view->OnCommand(vemo::kCmdCreateProbe));
    // Set while a new probe hangs on the mouse and null again once it sits on a contact.
    oProbe* probe = view->Model().placingProbe;
    ASSERT_NE(probe, nullptr);
    auto* edit = dynamic_cast<EditState*>(mode());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetLeftPressed(), probe);
    // The probe's tip sits 2 pixels left of and 3 above the pointer.
    const QPoint tip = centre(normalized(gu()->LogicalToDeviceRect(target->GetRect(), true)));
    // Moves the pointer 2 right and 3 down from the contact's centre, which puts the probe's tip
    // exactly on it.
    const QPoint at = tip + QPoint(2, 3);
    const QPoint empty = emptySheet();
    moveTo(empty, Qt::NoButton);
    click(empty);
    EXPECT_EQ(view->Model().placingProbe, probe) << "released over no contact it stays on the mouse";
    moveTo(at, Qt::NoButton);
    click(at);
    EXPECT_EQ(view->Model().placingProbe, nullptr);
    ASSERT_EQ(view->Model().probeList.size(), probes + 1);
    EXPECT_EQ(probe->GetContact(), target);
    EXPECT_TRUE(frame->GetDocument().IsModified());
}

// ---- drawing

TEST_F(EditModeFixture, ASelectedLabelDrawsInTheSelectionColour)
{
    start("OneChip.vmo");
    EditableText* label = chips()[0]->GetNameLabel();
    ASSERT_NE(label, nullptr);
    const COLORREF sel = view->Model().GetSelectedItemColor();
    // A COLORREF keeps red in its lowest byte and blue in the third, so 0x00FF8000 is red 0, green
    // 128, blue 255.
    const QColor wanted(int(sel & 0xFF), int((sel >> 8) & 0xFF), int((sel >> 16) & 0xFF));
    auto count = [&] {
        view->viewport()->repaint();
        QImage img = view->viewport()->grab().toImage();
        RECT r = normalized(label->GetRect());
        int n = 0;
        for (int y = std::max(0, int(r.top)); y < std::min(img.height(), int(r.bottom)); ++y)
            for (int x = std::max(0, int(r.left)); x < std::min(img.width(), int(r.right)); ++x)
                n += QColor(img.pixel(x, y)) == wanted;
        return n;
    };
    // Other things in the label's box may already have this colour, so the selected count is
    // compared with this one and not with zero.
    const int unselected = count();
    selection().AddToSelection(label);
    const int selected = count();
    EXPECT_GT(selected, unselected + 5);
    selection().ClearSelection();
    EXPECT_EQ(count(), unselected);
}

} // namespace

namespace {

// The chip's position rectangle in sheet units (centre and size), as a design is checked at load.
bool wholyOnSheet(chip* c)
{
    // The corner is the centre less half the size, and a chip may touch the edges of the 0 to 100
    // sheet. With size (20, 10), centre (10, 8) gives corner (0, 3) and passes; centre (9, 8)
    // gives -1 and fails.
    const DPoint size = c->GetSize();
    const DPoint corner = c->GetOrigin() + c->GetOffset() - DPoint(size.x * 0.5, size.y * 0.5);
    return corner.x >= 0 && corner.y >= 0 && corner.x + size.x <= 100 && corner.y + size.y <= 100;
}

} // namespace

// However a chip is put down, automatically, with the mouse, by a move or by a paste, and even aimed at
// the sheet's left edge, where its frame would fit but its position rectangle would not, it lies
// wholly on the sheet, so that a saved design keeps it.
TEST_F(EditModeFixture, EveryWayOfPlacingAChipLeavesItWhollyOnTheSheet)
{
    start("");
    ASSERT_EQ(chips().size(), 1u);
    const int edgeX = gu()->LogicalToDevice(DPoint(1.9, 0.0), false).x;
    const int belowY = gu()->LogicalToDevice(DPoint(0.0, 55.0), true).y;
    struct Way
    {
        const char* name;
        std::function<void()> place;
    };
    // The ways run in this order on one sheet, so each finds the chips that the earlier ones left.
    // "move" takes the last chip and "paste" copies the first.
    const Way ways[] = {
        {"automatic", [&] { view->InsertChip(2, false); }},
        {"placement at the corner",
         [&] {
             // Created far off the sheet and then placed. PlaceAt reports a refusal by throwing a
             // string, and the chip is deleted then, since it would otherwise stay off the sheet.
             chip* c = view->CreateChip(2, -200, -200);
             ChipPlacement placement(c);
             try {
                 placement.PlaceAt(0.0, 0.0, true);
             } catch (const std::string&) {
                 Singleton<ChipManager>::Instance()->DeleteChip(c);
             }
         }},
        {"mouse",
         [&] {
             ASSERT_TRUE(view->OnCommand(33123));
             moveTo(QPoint(edgeX + 30, belowY), Qt::NoButton);
             moveTo(QPoint(edgeX, belowY), Qt::NoButton);
             click(QPoint(edgeX, belowY));
             // Still dragging means the drop was refused. Leaving the mode then takes the chip off
             // the mouse, so that it cannot disturb the next way.
             if (selection().IsDragging())
                 view->OnCommand(kCmdEditModeReset);
         }},
        {"move",
         [&] {
             chip* c = chips().back();
             const RECT r = normalized(c->GetDeviceRect());
             const QPoint from = onBorder(c);
             // Aims the chip's left side at edgeX by a purely horizontal drag. Whether the drop is
             // taken or refused, the chip must end up on the sheet.
             dragTo(from, from + QPoint(edgeX - r.left, 0));
         }},
        {"paste",
         [&] {
             selection().ClearSelection();
             selection().AddToSelection(chips().front());
             ASSERT_TRUE(view->OnCommand(ClipboardManager::kCmdCopy));
             ASSERT_TRUE(view->OnCommand(ClipboardManager::kCmdPaste));
             QApplication::processEvents();
             moveTo(QPoint(edgeX + 30, belowY), Qt::NoButton);
             moveTo(QPoint(edgeX, belowY), Qt::NoButton);
             click(QPoint(edgeX, belowY));
             if (selection().IsDragging())
                 view->OnCommand(kCmdEditModeReset);
         }},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        w.place();
        repaint();
        // All chips are checked after each way, not only the newest, so a way that pushes an
        // earlier chip off the sheet fails too.
        for (chip* c : chips())
            EXPECT_TRUE(wholyOnSheet(c)) << c->GetChipName();
    }
    // Whatever the ways put down comes back from the file.
    const size_t placed = chips().size();
    // One chip was there at the start, so at least two of the ways must have added one. A way that
    // is refused may add none.
    EXPECT_GE(placed, 3u);
    const std::string path = root + "program/Circuits/placed.vmo";
    ASSERT_TRUE(view->Model().SaveCircuit(path));
    ASSERT_TRUE(frame->OpenDocumentFile(frame->GetDocument(), path));
    QApplication::processEvents();
    EXPECT_EQ(chips().size(), placed);
    for (const std::string& m : messages)
        EXPECT_EQ(m.find("lay off the sheet"), std::string::npos) << m;
}

// A wire segment dragged by its mark is drawn where the mouse takes it, as the screen shows it after
// each step (the screen's own picture, so a place left unrepainted would show too).
TEST_F(EditModeFixture, ADraggedWireSegmentIsSeenWhereItGoes)
{
    start("TwoChips.vmo");
    CompoundWire* wire = nullptr;
    size_t k = 0;
    // Takes only inner segments, whose two corners are both free of the wire's ends. A wire of
    // four points has just one, from point 1 to point 2.
    for (CompoundWire* w : view->Model().wireList)
        for (size_t i = 1; i + 2 < w->Points().size(); ++i) {
            const POINT a = gu()->LogicalToDevice(w->Points()[i], true);
            const POINT b = gu()->LogicalToDevice(w->Points()[i + 1], true);
            if (!wire && a.y == b.y && std::abs(b.x - a.x) >= 100) {
                wire = w;
                k = i;
            }
        }
    ASSERT_NE(wire, nullptr) << "a wire with a long horizontal segment";
    const POINT a = gu()->LogicalToDevice(wire->Points()[k], true);
    const POINT b = gu()->LogicalToDevice(wire->Points()[k + 1], true);
    // Twenty pixels are cut off at each end, so that the adjoining vertical pieces do not count. A
    // segment from 100 to 240 is checked from 120 to 220, which makes 101 columns.
    const int left = std::min(a.x, b.x) + 20, right = std::max(a.x, b.x) - 20, home = a.y;
    const QPoint mark((a.x + b.x) / 2, home);
    ASSERT_EQ(wire->HitTestSegmentMark(mark.x(), mark.y()), 1);
    const COLORREF c = view->Model().GetSelectedItemColor();
    // COLORREF and QRgb hold red and blue in opposite order, so the bytes are taken apart and put
    // together again.
    const QRgb wanted = qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
    // How many columns of the segment's middle show the wire at a row of the window.
    auto shownAt = [&](int row) {
        QApplication::processEvents();
        const QPoint corner = view->viewport()->mapTo(frame.get(), QPoint(0, 0));
        // Grabs the screen and not the widget, because a widget's grab paints it afresh and would
        // hide a place left unrepainted.
        const QImage screen = frame->screen()
                                  ->grabWindow(frame->winId(), corner.x(), corner.y(),
                                               view->viewport()->width(), view->viewport()->height())
                                  .toImage();
        int n = 0;
        for (int x = left; x <= right; ++x)
            n += (screen.pixel(x, row) & 0xFFFFFF) == (wanted & 0xFFFFFF);
        return n;
    };
    const int columns = right - left + 1;

    press(mark);
    moveTo(mark + QPoint(0, 10));
    moveTo(mark + QPoint(0, 40));
    // While the segment is dragged the sheet leaves the wire out and only the drag image shows it,
    // so it is not seen twice.
    EXPECT_TRUE(wire->IsHidden());
    // Every column must match: a gap in the drag image fails just as a missing image does.
    EXPECT_EQ(shownAt(home + 40), columns);
    EXPECT_EQ(shownAt(home), 0);
    moveTo(mark + QPoint(0, 80));
    EXPECT_EQ(shownAt(home + 80), columns);
    EXPECT_EQ(shownAt(home + 40), 0) << "only the latest position";
    // Far above: the drop would be refused, the image still follows.
    moveTo(mark + QPoint(0, -80));
    // Confirms that this position really is one where a drop is refused; otherwise the check below
    // would not cover that case.
    ASSERT_TRUE(wire->IsBadDrop());
    EXPECT_EQ(shownAt(home - 80), columns);
    EXPECT_EQ(shownAt(home + 80), 0);
    // Dropped where it may go: drawn once, by the sheet.
    moveTo(mark + QPoint(0, 80));
    ASSERT_FALSE(wire->IsBadDrop());
    release(mark + QPoint(0, 80));
    EXPECT_FALSE(wire->IsHidden());
    EXPECT_EQ(shownAt(home + 80), columns);
    EXPECT_EQ(shownAt(home - 80), 0);
    EXPECT_EQ(shownAt(home), 0);
    // A refused drop puts it back, drawn once there.
    press(mark + QPoint(0, 80));
    // The first drop moved the segment down by 80, so its mark is grabbed there. Ten pixels up
    // start the drag before it goes to the refused place.
    moveTo(mark + QPoint(0, 70));
    moveTo(mark + QPoint(0, -80));
    release(mark + QPoint(0, -80));
    // A refused drop returns to where this drag began, at home + 80, not to the wire's first
    // place.
    EXPECT_EQ(shownAt(home + 80), columns);
    EXPECT_EQ(shownAt(home - 80), 0);
}

// A paint after an edit draws what the window shows and what changed, and leaves what lies out of sight
// as the last whole drawing laid it out: its picture is the one a whole drawing gives (a chip just above
// the window shows its name in it), and so is the picture after a scroll to a CAM that moved out of sight.
TEST_F(EditModeFixture, APaintAfterAnEditShowsWhatAWholeDrawingShows)
{
    startWithChips(10);
    const std::vector<chip*> all = chips();
    std::vector<CAMg*> cams;
    // One CAM for each chip in the same order, so a chip's index in all also finds its CAM in
    // cams.
    for (chip* c : all)
        cams.push_back(addCam(c));
    auto box = [](chip* c) {
        const RECT r = normalized(c->GetDeviceRect());
        return QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
    };
    auto scrollBy = [&](int dx, int dy) {
        // Works from the current scroll position, so dx and dy are distances; the event loop then
        // lets the scrolled window be painted.
        const POINT scroll = gu()->GetScrollPosition();
        view->ScrollWithoutModeHooks(POINT{scroll.x + dx, scroll.y + dy});
        QApplication::processEvents();
    };
    // The first chip's outline just above the window: its name below it is in sight.
    scrollBy(0, box(all[0]).bottom() + 4);
    ASSERT_LT(box(all[0]).bottom(), 0);
    const QRect window = view->viewport()->rect();
    // The visible chip must lie wholly in the window and the hidden one wholly outside. The first
    // chip has just been scrolled above the window, so the search for a hidden one ends at it.
    auto visible = std::find_if(all.begin(), all.end(), [&](chip* c) { return window.contains(box(c)); });
    auto hidden = std::find_if(all.begin(), all.end(), [&](chip* c) { return !window.intersects(box(c)); });
    ASSERT_NE(visible, all.end());
    ASSERT_NE(hidden, all.end()) << "every chip in sight";
    CAMg* near = cams[size_t(visible - all.begin())];
    CAMg* far = cams[size_t(hidden - all.begin())];
    // The wire makes the drag change more than the CAM: the part-drawing must also redraw the
    // rerouted wire.
    viewtest::connectContacts((*visible)->FindCAM("InputCell1")->FindContactByName("Out"),
                              near->FindContactByName("in1"));
    repaint();
    // One fixed format without transparency, so two pictures are equal exactly when their visible
    // pixels are.
    auto picture = [&] { return view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); };

    dragTo(centreOf(near), centreOf(near) + QPoint(24, 12));
    // Must be taken before InvalidateLayout, which makes the next picture a whole drawing to
    // compare with.
    const QImage afterDrag = picture();
    view->InvalidateLayout();
    EXPECT_EQ(afterDrag, picture());

    // Moved by code, because the mouse cannot reach a CAM out of sight. The repaint after it may
    // leave the CAM's layout as it was.
    far->MoveByOffset(DPoint(0.5, 0.25));
    repaint();
    // Brings the hidden chip's corner to about 40 pixels from the window's, so the moved CAM comes
    // into sight and any outdated layout would show.
    scrollBy(box(*hidden).left() - 40, box(*hidden).top() - 40);
    const QImage afterScroll = picture();
    view->InvalidateLayout();
    EXPECT_EQ(afterScroll, picture());
}
