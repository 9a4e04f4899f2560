/*
 * Builds numbered names, formats bytes and engineering values, reads such values back, measures
 * the distance to a segment and counts nested entries. The byte classes at the top serve both the
 * name splitting and the number parser. ParseWithUnitPrefix turns a trailing prefix letter into an
 * exponent and leaves all checking to ParseDouble, which writes its output only on success. No
 * function here keeps changing state of its own; ReentryGuard works on a counter passed in by
 * pointer.
 */
#include "foundation/core/NameNumber.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

#include "foundation/core/StrFormat.h"

namespace vemo {

bool isPrintByte(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 0x20 && u <= 0x7E;
}

bool isSpaceByte(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return u == ' ' || (u >= '\t' && u <= '\r');
}

bool isDigitByte(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= '0' && u <= '9';
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace vemo

using vemo::strFormat;

// " Net7 " is trimmed and split into "Net" and 7, so Net7 itself is the first candidate and Net8
// the next. Leading zeros are lost: A007 starts at A7. An empty acceptor accepts nothing, so the
// result is then an empty string.
std::string MakeUniqueName(const std::string& name, int context, const NameAcceptor& acceptable)
{
    std::size_t first = 0, last = name.size();
    while (first < last && vemo::isSpaceByte(name[first]))
        ++first;
    while (last > first && vemo::isSpaceByte(name[last - 1]))
        --last;
    const std::string trimmed = name.substr(first, last - first);

    std::size_t digits = trimmed.size();
    while (digits > 0 && vemo::isDigitByte(trimmed[digits - 1]))
        --digits;

    std::string base = trimmed;
    long long number = 1;
    if (digits < trimmed.size()) {
        long long run = 0;
        bool fits = true;
        for (std::size_t i = digits; i < trimmed.size() && fits; ++i) {
            run = run * 10 + (trimmed[i] - '0');
            // Checked after each digit, so the loop stops long before run could overflow.
            fits = run <= INT_MAX;
        }
        // A run too long for a number stays part of the base.
        if (fits) {
            base = trimmed.substr(0, digits);
            number = run;
        }
    }

    for (long tries = 0; tries < kMaxUniqueNameTries && number <= INT_MAX; ++tries, ++number) {
        const std::string candidate = base + std::to_string(number);
        if (acceptable && acceptable(candidate, context))
            return candidate;
    }
    return std::string();
}

std::string FormatBinaryByte(int value)
{
    std::string s(8, '0');
    for (int bit = 0; bit < 8; ++bit)
        if (value & (1 << bit))
            s[7 - bit] = '1';
    return s;
}

// The result is four characters long for any value: 10 gives "0xA" and a blank, 255 gives "0xFF".
// Masking first makes -1 print as 0xFF too.
std::string FormatHexByte(int value)
{
    // "0x%-2X" without the formatting machinery: this runs for every byte of every C stream text.
    static const char digits[] = "0123456789ABCDEF";
    const unsigned v = static_cast<unsigned>(value & 0xFF);
    std::string s = "0x";
    if (v >= 16)
        s += digits[v >> 4];
    s += digits[v & 0x0F];
    if (v < 16)
        s += ' ';
    return s;
}

// 1.256 at 2 places becomes 125.6, then 126 after adding a half and flooring, then 1.26. Halves go
// toward positive infinity, so -2.5 at 0 places gives -2. An infinite or not-a-number value gives
// 0.
double RoundToDecimals(double value, int places)
{
    for (int i = 0; i < places; ++i)
        value *= 10.0;
    const double r = std::floor(value + 0.5);
    std::int32_t n = 0;
    if (std::isfinite(r)) {
        // Wrap modulo 2^32 as a 32-bit conversion does, without the undefined conversion.
        const double m = std::fmod(r, 4294967296.0);
        n = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(m)));
    }
    double result = n;
    for (int i = 0; i < places; ++i)
        result *= 0.1;
    return result;
}

double DistanceToSegment(const DPoint& a, const DPoint& b, const DPoint& p, double zoom)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double L = dx * dx + dy * dy;
    const double ax = p.x - a.x, ay = p.y - a.y;
    const double bx = p.x - b.x, by = p.y - b.y;
    const double A = ax * ax + ay * ay;
    const double B = bx * bx + by * by;
    // A and B are the squared distances from p to the two ends, and both must be below the squared
    // length L. For a segment from (0,0) to (10,0), the point (5,3) has 34 against 100 and passes.
    // The negated form also turns away not-a-number input and a segment of length zero, so L is
    // above zero from here on.
    if (!(A < L) || !(B < L))
        return 1e30;
    double distance;
    if (std::fabs(dx) <= 1e-10 && std::fabs(dy) <= 1e-10) {
        distance = std::sqrt(A);
    } else {
        // t is the position of the foot of the perpendicular along the segment, 0 at a and 1 at b.
        const double t = (ax * dx + ay * dy) / L;
        const double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
        distance = std::sqrt(ex * ex + ey * ey);
    }
    return distance * zoom;
}

namespace {

// A range includes lower and excludes upper, so neighbouring ranges never both match. The
// multiplier brings a value of the range to between 1 and 1000.
struct PrefixRange
{
    double lower;
    double upper;
    double multiplier;
    const char* exponent;
    const char* display;
};

const PrefixRange kPrefixes[] = {
    {1e-15, 1e-12, 1e15, "E-15", " f"}, {1e-12, 1e-9, 1e12, "E-12", " p"}, {1e-9, 1e-6, 1e9, "E-9", " n"},
    {1e-6, 1e-3, 1e6, "E-6", " \xB5"},  {1e-3, 1.0, 1e3, "E-3", " m"},     {1.0, 1e3, 1.0, "", " "},
    {1e3, 1e6, 1e-3, "E+3", " k"},      {1e6, 1e9, 1e-6, "E+6", " M"},     {1e9, 1e12, 1e-9, "E+9", " G"},
    {1e12, 1e15, 1e-12, "E+12", " T"},  {1e15, 1e18, 1e-15, "E+15", " P"},
};

// Precisions beyond this only add digits that a double does not have.
constexpr int kMaxPrecision = 40;

} // namespace

const std::string& UnitPrefixLetters()
{
    static const std::string letters = "fpnumkMGTP\xB5";
    return letters;
}

const std::string& UnitPrefixAcceptedChars()
{
    static const std::string chars = "+-.0123456789eE" + UnitPrefixLetters();
    return chars;
}

// 1500 at precision 3 becomes "1.500", then "1.5", and ends as "1.5 k" with usePrefix or "1.5E+3 "
// without. Only the magnitude picks the range, so the sign survives. Zero lies in no range and
// takes the plain %G path.
std::string FormatWithUnitPrefix(double value, int precision, int usePrefix)
{
    if (precision < 0)
        precision = 0;
    if (precision > kMaxPrecision)
        precision = kMaxPrecision;
    const double magnitude = std::fabs(value);
    const PrefixRange* range = nullptr;
    for (const PrefixRange& r : kPrefixes)
        if (magnitude >= r.lower && magnitude < r.upper)
            range = &r;
    // Below 1e-15, from 1e18 on, and not-a-number.
    if (!range)
        return strFormat("%.*G ", precision, value);

    std::string text = strFormat("%.*f", precision, value * range->multiplier);
    // Without a decimal point the zeros are digits of the number.
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        while (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    if (usePrefix)
        text += range->display;
    else
        text += std::string(range->exponent) + " ";
    return text;
}

// A character that is no prefix comes back unchanged, which lets ParseWithUnitPrefix put the last
// digit of a plain number back where it was.
std::string GetUnitPrefixExponent(char ch)
{
    switch (ch) {
    case 'f':
        return "E-15";
    case 'p':
        return "E-12";
    case 'n':
        return "E-9";
    case 'u':
    case '\xB5':
        return "E-6";
    case 'm':
        return "E-3";
    case 'k':
        return "E+3";
    case 'M':
        return "E+6";
    case 'G':
        return "E+9";
    case 'T':
        return "E+12";
    case 'P':
        return "E+15";
    default:
        return std::string(1, ch);
    }
}

// "2.2 k" loses its blank, then k is replaced and "2.2E+3" is parsed as 2200. A number that
// already has an exponent cannot take a prefix as well: "1e3k" becomes "1e3E+3", which ParseDouble
// refuses.
int ParseWithUnitPrefix(const std::string& text, double& value)
{
    std::string s;
    for (char c : text)
        if (c != ' ')
            s += c;
    if (s.empty())
        return 0;
    const char last = s.back();
    s.pop_back();
    s += GetUnitPrefixExponent(last);
    return ParseDouble(s, value);
}

// Returns 1 and sets value, or returns 0 and leaves value alone. The syntax is walked by hand
// first because from_chars would also take words such as "inf" and "nan" and would stop quietly at
// trailing text.
int ParseDouble(const std::string& text, double& value)
{
    std::size_t first = 0, last = text.size();
    while (first < last && (text[first] == ' ' || text[first] == '\t'))
        ++first;
    while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t'))
        --last;
    if (first == last)
        return 0;

    // [sign] (digits [. [digits]] | . digits) [(e|E) [sign] digits]
    std::size_t i = first;
    if (text[i] == '+' || text[i] == '-')
        ++i;
    std::size_t mantissaDigits = 0;
    while (i < last && vemo::isDigitByte(text[i]))
        ++i, ++mantissaDigits;
    if (i < last && text[i] == '.') {
        ++i;
        while (i < last && vemo::isDigitByte(text[i]))
            ++i, ++mantissaDigits;
    }
    // At least one digit is needed on either side of the point: "5." and ".5" pass, a lone "." or
    // "-" does not.
    if (mantissaDigits == 0)
        return 0;
    if (i < last && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < last && (text[i] == '+' || text[i] == '-'))
            ++i;
        std::size_t expDigits = 0;
        while (i < last && vemo::isDigitByte(text[i]))
            ++i, ++expDigits;
        if (expDigits == 0)
            return 0;
    }
    if (i != last)
        return 0;

    // from_chars is locale-independent but takes no leading plus.
    const char* begin = text.data() + first;
    if (*begin == '+')
        ++begin;
    double result = 0.0;
    const auto [ptr, ec] = std::from_chars(begin, text.data() + last, result);
    // A number outside the range of a double, such as 1e999, is refused here.
    if (ec != std::errc() || ptr != text.data() + last)
        return 0;
    if (result == 0.0 && text[first] != '0')
        return 0;
    value = result;
    return 1;
}

// Construction does not count as entering; the counter must outlive the guard.
ReentryGuard::ReentryGuard(int* counter, int limit) : m_counter(counter), m_limit(limit) {}

// Takes back only what this guard added, so a guard that never entered leaves the depth of the
// others alone.
ReentryGuard::~ReentryGuard()
{
    if (m_entered && m_counter)
        --*m_counter;
}

int ReentryGuard::CanEnter() const
{
    return m_counter && *m_counter < m_limit ? 1 : 0;
}

// Does not test the limit, so callers ask CanEnter first. With limit 1 and counter 0, the first
// guard may enter and raises the counter to 1, after which CanEnter of a second guard gives 0.
// Repeated calls on one guard count once and return the current depth.
int ReentryGuard::Enter()
{
    if (!m_counter)
        return 0;
    if (!m_entered) {
        m_entered = true;
        return ++*m_counter;
    }
    return *m_counter;
}
