#include "chip/RouterHooks.h"

#include "foundation/core/HookSlot.h"

namespace vemo {

namespace {
constinit HookSlot<RouterHooks> routerSlot;
} // namespace

RouterHooks::~RouterHooks()
{
    routerSlot.Leave(this);
}

RouterHooks& routerHooks()
{
    return routerSlot.Get();
}

RouterHooks* setRouterHooks(RouterHooks* hooks)
{
    return routerSlot.Install(hooks);
}

} // namespace vemo
