#pragma once
// "Select Folder": a folder picker with a typed "Folder:" field, the folders of the shown folder,
// completion of typed names and the creation of missing folders.
#include "foundation/ModalDialog.h"

#include <QDialog>
#include <functional>
#include <string>

class QLineEdit;
class QListWidget;
class QPushButton;

class McuFolderBrowser : public ModalDialog<McuFolderBrowser>
{
public:
    McuFolderBrowser(const std::string& initialFolder, QWidget* parent = nullptr);

    int DoModal();

    // The chosen folder, ending with a separator, after the user confirmed.
    const std::string& GetFolder() const { return myFolder; }
    QLineEdit* FolderEdit() const { return myEdit; }
    QListWidget* FolderList() const { return myList; }
    QPushButton* OpenButton() const { return myOpen; }
    QPushButton* CancelButton() const { return myCancel; }

    // Checks the typed folder; on success the browser closes with OK.
    void OnOpen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Moves into the folder: it becomes the shown folder, its folders are listed.
    void navigate(const std::string& folder);
    // Asks whether to create the missing folder text; true when it exists afterwards.
    bool offerCreation(const std::string& text, bool afterEnter);
    void onEnter();
    void onTextTyped(bool deleting);
    void complete();
    // The field's text, a relative one taken from the shown folder.
    std::string typedText() const;

    std::string myFolder;
    QLineEdit* myEdit = nullptr;
    QListWidget* myList = nullptr;
    QPushButton* myOpen = nullptr;
    QPushButton* myCancel = nullptr;
};
