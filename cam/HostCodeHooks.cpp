#include "cam/HostCodeHooks.h"

namespace vemo {

namespace {
HostCodeHooks* installed = nullptr;
} // namespace

HostCodeHooks::~HostCodeHooks()
{
    if (installed == this)
        installed = nullptr;
}

HostCodeHooks& hostCodeHooks()
{
    static HostCodeHooks standIn;
    return installed ? *installed : standIn;
}

HostCodeHooks* setHostCodeHooks(HostCodeHooks* hooks)
{
    HostCodeHooks* previous = installed;
    installed = hooks;
    return previous;
}

} // namespace vemo
