#pragma once
// The equation debug dialogs: the debug settings of one CAM (stored as the CAM's variables) and the
// text window that shows a program text with its returned data and lets the user step or run on.
#include "foundation/ModalDialog.h"

#include <QDialog>
#include <array>
#include <functional>
#include <string>

class CAMg;
class QCheckBox;
class QLabel;
class QPlainTextEdit;

class Ip_debug_dialog : public ModalDialog<Ip_debug_dialog>
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 3001;
    static constexpr int kCheckCount = 60;
    static constexpr int IDC_TRACE_FILE = 3013, IDC_TRACE_NAME = 3016, IDC_DISPLAY_TRAFFIC = 3146,
                         IDC_SIMULATION_TRACE = 3157;
    // The ids of the 60 netlist boxes, in order.
    static const std::array<int, kCheckCount>& CheckIds();

    Ip_debug_dialog(CAMg* cam, QWidget* parent);

    int DoModal();
    void OnInitDialog();
    void OnOK();
    void OnCancel();
    void OnTraceFile();
    void OnSimulationTrace();

    QCheckBox* NetlistBox(int k) const { return myChecks[size_t(k)]; }
    QCheckBox* DisplayTrafficBox() const { return myDisplayTraffic; }
    QCheckBox* SimulationTraceBox() const { return mySimulationTrace; }
    QLabel* TraceName() const { return myTraceName; }
    // Whether the k-th netlist box would be visible with the dialog shown.
    bool IsBoxShown(int k) const { return myShown[size_t(k)]; }

    // Chooses the traffic file; empty when the user cancels.
    using FileChooser = std::function<std::string(QWidget* parent)>;
    static FileChooser SetFileChooser(FileChooser chooser);

protected:
    void reject() override;
    void accept() override;

private:
    CAMg* myCam;
    std::array<QCheckBox*, kCheckCount> myChecks{};
    std::array<bool, kCheckCount> myShown{};
    QLabel* myTraceName = nullptr;
    QCheckBox* myDisplayTraffic = nullptr;
    QCheckBox* mySimulationTrace = nullptr;
};

class DisplayText : public ModalDialog<DisplayText>
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 3160;
    static constexpr int IDC_TEXT = 3161, IDC_RUN = 3163, IDC_STEP = 3164;

    DisplayText(QWidget* parent, const std::string& text);

    int DoModal();
    void OnInitDialog();
    void OnRun();
    void OnStep();
    // 1 after RUN, 0 after STEP or when closed otherwise.
    int GetRunFlag() const { return myRun; }
    QPlainTextEdit* TextControl() const { return myEdit; }
    // The text as the edit control gets it: one CR LF ended line per line feed, each at most 4095
    // characters, the last line also without a line feed.
    static std::string FormatText(const std::string& text);

protected:
    void reject() override;
    void accept() override;

private:
    std::string myText;
    int myRun = 0;
    QPlainTextEdit* myEdit = nullptr;
};

namespace vemo {
// Shows a text in the modal text window over the parent; the run flag it was left with.
int showDisplayText(QWidget* parent, const std::string& text);
} // namespace vemo
