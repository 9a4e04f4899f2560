#pragma once
// What the program needs of the automation subsystem before it is built: the server module, the link
// to the automation server, the running object, the command processor of the view and the view's
// automation entry points. Requests that a user or a client makes fail loudly; the rest keeps
// nothing in step yet.
#include <string>

class QWidget;

namespace vemo::automation {

// Registering or unregistering the automation objects; fails with the reason (not available yet).
bool RegisterServer(bool registerServer, bool unregisterServer, std::string& error);
// The server module's start and stop, the running object and the lock while the main window shows.
inline void InitModule() {}
inline void TermModule() {}
inline void RegisterRunningObject(bool automated)
{
    (void)automated;
}
inline void SetWindowShownLock(bool shown)
{
    (void)shown;
}
// The automation start without a session bus: "Could not initialize COM. Aborting".
bool SessionBusAvailable();

} // namespace vemo::automation

// The link to the automation server.
class AutoServerLink
{
public:
    AutoServerLink(bool serverMode, std::string logPath) : serverMode(serverMode), logPath(std::move(logPath))
    {
    }
    void SetShowErrorBoxes(bool on) { showErrorBoxes = on; }
    bool serverMode;
    std::string logPath;
    bool showErrorBoxes = true;
};

// The queue of automation commands the view owns.
class AutomatedCommandProcessor
{
public:
    virtual ~AutomatedCommandProcessor() = default;
};

// The view's automation entry points: connecting the link, the queue messages 1419 and 1430 and the
// local command file (F7, command 1420), which reports that automation is not available yet.
void ConnectAutomationLink(QWidget* view, AutoServerLink* link);
void OnAutomationContinue(QWidget* view);
void OnAutomationWakeup(QWidget* view, long action);
void RunLocalCommandFile(QWidget* view);
