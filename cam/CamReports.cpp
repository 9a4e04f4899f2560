/*
 * Builds the texts that report a CAM's problems: RTF fragments for the clock-ratio and connection
 * checks, a complete RTF document for a failed placement, and plain text for the tooltip. The
 * functions keep no state; clockRatioHolds supplies the ratio that clockRatioMessage prints, and
 * chip and instance names pass through rtfName on their way into RTF.
 */
#include "cam/CamReports.h"

#include "foundation/RtfHeader.h"
#include "foundation/core/NameNumber.h"
#include "foundation/core/StrFormat.h"

#include <cmath>

namespace vemo {

std::string rtfName(const std::string& name)
{
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        // Backslash and braces are RTF's control characters, so "a{b}" becomes "a\{b\}".
        if (c == '\\' || c == '{' || c == '}')
            out += '\\';
        out += c;
    }
    return out;
}

bool clockRatioHolds(double f1, double f2, double required, double& ratio)
{
    // Dividing here would give infinity or NaN, so the ratio is set to 0 and the caller still has
    // a number to print.
    if (f2 == 0.0 || !std::isfinite(f1) || !std::isfinite(f2)) {
        ratio = 0.0;
        return false;
    }
    // The required ratio is not rounded, so it must itself have at most 4 decimals: frequencies 1
    // and 3 give 0.3333, which meets a required 0.3333 but not an unrounded 1/3.
    ratio = RoundToDecimals(f1 / f2, 4);
    // Both sides at 4 places; the rounding steps leave a last-bit difference (0.3333 vs 0.33330000000000004).
    return std::fabs(ratio - required) < 1e-9;
}

std::string clockRatioMessage(const std::string& clock1, const std::string& clock2, const std::string& chip,
                              const std::string& instance, double ratio, double required)
{
    // \cf10 and \cf3 are indexes into a colour table, which the document around this fragment has
    // to supply.
    return strFormat(" The \\b ratio\\b0  specified between  Clocks \\b %s and %s\\b0  for CAM \\b "
                     "\"%s/%s\"\\b0  is \\cf10 %f\\cf0  and not \\cf3 %f \\cf0 as required\\par",
                     clock1.c_str(), clock2.c_str(), rtfName(chip).c_str(), rtfName(instance).c_str(), ratio,
                     required) +
           "\n\\par\n";
}

std::string connectionProblemMessage(const std::string& chip, const std::string& instance,
                                     const std::vector<DrivingOutput>& outputs,
                                     const std::vector<std::string>& unconnectedInputs)
{
    // An empty list gets the singular wording too.
    const bool plural = unconnectedInputs.size() > 1;
    std::string outputsText;
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (i > 0)
            outputsText += " and ";
        outputsText += strFormat("%s %s ", rtfName(outputs[i].name).c_str(), outputs[i].reason.c_str());
    }
    std::string text = strFormat("Output Contact \\b \"%s/%s/%s\"\\b0  %s  while its input  Contact%s,   ",
                                 rtfName(chip).c_str(), rtfName(instance).c_str(), outputsText.c_str(), "",
                                 plural ? "s" : "");
    for (const auto& input : unconnectedInputs)
        text += strFormat(" \\b \"%s\"  ", rtfName(input).c_str()) + ",";
    text += strFormat("\\b0  %s not connected to Voltage sources. This CAM will not simulate.\\par",
                      plural ? "are" : "is");
    // RTF readers ignore the raw newlines; the \par makes the visible blank line.
    text += "\n\\par\n";
    return text;
}

std::string placementFailureDocument(const std::string& chip, const std::string& instance)
{
    const std::string quotedInstance = "\\b \"" + rtfName(instance) + "\"\\b0 ";
    std::string doc = kStandardRtfHeader;
    doc += "Not enough resources available in chip ";
    doc += "\\b \"" + rtfName(chip) + "\"\\b0 ";
    doc += " to accomodate this configuration of CAM ";
    doc += quotedInstance;
    doc += ". No valid location found within the workspace to place CAM ";
    doc += quotedInstance;
    // The last brace closes the group that kStandardRtfHeader has to leave open, so nothing may be
    // appended to this document.
    doc +=
        ".\\par\n\\par\n\\pard\\nowidctlpar\\qc \\fs20 You must select a different configuration.\n\\par }";
    return doc;
}

std::string toolTipWarnings(bool clocksOk, bool ratioOk, bool powerOk)
{
    std::string lines;
    // The break goes before each line but the first, which therefore stands right behind
    // "Warnings: ".
    auto add = [&lines](const char* line) {
        if (!lines.empty())
            lines += "\n";
        lines += line;
    };
    if (!clocksOk)
        add("CAM Clocks have changed.");
    if (!ratioOk)
        add("CAM clock ratio is incorrect.");
    if (!powerOk)
        add("CAM power settings have changed.");
    if (lines.empty())
        return lines;
    return "\"?\" - Warnings: " + lines + "\nPlease call up CAM dialog to check\n---------------------\n";
}

std::string toolTipClockLine(char letter, double frequencyHz, int assignment)
{
    // A frequency of 250000 Hz prints as 250.000.
    return strFormat("Clock%c (khz) = %2.3f, assigned to clock %d \n", letter, frequencyHz * 0.001,
                     assignment);
}

} // namespace vemo
