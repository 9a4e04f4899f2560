/*
 * Measures closeness as it looks on screen: coordinates are snapped through the view's GrafUtil,
 * and their difference is compared with a pixel count times the sheet size of one pixel. Without a
 * GrafUtil the points stay unsnapped and a pixel counts as 0.05.
 */
#include "wiring/WireGeometry.h"

#include "foundation/GrafUtil.h"
#include "foundation/SheetHost.h"

#include <cmath>

namespace vemo::wiring {

DPoint unitsPerPixel()
{
    if (GrafUtil* g = vemo::sheetHost().GetGrafUtil())
        return g->GetUnitsPerPixel();
    return DPoint(0.05, 0.05);
}

DPoint snap(const DPoint& p)
{
    if (GrafUtil* g = vemo::sheetHost().GetGrafUtil())
        return g->SnapToPixel(p);
    return p;
}

} // namespace vemo::wiring

double PointDistance(const DPoint& a, const DPoint& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

bool CoordinatesAligned(double a, double b, int axis, int pixels)
{
    DPoint pa = axis == 0 ? DPoint(a, 0.0) : DPoint(0.0, a);
    DPoint pb = axis == 0 ? DPoint(b, 0.0) : DPoint(0.0, b);
    pa = vemo::wiring::snap(pa);
    pb = vemo::wiring::snap(pb);
    const DPoint upp = vemo::wiring::unitsPerPixel();
    const double d = axis == 0 ? std::fabs(pa.x - pb.x) : std::fabs(pa.y - pb.y);
    const double one = axis == 0 ? upp.x : upp.y;
    // The 1e-9 absorbs rounding: at 0.05 per pixel and 2 pixels, 1.00 and 1.10 differ by a hair
    // more than 0.1 and still match.
    return d <= pixels * one + 1e-9;
}

bool CoordinatesAligned(const DPoint& a, const DPoint& b, int axis, int pixels)
{
    return axis == 0 ? CoordinatesAligned(a.x, b.x, 0, pixels) : CoordinatesAligned(a.y, b.y, 1, pixels);
}

bool PointsCoincide(const DPoint& a, const DPoint& b)
{
    return CoordinatesAligned(a.x, b.x, 0, 2) && CoordinatesAligned(a.y, b.y, 1, 2);
}
