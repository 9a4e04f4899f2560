#pragma once
// The runs of differing positions of a device's circuits, and the preparation of every circuit's names
// and streams before the state-driven files are written.
#include <vector>

#include "config/ChipConfigData.h"
#include "statedriven/CircuitManager.h"

class TransitionRunBuilder
{
public:
    // Up to three equal positions stay inside a run, four close it; a run covers at most 256 (count 0).
    void BuildTransitionRuns(const CircuitManager::Group& group);
    const std::vector<ConfigurationRun>& GetRuns() const { return runs; }

private:
    bool differs(const CircuitManager::Group& group) const;
    int bank = 0;
    int byte = 0;
    std::vector<ConfigurationRun> runs;
};

// Reloads and prepares every circuit of every group; shows the load-error report (false) or the
// identical-devices report.
bool PrepareCircuits();
