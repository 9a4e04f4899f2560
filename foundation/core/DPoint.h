#pragma once
// Point and rectangle in sheet coordinates (doubles), each with an integer copy of its coordinates
// (the truncation toward zero) for interfaces that take POINT or RECT.
#include <cstdint>

#include "foundation/core/PointRect.h"

namespace vemo {

// Truncation toward zero into 32 bits; infinite and out-of-range values saturate, NaN gives 0.
std::int32_t truncToInt32(double v);

} // namespace vemo

// Every coordinate read from a file lies within this distance of the sheet's origin.
inline constexpr double kSheetCoordinateLimit = 1.0e6;
// A finite number within the sheet's range.
inline bool IsSheetCoordinate(double v)
{
    return v >= -kSheetCoordinateLimit && v <= kSheetCoordinateLimit;
}
// The nearest coordinate within the range (NaN gives 0).
inline double ClampToSheet(double v)
{
    if (v != v)
        return 0.0;
    return v < -kSheetCoordinateLimit  ? -kSheetCoordinateLimit
           : v > kSheetCoordinateLimit ? kSheetCoordinateLimit
                                       : v;
}

namespace vemo {

} // namespace vemo

class DPoint : public POINT
{
public:
    double x = 0.0;
    double y = 0.0;

    DPoint();
    DPoint(int ix, int iy);
    DPoint(POINT p);
    DPoint(double dx, double dy);
    DPoint(const DPoint& other) = default;
    virtual ~DPoint();

    DPoint& operator=(const DPoint& other);
    DPoint& operator=(const POINT& p);

    void Offset(double dx, double dy);
    void Offset(const DPoint& other);
    DPoint& operator-=(const DPoint& other);

    DPoint operator-() const;
    DPoint operator+(const DPoint& other) const;
    DPoint operator-(const DPoint& other) const;
    DPoint operator/(double divisor) const;

    bool operator==(const DPoint& other) const;
    bool operator!=(const DPoint& other) const;

    static void SetTolerance(double tolerance);
    static double GetTolerance();

    // The integer part.
    const POINT& IntPoint() const { return *this; }

private:
    void updateInt();
};

class DRect : public RECT
{
public:
    double top = 0.0;
    double bottom = 0.0;
    double left = 0.0;
    double right = 0.0;

    DRect();
    DRect(double l, double t, double r, double b);
    DRect(int l, int t, int r, int b);
    DRect(POINT topLeft, POINT bottomRight);
    DRect(const DPoint& topLeft, const DPoint& bottomRight);
    DRect(const DRect& other) = default;
    DRect& operator=(const DRect& other) = default;
    virtual ~DRect();

    void SetRect(const DPoint& topLeft, const DPoint& bottomRight);
    void NormalizeRect();
    bool PtInRect(const DPoint& p) const;
    bool IsRectNull() const;

    // The integer rectangle.
    const RECT& IntRect() const { return *this; }

private:
    void updateInt();
};
