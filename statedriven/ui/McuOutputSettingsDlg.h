/*
 * Declares a modal sheet that owns its option pages, tracks which one is active and passes OK,
 * cancel and help on to them. Construction builds the pages, and DoModal activates the first
 * before any tab change is handled.
 */
#pragma once
// "C Code Generation Options": the sheet of the identifier, reconfiguration-buffer, primary
// configuration and clock options of C-code generation.
#include "foundation/ModalDialog.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

#include "statedriven/ui/McuOptionPages.h"

class QPushButton;
class QTabWidget;

class McuOutputSettingsDlg : public ModalDialog<McuOutputSettingsDlg>
{
public:
    static constexpr unsigned kHelpBase = 0x20000;

    explicit McuOutputSettingsDlg(QWidget* parent = nullptr);
    ~McuOutputSettingsDlg() override;

    int DoModal();

    QTabWidget* Tabs() const { return myTabs; }
    McuPageGeneral* General() const { return myGeneral; }
    McuPageReconfig* Reconfig() const { return myReconfig; }
    McuPagePrimary* Primary() const { return myPrimary; }
    McuPageClocks* Clocks() const { return myClocks; }
    McuPageCRC16* Crc16() const { return myCrc16.get(); }
    McuPropertyPage* GetActivePage() const;

    void OnOK();
    // The help topic of the active page.
    void OnHelp();

protected:
    void done(int result) override;
    bool event(QEvent* event) override;

private:
    void onTabChanged(int index);

    QTabWidget* myTabs;
    McuPageGeneral* myGeneral;
    McuPageReconfig* myReconfig;
    McuPagePrimary* myPrimary;
    McuPageClocks* myClocks;
    std::unique_ptr<McuPageCRC16> myCrc16;
    // In tab order, so a tab index is also an index here. The pointers do not own: the pages
    // belong to the tab widget.
    std::vector<McuPropertyPage*> myPages;
    // Stays -1 until DoModal activates a page; GetActivePage returns null until then.
    int myActive = -1;
    // True while a refused tab change is being undone, so that onTabChanged ignores the signal
    // this causes.
    bool mySwitching = false;
};
