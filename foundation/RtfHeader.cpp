/*
 * Turns plain text into a complete rich-text document by placing an escaped copy between a fixed
 * header and closing. Escaping works in place and is not repeatable: a second pass would escape
 * the first one's backslashes.
 */
#include "foundation/RtfHeader.h"

namespace vemo {

// The colour table opens with an empty entry, the default colour 0, which is why \cf1 selects
// black. \fs16 counts half-points.
const char* const kStandardRtfHeader =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\n"
    "{\\colortbl;\\red0\\green0\\blue0;\\red128\\green0\\blue0;\\red0\\green128\\blue0;"
    "\\red128\\green128\\blue0;"
    "\\red0\\green0\\blue128;\\red128\\green0\\blue128;\\red0\\green128\\blue128;\\red128\\green128\\blue128;"
    "\\red192\\green192\\blue192;\\red255\\green0\\blue0;\\red0\\green255\\blue0;\\red255\\green255\\blue0;"
    "\\red0\\green0\\blue255;\\red255\\green0\\blue255;\\red0\\green255\\blue255;\\red255\\green255\\blue255;"
    "}\n"
    "\\viewkind4\\uc1\\pard\\nowidctlpar\\cf1\\f0\\fs16";

const char* const kRtfBodyClosing = "\n\\par }";

std::string WrapInRtfDocument(const std::string& plainText)
{
    std::string body = plainText;
    EscapeRtfText(body);
    return kStandardRtfHeader + body + kRtfBodyClosing;
}

} // namespace vemo

namespace {
void replaceAll(std::string& s, const std::string& from, const std::string& to)
{
    size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        // Steps over the inserted text; otherwise the doubled backslash would be found again and
        // the loop would never end.
        pos += to.size();
    }
}
} // namespace

void EscapeRtfText(std::string& text)
{
    // Backslashes first, so that the escapes inserted after them are not escaped again.
    replaceAll(text, "\\", "\\\\");
    replaceAll(text, "{", "\\{");
    replaceAll(text, "}", "\\}");
    replaceAll(text, "\n", "\\par\n");
}
