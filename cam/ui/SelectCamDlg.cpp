/*
 * Lists library folders and the CAM files of the selected one, then loads a chosen file into a new
 * CAM and hands it to the sheet host. Selecting a library refills the CAM list, and selecting a
 * CAM enables the buttons. A button press or double click ends in OnCreate, which closes the
 * browser first; a drag goes through BeginDrag, which keeps the browser open but waiting until
 * EndPlacementWait. The current library and the waiting state are function-local statics, so they
 * outlive a single browser and can be reached from static methods.
 */
#include "cam/ui/SelectCamDlg.h"

#include "cam/CAMg.h"
#include "cam/CamFileInfo.h"
#include "cam/ui/ListCellColours.h"
#include "cam/ui/WindowPlacement.h"
#include "chip/UniqueNames.h"
#include "foundation/HelpWindow.h"
#include "foundation/SheetHost.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/NameNumber.h"
#include "foundation/core/StrFormat.h"
#include "platform/Cp1252.h"
#include "platform/Folders.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <algorithm>

namespace {

// RestoreWindowPlacement and SaveWindowPlacement must use the same section, or a stored placement
// is not found again.
const char* const kSection = "SelectCam";
const char* const kCaption = "QuorlexDesigner2";

// Inserts a row where the list's ascending order of first-column texts puts it.
int insertSorted(CListCtrlEx& list, const std::string& text)
{
    // The comparison ignores case, and equal texts go after those already there: adding "Beta" to
    // "alpha", "beta", "gamma" passes two rows and inserts at row 2. The scan relies on the
    // existing rows already being in this order.
    const QString key = vemo::fromCp1252(text);
    int row = 0;
    const int n = list.GetItemCount();
    while (row < n &&
           QString::compare(vemo::fromCp1252(list.GetItemText(row, 0)), key, Qt::CaseInsensitive) <= 0)
        ++row;
    return list.InsertItem(row, text);
}

void setUpList(CListCtrlEx& list)
{
    list.setSelectionMode(QAbstractItemView::SingleSelection);
    list.setSelectionBehavior(QAbstractItemView::SelectRows);
    list.header()->setSectionsClickable(false);
    list.header()->setStretchLastSection(false);
    list.header()->setSectionsMovable(false);
    // Rows are placed by insertSorted and their other columns are then filled by row number, so
    // the widget must not reorder them itself.
    list.setSortingEnabled(false);
}

SelectCamDlg::DocumentOpener& documentOpener()
{
    // The opener takes a Cp1252 path like the rest of the dialog; the default converts it to the
    // local 8-bit encoding before passing it on.
    static SelectCamDlg::DocumentOpener opener = [](const std::string& path) {
        return vemo::ShowHelpFile(vemo::fromCp1252(path).toLocal8Bit().toStdString());
    };
    return opener;
}

} // namespace

// ---- the CAM list ----

SelectCamListCtrl::SelectCamListCtrl(SelectCamDlg* owner) : CListCtrlEx(owner), myOwner(owner) {}

void SelectCamListCtrl::mousePressEvent(QMouseEvent* e)
{
    // The base class handles the press first, so the pressed row is already selected when a drag
    // later asks for the selected CAM.
    CListCtrlEx::mousePressEvent(e);
    myPressPos = e->pos();
    myDragPossible = e->button() == Qt::LeftButton && itemAt(e->pos()) != nullptr;
}

void SelectCamListCtrl::mouseMoveEvent(QMouseEvent* e)
{
    if (myDragPossible && (e->buttons() & Qt::LeftButton)) {
        // The pressed row stays selected until the drag starts: it is the one dragged.
        if ((e->pos() - myPressPos).manhattanLength() >= QApplication::startDragDistance()) {
            // Cleared before the signal, so one press starts at most one drag however far the
            // mouse travels on.
            myDragPossible = false;
            emit beginDrag();
        }
        // Moves below the drag distance are swallowed as well; passed to the base class, they
        // could move the selection to another row.
        return;
    }
    CListCtrlEx::mouseMoveEvent(e);
}

void SelectCamListCtrl::mouseReleaseEvent(QMouseEvent* e)
{
    CListCtrlEx::mouseReleaseEvent(e);
    myDragPossible = false;
    if (myCreateOnButtonUp) {
        // Disarmed before the call, so a release handled while OnCreate runs cannot create a
        // second CAM. OnCreate is looked up by name and must therefore remain a slot or otherwise
        // invokable.
        myCreateOnButtonUp = false;
        QMetaObject::invokeMethod(myOwner, "OnCreate", Qt::DirectConnection);
    }
}

void SelectCamListCtrl::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Qt delivers a double click as press, release, double click, release. Arming here lets the
    // last release do the creation, so the browser does not close while the button is still down.
    CListCtrlEx::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton && itemAt(e->pos()))
        ArmCreateOnButtonUp();
}

// ---- the dialog ----

std::string& SelectCamDlg::currentLibrary()
{
    static std::string library;
    return library;
}

bool& SelectCamDlg::waitingForPlacement()
{
    static bool waiting = false;
    return waiting;
}

bool& SelectCamDlg::openDialogAfterInsert()
{
    static bool open = false;
    return open;
}

QPointer<QWidget>& SelectCamDlg::waitingDialog()
{
    // A QPointer becomes null by itself when the browser is destroyed, which is how
    // EndPlacementWait notices that there is no browser to return to.
    static QPointer<QWidget> dialog;
    return dialog;
}

// Builds the widgets and connections only; columns, contents and placement wait for the first
// show. Paths are formed by appending a library name directly to the libraries folder, so that
// folder string has to end with a separator.
SelectCamDlg::SelectCamDlg(QWidget* parent) : ModalDialog(parent), myLibrariesFolder(GetLibrariesFolder())
{
    setWindowTitle("CAM Selection");
    myLayout.SetDialogSize(QSize(488, 138));

    myLibraryList = new CListCtrlEx(this);
    myLibraryList->setObjectName("library list");
    myLayout.Add(myLibraryList, QRect(7, 8, 110, 123));
    myCamList = new SelectCamListCtrl(this);
    myCamList->setObjectName("CAM list");
    myLayout.Add(myCamList, QRect(122, 8, 274, 123));

    auto button = [this](const char* text, int y) {
        auto* b = new QPushButton(text, this);
        myLayout.Add(b, QRect(405, y, 77, 14));
        return b;
    };
    myCreateButton = button("Create CAM", 8);
    myCreateButton->setDefault(true);
    myDocumentationButton = button("CAM Documentation", 26);
    QPushButton* close = button("Close", 48);
    QPushButton* help = button("Help", 65);
    myCreateButton->setAutoDefault(false);

    connect(myCreateButton, &QPushButton::clicked, this, &SelectCamDlg::OnCreate);
    connect(myDocumentationButton, &QPushButton::clicked, this, &SelectCamDlg::ShowDocumentation);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, &SelectCamDlg::OnHelp);
    connect(myLibraryList, &QTreeWidget::itemSelectionChanged, this,
            &SelectCamDlg::OnLibrarySelectionChanged);
    connect(myCamList, &QTreeWidget::itemSelectionChanged, this, &SelectCamDlg::OnCamSelectionChanged);
    connect(myCamList, &SelectCamListCtrl::beginDrag, this, &SelectCamDlg::BeginDrag);
    myLayout.Apply(this);
}

SelectCamDlg::~SelectCamDlg()
{
    if (myInitialised && !myPlacementSaved)
        SaveWindowPlacement();
    // The list's cell colours ask this dialog; the list outlives this destructor's body.
    if (myCamList)
        myCamList->setItemDelegate(nullptr);
}

void SelectCamDlg::showEvent(QShowEvent* e)
{
    // Only the first show initialises; a later one would insert the columns and libraries again.
    if (!myInitialised)
        OnInitDialog();
    QDialog::showEvent(e);
}

void SelectCamDlg::done(int result)
{
    if (myInitialised && !myPlacementSaved) {
        SaveWindowPlacement();
        // Tells the destructor that the placement is already stored. The destructor saves it only
        // for a browser that was shown but never went through done().
        myPlacementSaved = true;
    }
    ModalDialog::done(result);
}

void SelectCamDlg::OnInitDialog()
{
    // Set first, so that a show event arriving while the lists are being filled, for instance
    // around a message box, does not start the initialisation again.
    myInitialised = true;
    setUpList(*myLibraryList);
    // Column widths of the template's font, scaled as the dialog is and never narrower than the title.
    const double scale = myLayout.FactorX() / 1.5;
    auto column = [scale](CListCtrlEx& list, int c, const char* title, int width) {
        // At a horizontal factor of 1.5 the scale is 1 and the width 161 stays 161; at 3.0 it
        // becomes 322. The next line widens the column if its heading needs more.
        list.InsertColumn(c, title, int(width * scale));
        list.setColumnWidth(c, std::max(list.columnWidth(c), list.header()->sectionSizeHint(c)));
    };
    column(*myLibraryList, 0, "Library", 161);
    myLibraryList->SetEmptyText("No Libraries Found");

    setUpList(*myCamList);
    column(*myCamList, 0, "CAM", 94);
    column(*myCamList, 1, "Name", 238);
    column(*myCamList, 2, "Approved", 58);
    myCamList->SetEmptyText("No CAMs Found");
    myCamList->setItemDelegate(new vemo::ListCellColourDelegate(myCamList, [this](int row, int column) {
        vemo::CellColours c;
        // The colours of every cell depend on the approval text in column 2 of its row, so
        // changing that column's position or its "No" wording also affects the colouring.
        CamCellColours(myCamList->GetItemText(row, 2), column, c.text, c.textColour, c.backgroundColour);
        // An approved row sets a text colour but leaves the background colour invalid; the
        // background is then not painted.
        c.background = c.text && c.backgroundColour.isValid();
        return c;
    }));

    myDocumentationButton->setEnabled(false);
    myCreateButton->setEnabled(false);
    // Placed before the lists are filled: a box that the filling raises opens over the browser.
    RestoreWindowPlacement();
    FillLibraryList();
    // Selecting the row emits the selection signal, and OnLibrarySelectionChanged fills the CAM
    // list from it, so the libraries must be listed before this.
    SelectLastLibrary();
    myLibraryList->setFocus();
}

void SelectCamDlg::CamCellColours(const std::string& approvedText, int column, bool& set, QColor& text,
                                  QColor& background)
{
    set = false;
    text = QColor();
    background = QColor();
    // "No" colours the whole row, while any other text colours only column 2: with "Yes", column 0
    // returns set as false and column 2 gets green text.
    if (approvedText == "No") {
        set = true;
        text = vemo::rgbColour(180, 0, 0);
        background = vemo::rgbColour(230, 215, 215);
    } else if (column == 2) {
        set = true;
        text = vemo::rgbColour(0, 75, 0);
    }
}

void SelectCamDlg::FillLibraryList()
{
    QDir dir(vemo::fromCp1252(myLibrariesFolder));
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString& name : names)
        insertSorted(*myLibraryList, vemo::toCp1252(name));
}

void SelectCamDlg::SelectLastLibrary()
{
    const int n = myLibraryList->GetItemCount();
    if (n == 0)
        return;
    // The preferred library counts only while no library has been selected in this session. A
    // remembered library that is no longer listed leads to row 0, not to the preferred one.
    const std::string& wanted = currentLibrary().empty() ? myPreferredLibrary : currentLibrary();
    int match = -1;
    for (int row = 0; row < n; ++row)
        if (myLibraryList->GetItemText(row, 0) == wanted)
            match = row;
    if (match < 0)
        match = 0;
    myLibraryList->setCurrentItem(myLibraryList->topLevelItem(match));
    myLibraryList->topLevelItem(match)->setSelected(true);
}

void SelectCamDlg::OnLibrarySelectionChanged()
{
    // Empties the list and disables the buttons first, so nothing of the previous library remains
    // when no row is selected. The remembered library is left unchanged in that case.
    FillCamList("");
    const int row = myLibraryList->GetSelectedRow();
    if (row < 0)
        return;
    currentLibrary() = myLibraryList->GetItemText(row, 0);
    FillCamList(currentLibrary());
}

void SelectCamDlg::FillCamList(const std::string& libraryName)
{
    myCamList->DeleteAllItems();
    myLastCamRow = -1;
    myDocumentationButton->setEnabled(false);
    myCreateButton->setEnabled(false);
    myCamList->SetEmptyText(libraryName.empty() ? "No Library Selected" : "No CAMs Found");
    // Without a library there is no folder to list.
    if (libraryName.empty())
        return;
    QDir dir(vemo::fromCp1252(myLibrariesFolder + libraryName));
    const QStringList files =
        dir.entryList({"*.cam"}, QDir::Files | QDir::Hidden | QDir::CaseSensitive, QDir::Name);
    for (const QString& file : files) {
        // Drops the four characters of ".cam", which the case-sensitive filter guarantees:
        // "adder.cam" gives "adder".
        const std::string title = vemo::toCp1252(file.left(file.size() - 4));
        CamFileInfo info;
        if (info.Load(title, libraryName)) {
            // The texts of the other columns must use the returned row, since the new entry may
            // land anywhere in the list. Column 0 also serves as the file name from which
            // CreateSelectedCam and ShowDocumentation build their paths.
            const int row = insertSorted(*myCamList, info.GetCamName());
            myCamList->SetItemText(row, 1, info.GetModuleName());
            myCamList->SetItemText(row, 2, info.IsApproved() ? "Yes" : "No");
        } else {
            // An unreadable file is reported and gets no row; the loop goes on with the remaining
            // files.
            vemo::showMessage(vemo::MessageKind::Error,
                              vemo::strFormat("Corrupted CAM:  %s.",
                                              (myLibrariesFolder + libraryName + "/" + title).c_str()),
                              "Could not read CAM");
        }
    }
}

void SelectCamDlg::OnCamSelectionChanged()
{
    myDocumentationButton->setEnabled(false);
    myCreateButton->setEnabled(false);
    const int row = myCamList->GetSelectedRow();
    if (row >= 0 && row < myCamList->GetItemCount()) {
        myDocumentationButton->setEnabled(true);
        myCreateButton->setEnabled(true);
    }
    myLastCamRow = row;
}

void SelectCamDlg::OnCreate()
{
    // Closing does not destroy the list here, so the selection can still be read by the next call.
    accept();
    CreateSelectedCam(true);
}

void SelectCamDlg::OnHelp()
{
    if (!vemo::sheetHost().ShowHelpContext(kHelpContext))
        vemo::showMessage(vemo::MessageKind::Warning,
                          "Help file not found.  Please ask vendor for updated help file(s)", kCaption);
}

CAMg* SelectCamDlg::LoadNewCam(const std::string& path, const std::string& library)
{
    // Named after its file, so that no folder of this machine goes into a design.
    const size_t slash = path.find_last_of("\\/");
    // Both separators are accepted: "Libs\Std/adder.cam" gives "adder.cam" and then "adder". A
    // name consisting of just ".cam" is kept, because the suffix is cut only from longer names.
    std::string title = slash == std::string::npos ? path : path.substr(slash + 1);
    if (title.size() > 4 && title.compare(title.size() - 4, 4, ".cam") == 0)
        title.resize(title.size() - 4);
    auto* cam = new CAMg(title, DRAWABLE_CAMG);
    cam->SetGrafUtil(vemo::sheetHost().GetGrafUtil());
    cam->readloadDatafromFile(path);
    const std::string errors = cam->GetAndClearLoadErrors();
    if (!errors.empty()) {
        cam->WriteLoadErrorFile("load_error.txt");
        // The CAM belongs to this method until it is returned; after that the caller has to insert
        // or delete it.
        delete cam;
        vemo::showMessage(vemo::MessageKind::Error, errors, kCaption);
        return nullptr;
    }
    cam->SetLibraryName(library);
    cam->SetUserVisibleInstanceName(MakeUniqueName(cam->GetModuleId(), cam->GetId(), IsCAMNameUnique));
    return cam;
}

bool SelectCamDlg::CreateSelectedCam(bool openDialogAfter)
{
    const int row = myCamList->GetSelectedRow();
    if (row < 0)
        return false;
    // Stored before the insertion, so the choice is already in place if the placement asks for it
    // during InsertNewCam.
    openDialogAfterInsert() = openDialogAfter;
    const std::string path =
        myLibrariesFolder + currentLibrary() + "/" + myCamList->GetItemText(row, 0) + ".cam";
    CAMg* cam = LoadNewCam(path, currentLibrary());
    if (!cam)
        return false;
    if (!vemo::sheetHost().InsertNewCam(cam)) {
        // A refused CAM still belongs to this method; after a successful insertion it must not be
        // deleted here.
        delete cam;
        vemo::showMessage(vemo::MessageKind::Error,
                          "The new CAM cannot be placed: the design view does not take new CAMs yet.",
                          kCaption);
        return false;
    }
    return true;
}

void SelectCamDlg::BeginDrag()
{
    // The waiting state is set before the CAM is created because the placement may end inside
    // CreateSelectedCam, and EndPlacementWait does nothing unless a wait is recorded.
    waitingForPlacement() = true;
    waitingDialog() = this;
    if (QWidget* main = vemo::programMainWindow()) {
        // The quasi-modal run keeps the main window disabled, so it must be enabled for the sheet
        // to receive the mouse during placement.
        main->setEnabled(true);
        main->activateWindow();
        main->setFocus();
    }
    if (CreateSelectedCam(true)) {
        // A placement that already ended gave the browser back.
        if (waitingForPlacement() && waitingDialog() == this)
            setEnabled(false);
    } else {
        // Nothing is being placed, so the wait is undone at once: the browser gets the focus back
        // and the main window is disabled again.
        EndPlacementWait();
    }
}

void SelectCamDlg::EndPlacementWait()
{
    if (!waitingForPlacement())
        return;
    // The pointer is copied before the shared state is cleared; a nested or repeated call then
    // finds no wait and returns.
    QPointer<QWidget> dialog = waitingDialog();
    waitingForPlacement() = false;
    waitingDialog() = nullptr;
    // A browser closed meanwhile leaves the main window to the program.
    if (!dialog)
        return;
    dialog->setEnabled(true);
    dialog->activateWindow();
    dialog->setFocus();
    // The main window came to the front for the drag; the browser goes back above it once the
    // placement's own windows are gone.
    QTimer::singleShot(0, dialog, [dialog] {
        dialog->raise();
        dialog->activateWindow();
    });
    if (QWidget* main = vemo::programMainWindow())
        main->setEnabled(false);
}

std::string SelectCamDlg::DocumentationPath(const std::string& librariesFolder, const std::string& library,
                                            const std::string& camName)
{
    const QFileInfo file(vemo::fromCp1252(librariesFolder + library + "/" + camName + ".html"));
    if (!file.isFile())
        return "";
    // The canonical path has links and ".." resolved, so the comparison applies to the file's real
    // place. The added "/" keeps a sibling folder out: "/data/Libraries2/a.html" starts with
    // "/data/Libraries" but not with "/data/Libraries/".
    const QString real = file.canonicalFilePath();
    const QString root = QFileInfo(vemo::fromCp1252(librariesFolder)).canonicalFilePath();
    if (real.isEmpty() || root.isEmpty() || !real.startsWith(root + "/"))
        return "";
    return vemo::toCp1252(file.absoluteFilePath());
}

SelectCamDlg::DocumentOpener SelectCamDlg::SetDocumentOpener(DocumentOpener opener)
{
    // The previous opener is returned so that a caller can put it back later. An empty opener is
    // allowed and makes ShowDocumentation show its message instead.
    DocumentOpener previous = documentOpener();
    documentOpener() = std::move(opener);
    return previous;
}

void SelectCamDlg::ShowDocumentation()
{
    const int row = myCamList->GetSelectedRow();
    if (row < 0)
        return;
    const std::string name = myCamList->GetItemText(row, 0);
    const std::string path = myLibrariesFolder + currentLibrary() + "/" + name + ".html";
    const std::string safe = DocumentationPath(myLibrariesFolder, currentLibrary(), name);
    // The checks run left to right, so the opener is called only with a non-empty path and only
    // when one is set. The message uses the plain path, since the checked one may be empty.
    const bool opened = !safe.empty() && documentOpener() && documentOpener()(safe);
    if (!opened)
        vemo::showMessage(vemo::MessageKind::Information,
                          "Documentation for this CAM is not available:  \n" + path, kCaption);
}

void SelectCamDlg::RestoreWindowPlacement()
{
    vemo::StoredPlacement p;
    // Without a stored placement the dialog keeps the size and position it already has.
    if (!vemo::readPlacement(kSection, p))
        return;
    int w, h;
    vemo::screenSize(w, h);
    // The stored corner is checked against the present screen size before it is applied, as the
    // screen may have changed since it was saved.
    vemo::keepCornerOnScreen(p, w, h);
    vemo::applyPlacement(*this, p);
}

void SelectCamDlg::SaveWindowPlacement()
{
    vemo::writePlacement(kSection, vemo::currentPlacement(*this));
}
