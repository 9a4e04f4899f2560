/*
 * Sets up the slot behind meshHooks() and setMeshHooks() through one macro.
 */
#include "foundation/MeshHooks.h"

#include "foundation/core/HookSlot.h"

namespace vemo {

VEMO_HOOK_SLOT(MeshHooks, meshSlot, meshHooks, setMeshHooks)

} // namespace vemo
