// The simulation's side of the design model's hooks (cam/CamRunState.h, cam/EquationDebugHooks.h),
// installed at start by every program that links the simulation (its library names the flag below as
// undefined, so this file is always linked in).
#include "cam/CamRunState.h"
#include "cam/EquationDebugHooks.h"
#include "simulation/CamRun.h"
#include "simulation/ui/DebugDialogs.h"

namespace {

class EquationDebugDialogs final : public vemo::EquationDebugHooks
{
public:
    int ShowText(QWidget* parent, const std::string& text) override { return vemo::showDisplayText(parent, text); }
};

// A CAM stepped outside a run gets a run object of its own.
class CamRuns final : public vemo::CamRunHooks
{
public:
    std::unique_ptr<vemo::CamRunState> MakeRun(CAMg& cam) override { return std::make_unique<CamRun>(cam); }
};

bool install()
{
    static EquationDebugDialogs debugDialogs;
    vemo::setEquationDebugHooks(&debugDialogs);
    static CamRuns runs;
    vemo::setCamRunHooks(&runs);
    return true;
}

} // namespace

extern "C" {
extern const bool vemo_simulation_hooks_installed;
const bool vemo_simulation_hooks_installed = install();
}
