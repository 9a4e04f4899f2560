#pragma once
// Word-by-word reading of a definition block for the sub-object readers: the next word across lines
// from the keyword tokenizer, with the end of the file reported once.
#include <string>

class cStdioFileArray;
class ip_parse;

namespace vemo {

class CamWordStream
{
public:
    // errors receives the tokenizer's premature-end message.
    CamWordStream(ip_parse& parser, cStdioFileArray& reader, std::string& errors);

    // The next word; false at the end of the file (the word is then empty). The first call drops what
    // the tokenizer kept of an earlier line, since the block starts on a fresh line.
    bool Next(std::string& word);
    bool AtEnd() const { return myAtEnd; }
    // Line number of the line that held the last word.
    int LineOfLastWord() const { return myLastLine; }
    // A block of names and values: a line that holds a control character ends the stream, with its
    // message and line among the errors.
    void RefuseControlCharacters() { myRefuseControl = true; }

    ip_parse& Parser() { return myParser; }
    cStdioFileArray& Reader() { return myReader; }

private:
    ip_parse& myParser;
    cStdioFileArray& myReader;
    std::string& myErrors;
    bool myFirst = true;
    bool myAtEnd = false;
    bool myRefuseControl = false;
    int myLastLine = 0;
};

// Appends a message to an error text and records it in the reader's error list at the current line.
void reportReadError(std::string& errors, cStdioFileArray& reader, const std::string& message,
                     int line = -1);

// Trims blanks, tabs and line ends on both sides.
std::string trimBlanksAndLineEnds(const std::string& s);

} // namespace vemo
