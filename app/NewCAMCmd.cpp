/*
 * Takes a CAM from its definition file, or one already read, through the checks and the parameter
 * dialog into the CAM manager, and then starts its placement with the mouse. Run calls Execute,
 * which switches to edit mode and calls LoadCAM; both sources of a CAM meet in finishLoad. A
 * setter must come before Run, since the setters fetch the view. The command owns the CAM until
 * AddCAM; after that it keeps only the pointer, which Finish and Discard use to delete a CAM
 * through the manager. Failures pass through ReportError, which throws or shows them.
 */
#include "app/NewCAMCmd.h"

#include "app/CommandIds.h"
#include "app/DesignCeiling.h"
#include "app/EditState.h"
#include "app/VEMODoc.h"
#include "app/VEMOView.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "cam/ui/CamDialog.h"
#include "cam/ui/SelectCamDlg.h"
#include "chip/UniqueNames.h"
#include "foundation/GrafUtil.h"
#include "foundation/RtfHeader.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/NameNumber.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/VersionString.h"
#include "foundation/id_table.h"

#include <QApplication>

namespace {

constexpr int kIdOk = 1;

// The separator stays in the result: "lib/adder.cam" gives "/adder.cam". A path without one comes
// back whole.
std::string fileNameFromBackslash(const std::string& path)
{
    const size_t at = path.find_last_of("\\/");
    return at == std::string::npos ? path : path.substr(at);
}

// "lib/adder.cam" gives "adder". The ending is compared with case, so "adder.CAM" keeps it, and a
// bare ".cam" is not cut down to an empty title.
std::string titleOf(const std::string& path)
{
    const size_t at = path.find_last_of("\\/");
    std::string title = at == std::string::npos ? path : path.substr(at + 1);
    if (title.size() > 4 && title.compare(title.size() - 4, 4, ".cam") == 0)
        title.resize(title.size() - 4);
    return title;
}

// Without a view there are no preferences to read, and the answer is yes.
bool showDialogOnCreate(CVEMOView* view)
{
    return !view || view->GetPreferences().camPage.showDialogOnCreate != 0;
}

// Restores the cursor when the load ends, however it ends.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { end(); }
    // Qt stacks override cursors, so each set needs exactly one restore. The flag lets LoadCAM end
    // the wait early without the destructor restoring a second time.
    void end()
    {
        if (on)
            QApplication::restoreOverrideCursor();
        on = false;
    }
    bool on = true;
};

} // namespace

NewCAMCmd::NewCAMCmd() = default;

// A CAM handed to the manager has ownsCam cleared and outlives the command.
NewCAMCmd::~NewCAMCmd()
{
    if (ownsCam)
        delete cam;
}

void NewCAMCmd::SetCamSource(const std::string& p, bool isInteractive, bool throws)
{
    path = p;
    interactive = isInteractive;
    throwErrors = throws;
    view = GetVEMOView();
}

// An owned CAM from an earlier call is deleted first, unless the same pointer is passed again.
// Null leaves the command without a CAM and makes LoadCAM read the path instead.
void NewCAMCmd::SetLoadedCam(CAMg* c)
{
    if (ownsCam && cam != c)
        delete cam;
    cam = c;
    ownsCam = c != nullptr;
    preloaded = c != nullptr;
    interactive = true;
    throwErrors = false;
    view = GetVEMOView();
}

// The command must be made with new, and the caller must not touch it after a throw, because it
// has deleted itself by then.
bool NewCAMCmd::Run()
{
    int result;
    try {
        result = Execute();
    } catch (...) {
        delete this;
        throw;
    }
    return CompleteExecution(this, result);
}

// Edit mode is entered before the load because finishLoad looks for an EditState to take the
// placement. A null CAM afterwards means the load failed or was cancelled. An interactive insert
// stays pending until Finish.
int NewCAMCmd::Execute()
{
    if (view)
        view->OnCommand(kCmdEditMode);
    LoadCAM();
    if (!cam)
        return kNothingDone;
    if (interactive)
        return kPending;
    if (QWidget* main = view ? view->window() : nullptr)
        main->repaint();
    return kDone;
}

// May not return: with throwErrors set, the plain text leaves as a std::string. Callers therefore
// free what they hold before calling, or catch. The rich text is used only for the message box,
// and an empty one selects the plain box.
void NewCAMCmd::ReportError(const std::string& plain, const std::string& rich)
{
    if (throwErrors)
        throw plain;
    if (!rich.empty())
        VMMsgBox::Show(rich.c_str(), nullptr, CVEMODoc::kCaption, MB_OK | MB_ICONERROR, true, "");
    else
        VMMsgBox::Show(plain.c_str(), nullptr, CVEMODoc::kCaption, MB_OK | MB_ICONERROR, false, "");
}

bool NewCAMCmd::CheckCAMVersion(CAMg* c)
{
    std::string required;
    // The path goes into RTF text, where backslashes and braces are control characters. The plain
    // messages use the unescaped name.
    std::string escaped = path;
    EscapeRtfText(escaped);
    const std::string name = fileNameFromBackslash(path);
    if (!c->CheckRequiredProgramVersion(path, required)) {
        const std::string plain =
            vemo::strFormat("CAM %s was not found or is not correctly formatted.", name.c_str());
        const std::string rich =
            std::string(vemo::kStandardRtfHeader) +
            vemo::strFormat("\\cf10Read Error.\\cf0\\par\n CAM \\b %s \\b0 is not a correctly formatted CAM. "
                            "\\par\n\\cf10 Read Aborted \\cf0.",
                            escaped.c_str()) +
            "\n\\par }";
        ReportError(plain, rich);
        return false;
    }
    const std::string program = GetCamProgramVersion();
    // Only a strictly newer requirement is refused: a CAM that needs 2.5 fails on 2.4 and loads on
    // 2.5. A file that states no requirement passes.
    if (!required.empty() && CompareVersionStrings(required, program) == 1) {
        const std::string plain =
            vemo::strFormat("Unable to read CAM %s with version %s of QuorlexDesigner2.\n", name.c_str(),
                            program.c_str()) +
            vemo::strFormat("This CAM requires QuorlexDesigner2 version %s or greater.", required.c_str());
        const std::string rich =
            std::string(vemo::kStandardRtfHeader) +
            vemo::strFormat("\\cf10Read Error.\\cf0\\par\nUnable to read CAM \\b %s \\b0 with version %s of "
                            "QuorlexDesigner2.\\par\n",
                            escaped.c_str(), program.c_str()) +
            vemo::strFormat(
                "\\cf3 This CAM requires QuorlexDesigner2 version %s or greater.\\cf0\\par\n\\cf10 "
                "Read Aborted \\cf0.",
                required.c_str()) +
            "\n\\par }";
        ReportError(plain, rich);
        return false;
    }
    return true;
}

void NewCAMCmd::LoadCAM()
{
    if (!view || !view->GetActiveChip(false)) {
        // The CAM is let go before the report, which may throw; the null pointer then makes
        // Execute return kNothingDone.
        if (ownsCam) {
            delete cam;
            ownsCam = false;
        }
        cam = nullptr;
        ReportError("You must place a chip before you can place a CAM.", std::string());
        return;
    }
    if (preloaded) {
        finishLoad();
        return;
    }
    WaitCursor wait;
    vemo::sheetHost().SetStatusBarText("Loading CAM... please wait.");
    auto* c = new CAMg(titleOf(path), DRAWABLE_CAMG);
    c->SetCommitDialogAtOnce(true);
    bool versionOk = false;
    try {
        // Until the read succeeds the new CAM is held only by this local pointer, so a version
        // error that is thrown must delete it here; the destructor does not know of it.
        versionOk = CheckCAMVersion(c);
    } catch (...) {
        delete c;
        throw;
    }
    if (!versionOk) {
        delete c;
        return;
    }
    c->SetGrafUtil(view->GetGrafUtil());
    c->readloadDatafromFile(path);
    // The normal cursor returns before an error box or the parameter dialog can open.
    wait.end();
    const std::string errors = c->GetAndClearLoadErrors();
    if (!errors.empty()) {
        c->WriteLoadErrorFile("load_error.txt");
        delete c;
        ReportError(errors, std::string());
        return;
    }
    // The name is made unique before finishLoad adds the CAM to the manager. A preloaded CAM skips
    // this step because it arrives named.
    c->SetUserVisibleInstanceName(MakeUniqueName(c->GetModuleId(), c->GetId(), IsCAMNameUnique));
    cam = c;
    ownsCam = true;
    finishLoad();
}

// Steps after the CAM is read and named: the dialog, the CAM manager and the mouse.
void NewCAMCmd::finishLoad()
{
    // The dialog is committed without asking in three cases: errors are thrown, the dialog is to
    // open after the drop (Finish does that), or the preference turns it off.
    const bool keepAutoOk =
        throwErrors || SelectCamDlg::GetOpenDialogAfterInsert() || !showDialogOnCreate(view);
    cam->SetCommitDialogAtOnce(keepAutoOk);
    if (view)
        cam->SetGrafUtil(view->GetGrafUtil());
    int result = kIdOk;
    if (throwErrors) {
        // A load that throws asks nothing: the dialog's settings without its window and its
        // question about the active chip's room (the caller places the CAM).
        {
            CAM_Dialog dialog(cam, nullptr);
            dialog.InitClockAssignments();
        }
        cam->SetCircuitRestore(true);
        cam->runDialogEquations();
        vemo::sheetHost().SetModified();
        cam->UpdateDesignRuleStatus();
        cam->BuildScaledSymbolBitmaps(true);
        cam->CreateContacts();
    } else {
        result = cam->DoModal();
    }
    // A cancelled dialog ends the insert quietly. The throwing branch leaves result at kIdOk and
    // never comes here.
    if (result != kIdOk) {
        delete cam;
        cam = nullptr;
        ownsCam = false;
        return;
    }
    // Its contacts take their ids now: a CAM that would pass a ceiling of the design goes again.
    cam->CreateContacts();
    // The CAM is saved to text only to measure what it would add to the design. The object limit
    // is asked first, and the text is judged only when that limit holds.
    std::vector<std::string> text;
    cam->Save(text);
    const std::string refusal = vemo::objectsPastLimit() ? vemo::objectLimitRefusal("the CAM was not inserted")
                                                         : vemo::designTextRefusal(text, "the CAM was not inserted");
    if (!refusal.empty()) {
        delete cam;
        cam = nullptr;
        ownsCam = false;
        ReportError(refusal, std::string());
        return;
    }
    // Ownership passes to the manager here, so the flag is cleared to keep the destructor from
    // deleting the CAM.
    Singleton<CAMManager>::Instance()->AddCAM(cam);
    ownsCam = false;
    vemo::tellDesignNearCeiling();
    if (!interactive || !view)
        return;
    GrafUtil* gu = view->GetGrafUtil();
    // A bounding rectangle without width or height has no usable centre, so the logical extent,
    // converted to device units, takes its place.
    RECT r = normalized(cam->GetBoundingRect());
    if ((r.right <= r.left || r.bottom <= r.top) && gu)
        r = normalized(gu->LogicalToDeviceRect(cam->GetExtentRect(), true));
    // The press lands on the middle of the CAM: edges at 100 and 140 give x = 120.
    view->SimulateLButtonDown((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    if (auto* mode = dynamic_cast<EditState*>(view->GetViewState()))
        mode->SetNewCamPlacement(true);
}

// A placement that was not completed removes the CAM through the manager, which has held it since
// finishLoad. The pointer is cleared so that a later Discard does not delete it again.
void NewCAMCmd::Finish(bool completed, int)
{
    if (completed) {
        if (view)
            view->Invalidate(true);
        placed = true;
        // This is the dialog that finishLoad held back; commit-at-once is switched off so that it
        // really asks.
        if (cam && SelectCamDlg::GetOpenDialogAfterInsert() && showDialogOnCreate(view)) {
            cam->SetCommitDialogAtOnce(false);
            cam->DoModal();
        }
    } else if (cam) {
        Singleton<CAMManager>::Instance()->DeleteCAM(cam);
        cam = nullptr;
    }
    if (SelectCamDlg::IsWaitingForPlacement())
        SelectCamDlg::EndPlacementWait();
    if (view) {
        view->Invalidate(true);
        if (QWidget* main = view->window())
            main->update();
    }
}

// Only an undone command takes its CAM out of the design; otherwise the CAM stays with the
// manager.
void NewCAMCmd::Discard(bool undone)
{
    if (undone && cam) {
        Singleton<CAMManager>::Instance()->DeleteCAM(cam);
        cam = nullptr;
    }
}
