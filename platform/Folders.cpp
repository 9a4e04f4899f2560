/*
 * Works out where the program reads and writes, from the overrides, the folder of the executable
 * and a check on disk for the installed layout. For most kinds folder() decides: an override wins,
 * then the user's own place in an installed copy, then a subfolder of GetProgramFolder(). The
 * overrides are shared state read again at each call, so a change shows in the next path asked
 * for. Overriding the program folder also switches the installed layout off, which moves the
 * user's folders under it as well.
 */
#include "platform/Folders.h"

#include "platform/InstallLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

#include <array>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace vemo {

namespace {

// The value of a FolderKind is its index in the overrides, so a kind added to the enum needs this
// raised with it.
constexpr std::size_t kKinds = 7;

std::array<std::string, kKinds>& overrides()
{
    static std::array<std::string, kKinds> o;
    return o;
}

// An empty path stays empty instead of becoming "/", because an empty entry is what means "no
// override".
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
        // readlink writes no terminating NUL, so the string is built from the returned length.
        std::string exe(buf, std::size_t(n));
        std::size_t slash = exe.rfind('/');
        return slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
    }();
    return folder;
}

std::string& executableOverride()
{
    static std::string path;
    return path;
}

// cleanPath folds ".." by text and drops the final slash, which is why one is added:
// "/usr/bin/../share/vemo/" becomes "/usr/share/vemo/".
std::string cleanFolder(const std::string& path)
{
    return QDir::cleanPath(QString::fromLocal8Bit(path.c_str())).toLocal8Bit().toStdString() + "/";
}

// The answer for the real executable's folder is taken from the disk once and kept; another
// folder, as an override can name, is looked at on each call.
bool installedAt(const std::string& programs)
{
    static const bool real = layout::isInstalledProgramFolder(executableFolder());
    return programs == executableFolder() ? real : layout::isInstalledProgramFolder(programs);
}

std::string programsFolder()
{
    return executableOverride().empty() ? executableFolder() : executableOverride();
}

// An overridden program folder keeps the build tree's layout.
bool installedLayout()
{
    return overrides()[std::size_t(FolderKind::Program)].empty() && installedAt(programsFolder());
}

// Where an installed copy writes what the user makes.
std::string userFolder(FolderKind kind)
{
    switch (kind) {
    case FolderKind::Circuits: {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return documents.toLocal8Bit().toStdString() + "/VEMO/";
    }
    case FolderKind::Log:
        return layout::userStateFolder() + "Log/";
    case FolderKind::Recovery:
        return layout::userStateFolder() + "Recovery/";
    // Empty tells folder() that the kind has no place of the user's, so it stays with the run-time
    // data.
    default:
        return std::string();
    }
}

// For programs in an installed "/usr/bin/", Help falls through to "/usr/share/vemo/Help/", while
// Log stops at the user's state folder. In a build tree both are subfolders beside the executable.
std::string folder(FolderKind kind, const char* sub)
{
    const std::string& o = overrides()[std::size_t(kind)];
    if (!o.empty())
        return o;
    if (installedLayout()) {
        std::string user = userFolder(kind);
        if (!user.empty())
            return user;
    }
    return GetProgramFolder() + sub;
}

std::string settingsFolderOfInstalledCopy()
{
    return layout::xdgFolder("XDG_CONFIG_HOME", ".config") + "/Quorlex/";
}

std::string userDataFolderOfInstalledCopy()
{
    return layout::xdgFolder("XDG_DATA_HOME", ".local/share") + "/vemo/";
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

void setExecutableFolderOverride(const std::string& path)
{
    executableOverride() = withSlash(path);
}

void clearFolderOverrides()
{
    for (std::string& o : overrides())
        o.clear();
    settingsFileOverride().clear();
    executableOverride().clear();
}

bool ensureFolderExists(const std::string& path)
{
    return QDir().mkpath(QString::fromLocal8Bit(path.data(), qsizetype(path.size())));
}

bool isFolder(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isInstalledCopy()
{
    return installedLayout();
}

bool isInInstalledData(const std::string& path)
{
    if (path.empty() || !installedLayout())
        return false;
    const QString data = QDir::cleanPath(QString::fromLocal8Bit(GetProgramFolder().c_str()));
    // A relative path counts from the current folder. Cleaning it first keeps a path that leaves
    // the data by ".." from matching on its beginning.
    const QString p = QDir::cleanPath(QDir::current().absoluteFilePath(QString::fromLocal8Bit(path.c_str())));
    // The added "/" keeps siblings apart: "/usr/share/vemo2/a" is not within "/usr/share/vemo".
    // canonicalFilePath gives an empty string for a path that does not exist, and the empty tests
    // turn that into a no.
    auto within = [](const QString& inner, const QString& outer) {
        return !inner.isEmpty() && !outer.isEmpty() && (inner == outer || inner.startsWith(outer + QLatin1Char('/')));
    };
    // Also through links: the same data reached by another name.
    return within(p, data) || within(QFileInfo(p).canonicalFilePath(), QFileInfo(data).canonicalFilePath());
}

std::string designOutputFolder(const std::string& designPath)
{
    if (isInInstalledData(designPath))
        return GetCircuitsFolder();
    const std::size_t slash = designPath.find_last_of('/');
    return slash == std::string::npos ? std::string() : designPath.substr(0, slash + 1);
}

bool ensureUserFolders()
{
    if (!installedLayout())
        return true;
    // The settings file has a path of its own, so its folder is cut from it, up to and with the
    // last "/".
    const std::string settings = GetSettingsFilePath();
    bool ok = true;
    for (const std::string& f : {GetCircuitsFolder(), GetProgramLogFolder(), GetUserDataFolder(),
                                 settings.substr(0, settings.rfind('/') + 1)})
        ok = ensureFolderExists(f) && ok;
    return ok;
}

// Earlier overrides of the other kinds are dropped first; they would otherwise still win over the
// new program folder.
ScopedProgramFolder::ScopedProgramFolder(const std::string& path)
{
    clearFolderOverrides();
    setFolderOverride(FolderKind::Program, path);
}

// Clears every override and does not bring back those from before the object, so one nested in
// another ends the outer one's effect too.
ScopedProgramFolder::~ScopedProgramFolder()
{
    clearFolderOverrides();
}

} // namespace vemo

// An override is returned as it stands. Otherwise an installed "/usr/bin/" leads to
// "/usr/share/vemo/", and a build tree's folder is its own program folder.
std::string GetProgramFolder()
{
    const std::string& o = vemo::overrides()[std::size_t(vemo::FolderKind::Program)];
    if (!o.empty())
        return o;
    const std::string programs = vemo::programsFolder();
    return vemo::installedAt(programs) ? vemo::cleanFolder(programs + vemo::layout::kDataFromPrograms)
                                       : programs;
}

std::string GetExecutableFolder()
{
    const std::string& o = vemo::overrides()[std::size_t(vemo::FolderKind::Program)];
    return o.empty() ? vemo::programsFolder() : o;
}

std::string GetComponentFolder()
{
    if (!vemo::installedLayout())
        return GetExecutableFolder();
    return vemo::cleanFolder(vemo::programsFolder() + vemo::layout::kComponentsFromPrograms);
}

std::string GetDataFolder()
{
    return vemo::folder(vemo::FolderKind::Data, "VMdata/");
}

std::string GetUserDataFolder()
{
    // A Data override takes the writes along with the reads, so a test that sets it stays out of
    // the user's folder even in the installed layout.
    if (vemo::installedLayout() && vemo::overrides()[std::size_t(vemo::FolderKind::Data)].empty())
        return vemo::userDataFolderOfInstalledCopy();
    return GetDataFolder();
}
std::string GetHelpFolder()
{
    return vemo::folder(vemo::FolderKind::Help, "Help/");
}
std::string GetCircuitsFolder()
{
    return vemo::folder(vemo::FolderKind::Circuits, "Circuits/");
}
// Goes past folder() on purpose of the result: neither a Circuits override nor the user's designs
// folder hides the samples.
std::string GetSamplesFolder()
{
    return GetProgramFolder() + "Circuits/";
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
    // This override names the file itself, so nothing is appended; it also wins over a Data
    // override.
    if (!vemo::settingsFileOverride().empty())
        return vemo::settingsFileOverride();
    if (vemo::installedLayout() && vemo::overrides()[std::size_t(vemo::FolderKind::Data)].empty())
        return vemo::settingsFolderOfInstalledCopy() + "VEMO.ini";
    return GetDataFolder() + "VEMO.ini";
}
