#pragma once
// Integer point and rectangle with the layout of the platform's POINT and RECT: signed 32-bit fields.
#include <cstdint>
#include <utility>

struct POINT
{
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct RECT
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// The rectangle with left <= right and top <= bottom.
inline RECT normalized(RECT r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

// Whether the point lies in the rectangle; its right and bottom edges lie outside.
inline bool inRect(const RECT& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}
