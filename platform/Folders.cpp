#include "platform/Folders.h"

#include <QDir>
#include <QString>

#include <array>
#include <climits>
#include <unistd.h>

namespace vemo {

namespace {

constexpr std::size_t kKinds = 7;

std::array<std::string, kKinds>& overrides()
{
    static std::array<std::string, kKinds> o;
    return o;
}

std::string withSlash(std::string p)
{
    if (!p.empty() && p.back() != '/')
        p += '/';
    return p;
}

std::string executableFolder()
{
    static const std::string folder = [] {
        char buf[PATH_MAX + 1];
        ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
        if (n <= 0)
            return std::string("./");
        std::string exe(buf, std::size_t(n));
        std::size_t slash = exe.rfind('/');
        return slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
    }();
    return folder;
}

std::string folder(FolderKind kind, const char* sub)
{
    const std::string& o = overrides()[std::size_t(kind)];
    if (!o.empty())
        return o;
    return GetProgramFolder() + sub;
}

} // namespace

void setFolderOverride(FolderKind kind, const std::string& path)
{
    overrides()[std::size_t(kind)] = withSlash(path);
}

std::string& settingsFileOverride()
{
    static std::string path;
    return path;
}

void setSettingsFileOverride(const std::string& path)
{
    settingsFileOverride() = path;
}

void clearFolderOverrides()
{
    for (std::string& o : overrides())
        o.clear();
    settingsFileOverride().clear();
}

bool ensureFolderExists(const std::string& path)
{
    return QDir().mkpath(QString::fromLocal8Bit(path.data(), qsizetype(path.size())));
}

ScopedProgramFolder::ScopedProgramFolder(const std::string& path)
{
    clearFolderOverrides();
    setFolderOverride(FolderKind::Program, path);
}

ScopedProgramFolder::~ScopedProgramFolder()
{
    clearFolderOverrides();
}

} // namespace vemo

std::string GetProgramFolder()
{
    const std::string& o = vemo::overrides()[std::size_t(vemo::FolderKind::Program)];
    return o.empty() ? vemo::executableFolder() : o;
}

std::string GetDataFolder()
{
    return vemo::folder(vemo::FolderKind::Data, "VMdata/");
}
std::string GetHelpFolder()
{
    return vemo::folder(vemo::FolderKind::Help, "Help/");
}
std::string GetCircuitsFolder()
{
    return vemo::folder(vemo::FolderKind::Circuits, "Circuits/");
}
std::string GetLibrariesFolder()
{
    return vemo::folder(vemo::FolderKind::Libraries, "Libraries/");
}
std::string GetProgramLogFolder()
{
    return vemo::folder(vemo::FolderKind::Log, "Log/");
}
std::string GetRecoveryFolder()
{
    return vemo::folder(vemo::FolderKind::Recovery, "Recovery/");
}
std::string GetSettingsFilePath()
{
    if (!vemo::settingsFileOverride().empty())
        return vemo::settingsFileOverride();
    return GetDataFolder() + "VEMO.ini";
}
