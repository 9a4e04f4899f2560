#pragma once
// The "Preferences" sheet on screen: the Chip, CAM, Wires, Serial Port and Display pages over the
// values of a CPreferenceSheet. OK takes the pages' values when every page accepts them.
#include "app/PreferenceSheet.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;
class CWirePage;

class CPreferenceDialog : public QDialog
{
    Q_OBJECT
public:
    CPreferenceDialog(CPreferenceSheet& sheet, QWidget* parent = nullptr);

    // Checks the pages and copies their values into the sheet; false (nothing taken, the failing page
    // shown) when a value is refused.
    bool Apply();
    void accept() override;

    // Shows the refusal; tests replace the message box.
    std::function<void(const QString&)> showMessage;

    QTabWidget* tabs = nullptr;
    QLineEdit* frequencyEdit = nullptr;  // 1431
    QComboBox* chipTypeCombo = nullptr;  // 1424
    QCheckBox* autoplaceCheck = nullptr; // 1449
    QCheckBox* camDialogCheck = nullptr; // 1423
    CWirePage* wirePage = nullptr;
    QLineEdit* portStatusEdit = nullptr;     // 1427
    QComboBox* baudRateCombo = nullptr;      // 1429
    QComboBox* portCombo = nullptr;          // 1425
    QCheckBox* soundCheck = nullptr;         // 1404
    QCheckBox* wireLabelCheck = nullptr;     // 1413
    QCheckBox* flashItemsCheck = nullptr;    // 1412
    QCheckBox* activeColoursCheck = nullptr; // 1443

private:
    void evaluatePort(const QString& text);

    CPreferenceSheet& sheet;
};
