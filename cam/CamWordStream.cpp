/*
 * Hands out the words of a definition block through the keyword tokenizer and latches its end, so
 * that later calls of Next answer false without reading. A call tells the end from an empty quoted
 * word by whether the shared error text grew meanwhile, so a growing text is part of the protocol.
 * The two helpers below report a read error and trim a text.
 */
#include "cam/CamWordStream.h"

#include "foundation/core/KeywordTable.h"
#include "foundation/core/cStdioFileArray.h"
#include "foundation/core/ip_parse.h"

namespace vemo {

CamWordStream::CamWordStream(ip_parse& parser, cStdioFileArray& reader, std::string& errors)
    : myParser(parser), myReader(reader), myErrors(errors)
{
}

bool CamWordStream::Next(std::string& word)
{
    word.clear();
    if (myAtEnd)
        return false;
    // An empty quoted word also has length 0: only the premature-end message marks the end.
    size_t before = myErrors.size();
    myParser.ReadKeywordLine(word, myReader, myErrors, myFirst);
    myFirst = false;
    if (word.empty() && myErrors.size() != before) {
        myAtEnd = true;
        return false;
    }
    // Words of the line already checked skip the scan, so each new line is examined when its first
    // word arrives.
    if (myRefuseControl && myReader.GetLineNumber() != myLastLine) {
        const int line = myReader.GetLineNumber();
        const std::string refusal =
            kw::ControlCharacterLine(myReader.GetFileName(), line, myReader.GetLineView(line));
        if (!refusal.empty()) {
            reportReadError(myErrors, myReader, refusal);
            word.clear();
            myAtEnd = true;
            return false;
        }
    }
    myLastLine = myReader.GetLineNumber();
    return true;
}

void reportReadError(std::string& errors, cStdioFileArray& reader, const std::string& message, int line)
{
    errors += message;
    reader.AddError(message, line);
}

std::string trimBlanksAndLineEnds(const std::string& s)
{
    auto isTrim = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    size_t b = 0, e = s.size();
    // A text of blanks alone moves b up to e, which gives an empty result.
    while (b < e && isTrim(s[b]))
        ++b;
    while (e > b && isTrim(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

} // namespace vemo
