/*
 * Finds out which LPT and COM ports can be used and puts the result into words for the user. A
 * port name is resolved to a Linux device or a parallel port address, probed, and the outcome kept
 * as an errno value in lastProbeError. MapPortError condenses that value into a status, and
 * GetCommPortErrorText describes the latest probe, so the probe has to come first. The functions
 * in vemo::serial wrap these steps for callers that want a serial port list or a finished message.
 */
#include "config/CommPorts.h"

#include "foundation/SheetHost.h"
#include "foundation/core/StrFormat.h"
#include "platform/Folders.h"
#include "platform/ProfileFile.h"

#include <QApplication>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/serial.h>
#include <map>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// The order matters: EnumerateCommPorts treats indexes 1 to 8 as serial and the rest as parallel.
const char* const kCommPortNames[kCommPortCount] = {"LPT1", "COM1", "COM2", "COM3", "COM4", "COM5",
                                                    "COM6", "COM7", "COM8", "LPT2", "LPT3"};
// Indexed by the port status, so the order has to follow the status values.
const char* const kCommPortStatusTexts[4] = {"Port is available and ready for use.", "Port not found.",
                                             "Port is already in use.", "Unrecognized port error."};

// Errno value of the latest TestCommPort call, 0 on success.
int lastProbeError = 0;
std::map<std::string, std::string>& deviceOverrides()
{
    // Keys are upper-case port names, which is why both the setter and the lookup convert the name
    // first.
    static std::map<std::string, std::string> map;
    return map;
}
std::string& parportFolder()
{
    static std::string folder = "/proc/sys/dev/parport";
    return folder;
}

std::string upper(std::string s)
{
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'z')
            ch = char(ch - 32);
    return s;
}

// "COM1".."COM8" (any case): the number, else 0.
int serialNumber(const std::string& name)
{
    const std::string u = upper(name);
    if (u.size() == 4 && u.compare(0, 3, "COM") == 0 && u[3] >= '1' && u[3] <= '8')
        return u[3] - '0';
    return 0;
}

// Opens the device as the probe and the download do; the errno of the attempt, 0 on success.
int probeDevice(const std::string& device)
{
    if (device.empty())
        return ENOENT;
    // O_NONBLOCK keeps the open from waiting for a carrier signal, and O_NOCTTY keeps the port
    // from becoming the controlling terminal.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno;
    int error = 0;
    serial_struct info{};
    // The serial driver makes /dev/ttyS0.. whether or not a UART is there.
    if (::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type == PORT_UNKNOWN)
        error = ENODEV;
    else if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        error = (errno == EWOULDBLOCK) ? EBUSY : errno;
    ::close(fd);
    return error;
}

} // namespace

std::string GetCommPortName(int index)
{
    return index >= 0 && index < kCommPortCount ? kCommPortNames[index] : "";
}

std::string GetCommPortStatusText(int status)
{
    return status >= 0 && status <= 3 ? kCommPortStatusTexts[status] : "";
}

int MapPortError(int error)
{
    switch (error) {
    case 0:
        return kPortAvailable;
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case EIO:
        return kPortNotFound;
    // Refused access is reported as a port in use, the same as a busy device.
    case EBUSY:
    case EACCES:
    case EPERM:
        return kPortInUse;
    default:
        return kPortError;
    }
}

bool IsLptPortName(const std::string& name)
{
    return name.size() == 4 && upper(name.substr(0, 3)) == "LPT" && name[3] >= '1' && name[3] <= '3';
}

int GetLptBaseAddress(int n)
{
    if (n < 1 || n > 3)
        return -1;
    // Ports count from 1 and the folders from 0, so LPT1 reads parport0. A missing file,
    // unreadable text or an address of 0 all end in -1.
    std::ifstream in(parportFolder() + "/parport" + std::to_string(n - 1) + "/base-addr");
    long address = -1;
    if (!(in >> address) || address <= 0)
        return -1;
    return int(address);
}

int GetLptPortAddress(const std::string& name)
{
    return IsLptPortName(name) ? GetLptBaseAddress(name[3] - '0') : -1;
}

std::string GetCommPortDevice(const std::string& name)
{
    const std::string key = upper(name);
    // An override wins over the settings file, which wins over the default. It is looked up before
    // the name is checked, so names other than COM1 to COM8 can be given a device as well.
    auto it = deviceOverrides().find(key);
    if (it != deviceOverrides().end())
        return it->second;
    const int n = serialNumber(key);
    if (n == 0)
        return "";
    const vemo::ProfileFile ini = vemo::ProfileFile::load(GetSettingsFilePath());
    if (auto device = ini.get("CommPorts", key); device && !device->empty())
        return *device;
    // COM1 is /dev/ttyS0 and COM8 is /dev/ttyS7.
    return "/dev/ttyS" + std::to_string(n - 1);
}

void SetCommPortDevice(const std::string& name, const std::string& device)
{
    // An empty device removes the override, so the settings file and the default apply again.
    if (device.empty())
        deviceOverrides().erase(upper(name));
    else
        deviceOverrides()[upper(name)] = device;
}

void SetParportFolder(const std::string& folder)
{
    parportFolder() = folder;
}

int GetLastProbeError()
{
    return lastProbeError;
}

int TestCommPort(const std::string& name)
{
    // A parallel port is judged by its base address alone and is not opened, so it comes out as
    // available or not found, never as in use.
    if (IsLptPortName(name))
        lastProbeError = GetLptPortAddress(name) > 0 ? 0 : ENOENT;
    else
        lastProbeError = probeDevice(GetCommPortDevice(name));
    return MapPortError(lastProbeError);
}

int TestCommPortByIndex(int index)
{
    // An index out of range probes nothing and leaves lastProbeError as it was.
    if (index < 0 || index >= kCommPortCount)
        return kPortError;
    return TestCommPort(kCommPortNames[index]);
}

std::string GetCommPortErrorText()
{
    const int status = MapPortError(lastProbeError);
    std::string text = GetCommPortStatusText(status);
    switch (status) {
    case kPortNotFound:
        text += "\r\n\r\nPossible solutions:\r\nEnsure port name is correct.\r\nEnsure port is installed "
                "correctly.";
        break;
    case kPortInUse:
        text += "\r\n\r\nPossible solution:\r\nClose all other programs that may access this port.";
        break;
    case kPortError:
        text += vemo::strFormat("\r\n\r\nSystem error message (%d):\r\n", lastProbeError);
        text += std::strerror(lastProbeError);
        break;
    default:
        break;
    }
    return text;
}

void EnumerateCommPorts(std::vector<std::string>& list, bool serialOnly, bool parallelOnly,
                        const CommPortProgress& progress)
{
    list.clear();
    for (int index = 0; index < kCommPortCount; ++index) {
        const bool serial = index >= 1 && index <= 8;
        // With both filters set every port is skipped and the list stays empty.
        if ((serialOnly && !serial) || (parallelOnly && serial))
            continue;
        const std::string name = kCommPortNames[index];
        if (progress)
            progress(vemo::strFormat("Checking for %s . . . ", name.c_str()));
        const int status = TestCommPortByIndex(index);
        // Ports that are in use or failed in another way are listed too; only those not found are
        // left out.
        if (status == kPortNotFound) {
            if (progress)
                progress(vemo::strFormat("%s not found.", name.c_str()));
        } else {
            list.push_back(name);
            if (progress)
                progress(vemo::strFormat("%s found.", name.c_str()));
        }
    }
}

namespace vemo::serial {

std::vector<std::string> EnumerateCommPorts()
{
    std::vector<std::string> list;
    // The cast gives null when there is no QApplication, as in a console program, and the cursor
    // calls are then skipped.
    const bool gui = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (gui)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    ::EnumerateCommPorts(list, true, false,
                         [](const std::string& text) { vemo::sheetHost().SetStatusBarText(text); });
    if (gui)
        QApplication::restoreOverrideCursor();
    return list;
}

std::string GetCommPortStatusText(const std::string& port)
{
    // The probe's return value is not needed, because the text is built from the lastProbeError it
    // leaves behind.
    TestCommPort(port);
    return GetCommPortErrorText();
}

} // namespace vemo::serial
