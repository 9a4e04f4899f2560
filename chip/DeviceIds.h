#pragma once
// Chips of one output that share a device ID (ID1): the board and a host program address a chip by
// its ID1, so two chips that share it cannot be told apart. The numbering of new chips gives an ID1
// twice past 254 chips, and a typed ID is not checked; the outputs name the chips and go on.
#include <string>
#include <vector>

class chip;

namespace vemo {

// The warning that names, for each device ID that more than one of the chips carries, every chip
// that carries it, in the chips' order; empty when each chip has its own.
std::string SharedDeviceIdWarning(const std::vector<chip*>& chips);

} // namespace vemo
