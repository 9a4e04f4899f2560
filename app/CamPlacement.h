#pragma once
// Placing a library CAM in a chip without its parameter window, as the circuit-building commands do,
// and changing a placed CAM's parameters pair by pair.
#include <array>
#include <string>
#include <utility>
#include <vector>

class CAMg;
class GrafUtil;
class chip;

namespace vemo {

// The library folder of a chip type's family: "KPx10 Standard" (types 0, 1) or "KPx11 Standard".
std::string CamFamilyFolder(int chipType);

// The definition file <camType>.cam under the library folder, in a folder of the chip's family; "" when
// there is none.
std::string FindLibraryCam(int chipType, const std::string& camType);

// Finds and reads the definition, runs its equations, assigns CAM clocks A-D to the chip clocks given
// (-1: not assigned), creates the contacts, centres the CAM at (posX, posY) percent of the chip's area
// and claims the chip's resources. The CAM is in the CAM manager and owned by the chip. Null, with the
// reason in error, when the file is missing or has load errors, or when the CAM would pass a ceiling of
// the design.
CAMg* MakeCAM(chip* on, GrafUtil* grafUtil, const std::string& camType, const std::string& instance,
              double posX, double posY, const std::array<double, 4>& clocks, std::string& error);

// A RADIO item's value truncated into out; false when that is none of the radio's choices (0 for the
// first) or the CAM has no radio of that name.
bool RadioChoice(const CAMg& cam, const std::string& name, double value, int& out);

// Applies the pairs in order: a RADIO item of the current list takes the number truncated, a VALUE item
// the number, and the dialog equations run after each; other names are ignored. The contacts are
// rebuilt when the netlist changed. Returns how many pairs were applied, or -1 when a radio value is
// none of its radio's choices: nothing is changed when that is seen before the first pair, and the pairs
// from that one on are left when an earlier pair brought the radio's list.
int ChangeCAM(CAMg* cam, const std::vector<std::pair<std::string, double>>& pairs);

} // namespace vemo
