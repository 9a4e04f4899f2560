#pragma once
// The application: the start-up sequence, the message loop, the close request and menu rebuild
// messages, and the shut-down.
#include <QApplication>
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class AutoServerLink;
class CMainFrame;

// The command line: the program's own switches beside the class library's file and automation
// switches. Only "-" starts a switch ("--" too), so absolute paths are file names.
class CommandLineParser
{
public:
    enum ShellCommand { FileNew, FileOpen, AppRegister, AppUnregister, FileNothing };

    // Parses the arguments after the program name.
    void Parse(const std::vector<std::string>& args);
    void ParseParam(const std::string& param, bool isFlag, bool isLast);

    bool registerServer = false;
    bool unregisterServer = false;
    bool noCrashHandler = false;
    bool showSplash = true;
    bool runEmbedded = false;
    bool runAutomated = false;
    ShellCommand shellCommand = FileNew;
    // Absolute: a relative name is taken against the folder the program was started in.
    std::string fileName;

private:
    void parseFlag(const std::string& lower);
};

class CVEMOApp : public QObject
{
    Q_OBJECT
public:
    static constexpr int WM_CLOSE_REQUEST = 1057;
    static constexpr int WM_REBUILD_MENU = 1339;
    static constexpr const char* kRegistryKey = "Quorlex";

    CVEMOApp();
    ~CVEMOApp() override;

    // The start-up sequence; false ends the program with GetExitCode().
    bool InitInstance(const std::vector<std::string>& args);
    int Run();
    int ExitInstance();
    int GetExitCode() const { return exitCode; }

    void PostCloseRequest(int mode);
    bool IsMainWindowVisible() const;
    void SetMainWindowVisible(bool show);
    void DoFileNew();
    void InitMainWindow(bool show);
    void RebuildMainMenu();

    CMainFrame* GetMainFrame() const { return frame.get(); }
    AutoServerLink* GetLink() const { return link.get(); }
    const CommandLineParser& GetCommandLine() const { return cmdInfo; }

    // Set by the frame while What's This runs, and by dialogs around their Help button.
    bool contextHelp = false;
    bool dialogHelp = false;

    // Renames the recovery design to "Recover " + the local time ("%m-%d-%y %H%M") + ".vmo" in its
    // folder; a name already taken gets " (2)", " (3)" ... so that no file is replaced. Returns the new
    // path, empty when it could not be renamed.
    static std::string RenameRecoveryFile(const std::string& path, const std::string& stamp);
    static void DeleteOldLogFiles();

protected:
    bool event(QEvent* e) override;

private:
    void onCloseRequest(int mode);

    CommandLineParser cmdInfo;
    std::unique_ptr<AutoServerLink> link;
    std::unique_ptr<CMainFrame> frame;
    bool scopeWasVisible = false;
    int exitCode = 0;
};

// The application object, null before it exists.
CVEMOApp* GetVEMOApp();
AutoServerLink* GetAutoServerLink();

// Whether a new empty design gets its first chips at the view's initial update.
bool GetNewDocumentDefaultChips();
void SetNewDocumentDefaultChips(bool on);
// The last folder chosen in a file dialog lives with the document manager (GetLastFolder).
// Deletes a file of the Log folder; a missing file is no error.
void DeleteLogFile(const std::string& name);

class CrashDlg;

// The application object of Qt: an exception that escapes an event handler shows the crash dialog
// (with the crash handler installed), then the loop goes on.
class VEMOApplication : public QApplication
{
public:
    VEMOApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* e) override;

private:
    static void showCrashDialog(const std::function<std::unique_ptr<CrashDlg>()>& make);
};
