// The help through the real window: F1 in the dialogs, Help Topics, the search, What's This on a
// dialog's control, the CAM documentation pages; and the pages themselves: every context of a dialog
// leads to a page, every link of every page resolves.
#include "WalkSupport.h"

#include "app/AppResources.h"
#include "app/ConfigDialogs.h"
#include "app/PreferenceDialog.h"
#include "cam/ui/CamDialog.h"
#include "cam/ui/CheckSheet.h"
#include "cam/ui/LookupTableDialog.h"
#include "cam/ui/SelectCamDlg.h"
#include "chip/ChipSettingsDlg.h"
#include "foundation/HelpWindow.h"
#include "platform/BCMenu.h"
#include "simulation/ui/SigGenDialog.h"
#include "foundation/Singleton.h"
#include "simulation/ui/oScope.h"
#include "statedriven/ui/GenerateDlg.h"
#include "statedriven/ui/LoadChipsDlg.h"
#include "statedriven/ui/McuOptionPages.h"
#include "statedriven/ui/McuSettingsDlg.h"
#include "statedriven/ui/McuWriteCodeDlg.h"
#include "statedriven/ui/StateDrivenMainDlg.h"
#include "statedriven/ui/StateDrivenSettingsDlg.h"

#include <QDirIterator>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWhatsThis>

#include <fstream>
#include <sstream>

using namespace walk;

namespace {

// Drives the help with simulated keys and mouse clicks in the real window, and checks that the
// pages on disk answer what dialogs and links ask for. A modal dialog blocks the call that opens
// it, so a test first registers a handler with answers and then opens the dialog; the handler
// works in it, copies what it saw into local variables and closes it, and after settle the test
// compares those copies. The help window is hidden between steps, not destroyed, so it has to be
// hidden before a step that must prove that it opens.
class Help : public RealWindowFixture
{
protected:
    QWidget* sheet() const { return view->viewport(); }

    // Null when there is no help window and also when there is one that is hidden, so after
    // hideHelp a non-null result means that it was opened again.
    static vemo::HelpWindow* shown()
    {
        vemo::HelpWindow* w = vemo::HelpWindow::Existing();
        return w && w->isVisible() ? w : nullptr;
    }
    static QString shownTitle()
    {
        vemo::HelpWindow* w = shown();
        return w ? w->Browser()->documentTitle() : QString();
    }
    static void hideHelp()
    {
        if (vemo::HelpWindow* w = vemo::HelpWindow::Existing())
            w->hide();
    }
    // Page names are appended to this directly, so the folder has to end with a separator.
    static QString helpFolder() { return QString::fromStdString(GetHelpFolder()); }
};

QPoint toQPoint(POINT p)
{
    return QPoint(int(p.x), int(p.y));
}

QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A plain text search for name or id in double quotes. The closing quote makes it a whole match:
// the anchor "end" is found where the id is "end" but not where it is "endtime".
bool hasAnchor(const QString& file, const QString& anchor)
{
    const QString text = readAll(file);
    return text.contains("name=\"" + anchor + "\"") || text.contains("id=\"" + anchor + "\"");
}

// Every library CAM file, both families.
QStringList libraryCams()
{
    // Sorted, because QDirIterator gives no fixed order; the CAMs are then walked in the same
    // order on each run.
    QStringList out;
    QDirIterator it(QString(VEMO_DATA_DIR) + "/Libraries", {"*.cam"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    out.sort();
    return out;
}

} // namespace

// F1 in a dialog opens its page, as its Help button does (F1 is a widening of the main frame's help
// rule, which lets only the dialogs' Help buttons through).
TEST_F(Help, F1InEachDialogOpensItsPage_WideningOfTheFrameHelpRule)
{
    startWindow();
    // The application adds the state-driven item to the menu it builds.
    BCMenu* menu = frame->GetMainMenu();
    // The item must go into the submenu that choose opens below as Dynamic Config., and its text
    // without the ampersand is what the state-driven row asks for.
    menu->GetSubMenuAt(5)->AppendItemWithBitmap(MF_STRING, 33156, "&State-driven method...");
    frame->SetMainMenu(menu);
    chip* c = chips().front();
    CAMg* cam = placeCam(c, "Gain1", 120, 120);
    const QPoint centre = toQPoint(view->GetGrafUtil()->LogicalToDevice(cam->GetLocation(), true));

    struct Row
    {
        const char* what;
        std::function<void()> open;
        Answers::Match match;
        QString title;
    };
    const std::vector<Row> table = {
        {"CAM dialog",
         [&] {
             QTest::mouseMove(sheet(), centre);
             QTest::mouseDClick(sheet(), Qt::LeftButton, {}, centre);
         },
         [](QWidget* w) { return dynamic_cast<CAM_Dialog*>(w) != nullptr; }, "CAM dialog"},
        {"chip settings", [&] { choose({"Edit", "Active Chip settings..."}); },
         [](QWidget* w) { return dynamic_cast<ChipSettingsDlg*>(w) != nullptr; }, "Chip settings"},
        {"Setup Simulation", [&] { choose({"Simulation", "Setup Simulation..."}); },
         [](QWidget* w) { return dynamic_cast<SetupSimulation*>(w) != nullptr; }, "Setup Simulation"},
        {"Generate C Code", [&] { choose({"Dynamic Config.", "Algorithmic method..."}); },
         [](QWidget* w) { return dynamic_cast<McuWriteCodeDlg*>(w) != nullptr; }, "Generate C Code"},
        {"state-driven dialog", [&] { choose({"Dynamic Config.", "State-driven method..."}); },
         [](QWidget* w) { return dynamic_cast<StateDrivenMainDlg*>(w) != nullptr; }, "State-driven method"},
        {"Preferences", [&] { choose({"Edit", "Preferences..."}); },
         [](QWidget* w) { return dynamic_cast<CPreferenceDialog*>(w) != nullptr; }, "Preferences"},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.what);
        // Otherwise the page of the row before could still be showing and be taken for this one's.
        hideHelp();
        QString title;
        bool helpStaysUsable = false;
        // Both are read while the dialog is still there. If no help appears they stay null, and
        // QRect::contains is false for null rectangles, so the check that the window fits fails
        // too.
        QRect helpFrame, screenArea;
        answers->expect(row.what, row.match, [&](QWidget* d) {
            QTest::keyClick(d, Qt::Key_F1);
            title = shownTitle();
            if (shown()) {
                helpFrame = shown()->frameGeometry();
                screenArea = d->screen()->availableGeometry();
            }
            // The help window is not blocked by the dialog that opened it.
            helpStaysUsable = shown() && !shown()->window()->testAttribute(Qt::WA_Disabled) &&
                              shown()->isEnabled() && QApplication::activeModalWidget() == d &&
                              shown()->parentWidget() == d;
            // Escape is tried first; a dialog that stays visible gets a click on Cancel, or on
            // Close if it has no Cancel. A modal dialog has to go before the call that opened it
            // can return.
            QTest::keyClick(d, Qt::Key_Escape);
            if (d->isVisible())
                if (QAbstractButton* b = buttonNamed(d, "Cancel") ? buttonNamed(d, "Cancel") : buttonNamed(d, "Close"))
                    QTest::mouseClick(b, Qt::LeftButton);
        });
        row.open();
        ASSERT_TRUE(answers->settle()) << answers->next();
        EXPECT_EQ(title, row.title);
        EXPECT_TRUE(helpStaysUsable);
        EXPECT_TRUE(screenArea.contains(helpFrame)) << "the help window fits on the screen";
        // With the dialog gone the help window stays open on its own.
        ASSERT_NE(shown(), nullptr);
        // Qt destroys a child together with its parent, so the help window must have been detached
        // from the dialog to outlive it.
        EXPECT_EQ(shown()->parentWidget(), nullptr);
    }
    EXPECT_TRUE(answers->unexpected.empty()) << answers->unexpected.front();
}

TEST_F(Help, EveryDialogHelpContextLeadsToAPage)
{
    // Where a class gives no context constant of its own, the context is 0x20000 plus the dialog
    // or template id: an id of 100 would give 0x20064.
    const std::vector<std::pair<const char*, unsigned>> contexts = {
        {"CAM dialog", CAM_Dialog::kHelpContext},
        {"library browser", SelectCamDlg::kHelpContext},
        {"lookup table", 0x20000u + CLUTDlg::kTemplateId},
        {"check sheet", CheckSheetDialog::kHelpContext},
        {"chip page", ChipSettingsDlg::kChipHelp},
        {"clocks page", ChipSettingsDlg::kClocksHelp},
        {"preferences 0", CPreferenceDialog::HelpContextOfPage(0)},
        {"preferences 1", CPreferenceDialog::HelpContextOfPage(1)},
        {"preferences 2", CPreferenceDialog::HelpContextOfPage(2)},
        {"preferences 3", CPreferenceDialog::HelpContextOfPage(3)},
        {"preferences 4", CPreferenceDialog::HelpContextOfPage(4)},
        {"Setup Simulation", 0x20000u + SetupSimulation::kDialogId},
        {"start address", 0x20000u + StartAddressDlg::kDialogId},
        {"signal generator", SigGenDialog::kDefaultHelpContext},
        {"oscilloscope", oScope::kHelpContext},
        {"Generate C Code", McuWriteCodeDlg::kHelpContext},
        {"display options", McuDisplayDlg::kHelpContext},
        {"CAM functions", McuSettingsDlg::kHelpContext},
        {"CAM functions of a CAM", McuModuleSettingsDlg::kHelpContext},
        {"option page General", 0x20000u + McuPageGeneral::kDialogId},
        {"option page Reconfiguration", 0x20000u + McuPageReconfig::kDialogId},
        {"option page Primary", 0x20000u + McuPagePrimary::kDialogId},
        {"option page Clocks", 0x20000u + McuPageClocks::kDialogId},
        {"option page CRC16", 0x20000u + McuPageCRC16::kDialogId},
        {"state-driven method", StateDrivenMainDlg::kHelpContext},
        {"state-driven options", OutputSettingsDlg::kHelpContext},
        {"add chips", LoadChipsDlg::kHelpContext},
        {"generate, C code", GeneratePageCCode().HelpContext()},
        {"generate, raw data", GeneratePageRawData().HelpContext()},
    };
    for (const auto& [what, context] : contexts) {
        const QString page = QString::fromStdString(vemo::HelpPageOfContext(context));
        ASSERT_FALSE(page.isEmpty()) << what;
        // A page name may carry an anchor: in page.html#part the first section is the file, and
        // what follows the # is the anchor that must exist inside it.
        const QString file = helpFolder() + page.section('#', 0, 0);
        EXPECT_TRUE(QFileInfo(file).isFile()) << what << ": " << page.toStdString();
        if (page.contains('#')) {
            EXPECT_TRUE(hasAnchor(file, page.section('#', 1))) << what << ": " << page.toStdString();
        }
    }
    // The signal generator's context by each signal type and output.
    for (unsigned context = 0x8FA10FD5u; context <= 0x8FA10FEDu; ++context) {
        // Two runs of six contexts are checked, up to 0x8FA10FDA and from 0x8FA10FE8 on; the 13
        // numbers between them are skipped.
        if (context > 0x8FA10FDAu && context < 0x8FA10FE8u)
            continue;
        EXPECT_FALSE(vemo::HelpPageOfContext(context).empty()) << std::hex << context;
    }
    // An unknown context gives an empty name and no default page, which is what makes the checks
    // for non-empty names above mean something.
    EXPECT_TRUE(vemo::HelpPageOfContext(0x1234u).empty());
}

TEST_F(Help, HelpTopicsOpensTheContentsAndASearchFindsAMenuCommandsPage)
{
    startWindow();
    // F1 on the sheet: the frame's own topic.
    QTest::keyClick(sheet(), Qt::Key_F1);
    EXPECT_EQ(shownTitle(), "The design sheet");
    // The window opened by F1 is hidden so that the wait below sees the one opened from the menu.
    hideHelp();
    frame->activateWindow();
    choose({"Help", "Help Topics"});
    ASSERT_TRUE(waitUntil([] { return shown() != nullptr; }));
    vemo::HelpWindow* w = shown();
    EXPECT_EQ(w->Browser()->documentTitle(), "VEMO Help");
    // Tab 0 is the contents, 1 the index and 2 the search; the clicks on the tab bar below rely on
    // this order.
    EXPECT_EQ(w->Tabs()->currentIndex(), 0);
    ASSERT_GT(w->ContentsTree()->topLevelItemCount(), 0);
    EXPECT_EQ(w->ContentsTree()->topLevelItem(0)->text(0), "VEMO Help");

    // "Preview", a word of the text of File > Print Preview, finds its page; a double-click opens it.
    QTest::mouseClick(w->Tabs()->tabBar(), Qt::LeftButton, {}, w->Tabs()->tabBar()->tabRect(2).center());
    ASSERT_EQ(w->Tabs()->currentIndex(), 2);
    typeInto(w->SearchEdit(), "preview");
    QTest::mouseClick(w->SearchButton(), Qt::LeftButton);
    QListWidgetItem* hit = nullptr;
    for (int i = 0; i < w->SearchResults()->count(); ++i)
        if (w->SearchResults()->item(i)->text() == "File > Print Preview")
            hit = w->SearchResults()->item(i);
    ASSERT_NE(hit, nullptr);
    // visualItemRect is in coordinates of the list's viewport, so the click goes to the viewport.
    // It only selects the hit; Return then opens the page.
    const QRect r = w->SearchResults()->visualItemRect(hit);
    QTest::mouseClick(w->SearchResults()->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(w->SearchResults()->currentItem(), hit);
    QTest::keyClick(w->SearchResults(), Qt::Key_Return);
    EXPECT_EQ(w->Browser()->documentTitle(), "File > Print Preview");

    // Back returns to the contents page, Forward to the command's.
    ASSERT_TRUE(w->BackButton()->isEnabled());
    // The history now holds the contents page and then the command's page, so one step back and
    // one step forward pass between them.
    QTest::mouseClick(w->BackButton(), Qt::LeftButton);
    EXPECT_EQ(w->Browser()->documentTitle(), "VEMO Help");
    QTest::mouseClick(w->ForwardButton(), Qt::LeftButton);
    EXPECT_EQ(w->Browser()->documentTitle(), "File > Print Preview");

    // The index: a keyword typed and Enter opens its page.
    QTest::mouseClick(w->Tabs()->tabBar(), Qt::LeftButton, {}, w->Tabs()->tabBar()->tabRect(1).center());
    typeInto(w->IndexEdit(), "Setup Simulation");
    QTest::keyClick(w->IndexEdit(), Qt::Key_Return);
    EXPECT_EQ(w->Browser()->documentTitle(), "Setup Simulation");
}

// What's This in a dialog (Shift+F1, then a click on a control) answers with the control's own text:
// what the dialog's page says of it, else what kind of control it is.
TEST_F(Help, WhatsThisOnADialogControlTellsWhatItIs)
{
    startWindow();
    QString okText, fieldText;
    answers->expect("Setup Simulation", [](QWidget* w) { return dynamic_cast<SetupSimulation*>(w) != nullptr; }, [&](QWidget* d) {
        QAbstractButton* ok = buttonNamed(d, "OK");
        ASSERT_NE(ok, nullptr);
        // What's This mode takes the next click for itself and ends with it, so Shift+F1 is sent
        // again before the second control.
        QTest::keyClick(d, Qt::Key_F1, Qt::ShiftModifier);
        EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
        QTest::mouseClick(ok, Qt::LeftButton);
        okText = ok->whatsThis();
        EXPECT_TRUE(d->isVisible()) << "the click in What's This mode does not press the button";
        // The edit is found through its label, whose buddy is the widget it belongs to. It stays
        // null if no label has this text or the buddy is not a line edit.
        QLineEdit* edit = nullptr;
        for (QLabel* l : d->findChildren<QLabel*>())
            if (l->text() == "End Time")
                edit = qobject_cast<QLineEdit*>(l->buddy());
        ASSERT_NE(edit, nullptr);
        QTest::keyClick(d, Qt::Key_F1, Qt::ShiftModifier);
        QTest::mouseClick(edit, Qt::LeftButton);
        fieldText = edit->whatsThis();
        // The help text is taken down first, so that the click on Cancel meets the dialog.
        QWhatsThis::hideText();
        QTest::mouseClick(buttonNamed(d, "Cancel"), Qt::LeftButton);
    });
    choose({"Simulation", "Setup Simulation..."});
    ASSERT_TRUE(answers->settle()) << answers->next();
    EXPECT_TRUE(okText.startsWith("OK:")) << okText.toStdString();
    // The field's text is the row of the dialog's page that names it.
    EXPECT_TRUE(fieldText.startsWith("End Time: The simulated time at which the run ends"))
        << fieldText.toStdString();
}

// Each library CAM's dialog: its Documentation button opens the CAM's page in the help window, and
// the page names every parameter of the dialog.
TEST_F(Help, EveryLibraryCamsDocumentationButtonOpensItsPage)
{
    // The libraries folder is pointed at the same tree that libraryCams walks, so the page the
    // button opens can be compared with the one beside the CAM file.
    vemo::setFolderOverride(vemo::FolderKind::Libraries, std::string(VEMO_DATA_DIR) + "/Libraries");
    startWindow();
    // This box may come up for some CAMs and not for others, so it is tolerated, not expected, and
    // answered with No. The text is tested as well as the class, so a different message box does
    // not match.
    answers->tolerate(
        [](QWidget* w) {
            auto* box = qobject_cast<VMMsgBox*>(w);
            return box && box->RichEdit() && box->RichEdit()->toPlainText().contains("Out of range values");
        },
        [](QWidget* w) { QTest::mouseClick(buttonNamed(w, "No"), Qt::LeftButton); });
    const QStringList cams = libraryCams();
    // The exact number guards against a wrong folder or a missed CAM; it changes when a library
    // CAM is added or removed.
    ASSERT_EQ(cams.size(), 54);
    for (const QString& path : cams) {
        SCOPED_TRACE(path.toStdString());
        hideHelp();
        auto* cam = new CAMg("cam");
        ASSERT_EQ(cam->readloadDatafromFile(path.toStdString()), 0) << cam->GetAndClearLoadErrors();
        // The dialog item list must be chosen before its radios, values and lookup table are read:
        // their descriptions become the parameters that the page is searched for.
        cam->SelectDialogItemList("default");
        if (cam->myCurrentNetlistName.empty() && !cam->GetNetlists().empty())
            cam->myCurrentNetlistName = cam->GetNetlists().front()->GetName();
        QStringList parameters;
        for (const auto& r : cam->GetCurrentDialogItemList().GetRadios())
            parameters << QString::fromStdString(r->description);
        for (const auto& v : cam->GetCurrentDialogItemList().GetValues())
            parameters << QString::fromStdString(v->description);
        if (cam->GetCurrentDialogItemList().HasLookupTable())
            parameters << QString::fromStdString(cam->GetCurrentDialogItemList().GetFirstLookupTableDescription());
        QString file, text;
        answers->expect("CAM dialog", [](QWidget* w) { return dynamic_cast<CAM_Dialog*>(w) != nullptr; },
                        [&](QWidget* d) {
                            QAbstractButton* doc = buttonNamed(d, "Documentation");
                            ASSERT_NE(doc, nullptr);
                            QTest::mouseClick(doc, Qt::LeftButton);
                            if (shown()) {
                                file = shown()->CurrentFile();
                                text = shown()->Browser()->toPlainText();
                            }
                            QTest::mouseClick(buttonNamed(d, "Cancel"), Qt::LeftButton);
                        });
        cam->DoModal();
        ASSERT_TRUE(answers->settle()) << answers->next();
        const QFileInfo info(path);
        // The page stands beside the CAM file under the same base name: Gain.cam would lead to
        // Gain.html. Canonical paths are compared, so that two spellings of one place count as
        // equal.
        EXPECT_EQ(QFileInfo(file).canonicalFilePath(),
                  QFileInfo(info.absolutePath() + "/" + info.completeBaseName() + ".html").canonicalFilePath());
        // The CAM reader drops the blanks inside a description: compared without blanks.
        const QString packed = QString(text).remove(' ');
        // A description read as CornerFrequency is found in a page that says Corner Frequency, as
        // both lose their blanks.
        for (const QString& p : parameters)
            EXPECT_TRUE(packed.contains(QString(p).remove(' '))) << p.toStdString();
        delete cam;
    }
    EXPECT_TRUE(answers->unexpected.empty()) << answers->unexpected.front();
}

TEST_F(Help, EveryLinkOfEveryPageResolves)
{
    vemo::setFolderOverride(vemo::FolderKind::Libraries, std::string(VEMO_DATA_DIR) + "/Libraries");
    QStringList files;
    QDirIterator pages(helpFolder(), {"*.html"}, QDir::Files);
    while (pages.hasNext())
        files << pages.next();
    QDirIterator cams(QString::fromStdString(GetLibrariesFolder()), {"*.html"}, QDir::Files,
                      QDirIterator::Subdirectories);
    while (cams.hasNext())
        files << cams.next();
    // A wrong folder would give few files or none, and the loop would then pass without checking
    // anything. The count of links after the loop guards the search for links in the same way.
    ASSERT_GT(files.size(), 100);
    const QRegularExpression href("href=\"([^\"]+)\"");
    int links = 0;
    for (const QString& file : files) {
        const QString text = readAll(file);
        EXPECT_TRUE(text.contains("<title>")) << file.toStdString();
        for (auto m = href.globalMatch(text); m.hasNext();) {
            const QUrl link(m.next().captured(1));
            // A link is relative to the page it stands in, so that page's own URL is the base. The
            // result must be a local file: a target that leads elsewhere has no local path and
            // fails the check below.
            const QUrl target = vemo::HelpWindow::Resolve(QUrl::fromLocalFile(file), link);
            ++links;
            ASSERT_TRUE(target.isValid()) << file.toStdString() << ": " << link.toString().toStdString();
            // Resolve hands a cam: link back unchecked: its library page must be there.
            EXPECT_TRUE(QFileInfo(target.adjusted(QUrl::RemoveFragment).toLocalFile()).isFile())
                << file.toStdString() << ": " << link.toString().toStdString();
            // The file was checked without the fragment. toLocalFile leaves the fragment out as
            // well, so the anchor is searched in the target page itself.
            if (target.hasFragment()) {
                EXPECT_TRUE(hasAnchor(target.toLocalFile(), target.fragment()))
                    << file.toStdString() << ": " << link.toString().toStdString();
            }
        }
    }
    EXPECT_GT(links, 100);
    // The contents tree and the context map name pages that are there.
    const vemo::HelpBook& book = vemo::HelpBook::Load(helpFolder());
    ASSERT_FALSE(book.contents.empty());
    std::vector<QString> targets;
    for (const auto& e : book.contents)
        targets.push_back(e.page);
    for (const auto& [program, map] : book.contexts)
        for (const auto& [id, page] : map)
            targets.push_back(page);
    for (const QString& page : targets) {
        const QString f = helpFolder() + page.section('#', 0, 0);
        EXPECT_TRUE(QFileInfo(f).isFile()) << page.toStdString();
        if (page.contains('#')) {
            EXPECT_TRUE(hasAnchor(f, page.section('#', 1))) << page.toStdString();
        }
    }
}

// What the help window shows, not the page source: titles, index keys, search hits, the pages' text
// and the What's This terms hold no undecoded entity, and no page shows a doubled ampersand.
TEST_F(Help, TheWindowShowsDecodedTextOnly)
{
    vemo::setFolderOverride(vemo::FolderKind::Libraries, std::string(VEMO_DATA_DIR) + "/Libraries");
    startWindow();
    choose({"Help", "Help Topics"});
    ASSERT_TRUE(waitUntil([] { return shown() != nullptr; }));
    vemo::HelpWindow* w = shown();
    // Matches an ampersand, then a name or a decimal or hexadecimal number after #, then a
    // semicolon. A bare ampersand, as in R&D, has no semicolon behind its letters and does not
    // match.
    const QRegularExpression entity("&(#[xX]?[0-9a-fA-F]+|[A-Za-z][A-Za-z0-9]*);");
    auto clean = [&](const QString& what, const QString& text) {
        EXPECT_FALSE(entity.match(text).hasMatch()) << what.toStdString() << ": " << text.toStdString();
    };
    for (QTreeWidgetItemIterator it(w->ContentsTree()); *it; ++it)
        clean("contents", (*it)->text(0));
    for (int i = 0; i < w->IndexList()->count(); ++i)
        clean("index", w->IndexList()->item(i)->text());
    // The search hits of the page whose title holds an apostrophe.
    QTest::mouseClick(w->Tabs()->tabBar(), Qt::LeftButton, {}, w->Tabs()->tabBar()->tabRect(2).center());
    typeInto(w->SearchEdit(), "this");
    QTest::mouseClick(w->SearchButton(), Qt::LeftButton);
    bool whatsThis = false;
    for (int i = 0; i < w->SearchResults()->count(); ++i) {
        clean("search hit", w->SearchResults()->item(i)->text());
        // The comparison is with a plain apostrophe, so a title left encoded would not be found.
        whatsThis = whatsThis || w->SearchResults()->item(i)->text() == "Help > What's This?";
    }
    EXPECT_TRUE(whatsThis);
    const vemo::HelpBook& book = vemo::HelpBook::Load(helpFolder());
    for (const vemo::HelpBook::Term& t : book.terms) {
        clean("term of " + t.pageTitle, t.label);
        clean("term of " + t.pageTitle, t.text);
    }
    // Each page is shown first and its text read back from the browser, because the source may
    // hold entities that the browser decodes.
    for (const vemo::HelpBook::Page& p : book.pages) {
        ASSERT_TRUE(w->ShowPage(p.file)) << p.file.toStdString();
        const QString text = w->Browser()->toPlainText();
        clean(p.file, w->Browser()->documentTitle());
        EXPECT_FALSE(text.contains("&&")) << p.file.toStdString();
        clean(p.file, text);
    }
}

TEST_F(Help, F1OnTheOscilloscopeOpensItsPage)
{
    startWindow();
    QDialog* scope = Singleton<oScope>::Instance()->GetWindow();
    ASSERT_NE(scope, nullptr);
    scope->show();
    scope->activateWindow();
    QTest::keyClick(scope, Qt::Key_F1);
    EXPECT_EQ(shownTitle(), "Oscilloscope");
    EXPECT_TRUE(QFileInfo(shown()->CurrentFile()).fileName() == "dlg_oscilloscope.html")
        << shown()->CurrentFile().toStdString();
    // The window comes from a singleton that outlives this test, so it is hidden again.
    scope->hide();
}

// What's This on the sheet: every popup id of the object types and of the chip's labels has its text.
TEST(HelpPopups, EveryPopupIdOfTheSheetHasItsText)
{
    const std::vector<std::pair<int, const char*>> ids = {
        {1518, "Contact"}, {1520, "Chip border"}, {1523, "Wire"}, {1524, "Signal generator"},
        {1525, "Oscilloscope probe"}, {1527, "CAM"}, {1528, "Chip"}, {1529, "Input/output cell"},
        {1536, "Resource panel"}, {1530, "Design sheet"}, {1506, "ID1"}, {1511, "ID2"},
        {1513, "Load order"}, {1515, "Chip name"},
    };
    // rfind from position 0 is a test of the beginning: the text for 1523 must start with Wire,
    // and what follows is free. An empty text fails.
    for (const auto& [id, start] : ids)
        EXPECT_EQ(vemo::resources::whatsThisText(id).rfind(start, 0), 0u) << id;
}
