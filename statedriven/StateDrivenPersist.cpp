#include "statedriven/StateDrivenPersist.h"

#include "foundation/Singleton.h"
#include "foundation/core/GenericVariable.h"
#include "foundation/core/KeywordTable.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/cStdioFileArray.h"
#include "foundation/core/ip_parse.h"
#include "statedriven/Circuit.h"
#include "statedriven/CircuitManager.h"
#include "statedriven/StateDrivenOptions.h"

#include <cstdlib>
#include <set>

namespace {

constexpr int kTokSavedVariables = 87;
constexpr int kTokBegin = 148;
constexpr int kTokEnd = 149;
const char* const kSeparator = "\n--------------------------------------------------------\n";
const char* const kListBlock = "StateDriven_CircuitList";
const char* const kOptionsBlock = "StateDriven_GenerateOptions";

int firstWordToken(ip_parse& parser, const std::string& line, std::string* second = nullptr)
{
    int pos = 0;
    std::string word = parser.ExtractNextWord(line, pos);
    if (second)
        *second = parser.ExtractNextWord(line, pos);
    return word.empty() ? -1 : parser.GetTokenCodeOfString(word);
}

int findToken(ip_parse& parser, const std::vector<std::string>& lines, int from, int code)
{
    for (int i = std::max(from, 0); i < static_cast<int>(lines.size()); ++i)
        if (firstWordToken(parser, lines[i]) == code)
            return i;
    return -1;
}

int intOr(const GenericVariableCollection& vars, const std::string& name, int fallback)
{
    int32_t v = fallback;
    vars.GetInt(name, v);
    return v;
}

std::string stringOr(const GenericVariableCollection& vars, const std::string& name)
{
    std::string s;
    vars.GetString(name, s);
    return s;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The indexes below count that have a variable "<prefix><index>_..." in the block, ascending, so a
// damaged count costs nothing.
std::set<int> presentIndexes(const GenericVariableCollection& vars, const std::string& prefix, int count)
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
        if (q == p || q - p > 10 || q >= name.size() || name[q] != '_')
            continue;
        long long index = std::atoll(name.substr(p, q - p).c_str());
        if (index < count && vemo::strFormat("%d", static_cast<int>(index)) == name.substr(p, q - p))
            found.insert(static_cast<int>(index));
    }
    return found;
}

void applyCircuitList(const GenericVariableCollection& vars)
{
    CircuitManager& manager = *Singleton<CircuitManager>::Instance();
    const CircuitFactory& factory = *Singleton<CircuitFactory>::Instance();
    const int count = intOr(vars, "StateDriven_CircuitCount", 0);
    for (int i : presentIndexes(vars, "StateDriven_Circuit", count)) {
        const std::string p = vemo::strFormat("StateDriven_Circuit%d_", i);
        const std::string source = replaceAll(stringOr(vars, p + "Source"), "%20", " ");
        const std::string identifier = replaceAll(stringOr(vars, p + "Identifier"), "%20", " ");
        const bool primary = intOr(vars, p + "Primary", 1) == 1;
        Circuit* c = factory.CreateCircuit(source);
        if (!c)
            continue;
        if (!c->SetIdentifier(identifier)) {
            delete c;
            continue;
        }
        manager.AddCircuit(c);
        c->SetPrimary(primary);
    }
}

void applyOptions(const GenericVariableCollection& vars)
{
    StateDrivenOptions& options = *Singleton<StateDrivenOptions>::Instance();
    options.SetFileC(stringOr(vars, "FileC"));
    options.SetFileH(stringOr(vars, "FileH"));
    options.SetSpecifyDirectory(stringOr(vars, "SpecifyDirectory"));
    options.SetUseCircuitDirectory(intOr(vars, "UseCircuitDirectory", 1) == 1);
    options.SetAllRawInOneFile(intOr(vars, "AllRawInOneFile", 1) == 1);
}

} // namespace

Circuit* CircuitFactory::CreateCircuit(const std::string& sourceType) const
{
    if (sourceType == "QCF")
        return new QcfCircuit;
    if (sourceType == "Chip")
        return new ChipCircuit;
    return nullptr;
}

void StateDrivenPersist::Save(std::vector<std::string>& lines) const
{
    ip_parse parser(KeywordTable, " \t");
    lines.push_back(vemo::strFormat("%s\n", parser.GetKeywordText(kTokBegin).c_str()));

    GenericVariableCollection list;
    const std::vector<Circuit*>& all = Singleton<CircuitManager>::Instance()->GetAllCircuits();
    list.SetInt("StateDriven_CircuitCount", static_cast<int>(all.size()));
    for (size_t i = 0; i < all.size(); ++i) {
        const std::string p = vemo::strFormat("StateDriven_Circuit%d_", static_cast<int>(i));
        list.SetString(p + "Source", replaceAll(all[i]->GetSourceType(), " ", "%20"));
        list.SetString(p + "Identifier", replaceAll(all[i]->GetIdentifier(), " ", "%20"));
        list.SetInt(p + "Primary", all[i]->IsPrimary() ? 1 : 0);
    }
    list.WriteToStringArray(lines, kListBlock);

    const StateDrivenOptions& options = *Singleton<StateDrivenOptions>::Instance();
    GenericVariableCollection generate;
    generate.SetString("FileH", options.GetFileH());
    generate.SetString("FileC", options.GetFileC());
    generate.SetInt("UseCircuitDirectory", options.GetUseCircuitDirectory() ? 1 : 0);
    generate.SetString("SpecifyDirectory", options.GetSpecifyDirectory());
    generate.SetInt("AllRawInOneFile", options.GetAllRawInOneFile() ? 1 : 0);
    generate.WriteToStringArray(lines, kOptionsBlock);

    lines.push_back(vemo::strFormat("%s\n", parser.GetKeywordText(kTokEnd).c_str()));
    lines.push_back(kSeparator);
}

bool StateDrivenPersist::Load(const std::vector<std::string>& lines, int& position) const
{
    ip_parse parser(KeywordTable, " \t");
    const int b = findToken(parser, lines, position, kTokBegin);
    if (b < 0)
        return false;
    const int e = findToken(parser, lines, b, kTokEnd);
    if (e < 0)
        return false;
    position = e + 2;

    cStdioFileArray reader;
    reader.LoadFromStringArray("reload_circuit.vmo", lines, b + 2, e + 2);
    const std::vector<std::string>& block = reader;
    for (size_t k = 0; k < block.size(); ++k) {
        std::string line = block[k].substr(0, 255);
        std::string name;
        const int code = firstWordToken(parser, line, &name);
        if (code == kTokEnd)
            break;
        if (code != kTokSavedVariables)
            continue;
        std::vector<std::string> body;
        const int n = CopySavedVariableBlockLines(block, body, static_cast<int>(k));
        k += n;
        GenericVariableCollection vars;
        vars.ReadFromStringArray(body);
        if (name == kListBlock)
            applyCircuitList(vars);
        else if (name == kOptionsBlock)
            applyOptions(vars);
    }
    return true;
}
