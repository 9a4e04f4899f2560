/*
 * Gives the fallback behaviour for a chip without installed router hooks: both calls report a
 * missing hook and return an empty result.
 */
#include "chip/RouterHooks.h"

#include "foundation/core/HookSlot.h"
#include "foundation/core/MissingHook.h"

namespace vemo {

VEMO_HOOK_SLOT(RouterHooks, routerSlot, routerHooks, setRouterHooks)

RouterPtr RouterHooks::RouteCircuit(chip&)
{
    missingHook("RouterHooks::RouteCircuit");
    // The deleter may be null because unique_ptr calls it only for a non-null pointer.
    return {nullptr, nullptr};
}

std::string RouterHooks::CabLocationReport(const Router&, int)
{
    missingHook("RouterHooks::CabLocationReport");
    return {};
}

} // namespace vemo
