#pragma once
// Three small dialogs of the view's commands: the simulation set-up, the save dialog that chooses the
// file and format of a chip's configuration data, and the start address of Motorola S-record output.
#include "foundation/ModalDialog.h"

#include <QDialog>
#include <QFileDialog>
#include <array>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;

// One entry of the export-format table: the filter text, the extension without its dot, the format.
struct ExportFormat
{
    std::string filter;
    std::string extension;
    int format;
};
const std::array<ExportFormat, 8>& ExportFormatTable();

class SetupSimulation : public ModalDialog<SetupSimulation>
{
    Q_OBJECT
public:
    static constexpr int kDialogId = 1016;
    static constexpr int kApplyId = 12321;

    explicit SetupSimulation(double clockKHz, QWidget* parent = nullptr);

    double endTime = 1.0;
    double startTime = 0.0;
    double timeStep = 0.0;
    int iterations = 0;
    int showEquations = 0;
    int interpretedOnly = 0;
    int showPerformance = 0;
    bool valid = false;
    bool applied = false;

    // (end - start) / time step rounded, held within the int range.
    static int IterationsFor(double startTime, double endTime, double timeStep);
    // Reads the edits back and checks the span; false (with the message shown) when refused.
    bool Apply();
    // Puts the fields into the controls.
    void ShowFields();
    int DoModal();

    QLineEdit* EndTimeEdit() const { return endEdit; }
    QLineEdit* StartTimeEdit() const { return startEdit; }
    QPushButton* ApplyButton() const { return applyButton; }

    // OK runs Apply and closes when it is valid; Cancel closes with OK after an accepted Apply.
    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void onChanged();
    bool readBack();

    QLineEdit* endEdit = nullptr;
    QLineEdit* startEdit = nullptr;
    QLineEdit* stepEdit = nullptr;
    QLineEdit* iterationsEdit = nullptr;
    QCheckBox* equationsBox = nullptr;
    QCheckBox* interpretedBox = nullptr;
    QCheckBox* performanceBox = nullptr;
    QPushButton* applyButton = nullptr;
    bool loading = false;
};

class CWriteConfigDataDlg : public QFileDialog
{
    Q_OBJECT
public:
    CWriteConfigDataDlg(int formatCode, const std::string& fileName, QWidget* parent = nullptr);

    // The one-based filter entry of the first record with the format, 0 when none.
    static int InitialFilterFor(int formatCode);
    // The format for a chosen filter entry (one-based) and file name.
    static int SelectedFormatFor(int filterEntry, const std::string& fileName);
    // The filter as the table gives it, MFC style, ending in "||".
    static std::string FilterText();

    int DoModal();
    int GetSelectedFormat() const;
    std::string GetPathName() const;
};

class StartAddressDlg : public ModalDialog<StartAddressDlg>
{
    Q_OBJECT
public:
    static constexpr int kDialogId = 1017;

    StartAddressDlg(int formatCode, QWidget* parent = nullptr);

    int addressBytes = 0;
    std::string addressText = "0";

    // Hexadecimal digits only (blanks around them allowed): no sign, no "0x".
    static bool ParseAddress(const std::string& text, long& value);
    // Whether the text is an address that leaves room for the data within the record's address field.
    static bool IsAcceptable(const std::string& text, int addressBytes);
    int GetAddress() const;
    int DoModal();
    QLineEdit* AddressEdit() const { return edit; }

    // Closes only on an acceptable address; beeps otherwise.
    void accept() override;

private:
    QLineEdit* edit = nullptr;
};
