#pragma once
// Names, small number formats, point-to-segment distance, a re-entry guard and engineering notation
// (1.5 k, 220 n) as the simulation dialogs show and accept values.
#include <functional>
#include <string>

#include "foundation/core/DPoint.h"

namespace vemo {

// Character classes of the C locale on the unsigned byte value: bytes above 0x7F are neither
// printable nor white space.
bool isPrintByte(char c);
bool isSpaceByte(char c);
bool isDigitByte(char c);
// Value of a hexadecimal digit (either case), or -1.
int hexDigitValue(char c);

} // namespace vemo

// Predicate of MakeUniqueName: nonzero when the candidate name is acceptable for the object (context).
using NameAcceptor = std::function<int(const std::string& candidate, int context)>;

// Most candidates MakeUniqueName tries before it gives up.
constexpr long kMaxUniqueNameTries = 100000;

// The first base + number name (trailing digits of the name give the first number, else 1) that the
// predicate accepts; empty when none is accepted within kMaxUniqueNameTries or before the number
// would leave 32 bits.
std::string MakeUniqueName(const std::string& name, int context, const NameAcceptor& acceptable);

// The low byte as eight binary digits, most significant first.
std::string FormatBinaryByte(int value);
// The low byte as "0x%-2X".
std::string FormatHexByte(int value);
// Rounds half up at the given number of decimal places; the scaled value wraps at 32 bits.
double RoundToDecimals(double value, int places);

// Distance of p from the segment a-b times the zoom factor; 1e30 when p is not beside the segment.
double DistanceToSegment(const DPoint& a, const DPoint& b, const DPoint& p, double zoom);

// The same with the zoom of a drawing utility (anything with GetZoom()).
template <class Util>
double DistanceToSegment(const DPoint& a, const DPoint& b, const DPoint& p, const Util& util)
{
    return DistanceToSegment(a, b, p, static_cast<double>(util.GetZoom()));
}

// Engineering notation.

// The prefix letters "fpnumkMGTP" and the micro sign (0xB5).
const std::string& UnitPrefixLetters();
// The characters a field with engineering notation accepts.
const std::string& UnitPrefixAcceptedChars();

std::string FormatWithUnitPrefix(double value, int precision, int usePrefix);
int ParseWithUnitPrefix(const std::string& text, double& value);
int ParseDouble(const std::string& text, double& value);
std::string GetUnitPrefixExponent(char ch);

// Guards against re-entry: all guards of one kind share a depth counter.
class ReentryGuard
{
public:
    ReentryGuard(int* counter, int limit);
    ~ReentryGuard();
    ReentryGuard(const ReentryGuard&) = delete;
    ReentryGuard& operator=(const ReentryGuard&) = delete;

    int CanEnter() const;
    int Enter();

private:
    int* m_counter;
    int m_limit;
    bool m_entered = false;
};
