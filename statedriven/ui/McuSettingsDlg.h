/*
 * Declares three modal dialogs that edit state held elsewhere: the CAMs' function states and the
 * shared display options. Their controls are made in the constructors, while DoModal loads the
 * current values and then runs the loop.
 */
#pragma once
// The dialogs in which the user chooses the CAMs' C functions: "CAM C Code Functions" over the whole
// design, the functions of one CAM, and "C Code Display Options".
#include "foundation/ModalDialog.h"

#include <QDialog>
#include <functional>
#include <map>
#include <string>

class CAMg;
class McuCodeView;
class McuModuleTree;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QPushButton;
class QResizeEvent;

// Edits the shared display flags through four check boxes. They are loaded by DoModal and written
// on OK; telling the observers is left to the caller.
class McuDisplayDlg : public ModalDialog<McuDisplayDlg>
{
public:
    static constexpr int kDialogId = 5004;
    // Help topics are the dialog id above a base of 0x20000, here 131072 + 5004 = 136076.
    static constexpr unsigned kHelpContext = 0x20000 + kDialogId;

    explicit McuDisplayDlg(QWidget* parent = nullptr);
    int DoModal();

    QCheckBox* BoldFaceCheck() const { return myBold; }
    QCheckBox* DescriptionCheck() const { return myDescription; }
    QCheckBox* ArgumentsCheck() const { return myArguments; }
    QCheckBox* HighlightCheck() const { return myHighlight; }

private:
    void onOk();

    QCheckBox* myBold = nullptr;
    QCheckBox* myDescription = nullptr;
    QCheckBox* myArguments = nullptr;
    QCheckBox* myHighlight = nullptr;
};

// Shows the tree on the left and the selected item's panel on the right. Since panels write while
// the dialog is open, closing has to go through done, which either keeps those writes or undoes
// them.
class McuSettingsDlg : public ModalDialog<McuSettingsDlg>
{
public:
    static constexpr int kDialogId = 5002;
    static constexpr unsigned kHelpContext = 0x20000 + kDialogId;

    explicit McuSettingsDlg(QWidget* parent = nullptr);
    ~McuSettingsDlg() override;
    int DoModal();

    McuModuleTree* GetTree() const { return myTree; }
    QComboBox* GroupByCombo() const { return myGroupBy; }
    QCheckBox* OnlyProgrammableCheck() const { return myOnlyProgrammable; }
    QPushButton* DisplayButton() const { return myDisplay; }

protected:
    void done(int result) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The smallest size, and the one from which layOut measures the extra width and height.
    static constexpr int kWidth = 700, kHeight = 470;
    void layOut();
    void initDialog();
    void onOk();
    void onCancel();
    void onDisplayOptions();

    QGroupBox* myFrame = nullptr;
    QDialogButtonBox* myButtons = nullptr;
    McuModuleTree* myTree = nullptr;
    QComboBox* myGroupBy = nullptr;
    QCheckBox* myOnlyProgrammable = nullptr;
    QPushButton* myDisplay = nullptr;
    // Placeholder for the panel's area; null once initDialog has handed the rectangle to the tree.
    QWidget* myPanelArea = nullptr;
    // Function states as text by CAM id, taken at the start of a run and read back on Cancel.
    std::map<int, std::string> mySnapshot;
    // Set by the first done; it is not reset, so a dialog object serves a single run.
    bool myCleared = false;
};

// Edits one CAM in a single code view without a tree. Its states are stored on OK.
class McuModuleSettingsDlg : public ModalDialog<McuModuleSettingsDlg>
{
public:
    static constexpr int kDialogId = 5003;
    static constexpr unsigned kHelpContext = 0x20000 + kDialogId;

    McuModuleSettingsDlg(CAMg& cam, QWidget* parent = nullptr);
    int DoModal();

    McuCodeView* GetCodeView() const { return myView; }
    QPushButton* DisplayButton() const { return myDisplay; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static constexpr int kWidth = 600, kHeight = 440;
    void layOut();
    void initDialog();
    void onOk();

    QDialogButtonBox* myButtons = nullptr;
    // Held by reference: the CAM must outlive the dialog.
    CAMg& myCam;
    // Null until initDialog, which swaps the placeholder below for it.
    McuCodeView* myView = nullptr;
    QWidget* myPanelArea = nullptr;
    QPushButton* myDisplay = nullptr;
};

namespace vemo {
// Installs the single-CAM dialog behind the CAM's "C Code..." and "&C Code Functions".
void installCamCodeFunctionsDialog();
} // namespace vemo
