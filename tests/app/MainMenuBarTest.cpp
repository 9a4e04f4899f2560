// Every item of the main menu bar opened through the real bar: it runs its command (its effect or
// its window seen) or is disabled by its rule; only the bars' items carry a check; Alt+letter opens
// the pop-ups and a letter picks the item; the About box and the page set-up that printing then uses.
#include "WalkSupport.h"

#include "app/AboutDlg.h"
#include "app/ClipboardFormat.h"
#include "app/CommandIds.h"
#include "app/ConfigDialogs.h"
#include "app/DeleteState.h"
#include "app/EditState.h"
#include "app/PreferenceDialog.h"
#include "app/PrintSetupDlg.h"
#include "app/SelectionManager.h"
#include "app/WireState.h"
#include "cam/ui/CheckSheet.h"
#include "cam/ui/SelectCamDlg.h"
#include "chip/ChipManager.h"
#include "chip/ChipSettingsDlg.h"
#include "foundation/HelpWindow.h"
#include "foundation/ModuleInfo.h"
#include "platform/BCMenu.h"

#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolBar>
#include <QWhatsThis>

using namespace walk;

namespace {

// Decides how the table test treats an item. Window registers an expected window before the item
// is picked, Effect picks it and relies on the after check, and Disabled opens the pop-up and
// reads the item's enabled state without picking it.
enum class Outcome {
    Window,   // a window opens; the answer closes it
    Effect,   // the check sees the command's effect
    Disabled, // greyed by its rule in a new design with its chip
};

// Filled by position, so the order of the members matters: an Effect row writes {} for isWindow
// and answer to reach before and after. Members left off the end stay empty functions, which the
// loop tests before calling.
struct MenuCase
{
    // From the bar's title down to the item, as the menu shows it once opened. The whole list is
    // compared, so an item whose rule rewrites its text is listed by the rewritten one, such as
    // "Undo Unavailable".
    QStringList path;
    Outcome outcome;
    // Window: what the window is and how it is answered. Effect: the state before and the check after.
    std::function<bool(QWidget*)> isWindow;
    std::function<void(QWidget*)> answer;
    std::function<void()> before;
    // Runs for a Window case too when it is set, after the window has been answered: File > New
    // must both show its box and leave the design unmodified.
    std::function<bool()> after;
};

// Gives an empty string for a widget that is not a message box and for a box without its text
// control, so a caller cannot tell these from a box that says nothing.
std::string boxText(QWidget* w)
{
    auto* box = qobject_cast<VMMsgBox*>(w);
    return box && box->RichEdit() ? box->RichEdit()->toPlainText().toStdString() : std::string();
}

// A derived class matches as well, and a null widget gives false.
template <class W> std::function<bool(QWidget*)> is()
{
    return [](QWidget* w) { return dynamic_cast<W*>(w) != nullptr; };
}

// The part must not be empty: an empty string is found at position 0 of every text, so any window
// at all would match.
std::function<bool(QWidget*)> boxSaying(const std::string& part)
{
    return [part](QWidget* w) { return boxText(w).find(part) != std::string::npos; };
}

// The cast has to be tested on its own. boxText gives "" for other windows, and "" does not
// contain the part, so without the cast a file dialog would pass as the box.
std::function<bool(QWidget*)> boxNotSaying(const std::string& part)
{
    return [part](QWidget* w) {
        return qobject_cast<VMMsgBox*>(w) && boxText(w).find(part) == std::string::npos;
    };
}

// The button's name is captured by value because the answer runs long after this call has
// returned. A missing button ends the answer alone, not the test: the failure is recorded and the
// window is left unclicked.
std::function<void(QWidget*)> click(const QString& button)
{
    return [button](QWidget* w) {
        QAbstractButton* b = buttonNamed(w, button);
        ASSERT_NE(b, nullptr) << button.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    };
}

std::function<void(QWidget*)> escape()
{
    return [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); };
}

// Counts the paints of a widget.
class PaintCounter : public QObject
{
public:
    // Grows with each paint until someone sets it back, so a check must zero it just before the
    // action it measures.
    int paints = 0;
    // False lets the event go on to the widget. Returning true would swallow it, and the viewport
    // would no longer be drawn or react to input.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Each test gets a freshly started window, with the paint counter watching the view's viewport,
// where the drawing of a scrolling view takes place.
class MainMenuBar : public RealWindowFixture
{
protected:
    void SetUp() override
    {
        RealWindowFixture::SetUp();
        startWindow();
        view->viewport()->installEventFilter(&paints);
    }
    void TearDown() override
    {
        // The filter comes off before the base class does its own clean-up, and only when there is
        // a view to take it from.
        if (view)
            view->viewport()->removeEventFilter(&paints);
        RealWindowFixture::TearDown();
    }
    PaintCounter paints;

    // A state class derived from Mode counts as Mode, and a view without a state gives false.
    template <class Mode> bool modeIs() const { return dynamic_cast<Mode*>(view->GetViewState()) != nullptr; }

    // Every command item of the bar's pop-ups, sub-menus included, by path.
    std::vector<QStringList> allItems() const
    {
        std::vector<QStringList> out;
        // A std::function, because the lambda calls itself by name. The path is passed by value:
        // each level extends its own copy, and the siblings that follow still start from their
        // parent's path.
        std::function<void(QMenu*, QStringList)> walkMenu = [&](QMenu* m, QStringList path) {
            for (QAction* a : m->actions()) {
                if (a->isSeparator())
                    continue;
                // An entry with a sub-menu is not listed itself; its title becomes one more step
                // of the paths below it. A chip type under Edit > Insert new chip therefore has a
                // path of three parts.
                if (a->menu())
                    walkMenu(a->menu(), path + QStringList{plainText(a->text())});
                else
                    out.push_back(path + QStringList{plainText(a->text())});
            }
        };
        for (QAction* top : bar()->actions())
            if (top->menu())
                walkMenu(top->menu(), {plainText(top->text())});
        return out;
    }

    // Walks one menu per step: {"View", "Toolbar"} finds View on the bar, then Toolbar in its
    // pop-up. A step that is not found, or that asks for a pop-up where there is none, gives null,
    // which the recent files test uses to see that an entry is gone. The path needs at least one
    // part.
    QAction* actionAt(const QStringList& path) const
    {
        QAction* a = actionNamed(bar()->actions(), path.front());
        for (int i = 1; a && i < path.size(); ++i)
            a = a->menu() ? actionNamed(a->menu()->actions(), path[i]) : nullptr;
        return a;
    }
};

// A box with these words does not count as the command's window, so a command that merely
// announces its absence fails its case.
const QString kNotAvailable = "is not available yet";

} // namespace

// The loop is driven by the items found in the menu, not by the table: an item added to the bar
// without a row or a family stops the test. The items run in menu order within one window, so each
// pass must undo what its command left behind.
TEST_F(MainMenuBar, EveryItemRunsItsCommandOrIsDisabledByItsRule)
{
    // Carries the zoom from a row's before to its after; both zoom rows set it anew, so neither
    // depends on the other.
    double zoom = 0;
    const std::vector<MenuCase> table = {
        {{"File", "New"},
         Outcome::Window,
         boxSaying("Save changes to"),
         click("No"),
         [&] { frame->GetDocument().SetModifiedFlag(true); },
         [&] { return !frame->GetDocument().IsModified(); }},
        {{"File", "Open..."}, Outcome::Window, is<QFileDialog>(), click("Cancel")},
        {{"File", "Save"}, Outcome::Window, is<QFileDialog>(), click("Cancel")},
        {{"File", "Save As..."}, Outcome::Window, is<QFileDialog>(), click("Cancel")},
        {{"File", "Print..."}, Outcome::Window, is<QPrintDialog>(), click("Cancel")},
        {{"File", "Print Preview"}, Outcome::Window, is<QPrintPreviewDialog>(), escape()},
        {{"File", "Print Setup..."}, Outcome::Window, is<CPrintSetupDlg>(), click("Cancel")},
        {{"File", "Recent File"}, Outcome::Disabled},
        {{"File", "Exit"},
         Outcome::Window,
         boxSaying("Save changes to"),
         click("Cancel"),
         [&] { frame->GetDocument().SetModifiedFlag(true); },
         [&] { return frame->isVisible(); }},
        {{"Edit", "Undo Unavailable"}, Outcome::Disabled},
        {{"Edit", "Redo Unavailable"}, Outcome::Disabled},
        {{"Edit", "Cut"}, Outcome::Disabled},
        {{"Edit", "Copy"}, Outcome::Disabled},
        {{"Edit", "Paste"}, Outcome::Disabled},
        {{"Edit", "Delete"}, Outcome::Disabled},
        {{"Edit", "Select All"},
         Outcome::Effect,
         {},
         {},
         [] { Singleton<SelectionManager>::Instance()->ClearSelection(); },
         [] { return !Singleton<SelectionManager>::Instance()->IsEmpty(); }},
        {{"Edit", "Insert new CAM..."}, Outcome::Window, is<SelectCamDlg>(), click("Close")},
        {{"Edit", "Active Chip settings..."}, Outcome::Window, is<ChipSettingsDlg>(), click("Cancel")},
        {{"Edit", "Enter Edit / Shift mode"},
         Outcome::Effect,
         {},
         {},
         [&] { view->SetViewState(new WireState(view)); },
         [&] { return modeIs<EditState>(); }},
        {{"Edit", "Enter Wire mode"}, Outcome::Effect, {}, {}, {}, [&] { return modeIs<WireState>(); }},
        {{"Edit", "Enter Delete mode"}, Outcome::Effect, {}, {}, {}, [&] { return modeIs<DeleteState>(); }},
        {{"Edit", "Preferences..."}, Outcome::Window, is<CPreferenceDialog>(), click("Cancel")},
        {{"View", "Zoom In"},
         Outcome::Effect,
         {},
         {},
         [&] { zoom = view->GetGrafUtil()->GetZoom(); },
         [&] { return view->GetGrafUtil()->GetZoom() > zoom; }},
        {{"View", "Zoom Out"},
         Outcome::Effect,
         {},
         {},
         [&] { zoom = view->GetGrafUtil()->GetZoom(); },
         [&] { return view->GetGrafUtil()->GetZoom() < zoom; }},
        {{"View", "Refresh"},
         Outcome::Effect,
         {},
         {},
         [&] {
             // The focus is moved away first, as the command has to bring it back. Pending events
             // are handled before the count is zeroed, or a paint caused by the focus change could
             // pass for the refresh.
             frame->statusBar()->setFocus();
             QApplication::processEvents();
             paints.paints = 0;
         },
         [&] {
             // The result of the wait is not used: after a timeout the two checks below run anyway
             // and show whether the paint or the focus was missing.
             waitUntil([&] { return paints.paints > 0 && frame->focusWidget() != frame->statusBar(); });
             EXPECT_GT(paints.paints, 0);
             return frame->focusWidget() == view || frame->focusWidget() == view->viewport();
         }},
        {{"View", "Toolbar"},
         Outcome::Effect,
         {},
         {},
         {},
         [&] { return !frame->findChild<QToolBar*>("toolbar")->isVisible(); }},
        {{"View", "Status Bar"},
         Outcome::Effect,
         {},
         {},
         {},
         [&] { return !frame->statusBar()->isVisible(); }},
        {{"View", "Check Sheet..."}, Outcome::Window, is<CheckSheetDialog>(), escape()},
        {{"Simulation", "Create Signal Generator"},
         Outcome::Effect,
         {},
         {},
         {},
         [&] { return view->Model().placingGenerator != nullptr; }},
        {{"Simulation", "Create Oscilloscope Probe"},
         Outcome::Effect,
         {},
         {},
         {},
         [&] { return view->Model().placingProbe != nullptr; }},
        {{"Simulation", "Setup Simulation..."}, Outcome::Window, is<SetupSimulation>(), click("Cancel")},
        // With the statistics asked for, the run ends with their report.
        {{"Simulation", "Begin Simulation"},
         Outcome::Window,
         [](QWidget* w) { return w->windowTitle() == "Simulation Statistics"; },
         click("OK"),
         [&] { view->Model().showSimulationPerfStats = 1; }},
        {{"Dynamic Config.", "Algorithmic method..."},
         Outcome::Window,
         [](QWidget* w) { return w->windowTitle() == "Generate C Code"; },
         click("Close")},
        {{"Dynamic Config.", "State-driven method..."},
         Outcome::Window,
         [](QWidget* w) { return w->windowTitle() == "State-driven Dynamic Configuration"; },
         click("Close")},
        // No board is attached: the port cannot be opened and says so.
        {{"Configure", "Write configuration data to serial port"},
         Outcome::Window,
         boxNotSaying(kNotAvailable.toStdString()),
         click("OK")},
        {{"Configure", "Write configuration data to serial port (selected chips only)"}, Outcome::Disabled},
        {{"Target", "Display board Information"},
         Outcome::Window,
         boxNotSaying(kNotAvailable.toStdString()),
         click("OK")},
        {{"Target", "Download application to flash1"}, Outcome::Window, is<QFileDialog>(), click("Cancel")},
        {{"Target", "Download application to flash2"}, Outcome::Window, is<QFileDialog>(), click("Cancel")},
        {{"Help", "Help Topics"},
         Outcome::Effect,
         {},
         {},
         {},
         [] {
             // The state is read before the window is hidden, since a hidden window would report
             // itself as not visible. Hiding it keeps it out of the way of the items that follow.
             vemo::HelpWindow* w = vemo::HelpWindow::Existing();
             const bool on = w && w->isVisible() && w->Browser()->documentTitle() == "VEMO Help";
             if (w)
                 w->hide();
             return on;
         }},
        {{"Help", "What's This?"},
         Outcome::Effect,
         {},
         {},
         {},
         [] {
             // The mode is noted and then left at once, because while it is on the next mouse
             // click asks for help instead of reaching its target.
             const bool on = QWhatsThis::inWhatsThisMode();
             QWhatsThis::leaveWhatsThisMode();
             return on;
         }},
        {{"Help", "About QuorlexDesigner2..."}, Outcome::Window, is<CAboutDlg>(), click("OK")},
    };

    // Returns a pointer into the table, which stays unchanged for the whole loop; null sends the
    // path on to the families.
    auto find = [&](const QStringList& path) -> const MenuCase* {
        for (const MenuCase& c : table)
            if (c.path == path)
                return &c;
        return nullptr;
    };
    // Families whose items all run the same way: the file formats, the flash regions, the chip types,
    // the Tools entries.
    auto family = [&](const QStringList& path) -> std::optional<MenuCase> {
        // Asked after the table has no row for the path, so a listed item keeps its own case.
        // "Write configuration data to hex file (.qcf)..." fits the first rule, while the serial
        // port item has no "file" in its text and relies on its row.
        const QString item = path.back();
        if (path.front() == "Configure" && item.startsWith("Write configuration data to") &&
            item.contains("file"))
            return MenuCase{path, Outcome::Window, is<QFileDialog>(), click("Cancel")};
        if (path.front() == "Configure" && item.contains("to flash"))
            return MenuCase{path, Outcome::Window, boxNotSaying(kNotAvailable.toStdString()), click("OK")};
        // The length is tested before the second part is read, and it also keeps out an entry that
        // has no chip types below it.
        if (path.size() == 3 && path[1] == "Insert new chip")
            return MenuCase{path, Outcome::Effect, {}, {}, {}, [&] {
                                // Whether a chip is being placed must be read before Escape is
                                // sent, because Escape is there to end the placing.
                                auto* mode = dynamic_cast<EditState*>(view->GetViewState());
                                const bool placing = mode && mode->IsPlacingNewChip();
                                QTest::keyClick(view->viewport(), Qt::Key_Escape);
                                return placing;
                            }};
        if (path.front() == "Tools")
            return MenuCase{path, Outcome::Window,
                            [](QWidget* w) { return qobject_cast<VMMsgBox*>(w) != nullptr; }, click("OK")};
        return std::nullopt;
    };

    // Each pop-up opened once, so that the items carry the texts their rules give them.
    for (QAction* top : bar()->actions()) {
        openByMouse(plainText(top->text()));
        closeMenus();
    }
    // The paths are plain texts taken once, after the rules have set them. actionAt looks the
    // action up again for each path, so no action pointer is held from one item to the next.
    const std::vector<QStringList> items = allItems();
    // Without this an empty bar would pass, as the loop would have nothing to check.
    ASSERT_FALSE(items.empty());
    for (const QStringList& path : items) {
        const std::string name = path.join(" > ").toStdString();
        SCOPED_TRACE(name);
        std::optional<MenuCase> c;
        if (const MenuCase* listed = find(path))
            c = *listed;
        else
            c = family(path);
        // Ends the whole test, since the lines below read the optional.
        ASSERT_TRUE(c.has_value()) << "no expectation for the menu item " << name;
        if (c->before)
            c->before();
        // Lets whatever the preparation posted take effect before the menu is opened.
        QApplication::processEvents();
        if (c->outcome == Outcome::Disabled) {
            // The pop-up is opened first, so that the enabled state read below is the one a user
            // would see at this moment and not one left from an earlier opening.
            QMenu* menu = openByMouse(path.front());
            ASSERT_NE(menu, nullptr);
            QAction* a = actionAt(path);
            ASSERT_NE(a, nullptr);
            EXPECT_FALSE(a->isEnabled());
            closeMenus();
            continue;
        }
        // The predicate below writes to this by reference, so it is declared outside the if and is
        // still there for the message after the wait.
        std::string seen;
        if (c->outcome == Outcome::Window)
            answers->expect(
                name,
                [&seen, isWindow = c->isWindow](QWidget* w) {
                    // Overwritten by each window the predicate is shown, so a failure names the
                    // last one by class and text. A window that is not a message box leaves the
                    // text empty, as in "QFileDialog: ".
                    seen = w->metaObject()->className() + std::string(": ") + boxText(w);
                    return isWindow(w);
                },
                c->answer);
        // The expectation must already stand here: a modal window runs its own event loop, and the
        // pick may not return until the window has been answered.
        choose(path);
        EXPECT_TRUE(answers->settle()) << "the window did not come; last seen " << seen;
        answers->clear();
        // What is attached to the serial port decides how many boxes the board command shows.
        if (path.front() != "Target") {
            // front() is reached only when the check fails, and then the list has an entry; on
            // success the message is not evaluated.
            EXPECT_TRUE(answers->unexpected.empty()) << answers->unexpected.front();
        }
        // Emptied for the Target items as well, or their extra boxes would be blamed on the next
        // item.
        answers->unexpected.clear();
        if (c->after) {
            EXPECT_TRUE(c->after());
        }
        // Back to a plain edit mode and a visible window for the next item.
        closeMenus();
        if (auto* bars = frame->findChild<QToolBar*>("toolbar"))
            bars->setVisible(true);
        frame->statusBar()->setVisible(true);
        // Escape is sent when there is a mode or a placing to leave: Create Signal Generator, for
        // one, leaves a generator waiting to be put down.
        if (!modeIs<EditState>() || view->Model().placingGenerator || view->Model().placingProbe)
            QTest::keyClick(view->viewport(), Qt::Key_Escape);
        // A change left by this item could otherwise bring up the save question at a later one.
        // The rows that want the question set the flag themselves.
        frame->GetDocument().SetModifiedFlag(false);
    }
}

// The "Save changes?" box of File > New answers Y and N typed on it: Y saves the design to its file
// before the new one starts, N starts it without saving.
TEST_F(MainMenuBar, TheSaveChangesBoxAnswersYAndN)
{
    const std::string path = root + "changed.vmo";
    for (Qt::Key key : {Qt::Key_N, Qt::Key_Y}) {
        SCOPED_TRACE(key == Qt::Key_Y ? "Y" : "N");
        // Clears the file of an earlier pass, so that its existence below is owed to this pass
        // alone. Removing a file that is not there fails without harm.
        std::remove(path.c_str());
        // Set in each pass because File > New leaves the path empty. With a path known, Y can save
        // without asking for a file name.
        frame->GetDocument().SetPathName(path, false);
        frame->GetDocument().SetModifiedFlag(true);
        answers->expect("Save changes?", boxSaying("Save changes to"), [key](QWidget* w) {
            QTest::keyClick(w, key);
            EXPECT_FALSE(w->isVisible()) << "the key ended the box";
        });
        choose({"File", "New"});
        EXPECT_TRUE(answers->settle()) << "no box came";
        EXPECT_TRUE(answers->unexpected.empty()) << answers->unexpected.front();
        answers->unexpected.clear();
        // One line covers both keys: after N the file must be missing, after Y it must be there.
        EXPECT_EQ(QFileInfo::exists(QString::fromStdString(path)), key == Qt::Key_Y);
        EXPECT_FALSE(frame->GetDocument().IsModified());
        EXPECT_TRUE(frame->GetDocument().GetPathName().empty()) << "a new design";
    }
}

// Only the tool bar and status bar items show their state as a check; the others carry no check box.
TEST_F(MainMenuBar, OnlyTheBarsItemsAreCheckable)
{
    for (const QStringList& path : allItems()) {
        QAction* a = actionAt(path);
        ASSERT_NE(a, nullptr);
        const int id = BCMenu::CommandIdOf(a);
        // Told apart by command number and not by text. The comparison below works both ways:
        // these two must be checkable, and an item with any other number must not be.
        const bool bars = id == int(kCmdViewToolbar) || id == int(kCmdViewStatusBar);
        EXPECT_EQ(a->isCheckable(), bars) << path.join(" > ").toStdString();
    }
    // The check follows the bar.
    QMenu* viewMenu = openByMouse("View");
    ASSERT_NE(viewMenu, nullptr);
    EXPECT_TRUE(actionAt({"View", "Toolbar"})->isChecked());
    clickItem(viewMenu, "Toolbar");
    // The pick closed the pop-up, so it is opened again to read the new state. The second pick
    // then brings the tool bar back, which proves the item works in both directions.
    viewMenu = openByMouse("View");
    EXPECT_FALSE(actionAt({"View", "Toolbar"})->isChecked());
    clickItem(viewMenu, "Toolbar");
    EXPECT_TRUE(frame->findChild<QToolBar*>("toolbar")->isVisible());
}

// Alt and the title's letter open the pop-up, the item's letter runs it, on every pop-up of the bar.
TEST_F(MainMenuBar, AltLetterOpensThePopupAndTheItemsLetterRunsIt)
{
    struct KeyCase
    {
        QString title;
        Qt::Key titleKey;
        Qt::Key itemKey;
        std::function<bool()> ran;
    };
    // Read once, before any key is sent; the View case comes first, so it is compared with the
    // zoom at the start.
    double zoom = view->GetGrafUtil()->GetZoom();
    // The order matters: W enters wire mode first, so that E has a mode to come back from. The
    // generator comes last, since it stays in placement until the Escape after the loop.
    const std::vector<KeyCase> cases = {
        {"View", Qt::Key_V, Qt::Key_I, [&] { return view->GetGrafUtil()->GetZoom() > zoom; }},
        {"Edit", Qt::Key_E, Qt::Key_W, [&] { return modeIs<WireState>(); }},
        {"Edit", Qt::Key_E, Qt::Key_E, [&] { return modeIs<EditState>(); }},
        {"Simulation", Qt::Key_S, Qt::Key_G, [&] { return view->Model().placingGenerator != nullptr; }},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        QMenu* menu = openByKey(c.title, c.titleKey);
        ASSERT_NE(menu, nullptr);
        QTest::keyClick(menu, c.itemKey);
        // Waits because the command may run after the key event has returned.
        EXPECT_TRUE(waitUntil(c.ran));
        closeMenus();
    }
    QTest::keyClick(view->viewport(), Qt::Key_Escape);

    // Alt+E, P: Paste and Preferences share the letter. With Paste greyed, P runs Preferences at
    // once; with Paste enabled, P steps from one to the other and Return runs the highlighted one.
    for (bool canPaste : {false, true}) {
        SCOPED_TRACE(canPaste ? "Paste enabled" : "Paste greyed");
        if (canPaste) {
            // The clipboard takes ownership of the data, so it is not deleted here. The bytes are
            // no real design; this pass steps over Paste and runs Preferences.
            auto* data = new QMimeData;
            data->setData(vemo::clip::kMimeType, "design");
            QGuiApplication::clipboard()->setMimeData(data);
        }
        bool opened = false;
        answers->expect<CPreferenceDialog>("Preferences", [&opened](CPreferenceDialog* d) {
            opened = true;
            QTest::mouseClick(buttonNamed(d, "Cancel"), Qt::LeftButton);
        });
        // The dialog of the pass before may have taken the activation, and the Alt key has to
        // reach an active main window.
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        QMenu* edit = openByKey("Edit", Qt::Key_E);
        ASSERT_NE(edit, nullptr);
        QTest::keyClick(edit, Qt::Key_P);
        if (canPaste) {
            // An empty text when nothing is highlighted, which makes the comparison below fail
            // instead of reading a null action.
            auto highlighted = [edit] {
                return edit->activeAction() ? plainText(edit->activeAction()->text()) : QString();
            };
            const QString once = highlighted();
            QTest::keyClick(edit, Qt::Key_P);
            // Compared as sets because either item may come first. If both presses stayed on one
            // item the left set would hold a single text and differ from the pair.
            EXPECT_EQ(QSet<QString>({once, highlighted()}), QSet<QString>({"Paste", "Preferences..."}));
            // If the presses went Preferences, then Paste, a third one steps round to Preferences
            // again, so Return runs the item whose dialog is expected.
            if (highlighted() != "Preferences...")
                QTest::keyClick(edit, Qt::Key_P);
            // Guards the difference between the two passes: with two candidates the letter may
            // highlight an item but must not run it before Return.
            EXPECT_FALSE(opened);
            QTest::keyClick(edit, Qt::Key_Return);
        }
        EXPECT_TRUE(answers->settle()) << answers->next();
        EXPECT_TRUE(opened);
        closeMenus();
    }
    // The clipboard outlives this test, and data left on it could enable Paste for a later one
    // that expects it greyed.
    QGuiApplication::clipboard()->clear();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));

    // File > Open by keys alone.
    answers->expect("Open", is<QFileDialog>(), click("Cancel"));
    QMenu* file = openByKey("File", Qt::Key_F);
    ASSERT_NE(file, nullptr);
    QTest::keyClick(file, Qt::Key_O);
    EXPECT_TRUE(answers->settle());
}

// The About box names the program and shows the version text; OK closes it.
TEST_F(MainMenuBar, AboutShowsTheProgramAndItsVersion)
{
    std::string name, version;
    answers->expect<CAboutDlg>("About", [&](CAboutDlg* d) {
        // The texts are copied while the dialog is open, as its labels may be gone once OK has
        // closed it.
        name = d->NameLabel()->text().toStdString();
        version = d->VersionLabel()->text().toStdString();
        QTest::mouseClick(buttonNamed(d, "OK"), Qt::LeftButton);
    });
    choose({"Help", "About QuorlexDesigner2..."});
    ASSERT_TRUE(answers->settle());
    EXPECT_EQ(name, "QuorlexDesigner2");
    EXPECT_EQ(version, "Version " + GetProductVersionText());
    EXPECT_NE(version.find(" - Production Release"), std::string::npos);
}

// The orientation chosen in Print Setup is the one Print Preview then prints with; Cancel keeps it.
TEST_F(MainMenuBar, PrintSetupChoiceHoldsForPrintPreview)
{
    auto chooseOrientation = [&](const char* radio, const QString& button) {
        answers->expect<CPrintSetupDlg>("Print Setup", [radio, button](CPrintSetupDlg* d) {
            auto* r = d->findChild<QRadioButton*>(radio);
            ASSERT_NE(r, nullptr) << radio;
            // The radio button is clicked even when Cancel follows, so the cancelled case has a
            // real change to throw away.
            QTest::mouseClick(r, Qt::LeftButton);
            QTest::mouseClick(buttonNamed(d, button), Qt::LeftButton);
        });
        choose({"File", "Print Setup..."});
        ASSERT_TRUE(answers->settle());
    };
    auto previewOrientation = [&] {
        // Starts as Portrait, so if no preview comes the callers, which both expect Landscape,
        // fail as well. The wait is checked with EXPECT because ASSERT cannot be used in a lambda
        // that returns a value.
        QPageLayout::Orientation seen = QPageLayout::Portrait;
        answers->expect<QPrintPreviewDialog>("Print Preview", [&seen](QPrintPreviewDialog* d) {
            seen = d->printer()->pageLayout().orientation();
            QTest::keyClick(d, Qt::Key_Escape);
        });
        choose({"File", "Print Preview"});
        EXPECT_TRUE(answers->settle());
        return seen;
    };
    // Landscape is confirmed first and then portrait is cancelled; the second preview must still
    // be Landscape, which shows that the choice lasts beyond one print and that Cancel stores
    // nothing.
    chooseOrientation("landscape", "OK");
    EXPECT_EQ(previewOrientation(), QPageLayout::Landscape);
    chooseOrientation("portrait", "Cancel");
    EXPECT_EQ(previewOrientation(), QPageLayout::Landscape);
}

// The recent files from the bar: an entry reopens its design; an entry whose file is gone says so and
// leaves the list.
TEST_F(MainMenuBar, RecentFilesReopenTheirDesignOrSayTheFileIsGone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string first = dir.path().toStdString() + "/First.vmo";
    const std::string second = dir.path().toStdString() + "/Second.vmo";
    CVEMODoc& doc = frame->GetDocument();
    for (const std::string& path : {first, second}) {
        ASSERT_TRUE(doc.OnSaveDocument(path));
        doc.SetPathName(path, true);
    }
    // The newest comes first. The exact comparison also requires that the list held nothing before
    // this test.
    ASSERT_EQ(frame->GetRecentFiles().Files(), (std::vector<std::string>{second, first}));
    const int chips = Singleton<ChipManager>::Instance()->GetChipCount();
    ASSERT_GE(chips, 1);

    // Keeps the save question from coming up when the entry opens another design.
    doc.SetModifiedFlag(false);
    // An entry's text is its place in the list and its path. First.vmo was saved before Second.vmo
    // and so stands second; reopening it moves it to the front, and Second.vmo takes the "2".
    choose({"File", QString::fromStdString("2 " + first)});
    ASSERT_TRUE(answers->settle());
    EXPECT_EQ(doc.GetPathName(), first);
    // The design was saved from this same window, so reading it back must give as many chips: more
    // would mean the old ones stayed, fewer that some were lost.
    EXPECT_EQ(Singleton<ChipManager>::Instance()->GetChipCount(), chips);
    EXPECT_EQ(frame->GetRecentFiles().Files(), (std::vector<std::string>{first, second}));

    ASSERT_TRUE(QFile::remove(QString::fromStdString(second)));
    answers->expect("file gone", boxSaying("Cannot find the file Second.vmo."), click("OK"));
    choose({"File", QString::fromStdString("2 " + second)});
    ASSERT_TRUE(answers->settle());
    // The failed opening must leave the current design in place, and the entry is dropped from
    // both the stored list and the menu.
    EXPECT_EQ(doc.GetPathName(), first);
    EXPECT_EQ(frame->GetRecentFiles().Files(), std::vector<std::string>{first});
    EXPECT_EQ(actionAt({"File", QString::fromStdString("2 " + second)}), nullptr);
}
