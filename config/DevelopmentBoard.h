#pragma once
// What the view asks the development board when a new design is built from it.
#include <string>
#include <vector>

namespace vemo::board {

// The type codes of the chips the board reports ("410R06", ...), in the reverse order of the board's
// chain; empty when no board answers on the port. Nothing is shown when the port cannot be opened.
std::vector<std::string> QueryChipList(const std::string& port, const std::string& baudRate);

} // namespace vemo::board
