#pragma once
// The registration switches: the bus's activation files for both classes and the interface data.
#include <string>

namespace quosvr {

// $XDG_DATA_HOME/dbus-1 (default ~/.local/share/dbus-1).
std::string BusDataFolder();
// Writes both activation files (replacing old ones) naming programPath, and the interface file.
bool RegisterServer(const std::string& programPath, std::string& error);
// Removes those files, never the folders.
bool UnregisterServer(std::string& error);

} // namespace quosvr
