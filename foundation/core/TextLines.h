#pragma once
// The one rule by which a text (a file, a design's inflated stream, a clipboard piece) is cut into lines:
// a line ends at a line feed or at the end of the text, the carriage returns right before its end go
// with it (so a CR LF ends a line as a LF does), and it is held with one "\n" in place of its end. A
// carriage return inside a line stays where it is, for the line's reader to take or refuse; a held line
// never ends in one, so it is read back as it is written.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace vemo {

// Hands each whole line of text from pos on to take (its text without the line end) and moves pos past
// it. Unless atEnd, the text after the last line feed is left for the next call; at the end it is a line
// too. Stops, returning false, when take does.
template <class Take> bool TakeTextLines(std::string_view text, size_t& pos, bool atEnd, Take&& take)
{
    const char* p = text.data();
    const size_t n = text.size();
    while (pos < n) {
        const void* lf = std::memchr(p + pos, '\n', n - pos);
        if (!lf && !atEnd)
            return true;
        const size_t stop = lf ? size_t(static_cast<const char*>(lf) - p) : n;
        size_t end = stop;
        while (end > pos && p[end - 1] == '\r')
            --end;
        if (!take(text.substr(pos, end - pos)))
            return false;
        pos = lf ? stop + 1 : n;
    }
    return true;
}

// The lines of a text, each ending in "\n"; an empty text has none.
std::vector<std::string> SplitTextLines(std::string_view text);
// Appends the lines of a text.
void AppendTextLines(std::string_view text, std::vector<std::string>& lines);
// Whether each element is one line as the rule holds it: one "\n", at its end, and no carriage return
// before it.
bool HoldsOneLineEach(const std::vector<std::string>& lines);
// Each piece cut into its lines, in order (the end of a piece ends a line); an empty piece gives none.
std::vector<std::string> LinesOfPieces(const std::vector<std::string>& pieces);

} // namespace vemo
