/*
 * Keeps the process-wide values, writes the log and decides when an idle Quosvr quits. The log's
 * time mark and its file share one mutex. The Unlock that brings the count to 0 signals the
 * monitor thread, which calls onQuit only after kTimeOutMs without a further signal and with no
 * lock held.
 */
#include "autoserver/ServerModule.h"

#include "platform/InstallLayout.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace quosvr {

namespace {
std::mutex g_logMutex;
std::chrono::steady_clock::time_point g_lastLogLine = std::chrono::steady_clock::now();
} // namespace

ProcessValues& Process()
{
    static ProcessValues values;
    return values;
}

void InitProcessValues(const std::string& programPath)
{
    ProcessValues& p = Process();
    p.mainThreadId = static_cast<int>(gettid());
    p.programPath = programPath;
    const auto slash = programPath.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : programPath.substr(0, slash + 1);
    // An installed copy keeps its log with the other logs in the user's state folder.
    if (vemo::layout::isInstalledProgramFolder(folder)) {
        folder = vemo::layout::userStateFolder() + "Log/";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
    }
    p.logPath = folder + "quosvr_CKP40Server.log";
    std::lock_guard lock(g_logMutex);
    // The first interval is counted from here, not from static initialization.
    g_lastLogLine = std::chrono::steady_clock::now();
}

long TakeLogInterval()
{
    std::lock_guard lock(g_logMutex);
    const auto now = std::chrono::steady_clock::now();
    const long ms =
        static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now - g_lastLogLine).count());
    g_lastLogLine = now;
    return ms;
}

void WriteServerLogFile(const std::string& path, const std::string& text, bool append)
{
    std::lock_guard lock(g_logMutex);
    FILE* f = std::fopen(path.c_str(), append ? "a+" : "w+");
    if (!f)
        return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

void EndProcessNow(int code)
{
    // _Exit runs no destructors or exit handlers, which suits a call from a monitor thread while
    // others still run; open streams are therefore flushed first.
    std::fflush(nullptr);
    std::_Exit(code);
}

void CExeModule::Unlock()
{
    if (--lockCount_ == 0) {
        activity_ = true;
        SignalShutdown();
    }
}

void CExeModule::SignalShutdown()
{
    {
        std::lock_guard lock(m_);
        event_ = true;
    }
    cv_.notify_all();
}

bool CExeModule::WaitShutdownEvent(int timeoutMs)
{
    std::unique_lock lock(m_);
    if (timeoutMs < 0)
        cv_.wait(lock, [this] { return event_; });
    else if (!cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return event_; }))
        return false;
    // The event resets itself once taken. A signal sent before the wait is kept, but several count
    // as one.
    event_ = false;
    return true;
}

void CExeModule::StartMonitor(void (*onQuit)())
{
    monitor_ = std::thread([this, onQuit] { MonitorShutdown(onQuit); });
    // Detached, since destroying a joinable std::thread at exit would terminate the program.
    monitor_.detach();
}

void CExeModule::MonitorShutdown(void (*onQuit)())
{
    for (;;) {
        WaitShutdownEvent(-1);
        // Each signal within the time-out starts the quiet time anew. An Unlock to 0 just after
        // the last wait still sets activity_, so the outer loop goes back to waiting instead of
        // quitting.
        do {
            activity_ = false;
        } while (WaitShutdownEvent(kTimeOutMs));
        // Quiet for the whole time-out: end unless something happened or an object lives.
        if (!activity_ && lockCount_ == 0)
            break;
    }
    onQuit();
}

CExeModule& Module()
{
    static CExeModule module;
    return module;
}

} // namespace quosvr
