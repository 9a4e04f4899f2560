/*
 * Takes the program from its command line to its exit code. InitInstance parses the arguments,
 * prepares folders, logs and the crash handler, and either ends early, as for a server
 * registration, or builds the link, the frame and the view and opens the first document. Run then
 * enters the event loop, and ExitInstance writes the collected equations and takes the parts down
 * in order. During the loop, posted events rebuild the menu or close the window, and
 * VEMOApplication::notify turns exceptions that escape event handling into a crash dialog. Free
 * functions reach the application through one pointer, which is null outside its lifetime.
 */
#include "app/VEMOApp.h"

#include "app/AutomationHooks.h"
#include "app/ClipboardManager.h"
#include "app/CommandIds.h"
#include "app/CrashDlg.h"
#include "app/CrashHandler.h"
#include "app/MainFrame.h"
#include "app/VEMODoc.h"
#include "app/VEMOView.h"
#include "cam/EquationStatements.h"
#include "foundation/Singleton.h"
#include "foundation/SplashScreen.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/StrFormat.h"
#include "platform/BCMenu.h"
#include "platform/Folders.h"
#include "serverlink/AutoServerLink.h"
#include "simulation/ui/oScope.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>
#include <unistd.h>

namespace vemo {
void installMessageBoxHook();
}

namespace {

CVEMOApp* theApp = nullptr;
// Off only while InitInstance opens or creates the document of an automated start.
bool newDocumentDefaultChips = true;

// Changes ASCII letters only, whatever the locale, so the bytes of other characters stay as they
// are.
std::string lowerCase(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

} // namespace

CVEMOApp* GetVEMOApp()
{
    return theApp;
}

// Null before InitInstance has created the link and again after ExitInstance has released it, so
// callers must check.
AutoServerLink* GetAutoServerLink()
{
    return theApp ? theApp->GetLink() : nullptr;
}

bool GetNewDocumentDefaultChips()
{
    return newDocumentDefaultChips;
}

void SetNewDocumentDefaultChips(bool on)
{
    newDocumentDefaultChips = on;
}

void DeleteLogFile(const std::string& name)
{
    // The name is appended as it stands, so the folder has to end with a separator. The result of
    // the removal is ignored: a missing file is no error.
    std::string path = GetProgramLogFolder() + name;
    std::remove(path.c_str());
}

// ---- command line

void CommandLineParser::Parse(const std::vector<std::string>& args)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // "/" starts only the class library's switch words (the registered server command is
        // "/Automation"); any other "/..." is a path.
        static const char* const slashWords[] = {"automation",  "embedding", "regserver",
                                                 "unregserver", "register",  "unregister"};
        bool slashFlag = false;
        // The whole word must match, in any case: "/Automation" is a switch, while
        // "/automation/a.vmo" stays a path. A lone "/" or "-" is an ordinary parameter.
        if (a.size() > 1 && a[0] == '/')
            for (const char* w : slashWords)
                slashFlag = slashFlag || lowerCase(a.substr(1)) == w;
        const bool isFlag = (a.size() > 1 && a[0] == '-') || slashFlag;
        std::string param = a;
        if (isFlag)
            param = a.substr(a.compare(0, 2, "--") == 0 ? 2 : 1);
        ParseParam(param, isFlag, i + 1 == args.size());
    }
}

void CommandLineParser::ParseParam(const std::string& param, bool isFlag, bool isLast)
{
    // The program's own switches are looked at first, then the same word goes to parseFlag.
    // "regserver" therefore counts twice: it sets registerServer here and the shell command there.
    if (isFlag) {
        const std::string lower = lowerCase(param);
        if (lower == "regserver")
            registerServer = true;
        else if (lower == "unregserver")
            unregisterServer = true;
        else if (lower == "nosplash")
            showSplash = false;
        else if (lower == "nocrashhandler")
            noCrashHandler = true;
    }
    // Read after "nosplash" has taken effect, so restoring it for the last argument undoes only
    // what parseFlag did. "-automation a.vmo" turns the splash screen off; "-automation" as the
    // last argument leaves it as it was.
    const bool splashBefore = showSplash;
    if (isFlag) {
        parseFlag(lowerCase(param));
    } else if (fileName.empty()) {
        // Absolute before the view makes the design folder the current one.
        fileName =
            QFileInfo(QString::fromLocal8Bit(param.c_str())).absoluteFilePath().toLocal8Bit().toStdString();
        // Only the default command gives way to opening; a registration switch given earlier stays
        // in force. Further plain parameters are ignored, because fileName is already set.
        if (shellCommand == FileNew)
            shellCommand = FileOpen;
    }
    if (isLast)
        showSplash = splashBefore;
}

// Expects the word in lower case and without its dash or slash; unknown words change nothing.
void CommandLineParser::parseFlag(const std::string& lower)
{
    if (lower == "embedding") {
        runEmbedded = true;
        showSplash = false;
    } else if (lower == "automation") {
        runAutomated = true;
        showSplash = false;
    } else if (lower == "register" || lower == "regserver") {
        shellCommand = AppRegister;
    } else if (lower == "unregister" || lower == "unregserver") {
        shellCommand = AppUnregister;
    }
}

// ---- application

CVEMOApp::CVEMOApp()
{
    theApp = this;
}

CVEMOApp::~CVEMOApp()
{
    // The frame goes while theApp is still set, so code that runs during its destruction can still
    // call GetVEMOApp.
    frame.reset();
    if (theApp == this)
        theApp = nullptr;
}

void CVEMOApp::DeleteOldLogFiles()
{
    for (const char* name :
         {"load_error.txt", "simulation_error.txt", "equation_error.txt", "load_Input_IOCell_error.txt"})
        DeleteLogFile(name);
}

// Moves the recovery file to a free name in its own folder and returns the new path, or an empty
// string on failure. With the stamp S it tries "Recover S.vmo", then "Recover S (2).vmo", and so
// on up to 999. Staying in one folder keeps both names on one file system, which a hard link
// requires.
std::string CVEMOApp::RenameRecoveryFile(const std::string& path, const std::string& stamp)
{
    const std::string folder = QFileInfo(QString::fromStdString(path)).absolutePath().toStdString() + "/";
    for (int n = 1; n < 1000; ++n) {
        std::string target =
            folder + "Recover " + stamp + (n == 1 ? "" : " (" + std::to_string(n) + ")") + ".vmo";
        // link fails when the name is taken, so nothing is replaced.
        if (::link(path.c_str(), target.c_str()) == 0) {
            ::unlink(path.c_str());
            return target;
        }
        // Only a taken name is worth another try; any other error would come back for the next
        // name too.
        if (errno != EEXIST)
            return std::string();
    }
    return std::string();
}

// Returns false when no event loop should follow. That covers failures, with the reason in
// exitCode, and a finished registration, which needs no window.
bool CVEMOApp::InitInstance(const std::vector<std::string>& args)
{
    vemo::installMessageBoxHook();
    QCoreApplication::setOrganizationName(kRegistryKey);
    Singleton<ClipboardManager>::Instance()->RegisterFormat();

    cmdInfo.Parse(args);
    // Checked before any folder or log file is touched, so this failure leaves the disk as it was.
    if (cmdInfo.runAutomated && !vemo::automationHooks().SessionBusAvailable()) {
        VMMsgBox::Show("Could not initialize COM. Aborting", nullptr, CVEMODoc::kCaption,
                       MB_OK | MB_ICONERROR, false, "");
        exitCode = 1;
        return false;
    }
    vemo::ensureUserFolders();
    vemo::ensureFolderExists(GetProgramLogFolder());
    // Comes after the log folder is ensured and before the later steps can write new reports.
    DeleteOldLogFiles();
    if (!cmdInfo.noCrashHandler)
        vemo::installCrashHandler();
    // A failed registration goes to stderr with exit code 2, apart from the 1 of the other
    // start-up failures.
    if (cmdInfo.registerServer || cmdInfo.unregisterServer) {
        std::string error;
        if (!vemo::automationHooks().RegisterServer(cmdInfo.registerServer, cmdInfo.unregisterServer,
                                                    error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            exitCode = 2;
        }
        return false;
    }
    vemo::automationHooks().InitModule();

    bool recoveryFound = false, openingRecovery = false;
    const std::string recovery = GetRecoveryFolder() + "Recover.vmo";
    // An automated start does not ask, since nobody may be there to answer; the recovery file then
    // stays for a later start.
    if (!cmdInfo.runAutomated && QFileInfo(QString::fromStdString(recovery)).isFile()) {
        recoveryFound = true;
        int answer = VMMsgBox::Show("QuorlexDesigner2 has detected a recovery file.\n\nOpen the recovery?",
                                    nullptr, "QuorlexDesigner2", MB_YESNO | MB_ICONQUESTION, false, "");
        if (answer == IDYES) {
            // Yes replaces whatever file or command the command line gave.
            cmdInfo.shellCommand = CommandLineParser::FileOpen;
            cmdInfo.fileName = recovery;
            openingRecovery = true;
        }
    }
    if (cmdInfo.showSplash)
        SplashScreen::ShowSplash();
    // Server mode; the empty path is the link's own log, "Communications.log" in the log folder.
    link = std::make_unique<AutoServerLink>(false, "");
    if (cmdInfo.runAutomated)
        link->SetShowErrorMessages(false);

    // The single document template: frame, view, document.
    frame = std::make_unique<CMainFrame>();
    if (!frame->OnCreate(false)) {
        exitCode = 1;
        return false;
    }
    frame->resize(1024, 768);
    auto* view = new CVEMOView(frame.get());
    frame->SetView(view);
    // The start-up bench: the moment of the first paint (steady clock, nanoseconds) into the named file.
    if (qEnvironmentVariableIsSet("VEMO_FIRST_PAINT_MARKER"))
        connect(view, &CVEMOView::firstPaint, qApp, [] {
            // QSaveFile puts the file in place only on commit, so a process waiting for the marker
            // does not read a half-written number.
            QSaveFile marker(qEnvironmentVariable("VEMO_FIRST_PAINT_MARKER"));
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            if (marker.open(QIODevice::WriteOnly)) {
                marker.write(QByteArray::number(qint64(std::chrono::nanoseconds(now).count())));
                marker.commit();
            }
        });
    if (qEnvironmentVariableIsSet("VEMO_QUIT_AFTER_FIRST_PAINT"))
        connect(view, &CVEMOView::firstPaint, qApp,
                [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); });

    SetNewDocumentDefaultChips(!cmdInfo.runAutomated);
    bool ok = true;
    CVEMODoc& doc = frame->GetDocument();
    if (cmdInfo.shellCommand == CommandLineParser::FileOpen) {
        // A missing file is reported as ENOENT without trying to load it.
        if (!QFileInfo(QString::fromStdString(cmdInfo.fileName)).isFile()) {
            doc.ReportSaveLoadException(cmdInfo.fileName, false, ENOENT);
            ok = false;
        } else {
            // A recovery that fails to open does not end the start: the result counts as good and
            // the main window still appears. Any other file that fails to open ends the program
            // with exit code 1.
            ok = frame->OpenDocumentFile(doc, cmdInfo.fileName) || !openingRecovery;
        }
    } else if (cmdInfo.shellCommand == CommandLineParser::FileNew) {
        ok = frame->FileNew(doc);
    }
    // Switched back on before the result is looked at, so it holds for every later new document on
    // either path.
    SetNewDocumentDefaultChips(true);
    // A recovery file that vanished after the question leaves ok false, yet the start still goes
    // on.
    if (!ok && !openingRecovery) {
        SplashScreen::HideSplash(nullptr);
        exitCode = 1;
        return false;
    }
    InitMainWindow(!cmdInfo.runAutomated);
    SplashScreen::HideSplash(frame.get());
    vemo::automationHooks().RegisterRunningObject(cmdInfo.runAutomated);
    // Only a recovery with an empty load report becomes an untitled, modified design.
    if (openingRecovery && view->GetLastLoadReport().empty()) {
        // Saved under a name the user chooses: the recovery name is not the design's.
        doc.SetPathName(std::string(), false);
        doc.SetTitle(CVEMODoc::kDefaultTitle);
        doc.SetModifiedFlag(true);
    }
    // Done after the load, which needs the file under its old name, and also when the user
    // answered No. Otherwise the next start would ask about the same file again.
    if (recoveryFound) {
        char stamp[64];
        std::time_t now = std::time(nullptr);
        // The stamp has no slash or colon, so it fits into a file name. It is exact to the minute
        // only; a second recovery in that minute gets the " (2)" name.
        std::strftime(stamp, sizeof stamp, "%m-%d-%y %H%M", std::localtime(&now));
        RenameRecoveryFile(recovery, stamp);
    }
    return true;
}

int CVEMOApp::Run()
{
    // The start-up bench: a first paint during start-up (inside a message box's loop) came before the
    // loop that quit would end.
    if (qEnvironmentVariableIsSet("VEMO_QUIT_AFTER_FIRST_PAINT") && frame && frame->GetView() &&
        frame->GetView()->HasPainted())
        return 0;
    return QApplication::exec();
}

int CVEMOApp::ExitInstance()
{
    // The collected simulation equations are written while a failure can still be shown.
    SimEquationCompiler& equations = GetSimEquationCompiler();
    // A failed write is shown but does not change the exit code.
    if (!equations.WriteEquationSets())
        VMMsgBox::Show(equations.GetLastError().c_str(), nullptr, "", MB_OK, false, "");
    CrashHandler::Instance().DiscardRecoveryOnCleanExit();
    // The frame is destroyed before the automation module ends and the link is released, so its
    // teardown can still reach the link through GetAutoServerLink.
    frame.reset();
    vemo::automationHooks().TermModule();
    link.reset();
    return exitCode;
}

// Without show the menu, status bar and placement are prepared all the same, but the window stays
// hidden and the restored show state is not applied.
void CVEMOApp::InitMainWindow(bool show)
{
    RebuildMainMenu();
    frame->StatusBar();
    unsigned showCmd = frame->RestorePlacement();
    if (show) {
        frame->show();
        frame->setWindowState(CMainFrame::WindowStateOf(showCmd));
        frame->update();
    }
    frame->setAcceptDrops(true);
}

// Builds the whole menu anew, so whatever was added to the old one has to be added again here: the
// tools, the state-driven entry and the filtering of the flash items.
void CVEMOApp::RebuildMainMenu()
{
    if (!frame)
        return;
    BCMenu* menu = frame->BuildMainMenu();
    frame->SetMainMenu(menu);
    CVEMOView* view = frame->GetView();
    if (view)
        view->BuildToolsMenu();
    // Position 5 counts from zero, so this is the sixth entry of the menu bar. Reordering the
    // entries in BuildMainMenu would move the new item to another submenu.
    if (BCMenu* dynamic = menu->GetSubMenuAt(5))
        dynamic->AppendItemWithBitmap(MF_STRING, int(kCmdStateDriven), "&State-driven method...");
    // A new menu holds every board-target item again.
    if (view)
        view->GetPreferences().UpdateFlashMenuItems(true);
}

void CVEMOApp::DoFileNew()
{
    if (frame)
        frame->OnCommand(kCmdFileNew);
}

void CVEMOApp::PostCloseRequest(int mode)
{
    if (frame)
        QCoreApplication::postEvent(this, new WindowMessageEvent(WM_CLOSE_REQUEST, mode));
}

bool CVEMOApp::IsMainWindowVisible() const
{
    return frame && frame->isVisible();
}

void CVEMOApp::SetMainWindowVisible(bool show)
{
    if (!frame)
        return;
    if (show) {
        // Set only around show, so that this one call does not take the focus from the program in
        // use; later calls activate as usual.
        frame->setAttribute(Qt::WA_ShowWithoutActivating, true);
        frame->show();
        frame->setAttribute(Qt::WA_ShowWithoutActivating, false);
        // Asks Exists first and shows the oscilloscope only if it was visible when the main window
        // was hidden.
        if (scopeWasVisible && Singleton<oScope>::Exists() && Singleton<oScope>::Instance()->GetWindow())
            Singleton<oScope>::Instance()->GetWindow()->show();
        scopeWasVisible = false;
    } else {
        scopeWasVisible = Singleton<oScope>::Instance()->IsVisible();
        Singleton<oScope>::Instance()->Hide();
        frame->hide();
    }
}

bool CVEMOApp::event(QEvent* e)
{
    if (int(e->type()) == WM_CLOSE_REQUEST) {
        onCloseRequest(int(static_cast<WindowMessageEvent*>(e)->wParam));
        return true;
    }
    if (int(e->type()) == WM_REBUILD_MENU) {
        RebuildMainMenu();
        return true;
    }
    return QObject::event(e);
}

// Mode 0 drops the changes by clearing the modified flag; mode -1 saves them first and gives up
// the close when saving fails. Any other mode leaves the document to the frame's own close
// handling.
void CVEMOApp::onCloseRequest(int mode)
{
    if (!frame)
        return;
    CVEMODoc& doc = frame->GetDocument();
    if (mode == 0) {
        doc.SetModifiedFlag(false);
    } else if (mode == -1) {
        if (doc.IsFileReadOnly())
            frame->ShowMainWindow();
        if (doc.IsModified() && !frame->FileSave(doc))
            return;
    }
    // A hidden window's close ends no loop of its own: the program started for a client quits here.
    CMainFrame* f = frame.get();
    // The frame is the timer's context, so the call is dropped if the frame is destroyed first.
    QTimer::singleShot(0, f, [f] {
        // Read before close, which hides the window and would make the answer false every time. A
        // refused close does not quit.
        const bool shown = f->isVisible();
        if (f->close() && !shown)
            QCoreApplication::quit();
    });
}

// Every event delivered by the application passes here, so this is where an exception from a
// handler is stopped before it unwinds through Qt's loop. A bare throw passes on the original
// exception object, not a copy.
bool VEMOApplication::notify(QObject* receiver, QEvent* e)
{
    // Without the crash handler, or after a stack overflow, the exception goes on as it came.
    auto passOn = [] { return !CrashHandler::Instance().IsInstalled() || CrashHandler::StackOverflowSeen(); };
    try {
        return QApplication::notify(receiver, e);
    } catch (const std::exception& ex) {
        if (passOn())
            throw;
        showCrashDialog([&] { return std::make_unique<CrashDlg>(ex); });
    } catch (const void* pointer) {
        if (passOn())
            throw;
        showCrashDialog([&] { return std::make_unique<CrashDlg>(PointerExceptionReport(pointer)); });
    } catch (...) {
        if (passOn())
            throw;
        showCrashDialog([] { return std::make_unique<CrashDlg>(std::string("Unknown C++ Exception")); });
    }
    // Esc leaves the dialog and the loop goes on; its buttons end the program.
    return false;
}

void VEMOApplication::showCrashDialog(const std::function<std::unique_ptr<CrashDlg>()>& make)
{
    // An exception while the dialog is open is not reported again.
    static bool showing = false;
    if (showing)
        return;
    showing = true;
    try {
        // The dialog is constructed inside the try as well, which is why callers pass a maker.
        // Whatever it throws is swallowed, so the flag is reset in every case.
        make()->DoModal();
    } catch (...) {
    }
    showing = false;
}
