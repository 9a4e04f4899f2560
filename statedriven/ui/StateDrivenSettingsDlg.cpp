/*
 * Hosts one options page in a modal tabbed dialog: the constructor builds the page and the button
 * row, DoModal activates the page before the modal loop runs, and OK asks the page whether it may
 * be left before anything is applied.
 */
#include "statedriven/ui/StateDrivenSettingsDlg.h"

#include "foundation/DialogLayout.h"
#include "foundation/ModalDialog.h"
#include "statedriven/ui/McuOptionPages.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

OutputSettingsDlg::OutputSettingsDlg(QWidget* parent) : ModalDialog(parent)
{
    setWindowTitle("State-driven Dynamic Configuration Options");
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setMinimumWidth(vemo::TitleWidthNeeded(this));
    auto* layout = new QVBoxLayout(this);
    myTabs = new QTabWidget;
    myGeneral = new McuPageGeneral;
    myTabs->addTab(myGeneral, myGeneral->GetCaption());
    layout->addWidget(myTabs);
    const vemo::DialogButtonRow& row = AddButtonRow(layout, "OK", "Cancel", [] { return kHelpContext; });
    connect(row.accept, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(row.reject, &QPushButton::clicked, this, [this] { reject(); });
}

int OutputSettingsDlg::DoModal()
{
    myGeneral->Activate();
    return RunModalLoop();
}

void OutputSettingsDlg::OnOk()
{
    // A false answer keeps the dialog open: neither the page's OnOK nor accept() is reached.
    if (!myGeneral->OnKillActive())
        return;
    myGeneral->OnOK();
    accept();
}
