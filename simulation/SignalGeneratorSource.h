#pragma once
// What the contacts ask of a signal-generator probe during simulation.
#include <string>

class Drawable;

// The generator's voltage at simulation time t for the named contact. Until the probes exist no
// generator can be attached, and this answers 0.0.
double GetSignalGeneratorVoltage(Drawable* generator, double t, const std::string& contactName);
