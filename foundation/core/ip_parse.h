#pragma once
// Keyword tokenizer: splits text into words against a keyword table and a separator set.
#include "foundation/core/KeywordTable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class cStdioFileArray;

class ip_parse
{
public:
    // Copies the separators (at most 79 kept; none for null) and takes every entry of the table up to
    // its end marker (at most 300). The table is a static array: its entries are read once and shared
    // by every tokenizer over it.
    ip_parse(const KeywordEntry* table, const char* separators);
    ~ip_parse();
    ip_parse(const ip_parse&) = default;
    ip_parse& operator=(const ip_parse&) = default;

    void SetSeparators(const char* text);
    std::string GetSeparators() const;
    // Makes the work-buffer size at least n + 250; returns the size in force.
    int ReserveBufferSize(int n);

    // Lookups: first match in table order.
    int GetTokenCode(const char* word) const;
    int GetTokenCodeOfString(const std::string& word) const;
    std::string GetKeywordText(int code) const;
    const char* GetUsageText(int code) const; // null when the code has no entry
    int GetMinParameterCount(int code) const; // -1 when the code has no entry
    int IsSeparator(char ch) const { return mySeparatorSet[static_cast<unsigned char>(ch)] ? 1 : 0; }
    int IsSingleCharKeyword(char ch) const
    {
        return myIndex->keywordChar[static_cast<unsigned char>(ch)] ? 1 : 0;
    }
    int IsWordInList(std::string_view list, std::string_view word);
    int IsKeywordInList(int code, std::string_view list);

    // Words of a text. The position is a byte offset into the text and is advanced past the word.
    std::string ExtractNextWord(std::string_view text, int& position);
    // Copies the word into buffer (cut at size - 1, always terminated); returns the copied length.
    int GetNextWord(std::string_view text, int& position, char* buffer, int size);
    int GetNextWordString(std::string_view text, int& position, std::string& out);
    int GetLastWord(std::string& out) const;
    const std::string& GetLastWord() const { return myLastWord; }
    int CountWords(std::string_view text) const;
    void RemoveSeparatorsInParentheses(std::string& line) const;
    // Whether ReadKeywordLine takes each line through RemoveSeparatorsInParentheses.
    bool DropsSeparatorsInParentheses() const { return myParenthesisRule; }
    void TrimLeadingSeparators(std::string& line) const;

    // Words of a file: the next word, reading new lines from the reader as needed. Returns the word's
    // length, or 0 at the end of the file after appending the premature-end message to errors.
    int ReadKeywordLine(std::string& word, cStdioFileArray& reader, std::string& errors, bool reset = false);
    int ReadKeywordLineWithSeparators(std::string& word, const char* separators, cStdioFileArray& reader,
                                      std::string& errors, bool reset = false);

    // The rest of the current line after the last word taken by ReadKeywordLine.
    std::string GetPendingLine() const { return myPendingLine.substr(myPendingPos); }
    int GetEntryCount() const { return static_cast<int>(myIndex->entries.size()); }

    // Owners set this directly: one-character keywords become words of their own.
    bool mySingleCharKeywordMode = false;
    // Where the last extracted word begins (after the opening quote of a quoted word).
    int myLastWordStart = 0;

private:
    struct Entry
    {
        std::string keyword;
        int32_t tokenCode;
        std::string usageText;
        int32_t minParameterCount;
    };
    const Entry* findByCode(int code) const;
    int countWordsUpTo(std::string_view text, int limit) const;
    // The next word, kept as the last word; the view is of that copy.
    std::string_view scanNextWord(std::string_view text, int& position);

    struct WordHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // What a keyword table gives: built once per table and shared by every tokenizer over it.
    struct TableIndex
    {
        std::vector<Entry> entries;
        // Keyword -> token code of its first entry: the same answer as a scan in table order.
        std::unordered_map<std::string, int, WordHash, std::equal_to<>> codeOfWord;
        bool keywordChar[256] = {}; // characters that are one-character keywords
    };
    static std::shared_ptr<const TableIndex> indexOf(const KeywordEntry* table);

    std::string mySeparators;
    bool mySeparatorSet[256] = {};
    // The characters a word scan stops at to look closer: separators, line ends, '/' and '"'.
    bool myWordStop[256] = {};
    std::shared_ptr<const TableIndex> myIndex;
    std::string myPendingLine;
    size_t myPendingPos = 0; // the pending line is myPendingLine from here on
    std::string myLastWord;
    bool myParenthesisRule = true;
    int myWorkBufferSize = 6000;
};

// The same operations by a temporary tokenizer over KeywordTable with the separators blank and tab.
int CountWordsOfText(std::string_view text);
std::string ExtractNextWordOfText(std::string_view text, int& position);
int GetNextWordOfText(std::string_view text, int& position, char* buffer, int size);

int IsIntegerInRange(std::string_view text, int32_t low, int32_t high);
int IsRealInRange(std::string_view text, float low, float high);
int IsValidIdentifier(std::string_view name);

// Array-range names such as gain[1..4].
int ParseArrayRange(std::string_view text, int& first, int& last, std::string& base);
int IsArrayRangeName(std::string_view text);
std::string GetArrayRangeBaseName(std::string_view text);
int GetArrayRangeFirst(std::string_view text);
int GetArrayRangeLast(std::string_view text);
