#include "app/SelectionManager.h"

#include "cam/CAMg.h"
#include "chip/chip.h"
#include "foundation/Drawable.h"
#include "foundation/GrafUtil.h"
#include "foundation/SheetHost.h"
#include "foundation/core/StrFormat.h"

#include <algorithm>

namespace {

bool intersects(const RECT& a, const RECT& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

bool inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

RECT sheetWindowRect(GrafUtil& gu)
{
    return normalized(gu.LogicalToDeviceRect(DRect(0.0, 0.0, 100.0, 100.0), true));
}

} // namespace

bool SelectionManager::IsSelected(const Drawable* object) const
{
    return object && std::find(selection.begin(), selection.end(), object->GetId()) != selection.end();
}

std::string SelectionManager::ValidateChipPlacement(chip* c, int dx, int dy, bool exemptSelected) const
{
    GrafUtil* gu = vemo::sheetHost().GetGrafUtil();
    if (!gu || !c)
        return "Unable to perform validation.";
    RECT r = normalized(c->GetDeviceRect());
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    POINT side = gu->LogicalToDevice(DPoint(1.75, 0.0), false);
    POINT top = gu->LogicalToDevice(DPoint(0.0, c->GetFamilyTextExtent() + 1.45), false);
    POINT bottom = gu->LogicalToDevice(DPoint(0.0, c->GetOutlineHeight() + 1.45), false);
    r.left -= side.x;
    r.right += side.x;
    r.top -= top.y;
    r.bottom += bottom.y;
    const std::string name = c->GetChipName();
    if (!inside(r, sheetWindowRect(*gu)))
        return vemo::strFormat("Must place chip '%s' within available workspace.", name.c_str());
    for (const AvoidanceObject& o : vemo::sheetHost().obstacleList) {
        Drawable* d = Drawable::GetObjectById(o.id);
        // The chip's own bands and whatever it owns move with it.
        if (!d || d == c)
            continue;
        if (exemptSelected && IsSelected(d))
            continue;
        const int type = d->GetObjectType();
        if (d->GetOwner() && type != DRAWABLE_CHIP)
            continue;
        if (type == DRAWABLE_COMPOUNDWIRE)
            continue;
        if (!intersects(normalized(gu->LogicalToDeviceRect(o.rect, true)), r))
            continue;
        switch (type) {
        case DRAWABLE_CHIP:
        case DRAWABLE_IOCELLS:
            return vemo::strFormat("Cannot place chip '%s' on another chip.", name.c_str());
        case DRAWABLE_WIRENODE:
            return vemo::strFormat("Cannot place chip '%s' over wire intersection.", name.c_str());
        case DRAWABLE_CAMG:
            return vemo::strFormat("Cannot place chip '%s' on a CAM.", name.c_str());
        default:
            return vemo::strFormat("Cannot place chip '%s' on other objects.", name.c_str());
        }
    }
    return std::string();
}

std::string SelectionManager::ValidateCamPlacement(CAMg* cam, int dx, int dy, bool skipWorkspaceCheck) const
{
    GrafUtil* gu = vemo::sheetHost().GetGrafUtil();
    if (!gu || !cam)
        return "Unable to perform validation.";
    RECT r = normalized(gu->LogicalToDeviceRect(cam->GetExtentRect(), true));
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    const std::string name = cam->GetInstanceName();
    if (!skipWorkspaceCheck && !inside(r, sheetWindowRect(*gu)))
        return vemo::strFormat("Must place CAM '%s' into available workspace.", name.c_str());
    for (const AvoidanceObject& o : vemo::sheetHost().obstacleList) {
        Drawable* d = Drawable::GetObjectById(o.id);
        // The CAM's own body moves with it.
        if (!d || d == cam || IsSelected(d))
            continue;
        const int type = d->GetObjectType();
        if (type == DRAWABLE_COMPOUNDWIRE)
            continue;
        if (!intersects(normalized(gu->LogicalToDeviceRect(o.rect, true)), r))
            continue;
        switch (type) {
        case DRAWABLE_CHIP:
            return vemo::strFormat("Cannot place CAM '%s' on chip border.", name.c_str());
        case DRAWABLE_IOCELLS:
            return vemo::strFormat("Cannot place CAM '%s' on chip IO cells.", name.c_str());
        case DRAWABLE_WIRENODE:
            return vemo::strFormat("Cannot place CAM '%s' over wire intersection.", name.c_str());
        case DRAWABLE_CAMG:
            return vemo::strFormat("Cannot place CAM '%s' on another CAM.", name.c_str());
        default:
            return vemo::strFormat("Cannot place CAM '%s' on another object.", name.c_str());
        }
    }
    return std::string();
}
