/*
 * Runs the program's main window and gathers what its menus, tool bar, accelerators and posted
 * messages ask for into OnCommand, which offers an id to the view first and handles the rest
 * itself. The frame is also the document's framework: commands that open or save go through the
 * document, and the view then loads or resets itself in OnInitialUpdate, so opening a design
 * succeeds only after SetView has been given a view. The recent files and the window's placement
 * are kept in the registry; the list and the File menu must change together, because a menu id is
 * turned back into a list index. An application-wide event filter keeps typing, mouse capture,
 * idle text and window activation in order around menus and modal windows.
 */
#include "app/MainFrame.h"

#include "app/AboutDlg.h"
#include "app/AppResources.h"
#include "app/AutomationHooks.h"
#include "app/CommandIds.h"
#include "app/DocManager.h"
#include "app/VEMOView.h"
#include "app/ViewCommands.h"
#include "cam/ui/CheckSheet.h"
#include "foundation/DesignHold.h"
#include "foundation/HelpWindow.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/StrFormat.h"
#include "platform/BCMenu.h"
#include "platform/Cp1252.h"
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "platform/ToolBarStyle.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QWhatsThis>
#include <algorithm>
#include <functional>

namespace {

// Set in the constructor and cleared in the destructor, so GetMainFrame gives null outside the
// frame's life.
CMainFrame* theFrame = nullptr;

const char* const kPlacementSection = "Window";
const char* const kRecentSection = "Recent File List";
// The strip, in pixels, that RestorePlacement keeps within the screen's right and bottom edges.
constexpr int kIconWidth = 32, kIconHeight = 32;

} // namespace

CMainFrame* GetMainFrame()
{
    return theFrame;
}

// ---- recent files

void RecentFileList::ReadList()
{
    files.clear();
    for (int i = 1; i <= maxSize; ++i) {
        std::string f = vemo::GetProfileString(kRecentSection, "File" + std::to_string(i));
        // Empty slots are skipped, so gaps close up: with only File1 and File3 stored, the list
        // holds two paths and the next WriteList stores them as File1 and File2.
        if (!f.empty())
            files.push_back(f);
    }
}

void RecentFileList::WriteList() const
{
    // The registry already holds exactly this list: nothing is written (a write waits for the disk).
    const std::vector<std::string> entries = vemo::GetProfileEntries(kRecentSection);
    // The sizes must agree as well, since the loop below looks only at the numbers the list has
    // and would not notice a leftover File4 after the list shrank to three.
    bool same = entries.size() == files.size();
    for (size_t i = 0; same && i < files.size(); ++i)
        same = std::find(entries.begin(), entries.end(), "File" + std::to_string(i + 1)) != entries.end() &&
               vemo::GetProfileString(kRecentSection, "File" + std::to_string(i + 1), std::string()) == files[i];
    if (same)
        return;
    vemo::RegistryWriteBatch batch;
    // The whole section goes first; rewriting alone would leave the higher numbers of a longer,
    // older list in place.
    vemo::DeleteProfileSection(kRecentSection);
    for (size_t i = 0; i < files.size(); ++i)
        vemo::WriteProfileString(kRecentSection, "File" + std::to_string(i + 1), files[i]);
}

void RecentFileList::Add(const std::string& path)
{
    if (path.empty())
        return;
    // A path already listed moves to the front instead of appearing twice. With room for four, A B
    // C D plus C gives C A B D, and E after that gives E C A B, with D dropped. Paths are compared
    // as exact text.
    files.erase(std::remove(files.begin(), files.end(), path), files.end());
    files.insert(files.begin(), path);
    if (int(files.size()) > maxSize)
        files.resize(maxSize);
    WriteList();
}

void RecentFileList::Remove(int index)
{
    // An index outside the list is ignored. OpenDocumentFile relies on this: for a path that is
    // not listed its search yields the list's size.
    if (index >= 0 && index < int(files.size())) {
        files.erase(files.begin() + index);
        WriteList();
    }
}

// ---- the frame

CMainFrame::CMainFrame() : recentFiles(4)
{
    theFrame = this;
    // Installed on the application, so eventFilter sees the events of other windows and dialogs
    // too, not just the frame's.
    qApp->installEventFilter(this);
    vemo::InstallHelp("VEMO");
    // F1 in the main window: the frame's own help topic, the page of the design sheet.
    setProperty("helpContext", unsigned(kFrameHelpId));
    setWindowIcon(vemo::resources::programIcon());
    document.SetFramework(this);
    recentFiles.ReadList();
    SetWindowTitle(document.GetDisplayedTitle());
}

CMainFrame::~CMainFrame()
{
    // The document must not call back into a frame that is being destroyed.
    document.SetFramework(nullptr);
    if (theFrame == this)
        theFrame = nullptr;
}

bool CMainFrame::OnCreate(bool withStatusBar)
{
    vemo::resources::registerMainResources();
    toolBar = addToolBar("Standard");
    toolBar->setObjectName("toolbar");
    toolBar->setStyle(vemo::createToolBarStyle(toolBar));
    toolBar->setIconSize(QSize(16, 15));
    toolBar->setMovable(true);
    for (const BCToolbarButtonDef& b : vemo::resources::mainToolbar()) {
        // A command id of 0 marks a separator.
        if (b.commandId == 0) {
            toolBar->addSeparator();
            continue;
        }
        QAction* a = toolBar->addAction(BCMenu::ButtonIcon(b.image), QString());
        a->setProperty("vemoCommandId", b.commandId);
        // Copied to a local so that the lambda holds the number itself and not a reference to the
        // loop's element.
        const unsigned id = unsigned(b.commandId);
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    if (withStatusBar)
        StatusBar();
    for (const vemo::resources::Accelerator& acc : vemo::resources::accelerators()) {
        auto* a = new QAction(this);
        a->setShortcut(acc.keys);
        // The shortcut works only while this window is the active one, which is why eventFilter
        // takes care to give activation back after a modal window.
        a->setShortcutContext(Qt::WindowShortcut);
        const unsigned id = acc.commandId;
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
        // Adding the action to the frame makes its shortcut live and also puts it in actions(),
        // where isAccelerator looks for it.
        addAction(a);
    }
    return true;
}

QStatusBar* CMainFrame::StatusBar()
{
    // Qt's statusBar() creates a bare bar on its first call, so the bar's existence says nothing
    // about its panes; the filled indicator list is the sign that the setup below has been done.
    QStatusBar* bar = statusBar();
    if (!indicators.empty())
        return bar;
    // The message pane and the lock-key indicators; the keys' states are not known to the program, so
    // their panes stay greyed.
    bar->showMessage(keptStatusMessage.value_or(QStringLiteral("Ready")));
    // The kept message is used once, in place of the idle text, when the panes are first built.
    keptStatusMessage.reset();
    for (const char* text : {"CAP", "NUM", "SCRL"}) {
        auto* l = new QLabel(text, bar);
        l->setEnabled(false);
        bar->addPermanentWidget(l);
        indicators.push_back(l);
    }
    return bar;
}

void CMainFrame::ShowStatusMessage(const QString& text)
{
    // Before the panes exist a message is only remembered, and a later one replaces it;
    // StatusBar() shows the last one. This way a message does not itself bring up the bar.
    if (indicators.empty())
        keptStatusMessage = text;
    else
        statusBar()->showMessage(text);
}

std::vector<std::string> CMainFrame::IndicatorTexts()
{
    // The message comes first, then the panes in their order from left to right. Going through
    // StatusBar() builds the panes if they are not there yet, so the loop below finds them.
    std::vector<std::string> out{vemo::toCp1252(StatusBar()->currentMessage())};
    for (QLabel* l : indicators)
        out.push_back(l->text().toStdString());
    return out;
}

BCMenu* CMainFrame::BuildMainMenu()
{
    // The menu is only built here; SetMainMenu puts it on the bar and connects it.
    vemo::resources::registerMainResources();
    auto* menu = new BCMenu(this);
    menu->LoadMenuById(kMainMenuId);
    if (BCMenu* edit = FindSubMenuByText(menu, "&Edit"))
        if (BCMenu* chips = FindSubMenuByText(edit, "Insert new chip")) {
            // The item at position 0 gives way to the chip types, which are appended in its place.
            chips->RemoveItem(0, false);
            AppendChipTypeMenuItems(chips);
        }
    menu->LoadToolbarImages(1005);
    menu->LoadToolbarImages(6001);
    menu->LoadToolbarImages(1124);
    // The bars' items show their state as a check.
    for (unsigned id : {kCmdViewToolbar, kCmdViewStatusBar})
        if (QAction* a = menu->FindAction(int(id)))
            a->setCheckable(true);
    return menu;
}

void CMainFrame::SetMainMenu(BCMenu* menu)
{
    // Setting the current menu again must do nothing: the code below would connect its signals a
    // second time.
    if (menu && menu == mainMenu)
        return;
    QMenuBar* bar = menuBar();
    // The bar only borrows the menu's actions, so it is emptied before the old menu is freed.
    bar->clear();
    if (mainMenu && mainMenu != menu) {
        mainMenu->FreeMenu();
        // The object lives on until control returns to the event loop, so a menu can be replaced
        // while one of its own signals is still being handled.
        mainMenu->deleteLater();
    }
    mainMenu = menu;
    if (!menu)
        return;
    for (QAction* a : menu->actions())
        bar->addAction(a);
    // The pop-ups are opened from the bar, so their chosen items reach the bar; an item triggered
    // otherwise reaches the root menu. One that reaches both in one turn runs once.
    if (!menuBarConnected) {
        // The bar outlives its menus and is connected once, while the root menu's own signal is
        // connected anew for each menu set.
        menuBarConnected = true;
        connect(bar, &QMenuBar::triggered, this, [this](QAction* a) { runMenuAction(a); });
    }
    connect(menu, &QMenu::triggered, this, [this](QAction* a) { runMenuAction(a); });
    // Walks down through the pop-ups so that each refreshes its items just before it opens. Only
    // the submenus present now are hooked; one added later would not be refreshed. The
    // std::function is what lets the lambda call itself.
    std::function<void(BCMenu*)> hook = [&](BCMenu* m) {
        connect(m, &QMenu::aboutToShow, this, [this, m] { updateCommandStates(m); });
        for (int i = 0; i < m->GetMenuItemCount(); ++i)
            if (BCMenu* sub = m->GetSubMenuAt(i))
                hook(sub);
    };
    hook(menu);
    // Has to come after mainMenu is set, since it looks for the File menu there.
    updateRecentFileMenu();
}

void CMainFrame::updateCommandStates(QMenu* menu)
{
    for (QAction* a : menu->actions()) {
        const int id = BCMenu::CommandIdOf(a);
        // The recent-file entries keep their own state: the placeholder stays greyed.
        if (id == 0 || a->menu() || (id >= int(kCmdRecentFirst) && id <= int(kCmdRecentLast)))
            continue;
        // Undo and Redo take their text from the command table but stay greyed; the view is not
        // asked about them.
        if (id == int(kCmdUndo) || id == int(kCmdRedo)) {
            a->setText(QString::fromStdString(vemo::CommandUpdateText(unsigned(id))));
            a->setEnabled(false);
        } else if (id == int(kCmdViewToolbar)) {
            a->setChecked(toolBar && toolBar->isVisible());
        } else if (id == int(kCmdViewStatusBar)) {
            a->setChecked(StatusBar()->isVisible());
        } else if (view) {
            // Without a view the remaining items keep whatever state they have.
            a->setEnabled(view->IsCommandEnabled(unsigned(id)));
        }
    }
}

void CMainFrame::updateRecentFileMenu()
{
    if (!mainMenu)
        return;
    BCMenu* file = FindSubMenuByText(mainMenu, "&File");
    if (!file)
        return;
    // The entries stand where the placeholder stands, between the separators around it.
    int first = -1;
    for (int i = 0; i < file->GetMenuItemCount(); ++i) {
        QAction* a = file->actions()[i];
        int id = BCMenu::CommandIdOf(a);
        if (id >= int(kCmdRecentFirst) && id <= int(kCmdRecentLast)) {
            if (first < 0)
                first = i;
            // Removing an item moves the following ones up, so the index steps back to look at the
            // same position again. The first match's position is kept as the place for the new
            // entries.
            file->RemoveItem(i, false);
            --i;
        }
    }
    if (first < 0)
        return;
    QList<QAction*> actions = file->actions();
    // When the removed entries were the last in the menu there is nothing to insert before, and Qt
    // appends on null.
    QAction* before = first < actions.size() ? actions[first] : nullptr;
    const std::vector<std::string>& files = recentFiles.Files();
    auto add = [&](const std::string& text, unsigned id, bool enabled) {
        auto* a = new QAction(vemo::fromCp1252(text), file);
        a->setProperty("vemoCommandId", int(id));
        a->setProperty("vemoText", QByteArray::fromStdString(text));
        a->setEnabled(enabled);
        file->insertAction(before, a);
    };
    // The greyed placeholder carries the first recent id, so that the next refresh still finds
    // where the entries belong; with no such item in the menu the function would return early from
    // then on.
    if (files.empty())
        add("Recent File", kCmdRecentFirst, false);
    // The id is the first recent id plus the index, and OnCommand subtracts it again: the second
    // file appears as "&2 path" with id kCmdRecentFirst + 1. The list's maximum must therefore fit
    // within the recent id range.
    for (size_t i = 0; i < files.size(); ++i)
        add("&" + std::to_string(i + 1) + " " + files[i], kCmdRecentFirst + unsigned(i), true);
}

void CMainFrame::SetView(CVEMOView* v)
{
    view = v;
    // The main window takes ownership of the new view and disposes of the former central widget,
    // so pointers to the old view must not be kept.
    setCentralWidget(v);
    if (v)
        v->SetDocument(&document);
}

// ---- placement

Qt::WindowStates CMainFrame::WindowStateOf(unsigned showCmd)
{
    // The codes are the show commands of the Windows API; those not listed, 0 for hidden among
    // them, give the normal state.
    switch (showCmd) {
    case 2: // minimised
    case 6:
    case 7:
        return Qt::WindowMinimized;
    case 3: // maximised
        return Qt::WindowMaximized;
    default:
        return Qt::WindowNoState;
    }
}

unsigned CMainFrame::RestorePlacement()
{
    int flags = vemo::GetProfileInt(kPlacementSection, "flags", -1);
    // SavePlacement writes the flags entry, so -1 means that no placement has been stored and the
    // window keeps its default geometry.
    if (flags != -1) {
        int v[4];
        const char* keys[4] = {"x1", "y1", "x2", "y2"};
        int read = 0;
        for (; read < 4; ++read) {
            v[read] = vemo::GetProfileInt(kPlacementSection, keys[read], -1);
            if (v[read] == -1)
                break;
        }
        // One missing coordinate discards the whole rectangle, as -1 stands for a missing value.
        if (read == 4) {
            QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size()
                                                            : QSize(1024, 768);
            int w = v[2] - v[0], h = v[3] - v[1];
            int left = v[0], top = v[1];
            // A window saved on a larger desktop is pulled back into reach: on a screen 1920 wide
            // a stored left of 3000 becomes 1888. Only the right and bottom edges are checked;
            // negative positions are taken as stored.
            if (left >= screen.width() - kIconWidth)
                left = screen.width() - kIconWidth;
            if (top >= screen.height() - kIconHeight)
                top = screen.height() - kIconHeight;
            // Stored corners that coincide or are swapped still give a size of at least 1 by 1.
            setGeometry(left, top, std::max(w, 1), std::max(h, 1));
        }
    }
    // The show command is returned, not applied; the caller has to act on it, for which
    // WindowStateOf gives the matching Qt state.
    return unsigned(vemo::GetProfileInt(kPlacementSection, "showCmd", int(kShow)));
}

void CMainFrame::SavePlacement()
{
    unsigned showCmd = kShowNormal;
    if (!isVisible())
        showCmd = kShowHidden;
    else if (isMinimized())
        showCmd = kShowMinimized;
    else if (isMaximized())
        showCmd = kShowMaximized;
    // A window saved while hidden is stored as shown, so that the next start does not come up
    // without a window.
    if (showCmd == kShowHidden)
        showCmd = kShow;
    // The normal geometry is the rectangle from before maximising or minimising, so that a later
    // restore has a sensible size to go back to.
    QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
    vemo::RegistryWriteBatch batch;
    vemo::WriteProfileInt(kPlacementSection, "flags", 0);
    vemo::WriteProfileInt(kPlacementSection, "showCmd", int(showCmd));
    vemo::WriteProfileInt(kPlacementSection, "x1", r.left());
    vemo::WriteProfileInt(kPlacementSection, "y1", r.top());
    // Left plus width, not QRect::right(), which is one less. A left of 100 and a width of 800
    // store 900, and RestorePlacement gets 900 - 100 = 800 back; with right() the window would
    // shrink by a pixel on each run.
    vemo::WriteProfileInt(kPlacementSection, "x2", r.left() + r.width());
    vemo::WriteProfileInt(kPlacementSection, "y2", r.top() + r.height());
    if (Singleton<CheckSheet>::Exists())
        Singleton<CheckSheet>::Instance()->SaveWindowPlacement();
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    // Cancelling the question, or a save that fails or is cancelled, keeps the window open.
    if (!SaveModified()) {
        e->ignore();
        return;
    }
    // Saved before the close is accepted, while the window's visible state and geometry can still
    // be read.
    SavePlacement();
    e->accept();
}

void CMainFrame::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    vemo::automationHooks().SetWindowShownLock(true);
}

void CMainFrame::hideEvent(QHideEvent* e)
{
    QMainWindow::hideEvent(e);
    vemo::automationHooks().SetWindowShownLock(false);
}

void CMainFrame::runMenuAction(QAction* a)
{
    // Compares the pointer only, to drop the second signal for one choice. The timer below clears
    // it once the event loop runs again, so the same item can be chosen anew later.
    if (a == lastMenuAction)
        return;
    lastMenuAction = a;
    QTimer::singleShot(0, this, [this] { lastMenuAction = nullptr; });
    if (int id = BCMenu::CommandIdOf(a))
        OnCommand(unsigned(id));
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        // A field being typed in keeps its keys: the frame's accelerators (Esc, Ctrl+W, the function
        // keys) would otherwise take them first.
        auto* w = qobject_cast<QWidget*>(watched);
        // Accepting a shortcut override tells Qt to deliver the key as an ordinary key press
        // instead of firing the shortcut. Only keys that match an accelerator need this, and only
        // for the focused field of this very window.
        if (w && w == QApplication::focusWidget() && isTextField(w) && w->window() == this &&
            isAccelerator(*static_cast<QKeyEvent*>(e)))
            e->accept();
    } else if (e->type() == QEvent::Show) {
        // A modal window opened from a mouse handler: the pressed window gives up the mouse.
        auto* w = qobject_cast<QWidget*>(watched);
        // A grabber inside the modal window itself keeps the mouse.
        if (w && w->isWindow() && w->isModal())
            if (QWidget* grabber = QWidget::mouseGrabber(); grabber && !w->isAncestorOf(grabber))
                grabber->releaseMouse();
    } else if (e->type() == QEvent::Hide && qobject_cast<QMenu*>(watched)) {
        // The items of a menu leave the bar blank (they have no prompts of their own): once the menus
        // are closed and the chosen command has run, the idle text comes back.
        QTimer::singleShot(0, this, [this] {
            // Tested when the timer runs, not when the menu hides: by then another pop-up may have
            // opened, or the command may have written a message that must stay.
            if (!indicators.empty() && !QApplication::activePopupWidget() &&
                statusBar()->currentMessage().isEmpty())
                statusBar()->showMessage(QString::fromLatin1(kIdleStatusText));
        });
    } else if (e->type() == QEvent::Hide) {
        // A closed modal window hands the keyboard back to its owner (the main window when it has
        // none), as the platform's dialogs do; without a window manager nothing else would, and the
        // accelerators would stay dead. A disabled owner (the main window while a quasi-modal dialog
        // runs) takes nothing.
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->isWindow() && w->isModal() && w != this) {
            // The guarded pointer turns null if the owner is destroyed before the timer runs.
            QPointer<QWidget> owner = w->parentWidget() ? w->parentWidget()->window() : this;
            QTimer::singleShot(0, this, [owner] {
                // Activation is given back only if no window holds it: a second dialog opened
                // meanwhile, a pop-up or another active window is left alone.
                if (owner && owner->isVisible() && owner->isEnabled() && !QApplication::activeModalWidget() &&
                    !QApplication::activePopupWidget() && !QApplication::activeWindow())
                    owner->activateWindow();
            });
        }
    }
    // The filter itself swallows nothing; the branches above only accept, release or schedule, and
    // the event goes on its way.
    return QMainWindow::eventFilter(watched, e);
}

bool CMainFrame::isTextField(const QWidget* w)
{
    // Spin boxes and editable combo boxes are tested themselves because Qt gives them the focus on
    // behalf of the line edit inside. A combo box that only offers a list is no text field.
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           (qobject_cast<const QComboBox*>(w) && static_cast<const QComboBox*>(w)->isEditable());
}

bool CMainFrame::isAccelerator(const QKeyEvent& key) const
{
    // Only the frame's own actions are searched, and only an exact match counts, not the beginning
    // of a longer key sequence.
    const QKeySequence typed(key.keyCombination());
    for (const QAction* a : actions())
        for (const QKeySequence& k : a->shortcuts())
            if (k.matches(typed) == QKeySequence::ExactMatch)
                return true;
    return false;
}

bool CMainFrame::event(QEvent* e)
{
    if (int(e->type()) == kCommandMessage) {
        const long id = static_cast<WindowMessageEvent*>(e)->wParam;
        // While the design is held, the command is posted again for its release and not run now.
        // The lambda makes a fresh event from the copied id, since Qt deletes the present one
        // after delivery.
        if (!vemo::DesignHold::PostWhenReleased(this, [id] { return new WindowMessageEvent(kCommandMessage, id); }))
            OnCommand(unsigned(id));
        return true;
    }
    if (e->type() == QEvent::StatusTip && !QApplication::activePopupWidget() &&
        static_cast<QStatusTipEvent*>(e)->tip().isEmpty() && !indicators.empty()) {
        // Outside the menus an item or button without a prompt gives the bar its idle text back.
        statusBar()->showMessage(QString::fromLatin1(kIdleStatusText));
        // Consuming the tip keeps the base class from blanking the bar with the empty text.
        return true;
    }
    return QMainWindow::event(e);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* e)
{
    // Without acceptance here Qt would send no drop event; whether the URL is a local file is
    // tested only on the drop.
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* e)
{
    const QList<QUrl> urls = e->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    e->acceptProposedAction();
    activateWindow();
    // Only the first of several dropped files is opened, and cancelling the question about unsaved
    // changes leaves the present design as it is.
    if (SaveModified())
        OpenDocumentFile(document, urls.first().toLocalFile().toLocal8Bit().toStdString());
}

// ---- commands

void CMainFrame::notAvailable(unsigned id)
{
    std::string text = vemo::strFormat("This command (%u) is not available yet.", id);
    VMMsgBox::Show(text.c_str(), this, CVEMODoc::kCaption, MB_OK | MB_ICONASTERISK, false, "");
}

bool CMainFrame::OnCommand(unsigned id)
{
    // The wire-editing commands reach the view even where the normal route would not take them there.
    if (view && id >= 38000 && id <= 38100 && view->OnCommand(id))
        return true;
    if (view && view->OnCommand(id))
        return true;
    // Reached only by commands the view did not take. The result says whether the command is
    // known, not whether it succeeded: a cancelled Open also returns true.
    switch (id) {
    case kCmdFileNew:
        if (SaveModified())
            FileNew(document);
        return true;
    case kCmdFileOpen: {
        // Asked before the file prompt, so that after a cancel no file dialog appears;
        // OpenDocumentFile itself asks nothing.
        if (!SaveModified())
            return true;
        std::string name;
        DocumentManager manager;
        if (manager.DoPromptFileName(name, "Open", 0, true))
            OpenDocumentFile(document, name);
        return true;
    }
    case kCmdFileSave:
        FileSave(document);
        return true;
    case kCmdFileSaveAs:
        doSaveAs(document);
        return true;
    case kCmdExit:
        // close() leads to closeEvent, which asks about unsaved changes, so the question is not
        // put here as well.
        close();
        return true;
    case kCmdViewToolbar:
        if (toolBar)
            toolBar->setVisible(!toolBar->isVisible());
        return true;
    case kCmdViewStatusBar: {
        QStatusBar* bar = StatusBar();
        bar->setVisible(!bar->isVisible());
        // A bar shown again tells the idle text, as at the start.
        if (bar->isVisible() && bar->currentMessage().isEmpty())
            bar->showMessage(QString::fromLatin1(kIdleStatusText));
        return true;
    }
    case kCmdContextHelp:
        QWhatsThis::enterWhatsThisMode();
        return true;
    case kCmdAbout: {
        CAboutDlg about(this);
        about.DoModal();
        return true;
    }
    case kCmdPrintSetup:
        if (view)
            view->OnFilePrintSetup();
        return true;
    default:
        break;
    }
    if (id >= kCmdRecentFirst && id <= kCmdRecentLast) {
        int index = int(id - kCmdRecentFirst);
        // An index past the list does nothing but still counts as handled; otherwise the command
        // would be reported as not available.
        if (index < int(recentFiles.Files().size()) && SaveModified()) {
            // Copied, not referenced: opening the file can reorder or shorten the list, and a
            // reference into it would then dangle.
            std::string path = recentFiles.Files()[index];
            if (!QFileInfo::exists(QString::fromStdString(path))) {
                std::string text = "Cannot find the file " + FileNameOfPath(path) + ".";
                VMMsgBox::Show(text.c_str(), this, CVEMODoc::kCaption, MB_OK | MB_ICONEXCLAMATION, false, "");
                // The missing file's entry is dropped and the menu rebuilt, so that the ids keep
                // matching the list.
                recentFiles.Remove(index);
                updateRecentFileMenu();
            } else {
                OpenDocumentFile(document, path);
            }
        }
        return true;
    }
    notAvailable(id);
    return false;
}

int CMainFrame::HelpPopupIdAt(int x, int y)
{
    return view ? view->HelpPopupIdAt(x, y) : 1530;
}

bool CMainFrame::SaveModified()
{
    // True means the caller may replace or close the design: it is unmodified, the user gave up
    // the changes, or the save succeeded. Cancel and a failed save give false, so callers must
    // stop on false.
    if (!document.IsModified())
        return true;
    std::string text = "Save changes to " + document.GetTitle() + "?";
    int answer = VMMsgBox::Show(text.c_str(), this, CVEMODoc::kCaption, MB_YESNOCANCEL | MB_ICONEXCLAMATION,
                                false, "");
    if (answer == IDCANCEL)
        return false;
    if (answer == IDYES)
        return FileSave(document);
    return true;
}

// ---- the document's framework

bool CMainFrame::FileNew(CVEMODoc& doc)
{
    // The qualified name reaches the base class's version; a plain FileNew(doc) would call this
    // function again without end.
    CVEMODoc::Framework::FileNew(doc);
    if (view)
        view->OnInitialUpdate();
    return true;
}

bool CMainFrame::OpenDocumentFile(CVEMODoc& doc, const std::string& path)
{
    // What the open changes in the registry (the recent files, the tools' paths) is written once, at
    // its end (a write waits for the disk).
    vemo::RegistryWriteBatch batch;
    // Made absolute so that the path does not depend on the current directory and one file has one
    // spelling in the recent list, which compares exact text.
    std::string absolute = QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();
    // The old design's changes are given up here, so callers must have gone through SaveModified
    // before if they matter.
    doc.SetModifiedFlag(false);
    doc.SetPathName(absolute, !doc.GetNoRecentFile());
    if (!view)
        return false;
    // The view does the loading, and its report afterwards is how a failure shows: an empty report
    // means success.
    view->OnInitialUpdate();
    if (!view->GetLastLoadReport().empty()) {
        recentFiles.Remove(int(std::find(recentFiles.Files().begin(), recentFiles.Files().end(), absolute) -
                               recentFiles.Files().begin()));
        updateRecentFileMenu();
        // Nothing of the refused file stays: a new design at once, unmodified and untitled, so that
        // the next call or command finds it (and no queued File New clears what comes after). A
        // client's gets no default chips, as its own new design does.
        const bool defaultChips = doc.GetNewDocumentDefaultChips();
        if (doc.IsAutomationCall())
            doc.SetNewDocumentDefaultChips(false);
        FileNew(doc);
        // The setting was changed only for the one call above, and the document gets back its
        // former value.
        doc.SetNewDocumentDefaultChips(defaultChips);
        return false;
    }
    return true;
}

bool CMainFrame::FileSave(CVEMODoc& doc)
{
    // A design of the installed data is saved as a new file, among the user's designs.
    if (doc.GetPathName().empty() || vemo::isInInstalledData(doc.GetPathName()))
        return doSaveAs(doc);
    // On failure the modified flag stays set, so the changes are asked about again before they
    // could be lost.
    if (!doc.OnSaveDocument(doc.GetPathName()))
        return false;
    doc.SetModifiedFlag(false);
    return true;
}

bool CMainFrame::doSaveAs(CVEMODoc& doc)
{
    std::string name = doc.GetPathName().empty() ? doc.GetTitle() : doc.GetPathName();
    // The mark and whatever follows it are cut off before a name is proposed: "Plan (Read Only)"
    // becomes "Plan" and then "Plan.vmo".
    if (name.find(" (Read Only)") != std::string::npos)
        name = name.substr(0, name.find(" (Read Only)"));
    if (QFileInfo(QString::fromStdString(name)).suffix().isEmpty())
        name += ".vmo";
    DocumentManager manager;
    if (!manager.DoPromptFileName(name, "Save As", 0, false))
        return false;
    // Tested again after the prompt, as the user may have typed a name without an extension.
    if (QFileInfo(QString::fromStdString(name)).suffix().isEmpty())
        name += ".vmo";
    return SaveAs(doc, name);
}

bool CMainFrame::SaveAs(CVEMODoc& doc, const std::string& path)
{
    return CVEMODoc::Framework::SaveAs(doc, path);
}

void CMainFrame::AddToRecentFileList(const std::string& path)
{
    // The list changes first and the menu is rebuilt from it at once; a stale menu would open the
    // wrong file, since its ids are list positions.
    recentFiles.Add(path);
    updateRecentFileMenu();
}

void CMainFrame::ShowMainWindow()
{
    show();
    raise();
    activateWindow();
}

void CMainFrame::SetWindowTitle(const std::string& title)
{
    // The title is held in code page 1252 and converted as a whole, caption included, for Qt.
    setWindowTitle(vemo::fromCp1252(title + " - " + CVEMODoc::kCaption));
}
