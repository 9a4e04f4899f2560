#pragma once
// Watches the process a peer reported: the peer-gone flag and the end of Quosvr when no live peer is
// left. One per object, on its own thread.
#include <atomic>
#include <functional>
#include <string>
#include <sys/types.h>
#include <thread>

namespace quosvr {

class PeerMonitor
{
public:
    static constexpr int kPeerWaitMs = 1000;    // one wait for the peer's end
    static constexpr int kReleaseWaitMs = 1200; // for the object's own release after the peer ended

    ~PeerMonitor() { Stop(); }

    // Opens the process for waiting (a pidfd); false when it does not open.
    bool OpenProcess(pid_t pid);
    bool HasProcess() const { return pidfd_ >= 0; }
    bool Running() const { return thread_.joinable(); }
    // Starts the thread; log receives the monitor's texts.
    void Start(std::function<void(const std::string&)> log);
    // The object's last release: sets the shutdown flag and waits for the thread.
    void Stop();

    std::atomic<bool> peerGone{false};

private:
    void Run();
    bool WaitShutdown(int ms); // true when the shutdown flag got set within ms

    int pidfd_ = -1;
    int wakefd_ = -1;
    std::atomic<bool> shutdown_{false};
    std::thread thread_;
    std::function<void(const std::string&)> log_;
};

} // namespace quosvr
