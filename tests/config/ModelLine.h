#pragma once
#include "config/vtConfigurationIO.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vemo::test {

// A line under the port layer that carries the program's characters at a baud rate, ten bit times a
// character, on a clock of its own that moves only while the program waits; it can stop for good after
// a number of characters (XOFF never lifted). Its driver queues at most 4096 characters, as a UART's
// transmit buffer does: a write waits for room up to its time-out. It records the writes, the looks at
// the output queue and the timed waits, and sums them up as a trace.
struct ModelLine
{
    static constexpr long kBuffer = 4096;
    int baud = 9600;
    long stopAfter = -1; // characters carried before the line stops; -1 never
    long long now = 0;
    long long carried = 0; // in ten-thousandths of a character
    long written = 0;
    struct Event
    {
        char kind; // 'w' write, 'q' queue looked at, 'p' pause, 'r' read
        long value;
        long long at;
    };
    std::vector<Event> events;

    long queued() const { return written - long(carried / 10000); }
    void run(int ms)
    {
        const long limit = stopAfter < 0 ? written : std::min(written, stopAfter);
        carried = std::min(carried + (long long)ms * baud, (long long)limit * 10000);
        now += ms;
    }
    vtConfigurationIO::PortCalls calls()
    {
        const vtConfigurationIO::PortCalls system = vtConfigurationIO::SystemPortCalls();
        vtConfigurationIO::PortCalls c;
        c.write = [this, system](int fd, const char* data, int length, int timeoutMs) {
            int taken = 0;
            for (int waited = 0;; ++waited) {
                const int part = int(std::min<long>(length - taken, std::max(0L, kBuffer - queued())));
                if (part > 0) {
                    const int n = system.write(fd, data + taken, part, timeoutMs);
                    if (n < 0)
                        return taken > 0 ? taken : n;
                    taken += n;
                    written += n;
                }
                if (taken == length || waited >= timeoutMs)
                    break;
                run(1);
            }
            events.push_back({'w', taken, now});
            return taken;
        };
        c.read = [this, system](int fd, int max, int timeoutMs, std::string& out) {
            events.push_back({'r', timeoutMs, now});
            return system.read(fd, max, timeoutMs, out);
        };
        c.queuedOutput = [this](int) {
            events.push_back({'q', queued(), now});
            return int(queued());
        };
        c.pause = [this](int ms) {
            events.push_back({'p', ms, now});
            run(ms);
        };
        c.sleep = [this](int ms) { run(ms); };
        c.nowMs = [this] { return now; };
        c.discardOutput = [this](int) { written = long(carried / 10000); };
        return c;
    }
    // The writes between two waits as one count; before each wait, how the drain since the last write
    // ended: "drained", "gave up after <ms>" from its first look at the queue to its last, or "no drain";
    // the same after the last writes when a drain followed them.
    std::string trace() const
    {
        std::string out;
        long pending = 0;
        bool dirty = false;
        long long firstLook = -1;
        const Event* lastLook = nullptr;
        auto flushWrites = [&] {
            if (pending)
                out += "write " + std::to_string(pending) + ", ";
            pending = 0;
        };
        auto drainOutcome = [&] {
            if (dirty)
                out += !lastLook ? "no drain, "
                       : lastLook->value == 0
                           ? "drained, "
                           : "gave up after " + std::to_string(lastLook->at - firstLook) + ", ";
            dirty = false;
        };
        for (const Event& e : events) {
            if (e.kind == 'w') {
                pending += e.value;
                dirty = true;
                firstLook = -1;
                lastLook = nullptr;
            } else if (e.kind == 'q') {
                if (firstLook < 0)
                    firstLook = e.at;
                lastLook = &e;
            } else {
                flushWrites();
                drainOutcome();
                out += std::string(e.kind == 'p' ? "pause " : "read ") + std::to_string(e.value) + ", ";
            }
        }
        flushWrites();
        if (lastLook)
            drainOutcome();
        return out.substr(0, out.size() - 2);
    }
};

} // namespace vemo::test
