#include "statedriven/ui/StateDrivenSettingsDlg.h"

#include "foundation/ModalDialog.h"
#include "statedriven/ui/McuOptionPages.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

} // namespace

OutputSettingsDlg::OutputSettingsDlg(QWidget* parent) : ModalDialog(parent)
{
    setWindowTitle("State-driven Dynamic Configuration Options");
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    myTabs = new QTabWidget;
    myGeneral = new McuPageGeneral;
    myTabs->addTab(myGeneral, myGeneral->GetCaption());
    layout->addWidget(myTabs);
    const vemo::DialogButtonRow row =
        vemo::addDialogButtonRow(layout, "OK", "Cancel", [] { return kHelpContext; });
    myOk = row.accept;
    myCancel = row.reject;
    myHelp = row.help;
    connect(myOk, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(myCancel, &QPushButton::clicked, this, [this] { reject(); });
}

int OutputSettingsDlg::DoModal()
{
    myGeneral->Activate();
    myEnded = false;
    const Driver driver = CurrentDriver();
    return vemo::runModalLoop<OutputSettingsDlg>(*this, driver, [this] { return myEnded; });
}

void OutputSettingsDlg::done(int result)
{
    myEnded = true;
    QDialog::done(result);
}

void OutputSettingsDlg::OnOk()
{
    if (!myGeneral->OnKillActive())
        return;
    myGeneral->OnOK();
    accept();
}
