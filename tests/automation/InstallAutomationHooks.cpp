// The program's main installs the automation's hooks at start; this program does the same.
#include "automation/Automation.h"

namespace {
[[maybe_unused]] const bool hooksInstalled = (vemo::automation::InstallHooks(), true);
} // namespace
