#include "statedriven/ui/StateDrivenSettingsDlg.h"

#include "foundation/ModalDialog.h"
#include "foundation/SheetHost.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/StrFormat.h"
#include "statedriven/McuFileCodeOptions.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

McuFileCodeOptions& options()
{
    return *Singleton<McuFileCodeOptions>::Instance();
}

OutputSettingsDlg::Driver& settingsDriver()
{
    static OutputSettingsDlg::Driver driver;
    return driver;
}

bool isAnsiName(const std::string& prefix)
{
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!letter(prefix[0]))
        return false;
    for (char c : prefix)
        if (!letter(c) && !(c >= '0' && c <= '9'))
            return false;
    return true;
}

} // namespace

StateDrivenGeneralPage::StateDrivenGeneralPage(QWidget* parent) : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Prefix all names with"), 0, 0);
    myPrefix = new QLineEdit;
    grid->addWidget(myPrefix, 0, 1, 1, 2);
    myTruncate = new QCheckBox("Truncate names to ");
    grid->addWidget(myTruncate, 1, 0);
    myCount = new QLineEdit;
    grid->addWidget(myCount, 1, 1);
    grid->addWidget(new QLabel("characters."), 1, 2);
    grid->setRowStretch(2, 1);
    connect(myTruncate, &QCheckBox::toggled, this, [this](bool on) { myCount->setEnabled(on); });
}

void StateDrivenGeneralPage::LoadFields()
{
    myPrefix->setText(QString::fromStdString(options().GetPrefix()));
    myCount->setText(QString::number(options().GetTruncateCount()));
    myTruncate->setChecked(options().IsTruncate());
    myCount->setEnabled(myTruncate->isChecked());
}

bool StateDrivenGeneralPage::Validate()
{
    bool number = false;
    const int count = myCount->text().trimmed().toInt(&number);
    if (!number) {
        VMMsgBox::Show("Please enter an integer.", this, nullptr, MB_OK | MB_ICONEXCLAMATION, false, "");
        myCount->setFocus();
        return false;
    }
    const std::string prefix = myPrefix->text().toStdString();
    if (!prefix.empty() && !isAnsiName(prefix)) {
        const std::string text = "Prefixing functions and variables with \"" + prefix +
                                 "\"\nwill not compile under ANSI C.\n\nDo you still wish to continue?";
        if (VMMsgBox::Show(text.c_str(), this, nullptr, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, false,
                           "") != IDYES)
            return false;
    }
    if (myTruncate->isChecked() && count < 8) {
        VMMsgBox::Show(vemo::strFormat("Please enter a value of %d or greater.", 8).c_str(), this, nullptr,
                       MB_OK | MB_ICONWARNING, false, "");
        myCount->setFocus();
        return false;
    }
    return true;
}

void StateDrivenGeneralPage::Store()
{
    options().SetPrefix(myPrefix->text().toStdString());
    options().SetTruncate(myTruncate->isChecked());
    options().SetTruncateCount(myCount->text().trimmed().toInt());
    vemo::sheetHost().SetModified();
}

OutputSettingsDlg::OutputSettingsDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("State-driven Dynamic Configuration Options");
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    myTabs = new QTabWidget;
    myGeneral = new StateDrivenGeneralPage;
    myTabs->addTab(myGeneral, "General");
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
    myGeneral->LoadFields();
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
    if (!myGeneral->Validate())
        return;
    myGeneral->Store();
    accept();
}
