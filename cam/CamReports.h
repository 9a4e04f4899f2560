#pragma once
// The rich-text fragments of the CAM checks and the placement-failure document. Names put into them
// are escaped (backslash and braces), so a name can never break the report around it.
#include <string>
#include <utility>
#include <vector>

namespace vemo {

// A name as it stands inside a rich-text fragment.
std::string rtfName(const std::string& name);

// The clock-ratio check of two frequencies: the ratio f1 / f2 rounded to 4 decimal places must equal the
// required ratio (to within rounding noise). A zero (or non-finite) frequency gives no ratio: the check
// fails and the ratio reads 0.
bool clockRatioHolds(double f1, double f2, double required, double& ratio);

std::string clockRatioMessage(const std::string& clock1, const std::string& clock2, const std::string& chip,
                              const std::string& instance, double ratio, double required);

// An output that drives something, with its reason ("is driving a wire" ...).
struct DrivingOutput
{
    std::string name;
    std::string reason;
};

// The message of a CAM whose outputs drive while some inputs are unconnected.
std::string connectionProblemMessage(const std::string& chip, const std::string& instance,
                                     const std::vector<DrivingOutput>& outputs,
                                     const std::vector<std::string>& unconnectedInputs);

// The whole document shown when a CAM fits neither in nor beside its chip.
std::string placementFailureDocument(const std::string& chip, const std::string& instance);

// The warning block of the CAM's tooltip from the results of its three checks (clocks, ratio, power);
// empty when all passed.
std::string toolTipWarnings(bool clocksOk, bool ratioOk, bool powerOk);

// The clock line of the tooltip ("ClockA (khz) = ...").
std::string toolTipClockLine(char letter, double frequencyHz, int assignment);

} // namespace vemo
