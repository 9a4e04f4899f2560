/*
 * Declares the modal dialog that puts the C-code file settings on screen. The fields are loaded
 * when DoModal starts, stored on Generate and on Close, and compared with the settings at opening
 * once the loop ends. SetLastFolder has to be called before DoModal to have an effect on that run.
 */
#pragma once
// "Generate C Code": the output base names and destination folder of the C-code generation, its
// options and the generation itself.
#include "foundation/ModalDialog.h"

#include <QDialog>
#include <functional>
#include <string>

#include "mcucode/McuFileCodeOptions.h"

class DestinationFolderBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class McuWriteCodeDlg : public ModalDialog<McuWriteCodeDlg>
{
public:
    static constexpr int kDialogId = 5001;
    // 0x20000 + 5001 gives 136073, which is 0x21389.
    static constexpr unsigned kHelpContext = 0x20000 + kDialogId;

    explicit McuWriteCodeDlg(QWidget* parent = nullptr);

    // The circuit folder of a design that was never saved.
    void SetLastFolder(const std::string& folder) { myLastFolder = folder; }
    // Returns the result of the modal loop; whether the design gets marked does not depend on it.
    int DoModal();

    // The accessors hand out the dialog's own widgets, which the caller must not delete or keep
    // after the dialog is gone.
    QLineEdit* CircuitFolderEdit() const { return myCircuitFolder; }
    QLineEdit* SpecifiedEdit() const { return mySpecified; }
    QLineEdit* ModHEdit() const { return myModH; }
    QLineEdit* ModCEdit() const { return myModC; }
    QLineEdit* ApiHEdit() const { return myApiH; }
    QLineEdit* ApiCEdit() const { return myApiC; }
    QRadioButton* CircuitDirRadio() const { return myUseCircuitDir; }
    QRadioButton* SpecifyDirRadio() const { return mySpecifyDir; }
    QPushButton* GenerateButton() const { return myGenerate; }
    QPushButton* CloseButton() const { return myClose; }
    QPushButton* BrowseButton() const { return myBrowse; }
    QPushButton* OptionsButton() const { return myOptions; }
    QPushButton* FunctionsButton() const { return myFunctions; }
    QPushButton* HelpButton() const { return myHelp; }

    // The constructor connects buttons to these handlers through lambdas; being public, they can
    // also be called without a click.
    void OnGenerate();
    void OnClose();
    void OnBrowse();
    void OnOptions();
    void OnFunctions();
    void OnHelp();

private:
    void initFields();
    void updateEnabling();
    // Reads the fields back into the options.
    void storeFields();

    QLineEdit* myCircuitFolder = nullptr;
    QLineEdit* mySpecified = nullptr;
    QLineEdit* myModH = nullptr;
    QLineEdit* myModC = nullptr;
    QLineEdit* myApiH = nullptr;
    QLineEdit* myApiC = nullptr;
    QRadioButton* myUseCircuitDir = nullptr;
    QRadioButton* mySpecifyDir = nullptr;
    QPushButton* myGenerate = nullptr;
    QPushButton* myClose = nullptr;
    QPushButton* myBrowse = nullptr;
    QPushButton* myOptions = nullptr;
    QPushButton* myFunctions = nullptr;
    QPushButton* myHelp = nullptr;
    DestinationFolderBox* myDestination = nullptr;
    // Used only when the active document yields no output folder.
    std::string myLastFolder;
    // The options as initFields read them, so it means something only once DoModal has begun.
    McuFileSettings myAtOpening;
};
