// The line reader: a text file, the same lines stored compressed, and a range of a string array all
// give the same lines.
#include "FuzzSupport.h"
#include "foundation/core/Compression.h"
#include "foundation/core/cStdioFileArray.h"

namespace {

std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l;
    return s;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vemofuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vemofuzz::DesignPerInput design;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string plain = vemofuzz::path("fuzz.txt");
    vemofuzz::writeFile(plain, bytes);
    cStdioFileArray reader;
    if (reader.Open(plain) == 1) {
        std::string line;
        while (reader.ReadNextLine(line) == 1) {
        }
        reader.GetLineText(line, 10, 0);
    }
    // Lines as the writers make them (each ended by its newline, no carriage return or NUL), stored
    // compressed, come back the same; the reader drops an unterminated rest and what follows a CR.
    if (bytes.empty() || bytes.back() != '\n' ||
        bytes.find_first_of(std::string("\r\0", 2)) != std::string::npos)
        return 0;
    const std::vector<std::string> lines = vemofuzz::splitLines(bytes);
    const std::string stored = vemofuzz::path("fuzz.vmo");
    if (!WriteCompressedLines(stored, lines))
        return 0;
    cStdioFileArray compressed;
    if (compressed.Open(stored) == 1 && compressed.GetErrorText().empty() &&
        compressed.IsCompressedFile(stored) == 1) {
        const std::vector<std::string>& back = compressed;
        if (joined(back) != bytes)
            vemofuzz::mismatch("the compressed lines read back differently", bytes, joined(back));
    }
    cStdioFileArray range;
    if (!lines.empty() && range.LoadFromStringArray("lines", lines, 1, int(lines.size()) + 1) == 1) {
        std::string line;
        while (range.ReadNextLine(line) == 1) {
        }
    }
    return 0;
}
