#pragma once
// What the view asks the development board before the serial download exists.
#include <string>
#include <vector>

namespace vemo::board {

// The type codes of the chips the board reports ("410R06", ...). Without the serial download no board
// answers: an empty list, as when none is connected.
inline std::vector<std::string> QueryChipList()
{
    return {};
}

} // namespace vemo::board
