/*
 * Checks the queries about the running program, its modules and the host system, and the helpers
 * that turn paths and GUIDs into text. Expected values are fixed in the tests or worked out from
 * the executable's own path. Where an answer depends on system files, a ScopedSystemInfoPaths
 * object redirects the lookup, and it has to be alive when the tested object is built. Failing
 * module-name calls also report through the last system error, so it is reset before each call
 * whose code is checked.
 */
#include "foundation/ModuleInfo.h"

#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <regex>

#include "TestFolders.h"

namespace {

TEST(ModuleVersion, ProgramTexts)
{
    EXPECT_EQ(GetProductVersionText(), "2.2.7 - Production Release");
    // The product name is the program's title, the caption of its boxes.
    EXPECT_EQ(GetProductNameText(), "QuorlexDesigner2");
    EXPECT_FALSE(GetCommentsText().empty());
    EXPECT_EQ(GetCopyrightText(), "Copyright (C) Quorlex Quorlex");

    ModuleVersion self;
    EXPECT_EQ(self.GetValue("ProductVersion"), "2.2.7");
    EXPECT_EQ(self.GetValue("NoSuchKey"), "");
    // Release drops the loaded values, so a key found a moment ago now gives the empty text, just
    // as an unknown key does.
    self.Release();
    EXPECT_EQ(self.GetValue("ProductVersion"), "");
    EXPECT_EQ(self.Load(vemo::processExecutablePath().c_str()), 1);
    EXPECT_EQ(self.GetValue("PrivateBuild"), "Production Release");
    // A failed Load returns 0 and also forgets what the earlier successful one read:
    // ProductVersion is empty afterwards.
    EXPECT_EQ(self.Load("/bin/sh"), 0);
    EXPECT_EQ(self.GetValue("ProductVersion"), "");
    EXPECT_EQ(self.Load(std::string(300, 'a').c_str()), 0);
}

TEST(ModuleVersion, DllVersionIsNeverLoaded)
{
    DllVersionInfo info;
    // A value the call has to overwrite: the 0 expected below shows that the structure is reset
    // even though the call returns 0.
    info.dwMajorVersion = 9;
    EXPECT_EQ(GetDllVersion("libc.so.6", info), 0);
    EXPECT_EQ(info.cbSize, 20u);
    EXPECT_EQ(info.dwMajorVersion, 0u);
    EXPECT_EQ(sizeof(DllVersionInfo), 20u);
}

TEST(OsVersionInfo, LinuxValues)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/os-release";
    // The pretty name has 80 characters, more than GetOsName keeps, so 63 are expected back. The
    // quotes are dropped, and PRETTY_NAME wins over NAME.
    vemo::test::writeFileBytes(path, "NAME=Plain\nPRETTY_NAME=\"" + std::string(80, 'P') + "\"\n");
    vemo::ScopedSystemInfoPaths paths("/proc", path);
    OsVersionInfo os;
    ASSERT_TRUE(os.IsValid());
    EXPECT_EQ(os.GetOsName(), std::string(63, 'P'));
    EXPECT_EQ(os.IsNT(), 1);
    EXPECT_EQ(os.GetPlatformId(), 2);
    EXPECT_EQ(os.GetSystemIndex(), 0);
    EXPECT_EQ(os.GetProductTypeIndex(), 0);
    EXPECT_EQ(os.HasServicePack(), 0);
    EXPECT_TRUE(std::regex_match(os.GetVersionText(), std::regex("[0-9]+\\.[0-9]+\\.[0-9]+")));
    EXPECT_EQ(os.GetVersionText(), std::to_string(os.GetMajorVersion()) + "." +
                                       std::to_string(os.GetMinorVersion()) + "." +
                                       std::to_string(os.GetBuildNumber() & 0xFFFF));
    EXPECT_EQ(GetWindowsVersionClass(), 1);

    // A second redirect on top of the first, to a file that does not exist: the name then falls
    // back to "Linux".
    vemo::ScopedSystemInfoPaths none("/proc", dir.path().toStdString() + "/missing");
    OsVersionInfo bare;
    EXPECT_EQ(bare.GetOsName(), "Linux");
}

TEST(OsVersionInfo, Classifications)
{
    // The system column is the returned index, product the one written through the reference. The
    // letter in csd and the suite bits refine the choice: 4.0 gives 2 with " C" but 1 with " B",
    // and 5.0 with product type 3 gives product 5 for suite 0x80 but 6 for 0x2.
    struct Case
    {
        std::uint32_t platform, major, minor;
        const char* csd;
        std::uint8_t productType;
        std::uint16_t suite;
        bool extended;
        int system, product;
    } cases[] = {
        {1, 4, 0, " C", 0, 0, true, 2, 0},  {1, 4, 0, " B", 0, 0, true, 1, 0},
        {1, 4, 10, " A", 0, 0, true, 4, 0}, {1, 4, 10, "", 0, 0, true, 3, 0},
        {1, 4, 90, "", 0, 0, true, 5, 0},   {0, 3, 1, "", 0, 0, true, 0, 0},
        {2, 3, 51, "", 1, 0, true, 6, 3},   {2, 4, 0, "", 3, 0, true, 7, 4},
        {2, 5, 0, "", 3, 0x80, true, 8, 5}, {2, 5, 1, "", 1, 0x200, true, 9, 2},
        {2, 5, 0, "", 3, 0x2, true, 8, 6},  {2, 5, 2, "", 2, 0, true, 0, 7},
        {2, 6, 1, "", 0, 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        OsVersionInfo::VersionRecord r;
        r.platformId = c.platform;
        r.majorVersion = c.major;
        r.minorVersion = c.minor;
        std::strcpy(r.csdVersion, c.csd);
        r.productType = c.productType;
        r.suiteMask = c.suite;
        // No row expects -1, so a call that leaves the product unwritten fails the check.
        int product = -1;
        EXPECT_EQ(OsVersionInfo::ClassifyOs(r, c.extended, product), c.system) << c.major << "." << c.minor;
        EXPECT_EQ(product, c.product) << c.major << "." << c.minor;
    }
    EXPECT_STREQ(OsVersionInfo::SystemName(9), "Windows XP");
    EXPECT_STREQ(OsVersionInfo::ProductTypeName(5), "DataCenter Server");
    OsVersionInfo::VersionRecord r;
    r.majorVersion = 5;
    r.minorVersion = 1;
    // Only the low 16 bits count as the build number: 0x10A28 & 0xFFFF is 0x0A28, which is 2600.
    r.buildNumber = 0x10A28;
    EXPECT_EQ(OsVersionInfo::FormatVersion(r), "5.1.2600");
}

TEST(ModuleNames, ProcessModules)
{
    char buffer[260];
    const std::string exe = vemo::processExecutablePath();
    // A null module stands for the executable itself, and the result is the length without the
    // terminator.
    EXPECT_EQ(GetProcessModuleFileName(nullptr, buffer, sizeof buffer), static_cast<int>(exe.size()));
    EXPECT_EQ(std::string(buffer), exe);
    const std::string base = exe.substr(exe.rfind('/') + 1);
    EXPECT_EQ(GetProcessModuleBaseName(nullptr, buffer, sizeof buffer), static_cast<int>(base.size()));
    EXPECT_EQ(std::string(buffer), base);
    // Cut to the buffer with its terminator.
    EXPECT_EQ(GetProcessModuleBaseName(nullptr, buffer, 3), 2);
    EXPECT_EQ(std::string(buffer), base.substr(0, 2));

    vemo::setLastSystemError(0);
    EXPECT_EQ(GetProcessModuleFileName(nullptr, nullptr, 10), 0);
    EXPECT_EQ(vemo::lastSystemError(), vemo::kErrorInvalidParameter);
    EXPECT_EQ(GetProcessModuleBaseName(nullptr, buffer, 0), 0);
}

TEST(ModuleNames, WithoutProcessStatus)
{
    QTemporaryDir dir;
    // An empty folder takes the place of /proc, so there is no process status to read. Both calls
    // then fail with 0 and the same error code, although the buffer they get is valid.
    vemo::ScopedSystemInfoPaths paths(dir.path().toStdString(), dir.path().toStdString() + "/none");
    PsApi api;
    char buffer[64];
    vemo::setLastSystemError(0);
    EXPECT_EQ(api.GetModuleFileNameEx(0, nullptr, buffer, sizeof buffer), 0);
    EXPECT_EQ(vemo::lastSystemError(), vemo::kErrorDllInitFailed);
    vemo::setLastSystemError(0);
    EXPECT_EQ(api.GetModuleBaseName(0, nullptr, buffer, sizeof buffer), 0);
    EXPECT_EQ(vemo::lastSystemError(), vemo::kErrorDllInitFailed);
}

TEST(ModuleNames, CopyFileNamePart)
{
    char buffer[16];
    // A size of 5 leaves room for four characters and the terminator, so "gain.exe" is cut to
    // "gain". Both kinds of slash end the folder part.
    EXPECT_EQ(CopyFileNamePart(buffer, "C:\\VEMO\\gain.exe", 5), 4);
    EXPECT_STREQ(buffer, "gain");
    EXPECT_EQ(CopyFileNamePart(buffer, "/opt/vemo/gain.exe", sizeof buffer), 8);
    EXPECT_STREQ(buffer, "gain.exe");
    EXPECT_EQ(CopyFileNamePart(buffer, "plain", sizeof buffer), 5);
    EXPECT_STREQ(buffer, "plain");
    EXPECT_EQ(CopyFileNamePart(buffer, "dir\\", sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(CopyFileNamePart(buffer, "x", 0), 0);
    auto copy = DuplicateString("text");
    EXPECT_STREQ(copy.get(), "text");
    EXPECT_EQ(DuplicateString(nullptr), nullptr);
}

TEST(Guid, TextForms)
{
    GUID g;
    // The fields have leading zeros on purpose. GuidToString pads them, so 0xa0b becomes 0A0B,
    // while the other two forms write the bare number: 0XA0B and 0xa0b, and 0X1 for the byte 0x01.
    g.data1 = 0x12ab34cd;
    g.data2 = 0xa0b;
    g.data3 = 0xc0d;
    const std::uint8_t d4[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
    std::memcpy(g.data4, d4, 8);
    EXPECT_EQ(GuidToString(g), "12AB34CD-0A0B-0C0D-0123-456789ABCDEF");
    EXPECT_EQ(GuidToInitializerText(g),
              "0X12AB34CD, 0XA0B, 0XC0D, { 0X1, 0X23, 0X45, 0X67, 0X89, 0XAB, 0XCD, 0XEF }");
    EXPECT_EQ(GuidToListText(g), "0x12ab34cd, 0xa0b, 0xc0d, 0x1, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef");

    GUID a, b;
    CreateGuid(a);
    CreateGuid(b);
    EXPECT_NE(GuidToString(a), GuidToString(b));
    EXPECT_TRUE(std::regex_match(GuidToString(a), std::regex("[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}")));
}

} // namespace
