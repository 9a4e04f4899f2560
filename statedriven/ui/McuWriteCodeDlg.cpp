/*
 * Edits the C-code file settings held in the shared options and starts the generation. DoModal
 * fills the fields from the options and keeps a copy; OnGenerate and OnClose write the fields back
 * through storeFields. After the modal loop DoModal compares the copy with the options to decide
 * whether the design is marked as modified. The destination widgets come from a
 * DestinationFolderBox, and this class keeps pointers to them.
 */
#include "statedriven/ui/McuWriteCodeDlg.h"

#include "foundation/ModalDialog.h"
#include "foundation/SheetHost.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "platform/Folders.h"
#include "statedriven/McuFileWriter.h"
#include "statedriven/ui/DestinationFolderBox.h"
#include "statedriven/ui/McuOutputSettingsDlg.h"
#include "statedriven/ui/McuSettingsDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Adding the widgets to the grid of a group box makes that box their parent, so the returned edit
// needs no delete.
QLineEdit* baseNameRow(QGridLayout* grid, int row, const char* suffix)
{
    auto* edit = new QLineEdit;
    grid->addWidget(edit, row, 0);
    grid->addWidget(new QLabel(suffix), row, 1);
    return edit;
}

// Leaves out directory, which storeFields derives from the circuit folder or from specified; a
// different circuit folder alone therefore does not mark the design.
bool sameFileSettings(const McuFileSettings& a, const McuFileSettings& b)
{
    return a.useCircuitDir == b.useCircuitDir && a.apiC == b.apiC && a.apiH == b.apiH && a.modC == b.modC &&
           a.modH == b.modH && a.specified == b.specified;
}

} // namespace

McuWriteCodeDlg::McuWriteCodeDlg(QWidget* parent) : ModalDialog(parent)
{
    setWindowTitle("Generate C Code");
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    myDestination = new DestinationFolderBox;
    myUseCircuitDir = myDestination->CircuitDirRadio();
    myCircuitFolder = myDestination->CircuitFolderEdit();
    mySpecifyDir = myDestination->SpecifyDirRadio();
    mySpecified = myDestination->SpecifiedEdit();
    myBrowse = myDestination->BrowseButton();
    layout->addWidget(myDestination);

    auto* files = new QHBoxLayout;
    auto* cam = new QGroupBox("CAM C Code Files");
    auto* camGrid = new QGridLayout(cam);
    myModH = baseNameRow(camGrid, 0, ".h");
    myModC = baseNameRow(camGrid, 1, ".c");
    auto* api = new QGroupBox("API C Code Files");
    auto* apiGrid = new QGridLayout(api);
    myApiH = baseNameRow(apiGrid, 0, ".h");
    myApiC = baseNameRow(apiGrid, 1, ".c");
    files->addWidget(cam);
    files->addWidget(api);
    layout->addLayout(files);

    auto* buttons = new QHBoxLayout;
    myGenerate = new QPushButton("Generate");
    myGenerate->setDefault(true);
    myClose = new QPushButton("Close");
    myOptions = new QPushButton("Generation Options...");
    myFunctions = new QPushButton("CAM Functions...");
    myHelp = new QPushButton("Help");
    for (QPushButton* b : {myGenerate, myClose, myOptions, myFunctions, myHelp}) {
        // Qt makes push buttons in a dialog auto-default, so one with the focus would take the
        // Enter key away from Generate.
        if (b != myGenerate)
            b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    connect(myGenerate, &QPushButton::clicked, this, [this] { OnGenerate(); });
    connect(myClose, &QPushButton::clicked, this, [this] { OnClose(); });
    connect(myOptions, &QPushButton::clicked, this, [this] { OnOptions(); });
    connect(myFunctions, &QPushButton::clicked, this, [this] { OnFunctions(); });
    connect(myHelp, &QPushButton::clicked, this, [this] { OnHelp(); });
}

int McuWriteCodeDlg::DoModal()
{
    // Has to come before the loop, as it also takes the copy that is compared afterwards.
    initFields();
    const int result = RunModalLoop();
    // However the dialog closed, the design is marked when its stored file settings changed.
    if (!sameFileSettings(myAtOpening, McuCodeOptions().GetFileSettings()))
        vemo::sheetHost().SetModified();
    return result;
}

void McuWriteCodeDlg::initFields()
{
    const McuFileSettings files = McuCodeOptions().GetFileSettings();
    myAtOpening = files;
    myApiH->setText(QString::fromStdString(files.apiH));
    myApiC->setText(QString::fromStdString(files.apiC));
    myModH->setText(QString::fromStdString(files.modH));
    myModC->setText(QString::fromStdString(files.modC));
    mySpecified->setText(QString::fromStdString(files.specified));
    std::string folder = vemo::designOutputFolder(vemo::sheetHost().GetActiveDocumentPath());
    if (folder.empty())
        folder = myLastFolder;
    // back() needs a non-empty string, and a slash added to an empty one would name the root
    // folder. "out" becomes "out/", while "out/" stays as it is.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    if (!folder.empty())
        vemo::ensureFolderExists(folder);
    myCircuitFolder->setText(QString::fromStdString(folder));
    // Both radio buttons are set outright from the stored choice; the enabling is updated last,
    // once that choice is in place.
    myUseCircuitDir->setChecked(files.useCircuitDir);
    mySpecifyDir->setChecked(!files.useCircuitDir);
    updateEnabling();
}

void McuWriteCodeDlg::updateEnabling()
{
    myDestination->UpdateEnabling();
}

void McuWriteCodeDlg::storeFields()
{
    McuFileSettings files;
    files.useCircuitDir = myUseCircuitDir->isChecked();
    files.specified = mySpecified->text().toStdString();
    files.apiH = myApiH->text().toStdString();
    files.apiC = myApiC->text().toStdString();
    files.modH = myModH->text().toStdString();
    files.modC = myModC->text().toStdString();
    // The specified folder is stored even while the circuit folder is in use. With circuit folder
    // "a/" and "b" specified, directory becomes "a/" when the circuit radio button is checked and
    // "b" otherwise.
    files.directory = files.useCircuitDir ? myCircuitFolder->text().toStdString() : files.specified;
    McuCodeOptions().SetFileSettings(files);
}

void McuWriteCodeDlg::OnGenerate()
{
    // The writer is given nothing by the dialog, so the fields must be in the options before it
    // runs. They stay stored however the dialog is closed later.
    storeFields();
    McuFileWriter writer;
    writer.Generate();
}

void McuWriteCodeDlg::OnClose()
{
    // DoModal compares the options once the loop has ended, so the fields must be stored before
    // accept.
    storeFields();
    accept();
}

void McuWriteCodeDlg::OnBrowse()
{
    myDestination->Browse();
}

void McuWriteCodeDlg::OnOptions()
{
    McuOutputSettingsDlg sheet(this);
    sheet.DoModal();
}

void McuWriteCodeDlg::OnFunctions()
{
    McuSettingsDlg dialog(this);
    dialog.DoModal();
}

void McuWriteCodeDlg::OnHelp()
{
    vemo::sheetHost().ShowHelpContext(kHelpContext);
}
