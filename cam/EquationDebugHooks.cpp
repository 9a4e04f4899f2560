#include "cam/EquationDebugHooks.h"

#include "foundation/core/HookSlot.h"

namespace vemo {

VEMO_HOOK_SLOT(EquationDebugHooks, equationDebugSlot, equationDebugHooks, setEquationDebugHooks)

} // namespace vemo
