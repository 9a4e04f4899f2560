/*
 * Shows a dialog with one page for C code and one for raw data, which edit the shared generation
 * options and start the matching writer. Fields are read from DrivenOptions when a page appears
 * and stored back when it is left, when the dialog ends and before generating, because the writers
 * read the options and not the widgets. GeneratePage supplies the Generate button, the destination
 * controls and the circuit check. Both pages show the same destination options, so a page must
 * store before the other one loads.
 */
#include "statedriven/ui/GenerateDlg.h"

#include "foundation/ModalDialog.h"
#include "foundation/SheetHost.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "statedriven/CircuitManager.h"
#include "statedriven/StateDrivenOptions.h"
#include "statedriven/StateDrivenWriter.h"
#include "statedriven/ui/DestinationFolderBox.h"
#include "statedriven/ui/StateDrivenSettingsDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

// ---- shared destination controls

GeneratePage::GeneratePage(QWidget* parent) : QWidget(parent)
{
    // Created without a parent; the derived page's constructor puts it into a layout, which makes
    // it a child of the page.
    myGenerate = new QPushButton("Generate");
    myGenerate->setAutoDefault(false);
    connect(myGenerate, &QPushButton::clicked, this, [this] { OnGenerate(); });
}

// Must run before loadDestination or updateEnabling, which use the pointers kept here. The derived
// page's constructor calls it and adds the box to its layout.
QWidget* GeneratePage::destinationBox()
{
    myDestination = new DestinationFolderBox;
    myUseCircuitDir = myDestination->CircuitDirRadio();
    myCircuitFolder = myDestination->CircuitFolderEdit();
    mySpecifyDir = myDestination->SpecifyDirRadio();
    mySpecified = myDestination->SpecifiedEdit();
    myBrowse = myDestination->BrowseButton();
    return myDestination;
}

void GeneratePage::loadDestination()
{
    myCircuitFolder->setText(q(DrivenOptions().GetCircuitFileDirectory()));
    mySpecified->setText(q(DrivenOptions().GetSpecifyDirectory()));
    // Qt ignores unchecking the checked button of an exclusive pair, so when the choice changes to
    // the specified folder, it is the second call that switches both.
    myUseCircuitDir->setChecked(DrivenOptions().GetUseCircuitDirectory());
    mySpecifyDir->setChecked(!DrivenOptions().GetUseCircuitDirectory());
    // Called explicitly because the toggled signal stays silent when the stored choice equals the
    // one shown.
    updateEnabling();
}

void GeneratePage::updateEnabling()
{
    myDestination->UpdateEnabling();
}

// Reports problems but returns no result, so generation goes on whatever it finds.
void GeneratePage::validate()
{
    CircuitManager& manager = *Singleton<CircuitManager>::Instance();
    if (!manager.ValidateCircuits())
        VMMsgBox::Show(manager.GetValidationReport().c_str(), this, "State-driven Configuration Error",
                       MB_OK | MB_ICONEXCLAMATION, true, "");
}

// ---- C code

GeneratePageCCode::GeneratePageCCode(QWidget* parent) : GeneratePage(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* files = new QGroupBox("Output Files");
    auto* grid = new QGridLayout(files);
    myHeader = new QLineEdit;
    mySource = new QLineEdit;
    grid->addWidget(myHeader, 0, 0);
    grid->addWidget(new QLabel(".h"), 0, 1);
    grid->addWidget(mySource, 1, 0);
    grid->addWidget(new QLabel(".c"), 1, 1);
    layout->addWidget(files);
    layout->addWidget(destinationBox());
    auto* buttons = new QHBoxLayout;
    myOptions = new QPushButton("Options...");
    myOptions->setAutoDefault(false);
    buttons->addWidget(myOptions);
    buttons->addStretch(1);
    buttons->addWidget(myGenerate);
    layout->addLayout(buttons);
    connect(myOptions, &QPushButton::clicked, this, [this] {
        OutputSettingsDlg settings(this);
        settings.DoModal();
    });
}

void GeneratePageCCode::LoadFields()
{
    myHeader->setText(q(DrivenOptions().GetFileH()));
    mySource->setText(q(DrivenOptions().GetFileC()));
    loadDestination();
}

// The comparison has to come before the setters, which would make both sides equal. SetModified is
// called just when a field differs, so merely visiting a page does not mark a change.
void GeneratePageCCode::StoreFields()
{
    const std::string h = myHeader->text().toStdString();
    const std::string c = mySource->text().toStdString();
    const std::string specified = mySpecified->text().toStdString();
    const bool useCircuit = myUseCircuitDir->isChecked();
    if (useCircuit != DrivenOptions().GetUseCircuitDirectory() || h != DrivenOptions().GetFileH() ||
        c != DrivenOptions().GetFileC() || specified != DrivenOptions().GetSpecifyDirectory())
        vemo::sheetHost().SetModified();
    DrivenOptions().SetFileH(h);
    DrivenOptions().SetFileC(c);
    DrivenOptions().SetSpecifyDirectory(specified);
    DrivenOptions().SetUseCircuitDirectory(useCircuit);
}

// StoreFields comes first because the writer takes the names and the folder from DrivenOptions.
// The writer shows its own messages, so its result is not needed here.
void GeneratePageCCode::OnGenerate()
{
    StoreFields();
    validate();
    StateDrivenCCodeWriter writer;
    writer.Generate();
}

// ---- raw data

GeneratePageRawData::GeneratePageRawData(QWidget* parent) : GeneratePage(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* files = new QGroupBox("Output Files");
    auto* box = new QVBoxLayout(files);
    myOneFile = new QRadioButton("All transitions in one file.");
    mySeparate = new QRadioButton("Each transition in a separate file.");
    box->addWidget(myOneFile);
    box->addWidget(mySeparate);
    layout->addWidget(files);
    layout->addWidget(destinationBox());
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(myGenerate);
    layout->addLayout(buttons);
}

void GeneratePageRawData::LoadFields()
{
    loadDestination();
    myOneFile->setChecked(DrivenOptions().GetAllRawInOneFile());
    mySeparate->setChecked(!DrivenOptions().GetAllRawInOneFile());
}

// Compares before storing, as the C code page does. The file names belong to that page and are
// left alone here.
void GeneratePageRawData::StoreFields()
{
    const std::string specified = mySpecified->text().toStdString();
    const bool useCircuit = myUseCircuitDir->isChecked();
    const bool oneFile = myOneFile->isChecked();
    if (specified != DrivenOptions().GetSpecifyDirectory() ||
        useCircuit != DrivenOptions().GetUseCircuitDirectory() ||
        oneFile != DrivenOptions().GetAllRawInOneFile())
        vemo::sheetHost().SetModified();
    DrivenOptions().SetSpecifyDirectory(specified);
    DrivenOptions().SetUseCircuitDirectory(useCircuit);
    DrivenOptions().SetAllRawInOneFile(oneFile);
}

void GeneratePageRawData::OnGenerate()
{
    StoreFields();
    validate();
    StateDrivenRawDataWriter writer;
    writer.Generate();
}

// ---- the sheet

GenerateDlg::GenerateDlg(QWidget* parent) : ModalDialog(parent)
{
    setWindowTitle("Generate Configuration Files");
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    myTabs = new QTabWidget;
    // Adding the tabs before currentChanged is connected keeps the first addTab, which makes its
    // page current, from loading fields too early.
    myCCode = new GeneratePageCCode;
    myRaw = new GeneratePageRawData;
    myTabs->addTab(myCCode, "C Code");
    myTabs->addTab(myRaw, "Raw Data");
    layout->addWidget(myTabs);
    // The help of the page shown.
    const vemo::DialogButtonRow& row = AddButtonRow(layout, nullptr, "Close", [this] {
        return static_cast<GeneratePage*>(myTabs->currentWidget())->HelpContext();
    });
    // The Close button takes the reject place in the row but ends the dialog with accept; done
    // stores the fields in either case.
    connect(row.reject, &QPushButton::clicked, this, [this] { accept(); });
    // A page left stores its fields; the page shown reads them again.
    connect(myTabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (myShown >= 0)
            static_cast<GeneratePage*>(myTabs->widget(myShown))->StoreFields();
        // Set after the store above, which still needs the index of the old page.
        myShown = index;
        static_cast<GeneratePage*>(myTabs->widget(index))->LoadFields();
    });
}

// The fields are loaded here directly, because currentChanged is not sent when page 0 is already
// current.
int GenerateDlg::DoModal()
{
    myTabs->setCurrentIndex(0);
    myShown = 0;
    myCCode->LoadFields();
    return RunModalLoop();
}

// Accepting and rejecting both end in done, so this one place covers each way of closing. IsEnded
// keeps a further call from storing again, and the store comes before the base class ends the
// dialog.
void GenerateDlg::done(int result)
{
    // Closed or cancelled, the page shown stores its fields.
    if (!IsEnded() && myShown >= 0)
        static_cast<GeneratePage*>(myTabs->widget(myShown))->StoreFields();
    ModalDialog::done(result);
}
