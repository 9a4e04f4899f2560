/*
 * Holds which drawn objects are selected and carries out what is done to them together: click and
 * rubber-band selection, context menus, commands, deletion and dragging. The selected list and the
 * counters per object type change together, and menus rely on both. A drag goes through
 * BeginDragMove, DragMove as the mouse moves, Drop and EndDrag; DragMove records by id the chip
 * under each dragged CAM, and Drop uses these records to place the objects, wires before the rest.
 * The members and snapshot lists serve the rubber band between BeginRubberBand and EndRubberBand.
 */
#include "app/SelectionManager.h"

#include "app/AppResources.h"
#include "app/ClipboardManager.h"
#include "app/CommandIds.h"
#include "app/DeleteState.h"
#include "app/EditState.h"
#include "app/MainFrame.h"
#include "app/SelectionMenus.h"
#include "app/VEMODoc.h"
#include "app/VEMOView.h"
#include "app/ViewState.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "cam/Contact.h"
#include "cam/ui/CheckSheet.h"
#include "chip/ChipManager.h"
#include "chip/ChipTypes.h"
#include "chip/ComponentManager.h"
#include "chip/chip.h"
#include "foundation/Drawable.h"
#include "foundation/EditableText.h"
#include "foundation/GrafUtil.h"
#include "foundation/GrafUtilDC.h"
#include "foundation/SheetHost.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "foundation/Vu_timer_Object.h"
#include "foundation/core/StrFormat.h"
#include "platform/BCMenu.h"
#include "simulation/instruments/sProbe.h"
#include "wiring/WiringOperations.h"
#include "simulation/oProbe.h"
#include "wiring/CompoundWire.h"
#include "wiring/WireMeshManager.h"
#include "wiring/wire.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <algorithm>
#include <array>
#include <memory>

namespace {

// OnCommand routes both ids to deleteSelection instead of offering them to the selected objects.
constexpr unsigned kCmdDelete = 33023;
constexpr unsigned kCmdDeleteWires = 38000;

// Shared edges do not count: spans 0 to 10 and 10 to 20 give 10 < 10, which is false, so bodies
// may be placed flush against one another.
bool intersects(const RECT& a, const RECT& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// Shared edges do count here, so an object that exactly fills the outer rectangle is inside. Both
// rectangles must be normalized.
bool inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Reversed rectangles count as empty too, which is why device rectangles are normalized before
// they get here.
bool isEmptyRect(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// An empty side is ignored rather than merged; otherwise a RECT{} used as starting value would
// stretch the union to the window's origin.
RECT uniteRects(const RECT& a, const RECT& b)
{
    if (isEmptyRect(a))
        return b;
    if (isEmptyRect(b))
        return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

RECT offsetRect(RECT r, int dx, int dy)
{
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    return r;
}

// The window rectangle in sheet units, a pixel wider on every side: the bodies a test against the
// rectangle in window pixels can find lie in it.
DRect nearRect(const GrafUtil& gu, const RECT& r)
{
    // The margin makes up for rounding between pixels and sheet units. The result is a coarse
    // filter; the callers repeat the test in exact pixels.
    return gu.DeviceToLogicalRect(r.left - 2, r.top - 2, r.right + 2, r.bottom + 2, true);
}

RECT sheetWindowRect(GrafUtil& gu)
{
    // The sheet spans 0 to 100 in both directions in sheet units; the result is where that area
    // now lies in the window.
    return normalized(gu.LogicalToDeviceRect(DRect(0.0, 0.0, 100.0, 100.0), true));
}

// The chip's position rectangle (centre and size in sheet units, as a loaded design is checked by)
// after a move, wholly on the sheet.
bool positionRectOnSheet(chip& c, const DPoint& move)
{
    // The corner is the moved centre less half the size. A chip 20 wide whose centre is moved to x
    // = 95 has its corner at 85 and its far edge at 105, so it is refused.
    const DPoint size = c.GetSize();
    const DPoint corner = c.GetOrigin() + (c.GetOffset() + move) - DPoint(size.x * 0.5, size.y * 0.5);
    return corner.x >= 0.0 && corner.y >= 0.0 && corner.x + size.x <= 100.0 && corner.y + size.y <= 100.0;
}

bool isCamType(int t)
{
    return t == DRAWABLE_CAMG || t == DRAWABLE_IOCELLS;
}

CVEMOView* view()
{
    return GetVEMOView();
}

// Gives null for a null object, for one without an owner and for one whose owner is not a chip, so
// callers need a single test.
chip* ownerChipOf(Drawable* d)
{
    Drawable* o = d ? d->GetOwner() : nullptr;
    return o && o->GetObjectType() == DRAWABLE_CHIP ? static_cast<chip*>(o) : nullptr;
}

CAMg* camOfContact(Contact* c)
{
    return c ? c->GetOwnerCAM() : nullptr;
}

// Returns a separate list, so callers can move or deselect the cells without walking the manager's
// own container meanwhile.
std::vector<CAMg*> cellsOf(chip* c)
{
    std::vector<CAMg*> out;
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    for (auto it = cams.Begin(); it != cams.End(); ++it)
        if ((*it)->GetObjectType() == DRAWABLE_IOCELLS && (*it)->GetOwner() == c)
            out.push_back(*it);
    return out;
}

WireMeshManager& meshes()
{
    return *Singleton<WireMeshManager>::Instance();
}

// Gives an empty rectangle while there is no drawing helper; uniteRects then ignores it.
RECT camExtent(CAMg* cam)
{
    GrafUtil* gu = vemo::sheetHost().GetGrafUtil();
    return gu ? normalized(gu->LogicalToDeviceRect(cam->GetExtentRect(), true)) : RECT{};
}

void refreshCheckSheet()
{
    // Tests for existence first, so that a selection change does not ask for a sheet that nobody
    // has opened.
    if (Singleton<CheckSheet>::Exists())
        Singleton<CheckSheet>::Instance()->UpdateSelectionHighlight();
}

void invalidateMeterOf(Drawable* cam)
{
    if (chip* c = ownerChipOf(cam))
        c->GetResourceMeter().Invalidate();
}

// A paste being placed with the mouse.
} // namespace

// Sets the counters to zero through the same path as a later clearing, which also touches the Edit
// menu; UpdateEditMenu copes with a view or frame that is not there yet.
SelectionManager::SelectionManager()
{
    ClearSelection();
}

SelectionManager::~SelectionManager() = default;

// Answers false while RenderBitmap draws, so objects that ask are drawn without selection marks.
// Code that must know the true list content searches the list itself, as AddToSelection and Drop
// do.
bool SelectionManager::IsSelected(const Drawable* object) const
{
    if (drawingDragImage || !object)
        return false;
    return std::find(selected.begin(), selected.end(), object) != selected.end();
}

Drawable* SelectionManager::GetSelectedItem(int n) const
{
    return n >= 0 && n < int(selected.size()) ? selected[size_t(n)] : nullptr;
}

bool SelectionManager::isMember(const Drawable* object) const
{
    return std::find(members.begin(), members.end(), object) != members.end();
}

// Adds to the selection or, with toMembers, to the rubber band's member list. A chip brings its
// cells and contents, and a selected CAM brings the generators and probes on its contacts, by
// recursion. Counters, repainting and menus are touched for the selection alone, so member
// bookkeeping has no visible effect.
void SelectionManager::AddToSelection(Drawable* object, bool toMembers)
{
    if (!object)
        return;
    // Stops duplicates and ends the recursion. It also means that adding a chip already in the
    // list does not add its contents again; NormalizeSelection calls SelectChipContents directly
    // for that.
    if (toMembers ? isMember(object)
                  : std::find(selected.begin(), selected.end(), object) != selected.end()) {
        if (!toMembers)
            UpdateEditMenu();
        return;
    }
    std::vector<Drawable*>& list = toMembers ? members : selected;
    const int type = typeOf(object);
    switch (type) {
    case DRAWABLE_CHIP: {
        auto* c = static_cast<chip*>(object);
        // Chips go to the front and everything else to the back. Drop therefore moves a chip
        // before the CAMs in it, and RenderBitmap paints the chip beneath its contents.
        list.insert(list.begin(), object);
        for (CAMg* cell : cellsOf(c))
            AddToSelection(cell, toMembers);
        SelectChipContents(c, toMembers);
        if (toMembers)
            return;
        break;
    }
    case DRAWABLE_CAMG:
    case DRAWABLE_IOCELLS:
        list.push_back(object);
        if (toMembers)
            return;
        if (CVEMOView* v = view()) {
            auto* cam = static_cast<CAMg*>(object);
            // Iterates over a copy because AddToSelection rotates this very list when it takes a
            // generator; the probe loop below needs its copy for the same reason.
            for (Drawable* g : std::vector<Drawable*>(v->Model().generatorList))
                if (camOfContact(static_cast<sProbe*>(g)->GetContact()) == cam)
                    AddToSelection(g);
            for (Drawable* p : std::vector<Drawable*>(v->Model().probeList))
                if (camOfContact(static_cast<oProbe*>(p)->GetContact()) == cam)
                    AddToSelection(p);
        }
        invalidateMeterOf(object);
        refreshCheckSheet();
        break;
    case DRAWABLE_SPROBE:
    case DRAWABLE_OPROBE:
        if (CVEMOView* v = view()) {
            auto& l = type == DRAWABLE_SPROBE ? v->Model().generatorList : v->Model().probeList;
            auto it = std::find(l.begin(), l.end(), object);
            // Brings the object to the front of the model's list and shifts those before it back
            // by one: selecting c in a, b, c gives c, a, b.
            if (it != l.end())
                std::rotate(l.begin(), it, it + 1);
        }
        list.push_back(object);
        break;
    default:
        list.push_back(object);
        break;
    }
    if (toMembers)
        return;
    object->Invalidate();
    // Reached once per object added, as duplicates returned above; RemoveFromSelection and
    // ForgetObject subtract the same amount.
    ++counters[size_t(type)];
    UpdateEditMenu();
}

// Removing a chip takes its cells along, but its CAMs, wires and labels stay selected. The cells
// are handled even when the chip itself is not in the list.
void SelectionManager::RemoveFromSelection(Drawable* object, bool fromMembers)
{
    if (!object)
        return;
    if (typeOf(object) == DRAWABLE_CHIP)
        for (CAMg* cell : cellsOf(static_cast<chip*>(object)))
            RemoveFromSelection(cell, fromMembers);
    if (fromMembers) {
        members.erase(std::remove(members.begin(), members.end(), object), members.end());
        return;
    }
    const auto before = selected.size();
    selected.erase(std::remove(selected.begin(), selected.end(), object), selected.end());
    // Nothing was removed, so the counter, the menus and the borrowed-chip mark must stay as they
    // are.
    if (selected.size() == before)
        return;
    const int type = typeOf(object);
    object->Invalidate();
    counters[size_t(type)] -= int(before - selected.size());
    borrowedChip = false;
    if (type == DRAWABLE_CAMG) {
        invalidateMeterOf(object);
        refreshCheckSheet();
    }
    UpdateEditMenu();
}

// Strips a vanishing object from the three pointer lists without repainting it. The type is read
// from the object to correct its counter, so the call must come while the object still exists. The
// drag records hold ids and are left alone.
void SelectionManager::ForgetObject(const Drawable* object)
{
    auto drop = [object](std::vector<Drawable*>& l) {
        const auto n = l.size();
        l.erase(std::remove(l.begin(), l.end(), object), l.end());
        return int(n - l.size());
    };
    drop(members);
    drop(snapshot);
    const int gone = drop(selected);
    if (gone > 0) {
        const int type = const_cast<Drawable*>(object)->GetObjectType();
        if (type >= 0 && type < kTypeCount)
            counters[size_t(type)] -= gone;
        borrowedChip = false;
    }
}

// Invalidates the objects while the list still holds them, then empties everything. The
// rubber-band lists go too, so a band that needs a snapshot must take it afterwards.
void SelectionManager::ClearSelection()
{
    for (Drawable* d : selected) {
        d->Invalidate();
        if (typeOf(d) == DRAWABLE_CAMG)
            invalidateMeterOf(d);
    }
    counters.fill(0);
    borrowedChip = false;
    members.clear();
    snapshot.clear();
    selected.clear();
    UpdateEditMenu();
    refreshCheckSheet();
}

// Adds the CAMs a chip owns, then its wires with their mesh labels. Input/output cells are not
// included; AddToSelection adds those when it takes the chip.
void SelectionManager::SelectChipContents(chip* c, bool toMembers)
{
    if (!c)
        return;
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    // The CAMs are collected before the first is added, so that selecting, which has side effects
    // on other lists, does not run inside the walk over the manager.
    std::vector<CAMg*> own;
    for (auto it = cams.Begin(); it != cams.End(); ++it)
        if ((*it)->GetObjectType() == DRAWABLE_CAMG && (*it)->GetOwner() == c)
            own.push_back(*it);
    for (CAMg* cam : own)
        AddToSelection(cam, toMembers);
    CVEMOView* v = view();
    if (!v)
        return;
    for (CompoundWire* w : std::vector<CompoundWire*>(v->Model().wireList)) {
        if (w->GetOwner() != c)
            continue;
        AddToSelection(w, toMembers);
        // Several wires can share a mesh and so a label; the duplicate test in AddToSelection
        // keeps it in the list once.
        if (Singleton<WireMeshManager>::Exists())
            if (EditableText* label = meshes().GetMeshLabel(w->GetMeshId()))
                AddToSelection(label, toMembers);
    }
}

void SelectionManager::SelectAll()
{
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    std::vector<CAMg*> all(cams.Begin(), cams.End());
    // The cells are left out because they enter together with their chips below.
    for (CAMg* cam : all)
        if (cam->GetObjectType() != DRAWABLE_IOCELLS)
            AddToSelection(cam);
    for (chip* c : Singleton<ChipManager>::Instance()->GetChips())
        AddToSelection(c);
    CVEMOView* v = view();
    if (!v)
        return;
    for (CompoundWire* w : std::vector<CompoundWire*>(v->Model().wireList)) {
        AddToSelection(w);
        if (EditableText* label = meshes().GetMeshLabel(w->GetMeshId()))
            AddToSelection(label);
    }
    for (Drawable* g : std::vector<Drawable*>(v->Model().generatorList))
        AddToSelection(g);
    for (Drawable* p : std::vector<Drawable*>(v->Model().probeList))
        AddToSelection(p);
}

// The rectangle, in window pixels, by which an object is judged for rubber bands and Shift clicks.
// Types not listed give an empty rectangle, which RubberBandUpdate treats as outside.
RECT SelectionManager::objectRect(Drawable* d)
{
    switch (typeOf(d)) {
    case DRAWABLE_CHIP:
        return normalized(static_cast<chip*>(d)->GetDeviceRect());
    case DRAWABLE_WIRE:
    case DRAWABLE_COMPOUNDWIRE:
        return normalized(static_cast<wire*>(d)->GetBoundingRect());
    case DRAWABLE_CAMG:
    case DRAWABLE_IOCELLS: {
        RECT r = normalized(static_cast<CAMg*>(d)->GetBoundingRect());
        // A CAM whose bounding rectangle is still empty is measured by its extent on the sheet
        // instead, so a band can still catch it.
        return isEmptyRect(r) ? camExtent(static_cast<CAMg*>(d)) : r;
    }
    case DRAWABLE_OPROBE:
        return normalized(static_cast<oProbe*>(d)->GetBitmapRect());
    case DRAWABLE_SPROBE:
        return normalized(static_cast<sProbe*>(d)->GetPictureRect());
    case DRAWABLE_EDITABLETEXT:
        return normalized(static_cast<EditableText*>(d)->GetRect());
    default:
        return RECT{};
    }
}

// Ctrl toggles the object, Shift extends the selection to it, and a plain click replaces the
// selection. A plain click on an object already selected changes nothing, so a group stays
// together when it is grabbed for dragging.
void SelectionManager::SelectOnClick(Drawable* object, unsigned flags, int x, int y)
{
    startPoint = POINT{x, y};
    if (!object)
        return;
    const bool ctrl = (flags & MK_CONTROL) != 0, shift = (flags & MK_SHIFT) != 0;
    if (ctrl) {
        if (IsSelected(object))
            RemoveFromSelection(object);
        else
            AddToSelection(object);
    } else if (shift) {
        // Selects whatever lies wholly in the box around the old selection and the clicked object,
        // including objects between them. Flags 0 give a plain band; if an earlier band left Ctrl
        // or Shift mode on, RubberBandUpdate starts afresh, and the box was computed beforehand
        // because that clears the selection.
        RECT box = uniteRects(GetSelectionBounds(false, false), objectRect(object));
        RubberBandUpdate(box, 0);
    } else if (!IsSelected(object)) {
        ClearSelection();
        AddToSelection(object);
    }
    startPoint = POINT{x, y};
}

// Starts or restarts a band. With Ctrl the present selection is saved, because toggling must be
// judged against the state before the band and not against what the band has changed. Without Ctrl
// and Shift the old selection goes.
void SelectionManager::BeginRubberBand(unsigned flags)
{
    members.clear();
    snapshot.clear();
    ctrlToggleMode = (flags & MK_CONTROL) != 0;
    if (ctrlToggleMode)
        snapshot = selected;
    shiftAddMode = (flags & MK_SHIFT) != 0;
    if (!ctrlToggleMode && !shiftAddMode)
        ClearSelection();
}

// Applies an object's entry into or exit from the band; members records who is inside, so staying
// inside causes no repeated toggling. Example with Ctrl, A selected and B not: a band over both
// turns A off and B on, and shrinking it away from them turns A on and B off again.
void SelectionManager::updateRubberBandMember(bool in, Drawable* object)
{
    const bool inSnapshot = std::find(snapshot.begin(), snapshot.end(), object) != snapshot.end();
    if (in) {
        if (!isMember(object)) {
            // Judged by the snapshot, since the live selection may already have been altered by
            // this band.
            if (ctrlToggleMode && inSnapshot)
                RemoveFromSelection(object);
            else
                AddToSelection(object);
            AddToSelection(object, true);
        }
        return;
    }
    // Leaving a Ctrl band undoes the toggle made on entry; objects that were not inside are left
    // untouched.
    if (ctrlToggleMode) {
        if (isMember(object)) {
            if (IsSelected(object))
                RemoveFromSelection(object);
            else
                AddToSelection(object);
        }
    } else if (!(shiftAddMode && !isMember(object))) {
        // A plain band deselects whatever is outside it. A Shift band reaches this for objects it
        // had caught itself, so the earlier selection outside it survives.
        RemoveFromSelection(object);
    }
    RemoveFromSelection(object, true);
}

void SelectionManager::RubberBandUpdate(const RECT& bandIn, unsigned flags)
{
    // Pressing or releasing Ctrl or Shift during the band restarts it in the new mode, with the
    // selection of that moment as its base.
    if (((flags & MK_SHIFT) != 0) != shiftAddMode || ((flags & MK_CONTROL) != 0) != ctrlToggleMode)
        BeginRubberBand(flags);
    const RECT band = normalized(bandIn);
    // Gathered completely before the first change, since updateRubberBandMember can reorder the
    // model's generator and probe lists.
    std::vector<Drawable*> candidates;
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    // Cells are not candidates: they follow their chip in AddToSelection and RemoveFromSelection.
    for (auto it = cams.Begin(); it != cams.End(); ++it)
        if ((*it)->GetObjectType() != DRAWABLE_IOCELLS)
            candidates.push_back(*it);
    for (chip* c : Singleton<ChipManager>::Instance()->GetChips())
        candidates.push_back(c);
    if (CVEMOView* v = view()) {
        for (CompoundWire* w : v->Model().wireList) {
            candidates.push_back(w);
            if (EditableText* label = meshes().GetMeshLabel(w->GetMeshId()))
                candidates.push_back(label);
        }
        for (Drawable* g : v->Model().generatorList)
            candidates.push_back(g);
        for (Drawable* p : v->Model().probeList)
            candidates.push_back(p);
    }
    for (Drawable* d : candidates) {
        if (!Drawable::GetObjectById(d->GetId()))
            continue;
        const RECT r = objectRect(d);
        // Objects must lie wholly in the band. The empty test is needed because a RECT{} would
        // pass as inside a band that covers the window's origin.
        const bool in = !isEmptyRect(r) && inside(r, band);
        updateRubberBandMember(in, d);
    }
}

// Drops the bookkeeping and leaves the selection as the last update made it.
void SelectionManager::EndRubberBand()
{
    members.clear();
    snapshot.clear();
}

void SelectionManager::UpdateEditMenu()
{
    CVEMOView* v = view();
    auto* frame = v ? qobject_cast<CMainFrame*>(v->window()) : nullptr;
    if (!frame || !frame->GetMainMenu())
        return;
    // The menu and the entry are found by their text, so renaming either in the menu resource
    // leaves this entry unmanaged, without an error.
    if (BCMenu* edit = FindSubMenuByText(frame->GetMainMenu(), "&Edit"))
        EnableMenuItemByText(edit, "Edit Selected Wire(s)", counters[DRAWABLE_COMPOUNDWIRE] > 0);
}

void SelectionManager::CancelPaste()
{
    if (!clipboardPasting())
        return;
    // The pasted objects are still selected: Delete takes them.
    if (CVEMOView* v = view())
        v->OnCommand(kCmdDelete);
    Singleton<ClipboardManager>::Instance()->PasteDropped();
}

// ---- the context menu and the commands

void SelectionManager::filterDynamicMenu(BCMenu* popup, int x, int y)
{
    // Cuts the common menu down to entries that suit a mixed selection, using the counters.
    // Removal is by text, so positions that shift after a removal do no harm.
    if (counters[DRAWABLE_OPROBE] == 0)
        RemoveMenuItemByText(popup, "&Oscilloscope");
    if (counters[DRAWABLE_SPROBE] == 0) {
        RemoveMenuItemByText(popup, "Change Signal &Generator ...");
    } else {
        // The generators adapt the kept entry themselves, one after the other on the same menu.
        for (Drawable* d : selected)
            if (typeOf(d) == DRAWABLE_SPROBE)
                static_cast<sProbe*>(d)->UpdateContextMenu(popup);
    }
    // These settings suit a single generator, so two or more remove the entry just as none does.
    if (counters[DRAWABLE_SPROBE] != 1)
        RemoveMenuItemByText(popup, "Signal Generator &Settings");
    if (counters[DRAWABLE_COMPOUNDWIRE] == 0)
        RemoveMenuItemByText(popup, "&Wire Settings");
    if (counters[DRAWABLE_CHIP] == 0)
        RemoveMenuItemByText(popup, "&Write configuration data to serial port (selected chips only)");
    // Depends on the chip under the mouse and not on the selection, unlike the tests around it.
    CVEMOView* v = view();
    if (!v || !v->GetViewState() || !v->GetViewState()->ChipAt(x, y, false))
        RemoveMenuItemByText(popup, "&Chip Settings");
    // CAMs and cells are counted together: one CAM with no cell keeps the three entries, one CAM
    // and one cell make 2 and lose them.
    if (counters[DRAWABLE_CAMG] + counters[DRAWABLE_IOCELLS] != 1) {
        RemoveMenuItemByText(popup, "CAM Documentation");
        RemoveMenuItemByText(popup, "CAM C Code &Functions");
        RemoveMenuItemByText(popup, "&CAM Settings");
    }
}

// Chooses the menu by the size of the selection: for none, the menu of the chip under the mouse or
// the mode menu; for one, the object's own menu; for more, the filtered common menu. It then
// disables entries that cannot work now, shows the menu and posts the chosen command to the view.
void SelectionManager::ShowContextMenu(int x, int y)
{
    borrowedChip = false;
    CVEMOView* v = view();
    if (!v)
        return;
    vemo::registerSelectionMenus();
    BCMenu menu(v->viewport());
    BCMenu* popup = nullptr;
    if (selected.empty()) {
        chip* c = v->GetViewState() ? v->GetViewState()->ChipAt(x, y, false) : nullptr;
        if (c) {
            const int index = c->BuildContextMenu(&menu);
            // The chip is not selected for its menu; the mark lets OnCommand put it into the
            // selection while the command runs.
            borrowedChip = true;
            if (index < 0)
                return;
            popup = menu.GetSubMenuAt(index);
        } else {
            menu.LoadMenuById(vemo::kModeMenuId);
            popup = menu.GetSubMenuAt(0);
            if (popup) {
                popup->LoadToolbarImages(1005);
                popup->LoadToolbarImages(1124);
                if (BCMenu* chips = FindSubMenuByText(popup, "Insert new chip")) {
                    // The first entry of the submenu makes way for the list of chip types appended
                    // next.
                    chips->RemoveItem(0, false);
                    AppendChipTypeMenuItems(chips);
                }
            }
        }
    } else if (selected.size() == 1) {
        const int index = selected.front()->BuildContextMenu(&menu);
        // A negative index means the object offers no menu, so there is nothing to show.
        if (index < 0)
            return;
        popup = menu.GetSubMenuAt(index);
    } else {
        menu.LoadMenuById(vemo::kDynamicMenuId);
        popup = FindSubMenuByText(&menu, "Dynamic Context Menu");
        if (popup) {
            popup->LoadToolbarImages(1005);
            popup->LoadToolbarImages(1124);
            popup->LoadToolbarImages(6001);
            filterDynamicMenu(popup, x, y);
        }
    }
    if (!popup)
        return;
    // These commands need an active chip, so they are shown greyed out without one.
    if (!v->GetActiveChip(true))
        for (unsigned id : {33022u, 33046u, 33048u, 33030u, 33033u, 33120u, 33028u})
            popup->EnableItem(int(id), false);
    if (!v->Model().IsScopeChannelFree())
        popup->EnableItem(33048, false);
    if (!(Singleton<ClipboardManager>::Exists() && Singleton<ClipboardManager>::Instance()->CanPaste()))
        popup->EnableItem(33114, false);
    const QPoint screen = v->viewport()->mapToGlobal(QPoint(x, y));
    const int command = popup->TrackPopupMenu(screen, v->viewport());
    if (command > 0) {
        // Posted and not called, so the command runs after this method has returned and the local
        // menu is gone.
        QCoreApplication::postEvent(v, new WindowMessageEvent(kCommandMessage, command));
    } else if (selected.size() == 1) {
        // The menu was dismissed. A cell or contact selected alone is let go, so it does not
        // remain selected after its menu closes.
        const int t = typeOf(selected.front());
        if (t == DRAWABLE_IOCELLS || t == DRAWABLE_CONTACT)
            ClearSelection();
    }
}

// Hands a command to the selected objects, or deletes them for the two delete ids. The result
// tells whether an object accepted it; for a deletion it tells whether there was something to
// delete, even if the user then declined.
bool SelectionManager::OnCommand(unsigned id)
{
    chip* borrowed = nullptr;
    if (selected.empty() && borrowedChip)
        if (CVEMOView* v = view())
            if ((borrowed = v->GetActiveChip(false))) {
                // Entered directly and not by AddToSelection, so the chip's cells and contents are
                // not selected with it and the command reaches the chip alone.
                selected.push_back(borrowed);
                ++counters[DRAWABLE_CHIP];
            }
    const bool deleting = id == kCmdDelete || id == kCmdDeleteWires;
    const bool singleCell = selected.size() == 1 && typeOf(selected.front()) == DRAWABLE_IOCELLS;
    bool handled = false;
    if (!deleting) {
        // Runs over a copy, because a command may change the selection while it is being carried
        // out.
        for (Drawable* d : std::vector<Drawable*>(selected))
            if (Drawable::GetObjectById(d->GetId()) && d->OnContextMenuCommand(id))
                handled = true;
    } else {
        // Must be read before the deletion empties the list.
        handled = !selected.empty();
        deleteSelection();
    }
    if (borrowed) {
        // Searched for again, since a delete command may already have taken the chip out; list and
        // counter are then left as they are, so it is not subtracted twice.
        auto it = std::find(selected.begin(), selected.end(), borrowed);
        if (it != selected.end()) {
            selected.erase(it);
            --counters[DRAWABLE_CHIP];
        }
        borrowedChip = false;
    } else if (singleCell) {
        ClearSelection();
    }
    // Also drops what deleteSelection leaves behind, such as labels, cells, and objects kept
    // because the user said no.
    if (deleting)
        ClearSelection();
    return handled;
}

// Deletes the selected objects one by one; false when the user stopped it.
bool SelectionManager::deleteSelection()
{
    CVEMOView* v = view();
    if (!v)
        return false;
    VEMOViewModel& model = v->Model();
    // The chips' clean-up (probes and wires left detached) runs once, after the last; one quiet mode
    // deletes them all.
    VEMOViewModel::ChipDeletionBatch batch(model);
    DeleteState quiet(v, true);
    // The search restarts from the front after each deletion, because deleting one object can take
    // others out of the list: a CAM's deletion also removes detached probes and dangling wires. An
    // iterator kept across that would be invalid.
    for (;;) {
        Drawable* d = nullptr;
        for (Drawable* s : selected) {
            // Cells and labels are not picked, so they do not keep the loop running; it ends when
            // the remaining selection holds none of the listed types.
            const int t = typeOf(s);
            if (t == DRAWABLE_CHIP || t == DRAWABLE_WIRE || t == DRAWABLE_COMPOUNDWIRE ||
                t == DRAWABLE_CAMG || t == DRAWABLE_SPROBE || t == DRAWABLE_OPROBE) {
                d = s;
                break;
            }
        }
        if (!d)
            return true;
        switch (typeOf(d)) {
        case DRAWABLE_CHIP: {
            auto* c = static_cast<chip*>(d);
            // Counted before the deletion, as it decides both the question and whether the CAMs go
            // too. With 2 chips the question names the chip; with 1 it warns about the CAMs.
            const bool several = Singleton<ChipManager>::Instance()->GetChips().size() >= 2;
            if (!clipboardPasting()) {
                const std::string question =
                    several ? "Are you sure you want to delete " + c->GetChipName() + "?"
                            : std::string(
                                  "Are you sure you want to delete the selected chip\nalong with all CAMs?");
                const int answer =
                    VMMsgBox::Show(question.c_str(), v, "Warning", MB_YESNO | MB_ICONWARNING, false, "");
                // Stops the whole run. Objects deleted earlier in it stay deleted.
                if (answer != IDYES)
                    return false;
            }
            // With the last chip go all CAMs, as the question announced, and they go before the
            // chip.
            if (!several)
                v->DeleteAllCAMsAndRedraw();
            quiet.DeleteChip(c);
            model.AddRerouteOwner(nullptr);
            model.rerouteAllWires = true;
            v->Invalidate(true);
            break;
        }
        case DRAWABLE_WIRE:
        case DRAWABLE_COMPOUNDWIRE: {
            auto* w = static_cast<CompoundWire*>(d);
            // The mesh id and the owner are read now, since the wire cannot be asked after
            // DeleteWire.
            const int mesh = w->GetMeshId();
            model.AddRerouteOwner(ownerChipOf(w));
            quiet.DeleteWire(w);
            quiet.RemoveUnneededWireNodes(false);
            // The mesh may have gone with its last wire; the label is placed anew just for one
            // that is left.
            if (Singleton<WireMeshManager>::Exists() && meshes().IsValidMesh(mesh))
                meshes().PlaceMeshLabel(mesh, true);
            model.rerouteAllWires = true;
            break;
        }
        case DRAWABLE_CAMG: {
            auto* cam = static_cast<CAMg*>(d);
            // Noted before the deletion, while the CAM can still name its chip; the rerouting
            // needs to know it.
            model.AddRerouteOwner(ownerChipOf(cam));
            quiet.DeleteCAM(cam);
            quiet.DeleteDetachedProbes();
            quiet.DeleteDanglingWires();
            v->Invalidate(true);
            model.rerouteAllWires = true;
            break;
        }
        case DRAWABLE_SPROBE:
            // A generator can refuse to be deleted. It then leaves the selection, or the loop
            // would pick it again without end; the probe case below does the same.
            if (!quiet.DeleteGenerator(static_cast<sProbe*>(d), false))
                RemoveFromSelection(d);
            break;
        case DRAWABLE_OPROBE:
            if (!quiet.DeleteProbe(static_cast<oProbe*>(d), false))
                RemoveFromSelection(d);
            break;
        default:
            break;
        }
        // A deleted object left the selection; one that stayed is not taken again.
        if (std::find(selected.begin(), selected.end(), d) != selected.end())
            RemoveFromSelection(d);
    }
}

// ---- the drag

RECT SelectionManager::BoundsOf(const std::vector<Drawable*>& objects, bool wholeMeshes, bool withoutProbes)
{
    // Unites the window rectangles of the objects. wholeMeshes measures a wire by its entire mesh,
    // and withoutProbes leaves generators and probes out.
    RECT bounds{};
    for (Drawable* d : objects) {
        RECT r{};
        switch (typeOf(d)) {
        case DRAWABLE_CHIP: {
            auto* c = static_cast<chip*>(d);
            // The meter is drawn with the chip and may lie outside its rectangle, so its open or
            // closed area is included; without it the drag image would be cut off.
            ResourceMeter& meter = c->GetResourceMeter();
            r = uniteRects(normalized(c->GetRedrawRect()),
                           normalized(meter.IsOpen() ? meter.openRect : meter.closedRect));
            break;
        }
        case DRAWABLE_COMPOUNDWIRE:
        case DRAWABLE_WIRE:
            if (wholeMeshes && Singleton<WireMeshManager>::Exists() && meshes().IsValidMesh(d->GetMeshId()))
                r = normalized(meshes().GetMeshBounds(d->GetMeshId()));
            else
                r = normalized(static_cast<wire*>(d)->GetBoundingRect());
            break;
        case DRAWABLE_CAMG:
            r = camExtent(static_cast<CAMg*>(d));
            break;
        case DRAWABLE_IOCELLS: {
            r = camExtent(static_cast<CAMg*>(d));
            // A cell reaches beyond its extent sideways, so a tenth is added left and right: 50
            // pixels become 60.
            const int widen = (r.right - r.left) / 10;
            r.left -= widen;
            r.right += widen;
            break;
        }
        case DRAWABLE_SPROBE:
        case DRAWABLE_OPROBE:
            if (!withoutProbes)
                r = objectRect(d);
            break;
        case DRAWABLE_EDITABLETEXT:
            r = objectRect(d);
            break;
        default:
            break;
        }
        bounds = uniteRects(bounds, r);
    }
    // Empty bounds go back without the margin. Adding 5 pixels a side would make a 10 x 10
    // rectangle of nothing, and callers could no longer recognise an empty selection.
    if (isEmptyRect(bounds))
        return bounds;
    return RECT{bounds.left - 5, bounds.top - 5, bounds.right + 5, bounds.bottom + 5};
}

QImage SelectionManager::RenderBitmap(const std::vector<Drawable*>& objects)
{
    GrafUtil* gu = vemo::sheetHost().GetGrafUtil();
    // An empty result or a missing drawing helper gives a null image, which BeginDragMove takes as
    // a refusal to drag.
    const RECT b = BoundsOf(objects, false, false);
    if (!gu || isEmptyRect(b))
        return QImage();
    QImage image(b.right - b.left, b.bottom - b.top, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        CDC dc(&image);
        // Every object draws at its place; the origin puts the bounds' corner at the image's.
        dc.SetWindowOrg(b.left, b.top);
        // Drawing is redirected for the whole loop. The target, the draw mode and the always-draw
        // state belong to the shared helper, so they are put back below; the target is reset
        // before dc goes out of scope.
        gu->SetTargetDC(&dc);
        const bool wasAlways = gu->SetAlwaysDraw(true);
        const int mode = gu->SetDrawMode(gdi::R2_COPYPEN);
        // Makes IsSelected answer false until the loop is over. An early exit added between here
        // and the reset would leave the selection invisible to other code.
        drawingDragImage = true;
        for (Drawable* d : objects) {
            switch (typeOf(d)) {
            case DRAWABLE_CHIP:
                static_cast<chip*>(d)->Draw();
                static_cast<chip*>(d)->GetResourceMeter().Draw();
                break;
            case DRAWABLE_CAMG:
            case DRAWABLE_IOCELLS:
                static_cast<CAMg*>(d)->Draw();
                break;
            case DRAWABLE_COMPOUNDWIRE:
                static_cast<CompoundWire*>(d)->Draw(false, false);
                break;
            case DRAWABLE_EDITABLETEXT:
                static_cast<EditableText*>(d)->GetBoundingRect(gu);
                break;
            case DRAWABLE_OPROBE:
                static_cast<oProbe*>(d)->DrawBitmap(gdi::R2_COPYPEN);
                break;
            case DRAWABLE_SPROBE:
                static_cast<sProbe*>(d)->UpdateBitmap();
                break;
            default:
                break;
            }
        }
        drawingDragImage = false;
        gu->SetDrawMode(mode);
        gu->SetAlwaysDraw(wasAlways);
        gu->SetTargetDC(nullptr);
    }
    return image;
}

void SelectionManager::NormalizeSelection()
{
    // Restores the contents of selected chips, for instance a CAM taken out with Ctrl, because
    // what lies in a chip has to move with it. Copies are walked since the list changes.
    for (Drawable* d : std::vector<Drawable*>(selected))
        if (typeOf(d) == DRAWABLE_CHIP)
            SelectChipContents(static_cast<chip*>(d));
    // A cell moves with its chip and not by itself, so cells whose chip is not selected are
    // dropped before the drag.
    for (Drawable* d : std::vector<Drawable*>(selected))
        if (typeOf(d) == DRAWABLE_IOCELLS) {
            chip* c = ownerChipOf(d);
            if (!c || !IsSelected(c))
                RemoveFromSelection(d);
        }
}

POINT SelectionManager::dragOffset(int x, int y) const
{
    CVEMOView* v = view();
    const POINT scroll = v ? v->GetScrollPosition() : POINT{};
    // The way moved over the sheet, scrolling included. Started at x = 100 with scroll 0, and now
    // at x = 90 with scroll 40, the offset is 90 + 40 - 100 - 0 = 30: the sheet passed under the
    // mouse.
    return POINT{x + scroll.x - startPoint.x - startScroll.x, y + scroll.y - startPoint.y - startScroll.y};
}

POINT SelectionManager::GetDragImageTopLeft() const
{
    return POINT{imagePoint.x - hotSpot.x, imagePoint.y - hotSpot.y};
}

// Starts a drag if the point lies in the selection's bounds and an image can be made. On false,
// dragging is not set, though the selection may already have been completed by NormalizeSelection.
bool SelectionManager::BeginDragMove(unsigned, int x, int y)
{
    NormalizeSelection();
    const RECT b = GetSelectionBounds(false, false);
    if (isEmptyRect(b) || x < b.left || x >= b.right || y < b.top || y >= b.bottom)
        return false;
    // Records of an earlier drag would otherwise count as known targets, and DragMove would skip
    // its resource check for them.
    dropTargets.clear();
    resourceMessage.clear();
    dropFailure.clear();
    ClearDropGroups();
    startPoint = POINT{x, y};
    invalidDrop = false;
    imageHidden = false;
    dragBitmap = RenderSelectionBitmap();
    if (dragBitmap.isNull())
        return false;
    // The distance from the image's corner to the mouse; GetDragImageTopLeft subtracts it so the
    // image stays under the point where it was grabbed.
    hotSpot = POINT{x - b.left, y - b.top};
    imagePoint = POINT{x, y};
    CVEMOView* v = view();
    startScroll = v ? v->GetScrollPosition() : POINT{};
    dragging = true;
    if (v)
        v->InvalidateDragImage();
    return true;
}

// Hiding also suspends the drag: DragMove, Drop and ShowDragMenu do nothing until ShowDragImage is
// called.
bool SelectionManager::HideDragImage()
{
    if (!dragging || imageHidden)
        return false;
    imageHidden = true;
    if (CVEMOView* v = view())
        v->InvalidateDragImage();
    return true;
}

bool SelectionManager::ShowDragImage(int x, int y)
{
    if (!dragging || !imageHidden)
        return false;
    imageHidden = false;
    imagePoint = POINT{x, y};
    if (CVEMOView* v = view())
        v->InvalidateDragImage();
    return true;
}

// Turns the drag off, which Drop does not do itself. The target records stay until the next
// BeginDragMove or prepareForExit.
void SelectionManager::EndDrag()
{
    const bool was = dragging;
    invalidDrop = false;
    dragging = false;
    imageHidden = false;
    if (was)
        if (CVEMOView* v = view())
            v->InvalidateDragImage();
}

// Checks the selection at the new position, updates the chip under each CAM, and shows the outcome
// as status text and cursor. It leaves invalidDrop for Drop to read. The result is 0 when no
// visible drag is running.
int SelectionManager::DragMove(unsigned, int x, int y)
{
    if (!dragging || imageHidden)
        return 0;
    const POINT off = dragOffset(x, y);
    std::string failures;
    int failed = 0;
    for (Drawable* d : selected) {
        std::string m;
        // Chips and CAMs are the objects that can be refused; wires, probes, cells and labels
        // follow without a test of their own.
        if (typeOf(d) == DRAWABLE_CHIP)
            m = ValidateChipPlacement(static_cast<chip*>(d), off.x, off.y, true);
        else if (typeOf(d) == DRAWABLE_CAMG)
            m = ValidateCamPlacement(static_cast<CAMg*>(d), off.x, off.y, false);
        if (!m.empty()) {
            ++failed;
            failures += "  " + m;
        }
    }
    invalidDrop = failed > 0;
    // Targets and resources are looked at just when the position itself is allowed; over a
    // forbidden place the earlier records stay unchanged.
    if (failed == 0) {
        bool changed = false;
        for (Drawable* d : selected) {
            if (typeOf(d) != DRAWABLE_CAMG)
                continue;
            auto* cam = static_cast<CAMg*>(d);
            chip* present = ownerChipOf(cam);
            // A CAM that travels inside its selected chip keeps it and needs no resource check, as
            // the chip already carries it.
            if (present && IsSelected(present)) {
                dropTargets[cam->GetId()] = present->GetId();
                continue;
            }
            const RECT r = offsetRect(camExtent(cam), off.x, off.y);
            chip* found = nullptr;
            if (CVEMOView* v = view(); v && v->GetViewState())
                found = v->GetViewState()->ChipAt((r.left + r.right) / 2, (r.top + r.bottom) / 2, false);
            // The chip under the centre of the moved CAM is the target; -1 stands for the open
            // sheet.
            const int foundId = found ? found->GetId() : -1;
            auto it = dropTargets.find(cam->GetId());
            if (it != dropTargets.end() && it->second == foundId)
                continue;
            const int oldId = it == dropTargets.end() ? -1 : it->second;
            dropTargets[cam->GetId()] = foundId;
            // A CAM returning to its present chip joins no group, because its resources are
            // already taken there. The removal below uses the same condition, so entries and
            // removals match.
            if (found && found != present)
                AddToDropGroup(cam, found);
            Drawable* old = oldId >= 0 ? Drawable::GetObjectById(oldId) : nullptr;
            if (old && old != present && typeOf(old) == DRAWABLE_CHIP)
                RemoveFromDropGroup(cam, static_cast<chip*>(old));
            changed = true;
        }
        // The resource check runs when a target has changed; otherwise the last message remains
        // valid and still blocks the drop through the test below.
        if (changed)
            resourceMessage = CheckDropResources();
        if (!resourceMessage.empty())
            invalidDrop = true;
    }
    CVEMOView* v = view();
    const bool scrolling = v && v->GetViewState() && v->GetViewState()->IsAutoScrolling();
    if (failed > 0) {
        // One or two reasons fit the status line and are shown as they are; from three on a
        // general text replaces them.
        vemo::sheetHost().SetStatusBarText(
            failed > 2 ? std::string("Selection cannot be placed at this position.") : failures);
        // While the view scrolls by itself the cursor is left alone, here and in the other two
        // cases.
        if (v && !scrolling)
            v->SetModeCursor(1108);
    } else if (!resourceMessage.empty()) {
        vemo::sheetHost().SetStatusBarText(resourceMessage);
        if (v && !scrolling)
            v->SetModeCursor(1107);
    } else {
        vemo::sheetHost().SetStatusBarText("Place selection with mouse.");
        if (v && !scrolling)
            v->SetModeCursor(1127);
    }
    imagePoint = POINT{x, y};
    if (v)
        v->InvalidateDragImage();
    return 1;
}

// Three kinds of answer: -2 when DragMove recorded nothing for this CAM, -1 when it is over no
// chip, and otherwise the chip's id. placeCam treats both negative values as no target.
int SelectionManager::GetDropTarget(int camId) const
{
    auto it = dropTargets.find(camId);
    return it == dropTargets.end() ? -2 : it->second;
}

// The groups map a chip's id to the ids of CAMs that would be new in it. No test for duplicates is
// made here; DragMove calls this when the target has changed.
void SelectionManager::AddToDropGroup(CAMg* cam, chip* c)
{
    if (cam && c)
        dropGroups[c->GetId()].push_back(cam->GetId());
}

void SelectionManager::RemoveFromDropGroup(CAMg* cam, chip* c)
{
    if (!cam || !c)
        return;
    auto it = dropGroups.find(c->GetId());
    if (it == dropGroups.end())
        return;
    auto pos = std::find(it->second.begin(), it->second.end(), cam->GetId());
    // A group that becomes empty stays in the map; CheckDropResources passes over it because its
    // need is empty.
    if (pos != it->second.end())
        it->second.erase(pos);
}

void SelectionManager::ClearDropGroups()
{
    dropGroups.clear();
}

// Tests whether each target chip can hold its whole group. The needs are added up first, as two
// CAMs may fit one by one but not together. The result is empty when everything fits; otherwise it
// names the chips that lack room.
std::string SelectionManager::CheckDropResources()
{
    std::string noted;
    for (const auto& [chipId, camIds] : dropGroups) {
        Drawable* cd = Drawable::GetObjectById(chipId);
        if (typeOf(cd) != DRAWABLE_CHIP)
            continue;
        auto* c = static_cast<chip*>(cd);
        ShoppingListArray needed;
        for (int id : camIds) {
            Drawable* d = Drawable::GetObjectById(id);
            if (!isCamType(typeOf(d)))
                continue;
            auto* cam = static_cast<CAMg*>(d);
            // A wrong chip type ends the check at once: this message takes precedence over a
            // shortage noted for an earlier chip.
            if (!cam->IsCompatibleWithChipType(c->GetChipType()))
                return vemo::strFormat("%s This CAM is not compatible with chip '%s'.",
                                       "A similar CAM may exist in a different chip library. ",
                                       GetChipTypeName(c->GetChipType()).c_str());
            // The list returned is owned here and freed at the end of the round, so AppendAll must
            // be done with it by then.
            std::unique_ptr<ShoppingListArray> lists(cam->GetShoppingLists());
            if (lists)
                needed.AppendAll(*lists);
        }
        if (needed.empty())
            continue;
        ComponentManager checker;
        if (!checker.CanChipAccommodate(c, needed, nullptr, nullptr))
            noted += " - " + c->GetChipName();
    }
    if (noted.empty())
        return std::string();
    return "Not enough resources available " + noted + ".";
}

// Moves a chip with its cells. For each cell the order matters: wire ends are picked up before the
// move, dragged after it and then finished. CAMs inside are not moved here; they are in the
// selection and have their own turn in placeCam.
void SelectionManager::placeChip(chip* c, POINT off)
{
    CVEMOView* v = view();
    for (CAMg* cell : cellsOf(c)) {
        EditState::StartWireEndDrags(cell, true);
        cell->MoveByDeviceOffset(off);
        EditState::DragWireEnds(cell, true);
        EditState::FinishWireEnds(cell, false, true);
    }
    c->MoveBy(off.x, off.y);
    if (v) {
        v->Model().AddRerouteOwner(nullptr);
        v->Invalidate(true);
    }
}

// Moves a CAM and settles its owner: the recorded target chip, its own chip if that moves along,
// or none. Wire ends are handled here unless the present chip is selected as well.
void SelectionManager::placeCam(CAMg* cam, POINT off)
{
    CVEMOView* v = view();
    chip* present = ownerChipOf(cam);
    const bool presentSelected = present && IsSelected(present);
    if (!presentSelected)
        EditState::StartWireEndDrags(cam, false);
    cam->MoveByDeviceOffset(off);
    // The old owner is detached before the new one is tried, so a CAM dropped on the open sheet
    // ends without a chip.
    cam->SetOwner(nullptr);
    const int targetId = GetDropTarget(cam->GetId());
    Drawable* td = targetId >= 0 ? Drawable::GetObjectById(targetId) : nullptr;
    chip* target = typeOf(td) == DRAWABLE_CHIP ? static_cast<chip*>(td) : nullptr;
    // Covers a CAM without a usable target record whose chip is being moved too; it stays in that
    // chip.
    if (!target && presentSelected)
        target = present;
    if (target) {
        cam->SetOwner(target);
        if (cam->PlaceMeInChip(target)) {
            target->GetResourceMeter().UpdateResources();
            cam->EnsureUniqueName();
        } else {
            // The chip did not take it after all: it stays where it was dropped, outside every chip.
            cam->SetOwner(nullptr);
            dropFailure += vemo::strFormat("CAM '%s' could not be placed into chip '%s'.\n",
                                           cam->GetInstanceName().c_str(), target->GetChipName().c_str());
            target = nullptr;
        }
    }
    if (!presentSelected) {
        if (v) {
            v->Model().AddRerouteOwner(present);
            v->Model().AddRerouteOwner(target);
        }
        // Attached wires follow the CAM just within the same chip; for another chip or the open
        // sheet the drag step is left out and the ends are finished directly.
        if (present && present == target)
            EditState::DragWireEnds(cam, false);
        EditState::FinishWireEnds(cam, false, false);
    }
    // Outside a chip it must not keep resources reserved, or its former chip would look fuller
    // than it is. The meter of that chip is updated after this for the same reason.
    if (!target)
        cam->deallocateAllChipResourcesThatI_Use();
    cam->UpdateDesignRuleStatus();
    if (present)
        present->GetResourceMeter().UpdateResources();
    if (v)
        v->Invalidate(true);
}

// Carries out the move. False means that no drag was visible or the place was refused, and the
// drag then goes on. True means the objects were placed, even if a chip turned a CAM down; that is
// told in a message at the end.
bool SelectionManager::Drop(unsigned flags, int x, int y)
{
    if (!dragging || imageHidden)
        return false;
    // Repeats the checks for the exact drop point, so invalidDrop and the targets do not come from
    // an earlier mouse position.
    DragMove(flags, x, y);
    const POINT off = dragOffset(x, y);
    CVEMOView* v = view();
    if (invalidDrop) {
        if (v && v->GetPreferences().displayPage.enableSound)
            v->Beep();
        return false;
    }
    dropFailure.clear();
    {
        Vu_timer_Object timer("PlaceObjects");
        // Wires are placed in the first loop and the remaining objects are set aside here in
        // selection order, so meshes have moved before CAMs and chips handle their wire ends.
        std::vector<Drawable*> others;
        {
            Vu_timer_Object wires("PlaceWires");
            std::vector<int> meshesDone;
            GrafUtil* gu = vemo::sheetHost().GetGrafUtil();
            for (Drawable* d : std::vector<Drawable*>(selected)) {
                if (typeOf(d) != DRAWABLE_COMPOUNDWIRE) {
                    others.push_back(d);
                    continue;
                }
                d->Invalidate();
                const int mesh = d->GetMeshId();
                // A mesh moves as a whole, so it is handled once however many of its wires are
                // selected; otherwise three selected wires would move it three times as far.
                if (Singleton<WireMeshManager>::Exists() && meshes().IsValidMesh(mesh) &&
                    std::find(meshesDone.begin(), meshesDone.end(), mesh) == meshesDone.end()) {
                    meshesDone.push_back(mesh);
                    // A mesh with an end that is not selected stays where it is, and its wire ends
                    // are left to the objects being moved.
                    if (meshes().AreMeshEndsSelected(mesh) && gu) {
                        // The pixel offset is converted as the difference of two points, which
                        // cancels the sheet's origin and leaves a pure distance in sheet units.
                        const DPoint a = gu->DeviceToLogical(0, 0, false);
                        const DPoint b = gu->DeviceToLogical(off.x, off.y, false);
                        meshes().MoveMesh(mesh, DPoint(b.x - a.x, b.y - a.y));
                        // A mesh whose chip is left behind, or one being pasted, may now lie over
                        // another chip, so its chip is found again from its centre.
                        Drawable* mc = meshes().GetMeshChip(mesh);
                        if ((mc && !IsSelected(mc)) || clipboardPasting())
                            meshes().AssignMeshToChipAtCentre(mesh);
                    }
                }
                d->Invalidate();
            }
        }
        Vu_timer_Object rest("PlaceAllOtherObjects (excluding Wires)");
        for (Drawable* d : others) {
            // Placing an earlier object may have removed or deselected this one. The list is
            // searched directly, not by IsSelected.
            if (!Drawable::GetObjectById(d->GetId()) ||
                std::find(selected.begin(), selected.end(), d) == selected.end())
                continue;
            d->Invalidate();
            switch (typeOf(d)) {
            case DRAWABLE_CHIP: {
                Vu_timer_Object t("PlaceChip");
                placeChip(static_cast<chip*>(d), off);
                break;
            }
            case DRAWABLE_CAMG: {
                Vu_timer_Object t("PlaceCAM");
                placeCam(static_cast<CAMg*>(d), off);
                break;
            }
            case DRAWABLE_SPROBE: {
                auto* g = static_cast<sProbe*>(d);
                // A generator follows when the chip of its contact moves too; otherwise its
                // position is left alone here.
                if (Drawable* c = g->GetContactChip(); c && IsSelected(c))
                    g->MoveByScreenOffset(off);
                break;
            }
            // The cells were already moved by placeChip, so just their rule status is renewed;
            // moving them here would shift them twice.
            case DRAWABLE_IOCELLS:
                static_cast<CAMg*>(d)->UpdateDesignRuleStatus();
                break;
            default:
                break;
            }
            if (Drawable::GetObjectById(d->GetId()))
                d->Invalidate();
        }
    }
    vemo::sheetHost().SetModified();
    if (v) {
        v->Model().rerouteAllWires = true;
        // The obstacles are rebuilt after the last object has its new place, so the rerouting
        // requested above works with the present layout.
        if (v->GetViewState())
            v->GetViewState()->BuildObstacleList();
    }
    // Ends the pending paste after the placing, as clipboardPasting is still needed in the wire
    // loop above.
    if (clipboardPasting()) {
        Singleton<ClipboardManager>::Instance()->PasteDropped();
        vemo::sheetHost().SetStatusBarText("Paste successful.");
    }
    if (!dropFailure.empty())
        VMMsgBox::Show(dropFailure.c_str(), v, CVEMODoc::kCaption, MB_OK | MB_ICONERROR, false, "");
    return true;
}

// Shows the menu of a running drag and returns the chosen command id, or 0 if it cannot be shown.
// Nothing is carried out here; the caller acts on the id.
int SelectionManager::ShowDragMenu(int x, int y)
{
    if (!dragging || imageHidden)
        return 0;
    CVEMOView* v = view();
    if (!v)
        return 0;
    vemo::registerSelectionMenus();
    BCMenu menu(v->viewport());
    menu.LoadMenuById(vemo::kDragMenuId);
    BCMenu* popup = menu.GetSubMenuAt(0);
    if (!popup)
        return 0;
    popup->LoadToolbarImages(1124);
    return popup->TrackPopupMenu(v->viewport()->mapToGlobal(QPoint(x, y)), v->viewport());
}

// ---- the validations

namespace {

// Why a placement is refused by the body in its way (none: empty), by the body's kind: a chip, an
// input/output cell, a wire node, a CAM, anything else; each text holds the placed object's name.
std::string refusedBy(Drawable* inTheWay, const std::string& name, const std::array<const char*, 5>& texts)
{
    // No body in the way means no reason, and the empty string is what callers read as permission.
    if (!inTheWay)
        return std::string();
    switch (inTheWay->GetObjectType()) {
    case DRAWABLE_CHIP:
        return vemo::strFormat(texts[0], name.c_str());
    case DRAWABLE_IOCELLS:
        return vemo::strFormat(texts[1], name.c_str());
    case DRAWABLE_WIRENODE:
        return vemo::strFormat(texts[2], name.c_str());
    case DRAWABLE_CAMG:
        return vemo::strFormat(texts[3], name.c_str());
    default:
        return vemo::strFormat(texts[4], name.c_str());
    }
}

} // namespace

// Checks a chip moved by dx, dy pixels and returns the reason against it, or an empty string.
// exemptSelected ignores bodies that are selected, since they move along during a drag.
std::string SelectionManager::ValidateChipPlacement(chip* c, int dx, int dy, bool exemptSelected) const
{
    GrafUtil* gu = vemo::sheetHost().GetGrafUtil();
    if (!gu || !c)
        return "Unable to perform validation.";
    RECT r = offsetRect(normalized(c->GetDeviceRect()), dx, dy);
    // Room for what surrounds the outline: 1.75 sheet units on either side, and above and below
    // 1.45 plus the height of the family text or of the outline. The checks below use this
    // enlarged rectangle.
    POINT side = gu->LogicalToDevice(DPoint(1.75, 0.0), false);
    POINT top = gu->LogicalToDevice(DPoint(0.0, c->GetFamilyTextExtent() + 1.45), false);
    POINT bottom = gu->LogicalToDevice(DPoint(0.0, c->GetOutlineHeight() + 1.45), false);
    r.left -= side.x;
    r.right += side.x;
    r.top -= top.y;
    r.bottom += bottom.y;
    const std::string name = c->GetChipName();
    // Two tests: the enlarged rectangle in pixels, and the bare position rectangle in sheet units,
    // which pixel rounding cannot blur. Either one refuses the place.
    if (!inside(r, sheetWindowRect(*gu)) || !positionRectOnSheet(*c, gu->DeviceToLogical(dx, dy, false)))
        return vemo::strFormat("Must place chip '%s' within available workspace.", name.c_str());
    // The chip's own bands and whatever it owns move with it.
    Drawable* d = WiringOperations::FirstBodyObstacle(nearRect(*gu, r), [&](Drawable* body, const DRect& rect) {
        // Bodies with an owner are passed over unless they are chips, whichever chip owns them;
        // the owning chip's own body stands in for them.
        return body != c && !(exemptSelected && IsSelected(body)) &&
               !(body->GetOwner() && body->GetObjectType() != DRAWABLE_CHIP) &&
               intersects(normalized(gu->LogicalToDeviceRect(rect, true)), r);
    });
    return refusedBy(d, name,
                     {"Cannot place chip '%s' on another chip.", "Cannot place chip '%s' on another chip.",
                      "Cannot place chip '%s' over wire intersection.", "Cannot place chip '%s' on a CAM.",
                      "Cannot place chip '%s' on other objects."});
}

// The counterpart for a CAM, with the same meaning of the result. Selected bodies are ignored
// without a switch, and skipWorkspaceCheck permits a place outside the sheet.
std::string SelectionManager::ValidateCamPlacement(CAMg* cam, int dx, int dy, bool skipWorkspaceCheck) const
{
    GrafUtil* gu = vemo::sheetHost().GetGrafUtil();
    if (!gu || !cam)
        return "Unable to perform validation.";
    RECT r = offsetRect(normalized(gu->LogicalToDeviceRect(cam->GetExtentRect(), true)), dx, dy);
    const std::string name = cam->GetInstanceName();
    if (!skipWorkspaceCheck && !inside(r, sheetWindowRect(*gu)))
        return vemo::strFormat("Must place CAM '%s' into available workspace.", name.c_str());
    // The CAM's own body moves with it.
    Drawable* d = WiringOperations::FirstBodyObstacle(nearRect(*gu, r), [&](Drawable* body, const DRect& rect) {
        // The CAM is excluded by itself because it need not be selected when this is called. The
        // exact pixel test makes the decision; nearRect merely narrows the search.
        return body != cam && !IsSelected(body) && intersects(normalized(gu->LogicalToDeviceRect(rect, true)), r);
    });
    return refusedBy(d, name,
                     {"Cannot place CAM '%s' on chip border.", "Cannot place CAM '%s' on chip IO cells.",
                      "Cannot place CAM '%s' over wire intersection.", "Cannot place CAM '%s' on another CAM.",
                      "Cannot place CAM '%s' on another object."});
}

// Empties the lists directly instead of calling ClearSelection, so the objects are not repainted
// and neither menus nor the check sheet are asked for during shutdown.
void SelectionManager::prepareForExit()
{
    EndDrag();
    selected.clear();
    members.clear();
    snapshot.clear();
    counters.fill(0);
    dropTargets.clear();
    ClearDropGroups();
}

// ---- menu helpers

namespace {

std::string withoutBlanks(std::string s)
{
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

// Compares the texts without blanks, so differences in spacing do not matter, while "&" and letter
// case do. The first match wins, and -1 means none.
int findItemByText(BCMenu* menu, const std::string& text)
{
    const std::string wanted = withoutBlanks(text);
    for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
        std::string t;
        if (menu->GetItemText(i, t, false) && withoutBlanks(t) == wanted)
            return i;
    }
    return -1;
}

} // namespace

// False tells that the menu is null or has no such entry; nothing is changed then.
bool EnableMenuItemByText(BCMenu* menu, const std::string& text, bool enable)
{
    if (!menu)
        return false;
    const int i = findItemByText(menu, text);
    if (i < 0)
        return false;
    QList<QAction*> actions = menu->actions();
    // The index comes from the menu's own item count, so it is checked against the list of Qt
    // actions before it is used there.
    if (i >= actions.size())
        return false;
    actions[i]->setEnabled(enable);
    return true;
}

bool RemoveMenuItemByText(BCMenu* menu, const std::string& text)
{
    if (!menu)
        return false;
    const int i = findItemByText(menu, text);
    // Searches anew at each call, so several removals in a row are not upset by shifted positions.
    return i >= 0 && menu->RemoveItem(i, false);
}
