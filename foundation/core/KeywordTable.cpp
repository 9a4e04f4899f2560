/*
 * Maps the keywords of the line-based text format to integer codes and back, and decides whether a
 * field's text can be written so that it reads back unchanged. A constant table lists each keyword
 * with its code; the first lookup builds an index from it, which the later lookups share and none
 * changes. Readers go from a line through LineKeyword to CodeOf and get a code or -1. Writers go
 * the other way: Keyword gives a code's spelling, FieldRefusal judges a text by the form listed
 * for its field, and WrittenWord adds quotes where a bare word would be read differently. The
 * quoting rules call CodeOf too, so a new table entry also changes which words are written in
 * quotes.
 */
#include "foundation/core/KeywordTable.h"

#include <cstdio>

#include <algorithm>
#include <array>
#include <bitset>
#include <unordered_map>

// Table order matters: lookups by code take the first entry, so shared codes resolve to the first
// keyword listed.
const KeywordEntry KeywordTable[kKeywordTableEntryCount + 1] = {
    {"MODULE:", kw::MODULE, "FMT: MODULE: does not require any parameters", 0},
    {"ENDMODULE:", kw::ENDMODULE, "ENDMODULE: does not require any parameters", 0},
    {"END_IP_REVISION_HISTORY:", kw::END_IP_REVISION_HISTORY, "", 0},
    {"IP_REVISION_HISTORY:", kw::IP_REVISION_HISTORY, "", 0},
    {"IP_REVISION_ENTRY:", kw::IP_REVISION_ENTRY, "IP_REVISION_ENTRY: requires one parameter", 1},
    {"END_IP_REVISION_ENTRY:", kw::END_IP_REVISION_ENTRY, "", 0},
    {"VEMO_VERSION:", kw::VEMO_VERSION, "VEMO_VERSION: requires one parameter, the program version", 1},
    {"IOCELL", kw::IOCELL, "IOCELL does not require any parameters", 0},
    {"INPUT_IO_CELL", kw::IOCELL, "INPUT_IO_CELL does not require any parameters", 0},
    {"OUTPUT_IO_CELL", kw::IOCELL, "OUTPUT_IO_CELL does not require any parameters", 0},
    {"STANDARD", kw::STANDARD, "STANDARD does not require any parameters", 0},
    {"NORMAL_IN_CHIP_MODULE", kw::STANDARD, "NORMAL_IN_CHIP_MODULE does not require any parameters", 0},
    {"SIMULATION", kw::SIMULATION, "SIMULATION does not require any parameters", 0},
    {"MODULE_NAME:", kw::MODULE_NAME, "MODULE_NAME:\trequires one parameter", 1},
    {"MODULE_ID:", kw::MODULE_ID, "MODULE_ID:\trequires one parameter", 1},
    {"MODULE_TYPE:", kw::MODULE_TYPE, "MODULE_TYPE:\trequires one parameter", 1},
    {"CHIPVERSION:", kw::CHIPVERSION, "CHIPVERSION: requires one or more parameters", 1},
    {"VMVERSION:", kw::VMVERSION, "VMVERSION: requires one parameter", 1},
    {"MODULE_VERSION:", kw::MODULE_VERSION, "MODULE_VERSION: requires one parameter", 1},
    {"SYMBOL:", kw::SYMBOL, "SYMBOL: does not require any parameters", 0},
    {"ENDSYMBOL:", kw::ENDSYMBOL, "ENDSYMBOL: does not require any parameters", 0},
    {"BITMAP:", kw::BITMAP, "BITMAP: requires one parameter, the name of the bitmap", 1},
    {"ENDBITMAP:", kw::ENDBITMAP, "ENDBITMAP: does not require any parameters", 0},
    {"LINEDRAWING:", kw::LINEDRAWING, "LINEDRAWING: requires one parameter, the name of the line drawing", 1},
    {"ENDLINEDRAWING:", kw::ENDLINEDRAWING, "ENDLINEDRAWING: does not require any parameters", 0},
    {"POLYLINE:", kw::POLYLINE, "POLYLINE: requires a variable number of parameters > 5", 0},
    {"TEXT:", kw::TEXT, "TEXT: does not require any parameters", 0},
    {"CIRCUIT:", kw::CIRCUIT, "CIRCUIT: does not require any parameters", 0},
    {"ENDCIRCUIT:", kw::ENDCIRCUIT, "ENDCIRCUIT: does not require any parameters", 0},
    {"NETLIST:", kw::NETLIST, "NETLIST: requires one parameter", 1},
    {"ENDNETLIST:", kw::ENDNETLIST, "ENDNETLIST: does not require any parameters", 0},
    {"SUBNET:", kw::SUBNET, "SUBNET: does not require any parameters", 0},
    {"ENDSUBNET:", kw::ENDSUBNET, "ENDSUBNET: does not require any parameters", 0},
    {"INPUT:", kw::INPUT, "INPUT: Requires 6 parameters: name 1/0 1/0 top/bottom/left/right x y ", 6},
    {"NULL_INPUT:", kw::NULL_INPUT,
     "NULL_INPUT: Requires 6 parameters: name 1/0 1/0 top/bottom/left/right x y ", 6},
    {"OUTPUT:", kw::OUTPUT, "OUTPUT: Requires 6 parameters: name 1/0 1/0 top/bottom/left/right x y ", 6},
    {"SAR_OUTPUT:", kw::SAR_OUTPUT,
     "SAR_OUTPUT: Requires 6 parameters: name 1/0 1/0 top/bottom/left/right x y ", 6},
    {"VDC_OUTPUT:", kw::VDC_OUTPUT,
     "VDC_OUTPUT: Requires 6 parameters: name 1/0 1/0 top/bottom/left/right x y ", 6},
    {"COMP1_INPUT:", kw::COMP1_INPUT,
     "COMP1_INPUT: Requires 6 parameters: name 1/0 1/0 top/bottom/left/right x y ", 6},
    {"CHIP_OUTPUT:", kw::CHIP_OUTPUT,
     "CHIP_OUTPUT: Requires 6 parameters: name 1/0 1/0 top/bottom/left/right x y ", 6},
    {"IOCELL_INPUT:", kw::IOCELL_INPUT,
     "IOCELL_INPUT: Requires 6 parameters: name 1/0 1/0 top/bottom/left/right x y ", 6},
    {"SUBNETINPUT:", kw::SUBNETINPUT, "SUBNETINPUT: requires one parameter", 1},
    {"SUBNETOUTPUT:", kw::SUBNETOUTPUT, "SUBNETOUTPUT: requires one parameter", 1},
    {"DIALOGITEMS:", kw::DIALOGITEMS, "DIALOGITEMS: does not require any parameters", 0},
    {"ENDDIALOGITEMS:", kw::ENDDIALOGITEMS, "ENDDIALOGITEMS: does not require any parameters", 0},
    {"DIALOGITEMLIST:", kw::DIALOGITEMLIST, "DIALOGITEMLIST: requires one parameter", 1},
    {"ENDDIALOGITEMLIST:", kw::ENDDIALOGITEMLIST, "ENDDIALOGITEMLIST: does not require any parameters", 0},
    {"VALUE:", kw::VALUE, "VALUE: requires 4 parameters", 4},
    {"RADIO:", kw::RADIO, "RADIO: requires 4 parameters", 4},
    {"DIALOGEQUATIONS:", kw::DIALOGEQUATIONS, "DIALOGEQUATIONS: does not require any parameters", 0},
    {"ENDDIALOGEQUATIONS:", kw::ENDDIALOGEQUATIONS, "ENDDIALOGEQUATIONS: does not require any parameters", 0},
    {"ENDSIMEQUATIONS:", kw::ENDSIMEQUATIONS, "ENDSIMEQUATIONS: does not require any parameters", 0},
    {"SIMEQUATIONS:", kw::SIMEQUATIONS, "SIMEQUATIONS: does not require any parameters", 0},
    {"CCODE:", kw::CCODE, "CCODE: does not require any parameters", 0},
    {"ENDCCODE:", kw::ENDCCODE, "ENDCCODE: does not require any parameters", 0},
    {"CODEGROUP:", kw::CODEGROUP, "CODEGROUP: does not require any parameters", 0},
    {"ENDCODEGROUP:", kw::ENDCODEGROUP, "ENDCODEGROUP: does not require any parameters", 0},
    {"FUNCTIONSET:", kw::FUNCTIONSET, "FUNCTIONSET: does not require any parameters", 0},
    {"ENDFUNCTIONSET:", kw::ENDFUNCTIONSET, "ENDFUNCTIONSET: does not require any parameters", 0},
    {"UTLFUNCTIONS:", kw::UTLFUNCTIONS, "UTLFUNCTIONS: does not require any parameters", 0},
    {"ENDUTLFUNCTIONS:", kw::ENDUTLFUNCTIONS, "ENDUTLFUNCTIONS: does not require any parameters", 0},
    {"FUNCTIONS:", kw::FUNCTIONS, "FUNCTIONS: does not require any parameters", 0},
    {"ENDFUNCTIONS:", kw::ENDFUNCTIONS, "ENDFUNCTIONS: does not require any parameters", 0},
    {"FUNCTION:", kw::FUNCTION, "FUNCTION: requires one parameter", 1},
    {"ENDFUNCTION:", kw::ENDFUNCTION, "ENDFUNCTION: does not require any parameters", 0},
    {"DESCRIPTION:", kw::DESCRIPTION, "DESCRIPTION: does not require any parameters", 0},
    {"ENDDESCRIPTION:", kw::ENDDESCRIPTION, "ENDDESCRIPTION: does not require any parameters", 0},
    {"DEPENDENCE:", kw::DEPENDENCE, "DEPENDENCE: does not require any parameters", 0},
    {"ENDDEPENDENCE:", kw::ENDDEPENDENCE, "ENDDEPENDENCE: does not require any parameters", 0},
    {"BODY:", kw::BODY, "BODY: does not require any parameters", 0},
    {"ENDBODY:", kw::ENDBODY, "ENDBODY: does not require any parameters", 0},
    {"MCUSTATE:", kw::MCUSTATE, "MCUSTATE: does not require any parameters", 0},
    {"ENDMCUSTATE:", kw::ENDMCUSTATE, "ENDMCUSTATE: does not require any parameters", 0},
    {"BEGIN_BITMAP_FILE_HEADER:", kw::BEGIN_BITMAP_FILE_HEADER,
     "BEGIN_BITMAP_FILE_HEADER: does not require any parameters", 0},
    {"END_BITMAP_FILE_HEADER:", kw::END_BITMAP_FILE_HEADER,
     "END_BITMAP_FILE_HEADER: does not require any parameters", 0},
    {"BEGIN_BITMAPINFOHEADER:", kw::BEGIN_BITMAPINFOHEADER,
     "BEGIN_BITMAPINFOHEADER: does not require any parameters", 0},
    {"END_BITMAPINFOHEADER:", kw::END_BITMAPINFOHEADER,
     "END_BITMAPINFOHEADER: does not require any parameters", 0},
    {"BEGIN_BITMAP_COLOR_MAP_TABLE:", kw::BEGIN_BITMAP_COLOR_MAP_TABLE,
     "BEGIN_BITMAP_COLOR_MAP_TABLE: does not require any parameters", 0},
    {"END_BITMAP_COLOR_MAP_TABLE:", kw::END_BITMAP_COLOR_MAP_TABLE,
     "END_BITMAP_COLOR_MAP_TABLE: does not require any parameters", 0},
    {"BEGIN_BITMAP_DATA:", kw::BEGIN_BITMAP_DATA, "BEGIN_BITMAP_DATA: does not require any parameters", 0},
    {"END_BITMAP_DATA:", kw::END_BITMAP_DATA, "END_BITMAP_DATA: does not require any parameters", 0},
    {"CAPACITOR:", kw::CAPACITOR, "CAPACITOR: requires 2 parameters", 2},
    {"PLIMTS:", kw::PLIMTS, "PLIMTS: requires 2 parameters", 2},
    {"INSERT_BITMAP:", kw::INSERT_BITMAP, "INSERT_BITMAP: requires one parameter", 1},
    {"NOTES:", kw::NOTES, "NOTES: does not require any parameters", 0},
    {"ENDNOTES:", kw::ENDNOTES, "ENDNOTES: does not require any parameters", 0},
    {"NOTETEXT:", kw::NOTETEXT, "NOTETEXT: requires one parameter", 1},
    {"ENDNOTETEXT:", kw::ENDNOTETEXT, "ENDNOTETEXT: does not require any parameters", 0},
    {"GRAY:", kw::GRAY, "", 0},
    {"SAVED_VARIABLES:", kw::SAVED_VARIABLES, "SAVED_VARIABLES: requires one parameter", 1},
    {"ENDSAVED_VARIABLES:", kw::ENDSAVED_VARIABLES, "ENDSAVED_VARIABLES: does not require any parameters", 0},
    {"INTEGER_VARIABLE:", kw::INTEGER_VARIABLE, "", 0},
    {"LONG_INTEGER_VARIABLE:", kw::LONG_INTEGER_VARIABLE, "", 0},
    {"DOUBLE_VARIABLE:", kw::DOUBLE_VARIABLE, "", 0},
    {"STRING_VARIABLE:", kw::STRING_VARIABLE, "", 0},
    {"STRING_VARIABLE_MULTI_LINE:", kw::STRING_VARIABLE_MULTI_LINE, "", 0},
    {"STRING_VARIABLE_MULTI_CONT:", kw::STRING_VARIABLE_MULTI_CONT, "", 0},
    {"START_KP40_WIRES:", kw::START_KP40_WIRES, "START_KP40_WIRES: does not require any parameters", 0},
    {"END_KP40_WIRES:", kw::END_KP40_WIRES, "END_KP40_WIRES: does not require any parameters", 0},
    {"START_KP40_COMPOUND_WIRES:", kw::START_KP40_COMPOUND_WIRES,
     "START_KP40_COMPOUND_WIRES: does not require any parameters", 0},
    {"END_KP40_COMPOUND_WIRES:", kw::END_KP40_COMPOUND_WIRES,
     "END_KP40_COMPOUND_WIRES: does not require any parameters", 0},
    {"START_KP40_WIRE_MESH:", kw::START_KP40_WIRE_MESH,
     "START_KP40_WIRE_MESH: does not require any parameters", 0},
    {"END_KP40_WIRE_MESH:", kw::END_KP40_WIRE_MESH, "END_KP40_WIRE_MESH: does not require any parameters", 0},
    {"CLOCKA:", kw::CLOCKA, "CLOCKA: does not require any parameters", 0},
    {"CLOCKB:", kw::CLOCKB, "CLOCKB: does not require any parameters", 0},
    {"CLOCKC:", kw::CLOCKC, "CLOCKC: does not require any parameters", 0},
    {"CLOCKD:", kw::CLOCKD, "CLOCKD: does not require any parameters", 0},
    {"CLOCKRATIO:", kw::CLOCKRATIO, "CLOCKRATIO: does not require any parameters", 0},
    {"MINSTEP:", kw::MINSTEP, " ", 0},
    {"MINSTEP", kw::MINSTEP, " ", 0},
    {"SIMSTEP:", kw::SIMSTEP, "SIMSTEP: requires 1 argument either MINSTEP: or FROMCLOCK: ", 1},
    {"FROMCLOCK:", kw::FROMCLOCK, " ", 0},
    {"SIMVARIABLES:", kw::SIMVARIABLES, "SIMVARIABLES: does not require any parameters", 0},
    {"ENDSIMVARIABLES:", kw::ENDSIMVARIABLES, "ENDSIMVARIABLES: does not require any parameters", 0},
    {"INTNAME:", kw::INTNAME, "INTNAME: does not require any parameters", 0},
    {"DOUBLENAME:", kw::DOUBLENAME, "DOUBLENAME: does not require any parameters", 0},
    {"DOUBLEARRAY:", kw::DOUBLEARRAY, "DOUBLEARRAY: requires 3 parametres Name size fill", 3},
    {"INTELLSTRINGEND:", kw::INTELLSTRINGEND, "INTELLSTRINGEND: does not require any parameters", 0},
    {"INTELLSTRING:", kw::INTELLSTRING, "INTELLSTRING: does not require any parameters", 0},
    {"double", kw::DOUBLE_TYPE, "", 0},
    {"int", kw::INT_TYPE, "", 0},
    {"long", kw::LONG_TYPE, "", 0},
    {"float", kw::FLOAT_TYPE, "", 0},
    {"CString", kw::CSTRING_TYPE, "", 0},
    {"string", kw::STRING_TYPE, "", 0},
    {"BEGIN_VEMO_VIEWSAVE:", kw::BEGIN_VEMO_VIEWSAVE, "", 0},
    {"END_VEMO_VIEWSAVE:", kw::END_VEMO_VIEWSAVE, "", 0},
    {"BEGIN_VEMO_CHIPSAVE:", kw::BEGIN_VEMO_CHIPSAVE, "", 0},
    {"END_VEMO_CHIPSAVE:", kw::END_VEMO_CHIPSAVE, "", 0},
    {"BEGIN_MCUSAVE:", kw::BEGIN_MCUSAVE, "", 0},
    {"END_MCUSAVE:", kw::END_MCUSAVE, "", 0},
    {"BEGIN_STATEDRIVEN_SAVE:", kw::BEGIN_STATEDRIVEN_SAVE, "", 0},
    {"END_STATEDRIVEN_SAVE:", kw::END_STATEDRIVEN_SAVE, "", 0},
    {"LUT:", kw::LUT, "LUT: requires 5 parameters", 5},
    {"SARLUT:", kw::SARLUT, "SARLUT: requires 6 parameters", 6},
    {"LUT_VALUE:", kw::LUT_VALUE, "", 0},
    {"LUT_LOAD:", kw::LUT_LOAD, "", 0},
    {"COUNTER:", kw::COUNTER, "COUNTER: Requires 2 parameters: example COUNTER: Name value", 2},
    {"counter", kw::COUNTER_WORD, "counter requires 2 parameters", 2},
    {"IPCHECKSUM:", kw::IPCHECKSUM, "IPCHECKSUM: Requires 1 parameter IPCHECKSUM: value", 1},
    {"APPROVAL_LVL:", kw::APPROVAL_LVL, "APPROVAL_LVL: requires one parameter", 1},
    {"ClearWorkspace:", cmdtok::CLEAR_WORKSPACE_HEADER, "", 0},
    {"ClearWorkspace", cmdtok::CLEAR_WORKSPACE, "", 0},
    {"ClearWorkspaceUnconditional", cmdtok::CLEAR_WORKSPACE_UNCONDITIONAL, "", 0},
    {"MakeOProbe", cmdtok::MAKE_OPROBE, "", 0},
    {"MakeCAMa:", cmdtok::MAKE_CAM_HEADER, "", 0},
    {"MakeCAM", cmdtok::MAKE_CAM, "", 0},
    {"ChangeCAM", cmdtok::CHANGE_CAM, "", 0},
    {"SetCAM", cmdtok::SET_CAM, "", 0},
    {"MakeCAMa1:", cmdtok::MAKE_CAM_HEADER1, "", 0},
    {"MakeChip:", cmdtok::CHIP_HEADER, "", 0},
    {"MakeChip", cmdtok::MAKE_CHIP, "", 0},
    {"Chip:", cmdtok::CHIP_HEADER, "", 0},
    {"MakeNet:", cmdtok::MAKE_NET_HEADER, "", 0},
    {"MakeNet", cmdtok::MAKE_NET, "", 0},
    {"MakeAutoDeleteAllChips:", cmdtok::DELETE_ALL_CHIPS, "", 0},
    {"ChangeInputCell:", cmdtok::CHANGE_INPUT_CELL, "", 0},
    {"ChangeOutputCell:", cmdtok::CHANGE_OUTPUT_CELL, "", 0},
    {"setWireName:", cmdtok::SET_WIRE_NAME, "", 0},
    {"DownLoadChip", cmdtok::DOWNLOAD_CHIP, "", 0},
    {"MakeGen", cmdtok::MAKE_GEN, "", 0},
    {"CreateSimEquations", cmdtok::CREATE_SIM_EQUATIONS, "", 0},
    {"RunSimulation", cmdtok::RUN_SIMULATION, "", 0},
    {"ExitKP40", cmdtok::EXIT_KP40, "", 0},
    {"CAMQueryParameters", cmdtok::CAM_QUERY_PARAMETERS, "", 0},
    {"CAMQueryDirtyFlag", cmdtok::CAM_QUERY_DIRTY_FLAG, "", 0},
    {"SaveSimulatorOutput", cmdtok::SAVE_SIMULATOR_OUTPUT, "", 0},
    {nullptr, kKeywordTableEndCode, " ", 0},
};

namespace kw {

namespace {

// Both directions of the table plus two cheap filters, filled in one pass by index() and constant
// afterwards. The filters must be derived from the same entries as the maps, otherwise CodeOf
// would reject a listed keyword before looking it up.
struct Index
{
    // The keys are views of the text in KeywordTable, not copies, which is sound because the table
    // lives as long as the program.
    std::unordered_map<std::string_view, int32_t> codeOfWord; // the first entry of each keyword
    // Holds strings of its own because Keyword hands out references to them; they stay valid since
    // nothing is inserted or erased after the build.
    std::unordered_map<int32_t, std::string> wordOfCode;      // the first keyword of each code
    // What a word must have to be a keyword: a length up to the longest, a last character one of theirs.
    size_t longest = 0;
    // One bit for each byte value, so the index has to be an unsigned char: a plain char may be
    // negative.
    std::bitset<256> lastCharacters;
};

// Builds the index on the first call and returns the same object from then on. Initialization of a
// local static is thread-safe in C++, so concurrent first calls need no lock.
const Index& index()
{
    static const Index built = [] {
        Index i;
        // The end is recognized by its code, not by a count, and the loop stops before the null
        // keyword of that last entry could be turned into a string view. An ordinary entry must
        // therefore not use kKeywordTableEndCode, or the entries after it would be left out.
        for (const KeywordEntry* e = KeywordTable; e->tokenCode != kKeywordTableEndCode; ++e) {
            // emplace keeps an element that is already there, which makes the first entry win in
            // both maps.
            i.codeOfWord.emplace(e->keyword, e->tokenCode);
            // Several spellings may share a code: IOCELL, INPUT_IO_CELL and OUTPUT_IO_CELL all
            // carry kw::IOCELL. Each of them is found by CodeOf, but the way back yields the one
            // listed first, so text read as INPUT_IO_CELL and written through Keyword comes out as
            // IOCELL.
            i.wordOfCode.emplace(e->tokenCode, e->keyword);
            const std::string_view word(e->keyword);
            i.longest = std::max(i.longest, word.size());
            // back() on an empty view is undefined.
            if (!word.empty())
                i.lastCharacters.set(static_cast<unsigned char>(word.back()));
        }
        return i;
    }();
    return built;
}

// The fields whose text a reader gives back only when the writer keeps to their form.
constexpr KeywordField kFields[] = {
    {APPROVAL_LVL, FieldForm::QuotedWord},
    {MODULE_TYPE, FieldForm::QuotedWord},
    {CHIPVERSION, FieldForm::QuotedWord},
    {VMVERSION, FieldForm::QuotedWord},
    {MODULE_NAME, FieldForm::RestOfLine},
    {MODULE_ID, FieldForm::Word},
    {MODULE_VERSION, FieldForm::Word},
    {NETLIST, FieldForm::QuotedWord},
    {INPUT, FieldForm::Word},
    {NULL_INPUT, FieldForm::Word},
    {OUTPUT, FieldForm::Word},
    {SAR_OUTPUT, FieldForm::Word},
    {VDC_OUTPUT, FieldForm::Word},
    {COMP1_INPUT, FieldForm::Word},
    {CHIP_OUTPUT, FieldForm::Word},
    {IOCELL_INPUT, FieldForm::Word},
    {NOTETEXT, FieldForm::QuotedWord},
    {IP_REVISION_ENTRY, FieldForm::QuotedWord},
    {DIALOGITEMLIST, FieldForm::QuotedWord},
    {VALUE, FieldForm::QuotedWord},
    {RADIO, FieldForm::QuotedWord},
    {LUT, FieldForm::QuotedWord},
    {SARLUT, FieldForm::QuotedWord},
    {BITMAP, FieldForm::QuotedWord},
    {LINEDRAWING, FieldForm::QuotedWord},
    {CODEGROUP, FieldForm::Word},
    {FUNCTIONSET, FieldForm::RestOfLine},
    {FUNCTION, FieldForm::RestOfLine},
    {BEGIN_VEMO_CHIPSAVE, FieldForm::QuotedWord},
};

// Covers only the blanks inside a line; callers test for line ends separately with endsLine.
bool isSeparator(char c)
{
    return c == ' ' || c == '\t';
}

// Either character counts on its own, so a line that still carries its CR LF pair ends at the CR.
bool endsLine(char c)
{
    return c == '\n' || c == '\r';
}

} // namespace

// Looks the code up in the index. An unknown code gives a reference to a static empty string, so
// the result can be kept as a reference in both cases, and callers detect a miss with empty().
const std::string& Keyword(int32_t code)
{
    static const std::string none;
    const auto& words = index().wordOfCode;
    auto it = words.find(code);
    return it == words.end() ? none : it->second;
}

// Matches the whole word exactly, with case and colon: "MODULE:" is a keyword while "MODULE" gives
// -1, and "COUNTER:" and "counter" are separate entries.
int32_t CodeOf(std::string_view word)
{
    const Index& i = index();
    // Most ordinary words are meant to drop out here without being hashed, for example one that
    // ends in a semicolon, as no keyword does. The empty test must come first because back() needs
    // a character.
    if (word.empty() || word.size() > i.longest || !i.lastCharacters.test(static_cast<unsigned char>(word.back())))
        return -1;
    auto it = i.codeOfWord.find(word);
    return it == i.codeOfWord.end() ? -1 : it->second;
}

int32_t LineKeyword(std::string_view line)
{
    // The characters that end a word: the separators, the line ends, and '/' when a comment starts.
    static const auto ends = [] {
        // Indexed by byte value so that the scan below needs one load per character; '/' is only a
        // candidate and is confirmed by the comment test.
        std::array<bool, 256> e{};
        for (unsigned char c : {' ', '\t', '\n', '\r', '/'})
            e[c] = true;
        return e;
    }();
    const size_t n = line.size();
    // A single slash does not start a comment, so "a/b" stays one word. The position must be below
    // n: only the following character is checked against the end.
    const auto comment = [&line, n](size_t at) { return line[at] == '/' && at + 1 < n && line[at + 1] == '/'; };
    size_t i = 0;
    while (i < n && isSeparator(line[i]))
        ++i;
    // The end test comes first because the others read line[i]. A quoted word is text even when it
    // spells a keyword, which is what lets WrittenWord protect such words with quotes.
    if (i == n || line[i] == '"' || endsLine(line[i]) || comment(i))
        return -1;
    // The extra character keeps a long word from being mistaken for its own beginning. The longest
    // keyword, BEGIN_BITMAP_COLOR_MAP_TABLE:, has 29 characters, so up to 30 are taken; a longer
    // word arrives in CodeOf with 30 and fails the length filter. Cut at 29, a word that merely
    // starts with that keyword would match it.
    const size_t begin = i;
    // A word longer than every keyword is none of them.
    const size_t stop = std::min(n, begin + index().longest + 1);
    // A quote does not end the word here: NETLIST:"a" is looked up as a whole and gives -1, so a
    // keyword needs a blank, a line end or a comment after it.
    for (; i < stop; ++i)
        if (ends[static_cast<unsigned char>(line[i])] && (line[i] != '/' || comment(i)))
            break;
    return CodeOf(line.substr(begin, i - begin));
}

// Searches the short list of fields in order. Null means that no form is recorded for the code,
// which FieldRefusal takes as nothing to refuse.
const KeywordField* FieldOf(int32_t code)
{
    for (const KeywordField& f : kFields)
        if (f.code == code)
            return &f;
    return nullptr;
}

namespace {

// Whether the tokenizer reads the word back as itself when it is written without quotes.
bool readsBackBare(std::string_view word)
{
    // An empty word would vanish, a leading quote would open a quoted word and "//" would start a
    // comment. A quote further inside does no harm: a"b passes.
    if (word.empty() || word.front() == '"' || word.find("//") != std::string_view::npos)
        return false;
    for (char c : word)
        if (isSeparator(c) || endsLine(c))
            return false;
    // A bare keyword would be taken as the keyword, so a name such as int or LUT: has to be
    // quoted.
    return CodeOf(word) < 0;
}

// Looks for the same two characters as endsLine.
bool holdsLineEnd(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

} // namespace

// Returns the word bare when it reads back as itself, otherwise between quotes: net1 stays net1,
// while int becomes "int", a b becomes "a b" and an empty word becomes "". Nothing inside is
// escaped, so a word that needs quotes must not contain one; ask FieldRefusal before writing.
std::string WrittenWord(std::string_view word)
{
    if (readsBackBare(word))
        return std::string(word);
    return "\"" + std::string(word) + "\"";
}

// Returns an empty string when the text is acceptable, otherwise a phrase about the first
// offending character, such as "holds the control character 0x07". The phrase starts with its verb
// so that callers can put their own subject in front. Tab and line feed pass, carriage return and
// 0x7F do not.
std::string ControlCharacterRefusal(std::string_view text)
{
    for (char ch : text) {
        // Without the cast, bytes from 0x80 up, as in UTF-8 text, would be negative where char is
        // signed and would count as below 0x20.
        const unsigned char c = static_cast<unsigned char>(ch);
        // A line ends at its newline; a carriage return in it would end it early where it is read again.
        if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) {
            // "0x" and two digits take five bytes with the terminator; a byte never needs more
            // than two hex digits.
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", unsigned(c));
            return std::string("holds the control character ") + code;
        }
    }
    return std::string();
}

// Turns the refusal into a complete message with file and line number, ended by a newline. An
// empty result means that the line is fine, so the caller can test it without a second check.
std::string ControlCharacterLine(const std::string& file, int line, std::string_view text)
{
    const std::string why = ControlCharacterRefusal(text);
    if (why.empty())
        return why;
    return "File " + file + " line " + std::to_string(line) + ": the line " + why +
           ", which no name of a record may hold\n";
}

// Tells why a text cannot be stored in the field of this code; empty means that it can. The tests
// run from those common to all listed fields to those of the field's form. An empty text passes
// for each form, since a Word field can write it as a pair of quotes.
std::string FieldRefusal(int32_t code, std::string_view text)
{
    const KeywordField* field = FieldOf(code);
    if (!field)
        return std::string();
    // Must precede the control character test, which lets a line feed through. A carriage return
    // is therefore reported here as a line end and not as 0x0D.
    if (holdsLineEnd(text))
        return "holds a line end";
    if (const std::string control = ControlCharacterRefusal(text); !control.empty())
        return control;
    switch (field->form) {
    case FieldForm::Word:
        // A bare word may hold a quote that a quoted one may not: a"b is accepted for a Word field
        // and refused for a QuotedWord field.
        if (readsBackBare(text))
            return std::string();
        // A Word that cannot stand bare is written in quotes by WrittenWord, so it now has to meet
        // the rule for quoted words: a b passes, a "b is refused.
        [[fallthrough]];
    case FieldForm::QuotedWord:
        // The tokenizer knows no escape: a quote ends the quoted word.
        return text.find('"') == std::string_view::npos ? std::string() : "holds a quote";
    // Text that runs to the end of the line needs no delimiter, so blanks, quotes and keywords in
    // it are accepted; only the two tests above apply.
    case FieldForm::RestOfLine:
        break;
    }
    return std::string();
}

} // namespace kw
