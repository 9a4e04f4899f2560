#pragma once
// The facts of a CAM definition file that the library browser and the version checks need, read
// without loading the CAM: its name, module name and version, and whether its approval checksum
// matches its text; and what its revision entries say of each version.
#include <string>
#include <utility>
#include <vector>

class CamFileInfo
{
public:
    CamFileInfo() = default;
    ~CamFileInfo() = default;

    // Reads camName (with or without ".cam") of the library libraryName; false when the file gave no
    // text (members unchanged).
    bool Load(const std::string& camName, const std::string& libraryName);

    std::string GetCamName() const { return myCamName; }
    std::string GetModuleName() const { return myModuleName; }
    std::string GetModuleVersion() const { return myModuleVersion; }
    bool IsApproved() const { return myApproved; }
    // What the file's revision entries say of the versions newer than version, newest first: one
    // paragraph each, the version, a colon and the entry's lines joined by blanks; empty when none.
    std::string GetChangesSince(const std::string& version) const;

    // The steps of Load, open for the library browser and the tests.
    static std::string ReadWholeFile(const std::string& path);
    static std::string ReadModuleName(const std::string& text);
    static std::string ReadModuleVersion(const std::string& text);
    static bool CheckApproval(const std::string& text);
    // The revision entries of the text: (version, lines joined by blanks), in file order.
    static std::vector<std::pair<std::string, std::string>> ReadRevisionEntries(const std::string& text);

private:
    std::string myCamName;
    std::string myModuleName;
    std::string myModuleVersion;
    bool myApproved = false;
    std::vector<std::pair<std::string, std::string>> myRevisions;
};
