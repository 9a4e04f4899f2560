// The capacitor values of a CAM's current netlist as its tooltip shows them in debug mode.
#include "cam/CapacitorReport.h"

#include "cam/CAMg.h"
#include "cam/EquationPrologue.h"
#include "cam/Netlist.h"
#include "equations/builtins/EqnBuiltins.h"
#include "foundation/core/StrFormat.h"

#include <set>

std::string CAMg::AppendCapacitorReport()
{
    std::string text = "\n\nCaps:";
    const Netlist* netlist = GetCurrentNetlist();
    if (!netlist)
        return text;
    std::set<std::string> seen;
    int shown = 0;
    for (const std::string& name : ScanNetlistCellNames(*netlist, "cap")) {
        // Only the first occurrence of a name passes, so the report keeps the order of the netlist
        // scan.
        if (!seen.insert(name).second)
            continue;
        double v = 0.0;
        GetDoubleVariable(name, v);
        // Counts the names written, not those scanned: a line break comes before the first, fifth
        // and ninth, so 5 names give lines of 4 and 1.
        if (shown % 4 == 0)
            text += "\n     ";
        // The value is cut to an integer, which is what "%d" needs.
        text += vemo::strFormat("%s = %d   ", name.c_str(), eqnDoubleToInt(v));
        ++shown;
    }
    return text;
}

void CAMg::AppendCapacitorReport(std::string& report)
{
    report += AppendCapacitorReport();
}
