#pragma once
// The C-code display settings that the widgets under test read.
#include "foundation/Singleton.h"
#include "statedriven/McuDisplayManager.h"

namespace mcudisplaytest {

inline McuDisplayManager& display()
{
    return *Singleton<McuDisplayManager>::Instance();
}

} // namespace mcudisplaytest
