// Maintainer step: stamps the approval checksum into CAM definition files.
//   cam_stamp file.cam [file.cam ...]
#include "cam/CAMg.h"
#include "foundation/GlobalObjects.h"
#include "foundation/core/cStdioFileArray.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

// The lines are changed in memory and reach the original only through the final rename, so a
// failure before that leaves the file as it was. Each failure prints its reason and returns false.
static bool stampFile(const std::string& path)
{
    cStdioFileArray reader;
    if (reader.Open(path) != 1) {
        std::fprintf(stderr, "%s: %s", path.c_str(), reader.GetErrorText().c_str());
        return false;
    }
    std::vector<std::string> lines(reader.begin(), reader.end());
    std::string error;
    if (!StampCamDefinition(lines, error)) {
        std::fprintf(stderr, "%s: not stamped: %s\n", path.c_str(), error.c_str());
        return false;
    }
    // Written beside the file and moved over it only when complete.
    const std::string temp = path + ".stamp.tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        // No line end is added, so each string must carry its own; binary mode keeps those
        // unchanged.
        for (const std::string& l : lines)
            out << l;
        // Closing before the test flushes the buffer, so a late write error is caught too.
        out.close();
        if (!out) {
            std::remove(temp.c_str());
            std::fprintf(stderr, "%s: cannot write %s\n", path.c_str(), temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        std::fprintf(stderr, "%s: cannot replace the file\n", path.c_str());
        return false;
    }
    std::printf("%s: stamped\n", path.c_str());
    return true;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: cam_stamp file.cam [file.cam ...]\n");
        return 2;
    }
    bool ok = true;
    // stampFile stands left of && so that it runs even after a failure: with a bad first file and
    // a good second, the second is still stamped and the exit code is 1.
    for (int i = 1; i < argc; ++i)
        ok = stampFile(argv[i]) && ok;
    vemo::runExitSequence();
    return ok ? 0 : 1;
}
