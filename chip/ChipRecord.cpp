// The chip's design-file record BEGIN_VEMO_CHIPSAVE: ... END_VEMO_CHIPSAVE:.
#include <cmath>
#include <cstring>

#include <QLineEdit>

#include "chip/chip.h"
#include "foundation/EditableText.h"
#include "foundation/GrafUtil.h"
#include "foundation/SheetHost.h"
#include "foundation/core/GenericVariable.h"
#include "foundation/core/KeywordTable.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/RecordScan.h"
#include "foundation/core/RecordValueHold.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/cStdioFileArray.h"
#include "foundation/core/ip_parse.h"

namespace {

constexpr const char* kBlockName = "KP40_Saved_Chip_information";

ip_parse& parser()
{
    static ip_parse p(KeywordTable, " \t\r\n");
    return p;
}

// A divisor read from a record; 0 or less is never a divisor, so the default stands instead.
double usableDivisor(double d, double fallback)
{
    return (d > 0.0 && std::isfinite(d)) ? d : fallback;
}

constexpr int kRecordLineLimit = 299;
constexpr double kDefaultDivisors[4] = {4.0, 1.0, 8.0, 64.0};
// The largest clock divisor a command gives a chip (2147483647 as a float).
constexpr double kMaxClockDivisor = 2147483648.0;

} // namespace

int FindLineWithToken(cStdioFileArray& reader, int code)
{
    char buffer[200];
    while (!reader.IsAtEnd()) {
        if (reader.NextLine(buffer, 199) == 0 && reader.IsAtEnd())
            break;
        if (kw::LineKeyword(buffer) == code)
            return reader.GetLineNumber();
    }
    return -1;
}

void chip::Save(std::vector<std::string>& lines)
{
    const std::string name = GetChipName();
    lines.push_back(vemo::strFormat("%s \"%s\"\n", parser().GetKeywordText(kw::BEGIN_VEMO_CHIPSAVE).c_str(),
                                    name.c_str()));
    GenericVariableCollection vars;
    if (nameLabel)
        vemo::writeLabelRecord(*nameLabel, "ChipName", vars);
    else
        vars.SetString("ChipName", name);
    vars.SetInt("ResourcePanel_Open", resourceMeter.IsOpen() ? 1 : 0);
    vars.SetInt("LowPower", lowPower ? 1 : 0);
    vars.SetInt("DINEnable", dinEnable ? 1 : 0);
    vars.SetInt("CFGFLG_ACTIVATE_Enable", cfgflgActivateEnable ? 1 : 0);
    vars.SetInt("PROMSupport", promSupport ? 1 : 0);
    vars.SetInt("ID1", id1);
    vars.SetInt("ID2", id2);
    vars.SetInt("loadOrder", loadOrder);
    vars.SetString("chipType", GetChipTypeNameText());
    vars.SetDouble("MasterClockFrequency", masterClock);
    vars.SetDouble("SystemClockFrequency", systemClock);
    vars.SetDouble("ChopperClockFrequency", chopperClock);
    vars.SetDouble("SystemDivisor", systemDivisor);
    vars.SetDouble("ChopperDivisor", chopperDivisor);
    vars.SetInt("Outclk", outclk);
    for (int i = 0; i < 4; ++i)
        vars.SetDouble(vemo::strFormat("Clock%d_Divisor", i), clockDivisor[size_t(i)]);
    vars.SetDouble("Chip_x_Offset", GetOffset().x);
    vars.SetDouble("Chip_y_Offset", GetOffset().y);
    vars.SetDouble("Chip_x_Origen", GetOrigin().x);
    vars.SetDouble("Chip_y_Origen", GetOrigin().y);
    vars.SetDouble("Chip_width", GetSize().x);
    vars.SetDouble("Chip_Height", GetSize().y);
    vars.SetInt("chipObjectId", GetId());
    vars.WriteToStringArray(lines, kBlockName);
    lines.push_back("\n");
    lines.push_back(vemo::strFormat("%s\n", parser().GetKeywordText(kw::END_VEMO_CHIPSAVE).c_str()));
    lines.push_back("\n--------------------------------------------------------\n");
}

chip* chip::CreateFromStringArray(const std::vector<std::string>& lines, int* index)
{
    if (!index || *index < 0)
        return nullptr;
    const kw::RecordSpan span = kw::FindRecord(lines, *index, kw::RecordKind::Chip);
    chip* c = CreateFromRecord(lines, span);
    if (c)
        *index = span.past; // right after the END line: a record that follows it keeps its BEGIN line
    return c;
}

chip* chip::CreateFromRecord(const std::vector<std::string>& lines, const kw::RecordSpan& span)
{
    if (span.form != kw::RecordSpan::Form::Whole && span.form != kw::RecordSpan::Form::Merged)
        return nullptr;
    const int begin = span.start, end = span.end;
    int b = begin;
    chip* c = new chip(lines, &b, end + 1);
    // A name with a control character would not be written back as read: the record is corrupted.
    for (int i = begin; i <= end && c->corruptedLine.empty(); ++i)
        if (const std::string why = kw::ControlCharacterRefusal(lines[size_t(i)]); !why.empty()) {
            c->corrupted = true;
            c->corruptedLine = vemo::strFormat("line %d %s", i + 1, why.c_str());
        }
    // Two chips' values in one record: the END line of the one and the BEGIN line of the other are
    // missing, and the second chip would be lost.
    if (span.form == kw::RecordSpan::Form::Merged && c->corruptedLine.empty()) {
        c->corrupted = true;
        c->corruptedLine =
            vemo::strFormat("line %d begins a second chip's values (the %s line of the one and "
                            "the %s line of the other are missing)",
                            span.second + 1, kw::Keyword(kw::END_VEMO_CHIPSAVE).c_str(),
                            kw::Keyword(kw::BEGIN_VEMO_CHIPSAVE).c_str());
    }
    // A value changed by hand: the checksum tells only that the record at its line is not as written.
    if (c->corrupted && c->corruptedLine.empty())
        c->corruptedLine = vemo::strFormat("the record at line %d does not match its checksum", begin + 1);
    return c;
}

chip* LoadChipFromStringArray(const std::vector<std::string>& lines, int* index)
{
    return chip::CreateFromStringArray(lines, index);
}

chip::chip(const std::vector<std::string>& lines, int* lineIndex, int end)
{
    grafUtil = vemo::sheetHost().GetGrafUtil();
    InitDefaults();
    cStdioFileArray reader;
    int first = lineIndex ? *lineIndex + 1 : 1;
    reader.LoadFromStringArray("reload_circuit.vmo", lines, first, end + 1);
    reader.SetLineNumber(first);
    LoadFromStringArray(reader);
    // The outline's pixel copies and the paths follow the restored geometry, not the defaults they
    // were made from; the first draw places the number labels by that outline.
    SetSnappedOrigin(grafUtil ? grafUtil->SnapToPixel(GetOrigin()) : GetOrigin());
    SetSnappedSize(grafUtil ? grafUtil->SnapToPixel(GetSize()) : GetSize());
    CreateNameLabelPaths();
    resourceMeter.SetOwner(this);
    if (chipType >= 0 && chipType < kChipTypeCount)
        chipData.LoadConfigFile(GetChipName(), GetChipTypeName(chipType));
    else
        vemo::showMessage(
            vemo::MessageKind::Error,
            vemo::strFormat("The chip %s has the unknown chip type \"%s\": it has no resources.\n",
                            vemo::shownName(GetChipName()).c_str(),
                            vemo::shownName(unknownTypeName_).c_str()));
}

int chip::LoadFromStringArray(cStdioFileArray& reader)
{
    ip_parse& p = parser();
    int start = FindLineWithToken(reader, kw::SAVED_VARIABLES);
    int stop = start < 0 ? -1 : FindLineWithToken(reader, kw::ENDSAVED_VARIABLES);
    if (start < 0 || stop < 0) {
        reader.AddError(vemo::strFormat("Premature end of file reached, line %d.  Was expecting %s or %s \n",
                                        reader.GetLineNumber(), p.GetKeywordText(kw::SAVED_VARIABLES).c_str(),
                                        p.GetKeywordText(kw::ENDSAVED_VARIABLES).c_str()),
                        -1);
        return -1;
    }
    std::string blockName;
    std::vector<std::string> block;
    const int firstLine = start + 1;
    for (int n = start; n < stop; ++n) {
        std::string text;
        reader.GetLineText(text, 299, n);
        if (n == start) {
            int pos = 0;
            p.ExtractNextWord(text, pos);
            blockName = p.ExtractNextWord(text, pos);
        } else {
            block.push_back(text);
        }
    }
    if (blockName != kBlockName)
        return -1;
    GenericVariableCollection vars;
    vars.ReadFromStringArray(block);
    if (!vars.IsChecksumValid())
        corrupted = true;
    // The variables stop at a line that is none: every value after it (the chip's place, its id that its
    // cells name) would be lost.
    for (size_t k = 0; k < block.size() && corruptedLine.empty(); ++k)
        if (!IsSavedVariableLine(block[k])) {
            corrupted = true;
            corruptedLine = vemo::strFormat("line %d is no variable", firstLine + int(k));
        }
    holdValues(vars, block, firstLine);

    std::string s;
    int32_t iv = 0;
    double dv = 0;

    SetChipName(vars.GetString("ChipName", s) ? s : std::string());

    double lx = 0, ly = 0;
    vars.GetDouble("ChipName_x", lx);
    vars.GetDouble("ChipName_y", ly);
    if (nameLabel && lx != 0 && ly != 0) {
        nameLabel->SetPosition(DPoint(lx, ly));
        LogFont f = nameLabel->GetLogFont();
        if (vars.GetString("ChipName_font", s)) {
            std::memset(f.faceName, 0, sizeof f.faceName);
            std::strncpy(f.faceName, s.c_str(), sizeof f.faceName - 1);
        }
        iv = 0;
        vars.GetInt("ChipName_italic", iv);
        f.italic = iv ? 1 : 0;
        if (vars.GetLong("ChipName_weight", iv))
            f.weight = iv;
        nameLabel->SetLogFont(f);
        // Held as the shared label reader holds them.
        if (vars.GetInt("ChipName_align", iv))
            nameLabel->SetAlignment(vemo::heldLabelAlignment(iv));
        if (vars.GetDouble("ChipName_scale", dv) && vemo::usableLabelScale(dv))
            nameLabel->SetScale(dv);
        if (vars.GetInt("ChipName_visible", iv))
            nameLabel->SetVisible(iv != 0);
    }

    iv = 0;
    vars.GetInt("ResourcePanel_Open", iv);
    if (iv != 0)
        resourceMeter.Open();

    auto flag = [&](const char* key, bool absent) {
        int32_t v = 0;
        return vars.GetInt(key, v) ? v != 0 : absent;
    };
    lowPower = flag("LowPower", false);
    dinEnable = flag("DINEnable", false);
    cfgflgActivateEnable = flag("CFGFLG_ACTIVATE_Enable", true);
    promSupport = flag("PROMSupport", false);

    vars.GetDouble("MasterClockFrequency", masterClock);
    bool haveSystem = vars.GetDouble("SystemClockFrequency", systemClock) != 0;
    vars.GetDouble("ChopperClockFrequency", chopperClock);

    for (int i = 0; i < 4; ++i)
        if (vars.GetDouble(vemo::strFormat("Clock%d_Divisor", i), dv))
            SetClockDivisor(i, usableDivisor(dv, kDefaultDivisors[i]));
    if (vars.GetDouble("SystemDivisor", dv))
        SetSystemDivisor(int(usableDivisor(std::trunc(dv), 1.0)));
    if (vars.GetDouble("ChopperDivisor", dv))
        SetChopperDivisor(int(usableDivisor(std::trunc(dv), 64.0)));
    if (vars.GetInt("Outclk", iv))
        SetOutclk(iv);

    if (!haveSystem) {
        // An older record kept only the master clock, which then drove the core directly.
        double oldMaster = masterClock;
        systemClock = oldMaster;
        masterClock = vemo::sheetHost().GetDefaultFrequency();
        SetChopperDivisor(1);
        double d = oldMaster > 0.0 ? std::trunc(masterClock / oldMaster) : 0.0;
        SetSystemDivisor(d >= 1.0 && d <= double(INT32_MAX) ? int(d) : 1);
        SetOutclk(0);
    }

    DPoint offset = GetOffset();
    vars.GetDouble("Chip_x_Offset", offset.x);
    vars.GetDouble("Chip_y_Offset", offset.y);
    SetOffset(offset);
    DPoint origin = GetOrigin();
    vars.GetDouble("Chip_x_Origen", origin.x);
    vars.GetDouble("Chip_y_Origen", origin.y);
    SetOrigin(origin);
    DPoint size = GetSize();
    vars.GetDouble("Chip_width", size.x);
    vars.GetDouble("Chip_Height", size.y);
    SetSize(size);

    if (vars.GetInt("chipObjectId", iv))
        RegisterOldId(iv);

    if (vars.GetInt("ID1", iv))
        SetId1(iv);
    else
        SetId1(FindUnusedId1());
    if (vars.GetInt("ID2", iv))
        SetId2(iv);
    else
        SetId2(FindUnusedId2());
    if (vars.GetInt("loadOrder", iv))
        SetLoadOrder(iv);
    else
        SetLoadOrder(GetNextLoadOrder());

    if (vars.GetString("chipType", s)) {
        chipType = ChipTypeFromName(s);
        unknownTypeName_ = chipType < kChipTypeCount ? std::string() : s;
    } else {
        chipType = 0;
    }
    // The chip's type, place and size may be others now.
    vemo::noteObstacleChange(GetId());
    return 0;
}

void chip::holdValues(GenericVariableCollection& vars, const std::vector<std::string>& block, int firstLine)
{
    // Values the record could not be written back with, or that no chip can have, are held, each with
    // its line in the load's notes; what is no number keeps the chip's value.
    std::string name;
    vars.GetString("ChipName", name);
    vemo::RecordValueHold hold(vars, "Chip " + vemo::shownName(name), block, firstLine, kRecordLineLimit,
                               vemo::sheetHost().loadNotes);
    // The chip's body and the cells along its edges stay on the sheet.
    const double sheet = kSheetCoordinateLimit / 4;
    const DPoint label = nameLabel ? nameLabel->GetPosition() : DPoint();
    hold.Range("ChipName_x", -sheet, sheet, label.x);
    hold.Range("ChipName_y", -sheet, sheet, label.y);
    hold.Any("MasterClockFrequency", masterClock);
    hold.Any("SystemClockFrequency", systemClock);
    hold.Any("ChopperClockFrequency", chopperClock);
    for (int i = 0; i < 4; ++i)
        hold.Positive(vemo::strFormat("Clock%d_Divisor", i), kMaxClockDivisor, kDefaultDivisors[i]);
    hold.Positive("SystemDivisor", double(INT32_MAX), 1.0);
    hold.Positive("ChopperDivisor", double(INT32_MAX), 64.0);
    hold.Range("Chip_x_Offset", -sheet, sheet, GetOffset().x);
    hold.Range("Chip_y_Offset", -sheet, sheet, GetOffset().y);
    // An origin that is no number puts a new chip's corner at the sheet's origin.
    const double newChipSide = 20.0;
    hold.Range("Chip_x_Origen", -sheet, sheet, newChipSide / 2);
    hold.Range("Chip_y_Origen", -sheet, sheet, newChipSide / 2);
    hold.Size("Chip_width", sheet, GetSize().x);
    hold.Size("Chip_Height", sheet, GetSize().y);
}
