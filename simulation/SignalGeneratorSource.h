#pragma once
// What the contacts ask of a signal-generator probe during simulation.
#include <string>

class Drawable;

// The voltage of the signal-generator probe at simulation time t for the named contact; 0.0 for an
// object that is no signal-generator probe.
double GetSignalGeneratorVoltage(Drawable* generator, double t, const std::string& contactName);
