#pragma once
// Selection states of the C-code browser: which CAMs are listed, which chip a CAM counts on, and how
// the states of several CAMs combine.
#include <string>
#include <vector>

class CAMg;
class chip;

namespace mcubrowser {

// At least one function set in the CAM's current code group.
bool isProgrammable(CAMg* cam);
// Programmable, or any CAM while OnlyShowProgrammable is off.
bool isListed(CAMg* cam);
// The chip that contains the CAM's centre, for grouping; null when none does.
chip* groupingChip(CAMg* cam);
// The CAM's owner chip; null when it has none.
chip* ownerChip(CAMg* cam);
// No owner chip, or a reconfigurable one.
bool onUsableChip(CAMg* cam);
// "<library>\<module id>".
std::string typeKey(CAMg* cam);

// The combined state of the CAM's current-group entries: -1 none, the common value, or 2.
int camState(CAMg* cam);
// Combined over several CAMs: -1 adds nothing, differing definite values give 2.
int combineStates(const std::vector<CAMg*>& cams);
// Every stored entry of the CAM (all code groups) set to the value; 2 changes nothing.
void writeAllStates(CAMg* cam, int value);

} // namespace mcubrowser
