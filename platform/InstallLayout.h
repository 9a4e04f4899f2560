#pragma once
// Where an installed copy keeps its parts (the layout cmake/Install.cmake installs): the programs in
// bin/, the components they load in lib/vemo/, the run-time data in share/vemo/. A build tree keeps the
// data beside the programs. Header-only, so Quosvr, which links only Qt, shares the rule.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vemo::layout {

inline constexpr const char* kDataFromPrograms = "../share/vemo/";
inline constexpr const char* kComponentsFromPrograms = "../lib/vemo/";

// True when the programs' folder (ending in "/") is that of an installed copy: no "VMdata" beside the
// programs, and one under ../share/vemo/.
inline bool isInstalledProgramFolder(const std::string& programs)
{
    std::error_code ec;
    return !std::filesystem::is_directory(programs + "VMdata", ec) &&
           std::filesystem::is_directory(programs + kDataFromPrograms + "VMdata", ec);
}

// The folder an XDG variable names when it holds an absolute path, else the fallback under $HOME;
// without a trailing "/".
inline std::string xdgFolder(const char* variable, const char* fallbackUnderHome)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return value;
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : "/tmp") + "/" + fallbackUnderHome;
}

// The user's own state folder of an installed copy: $XDG_STATE_HOME/vemo/ (logs, recovery designs).
inline std::string userStateFolder()
{
    return xdgFolder("XDG_STATE_HOME", ".local/state") + "/vemo/";
}

} // namespace vemo::layout
