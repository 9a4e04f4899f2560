#pragma once
// The chip settings sheet: a "Clocks" page (master clock, chopper and system dividers, the four core
// clocks, OUTCLK) and a "Chip" page (power setting, pull-ups, PROM support), titled with the chip's
// name; and the list of the four chip types for combo boxes.
#include "foundation/ModalDialog.h"

#include <QDialog>
#include <QSpinBox>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class chip;

// A spin control whose up arrow lowers the value. Held down, it steps by the step of the last
// acceleration whose time has passed. Only its arrows show: the value it holds is the hidden buddy.
class DownSpinBox : public QSpinBox
{
public:
    struct Acceleration
    {
        int afterMs;
        int step;
    };
    DownSpinBox(QWidget* parent, int maximum);
    void SetAccelerations(std::vector<Acceleration> steps) { accelerations = std::move(steps); }
    // The step after the control was held for that long.
    int StepAfter(qint64 heldMs) const;
    void stepBy(int steps) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Milliseconds of a steady clock; tests replace it.
    std::function<qint64()> clock;
    // A press of an arrow (mouse or key) begins holding, its release ends it.
    void BeginHold();
    void EndHold() { holdStart = -1; }

protected:
    StepEnabled stepEnabled() const override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    std::vector<Acceleration> accelerations{{0, 1}};
    qint64 holdStart = -1;
};

class ClocksPage : public QWidget
{
public:
    static constexpr double kMinMaster = 0.001, kMaxMaster = 40000.0; // kHz

    explicit ClocksPage(QWidget* parent = nullptr);

    // Spin ranges, the clocks from the fields set by the caller (masterText and the divisors), the
    // texts; the change handlers work from then on.
    void OnInitDialog();
    void OnClockChanged(int i);
    void OnSystemChanged();
    void OnChopperChanged();
    void OnMasterTextChanged();
    void OnMasterKillFocus();
    // False while the master clock is out of range (the sheet stays on the page).
    bool OnKillActive();
    bool IsMasterOutOfRange() const;

    std::array<std::string, 4> clockResultText;
    std::array<int, 4> clockDivisor{1, 1, 1, 1};
    std::string masterText;
    std::array<int, 4> clockHalf{};
    std::string outclkText = "None";
    int chopperIndex = 0;
    int chopperDivisor = 1;
    std::string chopperResultText;
    int systemDivisor = 1;
    int systemHalf = 0;
    std::string systemResultText;
    float systemClock = 0.0f;
    float masterClock = 0.0f;
    bool initialised = false;

    // Out-of-range focus losses of all clocks pages in this run.
    static int outOfRangeCount;
    // Tests replace the beep and the message box.
    std::function<void()> beep;
    std::function<void(const QString&)> showMessage;

    // Controls
    std::array<QLabel*, 4> clockResult{};
    std::array<QLineEdit*, 4> clockDivisorEdit{};
    std::array<DownSpinBox*, 4> clockSpin{};
    QLineEdit* masterEdit = nullptr;
    QComboBox* outclkCombo = nullptr;
    DownSpinBox* chopperSpin = nullptr;
    QLineEdit* chopperDivisorEdit = nullptr;
    QLabel* chopperResult = nullptr;
    QLineEdit* systemDivisorEdit = nullptr;
    DownSpinBox* systemSpin = nullptr;
    QLabel* systemResult = nullptr;

    // Fields to controls (false) or controls to fields (true).
    void DoDataExchange(bool save);

protected:
    // The master clock field's focus loss to another control of the window.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clockHandler(int i);
    void systemHandler();
    void chopperHandler();
    void parseMaster();
    void colourMaster();
    bool exchanging = false;
};

class ChipSettingsPage : public QWidget
{
public:
    explicit ChipSettingsPage(QWidget* parent = nullptr);
    void DoDataExchange(bool save);

    int powerMode = 0; // 0 "High Bandwidth", 1 "Low Power"
    int din = 0;
    int cfgflgActivate = 0;
    int prom = 0;

    QRadioButton* highBandwidth = nullptr; // 2432
    QRadioButton* lowPower = nullptr;      // 2433
    QCheckBox* dinCheck = nullptr;         // 2434
    QCheckBox* cfgflgCheck = nullptr;      // 2435
    QCheckBox* promCheck = nullptr;        // 2438
};

class ChipSettingsDlg : public ModalDialog<ChipSettingsDlg>
{
public:
    explicit ChipSettingsDlg(const std::string& chipName, QWidget* parent = nullptr);

    int DoModal() { return RunModalLoop(); }

    // The pages' fields from the chip, and the controls from the fields.
    void LoadFromChip(const chip& c);
    // After OK: the chip takes the pages' values, the design is marked modified and the chip's CAMs
    // check their design rules again.
    void StoreToChip(chip& c) const;
    // OK: accepted only when the clocks page can be left.
    void accept() override;
    // The Help button and F1: the help of the active page.
    void OnHelp();
    static constexpr unsigned kClocksHelp = 133072, kChipHelp = 133073;
    // Shows that no help could be opened; tests replace the message box.
    std::function<void(const QString&)> showMessage;

    ClocksPage* clocksPage = nullptr;
    ChipSettingsPage* chipPage = nullptr;
    QTabWidget* tabs = nullptr;

protected:
    // A click on another tab leaves the clocks page only when the page allows it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Another way to the other page (the keyboard): the page is left, or the sheet goes back to it.
    void pageChanged(int index);
    int shownPage = 0;
    bool leaveAllowed = false;
};

// The four chip-type names in index order, each with its index as item data.
void AppendChipTypeListItems(QComboBox* combo);
