/*
 * Drives the end drag of a wire the way the edit mode does: StartEndDrag, then a CAM move and
 * DragEnd for each step, then FinishEndDrag. With a wire node at the wire's other end, the start
 * joins the node's two remaining wires into one and the finish splits it again, so the view goes
 * from three wires to two and back. The tests follow the net's ends, points, colours and route
 * methods through that cycle, also when no route can be found and when the wire has no node at
 * all.
 */
#include "WiringTestSupport.h"

#include <algorithm>
#include <set>

using namespace wiringtest;

namespace {

// A CAM whose body moves with the contacts the edit mode drags.
class MovableCam : public TestCam
{
public:
    MovableCam(const DRect& body, Drawable* chip) : TestCam(body, chip), body_(body) {}
    DRect GetExtentRect() override { return body_; }
    void Move(double dx, double dy)
    {
        body_ = DRect(body_.left + dx, body_.top + dy, body_.right + dx, body_.bottom + dy);
    }

private:
    DRect body_;
};

} // namespace

// A net of three CAMs: the output of a drives b and c, joined at one wire node.
class EditingTest : public Sheet
{
protected:
    void SetUp() override
    {
        Sheet::SetUp();
        a = cam(DRect(10.0, 40.0, 14.0, 44.0));
        b = cam(DRect(30.0, 40.0, 34.0, 44.0));
        // Added by hand, because cam() returns a plain TestCam, which has no Move(). The list owns
        // the object and c only borrows it.
        cams.push_back(std::make_unique<MovableCam>(DRect(30.0, 60.0, 34.0, 64.0), chip.get()));
        c = static_cast<MovableCam*>(cams.back().get());
        out = contact(a, 14.0, 42.0, "right", 8);
        in1 = contact(b, 30.0, 42.0, "left", 0);
        in2 = contact(c, 30.0, 62.0, "left", 0);
        rebuildObstacles();
    }

    void buildNet()
    {
        ASSERT_TRUE(meshes()->ConnectContacts(out, in1));
        ASSERT_TRUE(meshes()->ConnectContacts(in2, in1));
        ASSERT_EQ(view.wireList.size(), 3u);
        mesh = view.wireList[0]->GetMeshId();
        ASSERT_EQ(meshes()->GetMeshNodes(mesh).size(), 1u);
        node = meshes()->GetMeshNodes(mesh)[0];
        // The wire to in2 may hold it at either end, so both are searched and movingEnd keeps the
        // one that was found.
        for (CompoundWire* w : view.wireList)
            for (int end = 0; end < 2; ++end)
                if (w->GetSideObject(end) == in2) {
                    moving = w;
                    movingEnd = end;
                }
        ASSERT_NE(moving, nullptr);
        ASSERT_EQ(moving->GetSideObject(1 - movingEnd), node);
    }

    // What the edit mode does while the CAM carrying the moving end is dragged.
    void moveCam(double dx, double dy)
    {
        // Moving the body leaves the contact where it was, so the contact gets the same offset,
        // and the obstacles are rebuilt last so that the next reroute sees the body in its new
        // place.
        c->Move(dx, dy);
        const DPoint p = in2->GetLocation();
        in2->SetPosition(p.x + dx, p.y + dy);
        rebuildObstacles();
    }

    CompoundWire* wireWithEnds(Drawable* x, Drawable* y)
    {
        for (CompoundWire* w : view.wireList)
            if ((w->GetSideObject(0) == x && w->GetSideObject(1) == y) ||
                (w->GetSideObject(0) == y && w->GetSideObject(1) == x))
                return w;
        return nullptr;
    }

    // Every wire runs from its end-0 object to its end-1 object and belongs to the net.
    void expectConsistentNet(const char* label)
    {
        SCOPED_TRACE(label);
        EXPECT_EQ(view.wireList.size(), 3u);
        EXPECT_EQ(meshes()->GetMeshWires(mesh).size(), 3u);
        EXPECT_EQ(node->GetWireCount(), 3);
        EXPECT_FALSE(node->IsBeingDragged());
        EXPECT_NE(wireWithEnds(out, node), nullptr);
        EXPECT_NE(wireWithEnds(node, in1), nullptr);
        EXPECT_NE(wireWithEnds(in2, node), nullptr);
        for (CompoundWire* w : view.wireList) {
            ASSERT_TRUE(w->HasBothEnds());
            ASSERT_GE(w->Points().size(), 2u);
            // End 0 owns the first point and end 1 the last, so a wire whose ends were swapped
            // without turning its points fails here.
            EXPECT_TRUE(PointsCoincide(w->Points().front(), w->GetSideObject(0)->GetLocation()))
                << w->Points().front().x << "," << w->Points().front().y;
            EXPECT_TRUE(PointsCoincide(w->Points().back(), w->GetSideObject(1)->GetLocation()))
                << w->Points().back().x << "," << w->Points().back().y;
            EXPECT_FALSE(w->IsEndDragActive());
            EXPECT_EQ(w->GetJoinedWire(), nullptr);
            EXPECT_EQ(w->GetMeshId(), mesh);
        }
        EXPECT_EQ(meshes()->GetActiveContact(mesh), out);
    }

    TestCam *a = nullptr, *b = nullptr;
    MovableCam* c = nullptr;
    Contact *out = nullptr, *in1 = nullptr, *in2 = nullptr;
    int mesh = -1;
    WireNode* node = nullptr;
    CompoundWire* moving = nullptr;
    int movingEnd = 0;
};

TEST_F(EditingTest, EndDragJoinsThroughTheNodeAndSplitsAgain)
{
    struct Case
    {
        const char* name;
        double dx, dy;
        int steps;
        bool moved;
    };
    const Case cases[] = {
        {"down", 0.0, 4.0, 1, true},
        {"down in steps", 0.0, 1.0, 4, true},
        {"right", 6.0, 0.0, 2, true},
        {"up near the other input", 0.0, -8.0, 1, true},
        {"put back unmoved", 0.0, 3.0, 1, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TearDown();
        SetUp();
        // The fixture object is reused, so moving still points at a wire of the case before;
        // cleared, it can't pass the check below by accident.
        moving = nullptr;
        buildNet();
        // A fatal failure inside buildNet() returns only from buildNet(), so the test checks the
        // wire itself before using it.
        ASSERT_NE(moving, nullptr);
        const DPoint start = in2->GetLocation();

        moving->StartEndDrag(movingEnd);
        EXPECT_TRUE(moving->IsEndDragActive());
        // the other two wires run through the node's place as one wire for the move
        ASSERT_EQ(view.wireList.size(), 2u);
        CompoundWire* joined = moving->GetJoinedWire();
        ASSERT_NE(joined, nullptr);
        EXPECT_TRUE(joined->IsMerged());
        EXPECT_EQ(wireWithEnds(out, in1), joined);
        EXPECT_EQ(node->GetWireCount(), 1);
        EXPECT_TRUE(node->IsBeingDragged());

        for (int s = 0; s < k.steps; ++s) {
            moveCam(k.dx, k.dy);
            moving->DragEnd(movingEnd, true);
            const int end = moving->GetSideObject(0) == in2 ? 0 : 1;
            ASSERT_GE(moving->Points().size(), 2u);
            const DPoint tip = end == 0 ? moving->Points().front() : moving->Points().back();
            EXPECT_TRUE(PointsCoincide(tip, in2->GetLocation())) << s;
            // the node slides along the joined wire
            const POINT np = grafUtil->LogicalToDevice(node->GetLocation(), true);
            // The hit test works in device coordinates, which is why the node's logical location
            // was converted first; a result of 0 would mean that the node had left the joined
            // wire.
            EXPECT_NE(joined->HitTestWire(np.x, np.y), 0) << s;
        }
        // For "down in steps" four moves of 1.0 take the contact from y 62 to 66; whole numbers
        // like these are exact in a double, so plain equality works.
        EXPECT_EQ(in2->GetLocation(), DPoint(start.x + k.dx * k.steps, start.y + k.dy * k.steps));

        CompoundWire* split = moving->FinishEndDrag(movingEnd, k.moved);
        ASSERT_NE(split, nullptr);
        EXPECT_NE(std::find(view.wireList.begin(), view.wireList.end(), split), view.wireList.end());
        EXPECT_FALSE(moving->IsEndDragActive());
        expectConsistentNet(k.name);
        for (CompoundWire* w : view.wireList)
            EXPECT_FALSE(w->IsMerged());
    }
}

TEST_F(EditingTest, SplitGivesTheJoinedPartItsColourAndRouteMethodBack)
{
    buildNet();
    CompoundWire* toIn1 = wireWithEnds(node, in1);
    CompoundWire* fromOut = wireWithEnds(out, node);
    ASSERT_NE(toIn1, nullptr);
    ASSERT_NE(fromOut, nullptr);
    const COLORREF outColour = fromOut->GetColor();
    // Only the wire to in1 is marked, so after the split the two halves can be told apart by
    // colour and route method.
    toIn1->SetColorAndRedrawEnds(0x0000FF);
    toIn1->SetRouteMethod(1);
    ASSERT_NE(outColour, 0x0000FFu);

    moving->StartEndDrag(movingEnd);
    ASSERT_NE(moving->GetJoinedWire(), nullptr);
    moveCam(0.0, 2.0);
    moving->DragEnd(movingEnd, true);
    ASSERT_NE(moving->FinishEndDrag(movingEnd, true), nullptr);

    // The split may hand either half to a new object, so the wires are found again by their ends
    // instead of through the old pointers.
    CompoundWire* in1Part = wireWithEnds(node, in1);
    CompoundWire* outPart = wireWithEnds(out, node);
    ASSERT_NE(in1Part, nullptr);
    ASSERT_NE(outPart, nullptr);
    EXPECT_EQ(in1Part->GetColor(), 0x0000FFu);
    EXPECT_EQ(in1Part->GetRouteMethod(), 1);
    EXPECT_EQ(outPart->GetColor(), outColour);
    EXPECT_EQ(outPart->GetRouteMethod(), 2);
}

TEST_F(EditingTest, FailingRerouteFallsBackToStraightUntilTheDragEnds)
{
    buildNet();
    ASSERT_EQ(moving->GetRouteMethod(), 2);
    moving->StartEndDrag(movingEnd);
    // the moved CAM lands inside a closed box of other CAMs
    moveCam(20.0, 20.0);
    // The body now spans 50 to 54 in x and 80 to 84 in y. The four bars, each 1 thick, close a
    // ring from 45 to 59 and from 75 to 89 around it, with a gap of 4 on every side.
    const DRect body = c->GetExtentRect();
    cam(DRect(body.left - 5, body.top - 5, body.right + 5, body.top - 4));
    cam(DRect(body.left - 5, body.bottom + 4, body.right + 5, body.bottom + 5));
    cam(DRect(body.left - 5, body.top - 5, body.left - 4, body.bottom + 5));
    cam(DRect(body.right + 4, body.top - 5, body.right + 5, body.bottom + 5));
    rebuildObstacles();
    moving->DragEnd(movingEnd, true);
    EXPECT_EQ(moving->GetRouteMethod(), 0);
    // a second step keeps the fallback and the method to return to
    moving->DragEnd(movingEnd, true);
    EXPECT_EQ(moving->GetRouteMethod(), 0);

    // The first pass ends the drag already under way; the second starts a new one inside the same
    // box and ends it as unmoved. Method 2 must come back both times.
    for (const bool moved : {true, false}) {
        SCOPED_TRACE(moved);
        if (!moved) {
            moving->StartEndDrag(movingEnd);
            moving->DragEnd(movingEnd, true);
            EXPECT_EQ(moving->GetRouteMethod(), 0);
        }
        ASSERT_NE(moving->FinishEndDrag(movingEnd, moved), nullptr);
        EXPECT_EQ(moving->GetRouteMethod(), 2);
        EXPECT_EQ(view.wireList.size(), 3u);
        EXPECT_EQ(node->GetWireCount(), 3);
        EXPECT_FALSE(node->IsBeingDragged());
        for (CompoundWire* w : view.wireList)
            EXPECT_EQ(w->GetRouteMethod(), 2);
    }
}

TEST_F(EditingTest, EndDragBetweenTwoContactsJustReroutes)
{
    ASSERT_TRUE(meshes()->ConnectContacts(out, in2));
    ASSERT_EQ(view.wireList.size(), 1u);
    CompoundWire* w = view.wireList[0];
    const int end = w->GetSideObject(0) == in2 ? 0 : 1;
    // With a contact at each end there is no node to join through, so no second wire appears and
    // the finish returns null.
    w->StartEndDrag(end);
    EXPECT_EQ(w->GetJoinedWire(), nullptr);
    moveCam(0.0, 5.0);
    w->DragEnd(end, true);
    EXPECT_EQ(w->FinishEndDrag(end, true), nullptr);
    EXPECT_FALSE(w->IsEndDragActive());
    ASSERT_EQ(view.wireList.size(), 1u);
    const int e = w->GetSideObject(0) == in2 ? 0 : 1;
    const DPoint tip = e == 0 ? w->Points().front() : w->Points().back();
    EXPECT_TRUE(PointsCoincide(tip, DPoint(30.0, 67.0)));
    EXPECT_TRUE(w->IsRouteValid());
    EXPECT_EQ(in2->GetWireNode(), w->GetId());
}
