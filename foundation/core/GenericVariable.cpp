/*
 * Stores named, typed values in a collection and converts them to and from the text lines of a
 * saved block. The setters go through a find-or-append step, so a name keeps its place while its
 * type and value change; adding or removing a variable renews a layout stamp, against which
 * remembered positions can be checked. The writer turns each supported variable into lines of
 * name, value and keyword and closes the block with a checksum over those lines. The reader splits
 * the lines with the same quoting rules, merges the values into the collection and records in a
 * flag whether the checksum agreed. The splitting and escaping functions at the end must stay
 * exact inverses, or saved text changes when it is read back.
 */
#include "foundation/core/GenericVariable.h"

#include "foundation/core/KeywordTable.h"
#include "foundation/core/NameNumber.h"
#include "foundation/core/SameBytes.h"
#include "foundation/core/StrFormat.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string_view>
#include <unordered_map>

namespace {

// Per-character checksum term: kChecksumFactor * c * c + kChecksumAddend.
constexpr uint32_t kChecksumFactor = 5;
constexpr uint32_t kChecksumAddend = 3;

// Longest piece of a string value on one line.
constexpr size_t kStringPieceLength = 90;

const char* const kRuleLine = "//----------------------------------------------------\n";
// The record of this name carries the block's checksum; the reader takes it out and does not store
// it as a variable.
const char* const kChecksumName = "__123Vr";

// The standard integer conversion, kept within 32 bits (out-of-range values saturate).
int32_t toInt32(const std::string& s)
{
    size_t i = 0;
    while (i < s.size() && vemo::isSpaceByte(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    int64_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        // Capping at 2147483648 in each round keeps the next multiplication within 64 bits however
        // many digits follow. The cap is one above the positive limit so that "-2147483648" comes
        // out exactly; a positive value is lowered to 2147483647 below. Text without digits gives
        // 0, and "12ab" gives 12.
        if (v > static_cast<int64_t>(INT32_MAX) + 1)
            v = static_cast<int64_t>(INT32_MAX) + 1;
    }
    if (negative)
        v = -v;
    if (v > INT32_MAX)
        v = INT32_MAX;
    return static_cast<int32_t>(v);
}

// The standard floating conversion in the C locale.
double toDouble(const std::string& s)
{
    // A fixed locale keeps the point as the decimal sign whatever locale the program has set. It
    // is created once and kept for the life of the process.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return strtod_l(s.c_str(), nullptr, cLocale);
}

// The checksum is meant to wrap round at 32 bits; adding as unsigned makes that defined, where a
// signed overflow would not be.
uint32_t addWrapping(int32_t sum, int32_t term)
{
    return static_cast<uint32_t>(sum) + static_cast<uint32_t>(term);
}

// A name as written: quoted when the line reader would otherwise split or cut it.
std::string writtenName(const std::string& name, bool quote = false)
{
    // An empty name needs the quotes too, since without them the line would have one word fewer
    // and the reader would stop there.
    if (!quote && !name.empty() && name.find_first_of(" \t\"") == std::string::npos &&
        name.find("//") == std::string::npos)
        return name;
    return "\"" + EscapeSavedString(name) + "\"";
}

std::string quotedLine(const std::string& name, bool quoteName, const std::string& piece, const char* keyword)
{
    std::string line = writtenName(name, quoteName);
    line += " \"";
    line += EscapeSavedString(piece);
    // The blank after the closing quote is required: a quote followed directly by n, r or another
    // quote would be read as an escape and the value would run on.
    line += "\" ";
    line += keyword;
    line += "\n";
    return line;
}

std::string firstWord(const std::string& line)
{
    std::vector<std::string> words;
    SplitSavedVariableLine(line, words);
    return words.empty() ? std::string() : words[0];
}

} // namespace

// ---- GenericVariable ----

GenericVariable::GenericVariable() = default;
GenericVariable::~GenericVariable() = default;

std::string GenericVariable::GetTypeName() const
{
    switch (myType) {
    case kGvInt:
        return "int";
    case kGvFloat:
        return "float";
    case kGvDouble:
        return "double";
    case kGvLong:
        return "long";
    case kGvString:
        return "CString";
    // The types without a case here, the double array among them, give an empty name.
    default:
        return std::string();
    }
}

double GenericVariable::GetArrayValue(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= myArray.size())
        return 0.0;
    return myArray[static_cast<size_t>(index)];
}

void GenericVariable::SetArrayValue(int index, double value)
{
    if (index < 0)
        return;
    size_t i = static_cast<size_t>(index);
    if (i == 0 || i == myArray.size()) {
        myArray.push_back(value);
        return;
    }
    // Past the end: grow with zeros rather than write outside the array.
    if (i > myArray.size())
        myArray.resize(i + 1, 0.0);
    myArray[i] = value;
}

void GenericVariable::Trace() const
{
    std::string text;
    switch (myType) {
    case kGvInt:
        text = vemo::strFormat("%s %s = %d", GetTypeName().c_str(), myName.c_str(), myInt);
        break;
    case kGvLong:
        text = vemo::strFormat("%s %s = %d", GetTypeName().c_str(), myName.c_str(), myLong);
        break;
    case kGvDouble:
        text = vemo::strFormat("%s %s = %g", GetTypeName().c_str(), myName.c_str(), myDouble);
        break;
    case kGvString:
        text = GetTypeName() + " " + myName + " = " + myString;
        break;
    default:
        break;
    }
    (void)text;
}

// ---- GenericVariableCollection ----

GenericVariableCollection::GenericVariableCollection()
{
    // Position 0 holds a placeholder, so real variables start at 1 and an index of 0 can mean "not
    // found". The loops over the variables therefore begin at 1, and the placeholder must survive
    // every removal.
    myVariables.emplace_back();
    renewLayout();
}

// Has to be called whenever a variable is added or removed, since a position remembered under the
// old stamp may then point at another variable. Changing the value or type of an existing variable
// moves nothing and keeps the stamp.
void GenericVariableCollection::renewLayout()
{
    // Each copy of this code (the program's, the equation library's) counts from its own far-apart
    // start, so that no two layouts share a stamp.
    static std::atomic<uint64_t> next{static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&next)) << 16};
    const uint64_t stamp = next.fetch_add(1, std::memory_order_relaxed) + 1;
    std::memcpy(&myReserved[1], &stamp, sizeof stamp);
}

// Delegating to the default constructor puts the placeholder and a stamp in place before the
// copies are appended. Only the variables are taken over, not the other collection's trace and
// checksum flags.
GenericVariableCollection::GenericVariableCollection(const GenericVariableCollection& other)
    : GenericVariableCollection()
{
    AppendCopies(other);
}

GenericVariableCollection::~GenericVariableCollection() = default;

int GenericVariableCollection::operator=(const GenericVariableCollection& other)
{
    // Without this check, assigning a collection to itself would empty it before the copying
    // starts.
    if (this != &other) {
        RemoveAll();
        AppendCopies(other);
    }
    return 1;
}

// Unlike the assignment operator, this also resets the trace and checksum flags; both replace the
// variables by copies.
void GenericVariableCollection::CopyConstruct(const GenericVariableCollection& other)
{
    if (this == &other)
        return;
    RemoveAll();
    myTraceFlag = 0;
    myChecksumValid = 1;
    AppendCopies(other);
}

// Steps through positions 1 to the count and then gives 0 as the end mark. With three variables 1
// leads to 2, 2 to 3 and 3 to 0. Starting from 0 stays at 0, so a walk has to begin at 1.
int GenericVariableCollection::GetNextIndex(int& index) const
{
    if (index < 1 || index >= GetCount())
        index = 0;
    else
        ++index;
    return index;
}

int GenericVariableCollection::IndexOf(const std::string& name) const
{
    for (size_t i = 1; i < myVariables.size(); ++i)
        if (myVariables[i]->myName == name)
            return static_cast<int>(i);
    return 0;
}

GenericVariable* GenericVariableCollection::Find(const std::string& name) const
{
    int i = IndexOf(name);
    return i ? myVariables[static_cast<size_t>(i)].get() : nullptr;
}

namespace {

// a == b for the short names of variables, compared in place eight bytes at a time.
bool sameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && vemo::sameBytes(a.data(), b.data(), a.size());
}

} // namespace

// The hint is only a guess: it is used when the variable at that position still bears the name, so
// a stale or out-of-range hint costs a linear search but never yields a wrong variable. The search
// then corrects the hint, to 0 when the name is absent.
GenericVariable* GenericVariableCollection::Find(const std::string& name, int& hint) const
{
    if (hint > 0 && static_cast<size_t>(hint) < myVariables.size()) {
        GenericVariable* v = myVariables[static_cast<size_t>(hint)].get();
        if (sameName(v->myName, name))
            return v;
    }
    hint = IndexOf(name);
    return hint ? myVariables[static_cast<size_t>(hint)].get() : nullptr;
}

GenericVariable* GenericVariableCollection::findAndKeep(const std::string& name, Position& hint) const
{
    const uint64_t layout = layoutStamp();
    GenericVariable* v = Find(name, hint.index);
    // An absent name has no position to remember, so its layout is set to 0 instead of the current
    // stamp.
    hint.layout = v ? layout : 0;
    return v;
}

// Index 0 returns the placeholder, not null; null is given only outside the stored range.
GenericVariable* GenericVariableCollection::GetAt(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= myVariables.size())
        return nullptr;
    return myVariables[static_cast<size_t>(index)].get();
}

GenericVariable* GenericVariableCollection::findOrAppend(const std::string& name, int32_t type)
{
    GenericVariable* v = Find(name);
    if (!v) {
        myVariables.push_back(std::make_unique<GenericVariable>());
        renewLayout();
        v = myVariables.back().get();
        v->myName = name;
    }
    // An existing variable takes the new type, but its members for other types keep their old
    // values. After SetInt and then SetDouble on one name, myInt still holds the first number.
    v->myType = type;
    return v;
}

GenericVariable* GenericVariableCollection::appendAndKeep(const std::string& name, int32_t type,
                                                          Position& hint)
{
    GenericVariable* v = findOrAppend(name, type);
    // Taken after the append, so that the stamp is the renewed one. The count is the position of
    // the last variable, which is where a new one was put.
    hint = {layoutStamp(), GetCount()};
    return v;
}

int GenericVariableCollection::SetString(const std::string& name, const std::string& text, Position& hint)
{
    findOrAppend(name, kGvString, hint)->myString = text;
    return 1;
}

int GenericVariableCollection::SetInt(const std::string& name, int32_t value)
{
    findOrAppend(name, kGvInt)->myInt = value;
    return 1;
}

int GenericVariableCollection::SetLong(const std::string& name, int32_t value)
{
    findOrAppend(name, kGvLong)->myLong = value;
    return 1;
}

int GenericVariableCollection::SetDouble(const std::string& name, double value)
{
    findOrAppend(name, kGvDouble)->myDouble = value;
    return 1;
}

int GenericVariableCollection::SetString(const std::string& name, std::string text)
{
    findOrAppend(name, kGvString)->myString = std::move(text);
    return 1;
}

int GenericVariableCollection::SetDoubleArray(const std::string& name, const std::vector<double>& values)
{
    GenericVariable* v = findOrAppend(name, kGvDoubleArray);
    std::vector<double> copy = values; // values may be v's own array
    // SetArrayValue appends at index 0 as well as at the end, so the array has to be emptied first
    // and filled in ascending order.
    v->myArray.clear();
    for (size_t i = 0; i < copy.size(); ++i)
        v->SetArrayValue(static_cast<int>(i), copy[i]);
    return 1;
}

// Like the other getters, this leaves out untouched and returns 0 when the name is absent. The
// type is not compared: a variable last set as a double hands over whatever its myInt holds,
// without conversion.
int GenericVariableCollection::GetInt(const std::string& name, int32_t& out) const
{
    const GenericVariable* v = Find(name);
    if (!v)
        return 0;
    out = v->myInt;
    return 1;
}

int GenericVariableCollection::GetLong(const std::string& name, int32_t& out) const
{
    const GenericVariable* v = Find(name);
    if (!v)
        return 0;
    out = v->myLong;
    return 1;
}

int GenericVariableCollection::GetDouble(const std::string& name, double& out) const
{
    const GenericVariable* v = Find(name);
    if (!v)
        return 0;
    out = v->myDouble;
    return 1;
}

int GenericVariableCollection::GetString(const std::string& name, std::string& out) const
{
    const GenericVariable* v = Find(name);
    if (!v)
        return 0;
    // A saved empty string is read back as the marker text the writer put in its place; here it
    // becomes empty again, so callers do not see the marker.
    out = v->myString == kGvEmptyString ? std::string() : v->myString;
    return 1;
}

int GenericVariableCollection::GetDoubleArray(const std::string& name, std::vector<double>& out) const
{
    const GenericVariable* v = Find(name);
    if (!v)
        return 0;
    // Collected in a separate vector first, so that out may be the variable's own array.
    std::vector<double> copy;
    for (int i = 0; i < v->GetArraySize(); ++i)
        copy.push_back(v->GetArrayValue(i));
    out = std::move(copy);
    return 1;
}

int GenericVariableCollection::Remove(const std::string& name)
{
    int i = IndexOf(name);
    if (!i)
        return 0;
    // The later variables move down by one position, so indexes held by callers no longer match,
    // and pointers to the removed variable are dead.
    myVariables.erase(myVariables.begin() + i);
    renewLayout();
    return 1;
}

void GenericVariableCollection::RemoveAll()
{
    // One element stays because position 0 is the placeholder that the index rules rely on.
    myVariables.resize(1);
    renewLayout();
}

int GenericVariableCollection::AddCopy(const GenericVariable* variable)
{
    // A name already present is left as it is: the existing variable wins over the copy, and 0
    // tells the caller that nothing was added.
    if (!variable || IndexOf(variable->myName))
        return 0;
    auto copy = std::make_unique<GenericVariable>();
    copy->myType = variable->myType;
    copy->myName = variable->myName;
    copy->myInt = variable->myInt;
    copy->myDouble = variable->myDouble;
    copy->myLong = variable->myLong;
    copy->myString = variable->myString;
    for (int i = 0; i < variable->GetArraySize(); ++i)
        copy->SetArrayValue(i, variable->GetArrayValue(i));
    myVariables.push_back(std::move(copy));
    renewLayout();
    return 1;
}

// Returns the number of variables in other, including those AddCopy passed over because the name
// already existed here, so it is not the number added.
int GenericVariableCollection::AppendCopies(const GenericVariableCollection& other)
{
    int n = other.GetCount();
    if (&other == this)
        return n;
    for (int i = 1; i <= n; ++i)
        AddCopy(other.GetAt(i));
    return n;
}

// Compares names and types but not values. An empty collection is contained in any other.
int GenericVariableCollection::IsContainedIn(const GenericVariableCollection& other) const
{
    for (size_t i = 1; i < myVariables.size(); ++i) {
        const GenericVariable* mine = myVariables[i].get();
        const GenericVariable* theirs = other.Find(mine->myName);
        if (!theirs || theirs->myType != mine->myType)
            return 0;
    }
    return 1;
}

void GenericVariableCollection::TraceAll() const
{
    if (!myTraceFlag)
        return;
    for (size_t i = 1; i < myVariables.size(); ++i)
        myVariables[i]->Trace();
}

// Adds up one term for each character that is not a blank, tab or newline, so realigning a line
// does not change its sum. For "a 1" the terms are 5*97*97+3 = 47048 and 5*49*49+3 = 12008,
// together 59056. The order of the characters plays no part.
int32_t GenericVariableCollection::LineChecksum(const std::string& line)
{
    size_t b = 0, e = line.size();
    while (b < e && vemo::isSpaceByte(line[b]))
        ++b;
    while (e > b && vemo::isSpaceByte(line[e - 1]))
        --e;
    uint32_t sum = 0;
    for (size_t i = b; i < e; ++i) {
        char ch = line[i];
        if (ch == ' ' || ch == '\t' || ch == '\n')
            continue;
        // The explicit signed type gives the same sum on platforms where plain char is unsigned:
        // byte 0xE4 counts as -28, whose square is 784, and not as 228.
        int32_t c = static_cast<signed char>(ch);
        sum += kChecksumFactor * static_cast<uint32_t>(c * c) + kChecksumAddend;
    }
    return static_cast<int32_t>(sum);
}

// Writes up to 90 bytes as a single line and longer text as a first piece and continuations; 200
// bytes become pieces of 90, 90 and 20. It adds the checksum of its own lines to sum, so the
// caller must not count them again.
int GenericVariableCollection::WriteStringVariable(const GenericVariable& variable,
                                                   std::vector<std::string>& lines, int32_t& sum) const
{
    const std::string& value = variable.myString;
    if (value.size() <= kStringPieceLength) {
        std::string line =
            quotedLine(variable.myName, false, value, kw::Keyword(kw::STRING_VARIABLE).c_str());
        sum = static_cast<int32_t>(addWrapping(sum, LineChecksum(line)));
        lines.push_back(std::move(line));
        return 1;
    }
    int written = 0;
    for (size_t pos = 0; pos < value.size(); pos += kStringPieceLength) {
        const char* keyword =
            kw::Keyword(pos == 0 ? kw::STRING_VARIABLE_MULTI_LINE : kw::STRING_VARIABLE_MULTI_CONT).c_str();
        // The value is cut before it is escaped, so an escape pair is never split between two
        // lines, though a written line can hold more than 90 characters of value.
        std::string line = quotedLine(variable.myName, true, value.substr(pos, kStringPieceLength), keyword);
        sum = static_cast<int32_t>(addWrapping(sum, LineChecksum(line)));
        lines.push_back(std::move(line));
        ++written;
    }
    return written;
}

void GenericVariableCollection::WriteToStringArray(std::vector<std::string>& lines,
                                                   std::string blockName) const
{
    lines.push_back(kRuleLine);
    lines.push_back(vemo::strFormat("%s %s\n", kw::Keyword(kw::SAVED_VARIABLES).c_str(), blockName.c_str()));
    int32_t sum = 0;
    for (size_t i = 1; i < myVariables.size(); ++i) {
        const GenericVariable& v = *myVariables[i];
        std::string line;
        // Types without a case leave the line empty and are not saved; float and array variables
        // are among them.
        switch (v.myType) {
        case kGvInt:
            line = vemo::strFormat("%s %d %s \n", writtenName(v.myName).c_str(), v.myInt,
                                   kw::Keyword(kw::INTEGER_VARIABLE).c_str());
            break;
        case kGvLong:
            line = vemo::strFormat("%s %d %s\n", writtenName(v.myName).c_str(), v.myLong,
                                   kw::Keyword(kw::LONG_INTEGER_VARIABLE).c_str());
            break;
        case kGvDouble:
            // Ten decimals are kept: 0.00000000004 is written as 0.0000000000 and read back as 0.
            line = vemo::strFormat("%s %.10f %s\n", writtenName(v.myName).c_str(), v.myDouble,
                                   kw::Keyword(kw::DOUBLE_VARIABLE).c_str());
            break;
        case kGvString:
            if (v.myString.empty())
                line = vemo::strFormat("%s %s %s\n", writtenName(v.myName).c_str(), kGvEmptyString,
                                       kw::Keyword(kw::STRING_VARIABLE).c_str());
            else
                WriteStringVariable(v, lines, sum);
            break;
        default:
            break;
        }
        // Still empty after WriteStringVariable, which has already appended and counted its lines.
        if (!line.empty()) {
            sum = static_cast<int32_t>(addWrapping(sum, LineChecksum(line)));
            lines.push_back(std::move(line));
        }
    }
    // The sum covers the variable lines only, not the rule lines, the header or this record. The
    // reader formats its own sum with the same %X and compares the texts, so both formats must
    // change together.
    lines.push_back(vemo::strFormat("%s \"%X\" %s\n", kChecksumName, static_cast<uint32_t>(sum),
                                    kw::Keyword(kw::STRING_VARIABLE).c_str()));
    lines.push_back(kw::Keyword(kw::ENDSAVED_VARIABLES) + "\n");
    lines.push_back(kRuleLine);
}

void GenericVariableCollection::ReadFromStringArray(const std::vector<std::string>& lines)
{
    ReadFromStringArray(lines, 0);
}

// Merges a block into the collection without clearing it; a name already present is overwritten.
// first must be the first variable line after the header, as reading ends at the first line
// without exactly three complete words. The values are stored as they come, before the checksum is
// known, so a mismatch shows only in the flag.
void GenericVariableCollection::ReadFromStringArray(const std::vector<std::string>& lines, size_t first)
{
    std::vector<std::string> words;
    std::string pendingName, pendingText;
    bool pending = false;
    std::string savedChecksum;
    bool haveChecksum = false;
    int32_t sum = 0;
    auto count = [&sum](const std::string& line) {
        sum = static_cast<int32_t>(addWrapping(sum, LineChecksum(line)));
    };

    // The position of each name (its first one), so that a block's variables are found without a
    // search through the collection; a variable is added as findOrAppend adds it.
    std::unordered_map<std::string_view, size_t> positions;
    // The keys are views of the names inside the variables. Each variable is held by its own
    // pointer and stays put when the vector grows, so the views remain valid as long as no name
    // changes or variable is removed during the read.
    positions.reserve(myVariables.size() + lines.size());
    // emplace keeps the first entry for a repeated name, which is also the one IndexOf finds.
    for (size_t k = 1; k < myVariables.size(); ++k)
        positions.emplace(myVariables[k]->myName, k);
    auto variable = [this, &positions](const std::string& name, int32_t type) {
        auto it = positions.find(name);
        GenericVariable* v;
        if (it != positions.end()) {
            v = myVariables[it->second].get();
        } else {
            myVariables.push_back(std::make_unique<GenericVariable>());
            renewLayout();
            v = myVariables.back().get();
            v->myName = name;
            positions.emplace(v->myName, myVariables.size() - 1);
        }
        v->myType = type;
        return v;
    };
    auto storeString = [&variable](const std::string& name, const std::string& text) {
        variable(name, kGvString)->myString = text;
    };

    // Declared outside the loop because the place where reading stopped is examined afterwards.
    size_t i = first;
    for (; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (SplitSavedVariableLine(line, words) != 3)
            break;
        const std::string& name = words[0];
        const std::string& value = words[1];
        int32_t code = kw::CodeOf(words[2]);
        // A text in several pieces has no end mark; the next line of another kind ends it. It is
        // stored before that line is handled, so the variables are added in the order of the
        // block.
        if (pending && code != kw::STRING_VARIABLE_MULTI_CONT) {
            storeString(pendingName, pendingText);
            pending = false;
            pendingName.clear();
            pendingText.clear();
        }
        switch (code) {
        case kw::INTEGER_VARIABLE:
            variable(name, kGvInt)->myInt = toInt32(value);
            count(line);
            break;
        case kw::LONG_INTEGER_VARIABLE:
            variable(name, kGvLong)->myLong = toInt32(value);
            count(line);
            break;
        case kw::DOUBLE_VARIABLE:
            variable(name, kGvDouble)->myDouble = toDouble(value);
            count(line);
            break;
        case kw::STRING_VARIABLE:
            if (name == kChecksumName) {
                savedChecksum = value;
                haveChecksum = true;
            } else {
                storeString(name, value);
                count(line);
            }
            break;
        case kw::STRING_VARIABLE_MULTI_LINE:
            pending = true;
            pendingName = name;
            pendingText = value;
            count(line);
            break;
        case kw::STRING_VARIABLE_MULTI_CONT:
            // The continuation's own name is not compared; its text joins whatever text is
            // pending.
            pendingText += value;
            count(line);
            break;
        default:
            // A line with an unknown keyword is passed over and not counted, so it does not end
            // the reading.
            break;
        }
    }
    // The last text of the block may still be waiting when the loop ends.
    if (pending)
        storeString(pendingName, pendingText);

    // Reading stopped at a line that is neither the end line nor the end of the input: when the
    // block carries a checksum record, the block was not read whole and counts as damaged.
    bool damaged = false;
    if (!haveChecksum && i < lines.size()) {
        const std::string stopWord = firstWord(lines[i]);
        if (stopWord != kw::Keyword(kw::ENDSAVED_VARIABLES)) {
            for (size_t k = i; k < lines.size(); ++k) {
                std::string w = firstWord(lines[k]);
                // The stop line may itself be a header, so the search for the block's limits
                // starts one line later. Without these limits the checksum record of a following
                // block could be taken for this one's.
                if (k > i &&
                    (w == kw::Keyword(kw::ENDSAVED_VARIABLES) || w == kw::Keyword(kw::SAVED_VARIABLES)))
                    break;
                if (w == kChecksumName) {
                    damaged = true;
                    break;
                }
            }
        }
    }

    if (haveChecksum) {
        if (savedChecksum != vemo::strFormat("%X", static_cast<uint32_t>(sum)))
            myChecksumValid = 0;
    } else if (damaged) {
        myChecksumValid = 0;
    } else {
        myChecksumValid = 1;
    }
}

int CopySavedVariableBlockLines(const std::vector<std::string>& source, std::vector<std::string>& target,
                                int index)
{
    int appended = 0;
    // Copying starts after the line at index, typically the header, so the result can go straight
    // to ReadFromStringArray; a negative index starts at the first line.
    size_t start = index < 0 ? 0 : static_cast<size_t>(index) + 1;
    const std::string& endWord = kw::Keyword(kw::ENDSAVED_VARIABLES);
    for (size_t i = start; i < source.size(); ++i) {
        // The end line is copied too and counts in the result. Without an end line everything up
        // to the end of source is taken.
        target.push_back(source[i]);
        ++appended;
        if (firstWord(source[i]) == endWord)
            break;
    }
    return appended;
}

bool IsSavedVariableLine(const std::string& line)
{
    // Kept between calls so that the strings' memory is reused; one for each thread, so that calls
    // do not share it.
    thread_local std::vector<std::string> words;
    if (SplitSavedVariableLine(line, words) != 3)
        return false;
    switch (kw::CodeOf(words[2])) {
    case kw::INTEGER_VARIABLE:
    case kw::LONG_INTEGER_VARIABLE:
    case kw::DOUBLE_VARIABLE:
    case kw::STRING_VARIABLE:
    case kw::STRING_VARIABLE_MULTI_LINE:
    case kw::STRING_VARIABLE_MULTI_CONT:
        return true;
    default:
        return false;
    }
}

// Splits a line at blanks and tabs up to its first newline, dropping a carriage return before it
// and anything from an unquoted "//" on. The result counts complete words only: a quoted word
// without its closing quote is put into words but not counted, so the result can be lower than the
// size of words. Callers that ask for exactly three thereby refuse a line cut off inside its
// value.
int SplitSavedVariableLine(const std::string& line, std::vector<std::string>& words)
{
    // The strings of words are reused for the new words, which are taken in runs.
    size_t used = 0;
    auto nextWord = [&words, &used]() -> std::string& {
        if (used == words.size())
            words.emplace_back();
        std::string& w = words[used++];
        w.clear();
        return w;
    };
    size_t end = line.find('\n');
    if (end == std::string::npos)
        end = line.size();
    if (end > 0 && line[end - 1] == '\r')
        --end;
    auto isSeparator = [](char c) { return c == ' ' || c == '\t'; };
    auto isComment = [&line, end](size_t i) { return line[i] == '/' && i + 1 < end && line[i + 1] == '/'; };

    int counted = 0;
    size_t i = 0;
    while (i < end) {
        char c = line[i];
        if (isSeparator(c)) {
            ++i;
            continue;
        }
        if (isComment(i))
            break;
        std::string& word = nextWord();
        if (c == '"') {
            // Quoted: separators and "//" are text; a quote followed by a quote, n or r is an escape.
            bool closed = false;
            for (++i; i < end; ++i) {
                const size_t quote = line.find('"', i);
                // The search runs over the whole string, so it may meet a quote beyond the
                // newline; that one does not belong to this line.
                const size_t stop = quote == std::string::npos || quote > end ? end : quote;
                word.append(line, i, stop - i);
                i = stop;
                if (i == end)
                    break;
                char next = i + 1 < end ? line[i + 1] : '\0';
                // The text ab"n"" is taken as ab, a newline and a quote. The index is moved to the
                // second character of the pair here and past it by the loop.
                if (next == '"' || next == 'n' || next == 'r') {
                    word += next == '"' ? '"' : next == 'n' ? '\n' : '\r';
                    ++i;
                    continue;
                }
                ++i;
                closed = true;
                break;
            }
            if (closed)
                ++counted;
            continue;
        }
        const size_t begin = i;
        while (i < end && !isSeparator(line[i])) {
            if (isComment(i))
                break;
            ++i;
        }
        word.assign(line, begin, i - begin);
        // A comment directly after a word, as in ab//c, ends the line but leaves ab as a word.
        if (i < end && isComment(i))
            i = end;
        ++counted;
    }
    // Drops the strings left over from an earlier, longer line.
    words.resize(used);
    return counted;
}

// Doubles a quote and writes a newline as quote n and a carriage return as quote r, so the result
// always fits on one line. A quote followed by the letter n in the text becomes two quotes and n,
// which reads back as the same two characters and not as a newline.
std::string EscapeSavedString(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '"')
            out += "\"\"";
        else if (c == '\n')
            out += "\"n";
        else if (c == '\r')
            out += "\"r";
        else
            out += c;
    }
    return out;
}
