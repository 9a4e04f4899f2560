/*
 * Turns a function into coloured, font-tagged text pieces and fits them to a given width.
 * BuildTokens makes the pieces, MeasureTokens adds up their widths, and FitToWidth uses
 * MeasureTokens and TrimTokens to shorten a prototype that is too wide. WrapDescription works
 * apart from the pieces and breaks a description into comment lines. Both paths remove the
 * name-space prefixes before measuring, and texts stay CP1252 bytes until a width is taken.
 */
#include "statedriven/ui/McuMethodTokens.h"

#include "foundation/Singleton.h"
#include "mcucode/McuFunction.h"
#include "platform/Cp1252.h"
#include "statedriven/McuDisplayManager.h"

#include <QFontMetrics>
#include <algorithm>

const std::vector<std::string>& McuNamespacePrefixes::Get()
{
    static const std::vector<std::string> prefixes = {
        "DataType::", "EnumType::", "ApiData::", "ApiCall::", "InternalCall::", "Component::"};
    return prefixes;
}

void McuNamespacePrefixes::StripFrom(std::string& text)
{
    for (const std::string& prefix : Get()) {
        size_t at;
        // The search restarts at the front after a removal, so a prefix formed by cutting out its
        // own middle goes too: "DataDataType::Type::x" becomes "DataType::x" and then "x".
        while ((at = text.find(prefix)) != std::string::npos)
            text.erase(at, prefix.size());
    }
}

namespace mcutokens {

namespace {

void add(McuTokenList& tokens, int font, COLORREF color, const std::string& text)
{
    tokens.push_back({font, color, text});
}

} // namespace

McuTokenList BuildTokens(const McuFunction& function)
{
    const McuDisplayManager& dm = *Singleton<McuDisplayManager>::Instance();
    const COLORREF plain = dm.GetColor(6);
    const COLORREF types = dm.HighlightParams ? dm.GetColor(7) : plain;
    const int bold = dm.ShowBoldFace ? 1 : 0;
    McuTokenList tokens;
    add(tokens, 0, types, function.GetReturnType() + " ");
    add(tokens, bold, plain, function.GetName() + " ( ");
    const int count = function.GetParameterCount();
    for (int i = 0; i < count; ++i) {
        std::string type, name;
        function.GetParameter(i, type, name);
        add(tokens, 0, types, type);
        if (dm.ShowArguments && !name.empty())
            add(tokens, 0, plain, " " + name);
        if (i + 1 < count)
            add(tokens, 0, plain, ", ");
    }
    add(tokens, bold, plain, " )");
    // A piece that held nothing but a prefix becomes empty here, so empty pieces are dropped after
    // this loop and not in add. With arguments shown, DataType::u16 f with a parameter u8 x gives
    // "u16 ", "f ( ", "u8", " x" and " )".
    for (McuMethodToken& t : tokens)
        McuNamespacePrefixes::StripFrom(t.text);
    tokens.erase(
        std::remove_if(tokens.begin(), tokens.end(), [](const McuMethodToken& t) { return t.text.empty(); }),
        tokens.end());
    return tokens;
}

QSize MeasureTokens(const McuTokenList& tokens, const QFont fonts[2])
{
    if (tokens.empty())
        return QSize(0, 0);
    const QFontMetrics metrics[2] = {QFontMetrics(fonts[0]), QFontMetrics(fonts[1])};
    int width = 0, height = 0;
    for (const McuMethodToken& t : tokens) {
        const QFontMetrics& fm = metrics[t.font ? 1 : 0];
        width += fm.horizontalAdvance(vemo::fromCp1252(t.text));
        height = std::max(height, fm.height() + fm.leading());
    }
    return QSize(width, height);
}

void TrimTokens(McuTokenList& tokens, int n)
{
    int removed = 0;
    while (removed < n && !tokens.empty()) {
        std::string& text = tokens.back().text;
        // The cut stops at the start of the last piece and the loop carries the rest to the one
        // before: 4 from "ab", "cde" takes "cde" and then "b". An n beyond the text empties the
        // list.
        const int cut = std::min(n - removed, int(text.size()));
        text.erase(text.size() - size_t(cut));
        removed += cut;
        if (text.empty())
            tokens.pop_back();
    }
}

void FitToWidth(McuTokenList& tokens, int width, const QFont fonts[2])
{
    if (MeasureTokens(tokens, fonts).width() <= width)
        return;
    // The fewest characters to cut, one at a time, until the rest fits: the width only falls as
    // characters go, so the count is searched by halves.
    int total = 0;
    for (const McuMethodToken& t : tokens)
        total += int(t.text.size());
    // Cutting nothing is already known to be too wide, so the search starts at 1. Trials trim a
    // copy, because TrimTokens changes its list.
    int low = 1, high = total;
    while (low < high) {
        const int mid = (low + high) / 2;
        McuTokenList trial = tokens;
        TrimTokens(trial, mid);
        if (MeasureTokens(trial, fonts).width() <= width)
            high = mid;
        else
            low = mid + 1;
    }
    // The extra six characters make room for the six of the ending. If 10 of 40 must go, 16 are
    // cut and 24 stay.
    TrimTokens(tokens, low + 6);
    tokens.push_back({1, Singleton<McuDisplayManager>::Instance()->GetColor(6), " . . ."});
}

std::vector<std::string> WrapDescription(const std::string& description, const QFontMetrics& metrics,
                                         int width)
{
    std::string text = description;
    McuNamespacePrefixes::StripFrom(text);
    auto extent = [&](const std::string& s) { return metrics.horizontalAdvance(vemo::fromCp1252(s)); };
    std::vector<std::string> lines;
    std::string line = "/* ";
    bool lineHasWord = false;
    size_t pos = 0;
    auto white = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    while (true) {
        while (pos < text.size() && white(text[pos]))
            ++pos;
        if (pos >= text.size())
            break;
        const size_t start = pos;
        while (pos < text.size() && !white(text[pos]))
            ++pos;
        // The closing mark is counted with each word, since any line may turn out to be the last.
        const std::string word = text.substr(start, pos - start);
        // A word too long for any line stays on the line it starts, alone.
        if (!lineHasWord || extent(line + word + " */") <= width) {
            line += word + " ";
        } else {
            lines.push_back(line);
            line = "    " + word + " ";
        }
        lineHasWord = true;
    }
    lines.push_back(line + "*/");
    return lines;
}

} // namespace mcutokens
