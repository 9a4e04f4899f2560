#include "foundation/GlobalObjects.h"

#include "foundation/ExitSequence.h"
#include "foundation/id_table.h"

namespace vemo {

void runExitSequence()
{
    addExitStep(&id_table::DestroyGlobal);
    runSingletonExitSequence();
}

} // namespace vemo
