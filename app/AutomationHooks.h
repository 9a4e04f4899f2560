#pragma once
// What the program calls of the automation subsystem, which lies above it: the server module and the
// running object, the view's command processor and its automation entry points. The program's main
// installs the automation's hooks at start; until then a stand-in registers nothing, takes no
// command and refuses the automated start and the server registration.
#include <cstdint>
#include <memory>
#include <string>

class AutoServerLink;
class AutomatedCommandProcessor;
class QWidget;

namespace vemo {

class AutomationHooks
{
public:
    AutomationHooks() = default;
    virtual ~AutomationHooks();
    AutomationHooks(const AutomationHooks&) = delete;
    AutomationHooks& operator=(const AutomationHooks&) = delete;

    // Registering or unregistering the automation server; false with the error text when it failed.
    virtual bool RegisterServer(bool registerServer, bool unregisterServer, std::string& error);
    // The server module's start and stop, the running object and the lock while the main window shows.
    virtual void InitModule() {}
    virtual void TermModule() {}
    virtual void RegisterRunningObject(bool automated) {}
    virtual void SetWindowShownLock(bool shown) {}
    // Whether the automated start can reach its bus.
    virtual bool SessionBusAvailable() { return false; }

    // The command processor of a new design view; null when no automation is installed.
    virtual std::shared_ptr<AutomatedCommandProcessor> MakeCommandProcessor(QWidget* view) { return nullptr; }
    // The view's entry points: connecting the link, the continue and wake-up messages, and the local
    // command file.
    virtual void ConnectAutomationLink(QWidget* view, AutoServerLink* link) {}
    virtual void OnAutomationContinue(QWidget* view) {}
    virtual void OnAutomationWakeup(QWidget* view, long action) {}
    virtual void RunLocalCommandFile(QWidget* view);
};

// The installed hooks, or the stand-in; never null.
AutomationHooks& automationHooks();
// Installs hooks (null puts the stand-in back); returns the previous ones, null for the stand-in.
AutomationHooks* setAutomationHooks(AutomationHooks* hooks);

} // namespace vemo
