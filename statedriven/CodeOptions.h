#pragma once
// The C-code generation and state-driven options the view resets at each initial update.
#include "mcucode/McuFileCodeOptions.h"
#include "statedriven/CircuitManager.h"
#include "statedriven/McuDisplayManager.h"
#include "statedriven/StateDrivenOptions.h"
