#include "WiringTestSupport.h"

#include "wiring/WireRouter.h"

using namespace wiringtest;

class RoutingTest : public Sheet
{
protected:
    CompoundWire* wireBetween(Contact* s, Contact* e)
    {
        auto* w = new CompoundWire(grafUtil.get(), "", &view.obstacleList.get());
        w->SetSideObject(s, 0);
        w->SetSideObject(e, 1);
        w->SetOwner(chip.get());
        view.wireList.push_back(w);
        return w;
    }
    static bool crosses(const DPoint& a, const DPoint& b, const DRect& r)
    {
        const double l = std::min(a.x, b.x), rr = std::max(a.x, b.x), t = std::min(a.y, b.y),
                     bo = std::max(a.y, b.y);
        return rr > r.left && l < r.right && bo > r.top && t < r.bottom;
    }
};

TEST_F(RoutingTest, StraightRunWithoutObstacles)
{
    TestCam* a = cam(DRect(10.0, 40.0, 14.0, 44.0));
    TestCam* b = cam(DRect(30.0, 40.0, 34.0, 44.0));
    CompoundWire* w = wireBetween(contact(a, 14.0, 42.0, "right", 8), contact(b, 30.0, 42.0, "left", 0));
    rebuildObstacles();
    ASSERT_TRUE(w->Reroute());
    EXPECT_EQ(w->Points().size(), 4u);
    EXPECT_TRUE(CoordinatesAligned(w->Points()[1], w->Points()[2], 1, 0));
}

TEST_F(RoutingTest, StaircaseAroundACam)
{
    TestCam* a = cam(DRect(10.0, 40.0, 14.0, 44.0));
    TestCam* b = cam(DRect(30.0, 50.0, 34.0, 54.0));
    const DRect blockBody(18.0, 38.0, 22.0, 56.0);
    cam(blockBody);
    CompoundWire* w = wireBetween(contact(a, 14.0, 42.0, "right", 8), contact(b, 30.0, 52.0, "left", 0));
    rebuildObstacles();
    ASSERT_TRUE(w->Reroute());
    const auto& p = w->Points();
    ASSERT_GE(p.size(), 6u);
    for (size_t i = 1; i + 2 < p.size(); ++i) {
        EXPECT_TRUE(CoordinatesAligned(p[i], p[i + 1], 0, 0) || CoordinatesAligned(p[i], p[i + 1], 1, 0))
            << i;
        EXPECT_FALSE(crosses(p[i], p[i + 1], blockBody)) << i;
    }
    EXPECT_TRUE(w->IsRouteValid());
}

TEST_F(RoutingTest, EnclosedEndFailsAndKeepsTheFallback)
{
    TestCam* a = cam(DRect(10.0, 40.0, 14.0, 44.0));
    TestCam* b = cam(DRect(50.0, 50.0, 52.0, 52.0));
    // a box around the end CAM
    cam(DRect(45.0, 45.0, 57.0, 46.0));
    cam(DRect(45.0, 56.0, 57.0, 57.0));
    cam(DRect(45.0, 45.0, 46.0, 57.0));
    cam(DRect(56.0, 45.0, 57.0, 57.0));
    CompoundWire* w = wireBetween(contact(a, 14.0, 42.0, "right", 8), contact(b, 50.0, 51.0, "left", 0));
    rebuildObstacles();
    EXPECT_FALSE(w->Reroute());
    EXPECT_EQ(w->Points().size(), 4u);
    EXPECT_FALSE(w->IsRouteValid());
}

TEST_F(RoutingTest, ClearLengthRules)
{
    TestCam* a = cam(DRect(10.0, 40.0, 14.0, 44.0));
    TestCam* b = cam(DRect(30.0, 40.0, 34.0, 44.0));
    CompoundWire* w = wireBetween(contact(a, 14.0, 42.0, "right", 8), contact(b, 30.0, 42.0, "left", 0));
    cam(DRect(20.0, 41.0, 22.0, 43.0));
    rebuildObstacles();
    WireRouter* r = w->GetRouter();
    EXPECT_DOUBLE_EQ(r->ClearLength(w, DPoint(15.0, 42.0), DPoint(25.0, 42.0)), 5.0);
    EXPECT_DOUBLE_EQ(r->ClearLength(w, DPoint(15.0, 50.0), DPoint(25.0, 50.0)), 10.0);
    // a slanted segment with any obstacle is not clear; a start inside an obstacle neither
    EXPECT_EQ(r->ClearLength(w, DPoint(15.0, 60.0), DPoint(25.0, 70.0)), 0.0);
    EXPECT_EQ(r->ClearLength(w, DPoint(21.0, 42.0), DPoint(21.0, 60.0)), 0.0);
    // a run along an edge stays clear when a save has moved it by the file's rounding (ten decimals)
    for (const double off : {-3e-11, 0.0, 3e-11}) {
        EXPECT_DOUBLE_EQ(r->ClearLength(w, DPoint(15.0, 43.0 + off), DPoint(25.0, 43.0 + off)), 10.0) << off;
        EXPECT_DOUBLE_EQ(r->ClearLength(w, DPoint(20.0 + off, 35.0), DPoint(20.0 + off, 41.5)), 6.5) << off;
    }
    // a CAM of another chip does not block an on-chip net
    Drawable other;
    other.SetObjectType(DRAWABLE_CHIP);
    cam(DRect(20.0, 49.0, 22.0, 51.0), &other);
    rebuildObstacles();
    EXPECT_DOUBLE_EQ(r->ClearLength(w, DPoint(15.0, 50.0), DPoint(25.0, 50.0)), 10.0);
}

TEST_F(RoutingTest, SegmentDragRestoresAndSplitAtNode)
{
    TestCam* a = cam(DRect(10.0, 40.0, 14.0, 44.0));
    TestCam* b = cam(DRect(30.0, 50.0, 34.0, 54.0));
    CompoundWire* w = wireBetween(contact(a, 14.0, 42.0, "right", 8), contact(b, 30.0, 52.0, "left", 0));
    rebuildObstacles();
    ASSERT_TRUE(w->Reroute());
    const std::vector<DPoint> before = w->Points();
    // grab the first marked segment by its midpoint
    size_t seg = 0;
    for (size_t i = 1; i + 2 < before.size(); ++i)
        if (!PointsCoincide(before[i], before[i + 1])) {
            seg = i;
            break;
        }
    ASSERT_NE(seg, 0u);
    const DPoint mid((before[seg].x + before[seg + 1].x) / 2, (before[seg].y + before[seg + 1].y) / 2);
    const POINT pm = grafUtil->LogicalToDevice(mid, true);
    ASSERT_TRUE(w->BeginSegmentDrag(pm.x, pm.y, false));
    EXPECT_TRUE(w->DragSegment(pm.x + 20, pm.y + 20));
    EXPECT_TRUE(w->FinishSegmentDrag(-50, -50));
    EXPECT_FALSE(w->IsHidden());
    ASSERT_GE(w->Points().size(), 4u);
    EXPECT_EQ(w->Points().front(), before.front());
    EXPECT_EQ(w->Points().back(), before.back());

    // split at a node put on the wire
    auto* node = new WireNode(grafUtil.get(), 0.0, 0.0, 0.0);
    Singleton<WireNodeManager>::Instance()->AddNode(node);
    w->SnapNodeToWire(mid, node);
    CompoundWire* r = CompoundWire::SplitAtNode(w, node);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetSideObject(1), node);
    EXPECT_EQ(w->GetSideObject(0), node);
    EXPECT_EQ(node->GetWireCount(), 2);
    EXPECT_EQ(r->Points().back(), node->GetLocation());
    EXPECT_EQ(w->Points().front(), node->GetLocation());
    EXPECT_EQ(r->GetColor(), w->GetColor());
    EXPECT_EQ(view.wireList.size(), 2u);
}

// A route that only an alternative finds (here the end moved clear of a CAM that stands between the ends)
// keeps every point on the window's pixels: its runs stay level or upright and pass the re-check.
TEST_F(RoutingTest, AnAlternativeRouteStaysOnThePixels)
{
    TestCam* a = cam(DRect(12.006, 43.11, 15.006, 44.6123));
    TestCam* b = cam(DRect(26.7024, 39.111, 29.7024, 41.1042));
    const DRect blockBody(16.5276, 40.0734, 18.2508, 44.7232);
    cam(blockBody);
    CompoundWire* w =
        wireBetween(contact(a, 15.006, 43.86115, "right", 8), contact(b, 26.7024, 40.1076, "left", 0));
    rebuildObstacles();
    ASSERT_TRUE(w->Reroute());
    const auto& p = w->Points();
    ASSERT_GE(p.size(), 6u);
    for (size_t i = 1; i + 1 < p.size(); ++i) {
        const DPoint on = grafUtil->SnapToPixel(p[i]);
        EXPECT_TRUE(on.x == p[i].x && on.y == p[i].y) << i << ": " << p[i].x << ", " << p[i].y;
        if (i + 2 < p.size()) {
            EXPECT_TRUE(p[i].x == p[i + 1].x || p[i].y == p[i + 1].y) << i;
            EXPECT_FALSE(crosses(p[i], p[i + 1], blockBody)) << i;
        }
    }
    rebuildObstacles();
    EXPECT_TRUE(w->ValidateRoute());
}

// A staircase is taken only when every run of it is clear: where the only staircase the router finds
// runs through a CAM, there is no route, and the wire keeps the fallback that the re-check routes again.
TEST_F(RoutingTest, AStaircaseThroughACamIsNoRoute)
{
    TestCam* a = cam(DRect(10.683, 48.018, 13.683, 49.9098));
    TestCam* b = cam(DRect(35.8528, 30.063, 38.8528, 32.7827));
    cam(DRect(18.23, 45.4556, 21.0632, 52.5162));
    CompoundWire* w =
        wireBetween(contact(a, 13.683, 48.9639, "right", 8), contact(b, 35.8528, 31.42285, "left", 0));
    rebuildObstacles();
    EXPECT_FALSE(w->Reroute());
    EXPECT_EQ(w->Points().size(), 4u);
    EXPECT_FALSE(w->IsRouteValid());
}
