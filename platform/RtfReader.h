#pragma once
// Reads the subset of RTF that the program writes (one header with a font table and a colour table,
// character formatting, paragraphs, centring, tabs and escapes) into a QTextDocument for display.
#include <string>

class QTextDocument;

namespace vemo {

// Replaces the content of doc with the RTF text. Bytes 0x80 and above are Windows-1252 text; control
// words the reader does not know are skipped. Returns false when the text is not well formed (no
// "{\rtf" start or unbalanced braces); its text is then still shown, with the control words stripped.
bool readRtf(const std::string& rtf, QTextDocument& doc);

} // namespace vemo
