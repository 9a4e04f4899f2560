/*
 * Gathers facts about processes, the kernel and the distribution, mostly by parsing text under two
 * configurable paths. Those paths are shared by the whole process and have no lock, so they must
 * not change while another thread reads them; the last error code is separate for each thread.
 * Process queries build on pidFolder, and the kernel and os-release readers pass their text to
 * parsers that can also be called alone. The stack limit is computed for the main thread where
 * possible and otherwise comes from the thread library.
 */
#include "platform/SystemInfo.h"

#include <QUuid>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <pthread.h>
#include <sstream>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace vemo {

namespace {

thread_local int t_lastError = 0;
std::string g_procRoot = "/proc";
std::string g_osReleasePath = "/etc/os-release";

std::string pidFolder(int pid)
{
    return g_procRoot + "/" + (pid == 0 ? std::string("self") : std::to_string(pid));
}

std::string readLink(const std::string& path)
{
    std::string buffer(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    // readlink cuts a long target without an error, so a completely filled buffer is taken as cut
    // and gives an empty result. It adds no terminator either, hence the resize to n.
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size())
        return std::string();
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

std::uintptr_t stackLowOfThreadLibrary()
{
    pthread_attr_t attr;
    if (::pthread_getattr_np(::pthread_self(), &attr) != 0)
        return 0;
    void* low = nullptr;
    std::size_t size = 0;
    const bool known = ::pthread_attr_getstack(&attr, &low, &size) == 0;
    ::pthread_attr_destroy(&attr);
    return known ? std::uintptr_t(low) : 0;
}

// The main thread's stack ends where the kernel put the executable's name, with a null word after
// it; the thread library takes the stack limit below the end of that page. 0 when that cannot be
// told apart from another layout.
std::uintptr_t mainStackLowFromLimit()
{
    rlimit limit{};
    // Without a finite limit there is no size to subtract from the top.
    if (::getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 0;
    const auto* name = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    if (!name || page == 0)
        return 0;
    // Counts the name, its terminator and the null word after it.
    const std::uintptr_t nameEnd = std::uintptr_t(name) + std::strlen(name) + 1 + sizeof(void*);
    // Rounds up to a page end. With 4096-byte pages and an 8 MiB limit, a nameEnd of
    // 0x7ffe12345ff8 gives top 0x7ffe12346000 and a low end of 0x7ffe11b46000.
    const std::uintptr_t top = (nameEnd + page - 1) & ~(page - 1);
    const auto here = std::uintptr_t(&limit);
    const std::uintptr_t size = std::uintptr_t(limit.rlim_cur) & ~(page - 1);
    // The local variable limit lies on the running stack, so its address has to fall between the
    // computed ends; if not, the assumed layout does not hold.
    if (here >= top || top - here >= size)
        return 0;
    return top - size;
}

} // namespace

int lastSystemError()
{
    return t_lastError;
}

void setLastSystemError(int code)
{
    t_lastError = code;
}

void setSystemInfoPaths(const std::string& procRoot, const std::string& osReleasePath)
{
    g_procRoot = procRoot;
    g_osReleasePath = osReleasePath;
}

std::string procRoot()
{
    return g_procRoot;
}

std::string osReleasePath()
{
    return g_osReleasePath;
}

// The old paths are copied before the body replaces them. Nested objects therefore restore
// correctly when destroyed in reverse order.
ScopedSystemInfoPaths::ScopedSystemInfoPaths(const std::string& procRoot, const std::string& osReleasePath)
    : m_proc(g_procRoot), m_osRelease(g_osReleasePath)
{
    setSystemInfoPaths(procRoot, osReleasePath);
}

ScopedSystemInfoPaths::~ScopedSystemInfoPaths()
{
    setSystemInfoPaths(m_proc, m_osRelease);
}

std::string processExecutablePath(int pid)
{
    return readLink(pidFolder(pid) + "/exe");
}

std::string moduleFileNameAt(const void* address, int pid)
{
    if (!address)
        return processExecutablePath(pid);
    const auto wanted = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps(pidFolder(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // start-end perms offset dev inode path
        unsigned long long start = 0, end = 0;
        int pathAt = 0;
        char perms[8] = {};
        // The skipped fields and %n do not count towards the result, so 3 means both addresses and
        // the permissions were read. pathAt receives the offset where the path begins, and taking
        // the rest of the line from there keeps spaces in the path.
        if (std::sscanf(line.c_str(), "%llx-%llx %7s %*s %*s %*s %n", &start, &end, perms, &pathAt) < 3 ||
            pathAt <= 0)
            continue;
        // The end address is exclusive: it belongs to the next mapping, if one starts there.
        if (wanted < start || wanted >= end)
            continue;
        std::string path = line.substr(static_cast<std::size_t>(pathAt));
        // Anonymous memory has no path, and kernel areas such as "[stack]" are not files.
        if (path.empty() || path[0] != '/')
            return std::string();
        return path;
    }
    return std::string();
}

std::uintptr_t threadStackLow()
{
    // Only in the main thread does the thread id equal the process id. A 0 from the calculation
    // falls through to the thread library.
    if (::getpid() == pid_t(::syscall(SYS_gettid)))
        if (const std::uintptr_t low = mainStackLowFromLimit())
            return low;
    return stackLowOfThreadLibrary();
}

bool processStatusAvailable()
{
    // The process's own exe link serves as the probe.
    return !processExecutablePath(0).empty();
}

KernelVersion parseKernelRelease(const std::string& release)
{
    KernelVersion k;
    k.release = release;
    int* parts[] = {&k.major, &k.minor, &k.patch};
    std::size_t i = 0;
    // Parsing stops at the first part not followed by a dot, and the remaining numbers stay 0:
    // "6.1-rc2" gives 6, 1, 0.
    for (int* part : parts) {
        if (i >= release.size() || release[i] < '0' || release[i] > '9')
            break;
        // Long digit runs stop growing at nine digits.
        long long v = 0;
        // Further digits are still consumed so that the dot after them is found: "12345678901.2"
        // gives 123456789 and 2. Nine digits fit an int.
        while (i < release.size() && release[i] >= '0' && release[i] <= '9') {
            if (v < 100000000)
                v = v * 10 + (release[i] - '0');
            ++i;
        }
        *part = static_cast<int>(v);
        if (i >= release.size() || release[i] != '.')
            break;
        ++i;
    }
    return k;
}

std::optional<KernelVersion> kernelVersion()
{
    struct utsname u;
    if (::uname(&u) != 0)
        return std::nullopt;
    KernelVersion k = parseKernelRelease(u.release);
    k.sysname = u.sysname;
    return k;
}

OsRelease parseOsRelease(const std::string& text)
{
    OsRelease r;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        std::string value = line.substr(eq + 1);
        // Quotes are removed only as a matching pair; the size check keeps a lone quote from
        // counting as both ends.
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
            const char quote = value[0];
            value = value.substr(1, value.size() - 2);
            // Backslash escapes are undone only within double quotes, so "a\$b" becomes a$b, while
            // single-quoted text keeps its backslashes.
            if (quote == '"') {
                std::string unescaped;
                for (std::size_t i = 0; i < value.size(); ++i) {
                    if (value[i] == '\\' && i + 1 < value.size())
                        ++i;
                    unescaped += value[i];
                }
                value = unescaped;
            }
        }
        if (key == "NAME")
            r.name = value;
        else if (key == "PRETTY_NAME")
            r.prettyName = value;
        else if (key == "VERSION_ID")
            r.versionId = value;
    }
    return r;
}

std::optional<OsRelease> readOsRelease()
{
    std::ifstream in(g_osReleasePath, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream s;
    // The file is a few lines; a bound keeps a wrong path from reading a huge file.
    char buffer[4096];
    std::size_t total = 0;
    // At most 16 blocks of 4096 bytes are read. The last read may come up short and end the loop,
    // but gcount still tells how many bytes to keep.
    while (in && total < (1u << 16)) {
        in.read(buffer, sizeof buffer);
        s.write(buffer, in.gcount());
        total += static_cast<std::size_t>(in.gcount());
    }
    return parseOsRelease(s.str());
}

Uuid createUuid()
{
    const QUuid q = QUuid::createUuid();
    Uuid id;
    id.data1 = q.data1;
    id.data2 = q.data2;
    id.data3 = q.data3;
    for (int i = 0; i < 8; ++i)
        id.data4[i] = q.data4[i];
    return id;
}

std::string uuidText(const Uuid& id)
{
    const QUuid q(id.data1, id.data2, id.data3, id.data4[0], id.data4[1], id.data4[2], id.data4[3],
                  id.data4[4], id.data4[5], id.data4[6], id.data4[7]);
    return q.toString(QUuid::WithoutBraces).toStdString();
}

} // namespace vemo
