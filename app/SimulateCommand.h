#pragma once
// The view's Simulate command: one simulator run over the design with the view's settings, then the
// run statistics when asked for.
#include <string>

class CVEMOView;

namespace vemo {
std::string RunSimulationCommand(CVEMOView& view);
} // namespace vemo
