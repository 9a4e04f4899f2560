#pragma once
// The name checks moved to chip/UniqueNames.h; this forward stays only until the last includer moves.
#include "chip/UniqueNames.h"
