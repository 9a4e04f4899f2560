/*
 * Supplies the fallback for the text window: it reports a missing hook and answers 0, without RUN.
 */
#include "cam/EquationDebugHooks.h"

#include "foundation/core/HookSlot.h"
#include "foundation/core/MissingHook.h"

namespace vemo {

VEMO_HOOK_SLOT(EquationDebugHooks, equationDebugSlot, equationDebugHooks, setEquationDebugHooks)

int EquationDebugHooks::ShowText(QWidget*, const std::string&)
{
    missingHook("EquationDebugHooks::ShowText");
    return 0;
}

} // namespace vemo
