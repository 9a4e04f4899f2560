#include "app/CrashHandler.h"
#include "app/VEMOApp.h"
#include "automation/Automation.h"
#include "eqnpack/Eqnpack.h"
#include "foundation/GlobalObjects.h"
#include "simulation/SimulationEquations.h"

#include <clocale>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    VEMOApplication app(argc, argv);
    // File formats use the C locale's numbers, whatever the user's locale is.
    std::setlocale(LC_NUMERIC, "C");
    std::vector<std::string> args(argv + 1, argv + argc);
    // Started again by the crash handler of a faulting process.
    if (!args.empty() && args[0] == CrashHandler::kReporterSwitch)
        return RunCrashReporter(args);
    // The compiled equation sets step the library CAMs they match.
    vemo::SetEquationLibrary({&chooseEquations, &ExecuteEquations});
    vemo::automation::InstallHooks();
    int rc = 0;
    {
        CVEMOApp vemo;
        if (vemo.InitInstance(args))
            rc = vemo.Run();
        else
            rc = vemo.GetExitCode();
        vemo.ExitInstance();
    }
    // Managers empty themselves while Qt is still alive.
    vemo::runExitSequence();
    return rc;
}
