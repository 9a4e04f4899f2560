#include "foundation/GlobalObjects.h"

#include "foundation/Singleton.h"
#include "foundation/id_table.h"

namespace vemo {

void runExitSequence()
{
    SingletonRegistry::addExitStep(&id_table::DestroyGlobal);
    SingletonRegistry::runExitSequence();
}

} // namespace vemo
