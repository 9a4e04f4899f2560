#pragma once
// What a chip needs of its router, which the chip image above the model (config/Router.h) is: its CAMs
// and cells routed into a new router, which the chip keeps until its next routing, and the router's
// report on one CAB. The chip image installs its hooks whenever its library is linked; without them a
// call is a missing hook (vemo::missingHook), and a chip routes into no router and a report is empty.
#include <memory>
#include <string>

class Router;
class chip;

namespace vemo {

// A chip's router, freed by the library that made it.
using RouterPtr = std::unique_ptr<Router, void (*)(Router*)>;

class RouterHooks
{
public:
    RouterHooks() = default;
    virtual ~RouterHooks();
    RouterHooks(const RouterHooks&) = delete;
    RouterHooks& operator=(const RouterHooks&) = delete;

    // The router of the chip's CAMs, cells and wires, routed; none from the stand-in.
    virtual RouterPtr RouteCircuit(chip& c);
    // Where the router put the CAB of one sub-net list.
    virtual std::string CabLocationReport(const Router& router, int subNetListId);
};

// The installed hooks, or the stand-in; never null.
RouterHooks& routerHooks();
// Installs hooks (null puts the stand-in back); returns the previous ones, null for the stand-in.
RouterHooks* setRouterHooks(RouterHooks* hooks);

} // namespace vemo
