#include "cam/CamRunState.h"

#include "foundation/core/HookSlot.h"

namespace vemo {

namespace {
constinit HookSlot<CamRunHooks> camRunSlot;
} // namespace

CamRunState::CamRunState(CAMg& cam, std::pmr::memory_resource* memory) : myCam(cam), myRunMemory(memory)
{
    myCam.SetRun(this);
}

CAMg::ipClockDownCounter* CamRunState::AddClockCounter(int reload, int clockToken, int used)
{
    if (myClockCounterCount == kMaxClockCounters)
        return nullptr;
    return &(myClockCounters[myClockCounterCount++] = CAMg::ipClockDownCounter(reload, clockToken, used));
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
