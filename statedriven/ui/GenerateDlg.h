#pragma once
// "Generate Configuration Files": the state-driven generation options on a "C Code" and a "Raw Data"
// page, each with its own "Generate".
#include "foundation/ModalDialog.h"

#include <QDialog>
#include <QWidget>
#include <functional>

class DestinationFolderBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

// The destination controls both pages share: design folder or a specified one.
class GeneratePage : public QWidget
{
public:
    explicit GeneratePage(QWidget* parent = nullptr);

    // Reads the options into the fields (each time the page is shown).
    virtual void LoadFields() = 0;
    // Stores the fields; marks the design when a stored value changes.
    virtual void StoreFields() = 0;
    virtual void OnGenerate() = 0;
    virtual unsigned HelpContext() const = 0;

    QPushButton* GenerateButton() const { return myGenerate; }
    QRadioButton* CircuitDirRadio() const { return myUseCircuitDir; }
    QRadioButton* SpecifyDirRadio() const { return mySpecifyDir; }
    QLineEdit* CircuitFolderEdit() const { return myCircuitFolder; }
    QLineEdit* SpecifiedEdit() const { return mySpecified; }
    QPushButton* BrowseButton() const { return myBrowse; }

protected:
    QWidget* destinationBox();
    void loadDestination();
    void updateEnabling();
    // Shows the validation report when the validation removed circuits.
    void validate();

    QPushButton* myGenerate = nullptr;
    QRadioButton* myUseCircuitDir = nullptr;
    QRadioButton* mySpecifyDir = nullptr;
    QLineEdit* myCircuitFolder = nullptr;
    QLineEdit* mySpecified = nullptr;
    QPushButton* myBrowse = nullptr;
    DestinationFolderBox* myDestination = nullptr;
};

class GeneratePageCCode : public GeneratePage
{
public:
    explicit GeneratePageCCode(QWidget* parent = nullptr);
    void LoadFields() override;
    void StoreFields() override;
    void OnGenerate() override;
    unsigned HelpContext() const override { return 0x20000 + 102; }

    QLineEdit* HeaderEdit() const { return myHeader; }
    QLineEdit* SourceEdit() const { return mySource; }
    QPushButton* OptionsButton() const { return myOptions; }

private:
    QLineEdit* myHeader = nullptr;
    QLineEdit* mySource = nullptr;
    QPushButton* myOptions = nullptr;
};

class GeneratePageRawData : public GeneratePage
{
public:
    explicit GeneratePageRawData(QWidget* parent = nullptr);
    void LoadFields() override;
    void StoreFields() override;
    void OnGenerate() override;
    unsigned HelpContext() const override { return 0x20000 + 111; }

    QRadioButton* OneFileRadio() const { return myOneFile; }
    QRadioButton* SeparateFilesRadio() const { return mySeparate; }

private:
    QRadioButton* myOneFile = nullptr;
    QRadioButton* mySeparate = nullptr;
};

class GenerateDlg : public ModalDialog<GenerateDlg>
{
public:
    explicit GenerateDlg(QWidget* parent = nullptr);

    int DoModal();

    QTabWidget* Tabs() const { return myTabs; }
    GeneratePageCCode* CCodePage() const { return myCCode; }
    GeneratePageRawData* RawDataPage() const { return myRaw; }

protected:
    void done(int result) override;

private:
    QTabWidget* myTabs = nullptr;
    GeneratePageCCode* myCCode = nullptr;
    GeneratePageRawData* myRaw = nullptr;
    int myShown = -1;
};
