#pragma once
// The chip image a primary configuration stream carries, read from the stream's format alone: seven
// header bytes, then update blocks (start byte 0x80 + byte, 0x40 set while more blocks follow; bank;
// count; data; error byte 0x2A).
#include "tests/common/ImageDecoder.h"

#include <algorithm>
#include <optional>
#include <string>

namespace imagedecode {

// The image, or nullopt with why on a malformed stream.
inline std::optional<Image> imageOfPrimaryStream(const std::string& s, std::string& why)
{
    Image im{};
    size_t i = 7;
    if (s.size() < 7 || uint8_t(s[0]) == 0) {
        why = "short header";
        return std::nullopt;
    }
    for (;;) {
        if (i + 3 > s.size()) {
            why = "block header past the end at " + std::to_string(i);
            return std::nullopt;
        }
        const uint8_t start = uint8_t(s[i]);
        const int byte = start & 0x3F, bank = uint8_t(s[i + 1]);
        const int count = uint8_t(s[i + 2]) == 0 ? 256 : uint8_t(s[i + 2]);
        if (!(start & 0x80) || 32 * bank + byte + count > int(im.size()) ||
            i + 3 + size_t(count) + 1 > s.size()) {
            why = "bad block at " + std::to_string(i);
            return std::nullopt;
        }
        for (int k = 0; k < count; ++k)
            im[size_t(32 * bank + byte + k)] = uint8_t(s[i + 3 + size_t(k)]);
        if (uint8_t(s[i + 3 + size_t(count)]) != 0x2A) {
            why = "error byte missing at " + std::to_string(i + 3 + size_t(count));
            return std::nullopt;
        }
        i += 4 + size_t(count);
        if (!(start & 0x40))
            break;
    }
    if (i != s.size()) {
        why = std::to_string(s.size() - i) + " bytes after the last block";
        return std::nullopt;
    }
    return im;
}

// The image of a binary configuration file: five pad bytes, the stream, one pad byte.
inline std::optional<Image> imageOfBinaryFile(const std::string& file, std::string& why)
{
    if (file.size() < 6 || file.substr(0, 5) != std::string(5, '\0') || file.back() != '\0') {
        why = "not a binary configuration file";
        return std::nullopt;
    }
    return imageOfPrimaryStream(file.substr(5, file.size() - 6), why);
}

// Whether the decoded image is the null configuration of a failed routing: no switch joins anything,
// no route switch or hub is set, no cell is routed; only the CAMs' data bytes may stay.
inline bool isNullRouting(const Decoded& d, std::string& why)
{
    // The joints the die makes whatever its bits: those of the image of no bit at all.
    const Decoded none = decode(Image{});
    for (const auto& j : d.joints)
        if (std::find(none.joints.begin(), none.joints.end(), j) == none.joints.end()) {
            why = "joint " + j.first + " - " + j.second;
            return false;
        }
    for (int loc = 1; loc <= 4; ++loc) {
        const Cab& c = d.cab[size_t(loc)];
        if (!c.routeSwitches.empty()) {
            why = std::string(locationName(loc)) + " route switch " + *c.routeSwitches.begin();
            return false;
        }
        for (int n = 1; n <= 8; ++n)
            if (c.lsb[size_t(n)].used() || c.usb[size_t(n)].used()) {
                why = std::string(locationName(loc)) + " plate switch of C" + std::to_string(n);
                return false;
            }
    }
    for (int cell = 1; cell <= 4; ++cell)
        for (int wire = 1; wire <= 4; ++wire)
            if (d.inputCellOnWire[size_t(cell)][size_t(wire)]) {
                why = "input cell " + std::to_string(cell) + " on wire " + std::to_string(wire);
                return false;
            }
    return true;
}

} // namespace imagedecode
