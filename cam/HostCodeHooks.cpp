/*
 * Instantiates the slot macro that ties hostCodeHooks to setHostCodeHooks.
 */
#include "cam/HostCodeHooks.h"

#include "foundation/core/HookSlot.h"

namespace vemo {

VEMO_HOOK_SLOT(HostCodeHooks, hostCodeSlot, hostCodeHooks, setHostCodeHooks)

} // namespace vemo
