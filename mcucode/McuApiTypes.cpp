/*
 * Turns the type placeholders of the library texts into C identifiers and writes the typedefs and
 * enumerations those texts need. Two fixed tables hold the types; resolving a text replaces its
 * placeholders through the name checker and records the types they name. The writers then walk the
 * tables and put out just the recorded entries, so the texts have to be resolved before the header
 * blocks are written. The records last until ClearUsed, and would otherwise carry over into the
 * next generation. The scanning helpers work on plain text and keep no state.
 */
#include "mcucode/McuApiTypes.h"

#include "foundation/Singleton.h"
#include "foundation/core/StrFormat.h"
#include "mcucode/McuNameChecker.h"

#include <algorithm>

namespace {

// Registration and lookup in these tables pass the same kind. McuApiCall::ResolvePrefixed passes
// it as a literal 1, so a change here has to be made there too.
constexpr int kLibraryKind = 1;

McuNameChecker& names()
{
    return *Singleton<McuNameChecker>::Instance();
}

// Digits count at any position, also the first, which lets value names such as 1Swap2 be read
// whole.
bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

} // namespace

// Gives an empty string when no name character stands at pos. A pos equal to the text's size is
// allowed; a larger one makes substr throw.
std::string McuReadName(const std::string& text, size_t pos)
{
    size_t end = pos;
    while (end < text.size() && isNameChar(text[end]))
        ++end;
    return text.substr(pos, end - pos);
}

size_t McuSkipCommentOrLiteral(const std::string& text, size_t pos)
{
    const size_t n = text.size();
    if (pos >= n)
        return pos;
    const char c = text[pos];
    if (c == '/' && pos + 1 < n && text[pos + 1] == '*') {
        const size_t end = text.find("*/", pos + 2);
        return end == std::string::npos ? n : end + 2;
    }
    if (c == '/' && pos + 1 < n && text[pos + 1] == '/') {
        const size_t end = text.find('\n', pos);
        return end == std::string::npos ? n : end;
    }
    if (c != '"' && c != '\'')
        return pos;
    size_t i = pos + 1;
    // A backslash skips the character after it, so an escaped quote does not end the literal: in
    // "a\"b" from 0 the loop stops at the quote at 5 and 6 is returned. A backslash as last
    // character can carry i past the end, hence the min below.
    for (; i < n && text[i] != c && text[i] != '\n'; ++i)
        if (text[i] == '\\')
            ++i;
    return std::min(i + 1, n);
}

void McuReplaceAll(std::string& text, const std::string& what, const std::string& with)
{
    // An empty search text is found at every position, so the loop would not end.
    if (what.empty())
        return;
    size_t pos = 0;
    while ((pos = text.find(what, pos)) != std::string::npos) {
        text.replace(pos, what.size(), with);
        // Going on behind the inserted text keeps the loop finite when the replacement itself
        // contains the search text.
        pos += with.size();
    }
}

// An alias entry names another entry of the table instead of a C type. Typedefs are written in
// table order, so Byte has to stay ahead of Bool, Chip and CAM, whose typedefs can refer to it.
McuApiDataTypes::McuApiDataTypes()
    : myTable{{"Byte", "unsigned char", false},
              {"Fixed", "long", false},
              {"Frequency", "long", false},
              {"Component", "short", false},
              {"Bool", "Byte", true},
              {"Chip", "Byte", true},
              {"CAM", "Byte", true}}
{
}

void McuApiDataTypes::RegisterNames() const
{
    for (const McuApiDataType& t : myTable)
        names().RegisterName(t.name, kLibraryKind, true);
}

void McuApiDataTypes::MarkUsed(const std::string& name)
{
    for (const McuApiDataType& t : myTable) {
        if (t.name != name)
            continue;
        myUsed.insert(t.name);
        // An alias needs its target's typedef as well: marking Bool also marks Byte. The recursion
        // relies on the aliases forming no cycle; the comparison only stops an entry that names
        // itself.
        if (t.alias && t.cType != name)
            MarkUsed(t.cType);
    }
}

void McuApiDataTypes::ResolveNames(std::string& text)
{
    static const std::string prefix = "DataType::";
    size_t p;
    while ((p = text.find(prefix)) != std::string::npos) {
        const std::string name = McuReadName(text, p + prefix.size());
        MarkUsed(name);
        McuReplaceAll(text, prefix + name, names().GetName(name, kLibraryKind));
    }
}

// 256 numbers run from 0 to 255 and still fit a Byte; 257 gives Component's C type, short. That is
// the plain C type and not the Component identifier, so the result does not depend on Component's
// typedef being written.
std::string McuApiDataTypes::NumberType(size_t count) const
{
    if (count <= kByteNumbers)
        return names().GetName("Byte", kLibraryKind);
    for (const McuApiDataType& t : myTable)
        if (t.name == "Component")
            return t.cType;
    return std::string();
}

std::string McuApiDataTypes::WriteTypedef(const McuApiDataType& entry, size_t camCount, size_t chipCount) const
{
    std::string cType = entry.alias ? names().GetName(entry.cType, kLibraryKind) : entry.cType;
    // For these two the count decides the type and replaces the alias looked up above.
    if (entry.name == "CAM")
        cType = NumberType(camCount);
    else if (entry.name == "Chip")
        cType = NumberType(chipCount);
    return vemo::strFormat("typedef %-20s %s;\n", cType.c_str(),
                           names().GetName(entry.name, kLibraryKind).c_str());
}

void McuApiDataTypes::WriteTypedefs(std::string& header, size_t camCount, size_t chipCount) const
{
    if (myUsed.empty())
        return;
    header += "/* All basic data types required by the C code. */\n";
    for (const McuApiDataType& t : myTable)
        if (IsUsed(t))
            header += WriteTypedef(t, camCount, chipCount);
    header += "\n";
}

// Values without text are numbered by C from 0 in the order listed, so ClockA is 0 and PreScale is
// 6; reordering them changes the generated values. The SwitchState values are built from the
// SwitchStateMask bits: 1SwapClosed, 0x022C, is PrimaryOnChan1 0x0200 plus 0x002C within Selector
// 0x003C.
McuApiEnumerations::McuApiEnumerations()
    : myTable{{"IOMuxPad", {{"InputA", "0x01"}, {"InputB", "0x02"}, {"InputC", "0x04"}, {"InputD", "0x08"}}},
              {"CAMClock", {{"ClockA", ""}, {"ClockB", ""}, {"ClockC", ""}, {"ClockD", ""}}},
              {"ClockDivisor",
               {{"Chop2", ""},
                {"Chop1", ""},
                {"Clock3", ""},
                {"Clock2", ""},
                {"Clock1", ""},
                {"Clock0", ""},
                {"PreScale", ""}}},
              {"ControlByte",
               {{"Pullups", "0x01"},
                {"EndExecute", "0x04"},
                {"SReset", "0x08"},
                {"Read", "0x10"},
                {"InhibitRdbck", "0x20"},
                {"ResetAll", "0x40"}}},
              {"ApiReconfigState", {{"Initialized", "0x01"}, {"CRCEnabled", "0x02"}}},
              {"ComparatorMask", {{"Hysteresis", "0x0300"}, {"Polarity", "0x0030"}}},
              {"Comparator",
               {{"Hyst_0", "0x0000"},
                {"Hyst_10", "0x0100"},
                {"Hyst_20", "0x0200"},
                {"Hyst_40", "0x0300"},
                {"Pol_NonInverted", "0x0000"},
                {"Pol_Inverted", "0x0030"}}},
              {"SwitchDataMask",
               {{"ClockSelect", "0x0003"},
                {"PrimaryOnChan1", "0x0004"},
                {"IsFeeback", "0x0008"},
                {"Controller", "0xFFC0"}}},
              {"SwitchStateMask",
               {{"ClockSelect", "0x0003"},
                {"Selector", "0x003C"},
                {"NoClock", "0x0100"},
                {"PrimaryOnChan1", "0x0200"}}},
              {"SwitchState",
               {{"Phase1", "0x0200"},
                {"Phase2", "0x0000"},
                {"1Swap2", "0x0204"},
                {"1SwapClosed", "0x022C"},
                {"1SwapOpen", "0x020C"},
                {"ClosedSwap1", "0x023C"},
                {"OpenSwap1", "0x021C"},
                {"2Swap1", "0x0004"},
                {"2SwapOpen", "0x002C"},
                {"2SwapClosed", "0x000C"},
                {"OpenSwap2", "0x003C"},
                {"ClosedSwap2", "0x001C"},
                {"OpenSwapClosed", "0x032C"},
                {"ClosedSwapOpen", "0x012C"},
                {"Closed", "0x0100"}}}}
{
}

void McuApiEnumerations::RegisterNames() const
{
    for (const McuApiEnumType& t : myTable) {
        names().RegisterName(t.name, kLibraryKind, true);
        // Values are registered with their type's name in front, as in SwitchDataMask_ClockSelect.
        // This keeps apart value names that two types share, and gives those starting with a digit
        // a valid C form. ResolveValueNames and WriteEnum must build the same key.
        for (const auto& v : t.values)
            names().RegisterName(t.name + "_" + v.first, kLibraryKind, true);
    }
}

void McuApiEnumerations::ResolveNames(std::string& text)
{
    ResolveTypeNames(text);
    ResolveValueNames(text);
}

void McuApiEnumerations::ResolveTypeNames(std::string& text)
{
    static const std::string prefix = "EnumType::";
    size_t p;
    while ((p = text.find(prefix)) != std::string::npos) {
        const std::string name = McuReadName(text, p + prefix.size());
        MarkUsed(name);
        McuReplaceAll(text, prefix + name, names().GetName(name, kLibraryKind));
    }
}

void McuApiEnumerations::ResolveValueNames(std::string& text)
{
    for (const McuApiEnumType& t : myTable) {
        const std::string prefix = t.name + "::";
        size_t p;
        while ((p = text.find(prefix)) != std::string::npos) {
            // Naming a value is enough to have its whole enumeration written, even if no text
            // names the type itself.
            MarkUsed(t.name);
            const std::string value = McuReadName(text, p + prefix.size());
            McuReplaceAll(text, prefix + value, names().GetName(t.name + "_" + value, kLibraryKind));
        }
    }
}

std::string McuApiEnumerations::WriteEnum(const McuApiEnumType& type) const
{
    const std::string id = names().GetName(type.name, kLibraryKind);
    std::string out = "/* Enumerated type representing " + type.name + " */\n";
    out += "typedef enum " + id + "\n{\n";
    for (size_t i = 0; i < type.values.size(); ++i) {
        const auto& [valueName, valueText] = type.values[i];
        const std::string valuePart =
            vemo::strFormat(" %-6s", valueText.empty() ? " " : ("= " + valueText).c_str());
        std::string separator = i + 1 < type.values.size() ? "," : " ";
        std::string namePart = "   " + names().GetName(type.name + "_" + valueName, kLibraryKind);
        // Without a value the comma follows the name directly, and the value column holds only
        // padding. The last entry gets a space instead, as older C does not allow a comma before
        // the closing brace.
        if (valueText.empty()) {
            namePart += separator;
            separator = " ";
        }
        out += vemo::strFormat("%-35s%s%s /* %-15s */", namePart.c_str(), valuePart.c_str(),
                               separator.c_str(), valueName.c_str());
        out += "\n";
    }
    out += "} " + id + ";\n\n";
    return out;
}

void McuApiEnumerations::WriteEnumerations(std::string& header) const
{
    if (myUsed.empty())
        return;
    for (const McuApiEnumType& t : myTable)
        if (IsUsed(t))
            header += WriteEnum(t);
}
