#pragma once
// Decimal numbers as typed or stored: optional blanks, sign, digits with one point, an exponent; the
// rest of the text is ignored. "nan", "inf" and hex forms are refused, as is a value that is not
// finite.
#include <cstddef>
#include <string>

namespace vemo {

// The number at the start of s; used is the count of characters taken.
bool ScanFiniteDecimal(const char* s, double& value, std::size_t& used);
bool ParseDecimalPrefix(const std::string& text, double& value);

} // namespace vemo

using vemo::ParseDecimalPrefix;
