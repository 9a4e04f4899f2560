#pragma once
// memcmp(a, b, n) == 0 without a call, for the short names that steps and collections compare.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vemo {

inline bool sameBytes(const char* a, const char* b, std::size_t n)
{
    for (; n >= 8; n -= 8, a += 8, b += 8) {
        uint64_t x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y)
            return false;
    }
    for (; n > 0; --n)
        if (*a++ != *b++)
            return false;
    return true;
}

} // namespace vemo
