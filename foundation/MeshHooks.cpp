#include "foundation/MeshHooks.h"

namespace vemo {

namespace {
MeshHooks* installed = nullptr;
} // namespace

MeshHooks::~MeshHooks()
{
    if (installed == this)
        installed = nullptr;
}

MeshHooks& meshHooks()
{
    static MeshHooks standIn;
    return installed ? *installed : standIn;
}

MeshHooks* setMeshHooks(MeshHooks* hooks)
{
    MeshHooks* previous = installed;
    installed = hooks;
    return previous;
}

} // namespace vemo
