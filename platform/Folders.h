#pragma once
// The program's folders. The program folder is the folder of the executable; the data, circuit,
// library, log and recovery folders lie under it. Every getter returns a path that ends in "/".
// Tests point them elsewhere with the overrides, so they never touch the real folders.
#include <string>

namespace vemo {

enum class FolderKind { Program, Data, Circuits, Libraries, Log, Recovery, Help };

// Sets the folder of one kind (a trailing "/" is added when missing); an empty path removes the
// override. Overriding the program folder moves every folder that is not overridden itself.
void setFolderOverride(FolderKind kind, const std::string& path);
void clearFolderOverrides();
// Puts the settings file elsewhere (tests); empty for the data folder's. Cleared with the folders.
void setSettingsFileOverride(const std::string& path);

// Creates the folder (and its parents) when it does not exist; false when it cannot be made.
bool ensureFolderExists(const std::string& path);

// Overrides the program folder for the life of the object (tests).
class ScopedProgramFolder
{
public:
    explicit ScopedProgramFolder(const std::string& path);
    ~ScopedProgramFolder();
    ScopedProgramFolder(const ScopedProgramFolder&) = delete;
    ScopedProgramFolder& operator=(const ScopedProgramFolder&) = delete;
};

} // namespace vemo

// The folder of the executable.
std::string GetProgramFolder();
// "VMdata/" under the program folder: chip resources, IO-cell CAMs, sounds and the settings file.
std::string GetDataFolder();
// "Help/" under the program folder: the help pages, their contents, index and context map.
std::string GetHelpFolder();
// "Circuits/" under the program folder.
std::string GetCircuitsFolder();
// "Libraries/" under the program folder: the CAM libraries.
std::string GetLibrariesFolder();
// "Log/" under the program folder.
std::string GetProgramLogFolder();
// "Recovery/" under the program folder.
std::string GetRecoveryFolder();
// The settings file "VEMO.ini" in the data folder.
std::string GetSettingsFilePath();
