#pragma once
// The program's eleven port names ("LPT1", "COM1".."COM8", "LPT2", "LPT3"), the devices they stand for
// and the probe that tells whether a port is present and free.
//
// A serial name maps to a fixed device so that a stored "COM3" never moves: "COMn" is /dev/ttyS(n-1)
// unless the settings file "VEMO.ini" names another device under the section "CommPorts" (for example
// COM3=/dev/serial/by-id/usb-...), or SetCommPortDevice points it elsewhere (tests: a pseudo-terminal).
// "LPTn" is present when /proc/sys/dev/parport/parport(n-1) gives a base address.
#include <functional>
#include <string>
#include <vector>

enum CommPortStatus { kPortAvailable = 0, kPortNotFound = 1, kPortInUse = 2, kPortError = 3 };

inline constexpr int kCommPortCount = 11;

std::string GetCommPortName(int index);
// Probes the port and records the error code of the probe (an errno value, 0 for none).
int TestCommPort(const std::string& name);
int TestCommPortByIndex(int index);
std::string GetCommPortErrorText();
using CommPortProgress = std::function<void(const std::string& text)>;
void EnumerateCommPorts(std::vector<std::string>& list, bool serialOnly, bool parallelOnly,
                        const CommPortProgress& progress);
std::string GetCommPortStatusText(int status);

// An errno value as a probe status.
int MapPortError(int error);
bool IsLptPortName(const std::string& name);
// The base address of a parallel port, -1 when there is none.
int GetLptPortAddress(const std::string& name);
int GetLptBaseAddress(int n);

// The device a port name stands for ("" for a name that is no port).
std::string GetCommPortDevice(const std::string& name);
// Points a port name at a device; an empty device puts the default mapping back.
void SetCommPortDevice(const std::string& name, const std::string& device);
// The folder holding parport0.. (tests point it at a temporary folder).
void SetParportFolder(const std::string& folder);
// The error code recorded by the last probe.
int GetLastProbeError();

namespace vemo::serial {
// The serial ports present (or in use), for the preferences.
std::vector<std::string> EnumerateCommPorts();
// The probe's status text and advice for a port.
std::string GetCommPortStatusText(const std::string& port);
} // namespace vemo::serial
