#pragma once
// "Destination Directory": the folder of the design file or one the user specifies, browsed for with
// the folder browser. The generation dialogs of C code and configuration files share it.
#include <QGroupBox>

class QLineEdit;
class QPushButton;
class QRadioButton;

class DestinationFolderBox : public QGroupBox
{
public:
    explicit DestinationFolderBox(QWidget* parent = nullptr);

    QRadioButton* CircuitDirRadio() const { return myUseCircuitDir; }
    QRadioButton* SpecifyDirRadio() const { return mySpecifyDir; }
    QLineEdit* CircuitFolderEdit() const { return myCircuitFolder; }
    QLineEdit* SpecifiedEdit() const { return mySpecified; }
    QPushButton* BrowseButton() const { return myBrowse; }

    // The specified folder's controls are enabled only while it is chosen.
    void UpdateEnabling();
    // The folder browser, starting at the specified folder; its choice becomes the specified folder.
    void Browse();

private:
    QRadioButton* myUseCircuitDir = nullptr;
    QRadioButton* mySpecifyDir = nullptr;
    QLineEdit* myCircuitFolder = nullptr;
    QLineEdit* mySpecified = nullptr;
    QPushButton* myBrowse = nullptr;
};
