#pragma once
// Shared set-up of the fuzz targets: an offscreen application, private folders and settings, and
// messages and boxes answered without a window. Each target reads its input through the program's
// own reader and, where the reader has a writer, checks that what loaded saves and reloads the same.
#include "foundation/VMMsgBox.h"
#include "foundation/core/MessageHook.h"
#include "platform/Folders.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace vemofuzz {

inline QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

inline std::string path(const std::string& name)
{
    return folder().path().toStdString() + "/" + name;
}

inline void writeFile(const std::string& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string readFile(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The input split into lines, each keeping its newline.
inline std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string::npos ? text.size() : nl + 1;
        lines.emplace_back(text, pos, end - pos);
        pos = end;
    }
    return lines;
}

// A saved line with what changes from load to load (object ids, the checksums over them) masked.
inline std::string masked(const std::string& line)
{
    const bool idLine = line.find("INTEGER_VARIABLE:") != std::string::npos &&
                        (line.find("id") != std::string::npos || line.find("Id") != std::string::npos ||
                         line.find("ID") != std::string::npos || line.find("Object") != std::string::npos ||
                         line.find("chip") != std::string::npos || line.find("Side") != std::string::npos);
    if (line.rfind("IPCHECKSUM:", 0) == 0 || line.rfind("__123Vr", 0) == 0 || line.rfind("INFO1", 0) == 0)
        return line.substr(0, line.find(' '));
    if (!idLine)
        return line;
    std::string out;
    for (char c : line)
        if (c >= '0' && c <= '9') {
            if (out.empty() || out.back() != '#')
                out += '#';
        } else {
            out += c;
        }
    return out;
}

// The lines of two saves hold the same objects: ids are masked, and lists that a load reads in
// reverse order may come back in the other order, so the lines are compared as a sorted set.
inline bool sameObjects(std::vector<std::string> a, std::vector<std::string> b)
{
    for (std::string& l : a)
        l = masked(l);
    for (std::string& l : b)
        l = masked(l);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

// A round trip that does not give back what was saved: the fault is reported and the input kept.
[[noreturn]] inline void mismatch(const std::string& what, const std::string& first,
                                  const std::string& second)
{
    writeFile(path("first.txt"), first);
    writeFile(path("second.txt"), second);
    std::fprintf(stderr, "round trip differs: %s\n(the two texts: %s, %s)\n", what.c_str(),
                 path("first.txt").c_str(), path("second.txt").c_str());
    std::abort();
}

inline void setUp(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!getenv("XDG_RUNTIME_DIR")) {
        setenv("XDG_RUNTIME_DIR", folder().path().toLocal8Bit().constData(), 1);
    }
    static QApplication* app = new QApplication(*argc, *argv);
    (void)app;
    std::setlocale(LC_NUMERIC, "C");
    const std::string root = folder().path().toStdString();
    vemo::setFolderOverride(vemo::FolderKind::Circuits, root + "/Circuits");
    vemo::setFolderOverride(vemo::FolderKind::Libraries, root + "/Libraries");
    vemo::setFolderOverride(vemo::FolderKind::Log, root + "/Log");
    vemo::setFolderOverride(vemo::FolderKind::Recovery, root + "/Recovery");
#ifdef VEMO_DATA_DIR
    vemo::setFolderOverride(vemo::FolderKind::Data, std::string(VEMO_DATA_DIR) + "/VMdata");
#endif
    vemo::setRegistryFile(root + "/registry.conf");
    vemo::setMessageHook([](vemo::MessageKind, const std::string&, const std::string&) {});
    VMMsgBox::SetAutoAnswer([](VMMsgBox&) {});
}

} // namespace vemofuzz
