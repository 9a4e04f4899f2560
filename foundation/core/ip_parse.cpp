/*
 * Cuts text into words and looks them up in a keyword table. scanNextWord does the cutting for the
 * extraction methods, the list searches and ReadKeywordLine, and records each result as the last
 * word. ReadKeywordLine keeps the unread rest of a line between calls and fetches another line
 * only when no word is left in it. The separator set is consulted at scan time, so changing it
 * also changes how the rest of a pending line is cut. Tokenizers over the same table share one
 * read-only index, while the number, identifier and array-range checks use no tokenizer.
 */
#include "foundation/core/ip_parse.h"

#include "foundation/core/StrFormat.h"
#include "foundation/core/cStdioFileArray.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>

namespace {

constexpr size_t kMaxSeparators = 79;
constexpr size_t kMaxEntries = 300;

bool isBlank(char c)
{
    // isspace is undefined for negative values, which a plain char can hold for bytes of 128 or
    // more; the cast keeps the argument in 0 to 255.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::shared_ptr<const ip_parse::TableIndex> ip_parse::indexOf(const KeywordEntry* table)
{
    // The keyword tables are static arrays, so their address names them.
    static std::mutex guard;
    // Indexes stay in this map for the rest of the program, so the lock covers both the lookup and
    // the first build, and two threads cannot build the same table twice.
    static std::map<const KeywordEntry*, std::shared_ptr<const TableIndex>> built;
    std::lock_guard<std::mutex> lock(guard);
    std::shared_ptr<const TableIndex>& slot = built[table];
    if (slot)
        return slot;
    auto index = std::make_shared<TableIndex>();
    // A null table gives an empty index, in which no lookup finds a word or a code.
    if (table) {
        for (const KeywordEntry* e = table; e->tokenCode != kKeywordTableEndCode; ++e) {
            if (index->entries.size() >= kMaxEntries)
                break;
            index->entries.push_back({e->keyword ? e->keyword : "", e->tokenCode,
                                      e->usageText ? e->usageText : "", e->minParameterCount});
            const Entry& added = index->entries.back();
            // emplace leaves an existing key alone, so of two entries with the same keyword the
            // earlier one keeps its code, as in a front-to-back search.
            index->codeOfWord.emplace(added.keyword, added.tokenCode);
            if (added.keyword.size() == 1)
                index->keywordChar[static_cast<unsigned char>(added.keyword[0])] = true;
        }
    }
    slot = index;
    return slot;
}

ip_parse::ip_parse(const KeywordEntry* table, const char* separators) : myIndex(indexOf(table))
{
    SetSeparators(separators);
}

ip_parse::~ip_parse() = default;

void ip_parse::SetSeparators(const char* text)
{
    mySeparators.clear();
    if (text)
        mySeparators.assign(text, strnlen(text, kMaxSeparators));
    // Both lookup arrays must be rebuilt together with the string: the scan tests myWordStop first
    // and asks mySeparatorSet only for characters marked there, so a separator missing from
    // myWordStop would become part of a word.
    std::fill(std::begin(mySeparatorSet), std::end(mySeparatorSet), false);
    for (char c : mySeparators)
        mySeparatorSet[static_cast<unsigned char>(c)] = true;
    for (int c = 0; c < 256; ++c)
        myWordStop[c] = mySeparatorSet[c] || c == '\0' || c == '\n' || c == '/' || c == '"';
}

std::string ip_parse::GetSeparators() const
{
    return mySeparators;
}

int ip_parse::ReserveBufferSize(int n)
{
    // The size only grows: a request for 5000 leaves the initial 6000 in force, one for 7000
    // raises it to 7250.
    if (myWorkBufferSize < n + 250)
        myWorkBufferSize = n + 250;
    return myWorkBufferSize;
}

const ip_parse::Entry* ip_parse::findByCode(int code) const
{
    for (const Entry& e : myIndex->entries)
        if (e.tokenCode == code)
            return &e;
    return nullptr;
}

int ip_parse::GetTokenCode(const char* word) const
{
    if (!word)
        return -1;
    auto it = myIndex->codeOfWord.find(std::string_view(word));
    return it == myIndex->codeOfWord.end() ? -1 : it->second;
}

int ip_parse::GetTokenCodeOfString(const std::string& word) const
{
    auto it = myIndex->codeOfWord.find(std::string_view(word));
    return it == myIndex->codeOfWord.end() ? -1 : it->second;
}

std::string ip_parse::GetKeywordText(int code) const
{
    const Entry* e = findByCode(code);
    return e ? e->keyword : std::string();
}

const char* ip_parse::GetUsageText(int code) const
{
    const Entry* e = findByCode(code);
    // The pointer leads into the shared index, which indexOf keeps, so it stays usable after this
    // tokenizer is gone.
    return e ? e->usageText.c_str() : nullptr;
}

int ip_parse::GetMinParameterCount(int code) const
{
    const Entry* e = findByCode(code);
    return e ? e->minParameterCount : -1;
}

// Scans the list word by word with the current separators, so a call replaces the last word and
// its start. The first empty result ends the search, which also happens at a line end: in a list
// of several lines only the first is searched. Words are compared as cut to 499 characters.
int ip_parse::IsWordInList(std::string_view list, std::string_view word)
{
    char buffer[500];
    int pos = 0;
    for (;;) {
        int n = GetNextWord(list, pos, buffer, sizeof buffer);
        if (n == 0)
            return 0;
        if (word == std::string_view(buffer, static_cast<size_t>(n)))
            return 1;
    }
}

int ip_parse::IsKeywordInList(int code, std::string_view list)
{
    // A code without an entry gives an empty keyword and is answered with 0 before any scan.
    std::string keyword = GetKeywordText(code);
    if (keyword.empty())
        return 0;
    return IsWordInList(list, keyword);
}

// Skips separators, then marks the word as the range wordBegin to wordEnd while pos runs ahead to
// where the next call starts. The two ends differ because a closing quote or one following
// separator is consumed but not returned. An empty result means a line end, a comment, the end of
// the text or an empty quoted word. A negative position counts as 0.
std::string_view ip_parse::scanNextWord(std::string_view text, int& position)
{
    const char* t = text.data();
    const size_t len = text.size();
    size_t pos = position < 0 ? 0 : static_cast<size_t>(position);
    const size_t start = pos;
    const bool single = mySingleCharKeywordMode;
    const bool* keywordChar = myIndex->keywordChar;
    // A word is always one contiguous run of the text.
    size_t wordBegin = 0, wordEnd = 0;
    auto at = [t](size_t i) { return static_cast<unsigned char>(t[i]); };
    // A comment runs to the end of the line.
    auto skipComment = [t, len, &pos]() {
        if (t[pos] != '/' || pos + 1 >= len || t[pos + 1] != '/')
            return false;
        // Stops on the newline without taking it, so the following scan still sees the line end.
        while (pos < len && t[pos] != '\n' && t[pos] != '\0')
            ++pos;
        return true;
    };
    while (pos < len) {
        const unsigned char c = at(pos);
        if (myWordStop[c]) {
            if (c == '\0' || c == '\n' || skipComment())
                break;
            if (c == '"') {
                // A quoted word: up to the closing quote, or the end of the line.
                ++pos;
                myLastWordStart = static_cast<int>(pos);
                wordBegin = wordEnd = pos;
                // Separators and // are plain text inside quotes. With a blank as separator, "a b"
                // at offset 0 gives wordBegin 1, wordEnd 4 and pos 5: the closing quote is passed
                // but not part of the word.
                while (pos < len) {
                    const char d = t[pos];
                    if (d == '\0' || d == '\n')
                        break;
                    ++pos;
                    if (d == '"')
                        break;
                    wordEnd = pos;
                }
                break;
            }
            // Reached by a lone slash too; unless it is a separator it falls through and begins a
            // word.
            if (mySeparatorSet[c]) {
                ++pos;
                continue;
            }
        }
        // A word: up to a separator (taken with it), a line end, a comment or a one-character keyword.
        myLastWordStart = static_cast<int>(pos);
        wordBegin = pos;
        // The first character is taken without further tests, so pos moves on and a one-character
        // keyword comes back alone.
        wordEnd = ++pos;
        if (single && keywordChar[c])
            break;
        while (pos < len) {
            const unsigned char d = at(pos);
            // A quote or a lone slash inside a word stops here only for the checks and then joins
            // the word, so a"b remains one word.
            if (myWordStop[d]) {
                if (d == '\0' || d == '\n' || skipComment())
                    break;
                if (mySeparatorSet[d]) {
                    ++pos;
                    break;
                }
            }
            if (single && keywordChar[d])
                break; // returned as a word of its own by the next extraction
            wordEnd = ++pos;
        }
        break;
    }
    // A newline is stepped over only when the scan began on it. For "a\nb" the calls return "a"
    // with position 1, an empty word with position 2, then "b" with position 3, so callers see the
    // line end once and still get past it.
    if (pos == start && pos < len && t[pos] == '\n')
        ++pos;
    position = static_cast<int>(pos);
    // The copy lets the returned view outlive the caller's text, but only until the next scan on
    // this tokenizer.
    myLastWord.assign(t + wordBegin, wordEnd - wordBegin);
    return myLastWord;
}

std::string ip_parse::ExtractNextWord(std::string_view text, int& position)
{
    return std::string(scanNextWord(text, position));
}

int ip_parse::GetNextWord(std::string_view text, int& position, char* buffer, int size)
{
    // The scan comes before the buffer check, so the position advances past the whole word even if
    // the buffer is null or too small for it.
    const std::string_view word = scanNextWord(text, position);
    if (!buffer || size <= 0)
        return 0;
    size_t n = std::min(word.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, word.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

int ip_parse::GetNextWordString(std::string_view text, int& position, std::string& out)
{
    out.assign(scanNextWord(text, position));
    return static_cast<int>(out.size());
}

int ip_parse::GetLastWord(std::string& out) const
{
    out = myLastWord;
    return static_cast<int>(out.size());
}

// Walks the text without touching the position or the last word, which lets ReadKeywordLine ask
// whether a line holds a word before taking one. A plain word counts at its first character, a
// quoted one at its closing quote. The limit ends the walk early.
int ip_parse::countWordsUpTo(std::string_view text, int limit) const
{
    int count = 0;
    int state = 0; // 0 between words, 1 quoted, 2 in a word
    for (size_t pos = 0; pos < text.size() && count < limit; ++pos) {
        char c = text[pos];
        if (c == '\0' || c == '\n')
            break;
        if (c == '/' && pos + 1 < text.size() && text[pos + 1] == '/')
            break;
        if (state == 0) {
            if (c == '"') {
                state = 1;
            } else if (!IsSeparator(c)) {
                ++count;
                state = 2;
            }
        } else if (state == 1) {
            if (c == '"') {
                ++count;
                state = 0;
            }
        } else if (IsSeparator(c) || (mySingleCharKeywordMode && IsSingleCharKeyword(c))) {
            state = 0;
        }
    }
    return count;
}

int ip_parse::CountWords(std::string_view text) const
{
    return countWordsUpTo(text, INT_MAX);
}

// Makes a parenthesized group hold together as one word: with a blank as separator, "f(a, b) c"
// becomes "f(a,b) c". Each opening parenthesis is paired with the next closing one, and the line
// is left as it is from an opening one that has none.
void ip_parse::RemoveSeparatorsInParentheses(std::string& line) const
{
    size_t open = line.find('(');
    while (open != std::string::npos) {
        size_t close = line.find(')', open + 1);
        if (close == std::string::npos)
            return;
        std::string kept;
        for (size_t i = open; i <= close; ++i)
            if (!IsSeparator(line[i]))
                kept += line[i];
        line.replace(open, close - open + 1, kept);
        // The replacement may have shortened the line, so the search resumes just after the
        // opening parenthesis rather than at the old closing one.
        open = line.find('(', open + 1);
    }
}

void ip_parse::TrimLeadingSeparators(std::string& line) const
{
    size_t i = 0;
    while (i < line.size() && (line[i] == '\n' || IsSeparator(line[i])))
        ++i;
    line.erase(0, i);
}

int ip_parse::ReadKeywordLine(std::string& word, cStdioFileArray& reader, std::string& errors, bool reset)
{
    word.clear();
    // A reset drops the rest of the previous line; without it, words left from one reader would be
    // returned before those of the next.
    if (reset) {
        myPendingLine.clear();
        myPendingPos = 0;
    }
    for (;;) {
        std::string_view pending = std::string_view(myPendingLine).substr(myPendingPos);
        if (pending.empty()) {
            // Lines are taken whole: a long line must not lose words.
            myPendingPos = 0;
            if (reader.ReadNextLine(myPendingLine) == 0) {
                std::string msg =
                    vemo::strFormat("Premature end of file reached, line %d. \n", reader.GetLineNumber());
                errors += msg;
                reader.AddError(msg, -1);
                return 0;
            }
            if (myParenthesisRule)
                RemoveSeparatorsInParentheses(myPendingLine);
            // The view must be taken again here, since reading and stripping the line changed the
            // string it pointed into.
            pending = myPendingLine;
        }
        // Lines that are blank or hold only a comment are dropped here, so the loop goes on to the
        // next line instead of returning an empty word.
        if (countWordsUpTo(pending, 1) == 0) {
            myPendingLine.clear();
            myPendingPos = 0;
            continue;
        }
        int pos = 0;
        word.assign(scanNextWord(pending, pos));
        // pos counts from the start of the pending part, not of the line, so it is added to the
        // offset rather than stored.
        myPendingPos += static_cast<size_t>(pos);
        return static_cast<int>(word.size());
    }
}

int ip_parse::ReadKeywordLineWithSeparators(std::string& word, const char* separators,
                                            cStdioFileArray& reader, std::string& errors, bool reset)
{
    // The old set is copied first because SetSeparators overwrites it. The rest of the line stays
    // pending and is cut by the restored set on the next plain call.
    std::string saved = mySeparators;
    SetSeparators(separators);
    int n = ReadKeywordLine(word, reader, errors, reset);
    SetSeparators(saved.c_str());
    return n;
}

namespace {
// Holds no state between calls that anyone can observe, so one instance serves every call.
ip_parse& textTokenizer()
{
    static ip_parse p(KeywordTable, " \t");
    return p;
}
} // namespace

int CountWordsOfText(std::string_view text)
{
    return textTokenizer().CountWords(text);
}

std::string ExtractNextWordOfText(std::string_view text, int& position)
{
    return textTokenizer().ExtractNextWord(text, position);
}

int GetNextWordOfText(std::string_view text, int& position, char* buffer, int size)
{
    return textTokenizer().GetNextWord(text, position, buffer, size);
}

int IsIntegerInRange(std::string_view text, int32_t low, int32_t high)
{
    if (text.empty())
        return 0;
    for (char c : text)
        if (!(c == '-' || c == '+' || isBlank(c) || isDigit(c)))
            return 0;
    // strtoll needs a terminated string, which a view does not guarantee. It also clamps on
    // overflow, so a number too big for 64 bits compares as out of range instead of wrapping into
    // it.
    std::string s(text);
    long long v = std::strtoll(s.c_str(), nullptr, 10);
    return v >= low && v <= high ? 1 : 0;
}

int IsRealInRange(std::string_view text, float low, float high)
{
    if (text.empty())
        return 0;
    // Letters are refused, so exponent forms such as 1e5 do not pass.
    for (char c : text)
        if (!(c == '-' || c == '+' || c == '.' || isBlank(c) || isDigit(c)))
            return 0;
    std::string s(text);
    double v = std::strtod(s.c_str(), nullptr);
    return v >= static_cast<double>(low) && v <= static_cast<double>(high) ? 1 : 0;
}

int IsValidIdentifier(std::string_view name)
{
    if (name.empty())
        return 0;
    if (isDigit(name[0]))
        return 0;
    for (size_t i = 1; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!(letter || isDigit(name[i]) || c == '_'))
            return 0;
    }
    return 1;
}

// Takes gain[1..4] apart: the first number ends at offset 6, the dots are skipped to offset 8, and
// the results are 1, 4 and "gain". gain[3] fails because the closing bracket comes before a second
// number. The outputs are written only on success.
int ParseArrayRange(std::string_view text, int& first, int& last, std::string& base)
{
    size_t open = text.find('[');
    size_t close = text.find(']');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return 0;
    auto collect = [&](size_t& i, long long& value) {
        bool any = false;
        value = 0;
        for (; i < text.size(); ++i) {
            char c = text[i];
            if (isBlank(c))
                continue;
            if (!isDigit(c))
                break;
            any = true;
            // Digits stop being added once the value reaches INT_MAX, so the long long cannot
            // overflow however long the number is; the result is then clamped to INT_MAX.
            if (value < INT_MAX)
                value = value * 10 + (c - '0');
        }
        if (value > INT_MAX)
            value = INT_MAX;
        return any;
    };
    size_t i = open + 1;
    long long a = 0;
    if (!collect(i, a))
        return 0;
    if (i >= close)
        return 0;
    // Whatever is not a digit separates the two numbers, so gain[1-4] reads as 1 to 4 and a minus
    // is never a sign.
    while (i < text.size() && !isDigit(text[i])) {
        if (i == close)
            return 0;
        ++i;
    }
    long long b = 0;
    if (!collect(i, b))
        return 0;
    if (b < a)
        return 0;
    first = static_cast<int>(a);
    last = static_cast<int>(b);
    base = std::string(text.substr(0, open));
    return 1;
}

int IsArrayRangeName(std::string_view text)
{
    int a, b;
    std::string base;
    return ParseArrayRange(text, a, b, base);
}

std::string GetArrayRangeBaseName(std::string_view text)
{
    // The parse leaves its outputs alone on failure, so these starting values are what a text
    // without a range yields: an empty base here, and 0 from the two functions below. As 0 can
    // also be a real bound, IsArrayRangeName tells the cases apart.
    int a = 0, b = 0;
    std::string base;
    ParseArrayRange(text, a, b, base);
    return base;
}

int GetArrayRangeFirst(std::string_view text)
{
    int a = 0, b = 0;
    std::string base;
    ParseArrayRange(text, a, b, base);
    return a;
}

int GetArrayRangeLast(std::string_view text)
{
    int a = 0, b = 0;
    std::string base;
    ParseArrayRange(text, a, b, base);
    return b;
}
