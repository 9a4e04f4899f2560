#pragma once
// The program's one keyword table: every keyword of the text formats with its token code, usage
// message and minimum number of parameters.
#include <cstdint>

struct KeywordEntry
{
    const char* keyword;   // null in the end marker
    int32_t tokenCode;     // 9999 marks the end of a table
    const char* usageText; // message for too few parameters; may be empty
    int32_t minParameterCount;
};

// Token code of the end marker; only the code marks the end of a table.
constexpr int32_t kKeywordTableEndCode = 9999;

// Number of entries of KeywordTable, the end marker not included.
constexpr int kKeywordTableEntryCount = 167;

// kKeywordTableEntryCount entries followed by the end marker.
extern const KeywordEntry KeywordTable[kKeywordTableEntryCount + 1];
