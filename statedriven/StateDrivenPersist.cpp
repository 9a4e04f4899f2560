/*
 * Writes the circuit list and the generation options into a design file as two named variable
 * blocks between a begin and an end keyword line, and reads them back. Save and Load work on the
 * CircuitManager and StateDrivenOptions singletons and keep no state of their own. The keys Save
 * writes and the two block names must match those the apply functions read. On loading,
 * CircuitFactory turns a saved source type into a circuit, which passes to the manager once its
 * identifier is accepted.
 */
#include "statedriven/StateDrivenPersist.h"

#include "foundation/Singleton.h"
#include "foundation/core/GenericVariable.h"
#include "foundation/core/KeywordTable.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/ip_parse.h"
#include "statedriven/Circuit.h"
#include "statedriven/CircuitManager.h"
#include "statedriven/DesignBlock.h"
#include "statedriven/StateDrivenOptions.h"

#include <cstdlib>
#include <set>

namespace {

const char* const kListBlock = "StateDriven_CircuitList";
const char* const kOptionsBlock = "StateDriven_GenerateOptions";

// Searching resumes after the inserted text, so a replacement that contains the search text is not
// replaced again. The search text must not be empty: it would match at every position and the loop
// would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Adds to the circuits the manager already holds and does not clear them. An entry whose source
// type is unknown or whose identifier is refused is skipped, and the rest still load.
void applyCircuitList(const GenericVariableCollection& vars)
{
    CircuitManager& manager = *Singleton<CircuitManager>::Instance();
    const CircuitFactory& factory = *Singleton<CircuitFactory>::Instance();
    const int count = designblock::IntOr(vars, "StateDriven_CircuitCount", 0);
    for (int i : designblock::PresentIndexes(vars, "StateDriven_Circuit", count)) {
        const std::string p = vemo::strFormat("StateDriven_Circuit%d_", i);
        const std::string source = replaceAll(designblock::StringOr(vars, p + "Source"), "%20", " ");
        // Undoes the escaping done by Save: "Main%20Loop" becomes "Main Loop".
        const std::string identifier = replaceAll(designblock::StringOr(vars, p + "Identifier"), "%20", " ");
        // A missing flag counts as primary.
        const bool primary = designblock::IntOr(vars, p + "Primary", 1) == 1;
        Circuit* c = factory.CreateCircuit(source);
        if (!c)
            continue;
        if (!c->SetIdentifier(identifier)) {
            // The circuit has not reached the manager yet, so it is freed here.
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
    options.SetFileC(designblock::StringOr(vars, "FileC"));
    options.SetFileH(designblock::StringOr(vars, "FileH"));
    options.SetSpecifyDirectory(designblock::StringOr(vars, "SpecifyDirectory"));
    // A missing flag reads as 1, so both switches default to on; a value other than 1 turns them
    // off.
    options.SetUseCircuitDirectory(designblock::IntOr(vars, "UseCircuitDirectory", 1) == 1);
    options.SetAllRawInOneFile(designblock::IntOr(vars, "AllRawInOneFile", 1) == 1);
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
    lines.push_back(vemo::strFormat("%s\n", parser.GetKeywordText(kw::BEGIN_STATEDRIVEN_SAVE).c_str()));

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

    lines.push_back(vemo::strFormat("%s\n", parser.GetKeywordText(kw::END_STATEDRIVEN_SAVE).c_str()));
    // Load moves position two lines past the end keyword, which takes it over this separator.
    lines.push_back(designblock::kSeparator);
}

bool StateDrivenPersist::Load(const std::vector<std::string>& lines, int& position) const
{
    // The callback picks the apply function by block name; a block with another name is ignored.
    return designblock::Load(lines, position, kw::RecordKind::StateDriven,
                             [](const std::string& name, const GenericVariableCollection& vars) {
                                 if (name == kListBlock)
                                     applyCircuitList(vars);
                                 else if (name == kOptionsBlock)
                                     applyOptions(vars);
                             });
}
