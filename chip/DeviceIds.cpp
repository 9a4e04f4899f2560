#include "chip/DeviceIds.h"

#include "chip/chip.h"

#include <map>

namespace vemo {

namespace {

// A line for each device ID that more than one of the chips carries, naming every chip that carries
// it, in the chips' order; empty when each chip has its own.
std::vector<std::string> sharedDeviceIds(const std::vector<chip*>& chips)
{
    // The device byte of the configuration is ID1's low eight bits.
    std::map<int, std::vector<const chip*>> byDevice;
    for (const chip* c : chips)
        if (c)
            byDevice[c->GetId1() & 0xFF].push_back(c);
    std::vector<std::string> lines;
    for (const auto& [device, sharing] : byDevice) {
        if (sharing.size() < 2)
            continue;
        bool sameId1 = true;
        for (const chip* c : sharing)
            sameId1 = sameId1 && c->GetId1() == device;
        std::string names;
        for (size_t k = 0; k < sharing.size(); ++k) {
            if (k > 0)
                names += k + 1 == sharing.size() ? " and " : ", ";
            names += sharing[k]->GetChipName();
            if (!sameId1)
                names += " (ID1 " + std::to_string(sharing[k]->GetId1()) + ")";
        }
        lines.push_back(names + (sameId1 ? " share ID1 " : " share the device ID ") + std::to_string(device));
    }
    return lines;
}

} // namespace

std::string SharedDeviceIdWarning(const std::vector<chip*>& chips)
{
    const std::vector<std::string> lines = sharedDeviceIds(chips);
    if (lines.empty())
        return "";
    std::string text = "Warning: chips share a device ID (ID1), so that their configurations cannot be "
                       "told apart:\n";
    for (const std::string& line : lines)
        text += "\n    " + line + ".";
    return text + "\n\nGive each chip its own ID1.";
}

} // namespace vemo
