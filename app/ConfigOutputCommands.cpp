/*
 * Carries out the view's output commands: a command id is turned into a format, a flash region or
 * a board action, and what the workers need of the view is copied into a context. The workers that
 * output configurations hold the design, take the chips in load order, warn of shared device IDs,
 * then route a chip and build its configuration before it goes to a file or to the board.
 * Questions about files and addresses go through a replaceable object, so the same paths run with
 * or without dialogs. The serial download also needs the chip types read back from the board,
 * which are kept in one shared table.
 */
#include "app/ConfigOutputCommands.h"

#include "app/ConfigDialogs.h"
#include "app/SelectionManager.h"
#include "app/VEMODoc.h"
#include "app/VEMOView.h"
#include "chip/ChipManager.h"
#include "chip/DeviceIds.h"
#include "chip/chip.h"
#include "config/ChipConfigData.h"
#include "config/vtConfigurationIO.h"
#include "foundation/DesignHold.h"
#include "foundation/SheetHost.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "foundation/WaitCursor.h"
#include "foundation/core/StrFormat.h"
#include "platform/Folders.h"
#include "wiring/WiringOperations.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <algorithm>

using vemo::strFormat;

namespace vemo {

namespace {

ConfigOutputUi defaultUi;
// Null selects defaultUi. The pointer is not owned: an installed object must live until another
// one, or null, replaces it.
ConfigOutputUi* currentUi = nullptr;

ConfigOutputUi& ui()
{
    return currentUi ? *currentUi : defaultUi;
}

SheetHost& hostOf(const ConfigCommandContext& ctx)
{
    return ctx.host ? *ctx.host : sheetHost();
}

BoardChipTypeTable& boardTable()
{
    // One table serves the whole process. MapBoardChipTypes refills it and returns a reference to
    // it, so a caller that keeps the reference sees the values change at the next call.
    static BoardChipTypeTable table{};
    return table;
}

// Chips of one output that share a device ID are named; the command goes on.
void warnOfSharedDeviceIds(const ConfigCommandContext& ctx, const std::vector<chip*>& chips)
{
    const std::string text = SharedDeviceIdWarning(chips);
    if (text.empty())
        return;
    if (ctx.warn)
        ctx.warn(text);
    else
        VMMsgBox::Show(text.c_str(), ctx.parent, CVEMODoc::kCaption, MB_OK | MB_ICONWARNING, false, "");
}

// These commands have neither a file format nor a configuration flash region, so
// OnConfigOutputCommand has to test for them by id.
constexpr unsigned kCmdSerialAll = 33028, kCmdSerialSelected = 33148, kCmdBoardInfo = 33136,
                   kCmdApplication1 = 33137, kCmdApplication2 = 33138, kCmdSetupSimulation = 33049;

} // namespace

ConfigOutputUi::~ConfigOutputUi() = default;

bool ConfigOutputUi::ChooseConfigFile(QWidget* parent, int& format, const std::string& defaultName,
                                      std::string& path)
{
    // The dialog starts in the folder last used this session, before that in the design's folder.
    static QString lastFolder;
    QString folder = lastFolder;
    // A parent that is not the view, or a document without a path, leaves the folder empty; the
    // dialog then keeps its own starting folder.
    if (folder.isEmpty())
        if (auto* view = qobject_cast<CVEMOView*>(parent))
            if (CVEMODoc* doc = view->GetDocument(); doc && !doc->GetPathName().empty())
                folder = QFileInfo(QString::fromStdString(designOutputFolder(doc->GetPathName()))).absolutePath();
    CWriteConfigDataDlg dlg(format, defaultName, parent);
    if (!folder.isEmpty()) {
        dlg.setDirectory(folder);
        dlg.selectFile(QString::fromStdString(defaultName));
    }
    if (dlg.DoModal() != IDOK)
        return false;
    // Path and format are written only after OK, so a cancelled dialog leaves the caller's values
    // as they were. An empty path counts as a cancel and does not replace the remembered folder.
    path = dlg.GetPathName();
    format = dlg.GetSelectedFormat();
    if (!path.empty())
        lastFolder = QFileInfo(QString::fromStdString(path)).absolutePath();
    return !path.empty();
}

bool ConfigOutputUi::AskStartAddress(QWidget* parent, int format, int& address)
{
    StartAddressDlg dlg(format, parent);
    if (dlg.DoModal() != IDOK)
        return false;
    address = dlg.GetAddress();
    return true;
}

bool ConfigOutputUi::ChooseApplicationFile(QWidget* parent, std::string& path)
{
    QFileDialog dlg(parent);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setDefaultSuffix(QStringLiteral("s19"));
    dlg.setNameFilters({QStringLiteral("Application file (*.s19)"), QStringLiteral("All files (*)")});
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    path = dlg.selectedFiles().front().toStdString();
    return true;
}

// Returning the previous object lets a caller put it back afterwards: keep the result, run the
// commands, then install the kept pointer, which may be null.
ConfigOutputUi* SetConfigOutputUi(ConfigOutputUi* next)
{
    ConfigOutputUi* previous = currentUi;
    currentUi = next;
    return previous;
}

// The context keeps pointers to the view and its model, so it must not outlive them. The selection
// is not copied: isSelected asks the selection manager at the moment it is called.
ConfigCommandContext MakeConfigCommandContext(CVEMOView& view)
{
    ConfigCommandContext ctx;
    if (CVEMODoc* doc = view.GetDocument())
        ctx.documentTitle = doc->GetTitle();
    ctx.port = view.GetPreferences().serialPage.appliedPort;
    ctx.baudRate = view.GetPreferences().serialPage.baudRate;
    ctx.host = &view.Model();
    ctx.parent = &view;
    ctx.isSelected = [](chip* c) { return Singleton<SelectionManager>::Instance()->IsSelected(c); };
    return ctx;
}

// The ids do not run in the order of the codes: 33044 gives 0 while 33041 gives 1. The code also
// decides the flow in WriteChipConfigurationFile, where 2 to 5 ask for a start address, so
// renumbering affects more than the dialog.
int ConfigFileFormatForCommand(unsigned id)
{
    switch (id) {
    case 33044:
        return 0;
    case 33041:
        return 1;
    case 33051:
        return 2;
    case 33052:
        return 3;
    case 33042:
        return 4;
    case 33043:
        return 5;
    case 33158:
        return 6;
    case 33159:
        return 7;
    default:
        return -1;
    }
}

// Zero means "not a flash region command". The ids are not in region order either: 33054 gives 1
// and 33053 gives 2.
static int flashRegionForCommand(unsigned id)
{
    switch (id) {
    case 33054:
        return 1;
    case 33053:
        return 2;
    case 33055:
        return 3;
    case 33056:
        return 4;
    default:
        return 0;
    }
}

bool OnConfigOutputCommand(CVEMOView& view, unsigned id)
{
    if (id == kCmdSetupSimulation) {
        OnSetupSimulation(view);
        return true;
    }
    const int format = ConfigFileFormatForCommand(id);
    const int region = flashRegionForCommand(id);
    // Foreign ids are turned away before a context is built. This test also guards the last else
    // below, which takes whatever is left for an application download; a new command must be added
    // in both places.
    if (format < 0 && region == 0 && id != kCmdSerialAll && id != kCmdSerialSelected && id != kCmdBoardInfo &&
        id != kCmdApplication1 && id != kCmdApplication2)
        return false;
    const ConfigCommandContext ctx = MakeConfigCommandContext(view);
    if (format >= 0)
        WriteConfigurationFiles(ctx, format);
    else if (region != 0)
        WriteConfigurationToFlash(ctx, region);
    else if (id == kCmdSerialAll || id == kCmdSerialSelected)
        DownloadConfigurationToSerialPort(ctx, id == kCmdSerialSelected);
    else if (id == kCmdBoardInfo)
        ShowBoardInformation(ctx);
    else
        DownloadApplicationToFlash(ctx, id == kCmdApplication1 ? 1 : 2);
    return true;
}

std::string DefaultConfigFileName(const std::string& title, const std::string& chipName)
{
    std::string base = title;
    // The ending is compared in a lower-case copy, and only A to Z are folded, so the locale has
    // no influence. "Filter.VMO" with the chip "U1" gives "Filter - U1"; a title shorter than four
    // characters is kept whole.
    if (base.size() >= 4) {
        std::string tail = base.substr(base.size() - 4);
        std::transform(tail.begin(), tail.end(), tail.begin(),
                       [](unsigned char ch) { return char(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch); });
        if (tail == ".vmo")
            base.resize(base.size() - 4);
    }
    std::string name = base + " - " + chipName;
    // The characters are removed after joining, so the chip's name is cleaned as well. They are
    // dropped, not replaced: "a/b" and "c:1" give "ab - c1".
    name.erase(
        std::remove_if(name.begin(), name.end(),
                       [](char ch) { return std::string("/\\:*?\"<>|").find(ch) != std::string::npos; }),
        name.end());
    return name;
}

std::vector<chip*> ChipsInLoadOrder()
{
    std::vector<chip*> out;
    if (!Singleton<ChipManager>::Exists())
        return out;
    ChipManager& chips = *Singleton<ChipManager>::Instance();
    // A negative load order keeps a chip out of the list, and so out of the files and downloads.
    for (auto it = chips.Begin(); it != chips.End(); ++it)
        if ((*it)->GetLoadOrder() >= 0)
            out.push_back(*it);
    // Of the chips that share a load order the first in the manager's order stands for it.
    const auto byOrder = [](const chip* a, const chip* b) { return a->GetLoadOrder() < b->GetLoadOrder(); };
    // The sort must be stable and come before unique, which keeps the first of neighbouring
    // equals. Chips A, B, C with orders 2, 0, 2 become B, A, C and then B, A.
    std::stable_sort(out.begin(), out.end(), byOrder);
    out.erase(std::unique(out.begin(), out.end(),
                          [](const chip* a, const chip* b) { return a->GetLoadOrder() == b->GetLoadOrder(); }),
              out.end());
    return out;
}

// ---- files

void WriteConfigurationFiles(const ConfigCommandContext& ctx, int format)
{
    // Taken before the chips are listed, because the list holds plain pointers that must stay
    // valid while the dialogs run.
    DesignHold hold;
    const std::vector<chip*> chips = ChipsInLoadOrder();
    warnOfSharedDeviceIds(ctx, chips);
    // Every chip's nets are walked through one index of the wires.
    ConnectionWalkScope walks;
    try {
        // The format goes by reference, so the choice made for one chip is proposed for the next.
        // A cancel ends the loop, but files already written stay.
        for (chip* c : chips)
            if (!WriteChipConfigurationFile(ctx, *c, format))
                break;
    } catch (const std::exception& e) {
        const std::string text = std::string(e.what()).substr(0, 512);
        VMMsgBox::Show(text.c_str(), ctx.parent, CVEMODoc::kCaption, MB_OK | MB_ICONERROR, false, "");
    }
}

bool WriteChipConfigurationFile(const ConfigCommandContext& ctx, chip& c, int& format)
{
    const std::string defaultName = DefaultConfigFileName(ctx.documentTitle, c.GetChipName());
    std::string path;
    // A copy is offered to the dialog, so the caller's format changes only when a file was chosen.
    int chosen = format;
    if (!ui().ChooseConfigFile(ctx.parent, chosen, defaultName, path))
        return false;
    format = chosen;
    // A chip the router fails on gets its null configuration: the router has said so.
    c.RouteCircuit();
    ChipConfigData data(false);
    data.BuildPrimaryConfiguration(c, false, -1);
    int address = 0;
    // Formats outside 2 to 5 are written with address 0. A cancel here also ends the whole
    // command, and no file is written for this chip because WriteToFile comes last.
    if (format >= 2 && format <= 5 && !ui().AskStartAddress(ctx.parent, format, address))
        return false;
    data.WriteToFile(path, format, 5, 1, address);
    return true;
}

// ---- board

int DownloadConfigurationToSerialPort(const ConfigCommandContext& ctx, bool selectedOnly)
{
    // The chips are those of the command's start: none is changed or deleted until it ends.
    DesignHold hold;
    const std::vector<chip*> order = ChipsInLoadOrder();
    std::vector<bool> sent;
    std::vector<chip*> sending;
    for (chip* c : order) {
        // One flag is kept for each chip in load order, sent or not, so that the positions still
        // match the board's table below.
        sent.push_back(!selectedOnly || (ctx.isSelected ? ctx.isSelected(c) : hostOf(ctx).IsSelected(c)));
        if (sent.back())
            sending.push_back(c);
    }
    warnOfSharedDeviceIds(ctx, sending);
    ChipConfigData data(true);
    // Copied by value, since the function returns a reference to the shared table. It is read
    // once, before the first chip is sent.
    const BoardChipTypeTable table = MapBoardChipTypes(ctx);
    vtConfigurationIO io(&hostOf(ctx));
    // The check captures the context by reference; that holds because data is local and ends with
    // this function. It opens its own configuration object rather than using io.
    data.SetDvkBoardCheck([&ctx] {
        vtConfigurationIO versionIo(&hostOf(ctx));
        return versionIo.ReadBoardVersion(ctx.port, ctx.baudRate).find("DVK Version:") != std::string::npos;
    });
    bool first = true;
    for (size_t position = 0; position < order.size(); ++position) {
        chip* c = order[position];
        // The index is the chip's place in the full load order, not among the chips sent: if only
        // the third chip is selected it uses table[2], not table[0]. Places beyond the table get
        // 0.
        const int entry = position < table.size() ? table[position] : 0;
        if (!sent[position])
            continue;
        c->RouteCircuit();
        data.BuildPrimaryConfiguration(*c, true, entry);
        const int status = io.DownloadConfiguration(c->GetChipName(), ctx.port, ctx.baudRate, 0,
                                                    data.GetBitArray(), first, c->GetChipType(), entry);
        // The first failure ends the download; chips already sent are not undone.
        if (status != 0)
            return status;
        // Cleared after a send, not by position: when the leading chips are skipped, the first one
        // really sent still goes out as the first.
        first = false;
    }
    return 0;
}

void WriteConfigurationToFlash(const ConfigCommandContext& ctx, int region)
{
    DesignHold hold;
    const std::vector<chip*> chips = ChipsInLoadOrder();
    warnOfSharedDeviceIds(ctx, chips);
    ChipConfigData data(false);
    vtConfigurationIO io(&hostOf(ctx));
    bool first = true;
    for (chip* c : chips) {
        c->RouteCircuit();
        // The board's chip types play no part here: the configuration is built with -1, and the
        // type and entry are passed as 0.
        data.BuildPrimaryConfiguration(*c, false, -1);
        // Every chip is sent whatever the board said of the one before, but not after a Cancel.
        if (io.DownloadConfiguration(c->GetChipName(), ctx.port, ctx.baudRate, region, data.GetBitArray(),
                                     first, 0, 0) == vtConfigurationIO::kStatusCancelled)
            return;
        first = false;
    }
}

std::vector<std::string> ReadBoardChipList(const ConfigCommandContext& ctx)
{
    vtConfigurationIO io(&hostOf(ctx));
    return io.ReadBoardChipList(ctx.port, ctx.baudRate, true);
}

const BoardChipTypeTable& MapBoardChipTypes(const ConfigCommandContext& ctx)
{
    BoardChipTypeTable& table = boardTable();
    // Cleared first, so that entries of a longer list from an earlier call do not remain. An empty
    // list leaves zeros throughout.
    table.fill(0);
    const std::vector<std::string> list = ReadBoardChipList(ctx);
    const size_t n = list.size();
    int code = 0;
    for (size_t i = 0; i < n; ++i) {
        // Each conversion is given the code of the entry before it, and the first one 0, so the
        // list must be walked from its start, even over entries that do not fit the table.
        code = ChipTypeFromBoardCode(list[i], i == 0 ? 0 : code);
        // The list runs against the load order. With three entries, list[0] goes to table[2] and
        // list[2] to table[0].
        const size_t position = n - 1 - i;
        if (position < table.size())
            table[position] = code;
    }
    return table;
}

std::string BoardInformationText(const std::string& version, const std::vector<std::string>& chips)
{
    std::string lines;
    // An empty list and a list whose first entry is an empty string mean different things and give
    // different texts. The empty list must be tested first, as front() needs an element.
    if (chips.empty())
        lines = std::string("No chips were detected by the microprocessor software\n") +
                "on the board you are using.  This board does not appear to \n" +
                "support the chip-detect feature.";
    else if (chips.front().empty())
        lines = "No chips were detected.";
    else
        for (size_t i = 0; i < chips.size(); ++i)
            lines +=
                "               " + std::to_string(i + 1) + "                  -        " + chips[i] + "\n";
    return "Board Info:  \n\n" + version + "\n\nYour current hardware configuration:\n\n" +
           "Hardware Load order - chip type\n\n" + lines;
}

void ShowBoardInformation(const ConfigCommandContext& ctx)
{
    DesignHold hold;
    std::string text;
    {
        // The inner block ends the wait cursor before the message box opens.
        vemo::WaitCursor wait;
        vtConfigurationIO io(&hostOf(ctx));
        const std::string version = io.ReadBoardVersion(ctx.port, ctx.baudRate);
        text = BoardInformationText(version, ReadBoardChipList(ctx));
    }
    VMMsgBox::Show(text.c_str(), ctx.parent, "Board Version and Chip Information", MB_OK, false, "");
}

std::string CheckApplicationImage(const std::string& path, const std::string& bytes)
{
    // 65535 is 0xFFFF, the most that four hexadecimal digits can express. The length is tested
    // before the contents, which DownloadApplicationToFlash relies on.
    if (bytes.size() > 65535)
        return strFormat("The application file %s has %zu bytes, more than the 65535 a download can carry.  "
                         "Operation cancelled.",
                         path.c_str(), bytes.size());
    // The search stops at the first byte that cannot be carried and reports its offset counted
    // from 0.
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char ch = static_cast<unsigned char>(bytes[i]);
        if (ch == 0x02 || ch == 0x03 || ch == 0x11 || ch == 0x13)
            return strFormat("The application file %s holds the control byte 0x%02X at offset %zu, which the "
                             "download frame cannot carry.  Operation cancelled.",
                             path.c_str(), ch, i);
    }
    return "";
}

int DownloadApplicationToFlash(const ConfigCommandContext& ctx, int flash)
{
    DesignHold hold;
    std::string path;
    if (!ui().ChooseApplicationFile(ctx.parent, path))
        return -1;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        const std::string text = strFormat("Could not open file: %s.  Operation cancelled.", path.c_str());
        VMMsgBox::Show(text.c_str(), ctx.parent, "File open", MB_OK, false, "");
        return -1;
    }
    // Too long for the four-digit length field: refused before anything is read.
    std::string refusal;
    // The check wants contents, so a filler of the file's length is passed to get the same refusal
    // text. Its spaces do not matter because the length is refused first.
    if (file.size() > 65535)
        refusal = CheckApplicationImage(path, std::string(size_t(file.size()), ' '));
    std::string bytes;
    if (refusal.empty()) {
        const QByteArray all = file.readAll();
        bytes.assign(all.constData(), size_t(all.size()));
        // The length is checked again on the bytes really read, along with the control bytes.
        refusal = CheckApplicationImage(path, bytes);
    }
    file.close();
    if (!refusal.empty()) {
        VMMsgBox::Show(refusal.c_str(), ctx.parent, "File open", MB_OK | MB_ICONERROR, false, "");
        return -1;
    }
    vtConfigurationIO io(&hostOf(ctx));
    // Flash 1 is sent with 5, and other values count as flash 2 with 6.
    return io.SendConfiguration(flash == 1 ? "Flash 1" : "Flash 2", ctx.port, ctx.baudRate,
                                flash == 1 ? 5 : 6, bytes, true, 0, 0);
}

// ---- simulation set-up

void OnSetupSimulation(CVEMOView& view)
{
    if (!Singleton<ChipManager>::Exists() || Singleton<ChipManager>::Instance()->IsEmpty())
        return;
    chip* start = view.GetChipAtCursor();
    double clock = start ? start->GetSystemClockFrequency() : 0.0;
    ChipManager& chips = *Singleton<ChipManager>::Instance();
    // The chip at the cursor only supplies a starting value. The highest frequency wins: 10 at the
    // cursor and 16 elsewhere gives 16.
    for (auto it = chips.Begin(); it != chips.End(); ++it)
        clock = std::max(clock, (*it)->GetSystemClockFrequency());
    VEMOViewModel& model = view.Model();
    SetupSimulation dlg(clock, &view);
    // The dialog works on copies of the model's settings, so a cancel needs nothing undone.
    dlg.startTime = model.simulationStartTime;
    dlg.endTime = model.simulationEndTime;
    dlg.showEquations = model.showSimulationEquations;
    dlg.showPerformance = model.showSimulationPerfStats;
    dlg.interpretedOnly = model.doNotRunCompiledSimEq;
    if (dlg.DoModal() == IDCANCEL)
        return;
    // The settings are not compared, so accepting the dialog unchanged marks the document as
    // modified too.
    if (CVEMODoc* doc = view.GetDocument())
        doc->SetModifiedFlag(true);
    model.simulationStartTime = dlg.startTime;
    model.simulationEndTime = dlg.endTime;
    model.showSimulationEquations = dlg.showEquations;
    model.showSimulationPerfStats = dlg.showPerformance;
    model.doNotRunCompiledSimEq = dlg.interpretedOnly;
}

} // namespace vemo
