#include "cam/CamRunState.h"

#include "foundation/core/HookSlot.h"

namespace vemo {

VEMO_HOOK_SLOT(CamRunHooks, camRunSlot, camRunHooks, setCamRunHooks)

CamRunState::CamRunState(CAMg& cam) : myCam(cam)
{
    myCam.SetRun(this);
}

CamRunState::~CamRunState()
{
    if (myCam.GetRun() == this)
        myCam.SetRun(nullptr);
}

} // namespace vemo
