#pragma once
// The serial link to the development board: a chip's configuration stream or an application image sent
// in an STX/ETX frame with a target character and a length, the board's one-character status polled,
// and the board's version text and chip list asked for. Every operation opens the port, works and
// closes it again, putting the port's own settings back.
//
// The port is a termios device opened non-blocking; the time-outs are deadlines kept with poll(2), so a
// write held by CTS or XOFF ends at its time-out instead of freezing the program. A write ends when its
// characters are queued; before each timed wait of the protocol the queue is drained, within the write
// time-out in force, so the waits count from the line. Each piece of a payload is drained before the
// next is written, within the piece's own write time-out.
//
// A Cancel acts only at a frame's boundary, since the board takes every character within a frame's
// declared length as data: before the frame's STX it ends the download with nothing sent; during the
// frame it takes effect after the frame's ETX and status, and the download's result is the cancel.
#include <cstdint>
#include <functional>
#include <string>
#include <termios.h>
#include <vector>

namespace vemo {
class SheetHost;
}

class vtConfigurationIO
{
public:
    static constexpr char STX = 0x02;
    static constexpr char ETX = 0x03;
    static constexpr char XON = 0x11;
    static constexpr char XOFF = 0x13;
    static constexpr int kInvalidHandle = -1;
    // Statuses that no board answer gives: no answer, port not opened, the user's cancel.
    static constexpr int kStatusNoAnswer = -1;
    static constexpr int kStatusNotOpened = 4;
    static constexpr int kStatusCancelled = -1000;
    static constexpr int kPieceSize = 1000;
    static constexpr int kWhileWaitingIntervalMs = 50;
    static constexpr int kPayloadBufferSize = 10000;

    // The protocol's waits and time-outs in milliseconds; tests shorten them.
    struct Timings
    {
        int readTimeoutMs = 1000;
        int writeTimeoutMs = 10000;
        int statusTimeoutMs = 100;
        int queryTimeoutMs = 500;
        int pollIntervalMs = 100;
        int pollCount = 15;
        int lengthPauseMs = 50;
    };
    static Timings SetTimings(const Timings& t);
    static const Timings& GetTimings();

    // The modem lines of an open port (TIOCM_* bits), -1 when the device has none (a pseudo-terminal).
    using LineStatusHook = std::function<int(int fd)>;
    static LineStatusHook SetLineStatusHook(LineStatusHook hook);

    // The port layer under the protocol, for tests to record or stand in for; SetPortCalls fills the
    // members left empty with the system's and returns the calls it replaces.
    struct PortCalls
    {
        // Characters written before the time-out; -1 with errno set when the write failed outright.
        std::function<int(int fd, const char* data, int length, int timeoutMs)> write;
        // Reads up to max characters until the count or the time-out; false when the read failed.
        std::function<bool(int fd, int max, int timeoutMs, std::string& out)> read;
        // Characters written and not yet sent; -1 when the driver cannot tell.
        std::function<int(int fd)> queuedOutput;
        // The protocol's fixed waits.
        std::function<void(int ms)> pause;
        // A drain's wait before it looks at the queue again, and its clock in milliseconds.
        std::function<void(int ms)> sleep;
        std::function<long long()> nowMs;
        // The output rate the driver runs the port at; 0 when it cannot be read.
        std::function<unsigned long(int fd)> outputRate;
        // Throws away the characters written and not yet sent.
        std::function<void(int fd)> discardOutput;
    };
    static PortCalls SetPortCalls(PortCalls calls);
    static PortCalls SystemPortCalls();

    // Called while a payload leaves the line, with the characters that have left so far and the total:
    // now and then while a piece leaves, and when it has left; false cancels once the frame has ended.
    using ProgressHook = std::function<bool(int written, int total)>;

    // The host plays the sounds and shows the status texts; null for the installed one.
    explicit vtConfigurationIO(vemo::SheetHost* host = nullptr);
    virtual ~vtConfigurationIO();
    vtConfigurationIO(const vtConfigurationIO&) = delete;
    vtConfigurationIO& operator=(const vtConfigurationIO&) = delete;

    // Replaces the progress dialog that a download shows. The dialog moves as the characters leave the
    // line, and takes its Cancel while each piece leaves.
    void SetProgress(ProgressHook hook) { progress = std::move(hook); }

    int OpenPort(const std::string& portName, const std::string& baudText, bool quiet);
    void ClosePort(int handle);

    int DownloadConfiguration(const std::string& chipName, const std::string& portName,
                              const std::string& baudText, int target, const std::vector<int>& bits,
                              bool first, int dataChipType, int boardChipType);
    int SendConfiguration(const std::string& chipName, const std::string& portName,
                          const std::string& baudText, int target, const std::string& payload, bool first,
                          int dataChipType, int boardChipType);
    int ReadStatus(int handle);
    std::string ReadBoardVersion(const std::string& portName, const std::string& baudText);
    // The one list shared by all calls, in the reverse order of arrival.
    const std::vector<std::string>& ReadBoardChipList(const std::string& portName,
                                                      const std::string& baudText, bool quiet);

    static std::string EncodeHexPayload(const std::vector<int>& bits);
    static uint8_t PackBitsMsbFirst(const int* eightBits);
    // The status of one answer character; the characters whose value would read as no answer or as an
    // unopened port count as wrong answers.
    static int StatusFromAnswer(char ch);
    static char TargetCharacter(int target, bool first);

private:
    // Characters written before the deadline; -1 with errno set when the write failed outright.
    int writeBytes(int fd, const char* data, int length, int timeoutMs);
    // Reads up to max characters until the count or the deadline; false when the read failed.
    bool readBytes(int fd, int max, int timeoutMs, std::string& out);
    // Waits until every character written has left the port; false, with the characters still queued
    // in left, when that takes longer than timeoutMs or when whileWaiting, called every
    // kWhileWaitingIntervalMs meanwhile with the characters still queued, answers false.
    bool drainOutput(int fd, int timeoutMs, int* left = nullptr,
                     const std::function<bool(int queued)>& whileWaiting = {});
    void message(const std::string& text);
    void setStatusText(const std::string& text);
    void playSound(const std::string& name);

    vemo::SheetHost* host = nullptr;
    ProgressHook progress;
    struct termios savedState
    {
    };
    bool haveSavedState = false;
    unsigned long savedRate = 0;
    int readTimeoutMs = 1000;
    int writeTimeoutMs = 10000;
    bool outputFailed = false;
};
