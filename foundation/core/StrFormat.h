#pragma once
// printf-style formatting into std::string: the system's own formats ("%d %g %d", "%03d", "%.10f")
// must come out byte for byte, so everything goes through vsnprintf in the C locale.
#include <cstdarg>
#include <string>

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
// The value appendFixed's text of value reads back as (strtod of it), worked out without the text:
// true for the values written without a format pass (finite, below 2^49 units of the last decimal,
// not within 1e-9 of a tie); false, out untouched, for every other.
bool fixedReadBack(double value, int decimals, double& out);
// As appendFixed, for a value the equation interpreter reads back: "%f" writes a NaN or an infinity
// as a word no expression can hold, so these are written as the division that gives them.
void appendEquationDouble(std::string& out, double value, int decimals = 6);

} // namespace vemo
