#include "automation/Automation.h"

#include "foundation/core/MessageHook.h"

#include <QDBusConnection>

namespace {
const char* const kNotYet = "Automation is not available in this version of VEMO.";
}

namespace vemo::automation {

bool RegisterServer(bool registerServer, bool unregisterServer, std::string& error)
{
    (void)registerServer;
    (void)unregisterServer;
    error = "Registering the automation server is not available in this version of VEMO.";
    return false;
}

bool SessionBusAvailable()
{
    return QDBusConnection::sessionBus().isConnected();
}

} // namespace vemo::automation

void ConnectAutomationLink(QWidget* view, AutoServerLink* link)
{
    // Nothing to connect to until the automation server exists; an interactive start goes on.
    (void)view;
    (void)link;
}

// Only the automation server sends these; without it there is no queue to continue.
void OnAutomationContinue(QWidget*) {}

void OnAutomationWakeup(QWidget*, long) {}

void RunLocalCommandFile(QWidget*)
{
    vemo::showMessage(vemo::MessageKind::Error, kNotYet, "QuorlexDesigner2");
}
