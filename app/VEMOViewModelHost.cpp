// The answers of the view model to the design objects that need the sheet or the view's window.
#include "app/DeleteState.h"
#include "app/EditState.h"
#include "app/NewCAMCmd.h"
#include "app/ObjectPlacement.h"
#include "app/PreferenceSheet.h"
#include "app/SelectionManager.h"
#include "app/VEMODoc.h"
#include "app/VEMOView.h"
#include "app/VEMOViewModel.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "cam/ui/SelectCamDlg.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "foundation/GrafUtil.h"
#include "foundation/Singleton.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <utility>

// Answers requests from the design objects by passing them to the window interface, the preference
// sheet, the chip and CAM managers, the selection manager or the global design view. Without a
// window or preferences, the simple answers fall back to defaults or do nothing. Calls that drive
// modes or commands first check that the global view holds this very model, and otherwise refuse,
// return or take a path without the view. Deletion clean-up shares a batch counter and a pending
// flag, so a group of chip deletions ends in one pass.
void VEMOViewModel::SetModified()
{
    modified = true;
    if (myDocument)
        myDocument->SetModifiedFlag(true);
}

// The CAM extents need no drawing utilities, so they are listed even when grafUtil is null; the
// chips are then left out because their device rectangles cannot be converted.
void VEMOViewModel::CollectBodyObstacles(AvoidanceList& list)
{
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    for (auto it = cams.Begin(); it != cams.End(); ++it)
        list.push_back(AvoidanceObject{(*it)->GetExtentRect(), (*it)->GetId()});
    if (!grafUtil)
        return;
    const DPoint unit = grafUtil->GetUnitsPerPixel();
    ChipManager& chips = *Singleton<ChipManager>::Instance();
    for (auto it = chips.Begin(); it != chips.End(); ++it) {
        chip* c = *it;
        RECT d = c->GetDeviceRect();
        DRect s = grafUtil->DeviceToLogicalRect(d.left, d.top, d.right, d.bottom, true);
        const double L = s.left, T = s.top, R = s.right, B = s.bottom;
        // The border width is in pixels, so it is scaled to logical units separately for each
        // axis.
        const double bx = c->GetBorderWidth() * unit.x, by = c->GetBorderWidth() * unit.y;
        const double ft = c->GetFamilyTextExtent() + 0.45, oh = c->GetOutlineHeight() + 0.45;
        const int id = c->GetId();
        // Each chip yields four strips along its edges instead of one solid box, so its interior
        // stays uncovered, and all four carry the chip's id. With T = 20, a family text extent of
        // 0.55 and by = 0.1, the top strip runs from 19 to 20.1: out past the text and in over the
        // border.
        list.push_back(AvoidanceObject{DRect(L, T - ft, R, T + by), id});
        list.push_back(AvoidanceObject{DRect(L - 0.75, T, L + bx, B), id});
        list.push_back(AvoidanceObject{DRect(R - bx, T, R + 0.75, B), id});
        list.push_back(AvoidanceObject{DRect(L, B - by, R, B + oh), id});
    }
}

bool VEMOViewModel::GetChipRoutingLimits(Drawable* d, double& upper, double& lower)
{
    if (!grafUtil || !d || d->GetObjectType() != DRAWABLE_CHIP)
        return false;
    auto* c = static_cast<chip*>(d);
    RECT r = c->GetDeviceRect();
    DRect s = grafUtil->DeviceToLogicalRect(r.left, r.top, r.right, r.bottom, true);
    s.NormalizeRect();
    // The 0.9 is twice the 0.45 used for the obstacle strips, so a limit lies 0.45 beyond the
    // strip's outer edge. With top 20 and a text extent of 0.55, the strip ends at 19 and upper is
    // 18.55. When the method returns false, both outputs are left untouched.
    upper = s.top - c->GetFamilyTextExtent() - 0.9;
    lower = s.bottom + c->GetOutlineHeight() + 0.9;
    return true;
}

Drawable* VEMOViewModel::FindChipAt(int x, int y)
{
    return Singleton<ChipManager>::Instance()->FindChip(ChipFromPoint(DPoint(double(x), double(y)), 0));
}

chip* VEMOViewModel::GetChipAtCursor()
{
    if (myWindow)
        if (chip* c = myWindow->ChipUnderCursor())
            return c;
    // With no chip under the pointer, or no window, the first chip in the manager's list stands
    // in; null means the design has no chips.
    ChipManager& chips = *Singleton<ChipManager>::Instance();
    return chips.IsEmpty() ? nullptr : *chips.Begin();
}

double VEMOViewModel::GetDefaultFrequency()
{
    return preferenceSheet ? preferenceSheet->chipPage.defaultFrequency : 16000.0;
}

int VEMOViewModel::GetChipDisplayMode()
{
    return preferenceSheet ? preferenceSheet->displayPage.chipDisplayMode : 1;
}

bool VEMOViewModel::GetActiveChipColors()
{
    return preferenceSheet ? preferenceSheet->displayPage.activeChipColors != 0 : true;
}

COLORREF VEMOViewModel::GetSchemeColor(const std::string& name)
{
    if (!preferenceSheet)
        return SheetHost::GetSchemeColor(name);
    // Names and colours are parallel arrays, so the index of the matching name picks the colour.
    // The match is exact, and an unknown name gets the base class's answer.
    for (int i = 0; i < CDisplayPage::kColourCount; ++i)
        if (name == CDisplayPage::kColourNames[i])
            return preferenceSheet->displayPage.colours[std::size_t(i)];
    return SheetHost::GetSchemeColor(name);
}

COLORREF VEMOViewModel::GetSelectedItemColor()
{
    return preferenceSheet ? preferenceSheet->displayPage.colours[9] : selectedItemColor;
}

void VEMOViewModel::UpdateMainWindow()
{
    if (myWindow)
        myWindow->UpdateMainWindow();
}

void VEMOViewModel::SetStatusBarText(const std::string& text)
{
    if (myWindow)
        myWindow->ShowStatusText(text);
}

std::string VEMOViewModel::FindSoundFile(const std::string& name)
{
    // The name is relative to the program folder; each part matches without regard to case.
    QString path = QString::fromStdString(GetProgramFolder());
    // Both slash kinds separate parts and empty parts are dropped, so a leading slash still leaves
    // the name relative to the program folder.
    const QStringList parts =
        QString::fromStdString(name).split(QRegularExpression("[\\\\/]"), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        QDir dir(path);
        QString found;
        // An entry with the exact spelling ends the search; otherwise the last one differing only
        // in case is used. The dot entries are not listed, so a ".." part finds nothing and the
        // result is empty.
        for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                found = entry;
                if (entry == part)
                    break;
            }
        if (found.isEmpty())
            return std::string();
        path = dir.filePath(found);
    }
    // An empty name leaves the path at the program folder itself, which is not a file, so it gives
    // an empty string too.
    return QFileInfo(path).isFile() ? path.toStdString() : std::string();
}

void VEMOViewModel::PlaySoundFile(const std::string& name)
{
    if (preferenceSheet && !preferenceSheet->displayPage.enableSound)
        return;
    if (!myWindow)
        return;
    std::string path = FindSoundFile(name);
    if (path.empty() || !myWindow->PlaySoundPath(path))
        myWindow->Beep();
}

// ---- the selection and the modes

bool VEMOViewModel::IsSelected(Drawable* object)
{
    return Singleton<SelectionManager>::Exists() &&
           Singleton<SelectionManager>::Instance()->IsSelected(object);
}

int VEMOViewModel::GetSelectionCount()
{
    return Singleton<SelectionManager>::Exists() ? Singleton<SelectionManager>::Instance()->GetCount() : 0;
}

void VEMOViewModel::AddToSelection(Drawable* object)
{
    Singleton<SelectionManager>::Instance()->AddToSelection(object);
}

void VEMOViewModel::RemoveFromSelection(Drawable* object, int flag)
{
    if (!Singleton<SelectionManager>::Exists())
        return;
    SelectionManager& selection = *Singleton<SelectionManager>::Instance();
    if (flag)
        selection.RemoveFromSelection(object, true);
    else
        selection.RemoveFromSelection(object);
    // Nothing keeps a pointer to an object that goes.
    selection.ForgetObject(object);
}

void VEMOViewModel::ClearSelection()
{
    Singleton<SelectionManager>::Instance()->ClearSelection();
}

void VEMOViewModel::SelectChipContents(chip* c)
{
    Singleton<SelectionManager>::Instance()->SelectChipContents(c);
}

void VEMOViewModel::AddRerouteOwner(Drawable* owner)
{
    // A null owner is recorded as id 0, and each id is kept once however often its owner is added.
    const int id = owner ? owner->GetId() : 0;
    if (std::find(rerouteOwners.begin(), rerouteOwners.end(), id) == rerouteOwners.end())
        rerouteOwners.push_back(id);
}

void VEMOViewModel::RemoveUnattachedAfterChipDeletion()
{
    CVEMOView* view = GetVEMOView();
    if (!view || &view->Model() != this)
        return;
    if (myChipDeletionBatch > 0) {
        myChipCleanUpPending = true;
        return;
    }
    // Probes go before wires, both through one quiet delete state.
    DeleteState quiet(view, true);
    quiet.DeleteDetachedProbes();
    quiet.DeleteDanglingWires();
}

VEMOViewModel::ChipDeletionBatch::~ChipDeletionBatch()
{
    // The counter must reach zero before the call, or the clean-up would only be deferred again.
    // With two nested batches, the inner end takes it from 2 to 1 and leaves the flag alone; the
    // outer end clears the flag and runs the clean-up once, if a chip deletion asked for it.
    if (--myModel.myChipDeletionBatch == 0 && std::exchange(myModel.myChipCleanUpPending, false))
        myModel.RemoveUnattachedAfterChipDeletion();
}

void VEMOViewModel::DeleteDetachedProbes()
{
    CVEMOView* view = GetVEMOView();
    if (!view || &view->Model() != this) {
        DeleteDetachedOscilloscopeProbes();
        return;
    }
    DeleteState quiet(view, true);
    quiet.DeleteDetachedProbes();
}

bool VEMOViewModel::DropNewObjectAt(unsigned createCommand, POINT p)
{
    CVEMOView* view = GetVEMOView();
    if (!view || &view->Model() != this)
        return false;
    // The command has to come first: the edit state it leaves behind must report the left button
    // as pressed before the move and release can finish the drop at p.
    view->OnCommand(createCommand);
    auto* mode = dynamic_cast<EditState*>(view->GetViewState());
    if (!mode || !mode->GetLeftPressed())
        return false;
    mode->OnMouseMove(MK_LBUTTON, p.x, p.y);
    mode->OnLButtonUp(0, p.x, p.y);
    return true;
}

bool VEMOViewModel::PlaceCamOutsideChips(CAMg* cam)
{
    CVEMOView* view = GetVEMOView();
    if (!view || &view->Model() != this || !cam || !grafUtil)
        return false;
    // A placement failure arrives as a thrown string and is answered with false before any mode is
    // touched.
    try {
        CamPlacement placement(cam, nullptr);
        DPoint at = placement.FindFreePosition();
        placement.PlaceAt(at.x, at.y, false);
    } catch (const std::string&) {
        return false;
    }
    // The CAM's own command runs inside the current mode: that mode stays and takes the CAM.
    auto* mode = dynamic_cast<EditState*>(view->GetViewState());
    if (!mode) {
        mode = new EditState(view);
        view->SetViewState(mode);
    }
    mode->SetNewCamPlacement(true);
    RECT r = normalized(grafUtil->LogicalToDeviceRect(cam->GetExtentRect(), true));
    const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // The queued call holds a weak pointer and the CAM's id, not raw pointers, because the model
    // or the CAM may be gone when it runs; it then does nothing.
    std::weak_ptr<int> alive = myAlive;
    const int camId = cam->GetId();
    // Posted: the CAM's own command is still running.
    QMetaObject::invokeMethod(
        view,
        [alive, camId, centre] {
            CVEMOView* v = GetVEMOView();
            if (alive.expired() || !v || !Drawable::GetObjectById(camId))
                return;
            v->SimulateLButtonDown(centre.x, centre.y);
            // The mode is fetched again after the simulated press, since that press may have
            // changed it.
            if (auto* m = dynamic_cast<EditState*>(v->GetViewState()))
                m->SetNewCamPlacement(true);
        },
        Qt::QueuedConnection);
    return true;
}

bool VEMOViewModel::PostViewCommand(unsigned commandId)
{
    CVEMOView* view = GetVEMOView();
    if (!view || &view->Model() != this)
        return false;
    // True means the command was handed to the view, not that it succeeded.
    view->PostViewCommand(commandId);
    return true;
}

bool VEMOViewModel::InsertNewCam(CAMg* cam)
{
    CVEMOView* view = GetVEMOView();
    if (!view || &view->Model() != this || !cam)
        return false;
    auto* command = new NewCAMCmd;
    command->SetLoadedCam(cam);
    // The command is not touched after Run; whether it is still going is asked of the command
    // manager.
    command->Run();
    // A command that ended at once (dialog cancelled) gives the browser back now.
    if (!Singleton<CommandManager>::Instance()->HasPendingCommand() && SelectCamDlg::IsWaitingForPlacement())
        SelectCamDlg::EndPlacementWait();
    return true;
}
