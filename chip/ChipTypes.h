#pragma once
// The four chip types by index and the family of each.
#include "foundation/core/ChipTypeNames.h"

#include <string>

// The name at an index 0..3; empty for any other index (it names no type).
std::string GetChipTypeName(int type);
// The first index whose name equals the text exactly; 4 when none does.
int ChipTypeFromName(const std::string& name);
// True for KP410R06 and KP411R06.
bool IsReconfigurableChipType(int type);
// "KPx10_" for types 0 and 1, "KPx11_" for 2 and 3, empty otherwise.
std::string GetChipFamilyPrefix(int type);
