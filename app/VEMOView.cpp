/*
 * Shows a design in a scrolling window and turns Qt events into calls on currentState, the mode
 * object that decides what mouse, keys and commands do. OnInitialUpdate resets the shared managers
 * and then loads the document's path or places the first chips. Painting goes through
 * drawWorkspace, which skips objects out of sight as long as scroll, zoom and window size match
 * the last whole drawing. Posted commands are offered to the mode first and then to the view
 * command table, and they wait while a command holds the design. The view owns the mode and the
 * GrafUtil object, while the model keeps a plain pointer to the latter that has to be cleared
 * before it is destroyed.
 */
#include "app/VEMOView.h"

#include "app/AppResources.h"
#include "app/AutomationHooks.h"
#include "app/ClipboardManager.h"
#include "app/CommandIds.h"
#include "app/CommandManager.h"
#include "app/DeleteState.h"
#include "app/EditState.h"
#include "app/MainFrame.h"
#include "app/ObjectPlacement.h"
#include "app/SelectionManager.h"
#include "app/SelectionMenus.h"
#include "app/VEMOApp.h"
#include "app/VEMODoc.h"
#include "app/ViewCommands.h"
#include "app/ViewState.h"
#include "app/WireState.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "cam/ui/CheckSheet.h"
#include "chip/ChipManager.h"
#include "chip/ChipSettingsDlg.h"
#include "chip/chip.h"
#include "config/DevelopmentBoard.h"
#include "equations/Interpret.h"
#include "foundation/Design.h"
#include "foundation/DesignHold.h"
#include "foundation/Drawable.h"
#include "foundation/EditableText.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "foundation/Vu_timer_Object.h"
#include "foundation/WaitCursor.h"
#include "mcucode/McuApi.h"
#include "mcucode/McuApiTypes.h"
#include "mcucode/McuFunctionBank.h"
#include "mcucode/McuNameChecker.h"
#include "platform/Cp1252.h"
#include "platform/Folders.h"
#include "platform/SoundEffect.h"
#include "platform/WindowTimers.h"
#include "simulation/instruments/sProbe.h"
#include "simulation/oProbe.h"
#include "simulation/ui/oScope.h"
#include "statedriven/CodeOptions.h"
#include "statedriven/ui/McuSettingsDlg.h"
#include "wiring/CompoundWire.h"
#include "wiring/WireMeshManager.h"
#include "wiring/WiringOperations.h"

#include <QApplication>
#include <QBitmap>
#include <QDir>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolTip>
#include <QUrl>
#include <QWhatsThis>
#include <algorithm>
#include <unordered_set>
#include <unistd.h>

namespace {

// Set as the last step of the constructor; the destructor clears it only if it still points at the
// view being destroyed.
CVEMOView* theView = nullptr;

unsigned mouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    unsigned f = 0;
    if (buttons & Qt::LeftButton)
        f |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        f |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        f |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier)
        f |= MK_SHIFT;
    if (mods & Qt::ControlModifier)
        f |= MK_CONTROL;
    return f;
}

// The platform's virtual-key code of a Qt key (letters and digits are their capitals).
unsigned virtualKey(int key)
{
    // Qt numbers these keys by their ASCII capitals and digits, which are also the virtual-key
    // codes, so the value passes unchanged: Key_A is 0x41.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return unsigned(key);
    switch (key) {
    case Qt::Key_Backspace:
        return 0x08;
    case Qt::Key_Tab:
        return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 0x0D;
    case Qt::Key_Shift:
        return 0x10;
    case Qt::Key_Control:
        return 0x11;
    case Qt::Key_Alt:
        return 0x12;
    case Qt::Key_Escape:
        return 0x1B;
    case Qt::Key_Space:
        return 0x20;
    case Qt::Key_PageUp:
        return 0x21;
    case Qt::Key_PageDown:
        return 0x22;
    case Qt::Key_End:
        return 0x23;
    case Qt::Key_Home:
        return 0x24;
    case Qt::Key_Left:
        return 0x25;
    case Qt::Key_Up:
        return 0x26;
    case Qt::Key_Right:
        return 0x27;
    case Qt::Key_Down:
        return 0x28;
    case Qt::Key_Insert:
        return 0x2D;
    case Qt::Key_Delete:
        return 0x2E;
    default:
        // The function keys are consecutive in both numberings, so F5 gives 0x70 + 4 = 0x74. A key
        // without a mapping gives 0, and the mode still receives its key-down call with that code.
        if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
            return unsigned(0x70 + key - Qt::Key_F1);
        return 0;
    }
}

// Key flags: the repeat bit.
unsigned keyFlags(const QKeyEvent* e)
{
    return e->isAutoRepeat() ? 0x4000u : 0u;
}

} // namespace

CVEMOView* GetVEMOView()
{
    return theView;
}

// Searches for a substring, so the code may have other text around it. An unknown code repeats the
// previous type: a code with "310R06" followed by an unknown one gives 1 and 1.
int ChipTypeFromBoardCode(const std::string& code, int previous)
{
    if (code.find("410R06") != std::string::npos)
        return 0;
    if (code.find("310R06") != std::string::npos)
        return 1;
    if (code.find("411R06") != std::string::npos)
        return 2;
    if (code.find("311R06") != std::string::npos)
        return 3;
    return previous;
}

CVEMOView::CVEMOView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // These two attributes tell Qt not to clear the background, so paintEvent has to fill the
    // whole exposed area itself; until GrafUtil exists it does so in black.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    // Without tracking, Qt reports moves only while a button is down, and the mode would not see
    // the pointer move before a click.
    viewport()->setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    timers = std::make_unique<WindowTimers>([this](int id) { onTimer(id); });
    // The view works in the design folder.
    QDir::setCurrent(QString::fromStdString(GetCircuitsFolder()));
    runInterpreterSelfTest();
    // The model receives plain pointers into this view, so they are good only as long as the view
    // lives.
    model.preferenceSheet = &sheet;
    model.preferences = &sheet.wirePage;
    model.SetWindow(this);
    model.hasWindow = true;
    model.Install();
    vemo::installCamCodeFunctionsDialog();
    commandProcessor = vemo::automationHooks().MakeCommandProcessor(this);
    // Its Close and Esc come back here as the hide message.
    Singleton<oScope>::Instance()->SetNotifyWindow(this);
    theView = this;
}

CVEMOView::~CVEMOView()
{
    // During shut-down the oscilloscope may be gone already, hence the test. If it is still there
    // it must forget this view, or its close message would go to a destroyed window.
    if (Singleton<oScope>::Exists()) {
        Singleton<oScope>::Instance()->SetNotifyWindow(nullptr);
        Singleton<oScope>::Instance()->Hide();
    }
    // Preferences that were never read are not written over the file.
    if (grafUtil)
        SavePreferences(0);
    // The mode and the workspace go while GrafUtil still exists, because the drawn objects and
    // modes work with it; the model's pointer is cleared just before the object itself.
    currentState.reset();
    ClearWorkspace();
    if (Singleton<WireMeshManager>::Exists())
        Singleton<WireMeshManager>::Instance()->DeleteAllMeshes();
    model.hasWindow = false;
    model.SetWindow(nullptr);
    model.grafUtil = nullptr;
    grafUtil.reset();
    if (theView == this)
        theView = nullptr;
}

// Returns at once when the interpreter works. Otherwise the message is shown and _exit ends the
// process without running destructors or exit handlers, so the partly constructed view writes no
// preferences.
void CVEMOView::runInterpreterSelfTest()
{
    Interpret interpreter;
    if (interpreter.RunSelfTest())
        return;
    std::string text = std::string("Fatal Error Detected.\n") +
                       "The zuzuririda interpreter (zuzuririda.dll) is not installed correctly.\n" +
                       "Please reinstall QuorlexDesigner2\n";
    VMMsgBox::Show(text.c_str(), nullptr, CVEMODoc::kCaption, MB_OK | MB_ICONERROR, false, "");
    // As the run-time library's abort ends a program: at once, exit code 3.
    ::_exit(3);
}

// Links both ways: the model learns its document and the document gets the model as its view. With
// null only the model is told.
void CVEMOView::SetDocument(CVEMODoc* doc)
{
    model.SetDocument(doc);
    if (doc)
        doc->SetView(&model);
}

// Takes ownership of the state. The old mode outlives the switch until a waiting paste has been
// cancelled, so its destructor already runs with the new mode in currentState. Null leaves the
// view without a mode, which is why the event handlers test currentState before each use.
void CVEMOView::SetViewState(ViewState* state)
{
    std::unique_ptr<ViewState> previous = std::move(currentState);
    currentState.reset(state);
    // Pasted objects still waiting to be dropped go with the mode that carried them.
    if (previous && Singleton<ClipboardManager>::Exists())
        Singleton<ClipboardManager>::Instance()->CancelPaste();
    previous.reset();
}

void CVEMOView::ClearWorkspace()
{
    if (Singleton<CAMManager>::Exists()) {
        CAMManager& cams = *Singleton<CAMManager>::Instance();
        for (auto it = cams.Begin(); it != cams.End(); ++it)
            (*it)->ResetSimulationState();
    }
    model.ClearWorkspace();
}

// Runs for a new design as well as an opened one. The order matters: shared managers are reset,
// GrafUtil is made if needed, the old mode goes, the workspace is emptied, a new EditState comes
// in, and only then is anything loaded or placed.
void CVEMOView::OnInitialUpdate()
{
    Singleton<McuFunctionBank>::Instance()->RemoveAll();
    Singleton<McuFileCodeOptions>::Instance()->SetDefaults();
    // Nothing the previous design registered or marked survives into this one.
    Singleton<McuNameChecker>::Instance()->Reset();
    if (Singleton<McuApi>::Exists())
        Singleton<McuApi>::Instance()->ClearUsed();
    Singleton<McuApiDependencyManager>::Instance()->Reset();
    Singleton<McuApiDataTypes>::Instance()->ClearUsed();
    Singleton<McuApiEnumerations>::Instance()->ClearUsed();
    Singleton<McuDisplayManager>::Instance()->SetDefaults();
    Singleton<StateDrivenOptions>::Instance()->SetDefaults();
    Singleton<CircuitManager>::Instance()->RemoveAll();
    Singleton<CommandManager>::Instance()->Clear();
    // Happens on the first update only; later designs keep the GrafUtil object, and the zoom is
    // not set back to 1 here.
    if (!grafUtil) {
        grafUtil = std::make_unique<GrafUtil>(this, this);
        model.grafUtil = grafUtil.get();
        grafUtil->SetZoom(1.0, -1, -1);
        grafUtil->OnSize(0, viewport()->width(), viewport()->height());
        LoadSettingsAndToolsDefaults();
    }
    // The old mode goes before the objects do, as a mode can hold pointers to them, such as a
    // probe being placed.
    SetViewState(nullptr);
    ClearWorkspace();
    Drawable::TrimIdTable();
    SetViewState(new EditState(this));
    Singleton<WireMeshManager>::Instance()->DeleteAllMeshes();
    viewport()->update();

    CVEMODoc* doc = GetDocument();
    const std::string path = doc ? doc->GetPathName() : std::string();
    if (!path.empty()) {
        // Cursor and update state are changed in pairs: each override cursor is pushed on a stack
        // by Qt, so one that is not restored would stay for the whole application.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // No window updates while the design loads.
        setUpdatesEnabled(false);
        // A refused design is followed by a new one (the frame's open starts it), whose update keeps
        // the report.
        lastLoadReport = model.OpenDesign(path, !doc->IsAutomationCall());
        setUpdatesEnabled(true);
        QApplication::restoreOverrideCursor();
    } else if (GetNewDocumentDefaultChips() && (!doc || doc->GetNewDocumentDefaultChips())) {
        // Reached only if both the application's flag and the document's flag allow it;
        // NewFromAutomation turns off the document's flag for its own call.
        placeNewDesignChips();
    }
    if (Singleton<CheckSheet>::Exists())
        Singleton<CheckSheet>::Instance()->RefreshCurrentPage();
    vemo::automationHooks().ConnectAutomationLink(this, GetAutoServerLink());
    activateWindow();
    viewport()->update();
    // Comes last, because loading or placing chips may have marked the design as modified.
    if (doc)
        doc->SetModifiedFlag(false);
}

void CVEMOView::placeNewDesignChips()
{
    try {
        std::vector<std::string> board;
        {
            vemo::WaitCursor wait;
            board = vemo::board::QueryChipList(sheet.serialPage.appliedPort, sheet.serialPage.baudRate);
        }
        // If the board reports nothing, or automatic placement is switched off, the design gets a
        // single chip of the preferred type instead.
        if (!board.empty() && sheet.chipPage.autoplaceChips) {
            // Type 2 stands in when the very first code is unknown. Load orders count down from
            // the number of chips, so three codes get 3, 2 and 1 in the order in which they were
            // reported.
            int type = 2;
            int order = int(board.size());
            for (const std::string& code : board) {
                type = ChipTypeFromBoardCode(code, type);
                chip* c = InsertChip(type, false);
                c->SetLoadOrder(order--);
            }
        } else {
            InsertChip(sheet.chipPage.defaultChipType, false);
        }
    } catch (const std::string& message) {
        // InsertChip reports failure by throwing a string. Chips placed before the failure stay in
        // the design.
        VMMsgBox::Show(message.c_str(), nullptr, CVEMODoc::kCaption, MB_OK | MB_ICONERROR, false, "");
    }
}

chip* CVEMOView::CreateChip(int type, double x, double y)
{
    // No paint may see the chip while it is being built. Both ways out switch updates on again;
    // without the catch, an exception would leave the view frozen.
    setUpdatesEnabled(false);
    chip* c = nullptr;
    try {
        c = model.CreateChip(type, x, y);
    } catch (...) {
        setUpdatesEnabled(true);
        throw;
    }
    c->Draw();
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    for (auto it = cams.Begin(); it != cams.End(); ++it)
        (*it)->BuildScaledSymbolBitmaps(true);
    setUpdatesEnabled(true);
    viewport()->repaint();
    return c;
}

// Creates the chip at (-200, -200) and then either hands it to the edit mode to follow the mouse
// or moves it to a free position. If that second step fails, the chip is deleted again and the
// exception passes on, so the caller gets a usable chip or none. Each way out also restores the
// override cursor once.
chip* CVEMOView::InsertChip(int type, bool byMouse)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    chip* c = nullptr;
    try {
        c = CreateChip(type, -200.0, -200.0);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    try {
        if (byMouse) {
            // Mouse placement depends on EditState; InsertChipByMouse installs one before it calls
            // here.
            auto* mode = dynamic_cast<EditState*>(currentState.get());
            if (!mode)
                throw std::string("A new chip is placed with the mouse in the edit mode only.");
            mode->BeginNewChipPlacement(c);
            QApplication::restoreOverrideCursor();
            viewport()->update();
            return c;
        }
        ChipPlacement placement(c);
        DPoint p = placement.FindFreePosition();
        placement.PlaceAt(p.x, p.y, false);
    } catch (...) {
        Singleton<ChipManager>::Instance()->DeleteChip(c);
        QApplication::restoreOverrideCursor();
        viewport()->update();
        throw;
    }
    QApplication::restoreOverrideCursor();
    // Only a chip that has found its place asks for new wire routes; one still carried by the
    // mouse has returned above.
    model.rerouteAllWires = true;
    viewport()->update();
    return c;
}

chip* CVEMOView::GetChipAtCursor()
{
    return model.GetChipAtCursor();
}

// Asks for the pointer position at the time of the call rather than using lastMousePoint, so it
// also works when no mouse event has come in.
chip* CVEMOView::ChipUnderCursor()
{
    if (!currentState)
        return nullptr;
    QPoint p = viewport()->mapFromGlobal(QCursor::pos());
    return currentState->ChipAt(p.x(), p.y(), false);
}

// Calling it again with the result's own load order walks the chips in sequence: with orders 1, 2
// and 4, after 2 comes 4 and after 4 comes null. Both comparisons are strict, so of two chips with
// equal order only the first in the list is returned.
chip* CVEMOView::NextChipInLoadOrder(int after)
{
    chip* best = nullptr;
    ChipManager& chips = *Singleton<ChipManager>::Instance();
    for (auto it = chips.Begin(); it != chips.End(); ++it)
        if ((*it)->GetLoadOrder() > after && (!best || (*it)->GetLoadOrder() < best->GetLoadOrder()))
            best = *it;
    return best;
}

// ---- drawing

void CVEMOView::DrawWorkspace()
{
    drawWorkspace(false);
}

// Collects everything that decides where objects land in window pixels. It uses grafUtil without a
// test, so the caller has to make sure it exists.
CVEMOView::LayoutContext CVEMOView::currentLayout()
{
    LayoutContext c;
    c.scroll = grafUtil->GetScrollPosition();
    c.units = grafUtil->GetUnitsPerPixel();
    c.aspect = grafUtil->AdjustForAspect(DPoint(1.0, 1.0));
    c.zoom = grafUtil->GetZoom();
    c.displayMode = model.GetChipDisplayMode();
    c.client = viewport()->size();
    return c;
}

// Doubles are compared exactly: a tiny difference merely costs one whole drawing, while a
// tolerance could keep positions that no longer fit.
bool CVEMOView::LayoutContext::operator==(const LayoutContext& o) const
{
    return scroll.x == o.scroll.x && scroll.y == o.scroll.y && units.x == o.units.x && units.y == o.units.y &&
           aspect.x == o.aspect.x && aspect.y == o.aspect.y && zoom == o.zoom && displayMode == o.displayMode &&
           client == o.client;
}

// Makes the next paint a whole drawing with a new pass number, for changes that the comparison in
// currentLayout cannot show.
void CVEMOView::InvalidateLayout()
{
    layoutKept = false;
}

// Draws in two ways. A whole drawing starts a new layoutPass and draws everything; a culled one
// keeps the pass number and draws only what needed() selects. The number stored in an object thus
// tells whether it was laid out at the present scroll and zoom.
void CVEMOView::drawWorkspace(bool onlyShown)
{
    if (!grafUtil)
        return;
    // A paint at the scroll, zoom and size of the last whole drawing draws what the window shows, what
    // changed since and what that drawing did not see; everything else keeps what it laid out.
    const LayoutContext now = currentLayout();
    const bool culled = onlyShown && layoutKept && now == lastLayout && !grafUtil->IsPrinting();
    if (!culled) {
        ++layoutPass;
        lastLayout = now;
        // Positions laid out for printing are of no use to the window, so the next paint after it
        // has to be whole.
        layoutKept = !grafUtil->IsPrinting();
    }
    std::unordered_set<int> changed;
    if (vemo::Design* design = vemo::Design::IfExists())
        design->TakeLayoutChanges(changed);
    const RECT window{0, 0, now.client.width(), now.client.height()};
    // Converts a margin in sheet units to pixels, so it grows and shrinks with the zoom.
    const auto reach = [this](double units) { return grafUtil->LogicalToDevice(DPoint(units, units), false); };
    const auto shown = [&](const RECT& box, POINT margin) {
        // A box is shown when it touches the window widened by the margin. In a window 800 pixels
        // wide with a margin of 20, a box from 815 to 850 still counts, since 815 - 20 = 795 lies
        // inside.
        const RECT b = normalized(box);
        return b.right + margin.x >= window.left && b.left - margin.x <= window.right &&
               b.bottom + margin.y >= window.top && b.top - margin.y <= window.bottom;
    };
    const auto needed = [&](Drawable* d, const RECT& box, POINT margin) {
        // Visibility is asked last. An object that missed the current pass, has changed or belongs
        // to a changed owner is drawn even out of sight, because its stored box may be out of date
        // and cannot be used to rule it out.
        if (!culled || d->GetLaidOutPass() != layoutPass || changed.count(d->GetId()) ||
            changed.count(d->GetOwnerId()))
            return true;
        return shown(box, margin);
    };
    // Captions above a chip, its name below, its meter on the right, its cells on its edges.
    const POINT chipReach = reach(8.0), camReach = reach(3.0);
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    for (auto it = cams.Begin(); it != cams.End(); ++it)
        (*it)->BuildScaledSymbolBitmaps(false);
    grafUtil->SetDrawMode(gdi::R2_COPYPEN);
    ChipManager& chips = *Singleton<ChipManager>::Instance();
    std::unordered_set<int> drawn;
    const auto draw = [&](auto* d, const RECT& box, POINT margin) {
        if (!needed(d, box, margin))
            return false;
        d->Draw();
        d->SetLaidOutPass(layoutPass);
        drawn.insert(d->GetId());
        return true;
    };
    // Remembers which chips were drawn, so that their meters, and only theirs, are drawn at the
    // end.
    std::vector<chip*> drawnChips;
    for (auto it = chips.Begin(); it != chips.End(); ++it)
        if (draw(*it, (*it)->GetDeviceRect(), chipReach))
            drawnChips.push_back(*it);
    // A CAM drawn at this scroll (else needed anyway) has its box in window pixels as it was drawn.
    for (auto it = cams.Begin(); it != cams.End(); ++it)
        draw(*it, (*it)->GetBoundingRect(), camReach);
    // What drawing noted of the objects drawn is laid out now; what it noted of others waits for them.
    if (vemo::Design* design = vemo::Design::IfExists()) {
        std::unordered_set<int> noted;
        design->TakeLayoutChanges(noted);
        for (int id : noted)
            if (!drawn.count(id))
                design->NoteLayoutChange(id);
    }
    // Wires are tested in sheet units, so the window, widened by 10 units on each side, is
    // converted once here. A whole drawing passes null and draws every wire.
    const POINT margin = reach(10.0);
    const DRect sheetShown =
        grafUtil->DeviceToLogicalRect(window.left - margin.x, window.top - margin.y, window.right + margin.x,
                                      window.bottom + margin.y, true);
    drawWires(culled ? &sheetShown : nullptr);
    // The reroute request has been carried out by drawWires; left standing, it would route the
    // wires again at every paint.
    model.rerouteAllWires = false;
    model.rerouteOwners.clear();
    DrawProbes();
    // Drawn last, so the meters lie on top of wires and probes.
    for (chip* c : drawnChips)
        c->GetResourceMeter().Draw();
}

void CVEMOView::DrawWires()
{
    drawWires(nullptr);
}

void CVEMOView::drawWires(const DRect* shown)
{
    bool rerouted = false;
    const auto outside = [shown](const DRect& r) {
        // The sides of a rectangle may come in either order, hence the min and max. With a null
        // window nothing counts as outside.
        return shown && (std::max(r.left, r.right) < shown->left || std::min(r.left, r.right) > shown->right ||
                         std::max(r.top, r.bottom) < shown->top || std::min(r.top, r.bottom) > shown->bottom);
    };
    // The list is built before the first reroute; before each later one only the wire rerouted last
    // has changed, and its squares are taken anew.
    CompoundWire* reroutedLast = nullptr;
    // Walks over a copy, since rerouting one wire can remove others from model.wireList. A wire no
    // longer listed is skipped before its pointer is used.
    for (CompoundWire* w : std::vector<CompoundWire*>(model.wireList)) {
        if (model.IndexOfWire(w) < 0)
            continue;
        const auto& owners = model.rerouteOwners;
        Drawable* owner = w->GetOwner();
        const int ownerId = owner ? owner->GetId() : 0;
        // An empty owner list means that every wire is rerouted; otherwise only wires whose
        // owner's id is in it. A wire without an owner is looked up as id 0.
        bool reroute = model.rerouteAllWires &&
                       (owners.empty() || std::find(owners.begin(), owners.end(), ownerId) != owners.end());
        // A wire out of sight that keeps its route has nothing to draw.
        if (!reroute && outside(w->GetDesignRect()))
            continue;
        if (reroute) {
            Vu_timer_Object timer("UpdateAvoidList (reroute_wire = true)");
            if (reroutedLast)
                WiringOperations::RefreshWireObstacles(reroutedLast);
            else
                WiringOperations::BuildObstacleList();
            rerouted = true;
            reroutedLast = w;
        }
        Vu_timer_Object timer(reroute ? "pWire->Display() reroute=true" : "pWire->Display()");
        w->Draw(reroute, false);
    }
    // A reroute was requested but no wire qualified, so the loop did not build the obstacle list.
    // It is built here, and nodes no longer needed are removed.
    if (model.rerouteAllWires && !rerouted) {
        WiringOperations::BuildObstacleList();
        WiringOperations::RemoveUnneededWireNodes(false);
    }
    if (Singleton<WireMeshManager>::Exists())
        Singleton<WireMeshManager>::Instance()->RecalcAllMeshLabels(shown);
}

void CVEMOView::DrawProbes()
{
    // Each generator and probe whose contact still resolves, where it was placed; a generator is placed
    // (clear of the others) when it is attached or changed, never by the paint, so that what moves is
    // invalidated where it was and where it goes.
    for (Drawable* d : model.generatorList) {
        auto* g = dynamic_cast<sProbe*>(d);
        if (g && g->GetContact())
            g->UpdateBitmap();
    }
    for (Drawable* d : model.probeList) {
        auto* p = dynamic_cast<oProbe*>(d);
        if (p && p->FindContact())
            p->DrawBitmap(gdi::R2_COPYPEN);
    }
}

void CVEMOView::paintEvent(QPaintEvent* e)
{
    QPainter painter(viewport());
    if (!grafUtil) {
        painter.fillRect(e->rect(), Qt::black);
        return;
    }
    CDC dc(&painter);
    // While a CAM dialog is open nothing is drawn anew; the exposed part is copied from the last
    // finished picture, if there is one.
    if (vemo::sheetHost().IsCamDialogOpen()) {
        if (QImage* bb = grafUtil->GetBackBuffer())
            painter.drawImage(e->rect(), *bb, e->rect());
    } else {
        {
            // The inner scope ends the memory context before the drag image and the rubber band
            // are painted, so that these two go directly on the window, over the finished sheet.
            CMemDC mem(&dc, grafUtil.get());
            drawWorkspace(true);
            if (currentState)
                currentState->DrawOverlay();
        }
        SelectionManager& selection = *Singleton<SelectionManager>::Instance();
        if (selection.IsDragImageVisible() && !selection.GetDragImage().isNull()) {
            // Black is the image's transparent colour.
            QPixmap image = QPixmap::fromImage(selection.GetDragImage());
            image.setMask(image.createMaskFromColor(Qt::black));
            const POINT at = selection.GetDragImageTopLeft();
            painter.drawPixmap(at.x, at.y, image);
        }
        if (rubberBandShown) {
            QPen pen(Qt::white, 1, Qt::DotLine);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // RECT's right and bottom lie one past the last pixel, whereas a QRect made from two
            // points includes the second, hence the minus one.
            painter.drawRect(QRect(QPoint(rubberBandRect.left, rubberBandRect.top),
                                   QPoint(rubberBandRect.right - 1, rubberBandRect.bottom - 1)));
        }
    }
    // The signal goes out once, after the first paint that had a GrafUtil; the black fill above
    // returns too early to count.
    if (!painted) {
        painted = true;
        emit firstPaint();
    }
}

void CVEMOView::Refresh()
{
    setFocus(Qt::OtherFocusReason);
    viewport()->update();
}

// ---- zoom and scrolling

double CVEMOView::NextZoomIn(double z)
{
    // The steps are 1/3, 1/2, 1 and 2, with strict comparisons so that a zoom exactly on a step
    // moves on: 0.5 gives 1, and so does 0.7. From 1 upwards the result is 2.
    if (z < 1.0 / 3.0)
        return 1.0 / 3.0;
    if (z < 0.5)
        return 0.5;
    if (z < 1.0)
        return 1.0;
    return 2.0;
}

double CVEMOView::NextZoomOut(double z)
{
    // The mirror of NextZoomIn: 2 gives 1, 1 gives 0.5 and 0.5 gives 1/3, where it stays. A zoom
    // above 2 comes back to 2 first.
    if (z > 2.0)
        return 2.0;
    if (z > 1.0)
        return 1.0;
    if (z > 0.5)
        return 0.5;
    return 1.0 / 3.0;
}

void CVEMOView::ZoomIn()
{
    setFocus(Qt::OtherFocusReason);
    if (grafUtil)
        grafUtil->SetZoom(NextZoomIn(grafUtil->GetZoom()), -1, -1);
}

void CVEMOView::ZoomOut()
{
    setFocus(Qt::OtherFocusReason);
    if (grafUtil)
        grafUtil->SetZoom(NextZoomOut(grafUtil->GetZoom()), -1, -1);
}

QSize CVEMOView::ClientSize() const
{
    return viewport()->size();
}

void CVEMOView::Invalidate(bool)
{
    viewport()->update();
}

void CVEMOView::InvalidateRect(const RECT& r)
{
    RECT n = normalized(r);
    // One pixel is added to width and height so that the right and bottom edges are repainted too:
    // a rectangle from (10, 10) to (20, 20) updates 11 by 11 pixels.
    viewport()->update(QRect(n.left, n.top, n.right - n.left + 1, n.bottom - n.top + 1));
}

bool CVEMOView::IsParentMaximized() const
{
    return window() && window()->isMaximized();
}

POINT CVEMOView::GetScrollPosition() const
{
    return POINT{horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void CVEMOView::ScrollToPosition(POINT p)
{
    horizontalScrollBar()->setValue(p.x);
    verticalScrollBar()->setValue(p.y);
}

void CVEMOView::SetScrollSizes(int width, int height)
{
    totalSize = QSize(width, height);
    HandleSize(0, viewport()->width(), viewport()->height());
}

// The range is the part of the sheet that does not fit: 2000 pixels in a viewport of 800 scroll
// from 0 to 1200. A sheet that fits gives a range of 0, for which the as-needed policy hides the
// bar. The lower limit of 1 keeps the steps usable in a tiny window.
void CVEMOView::HandleSize(int, int cx, int cy)
{
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    h->setRange(0, std::max(0, totalSize.width() - cx));
    h->setPageStep(std::max(1, cx));
    h->setSingleStep(std::max(1, cx / 10));
    v->setRange(0, std::max(0, totalSize.height() - cy));
    v->setPageStep(std::max(1, cy));
    v->setSingleStep(std::max(1, cy / 10));
}

// Resizes the frame by the difference between sheet and viewport, so borders and bars keep their
// size. With shrinkOnly, growth is cut to 0: a sheet of 600 in a viewport of 800 narrows the frame
// by 200, while one of 1000 leaves the width alone.
void CVEMOView::ResizeParentToFit(bool shrinkOnly)
{
    QWidget* frame = window();
    if (!frame || frame == this || frame->isMaximized() || frame->isFullScreen() || totalSize.isEmpty())
        return;
    const QSize client = viewport()->size();
    int dw = totalSize.width() - client.width();
    int dh = totalSize.height() - client.height();
    if (shrinkOnly) {
        dw = std::min(dw, 0);
        dh = std::min(dh, 0);
    }
    if (dw != 0 || dh != 0)
        frame->resize(frame->width() + dw, frame->height() + dh);
}

int CVEMOView::VScrollBarWidth() const
{
    // The sizes handed on by this view are those of the viewport, which already leaves out the
    // scroll bars, so there is no width to subtract.
    return 0;
}

int CVEMOView::HScrollBarHeight() const
{
    return 0;
}

void CVEMOView::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // Until GrafUtil exists, the view sets its own scroll ranges.
    if (grafUtil)
        grafUtil->OnSize(0, viewport()->width(), viewport()->height());
    else
        HandleSize(0, viewport()->width(), viewport()->height());
}

// Qt calls this whenever a bar moves. The scrolling flag stops re-entry: if BeforeScroll or
// AfterScroll scrolls again, the nested call only asks for a repaint. Pixels are not shifted; the
// whole viewport is redrawn, as the layout comparison in drawWorkspace fails after a scroll.
void CVEMOView::scrollContentsBy(int, int)
{
    if (currentState && !scrolling) {
        scrolling = true;
        currentState->BeforeScroll();
        viewport()->update();
        currentState->AfterScroll();
        scrolling = false;
    } else {
        viewport()->update();
    }
}

// ---- input

void CVEMOView::mousePressEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    lastMousePoint = p;
    const unsigned flags = mouseFlags(e->buttons(), e->modifiers());
    if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton) {
        setFocus(Qt::MouseFocusReason);
        // Capture comes before the mode sees the press, so a release outside the window still
        // reaches this view.
        if (grafUtil)
            grafUtil->CaptureMouse();
        if (currentState) {
            if (e->button() == Qt::LeftButton)
                currentState->OnLButtonDown(flags, p.x(), p.y());
            else
                currentState->OnRButtonDown(flags, p.x(), p.y());
        }
    }
    QAbstractScrollArea::mousePressEvent(e);
}

void CVEMOView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        const QPoint p = e->position().toPoint();
        lastMousePoint = p;
        setFocus(Qt::MouseFocusReason);
        if (grafUtil)
            grafUtil->CaptureMouse();
        if (currentState)
            currentState->OnLButtonDblClk(mouseFlags(e->buttons(), e->modifiers()), p.x(), p.y());
        return;
    }
    QAbstractScrollArea::mouseDoubleClickEvent(e);
}

void CVEMOView::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    lastMousePoint = p;
    // On a release, Qt's buttons() no longer contains the button that went up, so the flags show
    // only what is still held.
    const unsigned flags = mouseFlags(e->buttons(), e->modifiers());
    if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton) {
        // The capture is dropped before the mode is called, so a mode that captures the mouse
        // again in its handler keeps it.
        if (QWidget::mouseGrabber() == viewport())
            viewport()->releaseMouse();
        if (currentState) {
            if (e->button() == Qt::LeftButton)
                currentState->OnLButtonUp(flags, p.x(), p.y());
            else
                currentState->OnRButtonUp(flags, p.x(), p.y());
        }
    }
    QAbstractScrollArea::mouseReleaseEvent(e);
}

void CVEMOView::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    lastMousePoint = p;
    if (currentState)
        currentState->OnMouseMove(mouseFlags(e->buttons(), e->modifiers()), p.x(), p.y());
    QAbstractScrollArea::mouseMoveEvent(e);
}

void CVEMOView::wheelEvent(QWheelEvent* e)
{
    // The sheet does not scroll by wheel.
    e->accept();
}

void CVEMOView::keyPressEvent(QKeyEvent* e)
{
    // While a name is being edited in place, Enter and Escape finish or cancel that edit and are
    // not passed to the mode.
    CNameEdit* editor = Singleton<CNameEdit>::Instance();
    if (editor->EditWindow() &&
        (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape)) {
        editor->OnKey(e->key());
        return;
    }
    if (currentState) {
        currentState->OnKeyDown(virtualKey(e->key()), 1, keyFlags(e));
        // As on Windows, the key-down call is followed by one character call for each byte of text
        // in code page 1252. Keys such as the arrows have no text and give the key-down call
        // alone.
        const QString text = e->text();
        if (!text.isEmpty())
            for (unsigned char ch : vemo::toCp1252(text))
                currentState->OnChar(ch, 1, keyFlags(e));
    }
    // Arrow and page keys do not scroll the sheet.
    e->accept();
}

void CVEMOView::keyReleaseEvent(QKeyEvent* e)
{
    // A release carries the previous-state bit and the transition bit, as in a Windows key-up
    // message.
    if (currentState)
        currentState->OnKeyUp(virtualKey(e->key()), 1, keyFlags(e) | 0xC000u);
    e->accept();
}

void CVEMOView::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    // A menu opening takes the focus only for a while.
    if (e->reason() == Qt::PopupFocusReason)
        return;
    // Posted rather than run here, so that the focus change is complete before the mode is
    // replaced. onWindowMessage also delays it while a command holds the design.
    if (currentState && currentState->EndsOnKillFocus())
        QCoreApplication::postEvent(this, new WindowMessageEvent(kCommandMessage, kCmdEditModeReset));
}

void CVEMOView::changeEvent(QEvent* e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::PaletteChange) {
        CAMManager& cams = *Singleton<CAMManager>::Instance();
        for (auto it = cams.Begin(); it != cams.End(); ++it)
            (*it)->RefreshSymbol();
    }
}

bool CVEMOView::viewportEvent(QEvent* e)
{
    const int type = int(e->type());
    // Other events share the user range, so the range test is only a quick filter and the cast
    // decides.
    if (type >= QEvent::User && type < QEvent::MaxUser && dynamic_cast<WindowMessageEvent*>(e)) {
        onWindowMessage(static_cast<WindowMessageEvent*>(e));
        return true;
    }
    if (type == LabelEditEndedEvent::kMessage) {
        auto* ended = static_cast<LabelEditEndedEvent*>(e);
        // A typed label waits for the end of a command that holds the design.
        if (vemo::DesignHold::PostWhenReleased(viewport(), [id = ended->labelId] { return new LabelEditEndedEvent(id); }))
            return true;
        // The edit window goes first. The label is then looked up by id instead of pointer,
        // because it may have been deleted between the posting and the arrival of the event; in
        // that case d is null and nothing is validated.
        Singleton<CNameEdit>::Instance()->DestroyEditWindow();
        Drawable* d = Drawable::GetObjectById(ended->labelId);
        if (d && d->GetObjectType() == DRAWABLE_EDITABLETEXT &&
            !static_cast<EditableText*>(d)->ValidateEdit())
            PlaySoundFile("VMdata/ERROR.WAV");
        return true;
    }
    if (e->type() == QEvent::QueryWhatsThis) {
        // Accepting the query tells Qt that help is available here, and the actual request follows
        // as a WhatsThis event.
        e->accept();
        return true;
    }
    if (e->type() == QEvent::WhatsThis) {
        auto* help = static_cast<QHelpEvent*>(e);
        std::string text = vemo::resources::whatsThisText(HelpPopupIdAt(help->pos().x(), help->pos().y()));
        QWhatsThis::showText(help->globalPos(), vemo::fromCp1252(text), viewport());
        return true;
    }
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        if (!toolTipsOn) {
            QToolTip::hideText();
            return true;
        }
        Drawable* d = currentState ? currentState->HitTest(help->pos().x(), help->pos().y(), false) : nullptr;
        int t = d ? d->GetObjectType() : -1;
        // Plain objects, chips and voltage sources get no tip. An empty text also hides a tip left
        // over from the object pointed at before.
        bool tool = d && t != DRAWABLE_PLAIN && t != DRAWABLE_CHIP && t != DRAWABLE_VOLTAGESOURCE;
        std::string text = tool ? d->GetToolTipText() : std::string();
        if (text.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), vemo::fromCp1252(text), viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

// A label event may arrive at the view or at its viewport; both ways end in viewportEvent. Window
// messages are accepted at either place as well.
bool CVEMOView::event(QEvent* e)
{
    const int type = int(e->type());
    if (type == LabelEditEndedEvent::kMessage)
        return viewportEvent(e);
    if (e->type() == oScopeCloseEvent::eventType()) {
        model.HideOscilloscope();
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (type >= QEvent::User && type < QEvent::MaxUser && dynamic_cast<WindowMessageEvent*>(e)) {
        onWindowMessage(static_cast<WindowMessageEvent*>(e));
        return true;
    }
    return QAbstractScrollArea::event(e);
}

void CVEMOView::onWindowMessage(WindowMessageEvent* e)
{
    switch (int(e->type())) {
    case kCommandMessage:
        // A command chosen before a command that holds the design runs when that one has ended.
        if (!vemo::DesignHold::PostWhenReleased(this, [id = e->wParam] { return new WindowMessageEvent(kCommandMessage, id); }))
            OnCommand(unsigned(e->wParam));
        break;
    case WM_HIDE_OSCILLOSCOPE:
        model.HideOscilloscope();
        setFocus(Qt::OtherFocusReason);
        break;
    case WM_SIGNAL_FILE_MISSING:
        // Only a signal generator sends it; they come with the simulation work.
        break;
    case WM_PENDING_COMMAND_DONE:
        Singleton<CommandManager>::Instance()->OnPendingComplete(e->wParam != 0, e->lParam);
        break;
    case WM_AUTOMATION_CONTINUE:
        vemo::automationHooks().OnAutomationContinue(this);
        break;
    case WM_AUTOMATION_WAKEUP:
        vemo::automationHooks().OnAutomationWakeup(this, e->wParam);
        break;
    default:
        break;
    }
}

// ---- commands

bool CVEMOView::OnCommand(unsigned id)
{
    // The current mode has the first say. After that a disabled command counts as handled too,
    // since it is known and merely not available at the moment; false is left for commands that
    // nothing here can run.
    if (currentState && currentState->OnCommand(id, 0))
        return true;
    // A command whose work is not built yet is declined; the frame reports it.
    const vemo::CommandResult r = vemo::RunViewCommand(*this, id);
    return r == vemo::CommandResult::Done || r == vemo::CommandResult::Disabled;
}

void CVEMOView::InsertChipByMouse(int type)
{
    // The flag is up only while the mode is being replaced, so code that runs during the switch
    // can tell that a chip is about to be inserted.
    insertingChip = true;
    SetViewState(new EditState(this));
    insertingChip = false;
    try {
        InsertChip(type, true);
    } catch (const std::string& message) {
        VMMsgBox::Show(message.c_str(), nullptr, CVEMODoc::kCaption, MB_OK | MB_ICONERROR, false, "");
    }
}

void CVEMOView::CreateProbeOnMouse()
{
    // Both conditions are checked before the mode is replaced, so a refusal here leaves the user
    // in the current mode.
    if (model.placingProbe || !model.IsScopeChannelFree())
        return;
    auto* mode = new EditState(this);
    SetViewState(mode);
    oProbe* probe = model.CreateOscilloscopeProbe();
    if (!probe)
        return;
    mode->SetNewProbe(probe);
    SetModeCursor(1014);
}

void CVEMOView::CreateGeneratorOnMouse()
{
    if (model.placingGenerator)
        return;
    auto* mode = new EditState(this);
    SetViewState(mode);
    auto* generator = new sProbe(grafUtil.get());
    if (model.refusedPastObjectLimit(generator, "the signal generator was not placed"))
        return;
    model.placingGenerator = generator;
    mode->SetNewGenerator(generator);
    generator->BeginDragImage(-10, -10);
    SetModeCursor(1014);
}

void CVEMOView::DeleteAllCAMsAndRedraw()
{
    if (QWidget* w = window()) {
        if (w->isMinimized())
            w->showNormal();
        w->repaint();
    }
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    // A copy, because deleting a CAM changes the manager's list and would upset a loop running
    // over it.
    std::vector<CAMg*> all(cams.Begin(), cams.End());
    // A local object used only for its delete function; it does not become the current mode.
    DeleteState quiet(this, true);
    for (CAMg* cam : all)
        quiet.DeleteCAM(cam);
}

QCursor CVEMOView::ProgramCursor(int id)
{
    return vemo::programCursor(id);
}

void CVEMOView::SetModeCursor(int id)
{
    viewport()->setCursor(ProgramCursor(id));
}

void CVEMOView::CaptureMouseFor()
{
    if (grafUtil)
        grafUtil->CaptureMouse();
}

void CVEMOView::ReleaseMouseCapture()
{
    // Only a grab held by this viewport is released, so the grab of another widget, such as an
    // open menu, is left alone.
    if (QWidget::mouseGrabber() == viewport())
        viewport()->releaseMouse();
}

void CVEMOView::RepaintNow()
{
    viewport()->repaint();
}

// Runs the command from the event loop after the present handler has returned. This lets a mode
// request a command that replaces and destroys that same mode.
void CVEMOView::PostViewCommand(unsigned id)
{
    QCoreApplication::postEvent(this, new WindowMessageEvent(kCommandMessage, long(id)));
}

void CVEMOView::ShowModeMenu(int x, int y, const std::string& withoutItem)
{
    vemo::registerSelectionMenus();
    BCMenu menu(viewport());
    menu.LoadMenuById(vemo::kModeMenuId);
    BCMenu* popup = FindSubMenuByText(&menu, "Change State Context Menu");
    if (!popup)
        return;
    popup->LoadToolbarImages(1005);
    popup->LoadToolbarImages(1124);
    RemoveMenuItemByText(popup, withoutItem);
    // A menu closed without a choice gives no positive id, and then nothing is posted.
    const int command = popup->TrackPopupMenu(viewport()->mapToGlobal(QPoint(x, y)), viewport());
    if (command > 0)
        PostViewCommand(unsigned(command));
}

void CVEMOView::SetRubberBand(const RECT& r, bool show)
{
    rubberBandRect = normalized(r);
    rubberBandShown = show;
    viewport()->update();
}

void CVEMOView::InvalidateDragImage()
{
    viewport()->update();
}

void CVEMOView::ScrollWithoutModeHooks(POINT p)
{
    // Raises the guard that scrollContentsBy tests, so the mode's scroll hooks do not run. The
    // former value is put back instead of false, so a call made from within a hook leaves the
    // outer guard in place.
    const bool was = scrolling;
    scrolling = true;
    if (grafUtil)
        grafUtil->ScrollToPosition(p);
    else
        ScrollToPosition(p);
    scrolling = was;
}

// Takes the same steps as mousePressEvent: focus, capture, last point, then the mode. No release
// follows, so the capture lasts until a real release or ReleaseMouseCapture.
void CVEMOView::SimulateLButtonDown(int x, int y)
{
    setFocus(Qt::OtherFocusReason);
    CaptureMouseFor();
    lastMousePoint = QPoint(x, y);
    if (currentState)
        currentState->OnLButtonDown(MK_LBUTTON, x, y);
}

void CVEMOView::onTimer(int id)
{
    // A timer that fires after the user has left the edit mode finds another mode here and is
    // ignored.
    if (auto* mode = dynamic_cast<EditState*>(currentState.get()))
        mode->OnTimer(id);
}

void CVEMOView::OnChipSettings()
{
    chip* c = GetActiveChip(true);
    if (!c)
        return;
    ChipSettingsDlg dlg(c->GetChipName(), this);
    dlg.LoadFromChip(*c);
    // The settings go back to the chip only when the dialog was accepted.
    if (dlg.DoModal() == QDialog::Accepted) {
        dlg.StoreToChip(*c);
        viewport()->update();
    }
}

bool CVEMOView::IsCommandEnabled(unsigned id)
{
    const vemo::ViewCommand* c = vemo::FindViewCommand(id);
    // An id that is not in the command table counts as enabled; the table's rules apply only to
    // its own entries.
    return !c || vemo::IsRuleMet(c->rule, vemo::CurrentViewCommandState(*this));
}

int CVEMOView::HelpPopupIdAt(int x, int y)
{
    Drawable* d = currentState ? currentState->HitTest(x, y, false) : nullptr;
    if (!d)
        return 1530;
    switch (d->GetObjectType()) {
    case DRAWABLE_CHIP:
        // currentState needs no test at this point, since d can only have come from its HitTest.
        return currentState->ChipAt(x, y, true) ? 1520 : 1528;
    case DRAWABLE_CONTACT:
        return 1518;
    case DRAWABLE_WIRE:
    case DRAWABLE_COMPOUNDWIRE:
        return 1523;
    case DRAWABLE_CAMG:
        return 1527;
    case DRAWABLE_SPROBE:
        return 1524;
    case DRAWABLE_OPROBE:
        return 1525;
    case DRAWABLE_EDITABLETEXT:
        return static_cast<EditableText*>(d)->GetHelpId();
    case DRAWABLE_IOCELLS:
        return 1529;
    case DRAWABLE_RESOURCEMETER:
        return 1536;
    default:
        return 1530;
    }
}

// ---- the window side of the host

void CVEMOView::ShowStatusText(const std::string& text)
{
    // The program's own frame shows the text its own way, any other main window uses its status
    // bar, and without either the text is dropped.
    if (auto* frame = qobject_cast<CMainFrame*>(window()))
        frame->ShowStatusMessage(vemo::fromCp1252(text));
    else if (auto* main = qobject_cast<QMainWindow*>(window()))
        main->statusBar()->showMessage(vemo::fromCp1252(text));
}

void CVEMOView::UpdateMainWindow()
{
    if (QWidget* w = window())
        w->update();
}

bool CVEMOView::PlaySoundPath(const std::string& path)
{
    // The player is a member made on first use, so it outlives this call instead of being
    // destroyed as the function returns.
    if (!sound)
        sound = std::make_unique<vemo::SoundEffect>();
    return sound->Play(path);
}

// Installs the wire mode and then posts a move and a left press, so the wire starts through the
// same handlers as a real click, after the calling menu or handler has finished. The move is
// posted first so that the mode knows the position before the press arrives. Both events carry
// viewport and screen coordinates of the same point.
bool CVEMOView::StartWireMode(const POINT* at)
{
    auto* mode = new WireState(this);
    SetViewState(mode);
    mode->SetStartedFromMenu();
    // Without a point (a wire's menu) the wire starts at the selection's last click point.
    const POINT last = Singleton<SelectionManager>::Instance()->GetDragStart();
    const QPoint p = at ? QPoint(at->x, at->y) : QPoint(last.x, last.y);
    const QPointF local(p), global(viewport()->mapToGlobal(p));
    QCoreApplication::postEvent(viewport(), new QMouseEvent(QEvent::MouseMove, local, global, Qt::NoButton,
                                                            Qt::NoButton, Qt::NoModifier));
    QCoreApplication::postEvent(viewport(), new QMouseEvent(QEvent::MouseButtonPress, local, global,
                                                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    return true;
}

void CVEMOView::Beep()
{
    QApplication::beep();
}
