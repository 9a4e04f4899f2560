// Maintainer step: writes the stored texts of the compiled equation sets from the library's files.
//   eqnpack_texts <data folder> <output folder>
// Every file is read first; a file that cannot be read or has no simulation equations stops the tool
// with its name, and nothing is written then.
#include "cam/CAMg.h"
#include "eqnpack/StoredScripts.h"
#include "equations/builtins/EqnBuiltins.h"
#include "foundation/GlobalObjects.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The text as C string literals of 80 characters each, one a line.
std::string literalPieces(const std::string& text)
{
    std::string out;
    for (size_t at = 0; at < text.size(); at += 80) {
        out += '"';
        for (char ch : text.substr(at, 80)) {
            const unsigned char u = static_cast<unsigned char>(ch);
            if (ch == '\\' || ch == '"') {
                out += '\\';
                out += ch;
            } else if (u < 0x20 || u >= 0x7f) {
                char oct[8];
                std::snprintf(oct, sizeof oct, "\\%03o", u);
                out += oct;
            } else {
                out += ch;
            }
        }
        out += "\"\n";
    }
    return out;
}

bool writeFile(const std::string& path, const std::string& text)
{
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) {
            std::remove(temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

int writeTexts(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: eqnpack_texts <data folder> <output folder>\n");
        return 2;
    }
    const std::string data = argv[1], folder = argv[2];
    std::vector<std::pair<std::string, std::string>> files;
    for (const eqnpack::StoredScript& s : eqnpack::kStoredScripts) {
        const std::string path = data + "/" + s.file;
        CAMg cam("stored");
        if (cam.readloadDatafromFile(path) != 0) {
            std::fprintf(stderr, "%s: cannot be read: %s\n", path.c_str(), cam.GetErrorText().c_str());
            return 1;
        }
        if (cam.GetSimEquations().empty()) {
            std::fprintf(stderr, "%s: has no SIMEQUATIONS: section\n", path.c_str());
            return 1;
        }
        const std::string text = formDiaglogEqCompareString(cam.GetSimEquations(), true);
        std::string body = "// " + std::string(s.id) + ": the normalised simulation equations of " + s.file +
                           " (" + std::to_string(text.size()) + " characters). Written by eqnpack_texts.\n";
        body += literalPieces(text);
        files.emplace_back(folder + "/" + s.id + ".inc", body);
    }
    for (const auto& [path, body] : files) {
        if (!writeFile(path, body)) {
            std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const int rc = writeTexts(argc, argv);
    // The CAMs read were the design's: it ends before the program returns.
    vemo::runExitSequence();
    return rc;
}
