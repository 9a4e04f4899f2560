#pragma once
// Process-wide state of Quosvr: the module's lock count and idle monitor, the log file and the
// start-up values every object reads.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace quosvr {

// The server version every object reports.
inline constexpr const char* kServerVersion = "1.0.4";

struct ProcessValues
{
    int mainThreadId = 0;
    std::string programPath; // full path of the running program
    std::string logPath;     // "quosvr_CKP40Server.log" beside the program
};
ProcessValues& Process();
void InitProcessValues(const std::string& programPath);

// Milliseconds since the last log line; sets the time of the last line to now.
long TakeLogInterval();
// Appends ("a+") or replaces ("w+") the file's text; a file that does not open is skipped.
void WriteServerLogFile(const std::string& path, const std::string& text, bool append);

// Ends the process at once, as a release or a peer monitor does when no peer is left.
[[noreturn]] void EndProcessNow(int code);

// The COM module: a lock per live object; when the count falls to 0 the shutdown event fires and
// the idle monitor ends the process once it stays quiet.
class CExeModule
{
public:
    static constexpr int kTimeOutMs = 5000;
    static constexpr int kPauseMs = 2000;

    void Lock() { ++lockCount_; }
    void Unlock();
    int LockCount() const { return lockCount_; }
    // Starts the idle monitor; onQuit runs on the monitor's thread when it decides to end.
    void StartMonitor(void (*onQuit)());
    // Signals the shutdown event (auto-reset).
    void SignalShutdown();

private:
    bool WaitShutdownEvent(int timeoutMs); // true when signalled, false on time-out; -1 waits for good
    void MonitorShutdown(void (*onQuit)());

    std::atomic<int> lockCount_{0};
    std::atomic<bool> activity_{false};
    std::mutex m_;
    std::condition_variable cv_;
    bool event_ = false;
    std::thread monitor_;
};
CExeModule& Module();

} // namespace quosvr
