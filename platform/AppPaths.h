#pragma once
// The registered application paths: a program name ("QuorlexFilter.exe") and the full path of the
// program that stands for it, kept in the registry's group "App Paths".
#include <cstddef>
#include <string>

namespace vemo {

inline constexpr const char* kAppPathsSection = "App Paths";
// Paths longer than this are cut, as the lookup's buffer would.
inline constexpr std::size_t kMaxAppPath = 259;

// The registered path of the program name; empty when it is not registered or registered empty.
std::string GetRegisteredAppPath(const std::string& programName);
bool RegisterAppPath(const std::string& programName, const std::string& path);
// Registers the executable found in the folder under the program name, when the file is there and
// the name is not registered yet or its registered file is gone. True when it is registered now.
bool SeedAppPath(const std::string& programName, const std::string& folder, const std::string& fileName);

} // namespace vemo
