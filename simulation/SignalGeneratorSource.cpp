/*
 * Reads a probe's source voltage through a plain Drawable pointer.
 */
#include "simulation/SignalGeneratorSource.h"

#include "simulation/instruments/sProbe.h"

double GetSignalGeneratorVoltage(Drawable* generator, double t, const std::string& contactName)
{
    // A null generator casts to null and so yields 0.0.
    auto* probe = dynamic_cast<sProbe*>(generator);
    return probe ? probe->GetSourceVoltage(t, contactName) : 0.0;
}
