#pragma once
// The "Preferences" sheet on screen: the Chip, CAM, Wires, Serial Port and Display pages over the
// values of a CPreferenceSheet. OK takes the pages' values when every page accepts them.
#include "app/PreferenceSheet.h"
#include "foundation/ModalDialog.h"

#include <QColor>
#include <QDialog>
#include <QImage>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class CWirePage;

// The colour sample of the Display page: a grey frame filled with the colour.
QImage ColourSampleImage(COLORREF colour);
// Fills from the start point over every pixel up to the border colour.
void FloodFillToBorder(QImage& img, QPoint start, QRgb fill, QRgb border);

class CPreferenceDialog : public ModalDialog<CPreferenceDialog>
{
    Q_OBJECT
public:
    CPreferenceDialog(CPreferenceSheet& sheet, QWidget* parent = nullptr);
    ~CPreferenceDialog() override;

    int DoModal() { return RunModalLoop(); }

    // Checks the pages and copies their values into the sheet; false (nothing taken, the failing page
    // shown) when a value is refused.
    bool Apply();
    void accept() override;

    // The Help button and F1: the help of the active page.
    void OnHelp();
    // The help context of a page (by tab position).
    static unsigned HelpContextOfPage(int page);
    // A character typed while the Display page is active: "cmyk set" shows the colour-scheme controls
    // of an armed page, "cmyk hide" hides them.
    void OnDisplayChar(char ch);
    bool ColourControlsShown() const;
    // The colour of the scheme entry selected in the combo box, chosen in the colour dialog.
    void OnColourSample();
    void OnResetColours();

    // Shows the refusal; tests replace the message box.
    std::function<void(const QString&)> showMessage;
    // The gesture that arms the Display page when it opens; tests replace it.
    std::function<bool()> colourGesture;
    // Picks a colour from the initial one; false when cancelled. Tests replace the colour dialog.
    std::function<bool(QColor& colour)> chooseColour;
    std::function<void()> beep;

    QTabWidget* tabs = nullptr;
    QLineEdit* frequencyEdit = nullptr;  // 1431
    QComboBox* chipTypeCombo = nullptr;  // 1424
    QCheckBox* autoplaceCheck = nullptr; // 1449
    QCheckBox* camDialogCheck = nullptr; // 1423
    CWirePage* wirePage = nullptr;
    QPlainTextEdit* portStatusEdit = nullptr; // 1427
    QComboBox* baudRateCombo = nullptr;       // 1429
    QComboBox* portCombo = nullptr;           // 1425
    QCheckBox* soundCheck = nullptr;          // 1404
    QCheckBox* wireLabelCheck = nullptr;      // 1413
    QCheckBox* flashItemsCheck = nullptr;     // 1412
    QCheckBox* activeColoursCheck = nullptr;  // 1443
    QLabel* wireLabelNote = nullptr;          // 1418
    QLabel* portListNote = nullptr;
    QGroupBox* colourGroup = nullptr;    // 1444
    QComboBox* colourCombo = nullptr;    // 1445
    QPushButton* colourSample = nullptr; // 1439
    QPushButton* resetColours = nullptr; // 1441
    // The colours as edited, taken on OK and Apply.
    std::array<COLORREF, CDisplayPage::kColourCount> colours{};

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void evaluatePort(const QString& text);
    void fillColourNames();
    void drawColourSample();
    void onPageShown(int index);
    void setColourControlsVisible(bool visible);
    void applyDisplayPage();
    QWidget* displayTab = nullptr;
    std::string typed;

    CPreferenceSheet& sheet;
};
