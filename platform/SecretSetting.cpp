/*
 * Keeps each named secret in a file of its own in the registry file's folder. A write scrambles a
 * copy of the value into a temporary file and renames it over the target, so a reader finds the
 * old bytes or the new ones. A read undoes the scrambling, and both sides start its counter at 0,
 * which has to stay equal.
 */
#include "platform/SecretSetting.h"

#include "foundation/core/Compression.h"
#include "foundation/core/FdWrite.h"
#include "platform/Folders.h"
#include "platform/Registry.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vemo {

namespace {

std::string folderOf(const std::string& path)
{
    // The slash is kept so a file name can be appended: "/a/b.ini" gives "/a/", and "b.ini" gives
    // "./".
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

} // namespace

std::string secretSettingPath(const std::string& name)
{
    return folderOf(registryFilePath()) + "VEMO." + name + ".secret";
}

std::string readSecretSetting(const std::string& name)
{
    int fd = ::open(secretSettingPath(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::string();
    std::string value;
    char buf[512];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        value.append(buf, std::size_t(n));
        if (value.size() > 4096)
            break; // no password is that long: not a secret of ours
    }
    ::close(fd);
    if (value.size() > 4096)
        return std::string();
    int counter = 0;
    UnscrambleBytes(value.data(), int(value.size()), counter);
    return value;
}

bool writeSecretSetting(const std::string& name, const std::string& value)
{
    const std::string path = secretSettingPath(name);
    // Nothing stored is already the wanted result, so ENOENT counts as success.
    if (value.empty())
        return ::unlink(path.c_str()) == 0 || errno == ENOENT;
    ensureFolderExists(folderOf(path));
    // A leftover from an interrupted write is removed first, because O_EXCL refuses an existing
    // file.
    const std::string temp = path + ".new";
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // The creation mode is masked by the umask: set it outright.
    // Scrambled only so that it is not kept in clear: the file's mode is what protects it.
    std::string stored = value;
    int counter = 0;
    ScrambleBytes(stored.data(), int(stored.size()), counter);
    bool ok =
        ::fchmod(fd, 0600) == 0 && vemo::writeAllToFd(fd, stored.data(), stored.size()) && ::fsync(fd) == 0;
    // close comes first in the expression so that the descriptor is released even after a failed
    // write.
    ok = ::close(fd) == 0 && ok;
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(temp.c_str());
    return false;
}

} // namespace vemo
