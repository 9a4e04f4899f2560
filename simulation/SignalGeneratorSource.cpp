#include "simulation/SignalGeneratorSource.h"

#include "simulation/instruments/sProbe.h"

double GetSignalGeneratorVoltage(Drawable* generator, double t, const std::string& contactName)
{
    if (!generator || generator->GetObjectType() != DRAWABLE_SPROBE)
        return 0.0;
    return static_cast<sProbe*>(generator)->GetSourceVoltage(t, contactName);
}
