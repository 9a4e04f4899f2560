/*
 * Tests the keyword table, the tokenizer that works from it, and the helpers that check numbers,
 * names and written words. ip_parse takes a table and a set of separators; it cuts words out of a
 * string at a position the caller keeps, or reads them line after line from a cStdioFileArray,
 * holding the rest of the current line between calls. The table links words to codes, usage texts
 * and minimum parameter counts, and several words may share one code. The kw functions go the
 * other way as well: they decide whether a text can be written so that the tokenizer reads it back
 * unchanged.
 */
#include "foundation/core/KeywordTable.h"
#include "foundation/core/cStdioFileArray.h"
#include "foundation/core/ip_parse.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Collects words until the first empty one. An empty word also stands for a comment, a newline or
// a pair of quotes with nothing between, so words behind those are not collected. The guard bounds
// the loop should the position ever stop moving.
std::vector<std::string> allWords(ip_parse& p, const std::string& text)
{
    std::vector<std::string> words;
    int pos = 0;
    for (int guard = 0; guard < 100; ++guard) {
        std::string w = p.ExtractNextWord(text, pos);
        if (w.empty())
            break;
        words.push_back(w);
    }
    return words;
}

// A table with '+' as a one-character keyword, as the equation collector builds.
const KeywordEntry kPlusTable[] = {
    {"+", 1, "", 0},
    {"x", 2, "", 0},
    {nullptr, kKeywordTableEndCode, " ", 0},
};

} // namespace

TEST(KeywordTable, HoldsEveryEntryInOrderWithTheEndMarker)
{
    // The marker sits at index kKeywordTableEntryCount, one behind the last real entry, so the
    // array is one element longer than the count.
    EXPECT_EQ(KeywordTable[kKeywordTableEntryCount].tokenCode, 9999);
    EXPECT_EQ(KeywordTable[kKeywordTableEntryCount].keyword, nullptr);
    EXPECT_STREQ(KeywordTable[kKeywordTableEntryCount].usageText, " ");
    std::set<std::string> keywords;
    for (int i = 0; i < kKeywordTableEntryCount; ++i) {
        ASSERT_NE(KeywordTable[i].keyword, nullptr) << i;
        EXPECT_NE(KeywordTable[i].tokenCode, 9999) << i;
        // insert reports false for a word already seen. Codes may repeat in the table but words
        // may not, or the later entry could not be reached by its word.
        EXPECT_TRUE(keywords.insert(KeywordTable[i].keyword).second) << KeywordTable[i].keyword;
    }
    EXPECT_STREQ(KeywordTable[0].keyword, "MODULE:");
    EXPECT_STREQ(KeywordTable[2].keyword, "END_IP_REVISION_HISTORY:");
    EXPECT_STREQ(KeywordTable[kKeywordTableEntryCount - 1].keyword, "SaveSimulatorOutput");
    EXPECT_EQ(KeywordTable[kKeywordTableEntryCount - 1].tokenCode, 212);
    ip_parse p(KeywordTable, " \t");
    EXPECT_EQ(p.GetEntryCount(), 167);
}

TEST(KeywordTable, LookupsByWordAndCode)
{
    ip_parse p(KeywordTable, " \t");
    struct Case
    {
        const char* word;
        // The colon is part of the word, and so is the case: "ClearWorkspace:" is 192 but
        // "ClearWorkspace" 193, and "COUNTER:" is 117 but "counter" 116.
        int code;
        int minCount;
    } cases[] = {
        {"MODULE:", 1, 0},
        {"VEMO_VERSION:", 3, 1},
        {"IOCELL", 7, 0},
        {"INPUT_IO_CELL", 7, 0},
        {"OUTPUT_IO_CELL", 7, 0},
        {"NORMAL_IN_CHIP_MODULE", 8, 0},
        {"INPUT:", 31, 6},
        {"IOCELL_INPUT:", 38, 6},
        {"VALUE:", 45, 4},
        {"CAPACITOR:", 79, 2},
        {"SAVED_VARIABLES:", 87, 1},
        {"STRING_VARIABLE:", 93, 0},
        {"MINSTEP", 111, 0},
        {"SIMSTEP:", 112, 1},
        {"DOUBLEARRAY:", 133, 3},
        {"INTELLSTRING:", 134, 0},
        {"CString", 140, 0},
        {"LUT:", 114, 5},
        {"SARLUT:", 115, 6},
        {"COUNTER:", 117, 2},
        {"counter", 116, 2},
        {"IPCHECKSUM:", 187, 1},
        {"APPROVAL_LVL:", 188, 1},
        {"ClearWorkspace:", 192, 0},
        {"ClearWorkspace", 193, 0},
        {"Chip:", 200, 0},
        {"MakeChip", 201, 0},
        {"CAMQueryDirtyFlag", 216, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(p.GetTokenCode(c.word), c.code) << c.word;
        EXPECT_EQ(p.GetTokenCodeOfString(c.word), c.code) << c.word;
        EXPECT_EQ(p.GetMinParameterCount(c.code), c.minCount) << c.word;
    }
    // Shared codes resolve to the first keyword in table order.
    EXPECT_EQ(p.GetKeywordText(7), "IOCELL");
    // NORMAL_IN_CHIP_MODULE has code 8 too, but STANDARD stands earlier in the table. Going from
    // word to code and back therefore need not return the same word.
    EXPECT_EQ(p.GetKeywordText(8), "STANDARD");
    EXPECT_EQ(p.GetKeywordText(111), "MINSTEP:");
    EXPECT_EQ(p.GetKeywordText(200), "MakeChip:");
    // Absent words and codes.
    EXPECT_EQ(p.GetTokenCode("module:"), -1);
    EXPECT_EQ(p.GetTokenCode("MODULE"), -1);
    EXPECT_EQ(p.GetTokenCode(""), -1);
    // An unknown code gives an empty keyword, a null usage text and a count of -1. The end
    // marker's 9999 is treated as unknown too, not as an entry.
    for (int code : {0, 24, 27, 92, 150, 186, 9999}) {
        EXPECT_EQ(p.GetKeywordText(code), "") << code;
        EXPECT_EQ(p.GetUsageText(code), nullptr) << code;
        EXPECT_EQ(p.GetMinParameterCount(code), -1) << code;
    }
}

TEST(KeywordTable, UsageTexts)
{
    ip_parse p(KeywordTable, " \t");
    struct Case
    {
        // An entry without usage text yields "" or " ", never null in these rows. Null is kept for
        // codes the table does not have, so callers can tell the two apart.
        int code;
        const char* text;
    } cases[] = {
        {1, "FMT: MODULE: does not require any parameters"},
        {4, "MODULE_NAME:\trequires one parameter"},
        {31, "INPUT: Requires 6 parameters: name 1/0 1/0 top/bottom/left/right x y "},
        {38, "IOCELL_INPUT: Requires 6 parameters: name 1/0 1/0 top/bottom/left/right x y "},
        {10, "CHIPVERSION: requires one or more parameters"},
        {15, "BITMAP: requires one parameter, the name of the bitmap"},
        {19, "POLYLINE: requires a variable number of parameters > 5"},
        {112, "SIMSTEP: requires 1 argument either MINSTEP: or FROMCLOCK: "},
        {133, "DOUBLEARRAY: requires 3 parametres Name size fill"},
        {117, "COUNTER: Requires 2 parameters: example COUNTER: Name value"},
        {187, "IPCHECKSUM: Requires 1 parameter IPCHECKSUM: value"},
        {126, ""},
        {125, ""},
        {128, ""},
        {86, ""},
        {89, ""},
        {95, ""},
        {136, ""},
        {141, ""},
        {142, ""},
        {149, ""},
        {120, ""},
        {121, ""},
        {192, ""},
        {216, ""},
        {111, " "},
        {113, " "},
    };
    for (const Case& c : cases) {
        ASSERT_NE(p.GetUsageText(c.code), nullptr) << c.code;
        EXPECT_STREQ(p.GetUsageText(c.code), c.text) << c.code;
    }
    // The usage text of these keywords opens with the keyword itself, so the expected text is
    // built from the word and a common tail.
    const char* contacts[] = {
        "NULL_INPUT:", "OUTPUT:", "SAR_OUTPUT:", "VDC_OUTPUT:", "COMP1_INPUT:", "CHIP_OUTPUT:"};
    for (const char* kw : contacts)
        EXPECT_EQ(std::string(p.GetUsageText(p.GetTokenCode(kw))),
                  std::string(kw) + " Requires 6 parameters: name 1/0 1/0 top/bottom/left/right x y ");
}

TEST(Tokenizer, WordExtractionCases)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::vector<std::string> words;
        // Kept apart from the size of words because the two can differ. A quoted text holding //
        // counts 0 and an unclosed quote is not counted, yet both are extracted as words.
        int count;
    } cases[] = {
        {"quoted with comment", "MODULE_NAME: \"My CAM\" // comment", {"MODULE_NAME:", "My CAM"}, 2},
        {"separators skipped", " \t a\t\tb  c ", {"a", "b", "c"}, 3},
        {"comment right after a word", "abc// rest", {"abc"}, 1},
        {"comment only", "// all comment", {}, 0},
        {"slashes inside quotes", "\"a//b\"", {"a//b"}, 0},
        {"quote inside word", "ab\"cd", {"ab\"cd"}, 1},
        {"quoted then word", "\"abc\"def", {"abc", "def"}, 2},
        {"unclosed quote runs to line end", "x \"open text\nnext", {"x", "open text"}, 1},
        {"newline ends the words", "a b\nc", {"a", "b"}, 2},
        {"single slash is text", "a/b c", {"a/b", "c"}, 2},
        {"empty text", "", {}, 0},
        {"blank line", "   \n", {}, 0},
    };
    ip_parse p(KeywordTable, " \t");
    for (const Case& c : cases) {
        EXPECT_EQ(allWords(p, c.text), c.words) << c.name;
        EXPECT_EQ(p.CountWords(c.text), c.count) << c.name;
    }
}

TEST(Tokenizer, EmptyQuotedStringCountsButExtractsEmpty)
{
    ip_parse p(KeywordTable, " \t");
    std::string text = "\"\" abc";
    EXPECT_EQ(p.CountWords(text), 2);
    int pos = 0;
    EXPECT_EQ(p.ExtractNextWord(text, pos), "");
    // Both quotes are consumed. The returned word looks the same as at the end of the text; the
    // position tells them apart, since it moves here and stays put at the end.
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(p.ExtractNextWord(text, pos), "abc");
}

TEST(Tokenizer, PositionsAndLastWord)
{
    ip_parse p(KeywordTable, " \t");
    // Offsets used below: ab at 2, the opening quote at 5, cd ef from 6, the comment at 13, the
    // newline at 17 and next at 18.
    std::string text = "  ab \"cd ef\" // x\nnext";
    int pos = 0;
    EXPECT_EQ(p.ExtractNextWord(text, pos), "ab");
    EXPECT_EQ(p.myLastWordStart, 2);
    EXPECT_EQ(pos, 5); // the ending separator is consumed
    EXPECT_EQ(p.ExtractNextWord(text, pos), "cd ef");
    EXPECT_EQ(p.myLastWordStart, 6); // after the opening quote
    EXPECT_EQ(p.GetLastWord(), "cd ef");
    // The comment moves to the newline, the next call past it.
    EXPECT_EQ(p.ExtractNextWord(text, pos), "");
    // Two empty words separate the lines: one call stops on the newline at 17, the following one
    // steps over it to 18. A caller that stops at the first empty word stays within its line.
    EXPECT_EQ(text[pos], '\n');
    EXPECT_EQ(p.ExtractNextWord(text, pos), "");
    EXPECT_EQ(pos, static_cast<int>(text.find("next")));
    EXPECT_EQ(p.ExtractNextWord(text, pos), "next");
    // At the end the position stays.
    int end = pos;
    EXPECT_EQ(p.ExtractNextWord(text, pos), "");
    EXPECT_EQ(pos, end);
}

TEST(Tokenizer, GetNextWordCutsToTheBuffer)
{
    ip_parse p(KeywordTable, " \t");
    std::string text = "abcdefghij k";
    int pos = 0;
    char buf[5];
    // Five bytes hold four characters and the terminator, and the result is the stored length, not
    // the word's. The position still passes the whole word, so "efghij" is dropped and the next
    // call returns k.
    EXPECT_EQ(p.GetNextWord(text, pos, buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(p.GetNextWord(text, pos, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "k");
    // A word longer than the work buffer is kept whole in a string.
    std::string longWord(10000, 'w');
    pos = 0;
    std::string out;
    EXPECT_EQ(p.GetNextWordString(longWord + " z", pos, out), 10000);
}

TEST(Tokenizer, SingleCharacterKeywordMode)
{
    ip_parse p(kPlusTable, " \t");
    // The mode is looked at on each call, so one parser can switch between splitting at '+' and
    // taking it as text, as the end of this test does.
    p.mySingleCharKeywordMode = true;
    EXPECT_EQ(allWords(p, "a+b"), (std::vector<std::string>{"a", "+", "b"}));
    // Counting gives 2 where extraction gives 3: a is one word, and the '+' begins a second that b
    // continues.
    EXPECT_EQ(p.CountWords("a+b"), 2);
    // A keyword character that begins a word is counted, and what follows continues that word.
    EXPECT_EQ(p.CountWords("+ab"), 1);
    EXPECT_EQ(allWords(p, "+ab"), (std::vector<std::string>{"+", "ab"}));
    EXPECT_EQ(p.IsSingleCharKeyword('+'), 1);
    EXPECT_EQ(p.IsSingleCharKeyword('-'), 0);
    p.mySingleCharKeywordMode = false;
    EXPECT_EQ(allWords(p, "a+b"), (std::vector<std::string>{"a+b"}));
    EXPECT_EQ(p.CountWords("a+b"), 1);
}

TEST(Tokenizer, SeparatorsAndParentheses)
{
    ip_parse p(KeywordTable, " \t");
    EXPECT_EQ(p.GetSeparators(), " \t");
    EXPECT_EQ(p.IsSeparator(' '), 1);
    // The terminator must not pass for a separator. A plain strchr over the separator string would
    // find it there.
    EXPECT_EQ(p.IsSeparator('\0'), 0);
    EXPECT_EQ(p.IsSeparator(','), 0);
    struct Case
    {
        std::string in, out;
    } cases[] = {
        {"f(a, b)", "f(a,b)"},
        {"f( a )\tg(\tb , c ) h", "f(a)\tg(b,c) h"},
        {"no parens here", "no parens here"},
        {"open ( without close", "open ( without close"},
        {"x) (a b", "x) (a b"},
        {"(a b) c (d e", "(ab) c (d e"},
    };
    // Only a "(" with a ")" behind it is treated as a pair. In "(a b) c (d e" the first pair loses
    // its blank and the open one keeps it; separators outside parentheses stay.
    for (const Case& c : cases) {
        std::string s = c.in;
        p.RemoveSeparatorsInParentheses(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
    // Newlines are trimmed from the front as well, although they are not among the separators
    // given to the parser. The blank at the end stays.
    std::string lead = " \t\n \tword ";
    p.TrimLeadingSeparators(lead);
    EXPECT_EQ(lead, "word ");
    std::string all = " \t\n";
    p.TrimLeadingSeparators(all);
    EXPECT_EQ(all, "");

    // Separators are cut to 79 characters, and a null pointer clears them instead of keeping the
    // former set.
    std::string longSeps(100, ',');
    p.SetSeparators(longSeps.c_str());
    EXPECT_EQ(p.GetSeparators().size(), 79u);
    p.SetSeparators(nullptr);
    EXPECT_EQ(p.GetSeparators(), "");
    // The result is the size of the buffer, not the request: 100 still gives 6000, and 9000 gives
    // 9250, which is 250 to spare.
    EXPECT_EQ(p.ReserveBufferSize(100), 6000);
    EXPECT_EQ(p.ReserveBufferSize(9000), 9250);
}

TEST(Tokenizer, WordLists)
{
    ip_parse p(KeywordTable, " \t");
    EXPECT_EQ(p.IsWordInList("MODULE: INPUT:  OUTPUT:", "INPUT:"), 1);
    EXPECT_EQ(p.IsWordInList("MODULE: INPUT:", "INPUT"), 0);
    EXPECT_EQ(p.IsWordInList("a \"\" b", "b"), 0); // the search ends at the first empty word
    EXPECT_EQ(p.IsWordInList("", "a"), 0);
    // The code is first turned into its keyword, here IOCELL, and that word is searched for.
    // INPUT_IO_CELL shares code 7 but is a different word, so the next check gives 0.
    EXPECT_EQ(p.IsKeywordInList(7, "x IOCELL y"), 1);
    EXPECT_EQ(p.IsKeywordInList(7, "x INPUT_IO_CELL y"), 0);
    EXPECT_EQ(p.IsKeywordInList(92, "x"), 0);
}

TEST(Tokenizer, FreeFunctions)
{
    EXPECT_EQ(CountWordsOfText("a \"b c\" d // e"), 3);
    int pos = 0;
    // Leaves pos behind "one", from where the GetNextWordOfText call below goes on to "two".
    EXPECT_EQ(ExtractNextWordOfText("  one two", pos), "one");
    char buf[8];
    EXPECT_EQ(GetNextWordOfText("  one two", pos, buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "two");
}

TEST(Tokenizer, NumberAndIdentifierChecks)
{
    struct IntCase
    {
        const char* text;
        // Both bounds belong to the range. The last row does not fit an int: cut to 32 bits,
        // 99999999999 would become 1215752191 and pass as being in range, so the overflow has to
        // be noticed.
        int low, high, expected;
    } ints[] = {
        {" 12 ", 0, 20, 1},
        {"12", 0, 20, 1},
        {"0", 0, 20, 1},
        {"20", 0, 20, 1},
        {"21", 0, 20, 0},
        {"-1", 0, 20, 0},
        {"-5", -10, 0, 1},
        {"+7", 0, 20, 1},
        {"12a", 0, 20, 0},
        {"", 0, 20, 0},
        {"1.5", 0, 20, 0},
        {"  ", 0, 20, 1},
        {"99999999999", 0, 2147483647, 0},
    };
    for (const IntCase& c : ints)
        EXPECT_EQ(IsIntegerInRange(c.text, c.low, c.high), c.expected) << "'" << c.text << "'";

    struct RealCase
    {
        const char* text;
        // Both bounds count as inside, as "2.0" shows. "1e3" is refused although 1000 lies within
        // 0 to 10000, because exponents are not accepted.
        float low, high;
        int expected;
    } reals[] = {
        {"1.5", 0, 2, 1}, {" -0.5 ", -1, 0, 1}, {"1e3", 0, 10000, 0}, {"3", 0, 2, 0},
        {"", 0, 2, 0},    {"2.0", 0, 2, 1},     {"x", 0, 2, 0},
    };
    for (const RealCase& c : reals)
        EXPECT_EQ(IsRealInRange(c.text, c.low, c.high), c.expected) << "'" << c.text << "'";

    // The first character may be a letter, an underscore, a minus or a dot, but not a digit. A
    // minus is refused further on, as in "a-b".
    struct IdCase
    {
        const char* text;
        int expected;
    } ids[] = {{"_x1", 1}, {"-x", 1}, {".a", 1}, {"abc", 1}, {"1x", 0}, {"a-b", 0}, {"a b", 0}, {"", 0}};
    for (const IdCase& c : ids)
        EXPECT_EQ(IsValidIdentifier(c.text), c.expected) << "'" << c.text << "'";
}

TEST(Tokenizer, ArrayRanges)
{
    struct Case
    {
        const char* text;
        // A range needs two numbers inside the brackets, the first not above the last, parted by
        // "..", ":", "-" or ",". A lone index is not a range, while the name in front may be
        // empty, as in "[2,2]".
        int ok, first, last;
        const char* base;
    } cases[] = {
        {"gain[1..4]", 1, 1, 4, "gain"}, {"x[3:5]", 1, 3, 5, "x"}, {"x[3..5]", 1, 3, 5, "x"},
        {"x[ 3 - 5 ]", 1, 3, 5, "x"},    {"x[3]", 0, 0, 0, ""},    {"x[a:b]", 0, 0, 0, ""},
        {"x[5:3]", 0, 0, 0, ""},         {"x]3:5[", 0, 0, 0, ""},  {"x[3:", 0, 0, 0, ""},
        {"x[3:]5", 0, 0, 0, ""},         {"[2,2]", 1, 2, 2, ""},   {"noBrackets", 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        int first = -1, last = -1;
        std::string base = "unset";
        EXPECT_EQ(ParseArrayRange(c.text, first, last, base), c.ok) << c.text;
        EXPECT_EQ(IsArrayRangeName(c.text), c.ok) << c.text;
        // The outputs are compared only after a successful parse; the zeros in the refused rows
        // are fillers and promise nothing about what a failed call leaves behind.
        if (c.ok) {
            EXPECT_EQ(first, c.first) << c.text;
            EXPECT_EQ(last, c.last) << c.text;
            EXPECT_EQ(base, c.base) << c.text;
            EXPECT_EQ(GetArrayRangeBaseName(c.text), c.base) << c.text;
            EXPECT_EQ(GetArrayRangeFirst(c.text), c.first) << c.text;
            EXPECT_EQ(GetArrayRangeLast(c.text), c.last) << c.text;
        }
    }
}

TEST(ReadKeywordLine, WordsAcrossLinesAndPrematureEnd)
{
    std::vector<std::string> lines = {"MODULE: x\n", "\n", "   // only a comment\n", "f(a, b) \"q r\"\n",
                                      "END\n"};
    cStdioFileArray reader;
    ASSERT_EQ(reader.LoadFromStringArray("reload_circuit.vmo", lines, 1, 6), 1);
    ip_parse p(KeywordTable, " \t");
    std::string word, errors;
    std::vector<std::string> got;
    // The loop ends when no word is left, and that itself records the premature end. Even a file
    // read completely leaves this error, so a caller must stop at its own last keyword to avoid
    // it.
    while (p.ReadKeywordLine(word, reader, errors) > 0)
        got.push_back(word);
    // Blank and comment lines give no words. The blank inside f(a, b) is removed before the line
    // is split, which keeps the call together as one word.
    EXPECT_EQ(got, (std::vector<std::string>{"MODULE:", "x", "f(a,b)", "q r", "END"}));
    EXPECT_EQ(errors, "Premature end of file reached, line 6. \n");
    // The message goes to two places, the caller's string and the reader's own list, where it
    // carries its line number.
    ASSERT_EQ(reader.GetErrors().size(), 1u);
    EXPECT_EQ(reader.GetErrors()[0].lineNumber, 6);
    EXPECT_EQ(reader.GetErrors()[0].text, "Premature end of file reached, line 6. \n");
    EXPECT_EQ(word, "");
}

TEST(ReadKeywordLine, ResetDropsThePendingLine)
{
    std::vector<std::string> lines = {"a b c\n", "d\n"};
    cStdioFileArray reader;
    reader.LoadFromStringArray("reload_circuit.vmo", lines, 1, 3);
    ip_parse p(KeywordTable, " \t");
    std::string word, errors;
    EXPECT_EQ(p.ReadKeywordLine(word, reader, errors), 1);
    EXPECT_EQ(word, "a");
    // The true argument discards "b c", still pending from the first line, and the word comes from
    // the next line. The parser holds that rest, not the reader.
    EXPECT_EQ(p.ReadKeywordLine(word, reader, errors, true), 1);
    EXPECT_EQ(word, "d");
    EXPECT_TRUE(errors.empty());
}

TEST(ReadKeywordLine, LongLineKeepsEveryWord)
{
    // The words after the first run far beyond 1199 characters; none may be lost.
    std::string line = "VALUE:";
    std::vector<std::string> expected = {"VALUE:"};
    for (int i = 0; i < 500; ++i) {
        std::string w = "w" + std::to_string(i);
        line += " " + w;
        expected.push_back(w);
    }
    // The line is 2396 characters long: 6 for "VALUE:", then 10 words of 3, 90 of 4 and 400 of 5,
    // each counted with its blank.
    ASSERT_GT(line.size(), 2000u);
    std::vector<std::string> lines = {line + "\n"};
    cStdioFileArray reader;
    reader.LoadFromStringArray("reload_circuit.vmo", lines, 1, 2);
    ip_parse p(KeywordTable, " \t");
    std::string word, errors;
    std::vector<std::string> got;
    while (p.ReadKeywordLine(word, reader, errors) > 0)
        got.push_back(word);
    EXPECT_EQ(got, expected);
}

TEST(ReadKeywordLine, TemporarySeparators)
{
    std::vector<std::string> lines = {"a,b c\n"};
    cStdioFileArray reader;
    reader.LoadFromStringArray("reload_circuit.vmo", lines, 1, 2);
    ip_parse p(KeywordTable, " \t");
    std::string word, errors;
    // The comma applies to this call alone. It cuts off "a", the rest "b c" stays pending, and the
    // next call splits that at the blank again with the restored separators.
    EXPECT_EQ(p.ReadKeywordLineWithSeparators(word, ",", reader, errors), 1);
    EXPECT_EQ(word, "a");
    EXPECT_EQ(p.GetSeparators(), " \t");
    EXPECT_EQ(p.ReadKeywordLine(word, reader, errors), 1);
    EXPECT_EQ(word, "b");
}

// The first word of a line is a keyword only when it is written bare; quotes and comments hide it.
TEST(KeywordRules, LineKeyword)
{
    const struct
    {
        const char* line;
        int32_t code;
    } rows[] = {
        {"   BEGIN_VEMO_CHIPSAVE: \"Ghost\"\n", kw::BEGIN_VEMO_CHIPSAVE},
        {"\tENDMODULE: \n", kw::ENDMODULE},
        {"MODULE://a comment right after the word\n", kw::MODULE},
        {"\"BEGIN_VEMO_CHIPSAVE:\" 1 INTEGER_VARIABLE:\n", -1},
        {"// MODULE:\n", -1},
        {"MODULE:x\n", -1},
        {"module:\n", -1},
        {"\n", -1},
        {"", -1},
    };
    for (const auto& r : rows)
        EXPECT_EQ(kw::LineKeyword(r.line), r.code) << r.line;
    EXPECT_EQ(kw::Keyword(kw::IOCELL), "IOCELL");
    // OUTPUT_IO_CELL maps to the shared code, while the code maps back to IOCELL, the first of its
    // words.
    EXPECT_EQ(kw::CodeOf("OUTPUT_IO_CELL"), kw::IOCELL);
    EXPECT_EQ(kw::Keyword(92), "");
}

// A word written as the fields of its kind write it reads back through the tokenizer as itself, or its
// field refuses it: no text is taken that would come back as another.
TEST(KeywordRules, WrittenWordsReadBackOrAreRefused)
{
    const struct
    {
        const char* word;
        // Quotes are added where the bare word would read differently: when it is empty, holds a
        // separator or //, or is itself a keyword such as "CIRCUIT:". A quote inside a word is
        // plain text and stays bare, but one at the front would open a quoted string, and one in a
        // word that needs quotes would close it early; both are refused.
        const char* written; // null: refused
    } rows[] = {
        {"plain", "plain"},
        {"", "\"\""},
        {"Gain Group", "\"Gain Group\""},
        {"a\tb", "\"a\tb\""},
        {"CIRCUIT:", "\"CIRCUIT:\""},
        {"CIRCUIT: x", "\"CIRCUIT: x\""},
        {"a//b", "\"a//b\""},
        {"ab\"c", "ab\"c"},
        {"\"lead", nullptr},
        {"a \"b\"", nullptr},
        {"two\nlines", nullptr},
    };
    ip_parse p(KeywordTable, " \t");
    for (const auto& r : rows) {
        SCOPED_TRACE(r.word);
        const std::string refusal = kw::FieldRefusal(kw::CODEGROUP, r.word);
        if (!r.written) {
            EXPECT_NE(refusal, "");
            continue;
        }
        EXPECT_EQ(refusal, "");
        const std::string written = kw::WrittenWord(r.word);
        EXPECT_EQ(written, r.written);
        int pos = 0;
        // The text is built anew for each call but is identical, so pos carries over from one to
        // the next.
        EXPECT_EQ(p.ExtractNextWord("CODEGROUP: " + written + " next\n", pos), "CODEGROUP:");
        EXPECT_EQ(p.ExtractNextWord("CODEGROUP: " + written + " next\n", pos), r.word);
        // Reading on to "next" shows that the written word ended where it should. For the empty
        // word this is the real check, since its extraction alone looks like the end of the text.
        EXPECT_EQ(p.ExtractNextWord("CODEGROUP: " + written + " next\n", pos), "next");
    }
    // A quoted field cannot hold a quote; a line's rest cannot hold a line end; a keyword without a
    // field of its own takes any text.
    EXPECT_EQ(kw::FieldRefusal(kw::NOTETEXT, "a\"b"), "holds a quote");
    EXPECT_EQ(kw::FieldRefusal(kw::NOTETEXT, "a b"), "");
    EXPECT_EQ(kw::FieldRefusal(kw::FUNCTIONSET, "a \"b\""), "");
    EXPECT_EQ(kw::FieldRefusal(kw::FUNCTIONSET, "a\nb"), "holds a line end");
    EXPECT_EQ(kw::FieldRefusal(kw::SIMSTEP, "\"\n"), "");
}
