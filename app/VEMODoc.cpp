/*
 * Keeps the path, title and modified flag of the one open design and sends file operations through
 * a replaceable Framework, which calls back into the document for the actual work. A save runs
 * from the framework to OnSaveDocument and on to the view model; an open adopts the path first and
 * then lets the view model load it. The open, save and revert calls of automation use the same
 * route with two flags raised around the framework call: one silences the failure messages, the
 * other keeps the path out of the recent files. Both flags must be down again when such a call
 * returns.
 */
#include "app/VEMODoc.h"

#include "app/CrashHandler.h"
#include "app/DesignFile.h"
#include "app/VEMOViewModel.h"
#include "cam/ui/CheckSheet.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/StrFormat.h"
#include "platform/Cp1252.h"
#include "simulation/ui/oScope.h"

#include <QDialog>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Built on first use and shared by the documents that have no framework of their own; it holds no
// data, so sharing is harmless.
CVEMODoc::Framework& defaultFramework()
{
    static CVEMODoc::Framework framework;
    return framework;
}

bool hasSeparator(const std::string& path)
{
    return path.find_first_of("\\/") != std::string::npos;
}

} // namespace

// Both separators count, so "C:\a/b.vmo" gives "b.vmo"; a path that ends in a separator gives an
// empty string.
std::string FileNameOfPath(const std::string& path)
{
    size_t sep = path.find_last_of("\\/");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

// ---- the headless framework ----

bool CVEMODoc::Framework::FileNew(CVEMODoc& doc)
{
    doc.SetModifiedFlag(false);
    if (VEMOViewModel* view = doc.GetView())
        view->NewDesign();
    // The path is cleared directly, because SetPathName would make an empty title from it and
    // offer the empty path to the recent files.
    doc.myPathName.clear();
    doc.SetTitle(kDefaultTitle);
    return doc.OnNewDocument();
}

bool CVEMODoc::Framework::OpenDocumentFile(CVEMODoc& doc, const std::string& path)
{
    return doc.OnOpenDocument(path);
}

bool CVEMODoc::Framework::FileSave(CVEMODoc& doc)
{
    if (doc.GetPathName().empty())
        return false; // no name prompt without a window
    if (!doc.OnSaveDocument(doc.GetPathName()))
        return false;
    doc.SetModifiedFlag(false);
    return true;
}

bool CVEMODoc::Framework::SaveAs(CVEMODoc& doc, const std::string& path)
{
    if (path.empty() || !doc.OnSaveDocument(path))
        return false;
    // The new path is adopted only after the write has succeeded, so a failed save leaves the
    // document tied to its former file.
    doc.SetPathName(path, !doc.GetNoRecentFile());
    doc.SetModifiedFlag(false);
    return true;
}

// ---- the document ----

CVEMODoc::CVEMODoc() : myFramework(&defaultFramework()) {}

CVEMODoc::~CVEMODoc()
{
    // A view that has moved on to another document keeps that one; only a link back to this object
    // is cut.
    if (myView && myView->GetDocument() == this)
        myView->SetDocument(nullptr);
}

void CVEMODoc::SetFramework(Framework* framework)
{
    myFramework = framework ? framework : &defaultFramework();
}

void CVEMODoc::SetTitle(const std::string& title)
{
    myTitle = title;
    showTitle();
    // An oscilloscope on the screen names the design opened or created, not the last one it ran.
    if (Singleton<oScope>::Exists())
        if (oScope* scope = Singleton<oScope>::Instance(); scope->IsVisible())
            scope->GetWindow()->setWindowTitle(vemo::fromCp1252("Oscilloscope - " + myTitle));
}

void CVEMODoc::showTitle()
{
    myFramework->SetWindowTitle(GetDisplayedTitle());
}

bool CVEMODoc::OnNewDocument()
{
    DeleteContents();
    SetModifiedFlag(false);
    return true;
}

void CVEMODoc::SetPathName(const std::string& path, bool addToRecent)
{
    // The flag of a running automation call wins over the caller's argument.
    if (myNoRecentFile)
        addToRecent = false;
    myPathName = path;
    SetTitle(FileNameOfPath(path));
    if (addToRecent)
        myFramework->AddToRecentFileList(path);
    // The mark is appended to the title just set, so "a.vmo" becomes "a.vmo (Read Only)". It is
    // part of myTitle; GetFileName avoids it by reading the path when that has a folder part.
    if (IsPathReadOnly(path))
        SetTitle(myTitle + " (Read Only)");
    // While an override covers the title, the saved title must follow the new file, or removing
    // the override would bring back the former design's name.
    if (!myCaptionOverride.empty()) {
        mySavedTitle = myTitle;
        showTitle();
    }
}

// There is no early return for an unchanged value: a call that clears the flag, or leaves it as it
// was, also notifies the crash handler and the check sheet.
void CVEMODoc::SetModifiedFlag(bool modified)
{
    myModified = modified;
    CrashHandler::Instance().NoteDesignChanged();
    // A visible version check sheet follows every change of the design.
    if (Singleton<CheckSheet>::Exists())
        Singleton<CheckSheet>::Instance()->RefreshCurrentPage();
}

bool CVEMODoc::IsPathReadOnly(const std::string& path)
{
    struct stat st
    {
    };
    // An empty path, a missing file and anything but a regular file count as not read-only, so
    // saving under a new name raises no overwrite question.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // access judges the rights of the running user, not the owner bit alone: for an ordinary user,
    // another user's file with mode 0644 is read-only.
    return ::access(path.c_str(), W_OK) != 0;
}

bool CVEMODoc::ClearReadOnly(const std::string& path)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
        return false;
    // The mask keeps the existing permission bits and only the owner's write bit is added, so 0444
    // becomes 0644.
    if (::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0)
        return false;
    return ::access(path.c_str(), W_OK) == 0;
}

bool CVEMODoc::OnSaveDocument(const std::string& path)
{
    if (IsPathReadOnly(path)) {
        std::string question = "The file \"" + FileNameOfPath(path).substr(0, 260) + "\" is read only.\n\n" +
                               "Attempt to overwrite this file?";
        // The second button, No, is the default, so a stray Enter does not overwrite a protected
        // file. Unlike the failure message further down, this question does not depend on
        // myAutomationCall.
        int answer = VMMsgBox::Show(question.c_str(), nullptr, kCaption,
                                    MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, false, "");
        if (answer != IDYES)
            return false;
        if (!ClearReadOnly(path)) {
            VMMsgBox::Show("Could not overwrite the file.", nullptr, kCaption, MB_OK, false, "");
            return false;
        }
    }
    std::string reason;
    // Without a view the code falls through to the failure message, with no reason line.
    if (myView && myView->SaveCircuit(path, &reason))
        return true;
    if (!myAutomationCall) {
        std::string text = vemo::strFormat("%s\n\n%s", "Could not write to the file:  ", path.c_str());
        // The system's reason on a line of its own.
        if (!reason.empty())
            text += "\n" + reason;
        VMMsgBox::Show(text.c_str(), nullptr, kCaption, MB_OK | MB_ICONINFORMATION, false, "");
    }
    return false;
}

bool CVEMODoc::OnOpenDocument(const std::string& path)
{
    if (!myView)
        return false;
    // The path is set before loading, so the title already names this file while the view model
    // works. A refused design takes path and title back below, but not the recent-file entry.
    SetPathName(path, !myNoRecentFile);
    std::string report = myView->OpenDesign(path, !myAutomationCall);
    // An empty report means that the design was loaded.
    if (!report.empty()) {
        myPathName.clear();
        SetTitle(kDefaultTitle);
        SetModifiedFlag(false);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool CVEMODoc::ReportSaveLoadException(const std::string& path, bool saving, int errorCode)
{
    if (myAutomationCall)
        return false;
    std::string name = FileNameOfPath(path);
    std::string text;
    switch (errorCode) {
    case ENOENT:
        text = "Cannot find the file " + name + ".";
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        text = "Access to " + name + " was denied.";
        break;
    case ENOSPC:
        text = "There is not enough space on the disk to save " + name + ".";
        break;
    case ENAMETOOLONG:
    case ENOTDIR:
        text = "The path of " + name + " is invalid.";
        break;
    default:
        text = saving ? "Failed to save document " + name + "." : "Unexpected file format in " + name + ".";
        break;
    }
    VMMsgBox::Show(text.c_str(), nullptr, kCaption, MB_OK | MB_ICONEXCLAMATION, false, "");
    return true;
}

// Option 0 drops the changes by clearing the flag, and -1 saves a modified document. Any other
// value does nothing and returns true, which leaves the flag for the framework's SaveModified to
// act on.
bool CVEMODoc::SaveModifiedWithOption(int option)
{
    if (option == 0) {
        SetModifiedFlag(false);
    } else if (option == -1) {
        // Saving over a read-only file leads to the question in OnSaveDocument, so the main window
        // is brought up first.
        if (IsFileReadOnly())
            myFramework->ShowMainWindow();
        if (myModified && !myFramework->FileSave(*this))
            return false;
    }
    return true;
}

// A document still modified after its save option (-2 and every other value) is asked about, as the
// user's File New and File Open ask.
bool CVEMODoc::NewFromAutomation(int option)
{
    if (!SaveModifiedWithOption(option) || !myFramework->SaveModified(*this))
        return false;
    // CVEMOView::OnInitialUpdate reads this flag: while it is off, an update during FileNew places
    // no first chips.
    myNewDocumentDefaultChips = false;
    myFramework->FileNew(*this);
    myNewDocumentDefaultChips = true;
    return true;
}

bool CVEMODoc::OpenFromAutomation(const std::string& path, bool addToRecent, int option)
{
    if (!SaveModifiedWithOption(option) || !myFramework->SaveModified(*this))
        return false;
    // The flags go up only after the old design has been dealt with, so a failure to save that one
    // is still reported and just the opening runs silently.
    myNoRecentFile = addToRecent ? 0 : 1;
    myAutomationCall = 1;
    bool ok = myFramework->OpenDocumentFile(*this, path);
    myNoRecentFile = 0;
    myAutomationCall = 0;
    return ok;
}

bool CVEMODoc::SaveFromAutomation(bool addToRecent)
{
    myAutomationCall = 1;
    myNoRecentFile = addToRecent ? 0 : 1;
    // A design without a path is marked modified so that SaveModifiedWithOption cannot skip it and
    // FileSave is reached. A named design without changes returns true and writes nothing.
    if (myPathName.empty())
        SetModifiedFlag(true);
    bool ok = SaveModifiedWithOption(-1);
    myAutomationCall = 0;
    myNoRecentFile = 0;
    return ok;
}

bool CVEMODoc::SaveAsFromAutomation(const std::string& path, bool addToRecent)
{
    myAutomationCall = 1;
    myNoRecentFile = addToRecent ? 0 : 1;
    bool ok = myFramework->SaveAs(*this, path);
    myAutomationCall = 0;
    myNoRecentFile = 0;
    return ok;
}

bool CVEMODoc::RevertFromAutomation()
{
    myAutomationCall = 1;
    // Without changes there is nothing to revert, and the answer is true without a reload.
    bool result = !myModified;
    if (myModified) {
        // The path is copied before it is cleared; the framework then meets an unmodified, unnamed
        // document and has no changes to ask about.
        std::string kept = myPathName;
        SetModifiedFlag(false);
        myPathName.clear();
        myNoRecentFile = 1;
        if (kept.empty())
            result = myFramework->FileNew(*this);
        else
            result = myFramework->OpenDocumentFile(*this, kept);
        myNoRecentFile = 0;
    }
    myAutomationCall = 0;
    return result;
}

bool CVEMODoc::IsFileReadOnly() const
{
    // A bare name is not tested, since it would be looked up in whatever folder is current.
    return !myPathName.empty() && hasSeparator(myPathName) && IsPathReadOnly(myPathName);
}

std::string CVEMODoc::GetFileName() const
{
    if (myPathName.empty() || !hasSeparator(myPathName))
        return myTitle;
    return FileNameOfPath(myPathName);
}

void CVEMODoc::SetCaptionText(const std::string& text)
{
    myCaptionOverride = text;
    if (!text.empty()) {
        // Only the first override saves the title: setting "A", then "B", then an empty text
        // brings back the title from before "A", or the one SetPathName stored meanwhile.
        if (mySavedTitle.empty())
            mySavedTitle = myTitle;
        myFramework->SetWindowTitle(text);
    } else if (!mySavedTitle.empty()) {
        myTitle = mySavedTitle;
        mySavedTitle.clear();
        showTitle();
    }
}
