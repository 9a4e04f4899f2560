/*
 * Writes the planned stages as tab-separated rows, with a heading where a chip begins.
 * BuildCamSummary clears the warning flag and walks the plan, rowOf picks the columns for the kind
 * of stage, and FormatSummaryValues formats the numbers and raises the flag for values out of
 * limits.
 */
#include "filter/ui/CamSummary.h"

#include "foundation/core/StrFormat.h"

using vemo::strFormat;

// The flag is only ever set here, so it adds up over the rows. An fo of 25000 prints as 2.5e+04*
// and sets it.
std::string FormatSummaryValues(double fo, double dcGain, double hfGain, double q, bool& warning)
{
    auto mark = [&](bool bad) {
        if (bad)
            warning = true;
        return bad ? "*" : "";
    };
    std::string s = strFormat("%-6.3g", fo) + mark(fo > 20000 || fo < 0);
    s += strFormat("\t%-6.3g", dcGain) + mark(dcGain > 100 || dcGain < 0.01);
    // A value of zero or less leaves its column blank, but the tab stays so that later columns
    // keep their place.
    if (hfGain > 0)
        s += strFormat("\t%-6.3g", hfGain) + mark(hfGain > 100 || hfGain < 0.01);
    else
        s += "\t";
    if (q > 0)
        s += strFormat("\t%-6.3g", q) + mark(q > 70 || q < 0.01);
    else
        s += "\t";
    return s + "\r\n";
}

namespace {

std::string rowOf(const FilterDesign& d, const PlannedStage& s, bool& warning)
{
    const StageQuantities& v = s.values;
    std::string columns;
    double dc = v.G, hf = 0, q = v.Q;
    if (v.firstOrder) {
        columns = v.filt == 1 ? "FILTERBILINR\tHP\t1\t" : "FILTERBILINR\tLP\t1\t";
        // A zero Q blanks the column, as a first-order stage has none.
        q = 0;
    } else if (v.form == StageForm::Bessel) {
        columns = v.filt == 1 ? "FILTERBIQUAD\tHP\t1\t" : "FILTERBIQUAD\tLP\t1\t";
    } else if (v.form == StageForm::Notch) {
        columns = "FILTERBIQUAD\tBS\t1\t";
        dc = v.Glow;
        hf = v.Ghigh;
    } else if (d.FilterType == HighPass) {
        columns = "FILTERBIQUAD \tHP\t1\t";
    } else if (d.FilterType == BandPass) {
        columns = "FILTERBIQUAD\tBP\t1\t";
    } else {
        columns = "FILTERBIQUAD\tLP\t1\t";
    }
    return "ClockA 0\t" + columns + FormatSummaryValues(v.Fo, dc, hf, q, warning);
}

} // namespace

std::string BuildCamSummary(const FilterDesign& d, bool& warning)
{
    warning = false;
    std::string text;
    std::vector<PlannedStage> plan = BuildStagePlan(d);
    for (std::size_t stage = 0; stage < plan.size(); ++stage) {
        const PlannedStage& s = plan[stage];
        // With SmallSignal the first stage is headed as chip 0 whatever its slot; otherwise slot 0
        // opens a chip.
        if (stage == 0 && d.SmallSignal)
            text += strFormat("Chip:\tFILTER%-2i\r\n", 0) +
                    "\tInstance\tClock\tModule\t\tType\tPhase\tFo-Khz\tDC Gn\tHF Gn\tQ\r\n";
        else if (s.slot == 0)
            text += strFormat("Chip:\tFILTER%-2i\r\n", s.chip) +
                    "\tInstance\tClock\tModule  \t\tType\tPhase\tFo-Khz\tDC Gn\tHF Gn\tQ\r\n";
        text += strFormat("CAM: Stage%-2i\t", int(stage)) + rowOf(d, s, warning);
        if (s.hold)
            text += strFormat("CAM: Hold%-2i\t", s.chip) + "ClockA 0\tSampleHold\tSH\t1\t\r\n";
    }
    // The warning can be put in front only now, since any row may have set the flag.
    if (warning)
        text = "Warning: CAM parameters marked * may not be achievable by the CAM!\r\n\r\n" + text;
    return text;
}
