#include "cam/CamRunState.h"

#include "foundation/core/HookSlot.h"
#include "foundation/core/MissingHook.h"

namespace vemo {

VEMO_HOOK_SLOT(CamRunHooks, camRunSlot, camRunHooks, setCamRunHooks)

std::unique_ptr<CamRunState> CamRunHooks::MakeRun(CAMg&)
{
    missingHook("CamRunHooks::MakeRun");
    return nullptr;
}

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

} // namespace vemo
