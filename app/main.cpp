#include <QApplication>
#include <QMainWindow>
#include <clocale>

#include "foundation/GlobalObjects.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // File formats use the C locale's numbers, whatever the user's locale is.
    std::setlocale(LC_NUMERIC, "C");
    QMainWindow frame;
    frame.setWindowTitle("VEMO");
    frame.resize(1024, 768);
    frame.show();
    int rc = app.exec();
    // Managers empty themselves while Qt is still alive.
    vemo::runExitSequence();
    return rc;
}
