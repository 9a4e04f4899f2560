/*
 * Supplies the answers given when no automation is installed: registering the server fails with a
 * fixed text, and running a command file shows that text in an error box.
 */
#include "app/AutomationHooks.h"

#include "foundation/VMMsgBox.h"
#include "foundation/core/HookSlot.h"

namespace vemo {

namespace {
constexpr const char* kNoAutomation = "This program has no automation.";
} // namespace

VEMO_HOOK_SLOT(AutomationHooks, automationSlot, automationHooks, setAutomationHooks)

bool AutomationHooks::RegisterServer(bool, bool, std::string& error)
{
    // Both flags are ignored, so registering and unregistering fail alike.
    error = kNoAutomation;
    return false;
}

void AutomationHooks::RunLocalCommandFile(QWidget* view)
{
    VMMsgBox::Show(kNoAutomation, view, "", MB_OK | MB_ICONERROR, false, "");
}
} // namespace vemo
