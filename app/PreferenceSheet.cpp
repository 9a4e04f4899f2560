/*
 * Reads and writes the preference pages as records in the "Settings" section of a profile file,
 * and shows or hides the flash items in the main menu. Each page keeps one text record, or two for
 * the serial page, whose fields are separated by blanks and must be read in the order they are
 * written. A missing record gives default values and a false result, while a damaged one is read
 * up to the first bad field. CPreferenceSheet runs the pages one after another and combines their
 * results, so one failing page does not stop the rest.
 */
#include "app/PreferenceSheet.h"

#include "app/AppResources.h"
#include "app/MainFrame.h"
#include "platform/BCMenu.h"
#include "platform/Folders.h"
#include "platform/ProfileFile.h"

#include "config/SerialPorts.h"
#include "foundation/DecimalText.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kSection = "Settings";
// Default text that marks a missing key. A record stored as exactly this word would also count as
// missing.
constexpr const char* kMissing = "ERROR";

// The record of a key, or false when it is missing.
bool readRecord(const std::string& file, const char* key, std::string& value)
{
    // The comparison includes the terminator, so a stored "ERRORS" counts as present: its sixth
    // byte is a letter, not zero. When the key is missing, value holds the default text and must
    // not be parsed.
    value = vemo::GetPrivateProfileString(kSection, key, kMissing, file);
    // A missing key reads as the six bytes of the default text, terminator included.
    return std::memcmp(value.c_str(), kMissing, 6) != 0;
}

bool writeRecord(const std::string& file, const char* key, const std::string& value)
{
    return vemo::WritePrivateProfileString(kSection, key, value, file);
}

// Fields read one after another; a field that does not parse stops the record, leaving the rest.
class RecordScanner
{
public:
    // Keeps its own copy of the text, so it can outlive the string it was made from.
    explicit RecordScanner(const std::string& text) : text(text) {}

    // Leaves the field untouched on failure, and the ok flag makes every later read fail too. For
    // "2 abc 1" the first number is stored, the second read fails, and the third is not tried, so
    // a later value cannot slip into the wrong field.
    bool Int(int& field)
    {
        if (!ok)
            return false;
        skipBlanks();
        const char* start = text.c_str() + pos;
        char* end = nullptr;
        long v = std::strtol(start, &end, 10);
        // No digits leaves end at start. Values outside 32 bits are refused instead of being cut
        // off: where long has 64 bits, 3000000000 parses but fails here.
        if (end == start || v < INT32_MIN || v > INT32_MAX)
            return ok = false;
        field = int(v);
        pos += std::size_t(end - start);
        return true;
    }

    bool Float(float& field)
    {
        if (!ok)
            return false;
        skipBlanks();
        double v = 0.0;
        std::size_t used = 0;
        // The value must also be finite as a float: 1e39 fits a double but becomes infinite when
        // narrowed.
        if (!vemo::ScanFiniteDecimal(text.c_str() + pos, v, used) || !std::isfinite(float(v)))
            return ok = false;
        field = float(v);
        pos += used;
        return true;
    }

private:
    void skipBlanks()
    {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
            ++pos;
    }

    std::string text;
    std::size_t pos = 0;
    bool ok = true;
};

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Output is cut to 255 characters plus the terminator, which is ample for the short records built
// here. The attribute on the declaration lets the compiler check the arguments against the format.
std::string format(const char* fmt, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return buffer;
}

} // namespace

// ---- Chip

bool CChipPage::IsValidFrequency(double kHz)
{
    // The finite test turns away infinities and NaN before the limits, both of which are
    // themselves allowed.
    return std::isfinite(kHz) && kHz >= kMinFrequency && kHz <= kMaxFrequency;
}

// Fields missing from a short record keep the values they had before the call, except that an
// unusable type or frequency is replaced afterwards. The result tells only whether the record
// existed, not whether its values were usable.
bool CChipPage::ReadSettings(const std::string& file)
{
    std::string value;
    if (!readRecord(file, "Chip", value)) {
        defaultChipType = 2;
        defaultFrequency = 16000.0f;
        autoplaceChips = 1;
        return false;
    }
    RecordScanner scan(value);
    // The order matches the format string in WriteSettings; changing one means changing the other.
    scan.Int(defaultChipType);
    scan.Float(defaultFrequency);
    scan.Int(autoplaceChips);
    // A stored value that cannot be used falls back to its default.
    if (defaultChipType < 0 || defaultChipType > 3)
        defaultChipType = 2;
    if (!IsValidFrequency(defaultFrequency))
        defaultFrequency = 16000.0f;
    return true;
}

bool CChipPage::WriteSettings(const std::string& file, bool defaults) const
{
    const CChipPage d;
    const CChipPage& p = defaults ? d : *this;
    // Type 2 at 16000 kHz with autoplacing on is stored as "2 16000 1". %g keeps six significant
    // digits.
    return writeRecord(file, "Chip",
                       format("%d %g %d", p.defaultChipType, double(p.defaultFrequency), p.autoplaceChips));
}

// ---- CAM

bool CCAMPage::ReadSettings(const std::string& file)
{
    std::string value;
    if (!readRecord(file, "CAM", value)) {
        showDialogOnCreate = 1;
        return false;
    }
    // A record that does not parse leaves the current value in place and still counts as present.
    RecordScanner(value).Int(showDialogOnCreate);
    return true;
}

bool CCAMPage::WriteSettings(const std::string& file, bool defaults) const
{
    return writeRecord(file, "CAM", format("%d", defaults ? 1 : showDialogOnCreate));
}

// ---- Serial

std::string CSerialPage::NormalizePortName(const std::string& value)
{
    // A bare number becomes a port name, so "3" gives "COM3". "COM3" itself starts with a letter,
    // atoi returns 0, and the text is passed through unchanged; so is "0".
    const int n = std::atoi(value.c_str());
    return n != 0 ? format("COM%1d", n) : value;
}

bool CSerialPage::ReadSettings(const std::string& file)
{
    std::string value;
    bool all = true;
    if (readRecord(file, "SerialPort", value)) {
        // "%s": the first word.
        const std::size_t b = value.find_first_not_of(" \t");
        // For " COM3 x" the word starts at 1 and the next blank is at 5, so four characters are
        // taken. Without a following blank the length is huge and substr stops at the end of the
        // text.
        const std::string word =
            b == std::string::npos ? std::string() : value.substr(b, value.find_first_of(" \t", b) - b);
        appliedPort = NormalizePortName(word);
    } else {
        all = false;
        // Ports are listed only when none is stored. The first one found is used, or an empty name
        // when there is none.
        const std::vector<std::string> ports = vemo::serial::EnumerateCommPorts();
        appliedPort = ports.empty() ? std::string() : ports.front();
    }
    if (readRecord(file, "SerialBaudRate", value)) {
        const std::size_t b = value.find_first_not_of(" \t");
        // A record of blanks alone keeps the present baud rate.
        if (b != std::string::npos)
            baudRate = value.substr(b, value.find_first_of(" \t", b) - b);
    } else {
        all = false;
        baudRate = "57600";
    }
    selectedPort = appliedPort;
    return all;
}

bool CSerialPage::WriteSettings(const std::string& file, bool defaults) const
{
    bool ok = true;
    // Defaults have no port of their own, so writing them leaves the stored port in the file.
    const std::string port = defaults ? std::string() : appliedPort;
    // No port known: the key stays as it is rather than being written empty.
    if (!port.empty())
        ok = writeRecord(file, "SerialPort", port) && ok;
    // The write stands before "&& ok", so it takes place even when the port could not be written.
    ok = writeRecord(file, "SerialBaudRate", defaults ? std::string("57600") : baudRate) && ok;
    return ok;
}

// ---- Display

const char* const CDisplayPage::kColourNames[kColourCount] = {"Active chip border",
                                                              "Inactive chip border",
                                                              "Active chip text",
                                                              "Inactive chip text",
                                                              "Active resource panel text",
                                                              "Inactive resource panel text",
                                                              "Selected resource panel item text",
                                                              "Selected chip background",
                                                              "Unselected chip background",
                                                              "Selected item color"};

using gdi::RGB;

// Runs parallel to kColourNames: entry 7, RGB(64, 32, 32), belongs to "Selected chip background".
// Both arrays must keep the same order, which is also that of the colours array.
const COLORREF CDisplayPage::kDefaultColours[kColourCount] = {
    RGB(255, 0, 0),     RGB(255, 255, 255), RGB(255, 160, 160), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(200, 200, 200), RGB(255, 160, 160), RGB(64, 32, 32),    RGB(0, 0, 0),       RGB(255, 128, 128)};

void CDisplayPage::ResetColours()
{
    for (int i = 0; i < kColourCount; ++i)
        colours[std::size_t(i)] = kDefaultColours[i];
}

// Gives the name shown in the list. With active colours off, "Inactive chip text" is listed as
// "Unselected chip text" and "Active chip border" as "Selected chip border". An index out of range
// gives an empty name.
std::string CDisplayPage::ListedColourName(int index, bool activeColours)
{
    std::string name = index >= 0 && index < kColourCount ? kColourNames[index] : "";
    if (activeColours)
        return name;
    for (const auto& [from, to] : {std::pair<const char*, const char*>{"Inactive", "Unselected"},
                                   std::pair<const char*, const char*>{"Active", "Selected"}}) {
        const std::string f = from;
        // The search goes on behind the inserted text, so a replacement is not searched again.
        for (std::size_t p = name.find(f); p != std::string::npos; p = name.find(f, p + std::strlen(to)))
            name.replace(p, f.size(), to);
    }
    return name;
}

// Matches the names of kColourNames exactly, not the reworded ones from ListedColourName. An
// unknown name falls back to the first colour.
COLORREF CDisplayPage::ColourByName(const std::string& name) const
{
    for (int i = 0; i < kColourCount; ++i)
        if (name == kColourNames[i])
            return colours[std::size_t(i)];
    return colours[0];
}

bool CDisplayPage::ReadSettings(const std::string& file)
{
    std::string value;
    const bool present = readRecord(file, "Display", value);
    if (!present) {
        // Only the fields of this record are reset; the colours and the active colours setting are
        // not part of it and stay as they are.
        const CDisplayPage d;
        chipDragMode = d.chipDragMode;
        snapChipToGrid = d.snapChipToGrid;
        snapCamToGrid = d.snapCamToGrid;
        enableSound = d.enableSound;
        chipDisplayMode = d.chipDisplayMode;
        enableFlashMenuItems = d.enableFlashMenuItems;
    } else {
        RecordScanner scan(value);
        scan.Int(chipDragMode);
        // The stored value is overwritten below, but it still has to be read so that the fields
        // after it line up.
        scan.Int(camDragMode);
        scan.Int(snapChipToGrid);
        scan.Int(snapCamToGrid);
        scan.Int(enableSound);
        scan.Int(chipDisplayMode);
        scan.Int(enableFlashMenuItems);
    }
    // Set on both paths, so the mode is 1 after loading whatever the record says.
    camDragMode = 1;
    return present;
}

bool CDisplayPage::WriteSettings(const std::string& file, bool defaults) const
{
    const CDisplayPage d;
    const CDisplayPage& p = defaults ? d : *this;
    // Seven fields in the order in which ReadSettings scans them.
    return writeRecord(file, "Display",
                       format("%d %d %d %d %d %d %d", p.chipDragMode, p.camDragMode, p.snapChipToGrid,
                              p.snapCamToGrid, p.enableSound, p.chipDisplayMode, p.enableFlashMenuItems));
}

namespace {

// Takes the items out of the submenu, keeping their texts in order, or puts them back after a
// separator with the kept texts.
void updateFlashItems(BCMenu* sub, const std::vector<int>& ids, bool show, std::vector<std::string>& kept)
{
    if (!sub)
        return;
    if (show) {
        // No kept texts means that nothing was taken out, so showing twice does not add the items
        // twice.
        if (kept.empty())
            return;
        sub->AppendItemWithBitmap(MF_SEPARATOR, 0, "");
        // Texts and ids are paired by position, so the ids must be passed in the same order when
        // hiding and showing.
        for (std::size_t i = 0; i < ids.size() && i < kept.size(); ++i)
            sub->AppendItemWithBitmap(MF_STRING, ids[i], kept[i]);
        kept.clear();
        return;
    }
    // The first id stands for the whole group. If it is already gone, the kept texts must survive,
    // or the items could not be put back.
    if (!sub->FindAction(ids.front()))
        return;
    kept.clear();
    for (int id : ids) {
        std::string text;
        // The text has to be fetched before the item is removed.
        sub->GetItemText(id, text, true);
        kept.push_back(text);
        sub->RemoveItem(id, true);
    }
    // Drops a separator left at the end. From A, separator, X, Y the removal of X and Y leaves the
    // separator at position 1; it goes too, and showing the items later appends a new one.
    const int last = sub->GetMenuItemCount() - 1;
    if (last >= 0 && sub->actions()[last]->isSeparator())
        sub->RemoveItem(last, false);
}

} // namespace

// Without a main frame the menu is null, and the call can then do no more than drop the kept
// texts.
void CDisplayPage::UpdateFlashMenuItems(bool reset)
{
    CMainFrame* frame = GetMainFrame();
    UpdateFlashMenuItems(frame ? frame->GetMainMenu() : nullptr, reset);
}

void CDisplayPage::UpdateFlashMenuItems(BCMenu* mainMenu, bool reset)
{
    // After a reset, showing does nothing until items have been taken out again. The texts are
    // dropped even when there is no menu.
    if (reset) {
        keptConfigureTexts.clear();
        keptTargetTexts.clear();
    }
    if (!mainMenu)
        return;
    const bool show = enableFlashMenuItems != 0;
    // Each submenu has its own list of kept texts, because the texts are matched to the ids by
    // position.
    updateFlashItems(FindSubMenuByText(mainMenu, "&Configure"), {33054, 33053, 33055, 33056}, show,
                     keptConfigureTexts);
    updateFlashItems(FindSubMenuByText(mainMenu, "Target"), {33137, 33138}, show, keptTargetTexts);
}

// ---- the sheet

bool CPreferenceSheet::LoadSettings(const std::string& path)
{
    // The file is read once for all pages.
    vemo::ProfileWriteBatch batch;
    // Each page is read before its result is combined with all, so every page gets its values even
    // after one reports a missing record.
    bool all = displayPage.ReadSettings(path);
    all = camPage.ReadSettings(path) && all;
    all = chipPage.ReadSettings(path) && all;
    all = serialPage.ReadSettings(path) && all;
    all = wirePage.LoadSettings(path) && all;
    return all;
}

bool CPreferenceSheet::SaveSettings(const std::string& path, bool defaults)
{
    // Tries every page even after a failure; the result is true only when all of them were
    // written. With defaults set, default values go to the file while the sheet keeps its own.
    bool ok = displayPage.WriteSettings(path, defaults);
    ok = camPage.WriteSettings(path, defaults) && ok;
    ok = chipPage.WriteSettings(path, defaults) && ok;
    ok = serialPage.WriteSettings(path, defaults) && ok;
    ok = wirePage.SaveSettings(path, defaults) && ok;
    return ok;
}

bool CPreferenceSheet::LoadFromSettingsFile()
{
    return LoadSettings(GetSettingsFilePath());
}

bool CPreferenceSheet::SaveToSettingsFile()
{
    return SaveSettings(GetSettingsFilePath(), false);
}
