#pragma once
// A development board on the far side of a pseudo-terminal pair: the program opens the slave side
// through a port name, the board reads STX..ETX frames from the master side and answers them.
#include "config/vtConfigurationIO.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vemo::test {

class FakeBoard
{
public:
    // The answer to a frame (its bytes between STX and ETX); empty for none.
    using Answer = std::function<std::string(const std::string& frame)>;

    FakeBoard()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            slave = ::ptsname(master);
    }
    ~FakeBoard()
    {
        stop();
        if (master >= 0)
            ::close(master);
    }
    FakeBoard(const FakeBoard&) = delete;
    FakeBoard& operator=(const FakeBoard&) = delete;

    bool ok() const { return master >= 0 && !slave.empty(); }
    const std::string& slavePath() const { return slave; }
    // The master side, whose terminal requests reach the slave's settings.
    int masterFd() const { return master; }

    void start(Answer a)
    {
        answer = std::move(a);
        running = true;
        worker = std::thread([this] { run(); });
    }
    void stop()
    {
        running = false;
        if (worker.joinable())
            worker.join();
    }
    // Takes the program's bytes no faster than a serial line at this rate carries them, ten bit times a
    // byte; 0 (the default) takes them as fast as they come.
    void setBaud(int baud) { myBaud = baud; }
    // A board that counts: a download frame (STX, a download's target character, four hexadecimal
    // digits) is read as the length it declares, whatever its characters, and must then end with ETX;
    // one that does not is kept among the broken frames, and the board looks for the next STX after it.
    void setCountsLength(bool on) { countsLength = on; }
    std::vector<std::string> brokenFrames()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return broken;
    }
    // Writes bytes to the program at once (XOFF, for instance).
    void send(const std::string& bytes) { (void)!::write(master, bytes.data(), bytes.size()); }

    std::vector<std::string> frames()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return received;
    }
    // The download frames: the frames longer than a query or a poll.
    std::vector<std::string> downloads()
    {
        std::vector<std::string> out;
        for (const std::string& f : frames())
            if (f.size() > 5)
                out.push_back(f);
        return out;
    }
    // Every byte that came, frames or not.
    std::string raw()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return all;
    }

private:
    void run()
    {
        std::string pending;
        char buffer[4096];
        using Clock = std::chrono::steady_clock;
        // When the paced line has carried every byte taken so far.
        Clock::time_point lineFree = Clock::now();
        while (running) {
            pollfd p{master, POLLIN, 0};
            ::poll(&p, 1, 2);
            const ssize_t n = ::read(master, buffer, myBaud > 0 ? 1 : sizeof buffer);
            if (n <= 0) {
                // EIO while the program has the slave closed.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if (myBaud > 0) {
                // A line idle for more than 2 ms starts again from now; a late wake-up within that
                // is made up by the bytes that follow.
                const Clock::time_point now = Clock::now();
                if (now - lineFree > std::chrono::milliseconds(2))
                    lineFree = now;
                lineFree += std::chrono::nanoseconds(10'000'000'000LL / myBaud);
                std::this_thread::sleep_until(lineFree);
            }
            pending.append(buffer, size_t(n));
            {
                std::lock_guard<std::mutex> lock(mutex);
                all.append(buffer, size_t(n));
            }
            for (;;) {
                const size_t s = pending.find('\x02');
                if (s == std::string::npos) {
                    pending.clear();
                    break;
                }
                size_t e = std::string::npos;
                const int declared = countsLength ? declaredLength(pending, s) : -1;
                if (declared == kWaitForMore) {
                    pending.erase(0, s);
                    break;
                }
                if (declared >= 0) {
                    e = s + 6 + size_t(declared);
                    if (pending.size() <= e) {
                        pending.erase(0, s);
                        break;
                    }
                    if (pending[e] != '\x03') {
                        std::lock_guard<std::mutex> lock(mutex);
                        broken.push_back(pending.substr(s + 1, e - s - 1));
                        pending.erase(0, e);
                        continue;
                    }
                } else {
                    e = pending.find('\x03', s);
                    if (e == std::string::npos) {
                        pending.erase(0, s);
                        break;
                    }
                }
                const std::string frame = pending.substr(s + 1, e - s - 1);
                pending.erase(0, e + 1);
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    received.push_back(frame);
                }
                const std::string reply = answer ? answer(frame) : std::string();
                if (!reply.empty())
                    send(reply);
            }
        }
    }

    static constexpr int kWaitForMore = -2;
    // The length a download frame starting at s declares; -1 for a frame of another kind.
    static int declaredLength(const std::string& text, size_t s)
    {
        if (text.size() < s + 2)
            return kWaitForMore;
        if (std::string("01ABCDabcd").find(text[s + 1]) == std::string::npos)
            return -1;
        if (text.size() < s + 6)
            return kWaitForMore;
        const std::string digits = text.substr(s + 2, 4);
        if (digits.find_first_not_of("0123456789ABCDEF") != std::string::npos)
            return -1;
        return int(std::strtol(digits.c_str(), nullptr, 16));
    }

    int master = -1;
    std::atomic<bool> countsLength{false};
    std::atomic<int> myBaud{0};
    std::string slave;
    Answer answer;
    std::atomic<bool> running{false};
    std::thread worker;
    std::mutex mutex;
    std::vector<std::string> received;
    std::vector<std::string> broken;
    std::string all;
};

// Protocol waits short enough for tests against the fake board.
inline vtConfigurationIO::Timings FastBoardTimings()
{
    vtConfigurationIO::Timings t;
    t.readTimeoutMs = 200;
    t.writeTimeoutMs = 300;
    t.statusTimeoutMs = 20;
    t.queryTimeoutMs = 60;
    t.pollIntervalMs = 2;
    t.lengthPauseMs = 0;
    return t;
}

} // namespace vemo::test
