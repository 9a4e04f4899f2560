#pragma once
// Geometry helpers of the wiring: distances in sheet units, comparisons in window pixels of the
// design view at its current zoom.
#include "foundation/core/DPoint.h"

double PointDistance(const DPoint& a, const DPoint& b);
// Both coordinates on the axis (0 x, 1 y) snapped to window pixels; true when they differ by at most
// the given number of pixels.
bool CoordinatesAligned(double a, double b, int axis, int pixels);
bool CoordinatesAligned(const DPoint& a, const DPoint& b, int axis, int pixels);
// Both points snapped; within 2 pixels on both axes.
bool PointsCoincide(const DPoint& a, const DPoint& b);

namespace vemo::wiring {
// Sheet size of one window pixel of the design view (0.05 on each axis without a view).
DPoint unitsPerPixel();
DPoint snap(const DPoint& p);
// A clear length counts as the whole length within rounding.
inline bool isFull(double clear, double length)
{
    return clear >= length - 1e-9;
}
} // namespace vemo::wiring
