#pragma once
// The list of CAMs a design needs, grouped by chip, in the stage order of the command text.
#include "filter/design/FilterDesign.h"

#include <string>

// Fo, DC gain, HF gain and Q columns of one row; marks values the CAM cannot realise with "*".
std::string FormatSummaryValues(double fo, double dcGain, double hfGain, double q, bool& camParameterWarning);
// The whole list; camParameterWarning tells whether any value was marked.
std::string BuildCamSummary(const FilterDesign& d, bool& camParameterWarning);
