/*
 * Holds point and rectangle coordinates as doubles and keeps beside them a truncated integer copy
 * in the POINT or RECT base. The constructors, the assignments from a point and the methods that
 * change coordinates end in updateInt, which rebuilds that copy. Code that writes the double
 * members directly leaves the copy stale until one of those methods runs. Points are compared by
 * distance, against one tolerance that is kept here and not in the points.
 */
#include "foundation/core/DPoint.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <utility>

namespace vemo {

std::int32_t truncToInt32(double v)
{
    // NaN fails both range checks below and would reach the cast, whose result is then undefined.
    if (std::isnan(v))
        return 0;
    if (v >= 2147483648.0)
        return std::numeric_limits<std::int32_t>::max();
    // The bound lies one below the type's minimum because truncation goes toward zero:
    // -2147483648.5 still becomes -2147483648, which fits.
    if (v <= -2147483649.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

} // namespace vemo

namespace {
double g_tolerance = 1e-300;
}

// The squares of tolerances near 1e-300 must not underflow to zero.
static_assert(LDBL_MIN_EXP < 2 * DBL_MIN_EXP - DBL_MANT_DIG,
              "long double needs a wider exponent than double");

DPoint::DPoint()
{
    updateInt();
}

DPoint::DPoint(int ix, int iy) : x(ix), y(iy)
{
    updateInt();
}

DPoint::DPoint(POINT p) : x(p.x), y(p.y)
{
    updateInt();
}

DPoint::DPoint(double dx, double dy) : x(dx), y(dy)
{
    updateInt();
}

DPoint::~DPoint() = default;

void DPoint::updateInt()
{
    POINT::x = vemo::truncToInt32(x);
    POINT::y = vemo::truncToInt32(y);
}

DPoint& DPoint::operator=(const DPoint& other)
{
    x = other.x;
    y = other.y;
    updateInt();
    return *this;
}

DPoint& DPoint::operator=(const POINT& p)
{
    x = p.x;
    y = p.y;
    updateInt();
    return *this;
}

void DPoint::Offset(double dx, double dy)
{
    x += dx;
    y += dy;
    updateInt();
}

void DPoint::Offset(const DPoint& other)
{
    Offset(other.x, other.y);
}

DPoint& DPoint::operator-=(const DPoint& other)
{
    x -= other.x;
    y -= other.y;
    updateInt();
    return *this;
}

DPoint DPoint::operator-() const
{
    return DPoint(-x, -y);
}

DPoint DPoint::operator+(const DPoint& other) const
{
    return DPoint(x + other.x, y + other.y);
}

DPoint DPoint::operator-(const DPoint& other) const
{
    return DPoint(x - other.x, y - other.y);
}

DPoint DPoint::operator/(double divisor) const
{
    // A zero divisor gives an infinite reciprocal: a non-zero coordinate becomes infinite and its
    // integer copy saturates, a zero coordinate becomes NaN and its copy 0.
    const double r = 1.0 / divisor;
    return DPoint(x * r, y * r);
}

// Compares squares, so no root is needed and the sign of the tolerance has no effect. The limit
// itself counts as equal: with tolerance 5, (0,0) equals (3,4), as 25 <= 25. A NaN coordinate
// makes the points unequal.
bool DPoint::operator==(const DPoint& other) const
{
    const long double dx = static_cast<long double>(x) - other.x;
    const long double dy = static_cast<long double>(y) - other.y;
    const long double t = g_tolerance;
    return dx * dx + dy * dy <= t * t;
}

bool DPoint::operator!=(const DPoint& other) const
{
    return !(*this == other);
}

void DPoint::SetTolerance(double tolerance)
{
    g_tolerance = tolerance;
}

double DPoint::GetTolerance()
{
    return g_tolerance;
}

DRect::DRect()
{
    SetRect(DPoint(0.0, 0.0), DPoint(0.0, 0.0));
}

DRect::DRect(double l, double t, double r, double b)
{
    SetRect(DPoint(l, t), DPoint(r, b));
}

DRect::DRect(int l, int t, int r, int b)
{
    SetRect(DPoint(l, t), DPoint(r, b));
}

DRect::DRect(POINT topLeft, POINT bottomRight)
{
    SetRect(DPoint(topLeft), DPoint(bottomRight));
}

DRect::DRect(const DPoint& topLeft, const DPoint& bottomRight)
{
    SetRect(topLeft, bottomRight);
}

DRect::~DRect() = default;

void DRect::updateInt()
{
    RECT::left = vemo::truncToInt32(left);
    RECT::top = vemo::truncToInt32(top);
    RECT::right = vemo::truncToInt32(right);
    RECT::bottom = vemo::truncToInt32(bottom);
}

void DRect::SetRect(const DPoint& topLeft, const DPoint& bottomRight)
{
    left = topLeft.x;
    top = topLeft.y;
    right = bottomRight.x;
    bottom = bottomRight.y;
    updateInt();
}

void DRect::NormalizeRect()
{
    if (top > bottom)
        std::swap(top, bottom);
    if (left > right)
        std::swap(left, right);
    updateInt();
}

// Points on an edge are outside. The test needs left < right and top < bottom, so a rectangle with
// swapped edges contains nothing until NormalizeRect has run.
bool DRect::PtInRect(const DPoint& p) const
{
    return left < p.x && p.x < right && top < p.y && p.y < bottom;
}

bool DRect::IsRectNull() const
{
    return left == 0.0 && top == 0.0 && right == 0.0 && bottom == 0.0;
}
