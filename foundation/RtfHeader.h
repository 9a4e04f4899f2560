#pragma once
// The one rich-text header with which every rich-text message and report of the program begins:
// Arial 8 points, text colour 1, and a colour table of sixteen colours (1 black, 2 dark red,
// 3 dark green, 4 olive, 5 navy, 6 purple, 7 teal, 8 grey, 9 silver, 10 red, 11 green, 12 yellow,
// 13 blue, 14 magenta, 15 cyan, 16 white).
#include <string>

namespace vemo {

extern const char* const kStandardRtfHeader;
// Closes a body that was wrapped in the header.
extern const char* const kRtfBodyClosing;

// The header, the text (escaped first when it is plain) and the closing.
std::string WrapInRtfDocument(const std::string& plainText);

} // namespace vemo

// Doubles backslashes, escapes braces and turns each line feed into "\par" and the line feed, in place.
void EscapeRtfText(std::string& text);
