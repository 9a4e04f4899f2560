#include "app/AutomationHooks.h"

#include "foundation/VMMsgBox.h"

namespace vemo {

namespace {
AutomationHooks* installed = nullptr;
constexpr const char* kNoAutomation = "This program has no automation.";
} // namespace

AutomationHooks::~AutomationHooks()
{
    if (installed == this)
        installed = nullptr;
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
    static AutomationHooks standIn;
    return installed ? *installed : standIn;
}

AutomationHooks* setAutomationHooks(AutomationHooks* hooks)
{
    AutomationHooks* previous = installed;
    installed = hooks;
    return previous;
}

} // namespace vemo
