#pragma once
// A monotonic clock read without the time counter: the time of the last kernel tick (a few
// milliseconds fine), for checks made at every step of a long loop.
#include <cstdint>
#include <ctime>

namespace vemo {

inline int64_t coarseMonotonicMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

} // namespace vemo
