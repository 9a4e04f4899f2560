#include "app/AutomationHooks.h"

#include "foundation/VMMsgBox.h"
#include "foundation/core/HookSlot.h"

namespace vemo {

namespace {
constinit HookSlot<AutomationHooks> automationSlot;
constexpr const char* kNoAutomation = "This program has no automation.";
} // namespace

AutomationHooks::~AutomationHooks()
{
    automationSlot.Leave(this);
}

bool AutomationHooks::RegisterServer(bool, bool, std::string& error)
{
    error = kNoAutomation;
    return false;
}

void AutomationHooks::RunLocalCommandFile(QWidget* view)
{
    VMMsgBox::Show(kNoAutomation, view, "", MB_OK | MB_ICONERROR, false, "");
}

AutomationHooks& automationHooks()
{
    return automationSlot.Get();
}

AutomationHooks* setAutomationHooks(AutomationHooks* hooks)
{
    return automationSlot.Install(hooks);
}

} // namespace vemo
