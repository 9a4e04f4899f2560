#include "app/AboutDlg.h"

#include "app/AppResources.h"
#include "app/VEMODoc.h"
#include "foundation/ModuleInfo.h"
#include "platform/Cp1252.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(QWidget* parent) : ModalDialog(parent)
{
    setWindowTitle(QString("About ") + CVEMODoc::kCaption);
    auto* icon = new QLabel(this);
    icon->setPixmap(vemo::resources::programIcon().pixmap(32, 32));
    nameLabel = new QLabel(vemo::fromCp1252(CVEMODoc::kCaption), this);
    nameLabel->setObjectName("productName");
    QFont bold = nameLabel->font();
    // font() gives a copy, so the bold font takes effect only when it is set back on the label.
    bold.setBold(true);
    nameLabel->setFont(bold);
    versionLabel = new QLabel("Version " + vemo::fromCp1252(GetProductVersionText()), this);
    versionLabel->setObjectName("productVersion");
    auto* copyright = new QLabel(vemo::fromCp1252(GetCopyrightText()), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(nameLabel);
    texts->addWidget(versionLabel);
    texts->addWidget(copyright);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

int CAboutDlg::DoModal()
{
    return RunModalLoop();
}
