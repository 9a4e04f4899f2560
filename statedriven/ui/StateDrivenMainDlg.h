#pragma once
// "State-driven Dynamic Configuration": the circuits of state-driven reconfiguration, added from
// configuration hex files or from the design's chips, their primary marks, removal and generation.
#include "foundation/ModalDialog.h"
#include <QColor>

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "foundation/CListCtrlEx.h"

class Circuit;
class MenuButton;
class QPushButton;

// The circuit rows: one colour per device group while there are several groups.
class CCircuitListCtrl : public CListCtrlEx
{
public:
    explicit CCircuitListCtrl(QWidget* parent = nullptr);

    static QColor GroupColour(int groupIndex);
    // Sets every row's background from its circuit's group (none with a single group).
    void UpdateColours();
    Circuit* CircuitAt(int row) const { return reinterpret_cast<Circuit*>(GetItemData(row)); }
    // By device id, then by name without regard to case.
    void SortRows();
};

class StateDrivenMainDlg : public ModalDialog<StateDrivenMainDlg>
{
public:
    static constexpr unsigned kHelpContext = 0x20000 + 101;

    explicit StateDrivenMainDlg(QWidget* parent = nullptr);

    int DoModal();
    // The paths chosen in the file dialog (empty when cancelled); tests answer it.
    using FileChooser = std::function<std::vector<std::string>(QWidget* parent)>;
    static FileChooser SetFileChooser(FileChooser chooser);

    void AddCircuitToList(Circuit* circuit);

    CCircuitListCtrl* CircuitList() const { return myList; }
    MenuButton* AddButton() const { return myAdd; }
    QPushButton* RemoveButton() const { return myRemove; }
    QPushButton* GenerateButton() const { return myGenerate; }
    QPushButton* CloseButton() const { return myClose; }
    QPushButton* HelpButton() const { return myHelp; }

    void OnCommand(int id);
    void OnAddFromFiles();
    void OnAddFromChips();
    void OnRemoveSelected();
    void OnGenerate();

private:
    void initDialog();
    // After a validation the rows follow the manager again.
    void rebuildList();
    // Validates after an addition; marks the design or shows the report.
    void finishAdding();

    CCircuitListCtrl* myList = nullptr;
    MenuButton* myAdd = nullptr;
    QPushButton* myRemove = nullptr;
    QPushButton* myGenerate = nullptr;
    QPushButton* myClose = nullptr;
    QPushButton* myHelp = nullptr;
    bool myFilling = false;
};
