#pragma once
// The chip's power table and the estimate's report lines. The report file is never opened, so its
// lines are composed and dropped; the headings and the total handed to WriteLine are kept in memory.
#include <map>
#include <string>
#include <vector>

class PowerData
{
public:
    PowerData() = default;
    virtual ~PowerData() = default;

    // Fills the table for the types 0..3; any other type leaves it empty.
    void SetChipType(int type);
    double GetValue(const std::string& key) const;
    double Power(const std::string& key);
    double PowerAtFreq(const std::string& key, double mhz);
    double GlobalPower();
    double GetGbwMHz(const std::string& mode) const;

    void WriteLine(const std::string& text);
    // Leaves the report closed.
    void OpenReport(const std::string& path);
    void CloseReport();

    // The report path of the last estimate and the lines handed to WriteLine since OpenReport.
    const std::string& GetReportPath() const { return reportPath_; }
    const std::vector<std::string>& GetComposedLines() const { return composed_; }

    std::map<std::string, double> table;
    double totalPower = 0.0;
    bool reportOpen = false;

private:
    std::string reportPath_;
    std::vector<std::string> composed_;
};
