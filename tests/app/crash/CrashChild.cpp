// A program that starts like VEMO in private folders, then fails on purpose, so that the crash
// tests watch the crash handling from outside. Usage: crash_child <folder> <mode> [design]
// Modes: null (a write through a null pointer), throw-std, throw-pointer, throw-other (an exception
// that escapes an event handler), overflow (endless recursion), abort, clean (a plain exit), start
// (a start that reports what it found and ends). Each mode but start first adds a chip, so that the
// recovery design differs from the design opened.
// CRASH_CHILD_ACTION chooses the crash dialog's button: send, close or esc (default close), or show
// leaves the dialog on the screen;
// CRASH_CHILD_COMMENT is typed into its comment box; CRASH_CHILD_NOCRASHHANDLER starts with
// "-nocrashhandler"; CRASH_CHILD_RECOVERY_LIMIT holds a recovery design to that many bytes of text.
// Mode ceiling (with CRASH_CHILD_ID_LIMIT, the object ids a design may take) adds chips until the
// editor refuses one, saves the design as Before.vmo once its recovery copy is kept, and then writes
// through a null pointer.
// Message boxes are answered Yes where they ask, and their texts go to the standard output as
// "box: <text>" lines; the crash dialog's text about the recovery file as a "recovery: <text>" line.
#include "app/CrashDlg.h"
#include "app/CrashHandler.h"
#include "app/DesignFile.h"
#include "app/MainFrame.h"
#include "app/VEMOApp.h"
#include "app/VEMODoc.h"
#include "app/VEMOView.h"
#include "chip/ChipManager.h"
#include "foundation/GlobalObjects.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "foundation/id_table.h"
#include "platform/Folders.h"
#include "platform/Registry.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void installAnswers()
{
    VMMsgBox::SetAutoAnswer([](VMMsgBox& box) {
        std::string text = box.RichEdit() ? box.RichEdit()->toPlainText().toStdString() : "";
        for (char& c : text)
            if (c == '\n')
                c = '|';
        say("box: " + text);
        for (int i = 0; i < 4; ++i)
            if (box.Button(i) && box.Button(i)->text() == "Yes")
                box.PressButton(VMMsgBox::kButtonIds[i]);
    });
    // "show" leaves the crash dialog to whoever looks at the screen.
    if (const char* action = std::getenv("CRASH_CHILD_ACTION"); action && std::string(action) == "show")
        return;
    CrashDlg::SetDriver([](CrashDlg& dlg) {
        const char* action = std::getenv("CRASH_CHILD_ACTION");
        const std::string a = action ? action : "close";
        if (const char* comment = std::getenv("CRASH_CHILD_COMMENT"))
            dlg.CommentEdit()->setPlainText(QString::fromLocal8Bit(comment));
        say("crash dialog");
        say("recovery: " + dlg.RecoveryText());
        if (a == "send")
            dlg.OnSendReport();
        else if (a == "close")
            dlg.OnClose();
        if (!dlg.GetLocalReportPath().empty())
            say("report: " + dlg.GetLocalReportPath());
    });
}

#pragma GCC diagnostic ignored "-Winfinite-recursion"
int depth(int n)
{
    volatile char pad[512];
    pad[0] = char(n);
    return depth(n + 1) + pad[0];
}

void fail(const std::string& mode)
{
    if (mode == "null") {
        volatile int* p = nullptr;
        *p = 42;
    } else if (mode == "throw-std") {
        throw std::runtime_error("the design is in a state it cannot be in");
    } else if (mode == "throw-pointer") {
        static const char text[] = "secret bytes behind the pointer";
        throw text + 0;
    } else if (mode == "throw-other") {
        throw 42;
    } else if (mode == "overflow") {
        say(std::to_string(depth(0)));
    } else if (mode == "abort") {
        std::abort();
    }
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    VEMOApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    std::vector<std::string> args(argv + 1, argv + argc);
    installAnswers();
    if (!args.empty() && args[0] == CrashHandler::kReporterSwitch)
        return RunCrashReporter(args);
    if (args.size() < 2)
        return 2;
    const std::string root = args[0] + "/", mode = args[1];
    vemo::ScopedProgramFolder program(VEMO_BIN_DIR);
    vemo::setFolderOverride(vemo::FolderKind::Log, root + "Log");
    vemo::setFolderOverride(vemo::FolderKind::Recovery, root + "Recovery");
    vemo::setFolderOverride(vemo::FolderKind::Data, std::string(VEMO_DATA_DIR) + "/VMdata");
    vemo::setSettingsFileOverride(root + "VEMO.ini");
    vemo::setRegistryFile(root + "registry.conf");

    std::vector<std::string> start{"-nosplash"};
    if (std::getenv("CRASH_CHILD_NOCRASHHANDLER"))
        start.push_back("-nocrashhandler");
    if (args.size() > 2)
        start.push_back(args[2]);
    int rc = 0;
    {
        CVEMOApp vemo;
        if (!vemo.InitInstance(start)) {
            say("start failed");
            return vemo.GetExitCode();
        }
        CVEMODoc& doc = vemo.GetMainFrame()->GetDocument();
        // The bytes of the design's text, or "objects:N" for the objects it holds.
        if (const char* limit = std::getenv("CRASH_CHILD_RECOVERY_LIMIT")) {
            const std::string l = limit;
            vemo::DesignTextLimits limits;
            if (l.rfind("objects:", 0) == 0)
                limits.objects = size_t(std::strtoull(l.c_str() + 8, nullptr, 10));
            else
                limits.bytes = size_t(std::strtoull(limit, nullptr, 10));
            CrashHandler::Instance().SetRecoveryLimitsForTesting(limits);
        }
        if (mode == "start") {
            say("modified: " + std::to_string(doc.IsModified()));
            say("chips: " + std::to_string(Singleton<ChipManager>::Instance()->GetChips().size()));
            say("load report: " + vemo.GetMainFrame()->GetView()->GetLastLoadReport());
            doc.SetModifiedFlag(false);
        } else if (mode == "ceiling") {
            if (const char* limit = std::getenv("CRASH_CHILD_ID_LIMIT"))
                id_table::Global()->SetIdLimit(std::atoi(limit));
            CVEMOView& view = *vemo.GetMainFrame()->GetView();
            try {
                for (;;) {
                    view.InsertChip(0, false);
                    doc.SetModifiedFlag(true);
                }
            } catch (const std::string& refusal) {
                say("refusal: " + refusal);
            }
            say("chips: " + std::to_string(Singleton<ChipManager>::Instance()->GetChips().size()));
            auto kept = std::make_shared<std::function<void()>>();
            *kept = [kept, &view, root] {
                if (CrashHandler::Instance().RecoveryCopyPending()) {
                    QTimer::singleShot(50, *kept);
                    return;
                }
                say(BuildAndWriteCircuitFile(root + "Before.vmo", view.Model()) ? "saved" : "not saved");
                fail("null");
            };
            QTimer::singleShot(0, *kept);
        } else {
            vemo.GetMainFrame()->GetView()->InsertChip(0, false);
            doc.SetModifiedFlag(true);
            say("chips: " + std::to_string(Singleton<ChipManager>::Instance()->GetChips().size()));
            // Failing from a timer: inside an event handler, after the changed design was kept.
            QTimer::singleShot(800, [mode, &doc] {
                if (mode == "clean") {
                    doc.SetModifiedFlag(false);
                    QCoreApplication::exit(0);
                    return;
                }
                // Reached only when the loop goes on after the crash dialog.
                QTimer::singleShot(300, [&doc] {
                    say("loop goes on");
                    doc.SetModifiedFlag(false);
                    QCoreApplication::exit(7);
                });
                fail(mode);
            });
        }
        if (mode != "start") {
            rc = vemo.Run();
            say("modified after: " + std::to_string(doc.IsModified()));
        }
        say("exit: " + std::to_string(rc));
        vemo.ExitInstance();
    }
    vemo::runExitSequence();
    return rc;
}
