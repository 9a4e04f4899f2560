/*
 * Keeps a tabbed sheet and its pages in step. The tab widget has already switched by the time it
 * reports a change, so the sheet remembers the page it regards as active in myActive and can
 * return to it when that page refuses to be left. OK asks the active page once more and then lets
 * the visited pages write, while a rejected close tells those same pages to cancel. Help is looked
 * up from the active page too.
 */
#include "statedriven/ui/McuOutputSettingsDlg.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWhatsThis>

#include "foundation/ModalDialog.h"
#include "foundation/SheetHost.h"

namespace {

} // namespace

McuOutputSettingsDlg::McuOutputSettingsDlg(QWidget* parent) : ModalDialog(parent)
{
    setWindowTitle("C Code Generation Options");
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    auto* layout = new QVBoxLayout(this);
    myTabs = new QTabWidget;
    myTabs->tabBar()->setExpanding(false);
    myTabs->setUsesScrollButtons(false);
    layout->addWidget(myTabs);

    myGeneral = new McuPageGeneral;
    myReconfig = new McuPageReconfig;
    myPrimary = new McuPagePrimary;
    myClocks = new McuPageClocks;
    // This page is left out of myPages, so it gets no tab and neither OnOK nor OnCancel reaches
    // it. Having no Qt parent either, it needs the unique_ptr to free it; addTab gives the other
    // four a parent.
    myCrc16 = std::make_unique<McuPageCRC16>();
    myPages = {myGeneral, myReconfig, myPrimary, myClocks};
    for (McuPropertyPage* page : myPages)
        myTabs->addTab(page, page->GetCaption());

    // No Apply button: OK and Cancel at the right.
    const vemo::DialogButtonRow& row = AddButtonRow(layout, "OK", "Cancel");
    connect(row.accept, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(row.reject, &QPushButton::clicked, this, [this] { reject(); });
    // Connected after the tabs are in: adding the first one moves the current index from -1 to 0,
    // which would otherwise activate a page before DoModal runs.
    connect(myTabs, &QTabWidget::currentChanged, this, [this](int index) { onTabChanged(index); });
}

McuOutputSettingsDlg::~McuOutputSettingsDlg() = default;

int McuOutputSettingsDlg::DoModal()
{
    return RunModalLoop([this] {
        // The tab that is already current sends no change signal, so the first page is activated
        // here.
        myActive = myTabs->currentIndex();
        myPages[myActive]->Activate();
    });
}

McuPropertyPage* McuOutputSettingsDlg::GetActivePage() const
{
    return myActive >= 0 ? myPages[myActive] : nullptr;
}

void McuOutputSettingsDlg::onTabChanged(int index)
{
    if (mySwitching || index < 0)
        return;
    // Leaving a page checks its fields; a refusal keeps it shown.
    if (myActive >= 0 && myActive != index && !myPages[myActive]->OnKillActive()) {
        // Going back emits currentChanged again. With page 0 refusing a move to tab 2, the nested
        // call arrives with index 0 and must return at once, or page 0 would be activated a second
        // time.
        mySwitching = true;
        myTabs->setCurrentIndex(myActive);
        mySwitching = false;
        return;
    }
    myActive = index;
    myPages[index]->Activate();
}

void McuOutputSettingsDlg::OnOK()
{
    // Checking the active page is enough, as the other visited pages passed their check when the
    // user left them.
    if (McuPropertyPage* page = GetActivePage(); page && !page->OnKillActive())
        return;
    // Pages never shown change nothing.
    for (McuPropertyPage* page : myPages)
        if (page->IsInitialized())
            page->OnOK();
    accept();
}

void McuOutputSettingsDlg::done(int result)
{
    if (result == QDialog::Rejected && !IsEnded())
        for (McuPropertyPage* page : myPages)
            if (page->IsInitialized())
                page->OnCancel();
    ModalDialog::done(result);
}

void McuOutputSettingsDlg::OnHelp()
{
    // The General page, dialog 5012, gives topic 0x20000 + 5012 = 136084.
    if (McuPropertyPage* page = GetActivePage())
        vemo::sheetHost().ShowHelpContext(kHelpBase + page->GetDialogId());
}

bool McuOutputSettingsDlg::event(QEvent* event)
{
    // The title bar's help button.
    if (event->type() == QEvent::EnterWhatsThisMode) {
        QWhatsThis::leaveWhatsThisMode();
        OnHelp();
        return true;
    }
    return QDialog::event(event);
}
