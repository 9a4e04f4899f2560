// Writes the plain text of a stored design (the fuzz seeds of the design reader); given a record, a
// variable and a value, the first line of that variable at or after the first line holding the record
// text takes the value, and the checksums are brought up to date (a hand edit the loader takes as sound).
//   vmo_text <design file> <text file> [<record text> <variable> <value>]
#include "DesignChecksums.h"
#include "foundation/GlobalObjects.h"
#include "foundation/core/cStdioFileArray.h"

#include <cstdio>
#include <fstream>

namespace {

int writeText(int argc, char** argv)
{
    if (argc != 3 && argc != 6) {
        std::fprintf(stderr, "usage: %s <design file> <text file> [<record text> <variable> <value>]\n",
                     argv[0]);
        return 2;
    }
    cStdioFileArray reader;
    if (reader.Open(argv[1]) != 1 || !reader.GetErrorText().empty()) {
        std::fprintf(stderr, "%s: %s\n", argv[1], reader.GetErrorText().c_str());
        return 1;
    }
    std::vector<std::string> lines(reader.begin(), reader.end());
    if (argc == 6) {
        const std::string variable = std::string(argv[4]) + " ";
        bool inRecord = false, edited = false;
        for (std::string& line : lines) {
            inRecord = inRecord || line.find(argv[3]) != std::string::npos;
            if (!inRecord || line.rfind(variable, 0) != 0)
                continue;
            // "name value TYPE:": the type keyword stays.
            const std::string type = line.substr(line.rfind(' ', line.find_last_not_of(" \n") - 1) + 1);
            line = variable + argv[5] + " " + type;
            edited = true;
            break;
        }
        std::string message;
        if (!edited || !designtext::repairChecksums(lines, message)) {
            std::fprintf(stderr, "%s: no %s after %s %s\n", argv[1], argv[4], argv[3], message.c_str());
            return 1;
        }
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines)
        out << line;
    return out ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const int rc = writeText(argc, argv);
    // The checksums' CAMs were the design's: it ends before the program returns.
    vemo::runExitSequence();
    return rc;
}
