#pragma once
// The CAM library browser: the libraries under the program's "Libraries" folder and, for the chosen
// one, its CAM definition files with module name and approval. The chosen CAM is created with the
// Create CAM button, a double click or a drag onto the design sheet.
#include "foundation/CListCtrlEx.h"
#include "foundation/DialogLayout.h"
#include "foundation/ModalDialog.h"

#include <QPointer>
#include <functional>
#include <string>

class CAMg;
class QPushButton;
class SelectCamDlg;

// The browser's CAM list: a double click arms a creation that the button's release carries out, and
// pulling a selected row starts the drag to the sheet.
class SelectCamListCtrl : public CListCtrlEx
{
    Q_OBJECT
public:
    explicit SelectCamListCtrl(SelectCamDlg* owner);
    void ArmCreateOnButtonUp() { myCreateOnButtonUp = true; }
    bool IsCreateArmed() const { return myCreateOnButtonUp; }

signals:
    void beginDrag();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    SelectCamDlg* myOwner;
    bool myCreateOnButtonUp = false;
    QPoint myPressPos;
    bool myDragPossible = false;
};

class SelectCamDlg : public ModalDialog<SelectCamDlg>
{
    Q_OBJECT
public:
    static constexpr int kDialogId = 3165;
    static constexpr int kCamListId = 3421;
    static constexpr int kLibraryListId = 3422;
    static constexpr int kDocumentationId = 3423;
    static constexpr int kCreateId = 3424;
    static constexpr int kHelpContext = 0x20000 + kDialogId;

    explicit SelectCamDlg(QWidget* parent = nullptr);
    ~SelectCamDlg() override;

    // The run, quasi-modal: the program's main window is disabled until the browser closes, except while
    // a CAM dragged from it is being placed. The result is that of the dialog (1 created, 0 closed).
    int DoModal() { return RunQuasiModalLoop(); }

    void FillLibraryList();
    // The library last selected; at the first opening of the session the preferred one (when listed),
    // else the first.
    void SelectLastLibrary();
    // The library the first opening of the session selects (the Standard library of the chip's family).
    void PreferLibrary(const std::string& library) { myPreferredLibrary = library; }
    void FillCamList(const std::string& libraryName);
    // Creates the selected CAM; false when none is selected or nothing was done.
    bool CreateSelectedCam(bool openDialogAfterInsert);
    void ShowDocumentation();
    void RestoreWindowPlacement();
    void SaveWindowPlacement();
    // The drag of the selected CAM to the sheet.
    void BeginDrag();

    static bool IsWaitingForPlacement() { return waitingForPlacement(); }
    static bool GetOpenDialogAfterInsert() { return openDialogAfterInsert(); }
    // Gives the browser back the focus after the placement of its CAM ended and disables the main
    // window again; nothing when the browser does not wait.
    static void EndPlacementWait();
    // The library last selected; empty at start.
    static std::string GetCurrentLibrary() { return currentLibrary(); }

    // The path of a CAM's documentation file in the library folder, empty when it does not exist or
    // its real path leaves the libraries folder.
    static std::string DocumentationPath(const std::string& librariesFolder, const std::string& library,
                                         const std::string& camName);
    // Opens a documentation file; false when it cannot. The default hands it to the desktop.
    using DocumentOpener = std::function<bool(const std::string& path)>;
    static DocumentOpener SetDocumentOpener(DocumentOpener opener);

    // Reads a CAM definition file into a new CAM of the library and names it after its module id; null
    // after reporting the load errors (written to "load_error.txt" in the log folder).
    static CAMg* LoadNewCam(const std::string& path, const std::string& library);

    CListCtrlEx* LibraryList() const { return myLibraryList; }
    SelectCamListCtrl* CamList() const { return myCamList; }
    QPushButton* DocumentationButton() const { return myDocumentationButton; }
    QPushButton* CreateButton() const { return myCreateButton; }
    const std::string& LibrariesFolder() const { return myLibrariesFolder; }

    // The colours of a CAM-list cell.
    static void CamCellColours(const std::string& approvedText, int column, bool& set, QColor& text,
                               QColor& background);

public slots:
    void OnCreate();
    void OnHelp();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int result) override;

private:
    void OnInitDialog();
    void OnLibrarySelectionChanged();
    void OnCamSelectionChanged();

    vemo::DialogLayout myLayout;
    CListCtrlEx* myLibraryList = nullptr;
    SelectCamListCtrl* myCamList = nullptr;
    QPushButton* myDocumentationButton = nullptr;
    QPushButton* myCreateButton = nullptr;
    std::string myLibrariesFolder;
    bool myInitialised = false;
    std::string myPreferredLibrary;
    bool myPlacementSaved = false;
    int myLastCamRow = -1;

    static std::string& currentLibrary();
    static bool& waitingForPlacement();
    static bool& openDialogAfterInsert();
    static QPointer<QWidget>& waitingDialog();
};
