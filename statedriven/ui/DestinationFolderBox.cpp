/*
 * Builds a group box for choosing between two output folders and keeps the controls of the folder
 * not chosen disabled. Both paths are read-only for typing, so the user changes the specified one
 * through Browse.
 */
#include "statedriven/ui/DestinationFolderBox.h"

#include "statedriven/ui/McuFolderBrowser.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

DestinationFolderBox::DestinationFolderBox(QWidget* parent) : QGroupBox("Destination Directory", parent)
{
    auto* grid = new QGridLayout(this);
    myUseCircuitDir = new QRadioButton("Directory of current circuit file (.vmo file)");
    myCircuitFolder = new QLineEdit;
    myCircuitFolder->setReadOnly(true);
    mySpecifyDir = new QRadioButton("Specify directory");
    mySpecified = new QLineEdit;
    mySpecified->setReadOnly(true);
    myBrowse = new QPushButton("...");
    // Keeps Enter in the surrounding dialog from pressing the browse button.
    myBrowse->setAutoDefault(false);
    grid->addWidget(myUseCircuitDir, 0, 0, 1, 2);
    grid->addWidget(myCircuitFolder, 1, 0, 1, 2);
    grid->addWidget(mySpecifyDir, 2, 0, 1, 2);
    grid->addWidget(mySpecified, 3, 0);
    grid->addWidget(myBrowse, 3, 1);
    // One connection covers a switch in either direction, because radio buttons of one parent
    // exclude each other and this one toggles both ways.
    connect(myUseCircuitDir, &QRadioButton::toggled, this, [this] { UpdateEnabling(); });
    connect(myBrowse, &QPushButton::clicked, this, [this] { Browse(); });
}

void DestinationFolderBox::UpdateEnabling()
{
    const bool specify = !myUseCircuitDir->isChecked();
    myCircuitFolder->setEnabled(!specify);
    mySpecified->setEnabled(specify);
    myBrowse->setEnabled(specify);
}

// A cancelled browser leaves the path unchanged.
void DestinationFolderBox::Browse()
{
    McuFolderBrowser browser(mySpecified->text().toStdString(), this);
    if (browser.DoModal() == QDialog::Accepted)
        mySpecified->setText(QString::fromStdString(browser.GetFolder()));
}
