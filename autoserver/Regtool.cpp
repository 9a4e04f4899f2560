// Regtool: registers Quosvr, removing an old registration first; falls back on the run-time
// installer once.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kWaitMs = 8000;

// Starts folder/program in a new session with Regtool's current folder; waits up to 8000 ms.
// Returns the process's exit code, or nothing when it did not start or did not end in time.
struct Run
{
    bool started = false;
    bool finished = false;
    int exitCode = -1;
};

Run LaunchProcess(const QString& folder, const QString& program, const QStringList& arguments)
{
    Run run;
    QProcess p;
    p.setProgram(folder + '/' + program);
    p.setArguments(arguments);
    p.setWorkingDirectory(QDir::currentPath());
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.setChildProcessModifier([] { setsid(); });
    p.start();
    run.started = p.waitForStarted(kWaitMs);
    if (!run.started)
        return run;
    run.finished = p.waitForFinished(kWaitMs);
    if (run.finished) {
        run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    } else {
        // A hung child is not left behind.
        p.kill();
        p.waitForFinished(kWaitMs);
    }
    return run;
}

bool RunUnregServer(const QString& folder)
{
    const Run r = LaunchProcess(folder, QStringLiteral("Quosvr"), {QStringLiteral("/UnregServer")});
    return !r.started || r.finished;
}

bool RunRegServer(const QString& folder)
{
    const Run r = LaunchProcess(folder, QStringLiteral("Quosvr"), {QStringLiteral("/RegServer")});
    return r.started && r.finished && r.exitCode == 0;
}

bool RunAtlInstaller(const QString& folder)
{
    const Run r = LaunchProcess(folder, QStringLiteral("atl.exe"), {QStringLiteral("/Q")});
    return !r.started || r.finished;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QCoreApplication::applicationDirPath();
    RunUnregServer(folder);
    if (RunRegServer(folder))
        return 0;
    RunAtlInstaller(folder);
    return RunRegServer(folder) ? 0 : -1;
}
