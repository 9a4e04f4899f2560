#pragma once
// What the preferences ask of the serial ports before the serial download exists.
#include <string>
#include <vector>

namespace vemo::serial {

// The names ("COM1".."COM8") of the ports that are present. Without the serial download no port is
// probed: an empty list.
inline std::vector<std::string> EnumerateCommPorts()
{
    return {};
}

// The advice text for a port; no port can be tested yet.
inline std::string GetCommPortStatusText(const std::string& port)
{
    (void)port;
    return "Serial port testing is not available yet.";
}

} // namespace vemo::serial
