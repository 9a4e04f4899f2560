/*
 * Reads a version text as three integers and compares two of them from major to patch. Parsing
 * trims the text, lets the tokenizer cut it at blanks, tabs and dots, and converts each word with
 * leadingInt. The comparison needs both texts to parse.
 */
#include "foundation/core/VersionString.h"

#include "foundation/core/KeywordTable.h"
#include "foundation/core/NameNumber.h"
#include "foundation/core/ip_parse.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// Leading decimal number as the C library reads it; out-of-range values saturate.
int leadingInt(const char* s)
{
    while (vemo::isSpaceByte(*s))
        ++s;
    bool negative = false;
    if (*s == '+' || *s == '-')
        negative = *s++ == '-';
    // A word without leading digits leaves this at 0, so "x" counts as 0 and does not fail the
    // parse.
    int64_t v = 0;
    // Capping at each digit keeps v * 10 far inside int64_t. The cap is one above INT_MAX so that
    // "-2147483648" still gives INT_MIN; the return brings a positive one down to INT_MAX.
    for (; *s >= '0' && *s <= '9'; ++s)
        v = std::min<int64_t>(v * 10 + (*s - '0'), static_cast<int64_t>(INT_MAX) + 1);
    if (negative)
        v = -v;
    return static_cast<int>(std::min<int64_t>(v, INT_MAX));
}

} // namespace

bool ParseVersionString(std::string text, int& major, int& minor, int& patch)
{
    size_t b = 0, e = text.size();
    while (b < e && vemo::isSpaceByte(text[b]))
        ++b;
    while (e > b && vemo::isSpaceByte(text[e - 1]))
        --e;
    const std::string trimmed = text.substr(b, e - b);

    // One tokenizer for every call (building one copies the keyword table).
    static ip_parse parser(KeywordTable, " \t.");
    int position = 0;
    char word[100];
    int* parts[3] = {&major, &minor, &patch};
    for (int* part : parts) {
        parser.GetNextWord(trimmed, position, word, sizeof word);
        if (word[0] == '\0')
            return false;
        *part = leadingInt(word);
    }
    return major >= 0 && minor >= 0 && patch >= 0;
}

int CompareVersionStrings(std::string first, std::string second)
{
    int a[3], b[3];
    if (!ParseVersionString(std::move(first), a[0], a[1], a[2]) ||
        !ParseVersionString(std::move(second), b[0], b[1], b[2]))
        return -2;
    // The first difference decides: for "2.10.0" and "2.9.5" the majors tie and 10 > 9 returns 1
    // without a look at the patch.
    for (int i = 0; i < 3; ++i) {
        if (a[i] > b[i])
            return 1;
        if (a[i] < b[i])
            return -1;
    }
    return 0;
}
