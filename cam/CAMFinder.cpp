/*
 * Tells whether a CAM lies under a point, and ties CAMs to chips by testing the centre of the
 * CAM's box against the chip's frame.
 */
#include "cam/CAMFinder.h"

#include "cam/CAMg.h"
#include "chip/chip.h"

namespace {

POINT boundingCentre(CAMg* cam)
{
    const RECT r = cam->GetBoundingRect();
    // Integer division truncates toward zero.
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

} // namespace

bool CAMFromPoint::Test(CAMg* cam)
{
    const POINT& p = myPoint.IntPoint();
    return cam && cam->ContainsPoint(p.x, p.y);
}

bool CAMSetFromChip::Test(CAMg* cam)
{
    if (!cam)
        return false;
    const POINT centre = boundingCentre(cam);
    // Either ground is enough: a CAM centred elsewhere still counts when the chip owns it.
    if ((myChip && myChip->HitTestFrame(centre.x, centre.y, 0)) ||
        (myChip && cam->GetOwner() == static_cast<Drawable*>(myChip)))
        myCams.insert(cam);
    return false;
}

bool ChipFromCAM::Test(chip* c) const
{
    if (!myCam || !c)
        return false;
    const POINT centre = boundingCentre(myCam);
    return c->HitTestFrame(centre.x, centre.y, 0);
}
