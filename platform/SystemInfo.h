#pragma once
// What the program learns about itself and its host: executable and module file names from /proc,
// the kernel from uname, the distribution from /etc/os-release, and UUIDs.
#include <cstdint>
#include <optional>
#include <string>

namespace vemo {

// Error codes kept as the thread's last error by the module-name functions.
constexpr int kErrorInvalidParameter = 87;
constexpr int kErrorDllInitFailed = 1114;

int lastSystemError();
void setLastSystemError(int code);

// Where /proc and the os-release file are read; tests point them at a temporary folder.
void setSystemInfoPaths(const std::string& procRoot, const std::string& osReleasePath);
std::string procRoot();
std::string osReleasePath();

class ScopedSystemInfoPaths
{
public:
    ScopedSystemInfoPaths(const std::string& procRoot, const std::string& osReleasePath);
    ~ScopedSystemInfoPaths();
    ScopedSystemInfoPaths(const ScopedSystemInfoPaths&) = delete;
    ScopedSystemInfoPaths& operator=(const ScopedSystemInfoPaths&) = delete;

private:
    std::string m_proc, m_osRelease;
};

// The executable of a process (0: this one), from <proc>/<pid>/exe; empty when unreadable.
std::string processExecutablePath(int pid = 0);

// The file mapped at an address of a process (0: this one), from <proc>/<pid>/maps; a null address
// names the process's executable. Empty when none.
std::string moduleFileNameAt(const void* address, int pid = 0);

// The lowest address the calling thread's stack may grow to, as pthread_getattr_np gives it; 0 when
// unknown. The main thread's is worked out from its stack limit and the top of its stack, which
// spares reading the process's memory map.
std::uintptr_t threadStackLow();

// True when the process-status files can be read.
bool processStatusAvailable();

struct KernelVersion
{
    std::string sysname;
    std::string release;
    int major = 0;
    int minor = 0;
    int patch = 0;
};

// The running kernel (uname); nothing when uname fails.
std::optional<KernelVersion> kernelVersion();
// The leading numbers of a release text such as "6.1.0-18-amd64".
KernelVersion parseKernelRelease(const std::string& release);

struct OsRelease
{
    std::string name;
    std::string prettyName;
    std::string versionId;
};

// The fields of an os-release text (KEY=value lines, values optionally quoted).
OsRelease parseOsRelease(const std::string& text);
// The os-release file; nothing when it cannot be read.
std::optional<OsRelease> readOsRelease();

struct Uuid
{
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::uint8_t data4[8] = {};
};

Uuid createUuid();
// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in lower case.
std::string uuidText(const Uuid& id);

} // namespace vemo
