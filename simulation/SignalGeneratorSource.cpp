#include "simulation/SignalGeneratorSource.h"

double GetSignalGeneratorVoltage(Drawable*, double, const std::string&)
{
    return 0.0;
}
