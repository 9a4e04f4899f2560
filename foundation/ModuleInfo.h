#pragma once
// The program's version texts, the host system's name and version, module file names of a process and
// globally unique identifiers with their text forms.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/SystemInfo.h"

// The version resource of a module. Only the running program carries one: other files load nothing.
class ModuleVersion
{
public:
    explicit ModuleVersion(const char* moduleFileName = nullptr);
    virtual ~ModuleVersion();

    int Load(const char* moduleFileName);
    void Release();
    // The string value of the key; empty when nothing is loaded or the key is missing.
    std::string GetValue(const std::string& key) const;

private:
    bool m_loaded = false;
};

// Each program names itself once at start (the design program's title until then); the name is the
// product name and the program's title (vemo::programTitle), the caption of its message boxes.
void SetProgramProductName(const std::string& name);
std::string GetProductNameText();
std::string GetCommentsText();
std::string GetCopyrightText();
std::string GetProductVersionText();

// A library's version record: size, major, minor, build number, platform.
struct DllVersionInfo
{
    std::uint32_t cbSize = 0;
    std::uint32_t dwMajorVersion = 0;
    std::uint32_t dwMinorVersion = 0;
    std::uint32_t dwBuildNumber = 0;
    std::uint32_t dwPlatformID = 0;
};

// Libraries are not loaded by name: the record is cleared (size 20) and 0 is returned, as for a
// library without a version.
int GetDllVersion(const char* libraryFileName, DllVersionInfo& info);

class OsVersionInfo
{
public:
    // The system's version record; on Linux the kernel's numbers on an NT-class platform.
    struct VersionRecord
    {
        std::uint32_t size = 0;
        std::uint32_t majorVersion = 0;
        std::uint32_t minorVersion = 0;
        std::uint32_t buildNumber = 0;
        std::uint32_t platformId = 0;
        char csdVersion[128] = {};
        std::uint16_t servicePackMajor = 0;
        std::uint16_t servicePackMinor = 0;
        std::uint16_t suiteMask = 0;
        std::uint8_t productType = 0;
    };

    static constexpr std::uint32_t kPlatformWin32s = 0;
    static constexpr std::uint32_t kPlatformWindows = 1;
    static constexpr std::uint32_t kPlatformNT = 2;

    OsVersionInfo();
    virtual ~OsVersionInfo();

    void Init();

    std::string GetOsName() const { return m_name; }
    std::string GetVersionText() const { return m_version; }
    std::string GetServicePack() const;
    int HasServicePack() const { return GetServicePack().empty() ? 0 : 1; }
    int IsNT() const { return m_record.platformId == kPlatformNT ? 1 : 0; }
    int GetMajorVersion() const { return static_cast<int>(m_record.majorVersion); }
    int GetMinorVersion() const { return static_cast<int>(m_record.minorVersion); }
    int GetBuildNumber() const { return static_cast<int>(m_record.buildNumber); }
    int GetPlatformId() const { return static_cast<int>(m_record.platformId); }
    std::string GetCsdVersion() const { return m_record.csdVersion; }
    int GetSystemIndex() const { return m_systemIndex; }
    int GetProductTypeIndex() const { return m_productTypeIndex; }
    bool IsValid() const { return m_valid; }

    // The classifications of a version record; productTypeIndex is left 0 off NT.
    static int ClassifyOs(const VersionRecord& record, bool extended, int& productTypeIndex);
    static int ClassifyProductType(const VersionRecord& record, bool extended);
    static const char* SystemName(int index);
    static const char* ProductTypeName(int index);
    static std::string FormatVersion(const VersionRecord& record);

private:
    VersionRecord m_record;
    bool m_extended = false;
    int m_systemIndex = 0;
    int m_productTypeIndex = 0;
    std::string m_name;
    std::string m_version;
    bool m_valid = false;
};

// 0 Win32s, 1 other NT-class, 2 Windows 95 family, 3 98, 4 ME, 5 NT 4, 6 2000, 7 XP; Linux gives 1.
int GetWindowsVersionClass();

// Module handles are addresses inside the module; null names the program itself.
using ModuleHandle = const void*;

// Module file names of a process through the process-status files.
class PsApi
{
public:
    PsApi() = default;
    virtual ~PsApi() = default;

    int Load();
    // Process 0 is this one. Both return the length copied (cut to fit size with its terminator), 0
    // on failure.
    int GetModuleBaseName(int process, ModuleHandle module, char* buffer, std::size_t size);
    int GetModuleFileNameEx(int process, ModuleHandle module, char* buffer, std::size_t size);

private:
    // The module's path for both getters; empty, the system error set, when none can be given.
    std::string modulePath(int process, ModuleHandle module, const char* buffer, std::size_t size);

    bool m_tried = false;
    bool m_loaded = false;
};

int GetProcessModuleBaseName(ModuleHandle module, char* buffer, std::size_t size, int process = 0);
int GetProcessModuleFileName(ModuleHandle module, char* buffer, std::size_t size, int process = 0);

// Copies the part of path after its last separator, cut to fit size bytes with the terminator.
int CopyFileNamePart(char* buffer, const char* path, std::size_t size);

std::unique_ptr<char[]> DuplicateString(const char* text);

using GUID = vemo::Uuid;

void CreateGuid(GUID& guid);
std::string GuidToString(const GUID& guid);
std::string GuidToInitializerText(const GUID& guid);
std::string GuidToListText(const GUID& guid);
