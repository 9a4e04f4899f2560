/*
 * Supplies the functions that equation programs call: number conversions that clamp, string
 * helpers, text normalising for comparison, and small number tables kept inside a string.
 * FormatCountedValueString writes a table as a header followed by fixed-width elements; layoutOf
 * finds the width and first element again, and getArrayValue and setArrayValue compute positions
 * from them. A change to the header format must therefore be made in the writer and the readers
 * together. The only state kept between calls is a cached numeric locale.
 */
#include "equations/builtins/EqnBuiltins.h"

#include "foundation/core/StrFormat.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace {

// The set is fixed, so unlike isspace it does not vary with the process locale and accepts
// negative char values.
bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

locale_t cLocale()
{
    // Created on first use and kept for the life of the process, so that numbers are read with a
    // decimal point whatever locale is set.
    static locale_t loc = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Positions of a lookup table: element width and the index of element 0's blank + 1.
struct TableLayout
{
    bool ok = false;
    int width = 0;
    int64_t firstValue = 0;
};

// For ";002;2;08;, 1.50000 1.50000" the semicolons at 0, 4 and 6 lead to width 8. The comma at 10
// plus 2 skips the comma and the blank, giving firstValue 12. The width counts the blank, so
// element k starts at 12 + 8 * k.
TableLayout layoutOf(const std::string& table)
{
    TableLayout l;
    int c1 = StrFind(table, ";", 0);
    if (c1 < 0)
        return l;
    int c2 = StrFind(table, ";", c1 + 1);
    if (c2 < 0)
        return l;
    int c3 = StrFind(table, ";", c2 + 1);
    if (c3 < 0)
        return l;
    l.width = MakeStrInt(StrMid(table, c3 + 1, 2));
    int comma = StrFind(table, ",", 0);
    if (comma < 0)
        return l;
    l.firstValue = static_cast<int64_t>(comma) + 2;
    l.ok = true;
    return l;
}

} // namespace

// Converting a double outside the int range is undefined in C++, so NaN becomes 0 and large values
// stop at the limits before the cast. The cast cuts toward zero: -2.7 gives -2.
int eqnDoubleToInt(double x)
{
    if (std::isnan(x))
        return 0;
    if (x >= 2147483647.0)
        return INT_MAX;
    if (x <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(x);
}

// Goes through int, so the result also stops at the int limits: 3e9 gives 2147483647.
double Fix(double x)
{
    return static_cast<double>(eqnDoubleToInt(x));
}

double Tan(double x)
{
    return std::tan(x);
}

double Abs(double x)
{
    return std::fabs(x);
}

int MakeStrInt(const std::string& s)
{
    size_t i = 0;
    while (i < s.size() && isCSpace(s[i]))
        ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        neg = s[i] == '-';
        ++i;
    }
    int64_t v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        // Once v has passed 2147483648 further digits are skipped but not added, so v stays far
        // inside 64 bits and is clamped below. The limit is one above INT_MAX so that
        // "-2147483648" is still read exactly.
        if (v <= static_cast<int64_t>(INT_MAX) + 1)
            v = v * 10 + (s[i] - '0');
        ++i;
    }
    if (neg)
        v = -v;
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

double MakeStrDbl(const std::string& s)
{
    return strtod_l(s.c_str(), nullptr, cLocale());
}

int StrLength(const std::string& s)
{
    return s.size() > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(s.size());
}

int StrFind(const std::string& s, const std::string& sub, int start)
{
    if (start < 0)
        start = 0;
    // A start equal to the length is allowed, so an empty sub is found at the end.
    if (static_cast<size_t>(start) > s.size())
        return -1;
    size_t p = s.find(sub, static_cast<size_t>(start));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

std::string StrMid(const std::string& s, int first, int count)
{
    // 64-bit values keep f + c from overflowing when count is INT_MAX, as the two-argument form
    // passes. With length 5 and first 2, c is cut to 3.
    int64_t f = first < 0 ? 0 : first;
    int64_t c = count < 0 ? 0 : count;
    int64_t len = static_cast<int64_t>(s.size());
    if (f >= len)
        return std::string();
    if (f + c > len)
        c = len - f;
    return s.substr(static_cast<size_t>(f), static_cast<size_t>(c));
}

std::string StrMid(const std::string& s, int first)
{
    return StrMid(s, first, INT_MAX);
}

std::string StrPadLeft(std::string s, int n, const std::string& pad)
{
    // An empty pad would never lengthen s, and the loop below would not end.
    if (pad.empty())
        return s;
    // The whole pad goes in each time, so the result can be longer than n: "7" with n 4 and pad
    // "ab" becomes "abab7".
    while (s.size() < static_cast<size_t>(n < 0 ? 0 : n))
        s.insert(0, pad);
    return s;
}

// Removes count characters at pos and inserts all of ins, so the length may change: "abcdef" with
// "XY", 1, 3 gives "aXYef". A count of -1 means the length of ins; other counts below 1 remove
// nothing. A pos past the end appends.
std::string StrOverwrite(std::string s, const std::string& ins, int pos, int count)
{
    if (count == -1)
        count = static_cast<int>(ins.size());
    if (pos < 0)
        pos = 0;
    size_t p = static_cast<size_t>(pos);
    if (p > s.size())
        p = s.size();
    if (count > 0)
        s.erase(p, static_cast<size_t>(count));
    s.insert(p, ins);
    return s;
}

std::string RemoveLineComments(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            size_t nl = text.find('\n', i);
            if (nl == std::string::npos)
                break;
            // Stops on the line end, not after it, so the next pass copies it and the line count
            // is kept.
            i = nl;
            continue;
        }
        out += text[i++];
    }
    return out;
}

// Both buffers belong to the caller and keep their capacity between calls. They must be two
// different strings, and neither may be text, because each is cleared before it is filled.
void formNormalisedCompareString(const std::string& text, std::string& normalised, std::string& scratch)
{
    // Line comments out, blanks, tabs and line ends out, quotes as Q; then "string" as "CString". No
    // quote is left, so no doubled quote to collapse.
    std::string& packed = scratch;
    packed.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            const size_t nl = text.find('\n', i);
            if (nl == std::string::npos)
                break;
            i = nl;
            continue;
        }
        if (c == '\n' || c == ' ' || c == '\t')
            continue;
        packed += c == '"' ? 'Q' : c;
    }
    normalised.clear();
    for (size_t i = 0; i < packed.size();) {
        // The match is case-sensitive, so an existing "CString" is left alone and "string a" and
        // "CString a" both end as "CStringa".
        if (packed.compare(i, 6, "string") == 0) {
            normalised += "CString";
            i += 6;
        } else {
            normalised += packed[i++];
        }
    }
}

std::string formDiaglogEqCompareString(const std::string& text, bool normalisedOnly)
{
    std::string t = RemoveLineComments(text);
    std::string packed;
    packed.reserve(t.size());
    for (char c : t) {
        if (c == '\n' || c == ' ' || c == '\t')
            continue;
        packed += c == '"' ? 'Q' : c;
    }
    std::string n;
    n.reserve(packed.size() + packed.size() / 8);
    for (size_t i = 0; i < packed.size();) {
        if (packed.compare(i, 6, "string") == 0) {
            n += "CString";
            i += 6;
        } else {
            n += packed[i++];
        }
    }
    auto collapseQuotes = [](const std::string& s) {
        std::string r;
        r.reserve(s.size());
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '"' && i + 1 < s.size() && s[i + 1] == '"')
                ++i;
            r += s[i];
        }
        return r;
    };
    if (normalisedOnly) {
        std::string normalised, scratch;
        formNormalisedCompareString(text, normalised, scratch);
        return normalised;
    }
    // Builds program lines that rebuild the normalised text in dEq, 80 characters at a time; 200
    // characters give pieces of 80, 80 and 40.
    std::string d = "\nCString dEq;\n";
    for (size_t i = 0; i < n.size(); i += 80)
        d += "dEq = dEq + \"" + n.substr(i, 80) + "\";\n";
    return collapseQuotes(d);
}

std::string StrMake(double value, int precision)
{
    static const char* const formats[] = {"%2.5f", "%2.1f", "%2.2f", "%2.3f",  "%2.4f",  "%2.5f", "%2.6f",
                                          "%2.7f", "%2.8f", "%2.9f", "%2.10f", "%2.11f", "%2.12f"};
    // The precision is the index into formats. Anything outside 1 to 12 falls back to five
    // decimals.
    const char* fmt = (precision >= 1 && precision <= 12) ? formats[precision] : "%2.5f";
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, fmt, value);
    if (n >= 0 && static_cast<size_t>(n) < sizeof buf)
        return std::string(buf, static_cast<size_t>(n));
    // Reached when the text does not fit buf, as for 1e300 with its 301 digits before the point.
    return vemo::strFormat(fmt, value);
}

std::string StrMake(int value)
{
    char buf[16];
    int n = std::snprintf(buf, sizeof buf, "%d", value);
    return std::string(buf, static_cast<size_t>(n));
}

int getArraySize(const std::string& table)
{
    int c1 = StrFind(table, ";", 0);
    if (c1 < 0)
        return 0;
    return MakeStrInt(StrMid(table, c1 + 1, 3));
}

double getArrayValue(int index, const std::string& table)
{
    TableLayout l = layoutOf(table);
    if (!l.ok || index < 0 || l.width <= 0)
        return 0.0;
    // The limit is the end of the text, not the count in the header. The slice taken below ends
    // with the next element's blank, where the number parser stops.
    int64_t start = l.firstValue + static_cast<int64_t>(l.width) * index;
    if (start >= static_cast<int64_t>(table.size()))
        return 0.0;
    return MakeStrDbl(StrMid(table, static_cast<int>(start), l.width));
}

// Returns 1 when the value was written and 0 when it was refused, in which case the table is
// unchanged. The element keeps its exact length, so the positions of the others stay valid.
int setArrayValue(int index, std::string& table, double value)
{
    TableLayout l = layoutOf(table);
    if (!l.ok || index < 0 || index >= getArraySize(table) || l.width < 2)
        return 0;
    size_t chars = static_cast<size_t>(l.width - 1);
    int64_t start = l.firstValue + static_cast<int64_t>(l.width) * index;
    if (start + static_cast<int64_t>(chars) > static_cast<int64_t>(table.size()))
        return 0;
    int precision = l.width + 3 > 12 ? 12 : l.width + 3;
    std::string text = StrMake(value, precision);
    // Drops decimals until the text fits: width 8 leaves 7 characters, so 3.14159 goes from 11
    // decimals down to 5. It stops at 1 because StrMake takes 0 as five decimals. 1234567 still
    // needs 9 characters then and is refused.
    while (text.size() > chars && precision > 1)
        text = StrMake(value, --precision);
    if (text.size() > chars)
        return 0;
    text.append(chars - text.size(), '0');
    table.replace(static_cast<size_t>(start), chars, text);
    return 1;
}

std::string FormatCountedValueString(int count, int width, double value)
{
    // The header has room for three digits of size and two of width.
    count = count < 0 ? 0 : (count > 999 ? 999 : count);
    width = width < 0 ? 0 : (width > 99 ? 99 : width);
    char head[32];
    std::snprintf(head, sizeof head, ";%03d;2;%02d;,", count, width);
    std::string out = head;
    size_t chars = width > 0 ? static_cast<size_t>(width - 1) : 0;
    out.reserve(out.size() + static_cast<size_t>(count) * (chars + 1));
    for (int k = 1; k <= count; ++k) {
        // A value of exactly 11111 is a marker that numbers the elements 1, 2, 3 up to count
        // instead of repeating the value.
        std::string text = StrMake(value == 11111 ? static_cast<double>(k) : value, 10);
        // Surplus decimals are cut, not rounded as in setArrayValue.
        if (text.size() > chars)
            text.resize(chars);
        text.append(chars - text.size(), '0');
        out += ' ';
        out += text;
    }
    return out;
}

std::string eqnQuoteString(const std::string& s)
{
    std::string out = "\"";
    out.reserve(s.size() + 2);
    // Unsigned, so bytes from 0x80 up are not taken for control characters and pass through
    // unchanged.
    for (unsigned char c : s) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case 0:
            break; // a NUL cannot live in the language's strings
        default:
            if (c < 0x20 || c == 0x7f) {
                char oct[8];
                // Always three octal digits, so a digit that follows cannot be read as part of the
                // escape: byte 1 before "2" gives "\0012".
                std::snprintf(oct, sizeof oct, "\\%03o", c);
                out += oct;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
    return out;
}
