#pragma once
// "State-driven Dynamic Configuration Options": one page, the C-code naming options (the General page of
// the C-code generation options sheet).
#include "foundation/ModalDialog.h"

#include <QDialog>
#include <functional>

class McuPageGeneral;
class QPushButton;
class QTabWidget;

class OutputSettingsDlg : public ModalDialog<OutputSettingsDlg>
{
public:
    static constexpr unsigned kHelpContext = 0x20000 + 103;

    explicit OutputSettingsDlg(QWidget* parent = nullptr);

    int DoModal();

    McuPageGeneral* GeneralPage() const { return myGeneral; }
    QTabWidget* Tabs() const { return myTabs; }

private:
    void OnOk();

    QTabWidget* myTabs = nullptr;
    McuPageGeneral* myGeneral = nullptr;
};
