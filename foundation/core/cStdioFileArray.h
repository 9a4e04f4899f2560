#pragma once
// Line-file reader: a plain text file, a compressed design file or a range of a string array, held
// as lines and served one at a time. A file's lines are cut by the one rule of TextLines.h (each ends
// in its newline, none holds a carriage return).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class cStdioFileArray : public std::vector<std::string>
{
public:
    struct ErrorStringAndLineNo
    {
        int32_t lineNumber;
        std::string text;
    };

    // What a source may hold before the reader stops taking it: its bytes (inflated for the stored
    // form), the bytes of one line and the lines.
    struct Limits
    {
        size_t bytes = SIZE_MAX;
        size_t lineBytes = SIZE_MAX;
        size_t lines = SIZE_MAX;
    };
    enum class LimitReached { None, Bytes, LineBytes, Lines };

    cStdioFileArray();
    ~cStdioFileArray();

    // Loading; each empties the lines, listing, error list and error text first. 1 or -1.
    int Open(const std::string& path);
    // The same, stopping at the first limit the source passes: -1, with the limit in GetLimitReached
    // and no line kept; a stored source is inflated no further than that.
    int Open(const std::string& path, const Limits& limits);
    LimitReached GetLimitReached() const { return myLimitReached; }
    // 1 when one of the first 100 bytes is 128 or more, 0 when none is, -1 when it cannot be opened.
    int IsCompressedFile(const std::string& path);
    int OpenTextFile(const std::string& path);
    int LoadFromStringArray(const std::string& name, const std::vector<std::string>& lines, int first,
                            int last);
    // The same, moving the entries before takeEnd out of the array (they are left empty) and copying
    // the others.
    int TakeFromStringArray(const std::string& name, std::vector<std::string>& lines, int first, int last,
                            int takeEnd);

    // Serving lines. Buffer copies take at most max characters plus the terminator.
    int GetNextLine(char* buffer, int max);
    int NextLine(char* buffer, int max);
    int ReadNextLine(std::string& out, int max = INT32_MAX);
    int GetLineText(char* buffer, int max, int line) const;
    int GetLineText(std::string& out, int max, int line) const;
    // The whole text of a line without a copy; empty past either end. Valid until the lines change.
    std::string_view GetLineView(int line) const;
    // Whether the lines after line are these, each of them; a line past the end reads as empty.
    bool LinesAfterAre(int line, const std::vector<std::string>& lines) const;
    int CopyCurrentLineText(char* buffer, int max) const;
    int CopyCurrentLine(std::string& out, int max = INT32_MAX) const;
    const std::string& GetCurrentLineText();

    void SetLineNumber(int n) { myCurrentLine = n; }
    void BackUpOneLine() { --myCurrentLine; }
    int GetLineNumber() const { return myCurrentLine; }
    int GetLocalLineNumber() const { return myCurrentLine - myLineOffset; }
    int GetLineCount() const { return myLineCount; }
    int GetCharacterCount() const { return myCharacterCount; }
    int IsAtEnd() const { return myCurrentLine - myLineOffset == myLineCount ? 1 : 0; }
    bool IsOpen() const { return myOpen; }
    const std::string& GetFileName() const { return myFileName; }
    const std::string& GetFilePath() const { return myFilePath; }
    const std::string& GetErrorText() const { return myErrorText; }

    // Errors and listings; line -1 stands for the current line number.
    void AddError(const std::string& text, int line = -1);
    void AddErrorText(const char* text, int line = -1);
    const std::vector<ErrorStringAndLineNo>& GetErrors() const { return myErrors; }
    std::string GetErrorsForLine(int line) const;
    void BuildErrorListingLines();
    const std::vector<std::string>& GetListingLines() const { return myListingLines; }
    std::string BuildErrorListing();
    void WriteErrorListing(const std::string& path);

private:
    void clearAll();
    // The entries first to last - 1 split into lines; those before takeEnd moved out of taken (the same
    // array) when it is given.
    int loadEntries(const std::string& name, const std::vector<std::string>& lines, int first, int last,
                    std::vector<std::string>* taken, int takeEnd);
    int openCompressed(const std::string& path);
    int openTextFile(const std::string& path);
    // Moves the whole lines of text from pos on into the lines, and at the end the rest too; pos is left
    // at what is not taken. False when a limit is passed.
    bool takeLines(const std::string& text, size_t& pos, bool atEnd);
    const std::string* lineAt(int line) const;

    std::vector<std::string> myListingLines;
    std::vector<ErrorStringAndLineNo> myErrors;
    int32_t myLineCount = 0;
    int32_t myCharacterCount = 0;
    int32_t myCurrentLine = -1;
    const std::string* myCurrentLineText = nullptr;
    bool myOpen = false;
    std::string myErrorText;
    std::string myFilePath;
    std::string myFileName;
    int32_t myLineOffset = 0;
    Limits myLimits;
    LimitReached myLimitReached = LimitReached::None;
};

// Inserts insert before blanks of text so that no run between insertions is longer than width where a
// blank allows it.
void WrapTextAtBlanks(int width, std::string& text, const std::string& insert);
