#pragma once
// Shared set-up of the fuzz targets: an offscreen application, private folders and settings, and
// messages and boxes answered without a window. Each target reads its input through the program's
// own reader and, where the reader has a writer, checks that what loaded saves and reloads the same.
#include "foundation/Design.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/MessageHook.h"
#include "platform/Folders.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vemofuzz {

inline QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Made first in each input's run: when the run ends, what the input made ends with its design, as a
// program's design ends before the program returns.
struct DesignPerInput
{
    DesignPerInput() = default;
    ~DesignPerInput() { vemo::Design::End(); }
    DesignPerInput(const DesignPerInput&) = delete;
    DesignPerInput& operator=(const DesignPerInput&) = delete;
};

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
    // A negative id is masked with its sign: like 0 it names no object (the registry maps every id
    // below 1 to 0 when a design loads, so a mesh without a chip saves -1 when new and 0 once reloaded).
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        const bool digit = (c >= '0' && c <= '9') ||
                           (c == '-' && i + 1 < line.size() && line[i + 1] >= '0' && line[i + 1] <= '9');
        if (digit) {
            if (out.empty() || out.back() != '#')
                out += '#';
        } else {
            out += c;
        }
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

// A copy of a shipped file or folder in the private folder, its path: what the program writes beside
// the data it reads (settings, router notes) stays out of the checkout.
inline std::string privateCopy(const std::string& source)
{
    const QFileInfo from(QString::fromStdString(source));
    const QString to = folder().filePath(from.fileName());
    if (from.isFile()) {
        QFile::copy(from.filePath(), to);
        return to.toStdString();
    }
    QDirIterator it(from.filePath(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString copy = to + "/" + QDir(from.filePath()).relativeFilePath(file);
        QDir().mkpath(QFileInfo(copy).path());
        QFile::copy(file, copy);
    }
    return to.toStdString();
}

// The paths of libFuzzer's command line (inputs, corpus folders and the path flags) made absolute,
// so that they keep naming the same files once the target works in its private folder.
inline void keepPathsOfCommandLine(int* argc, char*** argv)
{
    const std::string start = QDir::currentPath().toStdString() + "/";
    auto absolute = [&start](const std::string& p) { return p.empty() || p[0] == '/' ? p : start + p; };
    static const char* const kPathFlags[] = {"artifact_prefix",    "exact_artifact_path", "dict",
                                             "merge_control_file", "features_dir",        "seed_inputs"};
    for (int i = 1; i < *argc; ++i) {
        const std::string arg = (*argv)[i];
        std::string changed;
        if (arg.empty()) {
            continue;
        } else if (arg[0] != '-') {
            changed = absolute(arg);
        } else if (const size_t eq = arg.find('='); eq != std::string::npos) {
            const std::string flag = arg.substr(1, eq - 1), value = arg.substr(eq + 1);
            if (std::find(std::begin(kPathFlags), std::end(kPathFlags), flag) == std::end(kPathFlags))
                continue;
            std::string list;
            // seed_inputs: a comma-separated list, or @ and a file holding one.
            for (size_t from = 0; from <= value.size();) {
                size_t comma = flag == "seed_inputs" ? value.find(',', from) : std::string::npos;
                if (comma == std::string::npos)
                    comma = value.size();
                std::string item = value.substr(from, comma - from);
                item = item.size() > 1 && item[0] == '@' ? "@" + absolute(item.substr(1)) : absolute(item);
                list += (from ? "," : "") + item;
                from = comma + 1;
            }
            changed = "-" + flag + "=" + list;
        }
        if (!changed.empty() && changed != arg)
            (*argv)[i] = strdup(changed.c_str());
    }
}

inline void setUp(int* argc, char*** argv)
{
    // Whatever a reader writes into its current folder (response files of the command processor)
    // lands in the private folder, never in the folder the target was started from.
    keepPathsOfCommandLine(argc, argv);
    QDir::setCurrent(folder().path());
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
    vemo::setFolderOverride(vemo::FolderKind::Data, privateCopy(std::string(VEMO_DATA_DIR) + "/VMdata"));
#endif
    vemo::setSettingsFileOverride(root + "/VEMO.ini");
    vemo::setRegistryFile(root + "/registry.conf");
    vemo::setMessageHook([](vemo::MessageKind, const std::string&, const std::string&) {});
    VMMsgBox::SetAutoAnswer([](VMMsgBox&) {});
}

} // namespace vemofuzz
