#pragma once
// The version check sheet: a modeless, resizable window with two pages listing every CAM and every
// input/output cell of the design with its versions and approval; rows follow the design selection
// and the reverse. One process-wide object (Singleton<CheckSheet>); its window exists from
// ShowSheet to the next close, and its placement, tab and column widths are kept in the registry.
#include "cam/ui/CAMVersion_ListCtrl.h"

#include <QDialog>
#include <QPointer>
#include <QTabWidget>
#include <string>
#include <vector>

class CAMg;
class QLabel;
class QPushButton;
class CheckSheet;

// The CAM page: its list above the colour legend.
class CAMVersionCheckSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kListId = 11403;
    static constexpr int kLegendId = 11402;

    explicit CAMVersionCheckSheet(QWidget* parent = nullptr);
    ~CAMVersionCheckSheet() override;

    // Builds the columns and fills the page (both pages call it once they are made).
    void OnInitDialog();

    virtual bool RestoreColumnLayout();
    virtual void SaveColumnLayout();
    virtual void AddRow(CAMg* cam);
    virtual void Fill();

    // The stored column widths come back once the page is shown at its size (its list re-proportions
    // the columns as it takes that size).
    void RequestColumnRestore();

    // Marks each row selected as its object is on the design sheet.
    void UpdateSelectionHighlight();
    // Moves the legend and the list for a new page size.
    void LayOut(int width, int height);

    CAMVersion_ListCtrl* List() const { return myList; }
    QLabel* Legend() const { return myLegend; }
    int GetListMargin() const { return myListMargin; }

    // The instance text of a row: the owner chip's name, a backslash and the instance name.
    static std::string InstanceText(CAMg* cam);
    // The definition file's name (after its last separator) as the CAM was first loaded.
    static std::string DefinitionFileName(CAMg* cam);
    // The legend picture: approval backgrounds and version text colours.
    static QPixmap LegendPixmap();

protected:
    // Columns: headings and their shares of the list's width.
    virtual std::vector<std::pair<const char*, double>> Columns() const;
    virtual const char* ColumnSection() const { return "CheckSheet\\CAMVersion"; }
    virtual const char* EmptyText() const { return "There are no CAMs."; }
    virtual bool Lists(CAMg* cam) const;
    // Inserts the row at 0 with the instance text and the object's id, sorts and selects it.
    int InsertRow(CAMg* cam);
    void FinishRow(CAMg* cam);
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void scheduleColumnRestore();
    void OnItemSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void SortRows();

    CAMVersion_ListCtrl* myList = nullptr;
    QLabel* myLegend = nullptr;
    int myListMargin = 0;
    int myLegendHeight = 0;
    int myLegendWidth = 0;
    std::vector<QPoint> myAnchors;
    bool myUpdatingSelection = false;
    bool myRestorePending = false;
};

// The input/output-cell page.
class IOCellVersionCheckSheet : public CAMVersionCheckSheet
{
    Q_OBJECT
public:
    explicit IOCellVersionCheckSheet(QWidget* parent = nullptr);
    ~IOCellVersionCheckSheet() override;

    bool RestoreColumnLayout() override;
    void SaveColumnLayout() override;
    void AddRow(CAMg* cam) override;
    void Fill() override;

    // The available version of a cell's definition: the cells ship in the program's data folder.
    static std::string GetAvailableVersion(const std::string& fileName);

protected:
    std::vector<std::pair<const char*, double>> Columns() const override;
    const char* ColumnSection() const override { return "CheckSheet\\IOCellVersion"; }
    const char* EmptyText() const override { return "There are no IOCells."; }
    bool Lists(CAMg* cam) const override;
};

class CheckSheetTabCtrl : public QTabWidget
{
    Q_OBJECT
public:
    static constexpr int kId = 11404;
    explicit CheckSheetTabCtrl(QWidget* parent = nullptr);
    ~CheckSheetTabCtrl() override;

    CAMVersionCheckSheet* CamPage() const { return myCamPage; }
    IOCellVersionCheckSheet* IOCellPage() const { return myIOCellPage; }
    CAMVersionCheckSheet* CurrentPage() const;
    // Selects the stored tab and restores both pages' column widths.
    void RestoreState();
    // Writes the current tab and both pages' column widths.
    void SaveState();

private:
    void OnSelChange(int index);

    CAMVersionCheckSheet* myCamPage;
    IOCellVersionCheckSheet* myIOCellPage;
};

// The window of the check sheet (template 11000).
class CheckSheetDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kHelpId = 11401;
    static constexpr int kRefreshId = 11400;
    static constexpr int kCloseId = 2;
    static constexpr unsigned kHelpContext = 0x20000 + 11000;

    explicit CheckSheetDialog(CheckSheet& owner);
    ~CheckSheetDialog() override;

    CheckSheetTabCtrl* Tabs() const { return myTab; }
    QPushButton* HelpButton() const { return myButtons[0]; }
    QPushButton* RefreshButton() const { return myButtons[1]; }
    QPushButton* CloseButton() const { return myButtons[2]; }
    int GetTabMargin() const { return myTabMargin; }
    int GetButtonWidth() const { return myButtonWidth; }
    void LayOut(int width, int height);

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void OnHelp();
    void keepHeadingsWhole();

    CheckSheet& myOwner;
    CheckSheetTabCtrl* myTab = nullptr;
    QPushButton* myButtons[3] = {nullptr, nullptr, nullptr};
    std::vector<QPoint> myButtonAnchors;
    int myButtonWidth = 0;
    int myButtonHeight = 0;
    int myTabMargin = 0;
};

class CheckSheet
{
public:
    CheckSheet();
    virtual ~CheckSheet();
    CheckSheet(const CheckSheet&) = delete;
    CheckSheet& operator=(const CheckSheet&) = delete;

    // Creates the window when there is none (restoring its placement), shows it normally, gives it
    // the focus and refreshes its page (command 33160).
    void ShowSheet();
    // Refills the current page while the window is visible (the document's modified flag changed).
    void RefreshCurrentPage();
    // The current page's rows follow the design selection while the window is visible.
    void UpdateSelectionHighlight();
    // Writes the placement, tab and column widths while the window exists (the frame's close).
    void SaveWindowPlacement();
    // False when the window could not be made or no placement was stored.
    bool CreateAndRestore();

    // The window, null while the sheet is closed.
    CheckSheetDialog* GetWindow() const { return myWindow; }
    // The window closes: its state is stored and it goes; the object stays.
    void OnWindowClosing();
    // At exit the window goes while the program still has its widgets.
    void prepareForExit();

private:
    QPointer<CheckSheetDialog> myWindow;
};
