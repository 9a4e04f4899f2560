/*
 * Ties a run object to its CAM for the object's lifetime and manages where its step state lives.
 * The flags and counters are reached through pointers, which PlaceStepState turns to outside
 * storage and KeepStepState turns back, each copying the contents first.
 */
#include "cam/CamRunState.h"

#include "foundation/core/HookSlot.h"
#include "foundation/core/MissingHook.h"

#include <algorithm>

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
    if (myClockCounterCount == myClockCounterRoom)
        return nullptr;
    return &(myClockCounters[myClockCounterCount++] = CAMg::ipClockDownCounter(reload, clockToken, used));
}

void CamRunState::PlaceStepState(StepFlags* flags, CAMg::ipClockDownCounter* counters)
{
    if (flags != myFlags) {
        *flags = *myFlags;
        myFlags = flags;
    }
    if (counters != myClockCounters) {
        std::copy(myClockCounters, myClockCounters + myClockCounterCount, counters);
        myClockCounters = counters;
        // The new place need only hold the present counters: with two placed, AddClockCounter
        // refuses a third until KeepStepState restores the full room.
        myClockCounterRoom = myClockCounterCount;
    }
}

void CamRunState::KeepStepState()
{
    // Must run while the outside storage still exists, since it is read here.
    if (myFlags != &myOwnFlags) {
        myOwnFlags = *myFlags;
        myFlags = &myOwnFlags;
    }
    if (myClockCounters != myOwnClockCounters) {
        std::copy(myClockCounters, myClockCounters + myClockCounterCount, myOwnClockCounters);
        myClockCounters = myOwnClockCounters;
        myClockCounterRoom = kMaxClockCounters;
    }
}

CamRunState::~CamRunState()
{
    // If another run object has since taken the CAM, its registration must stay.
    if (myCam.GetRun() == this)
        myCam.SetRun(nullptr);
}

} // namespace vemo
