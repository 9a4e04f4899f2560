#pragma once
// The shared look of the generated C files: framed comment lines, banners and wrapped paragraphs,
// the include guard of a header and the header comment block at the top of every file.
#include <ctime>
#include <functional>
#include <string>

class BannerStyle
{
public:
    BannerStyle() = default;
    BannerStyle(const std::string& left, const std::string& fill, const std::string& right)
        : myLeft(left), myFill(fill), myRight(right)
    {
    }
    // Three characters: left border, fill, right border ("###", ")=(").
    explicit BannerStyle(const char* pattern);

    const std::string& GetLeft() const { return myLeft; }
    const std::string& GetFill() const { return myFill; }
    const std::string& GetRight() const { return myRight; }

private:
    std::string myLeft;
    std::string myFill;
    std::string myRight;
};

// The styles of a comment box: its top and bottom line, its sides, a rule across it, plain lines.
inline const BannerStyle kBoxTop("---");
inline const BannerStyle kBoxSide("| |");
inline const BannerStyle kBoxRule("+-+");
inline const BannerStyle kPlain("   ");

void AppendRepeated(std::string& text, const std::string& piece, int count);

// Frames: 0 top line of a comment box, 1 its bottom line, 2 the style's borders, others none.
// Alignments: 0 left after the margin, 1 centred, 2 filled, 3 blank, others nothing.
std::string FormatCommentLine(const std::string& text, const BannerStyle& style, int indent, int width,
                              int alignment, int frame, int margin);
std::string FormatCommentParagraph(const std::string& text, const BannerStyle& style, int wrapWidth,
                                   int indent, int width, int margin);
std::string WriteSectionBanner(const std::string& title, const BannerStyle& style, int indent, int width,
                               int blankLines);

// Opens the include guard of a header text on construction and closes it on destruction.
class McuFileGuards
{
public:
    McuFileGuards(std::string& text, const std::string& baseName);
    McuFileGuards(const McuFileGuards&) = delete;
    McuFileGuards& operator=(const McuFileGuards&) = delete;
    virtual ~McuFileGuards();

    const std::string& GetSymbol() const { return mySymbol; }

private:
    std::string& myText;
    std::string mySymbol;
};

// Where the header block takes its clock, version text and design title from; tests fix them.
struct McuFileHeaderSource
{
    std::function<std::time_t()> now;
    std::function<std::string()> version;
    std::function<std::string()> designTitle;
};
// Installs a source (null members keep the program's own); an empty source restores the program's.
void SetMcuFileHeaderSource(const McuFileHeaderSource& source);

// Appends the header comment block of one generated file on construction.
class McuFileHeader
{
public:
    McuFileHeader(std::string& text, const std::string& fileName, const std::string& title, bool withCircuit);
    virtual ~McuFileHeader() = default;
};

// A design text (a name, a description) made safe inside a C comment: "*/" and "/*" are split by a blank.
std::string McuCommentSafe(const std::string& text);

// The block's date: "%B %d, %Y:  %I:%M %p" of the local time, always with English month names.
std::string FormatMcuFileDate(std::time_t when);
