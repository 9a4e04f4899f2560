#pragma once
// The program's one keyword table: every keyword of the text formats with its token code, usage
// message and minimum number of parameters; the token codes by name; and the rules by which the
// readers find a keyword and the writers write the text that follows one.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The token codes of the definition and design keywords, each named by its keyword without the colon
// (the type words and the lower-case "counter" have a suffix). Codes shared by several keywords are
// named after the first of them.
namespace kw {
inline constexpr int32_t MODULE = 1, ENDMODULE = 2, VEMO_VERSION = 3, MODULE_NAME = 4, MODULE_ID = 5,
                         MODULE_TYPE = 6, IOCELL = 7, STANDARD = 8, SIMULATION = 9, CHIPVERSION = 10,
                         VMVERSION = 11, MODULE_VERSION = 12, SYMBOL = 13, ENDSYMBOL = 14, BITMAP = 15,
                         ENDBITMAP = 16, LINEDRAWING = 17, ENDLINEDRAWING = 18, POLYLINE = 19, TEXT = 20,
                         CIRCUIT = 21, ENDCIRCUIT = 22, NETLIST = 23, ENDNETLIST = 28, SUBNET = 29,
                         ENDSUBNET = 30, INPUT = 31, NULL_INPUT = 32, OUTPUT = 33, SAR_OUTPUT = 34,
                         VDC_OUTPUT = 35, COMP1_INPUT = 36, CHIP_OUTPUT = 37, IOCELL_INPUT = 38,
                         SUBNETINPUT = 39, SUBNETOUTPUT = 40, DIALOGITEMS = 41, ENDDIALOGITEMS = 42,
                         DIALOGITEMLIST = 43, ENDDIALOGITEMLIST = 44, VALUE = 45, RADIO = 46,
                         DIALOGEQUATIONS = 47, ENDDIALOGEQUATIONS = 48, ENDSIMEQUATIONS = 49,
                         SIMEQUATIONS = 50, CCODE = 51, ENDCCODE = 52, CODEGROUP = 53, ENDCODEGROUP = 54,
                         FUNCTIONSET = 55, ENDFUNCTIONSET = 56, UTLFUNCTIONS = 57, ENDUTLFUNCTIONS = 58,
                         FUNCTIONS = 59, ENDFUNCTIONS = 60, FUNCTION = 61, ENDFUNCTION = 62, DESCRIPTION = 63,
                         ENDDESCRIPTION = 64, DEPENDENCE = 65, ENDDEPENDENCE = 66, BODY = 67, ENDBODY = 68,
                         MCUSTATE = 69, ENDMCUSTATE = 70, BEGIN_BITMAP_FILE_HEADER = 71,
                         END_BITMAP_FILE_HEADER = 72, BEGIN_BITMAPINFOHEADER = 73, END_BITMAPINFOHEADER = 74,
                         BEGIN_BITMAP_COLOR_MAP_TABLE = 75, END_BITMAP_COLOR_MAP_TABLE = 76,
                         BEGIN_BITMAP_DATA = 77, END_BITMAP_DATA = 78, CAPACITOR = 79, PLIMTS = 80,
                         INSERT_BITMAP = 81, NOTES = 82, ENDNOTES = 83, NOTETEXT = 84, ENDNOTETEXT = 85,
                         GRAY = 86, SAVED_VARIABLES = 87, ENDSAVED_VARIABLES = 88, INTEGER_VARIABLE = 89,
                         LONG_INTEGER_VARIABLE = 90, DOUBLE_VARIABLE = 91, STRING_VARIABLE = 93,
                         STRING_VARIABLE_MULTI_LINE = 94, STRING_VARIABLE_MULTI_CONT = 95,
                         START_KP40_WIRES = 96, END_KP40_WIRES = 97, START_KP40_COMPOUND_WIRES = 98,
                         END_KP40_COMPOUND_WIRES = 99, START_KP40_WIRE_MESH = 100, END_KP40_WIRE_MESH = 101,
                         CLOCKA = 102, CLOCKB = 103, CLOCKC = 104, CLOCKD = 105, CLOCKRATIO = 110,
                         MINSTEP = 111, SIMSTEP = 112, FROMCLOCK = 113, LUT = 114, SARLUT = 115,
                         COUNTER_WORD = 116, COUNTER = 117, LUT_VALUE = 120, LUT_LOAD = 121,
                         IP_REVISION_HISTORY = 125, END_IP_REVISION_HISTORY = 126, IP_REVISION_ENTRY = 127,
                         END_IP_REVISION_ENTRY = 128, SIMVARIABLES = 129, ENDSIMVARIABLES = 130,
                         INTNAME = 131, DOUBLENAME = 132, DOUBLEARRAY = 133, INTELLSTRING = 134,
                         INTELLSTRINGEND = 135, DOUBLE_TYPE = 136, INT_TYPE = 137, LONG_TYPE = 138,
                         FLOAT_TYPE = 139, CSTRING_TYPE = 140, STRING_TYPE = 141, BEGIN_VEMO_VIEWSAVE = 142,
                         END_VEMO_VIEWSAVE = 143, BEGIN_VEMO_CHIPSAVE = 144, END_VEMO_CHIPSAVE = 145,
                         BEGIN_MCUSAVE = 146, END_MCUSAVE = 147, BEGIN_STATEDRIVEN_SAVE = 148,
                         END_STATEDRIVEN_SAVE = 149, IPCHECKSUM = 187, APPROVAL_LVL = 188;
} // namespace kw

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

namespace kw {

// The keyword of a code (the first in table order); empty when none.
const std::string& Keyword(int32_t code);
// The code of the first entry of a word; -1 when it is no keyword.
int32_t CodeOf(std::string_view word);

// The first word of a line as the readers take it (blank and tab separate words, "//" begins a
// comment): its code when it is a keyword written bare. -1 for a line without a word, for a word that
// is no keyword and for a quoted one: quotes keep a text from being taken for its keyword.
int32_t LineKeyword(std::string_view line);

// How the text after a keyword is written, so that the reader of that keyword gives it back.
enum class FieldForm : uint8_t {
    Word,       // a word, bare when it reads back so and else between quotes (WrittenWord)
    QuotedWord, // a word, always between quotes
    RestOfLine, // the rest of the keyword's line
};
struct KeywordField
{
    int32_t code;
    FieldForm form;
};
// The field of a keyword's text; null for a keyword that takes no text of its own.
const KeywordField* FieldOf(int32_t code);

// The word as a Word field writes it: bare when the tokenizer reads it back as this word (it is not
// empty, holds no blank, tab, quote, "//" or line end, and is no keyword), else between quotes.
std::string WrittenWord(std::string_view word);
// Empty when the text can be written in the keyword's field and read back as it is; otherwise what
// keeps it from that, for the reader's message ("holds a quote", ...).
std::string FieldRefusal(int32_t code, std::string_view text);

// Empty when the text holds no control character (below 0x20 but tab and newline, or 0x7F);
// otherwise "holds the control character 0x.." for the first one. No name of a record holds one: a
// NUL ends the name where it is written, and the readers split words at other ones or not.
std::string ControlCharacterRefusal(std::string_view text);
// The message of a reader that refuses a line for its control character; empty when it holds none.
std::string ControlCharacterLine(const std::string& file, int line, std::string_view text);

} // namespace kw
