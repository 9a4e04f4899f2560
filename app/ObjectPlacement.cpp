/*
 * Searches for a free position and moves a chip or a CAM there. The base class holds the two
 * searches, spiral and raster, and asks the derived class for the area and for the test of each
 * point. The derived searches repaint the workspace first and replace the base's error text with
 * their own. PlaceAt tests the wanted point, searches from it if allowed, and then moves the
 * object. Positions are logical sheet coordinates, while the selection's validation takes offsets
 * in device units.
 */
#include "app/ObjectPlacement.h"

#include "app/SelectionManager.h"
#include "app/VEMOView.h"
#include "app/ViewState.h"
#include "cam/CAMg.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "foundation/GrafUtil.h"
#include "foundation/SheetHost.h"
#include "foundation/Singleton.h"
#include "wiring/WiringOperations.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The current view state builds the list when there is one; otherwise the general wiring routine
// does.
void rebuildObstacles()
{
    CVEMOView* view = GetVEMOView();
    if (view && view->GetViewState())
        view->GetViewState()->BuildObstacleList();
    else
        WiringOperations::BuildObstacleList();
}

void repaintWorkspace()
{
    if (CVEMOView* view = GetVEMOView())
        view->DrawWorkspace();
}

double clampInto(double v, double lo, double hi)
{
    // NaN and infinity become the lower bound. An upper bound below the lower one is raised to it,
    // because std::clamp requires ordered bounds: 0 to -5 gives 0.
    if (!std::isfinite(v))
        return lo;
    return std::clamp(v, lo, std::max(lo, hi));
}

} // namespace

DPoint ObjectPlacement::FindNearestFreePosition(double x, double y)
{
    rebuildObstacles();
    DRect a = GetPlacementArea();
    const double s = searchStep;
    // A start far outside the area (or not a number) would never end the spiral.
    x = clampInto(x, a.left, a.right);
    y = clampInto(y, a.top, a.bottom);
    if (IsPositionFree(x, y, false))
        return DPoint(x, y);
    double minX = x, maxX = x, minY = y, maxY = y;
    int n = 1;
    double d = -1.0;
    // Each pass walks one horizontal and one vertical leg of n steps, then lengthens n and turns
    // round. From (10, 10) with step 0.5 it tests (9.5, 10), (9.5, 9.5), (10, 9.5), (10.5, 9.5),
    // (10.5, 10), (10.5, 10.5). The loop ends only when all four sides are passed, so points
    // outside the area are also tested and IsPositionFree has to refuse them.
    while (a.left <= minX || maxX < a.right || a.top <= minY || maxY < a.bottom) {
        for (int i = 0; i < n; ++i) {
            x += d * s;
            if (IsPositionFree(x, y, false))
                return DPoint(x, y);
        }
        for (int i = 0; i < n; ++i) {
            y += d * s;
            if (IsPositionFree(x, y, false))
                return DPoint(x, y);
        }
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        ++n;
        d = -d;
    }
    throw std::string("Not enough space.");
}

DPoint ObjectPlacement::FindFreePosition()
{
    rebuildObstacles();
    DRect a = GetPlacementArea();
    // The right and bottom edges are not tested: an area of 0 to 100 with step 1 is scanned from 0
    // to 99. An empty area throws at once.
    for (double y = a.top; y < a.bottom; y += searchStep)
        for (double x = a.left; x < a.right; x += searchStep)
            if (IsPositionFree(x, y, false))
                return DPoint(x, y);
    throw std::string("Not enough space.");
}

// ---- CAMs

CamPlacement::CamPlacement(CAMg* cam, chip* c) : myCam(cam), myChip(c)
{
    // CAMs are searched at half the default step.
    searchStep = 0.5;
    DRect e = cam ? cam->GetExtentRect() : DRect();
    e.NormalizeRect();
    const double w = std::trunc(e.right - e.left), h = std::trunc(e.bottom - e.top);
    GrafUtil* gu = vemo::sheetHost().GetGrafUtil();
    if (myChip && gu) {
        RECT r = myChip->GetDeviceRect();
        DRect s = gu->DeviceToLogicalRect(r.left, r.top, r.right, r.bottom, true);
        s.NormalizeRect();
        // The area holds positions, not the whole CAM, so its size is taken off the far sides: a
        // chip from 10 to 40 and a CAM 6 wide allow x from 10 to 34. If the CAM is larger than the
        // chip, right falls below left and no position passes the bounds test.
        area =
            DRect(std::trunc(s.left), std::trunc(s.top), std::trunc(s.right) - w, std::trunc(s.bottom) - h);
    } else {
        area = DRect(0.0, 0.0, 100.0 - w, 100.0 - h);
    }
}

DPoint CamPlacement::FindNearestFreePosition(double x, double y)
{
    repaintWorkspace();
    try {
        // The spiral starts at the sheet point given, the one just tested.
        return ObjectPlacement::FindNearestFreePosition(x, y);
    } catch (const std::string&) {
        throw std::string("No available space for CAM placement.");
    }
}

DPoint CamPlacement::FindFreePosition()
{
    repaintWorkspace();
    try {
        return ObjectPlacement::FindFreePosition();
    } catch (const std::string&) {
        throw std::string("No available space for CAM placement.");
    }
}

bool CamPlacement::IsPositionFree(double x, double y, bool throwOnFailure)
{
    std::string message;
    GrafUtil* gu = vemo::sheetHost().GetGrafUtil();
    if (x < area.left || x > area.right || y < area.top || y > area.bottom) {
        message = "CAM location is out of bounds.";
    } else if (!gu || !myCam) {
        message = "Unable to perform validation.";
    } else {
        // Validation wants a movement, so the CAM's origin is subtracted from the target: origin
        // (120, 80) and target (150, 70) give (30, -10).
        POINT to = gu->LogicalToDevice(DPoint(x, y), true);
        POINT from = gu->LogicalToDevice(myCam->GetOrigin(), true);
        message = Singleton<SelectionManager>::Instance()->ValidateCamPlacement(myCam, to.x - from.x,
                                                                                to.y - from.y, false);
        // Without a target chip the CAM is meant for the free workspace, so a point on a chip is
        // refused even if validation accepted it.
        if (message.empty() && !myChip &&
            Singleton<ChipManager>::Instance()->FindChip(
                ChipFromPoint(DPoint(double(to.x), double(to.y)), 0)))
            message = "New CAM position must not be inside a chip.";
    }
    if (!message.empty() && throwOnFailure)
        throw message;
    return message.empty();
}

void CamPlacement::PlaceAt(double x, double y, bool allowSearch)
{
    rebuildObstacles();
    DPoint p(x, y);
    // Without a search the test itself throws its reason, so the next line runs only when
    // searching is allowed.
    if (!IsPositionFree(x, y, !allowSearch))
        p = FindNearestFreePosition(x, y);
    myCam->MoveTo(p);
}

// ---- chips

DPoint ChipPlacement::FindNearestFreePosition(double x, double y)
{
    repaintWorkspace();
    try {
        return ObjectPlacement::FindNearestFreePosition(x, y);
    } catch (const std::string&) {
        throw std::string("No available space for chip placement.");
    }
}

DPoint ChipPlacement::FindFreePosition()
{
    repaintWorkspace();
    try {
        return ObjectPlacement::FindFreePosition();
    } catch (const std::string&) {
        throw std::string("No available space for chip placement.");
    }
}

bool ChipPlacement::IsPositionFree(double x, double y, bool throwOnFailure)
{
    std::string message;
    GrafUtil* gu = vemo::sheetHost().GetGrafUtil();
    // Only the position is held to the sheet's 0 to 100 here; the chip's size does not enter this
    // check.
    if (x < 0 || x > 100 || y < 0 || y > 100) {
        message = "Chip location is out of bounds.";
    } else if (!gu || !myChip) {
        message = "Unable to perform validation.";
    } else {
        POINT to = gu->LogicalToDevice(DPoint(x, y), true);
        RECT r = myChip->GetDeviceRect();
        // The offset runs from the chip's upper left corner on the device. Taking the smaller
        // coordinate finds that corner even when the rectangle's sides are swapped.
        message = Singleton<SelectionManager>::Instance()->ValidateChipPlacement(
            myChip, to.x - std::min(r.left, r.right), to.y - std::min(r.top, r.bottom), false);
    }
    if (!message.empty() && throwOnFailure)
        throw message;
    return message.empty();
}

void ChipPlacement::PlaceAt(double x, double y, bool allowSearch)
{
    myChip->RefreshGeometry();
    rebuildObstacles();
    DPoint p(x, y);
    if (!IsPositionFree(x, y, !allowSearch))
        p = FindNearestFreePosition(x, y);
    GrafUtil* gu = vemo::sheetHost().GetGrafUtil();
    if (!gu)
        throw std::string("Unable to perform validation.");
    // The search may have changed the point, so the offset is worked out afresh from p, with the
    // same corner as in IsPositionFree, and the chip lands where it was tested.
    POINT to = gu->LogicalToDevice(p, true);
    RECT r = myChip->GetDeviceRect();
    myChip->MoveBy(to.x - std::min(r.left, r.right), to.y - std::min(r.top, r.bottom));
    myChip->Invalidate();
}
