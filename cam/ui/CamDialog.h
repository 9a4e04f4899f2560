#pragma once
// "Set CAM Parameters": the modal dialog in which the user sets one placed CAM's instance name, clock
// assignments, radio groups, values and lookup table. Every change is committed to the CAM at once
// and its dialog equations run; OK keeps the result, Cancel lets CAMg::DoModal put the CAM back.
#include "foundation/ModalDialog.h"

#include <QDialog>
#include <array>
#include <functional>
#include <map>
#include <string>

#include "foundation/DialogLayout.h"

class CAMg;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QTimer;
class QToolButton;

class CAM_Dialog : public ModalDialog<CAM_Dialog>
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 3000;
    static constexpr int kHelpContext = 0x20000 + 3000;
    // Result of a dialog whose settings the owner chip cannot take, kept by the user.
    static constexpr int kKeepOutsideChip = 5;
    // Control ids.
    static constexpr int IDC_HEADER = 3002, IDC_INSTANCE_NAME = 3003, IDC_HELP = 3004, IDC_ERROR = 3007,
                         IDC_SYMBOL = 3008, IDC_NOTES = 3010, IDC_DEBUG = 3011, IDC_CCODE = 3012,
                         IDC_RUNTIME_ERRORS = 3015, IDC_LOOKUP_TABLE = 3156, IDC_DOCUMENTATION = 3159,
                         IDC_APPROVAL = 3414, IDC_VALUE_FIRST = 3024, IDC_DESCRIPTION_FIRST = 3029,
                         IDC_LIMITS_FIRST = 3033, IDC_REALIZED_FIRST = 3037, IDC_RADIO_LABEL_FIRST = 3041,
                         IDC_RADIO_FIRST = 3047;
    static constexpr std::array<int, 4> kClockLabelIds = {3072, 3077, 3079, 3081};
    static constexpr std::array<int, 4> kClockFrequencyIds = {3006, 3014, 3019, 3023};
    static constexpr std::array<int, 4> kClockNumberIds = {3145, 3144, 3143, 3142};
    static constexpr std::array<int, 4> kClockSpinIds = {3141, 3017, 3021, 3083};
    static constexpr int kRadioRows = 6, kRadioButtons = 4, kValueRows = 4;

    CAM_Dialog(CAMg* cam, QWidget* parent);
    ~CAM_Dialog() override;

    // Initialises the dialog and runs its modal loop; the CAM-dialog-open flag of the sheet host is set
    // meanwhile. IDOK, IDCANCEL or kKeepOutsideChip.
    int DoModal();
    void OnInitDialog();
    // The chip clocks of the CAM's clocks A to D and their frequencies (automation uses it on a dialog
    // it never shows).
    void InitClockAssignments();
    void EnsureUniqueInstanceName();
    // Builds all item controls from the CAM.
    void Refill();
    // Run after every edit, click and spin: checks, commit, equations, Refill.
    void OnParameterChanged();
    void CommitControls();
    void OnOK();
    void OnCancel();
    // An up-down notification of clock 0..3 (A..D) with its position change.
    void OnClockSpin(int clock, int delta);
    void OnLookupTable();
    void OnDocumentation();
    void OnHelp();
    void OnCCode();
    void OnTimer();

    // Data exchange: from the controls (false, with the number message, when a value edit holds no
    // number) or to them.
    bool UpdateData(bool saveAndValidate);
    bool IsValueOutOfRange(int row) const;
    CAMg* GetCam() const { return myCam; }

    // The control of a template id, null for none.
    QWidget* Control(int id) const;
    QLineEdit* ValueEdit(int row) const { return myValueEdits[size_t(row)]; }
    QAbstractButton* RadioButton(int row, int option) const;
    QLabel* ErrorLine() const { return myErrorLine; }
    // Whether the control would be visible with its dialog shown.
    bool IsControlShown(int id) const;
    // The note text the notes control got.
    const std::string& GetNotesText() const { return myNotesText; }
    // Whether the value edit is coloured as out of range.
    bool IsEditMarkedOutOfRange(int row) const;

    // Opens the CAM's documentation page (program folder, then CAM library folder, each + library + id +
    // ".html") in the help window, or reports that it is missing; a path that leaves its folder is
    // never opened. True when it was opened.
    static bool OpenDocumentation(CAMg& cam, QWidget* owner);
    // The documentation file under a root for the CAM, empty when the file is missing or lies outside it.
    static std::string DocumentationPathUnder(const std::string& root, CAMg& cam);

    // Opens a documentation file; false when it cannot. The default opens it with the desktop.
    using DocumentOpener = std::function<bool(const std::string& path)>;
    static DocumentOpener SetDocumentOpener(DocumentOpener opener);
    // The application's context help; false when not handled. None by default.
    using HelpHandler = std::function<bool(int contextId)>;
    static HelpHandler SetHelpHandler(HelpHandler handler);

    // Members exchanged with the controls.
    std::string m_header;
    std::array<int, kRadioRows> m_radio{-1, -1, -1, -1, -1, -1};
    std::array<double, kValueRows> m_value{0.0, 0.0, 0.0, 0.0};
    std::array<std::string, kValueRows> m_description, m_limits, m_realized;
    std::string m_instanceName;
    std::string m_errorText;
    std::string m_approvalText;
    std::array<double, kValueRows> m_upperLimit{1e10, 1e10, 1e10, 1e10};
    std::array<double, kValueRows> m_lowerLimit{-1e8, -1e8, -1e8, -1e8};
    std::array<double, 4> m_clockFrequency{0.0, 0.0, 0.0, 0.0};
    std::array<int, 4> m_clockAssignment{0, 1, 2, 3};

protected:
    void done(int result) override;
    void reject() override;
    void accept() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void setShown(int id, bool shown);
    void repaintValueEdits();
    void updateRunTimeErrorIndication();
    void updateNotes();
    void showErrorLine();
    bool anyValueOutOfRange() const;
    bool editsDifferFromCommitted() const;
    void paintSymbol(QWidget* frame);

    CAMg* myCam;
    vemo::DialogLayout myLayout;
    std::map<int, QWidget*> myControls;
    std::map<int, bool> myShown;
    std::array<QLineEdit*, kValueRows> myValueEdits{};
    std::array<QButtonGroup*, kRadioRows> myRadioGroups{};
    QLineEdit* myNameEdit = nullptr;
    QLabel* myErrorLine = nullptr;
    QTextEdit* myNotes = nullptr;
    QTimer* myTimer = nullptr;
    std::string myNotesText;
    // The texts the edits got at the last push to the controls.
    std::array<std::string, kValueRows> myCommittedValues;
    std::string myCommittedName;
    int myBusy = 0;
};
