// The crash handling: the report's parts, the crash dialog's buttons, the report viewer, the secret
// password, the upload to a local file-transfer server, and programs that fail on purpose (a null
// write, escaped exceptions, an abort, a stack overflow) watched from outside.
#include "TestFolders.h"
#include "app/CrashDlg.h"
#include "app/CrashHandler.h"
#include "app/ReportUpload.h"
#include "foundation/ModuleInfo.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/MessageHook.h"
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "platform/SecretSetting.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using vemo::test::readFileBytes;

// Walks the folder recursively and returns full paths in no promised order. Hidden files are
// included on purpose: the tests below use an empty result as proof that nothing was written, and
// search the contents for a password, so a dot file must not slip by. A folder that does not exist
// gives an empty list, the same as an empty one.
std::vector<std::string> filesUnder(const std::string& folder)
{
    std::vector<std::string> files;
    QDirIterator it(QString::fromStdString(folder), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.push_back(it.next().toStdString());
    return files;
}

// Picks the paths holding a file name that starts with "CrashReport - {"; the slash in the search
// text ties the match to the start of a name. Since filesUnder goes into subfolders, passing the
// whole root also finds reports written outside Log.
std::vector<std::string> reportsIn(const std::string& folder)
{
    std::vector<std::string> found;
    for (const std::string& f : filesUnder(folder))
        if (f.find("/CrashReport - {") != std::string::npos)
            found.push_back(f);
    return found;
}

// Only the address counts: it is a code address known to lie in this executable, with a symbol
// name and a source file the report can be checked against.
void noFunction() {}

// Private Log folder and registry, message boxes recorded and answered.
class CrashReportFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path().toStdString() + "/";
        // The overrides and the registry file are process-wide, so they are set before each test
        // and undone in TearDown. Neither Log nor Recovery is created here; the code under test
        // has to make the folder it needs.
        vemo::setFolderOverride(vemo::FolderKind::Log, root + "Log");
        vemo::setFolderOverride(vemo::FolderKind::Recovery, root + "Recovery");
        vemo::setRegistryFile(root + "registry.conf");
        // Answers each message box without a user and records it. The text and the icon are pushed
        // together, so boxTexts[i] and boxIcons[i] describe the same box. The handler holds this,
        // so it must be replaced before the fixture is destroyed.
        previousAnswer = VMMsgBox::SetAutoAnswer([this](VMMsgBox& box) {
            std::string text = box.RichEdit() ? box.RichEdit()->toPlainText().toStdString() : "";
            if (!text.empty() && text.back() == '\n')
                text.pop_back(); // the box's own paragraph end
            boxTexts.push_back(text);
            boxIcons.push_back(box.IconField());
        });
    }
    void TearDown() override
    {
        // Puts back the handler that was in force before SetUp, which also drops the one that
        // refers to this fixture.
        VMMsgBox::SetAutoAnswer(previousAnswer);
        vemo::setRegistryFile("");
        vemo::clearFolderOverrides();
    }

    QTemporaryDir dir;
    std::string root;
    std::vector<std::string> boxTexts;
    std::vector<unsigned> boxIcons;
    VMMsgBox::AutoAnswer previousAnswer;
};

} // namespace

// ---- the report's parts

TEST(CrashReport, ExceptionNamesFollowTheTableThenTheSystemText)
{
    // Names are compared exactly. Code 0x12345678 with signal 0 has neither a table entry nor a
    // system text and gives an empty name. The last row takes its expected text from strsignal at
    // run time, because that wording belongs to the system library.
    struct Case
    {
        std::uint32_t code;
        int signal;
        const char* name;
    } cases[] = {
        {0xC0000005, 0, "Access Violation"},
        {0xC000008C, 0, "Array Bounds Exeeded"},
        {0xC00000FD, 0, "Stack Overflow"},
        {0x00000001, 0, "Non-Continuable"},
        {0x80000004, SIGTRAP, "Single Step"},
        {0xC0000094, SIGFPE, "Integer Divide By Zero"},
        {0x12345678, 0, ""},
        {0x40000015, SIGABRT, strsignal(SIGABRT)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExceptionPointers::ExceptionName(c.code, c.signal), c.name) << std::hex << c.code;
}

TEST(CrashReport, SignalsStandForTheExceptionCodes)
{
    // One signal can stand for several exception codes, so the signal's own code decides: SIGFPE
    // alone appears with four of them, for instance FPE_INTDIV giving 0xC0000094 and FPE_FLTDIV
    // giving 0xC000008E.
    struct Case
    {
        int signal, code;
        std::uint32_t expected;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0xC0000005}, {SIGBUS, BUS_ADRALN, 0x80000002},
        {SIGBUS, BUS_ADRERR, 0xC0000006},   {SIGILL, ILL_ILLOPC, 0xC000001D},
        {SIGILL, ILL_PRVOPC, 0xC0000096},   {SIGFPE, FPE_INTDIV, 0xC0000094},
        {SIGFPE, FPE_FLTDIV, 0xC000008E},   {SIGFPE, FPE_FLTSUB, 0xC000008C},
        {SIGFPE, FPE_FLTINV, 0xC0000090},   {SIGTRAP, TRAP_BRKPT, 0x80000003},
        {SIGABRT, 0, 0x40000015},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExceptionCodeOfSignal(c.signal, c.code), c.expected) << c.signal << "/" << c.code;
}

TEST(CrashReport, RecordTextComesBackAndGarbageIsRefused)
{
    CrashRecord r;
    r.processId = 4242;
    r.signalNumber = SIGSEGV;
    r.code = 0xC0000005;
    // The address needs more than 32 bits and the second frame uses all 64, so a narrowing
    // anywhere in ToText or FromText would show as a difference.
    r.address = 0x00007F00DEADBEEFull;
    r.frames = {0x401000, 0xFFFFFFFFFFFFFFFFull};
    CrashRecord back;
    ASSERT_TRUE(CrashRecord::FromText(r.ToText(), back));
    EXPECT_EQ(back.processId, 4242);
    EXPECT_EQ(back.signalNumber, SIGSEGV);
    EXPECT_EQ(back.code, 0xC0000005u);
    EXPECT_EQ(back.address, r.address);
    EXPECT_EQ(back.frames, r.frames);
    // Each text is refused for its own reason: empty, a field short, a leading 0, letters that are
    // not hexadecimal, a nine-digit code that passes 32 bits, and a 17-digit address that passes
    // 64 bits. Only the return value is checked, as back still holds values from the good record.
    for (const char* bad : {"", "1 B C", "0 B C0000005 10", "10 B C0000005 zz", "10 B 1C0000005 10",
                            "10 B C0000005 11112222333344445"})
        EXPECT_FALSE(CrashRecord::FromText(bad, back)) << '"' << bad << '"';
}

TEST(CrashReport, ExceptionPartNamesModulesAndStopsTheStackOutsideThem)
{
    CrashRecord r;
    r.processId = int(getpid());
    r.signalNumber = SIGSEGV;
    r.code = 0xC0000005;
    r.address = std::uint64_t(reinterpret_cast<std::uintptr_t>(&noFunction));
    // The middle frame, 0x10, lies in no module. The stack is built from the exception address
    // followed by these frames, so it should be address, address + 1, and then end; address + 2 is
    // a valid code address but comes after the break and must not appear.
    r.frames = {r.address + 1, 0x10, r.address + 2};
    ExceptionPointers p(r);
    EXPECT_EQ(p.location.module, "test_app");
    ASSERT_EQ(p.stack.size(), 2u) << "stops at the frame in no module";
    const std::string part = p.Report("test_app");
    char address[64];
    // The address line is padded to 16 digits, while the Application State line further down
    // prints the same value without padding. The casts match the %llX format, whatever type
    // std::uint64_t is on the platform.
    std::snprintf(address, sizeof address, "Address:          0x%016llX\n", (unsigned long long)r.address);
    // rfind with position 0 can match only at the start of the text, so this is a "starts with"
    // test.
    EXPECT_EQ(part.rfind(address, 0), 0u) << part;
    EXPECT_NE(part.find("Exception Code:   0xC0000005 ( Access Violation )\n"), std::string::npos);
    EXPECT_NE(part.find("Application:      test_app\nModule:           test_app\n\nApplication State:\n"),
              std::string::npos);
    char stack[64];
    std::snprintf(stack, sizeof stack, "Application State:\n%llX %llX \n\nCall Stack:\n",
                  (unsigned long long)r.address, (unsigned long long)r.address + 1);
    EXPECT_NE(part.find(stack), std::string::npos) << part;
    // Each frame with its function and source line, the second read as a return address.
    ASSERT_EQ(p.frames.size(), 2u);
    // Both addresses belong to noFunction, so both frames must resolve to that name and this
    // source file, and the line Describe gives must appear in the report as it stands.
    for (const CodeLocation& l : p.frames) {
        EXPECT_NE(l.symbol.find("noFunction"), std::string::npos) << l.Describe();
        EXPECT_NE(l.sourceFile.find("CrashReportTest.cpp"), std::string::npos) << l.Describe();
        EXPECT_GT(l.sourceLine, 0);
        EXPECT_NE(part.find(l.Describe() + "\n"), std::string::npos) << part;
    }
    // The displacement is the distance from the start of the function: 0 for the exception address
    // itself and 1 for address + 1, even though the second is treated as a return address.
    EXPECT_EQ(p.frames[0].displacement, 0u);
    EXPECT_EQ(p.frames[1].displacement, 1u);

    // Now the exception address itself lies in no module. The stack ends before its first entry,
    // although r.frames still holds addresses that would resolve.
    r.address = 0x10;
    EXPECT_EQ(ExceptionPointers(r).location.module, "<Unkown Module>");
    EXPECT_TRUE(ExceptionPointers(r).stack.empty());
}

// ---- the crash dialog

TEST_F(CrashReportFixture, ReportTextsOfTheConstructors)
{
    const std::string header = CrashDlg::ReportHeader();
    EXPECT_EQ(header.rfind(GetProductNameText() + "\nVersion: ", 0), 0u) << header;
    EXPECT_EQ(header.substr(header.size() - 1), "\n");

    // Each constructor's report must be the header, its own part and an empty line, with nothing
    // else. The pointer case expects the memory dump title with no bytes after it, and the
    // 300-character message is cut to its first 256 characters.
    struct Case
    {
        const char* name;
        std::string report;
        std::string part;
    } cases[] = {
        {"text", CrashDlg(std::string("Unknown C++ Exception")).GetReportText(), "Unknown C++ Exception"},
        {"pointer", CrashDlg(PointerExceptionReport("abc")).GetReportText(),
         "Unknown C++ Exception Memory Dump:\n"},
        {"exception", CrashDlg(std::runtime_error("bad state")).GetReportText(),
         "CException:\nbad state\n\n"},
        {"long message", CrashDlg(std::runtime_error(std::string(300, 'x'))).GetReportText(),
         "CException:\n" + std::string(256, 'x') + "\n\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.report, header + c.part + "\n\n") << c.name;

    // Filled by hand instead of from a CrashRecord, so the dialog is shown to take the name from
    // the object it is given; no fault is needed.
    ExceptionPointers p;
    p.code = 0xC0000094;
    p.name = "Integer Divide By Zero";
    p.location.module = "<Unkown Module>";
    EXPECT_NE(CrashDlg(SEHException(p)).GetReportText().find("( Integer Divide By Zero )"),
              std::string::npos);
}

TEST_F(CrashReportFixture, CommentLinesReachTheReportWithCrLf)
{
    CrashDlg dlg(std::string("Unknown C++ Exception"));
    dlg.CommentEdit()->setPlainText("opened a design\nthen dragged a chip");
    const std::string full = dlg.BuildFullReport();
    // Checks the join as well as the line ends: the report part, an empty line, the comment title
    // and then the two comment lines, with the newline typed by the user turned into CR LF too.
    EXPECT_NE(
        full.find("Unknown C++ Exception\r\n\r\nUser Comments:\r\nopened a design\r\nthen dragged a chip"),
        std::string::npos);
    // The first line feed must be the second half of the first CR LF pair. The loop after it then
    // checks the byte before every line feed, so a lone one is caught wherever it stands.
    EXPECT_EQ(full.find("\n"), full.find("\r\n") + 1);
    for (std::size_t i = full.find('\n'); i != std::string::npos; i = full.find('\n', i + 1))
        EXPECT_EQ(full[i - 1], '\r') << "at " << i;
}

TEST_F(CrashReportFixture, SendWithoutServerKeepsTheReportInTheLogFolder)
{
    CrashDlg dlg(std::string("Unknown C++ Exception"));
    dlg.CommentEdit()->setPlainText("no network");
    // The fixture's registry file is new, so no server is set and the upload has to fail. The
    // handler saves the report locally, tells the user through a message box and closes the dialog
    // with its own result.
    dlg.OnSendReport();
    const std::string path = dlg.GetLocalReportPath();
    // The name carries a GUID in upper-case hexadecimal groups of 8-4-4-4-12 inside braces.
    // reportsIn relies on the same prefix and opening brace.
    EXPECT_TRUE(QRegularExpression("/Log/CrashReport - \\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-"
                                   "[0-9A-F]{12}\\}\\.txt$")
                    .match(QString::fromStdString(path))
                    .hasMatch())
        << path;
    // The report is built a second time for this comparison, so BuildFullReport has to give the
    // same bytes on repeated calls, and the file must be written without any change of line ends.
    EXPECT_EQ(readFileBytes(path), dlg.BuildFullReport());
    ASSERT_EQ(boxTexts.size(), 1u);
    EXPECT_EQ(boxTexts[0], "The report could not be sent, but has been saved to the following file.\nThe "
                           "program will now close.\n\n" +
                               path);
    EXPECT_EQ(boxIcons[0], unsigned(MB_ICONWARNING));
    EXPECT_EQ(dlg.result(), CrashDlg::IDC_CLOSE);
}

TEST_F(CrashReportFixture, ReportThatCannotBeSavedIsNotCalledSaved)
{
    // A plain file takes the place of Log's parent folder, so Log cannot be created under it. This
    // makes the save fail whatever permissions the user running the test has, which a read-only
    // folder would not do for root.
    std::ofstream(root + "file") << "x";
    vemo::setFolderOverride(vemo::FolderKind::Log, root + "file/Log");
    CrashDlg dlg(std::string("Unknown C++ Exception"));
    dlg.OnSendReport();
    ASSERT_EQ(boxTexts.size(), 1u);
    EXPECT_EQ(boxTexts[0].find("has been saved"), std::string::npos) << boxTexts[0];
    // The box still names the path that was tried, though it must not claim that a report is
    // there.
    EXPECT_NE(boxTexts[0].find(dlg.GetLocalReportPath()), std::string::npos);
    EXPECT_TRUE(reportsIn(root).empty());
}

// ---- the report viewer

TEST_F(CrashReportFixture, ViewerSavesTheTextOrSaysItCouldNot)
{
    std::string proposal, filter;
    // Stands for the user's choice in the save dialog. The lambda returns its current value, so
    // changing it between calls of OnSave plays a path that fails, a cancel and a path that works.
    std::string answer;
    ErrorReportDlg::SaveDialog previous =
        ErrorReportDlg::SetSaveDialog([&](const std::string& p, const std::string& f) {
            proposal = p;
            filter = f;
            return answer;
        });
    const std::string text = "report\r\nsecond line\r\n";
    {
        ErrorReportDlg dlg(nullptr, text);
        // The folder "missing" does not exist, so the file cannot be opened for writing. The
        // viewer has to report this and stay open, or the user would lose the text.
        answer = root + "missing/QuorlexProblemReport.txt";
        dlg.show();
        dlg.OnSave();
        EXPECT_EQ(proposal, "QuorlexProblemReport.txt");
        EXPECT_EQ(filter, "Text Files (*.txt)");
        ASSERT_EQ(boxTexts.size(), 1u);
        EXPECT_EQ(boxTexts[0], "Could not save the file.");
        EXPECT_TRUE(dlg.isVisible()) << "stays open";
        answer.clear(); // cancelled
        dlg.OnSave();
        EXPECT_TRUE(dlg.isVisible());
        answer = root + "chosen.txt";
        // The chosen file already has content, so the comparison below also shows that saving
        // replaces it and does not append to it. The CR LF line ends must come through unchanged.
        std::ofstream(answer) << "older";
        dlg.OnSave();
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(readFileBytes(answer), text);
    }
    ErrorReportDlg::SetSaveDialog(previous);
}

// ---- the password

TEST_F(CrashReportFixture, PasswordIsKeptApartReadableByTheUserAlone)
{
    ReportServerSettings s;
    s.host = "reports.example";
    s.userName = "reporter";
    s.password = "pa55-word!";
    s.folder = "incoming";
    ASSERT_TRUE(s.Save());
    ReportServerSettings back = ReportServerSettings::Load();
    EXPECT_EQ(back.host, s.host);
    EXPECT_EQ(back.userName, s.userName);
    EXPECT_EQ(back.folder, s.folder);
    EXPECT_EQ(back.password, s.password);
    // The password must be missing from the registry file, which holds the other settings, and
    // from the secret file in its plain form. Load must still return it, as checked just above.
    EXPECT_EQ(readFileBytes(root + "registry.conf").find("pa55-word!"), std::string::npos);
    const std::string secret = vemo::secretSettingPath(ReportServerSettings::kPasswordSecret);
    EXPECT_EQ(readFileBytes(secret).find("pa55-word!"), std::string::npos) << "not kept in clear";
    struct stat st
    {
    };
    ASSERT_EQ(::stat(secret.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions; 0600 means read and write for
    // the owner and nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(secret, vemo::registryFilePath());
    // Saving an empty password has to delete the secret file and not leave the old one behind,
    // otherwise Load would bring back a password the user had cleared.
    s.password.clear();
    ASSERT_TRUE(s.Save());
    EXPECT_TRUE(ReportServerSettings::Load().password.empty());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(secret)));
}

TEST(CrashReport, OnlyThisMachineGetsTheReportWithoutTls)
{
    // The decision must be made on the whole host name once the port and the IPv6 brackets are
    // taken off. "127.example.com" and "localhost.example" only begin like a local address, so a
    // plain prefix comparison would wrongly let them go without TLS.
    struct Case
    {
        const char* host;
        bool tls;
    } cases[] = {
        {"127.0.0.1", false},      {"127.0.0.1:2121", false},  {"localhost:21", false},
        {"[::1]:2121", false},     {"reports.example", true},  {"reports.example:21", true},
        {"127.example.com", true}, {"[2001:db8::1]:21", true}, {"localhost.example", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportUploadRequiresTls(c.host), c.tls) << c.host;
}

TEST_F(CrashReportFixture, UploadToASilentServerCanBeCancelled)
{
    // The server takes the connection but never greets.
    QTcpServer silent;
    // Port 0 asks the system for a free port. Listening is enough for the client's connection to
    // succeed, as the system completes it; nothing here sends a byte, so the client is left
    // waiting for a greeting.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    std::ofstream(root + "report.txt") << "report";
    ReportServerSettings s;
    s.host = "127.0.0.1:" + std::to_string(silent.serverPort());
    s.userName = "reporter";
    int asked = 0;
    QElapsedTimer clock;
    clock.start();
    std::string error;
    // The callback returns true to go on. It says yes on calls 1 and 2 and no on call 3, so asked
    // must end at exactly 3: the upload keeps asking while it waits and stops asking once it is
    // told to give up.
    EXPECT_FALSE(UploadReportFile(s, root + "report.txt", error, [&asked] { return ++asked < 3; }));
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(error.empty());
    // A generous bound that still tells a cancelled upload from one that sat out a long network
    // timeout.
    EXPECT_LT(clock.elapsed(), 10000);
}

// ---- programs that fail on purpose, and the report server

namespace {

// The line of the crash child's write through a null pointer.
int nullWriteLine()
{
    // The line is looked up in the source at run time, so an edit that moves it in CrashChild.cpp
    // needs no change here. Counting starts at 1 as in debug information, and -1 is returned when
    // the text or the file is not found.
    std::ifstream in(std::string(VEMO_FIXTURES_DIR) + "/../app/crash/CrashChild.cpp");
    std::string line;
    for (int n = 1; std::getline(in, line); ++n)
        if (line.find("*p = 42;") != std::string::npos)
            return n;
    return -1;
}

// Tries the system's interpreter first and then the one on the search path, and returns the first
// that can import the module. An interpreter that does not start, hangs for more than 10 seconds
// or exits with an error counts as unsuitable. An empty result makes the caller skip its test.
std::string pythonWithFtpServer()
{
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        QProcess p;
        p.start(python, {"-c", "import pyftpdlib"});
        if (p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return python;
    }
    return std::string();
}

// A file-transfer server on 127.0.0.1 for the life of the object, sharing folder with one user.
class LocalFtpServer
{
public:
    LocalFtpServer(const std::string& python, const std::string& folder, const std::string& user,
                   const std::string& password)
    {
        // Listening on port 0 is a way to learn a free port number. The probe has to be closed
        // before the server starts, since both cannot listen on the same port.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return;
        port = probe.serverPort();
        probe.close();
        // Both output streams are merged so that a failed start can be explained with one readAll
        // in the test's message.
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(QString::fromStdString(python),
                     {"-m", "pyftpdlib", "-i", "127.0.0.1", "-p", QString::number(port), "-w", "-d",
                      QString::fromStdString(folder), "-u", QString::fromStdString(user), "-P",
                      QString::fromStdString(password)});
        if (!server.waitForStarted(10000))
            return;
        // A started process does not listen at once, so ready is set by a real connection. There
        // are up to 100 tries of at most 200 ms, with a 100 ms pause after each failure, so the
        // wait ends after about 30 seconds at worst.
        for (int i = 0; i < 100 && !ready; ++i) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            ready = s.waitForConnected(200);
            if (!ready)
                QThread::msleep(100);
        }
    }
    // Ends the server and waits for it, so that no process outlives the test. When the constructor
    // returned before a start there is nothing running and nothing to do.
    ~LocalFtpServer()
    {
        if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished(5000);
        }
    }
    // The constructor reports failure only through this flag, so a caller must check it before
    // using port.
    bool ready = false;
    quint16 port = 0;
    QProcess server;
};

struct ChildResult
{
    // Also true when the child had to be killed after the time limit; code is then -1, which no
    // signal number or exit code expected here equals.
    bool crashed = false;
    int code = 0; // the exit code, or the signal that ended it
    std::string out;
};

// Runs the crash child to its end and collects how it ended and what it printed. The arguments
// choose what the child does; everything else travels in environment variables: the dialog answer,
// the user's comment, the switch that leaves out the crash handler and the recovery limit.
ChildResult runChild(const std::string& root, const std::vector<std::string>& args, const std::string& action,
                     const std::string& comment = std::string(), bool crashHandler = true,
                     const std::string& recoveryLimit = std::string())
{
    QProcess p;
    // Starts from this process's environment, so a variable set with qputenv before the call
    // reaches the child as well.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!crashHandler)
        env.insert("CRASH_CHILD_NOCRASHHANDLER", "1");
    if (!recoveryLimit.empty())
        env.insert("CRASH_CHILD_RECOVERY_LIMIT", QString::fromStdString(recoveryLimit));
    // The child opens real dialogs, and the offscreen platform lets it do so without a display.
    // XDG_CONFIG_HOME is moved under root so that the child does not read or write the settings of
    // the user running the tests.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(root + "config"));
    env.insert("CRASH_CHILD_ACTION", QString::fromStdString(action));
    env.insert("CRASH_CHILD_COMMENT", QString::fromStdString(comment));
    p.setProcessEnvironment(env);
    // Runs in the child process between fork and exec. Setting the core size to zero keeps the
    // deliberate crashes from leaving core files; the limit is inherited by the program that is
    // started.
    p.setChildProcessModifier([] {
        struct rlimit none
        {
            0, 0
        };
        ::setrlimit(RLIMIT_CORE, &none);
    });
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList list;
    for (const std::string& a : args)
        list << QString::fromStdString(a);
    p.start(VEMO_CRASH_CHILD, list);
    ChildResult r;
    // A child that hangs, for example in a dialog nobody answers, is killed after 60 seconds. Its
    // output is not collected, so out is empty in that case.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        r.crashed = true;
        r.code = -1;
        return r;
    }
    r.crashed = p.exitStatus() == QProcess::CrashExit;
    r.code = p.exitCode();
    // Standard output comes first and standard error after it, whatever the order in time. A
    // search for text that spans several lines therefore works only within one stream.
    r.out = p.readAllStandardOutput().toStdString() + p.readAllStandardError().toStdString();
    return r;
}

std::string sampleDesign()
{
    return std::string(VEMO_FIXTURES_DIR) + "/designs/OneChip.vmo";
}

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The folder a child runs in: Log, Recovery, settings and registry.
struct ChildFolder
{
    // The temporary folder is removed with the object, so a test must read the files it needs
    // while this is alive. Each case creates its own, so leftovers of one case cannot satisfy the
    // checks of another.
    ChildFolder() { root = dir.path().toStdString() + "/"; }
    QTemporaryDir dir;
    std::string root;
};

} // namespace

TEST(CrashingProgram, LeavesRecoveryDesignAndReportThatTheNextStartOffers)
{
    // A fault must still end the program by its signal after the dialog, while an escaped
    // exception ends it with exit code 1. For a thrown pointer the report must not carry the bytes
    // it points to, hence the text in reportLacks.
    struct Case
    {
        const char* mode;
        bool signalled;
        int code; // the signal, or the exit code
        std::vector<std::string> reportHas;
        std::vector<std::string> reportLacks;
        bool nextStart = false;
    } cases[] = {
        {"null",
         true,
         SIGSEGV,
         {"Exception Code:   0xC0000005 ( Access Violation )\r\n", "Application:      crash_child\r\n",
          "Module:           crash_child\r\n\r\nApplication State:\r\n"},
         {},
         true},
        {"abort", true, SIGABRT, {"Exception Code:   0x40000015 ( ", "Application State:\r\n"}, {}},
        {"throw-std",
         false,
         1,
         {"\r\n\r\nCException:\r\nthe design is in a state it cannot be in\r\n\r\n"},
         {},
         true},
        {"throw-pointer",
         false,
         1,
         {"\r\n\r\nUnknown C++ Exception Memory Dump:\r\n\r\n\r\nUser"},
         {"secret bytes"}},
        {"throw-other", false, 1, {"\r\n\r\nUnknown C++ Exception\r\n\r\nUser"}, {}},
    };
    // Built in this process and compared with what the child wrote, so both programs must produce
    // the same header text.
    const std::string header = CrashDlg::ReportHeader();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ChildFolder f;
        ChildResult r =
            runChild(f.root, {f.root, c.mode, sampleDesign()}, "send", "clicked Run\nthen it broke");
        EXPECT_EQ(r.crashed, c.signalled) << r.out;
        EXPECT_EQ(r.code, c.code) << r.out;
        EXPECT_TRUE(has(r.out, "crash dialog\n")) << r.out;
        EXPECT_TRUE(has(r.out, "box: The report could not be sent, but has been saved")) << r.out;

        std::vector<std::string> reports = reportsIn(f.root + "Log");
        ASSERT_EQ(reports.size(), 1u) << r.out;
        const std::string report = readFileBytes(reports[0]);
        std::string headerCrLf;
        // Turns each newline into CR LF, because ReportHeader uses plain newlines while a report
        // file does not: "A\nB" becomes "A\r\nB".
        for (char ch : header)
            headerCrLf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        EXPECT_EQ(report.rfind(headerCrLf, 0), 0u) << report;
        for (const std::string& part : c.reportHas)
            EXPECT_TRUE(has(report, part)) << part << "\n" << report;
        for (const std::string& part : c.reportLacks)
            EXPECT_FALSE(has(report, part)) << part;
        const std::string comments = "User Comments:\r\nclicked Run\r\nthen it broke";
        // An "ends with" test. The smaller of the two lengths is used because substr throws when
        // its start lies beyond the end; a report shorter than the comments is compared whole and
        // fails normally.
        EXPECT_EQ(report.substr(report.size() - std::min(report.size(), comments.size())), comments);
        if (c.signalled) {
            // The stack starts at the exception address, in full width.
            QRegularExpressionMatch m =
                QRegularExpression(
                    "Address:          0x([0-9A-F]{16})\r\n[\\s\\S]*Application State:\r\n([0-9A-F]+) ")
                    .match(QString::fromStdString(report));
            ASSERT_TRUE(m.hasMatch()) << report;
            // Compared as numbers, since the first value is padded to 16 digits and the second is
            // not.
            EXPECT_EQ(m.captured(1).toULongLong(nullptr, 16), m.captured(2).toULongLong(nullptr, 16));
        }
        if (std::string(c.mode) == "null") {
            // The reporter names the faulting function with its file and line.
            const size_t at = report.find("Call Stack:\r\n");
            ASSERT_NE(at, std::string::npos) << report;
            const size_t begin = at + std::strlen("Call Stack:\r\n");
            // Cuts out the first line after the Call Stack title, which is the innermost frame, so
            // a match further down the stack cannot pass for it.
            const std::string frame = report.substr(begin, report.find("\r\n", begin) - begin);
            EXPECT_NE(frame.find(" crash_child!"), std::string::npos) << frame;
            EXPECT_NE(frame.find("fail"), std::string::npos) << frame;
            EXPECT_NE(frame.find(")+0x"), std::string::npos) << frame;
            const size_t file = frame.find("CrashChild.cpp:");
            ASSERT_NE(file, std::string::npos) << frame;
            // atoi reads the digits right after the file name's colon and stops at the first other
            // character, which gives the line number the report states.
            EXPECT_EQ(std::atoi(frame.c_str() + file + std::strlen("CrashChild.cpp:")), nullWriteLine())
                << frame;
        }

        // The next start offers the recovery design, which holds the chip added before the crash
        // (started again for one fault and one exception).
        ASSERT_TRUE(QFile::exists(QString::fromStdString(f.root + "Recovery/Recover.vmo"))) << r.out;
        if (!c.nextStart)
            continue;
        // Uses the same folder as the crashed run, as the recovery file there is what the new
        // process must find. The opened design counts as modified, because its content has not yet
        // been saved under the user's own file.
        ChildResult next = runChild(f.root, {f.root, "start"}, "close");
        EXPECT_TRUE(has(next.out, "box: QuorlexDesigner2 has detected a recovery file.||Open the recovery?"))
            << next.out;
        EXPECT_TRUE(has(next.out, "modified: 1\nchips: 2\nload report: \n")) << next.out;
        // The recovery file is renamed with a date and time once it has been offered, not deleted:
        // Recover.vmo is gone, and exactly one file with the new name remains.
        EXPECT_FALSE(QFile::exists(QString::fromStdString(f.root + "Recovery/Recover.vmo")));
        QStringList renamed = QDir(QString::fromStdString(f.root + "Recovery")).entryList(QDir::Files);
        ASSERT_EQ(renamed.size(), 1);
        EXPECT_TRUE(
            QRegularExpression("^Recover \\d\\d-\\d\\d-\\d\\d \\d{4}\\.vmo$").match(renamed[0]).hasMatch())
            << renamed[0].toStdString();
    }
}

// Answering the dialog with Esc lets the program continue, so the run with the exception ends with
// the child's own exit code 7 instead of the handler's 1. Neither run may leave a recovery design
// or a report.
TEST(CrashingProgram, EscapedExceptionThenEscGoesOnAndACleanExitLeavesNoRecoveryDesign)
{
    for (const char* mode : {"throw-std", "clean"}) {
        SCOPED_TRACE(mode);
        ChildFolder f;
        ChildResult r = runChild(f.root, {f.root, mode, sampleDesign()}, "esc");
        EXPECT_FALSE(r.crashed) << r.out;
        EXPECT_EQ(r.code, std::string(mode) == "clean" ? 0 : 7) << r.out;
        EXPECT_TRUE(filesUnder(f.root + "Recovery").empty());
        EXPECT_TRUE(reportsIn(f.root).empty());
    }
}

namespace {

// The text of a stored design as an outside decoder reads it: Python's zlib over the bytes unscrambled
// (each byte XOR the low byte of 0x5A plus its offset); empty when it does not decode.
std::string decodedOutside(const std::string& path)
{
    // Decoding outside the program matters because an error shared by its writer and its reader
    // would cancel out in a round trip. The key grows with the offset and wraps at 256: offset 0
    // uses 0x5A, offset 0xA5 uses 0xFF and offset 0xA6 uses 0x00. A missing or damaged file makes
    // Python exit with an error, which gives an empty string.
    QProcess p;
    p.start("/usr/bin/python3",
            {"-c", "import sys, zlib\n"
                   "b = open(sys.argv[1], 'rb').read()\n"
                   "sys.stdout.buffer.write(zlib.decompress(bytes(c ^ ((0x5A + i) & 0xFF) for i, c in enumerate(b))))\n",
             QString::fromStdString(path)});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::string();
    return p.readAllStandardOutput().toStdString();
}

} // namespace

// The largest design the editor lets the user make (its ids held low for the test): the next chip is
// refused with the limit's message; a fault once its recovery copy is kept leaves a recovery design
// that decodes, outside the program, to the text of the design as it was saved just before the fault,
// and the next start opens it with all its chips.
TEST(CrashingProgram, TheLargestDesignIsRecoveredAsItWasBeforeTheCrash)
{
    ChildFolder f;
    // A new design's chip and seven more take 288 of 299 ids; the ninth chip would pass them.
    qputenv("CRASH_CHILD_ID_LIMIT", "300");
    // The lowered limit reaches the child through this process's environment and is removed right
    // after, so the later start runs without it. Eight chips use 288 ids, 36 each, so a ninth
    // would need 324 and pass the 299 allowed.
    ChildResult r = runChild(f.root, {f.root, "ceiling"}, "close");
    qunsetenv("CRASH_CHILD_ID_LIMIT");
    EXPECT_TRUE(r.crashed) << r.out;
    EXPECT_TRUE(has(r.out, "refusal: The design would hold more than the 299 objects a design may hold; the chip "
                           "was not inserted.\nchips: 8\nsaved\n"))
        << r.out;
    const std::string recovered = decodedOutside(f.root + "Recovery/Recover.vmo");
    const std::string before = decodedOutside(f.root + "Before.vmo");
    // Without this check two failed decodings would both be empty and compare as equal.
    ASSERT_FALSE(before.empty()) << r.out;
    EXPECT_EQ(recovered, before);
    EXPECT_EQ(std::count(recovered.begin(), recovered.end(), '\n'), std::count(before.begin(), before.end(), '\n'));
    ChildResult next = runChild(f.root, {f.root, "start"}, "close");
    EXPECT_TRUE(has(next.out, "modified: 1\nchips: 8\nload report: \n")) << next.out;
}

// The modified mark may be cleared only when the work really is in a recovery file. The two runs
// differ in nothing but whether that file can be written.
TEST(CrashingProgram, CloseLeavesTheDesignModifiedWhenNoRecoveryDesignWasSaved)
{
    for (bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "recovery folder blocked" : "recovery saved");
        ChildFolder f;
        // Blocks the folder by putting a file under its name, so the child can neither create it
        // nor write Recover.vmo into it.
        if (blocked)
            std::ofstream(f.root + "Recovery") << "a file where the folder would be";
        ChildResult r = runChild(f.root, {f.root, "throw-std", sampleDesign()}, "close");
        EXPECT_FALSE(r.crashed);
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_TRUE(has(r.out, blocked ? "modified after: 1\n" : "modified after: 0\n")) << r.out;
        EXPECT_EQ(QFile::exists(QString::fromStdString(f.root + "Recovery/Recover.vmo")), !blocked);
    }
}

// A design past the limits of a design's text, or holding more objects than its load may make, would
// leave a recovery file the reader refuses, the only copy of the work: none is written, and the crash
// dialog says plainly why in place of its promise, after a fault (the reporter is told by the faulting
// process) and after an escaped exception; within the limits the dialog promises the recovery file,
// which is there.
TEST(CrashingProgram, ARecoveryDesignTheReaderWouldRefuseIsNotWrittenAndTheDialogSaysSo)
{
    // A plain number limits the size of the design's text and "objects:20" limits the number of
    // objects. The default texts belong to the size limit, so only the object rows give their own.
    // The row with the very large limit is the control that shows a recovery file is written when
    // the design fits.
    struct Case
    {
        const char* mode;
        const char* limit;
        bool saved;
        const char* why = "The design's text would be ";
        const char* limitText = "more than the 1000 bytes a design file may hold";
    } cases[] = {
        {"null", "1000", false},
        {"throw-std", "1000", false},
        {"throw-std", "100000000", true},
        {"null", "objects:20", false, "The design holds ", "more than the 20 objects a design file may hold"},
        {"throw-std", "objects:20", false, "The design holds ",
         "more than the 20 objects a design file may hold"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.limit);
        ChildFolder f;
        ChildResult r = runChild(f.root, {f.root, c.mode, sampleDesign()}, "close", "", true, c.limit);
        EXPECT_TRUE(has(r.out, "crash dialog\n")) << r.out;
        EXPECT_EQ(QFile::exists(QString::fromStdString(f.root + "Recovery/Recover.vmo")), c.saved) << r.out;
        if (c.saved) {
            EXPECT_TRUE(has(r.out, "recovery: QuorlexDesigner2 will attempt to save your current work"))
                << r.out;
            continue;
        }
        // The refusal, its reason and the limit are checked apart because the actual size stands
        // between them. The promise to save must be absent too, so the user is not shown both
        // messages.
        EXPECT_TRUE(has(r.out, "recovery: QuorlexDesigner2 could not save your current work in a recovery "
                               "file: " +
                                   std::string(c.why)))
            << r.out;
        EXPECT_TRUE(has(r.out, c.limitText)) << r.out;
        EXPECT_FALSE(has(r.out, "will attempt to save")) << r.out;
    }
}

// Shows that the dialog and the files come from the crash handler and not from the child itself:
// with it left out, the uncaught exception ends in std::terminate, whose default is abort, hence
// SIGABRT.
TEST(CrashingProgram, WithoutTheCrashHandlerAnEscapedExceptionEndsTheProgramAsUsual)
{
    ChildFolder f;
    ChildResult r = runChild(f.root, {f.root, "throw-std", sampleDesign()}, "send", "", false);
    EXPECT_TRUE(r.crashed);
    EXPECT_EQ(r.code, SIGABRT);
    EXPECT_FALSE(has(r.out, "crash dialog")) << r.out;
    EXPECT_TRUE(filesUnder(f.root + "Recovery").empty());
    EXPECT_TRUE(reportsIn(f.root).empty());
}

// With the stack used up the program is expected to end by SIGSEGV alone, with no dialog, no
// recovery design and no report, even though the action would be to send one.
TEST(CrashingProgram, StackOverflowShowsNothingAndSavesNothing)
{
    ChildFolder f;
    ChildResult r = runChild(f.root, {f.root, "overflow", sampleDesign()}, "send");
    EXPECT_TRUE(r.crashed);
    EXPECT_EQ(r.code, SIGSEGV);
    EXPECT_FALSE(has(r.out, "crash dialog")) << r.out;
    EXPECT_TRUE(filesUnder(f.root + "Recovery").empty());
    EXPECT_TRUE(reportsIn(f.root).empty());
}

TEST(CrashingProgram, SendUploadsTheReportAndThePasswordIsWrittenNowhere)
{
    const std::string python = pythonWithFtpServer();
    if (python.empty())
        GTEST_SKIP() << "python3 with pyftpdlib (package python3-pyftpdlib) is not installed";
    ChildFolder f;
    // Kept apart from the child's folder, so that the local copy and the uploaded copy of the
    // report can be counted separately.
    QTemporaryDir served;
    ASSERT_TRUE(served.isValid());
    const std::string share = served.path().toStdString();
    // The space in the folder name checks that the upload passes such a path to the server
    // correctly.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(share + "/incoming reports")));
    // An unusual text, so that finding it in a file or in the output can only mean the password
    // itself was written there.
    const std::string password = "Zq7-unusual-secret-9x";
    LocalFtpServer server(python, share, "reporter", password);
    ASSERT_TRUE(server.ready) << server.server.readAll().toStdString();

    // The settings as the program keeps them, in the child's registry.
    vemo::setRegistryFile(f.root + "registry.conf");
    ReportServerSettings s;
    s.host = "127.0.0.1:" + std::to_string(server.port);
    s.userName = "reporter";
    s.password = password;
    s.folder = "incoming reports";
    // The result is kept and checked only after the registry file has been reset, so a failed save
    // cannot leave the process-wide setting pointing into this test's folder. The secret's path is
    // likewise taken while the child's registry is selected.
    const bool saved = s.Save();
    const std::string secret = vemo::secretSettingPath(ReportServerSettings::kPasswordSecret);
    vemo::setRegistryFile("");
    ASSERT_TRUE(saved);

    ChildResult r = runChild(f.root, {f.root, "null", sampleDesign()}, "send", "uploaded");
    EXPECT_TRUE(r.crashed);
    EXPECT_TRUE(has(r.out,
                    "box: The report was successfully sent.  The program will now close.||Thank you for "
                    "helping us to improve QuorlexDesigner2."))
        << r.out;
    std::vector<std::string> local = reportsIn(f.root + "Log"), sent = reportsIn(share + "/incoming reports");
    ASSERT_EQ(local.size(), 1u);
    ASSERT_EQ(sent.size(), 1u);
    // Compares the names from the last slash on, so the uploaded file must carry the same GUID as
    // the local one.
    EXPECT_EQ(sent[0].substr(sent[0].rfind('/')), local[0].substr(local[0].rfind('/')));
    EXPECT_EQ(readFileBytes(sent[0]), readFileBytes(local[0])) << "sent in binary mode";

    // Nothing the program wrote or said holds the password in clear, its own secret file neither.
    EXPECT_FALSE(has(r.out, password));
    // Shows that the password was really stored, so its absence from the files searched below is
    // not just the result of nothing having been saved.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(secret)));
    for (const std::string& file : filesUnder(f.root))
        EXPECT_FALSE(has(readFileBytes(file), password)) << file;
    EXPECT_FALSE(has(readFileBytes(sent[0]), password));

    // A wrong password fails, and the reason does not give the password away.
    std::string error;
    const std::string path = local[0];
    // The wrong password contains the right one, so an error message that repeated the password it
    // tried would be caught by the same search.
    s.password = "wrong-" + password;
    EXPECT_FALSE(UploadReportFile(s, path, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(has(error, password));
}
