#pragma once
// A hand edit of a design's text that the loader takes as sound: each saved-variable block's checksum
// brought up to date, then each approved CAM record's digest; and the lines of two saves compared
// with what changes from load to load masked.
#include "cam/CAMg.h"
#include "foundation/core/GenericVariable.h"
#include "foundation/core/StrFormat.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace designtext {

// False with the CAM checksum's message when a record's digest cannot be made.
inline bool repairChecksums(std::vector<std::string>& lines, std::string& message)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("SAVED_VARIABLES:", 0) != 0)
            continue;
        int32_t sum = 0;
        for (size_t k = i + 1; k < lines.size() && lines[k].rfind("ENDSAVED_VARIABLES:", 0) != 0; ++k) {
            if (lines[k].rfind("__123Vr ", 0) == 0) {
                lines[k] = vemo::strFormat("__123Vr \"%X\" STRING_VARIABLE:\n", static_cast<uint32_t>(sum));
                break;
            }
            sum = int32_t(uint32_t(sum) + uint32_t(GenericVariableCollection::LineChecksum(lines[k])));
        }
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != "MODULE:\n")
            continue;
        size_t end = i;
        bool approved = false;
        for (; end < lines.size() && lines[end].rfind("ENDMODULE:", 0) != 0; ++end)
            approved = approved || lines[end].rfind("IPCHECKSUM:", 0) == 0;
        std::string digest;
        if (approved && !ComputeCamChecksum(lines, int(i), true, message, digest))
            return false;
    }
    return true;
}

// Saved lines with what changes from load to load masked (object ids and the checksums over them),
// sorted: lists that a load reads in reverse order come back in the other order.
inline std::vector<std::string> sortedMasked(std::vector<std::string> lines)
{
    for (std::string& l : lines) {
        if (l.rfind("IPCHECKSUM:", 0) == 0 || l.rfind("__123Vr", 0) == 0 || l.rfind("INFO1", 0) == 0) {
            l = l.substr(0, l.find(' '));
            continue;
        }
        const bool idLine = l.find("INTEGER_VARIABLE:") != std::string::npos &&
                            (l.find("id") != std::string::npos || l.find("Id") != std::string::npos ||
                             l.find("ID") != std::string::npos || l.find("Object") != std::string::npos ||
                             l.find("chip") != std::string::npos || l.find("Side") != std::string::npos);
        if (!idLine)
            continue;
        std::string out;
        for (char c : l)
            if (c < '0' || c > '9')
                out += c;
            else if (out.empty() || out.back() != '#')
                out += '#';
        l = out;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace designtext
