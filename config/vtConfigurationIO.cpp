#include "config/vtConfigurationIO.h"

#include "chip/ChipTypes.h"
#include "config/CommPorts.h"
#include "config/DevelopmentBoard.h"
#include "config/SerialRate.h"
#include "foundation/SheetHost.h"
#include "foundation/VMMsgBox.h"
#include "foundation/WaitCursor.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/StrFormat.h"

#include <QApplication>
#include <QCloseEvent>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QWindow>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

using vemo::strFormat;

namespace {

vtConfigurationIO::Timings& timings()
{
    static vtConfigurationIO::Timings t;
    return t;
}

int defaultLineStatus(int fd)
{
    int bits = 0;
    if (::ioctl(fd, TIOCMGET, &bits) != 0)
        return -1; // ENOTTY and the like: no modem lines
    return bits;
}

vtConfigurationIO::LineStatusHook& lineStatusHook()
{
    static vtConfigurationIO::LineStatusHook hook = defaultLineStatus;
    return hook;
}

std::vector<std::string>& sharedChipList()
{
    static std::vector<std::string> list;
    return list;
}

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

void sleepMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

long long monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

int systemWrite(int fd, const char* data, int length, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int written = 0;
    while (written < length) {
        const ssize_t n = ::write(fd, data + written, size_t(length - written));
        if (n > 0) {
            written += int(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return written > 0 ? written : -1;
        const int left = remainingMs(deadline);
        if (left == 0)
            break;
        pollfd p{fd, POLLOUT, 0};
        // Held output does not wake poll; look again now and then.
        ::poll(&p, 1, std::min(left, 10));
    }
    return written;
}

bool systemRead(int fd, int max, int timeoutMs, std::string& out)
{
    out.clear();
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[256];
    while (int(out.size()) < max) {
        const ssize_t n =
            ::read(fd, buffer, size_t(std::min<int>(int(sizeof buffer), max - int(out.size()))));
        if (n > 0) {
            out.append(buffer, size_t(n));
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        const int left = remainingMs(deadline);
        if (left == 0)
            break;
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, left);
    }
    return true;
}

int systemQueuedOutput(int fd)
{
    int queued = 0;
    if (::ioctl(fd, TIOCOUTQ, &queued) != 0)
        return -1;
    if (queued > 0)
        return queued;
    // The driver's queue is empty; a UART that tells may still be shifting out its last characters.
    unsigned int lineStatus = 0;
    if (::ioctl(fd, TIOCSERGETLSR, &lineStatus) == 0 && !(lineStatus & TIOCSER_TEMT))
        return 1;
    return 0;
}

vtConfigurationIO::PortCalls& portCalls()
{
    static vtConfigurationIO::PortCalls calls = vtConfigurationIO::SystemPortCalls();
    return calls;
}

// The Bnnn constant of a rate; B0 for a rate without one.
speed_t standardSpeed(unsigned long rate)
{
    static const std::pair<unsigned long, speed_t> table[] = {
        {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
        {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
        {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
        {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600}};
    for (const auto& [value, code] : table)
        if (value == rate)
            return code;
    return B0;
}

// The integer value of the baud-rate text; 0 when that is no rate a port can be set to.
unsigned long rateFromText(const std::string& text)
{
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value <= 0 || (unsigned long long)value > std::numeric_limits<speed_t>::max())
        return 0;
    return (unsigned long)value;
}

bool hasGui()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// Shown and drawn before the frame starts; the window system maps it after a round trip.
void showAtOnce(QProgressDialog& dialog)
{
    dialog.setValue(0);
    dialog.show();
    const long long shownAt = monotonicMs();
    while (dialog.windowHandle() && !dialog.windowHandle()->isExposed() && monotonicMs() - shownAt < 500) {
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        sleepMs(2);
    }
    dialog.repaint();
}

// The progress of a download. Its Cancel (the button, Escape or the window's close) is only asked for
// here: the download takes it at the next frame boundary, and the dialog says so and stays until then.
class DownloadProgress : public QProgressDialog
{
public:
    DownloadProgress(const std::string& chipName, int length, const bool& onLine, bool& cancelAsked)
        : QProgressDialog(QString::fromStdString("Configuring " + chipName), QString(), 0, length),
          name(QString::fromStdString(chipName)), onLine(onLine), asked(cancelAsked)
    {
        setWindowTitle(QString::fromStdString(vemo::programTitle()));
        setWindowModality(Qt::ApplicationModal);
        setMinimumDuration(0);
        // Up until the download takes it down: a dialog that closed itself at its last value would
        // leave the events pumped after it with no modal window.
        setAutoClose(false);
        setAutoReset(false);
        bar = new QProgressBar(this);
        setBar(bar);
        setLabelText(
            QStringLiteral("Configuring %1\nCancel takes effect when this frame has ended.").arg(name));
        button = new QPushButton(QStringLiteral("Cancel"), this);
        setCancelButton(button);
        // Qt connects the two by name.
        disconnect(this, SIGNAL(canceled()), this, SLOT(cancel()));
        connect(this, &QProgressDialog::canceled, this, [this] { askCancel(); });
    }
    void reject() override { askCancel(); }
    // Moves the bar without the event pump of QProgressDialog::setValue.
    void showDone(int done, int total)
    {
        bar->setMaximum(total);
        bar->setValue(done);
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        askCancel();
    }

private:
    void askCancel()
    {
        asked = true;
        if (!onLine)
            return;
        setLabelText(QStringLiteral("Configuring %1\nCancelled: the download ends when this frame has ended.")
                         .arg(name));
        button->setEnabled(false);
        // Drawn now: the next piece's write may hold the program until it has left.
        repaint();
    }

    QString name;
    const bool& onLine;
    bool& asked;
    QPushButton* button = nullptr;
    QProgressBar* bar = nullptr;
};

} // namespace

vtConfigurationIO::Timings vtConfigurationIO::SetTimings(const Timings& t)
{
    const Timings previous = timings();
    timings() = t;
    return previous;
}

const vtConfigurationIO::Timings& vtConfigurationIO::GetTimings()
{
    return timings();
}

vtConfigurationIO::LineStatusHook vtConfigurationIO::SetLineStatusHook(LineStatusHook hook)
{
    LineStatusHook previous = lineStatusHook();
    lineStatusHook() = hook ? std::move(hook) : LineStatusHook(defaultLineStatus);
    return previous;
}

vtConfigurationIO::PortCalls vtConfigurationIO::SystemPortCalls()
{
    PortCalls calls;
    calls.write = systemWrite;
    calls.read = systemRead;
    calls.queuedOutput = systemQueuedOutput;
    calls.pause = sleepMs;
    calls.sleep = sleepMs;
    calls.nowMs = monotonicMs;
    calls.outputRate = vemo::serial::OutputRate;
    calls.discardOutput = [](int fd) { ::tcflush(fd, TCOFLUSH); };
    return calls;
}

vtConfigurationIO::PortCalls vtConfigurationIO::SetPortCalls(PortCalls calls)
{
    const PortCalls system = SystemPortCalls();
    // A call left empty is the system's.
    auto orSystem = [](auto& call, const auto& own) {
        if (!call)
            call = own;
    };
    orSystem(calls.write, system.write);
    orSystem(calls.read, system.read);
    orSystem(calls.queuedOutput, system.queuedOutput);
    orSystem(calls.pause, system.pause);
    orSystem(calls.sleep, system.sleep);
    orSystem(calls.nowMs, system.nowMs);
    orSystem(calls.outputRate, system.outputRate);
    orSystem(calls.discardOutput, system.discardOutput);
    PortCalls previous = portCalls();
    portCalls() = std::move(calls);
    return previous;
}

vtConfigurationIO::vtConfigurationIO(vemo::SheetHost* host) : host(host) {}

vtConfigurationIO::~vtConfigurationIO() = default;

void vtConfigurationIO::message(const std::string& text)
{
    VMMsgBox::Show(text.c_str(), nullptr, "info", MB_OK, false, "");
}

void vtConfigurationIO::setStatusText(const std::string& text)
{
    (host ? *host : vemo::sheetHost()).SetStatusBarText(text);
}

void vtConfigurationIO::playSound(const std::string& name)
{
    (host ? *host : vemo::sheetHost()).PlaySoundFile(name);
}

// ---- port

int vtConfigurationIO::OpenPort(const std::string& portName, const std::string& baudText, bool quiet)
{
    vemo::WaitCursor wait;
    if (TestCommPort(portName) != kPortAvailable) {
        if (!quiet) {
            const std::string text = "Unable to open port \"" + portName + "\".\r\n" + GetCommPortErrorText();
            VMMsgBox::Show(text.c_str(), nullptr, nullptr, MB_ICONERROR, false, "");
        }
        return kInvalidHandle;
    }
    const std::string device = GetCommPortDevice(portName);
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return kInvalidHandle;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return kInvalidHandle;
    }
    outputFailed = false;
    bool failed = false;
    const std::string setupFailed =
        strFormat("Serial Port %s SetupComm function call failed.", portName.c_str());

    haveSavedState = ::tcgetattr(fd, &savedState) == 0;
    savedRate = vemo::serial::OutputRate(fd);
    struct termios state
    {
    };
    const unsigned long rate = rateFromText(baudText);
    const speed_t speed = standardSpeed(rate);
    std::string rateSet;
    if (!haveSavedState || rate == 0) {
        failed = true;
    } else {
        state = savedState;
        cfmakeraw(&state);
        state.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB);
        state.c_cflag |= CS8 | CREAD | CLOCAL | CRTSCTS;
        state.c_iflag &= ~tcflag_t(IXANY | INPCK | PARMRK | IGNPAR);
        state.c_iflag |= IXON | IXOFF;
        state.c_cc[VSTART] = XON;
        state.c_cc[VSTOP] = XOFF;
        state.c_cc[VMIN] = 0;
        state.c_cc[VTIME] = 0;
        // The input takes the output's rate; a port left with a rate of its own for input keeps it otherwise.
        state.c_cflag &= ~tcflag_t(CIBAUD);
        if (speed != B0) {
            cfsetispeed(&state, speed);
            cfsetospeed(&state, speed);
        }
        if (::tcsetattr(fd, TCSANOW, &state) != 0 || (speed == B0 && !vemo::serial::SetOtherRate(fd, rate))) {
            failed = true;
        } else {
            // A driver may take a rate it cannot make and run the port at another.
            const unsigned long actual = portCalls().outputRate(fd);
            if (actual != 0 && actual != rate) {
                failed = true;
                rateSet = strFormat("\n\nThe port's driver set %lu baud where %lu baud was asked for.",
                                    actual, rate);
            }
        }
        // A late answer to an earlier query must not pass for the answer to this one.
        ::tcflush(fd, TCIFLUSH);
    }
    if (failed && !quiet)
        message(setupFailed + rateSet);
    readTimeoutMs = timings().readTimeoutMs;
    writeTimeoutMs = timings().writeTimeoutMs;

    const int lines = lineStatusHook()(fd);
    if (lines >= 0 && !(lines & TIOCM_CTS)) {
        if (!quiet)
            message(strFormat("Serial Port %s waiting for CTS.  Download cancelled.  Check connection.",
                              portName.c_str()));
        outputFailed = true;
        ClosePort(fd);
        return kInvalidHandle;
    }
    if (failed) {
        haveSavedState = false;
        ::tcflush(fd, TCIOFLUSH);
        ::close(fd);
        return kInvalidHandle;
    }
    return fd;
}

void vtConfigurationIO::ClosePort(int handle)
{
    if (handle < 0)
        return;
    // Output that cannot leave (held by CTS or XOFF) would make close wait for it.
    if (outputFailed)
        portCalls().discardOutput(handle);
    if (haveSavedState) {
        ::tcsetattr(handle, TCSANOW, &savedState);
        // A rate without a Bnnn constant does not come back with the rest of the state.
        if (savedRate != 0 && vemo::serial::OutputRate(handle) != savedRate)
            vemo::serial::SetOtherRate(handle, savedRate);
    }
    haveSavedState = false;
    ::flock(handle, LOCK_UN);
    ::close(handle);
}

int vtConfigurationIO::writeBytes(int fd, const char* data, int length, int timeoutMs)
{
    const int written = portCalls().write(fd, data, length, timeoutMs);
    if (written < length)
        outputFailed = true;
    return written;
}

bool vtConfigurationIO::readBytes(int fd, int max, int timeoutMs, std::string& out)
{
    return portCalls().read(fd, max, timeoutMs, out);
}

bool vtConfigurationIO::drainOutput(int fd, int timeoutMs, int* left,
                                    const std::function<bool(int queued)>& whileWaiting)
{
    const PortCalls& calls = portCalls();
    const long long deadline = calls.nowMs() + timeoutMs;
    long long nextCall = calls.nowMs() + kWhileWaitingIntervalMs;
    for (;;) {
        const int queued = calls.queuedOutput(fd);
        // A driver that cannot tell is taken as drained: there is nothing to wait for.
        if (queued <= 0)
            return true;
        const long long now = calls.nowMs();
        const bool timedOut = deadline - now <= 0;
        bool stopped = false;
        if (!timedOut && whileWaiting && now >= nextCall) {
            nextCall = now + kWhileWaitingIntervalMs;
            stopped = !whileWaiting(queued);
        }
        if (timedOut || stopped) {
            if (left)
                *left = queued;
            // Output that cannot leave is thrown away at the close.
            outputFailed = outputFailed || timedOut;
            return false;
        }
        calls.sleep(int(std::min<long long>(deadline - now, 1)));
    }
}

// ---- payload

uint8_t vtConfigurationIO::PackBitsMsbFirst(const int* eightBits)
{
    uint8_t b = 0;
    for (int k = 0; k < 8; ++k)
        b = uint8_t((b << 1) | (eightBits[k] ? 1 : 0));
    return b;
}

std::string vtConfigurationIO::EncodeHexPayload(const std::vector<int>& bits)
{
    std::string out = "0000000000";
    const size_t groups = (bits.size() + 7) / 8;
    out.reserve(12 + groups * 2);
    for (size_t g = 0; g < groups; ++g) {
        int eight[8] = {};
        for (size_t k = 0; k < 8 && g * 8 + k < bits.size(); ++k)
            eight[k] = bits[g * 8 + k];
        out += strFormat("%02X", PackBitsMsbFirst(eight));
    }
    out += "00";
    return out;
}

int vtConfigurationIO::StatusFromAnswer(char ch)
{
    const int status = ch - '0';
    if (status == kStatusNoAnswer || status == kStatusNotOpened)
        return 0x100 + (unsigned char)ch;
    return status;
}

char vtConfigurationIO::TargetCharacter(int target, bool first)
{
    static const char codes[] = "0ABCDabcd";
    if (target == 0)
        return first ? '0' : '1';
    return target > 0 && target <= 8 ? codes[target] : '0';
}

// ---- download

int vtConfigurationIO::DownloadConfiguration(const std::string& chipName, const std::string& portName,
                                             const std::string& baudText, int target,
                                             const std::vector<int>& bits, bool first, int dataChipType,
                                             int boardChipType)
{
    vemo::WaitCursor wait;
    std::vector<int> padded = bits;
    padded.resize((padded.size() + 7) / 8 * 8, 0);
    const std::string payload = EncodeHexPayload(padded);
    return SendConfiguration(chipName, portName, baudText, target, payload, first, dataChipType,
                             boardChipType);
}

int vtConfigurationIO::SendConfiguration(const std::string& chipName, const std::string& portName,
                                         const std::string& baudText, int target, const std::string& payload,
                                         bool first, int dataChipType, int boardChipType)
{
    const int length = int(payload.size());
    setStatusText(strFormat("Configuring %s", chipName.c_str()));
    playSound("VMdata\\bell.wav");
    const int fd = OpenPort(portName, baudText, false);
    if (fd < 0) {
        setStatusText("For Help, Press F1");
        return kStatusNotOpened;
    }

    // A Cancel acts only at a frame's boundary: the board takes every character within the frame's
    // declared length as data, so a frame once begun is sent whole, with its ETX, and its status is read.
    bool cancelAsked = false;
    bool onLine = false;
    std::unique_ptr<DownloadProgress> dialog;
    ProgressHook report = progress;
    // Called now and then while characters leave the line, with those still queued.
    std::function<bool(int queued)> whileLeaving;
    if (!report && hasGui()) {
        dialog = std::make_unique<DownloadProgress>(chipName, length, onLine, cancelAsked);
        showAtOnce(*dialog);
        // A Cancel before the frame starts ends the download with nothing sent.
        QApplication::processEvents();
        report = [&dialog](int done, int total) {
            dialog->showDone(done, total);
            // After the last piece no input is taken: the frame ends and the dialog goes.
            if (done >= total)
                dialog->repaint();
            else {
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                QApplication::processEvents();
            }
            return true;
        };
        // A piece takes seconds to leave at a low rate: the dialog stays drawn and takes its Cancel
        // meanwhile.
        whileLeaving = [](int) {
            QApplication::processEvents();
            return true;
        };
    }
    if (cancelAsked) {
        dialog.reset();
        setStatusText("Configuration download cancelled.");
        ClosePort(fd);
        return kStatusCancelled;
    }
    onLine = true;

    std::string writeErrors = "\n\nWriteFile errors:  \n";
    int lines = 0;
    if (::ioctl(fd, TIOCMGET, &lines) == 0) {
        int dtr = TIOCM_DTR;
        ::ioctl(fd, TIOCMBIC, &dtr);
        ::ioctl(fd, TIOCMBIS, &dtr);
    }
    auto writeOne = [&](char ch, const char* label) {
        errno = 0;
        if (writeBytes(fd, &ch, 1, writeTimeoutMs) != 1)
            writeErrors += std::string(label) + std::strerror(errno ? errno : ETIMEDOUT) + "\n";
    };
    writeOne(STX, "STX:  ");
    writeOne(TargetCharacter(target, first), "Flash write problem:  ");
    const std::string lengthText = strFormat("%04X", unsigned(length));
    errno = 0;
    if (writeBytes(fd, lengthText.data(), int(lengthText.size()), writeTimeoutMs) != int(lengthText.size()))
        writeErrors +=
            std::string("Flash write problem:  ") + std::strerror(errno ? errno : ETIMEDOUT) + "\n";
    // The pause counts from the line: the frame's head has left the port before it starts.
    if (!drainOutput(fd, writeTimeoutMs, nullptr, whileLeaving))
        writeErrors += std::string("Flash write problem:  ") + std::strerror(ETIMEDOUT) + "\n";
    portCalls().pause(timings().lengthPauseMs);

    // Each piece leaves the line within its own write time-out before the next is written: a driver
    // that queues several pieces would otherwise leave them one time-out for all. The count is of the
    // characters that left.
    int written = 0;
    while (written < length) {
        const int piece = std::min(kPieceSize, length - written);
        const long long deadline = portCalls().nowMs() + writeTimeoutMs;
        errno = 0;
        const int n = writeBytes(fd, payload.data() + written, piece, writeTimeoutMs);
        const int writeError = errno;
        if (n < 0) {
            writeErrors += std::string("Packet:  ") + std::strerror(writeError) + "\n";
            break;
        }
        // While the piece leaves, the count told follows the characters that have left: a chip's
        // whole frame is one piece.
        const auto pieceLeaving = [&](int queued) {
            if (!report)
                return !whileLeaving || whileLeaving(queued);
            if (!report(written + std::max(0, n - queued), length))
                cancelAsked = true;
            return true;
        };
        int left = 0;
        const bool drained =
            drainOutput(fd, int(std::max<long long>(deadline - portCalls().nowMs(), 0)), &left, pieceLeaving);
        written += n - std::min(left, n);
        if (n < piece && writeError && writeError != EAGAIN)
            writeErrors += std::string("Packet:  ") + std::strerror(writeError) + "\n";
        else if (!drained)
            writeErrors += std::string("Packet:  ") + std::strerror(ETIMEDOUT) + "\n";
        if (n < piece || !drained)
            break;
        if (report && !report(written, length))
            cancelAsked = true;
    }

    int status = 0;
    const char cancelFrame[] = {STX, 'R', 'F', 'F', ETX};
    bool sent = written == length;
    if (sent) {
        const char etx = ETX;
        writeBytes(fd, &etx, 1, writeTimeoutMs);
        // The board's time to answer counts from the frame's end on the line; an end that does not
        // leave in time is a write that failed.
        if (!drainOutput(fd, writeTimeoutMs)) {
            sent = false;
            writeErrors += std::string("Packet:  ") + std::strerror(ETIMEDOUT) + "\n";
        }
    }
    if (!sent) {
        // What is still queued would leave once the line moves again, behind the count told: it goes
        // now, before the message, and the count is what the board got.
        portCalls().discardOutput(fd);
        status = 1;
    } else {
        readTimeoutMs = writeTimeoutMs = timings().statusTimeoutMs;
        status = ReadStatus(fd);
        if (status != 0)
            writeBytes(fd, cancelFrame, 5, writeTimeoutMs);
    }
    // The dialog stays up, taking no input, until the frame's status is known; it goes before the
    // message that tells it.
    dialog.reset();
    if (!sent) {
        // The request it reports counts one character more than the payload.
        message(strFormat("Serial Port %s write failed.  Only %d bytes out of %d requested were written.)",
                          portName.c_str(), written, length + 1) +
                writeErrors);
    } else if (status == 1 || status == kStatusNoAnswer) {
        message(strFormat("%s %s\n%s %s %s\n%s %s\n\n%s", chipName.c_str(), "did not configure properly.  ",
                          "(While trying to write", GetChipTypeName(dataChipType).c_str(),
                          "configuration data into an", GetChipTypeName(boardChipType).c_str(), "type chip.)",
                          "Configuration download cancelled."));
    } else if (status == 2) {
        message(chipName + " did not configure properly.  Checksum didn't match.");
    } else if (status == 3) {
        message(chipName + " did not configure properly.  Serial write timed out.");
    } else if (status != 0) {
        message(strFormat("Error:  This port (%s) does not appear to be connected to a development board.",
                          portName.c_str()));
    }
    ClosePort(fd);
    playSound(status != 0 ? "VMdata\\error.wav" : "VMdata\\bell.wav");
    if (cancelAsked) {
        // The frame has ended and its status is told; what would follow it (the next chip of the
        // command) is not sent.
        setStatusText(strFormat("Configuration download cancelled after %s.", chipName.c_str()));
        return kStatusCancelled;
    }
    setStatusText("For Help, Press F1");
    return status;
}

int vtConfigurationIO::ReadStatus(int handle)
{
    const char poll[] = {STX, '?', ETX};
    for (int i = 0; i < timings().pollCount; ++i) {
        portCalls().pause(timings().pollIntervalMs);
        // The read's time-out counts from the poll's end on the line; a poll that does not leave in
        // time is a failed write, which the poll does not check.
        writeBytes(handle, poll, 3, writeTimeoutMs);
        drainOutput(handle, writeTimeoutMs);
        std::string answer;
        if (!readBytes(handle, 1, readTimeoutMs, answer)) {
            message("Could not read serial line.  Chip download status unknown.");
            return kStatusNoAnswer;
        }
        if (!answer.empty())
            return StatusFromAnswer(answer[0]);
    }
    return kStatusNoAnswer;
}

// ---- queries

std::string vtConfigurationIO::ReadBoardVersion(const std::string& portName, const std::string& baudText)
{
    const int fd = OpenPort(portName, baudText, false);
    if (fd < 0)
        return "";
    const char query[] = {STX, '#', ETX};
    writeBytes(fd, query, 3, writeTimeoutMs);
    // The answer's time-out counts from the query's end on the line.
    drainOutput(fd, writeTimeoutMs);
    readTimeoutMs = writeTimeoutMs = timings().queryTimeoutMs;
    std::string answer;
    if (!readBytes(fd, 255, readTimeoutMs, answer)) {
        message("Cannot read board version.");
        answer.clear();
    }
    if (answer.empty())
        answer = "Board version not read.  Please check power to board";
    ClosePort(fd);
    return answer;
}

const std::vector<std::string>& vtConfigurationIO::ReadBoardChipList(const std::string& portName,
                                                                     const std::string& baudText, bool quiet)
{
    std::vector<std::string>& list = sharedChipList();
    list.clear();
    const int fd = OpenPort(portName, baudText, quiet);
    if (fd < 0)
        return list;
    const char query[] = {STX, 'T', ETX};
    writeBytes(fd, query, 3, writeTimeoutMs);
    drainOutput(fd, writeTimeoutMs);
    readTimeoutMs = writeTimeoutMs = timings().queryTimeoutMs;
    std::string answer;
    while (readBytes(fd, 255, readTimeoutMs, answer) && !answer.empty()) {
        size_t pos = 0;
        while (pos <= answer.size()) {
            const size_t bar = answer.find('|', pos);
            const std::string piece =
                answer.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos);
            pos = bar == std::string::npos ? answer.size() + 1 : bar + 1;
            if (piece.empty())
                continue;
            if (piece == "END")
                break;
            list.insert(list.begin(), piece);
        }
        if (list.empty())
            list.emplace_back();
    }
    ClosePort(fd);
    return list;
}

namespace vemo::board {

std::vector<std::string> QueryChipList(const std::string& port, const std::string& baudRate)
{
    vtConfigurationIO io;
    return io.ReadBoardChipList(port, baudRate, true);
}

} // namespace vemo::board
