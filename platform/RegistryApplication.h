#pragma once
// The program's key in the registry, under organisation "Quorlex".
#include <string>

namespace vemo {

// "VEMO" unless a program sets its own (QuorlexFilter keeps its settings under "QuorlexFilter").
void setRegistryApplication(const std::string& application);

} // namespace vemo
