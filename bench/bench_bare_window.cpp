// The yardstick of the start-up benchmark: a bare Qt Widgets main window that quits right after its
// first paint, started the same way as VEMO.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

namespace {

class Window : public QMainWindow
{
protected:
    bool event(QEvent* e) override
    {
        bool r = QMainWindow::event(e);
        if (e->type() == QEvent::Paint && !painted) {
            painted = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return r;
    }

private:
    bool painted = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Window w;
    w.resize(1024, 768);
    w.show();
    return app.exec();
}
