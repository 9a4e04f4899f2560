#pragma once
// CAM texts with their C functions taken out, for fixtures that want to meet only their own.
#include "TestFolders.h"
#include "cam/CAMg.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vemo::test {

inline std::string withoutCCode(std::string cam)
{
    const std::string end = "ENDCCODE:\n";
    if (const size_t at = cam.find("CCODE:\n"); at != std::string::npos)
        if (const size_t stop = cam.find(end, at); stop != std::string::npos)
            cam.erase(at, stop + end.size() - at);
    return cam;
}

// The definition stamped again, as the maintainers approve it: an unapproved cell is not loaded.
inline std::string restamped(const std::string& cam)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < cam.size();) {
        const size_t end = cam.find('\n', at);
        const size_t next = end == std::string::npos ? cam.size() : end + 1;
        lines.push_back(cam.substr(at, next - at));
        at = next;
    }
    std::string error;
    if (!StampCamDefinition(lines, error))
        return cam;
    std::string out;
    for (const std::string& l : lines)
        out += l;
    return out;
}

// Copies every file of `from` into `to`, the CAM files without their C functions (stamped again).
inline void copyCamsWithoutCCode(const std::string& from, const std::string& to)
{
    std::filesystem::create_directories(to);
    for (const auto& f : std::filesystem::directory_iterator(from)) {
        if (!f.is_regular_file())
            continue;
        std::string text = readFileBytes(f.path().string());
        if (f.path().extension() == ".cam")
            text = restamped(withoutCCode(text));
        writeFileBytes((std::filesystem::path(to) / f.path().filename()).string(), text);
    }
}

} // namespace vemo::test
