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
