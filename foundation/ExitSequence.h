#pragma once
// The program's exit sequence: the design, every singleton, the trace table, then the steps the program
// adds.
#include "foundation/Singleton.h"

namespace vemo {

// A step run after the trace table (in the order added, each step once).
void addExitStep(SingletonRegistry::Step step);

// The exit sequence, once. Every program runs it before it returns: nothing runs it from atexit, after
// the statics it would reach are gone.
void runSingletonExitSequence();

} // namespace vemo
