#include "foundation/MeshHooks.h"

#include "foundation/core/HookSlot.h"

namespace vemo {

namespace {
constinit HookSlot<MeshHooks> meshSlot;
} // namespace

MeshHooks::~MeshHooks()
{
    meshSlot.Leave(this);
}

MeshHooks& meshHooks()
{
    return meshSlot.Get();
}

MeshHooks* setMeshHooks(MeshHooks* hooks)
{
    return meshSlot.Install(hooks);
}

} // namespace vemo
