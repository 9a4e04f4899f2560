/*
 * Estimates power from a table of currents in mA, keyed by resource name. A key ending in "_MHz"
 * holds the extra current per MHz, and the "voltage" entry turns current into mW. SetChipType has
 * to run first, since every lookup in an empty table gives 0.
 */
#include "chip/PowerData.h"

#include "foundation/core/StrFormat.h"

void PowerData::SetChipType(int type)
{
    // Returns before the assignment, so a table filled earlier stays as it is. The accepted types
    // all get the same values.
    if (type < 0 || type > 3)
        return;
    table = {
        {"xtal_oscillator", 1.85},
        {"bandgap+generator", 0.74},
        {"buffer_vmr", 0.7},
        {"buffer_vref+", 0.77},
        {"buffer_vref-", 0.79},
        {"gross_divider", 0.24},
        {"ABCD_divider", 0.1},
        {"ABCD_divider_MHz", 0.02},
        {"chopper_divider", 0.2},
        {"chopper_divider_MHz", 0.04},
        {"opamp_11", 8.54},
        {"opamp_10", 6.01},
        {"opamp_01", 4.5},
        {"opamp_00", 0.65},
        {"opamp_11_MHz", 0.3},
        {"opamp_10_MHz", 0.3},
        {"opamp_01_MHz", 0.3},
        {"opamp_00_MHz", 0.3},
        {"comp", 0.5},
        {"SAR", 0.0},
        {"SAR_MHz", 0.05},
        {"clock", 0.0},
        {"clock_MHz", 0.04},
        {"cap", 0.0},
        {"input_filter", 7.3},
        {"input_chopper", 8.2},
        {"output_filter", 2.98},
        {"output_d2s_11", 9.24},
        {"output_d2s_10", 4.23},
        {"output_d2s_01", 3.11},
        {"output_d2s_00", 2.18},
        {"config", 1.0},
        {"LUT", 1.5},
        {"counter", 1.51},
        {"gbw_11", 12.0},
        {"gbw_10", 0.0},
        {"gbw_01", 0.0},
        {"gbw_00", 4.0},
        {"voltage", 5.0},
    };
}

double PowerData::GetValue(const std::string& key) const
{
    auto it = table.find(key);
    // An unknown key counts as 0, so callers may compose keys that the table lacks. Using find
    // also keeps the lookup from inserting entries.
    return it == table.end() ? 0.0 : it->second;
}

double PowerData::Power(const std::string& key)
{
    double c = GetValue(key), v = GetValue("voltage");
    if (reportOpen && c > 0)
        WriteLine(vemo::strFormat("%s, %f, %f\n", key.c_str(), c, c * v));
    return c * v;
}

double PowerData::PowerAtFreq(const std::string& key, double f)
{
    double c = GetValue(key), v = GetValue("voltage");
    if (reportOpen && c > 0)
        WriteLine(vemo::strFormat("%s, %f, %f\n", key.c_str(), c, c * v));
    double m = GetValue(key + "_MHz");
    if (reportOpen && m > 0)
        WriteLine(vemo::strFormat("%s, %f, %f, %f\n", (key + "_MHz").c_str(), m * f, m * f * v, f));
    // Fixed and frequency-dependent current are added before the voltage is applied: opamp_11 at 2
    // MHz gives (0.3 * 2 + 8.54) * 5 = 45.7 mW.
    return (m * f + c) * v;
}

double PowerData::GlobalPower()
{
    // With the table filled, the seven currents add up to 6.09 mA, or 30.45 mW.
    double p = 0.0;
    for (const char* key : {"bandgap+generator", "buffer_vmr", "buffer_vref+", "buffer_vref-",
                            "gross_divider", "config", "xtal_oscillator"})
        p += Power(key);
    return p;
}

double PowerData::GetGbwMHz(const std::string& mode) const
{
    return GetValue("gbw_" + mode);
}

void PowerData::WriteLine(const std::string& text)
{
    // No file is ever opened; the line is kept so the estimate's report can be inspected.
    composed_.push_back(text);
}

void PowerData::OpenReport(const std::string& path)
{
    reportPath_ = path;
    // Drops the lines of the previous estimate, so the list describes one run.
    composed_.clear();
}

void PowerData::CloseReport()
{
    reportOpen = false;
}
