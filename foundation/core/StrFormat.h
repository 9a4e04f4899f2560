#pragma once
// printf-style formatting into std::string: the system's own formats ("%d %g %d", "%03d", "%.10f")
// must come out byte for byte, so everything goes through vsnprintf in the C locale.
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

namespace vemo {

std::string strFormatV(const char* fmt, va_list args);

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
std::string strFormat(const char* fmt, ...);

// Appends value as "%.*f" with the decimals and as "%d" would write it, without a format pass (the
// simulation's step texts are built of many such numbers).
void appendFixed(std::string& out, double value, int decimals = 6);
void appendInt(std::string& out, int value);

// A name read from a file as a message quotes it: each control character (below 0x20, and 0x7F) is
// written as "<0xNN>", so that the name cannot read as another.
std::string shownName(std::string_view name);

namespace detail {
inline constexpr double kPow10[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
// The rounding error of product = a * b, exactly: Dekker's product of the halves of a and b (the
// value fma(a, b, -product) gives, without a call), for a and b far from overflow and underflow.
inline double productError(double a, double b, double product)
{
    constexpr double kSplit = 134217729.0; // 2^27 + 1
    const double ca = kSplit * a, cb = kSplit * b;
    const double ah = ca - (ca - a), al = a - ah;
    const double bh = cb - (cb - b), bl = b - bh;
    return ((ah * bh - product) + ah * bl + al * bh) + al * bl;
}
} // namespace detail

namespace detail {
// a = |value| and its product with scale = 10^decimals, for decimals 0 to 15 and a product below 2^49
// (a NaN or an infinity fails too).
inline bool scaledBelow49(double value, int decimals, double& a, double& scale, double& product)
{
    if (decimals < 0 || decimals > 15)
        return false;
    a = std::fabs(value);
    scale = kPow10[decimals];
    product = a * scale;
    return product < 562949953421312.0;
}

// fixedUnits of a = |value| for a product a * scale below 2^49, the rounding decided on the exact
// product's fraction (the rounded product's, and its rounding error), without a branch on it.
inline bool unitsBelow49(double a, double scale, double product, uint64_t& rounded)
{
    // The product is not negative and below 2^49: its truncation is its floor, exactly.
    const int64_t whole = static_cast<int64_t>(product);
    if (whole == 0 && a < 1e-280 && a != 0.0)
        return false;
    const double fraction = (product - static_cast<double>(whole)) + productError(a, scale, product);
    if (std::fabs(fraction - 0.5) < 1e-9)
        return false;
    rounded = static_cast<uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
    return true;
}
} // namespace detail

// |value| * 10^decimals rounded to the nearest integer, for the common case: the product well inside
// the exact integers (below 2^49). A fraction too close to one half to tell, a value below 1e-280 but
// zero, and every other case are left to the general formatter (false).
inline bool fixedUnits(double value, int decimals, uint64_t& rounded)
{
    double a = 0, scale = 0, product = 0;
    return detail::scaledBelow49(value, decimals, a, scale, product) &&
           detail::unitsBelow49(a, scale, product, rounded);
}

// The value appendFixed's text of value reads back as (strtod of it), worked out without the text:
// true for the values written without a format pass (finite, below 2^49 units of the last decimal,
// not within 1e-9 of a tie); false, out untouched, for every other.
inline bool fixedReadBack(double value, int decimals, double& out)
{
    double a = 0, scale = 0, product = 0;
    if (!detail::scaledBelow49(value, decimals, a, scale, product))
        return false;
    // A whole number (a zero of either sign too) reads back as itself.
    if (static_cast<double>(static_cast<int64_t>(value)) == value) {
        out = value;
        return true;
    }
    uint64_t rounded = 0;
    if (!detail::unitsBelow49(a, scale, product, rounded))
        return false;
    // Both the digits (below 2^49) and the power of ten are exact: their quotient is the correctly
    // rounded value of the decimal text, with the value's sign.
    out = std::copysign(static_cast<double>(static_cast<int64_t>(rounded)) / scale, value);
    return true;
}
// As appendFixed, for a value the equation interpreter reads back: "%f" writes a NaN or an infinity
// as a word no expression can hold, so these are written as the division that gives them.
void appendEquationDouble(std::string& out, double value, int decimals = 6);

} // namespace vemo
