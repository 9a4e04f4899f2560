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

// A round trip that does not give back what was saved: the fault is reported and the input kept.
[[noreturn]] inline void mismatch(const std::string& what, const std::string& first, const std::string& second)
{
    std::fprintf(stderr, "round trip differs: %s\n--- first\n%s\n--- second\n%s\n", what.c_str(), first.c_str(),
                 second.c_str());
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
