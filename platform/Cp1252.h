#pragma once
// The program's texts are 8-bit Windows-1252 bytes; Qt shows QStrings. Every conversion for display
// goes through these two functions.
#include <QString>
#include <string>

namespace vemo {

// One byte to its Unicode code point (bytes 0x80-0x9F that Windows-1252 leaves unassigned map to
// themselves, as the platform's conversion does).
char16_t cp1252ToUnicode(unsigned char byte);

QString fromCp1252(const std::string& bytes);

// Characters outside Windows-1252 become '?'.
std::string toCp1252(const QString& text);

} // namespace vemo
