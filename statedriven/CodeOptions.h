#pragma once
// The C-code generation and state-driven options the view resets at each initial update. The
// state-driven options come with the state-driven reconfiguration; until then there is nothing to reset.
#include "statedriven/McuDisplayManager.h"
#include "statedriven/McuFileCodeOptions.h"

class StateDrivenOptions
{
public:
    virtual ~StateDrivenOptions() = default;
    void SetDefaults() {}
};

// The circuits of state-driven reconfiguration.
class CircuitManager
{
public:
    virtual ~CircuitManager() = default;
    void RemoveAll() {}
};
