#pragma once
// "Add Chips": the reconfigurable chips of the design not yet taken as circuits, to choose from.
#include "foundation/ModalDialog.h"

#include <QDialog>
#include <functional>
#include <vector>

class CListCtrlEx;
class QPushButton;
class chip;

class LoadChipsDlg : public ModalDialog<LoadChipsDlg>
{
public:
    static constexpr unsigned kHelpContext = 0x20000 + 105;

    explicit LoadChipsDlg(QWidget* parent = nullptr);

    int DoModal();

    const std::vector<chip*>& GetChosenChips() const { return myChosen; }
    CListCtrlEx* ChipList() const { return myList; }

private:
    void fillRows();
    void OnOk();

    CListCtrlEx* myList = nullptr;
    std::vector<chip*> myChosen;
};
