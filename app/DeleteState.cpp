/*
 * Marks the object under the cursor, deletes it when pressed and released on the same object, and
 * carries out deletions for other callers. Mouse moves keep the mark on what HitTest finds; a
 * press stores an id and the release compares it before choosing the deletion by object type. The
 * operations below hand wires, CAMs and chips to their managers, while probes and generators are
 * taken from the view model's lists here. Each follow-up clean-up runs after the deletion that
 * made it necessary.
 */
#include "app/DeleteState.h"

#include "app/CommandIds.h"
#include "app/SelectionMenus.h"
#include "app/VEMOView.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "foundation/GrafUtil.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "platform/BCMenu.h"
#include "simulation/instruments/sProbe.h"
#include "simulation/oProbe.h"
#include "wiring/CompoundWire.h"
#include "wiring/WireMeshManager.h"
#include "wiring/WireNode.h"
#include "wiring/WiringOperations.h"

#include <QToolTip>
#include <algorithm>

// A quiet instance, or one without a window, returns before touching status text, cursor or
// highlights, so it can be made for a single deletion call. Otherwise chip highlights are cleared,
// so that only the chip under the cursor will show one.
DeleteState::DeleteState(CVEMOView* view, bool quiet) : ViewState(view)
{
    if (quiet || !view || !view->HasWindow())
        return;
    SetStatusAndCursor("Delete objects with mouse.", view->ProgramCursor(1010));
    view->SetToolTipsEnabled(true);
    for (chip* c : Singleton<ChipManager>::Instance()->GetChips())
        c->SetHighlight(0);
    view->Invalidate(true);
}

// Looks the object up by id on each call, so no pointer is held to something deleted meanwhile; id
// 0 stands for no mark.
Drawable* DeleteState::GetMarked() const
{
    return markedId ? Drawable::GetObjectById(markedId) : nullptr;
}

void DeleteState::OnLButtonDown(unsigned, int x, int y)
{
    Drawable* d = HitTest(x, y, true);
    pressedId = d ? d->GetId() : 0;
}

// Shows or removes the mark of one object. Chips, nodes and compound wires have a highlight to
// switch; CAMs and probes get a cross drawn over them, for which the on flag is not looked at, so
// calls for them must come in pairs.
void DeleteState::mark(Drawable* d, bool on)
{
    GrafUtil* gu = myView ? myView->GetGrafUtil() : nullptr;
    switch (d->GetObjectType()) {
    case DRAWABLE_CHIP:
        // One chip at most is highlighted: the others are cleared before this one is set.
        if (on)
            for (chip* c : Singleton<ChipManager>::Instance()->GetChips())
                c->SetHighlight(0);
        static_cast<chip*>(d)->SetHighlight(on ? 1 : 0);
        if (myView)
            myView->Invalidate(true);
        break;
    case DRAWABLE_WIRENODE:
        static_cast<WireNode*>(d)->SetHighlight(on);
        break;
    case DRAWABLE_COMPOUNDWIRE:
        static_cast<CompoundWire*>(d)->SetHighlight(on);
        break;
    case DRAWABLE_CAMG:
    case DRAWABLE_SPROBE:
    case DRAWABLE_OPROBE: {
        if (!gu)
            break;
        // The same cross twice leaves the picture as it was.
        const DPoint p = d->GetLocation();
        const int mode = gu->SetDrawMode(gdi::R2_XORPEN);
        LogPen pen = gu->SetPen(0xFFFFFF, 5);
        // Two diagonals through the location: for (10, 20) they run from (9, 19) to (11, 21) and
        // from (9, 21) to (11, 19).
        gu->DrawLineLogical(DPoint(p.x - 1, p.y - 1), DPoint(p.x + 1, p.y + 1));
        gu->DrawLineLogical(DPoint(p.x - 1, p.y + 1), DPoint(p.x + 1, p.y - 1));
        gu->SetLogPen(pen);
        gu->SetDrawMode(mode);
        break;
    }
    default:
        break;
    }
}

void DeleteState::OnMouseMove(unsigned, int x, int y)
{
    Drawable* d = HitTest(x, y, true);
    Drawable* old = GetMarked();
    // Staying on the same object must not mark it again: a second XOR cross would erase the first.
    if (d == old)
        return;
    if (old)
        mark(old, false);
    markedId = d ? d->GetId() : 0;
    if (d)
        mark(d, true);
}

void DeleteState::OnLButtonUp(unsigned, int x, int y)
{
    Drawable* d = HitTest(x, y, true);
    // Only a release over what was pressed counts; nothing pressed and nothing there counts too.
    if ((d ? d->GetId() : 0) != pressedId) {
        pressedId = 0;
        return;
    }
    VEMOViewModel* model = myView ? &myView->Model() : nullptr;
    // No object gives -1, which matches no case and ends in default.
    switch (d ? d->GetObjectType() : -1) {
    case DRAWABLE_CHIP: {
        // Counted before the deletion: with two chips the CAMs are kept, with one they go first,
        // since no chip would be left to hold them.
        const bool several = Singleton<ChipManager>::Instance()->GetChips().size() >= 2;
        const char* question =
            several ? "Are you sure you want to delete the selected chip?"
                    : "Are you sure you want to delete the selected chip\nalong with all CAMs?";
        if (VMMsgBox::Show(question, myView, "Warning", MB_YESNO, false, "") == IDYES) {
            if (!several && myView)
                myView->DeleteAllCAMsAndRedraw();
            DeleteChip(static_cast<chip*>(d));
            // Only asks for the rerouting; nothing is routed at this point.
            if (model)
                model->rerouteAllWires = true;
            if (myView)
                myView->Invalidate(true);
        }
        break;
    }
    case DRAWABLE_WIRENODE:
        DeleteWireNode(static_cast<WireNode*>(d));
        DeleteDanglingWires();
        break;
    case DRAWABLE_WIRE:
    case DRAWABLE_COMPOUNDWIRE: {
        // Read now, because the wire is gone after the next call.
        const int mesh = d->GetMeshId();
        DeleteWire(static_cast<CompoundWire*>(d));
        RemoveUnneededWireNodes(false);
        WireMeshManager& meshes = *Singleton<WireMeshManager>::Instance();
        // Removing the wire and its spare nodes may have ended the mesh, so its label is placed
        // only if the mesh still exists.
        if (meshes.IsValidMesh(mesh))
            meshes.PlaceMeshLabel(mesh, true);
        RerouteWiresOf(nullptr);
        break;
    }
    case DRAWABLE_CAMG:
        DeleteCAM(static_cast<CAMg*>(d));
        // Probes that sat on the deleted CAM have lost their contact and go next, then the wires
        // left without an end.
        DeleteDetachedProbes();
        DeleteDanglingWires();
        if (myView)
            myView->Invalidate(true);
        RerouteWiresOf(nullptr);
        break;
    case DRAWABLE_SPROBE:
        DeleteGenerator(static_cast<sProbe*>(d), false);
        break;
    case DRAWABLE_OPROBE:
        DeleteProbe(static_cast<oProbe*>(d), false);
        break;
    default:
        break;
    }
    // Also after No: the user may have meant a change.
    vemo::sheetHost().SetModified();
    pressedId = 0;
    markedId = 0;
}

void DeleteState::OnRButtonUp(unsigned, int x, int y)
{
    if (myView)
        myView->ShowModeMenu(x, y, "Enter &Delete mode\tD");
}

// ---- the deletion operations

void DeleteState::DeleteWire(CompoundWire* wire)
{
    WiringOperations::DeleteWire(wire);
}

void DeleteState::DeleteWireNode(WireNode* node)
{
    WiringOperations::DeleteWireNode(node);
}

void DeleteState::RemoveUnneededWireNodes(bool includeDragged)
{
    WiringOperations::RemoveUnneededWireNodes(includeDragged);
}

void DeleteState::DeleteDanglingWires()
{
    WiringOperations::DeleteDanglingWires();
}

// The owner is fetched before the CAM is destroyed, and its resource meter is updated afterwards,
// so that the count no longer includes this CAM. A CAM without a chip owner skips the meter.
void DeleteState::DeleteCAM(CAMg* cam)
{
    if (!cam)
        return;
    Drawable* owner = cam->GetOwner();
    Singleton<CAMManager>::Instance()->DeleteCAM(cam);
    if (owner && owner->GetObjectType() == DRAWABLE_CHIP)
        static_cast<chip*>(owner)->GetResourceMeter().UpdateResources();
    vemo::sheetHost().SetModified();
}

void DeleteState::DeleteChip(chip* c)
{
    if (!c)
        return;
    Singleton<ChipManager>::Instance()->DeleteChip(c);
    vemo::sheetHost().SetModified();
}

// Takes the probe out of the view's list first. Without keep it is then detached, its scope
// channel is freed while the probe can still name it, and it is destroyed last; with keep the
// caller is left holding it.
bool DeleteState::DeleteProbe(oProbe* probe, bool keep)
{
    if (!myView || !probe)
        return false;
    auto& list = myView->Model().probeList;
    auto it = std::find(list.begin(), list.end(), probe);
    if (it == list.end())
        return false;
    list.erase(it);
    myView->Invalidate(true);
    if (!keep) {
        probe->Detach();
        myView->Model().FreeScopeChannel(probe->GetChannel());
        DrawableDeleter()(probe);
    }
    return true;
}

bool DeleteState::DeleteGenerator(sProbe* generator, bool keep)
{
    if (!myView || !generator)
        return false;
    if (!keep)
        generator->Detach();
    auto& list = myView->Model().generatorList;
    auto it = std::find(list.begin(), list.end(), generator);
    if (it == list.end())
        return false;
    // From here the list no longer refers to the generator; with keep it lives on in the caller's
    // hands.
    list.erase(it);
    myView->Invalidate(true);
    if (!keep)
        DrawableDeleter()(generator);
    return true;
}

// Each deletion erases from the list being walked, which invalidates the loop's iterator, so the
// search starts again from the front. Two detached probes among five take three passes, the last
// finding none. Generators follow in the same way.
void DeleteState::DeleteDetachedProbes()
{
    if (!myView)
        return;
    VEMOViewModel& model = myView->Model();
    for (bool again = true; again;) {
        again = false;
        for (Drawable* d : model.probeList)
            if (!static_cast<oProbe*>(d)->FindContact()) {
                DeleteProbe(static_cast<oProbe*>(d), false);
                again = true;
                break;
            }
    }
    for (bool again = true; again;) {
        again = false;
        for (Drawable* d : model.generatorList)
            if (!static_cast<sProbe*>(d)->GetContact()) {
                DeleteGenerator(static_cast<sProbe*>(d), false);
                again = true;
                break;
            }
    }
}
