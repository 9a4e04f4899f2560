#pragma once
// Writes a whole buffer to a file descriptor, retrying short writes and EINTR. Async-signal-safe.
#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace vemo {

inline bool writeAllToFd(int fd, const char* p, std::size_t left)
{
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= std::size_t(n);
    }
    return true;
}

} // namespace vemo
