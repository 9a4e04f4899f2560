#include "chip/RouterHooks.h"

#include "foundation/core/HookSlot.h"

namespace vemo {

VEMO_HOOK_SLOT(RouterHooks, routerSlot, routerHooks, setRouterHooks)

} // namespace vemo
