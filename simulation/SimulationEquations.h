#pragma once
// The one equation interpreter that serves every simulation step of every CAM.
#include <string>

class Interpret;

namespace vemo {
// Created on first use; lives until the program ends.
Interpret& SimulationInterpreter();
// Looks for the component in the folder instead of the program folder (tests, tools); drops the
// current interpreter.
void SetSimulationInterpreterFolder(const std::string& folder);
} // namespace vemo
