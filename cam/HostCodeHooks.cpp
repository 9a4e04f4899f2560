#include "cam/HostCodeHooks.h"

#include "foundation/core/HookSlot.h"

namespace vemo {

namespace {
constinit HookSlot<HostCodeHooks> hostCodeSlot;
} // namespace

HostCodeHooks::~HostCodeHooks()
{
    hostCodeSlot.Leave(this);
}

HostCodeHooks& hostCodeHooks()
{
    return hostCodeSlot.Get();
}

HostCodeHooks* setHostCodeHooks(HostCodeHooks* hooks)
{
    return hostCodeSlot.Install(hooks);
}

} // namespace vemo
