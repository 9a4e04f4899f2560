#include "cam/CamRunState.h"

#include "foundation/core/HookSlot.h"

namespace vemo {

namespace {
constinit HookSlot<CamRunHooks> camRunSlot;
} // namespace

CamRunState::CamRunState(CAMg& cam) : myCam(cam)
{
    myCam.SetRun(this);
}

CamRunState::~CamRunState()
{
    if (myCam.GetRun() == this)
        myCam.SetRun(nullptr);
}

CamRunHooks::~CamRunHooks()
{
    camRunSlot.Leave(this);
}

CamRunHooks& camRunHooks()
{
    return camRunSlot.Get();
}

CamRunHooks* setCamRunHooks(CamRunHooks* hooks)
{
    return camRunSlot.Install(hooks);
}

} // namespace vemo
