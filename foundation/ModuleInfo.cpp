/*
 * Answers questions about the program and its host: version texts, the system's name and numbers,
 * module file names and GUID texts. The version texts live in one table shared by the whole
 * process; ModuleVersion only decides whether a caller may read it, and SetProgramProductName
 * rewrites entries in it, so texts fetched before that call carry the default names. OsVersionInfo
 * fills a record from the kernel and then classifies it with static methods that also accept
 * records built elsewhere. The module name functions go through a single PsApi object, which
 * remembers whether process status was available.
 */
#include "foundation/ModuleInfo.h"

#include <cctype>
#include <cstring>
#include <map>

#include "foundation/Singleton.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/StrFormat.h"

#ifndef VEMO_PROGRAM_VERSION
#define VEMO_PROGRAM_VERSION "2.2.7"
#endif

namespace {

constexpr std::size_t kMaxModuleName = 259;

// Built on first use, so code running during static initialization can already call it. The
// reference is mutable and shared: a rename must not run while another thread reads the table.
std::map<std::string, std::string>& programVersionTable()
{
    static std::map<std::string, std::string> table = {
        {"CompanyName", "Quorlex"},
        {"FileDescription", "VEMO design suite"},
        {"FileVersion", VEMO_PROGRAM_VERSION},
        {"InternalName", "VEMO"},
        {"LegalCopyright", "Copyright (C) Quorlex"},
        {"OriginalFilename", "VEMO"},
        {"ProductName", vemo::kDesignProgramTitle},
        {"ProductVersion", VEMO_PROGRAM_VERSION},
        {"PrivateBuild", "Production Release"},
        {"Comments", "Design suite for field-programmable analog arrays"},
    };
    return table;
}

std::string upper(std::string s)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes above 127 become where char is signed.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Needs size to be at least 1, since size - 1 would wrap round for 0; the callers check that
// first. With size 5, "module" is stored as "modu" and 4 is returned.
int copyCut(char* buffer, const std::string& text, std::size_t size)
{
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

} // namespace

ModuleVersion::ModuleVersion(const char* moduleFileName)
{
    Load(moduleFileName);
}

ModuleVersion::~ModuleVersion()
{
    Release();
}

void ModuleVersion::Release()
{
    m_loaded = false;
}

int ModuleVersion::Load(const char* moduleFileName)
{
    Release();
    // Null stands for the running program and loads without a path lookup. The text getters below
    // depend on this through the default constructor argument.
    if (!moduleFileName) {
        m_loaded = true;
        return 1;
    }
    if (std::strlen(moduleFileName) > kMaxModuleName)
        return 0;
    // Only the running program has version texts.
    const std::string self = vemo::processExecutablePath();
    // The match is by exact text, so a relative path or a link to the same executable does not
    // load. The empty check keeps an empty argument from matching a failed path lookup.
    m_loaded = !self.empty() && self == moduleFileName;
    return m_loaded ? 1 : 0;
}

std::string ModuleVersion::GetValue(const std::string& key) const
{
    if (!m_loaded)
        return std::string();
    const auto& table = programVersionTable();
    // Uses find, not operator[], so that asking for an unknown key cannot add an entry. Keys are
    // case-sensitive.
    const auto it = table.find(key);
    return it == table.end() ? std::string() : it->second;
}

void SetProgramProductName(const std::string& name)
{
    auto& table = programVersionTable();
    table["ProductName"] = name;
    table["InternalName"] = name;
    table["OriginalFilename"] = name;
    vemo::setProgramTitle(name);
}

std::string GetProductNameText()
{
    return ModuleVersion().GetValue("ProductName");
}

std::string GetCommentsText()
{
    return ModuleVersion().GetValue("Comments");
}

std::string GetCopyrightText()
{
    ModuleVersion v;
    return v.GetValue("LegalCopyright") + " " + v.GetValue("CompanyName");
}

std::string GetProductVersionText()
{
    ModuleVersion v;
    // With the default version macro this gives "2.2.7 - Production Release".
    return v.GetValue("ProductVersion") + " - " + v.GetValue("PrivateBuild");
}

int GetDllVersion(const char*, DllVersionInfo& info)
{
    info = DllVersionInfo();
    info.cbSize = sizeof(DllVersionInfo);
    return 0;
}

OsVersionInfo::OsVersionInfo()
{
    Init();
}

OsVersionInfo::~OsVersionInfo() = default;

void OsVersionInfo::Init()
{
    // Every field is reset first, so Init can be called again. If the kernel cannot be read, the
    // object stays with empty texts, platform 0 and IsValid false.
    m_record = VersionRecord();
    m_extended = false;
    m_systemIndex = 0;
    m_productTypeIndex = 0;
    m_name.clear();
    m_version.clear();
    m_valid = true;

    const auto kernel = vemo::kernelVersion();
    if (!kernel) {
        m_valid = false;
        return;
    }
    m_extended = true;
    // Equals the size of VersionRecord: 20 bytes of integers, 128 of text and 7 more, padded to a
    // multiple of 4.
    m_record.size = 156;
    m_record.majorVersion = static_cast<std::uint32_t>(kernel->major);
    m_record.minorVersion = static_cast<std::uint32_t>(kernel->minor);
    m_record.buildNumber = static_cast<std::uint32_t>(kernel->patch);
    m_record.platformId = kPlatformNT;
    // The record's productType is still 0 here, so the product type index comes out 0 although the
    // record counts as extended.
    m_systemIndex = ClassifyOs(m_record, m_extended, m_productTypeIndex);

    // None of the Windows names apply: the distribution names the system.
    std::string name = kernel->sysname;
    // The pretty name wins, then the plain name; the kernel's own system name remains when the
    // release data is absent or has neither.
    if (const auto release = vemo::readOsRelease()) {
        if (!release->prettyName.empty())
            name = release->prettyName;
        else if (!release->name.empty())
            name = release->name;
    }
    m_name = name.substr(0, 63);
    m_version = FormatVersion(m_record);
}

std::string OsVersionInfo::GetServicePack() const
{
    // Init leaves csdVersion empty, so a record read from the kernel reports no service pack.
    return IsNT() ? std::string(m_record.csdVersion) : std::string();
}

int OsVersionInfo::ClassifyOs(const VersionRecord& r, bool extended, int& productTypeIndex)
{
    productTypeIndex = 0;
    if (r.platformId == kPlatformWindows) {
        // The letter that tells releases apart is the second character: version 4.0 with " C"
        // gives 2, with an empty text 1. The check on the first character avoids reading past the
        // terminator of an empty text.
        const char second = r.csdVersion[0] ? r.csdVersion[1] : '\0';
        if (r.majorVersion == 4 && r.minorVersion == 0)
            return second == 'C' ? 2 : 1;
        if (r.majorVersion == 4 && r.minorVersion == 10)
            return second == 'A' ? 4 : 3;
        if (r.majorVersion == 4 && r.minorVersion == 90)
            return 5;
        return 0;
    }
    if (r.platformId != kPlatformNT)
        return 0;
    // Set before the version tests, so an NT record whose version has no index, such as 5.2, still
    // gets its product type.
    productTypeIndex = ClassifyProductType(r, extended);
    if (r.majorVersion == 3)
        return 6;
    if (r.majorVersion == 4)
        return 7;
    if (r.majorVersion == 5 && r.minorVersion == 0)
        return 8;
    if (r.majorVersion == 5 && r.minorVersion == 1)
        return 9;
    return 0;
}

int OsVersionInfo::ClassifyProductType(const VersionRecord& r, bool extended)
{
    // Without the extended record there is no registry value to read here: no product type.
    if (!extended)
        return 0;
    if (r.productType == 0)
        return 0;
    if (r.productType == 1)
        return (r.suiteMask & 0x200) ? 2 : 3;
    if (r.productType == 3) {
        // Tested before 0x2, so a mask with both bits, 0x82, gives 5 and not 6.
        if (r.suiteMask & 0x80)
            return 5;
        return (r.suiteMask & 0x2) ? 6 : 4;
    }
    return 7;
}

const char* OsVersionInfo::SystemName(int index)
{
    // The positions are the values ClassifyOs returns. A new name needs a matching return value
    // there and a higher limit in the range check below.
    static const char* const names[] = {
        "",           "Windows 95",      "Windows 95 OSR2", "Windows 98",   "Windows 98 SE",
        "Windows ME", "Windows NT 3.51", "Windows NT 4.0",  "Windows 2000", "Windows XP"};
    return index >= 0 && index < 10 ? names[index] : "";
}

const char* OsVersionInfo::ProductTypeName(int index)
{
    // Indexed by the results of ClassifyProductType, so the order here and the numbers there must
    // change together.
    static const char* const names[] = {"",       "Workstation",       "Personal",        "Professional",
                                        "Server", "DataCenter Server", "Advanced Server", "DomainController"};
    return index >= 0 && index < 8 ? names[index] : "";
}

std::string OsVersionInfo::FormatVersion(const VersionRecord& r)
{
    // Only the low 16 bits of the build are shown: 4, 10 and 0x040A08AE give "4.10.2222".
    // GetBuildNumber still returns the whole value.
    return vemo::strFormat("%d.%d.%d", static_cast<int>(r.majorVersion), static_cast<int>(r.minorVersion),
                           static_cast<int>(r.buildNumber & 0xFFFF));
}

int GetWindowsVersionClass()
{
    // Linux stands in the family of other NT-class systems.
    return 1;
}

int PsApi::Load()
{
    // Availability is probed once, and a failure is kept too: later calls return 0 without trying
    // again.
    if (!m_tried) {
        m_tried = true;
        m_loaded = vemo::processStatusAvailable();
    }
    return m_loaded ? 1 : 0;
}

std::string PsApi::modulePath(int process, ModuleHandle module, const char* buffer, std::size_t size)
{
    if (!Load()) {
        vemo::setLastSystemError(vemo::kErrorDllInitFailed);
        return std::string();
    }
    // The buffer is only checked here, never written. This check is what lets GetModuleFileNameEx
    // pass size on to copyCut.
    if (!buffer || size == 0) {
        vemo::setLastSystemError(vemo::kErrorInvalidParameter);
        return std::string();
    }
    return vemo::moduleFileNameAt(module, process);
}

int PsApi::GetModuleFileNameEx(int process, ModuleHandle module, char* buffer, std::size_t size)
{
    const std::string path = modulePath(process, module, buffer, size);
    // On failure the buffer is left untouched, so callers must test the result before reading it.
    return path.empty() ? 0 : copyCut(buffer, path, size);
}

int PsApi::GetModuleBaseName(int process, ModuleHandle module, char* buffer, std::size_t size)
{
    const std::string path = modulePath(process, module, buffer, size);
    return path.empty() ? 0 : CopyFileNamePart(buffer, path.c_str(), size);
}

int GetProcessModuleBaseName(ModuleHandle module, char* buffer, std::size_t size, int process)
{
    // Checked before the shared PsApi is reached, so a bad buffer reports an invalid parameter
    // even when process status is unavailable.
    if (!buffer || size == 0) {
        vemo::setLastSystemError(vemo::kErrorInvalidParameter);
        return 0;
    }
    return Singleton<PsApi>::Instance()->GetModuleBaseName(process, module, buffer, size);
}

int GetProcessModuleFileName(ModuleHandle module, char* buffer, std::size_t size, int process)
{
    if (!buffer || size == 0) {
        vemo::setLastSystemError(vemo::kErrorInvalidParameter);
        return 0;
    }
    return Singleton<PsApi>::Instance()->GetModuleFileNameEx(process, module, buffer, size);
}

int CopyFileNamePart(char* buffer, const char* path, std::size_t size)
{
    if (!buffer || size == 0)
        return 0;
    if (!path) {
        buffer[0] = '\0';
        return 0;
    }
    // Starts at the whole path, so a name without separators is copied entire. A path ending in a
    // separator yields an empty text and 0.
    const char* part = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/')
            part = p + 1;
    return copyCut(buffer, part, size);
}

std::unique_ptr<char[]> DuplicateString(const char* text)
{
    if (!text)
        return nullptr;
    // The extra byte carries the terminator. The caller owns the copy, and null input gives null.
    const std::size_t n = std::strlen(text);
    auto copy = std::make_unique<char[]>(n + 1);
    std::memcpy(copy.get(), text, n + 1);
    return copy;
}

void CreateGuid(GUID& guid)
{
    guid = vemo::createUuid();
}

std::string GuidToString(const GUID& guid)
{
    return upper(vemo::uuidText(guid)).substr(0, 37);
}

std::string GuidToInitializerText(const GUID& guid)
{
    const auto& d = guid.data4;
    // Upper-casing reaches the prefixes as well: 0x1a2b becomes 0X1A2B, which C still reads as
    // hexadecimal.
    return upper(vemo::strFormat("0x%x, 0x%x, 0x%x, { 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x }",
                                 guid.data1, guid.data2, guid.data3, d[0], d[1], d[2], d[3], d[4], d[5], d[6],
                                 d[7]));
}

std::string GuidToListText(const GUID& guid)
{
    const auto& d = guid.data4;
    // Stays in lower case, without inner braces. Values are not padded, so a byte of 5 prints as
    // 0x5.
    return vemo::strFormat("0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x", guid.data1,
                           guid.data2, guid.data3, d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
}
