// The wire mode: a wire drawn with the mouse between two contacts, the connectivity rules refusing a
// pair, a wire ending on another wire, the route-method cycle, and the starts from the menus.
#include "ViewFixture.h"

#include "app/CommandIds.h"
#include "app/EditState.h"
#include "app/SelectionManager.h"
#include "app/WireState.h"
#include "foundation/id_table.h"
#include "wiring/CompoundWire.h"
#include "wiring/WireConnectivity.h"
#include "wiring/WireGeometry.h"
#include "wiring/WirePreferences.h"

using viewtest::ViewFixture;

namespace {

// Gives each test one chip holding three CAMs in a row and a view already in wire mode. A test
// that puts another state into the view stops using mode from then on and asks
// view->GetViewState() for the state in force.
class WireModeTest : public ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        start();
        c = chips()[0];
        // repaint() paints at once, where update() would wait for the event loop. So the chip has
        // been painted before the CAMs are placed on it, and the CAMs before the mode is put in.
        view->viewport()->repaint();
        left = placeCam(c, "Left", 25, 130);
        middle = placeCam(c, "Middle", 112, 200);
        right = placeCam(c, "Right", 200, 130);
        view->viewport()->repaint();
        mode = new WireState(view);
        view->SetViewState(mode);
    }

    // Press at a, drag through a point 10 pixels off diagonally, release at b.
    void drag(POINT a, POINT b)
    {
        // The move without a button comes first because it makes the contact under the pointer the
        // target, which the press then starts from.
        mode->OnMouseMove(0, a.x, a.y);
        mode->OnLButtonDown(MK_LBUTTON, a.x, a.y);
        // The extra step makes this a drag. A release at the very point of the press would leave
        // the mode drawing, as the click-move-click test shows.
        mode->OnMouseMove(MK_LBUTTON, a.x + 10, a.y + 10);
        mode->OnMouseMove(MK_LBUTTON, b.x, b.y);
        mode->OnLButtonUp(0, b.x, b.y);
    }

    vemo::WireList& wires() { return view->Model().wireList; }

    // The window point in the middle of the wire's longest inner segment.
    POINT middleOf(CompoundWire* w)
    {
        const auto& pts = w->Points();
        // Four points are the fewest that have an inner segment: of 0-1, 1-2 and 2-3 only 1-2
        // touches neither end. EXPECT is used because ASSERT needs a function that returns void.
        EXPECT_GE(pts.size(), 4u);
        size_t k = 1;
        double longest = -1;
        // Leaves out the first and last segments, which touch the wire's ends. With 6 points, i
        // runs over 1, 2 and 3, so segments 1-2, 2-3 and 3-4 are compared. Writing i + 2 < size()
        // avoids a subtraction that would wrap round for a short list. Among equal lengths the
        // first is kept.
        for (size_t i = 1; i + 2 < pts.size(); ++i)
            if (PointDistance(pts[i], pts[i + 1]) > longest) {
                longest = PointDistance(pts[i], pts[i + 1]);
                k = i;
            }
        // The middle is worked out in logical units and converted last, because the mouse handlers
        // take window pixels.
        return view->GetGrafUtil()->LogicalToDevice(
            DPoint((pts[k].x + pts[k + 1].x) / 2, (pts[k].y + pts[k + 1].y) / 2), true);
    }
    WireMeshManager& meshes() { return *Singleton<WireMeshManager>::Instance(); }

    chip* c = nullptr;
    CAMg* left = nullptr;
    CAMg* middle = nullptr;
    CAMg* right = nullptr;
    WireState* mode = nullptr;
};

} // namespace

TEST_F(WireModeTest, WireDrawnBetweenTwoContactsMakesANet)
{
    Contact* out = left->FindContactByName("out1");
    Contact* in = right->FindContactByName("in1");
    ASSERT_TRUE(out && in);
    // Cleared here so that the IsModified() check further down speaks for the wire and not for the
    // CAMs placed in SetUp.
    frame->GetDocument().SetModifiedFlag(false);

    POINT a = at(out), b = at(in);
    // These are the steps of drag() written out, since the target, the tool tips and the preview
    // have to be checked between them.
    mode->OnMouseMove(0, a.x, a.y);
    EXPECT_EQ(mode->GetTarget(), out);
    EXPECT_TRUE(view->AreToolTipsEnabled());
    mode->OnLButtonDown(MK_LBUTTON, a.x, a.y);
    EXPECT_FALSE(view->AreToolTipsEnabled()) << "no tool tips while a wire is drawn";
    mode->OnMouseMove(MK_LBUTTON, a.x + 10, a.y + 10);
    mode->OnMouseMove(MK_LBUTTON, b.x, b.y);
    ASSERT_NE(mode->GetPreview(), nullptr);
    EXPECT_EQ(mode->GetPreview()->GetName(), "Routing Wire");
    EXPECT_EQ(mode->GetPreview()->GetColor(), WireState::kPreviewColor);
    EXPECT_TRUE(wires().empty()) << "the preview is no wire of the design";
    mode->OnLButtonUp(0, b.x, b.y);

    ASSERT_EQ(wires().size(), 1u);
    CompoundWire* w = wires()[0];
    EXPECT_EQ(mode->GetPreview(), nullptr);
    EXPECT_FALSE(mode->IsDrawing());
    EXPECT_TRUE(view->AreToolTipsEnabled());
    // Which contact becomes side 0 is left open; the test only asks that the two sides are these
    // two contacts.
    EXPECT_TRUE((w->GetSideObject(0) == out && w->GetSideObject(1) == in) ||
                (w->GetSideObject(0) == in && w->GetSideObject(1) == out));
    EXPECT_EQ(out->GetWireNode(), w->GetId());
    EXPECT_EQ(in->GetWireNode(), w->GetId());
    // The net is looked up by the wire's id and then compared with the id the wire itself keeps,
    // so both directions of the link are tested. An invalid mesh stops the test, because the lines
    // below use it.
    const int mesh = meshes().FindMeshOfObject(w->GetId());
    ASSERT_TRUE(meshes().IsValidMesh(mesh));
    EXPECT_EQ(w->GetMeshId(), mesh);
    EXPECT_EQ(w->GetColor(), wirePreferences().GetWireColor()) << "a new net takes the preference colour";
    // The net and the wire each hold a colour, and the two have to agree.
    EXPECT_EQ(meshes().GetMeshColor(mesh), w->GetColor());
    EXPECT_EQ(w->GetOwner(), c);
    EXPECT_EQ(meshes().GetMeshChip(mesh), c);
    EXPECT_TRUE(frame->GetDocument().IsModified());
    std::vector<Contact*> members;
    meshes().CollectMeshContacts(mesh, members);
    EXPECT_NE(std::find(members.begin(), members.end(), out), members.end());
    EXPECT_NE(std::find(members.begin(), members.end(), in), members.end());
}

// The mode's own objects (the nodes it snaps to the pointer, the preview and its loose end) go with the
// wires drawn and the mode: wires drawn and refused, with the pointer over wires and off them, leave
// the design with the wire and its net's label for each wire made, and nothing more.
TEST_F(WireModeTest, DrawingLeavesNoneOfTheModesObjectsBehind)
{
    id_table& ids = *id_table::Global();
    // Taken after SetUp, so whatever the chip and its CAMs registered belongs to the base count
    // and only the drawing can change it.
    const int before = ids.GetLiveObjectCount();
    drag(at(left->FindContactByName("out1")), at(right->FindContactByName("in1")));
    ASSERT_EQ(wires().size(), 1u);
    // Over the wire, then a refused pair, then a wire from the middle CAM onto the first wire.
    const POINT onWire = middleOf(wires()[0]);
    // Five moves, each one pixel further along, give the mode five chances to snap a node to the
    // wire. None of them may outlive the pointer's visit.
    for (int k = 0; k < 5; ++k)
        mode->OnMouseMove(0, onWire.x + k, onWire.y);
    // Two outputs are refused, so this drag adds nothing to the count. It also leaves the first
    // wire as it was, which keeps onWire a point on it for the next drag.
    drag(at(left->FindContactByName("out1")), at(right->FindContactByName("out1")));
    drag(at(middle->FindContactByName("in1")), onWire);
    ASSERT_EQ(wires().size(), 3u) << "the second wire splits the first";
    // The mode is replaced before counting, so that objects it held only for the pointer are not
    // taken for leftovers.
    view->SetViewState(new EditState(view));
    // Two nets' worth: the first wire, its split half, the second wire and a node, and one label.
    EXPECT_EQ(ids.GetLiveObjectCount(), before + 5);
}

TEST_F(WireModeTest, ClickMoveClickDrawsTheSameWire)
{
    POINT a = at(left->FindContactByName("out1")), b = at(right->FindContactByName("in1"));
    mode->OnMouseMove(0, a.x, a.y);
    mode->OnLButtonDown(MK_LBUTTON, a.x, a.y);
    mode->OnLButtonUp(0, a.x, a.y);
    EXPECT_TRUE(mode->IsDrawing()) << "a press and release without moving keeps drawing";
    EXPECT_TRUE(wires().empty());
    // No button is down during this move: the first click alone keeps the wire attached to the
    // pointer. The checks after the second click leave open whether its press or its release
    // completes the wire.
    mode->OnMouseMove(0, b.x, b.y);
    mode->OnLButtonDown(MK_LBUTTON, b.x, b.y);
    mode->OnLButtonUp(0, b.x, b.y);
    EXPECT_EQ(wires().size(), 1u);
    EXPECT_FALSE(mode->IsDrawing());
}

TEST_F(WireModeTest, ForbiddenPairShowsTheRuleAndMakesNothing)
{
    POINT a = at(left->FindContactByName("out1")), b = at(right->FindContactByName("out1"));
    mode->OnMouseMove(0, a.x, a.y);
    mode->OnLButtonDown(MK_LBUTTON, a.x, a.y);
    mode->OnMouseMove(MK_LBUTTON, a.x + 10, a.y + 10);
    mode->OnMouseMove(MK_LBUTTON, b.x, b.y);
    // The pointer is on a contact, yet the target is null because the rules refuse the pair. The
    // release below therefore has nothing to connect to.
    EXPECT_EQ(mode->GetTarget(), nullptr);
    EXPECT_EQ(statusText(), WireConnectivity::kMoreThanOneOutput);
    mode->OnLButtonUp(0, b.x, b.y);
    EXPECT_TRUE(wires().empty());
    // Whether a refused release also ends the drawing is left open. What must hold is the link
    // between the two: tool tips are on exactly when no wire is being drawn.
    EXPECT_EQ(view->AreToolTipsEnabled(), !mode->IsDrawing());
    // -1 is the answer for an object in no net and 0 the wire node of a free contact, so the start
    // contact has kept no trace of the attempt.
    EXPECT_EQ(meshes().FindMeshOfObject(left->FindContactByName("out1")->GetId()), -1);
    EXPECT_EQ(left->FindContactByName("out1")->GetWireNode(), 0);
    EXPECT_EQ(statusText(), WireConnectivity::kMoreThanOneOutput) << "the message stays";
}

TEST_F(WireModeTest, WireEndingOnAWireSplitsItIntoTheSameNet)
{
    drag(at(left->FindContactByName("out1")), at(right->FindContactByName("in1")));
    ASSERT_EQ(wires().size(), 1u);
    CompoundWire* first = wires()[0];
    const int mesh = first->GetMeshId();
    // Net and wire store their colours separately, so both are set. The check on the new wire then
    // looks for this colour instead of the one from the preferences.
    meshes().SetMeshColor(mesh, kWireGreen);
    first->SetColor(kWireGreen);
    // Found before the second drag, because that drag splits this wire and changes its points.
    POINT mid = middleOf(first);
    drag(at(middle->FindContactByName("in1")), mid);

    ASSERT_EQ(wires().size(), 3u) << "the wire was split at the new node";
    for (CompoundWire* w : wires()) {
        EXPECT_EQ(w->GetMeshId(), mesh);
        EXPECT_EQ(meshes().FindMeshOfObject(w->GetId()), mesh);
    }
    // Relies on the order of the list: the half split off is added before the newly drawn wire,
    // which makes the new one index 2.
    EXPECT_EQ(wires()[2]->GetColor(), kWireGreen) << "the new wire takes the net's colour";
    EXPECT_EQ(meshes().GetMeshNodes(mesh).size(), 1u);
    // The manager holds one node in total and the net holds one, so no second node is left outside
    // the net.
    EXPECT_EQ(Singleton<WireNodeManager>::Instance()->GetNodes().size(), 1u);

    // Two points of the one net are not joined again.
    const POINT a = middleOf(wires()[0]), b = middleOf(wires()[2]);
    mode->OnMouseMove(0, a.x, a.y);
    mode->OnLButtonDown(MK_LBUTTON, a.x, a.y);
    // Pressing on a wire needs a node to start from. The last check of this test finds one node
    // again, so the node made for this start has gone with the refused attempt.
    ASSERT_NE(mode->GetStart(), nullptr);
    EXPECT_EQ(mode->GetStart()->GetObjectType(), DRAWABLE_WIRENODE) << "the press starts on the wire";
    mode->OnMouseMove(MK_LBUTTON, a.x + 10, a.y + 10);
    mode->OnMouseMove(MK_LBUTTON, b.x, b.y);
    EXPECT_EQ(mode->GetTarget(), nullptr) << "the other wire of the net is no target";
    mode->OnLButtonUp(0, b.x, b.y);
    EXPECT_EQ(wires().size(), 3u);
    EXPECT_EQ(Singleton<WireNodeManager>::Instance()->GetNodes().size(), 1u);
}

TEST_F(WireModeTest, RightClicksWhileDrawingCycleTheRouteMethod)
{
    POINT a = at(left->FindContactByName("out1"));
    mode->OnMouseMove(0, a.x, a.y);
    mode->OnLButtonDown(MK_LBUTTON, a.x, a.y);
    // Moves well away from the contact so that a preview exists for the right clicks to change.
    mode->OnMouseMove(MK_LBUTTON, a.x + 40, a.y + 40);
    const int first = mode->GetRouteMethod();
    EXPECT_EQ(first, wirePreferences().routeMethod);
    // Four clicks over three methods go past the wrap from any start: with first = 0 the methods
    // are 1, 2, 0, 1. The mode and its preview must agree after each click.
    for (int i = 1; i <= 4; ++i) {
        mode->OnRButtonUp(0, a.x + 40, a.y + 40);
        EXPECT_EQ(mode->GetRouteMethod(), (first + i) % 3) << i;
        ASSERT_NE(mode->GetPreview(), nullptr);
        EXPECT_EQ(mode->GetPreview()->GetRouteMethod(), (first + i) % 3) << i;
    }
}

TEST_F(WireModeTest, KeySStartsAndEndsAtTheTarget)
{
    POINT a = at(left->FindContactByName("out1")), b = at(right->FindContactByName("in1"));
    mode->OnMouseMove(0, a.x, a.y);
    // OnChar gets no position, so the key acts on the target set by the move before it. Lower case
    // starts the wire here and upper case ends it below.
    mode->OnChar('s', 1, 0);
    EXPECT_TRUE(mode->IsDrawing());
    mode->OnMouseMove(0, b.x, b.y);
    mode->OnChar('S', 1, 0);
    EXPECT_EQ(wires().size(), 1u);
}

TEST_F(WireModeTest, CommandAndContactMenuStartTheMode)
{
    // Leaves the wire mode that SetUp put in, so that a WireState found afterwards must come from
    // the command.
    view->SetViewState(new EditState(view));
    ASSERT_TRUE(frame->OnCommand(kCmdWireMode));
    EXPECT_NE(dynamic_cast<WireState*>(view->GetViewState()), nullptr);
    EXPECT_EQ(statusText(), "Place wires using click-and-drag operations");

    view->SetViewState(new EditState(view));
    Contact* out = left->FindContactByName("out1");
    ASSERT_TRUE(out->OnContextMenuCommand(Contact::kCmdConnectWire));
    auto* started = dynamic_cast<WireState*>(view->GetViewState());
    ASSERT_NE(started, nullptr);
    EXPECT_TRUE(started->IsStartedFromMenu());
    // The events are run before IsDrawing() is checked, because a start from the menu may wait in
    // the queue until the menu command has returned.
    QApplication::processEvents();
    EXPECT_TRUE(started->IsDrawing());
    EXPECT_EQ(started->GetStart(), out);
    POINT b = at(right->FindContactByName("in1"));
    // No press is sent: the menu start has already fixed the wire's first end at the contact, and
    // only the moves and the release remain.
    started->OnMouseMove(MK_LBUTTON, at(out).x + 10, at(out).y + 10);
    started->OnMouseMove(MK_LBUTTON, b.x, b.y);
    started->OnLButtonUp(0, b.x, b.y);
    EXPECT_EQ(wires().size(), 1u);
    // The return to the edit mode is also looked for only after the queue has run. From here on
    // started is not used again.
    QApplication::processEvents();
    EXPECT_EQ(dynamic_cast<WireState*>(view->GetViewState()), nullptr) << "one wire, then the edit mode";

    // A wire's Connect Wire starts the mode too, at the selection's last click point on the wire.
    CompoundWire* w = wires()[0];
    // normalized() puts the corners in order, as the loops below need top <= bottom and left <=
    // right to run at all.
    const RECT box = normalized(view->GetGrafUtil()->LogicalToDeviceRect(w->GetDesignRect(), true));
    POINT on{-1, -1};
    // Scans row by row from the middle column to the right. An x of -1 means nothing found yet,
    // and as both loops test it, the first hit ends both.
    for (int y = box.top; y <= box.bottom && on.x < 0; ++y)
        for (int x = (box.left + box.right) / 2; x <= box.right && on.x < 0; ++x)
            if (w->HitTestWire(x, y))
                on = POINT{x, y};
    ASSERT_GE(on.x, 0) << "a point on the wire";
    // This click stores the point that Connect Wire reads, so it has to come before the menu
    // command.
    Singleton<SelectionManager>::Instance()->SelectOnClick(w, 0, on.x, on.y);
    ASSERT_TRUE(w->OnContextMenuCommand(CompoundWire::kCmdConnectWire));
    auto* fromWire = dynamic_cast<WireState*>(view->GetViewState());
    ASSERT_NE(fromWire, nullptr);
    EXPECT_TRUE(fromWire->IsStartedFromMenu());
    QApplication::processEvents();
    EXPECT_TRUE(fromWire->IsDrawing());
    ASSERT_NE(fromWire->GetStart(), nullptr);
    const POINT start = at(fromWire->GetStart());
    // The tolerance is the sum of both offsets: a start 2 pixels off in x and 2 in y passes, while
    // 3 and 2 does not.
    EXPECT_LE(std::abs(start.x - on.x) + std::abs(start.y - on.y), 4) << "starts where the wire was clicked";
}

TEST_F(WireModeTest, PreviewIsDrawnOverTheSheet)
{
    POINT a = at(left->FindContactByName("out1")), b = at(right->FindContactByName("in1"));
    mode->OnMouseMove(0, a.x, a.y);
    mode->OnLButtonDown(MK_LBUTTON, a.x, a.y);
    mode->OnMouseMove(MK_LBUTTON, a.x + 10, a.y + 10);
    mode->OnMouseMove(MK_LBUTTON, b.x, b.y);
    view->viewport()->repaint();
    QImage img = view->viewport()->grab().toImage();
    int red = 0;
    for (const DPoint& p : mode->GetPreview()->Points()) {
        POINT q = view->GetGrafUtil()->LogicalToDevice(p, true);
        // Looks at the 3 by 3 pixels around each corner, since rounding to whole pixels can put
        // the line one pixel beside the computed point.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                int x = q.x + dx, y = q.y + dy;
                // A corner near the edge has neighbours outside the image, where QImage::pixel()
                // has no valid result.
                if (x < 0 || y < 0 || x >= img.width() || y >= img.height())
                    continue;
                QRgb px = img.pixel(x, y);
                // Adds 1 for a clearly red pixel: (230, 40, 40) counts and (230, 120, 40) does
                // not. Close corners may count a pixel twice, which does no harm as the total only
                // has to be above 0.
                red += qRed(px) > 200 && qGreen(px) < 80 && qBlue(px) < 80;
            }
    }
    EXPECT_GT(red, 0) << "the preview's corners are drawn in red";
}

TEST_F(WireModeTest, ContactsPassedOverStayFree)
{
    Contact* passed = middle->FindContactByName("in1");
    POINT a = at(left->FindContactByName("out1")), b = at(right->FindContactByName("in1"));
    mode->OnMouseMove(0, a.x, a.y);
    mode->OnLButtonDown(MK_LBUTTON, a.x, a.y);
    mode->OnMouseMove(MK_LBUTTON, a.x + 10, a.y + 10);
    // Makes the contact the target for a moment without releasing there. Moving on has to give it
    // up again.
    mode->OnMouseMove(MK_LBUTTON, at(passed).x, at(passed).y);
    EXPECT_EQ(mode->GetTarget(), passed);
    mode->OnMouseMove(MK_LBUTTON, b.x, b.y);
    mode->OnLButtonUp(0, b.x, b.y);
    ASSERT_EQ(wires().size(), 1u);
    EXPECT_FALSE(passed->HasWireNode());
    // Abandoned half-way: nothing keeps the preview.
    mode->OnMouseMove(0, at(passed).x, at(passed).y);
    mode->OnLButtonDown(MK_LBUTTON, at(passed).x, at(passed).y);
    mode->OnMouseMove(MK_LBUTTON, at(passed).x + 30, at(passed).y + 30);
    // Replaces the mode in the middle of a drawing, with no release sent. The start contact must
    // come out free, and the one wire counted below is the one drawn earlier.
    view->SetViewState(new EditState(view));
    EXPECT_FALSE(passed->HasWireNode());
    EXPECT_EQ(wires().size(), 1u);
}
