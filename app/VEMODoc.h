#pragma once
// The one document of the single-document program. It holds no design data (the managers do): it
// keeps the file path, the title shown in the main window, the modified flag and the two automation
// flags, asks before a read-only file is overwritten and hands saving to the view model.
#include "foundation/core/MessageHook.h"

#include <functional>
#include <string>

class VEMOViewModel;

class CVEMODoc
{
public:
    // The document template's string: title, no new-file name, type name, filter, extension and the
    // registry type id and name.
    static constexpr const char* kDocString =
        "QuorlexDesigner2\n\nQuorlexDesigner2\nCircuit Files (*.vmo)\n.vmo\nQuorlexDesigner2.Document\n"
        "QuorlexDesigner2 Document";
    // The program's title.
    static constexpr const char* kCaption = vemo::kDesignProgramTitle;
    static constexpr const char* kDefaultTitle = "Untitled";

    // What the application frame does for the document: File New, opening a path, File Save with its
    // name prompt, recent files and the main window. The main frame installs its own; the default
    // works headless (no prompt: a document without a path cannot be saved).
    class Framework
    {
    public:
        virtual ~Framework() = default;
        virtual bool FileNew(CVEMODoc& doc);
        virtual bool OpenDocumentFile(CVEMODoc& doc, const std::string& path);
        // File Save: the path when there is one, else the name prompt (none headless: false).
        virtual bool FileSave(CVEMODoc& doc);
        virtual bool SaveAs(CVEMODoc& doc, const std::string& path);
        // The question before a modified document is replaced: false when the user cancels (none
        // headless).
        virtual bool SaveModified(CVEMODoc& doc) { return true; }
        virtual void AddToRecentFileList(const std::string& path) {}
        virtual void ShowMainWindow() {}
        virtual void SetWindowTitle(const std::string& title) {}
    };

    CVEMODoc();
    virtual ~CVEMODoc();
    CVEMODoc(const CVEMODoc&) = delete;
    CVEMODoc& operator=(const CVEMODoc&) = delete;

    void SetView(VEMOViewModel* view) { myView = view; }
    VEMOViewModel* GetView() const { return myView; }
    // Null restores the default; the document does not own it.
    void SetFramework(Framework* framework);
    Framework& GetFramework() const { return *myFramework; }

    // The class library's document state.
    const std::string& GetPathName() const { return myPathName; }
    const std::string& GetTitle() const { return myTitle; }
    void SetTitle(const std::string& title);
    bool IsModified() const { return myModified; }

    // Overrides of the document operations.
    bool OnNewDocument();
    void SetPathName(const std::string& path, bool addToRecent = true);
    void SetModifiedFlag(bool modified = true);
    bool OnSaveDocument(const std::string& path);
    // Opening: the path becomes the document's and the view loads it. False after the view's report.
    bool OnOpenDocument(const std::string& path);
    // Shows the standard message unless an automation call is running; false when nothing was shown.
    bool ReportSaveLoadException(const std::string& path, bool saving, int errorCode);
    void DeleteContents() {}

    // Operations of the automation object model.
    bool SaveModifiedWithOption(int option);
    bool NewFromAutomation(int option);
    bool OpenFromAutomation(const std::string& path, bool addToRecent, int option);
    bool SaveFromAutomation(bool addToRecent);
    bool SaveAsFromAutomation(const std::string& path, bool addToRecent);
    bool RevertFromAutomation();
    bool IsFileReadOnly() const;
    std::string GetFileName() const;
    void SetCaptionText(const std::string& text);

    // Whether the file exists and the user may not write it (the read-only attribute of this system).
    static bool IsPathReadOnly(const std::string& path);
    // Gives the owner write permission back; false when the file stays read-only for the user.
    static bool ClearReadOnly(const std::string& path);

    // What the main window shows: the caption override when set, else the title.
    std::string GetDisplayedTitle() const { return myCaptionOverride.empty() ? myTitle : myCaptionOverride; }
    const std::string& GetCaptionOverride() const { return myCaptionOverride; }
    const std::string& GetSavedTitle() const { return mySavedTitle; }
    bool GetNoRecentFile() const { return myNoRecentFile != 0; }
    bool IsAutomationCall() const { return myAutomationCall != 0; }
    void SetNoRecentFile(bool on) { myNoRecentFile = on ? 1 : 0; }
    void SetAutomationCall(bool on) { myAutomationCall = on ? 1 : 0; }

    // The new-document flag of the application (default chips for a new design, set by automation).
    bool GetNewDocumentDefaultChips() const { return myNewDocumentDefaultChips; }
    void SetNewDocumentDefaultChips(bool on) { myNewDocumentDefaultChips = on; }

private:
    void showTitle();

    VEMOViewModel* myView = nullptr;
    Framework* myFramework = nullptr;
    std::string myPathName;
    std::string myTitle = kDefaultTitle;
    bool myModified = false;
    unsigned char myNoRecentFile = 0;
    unsigned char myAutomationCall = 0;
    std::string myCaptionOverride;
    std::string mySavedTitle;
    bool myNewDocumentDefaultChips = true;
};

// The part of a path after its last separator (backslash or slash); the whole path without one.
std::string FileNameOfPath(const std::string& path);
