#include "cam/CamCommands.h"

namespace vemo {

int runCamSettingsDialog(CAMg&)
{
    return -1;
}

bool showCamDocumentation(CAMg&)
{
    return false;
}

bool showCamCodeFunctions(CAMg&)
{
    return false;
}

} // namespace vemo
