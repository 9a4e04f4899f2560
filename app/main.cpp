#include "app/AppResources.h"
#include "app/CrashHandler.h"
#include "app/DesignFile.h"
#include "app/VEMOApp.h"
#include "automation/Automation.h"
#include "eqnpack/Eqnpack.h"
#include "foundation/GlobalObjects.h"
#include "foundation/GrafUtil.h"
#include "simulation/SimulationEquations.h"
#include "simulation/oProbe.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageReader>
#include <QThread>
#include <clocale>
#include <string>
#include <vector>

namespace {

// On a thread of its own while the main thread builds the window and loads the design: loads the image
// format plugins (the toolbar's first icon file makes Qt ask each of them), reads the font database,
// draws the toolbar's and the probes' pictures and connects to the session bus (the view's link and
// the running object find the connection made). The database is kept for every thread, a
// thread's font engines are its own, and while this thread loads a font the main thread waits for the
// database: the sheet's fonts are left to the main thread, which loads them in its own engines anyway.
QThread* startFontWarmUp()
{
    const QString family = QGuiApplication::font().family();
    QThread* thread = QThread::create([family] {
        QImageReader::supportedImageFormats();
        QFontDatabase::families();
        for (const QString& f : {family, QStringLiteral("Sans")})
            QFontMetrics(QFont(f, 8, QFont::Bold)).height();
        vemo::resources::drawToolbarImages();
        oProbe::DrawPictures();
        vemo::automation::SessionBusAvailable();
    });
    thread->start();
    return thread;
}

} // namespace

int main(int argc, char** argv)
{
    VEMOApplication app(argc, argv);
    // File formats use the C locale's numbers, whatever the user's locale is.
    std::setlocale(LC_NUMERIC, "C");
    std::vector<std::string> args(argv + 1, argv + argc);
    // Started again by the crash handler of a faulting process.
    if (!args.empty() && args[0] == CrashHandler::kReporterSwitch)
        return RunCrashReporter(args);
    // The design named on the command line is read while the window is built.
    CommandLineParser command;
    command.Parse(args);
    if (command.shellCommand == CommandLineParser::FileOpen)
        vemo::prefetchDesignLines(command.fileName);
    // The compiled equation sets step the library CAMs they match.
    vemo::SetEquationLibrary({&chooseEquations, &ExecuteEquations, &ExecuteEquationValues, &ExecuteEquationsBound});
    vemo::automation::InstallHooks();
    QThread* fontWarmUp = startFontWarmUp();
    // The view's off-screen bitmap is made while the window is built.
    GrafUtil::PrepareBackBuffer();
    int rc = 0;
    {
        CVEMOApp vemo;
        const bool started = vemo.InitInstance(args);
        fontWarmUp->wait();
        delete fontWarmUp;
        vemo::discardPrefetchedDesign();
        GrafUtil::DiscardPreparedBackBuffer();
        if (started)
            rc = vemo.Run();
        else
            rc = vemo.GetExitCode();
        vemo.ExitInstance();
    }
    // Managers empty themselves while Qt is still alive.
    vemo::runExitSequence();
    return rc;
}
