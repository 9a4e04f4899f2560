#include "app/ViewCommands.h"

#include "app/AutomationHooks.h"
#include "app/ClipboardManager.h"
#include "app/ConfigOutputCommands.h"
#include "app/DeleteState.h"
#include "app/DocManager.h"
#include "app/EditState.h"
#include "app/SelectionManager.h"
#include "app/SimulateCommand.h"
#include "app/VEMODoc.h"
#include "app/VEMOView.h"
#include "app/ViewState.h"
#include "app/WireState.h"
#include "cam/ui/CheckSheet.h"
#include "cam/ui/SelectCamDlg.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "config/Router.h"
#include "foundation/HelpWindow.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "statedriven/ui/McuOutputSettingsDlg.h"
#include "statedriven/ui/McuSettingsDlg.h"
#include "statedriven/ui/McuWriteCodeDlg.h"
#include "statedriven/ui/StateDrivenMainDlg.h"

#include <memory>

namespace vemo {

namespace {

void doNothing(CVEMOView&, unsigned) {}

void runTool(CVEMOView& v, unsigned id)
{
    v.RunTool(int(id - 33000));
}

void zoomIn(CVEMOView& v, unsigned)
{
    v.ZoomIn();
}

void zoomOut(CVEMOView& v, unsigned)
{
    v.ZoomOut();
}

void insertNewCam(CVEMOView& v, unsigned)
{
    SelectCamDlg dlg;
    // The chip's family: "KP411R06" takes the CAMs of "KPx11 Standard".
    chip* c = v.GetActiveChip(false);
    if (!c && Singleton<ChipManager>::Instance()->GetChipCount() > 0)
        c = Singleton<ChipManager>::Instance()->GetChips().front();
    const std::string type = c ? c->GetChipTypeNameText() : std::string();
    if (type.size() >= 5)
        dlg.PreferLibrary("KPx" + type.substr(3, 2) + " Standard");
    dlg.DoModal();
}

void passToMode(CVEMOView& v, unsigned id)
{
    if (ViewState* mode = v.GetViewState())
        mode->OnCommand(id, 0);
}

void chipSettings(CVEMOView& v, unsigned)
{
    v.OnChipSettings();
}

void editMode(CVEMOView& v, unsigned)
{
    v.SetViewState(new EditState(&v));
}

void deleteMode(CVEMOView& v, unsigned)
{
    v.SetViewState(new DeleteState(&v, false));
}

void selectAll(CVEMOView&, unsigned)
{
    Singleton<SelectionManager>::Instance()->SelectAll();
}

void insertChip(CVEMOView& v, unsigned id)
{
    // The menu offers the four chip types.
    if (id <= 33125)
        v.InsertChipByMouse(int(id - 33122));
}

void createProbe(CVEMOView& v, unsigned)
{
    v.CreateProbeOnMouse();
}

void createGenerator(CVEMOView& v, unsigned)
{
    v.CreateGeneratorOnMouse();
}

void generateCode(CVEMOView& v, unsigned)
{
    McuWriteCodeDlg dialog(&v);
    dialog.SetLastFolder(GetLastFolder());
    dialog.DoModal();
}

void generationOptions(CVEMOView& v, unsigned)
{
    McuOutputSettingsDlg sheet(&v);
    sheet.DoModal();
}

void codeFunctions(CVEMOView& v, unsigned)
{
    McuSettingsDlg dialog(&v);
    dialog.DoModal();
}

void stateDriven(CVEMOView& v, unsigned)
{
    StateDrivenMainDlg dialog(&v);
    dialog.DoModal();
}

void preferences(CVEMOView& v, unsigned)
{
    if (v.GetPreferences().DoModal(&v) != 0)
        v.viewport()->update();
}

void beginSimulation(CVEMOView& v, unsigned)
{
    RunSimulationCommand(v);
}

void editModeReset(CVEMOView& v, unsigned)
{
    v.SetViewState(new EditState(&v));
    v.viewport()->update();
}

// Routes a fixed three-line circuit through a fresh router.
void routerTest(CVEMOView&, unsigned)
{
    auto router = std::make_unique<Router>();
    router->vtWireInterConnections("0 0 InputCell1 1 1 In");
    router->vtWireInterConnections("1 1 Out 2 2 In");
    router->vtWireInterConnections("2 2 Out 0 0 OutputCell1");
    router->Route();
    VMMsgBox::Show("Router Test Finished.", nullptr, CVEMODoc::kCaption, MB_OK, false, "");
}

void helpTopics(CVEMOView&, unsigned)
{
    vemo::ShowHelpTopics();
}

void refresh(CVEMOView& v, unsigned)
{
    v.Refresh();
}

void oscilloscope(CVEMOView& v, unsigned)
{
    v.Model().ShowOscilloscope();
}

void showObstacles(CVEMOView& v, unsigned)
{
    if (ViewState* mode = v.GetViewState())
        mode->ShowObstacleRectangles();
}

void toggleDebugMode(CVEMOView& v, unsigned)
{
    v.Model().debugMode = v.Model().debugMode ? 0 : 1;
}

void checkSheet(CVEMOView&, unsigned)
{
    Singleton<CheckSheet>::Instance()->ShowSheet();
}

void wireMode(CVEMOView& v, unsigned)
{
    v.SetViewState(new WireState(&v));
}

void copy(CVEMOView&, unsigned)
{
    Singleton<ClipboardManager>::Instance()->CopySelection();
}

void cut(CVEMOView&, unsigned)
{
    Singleton<ClipboardManager>::Instance()->CutSelection();
}

void paste(CVEMOView& v, unsigned)
{
    POINT p{-10000, -10000};
    if (ViewState* mode = v.GetViewState(); mode && v.GetGrafUtil())
        p = v.GetGrafUtil()->LogicalToDevice(mode->GetCopyOrigin(), true);
    v.SetViewState(new EditState(&v));
    Singleton<ClipboardManager>::Instance()->Paste(p);
}

void print(CVEMOView& v, unsigned id)
{
    if (id == 57609)
        v.OnFilePrintPreview();
    else
        v.OnFilePrint(id == 57608);
}

void runLocalCommandFile(CVEMOView& v, unsigned)
{
    vemo::automationHooks().RunLocalCommandFile(&v);
}

// Configuration data to files, the board and its flash; board information; the simulation set-up.
void cfgData(CVEMOView& v, unsigned id)
{
    OnConfigOutputCommand(v, id);
}

using R = EnableRule;

const std::vector<ViewCommand> kTable = {
    {33000, 33009, R::Always, runTool},                 // Tools items
    {33020, 33020, R::Always, zoomIn},                  // "Zoom &In\tI"
    {33021, 33021, R::Always, zoomOut},                 // "Zoom &Out\tO"
    {33022, 33022, R::Chip, insertNewCam},              // "Insert new CA&M...\tM"
    {33023, 33023, R::Selection, passToMode},           // "&Delete\tDel"
    {33027, 33027, R::Chip, chipSettings},              // "Active Chip settings..."
    {33028, 33028, R::Chip, cfgData},                   // serial download, all chips
    {33030, 33030, R::Chip, wireMode},                  // wire mode
    {33032, 33032, R::Always, editMode},                // "Enter &Edit / Shift mode\tE"
    {33033, 33033, R::Chip, deleteMode},                // "Enter &Delete mode\tD"
    {33035, 33035, R::Always, preferences},             // "&Preferences..."
    {33041, 33044, R::Chip, cfgData},                   // configuration data files
    {33046, 33046, R::Chip, createGenerator},           // "Create Signal &Generator\tG"
    {33047, 33047, R::Chip, beginSimulation},           // "Begin Simulation\tF5"
    {33048, 33048, R::ChipAndFreeChannel, createProbe}, // "Create Oscilloscope &Probe\tP"
    {33049, 33049, R::Chip, cfgData},                   // simulation settings
    {33051, 33052, R::Chip, cfgData},                   // configuration data files (S1)
    {33053, 33056, R::Chip, cfgData},                   // configuration data into flash
    {33061, 33061, R::Always, editModeReset},           // Esc, focus loss
    {33067, 33067, R::Always, routerTest},
    {33069, 33069, R::Always, doNothing},
    {33078, 33078, R::Always, refresh},              // "&Refresh\tR"
    {33108, 33108, R::Always, oscilloscope},         // "&Oscilloscope"
    {33114, 33114, R::Paste, paste},                 // paste
    {33115, 33115, R::Selection, cut},               // cut
    {33116, 33116, R::Selection, copy},              // copy
    {33120, 33120, R::Always, selectAll},            // "Select &All\tCtrl+A"
    {33122, 33131, R::Always, insertChip},           // insert a chip with the mouse
    {33135, 33135, R::Always, showObstacles},        // Ctrl+Alt+Shift+A
    {33136, 33136, R::Always, cfgData},              // board information
    {33137, 33138, R::Chip, cfgData},                // application to flash
    {33139, 33139, R::Chip, generateCode},           // "Algorithmic method..."
    {33140, 33140, R::Always, generationOptions},    // C-code generation options
    {33141, 33141, R::Always, codeFunctions},        // "CAM C Code Functions"
    {33143, 33143, R::Always, toggleDebugMode},      // Ctrl+Alt+F12
    {33148, 33148, R::ChipAndSelectedChip, cfgData}, // serial download, selected chips
    {33155, 33155, R::Always, helpTopics},           // "&Help Topics"
    {33156, 33156, R::Always, stateDriven},          // state-driven method
    {33158, 33159, R::Chip, cfgData},                // configuration data files (binary)
    {33160, 33160, R::Always, checkSheet},           // "&Check Sheet...\tF4"
    {57607, 57609, R::Always, print},                // printing
    {57643, 57643, R::Never, doNothing},             // Undo
    {57644, 57644, R::Never, doNothing},             // Redo
    {1420, 1420, R::Always, runLocalCommandFile},    // F7
};

} // namespace

const std::vector<ViewCommand>& ViewCommandTable()
{
    return kTable;
}

const ViewCommand* FindViewCommand(unsigned id)
{
    for (const ViewCommand& c : kTable)
        if (id >= c.first && id <= c.last)
            return &c;
    return nullptr;
}

bool IsRuleMet(EnableRule rule, const ViewCommandState& s)
{
    switch (rule) {
    case R::Always:
        return true;
    case R::Never:
        return false;
    case R::Selection:
        return !s.selectionEmpty;
    case R::Paste:
        return s.canPaste;
    case R::Chip:
        return s.hasChip;
    case R::ChipAndFreeChannel:
        return s.hasChip && s.scopeChannelFree;
    case R::ChipAndSelectedChip:
        return s.hasChip && s.selectedChipCount > 0;
    }
    return false;
}

ViewCommandState CurrentViewCommandState(CVEMOView& view)
{
    ViewCommandState s;
    ChipManager& chips = *Singleton<ChipManager>::Instance();
    s.hasChip = !chips.IsEmpty();
    s.scopeChannelFree = view.Model().IsScopeChannelFree();
    const SelectionManager& selection = *Singleton<SelectionManager>::Instance();
    s.selectionEmpty = selection.IsEmpty();
    for (auto it = chips.Begin(); it != chips.End(); ++it)
        if (selection.IsSelected(*it))
            ++s.selectedChipCount;
    s.canPaste = Singleton<ClipboardManager>::Instance()->CanPaste();
    return s;
}

std::string CommandUpdateText(unsigned id)
{
    if (id == 57643)
        return "Undo Unavailable";
    if (id == 57644)
        return "Redo Unavailable";
    return std::string();
}

CommandResult RunViewCommand(CVEMOView& view, unsigned id)
{
    const ViewCommand* c = FindViewCommand(id);
    if (!c)
        return CommandResult::NotInTable;
    // A disabled item's command (an accelerator, a posted command) does nothing.
    if (!IsRuleMet(c->rule, CurrentViewCommandState(view)))
        return CommandResult::Disabled;
    if (!c->handler)
        return CommandResult::NotAvailable;
    c->handler(view, id);
    return CommandResult::Done;
}

} // namespace vemo
