#pragma once
// The pages of the C-code generation options sheet: each reads the options when it first shows,
// checks its fields when the user leaves it, and writes the options back on OK.
#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "mcucode/McuFileCodeOptions.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class McuCheckView;
class chip;

class McuPropertyPage : public QWidget
{
public:
    McuPropertyPage(int dialogId, const char* caption);

    int GetDialogId() const { return myDialogId; }
    const char* GetCaption() const { return myCaption; }
    // True once the page has been shown.
    bool IsInitialized() const { return myInitialized; }
    // Shows the page; the first time it reads the options.
    void Activate();

    virtual void OnInitDialog() {}
    // False keeps the user on the page.
    virtual bool OnKillActive() { return true; }
    virtual void OnOK() {}
    virtual void OnCancel() {}

protected:
    // Reads a whole number from the field; otherwise says so and gives the field the focus.
    bool readInt(QLineEdit* field, int& value);
    // "Please enter a value of %d or greater." when value is below minimum.
    bool checkMinimum(QLineEdit* field, int value, int minimum);

private:
    int myDialogId;
    const char* myCaption;
    bool myInitialized = false;
};

class McuPageGeneral : public McuPropertyPage
{
public:
    static constexpr int kDialogId = 5012;
    McuPageGeneral();

    void OnInitDialog() override;
    bool OnKillActive() override;
    void OnOK() override;

    QLineEdit* PrefixEdit() const { return myPrefixEdit; }
    QCheckBox* TruncateCheck() const { return myTruncateCheck; }
    QLineEdit* CountEdit() const { return myCountEdit; }

private:
    QLineEdit* myPrefixEdit;
    QCheckBox* myTruncateCheck;
    QLineEdit* myCountEdit;
    std::string myPrefix;
    bool myTruncate = true;
    int myTruncateCount = 31;
};

class McuPageReconfig : public McuPropertyPage
{
public:
    static constexpr int kDialogId = 5013;
    McuPageReconfig();

    void OnInitDialog() override;
    bool OnKillActive() override;
    void OnOK() override;
    void OnCancel() override;
    void OnApplyToAll();

    QComboBox* ChipCombo() const { return myChips; }
    QLineEdit* InitSizeEdit() const { return myInitEdit; }
    QLineEdit* GrowSizeEdit() const { return myGrowEdit; }
    QCheckBox* DynamicGrowCheck() const { return myGrowCheck; }
    QPushButton* ApplyToAllButton() const { return myApplyAll; }
    // The size the shown chip's largest CAM function needs, beside the buffer's.
    QLabel* NeedLabel() const { return myNeedLabel; }
    bool HasChips() const { return myHasChips; }

private:
    void onSelectionChanged();
    bool validate();
    void storeShown();
    void updateGrowEnabling();
    const chip* chipAt(int index) const;
    // The entry that carries the chip, or -1.
    int indexOfChip(const chip* c) const;

    QComboBox* myChips;
    QLineEdit* myInitEdit;
    QLineEdit* myGrowEdit;
    QCheckBox* myGrowCheck;
    QPushButton* myApplyAll;
    QLabel* myNeedLabel;
    std::vector<QLabel*> myLabels;
    bool myHasChips = false;
    std::string myShownChipName = "\n\r\t\n";
    const chip* myShownChip = nullptr;
    int myInitSize = 0;
    int myGrowSize = 0;
    bool myReselecting = false;
    std::map<const chip*, ReconfigSettings> mySnapshot;
};

// The chips of the design with a check box each, for one per-chip choice.
class McuChipListPage : public McuPropertyPage
{
public:
    McuChipListPage(int dialogId, const char* caption, int listId, const char* title);

    McuCheckView* CheckList() const { return myList; }

protected:
    // Puts the check list in place of the placeholder.
    void createList();

    McuCheckView* myList = nullptr;

private:
    QWidget* myPlaceholder;
    int myListId;
    const char* myTitle;
};

class McuPagePrimary : public McuChipListPage
{
public:
    static constexpr int kDialogId = 5015;
    static constexpr int kListId = 5570;
    McuPagePrimary();

    void OnInitDialog() override;
    void OnOK() override;
};

class McuPageClocks : public McuChipListPage
{
public:
    static constexpr int kDialogId = 5014;
    static constexpr int kListId = 5571;
    McuPageClocks();

    void OnInitDialog() override;
    void OnOK() override;

private:
    std::vector<chip*> myChipList;
};

// Built with the sheet but never shown: the CRC16 routine changes only through the design file.
class McuPageCRC16 : public McuPropertyPage
{
public:
    static constexpr int kDialogId = 5016;
    McuPageCRC16();

    void OnInitDialog() override;
    void OnOK() override;

private:
    QRadioButton* myChoices[3];
};
