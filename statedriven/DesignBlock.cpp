/*
 * Reads records of a saved design from its text lines. Load locates a record, gathers each
 * saved-variables section in it into a collection, and hands that with its name to the caller's
 * function. The lookup helpers then let such a function take values with fallbacks or find which
 * numbered entries exist.
 */
#include "statedriven/DesignBlock.h"

#include "foundation/core/KeywordTable.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/cStdioFileArray.h"
#include "foundation/core/ip_parse.h"

#include <algorithm>
#include <cstdlib>

namespace designblock {

namespace {

int firstWordToken(ip_parse& parser, const std::string& line, std::string* second = nullptr)
{
    int pos = 0;
    std::string word = parser.ExtractNextWord(line, pos);
    if (second)
        *second = parser.ExtractNextWord(line, pos);
    // A blank line gives -1 instead of a keyword.
    return word.empty() ? -1 : kw::LineKeyword(line);
}

} // namespace

const char* const kSeparator = "\n--------------------------------------------------------\n";

std::string KeywordLine(int token)
{
    ip_parse parser(KeywordTable, " \t");
    return vemo::strFormat("%s\n", parser.GetKeywordText(token).c_str());
}

int IntOr(const GenericVariableCollection& vars, const std::string& name, int fallback)
{
    // Set beforehand, so the fallback stands unless GetInt writes a value.
    int32_t v = fallback;
    vars.GetInt(name, v);
    return v;
}

std::string StringOr(const GenericVariableCollection& vars, const std::string& name,
                     const std::string& fallback)
{
    std::string s = fallback;
    vars.GetString(name, s);
    return s;
}

std::set<int> PresentIndexes(const GenericVariableCollection& vars, const std::string& prefix, int count)
{
    std::set<int> found;
    for (int i = vars.GetFirstIndex(); i != 0; vars.GetNextIndex(i)) {
        const GenericVariable* v = vars.GetAt(i);
        if (!v)
            break;
        const std::string& name = v->GetName();
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        size_t p = prefix.size(), q = p;
        while (q < name.size() && name[q] >= '0' && name[q] <= '9')
            ++q;
        // Needs one to ten digits and then an underscore; ten digits still fit the long long
        // below.
        if (q == p || q - p > 10 || q >= name.size() || name[q] != '_')
            continue;
        long long index = std::atoll(name.substr(p, q - p).c_str());
        // Printing the number back rejects leading zeros. With prefix "CH" and count 4, "CH2_X"
        // adds 2, while "CH02_X" and "CH7_X" add nothing.
        if (index < count && vemo::strFormat("%d", static_cast<int>(index)) == name.substr(p, q - p))
            found.insert(static_cast<int>(index));
    }
    return found;
}

bool Load(const std::vector<std::string>& lines, int& position, kw::RecordKind kind,
          const std::function<void(const std::string&, const GenericVariableCollection&)>& apply)
{
    ip_parse parser(KeywordTable, " \t");
    const kw::RecordSpan span = kw::FindRecord(lines, position, kind);
    if (!span.Whole())
        return false;
    const int b = span.start, e = span.end;
    const int endToken = kw::EndKeyword(kind);
    // Moved past the whole record before its content is read, so the caller's next search starts
    // behind it.
    position = span.past;

    // The lines after the begin line up to the end line, as one reader sees them.
    cStdioFileArray reader;
    reader.LoadFromStringArray("reload_circuit.vmo", lines, b + 2, e + 2);
    const std::vector<std::string>& block = reader;
    for (size_t k = 0; k < block.size(); ++k) {
        std::string line = block[k].substr(0, 255);
        std::string name;
        const int code = firstWordToken(parser, line, &name);
        if (code == endToken)
            break;
        if (code != kw::SAVED_VARIABLES)
            continue;
        std::vector<std::string> body;
        const int n = CopySavedVariableBlockLines(block, body, static_cast<int>(k));
        // Steps over the lines the copy took, so that variable text is not examined as keywords.
        k += n;
        GenericVariableCollection vars;
        vars.ReadFromStringArray(body);
        // Called once per section, in file order; vars lives only for this pass, so apply must
        // copy what it wants to keep.
        apply(name, vars);
    }
    return true;
}

} // namespace designblock
