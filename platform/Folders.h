#pragma once
// The program's folders. In a build tree the program folder is the folder of the executable; the data,
// circuit, library, log and recovery folders lie under it. An installed copy (platform/InstallLayout.h)
// reads its run-time data under share/vemo/, which is then its program folder, and writes what the user
// makes to the user's folders: designs to $XDG_DOCUMENTS_DIR/VEMO/, logs and recovery designs under
// $XDG_STATE_HOME/vemo/, the settings file beside the registry in $XDG_CONFIG_HOME/Quorlex/, command
// files in $XDG_DATA_HOME/vemo/. Every getter returns a path that ends in "/".
// Tests point them elsewhere with the overrides, so they never touch the real folders; an overridden
// program folder always has the build tree's layout.
#include <string>

namespace vemo {

enum class FolderKind { Program, Data, Circuits, Libraries, Log, Recovery, Help };

// Sets the folder of one kind (a trailing "/" is added when missing); an empty path removes the
// override. Overriding the program folder moves every folder that is not overridden itself.
void setFolderOverride(FolderKind kind, const std::string& path);
void clearFolderOverrides();
// Puts the settings file elsewhere (tests); empty for the data folder's. Cleared with the folders.
void setSettingsFileOverride(const std::string& path);

// Takes this folder as the executable's (tests of the installed layout); empty for the real one.
// Cleared with the folders.
void setExecutableFolderOverride(const std::string& path);

// Creates the folder (and its parents) when it does not exist; false when it cannot be made.
bool ensureFolderExists(const std::string& path);
// True when the path names a folder (a link to one included).
bool isFolder(const std::string& path);

// True when the program runs as an installed copy.
bool isInstalledCopy();
// True when the path (a file or a folder) lies in an installed copy's run-time data (share/vemo/), which
// the program reads but never writes: what a design opened from there makes goes to the user's folders.
bool isInInstalledData(const std::string& path);
// The folder where what belongs to a design is written: the folder of its file with "/", the user's
// designs folder for a design of the installed data, "" for a path without a folder.
std::string designOutputFolder(const std::string& designPath);

// An installed copy makes the user's folders it writes to (designs, logs, command files, the settings
// file's); a build tree has its folders already. False when one cannot be made.
bool ensureUserFolders();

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

// The folder that holds the run-time data: the executable's folder in a build tree, share/vemo/ in an
// installed copy.
std::string GetProgramFolder();
// The folder of the programs (the overridden program folder, if any).
std::string GetExecutableFolder();
// The folder of the components loaded at run time: the programs' folder, lib/vemo/ when installed.
std::string GetComponentFolder();
// "VMdata/" under the program folder: chip resources, IO-cell CAMs, sounds and the settings file.
std::string GetDataFolder();
// Where the command files are written: the data folder, $XDG_DATA_HOME/vemo/ when installed.
std::string GetUserDataFolder();
// "Help/" under the program folder: the help pages, their contents, index and context map.
std::string GetHelpFolder();
// "Circuits/" under the program folder: the sample designs and the user's; when installed, the user's
// designs folder.
std::string GetCircuitsFolder();
// "Circuits/" under the program folder, whichever the layout: the sample designs.
std::string GetSamplesFolder();
// "Libraries/" under the program folder: the CAM libraries.
std::string GetLibrariesFolder();
// "Log/" under the program folder.
std::string GetProgramLogFolder();
// "Recovery/" under the program folder.
std::string GetRecoveryFolder();
// The settings file "VEMO.ini" in the data folder ($XDG_CONFIG_HOME/Quorlex/ when installed).
std::string GetSettingsFilePath();
