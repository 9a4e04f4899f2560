/*
 * Writes the C-code options and the browser's display flags into the design file and reads them
 * back. Save fills one variable collection for each of the two blocks and appends both between the
 * begin and end keywords. Load leaves the search to designblock::Load, which hands over each block
 * by name, and the matching apply function sets the singletons. The keys are spelled out on both
 * sides, so a key changed in Save must change in the apply function too.
 */
#include "statedriven/McuGlobalPersist.h"

#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "foundation/Singleton.h"
#include "foundation/core/GenericVariable.h"
#include "foundation/core/KeywordTable.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/ip_parse.h"
#include "mcucode/McuFileCodeOptions.h"
#include "statedriven/DesignBlock.h"
#include "statedriven/McuDisplayManager.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>
#include <set>

namespace {

// Save writes these names and Load compares against them, so changing one makes Load pass over
// that block in designs already saved.
const char* const kFileBlock = "MCU_File_Code_Information";
const char* const kDisplayBlock = "MCU_Display_Information";

// A map keyed by chip, in the chips' name order: the same design saves the same lines.
template <typename V>
std::vector<std::pair<const chip*, V>> byChipName(const std::map<const chip*, V>& map)
{
    // The map itself runs in pointer order, which can differ from one run to the next.
    std::vector<std::pair<const chip*, V>> entries(map.begin(), map.end());
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first->GetChipName() < b.first->GetChipName(); });
    return entries;
}

chip* chipNamed(const std::string& name)
{
    // Pointers mean nothing in a saved file, so chips are stored by name and looked up again here.
    return Singleton<ChipManager>::Instance()->FindChip(ChipFromName(name));
}

void applyFileBlock(const GenericVariableCollection& vars)
{
    McuFileCodeOptions& options = *Singleton<McuFileCodeOptions>::Instance();
    McuFileSettings files;
    // Flags are on only at exactly 1; the last argument decides for a missing key, here on.
    files.useCircuitDir = designblock::IntOr(vars, "UseCircuitDir", 1) == 1;
    files.directory = designblock::StringOr(vars, "Directory", "");
    files.specified = designblock::StringOr(vars, "Specified", "");
    // The fallback is the name that files already holds from its own defaults, so a block without
    // the key keeps it.
    files.apiH = designblock::StringOr(vars, "ApiH", files.apiH);
    files.apiC = designblock::StringOr(vars, "ApiC", files.apiC);
    files.modH = designblock::StringOr(vars, "ModH", files.modH);
    files.modC = designblock::StringOr(vars, "ModC", files.modC);
    // A block with no Specified value has its Directory taken as the specified folder:
    // UseCircuitDir 1 with Directory "out/" ends as specified "out/" and useCircuitDir off,
    // whatever the saved flag.
    if (files.specified.empty()) {
        files.specified = files.directory;
        files.useCircuitDir = false;
    }
    options.SetFileSettings(files);
    options.SetTruncate(designblock::IntOr(vars, "Truncate", 1) == 1);
    options.SetTruncateCount(designblock::IntOr(vars, "TruncateCount", 31));
    options.SetPrefix(designblock::StringOr(vars, "Prefix", ""));
    options.SetCrc16Mode(designblock::IntOr(vars, "CRC16", 0));

    // The count is only an upper limit: with ChipMapCount 3 and variables just for 0 and 2, the
    // loop runs for those two. Chips the block does not list are not touched here.
    const int reconfigCount = designblock::IntOr(vars, "ChipMapCount", 0);
    for (int i : designblock::PresentIndexes(vars, "ChipMap_", reconfigCount)) {
        const std::string p = vemo::strFormat("ChipMap_%d_", i);
        options.SetReconfigSettings(chipNamed(designblock::StringOr(vars, p + "ChipName", "")),
                                    designblock::IntOr(vars, p + "bDynamicGrow", 0) == 1,
                                    designblock::IntOr(vars, p + "nInitSize", 64),
                                    designblock::IntOr(vars, p + "nGrowSize", 32));
    }
    const int primaryCount = designblock::IntOr(vars, "ChipPrimaryCount", 0);
    for (int i : designblock::PresentIndexes(vars, "ChipPrimaryMap_", primaryCount)) {
        const std::string p = vemo::strFormat("ChipPrimaryMap_%d_", i);
        // A missing PrimaryOn means on, while a missing ClocksOn further down means off.
        options.SetPrimaryConfigOn(chipNamed(designblock::StringOr(vars, p + "ChipName", "")),
                                   designblock::IntOr(vars, p + "PrimaryOn", 1) == 1);
    }
    const int clockCount = designblock::IntOr(vars, "ChipClockCount", 0);
    for (int i : designblock::PresentIndexes(vars, "ChipClockMap_", clockCount)) {
        const std::string p = vemo::strFormat("ChipClockMap_%d_", i);
        options.SetClocksOn(chipNamed(designblock::StringOr(vars, p + "ChipName", "")),
                            designblock::IntOr(vars, p + "ClocksOn", 0) == 1);
    }
}

void applyDisplayBlock(const GenericVariableCollection& vars)
{
    // Only the five flags are stored. The scheme stays as it is, and no observer is told from
    // here.
    McuDisplayManager& display = *Singleton<McuDisplayManager>::Instance();
    display.HighlightParams = designblock::IntOr(vars, "HighlightParams", 1) == 1;
    display.ShowArguments = designblock::IntOr(vars, "ShowArguments", 1) == 1;
    display.ShowBoldFace = designblock::IntOr(vars, "ShowBoldFace", 1) == 1;
    display.ShowDescription = designblock::IntOr(vars, "ShowDescription", 1) == 1;
    display.OnlyShowProgrammable = designblock::IntOr(vars, "OnlyShowProgrammable", 1) == 1;
}

} // namespace

void McuGlobalPersist::Save(std::vector<std::string>& lines) const
{
    ip_parse parser(KeywordTable, " \t");
    McuFileCodeOptions& options = *Singleton<McuFileCodeOptions>::Instance();
    lines.push_back(vemo::strFormat("%s\n", parser.GetKeywordText(kw::BEGIN_MCUSAVE).c_str()));

    GenericVariableCollection file;
    const McuFileSettings files = options.GetFileSettings();
    file.SetInt("UseCircuitDir", files.useCircuitDir ? 1 : 0);
    file.SetString("Specified", files.specified);
    file.SetString("Directory", files.directory);
    file.SetString("ApiH", files.apiH);
    file.SetString("ApiC", files.apiC);
    file.SetString("ModH", files.modH);
    file.SetString("ModC", files.modC);
    file.SetInt("Truncate", options.IsTruncate() ? 1 : 0);
    file.SetInt("TruncateCount", options.GetTruncateCount());
    file.SetString("Prefix", options.GetPrefix());
    file.SetInt("CRC16", options.GetCrc16Mode());
    const auto reconfig = byChipName(options.GetReconfigSettingsMap());
    // Count and indexes come from the same sorted list: two chips give ChipMapCount 2 with
    // ChipMap_0_ and ChipMap_1_, both below the count as the loading loop demands.
    file.SetInt("ChipMapCount", static_cast<int>(reconfig.size()));
    int i = 0;
    for (const auto& [c, s] : reconfig) {
        const std::string p = vemo::strFormat("ChipMap_%d_", i++);
        file.SetString(p + "ChipName", c->GetChipName());
        file.SetInt(p + "bDynamicGrow", s.bDynamicGrow ? 1 : 0);
        file.SetInt(p + "nGrowSize", s.nGrowSize);
        file.SetInt(p + "nInitSize", s.nInitSize);
    }
    const auto primary = byChipName(options.GetPrimaryConfigMap());
    file.SetInt("ChipPrimaryCount", static_cast<int>(primary.size()));
    // Numbering restarts for each map. Running on from 2 with a ChipPrimaryCount of 2 would put
    // every index at or above the count, and loading would find none.
    i = 0;
    for (const auto& [c, on] : primary) {
        const std::string p = vemo::strFormat("ChipPrimaryMap_%d_", i++);
        file.SetString(p + "ChipName", c->GetChipName());
        file.SetInt(p + "PrimaryOn", on ? 1 : 0);
    }
    const auto clocks = byChipName(options.GetClocksMap());
    file.SetInt("ChipClockCount", static_cast<int>(clocks.size()));
    i = 0;
    for (const auto& [c, on] : clocks) {
        const std::string p = vemo::strFormat("ChipClockMap_%d_", i++);
        file.SetString(p + "ChipName", c->GetChipName());
        file.SetInt(p + "ClocksOn", on ? 1 : 0);
    }
    // Both blocks have to be appended before the end keyword, as Load hands over only what lies
    // between the two keyword lines.
    file.WriteToStringArray(lines, kFileBlock);

    const McuDisplayManager& display = *Singleton<McuDisplayManager>::Instance();
    GenericVariableCollection shown;
    shown.SetInt("HighlightParams", display.HighlightParams ? 1 : 0);
    shown.SetInt("ShowArguments", display.ShowArguments ? 1 : 0);
    shown.SetInt("ShowBoldFace", display.ShowBoldFace ? 1 : 0);
    shown.SetInt("ShowDescription", display.ShowDescription ? 1 : 0);
    shown.SetInt("OnlyShowProgrammable", display.OnlyShowProgrammable ? 1 : 0);
    shown.WriteToStringArray(lines, kDisplayBlock);

    lines.push_back(vemo::strFormat("%s\n", parser.GetKeywordText(kw::END_MCUSAVE).c_str()));
    lines.push_back(designblock::kSeparator);
}

bool McuGlobalPersist::Load(const std::vector<std::string>& lines, int& position) const
{
    return designblock::Load(lines, position, kw::RecordKind::HostCode,
                             [](const std::string& name, const GenericVariableCollection& vars) {
                                 // A block under another name is passed over, and a block that is
                                 // absent leaves its options as they are, since its apply function
                                 // is not called.
                                 if (name == kFileBlock)
                                     applyFileBlock(vars);
                                 else if (name == kDisplayBlock)
                                     applyDisplayBlock(vars);
                             });
}
