#pragma once
// The program's global objects: the exit sequence and the fixed name tables.
#include <array>

namespace vemo {

// Ends the design (vemo::Design::End), then empties and deletes the program's managers, then the trace
// table. Every program calls it before it returns (VEMO when its event loop ends, while the application
// object still exists); it runs once.
void runExitSequence();

} // namespace vemo

// The default CAM library.
inline constexpr const char* DefaultCamLibraryName = "KPx11 Standard";

// Serial-port names by index.
inline constexpr std::array<const char*, 11> SerialPortNames = {
    "LPT1", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "LPT2", "LPT3"};

// Serial-port status texts by status code.
inline constexpr std::array<const char*, 4> SerialPortStatusTexts = {
    "Port is available and ready for use.", "Port not found.", "Port is already in use.",
    "Unrecognized port error."};

// Component-kind names by component kind code.
inline constexpr std::array<const char*, 4> ComponentKindNames = {"Capacitor", "Comparator", "Switch",
                                                                  "IOCell"};
