#include <QApplication>
#include <QMainWindow>
#include <clocale>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // File formats use the C locale's numbers, whatever the user's locale is.
    std::setlocale(LC_NUMERIC, "C");
    QMainWindow frame;
    frame.setWindowTitle("VEMO");
    frame.resize(1024, 768);
    frame.show();
    return app.exec();
}
