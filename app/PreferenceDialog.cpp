#include "app/PreferenceDialog.h"

#include "chip/ChipSettingsDlg.h"
#include "config/SerialPorts.h"
#include "wiring/CWirePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QWidget* page(QTabWidget* tabs, const QString& caption)
{
    auto* w = new QWidget(tabs);
    new QVBoxLayout(w);
    tabs->addTab(w, caption);
    return w;
}

} // namespace

CPreferenceDialog::CPreferenceDialog(CPreferenceSheet& sheet, QWidget* parent) : QDialog(parent), sheet(sheet)
{
    setWindowTitle(QStringLiteral("Preferences"));
    showMessage = [this](const QString& text) { QMessageBox::warning(this, windowTitle(), text); };
    auto* layout = new QVBoxLayout(this);
    tabs = new QTabWidget(this);
    layout->addWidget(tabs);

    // Chip
    QWidget* chipTab = page(tabs, QStringLiteral("Chip"));
    auto* clockBox = new QGroupBox(QStringLiteral("Master Clock Frequency (fc)"), chipTab);
    auto* cf = new QFormLayout(clockBox);
    frequencyEdit = new QLineEdit(clockBox);
    frequencyEdit->setText(QString::asprintf("%g", double(sheet.chipPage.defaultFrequency)));
    auto* freqRow = new QHBoxLayout;
    freqRow->addWidget(frequencyEdit);
    freqRow->addWidget(new QLabel(QStringLiteral("kHz"), clockBox));
    cf->addRow(QStringLiteral("Default frequency for new chips:"), freqRow);
    chipTab->layout()->addWidget(clockBox);
    auto* typeBox = new QGroupBox(QStringLiteral("Chip Type"), chipTab);
    auto* tf = new QFormLayout(typeBox);
    chipTypeCombo = new QComboBox(typeBox);
    AppendChipTypeListItems(chipTypeCombo);
    int item = chipTypeCombo->findData(sheet.chipPage.defaultChipType);
    sheet.chipPage.defaultChipTypeItem = item < 0 ? 0 : item;
    chipTypeCombo->setCurrentIndex(sheet.chipPage.defaultChipTypeItem);
    tf->addRow(QStringLiteral("Default type for new chips:"), chipTypeCombo);
    chipTab->layout()->addWidget(typeBox);
    autoplaceCheck = new QCheckBox(QStringLiteral("Interrogate target board and autoplace chips"), chipTab);
    autoplaceCheck->setChecked(sheet.chipPage.autoplaceChips != 0);
    chipTab->layout()->addWidget(autoplaceCheck);

    // CAM
    QWidget* camTab = page(tabs, QStringLiteral("CAM"));
    auto* camBox = new QGroupBox(QStringLiteral("Insert New CAM"), camTab);
    auto* cl = new QVBoxLayout(camBox);
    camDialogCheck =
        new QCheckBox(QStringLiteral("Display settings dialog upon creation\n of new CAM"), camBox);
    camDialogCheck->setChecked(sheet.camPage.showDialogOnCreate != 0);
    cl->addWidget(camDialogCheck);
    camTab->layout()->addWidget(camBox);

    // Wires
    wirePage = new CWirePage(tabs);
    wirePage->Preferences() = sheet.wirePage;
    wirePage->UpdateColorSample(0);
    wirePage->SetSampleFont("default", 0, 0, false);
    wirePage->DoDataExchange(false);
    tabs->addTab(wirePage, wirePage->Caption());

    // Serial Port
    QWidget* serialTab = page(tabs, QStringLiteral("Serial Port"));
    auto* sf = new QFormLayout;
    portCombo = new QComboBox(serialTab);
    portCombo->setEditable(true);
    for (const std::string& port : vemo::serial::EnumerateCommPorts())
        portCombo->addItem(QString::fromStdString(port));
    const int portItem = portCombo->findText(QString::fromStdString(sheet.serialPage.appliedPort));
    if (portItem >= 0)
        portCombo->setCurrentIndex(portItem);
    else
        portCombo->setEditText(QString::fromStdString(sheet.serialPage.appliedPort));
    sf->addRow(QStringLiteral("Select Serial Port"), portCombo);
    portStatusEdit = new QLineEdit(serialTab);
    portStatusEdit->setReadOnly(true);
    sf->addRow(QStringLiteral("Status of selected port:"), portStatusEdit);
    baudRateCombo = new QComboBox(serialTab);
    baudRateCombo->setEditable(true);
    for (const char* rate : CSerialPage::kBaudRates)
        baudRateCombo->addItem(QString::fromLatin1(rate));
    baudRateCombo->setEditText(QString::fromStdString(sheet.serialPage.baudRate));
    sf->addRow(QStringLiteral("Baud rate:"), baudRateCombo);
    static_cast<QVBoxLayout*>(serialTab->layout())->addLayout(sf);
    sheet.serialPage.selectedPort = sheet.serialPage.appliedPort;
    evaluatePort(portCombo->currentText());
    connect(portCombo, &QComboBox::currentTextChanged, this, [this](const QString& t) { evaluatePort(t); });

    // Display
    QWidget* displayTab = page(tabs, QStringLiteral("Display"));
    soundCheck = new QCheckBox(QStringLiteral("Enable Sound"), displayTab);
    soundCheck->setChecked(sheet.displayPage.enableSound != 0);
    wireLabelCheck = new QCheckBox(QStringLiteral("Show wire labels"), displayTab);
    wireLabelCheck->setChecked(sheet.displayPage.wireLabelState == 1);
    flashItemsCheck = new QCheckBox(QStringLiteral("Enable Flash Memory Download Menu Items"), displayTab);
    flashItemsCheck->setChecked(sheet.displayPage.enableFlashMenuItems != 0);
    activeColoursCheck = new QCheckBox(QStringLiteral("Enable actifve chip colors"), displayTab);
    activeColoursCheck->setChecked(sheet.displayPage.activeChipColors != 0);
    for (QWidget* w : {static_cast<QWidget*>(soundCheck), static_cast<QWidget*>(wireLabelCheck),
                       static_cast<QWidget*>(flashItemsCheck)})
        displayTab->layout()->addWidget(w);
    displayTab->layout()->addWidget(
        new QLabel(QStringLiteral("(For use with boards that have Flash Memory)"), displayTab));
    displayTab->layout()->addWidget(activeColoursCheck);
    // The colour-scheme controls stay hidden.
    activeColoursCheck->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPreferenceDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CPreferenceDialog::evaluatePort(const QString& text)
{
    const std::string port = text.toStdString();
    sheet.serialPage.selectedPort = port;
    sheet.serialPage.portStatusText = vemo::serial::GetCommPortStatusText(port);
    portStatusEdit->setText(QString::fromStdString(sheet.serialPage.portStatusText));
}

bool CPreferenceDialog::Apply()
{
    double frequency = 0.0;
    if (!ParseDecimalPrefix(frequencyEdit->text().toStdString(), frequency) ||
        !CChipPage::IsValidFrequency(float(frequency))) {
        tabs->setCurrentIndex(0);
        frequencyEdit->setFocus();
        showMessage(QStringLiteral("Please enter a number between 0.001 and 100000."));
        return false;
    }
    sheet.chipPage.defaultFrequency = float(frequency);
    sheet.chipPage.defaultChipTypeItem = std::max(0, chipTypeCombo->currentIndex());
    sheet.chipPage.defaultChipType = chipTypeCombo->currentData().isValid()
                                         ? chipTypeCombo->currentData().toInt()
                                         : sheet.chipPage.defaultChipType;
    sheet.chipPage.autoplaceChips = autoplaceCheck->isChecked() ? 1 : 0;
    sheet.camPage.showDialogOnCreate = camDialogCheck->isChecked() ? 1 : 0;
    wirePage->OnApply();
    sheet.wirePage = wirePage->Preferences();
    sheet.serialPage.baudRate = baudRateCombo->currentText().toStdString();
    sheet.serialPage.appliedPort = sheet.serialPage.selectedPort;
    sheet.displayPage.enableSound = soundCheck->isChecked() ? 1 : 0;
    sheet.displayPage.wireLabelState = wireLabelCheck->isChecked() ? 1 : 0;
    sheet.displayPage.enableFlashMenuItems = flashItemsCheck->isChecked() ? 1 : 0;
    sheet.displayPage.activeChipColors = activeColoursCheck->isChecked() ? 1 : 0;
    sheet.UpdateFlashMenuItems(false);
    return true;
}

void CPreferenceDialog::accept()
{
    if (Apply())
        QDialog::accept();
}

int CPreferenceSheet::DoModal(QWidget* parent)
{
    CPreferenceDialog dlg(*this, parent);
    return dlg.exec();
}
