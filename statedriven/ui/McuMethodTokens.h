#pragma once
// The drawn pieces of a function's prototype and the wrapped lines of its description, as the
// function list shows them.
#include <QFont>
#include <QSize>
#include <string>
#include <vector>

#include "foundation/GrafUtilTypes.h"

class McuFunction;
class QFontMetrics;

// One drawn piece: font index (0 normal, 1 bold), colour and text. Texts are kept as they stand, so a
// ':' or '$' in a prototype draws like any other character; an empty piece is never kept.
struct McuMethodToken
{
    int font = 0;
    COLORREF color = 0;
    std::string text;
    bool operator==(const McuMethodToken& o) const
    {
        return font == o.font && color == o.color && text == o.text;
    }
};
using McuTokenList = std::vector<McuMethodToken>;

// The name-space prefixes of the C template library, in the order they are removed.
class McuNamespacePrefixes
{
public:
    static const std::vector<std::string>& Get();
    static void StripFrom(std::string& text);
};

namespace mcutokens {

// The prototype with the fonts and colours of the current display scheme and options.
McuTokenList BuildTokens(const McuFunction& function);
// fonts[0] normal, fonts[1] bold.
QSize MeasureTokens(const McuTokenList& tokens, const QFont fonts[2]);
// Removes n visible characters from the end; emptied pieces are dropped.
void TrimTokens(McuTokenList& tokens, int n);
// Cuts a prototype wider than the width and ends it with a bold " . . .".
void FitToWidth(McuTokenList& tokens, int width, const QFont fonts[2]);
// The description as C-comment lines no wider than the width where the words allow.
std::vector<std::string> WrapDescription(const std::string& description, const QFontMetrics& metrics,
                                         int width);

} // namespace mcutokens
