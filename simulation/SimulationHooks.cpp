// The simulation's side of the design model's hooks (cam/EquationDebugHooks.h), installed at start by
// every program that links the simulation (its library names the flag below as undefined, so this file
// is always linked in).
#include "cam/EquationDebugHooks.h"
#include "simulation/ui/DebugDialogs.h"

namespace {

class EquationDebugDialogs final : public vemo::EquationDebugHooks
{
public:
    int ShowText(QWidget* parent, const std::string& text) override { return vemo::showDisplayText(parent, text); }
};

bool install()
{
    static EquationDebugDialogs debugDialogs;
    vemo::setEquationDebugHooks(&debugDialogs);
    return true;
}

} // namespace

extern "C" {
extern const bool vemo_simulation_hooks_installed;
const bool vemo_simulation_hooks_installed = install();
}
