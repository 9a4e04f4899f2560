/*
 * Checks what the program learns about its own process and system: executable and module paths,
 * the low end of a thread's stack, the kernel release, os-release fields and UUID text. Expected
 * values come from a second source where there is one, such as the thread library for the stack
 * bound, and otherwise from fixed text. Tests that need other files than the system's point the
 * lookups at a temporary folder through ScopedSystemInfoPaths.
 */
#include "platform/SystemInfo.h"

#include <QTemporaryDir>
#include <cstring>
#include <QtGlobal>
#include <gtest/gtest.h>
#include <pthread.h>
#include <regex>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#include "TestFolders.h"

namespace {

TEST(SystemInfo, ExecutableAndModules)
{
    const std::string exe = vemo::processExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe[0], '/');
    EXPECT_EQ(vemo::processExecutablePath(static_cast<int>(::getpid())), exe);
    EXPECT_EQ(vemo::moduleFileNameAt(nullptr), exe);
    // A function of this program lies in the executable, one of Qt in its core library (not libc,
    // whose functions a sanitizer build replaces with its own).
    EXPECT_EQ(vemo::moduleFileNameAt(reinterpret_cast<const void*>(&vemo::processExecutablePath)), exe);
    EXPECT_NE(vemo::moduleFileNameAt(reinterpret_cast<const void*>(&qVersion)).find("libQt6Core"),
              std::string::npos);
    EXPECT_TRUE(vemo::processStatusAvailable());
}

// Asks pthread for the lowest address of the calling thread's stack and gives 0 when the
// attributes cannot be read. pthread_getattr_np may allocate inside attr, so attr is destroyed
// once the bounds are out.
std::uintptr_t stackLowOfThreadLibrary()
{
    pthread_attr_t attr;
    void* low = nullptr;
    std::size_t size = 0;
    if (::pthread_getattr_np(::pthread_self(), &attr) != 0)
        return 0;
    ::pthread_attr_getstack(&attr, &low, &size);
    ::pthread_attr_destroy(&attr);
    return std::uintptr_t(low);
}

// The main thread's stack bound, worked out without the memory map, is the thread library's under
// every stack limit (the suite runs on the main thread); another thread's comes from the library.
TEST(SystemInfo, ThreadStackLowIsTheThreadLibrarys)
{
    rlimit kept{};
    ASSERT_EQ(::getrlimit(RLIMIT_STACK, &kept), 0);
    // The third limit, 16 MiB plus 100 bytes, is not a multiple of the page size, so rounding is
    // covered too.
    const rlim_t limits[] = {kept.rlim_cur, 4u << 20, (16u << 20) + 100, RLIM_INFINITY};
    for (rlim_t limit : limits) {
        rlimit set = kept;
        set.rlim_cur = limit;
        // A soft limit above the hard one cannot be set, so that case is skipped; RLIM_INFINITY
        // runs only where the hard limit is unlimited as well.
        if (limit != kept.rlim_cur && (limit > kept.rlim_max || ::setrlimit(RLIMIT_STACK, &set) != 0))
            continue;
        // Both values are read while the changed limit is in force, and the old limit returns
        // before the checks.
        const std::uintptr_t expected = stackLowOfThreadLibrary();
        const std::uintptr_t low = vemo::threadStackLow();
        ::setrlimit(RLIMIT_STACK, &kept);
        EXPECT_NE(low, 0u) << "limit " << limit;
        EXPECT_EQ(low, expected) << "limit " << limit;
    }
    // The start values differ, so the comparison fails if the thread sets neither.
    std::uintptr_t low = 0, expected = 1;
    std::thread([&] {
        low = vemo::threadStackLow();
        expected = stackLowOfThreadLibrary();
    }).join();
    EXPECT_EQ(low, expected);
}

TEST(SystemInfo, MissingProcGivesNothing)
{
    QTemporaryDir dir;
    vemo::ScopedSystemInfoPaths paths(dir.path().toStdString() + "/proc", dir.path().toStdString() + "/none");
    EXPECT_EQ(vemo::processExecutablePath(), "");
    EXPECT_EQ(vemo::moduleFileNameAt(reinterpret_cast<const void*>(&std::strlen)), "");
    EXPECT_FALSE(vemo::processStatusAvailable());
    EXPECT_FALSE(vemo::readOsRelease().has_value());
}

TEST(SystemInfo, KernelRelease)
{
    struct Case
    {
        const char* text;
        int major, minor, patch;
    } cases[] = {
        {"6.1.0-18-amd64", 6, 1, 0},
        {"5.15.133.1-microsoft-standard-WSL2", 5, 15, 133},
        {"4.9", 4, 9, 0},
        {"", 0, 0, 0},
        {"x.1", 0, 0, 0},
        {"99999999999999.2.3", 999999999, 2, 3},
    };
    for (const auto& c : cases) {
        const auto k = vemo::parseKernelRelease(c.text);
        EXPECT_EQ(k.major, c.major) << c.text;
        EXPECT_EQ(k.minor, c.minor) << c.text;
        EXPECT_EQ(k.patch, c.patch) << c.text;
    }
    const auto running = vemo::kernelVersion();
    ASSERT_TRUE(running.has_value());
    EXPECT_EQ(running->sysname, "Linux");
    EXPECT_GT(running->major, 0);
}

TEST(SystemInfo, OsReleaseFile)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/os-release";
    // Mixed line ends, both kinds of quotes, escaped quotes, a comment, a line without an equals
    // sign and one without a key must not disturb the three values.
    vemo::test::writeFileBytes(path,
                               "# comment\r\nNAME=\"Debian GNU/Linux\"\r\nVERSION_ID='12'\n"
                               "PRETTY_NAME=\"Debian \\\"GNU\\\"/Linux 12 (bookworm)\"\njunk line\n=x\n");
    vemo::ScopedSystemInfoPaths paths("/proc", path);
    const auto r = vemo::readOsRelease();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->name, "Debian GNU/Linux");
    EXPECT_EQ(r->versionId, "12");
    EXPECT_EQ(r->prettyName, "Debian \"GNU\"/Linux 12 (bookworm)");
}

TEST(SystemInfo, UuidText)
{
    vemo::Uuid id;
    id.data1 = 0x12ab34cd;
    id.data2 = 0x0a0b;
    // Three hex digits here, so the text must pad the group to 0c0d.
    id.data3 = 0xc0d;
    const std::uint8_t d4[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
    std::memcpy(id.data4, d4, 8);
    EXPECT_EQ(vemo::uuidText(id), "12ab34cd-0a0b-0c0d-0123-456789abcdef");

    const vemo::Uuid a = vemo::createUuid(), b = vemo::createUuid();
    EXPECT_NE(vemo::uuidText(a), vemo::uuidText(b));
    EXPECT_TRUE(
        std::regex_match(vemo::uuidText(a),
                         std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
}

} // namespace
