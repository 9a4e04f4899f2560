/*
 * Builds text from printf-style arguments and from single numbers. For fixed decimals, fixedUnits
 * first turns the value into a whole count of last-decimal units, whose digits are written
 * backwards into a stack buffer. Values it declines go to std::to_chars, and a text too long for
 * that buffer goes to strFormat. The append functions add to the caller's string and keep what it
 * already holds.
 */
#include "foundation/core/StrFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace vemo {

std::string strFormatV(const char* fmt, va_list args)
{
    char small[512];
    va_list copy;
    // vsnprintf uses up the list it is given, so the measuring pass runs on a copy and args stays
    // fresh for the second pass.
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0)
        return std::string();
    // n leaves out the terminator: 511 characters still fit here, 512 need the heap buffer.
    if (static_cast<size_t>(n) < sizeof small)
        return std::string(small, static_cast<size_t>(n));
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), fmt, args);
    return std::string(big.data(), static_cast<size_t>(n));
}

std::string strFormat(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string s = strFormatV(fmt, args);
    va_end(args);
    return s;
}

namespace {

using detail::kPow10;

// "%.*f" of value without the general formatter, where fixedUnits decides its digits.
bool appendFixedFast(std::string& out, double value, int decimals)
{
    uint64_t rounded = 0;
    if (!fixedUnits(value, decimals, rounded))
        return false;
    const double scale = kPow10[decimals];
    char buf[40];
    char* end = buf + sizeof buf;
    char* p = end;
    const uint64_t unit = static_cast<uint64_t>(scale); // exact up to 10^15
    uint64_t frac = rounded % unit;
    uint64_t integer = rounded / unit;
    if (decimals > 0) {
        // Writes exactly decimals digits, zeros included: 1.05 with 2 decimals is 105 units, frac
        // is 5 and the digits are "05".
        for (int i = 0; i < decimals; ++i) {
            *--p = char('0' + frac % 10);
            frac /= 10;
        }
        *--p = '.';
    }
    do {
        *--p = char('0' + integer % 10);
        integer /= 10;
    } while (integer);
    // The sign bit, not value < 0, so that -0.0 and a small negative rounded to zero keep the
    // minus "%.*f" gives them.
    if (std::signbit(value))
        *--p = '-';
    out.append(p, end);
    return true;
}

} // namespace

void appendFixed(std::string& out, double value, int decimals)
{
    if (appendFixedFast(out, value, decimals))
        return;
    char buf[64];
    const std::to_chars_result r =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    // to_chars fails when 64 characters are too few, as for 1e100 with its 101 integer digits.
    if (r.ec == std::errc())
        out.append(buf, r.ptr);
    else
        out += strFormat("%.*f", decimals, value);
}

void appendEquationDouble(std::string& out, double value, int decimals)
{
    if (std::isnan(value))
        out += "(0.0/0.0)";
    else if (std::isinf(value))
        out += value > 0 ? "(1.0/0.0)" : "(-1.0/0.0)";
    else
        appendFixed(out, value, decimals);
}

void appendInt(std::string& out, int value)
{
    char buf[16];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

std::string shownName(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    for (const char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "<0x%02X>", unsigned(c));
            out += code;
        } else {
            out += ch;
        }
    }
    return out;
}

} // namespace vemo
