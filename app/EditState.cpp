/*
 * Runs the sheet's editing mode, turning mouse presses, moves, releases and timer ticks into
 * selecting, dragging, wiring and placing. A press records an object's id and the press point, a
 * move beyond a small threshold starts the drag that suits the object's type, and the release
 * drops it or opens a menu. Objects are kept as ids and looked up again when needed, with a check
 * for null. The shared selection manager moves selections, while wire segments, probes, generators
 * and labels have drags of their own. Timers scroll the sheet near the window's edge, and the
 * destructor winds up what is still under way.
 */
#include "app/EditState.h"

#include "app/ClipboardManager.h"
#include "app/CommandIds.h"
#include "app/CommandManager.h"
#include "app/DeleteState.h"
#include "app/SelectionManager.h"
#include "app/VEMOView.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "cam/Contact.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "foundation/EditableText.h"
#include "foundation/GrafUtil.h"
#include "foundation/Singleton.h"
#include "platform/WindowTimers.h"
#include "simulation/instruments/sProbe.h"
#include "simulation/oProbe.h"
#include "wiring/CompoundWire.h"
#include "wiring/ContactTypes.h"
#include "wiring/WiringOperations.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <cstdlib>

namespace {

constexpr unsigned kCmdConnectWire = 33134;
constexpr unsigned kCmdPreferences = 33035;
constexpr unsigned kCmdCamSettings = 33086;
constexpr unsigned kCmdGeneratorSettings = 33109;
constexpr unsigned kCmdOscilloscope = 33108;
// This id and the next are compared with the value ShowDragMenu returns, so they have to agree
// with the menu's entries.
constexpr unsigned kCmdCopyHere = 33150;
constexpr unsigned kCmdMoveHere = 33151;

SelectionManager& selection()
{
    return *Singleton<SelectionManager>::Instance();
}

// Id 0 means no object, so a cleared id field gives null without a lookup.
Drawable* byId(int id)
{
    return id ? Drawable::GetObjectById(id) : nullptr;
}

int idOf(Drawable* d)
{
    return d ? d->GetId() : 0;
}

// A paste being placed with the mouse.
// The wire's end on a contact of the object: 0 or 1, -1 when neither.
int endOn(CompoundWire* w, Drawable* object, bool outsideOnly)
{
    for (int end = 0; end < 2; ++end) {
        Contact* c = w->GetSideContact(end);
        if (!c || c->GetOwnerCAM() != object)
            continue;
        // The first end found on the object decides. With outsideOnly set, an inner contact there
        // gives -1 at once and the other end is not tried.
        if (outsideOnly && !IsOutsideChipContactType(unsigned(c->GetContactType())))
            return -1;
        return end;
    }
    return -1;
}

// The wires at the contacts of the object, in the view's list order (a contact holds the one wire at it).
std::vector<CompoundWire*> wiresAt(Drawable* object)
{
    CVEMOView* v = GetVEMOView();
    auto* cam = dynamic_cast<CAMg*>(object);
    std::vector<std::pair<int, CompoundWire*>> found;
    if (!v || !cam)
        return {};
    for (const auto& c : cam->GetContacts()) {
        // The id at a contact may name something other than a compound wire, or nothing; the cast
        // then gives null, the index becomes -1 and the contact is passed over.
        auto* w = dynamic_cast<CompoundWire*>(Drawable::GetObjectById(c->GetWireNode()));
        const int at = w ? v->Model().IndexOfWire(w) : -1;
        // A wire with both ends on this object is met at two contacts, but must be listed once, or
        // its callers would handle it twice.
        if (at >= 0 && std::find_if(found.begin(), found.end(), [w](const auto& f) { return f.second == w; }) ==
                           found.end())
            found.emplace_back(at, w);
    }
    // Pairs sort by list position first. Contacts that meet wires at positions 5, 2 and 5 give the
    // wires at 2 and 5, in that order.
    std::sort(found.begin(), found.end());
    std::vector<CompoundWire*> out;
    for (const auto& f : found)
        out.push_back(f.second);
    return out;
}

// What a dropped signal generator and a dropped oscilloscope probe do differently (dropInstrument).
struct GeneratorDrop
{
    using Instrument = sProbe;
    static void EndDrag(sProbe& g) { g.CancelDragImage(); }
    static bool IsPlacing(const VEMOViewModel& model, const sProbe* g) { return model.placingGenerator == g; }
    static void Adopt(VEMOViewModel& model, sProbe* g)
    {
        // The mark goes first: ~EditState deletes the generator it still names, which must not
        // happen to one that has joined the list.
        model.placingGenerator = nullptr;
        model.AddSignalGenerator(g);
    }
    static void Discard(VEMOViewModel& model, sProbe* g)
    {
        // Cleared along with the deletion, so the model keeps no pointer to a deleted generator.
        model.placingGenerator = nullptr;
        DrawableDeleter()(g);
    }
    static void Attached(sProbe& g, Contact&) { g.CancelDragImage(); }
};

struct ProbeDrop
{
    using Instrument = oProbe;
    static void EndDrag(oProbe& p)
    {
        p.Invalidate();
        p.EndDragImage();
        p.SetHighlight(false);
    }
    static bool IsPlacing(const VEMOViewModel& model, const oProbe* p) { return model.placingProbe == p; }
    static void Adopt(VEMOViewModel& model, oProbe* p) { model.AddOscilloscopeProbe(p); }
    static void Discard(VEMOViewModel& model, oProbe* p) { model.DeleteOscilloscopeProbe(p); }
    static void Attached(oProbe&, Contact& target) { target.SetHighlight(false); }
};

// A generator or a probe let go with the mouse: over a contact it is attached there (a new one joins
// the view's list first) and the design is modified; elsewhere one that is attached nowhere stays on the
// mouse (false), one attached goes back to its contact, and a new one goes.
template <class Drop>
bool dropInstrument(typename Drop::Instrument* instrument, Drawable* under, VEMOViewModel* model)
{
    // Whatever was tracked under the cursor counts as a target only if it is a contact; otherwise
    // the drop is treated as one on the empty sheet.
    auto* target = under && under->GetObjectType() == DRAWABLE_CONTACT ? static_cast<Contact*>(under) : nullptr;
    // Left before anything changes: the drag image stays up and OnLButtonUp takes the mouse
    // capture again, so the user can try another place.
    if (!target && !instrument->GetContact())
        return false;
    Drop::EndDrag(*instrument);
    // Read before Adopt, which clears the generator's mark and would make this test false.
    const bool placing = model && Drop::IsPlacing(*model, instrument);
    if (target) {
        if (placing)
            Drop::Adopt(*model, instrument);
        // The old contact is let go before the new one is taken, so a moved instrument is not tied
        // to two contacts.
        instrument->Detach();
        instrument->AttachToContact(target);
        Drop::Attached(*instrument, *target);
        vemo::sheetHost().SetModified();
    } else if (placing) {
        // Reached when an instrument still marked as being placed already has a contact. Discard
        // may delete it, so the caller must not use its pointer after this function returns true.
        Drop::Discard(*model, instrument);
    }
    return true;
}

} // namespace

EditState::EditState(CVEMOView* view) : ViewState(view)
{
    // Without a window there is no cursor, highlight or tooltip to set up, and the state stays in
    // its initial values.
    if (!view || !view->HasWindow())
        return;
    SetStatusAndCursor("For Help, Press F1", QCursor(Qt::ArrowCursor));
    // Exactly one chip is highlighted when there are chips: the first highlighted, else the last.
    chip* keep = nullptr;
    // With chips A, B and C, of which B and C are highlighted, B keeps its highlight and C loses
    // it. With none highlighted, C gets it.
    std::vector<chip*> chips = Singleton<ChipManager>::Instance()->GetChips();
    for (chip* c : chips) {
        if (c->IsHighlighted() && !keep)
            keep = c;
        else if (c->IsHighlighted())
            c->SetHighlight(0);
    }
    if (!keep && !chips.empty())
        chips.back()->SetHighlight(1);
    BuildObstacleList();
    view->SetToolTipsEnabled(true);
    if (!view->IsInsertingChip())
        view->Invalidate(true);
}

// Ends whatever the mode still has in progress. Ids are looked up again and the types checked
// before use, as the objects may be gone by now. Drag images and highlights are taken down, things
// not yet placed are deleted, and the repaint comes last so that the view shows the result.
EditState::~EditState()
{
    CVEMOView* v = myView;
    // The timers belong to the view, not to this state, and would go on ticking after it is gone.
    if (autoScroll)
        stopScrollTimers();
    // There is no release point here, so the segment drag is closed with a fixed point outside the
    // client area.
    if (auto* w = static_cast<CompoundWire*>(byId(draggedWireId)); w && typeOf(w) == DRAWABLE_COMPOUNDWIRE)
        w->FinishSegmentDrag(-50, -50);
    // The same field also names an ordinary chip that is merely highlighted, so newChipPlacement
    // has to be tested as well: only a chip that was never dropped may be deleted.
    if (Drawable* c = byId(chipUnderCursorId); c && newChipPlacement && typeOf(c) == DRAWABLE_CHIP) {
        DeleteState quiet(v, true);
        quiet.DeleteChip(static_cast<chip*>(c));
    }
    if (v)
        v->ReleaseMouseCapture();
    if (CAMg* cam = GetPressedCam())
        FinishWireEnds(cam, true, false);
    if (auto* label = static_cast<EditableText*>(byId(draggedLabelId));
        label && typeOf(label) == DRAWABLE_EDITABLETEXT)
        label->EndDragImage();
    if (auto* probe = static_cast<oProbe*>(byId(draggedProbeId)); probe && typeOf(probe) == DRAWABLE_OPROBE) {
        probe->EndDragImage();
        probe->SetHighlight(false);
        // A probe still being placed goes with the mode; one picked up from its contact just loses
        // its image and highlight.
        if (v && v->Model().placingProbe == probe)
            v->Model().DeleteOscilloscopeProbe(probe);
    }
    if (auto* g = static_cast<sProbe*>(byId(draggedGeneratorId)); g && typeOf(g) == DRAWABLE_SPROBE) {
        g->CancelDragImage();
        g->SetHighlight(false);
        if (v && v->Model().placingGenerator == g) {
            // The mark is cleared before the deletion, so the model is not left pointing at a
            // deleted generator.
            v->Model().placingGenerator = nullptr;
            DrawableDeleter()(g);
        }
    }
    if (auto* c = static_cast<Contact*>(byId(probeTargetId)); c && typeOf(c) == DRAWABLE_CONTACT)
        c->SetHighlight(false);
    // Takes down the highlight or marks that hover() put on the last object under the cursor; no
    // further move would do it once this state is gone.
    releaseHovered();
    if (v && v->HasWindow()) {
        if (clipboardPasting())
            Singleton<ClipboardManager>::Instance()->CancelPaste();
        selection().ClearSelection();
    }
    selection().EndDrag();
    // A new CAM still on the mouse: its command hears that the placement was given up.
    if (newCamPlacement)
        reportNewCamEnd(false);
    if (v) {
        v->SetToolTipsEnabled(true);
        v->RepaintNow();
    }
}

Drawable* EditState::GetLeftPressed() const
{
    return byId(leftPressedId);
}

Drawable* EditState::GetRightPressed() const
{
    return byId(rightPressedId);
}

CAMg* EditState::GetPressedCam() const
{
    // Two object types count as a CAM here. Another type, or an object that is gone, gives null,
    // so callers test the result before finishing wire ends.
    Drawable* d = byId(pressedCamId);
    return typeOf(d) == DRAWABLE_CAMG || typeOf(d) == DRAWABLE_IOCELLS ? static_cast<CAMg*>(d) : nullptr;
}

// The band may be pulled in any direction, so the corners are put in order: a press at (50, 40)
// with the cursor at (10, 90) gives left 10, top 40, right 50, bottom 90.
RECT EditState::GetRubberBand() const
{
    return normalized(RECT{bandX0, bandY0, bandX1, bandY1});
}

// Posts the end of a new CAM's placement to the view, with 1 for dropped and 0 for given up. The
// flag limits it to one report per state, and it is set even when no command is pending. Qt takes
// ownership of the posted event and deletes it after delivery.
void EditState::reportNewCamEnd(bool dropped)
{
    if (newCamReported || !myView)
        return;
    newCamReported = true;
    // Never completed from here: the completion deletes the CAM and may open a dialog.
    if (Singleton<CommandManager>::Instance()->HasPendingCommand())
        QCoreApplication::postEvent(myView, new WindowMessageEvent(WM_PENDING_COMMAND_DONE, dropped ? 1 : 0));
}

// ---- chips under the cursor

void EditState::highlightChipAt(int x, int y)
{
    // With no chip under the point the present highlight stays, so clicking beside the chips does
    // not leave them all without one.
    chip* c = ChipAt(x, y, false);
    if (!c)
        return;
    for (chip* other : Singleton<ChipManager>::Instance()->GetChips())
        if (other != c && other->IsHighlighted()) {
            other->SetHighlight(0);
            other->Invalidate();
        }
    if (!c->IsHighlighted()) {
        c->SetHighlight(1);
        c->Invalidate();
    }
    // During a placement this field names the new chip, and ~EditState deletes the chip it names.
    // Writing another chip's id here would get that one deleted instead.
    if (!newChipPlacement)
        chipUnderCursorId = c->GetId();
}

void EditState::selectWithChipHighlight(unsigned flags, int x, int y)
{
    selection().SelectOnClick(GetLeftPressed(), flags, x, y);
    highlightChipAt(x, y);
}

// Makes the new chip look as if it had just been pressed at its top left corner, so the ordinary
// path through drag() and OnLButtonUp carries it and drops it.
void EditState::BeginNewChipPlacement(chip* c)
{
    if (!c || !myView)
        return;
    leftPressedId = c->GetId();
    chipUnderCursorId = c->GetId();
    const RECT r = normalized(c->GetDeviceRect());
    pressX = r.left;
    pressY = r.top;
    pressScroll = myView->GetScrollPosition();
    // The usual threshold applies, measured from the chip's corner, before the chip begins to
    // follow the mouse.
    notYetDragged = true;
    newChipPlacement = true;
    myView->setFocus(Qt::OtherFocusReason);
    myView->CaptureMouseFor();
    // drag() moves the selection, not the pressed object, so the new chip has to be the one thing
    // selected.
    selection().ClearSelection();
    selection().SelectOnClick(c, 0, pressX, pressY);
    for (chip* other : Singleton<ChipManager>::Instance()->GetChips())
        other->SetHighlight(other == c ? 1 : 0);
}

bool EditState::BeginPlacement(int x, int y)
{
    // A CAM is looked for first, as it may lie on a chip that covers the same point. If neither is
    // found, the state is left unchanged.
    Drawable* d = CamAt(x, y);
    if (!d)
        d = ChipAt(x, y, false);
    if (!d)
        return false;
    leftPressedId = d->GetId();
    pressX = x;
    pressY = y;
    notYetDragged = true;
    return true;
}

void EditState::SetNewProbe(oProbe* probe)
{
    hangOnMouse(probe, draggedProbeId);
}

void EditState::SetNewGenerator(sProbe* generator)
{
    hangOnMouse(generator, draggedGeneratorId);
}

// A new instrument follows the mouse until it is dropped.
void EditState::hangOnMouse(Drawable* d, int& draggedId)
{
    // The reference selects which field remembers the instrument, the probe's or the generator's.
    // ~EditState and AfterScroll find it through that field.
    if (!d)
        return;
    draggedId = d->GetId();
    leftPressedId = d->GetId();
    // No threshold: the first move already counts. It also means that drag() does not call
    // BeginDragImage for this object.
    notYetDragged = false;
    if (myView)
        myView->CaptureMouseFor();
}

// ---- buttons

void EditState::startRubberBand(unsigned flags, int x, int y)
{
    rubberBand = true;
    // Both corners start at the press, so a click without a move gives an empty band; OnMouseMove
    // then moves the second corner.
    bandX0 = bandX1 = x;
    bandY0 = bandY1 = y;
    if (myView) {
        myView->RepaintNow();
        myView->SetRubberBand(GetRubberBand(), true);
    }
    selection().BeginRubberBand(flags);
}

// Decides what a press takes hold of. A pressed id hands later moves to drag(); if no id is set
// and the handler has not returned early, a rubber band starts. A wire command is posted for a
// free contact, or for a wire pressed away from its segment marks.
void EditState::OnLButtonDown(unsigned flags, int x, int y)
{
    // A left press during a right press or a band gives both up. The reset is posted, so this
    // handler finishes first.
    if (GetRightPressed() || rubberBand) {
        if (myView)
            myView->PostViewCommand(kCmdEditModeReset);
        return;
    }
    bool chipPressed = false;
    // Something may already hang on the mouse from a placement. The press then takes hold of
    // nothing new, and the release is what drops it.
    if (!GetLeftPressed()) {
        Drawable* d = HitTest(x, y, false);
        if (d) {
            pressX = x;
            pressY = y;
            notYetDragged = true;
            if (myView)
                pressScroll = myView->GetScrollPosition();
            switch (d->GetObjectType()) {
            case DRAWABLE_PLAIN:
            case DRAWABLE_WIRENODE:
                break;
            case DRAWABLE_CHIP: {
                auto* c = static_cast<chip*>(d);
                // An unselected chip can be taken only by its border. A press inside it leaves the
                // pressed id at 0 and so starts a rubber band, which allows objects on the chip to
                // be banded; inside a selected chip the press takes hold of the chip.
                if (c->HitTestBorder(x, y)) {
                    leftPressedId = c->GetId();
                    selectWithChipHighlight(flags, x, y);
                    chipPressed = true;
                } else if (selection().IsSelected(c)) {
                    leftPressedId = c->GetId();
                    chipPressed = true;
                }
                break;
            }
            case DRAWABLE_CONTACT: {
                auto* c = static_cast<Contact*>(d);
                // A contact that can take a wire becomes the whole selection before the connect
                // command is posted. One that cannot is treated like empty sheet, and a band
                // starts.
                if (c->CanAttachWireNode(0)) {
                    selection().ClearSelection();
                    selection().AddToSelection(c);
                    if (myView)
                        myView->PostViewCommand(kCmdConnectWire);
                    return;
                }
                break;
            }
            case DRAWABLE_WIRE:
            case DRAWABLE_COMPOUNDWIRE: {
                auto* w = static_cast<CompoundWire*>(d);
                draggedWireId = w->GetId();
                // Marks 1 and 2 are the segments that move up and down or left and right, as in
                // hover(). Elsewhere on the wire the press starts a new connection, and
                // draggedWireId goes back to 0 because no segment is held.
                const int mark = w->HitTestSegmentMark(x, y);
                if (mark == 1 || mark == 2) {
                    leftPressedId = w->GetId();
                    selection().SelectOnClick(w, flags, x, y);
                } else {
                    selection().ClearSelection();
                    selection().SelectOnClick(w, 0, x, y);
                    draggedWireId = 0;
                    if (myView)
                        myView->PostViewCommand(kCmdConnectWire);
                    return;
                }
                break;
            }
            case DRAWABLE_CAMG:
                leftPressedId = d->GetId();
                selection().SelectOnClick(d, flags, x, y);
                // Remembered apart from the pressed id, so that ~EditState can finish the CAM's
                // wire ends if the mode stops in the middle of a drag.
                pressedCamId = d->GetId();
                break;
            case DRAWABLE_SPROBE:
            case DRAWABLE_OPROBE:
                leftPressedId = d->GetId();
                if (d->GetObjectType() == DRAWABLE_SPROBE)
                    draggedGeneratorId = d->GetId();
                else
                    draggedProbeId = d->GetId();
                selection().SelectOnClick(d, flags, x, y);
                return;
            case DRAWABLE_EDITABLETEXT:
                leftPressedId = d->GetId();
                draggedLabelId = d->GetId();
                // The label gets the press at once, without waiting for the threshold; drag()
                // later passes it the moves and OnLButtonUp the release.
                static_cast<EditableText*>(d)->BeginDrag(x, y);
                return;
            default:
                leftPressedId = d->GetId();
                break;
            }
        }
    }
    if (!chipPressed && !rubberBand)
        highlightChipAt(x, y);
    if (!GetLeftPressed()) {
        // Shift or Ctrl keeps the present selection when a band starts; a plain press on empty
        // sheet drops it.
        if (!(flags & (MK_SHIFT | MK_CONTROL)))
            selection().ClearSelection();
        startRubberBand(flags, x, y);
    }
}

void EditState::OnRButtonDown(unsigned flags, int x, int y)
{
    if (!GetLeftPressed() && !rubberBand) {
        if (!GetRightPressed()) {
            Drawable* d = HitTest(x, y, false);
            if (d) {
                pressX = x;
                pressY = y;
                notYetDragged = true;
                if (myView)
                    pressScroll = myView->GetScrollPosition();
                rightPressedId = d->GetId();
                const int t = d->GetObjectType();
                if (t == DRAWABLE_CHIP) {
                    auto* c = static_cast<chip*>(d);
                    // A selected chip keeps the selection whole for the menu or drag to come. An
                    // unselected one is taken by its border; inside it the id returns to 0, and
                    // the press starts a band as on empty sheet.
                    if (!selection().IsSelected(c)) {
                        if (c->HitTestBorder(x, y)) {
                            selection().SelectOnClick(c, flags, x, y);
                        } else {
                            selection().ClearSelection();
                            rightPressedId = 0;
                        }
                    }
                } else if (t != DRAWABLE_VOLTAGESOURCE && t != DRAWABLE_RESOURCEMETER) {
                    // Pressing a member of the selection must not reduce the selection to that one
                    // object, since the menu and the right drag work on all of it.
                    if (!selection().IsSelected(d))
                        selection().SelectOnClick(d, flags, x, y);
                }
            } else if (!(flags & (MK_SHIFT | MK_CONTROL))) {
                selection().ClearSelection();
            }
        }
        if (!clipboardPasting())
            highlightChipAt(x, y);
        if (GetRightPressed())
            return;
        startRubberBand(flags, x, y);
        return;
    }
    Drawable* left = GetLeftPressed();
    // A generator not yet attached is the exception to the reset below: a right click while it
    // hangs on the mouse is handled by OnRButtonUp, which toggles its differential mode.
    const bool freeGenerator = typeOf(left) == DRAWABLE_SPROBE && !static_cast<sProbe*>(left)->GetContact();
    if (!freeGenerator && myView)
        myView->PostViewCommand(kCmdEditModeReset);
}

void EditState::clearPressed()
{
    leftPressedId = 0;
    pressedCamId = 0;
    draggedWireId = 0;
    draggedProbeId = 0;
    draggedGeneratorId = 0;
    draggedLabelId = 0;
    probeTargetId = 0;
    // Tested before the flag is cleared. For a new chip the id must go too; otherwise it names the
    // highlighted chip and stays.
    if (newChipPlacement)
        chipUnderCursorId = 0;
    newChipPlacement = false;
    newCamPlacement = false;
    selectionDragging = false;
}

void EditState::OnLButtonUp(unsigned flags, int x, int y)
{
    // The press already posted a reset, so this release drops nothing and just ends the band.
    if (GetRightPressed()) {
        rubberBand = false;
        return;
    }
    Drawable* left = GetLeftPressed();
    if (left) {
        bool asOther = false;
        switch (left->GetObjectType()) {
        case DRAWABLE_WIRE:
        case DRAWABLE_COMPOUNDWIRE: {
            auto* w = static_cast<CompoundWire*>(left);
            // False means that no segment was moved, for instance after a plain click on a mark.
            // The release is then handled like that of any selected object.
            const bool finished = w->FinishSegmentDrag(x, y);
            draggedWireId = 0;
            leftPressedId = 0;
            if (finished) {
                // The wire now runs elsewhere, so the obstacles used for routing have to be
                // collected again.
                BuildObstacleList();
                segmentDrag = false;
                vemo::sheetHost().SetModified();
                if (myView)
                    myView->Invalidate(true);
            } else {
                asOther = true;
            }
            break;
        }
        case DRAWABLE_SPROBE:
        case DRAWABLE_OPROBE: {
            VEMOViewModel* model = myView ? &myView->Model() : nullptr;
            // The contact comes from the last drag() step, not from a new hit test, so the drop
            // goes to the contact the user saw tracked.
            Drawable* under = byId(probeTargetId);
            const bool dropped = left->GetObjectType() == DRAWABLE_SPROBE
                                     ? dropInstrument<GeneratorDrop>(static_cast<sProbe*>(left), under, model)
                                     : dropInstrument<ProbeDrop>(static_cast<oProbe*>(left), under, model);
            // The pressed and dragged ids are kept and the capture is taken again, so the
            // instrument goes on following the mouse after the button is up.
            if (!dropped) {
                if (myView)
                    myView->CaptureMouseFor();
                return;
            }
            if (myView)
                myView->SetModeCursor(0);
            asOther = true;
            break;
        }
        case DRAWABLE_EDITABLETEXT:
            static_cast<EditableText*>(left)->OnClick(x, y);
            vemo::sheetHost().SetModified();
            draggedLabelId = 0;
            leftPressedId = 0;
            break;
        case DRAWABLE_RESOURCEMETER:
            static_cast<ResourceMeter*>(left)->OnClick(x, y);
            leftPressedId = 0;
            break;
        default:
            asOther = true;
            break;
        }
        if (asOther) {
            // For something new a refused drop keeps it on the mouse. For an existing object the
            // drag ends whether or not the drop was accepted.
            const bool placing = newCamPlacement || newChipPlacement || clipboardPasting();
            const bool placed = selection().Drop(flags, x, y);
            if (placed || !placing) {
                // Saved here because clearPressed() resets the flag before the report is made.
                const bool wasNewCam = newCamPlacement;
                selection().EndDrag();
                // The drag wrote its own status text: the next hover sends its text again.
                hoverText.clear();
                stopScrollTimers();
                if (myView)
                    myView->SetToolTipsEnabled(true);
                if (newChipPlacement)
                    chipUnderCursorId = 0;
                clearPressed();
                if (wasNewCam)
                    reportNewCamEnd(placed);
            } else if (myView) {
                // A refused drop of something new: it stays on the mouse.
                myView->CaptureMouseFor();
            }
        }
        // A refused new object is still pressed at this point, so the highlight is left alone
        // until the object has really been dropped.
        if (!GetLeftPressed() && !newChipPlacement && !clipboardPasting())
            highlightChipAt(x, y);
    } else {
        if (GrafUtil* gu = myView ? myView->GetGrafUtil() : nullptr)
            copyOrigin = gu->DeviceToLogical(-10000, -10000, true);
        if (rubberBand) {
            if (myView)
                myView->SetRubberBand(GetRubberBand(), false);
            selection().EndRubberBand();
        }
    }
    rubberBand = false;
}

void EditState::showDragMenu(unsigned flags, int x, int y)
{
    // The menu's answer decides what a right drag does: copy, move, or give up. In each case the
    // drag is ended here.
    const int command = selection().ShowDragMenu(x, y);
    if (command == int(kCmdCopyHere)) {
        vemo::sheetHost().SetStatusBarText("Copying data - please wait...");
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ClipboardManager& clipboard = *Singleton<ClipboardManager>::Instance();
        std::string text;
        if (clipboard.GetSelectionText(text)) {
            // The copy lands where the drag would have put the selection.
            const RECT b = selection().GetSelectionBounds(true, true);
            const POINT start = selection().GetDragStart();
            const POINT scroll = myView ? myView->GetScrollPosition() : POINT{};
            // The centre of the selection is shifted by the mouse's way and by the scrolling since
            // the drag began. With left 100, right 200, a start at 110, a release at 310 and a
            // scroll from 0 to 40, x is 150 - 110 + 310 + 40 - 0 = 390.
            POINT at{(b.left + b.right) / 2 - start.x + x + scroll.x - pressScroll.x,
                     (b.top + b.bottom) / 2 - start.y + y + scroll.y - pressScroll.y};
            // The bounds and the drag start were read above because clearing the selection and
            // ending the drag would take them away.
            selection().ClearSelection();
            selection().EndDrag();
            if (myView)
                myView->SetToolTipsEnabled(true);
            if (clipboard.PasteText(text, at))
                vemo::sheetHost().SetStatusBarText("Copy complete.");
        } else {
            selection().EndDrag();
        }
        hoverText.clear();
        // Tells hover() to leave the status text alone for one pass over empty sheet, so that the
        // copy's message is not replaced by the help line at the next mouse move.
        copyStatus = true;
        QApplication::restoreOverrideCursor();
    } else if (command == int(kCmdMoveHere)) {
        selection().Drop(flags, x, y);
        selection().EndDrag();
        hoverText.clear();
    } else {
        selection().EndDrag();
        hoverText.clear();
    }
    if (myView)
        myView->SetToolTipsEnabled(true);
}

void EditState::OnRButtonUp(unsigned flags, int x, int y)
{
    Drawable* left = GetLeftPressed();
    if (!left) {
        stopScrollTimers();
        // A true result means a selection is being dragged, and the drag menu follows. Otherwise
        // the release closes a band or counts as a click.
        if (selection().DragMove(flags, x, y)) {
            showDragMenu(flags, x, y);
            selectionDragging = false;
        } else {
            const bool band = rubberBand;
            if (rubberBand) {
                if (myView)
                    myView->SetRubberBand(GetRubberBand(), false);
                selection().EndRubberBand();
            }
            Drawable* under = HitTest(x, y, false);
            // The context menu opens if the release is on the object that was pressed, so sliding
            // off it cancels. After a band it opens whatever lies under the cursor.
            if ((under && under == GetRightPressed()) || band) {
                rubberBand = false;
                if (GrafUtil* gu = myView ? myView->GetGrafUtil() : nullptr)
                    copyOrigin = gu->DeviceToLogical(-10000, -10000, true);
                selection().ShowContextMenu(x, y);
            }
        }
    } else if (typeOf(left) == DRAWABLE_SPROBE && !static_cast<sProbe*>(left)->GetContact() &&
               !notYetDragged) {
        // The right press left the free generator on the mouse. The toggle needs a generator that
        // has begun to move, and the drag goes on afterwards.
        static_cast<sProbe*>(left)->ToggleDifferentialWhileDragging(x, y);
    }
    rubberBand = false;
    rightPressedId = 0;
}

void EditState::OnLButtonDblClk(unsigned flags, int x, int y)
{
    // With something held or hanging on the mouse, a double click must not open a settings dialog
    // in the middle of the drag.
    if (GetLeftPressed())
        return;
    Drawable* d = HitTest(x, y, false);
    if (!d) {
        if (myView)
            myView->OnCommand(kCmdPreferences);
        return;
    }
    switch (d->GetObjectType()) {
    case DRAWABLE_PLAIN:
    case DRAWABLE_WIRENODE:
    case DRAWABLE_EDITABLETEXT:
        // The second press of a double click arrives as this event instead of an ordinary press,
        // so it is passed on for objects that have no double-click action.
        OnLButtonDown(flags, x, y);
        break;
    case DRAWABLE_CHIP:
        if (myView)
            myView->OnChipSettings();
        break;
    case DRAWABLE_WIRE:
    case DRAWABLE_COMPOUNDWIRE:
        draggedWireId = d->GetId();
        break;
    case DRAWABLE_CAMG:
    case DRAWABLE_IOCELLS:
        d->OnContextMenuCommand(kCmdCamSettings);
        break;
    case DRAWABLE_SPROBE:
        d->OnContextMenuCommand(kCmdGeneratorSettings);
        break;
    case DRAWABLE_OPROBE:
        if (myView)
            myView->OnCommand(kCmdOscilloscope);
        break;
    default:
        break;
    }
}

// ---- moves

void EditState::releaseHovered()
{
    Drawable* d = byId(hoveredId);
    // Cleared before the lookup result is tested, so the id of an object that is gone does not
    // linger.
    hoveredId = 0;
    if (!d)
        return;
    switch (d->GetObjectType()) {
    case DRAWABLE_CONTACT:
        static_cast<Contact*>(d)->SetHighlight(false);
        break;
    case DRAWABLE_COMPOUNDWIRE:
        // The cases undo what hover() switches on when the cursor enters an object; a type that
        // gets a highlight there needs its counterpart here.
        static_cast<CompoundWire*>(d)->DrawSelectionMarks(false, true);
        d->Invalidate();
        break;
    case DRAWABLE_SPROBE:
        static_cast<sProbe*>(d)->SetHighlight(false);
        d->Invalidate();
        break;
    case DRAWABLE_OPROBE:
        static_cast<oProbe*>(d)->SetHighlight(false);
        d->Invalidate();
        break;
    case DRAWABLE_RESOURCEMETER:
        static_cast<ResourceMeter*>(d)->ResetHelpText();
        break;
    default:
        break;
    }
}

void EditState::setHoverText(const std::string& text)
{
    // Mouse moves come in quick succession, so the status bar is written only when the text
    // changes. Code that lets something else write there clears hoverText, which makes the next
    // text go out again.
    if (text == hoverText)
        return;
    hoverText = text;
    vemo::sheetHost().SetStatusBarText(text);
}

void EditState::hover(unsigned flags, int x, int y)
{
    Drawable* d = HitTest(x, y, true);
    if (idOf(d) != hoveredId)
        releaseHovered();
    // releaseHovered() has set hoveredId to 0 if the object changed. Going from object 7 to 9
    // compares 9 with 0 and is fresh; staying on 9 is not, and neither is empty sheet, where 0
    // meets 0.
    const bool fresh = idOf(d) != hoveredId;
    hoveredId = idOf(d);
    CVEMOView* v = myView;
    auto setCursor = [v](int id) {
        if (v)
            v->SetModeCursor(id);
    };
    switch (typeOf(d)) {
    case DRAWABLE_CHIP:
    case DRAWABLE_CAMG:
        if (flags & MK_CONTROL) {
            setCursor(1057);
            setHoverText("Select multiple objects with left mouse button");
        } else {
            setCursor(1127);
            setHoverText("Use mouse to drag object in workspace");
        }
        break;
    case DRAWABLE_CONTACT:
        if (static_cast<Contact*>(d)->CanAttachWireNode(0)) {
            if (fresh)
                static_cast<Contact*>(d)->SetHighlight(true);
            setCursor(1011);
            setHoverText("Click here to connect wire.");
        } else {
            setCursor(0);
            setHoverText("For Help, Press F1");
        }
        break;
    case DRAWABLE_WIRE:
    case DRAWABLE_COMPOUNDWIRE: {
        auto* w = static_cast<CompoundWire*>(d);
        // Marks are drawn on entry alone, not at each move along the wire; releaseHovered()
        // removes them.
        if (fresh)
            w->DrawSelectionMarks(true, false);
        const int dir = w->HitTestSegmentMark(x, y);
        if (dir == 1) {
            // A negative number carries a Qt cursor shape, while positive numbers are the ids of
            // the mode's own cursors.
            setCursor(-int(Qt::SizeVerCursor));
            setHoverText("Drag wire segment up and down with mouse");
        } else if (dir == 2) {
            setCursor(-int(Qt::SizeHorCursor));
            setHoverText("Drag wire segment left and right with mouse");
        } else {
            setCursor(1011);
            setHoverText("Click here to connect wire.");
        }
        break;
    }
    case DRAWABLE_SPROBE:
    case DRAWABLE_OPROBE:
        if (fresh) {
            if (typeOf(d) == DRAWABLE_SPROBE)
                static_cast<sProbe*>(d)->SetHighlight(true);
            else
                static_cast<oProbe*>(d)->SetHighlight(true);
            d->Invalidate();
        }
        setCursor(1127);
        setHoverText("Use mouse to drag object in workspace");
        break;
    case DRAWABLE_VOLTAGESOURCE:
        break;
    case DRAWABLE_EDITABLETEXT: {
        auto* t = static_cast<EditableText*>(d);
        // "Editable" is the label's permission to be dragged; the lock keeps its text.
        const bool draggable = t->IsEditable();
        if (t->IsTextEditLocked()) {
            setCursor(draggable ? 1127 : 0);
            setHoverText(draggable ? "Use mouse to move this text." : "For Help, Press F1");
        } else {
            setCursor(draggable ? 1140 : 1126);
            setHoverText(draggable ? "Click here to edit / move this text" : "Click here to edit this text");
        }
        break;
    }
    case DRAWABLE_RESOURCEMETER:
        static_cast<ResourceMeter*>(d)->UpdateCursorAndHelpText(x, y);
        // The meter sets its own help text, so the remembered one no longer matches the status bar
        // and is forgotten.
        hoverText.clear();
        break;
    default:
        setCursor(0);
        // The first pass after a copy uses up the flag and writes nothing. With hoverText empty,
        // the next pass puts the help line back.
        if (copyStatus) {
            copyStatus = false;
            hoverText.clear();
        } else {
            setHoverText("For Help, Press F1");
        }
        break;
    }
}

void EditState::OnMouseMove(unsigned flags, int x, int y)
{
    Drawable* left = GetLeftPressed();
    // The left press goes before the right. A pressed object gets the move even if a band is on;
    // hovering is left for when nothing is held.
    Drawable* right = left ? nullptr : GetRightPressed();
    if (!left && !right && !rubberBand) {
        hover(flags, x, y);
        return;
    }
    if (rubberBand && !left && !right) {
        bandX1 = x;
        bandY1 = y;
        selection().RubberBandUpdate(GetRubberBand(), flags);
        if (myView) {
            myView->RepaintNow();
            myView->SetRubberBand(GetRubberBand(), true);
        }
        return;
    }
    drag(left ? left : right, left != nullptr, flags, x, y);
}

void EditState::drag(Drawable* object, bool left, unsigned flags, int x, int y)
{
    // Small shakes during a click must not move anything. The drag starts when either axis exceeds
    // the threshold; afterwards notYetDragged is false, so coming back near the press point does
    // not stop it.
    if (notYetDragged && std::abs(x - pressX) <= kDragThreshold && std::abs(y - pressY) <= kDragThreshold)
        return;
    // True for the one step that starts the drag; the scroll position and drag images are set up
    // in that step.
    const bool first = notYetDragged;
    bool ownDrag = false;
    switch (object->GetObjectType()) {
    case DRAWABLE_WIRE:
    case DRAWABLE_COMPOUNDWIRE:
        ownDrag = true;
        if (left) {
            auto* w = static_cast<CompoundWire*>(object);
            if (first) {
                if (myView)
                    pressScroll = myView->GetScrollPosition();
                // Started from the press point rather than the present one, so the segment that
                // was grabbed is the one that moves, even though the cursor has since passed the
                // threshold.
                segmentDrag = w->BeginSegmentDrag(pressX, pressY, (flags & MK_CONTROL) != 0);
            }
            // If the wire refused the drag, the later moves do nothing, yet ownDrag still keeps
            // the selection from moving in its place.
            if (segmentDrag) {
                autoScrollCheck(x, y);
                w->DragSegment(x, y);
                BuildObstacleList();
            }
        }
        break;
    case DRAWABLE_RESOURCEMETER:
        ownDrag = true;
        break;
    case DRAWABLE_EDITABLETEXT:
        ownDrag = true;
        if (left)
            static_cast<EditableText*>(object)->OnDrag(x, y);
        break;
    case DRAWABLE_SPROBE:
    case DRAWABLE_OPROBE:
        // Alone, the instrument follows the mouse with an image of its own. Among several selected
        // objects it moves with the selection through selectionDrag().
        if (left && selection().GetCount() <= 1) {
            ownDrag = true;
            // While auto-scroll is on, its arrow cursor must stay visible.
            if (!autoScroll && myView)
                myView->SetModeCursor(1014);
            if (first && myView)
                pressScroll = myView->GetScrollPosition();
            Contact* target = nullptr;
            if (object->GetObjectType() == DRAWABLE_SPROBE) {
                auto* g = static_cast<sProbe*>(object);
                // A generator may already show its image when it comes to the mouse, and must not
                // start a second one.
                if (first && !g->IsDragging())
                    g->BeginDragImage(pressX, pressY);
                autoScrollCheck(x, y);
                g->MoveDragImage(x, y);
                target = g->TrackDragOver(x, y);
            } else {
                auto* p = static_cast<oProbe*>(object);
                if (first)
                    p->BeginDragImage(pressX, pressY);
                autoScrollCheck(x, y);
                p->MoveDragImage(x, y);
                target = p->TrackDragOver(x, y);
            }
            // Kept for the release, where OnLButtonUp attaches the instrument to this contact; 0
            // when the cursor is over none.
            probeTargetId = idOf(target);
            if (myView)
                myView->Invalidate(true);
        }
        break;
    case DRAWABLE_IOCELLS:
        if (first) {
            // A pasted group hanging on the mouse moves whole: Ctrl, still held from Ctrl+V, must not
            // take its chip out of it.
            chip* c = static_cast<chip*>(object->GetOwner());
            if (c && c->GetObjectType() == DRAWABLE_CHIP && !clipboardPasting())
                selection().SelectOnClick(c, flags, x, y);
            if (myView)
                myView->RepaintNow();
        } else if (selection().GetTypeCount(DRAWABLE_IOCELLS) == 1) {
            // With exactly one object of this type selected, the selection drag is not started, so
            // it stays in place.
            ownDrag = true;
        }
        break;
    default:
        break;
    }
    if (!ownDrag) {
        if (!selection().IsEmpty())
            selectionDrag(flags, x, y);
        else {
            pressX = 0;
            pressY = 0;
        }
    } else if (object->GetObjectType() != DRAWABLE_WIRE && object->GetObjectType() != DRAWABLE_COMPOUNDWIRE) {
        pressX = 0;
        pressY = 0;
    }
    notYetDragged = false;
}

void EditState::selectionDrag(unsigned flags, int x, int y)
{
    if (!selectionDragging) {
        if (myView)
            pressScroll = myView->GetScrollPosition();
        // If the selection manager refuses, the flag stays false and the next move tries again
        // from the same press point.
        selectionDragging = selection().BeginDragMove(flags, pressX, pressY);
        if (!selectionDragging)
            return;
        // Tooltips would get in the way of the drag image; the release, the drag menu and
        // ~EditState switch them on again.
        if (myView)
            myView->SetToolTipsEnabled(false);
    }
    autoScrollCheck(x, y);
    selection().DragMove(flags, x, y);
}

// ---- auto-scroll

void EditState::stopScrollTimers()
{
    if (myView) {
        // The delay timer and the scroll timer follow one another, so both are killed whichever is
        // running.
        myView->Timers().KillTimer(kScrollDelayTimer);
        myView->Timers().KillTimer(kScrollTimer);
    }
    autoScroll = false;
}

void EditState::autoScrollCheck(int x, int y)
{
    if (!myView)
        return;
    const QSize client = myView->ClientSize();
    const int w = client.width(), h = client.height();
    // A new CAM can come to the mouse while the cursor is still outside the sheet window.
    // Scrolling waits until the cursor has been inside once, or the sheet would run off on the way
    // in.
    if (newCamPlacement && !enteredWindow) {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return;
        enteredWindow = true;
    }
    // The band lies on both sides of the window's edge. If it were 20 wide in a window of width
    // 800, x from 780 to 820 would scroll right and 821 would stop the scrolling.
    if (x < -kScrollBand || y < -kScrollBand || x > w + kScrollBand || y > h + kScrollBand) {
        if (autoScroll)
            stopScrollTimers();
        return;
    }
    const POINT scroll = myView->GetScrollPosition();
    const QSize total = myView->GetTotalSize();
    // A direction counts only while the sheet is not at its end there: with a window height of 600
    // and a sheet height of 2000, a scroll position of 1400 rules out going down.
    const bool down = y >= h - kScrollBand && scroll.y + h != total.height();
    const bool up = y <= kScrollBand && scroll.y != 0;
    const bool right = x >= w - kScrollBand && scroll.x + w != total.width();
    const bool leftDir = x <= kScrollBand && scroll.x != 0;
    int cursorId = 0;
    // The corners are tested first, because the single directions below would match them too: up
    // and right together also satisfies up without down.
    if (up && right)
        cursorId = 1133;
    else if (down && right)
        cursorId = 1135;
    else if (up && leftDir)
        cursorId = 1136;
    else if (down && leftDir)
        cursorId = 1138;
    else if (up && !down)
        cursorId = 1128;
    else if (down && !up)
        cursorId = 1129;
    else if (leftDir && !right)
        cursorId = 1130;
    else if (right && !leftDir)
        cursorId = 1132;
    if (cursorId)
        myView->SetModeCursor(cursorId);
    if (up || down || right || leftDir) {
        // The delay is started once. Restarting it at each move would put off the scrolling for as
        // long as the mouse kept moving inside the band.
        if (!autoScroll) {
            myView->Timers().SetTimer(kScrollDelayTimer, kScrollDelayMs);
            autoScroll = true;
        }
    } else {
        stopScrollTimers();
    }
}

void EditState::OnTimer(int id)
{
    if (!myView)
        return;
    if (id == kScrollDelayTimer) {
        // The delay runs once and hands over to the periodic timer, so merely crossing the band
        // does not scroll the sheet.
        myView->Timers().KillTimer(kScrollDelayTimer);
        myView->Timers().SetTimer(kScrollTimer, kScrollPeriodMs);
        return;
    }
    if (id != kScrollTimer)
        return;
    // The object may have been dropped or deleted since the last tick, and then there is nothing
    // left to scroll for.
    if (!GetLeftPressed() && !GetRightPressed()) {
        myView->Timers().KillTimer(kScrollTimer);
        autoScroll = false;
        return;
    }
    // The cursor is asked for its position because a mouse held still in the band sends no moves,
    // and the scrolling has to go on.
    const QPoint p = myView->CursorPosition();
    scrollStep(p.x(), p.y());
}

void EditState::scrollStep(int x, int y)
{
    const QSize client = myView->ClientSize();
    const int w = client.width(), h = client.height();
    if (x < -kScrollBand || y < -kScrollBand || x > w + kScrollBand || y > h + kScrollBand)
        return;
    POINT scroll = myView->GetScrollPosition();
    bool band = false;
    if (y >= h - kScrollBand) {
        // The step grows towards the edge: 10 inside the window it is 3 * -10 + 150 = 120, on the
        // edge 150, and beyond it a fixed 200. The other three sides mirror this.
        scroll.y = y > h ? scroll.y + 200 : scroll.y + 3 * (y - h) + 150;
        band = true;
    } else if (y <= kScrollBand) {
        scroll.y = y < 0 ? scroll.y - 200 : scroll.y + 3 * y - 150;
        band = true;
    }
    if (x >= w - kScrollBand) {
        scroll.x = x > w ? scroll.x + 200 : scroll.x + 3 * (x - w) + 150;
        band = true;
    } else if (x <= kScrollBand) {
        scroll.x = x < 0 ? scroll.x - 200 : scroll.x + 3 * x - 150;
        band = true;
    }
    if (!band)
        return;
    // The order matters: the image or band is taken off before the sheet moves and put back after
    // the repaint, or traces of it would be left on the sheet.
    BeforeScroll();
    myView->ScrollWithoutModeHooks(scroll);
    myView->RepaintNow();
    AfterScroll();
}

void EditState::DrawOverlay()
{
    // segmentDrag is needed as well as the id, because a press or double click on a wire sets the
    // id before a segment is being dragged.
    if (auto* w = static_cast<CompoundWire*>(byId(draggedWireId));
        segmentDrag && w && typeOf(w) == DRAWABLE_COMPOUNDWIRE)
        w->DrawDragImage();
}

void EditState::BeforeScroll()
{
    // The drag image of a selection is tried first; if there was one to hide, the band is not
    // looked at.
    if (selection().HideDragImage())
        return;
    if (rubberBand && myView)
        myView->SetRubberBand(GetRubberBand(), false);
}

void EditState::AfterScroll()
{
    if (!myView)
        return;
    // The sheet has moved under a cursor that may be standing still, so what hangs on the mouse is
    // placed again from the cursor's present position.
    const QPoint p = myView->CursorPosition();
    if (selection().ShowDragImage(p.x(), p.y())) {
        // The objects under the image moved with the sheet: the image is checked again.
        selection().DragMove(0, p.x(), p.y());
        return;
    }
    if (auto* g = static_cast<sProbe*>(byId(draggedGeneratorId)); g && typeOf(g) == DRAWABLE_SPROBE)
        g->MoveDragImage(p.x(), p.y());
    if (auto* pr = static_cast<oProbe*>(byId(draggedProbeId)); pr && typeOf(pr) == DRAWABLE_OPROBE)
        pr->MoveDragImage(p.x(), p.y());
    if (rubberBand) {
        // The free corner is taken from the cursor again, as no mouse move need come after a
        // scroll step.
        bandX1 = p.x();
        bandY1 = p.y();
        myView->SetRubberBand(GetRubberBand(), true);
    }
}

bool EditState::EndsOnKillFocus()
{
    // Losing the focus ends the mode during a press or a band, but not while a label is held.
    return !byId(draggedLabelId) && (GetLeftPressed() || GetRightPressed() || rubberBand);
}

bool EditState::OnCommand(unsigned id, long)
{
    return selection().OnCommand(id);
}

// ---- wire ends of moving objects

void EditState::StartWireEndDrags(Drawable* object, bool outsideOnly)
{
    CVEMOView* v = GetVEMOView();
    // Starting a drag may dissolve a node and delete another wire of the list taken here.
    for (CompoundWire* w : wiresAt(object)) {
        // A wire deleted earlier in this loop is no longer in the view's list, so its pointer is
        // checked there before it is used.
        if (!v || v->Model().IndexOfWire(w) < 0)
            continue;
        const int end = endOn(w, object, outsideOnly);
        if (end >= 0)
            w->StartEndDrag(end);
    }
}

void EditState::DragWireEnds(Drawable* object, bool outsideOnly)
{
    CVEMOView* v = GetVEMOView();
    for (CompoundWire* w : wiresAt(object)) {
        if (!v || v->Model().IndexOfWire(w) < 0)
            continue;
        const int end = endOn(w, object, outsideOnly);
        if (end < 0)
            continue;
        // Rebuilt for each wire, since dragging the one before it has changed what the next has to
        // go round.
        WiringOperations::BuildObstacleList();
        w->DragEnd(end, false);
    }
}

// Settles the wires of an object whose move is over. With outsideOnly, those on outside contacts
// are finished and the others are just shown again. Without it, a wire that belongs to the
// object's own chip is finished, and one that does not is deleted.
void EditState::FinishWireEnds(Drawable* object, bool moved, bool outsideOnly)
{
    CVEMOView* v = GetVEMOView();
    // Null for an object that lies on no chip; without outsideOnly its wires then all take the
    // deleting branch.
    Drawable* ownerChip = object ? object->GetOwner() : nullptr;
    for (CompoundWire* w : wiresAt(object)) {
        if (!v || v->Model().IndexOfWire(w) < 0)
            continue;
        const int end = endOn(w, object, false);
        if (end < 0)
            continue;
        // Done before the choice below, so a wire that is kept without being finished is visible
        // again too.
        w->SetHidden(false);
        w->Invalidate();
        if (outsideOnly) {
            Contact* c = w->GetSideContact(end);
            if (c && IsOutsideChipContactType(unsigned(c->GetContactType())))
                w->FinishEndDrag(end, moved);
        } else if (ownerChip && w->GetOwner() == ownerChip) {
            w->FinishEndDrag(end, moved);
        } else {
            // Deleting can leave nodes that no longer join anything, so they are removed along
            // with the wire. This may also take other wires of the list, which the index test at
            // the top of the loop catches.
            DeleteState quiet(v, true);
            quiet.DeleteWire(w);
            quiet.RemoveUnneededWireNodes(true);
        }
    }
}
