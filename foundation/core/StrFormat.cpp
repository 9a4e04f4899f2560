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
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0)
        return std::string();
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

const double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// |value| * 10^decimals rounded to the nearest integer, for the common case: the product well inside
// the exact integers. The rounding is decided on the exact product (fma gives its error); a fraction
// too close to one half to tell, and every other case, is left to the general formatter (false).
bool fixedUnits(double value, int decimals, uint64_t& rounded)
{
    if (decimals < 0 || decimals > 15 || !std::isfinite(value))
        return false;
    const double a = std::fabs(value);
    if (a != 0.0 && a < 1e-280)
        return false;
    const double scale = kPow10[decimals];
    const double product = a * scale;
    if (!(product < 562949953421312.0)) // 2^49: the product's error stays below 1/16
        return false;
    const double error = std::fma(a, scale, -product);
    const double whole = std::floor(product);
    const double fraction = (product - whole) + error;
    if (std::fabs(fraction - 0.5) < 1e-9)
        return false;
    rounded = static_cast<uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
    return true;
}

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
    if (std::signbit(value))
        *--p = '-';
    out.append(p, end);
    return true;
}

} // namespace

bool fixedReadBack(double value, int decimals, double& out)
{
    uint64_t rounded = 0;
    if (!fixedUnits(value, decimals, rounded))
        return false;
    // Both the digits (below 2^49) and the power of ten are exact: their quotient is the correctly
    // rounded value of the decimal text.
    const double v = static_cast<double>(rounded) / kPow10[decimals];
    out = std::signbit(value) ? -v : v;
    return true;
}

void appendFixed(std::string& out, double value, int decimals)
{
    if (appendFixedFast(out, value, decimals))
        return;
    char buf[64];
    const std::to_chars_result r =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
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

} // namespace vemo
