#include "app/ViewModes.h"

namespace ViewModes {

bool StartWireAtPoint(POINT)
{
    return false;
}

bool DropNewObjectAt(unsigned, POINT)
{
    return false;
}

} // namespace ViewModes
