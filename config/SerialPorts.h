#pragma once
// The serial ports as the preferences ask for them.
#include "config/CommPorts.h"
