/*
 * Turns the text of a C template library into groups of functions, each with its name,
 * declaration, body, conditions, properties and dependencies, and answers lookups by function
 * name. Load cleans the text, ParseLibrary cuts it into groups, and each group cuts out its
 * functions and hands them to McuApiCall::Parse. Damage does not stop the parse: the first problem
 * is kept as a message with its line number while the scan goes on with the next block. Further
 * helpers list or register the names the library uses and split a body into lines without their
 * common indent.
 */
#include "mcucode/McuApi.h"

#include "foundation/Singleton.h"
#include "foundation/core/NameNumber.h"
#include "foundation/core/StrFormat.h"
#include "mcucode/McuApiTypes.h"
#include "mcucode/McuNameChecker.h"

#include <QFile>

#include <algorithm>

// The library as a Qt resource of the static library: registered on first use.
static void initLibraryResource()
{
    // The macro declares an external function, so it has to be used outside any namespace; that is
    // why this helper is not in the unnamed one below.
    Q_INIT_RESOURCE(mcu_library);
}

// Used in messages and as the file name only; LoadLibraryText spells out the resource path itself,
// so a new name has to be changed in both places.
const char* McuApi::LibraryFileName = "McuApiLibrary.c";

namespace {

std::string trimmed(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && vemo::isSpaceByte(s[b]))
        ++b;
    while (e > b && vemo::isSpaceByte(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// The position of the n-th (from 0) occurrence of marker.
size_t findNth(const std::string& text, const std::string& marker, int n)
{
    // n = 0 gives the first occurrence; with fewer than n + 1 occurrences the result is npos.
    size_t p = text.find(marker);
    while (p != std::string::npos && n-- > 0)
        p = text.find(marker, p + marker.size());
    return p;
}

int lineOf(const std::string& text, size_t pos)
{
    pos = std::min(pos, text.size());
    return 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(pos), '\n'));
}

// Reads every "marker word ]" annotation of the head, removing each. False when one has no "]" on its
// line (or a "]" stands before it), with the marker's place in the original text.
template <class F>
bool takeAnnotations(std::string& s, const std::string& original, const std::string& marker, F take,
                     std::string& reason, size_t& where)
{
    // Each pass erases the first marker left in s, so n is also the index of the current marker in
    // the untouched original. That lets findNth report a place there although the offsets in s
    // have shifted.
    int n = 0;
    size_t p;
    while ((p = s.find(marker)) != std::string::npos) {
        const size_t q = s.find(']');
        if (q == std::string::npos || q < p || s.find('\n', p) < q) {
            reason = marker + " without \"]\"";
            where = findNth(original, marker, n);
            return false;
        }
        // For "//ApiProperty[abc]" at p = 0 the marker has 14 characters and q is 17, so take gets
        // the 3 characters "abc" and 18 characters are erased. The line feed after it stays.
        take(s.substr(p + marker.size(), q - p - marker.size()));
        s.erase(p, q - p + 1);
        ++n;
    }
    return true;
}

// Condition blocks must each open with "]" and a line feed, and close, in nesting order.
bool checkConditionBlocks(const std::string& text, std::string& reason, size_t& where)
{
    static const std::string begin = "//ApiBeginCondition[";
    static const std::string end = "//ApiEndCondition";
    // Start positions of the blocks still open, innermost last.
    std::vector<size_t> open;
    size_t pos = 0;
    while (true) {
        const size_t b = text.find(begin, pos);
        const size_t e = text.find(end, pos);
        if (b == std::string::npos && e == std::string::npos)
            break;
        // npos is the largest size_t, so the comparison also picks the right marker when only one
        // of the two is found.
        if (b < e) {
            const size_t q = text.find(']', b);
            // The "]" must be the last character of its line: a blank after it, or a text that
            // ends right there, is an error.
            if (q == std::string::npos || text.find('\n', b) < q || q + 1 >= text.size() ||
                text[q + 1] != '\n') {
                reason = begin + " without \"]\" at its line end";
                where = b;
                return false;
            }
            open.push_back(b);
            pos = q + 1;
        } else {
            if (open.empty()) {
                reason = end + " without " + begin;
                where = e;
                return false;
            }
            open.pop_back();
            pos = e + end.size();
        }
    }
    if (!open.empty()) {
        reason = begin + " without " + end;
        where = open.back();
        return false;
    }
    return true;
}

} // namespace

void McuApiProperties::Add(const std::string& word)
{
    // Other words are ignored without an error.
    if (word == "CAMInstanceFunction")
        myCodes.insert(0);
}

McuApiDependency McuApiDependency::Parse(const std::string& word)
{
    McuApiDependency d;
    if (word == "CoreClockAPI")
        d.myKind = CoreClockAPI;
    else if (word == "IOMuxPadAPI")
        d.myKind = IOMuxPadAPI;
    else
        d.myKind = Other;
    // An unknown word is no error; it is kept as a dependency of kind Other.
    return d;
}

// Needs a fresh object, as McuApiCall::Parse supplies, because myNegated is set here but not
// cleared. An unknown word leaves NoFlag with kind Flag.
void McuApiOutputCondition::Parse(const std::string& flagWord)
{
    myType = NoFlag;
    myKind = Flag;
    std::string word = flagWord;
    if (!word.empty() && word[0] == '!') {
        myNegated = true;
        word.erase(std::remove(word.begin(), word.end(), '!'), word.end());
    }
    // The index in this table becomes myType, 0 for AutoGrowEnabled up to 5 for
    // ClockFunctionsEnabled, so reordering the entries changes the stored type numbers.
    static const char* const flags[] = {"AutoGrowEnabled", "PrimaryConfigEnabled", "ReconfigEnabled",
                                        "CRC16Enabled",    "FastCRC16Enabled",     "ClockFunctionsEnabled"};
    for (int i = 0; i < 6; ++i)
        if (word == flags[i])
            myType = i;
    if (word == "RequiredByCAM")
        myKind = RequiredByCAM;
}

// Works on a copy that is eaten from the front: annotations, description, declaration, then body.
// On failure the members may be partly filled, so the caller has to discard the object. A where of
// 0 means no exact place is known.
bool McuApiCall::Parse(const std::string& functionText, std::string& reason, size_t& where)
{
    std::string s = functionText;
    if (!takeAnnotations(
            s, functionText, "//ApiOutputCondition[",
            [this](const std::string& w) {
                auto c = std::make_unique<McuApiOutputCondition>(this);
                c->Parse(w);
                myConditions.push_back(std::move(c));
            },
            reason, where))
        return false;
    // The order of the three passes is a rule for the library text. takeAnnotations looks for "]"
    // from the start of s, so a property standing before an output condition makes the first pass
    // fail.
    if (!takeAnnotations(
            s, functionText, "//ApiProperty[", [this](const std::string& w) { myProperties.Add(w); }, reason,
            where))
        return false;
    if (!takeAnnotations(
            s, functionText, "//ApiDependency[",
            [this](const std::string& w) { myDependencies.push_back(McuApiDependency::Parse(w)); }, reason,
            where))
        return false;
    // What follows the head is reported from the function's start.
    where = 0;
    // Checks the untouched text, so where is an offset in it. The condition markers themselves
    // stay in s and so end up in the body.
    if (!checkConditionBlocks(functionText, reason, where))
        return false;

    const size_t a = s.find("/*");
    const size_t b = s.find("*/");
    if (a == std::string::npos || b == std::string::npos || b < a) {
        reason = "no description comment";
        return false;
    }
    myDescription = trimmed(s.substr(a + 2, b - a - 2));
    // Drops everything up to the end of the comment, including what stood before it.
    s.erase(0, b + 2);

    const size_t n = s.find('(');
    const size_t close = s.find(')');
    if (n == std::string::npos || close == std::string::npos || close < n) {
        reason = "no declaration with \"(\" and \")\"";
        return false;
    }
    size_t c = 0;
    // Walks back from "(" to the nearest white space; the name starts after it, or at 0 if there
    // is none. For "void Foo(int a)" n is 8 and c becomes 5, giving "Foo". A blank right before
    // "(" gives an empty name and an error.
    for (size_t i = n; i-- > 0;)
        if (vemo::isSpaceByte(s[i])) {
            c = i + 1;
            break;
        }
    myName = s.substr(c, n - c);
    if (myName.empty()) {
        reason = "no function name before \"(\"";
        return false;
    }
    s.insert(c, "ApiCall::");
    // The insertion moved the ")", so it is searched again. The declaration ends at the first ")",
    // so a parameter list cannot hold parentheses of its own.
    const size_t k = s.find(')') + 1;
    myDeclaration = trimmed(s.substr(0, k));
    s.erase(0, k);

    const size_t brace = s.find('{');
    if (brace == std::string::npos || brace + 1 >= s.size() || s[brace + 1] != '\n') {
        reason = "no \"{\" and line end after the declaration";
        return false;
    }
    // Removes the brace and its line feed, along with anything between the declaration and the
    // brace.
    s.erase(0, brace + 2);
    const size_t last = s.rfind('}');
    if (last == std::string::npos) {
        reason = "no closing \"}\"";
        return false;
    }
    s.erase(last, 1);
    while (!s.empty() && vemo::isSpaceByte(s.back()))
        s.pop_back();
    // The body ends in exactly one line feed, and an empty one is just that. SplitBodyLines relies
    // on it, since it drops a last line that has no line feed.
    myBody = s + "\n";
    return true;
}

bool McuApiCall::HasDependency(int kind) const
{
    for (const McuApiDependency& d : myDependencies)
        if (d.GetType() == kind)
            return true;
    return false;
}

// offset is the place of groupText within library, so that a position in the group can be turned
// into a line number of the whole library.
void McuApiCallGroup::Parse(const std::string& groupText, const std::string& library, size_t offset,
                            std::string& error)
{
    auto report = [&](size_t pos, const std::string& reason) {
        // Only the first problem is kept; error is shared by all groups, so later ones do not
        // overwrite it.
        if (error.empty())
            error = vemo::strFormat("line %d: %s", lineOf(library, offset + pos), reason.c_str());
    };
    const size_t b = groupText.find('<');
    const size_t c = groupText.find('>');
    if (b == std::string::npos || c == std::string::npos || c < b) {
        report(0, "a group without its name between \"<\" and \">\"");
        return;
    }
    myName = groupText.substr(b + 1, c - b - 1);
    static const std::string begin = "//BEGINFUNCTION";
    static const std::string end = "//ENDFUNCTION";
    size_t pos = c;
    while (true) {
        const size_t a = groupText.find(begin, pos);
        if (a == std::string::npos)
            break;
        const size_t e = groupText.find(end, a + begin.size());
        const size_t next = groupText.find(begin, a + begin.size());
        // A second begin before the end means this function was never closed. The scan resumes at
        // that begin, so one missing end marker loses one function and not its neighbour.
        if (e == std::string::npos || next < e) {
            report(a, begin + " without " + end);
            if (next == std::string::npos)
                break;
            pos = next;
            continue;
        }
        auto call = std::make_unique<McuApiCall>();
        std::string reason;
        size_t where = 0;
        const size_t start = a + begin.size();
        if (call->Parse(groupText.substr(start, e - start), reason, where))
            myCalls.push_back(std::move(call));
        else
            report(where ? start + where : a, reason);
        pos = e + end.size();
    }
}

// The group keeps ownership of the call returned. With duplicate names the first one in the text
// is found.
McuApiCall* McuApiCallGroup::FindCall(const std::string& name) const
{
    for (const auto& c : myCalls)
        if (c->GetName() == name)
            return c.get();
    return nullptr;
}

void McuApiCallGroup::RegisterApiCallNames() const
{
    McuNameChecker& names = *Singleton<McuNameChecker>::Instance();
    for (const auto& c : myCalls)
        names.RegisterName(c->GetName(), McuLibraryNameKind, true);
}

McuApi::McuApi()
{
    std::string text;
    if (!LoadLibraryText(text)) {
        myFileName = LibraryFileName;
        myError = vemo::strFormat("The C template library %s cannot be read.", LibraryFileName);
        return;
    }
    Load(text, LibraryFileName);
}

McuApi::McuApi(const std::string& text, const std::string& fileName)
{
    Load(text, fileName);
}

bool McuApi::LoadLibraryText(std::string& text)
{
    initLibraryResource();
    QFile file(QStringLiteral(":/mcu/McuApiLibrary.c"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    text.assign(bytes.constData(), size_t(bytes.size()));
    const size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    // The parser wants a line feed directly after "{" and after the "]" of a condition block,
    // which a carriage return would prevent.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return true;
}

void McuApi::Load(const std::string& text, const std::string& fileName)
{
    // Discards earlier groups, so calls obtained from FindCall before a reload must no longer be
    // used.
    myGroups.clear();
    myUsed.clear();
    myError.clear();
    myFileName = fileName;
    // Repeats the cleaning of LoadLibraryText because the other constructor passes its text in
    // directly. Without a NUL, find gives npos and the whole text is kept.
    std::string clean = text.substr(0, text.find('\0'));
    clean.erase(std::remove(clean.begin(), clean.end(), '\r'), clean.end());
    ParseLibrary(clean);
}

void McuApi::ParseLibrary(const std::string& text)
{
    static const std::string begin = "//BEGINGROUP";
    static const std::string end = "//ENDGROUP";
    std::string error;
    size_t pos = 0;
    while (true) {
        const size_t a = text.find(begin, pos);
        if (a == std::string::npos)
            break;
        const size_t e = text.find(end, a + begin.size());
        const size_t next = text.find(begin, a + begin.size());
        if (e == std::string::npos || next < e) {
            if (error.empty())
                error =
                    vemo::strFormat("line %d: %s without %s", lineOf(text, a), begin.c_str(), end.c_str());
            if (next == std::string::npos)
                break;
            pos = next;
            continue;
        }
        auto group = std::make_unique<McuApiCallGroup>();
        const size_t start = a + begin.size();
        group->Parse(text.substr(start, e - start), text, start, error);
        // The group is added even if its parse reported an error, so its intact functions can
        // still be found while myError is set.
        myGroups.push_back(std::move(group));
        pos = e + end.size();
    }
    if (!error.empty())
        myError =
            vemo::strFormat("The C template library %s is damaged, %s.", myFileName.c_str(), error.c_str());
    else if (myGroups.empty())
        myError = vemo::strFormat("The C template library %s holds no function group.", myFileName.c_str());
}

McuApiCall* McuApi::FindCall(const std::string& name, std::string& groupName) const
{
    // The first group holding the name wins; groupName is left as it was when none does.
    for (const auto& g : myGroups)
        if (McuApiCall* c = g->FindCall(name)) {
            groupName = g->GetName();
            return c;
        }
    return nullptr;
}

McuApiCall* McuApi::FindCall(const std::string& name) const
{
    std::string ignored;
    return FindCall(name, ignored);
}

const std::vector<std::string>& McuApi::GetApiDataNames()
{
    static const std::vector<std::string> names = {
        "apiSynchByte",        "apiInvalid",         "apiDeviceID",          "apiChipCount",
        "apiCAMCount",         "apiChipFromCAM",     "apiPrimaryConfigData", "apiPrimaryConfigInfo",
        "apiReconfigData",     "apiReconfigInfo",    "apiActiveIOMuxPad",    "apiCRCTable",
        "apiCAMComponentData", "apiCapacitor",       "apiComparator",        "apiSwitch",
        "apiIOCell",           "apiMasterClockData", "apiClockDivisorData",  "apiCAMClockToChipClock",
        "apiClockPowerByte"};
    return names;
}

void McuApi::RegisterApiDataNames() const
{
    McuNameChecker& names = *Singleton<McuNameChecker>::Instance();
    for (const std::string& n : GetApiDataNames())
        names.RegisterName(n, McuLibraryNameKind, true);
}

std::vector<std::string> McuLibraryNames()
{
    std::vector<std::string> names;
    for (const McuApiDataType& t : Singleton<McuApiDataTypes>::Instance()->GetTable())
        names.push_back(t.name);
    for (const McuApiEnumType& t : Singleton<McuApiEnumerations>::Instance()->GetTable()) {
        names.push_back(t.name);
        // Values are listed with their type in front: value B of enumeration A becomes "A_B".
        for (const auto& v : t.values)
            names.push_back(t.name + "_" + v.first);
    }
    names.insert(names.end(), McuApi::GetApiDataNames().begin(), McuApi::GetApiDataNames().end());
    for (const auto& g : Singleton<McuApi>::Instance()->GetGroups())
        for (const auto& c : g->GetCalls())
            names.push_back(c->GetName());
    return names;
}

void SplitBodyLines(const std::string& text, std::vector<std::string>& lines)
{
    lines.clear();
    int common = 0;
    bool first = true;
    size_t pos = 0;
    while (true) {
        const size_t nl = text.find('\n', pos);
        if (nl == std::string::npos)
            break;
        std::string line = text.substr(pos, nl - pos);
        pos = nl + 1;
        size_t lead = 0;
        std::string expanded;
        while (lead < line.size() && (line[lead] == ' ' || line[lead] == '\t')) {
            // A tab counts as three blanks whatever its column.
            expanded += line[lead] == '\t' ? "   " : " ";
            ++lead;
        }
        line = expanded + line.substr(lead);
        const int indent = int(expanded.size());
        const bool content = line.size() > expanded.size();
        // The first line sets the common indent even if it is blank; later lines lower it only if
        // they have content, so a blank line inside the body does not cancel the cut. Indents of 6
        // and 3 give 3.
        if (first) {
            common = indent;
            first = false;
        } else if (content && indent < common) {
            common = indent;
        }
        lines.push_back(line);
    }
    for (std::string& line : lines) {
        // Leaves at least one character, so a line of 3 blanks with a common indent of 6 loses
        // only 2. The cast to int makes an empty line give -1, which skips the erase, where size_t
        // would wrap around.
        const int cut = std::min(common, int(line.size()) - 1);
        if (cut > 0)
            line.erase(0, size_t(cut));
    }
}
