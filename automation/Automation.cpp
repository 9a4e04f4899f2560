/*
 * Joins the application's view to the automation command processor. ConnectAutomationLink gives
 * the processor its link, then registers a window handle and a command file with that link.
 * Messages from the link are reposted to the view as Qt events. A wake-up with action 1 moves the
 * file's lines into the processor's queue and runs it, while a local command file feeds the same
 * queue without a link. The Hooks object forwards the program's virtual calls to these functions,
 * so InstallHooks must run before the program can reach them that way.
 */
#include "automation/Automation.h"

#include "app/AutomationHooks.h"
#include "app/VEMOView.h"
#include "automation/ObjectModel.h"
#include "foundation/DesignHold.h"
#include "foundation/core/Compression.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/TextUtils.h"
#include "platform/Folders.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace {

constexpr long kWakeUpMessage = 1430;
const char* const kServerCommandFile = "autocommandfile_fromCom.txt";
const char* const kLocalCommandFile = "autocommandfile.txt";

// Gives null for a null widget as well as for one of another type; the entry points below then
// return without doing anything.
CVEMOView* asView(QWidget* w)
{
    return dynamic_cast<CVEMOView*>(w);
}

// Quosvr can be reached: running, or registered for the bus to start it.
bool serverAvailable()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString name = QStringLiteral("KP40AutoServer.KP40Server");
    // A name that already has an owner settles the question without a second bus call.
    if (bus.interface()->isServiceRegistered(name))
        return true;
    const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames")));
    // value(0) on a reply without arguments yields an invalid QVariant and so an empty list, which
    // makes the answer false.
    return reply.arguments().value(0).toStringList().contains(name);
}

} // namespace

namespace vemo::automation {

bool RegisterServer(bool registerServer, bool unregisterServer, std::string& error)
{
    (void)unregisterServer;
    return RegisterModelServer(registerServer, QCoreApplication::applicationFilePath().toStdString(), error);
}

void InitModule()
{
    StartObjectModel();
}

void TermModule()
{
    StopObjectModel();
}

void RegisterRunningObject(bool automated)
{
    RegisterModelObjects(automated);
}

void SetWindowShownLock(bool shown)
{
    LockModelApplication(shown);
}

bool SessionBusAvailable()
{
    return QDBusConnection::sessionBus().isConnected();
}

uint32_t WindowHandleOf(QWidget* view)
{
    QWidget* top = view ? view->window() : nullptr;
    // winId() can be wider than 32 bits. An id of 0x100000005 becomes 5, and 0x100000000 becomes
    // 0, which the next line turns into 1.
    const auto handle = top ? uint32_t(top->winId()) : 0u;
    return handle != 0 ? handle : 1u;
}

} // namespace vemo::automation

void ConnectAutomationLink(QWidget* w, AutoServerLink* link)
{
    CVEMOView* view = asView(w);
    if (!view || !link)
        return;
    // Without an installed Quosvr the view keeps no link: command files run without completion reports
    // and no connection error is shown.
    if (!link->connected && !serverAvailable())
        return;
    view->GetCommandProcessor()->SetLink(link);
    // The handler only posts, so the message is handled later by the view's event loop and not
    // inside the link's call. Qt owns the posted event. The view is captured as a bare pointer and
    // must outlive the handler.
    link->SetWindowMessageHandler([view](uint32_t message, uint64_t wparam, int64_t lparam) {
        QCoreApplication::postEvent(view, new WindowMessageEvent(int(message), long(wparam), long(lparam)));
    });
    // The handler is already in place here, so a message that follows the registration finds a
    // receiver.
    link->RegisterWindowHandle(kWakeUpMessage, vemo::automation::WindowHandleOf(view));
    link->RegisterCommandFile(GetUserDataFolder() + kServerCommandFile);
    link->ReportCommandServerNameAndVersion(view->Model().GetProgramVersion(), "QuorlexDesigner2");
}

void OnAutomationContinue(QWidget* w)
{
    if (CVEMOView* view = asView(w))
        view->GetCommandProcessor()->MainCommandProcessor();
}

void OnAutomationWakeup(QWidget* w, long action)
{
    CVEMOView* view = asView(w);
    if (!view)
        return;
    AutomatedCommandProcessor& processor = *view->GetCommandProcessor();
    if (action == 1) {
        // Qt leaves the main window enabled under an application-modal widget.
        if (view->window() && (QApplication::activeModalWidget() || vemo::DesignHold::Held())) {
            // The refusal is sent before the command file is opened, so its lines stay in the file
            // and nothing is queued.
            processor.SendResponseDirectly(
                std::string(
                    "KP40_AUTO_COMMAND_ERROR: VEMO is busy and could not process the Automated Command "
                    "Request.  ") +
                "Check VEMO to see if a dialog box is displayed.");
            return;
        }
        const std::string path = GetUserDataFolder() + kServerCommandFile;
        std::vector<std::string> lines;
        if (ReadTextFileLines(path, lines) == 0) {
            processor.AppendCommands(lines);
            QCoreApplication::postEvent(
                view, new WindowMessageEvent(AutomatedCommandProcessor::kContinueMessage, 0, 0));
            // Overwritten once its lines are queued, so that the next wake-up does not queue the
            // same commands again.
            WriteCompressedLines(path, {"------------------\n"});
        }
        // Runs even when the file could not be read, so commands queued earlier still proceed.
        processor.MainCommandProcessor();
    } else if (action == 2) {
        processor.EmptyQueue();
        // Completion is reported through a posted action 3, after this event has been handled, and
        // not from here.
        QCoreApplication::postEvent(view, new WindowMessageEvent(int(kWakeUpMessage), 3, 0));
    } else if (action == 3) {
        // The link is null when ConnectAutomationLink returned early.
        if (AutoServerLink* link = processor.GetLink())
            link->SendCommandProcessed(AutomatedCommandProcessor::kCompletion);
    }
}

void RunLocalCommandFile(QWidget* w)
{
    CVEMOView* view = asView(w);
    if (!view)
        return;
    std::vector<std::string> lines;
    // Unlike the server's file, this one is not overwritten after reading, so the same commands
    // can be run again.
    if (ReadTextFileLines(GetUserDataFolder() + kLocalCommandFile, lines) != 0)
        return;
    view->GetCommandProcessor()->AppendCommands(lines);
    QCoreApplication::postEvent(view,
                                new WindowMessageEvent(AutomatedCommandProcessor::kContinueMessage, 0, 0));
}

namespace vemo::automation {

namespace {

// The program's calls of the automation, as the main installs them.
class Hooks final : public vemo::AutomationHooks
{
public:
    bool RegisterServer(bool registerServer, bool unregisterServer, std::string& error) override
    {
        // The automation:: prefix is needed: without it the member would call itself.
        return automation::RegisterServer(registerServer, unregisterServer, error);
    }
    void InitModule() override { automation::InitModule(); }
    void TermModule() override { automation::TermModule(); }
    void RegisterRunningObject(bool automated) override { automation::RegisterRunningObject(automated); }
    void SetWindowShownLock(bool shown) override { automation::SetWindowShownLock(shown); }
    bool SessionBusAvailable() override { return automation::SessionBusAvailable(); }
    std::shared_ptr<AutomatedCommandProcessor> MakeCommandProcessor(QWidget* view) override
    {
        return std::make_shared<AutomatedCommandProcessor>(asView(view));
    }
    void ConnectAutomationLink(QWidget* view, AutoServerLink* link) override
    {
        ::ConnectAutomationLink(view, link);
    }
    void OnAutomationContinue(QWidget* view) override { ::OnAutomationContinue(view); }
    void OnAutomationWakeup(QWidget* view, long action) override { ::OnAutomationWakeup(view, action); }
    void RunLocalCommandFile(QWidget* view) override { ::RunLocalCommandFile(view); }
};

} // namespace

void InstallHooks()
{
    // Only the address is handed over, so the object is static and stays valid after this function
    // returns.
    static Hooks hooks;
    vemo::setAutomationHooks(&hooks);
}

} // namespace vemo::automation
