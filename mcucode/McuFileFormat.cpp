/*
 * Builds the comment boxes, include guards and file headers of generated C text. FormatCommentLine
 * makes one bordered line, and the paragraph, banner and header builders stack such lines. A box
 * has to start with a frame 0 line, which opens the C comment, and end with a frame 1 line, which
 * closes it; frame 2 lines belong in between. The guard and header objects append straight to the
 * caller's string, so the order in which they are made is the order of the output.
 */
#include "mcucode/McuFileFormat.h"

#include "foundation/ModuleInfo.h"
#include "foundation/SheetHost.h"

#include <algorithm>
#include <cctype>
#include <locale.h>
#include <time.h>

// The pattern gives left border, fill and right border, one character each; a shorter or null
// pattern leaves the remaining parts as they were initialised.
BannerStyle::BannerStyle(const char* pattern)
{
    const std::string p = pattern ? pattern : "";
    if (p.size() > 0)
        myLeft = p.substr(0, 1);
    if (p.size() > 1)
        myFill = p.substr(1, 1);
    if (p.size() > 2)
        myRight = p.substr(2, 1);
}

std::string McuCommentSafe(const std::string& text)
{
    std::string s;
    for (size_t i = 0; i < text.size(); ++i) {
        s += text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if ((text[i] == '*' && next == '/') || (text[i] == '/' && next == '*'))
            s += ' ';
    }
    return s;
}

void AppendRepeated(std::string& text, const std::string& piece, int count)
{
    for (int i = 0; i < count; ++i)
        text += piece;
}

namespace {

void appendBlanks(std::string& text, int count)
{
    if (count > 0)
        text.append(size_t(count), ' ');
}

} // namespace

// The width counts both borders but not the indent. Text is not cut: when it is too long the
// padding drops to nothing and the right border moves out.
std::string FormatCommentLine(const std::string& text, const BannerStyle& style, int indent, int width,
                              int alignment, int frame, int margin)
{
    std::string left, right;
    int inner = 0;
    switch (frame) {
    case 0:
        left = "/*";
        right = "*\\";
        inner = width - 4;
        break;
    case 1:
        left = "\\*";
        right = "*/";
        inner = width - 4;
        break;
    case 2:
        left = style.GetLeft();
        right = style.GetRight();
        inner = width - int(left.size()) - int(right.size());
        break;
    default:
        break;
    }
    std::string line;
    appendBlanks(line, indent);
    line += left;
    const int len = int(text.size());
    switch (alignment) {
    case 0:
        appendBlanks(line, margin);
        line += text;
        // The 2 stands for the usual margin, so the right border stays in its column only when
        // margin is 2.
        appendBlanks(line, inner - 2 - len);
        break;
    case 1: {
        // Without an inner part (a frame without borders) there is nothing to centre in.
        if (inner <= 0)
            break;
        // An odd remainder goes to the right: with inner 68 and a title of 11, 28 blanks come
        // before it and 29 after.
        const int lead = (inner - len) / 2;
        appendBlanks(line, lead);
        line += text;
        appendBlanks(line, inner - std::max(lead, 0) - len);
        break;
    }
    case 2:
        // An empty fill leaves nothing between the borders.
        if (!style.GetFill().empty())
            AppendRepeated(line, style.GetFill(), inner / int(style.GetFill().size()));
        break;
    case 3:
        appendBlanks(line, inner);
        break;
    default:
        break;
    }
    line += right;
    line += "\n";
    return line;
}

std::string FormatCommentParagraph(const std::string& text, const BannerStyle& style, int wrapWidth,
                                   int indent, int width, int margin)
{
    std::string out, current;
    size_t pos = 0;
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (pos < text.size()) {
        while (pos < text.size() && isSpace(text[pos]))
            ++pos;
        if (pos >= text.size())
            break;
        size_t end = pos;
        while (end < text.size() && !isSpace(text[end]))
            ++end;
        const std::string word = text.substr(pos, end - pos);
        pos = end;
        // The current line already ends in a blank, so the sum is the true length with the new
        // word. With wrapWidth 10, "abcd " and "efgh" make 9 and stay together; "ij" would then
        // make 12 and starts a new line. The blank kept after the last word makes a line up to
        // wrapWidth + 1 long, which the box must have room for.
        if (int(current.size() + word.size()) > wrapWidth) {
            out += FormatCommentLine(current, style, indent, width, 0, 2, margin);
            current = word + " ";
        } else {
            current += word + " ";
        }
    }
    // Writes the words still held; an empty text thus gives one blank bordered line.
    out += FormatCommentLine(current, style, indent, width, 0, 2, margin);
    return out;
}

// The title is written as given, so it must not contain a comment end; McuCommentSafe splits
// those.
std::string WriteSectionBanner(const std::string& title, const BannerStyle& style, int indent, int width,
                               int blankLines)
{
    std::string out = FormatCommentLine("", style, indent, width, 2, 0, 2);
    for (int i = 0; i < blankLines; ++i)
        out += FormatCommentLine("", style, indent, width, 3, 2, 2);
    out += FormatCommentLine(title, style, indent, width, 1, 2, 2);
    for (int i = 0; i < blankLines; ++i)
        out += FormatCommentLine("", style, indent, width, 3, 2, 2);
    out += FormatCommentLine("", style, indent, width, 2, 1, 2);
    return out;
}

// The constructor opens the guard and the destructor closes it, so the guarded text must be
// appended while the object lives, and the string must outlive it. A base name "CAMCode" gives
// CAMCODE_H.
McuFileGuards::McuFileGuards(std::string& text, const std::string& baseName) : myText(text)
{
    mySymbol = baseName + "_h";
    // The cast is needed because toupper is undefined for negative char values.
    for (char& c : mySymbol)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    myText += "#ifndef " + mySymbol + "\n#define " + mySymbol + "\n\n";
}

McuFileGuards::~McuFileGuards()
{
    myText += "#endif /* " + mySymbol + " */\n";
}

namespace {

// A local static is built on first use, so a source can be set even during static initialisation.
McuFileHeaderSource& headerSource()
{
    static McuFileHeaderSource source;
    return source;
}

} // namespace

void SetMcuFileHeaderSource(const McuFileHeaderSource& source)
{
    headerSource() = source;
}

std::string FormatMcuFileDate(std::time_t when)
{
    // The program runs under the user's locale; the generated files always read as in the C locale.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    struct tm local;
    localtime_r(&when, &local);
    char buffer[128];
    size_t n = strftime_l(buffer, sizeof buffer, "%B %d, %Y:  %I:%M %p", &local, cLocale);
    return std::string(buffer, n);
}

// Hooks that are not set fall back to the system clock, the product version and the active
// document's title.
McuFileHeader::McuFileHeader(std::string& text, const std::string& fileName, const std::string& title,
                             bool withCircuit)
{
    const McuFileHeaderSource& src = headerSource();
    const std::time_t now = src.now ? src.now() : std::time(nullptr);
    const std::string version = src.version ? src.version() : GetProductVersionText();
    const BannerStyle a("***");
    const BannerStyle b("*-*");
    text += FormatCommentLine("", a, 0, 70, 2, 0, 2);
    text += FormatCommentLine(title, a, 0, 70, 1, 2, 2);
    text += FormatCommentLine("", b, 0, 70, 2, 2, 2);
    text += FormatCommentLine("", a, 0, 70, 3, 2, 2);
    text += FormatCommentLine("File:      " + fileName, a, 0, 70, 0, 2, 2);
    if (withCircuit) {
        const std::string design =
            src.designTitle ? src.designTitle() : vemo::sheetHost().GetActiveDocumentTitle();
        // A comment end typed into the design title would otherwise close the header early.
        text += FormatCommentLine("Circuit:   " + McuCommentSafe(design), a, 0, 70, 0, 2, 2);
    }
    text += FormatCommentLine("Generated: " + FormatMcuFileDate(now), a, 0, 70, 0, 2, 2);
    text += FormatCommentLine("Version:   " + version, a, 0, 70, 0, 2, 2);
    text += FormatCommentLine("", a, 0, 70, 3, 2, 2);
    text += FormatCommentLine("", a, 0, 70, 2, 1, 2);
    text += "\n";
}
