/*
 * Holds one flag for the whole program, false at start.
 */
#include "cam/CamDialogState.h"

namespace {
bool open = false;
}

namespace vemo {
bool camDialogOpen()
{
    return open;
}
void setCamDialogOpen(bool on)
{
    open = on;
}
} // namespace vemo
