#pragma once
// "State-driven Dynamic Configuration Options": one page, the C-code naming options (prefix and
// truncation of the C-code generation options).
#include <QDialog>
#include <QWidget>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

// The naming page: "Prefix all names with", "Truncate names to" ... "characters.".
class StateDrivenGeneralPage : public QWidget
{
public:
    explicit StateDrivenGeneralPage(QWidget* parent = nullptr);

    void LoadFields();
    // Checks the fields; false keeps the user on the page (after a message).
    bool Validate();
    // Stores the fields and marks the design.
    void Store();

    QLineEdit* PrefixEdit() const { return myPrefix; }
    QCheckBox* TruncateCheck() const { return myTruncate; }
    QLineEdit* CountEdit() const { return myCount; }

private:
    QLineEdit* myPrefix = nullptr;
    QCheckBox* myTruncate = nullptr;
    QLineEdit* myCount = nullptr;
};

class OutputSettingsDlg : public QDialog
{
public:
    static constexpr unsigned kHelpContext = 0x20000 + 103;

    explicit OutputSettingsDlg(QWidget* parent = nullptr);

    int DoModal();
    using Driver = std::function<void(OutputSettingsDlg&)>;
    static Driver SetDriver(Driver driver);

    StateDrivenGeneralPage* GeneralPage() const { return myGeneral; }
    QTabWidget* Tabs() const { return myTabs; }
    QPushButton* OkButton() const { return myOk; }
    QPushButton* CancelButton() const { return myCancel; }
    QPushButton* HelpButton() const { return myHelp; }

protected:
    void done(int result) override;

private:
    void OnOk();

    QTabWidget* myTabs = nullptr;
    StateDrivenGeneralPage* myGeneral = nullptr;
    QPushButton* myOk = nullptr;
    QPushButton* myCancel = nullptr;
    QPushButton* myHelp = nullptr;
    bool myEnded = false;
};
