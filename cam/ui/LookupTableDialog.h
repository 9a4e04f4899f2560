#pragma once
// "Lookup Table": the editor of a CAM's lookup-table values, one row per shown entry beside the
// realized value and a label; Apply runs the CAM dialog's parameter change, the values can be saved
// to and loaded from a comma-separated file.
#include "cam/DialogItemList.h"
#include "foundation/CListCtrlEx.h"

#include "foundation/ModalDialog.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CAM_Dialog;
class QLineEdit;

class LUT_ListCtrl : public CListCtrlEx
{
    Q_OBJECT
public:
    explicit LUT_ListCtrl(QWidget* parent = nullptr);

    // Colours every row: requested cells red outside [low, high], else white; the others light grey.
    void UpdateColours();
    // Starts editing the selected row's requested value with the text (a typed character).
    void StartEdit(const QString& text);
    QLineEdit* Editor() const { return myEditor; }
    // Ends the edit; a non-empty text is taken when keep is set (Enter), never after Esc.
    void finishEdit(bool keep);
    // The width inside the list's frame, scroll bar included.
    int ClientWidth() const;
    // The columns with their headings, then their shares (ShareWidth).
    void SetColumns(const std::vector<std::string>& headings);
    // Each column a like share of the client width less a scroll bar, and the proportions taken.
    void ShareWidth();
    // How much wider the list must be for each share to hold its heading, 0 when none is short.
    int HeadingShortfall() const;
    // Takes the column widths as proportions of the client width.
    void TakeProportions();
    // Sets the column widths for a client width from the proportions.
    void Reproportion(int width);
    // A divider of a column was dragged to the new width: its neighbour in display order takes the
    // rest of the pair's previous total.
    void OnDividerDragged(int column, int oldWidth, int newWidth);
    void OnDividerDoubleClicked(int column);

    double low = 0.0;
    double high = 0.0;
    bool tracking = false;
    bool growing = true;
    std::vector<double> proportions;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* myEditor = nullptr;
    int myEditRow = -1;
    bool myAdjusting = false;
};

class CLUTDlg : public ModalDialog<CLUTDlg>
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 3166;
    static constexpr int IDC_LIST = 3428, IDC_APPLY = 3425, IDC_LOAD = 3426, IDC_SAVE = 3429;
    static constexpr int kAscendingBitmap = 3171, kDescendingBitmap = 3172;

    class LookUpTableEntryInformation
    {
    public:
        virtual ~LookUpTableEntryInformation() = default;
        int32_t index = 0;
        double requested = 0.0;
        double realized = 0.0;
    };
    using Entries = std::vector<std::unique_ptr<LookUpTableEntryInformation>>;

    CLUTDlg(int entryCount, int interval, CAM_Dialog* owner, Entries* entries, const std::string& description,
            const std::string& limits, const Dialog_LookupTable& table, QWidget* parent);
    ~CLUTDlg() override;

    // IDOK after OK, IDCANCEL after Cancel.
    int DoModal();
    void OnInitDialog();
    void OnOK();
    void OnCancel();
    void OnApply();
    // Directions: 0 into the list, 1 from the list into the entries.
    void FillList(int direction);
    void UpdateLimits(bool updateCam);
    void OnHeaderClicked(int column);
    // CSV export and import through the file chooser; the import returns false when abandoned.
    void OnSave();
    bool OnLoad();
    bool ExportTo(const std::string& path);
    bool ImportFrom(const std::string& path);

    LUT_ListCtrl* List() const { return myList; }
    const std::vector<std::string>& GetIndexLabels() const { return myLabels; }
    int GetInterval() const { return myInterval; }
    bool IsAscending() const { return myAscending; }
    double GetLowLimit() const { return myLow; }
    double GetHighLimit() const { return myHigh; }
    const std::string& GetLimitsText() const { return myLimits; }

    // Chooses the file of an export (save) or import; empty when the user cancels.
    using FileChooser = std::function<std::string(QWidget* parent, bool save)>;
    static FileChooser SetFileChooser(FileChooser chooser);

protected:
    void reject() override;
    void accept() override;

private:
    void buildLabels();
    void widenForHeadings();
    void sortRows();

    bool myAscending = true;
    std::vector<std::string> myLabels;
    CAM_Dialog* myOwner;
    int myEntryCount;
    int myInterval;
    Entries* myEntries;
    std::string myLimits;
    std::string myDescription;
    // What the labels need of the table item (the item itself is replaced by every parameter change).
    int myTableKind;
    int myTableSize;
    double myTableLow;
    double myTableHigh;
    double myHigh = 0.0;
    double myLow = 0.0;
    LUT_ListCtrl* myList = nullptr;
};
