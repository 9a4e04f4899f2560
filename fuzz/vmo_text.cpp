// Writes the plain text of a stored design (the fuzz seeds of the design reader).
//   vmo_text <design file> <text file>
#include "foundation/core/cStdioFileArray.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <design file> <text file>\n", argv[0]);
        return 2;
    }
    cStdioFileArray reader;
    if (reader.Open(argv[1]) != 1 || !reader.GetErrorText().empty()) {
        std::fprintf(stderr, "%s: %s\n", argv[1], reader.GetErrorText().c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    for (const std::string& line : reader)
        out << line;
    return out ? 0 : 1;
}
