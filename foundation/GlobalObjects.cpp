#include "foundation/GlobalObjects.h"

#include "foundation/Singleton.h"
#include "foundation/Vu_timer_Object.h"
#include "foundation/id_table.h"

namespace vemo {

void runExitSequence()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    SingletonRegistry::destroyAll();
    debug_table::DestroyGlobal();
    id_table::DestroyGlobal();
}

} // namespace vemo
