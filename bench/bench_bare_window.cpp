// The yardstick of the start-up benchmark: a bare Qt Widgets main window that quits right after its
// first paint, started the same way as VEMO, and writes the same first-paint marker.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QSaveFile>
#include <QTimer>
#include <chrono>

namespace {

class Window : public QMainWindow
{
protected:
    bool event(QEvent* e) override
    {
        bool r = QMainWindow::event(e);
        if (e->type() == QEvent::Paint && !painted) {
            painted = true;
            // The same first-paint marker as VEMO's.
            if (qEnvironmentVariableIsSet("VEMO_FIRST_PAINT_MARKER")) {
                QSaveFile marker(qEnvironmentVariable("VEMO_FIRST_PAINT_MARKER"));
                const auto now = std::chrono::steady_clock::now().time_since_epoch();
                if (marker.open(QIODevice::WriteOnly)) {
                    marker.write(QByteArray::number(qint64(std::chrono::nanoseconds(now).count())));
                    marker.commit();
                }
            }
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
