#include "statedriven/McuGlobalPersist.h"

#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "foundation/Singleton.h"
#include "foundation/core/GenericVariable.h"
#include "foundation/core/KeywordTable.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/cStdioFileArray.h"
#include "foundation/core/ip_parse.h"
#include "statedriven/McuDisplayManager.h"
#include "statedriven/McuFileCodeOptions.h"

#include <cstdlib>
#include <set>

namespace {

constexpr int kTokSavedVariables = 87;
constexpr int kTokEndSavedVariables = 88;
constexpr int kTokBegin = 146;
constexpr int kTokEnd = 147;
const char* const kSeparator = "\n--------------------------------------------------------\n";
const char* const kFileBlock = "MCU_File_Code_Information";
const char* const kDisplayBlock = "MCU_Display_Information";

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

std::string stringOr(const GenericVariableCollection& vars, const std::string& name,
                     const std::string& fallback)
{
    std::string s = fallback;
    vars.GetString(name, s);
    return s;
}

// The indexes below count that have a variable "<prefix><index>_..." in the block, ascending. Indexes
// without variables would only store default entries under no chip, so a damaged count costs nothing.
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

chip* chipNamed(const std::string& name)
{
    return Singleton<ChipManager>::Instance()->FindChip(ChipFromName(name));
}

void applyFileBlock(const GenericVariableCollection& vars)
{
    McuFileCodeOptions& options = *Singleton<McuFileCodeOptions>::Instance();
    McuFileSettings files;
    files.useCircuitDir = intOr(vars, "UseCircuitDir", 1) == 1;
    files.directory = stringOr(vars, "Directory", "");
    files.specified = stringOr(vars, "Specified", "");
    files.apiH = stringOr(vars, "ApiH", files.apiH);
    files.apiC = stringOr(vars, "ApiC", files.apiC);
    files.modH = stringOr(vars, "ModH", files.modH);
    files.modC = stringOr(vars, "ModC", files.modC);
    if (files.specified.empty()) {
        files.specified = files.directory;
        files.useCircuitDir = false;
    }
    options.SetFileSettings(files);
    options.SetTruncate(intOr(vars, "Truncate", 1) == 1);
    options.SetTruncateCount(intOr(vars, "TruncateCount", 31));
    options.SetPrefix(stringOr(vars, "Prefix", ""));
    options.SetCrc16Mode(intOr(vars, "CRC16", 0));

    const int reconfigCount = intOr(vars, "ChipMapCount", 0);
    for (int i : presentIndexes(vars, "ChipMap_", reconfigCount)) {
        const std::string p = vemo::strFormat("ChipMap_%d_", i);
        options.SetReconfigSettings(chipNamed(stringOr(vars, p + "ChipName", "")),
                                    intOr(vars, p + "bDynamicGrow", 0) == 1, intOr(vars, p + "nInitSize", 64),
                                    intOr(vars, p + "nGrowSize", 32));
    }
    const int primaryCount = intOr(vars, "ChipPrimaryCount", 0);
    for (int i : presentIndexes(vars, "ChipPrimaryMap_", primaryCount)) {
        const std::string p = vemo::strFormat("ChipPrimaryMap_%d_", i);
        options.SetPrimaryConfigOn(chipNamed(stringOr(vars, p + "ChipName", "")),
                                   intOr(vars, p + "PrimaryOn", 1) == 1);
    }
    const int clockCount = intOr(vars, "ChipClockCount", 0);
    for (int i : presentIndexes(vars, "ChipClockMap_", clockCount)) {
        const std::string p = vemo::strFormat("ChipClockMap_%d_", i);
        options.SetClocksOn(chipNamed(stringOr(vars, p + "ChipName", "")),
                            intOr(vars, p + "ClocksOn", 0) == 1);
    }
}

void applyDisplayBlock(const GenericVariableCollection& vars)
{
    McuDisplayManager& display = *Singleton<McuDisplayManager>::Instance();
    display.HighlightParams = intOr(vars, "HighlightParams", 1) == 1;
    display.ShowArguments = intOr(vars, "ShowArguments", 1) == 1;
    display.ShowBoldFace = intOr(vars, "ShowBoldFace", 1) == 1;
    display.ShowDescription = intOr(vars, "ShowDescription", 1) == 1;
    display.OnlyShowProgrammable = intOr(vars, "OnlyShowProgrammable", 1) == 1;
}

} // namespace

void McuGlobalPersist::Save(std::vector<std::string>& lines) const
{
    ip_parse parser(KeywordTable, " \t");
    McuFileCodeOptions& options = *Singleton<McuFileCodeOptions>::Instance();
    lines.push_back(vemo::strFormat("%s\n", parser.GetKeywordText(kTokBegin).c_str()));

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
    const auto reconfig = options.GetReconfigSettingsMap();
    file.SetInt("ChipMapCount", static_cast<int>(reconfig.size()));
    int i = 0;
    for (const auto& [c, s] : reconfig) {
        const std::string p = vemo::strFormat("ChipMap_%d_", i++);
        file.SetString(p + "ChipName", c->GetChipName());
        file.SetInt(p + "bDynamicGrow", s.bDynamicGrow ? 1 : 0);
        file.SetInt(p + "nGrowSize", s.nGrowSize);
        file.SetInt(p + "nInitSize", s.nInitSize);
    }
    const auto primary = options.GetPrimaryConfigMap();
    file.SetInt("ChipPrimaryCount", static_cast<int>(primary.size()));
    i = 0;
    for (const auto& [c, on] : primary) {
        const std::string p = vemo::strFormat("ChipPrimaryMap_%d_", i++);
        file.SetString(p + "ChipName", c->GetChipName());
        file.SetInt(p + "PrimaryOn", on ? 1 : 0);
    }
    const auto clocks = options.GetClocksMap();
    file.SetInt("ChipClockCount", static_cast<int>(clocks.size()));
    i = 0;
    for (const auto& [c, on] : clocks) {
        const std::string p = vemo::strFormat("ChipClockMap_%d_", i++);
        file.SetString(p + "ChipName", c->GetChipName());
        file.SetInt(p + "ClocksOn", on ? 1 : 0);
    }
    file.WriteToStringArray(lines, kFileBlock);

    const McuDisplayManager& display = *Singleton<McuDisplayManager>::Instance();
    GenericVariableCollection shown;
    shown.SetInt("HighlightParams", display.HighlightParams ? 1 : 0);
    shown.SetInt("ShowArguments", display.ShowArguments ? 1 : 0);
    shown.SetInt("ShowBoldFace", display.ShowBoldFace ? 1 : 0);
    shown.SetInt("ShowDescription", display.ShowDescription ? 1 : 0);
    shown.SetInt("OnlyShowProgrammable", display.OnlyShowProgrammable ? 1 : 0);
    shown.WriteToStringArray(lines, kDisplayBlock);

    lines.push_back(vemo::strFormat("%s\n", parser.GetKeywordText(kTokEnd).c_str()));
    lines.push_back(kSeparator);
}

bool McuGlobalPersist::Load(const std::vector<std::string>& lines, int& position) const
{
    ip_parse parser(KeywordTable, " \t");
    const int b = findToken(parser, lines, position, kTokBegin);
    if (b < 0)
        return false;
    const int e = findToken(parser, lines, b, kTokEnd);
    if (e < 0)
        return false;
    position = e + 2;

    // The lines after the begin line up to the end line, as one reader sees them.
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
        if (name == kFileBlock)
            applyFileBlock(vars);
        else if (name == kDisplayBlock)
            applyDisplayBlock(vars);
    }
    return true;
}
