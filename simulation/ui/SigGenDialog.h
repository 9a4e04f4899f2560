#pragma once
// The dialog "Signal Generator Control": edits one generator's waveform type, output mode and values,
// chooses its signal data file, and closes only with "Done" once every field is valid.
#include "foundation/ModalDialog.h"

#include <QDialog>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CHoverButton;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class sigGen;

class SigGenDialog : public ModalDialog<SigGenDialog>
{
    Q_OBJECT
public:
    // Control ids of the template.
    enum : int {
        kDone = 1,
        kHelp = 9,
        kPicture = 4094,
        kOutputGroup = 4084,
        kDifferential = 4087,
        kSingleEnded = 4088,
        kSignalDataGroup = 4068,
        kFileName = 4011,
        kChooseFile = 4006,
    };
    // Window message the dialog posts itself when a value field loses the focus.
    static constexpr int kMsgValidateField = 0x408;
    // Help context used when a type and output mode have none of their own.
    static constexpr unsigned kDefaultHelpContext = 0x20FA1;

    explicit SigGenDialog(sigGen& generator, QWidget* parent = nullptr);
    ~SigGenDialog() override;

    // The dialog over the generator, run modally; 1 after "Done".
    static int Run(sigGen& generator, QWidget* parent);
    // The file chooser: returns the chosen path, empty for cancel; tests replace it.
    using ChooseHook = std::function<std::string(const std::string& initialPath, int filterIndex)>;
    static ChooseHook SetChooseHook(ChooseHook hook);
    static int LastFilterIndex();

    // "Done": stores every field (validated) and closes; false (dialog stays) on an invalid field.
    bool OnDone();
    // Stores one value field by its edit id with its checks; false after the message.
    bool StoreField(int editId);
    // Runs the checks of the fields left since their last check; false after a failed one. A click on
    // a button first settles them, and a failure takes the click.
    bool SettlePendingChecks();
    void SelectType(int type);
    void SetOutputMode(bool differential);
    void ChooseDataFile();
    // The help context of the current type and output mode.
    unsigned HelpContext() const;
    void LayOut();

    QWidget* Control(int id) const;
    QLineEdit* Edit(int id) const;
    CHoverButton* TypeButton(int type) const;
    // The slot (1..6) that a parameter group (0..9) occupies now, 0 when hidden.
    int SlotOf(int group) const;

protected:
    void reject() override {}
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Group
    {
        int edit, label, box;
        QGroupBox* widget = nullptr;
    };
    void build();
    void loadFields();
    bool isShown(int group) const;
    double* valueOf(int editId) const;
    void restoreField(int editId, double previous);
    void setId(QWidget* w, int id);
    void queuePendingChecks();

    sigGen& myGen;
    std::map<int, QWidget*> myControls;
    std::array<Group, 10> myGroups;
    std::array<int, 10> mySlots{};
    std::array<QRect, 7> mySlotRects{};
    std::array<CHoverButton*, 7> myTypeButtons{};
    QGroupBox* mySignalData = nullptr;
    QPushButton* myDoneButton = nullptr;
    QLabel* myPicture = nullptr;
    QRadioButton* myDiffRadio = nullptr;
    QRadioButton* mySingleRadio = nullptr;
    bool myClosing = false;
    // Fields that lost the focus and wait for their check; a mouse button held over the dialog holds
    // them until it is released.
    std::vector<int> myPendingChecks;
    bool myMouseHeld = false;
};
