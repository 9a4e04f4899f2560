#include "cam/EquationDebugHooks.h"

#include "foundation/core/HookSlot.h"

namespace vemo {

namespace {
constinit HookSlot<EquationDebugHooks> equationDebugSlot;
} // namespace

EquationDebugHooks::~EquationDebugHooks()
{
    equationDebugSlot.Leave(this);
}

EquationDebugHooks& equationDebugHooks()
{
    return equationDebugSlot.Get();
}

EquationDebugHooks* setEquationDebugHooks(EquationDebugHooks* hooks)
{
    return equationDebugSlot.Install(hooks);
}

} // namespace vemo
