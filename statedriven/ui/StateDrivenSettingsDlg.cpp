#include "statedriven/ui/StateDrivenSettingsDlg.h"

#include "foundation/ModalDialog.h"
#include "foundation/SheetHost.h"
#include "statedriven/ui/McuOptionPages.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

OutputSettingsDlg::Driver& settingsDriver()
{
    static OutputSettingsDlg::Driver driver;
    return driver;
}

} // namespace

OutputSettingsDlg::OutputSettingsDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("State-driven Dynamic Configuration Options");
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    myTabs = new QTabWidget;
    myGeneral = new McuPageGeneral;
    myTabs->addTab(myGeneral, myGeneral->GetCaption());
    layout->addWidget(myTabs);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    myOk = new QPushButton("OK");
    myOk->setDefault(true);
    myCancel = new QPushButton("Cancel");
    myHelp = new QPushButton("Help");
    myCancel->setAutoDefault(false);
    myHelp->setAutoDefault(false);
    buttons->addWidget(myOk);
    buttons->addWidget(myCancel);
    buttons->addWidget(myHelp);
    layout->addLayout(buttons);
    connect(myOk, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(myCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(myHelp, &QPushButton::clicked, this, [] { vemo::sheetHost().ShowHelpContext(kHelpContext); });
}

OutputSettingsDlg::Driver OutputSettingsDlg::SetDriver(Driver driver)
{
    Driver previous = std::move(settingsDriver());
    settingsDriver() = std::move(driver);
    return previous;
}

int OutputSettingsDlg::DoModal()
{
    myGeneral->Activate();
    myEnded = false;
    const Driver driver = settingsDriver();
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
