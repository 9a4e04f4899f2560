#pragma once
// The program's registry: named sections of integer, text and binary values under organisation
// "Quorlex", application "VEMO", kept by QSettings in the user's configuration folder
// ($XDG_CONFIG_HOME/Quorlex/VEMO.conf). A backslash in a section name separates sub-sections
// ("CheckSheet\\CAMVersion"). Texts are 8-bit and come back byte for byte.
#include <string>
#include <vector>

namespace vemo {

// While one lives, registry writes are kept and written to the file once, by Commit (or the
// destructor); reads see them. Batches nest: an inner one joins the outer.
class RegistryWriteBatch
{
public:
    RegistryWriteBatch();
    ~RegistryWriteBatch();
    RegistryWriteBatch(const RegistryWriteBatch&) = delete;
    RegistryWriteBatch& operator=(const RegistryWriteBatch&) = delete;

    // Writes what was changed; false when the file could not be written.
    bool Commit();

private:
    bool outer = false;
};

// Keeps the registry in this file instead (tests); an empty path returns to the user's folder.
void setRegistryFile(const std::string& path);
// The file the registry is kept in.
std::string registryFilePath();

int GetProfileInt(const std::string& section, const std::string& entry, int defaultValue);
bool WriteProfileInt(const std::string& section, const std::string& entry, int value);
std::string GetProfileString(const std::string& section, const std::string& entry,
                             const std::string& defaultValue = std::string());
bool WriteProfileString(const std::string& section, const std::string& entry, const std::string& value);
// Raw bytes (window placement and the like); false when the entry is absent.
bool GetProfileBinary(const std::string& section, const std::string& entry, std::string& bytes);
bool WriteProfileBinary(const std::string& section, const std::string& entry, const std::string& bytes);
bool DeleteProfileEntry(const std::string& section, const std::string& entry);
// Removes the section with its sub-sections.
bool DeleteProfileSection(const std::string& section);
// The entry names of a section (not of its sub-sections).
std::vector<std::string> GetProfileEntries(const std::string& section);

} // namespace vemo
