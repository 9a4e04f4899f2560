/*
 * Measures a decimal number by hand and gives strtod just those characters, so strtod cannot take
 * in forms the scan refuses.
 */
#include "foundation/DecimalText.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace vemo {

bool ScanFiniteDecimal(const char* s, double& value, std::size_t& used)
{
    const char* p = s;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    const char* numberStart = p;
    if (*p == '+' || *p == '-')
        ++p;
    // Hex forms start "0x"; "nan" and "inf" have no digit, so both are refused below.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        return false;
    const char* digits = p;
    while (std::isdigit(static_cast<unsigned char>(*p)))
        ++p;
    bool any = p != digits;
    if (*p == '.') {
        ++p;
        const char* frac = p;
        while (std::isdigit(static_cast<unsigned char>(*p)))
            ++p;
        // One digit on either side of the point is enough: "5." and ".5" pass, "." fails.
        any = any || p != frac;
    }
    if (!any)
        return false;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-')
            ++q;
        // Without a digit the exponent letter stays unread, so "2.5e+" yields 2.5 with used at 3.
        if (std::isdigit(static_cast<unsigned char>(*q))) {
            while (std::isdigit(static_cast<unsigned char>(*q)))
                ++q;
            p = q;
        }
    }
    const std::string number(numberStart, std::size_t(p - numberStart));
    value = std::strtod(number.c_str(), nullptr);
    // Leading blanks count too: two blanks and "12V" give 4.
    used = std::size_t(p - s);
    // On overflow, as with "1e999", value already holds infinity when false is returned.
    return std::isfinite(value);
}

bool ParseDecimalPrefix(const std::string& text, double& value)
{
    std::size_t used = 0;
    return ScanFiniteDecimal(text.c_str(), value, used);
}

} // namespace vemo
