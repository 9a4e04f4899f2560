#pragma once
// The program's exit sequence: every singleton, the trace table, then the steps the program adds.
#include "foundation/Singleton.h"

namespace vemo {

// A step run after the trace table (in the order added, each step once).
void addExitStep(SingletonRegistry::Step step);

// The exit sequence, once. It is also run from atexit once a singleton or a step is recorded.
void runSingletonExitSequence();

} // namespace vemo
