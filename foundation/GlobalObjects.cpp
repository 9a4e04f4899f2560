/*
 * Forwards the program's exit call to the sequence that ends the singletons.
 */
#include "foundation/GlobalObjects.h"

#include "foundation/ExitSequence.h"

namespace vemo {

void runExitSequence()
{
    runSingletonExitSequence();
}

} // namespace vemo
