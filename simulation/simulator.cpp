#include "simulation/simulator.h"

#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "foundation/Singleton.h"

#include <algorithm>

simulator::simulator()
{
    m_TypeCode = DRAWABLE_PLAIN;
    myFastestSystemClock = FindFastestSystemClock();
}

simulator::~simulator()
{
    preDestroy();
}

double simulator::FindFastestSystemClock()
{
    double fastest = 0.0;
    if (!Singleton<ChipManager>::Exists())
        return fastest;
    ChipManager* m = Singleton<ChipManager>::Instance();
    for (auto it = m->Begin(); it != m->End(); ++it)
        fastest = std::max(fastest, (*it)->GetSystemClockFrequency());
    return fastest;
}
