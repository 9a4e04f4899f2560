#pragma once
// What the program needs of the automation subsystem: the server module and the running object, the
// link to the automation server, the command processor of the view and the view's automation entry
// points.
#include "automation/CommandProcessor.h"
#include "serverlink/AutoServerLink.h"

#include <cstdint>
#include <string>

class QWidget;

namespace vemo::automation {

// Registering or unregistering the automation server: its bus service file and interface data.
bool RegisterServer(bool registerServer, bool unregisterServer, std::string& error);
// The server module's start and stop, the running object and the lock while the main window shows.
void InitModule();
void TermModule();
void RegisterRunningObject(bool automated);
void SetWindowShownLock(bool shown);
// The automation start without a session bus: "Could not initialize COM. Aborting".
bool SessionBusAvailable();
// The handle the link registers: the main window's id cut to 32 bits, never 0.
uint32_t WindowHandleOf(QWidget* view);
// Installs the program's automation hooks: the main calls it at start.
void InstallHooks();

} // namespace vemo::automation

// The view's automation entry points: connecting the link, the queue messages 1419 and 1430 and the
// local command file (F7, command 1420).
void ConnectAutomationLink(QWidget* view, AutoServerLink* link);
void OnAutomationContinue(QWidget* view);
void OnAutomationWakeup(QWidget* view, long action);
void RunLocalCommandFile(QWidget* view);
