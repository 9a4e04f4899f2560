// Shared main of the test programs: a QApplication on the offscreen platform, C numbers; the exit
// sequence runs while the application is alive, as in the program's main.
#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

// The exit sequence of foundation/GlobalObjects.h; test programs of the text core alone do not link it.
// A missing hook (foundation/core/MissingHook.h) ends every test program that links the hooks.
namespace vemo {
[[gnu::weak]] void runExitSequence();
[[gnu::weak]] void setMissingHooksFatal(bool fatal);
}

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!getenv("XDG_RUNTIME_DIR")) {
        mkdir("/tmp/vemo-test-runtime", 0700);
        setenv("XDG_RUNTIME_DIR", "/tmp/vemo-test-runtime", 0);
    }
    testing::InitGoogleTest(&argc, argv);
    if (&vemo::setMissingHooksFatal != nullptr)
        vemo::setMissingHooksFatal(true);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const int rc = RUN_ALL_TESTS();
    if (&vemo::runExitSequence != nullptr)
        vemo::runExitSequence();
    return rc;
}
