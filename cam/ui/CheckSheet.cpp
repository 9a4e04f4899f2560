/*
 * Shows a modeless window with two tabs of placed CAMs, input/output cells on one and the rest on
 * the other, each row setting the instance's module version beside that of its definition file.
 * CheckSheet owns the window, CheckSheetDialog frames it, and the tab control holds the pages,
 * which rebuild their rows from CAMManager in Fill. The IOCell page reuses the CAM page and
 * replaces the filter, the columns and the row building. Selection runs both ways between list and
 * sheet host, with myUpdatingSelection stopping the echo. OnInitDialog has to create the columns
 * before rows are filled or stored widths applied. Closing saves placement, tab and column widths
 * for the next window.
 */
#include "cam/ui/CheckSheet.h"

#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "cam/CamFileInfo.h"
#include "cam/ui/WindowPlacement.h"
#include "chip/chip.h"
#include "foundation/SheetHost.h"
#include "foundation/Singleton.h"
#include "foundation/core/GenericVariable.h"
#include "foundation/core/MessageHook.h"
#include "platform/Cp1252.h"
#include "platform/Folders.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QTimer>

namespace {

// The window placement and the current tab are both stored under this name; changing it would
// orphan what users have saved.
const char* const kSheetSection = "CheckSheet";

// A row ordered by its instance text without regard to case.
class CheckSheetRow : public QTreeWidgetItem
{
public:
    // sortItems orders rows through this operator, which compares column 0 whatever column is
    // being sorted. Names differing only in case count as equal.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        return QString::compare(text(0), other.text(0), Qt::CaseInsensitive) < 0;
    }
};

std::string afterLastSeparator(const std::string& path)
{
    // Both separators are accepted: "lib\Amp.cam" and "lib/Amp.cam" give "Amp.cam". A path ending
    // in a separator gives an empty name.
    const size_t p = path.find_last_of("\\/");
    return p == std::string::npos ? path : path.substr(p + 1);
}

// The share of the list's width the CAM page gives its Type column.
constexpr double kTypeShare = 0.2;

// How much wider than the template the sheet starts so that the Type column holds the widest type
// name of the library's CAMs (the screen's width at most).
int typeWidening()
{
    // The page and the window both ask while the sheet is made: the library is read once a folder.
    static std::string lastFolder;
    // Only a change of folder drops the cached width, so a definition added while the program runs
    // is not measured. An empty folder name on the first call equals the initial lastFolder and
    // returns 0 without a scan.
    static int lastExtra = 0;
    const std::string folder = GetLibrariesFolder();
    if (folder == lastFolder)
        return lastExtra;
    const QFontMetrics fm(QApplication::font());
    int widest = 0;
    const QDir root(QString::fromLocal8Bit(folder.c_str()));
    // Looks exactly one level down, in each library's own folder. The file's base name stands in
    // for the type text; the module name that AddRow may append is not measured.
    for (const QString& library : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QString& file : QDir(root.filePath(library)).entryList({"*.cam"}, QDir::Files))
            widest = std::max(widest, fm.horizontalAdvance(QFileInfo(file).completeBaseName()));
    // The text with the cell's padding, against the column's share of the template's list less its
    // frame and a scroll bar.
    const int need = widest + 16;
    const int have = int((vemo::dluX(317) - 40) * kTypeShare);
    // The column receives only a fifth of any added width, so the shortfall is divided by the
    // share: need 150 against have 120 gives 30 / 0.2 + 1 = 151 extra pixels.
    int extra = need > have ? int((need - have) / kTypeShare) + 1 : 0;
    // The window is 446 units plus this extra, so the cap keeps it within the available screen. On
    // a screen narrower than the template the difference is negative and becomes 0.
    if (const QScreen* screen = QApplication::primaryScreen())
        extra = std::max(0, std::min(extra, screen->availableGeometry().width() - vemo::dluX(446)));
    lastFolder = folder;
    lastExtra = extra;
    return extra;
}

} // namespace

// ---- the CAM page ----

CAMVersionCheckSheet::CAMVersionCheckSheet(QWidget* parent) : QWidget(parent)
{
    // The window's constructor adds the same extra to its own width and to the tab's, so page and
    // frame start out matching.
    const int extra = typeWidening();
    resize(vemo::dluX(331) + extra, vemo::dluY(154));
    myList = new CAMVersion_ListCtrl(this);
    myList->setObjectName("version list");
    myList->setGeometry(vemo::dluX(7), vemo::dluY(7), vemo::dluX(317) + extra, vemo::dluY(104));
    myLegend = new QLabel(this);
    myLegend->setObjectName("legend");
    const QPixmap legend = LegendPixmap();
    myLegend->setPixmap(legend);
    myLegend->setGeometry(vemo::dluX(7), vemo::dluY(115), legend.width(), legend.height());
    // The selection model also reports changes made by code, which is why every programmatic
    // selection change in this class is wrapped in myUpdatingSelection.
    connect(myList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CAMVersionCheckSheet::OnItemSelectionChanged);
}

CAMVersionCheckSheet::~CAMVersionCheckSheet() = default;

std::vector<std::pair<const char*, double>> CAMVersionCheckSheet::Columns() const
{
    return {{"CAM Instance", 0.3},
            {"Library", 0.3},
            {"Type", kTypeShare},
            {"Instance Version", 0.1},
            {"Library Version", 0.1}};
}

// The IOCell page tests the exact opposite, so a CAM held by the manager appears on one page and
// not on both.
bool CAMVersionCheckSheet::Lists(CAMg* cam) const
{
    return cam->GetObjectType() != DRAWABLE_IOCELLS;
}

// Called by the tab control once the page is fully built. From the base constructor, Columns,
// Lists and AddRow would still resolve to this class and the IOCell page would get the wrong
// content.
void CAMVersionCheckSheet::OnInitDialog()
{
    myList->SetEmptyText(EmptyText());
    // Each column its share of the width, but never narrower than its title; what the titles need
    // beyond their share is taken from the columns wider than theirs.
    const int client = myList->ClientWidth();
    const QFontMetrics titles(myList->header()->font());
    std::vector<int> widths, least;
    for (const auto& [heading, share] : Columns()) {
        least.push_back(titles.horizontalAdvance(QString::fromLatin1(heading)) + 16);
        // Truncation can leave a few pixels unused: a client width of 401 gives 120, 120, 80, 40
        // and 40, together 400.
        widths.push_back(int(client * share));
    }
    myList->SetLeastWidths(least);
    widths = myList->FitToLeast(widths, client);
    int column = 0;
    for (const auto& [heading, share] : Columns()) {
        myList->InsertColumn(column, heading, widths[size_t(column)]);
        ++column;
    }
    myList->RecordColumnFractions();
    myList->DisableLiveColumnDrag();
    // The layout: the list's margin and the legend's size.
    myAnchors.clear();
    myListMargin = myList->geometry().left();
    // A non-empty myAnchors tells resizeEvent that the margin and legend size are known; before
    // that a resize must not lay anything out.
    myAnchors.push_back(QPoint(0, 0));
    myLegendHeight = myLegend->height();
    myLegendWidth = myLegend->width();
    myAnchors.push_back(QPoint(0, 0));
    Fill();
}

// Pins the legend to the bottom left and gives the list the rest. A QRect made from two points
// includes both, hence the -1: with height 300, margin 10 and a legend of 50, the legend starts at
// 240 and the list ends at 229, ten pixels apart.
void CAMVersionCheckSheet::LayOut(int width, int height)
{
    const int m = myListMargin;
    const int bottom = height - m;
    myLegend->setGeometry(m, bottom - myLegendHeight, myLegendWidth, myLegendHeight);
    myList->setGeometry(QRect(QPoint(m, m), QPoint(width - m - 1, height - 2 * m - myLegendHeight - 1)));
}

void CAMVersionCheckSheet::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (myAnchors.empty() || isMinimized())
        return;
    LayOut(e->size().width(), e->size().height());
}

// On a hidden page, such as the tab not in front, only the flag is set; showEvent picks it up when
// the page first appears.
void CAMVersionCheckSheet::RequestColumnRestore()
{
    myRestorePending = true;
    if (isVisible())
        scheduleColumnRestore();
}

void CAMVersionCheckSheet::scheduleColumnRestore()
{
    // Waits for the event loop so that the widths are applied after the current show and layout
    // work. A request and a showEvent may both queue a timer; the second finds the flag cleared.
    // Passing this as context drops the call if the page is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (!myRestorePending)
            return;
        myRestorePending = false;
        RestoreColumnLayout();
    });
}

void CAMVersionCheckSheet::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (myRestorePending)
        scheduleColumnRestore();
}

bool CAMVersionCheckSheet::RestoreColumnLayout()
{
    return myList->RestoreColumnWidths(ColumnSection());
}

void CAMVersionCheckSheet::SaveColumnLayout()
{
    myList->SaveColumnWidths(ColumnSection());
}

void CAMVersionCheckSheet::Fill()
{
    // Removing selected rows can report them as deselected, and without the flag that would take
    // their CAMs out of the sheet's selection. FinishRow selects them again from the host's state.
    myUpdatingSelection = true;
    myList->DeleteAllItems();
    CAMManager* manager = Singleton<CAMManager>::Instance();
    for (auto it = manager->Begin(); it != manager->End(); ++it)
        if (Lists(*it))
            AddRow(*it);
    myUpdatingSelection = false;
}

// This text is also the sort key, so CAMs of one chip stand together. An owner that is missing or
// is not a chip fails the cast and leaves the bare instance name.
std::string CAMVersionCheckSheet::InstanceText(CAMg* cam)
{
    std::string text = cam->GetInstanceName();
    if (auto* owner = dynamic_cast<chip*>(cam->GetOwner()))
        text = owner->GetChipName() + "\\" + text;
    return text;
}

std::string CAMVersionCheckSheet::DefinitionFileName(CAMg* cam)
{
    // The path is obtained by letting the CAM save its variables into a temporary collection and
    // reading one of them back.
    GenericVariableCollection attributes;
    cam->SaveInstanceVariables(attributes);
    std::string path;
    attributes.GetString("OriginalCAMbPath", path);
    return afterLastSeparator(path);
}

// Puts the new row at index 0, where AddRow fills its remaining cells. Nothing may sort the list
// until FinishRow, or those cells would land in another CAM's row.
int CAMVersionCheckSheet::InsertRow(CAMg* cam)
{
    auto* item = new CheckSheetRow();
    item->setText(0, vemo::fromCp1252(InstanceText(cam)));
    myList->insertTopLevelItem(0, item);
    // The row keeps the object's id: a row outliving its object finds nothing.
    myList->SetItemData(0, cam->GetId());
    return 0;
}

void CAMVersionCheckSheet::FinishRow(CAMg* cam)
{
    // The pointer is taken before sorting, because afterwards row 0 may belong to a different CAM.
    QTreeWidgetItem* item = myList->topLevelItem(0);
    myList->sortItems(0, Qt::AscendingOrder);
    if (item && vemo::sheetHost().IsSelected(cam)) {
        // Fill has already set the flag when it gets here. Restoring the former value instead of
        // false keeps it set for the rows still to come.
        const bool was = myUpdatingSelection;
        myUpdatingSelection = true;
        item->setSelected(true);
        myUpdatingSelection = was;
    }
}

void CAMVersionCheckSheet::AddRow(CAMg* cam)
{
    const std::string file = DefinitionFileName(cam);
    InsertRow(cam);
    myList->SetItemText(0, 1, cam->GetLibraryName());
    // Only the last extension is cut, so "Amp.v2.cam" gives "Amp.v2"; a name without a dot gives
    // an empty type.
    const size_t dot = file.rfind('.');
    std::string type = dot == std::string::npos ? std::string() : file.substr(0, dot);
    // The module name as read ends in one blank, which the comparison leaves out.
    std::string module = cam->GetModuleName();
    if (!module.empty() && module.back() == ' ')
        module.pop_back();
    // Shows the module name only where it differs from the file: Amp.cam with module "Amp " reads
    // "Amp", with module "Gain " it reads "Amp - Gain ".
    if (type != module)
        type += " - " + cam->GetModuleName();
    myList->SetItemText(0, 2, type);
    myList->SetItemText(0, 3, cam->GetModuleVersion());
    CamFileInfo info;
    const bool found = info.Load(file, cam->GetLibraryName());
    myList->SetItemText(0, 4, found ? info.GetModuleVersion() : "Not Found");
    // The row of an older instance tells what the library's newer versions change.
    const std::string changes = found ? info.GetChangesSince(cam->GetModuleVersion()) : std::string();
    // Qt keeps tool tips per cell, so each column gets the text. This follows the cell texts
    // because a tree item counts only the columns it holds data for.
    if (QTreeWidgetItem* item = myList->topLevelItem(0); item && !changes.empty()) {
        const QString tip = vemo::fromCp1252("Newer version available:\n\n" + changes);
        for (int column = 0; column < item->columnCount(); ++column)
            item->setToolTip(column, tip);
    }
    FinishRow(cam);
}

// Carries the selection from the sheet to the list, the reverse of OnItemSelectionChanged. A row
// whose object no longer exists is deselected.
void CAMVersionCheckSheet::UpdateSelectionHighlight()
{
    myUpdatingSelection = true;
    for (int row = 0; row < myList->GetItemCount(); ++row) {
        CAMg* cam = myList->GetRowObject(row);
        myList->topLevelItem(row)->setSelected(cam && vemo::sheetHost().IsSelected(cam));
    }
    myUpdatingSelection = false;
}

void CAMVersionCheckSheet::OnItemSelectionChanged(const QItemSelection& selected,
                                                  const QItemSelection& deselected)
{
    if (myUpdatingSelection)
        return;
    // A selection holds one index per cell, so a selected row of five columns comes in five times;
    // this reduces it to distinct top-level rows.
    auto rows = [](const QItemSelection& s) {
        std::vector<int> r;
        for (const QModelIndex& i : s.indexes())
            if (!i.parent().isValid() && std::find(r.begin(), r.end(), i.row()) == r.end())
                r.push_back(i.row());
        return r;
    };
    vemo::SheetHost& host = vemo::sheetHost();
    for (int row : rows(selected))
        if (CAMg* cam = myList->GetRowObject(row))
            host.AddToSelection(cam);
    for (int row : rows(deselected)) {
        CAMg* cam = myList->GetRowObject(row);
        if (!cam)
            continue;
        host.RemoveFromSelection(cam, 0);
        // Deselecting an input/output cell takes its owner out of the sheet's selection as well;
        // for other CAMs the owner is left alone.
        if (cam->GetObjectType() == DRAWABLE_IOCELLS)
            if (Drawable* owner = cam->GetOwner())
                host.RemoveFromSelection(owner, 0);
    }
}

// Takes its colours from the list control's constants, so the legend follows when those change.
QPixmap CAMVersionCheckSheet::LegendPixmap()
{
    // The entries' boxes as drawn for the 10-pixel font, widened where a text needs more.
    QFont font = QApplication::font();
    font.setPixelSize(10);
    const QFontMetrics fm(font);
    auto need = [&fm](std::initializer_list<const char*> texts, int least) {
        int w = least;
        for (const char* t : texts)
            w = std::max(w, fm.horizontalAdvance(QString::fromLatin1(t)) + 6);
        return w;
    };
    const int status = need({"Approved", "Not Approved"}, 82);
    const int version = need({"Older version available", "Newer version available"}, 100);
    const int found = need({"Not found", "Up to date"}, 74);
    // With the least widths 82, 100 and 74 the second box starts at 97 and the pixmap is 97 + 100
    // + 74 + 13 = 284 wide. The first box ends four pixels before the second, and three remain at
    // the right.
    const int second = status + 15; // left edge of the second box
    const int width = second + version + found + 13;
    QPixmap pixmap(width, 50);
    pixmap.fill(QColor(212, 208, 200));
    QPainter p(&pixmap);
    p.setFont(font);
    // The frame starts 5 pixels down to run through the middle of the 11-pixel title, whose
    // background-coloured strip then interrupts the line.
    auto box = [&](const QRect& r, const char* title) {
        p.setPen(QColor(128, 128, 128));
        p.drawRect(r.adjusted(0, 5, -1, -1));
        const QRect t(r.left() + 6, r.top(), p.fontMetrics().horizontalAdvance(title) + 4, 11);
        p.fillRect(t, QColor(212, 208, 200));
        p.setPen(Qt::black);
        p.drawText(t, Qt::AlignCenter, title);
    };
    // An invalid colour means no background: approval is shown by the background, version status
    // by the text colour.
    auto entry = [&](const QRect& r, const char* text, const QColor& textColour, const QColor& background) {
        if (background.isValid())
            p.fillRect(r, background);
        p.setPen(textColour);
        p.drawText(r, Qt::AlignCenter, text);
    };
    box(QRect(1, 0, status + 10, 50), "Approval Status");
    entry(QRect(6, 16, status, 13), "Approved", Qt::black, CAMVersion_ListCtrl::kApprovedBackground);
    entry(QRect(6, 32, status, 13), "Not Approved", Qt::black, CAMVersion_ListCtrl::kNotApprovedBackground);
    box(QRect(second, 0, version + found + 10, 50), "Version Status");
    entry(QRect(second + 4, 16, version, 13), "Older version available",
          CAMVersion_ListCtrl::kOlderAvailableText, QColor());
    entry(QRect(second + 6 + version, 16, found, 13), "Not found", CAMVersion_ListCtrl::kNotFoundText,
          QColor());
    entry(QRect(second + 4, 32, version, 13), "Newer version available",
          CAMVersion_ListCtrl::kNewerAvailableText, QColor());
    entry(QRect(second + 6 + version, 32, found, 13), "Up to date", CAMVersion_ListCtrl::kUpToDateText,
          QColor());
    return pixmap;
}

// ---- the input/output-cell page ----

IOCellVersionCheckSheet::IOCellVersionCheckSheet(QWidget* parent) : CAMVersionCheckSheet(parent) {}

IOCellVersionCheckSheet::~IOCellVersionCheckSheet() = default;

// There is no Library column here, so AddRow's column numbers differ from the CAM page's and must
// change together with this list.
std::vector<std::pair<const char*, double>> IOCellVersionCheckSheet::Columns() const
{
    return {{"IOCell Instance", 0.3}, {"Type", 0.4}, {"Instance Version", 0.15}, {"Available Version", 0.15}};
}

bool IOCellVersionCheckSheet::Lists(CAMg* cam) const
{
    return cam->GetObjectType() == DRAWABLE_IOCELLS;
}

bool IOCellVersionCheckSheet::RestoreColumnLayout()
{
    return CAMVersionCheckSheet::RestoreColumnLayout();
}

void IOCellVersionCheckSheet::SaveColumnLayout()
{
    CAMVersionCheckSheet::SaveColumnLayout();
}

void IOCellVersionCheckSheet::Fill()
{
    CAMVersionCheckSheet::Fill();
}

// Looks in the data folder, not in a library. "Pin.cam" and "Pin" both lead to Pin.cam, while an
// empty name, a bare ".cam" or a file that yields no text gives "Not Found".
std::string IOCellVersionCheckSheet::GetAvailableVersion(const std::string& fileName)
{
    std::string name = fileName;
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".cam") == 0)
        name.resize(name.size() - 4);
    if (name.empty())
        return "Not Found";
    const std::string text = CamFileInfo::ReadWholeFile(GetDataFolder() + name + ".cam");
    if (text.empty())
        return "Not Found";
    return CamFileInfo::ReadModuleVersion(text);
}

void IOCellVersionCheckSheet::AddRow(CAMg* cam)
{
    const std::string file = DefinitionFileName(cam);
    InsertRow(cam);
    List()->SetItemText(0, 1, cam->GetModuleName());
    List()->SetItemText(0, 2, cam->GetModuleVersion());
    List()->SetItemText(0, 3, GetAvailableVersion(file));
    FinishRow(cam);
}

// ---- the tab control ----

CheckSheetTabCtrl::CheckSheetTabCtrl(QWidget* parent) : QTabWidget(parent)
{
    // Created without a parent because addTab takes them over; the tab widget then deletes them.
    myCamPage = new CAMVersionCheckSheet();
    myIOCellPage = new IOCellVersionCheckSheet();
    addTab(myCamPage, "CAM Versions");
    addTab(myIOCellPage, "IOCell Versions");
    myCamPage->OnInitDialog();
    myIOCellPage->OnInitDialog();
    // Connected last: adding the first tab already emits currentChanged, which would call Fill
    // before the page has columns.
    connect(this, &QTabWidget::currentChanged, this, &CheckSheetTabCtrl::OnSelChange);
}

CheckSheetTabCtrl::~CheckSheetTabCtrl() = default;

CAMVersionCheckSheet* CheckSheetTabCtrl::CurrentPage() const
{
    // Any index other than 1, including -1 for no tab, gives the CAM page, so the result is not
    // null.
    return currentIndex() == 1 ? static_cast<CAMVersionCheckSheet*>(myIOCellPage) : myCamPage;
}

void CheckSheetTabCtrl::OnSelChange(int index)
{
    // Refreshing covers only the page in front, so the one being switched to may be out of date
    // and is filled again.
    if (CAMVersionCheckSheet* page = index == 1 ? myIOCellPage : index == 0 ? myCamPage : nullptr)
        page->Fill();
}

void CheckSheetTabCtrl::RestoreState()
{
    const int tab = vemo::GetProfileInt(kSheetSection, "tab", 0);
    // Anything stored other than 1 selects the first tab, so a stray value cannot pick a missing
    // page.
    setCurrentIndex(tab == 1 ? 1 : 0);
    myCamPage->RestoreColumnLayout();
    myIOCellPage->RestoreColumnLayout();
}

void CheckSheetTabCtrl::SaveState()
{
    vemo::WriteProfileInt(kSheetSection, "tab", currentIndex());
    myCamPage->SaveColumnLayout();
    myIOCellPage->SaveColumnLayout();
}

// ---- the window ----

CheckSheetDialog::CheckSheetDialog(CheckSheet& owner)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowContextHelpButtonHint | Qt::WindowCloseButtonHint),
      myOwner(owner)
{
    setWindowTitle("Check Sheet");
    setModal(false);
    setSizeGripEnabled(true);
    const int extra = typeWidening();
    resize(vemo::dluX(446) + extra, vemo::dluY(190));
    myTab = new CheckSheetTabCtrl(this);
    myTab->setGeometry(vemo::dluX(7), vemo::dluY(7), vemo::dluX(432) + extra, vemo::dluY(159));
    const struct
    {
        const char* text;
        int x;
    } buttons[3] = {{"Help", 279}, {"Refresh", 334}, {"Close", 389}};
    for (int i = 0; i < 3; ++i) {
        myButtons[i] = new QPushButton(buttons[i].text, this);
        myButtons[i]->setGeometry(vemo::dluX(buttons[i].x) + extra, vemo::dluY(168), vemo::dluX(50), vemo::dluY(14));
        myButtons[i]->setAutoDefault(false);
    }
    // With auto-default off, moving the focus to Help or Close does not make it the default
    // button, so this one keeps that role.
    myButtons[1]->setDefault(true);
    connect(myButtons[0], &QPushButton::clicked, this, &CheckSheetDialog::OnHelp);
    connect(myButtons[1], &QPushButton::clicked, this, [this] { myOwner.RefreshCurrentPage(); });
    connect(myButtons[2], &QPushButton::clicked, this, &CheckSheetDialog::reject);

    // The layout as the template gives it: the tab's margin and each button's distance from the
    // bottom-right corner.
    const int w = width(), h = height();
    myTabMargin = myTab->geometry().left();
    for (QPushButton* b : myButtons) {
        // Measured after the window and the buttons have their template geometry. A button at 600
        // in a window 700 wide is stored as 100, and at width 900 LayOut puts it at 800.
        myButtonAnchors.push_back(QPoint(w - b->geometry().left(), h - b->geometry().top()));
        if (myButtonWidth == 0) {
            myButtonWidth = b->width();
            myButtonHeight = b->height();
        }
    }
    // Both limits are in button widths: 80-pixel buttons give at least 640 by 320.
    // keepHeadingsWhole may raise the width later.
    setMinimumSize(8 * myButtonWidth, 4 * myButtonWidth);
}

CheckSheetDialog::~CheckSheetDialog() = default;

void CheckSheetDialog::LayOut(int width, int height)
{
    for (int i = 0; i < 3; ++i)
        myButtons[i]->setGeometry(width - myButtonAnchors[i].x(), height - myButtonAnchors[i].y(),
                                  myButtonWidth, myButtonHeight);
    const int m = myTabMargin;
    myTab->setGeometry(QRect(QPoint(m, m), QPoint(width - m - 1, height - 2 * m - myButtonHeight - 1)));
}

void CheckSheetDialog::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // A margin of 0 means the constructor has not measured the layout yet, and LayOut would index
    // anchors that do not exist.
    if (myTabMargin == 0 || isMinimized())
        return;
    LayOut(e->size().width(), e->size().height());
    keepHeadingsWhole();
    update();
}

void CheckSheetDialog::keepHeadingsWhole()
{
    // Never narrower than eight buttons, nor than the lists' headings with a scroll bar beside them.
    CAMVersion_ListCtrl* shown = myTab->CurrentPage()->List();
    // A hidden list may not have its final width, which the measurement below relies on; showEvent
    // calls again once the window appears.
    if (!shown->isVisible())
        return;
    // The window's width outside the list, plus the list's frame, a scroll bar and 6 spare pixels.
    // Window 700, list 660, frame 1 and scroll bar 17 give 40 + 2 + 17 + 6 = 65.
    const int around = width() - shown->width() + 2 * shown->frameWidth() +
                       style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 6;
    // Taking the larger of both lists keeps the limit valid when the user changes tabs.
    const int least = std::max(myTab->CamPage()->List()->LeastTotal(), myTab->IOCellPage()->List()->LeastTotal());
    const int wanted = std::max(8 * myButtonWidth, least + around);
    // Raising the minimum can resize the window and come back here through resizeEvent; setting it
    // only on a change ends that cycle.
    if (minimumWidth() != wanted)
        setMinimumWidth(wanted);
}

void CheckSheetDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    keepHeadingsWhole();
}

void CheckSheetDialog::OnHelp()
{
    if (!vemo::sheetHost().ShowHelpContext(kHelpContext))
        vemo::showMessage(vemo::MessageKind::Warning,
                          "Help file not found.  Please ask vendor for updated help file(s)",
                          "QuorlexDesigner2");
}

// Esc and the Close button both arrive here. The base method is not called because OnWindowClosing
// saves, hides and disposes of the window itself.
void CheckSheetDialog::reject()
{
    myOwner.OnWindowClosing();
}

void CheckSheetDialog::closeEvent(QCloseEvent* e)
{
    e->accept();
    myOwner.OnWindowClosing();
}

// ---- the sheet ----

CheckSheet::CheckSheet() = default;

CheckSheet::~CheckSheet()
{
    prepareForExit();
}

void CheckSheet::prepareForExit()
{
    // Widgets can only go while the application still exists; after it they are left to the system.
    if (myWindow && QCoreApplication::instance())
        delete myWindow.data();
    myWindow = nullptr;
}

// False also means that the window was made but no placement was stored, as on a first run.
// ShowSheet therefore tests myWindow and not this result.
bool CheckSheet::CreateAndRestore()
{
    if (!myWindow)
        myWindow = new CheckSheetDialog(*this);
    if (!myWindow)
        return false;
    myWindow->Tabs()->RestoreState();
    vemo::StoredPlacement p;
    if (!vemo::readPlacement(kSheetSection, p))
        return false;
    int w, h;
    vemo::screenSize(w, h);
    // The stored position may come from a larger screen, so it is adjusted to the present one
    // before being applied.
    vemo::keepCornerOnScreen(p, w, h);
    vemo::applyPlacement(*myWindow, p);
    const int tab = vemo::GetProfileInt(kSheetSection, "tab", 0);
    myWindow->Tabs()->setCurrentIndex(tab == 1 ? 1 : 0);
    return true;
}

void CheckSheet::ShowSheet()
{
    // Remembered first, because CreateAndRestore sets myWindow and the test would no longer tell a
    // new window from an old one.
    const bool created = !myWindow;
    if (created)
        CreateAndRestore();
    if (!myWindow)
        return;
    myWindow->showNormal();
    myWindow->raise();
    myWindow->activateWindow();
    if (created) {
        // The widths set during creation went to lists that had not been shown; they are requested
        // again now that the window is visible.
        myWindow->Tabs()->CamPage()->RequestColumnRestore();
        myWindow->Tabs()->IOCellPage()->RequestColumnRestore();
    }
    // Has to follow showNormal, as a window that is not visible is not refreshed.
    RefreshCurrentPage();
}

void CheckSheet::RefreshCurrentPage()
{
    if (!myWindow || !myWindow->isVisible())
        return;
    if (CAMVersionCheckSheet* page = myWindow->Tabs()->CurrentPage())
        page->Fill();
}

void CheckSheet::UpdateSelectionHighlight()
{
    if (!myWindow || !myWindow->isVisible())
        return;
    // Only the page in front is updated; the other gets its highlight from Fill when its tab is
    // chosen.
    CAMVersionCheckSheet* page = myWindow->Tabs()->CurrentPage();
    if (page && page->isVisible())
        page->UpdateSelectionHighlight();
}

void CheckSheet::SaveWindowPlacement()
{
    if (!myWindow)
        return;
    vemo::writePlacement(kSheetSection, vemo::currentPlacement(*myWindow));
    myWindow->Tabs()->SaveState();
}

void CheckSheet::OnWindowClosing()
{
    if (!myWindow)
        return;
    // Saving comes first, while the tabs and lists still exist to be read.
    SaveWindowPlacement();
    CheckSheetDialog* window = myWindow;
    // Cleared before hiding, so a repeated call returns at once and ShowSheet can build a new
    // window before the old one is gone.
    myWindow = nullptr;
    window->hide();
    // The call comes from the window's own reject or closeEvent, so deleting it here would destroy
    // the object whose method is still running.
    window->deleteLater();
}
