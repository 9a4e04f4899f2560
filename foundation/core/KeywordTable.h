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

// Token codes of the automation command keywords, FIRST to LAST.
namespace cmdtok {
constexpr int CLEAR_WORKSPACE_HEADER = 192, CLEAR_WORKSPACE = 193, CLEAR_WORKSPACE_UNCONDITIONAL = 194,
              MAKE_CAM_HEADER = 195, MAKE_CAM_HEADER1 = 196, MAKE_CAM = 197, SET_CAM = 198, CHANGE_CAM = 199,
              CHIP_HEADER = 200, MAKE_CHIP = 201, MAKE_NET_HEADER = 202, MAKE_NET = 203,
              DELETE_ALL_CHIPS = 204, CHANGE_INPUT_CELL = 205, CHANGE_OUTPUT_CELL = 206, SET_WIRE_NAME = 207,
              DOWNLOAD_CHIP = 208, MAKE_GEN = 209, MAKE_OPROBE = 210, CREATE_SIM_EQUATIONS = 211,
              SAVE_SIMULATOR_OUTPUT = 212, RUN_SIMULATION = 213, EXIT_KP40 = 214, CAM_QUERY_PARAMETERS = 215,
              CAM_QUERY_DIRTY_FLAG = 216;
constexpr int FIRST = CLEAR_WORKSPACE_HEADER, LAST = CAM_QUERY_DIRTY_FLAG;
} // namespace cmdtok
