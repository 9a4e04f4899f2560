/*
 * Pins down how points and rectangles made of doubles keep an integer copy beside them. Many of
 * the tests set or change the double values, then read the integer side through two small helpers
 * to see that it follows. The conversion cuts toward zero and clamps to the 32-bit range, and
 * comparing points uses a tolerance shared by the whole class.
 */
#include "foundation/core/DPoint.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Passes on a reference, so read it while the point still exists; the tests hand in named objects.
const POINT& ip(const DPoint& p)
{
    return p.IntPoint();
}
const RECT& ir(const DRect& r)
{
    return r.IntRect();
}

TEST(DPoint, IntegerPartTruncatesTowardZero)
{
    // Floor would give -3 for -2.7; truncation gives -2, and -0.5 below becomes 0.
    DPoint a(2.7, -2.7);
    EXPECT_EQ(ip(a).x, 2);
    EXPECT_EQ(ip(a).y, -2);
    DPoint b(-0.5, 0.5);
    EXPECT_EQ(ip(b).x, 0);
    EXPECT_EQ(ip(b).y, 0);
}

TEST(DPoint, ConversionSaturates)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double v;
        std::int32_t expected;
    } cases[] = {
        {inf, INT32_MAX},          {-inf, INT32_MIN},          {nan, 0},
        {1e300, INT32_MAX},        {-1e300, INT32_MIN},        {2147483647.9, INT32_MAX},
        {2147483648.0, INT32_MAX}, {-2147483648.9, INT32_MIN}, {-2147483649.0, INT32_MIN},
        {123456.99, 123456},       {-123456.99, -123456},
    };
    // Casting a double outside the int range is undefined in C++, so the limits must be tested
    // first. 2147483647.9 still truncates into range, while 2147483648.0 must be clamped, and both
    // give INT32_MAX.
    for (const auto& c : cases) {
        EXPECT_EQ(vemo::truncToInt32(c.v), c.expected) << "value " << c.v;
        DPoint p(c.v, -c.v);
        EXPECT_EQ(ip(p).x, c.expected) << "value " << c.v;
        DRect r(c.v, c.v, c.v, c.v);
        EXPECT_EQ(ir(r).left, c.expected) << "value " << c.v;
        EXPECT_EQ(ir(r).bottom, c.expected) << "value " << c.v;
    }
}

TEST(DPoint, ConstructorsAndAssignment)
{
    POINT q;
    q.x = 3;
    q.y = -4;
    DPoint a(q);
    EXPECT_EQ(a.x, 3.0);
    EXPECT_EQ(a.y, -4.0);
    DPoint b;
    EXPECT_EQ(b.x, 0.0);
    b = DPoint(1.5, 2.5);
    EXPECT_EQ(b.x, 1.5);
    EXPECT_EQ(ip(b).y, 2);
    q.x = 7;
    b = q;
    EXPECT_EQ(b.x, 7.0);
    EXPECT_EQ(ip(b).x, 7);
    DPoint c(b);
    EXPECT_EQ(c.x, 7.0);
    EXPECT_EQ(ip(c).y, -4);
}

TEST(DPoint, OffsetAndArithmetic)
{
    DPoint p(1.0, 1.0);
    p.Offset(0.9, -2.5);
    EXPECT_DOUBLE_EQ(p.x, 1.9);
    EXPECT_EQ(ip(p).x, 1);
    EXPECT_EQ(ip(p).y, -1);
    // 1.9 + 0.2 is 2.1, so the integer x becomes 2; adding the truncated parts, 1 + 0, would leave
    // 1.
    p.Offset(DPoint(0.2, 0.0));
    EXPECT_EQ(ip(p).x, 2);
    p -= DPoint(3.0, 0.0);
    EXPECT_DOUBLE_EQ(p.x, -0.9);
    EXPECT_EQ(ip(p).x, 0);

    DPoint s = DPoint(1.5, 2.5) + DPoint(1.0, 1.0);
    EXPECT_EQ(s.x, 2.5);
    EXPECT_EQ(ip(s).x, 2);
    DPoint d = DPoint(1.5, 2.5) - DPoint(1.0, 1.0);
    EXPECT_EQ(d.y, 1.5);
    DPoint n = -DPoint(1.5, -2.5);
    EXPECT_EQ(n.x, -1.5);
    EXPECT_EQ(n.y, 2.5);
}

TEST(DPoint, DivisionMultipliesByReciprocal)
{
    DPoint q = DPoint(3.0, 6.0) / 3.0;
    EXPECT_EQ(q.x, 3.0 * (1.0 / 3.0));
    EXPECT_EQ(q.y, 6.0 * (1.0 / 3.0));
    // The reciprocal is infinite: 1 * inf is infinite and 0 * inf is NaN, which convert to
    // INT32_MAX and 0.
    DPoint z = DPoint(1.0, 0.0) / 0.0;
    EXPECT_TRUE(std::isinf(z.x));
    EXPECT_TRUE(std::isnan(z.y));
    EXPECT_EQ(ip(z).x, INT32_MAX);
    EXPECT_EQ(ip(z).y, 0);
}

TEST(DPoint, EqualityUsesTolerance)
{
    EXPECT_FALSE(DPoint(1.0, 1.0) == DPoint(1.0, 1.000000000001));
    EXPECT_TRUE(DPoint(1.0, 1.0) == DPoint(1.0, 1.0));
    EXPECT_TRUE(DPoint(1.0, 1.0) != DPoint(1.0, 1.000000000001));
    // The default tolerance's square must not underflow: points 1e-290 apart differ.
    EXPECT_FALSE(DPoint(0.0, 0.0) == DPoint(1e-290, 0.0));
    EXPECT_TRUE(DPoint(0.0, 0.0) == DPoint(1e-301, 0.0));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN compares unequal to itself, so two points built from the same NaN differ.
    EXPECT_FALSE(DPoint(nan, 0.0) == DPoint(nan, 0.0));
    EXPECT_TRUE(DPoint(nan, 0.0) != DPoint(0.0, 0.0));

    // The tolerance is static, so a value left behind would change comparisons in later tests.
    const double old = DPoint::GetTolerance();
    DPoint::SetTolerance(0.1);
    // Steps of 0.05 on both axes put the points about 0.071 apart, within 0.1; steps of 0.1 put
    // them about 0.141 apart.
    EXPECT_TRUE(DPoint(1.0, 1.0) == DPoint(1.05, 1.05));
    EXPECT_FALSE(DPoint(1.0, 1.0) == DPoint(1.1, 1.1));
    DPoint::SetTolerance(old);
}

TEST(DRect, ConstructionAndIntegerRectangle)
{
    DRect r(1.5, 2.5, -3.5, 4.9);
    EXPECT_EQ(r.left, 1.5);
    EXPECT_EQ(r.top, 2.5);
    EXPECT_EQ(r.right, -3.5);
    EXPECT_EQ(r.bottom, 4.9);
    EXPECT_EQ(ir(r).left, 1);
    EXPECT_EQ(ir(r).top, 2);
    EXPECT_EQ(ir(r).right, -3);
    EXPECT_EQ(ir(r).bottom, 4);

    DRect i(1, 2, 3, 4);
    EXPECT_EQ(i.right, 3.0);
    POINT a{5, 6}, b{7, 8};
    DRect p(a, b);
    EXPECT_EQ(p.left, 5.0);
    EXPECT_EQ(p.bottom, 8.0);
    DRect d(DPoint(0.5, 1.5), DPoint(2.5, 3.5));
    EXPECT_EQ(d.top, 1.5);
    EXPECT_EQ(ir(d).right, 2);
    DRect c = d;
    EXPECT_EQ(c.right, 2.5);
    EXPECT_EQ(ir(c).bottom, 3);
}

TEST(DRect, PtInRectExcludesEdges)
{
    DRect r(0.0, 0.0, 10.0, 10.0);
    EXPECT_TRUE(r.PtInRect(DPoint(5.0, 5.0)));
    for (const DPoint& p : {DPoint(0.0, 5.0), DPoint(10.0, 5.0), DPoint(5.0, 0.0), DPoint(5.0, 10.0)})
        EXPECT_FALSE(r.PtInRect(p)) << p.x << "," << p.y;
}

TEST(DRect, NormalizeSwapsReversedSides)
{
    // With left above right no x lies between them, so a reversed rectangle contains nothing until
    // it is normalized.
    DRect r(10.0, 10.0, 0.0, 0.0);
    EXPECT_FALSE(r.PtInRect(DPoint(5.0, 5.0)));
    r.NormalizeRect();
    EXPECT_EQ(r.left, 0.0);
    EXPECT_EQ(r.top, 0.0);
    EXPECT_EQ(r.right, 10.0);
    EXPECT_EQ(r.bottom, 10.0);
    EXPECT_EQ(ir(r).right, 10);
    EXPECT_EQ(ir(r).left, 0);
    EXPECT_TRUE(r.PtInRect(DPoint(5.0, 5.0)));
}

TEST(DRect, IsRectNull)
{
    EXPECT_TRUE(DRect().IsRectNull());
    // Tested on the doubles: 1e-300 counts, although the integer rectangle would be zero
    // throughout.
    EXPECT_FALSE(DRect(0.0, 0.0, 0.0, 1e-300).IsRectNull());
    EXPECT_FALSE(DRect(-1e-300, 0.0, 0.0, 0.0).IsRectNull());
}

} // namespace
