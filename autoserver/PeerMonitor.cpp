/*
 * Waits on a process descriptor in a thread of its own and ends Quosvr if that process is gone,
 * its object is not released soon after, and no peer is left. OpenProcess comes before Start,
 * which does nothing without a descriptor. Stop sets the flag, wakes the thread and joins it.
 */
#include "autoserver/PeerMonitor.h"

#include "autoserver/ServerModule.h"
#include "autoserver/ServerTable.h"

#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quosvr {

bool PeerMonitor::OpenProcess(pid_t pid)
{
    if (pid <= 0)
        return false;
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return false;
    // The old descriptor is closed only once the new one is open, so a failed call keeps the
    // earlier process.
    if (pidfd_ >= 0)
        close(pidfd_);
    pidfd_ = fd;
    return true;
}

void PeerMonitor::Start(std::function<void(const std::string&)> log)
{
    if (thread_.joinable() || pidfd_ < 0)
        return;
    log_ = std::move(log);
    // The release wakes the waits at once instead of at the end of the next second.
    wakefd_ = eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this] { Run(); });
}

void PeerMonitor::Stop()
{
    shutdown_ = true;
    if (wakefd_ >= 0) {
        const uint64_t one = 1;
        (void)!write(wakefd_, &one, sizeof one);
    }
    if (thread_.joinable())
        thread_.join();
    // Run polls both descriptors, so they are closed after the join. Setting them to -1 makes a
    // second Stop, from the destructor, find nothing to close.
    if (wakefd_ >= 0)
        close(wakefd_);
    wakefd_ = -1;
    if (pidfd_ >= 0)
        close(pidfd_);
    pidfd_ = -1;
}

bool PeerMonitor::WaitShutdown(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!shutdown_) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                .count();
        if (left <= 0)
            return false;
        pollfd p{wakefd_, POLLIN, 0};
        poll(&p, 1, static_cast<int>(left));
    }
    return true;
}

void PeerMonitor::Run()
{
    bool ended = false;
    while (!shutdown_) {
        pollfd fds[2] = {{pidfd_, POLLIN, 0}, {wakefd_, POLLIN, 0}};
        // The peer's end wins when both descriptors are ready; WaitShutdown then returns true at
        // once and the process goes on.
        if (poll(fds, 2, kPeerWaitMs) > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            ended = true;
            break;
        }
    }
    if (!ended) {
        log_("MonitorCompanionTaskShutdown terminating due to NORMAL server shutdown");
        return;
    }
    peerGone = true;
    if (WaitShutdown(kReleaseWaitMs)) {
        log_("MonitorCompanionTaskShutdown terminating due to nornal server shutdown");
        return;
    }
    if (Table().AllPeersGone())
        EndProcessNow(1);
    log_("MonitorCompanionTaskShutdown terminating due to abnornal server shutdown");
}

} // namespace quosvr
