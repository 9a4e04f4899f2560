#pragma once
// The document manager: the file dialogs start in the folder the user last chose a design in.
#include <functional>
#include <string>

class QFileDialog;

// The folder last chosen in a file dialog (registry "QuorlexDesigner2", "LastFolder"); the Circuits
// folder when none was stored. A folder in an installed copy's data is neither stored nor given.
std::string GetLastFolder();
void SetLastFolder(const std::string& folder);

class DocumentManager
{
public:
    // Runs the file dialog: (proposal, title, open dialog, filter) -> the chosen path, empty when the
    // user cancels. The default is the platform's file dialog; tests install their own.
    using FileDialog = std::function<std::string(const std::string& proposal, const std::string& title,
                                                 bool openDialog, const std::string& filter)>;
    static FileDialog SetFileDialog(FileDialog dialog);
    // The platform dialog's set-up: start at the proposal; an open dialog has the sample designs' folder
    // among the places of its side bar.
    static void PrepareFileDialog(QFileDialog& dialog, const std::string& proposal, bool openDialog,
                                  const std::string& filter);

    DocumentManager() = default;
    virtual ~DocumentManager() = default;

    // The proposal the dialog starts with: a name without a folder is put in the last folder ("*.vmo"
    // for an empty name); a name with a folder is kept, unless the folder lies in the installed data:
    // then the name goes to the user's designs folder.
    static std::string ProposeFileName(const std::string& fileName);
    // The folder of a chosen path, with its separator.
    static std::string FolderOfPath(const std::string& path);

    // fileName in: the proposal; out: the chosen path. True when the user confirmed.
    bool DoPromptFileName(std::string& fileName, const std::string& title, unsigned flags, bool openDialog);
};
