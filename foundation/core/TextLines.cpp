/*
 * Stores the lines TakeTextLines cuts as strings of their own, each with one "\n" added back.
 * LinesOfPieces skips the cutting when its input already has that form.
 */
#include "foundation/core/TextLines.h"

namespace vemo {

void AppendTextLines(std::string_view text, std::vector<std::string>& lines)
{
    size_t pos = 0;
    TakeTextLines(text, pos, true, [&lines](std::string_view line) {
        std::string& l = lines.emplace_back();
        l.reserve(line.size() + 1);
        l.append(line);
        l += '\n';
        return true;
    });
}

std::vector<std::string> SplitTextLines(std::string_view text)
{
    std::vector<std::string> lines;
    AppendTextLines(text, lines);
    return lines;
}

bool HoldsOneLineEach(const std::vector<std::string>& lines)
{
    // find gives the first newline, so asking for it at the last position also rules out a second
    // one: "a\nb\n" fails, and so does "a" without any.
    for (const std::string& l : lines)
        if (l.empty() || l.find('\n') != l.size() - 1 || (l.size() > 1 && l[l.size() - 2] == '\r'))
            return false;
    return true;
}

std::vector<std::string> LinesOfPieces(const std::vector<std::string>& pieces)
{
    if (HoldsOneLineEach(pieces))
        return pieces;
    std::vector<std::string> lines;
    lines.reserve(pieces.size());
    for (const std::string& piece : pieces)
        AppendTextLines(piece, lines);
    return lines;
}

} // namespace vemo
