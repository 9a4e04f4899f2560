#include "foundation/SplashScreen.h"

#include <QApplication>
#include <QEventLoop>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cmath>

namespace {
QPointer<SplashScreen>& instance()
{
    static QPointer<SplashScreen> s;
    return s;
}

// Ends a wait when the window is shown on the screen.
class ExposeWatch : public QObject
{
public:
    ExposeWatch(QWindow* window, QEventLoop* loop) : window_(window), loop_(loop)
    {
        window_->installEventFilter(this);
    }
    ~ExposeWatch() override { window_->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Expose && window_->isExposed())
            loop_->quit(); // the window still gets the exposure and paints
        return false;
    }

private:
    QWindow* window_;
    QEventLoop* loop_;
};

// Longer than any window system takes to show a window; a wait that runs out paints anyway.
constexpr int kExposeWaitMs = 3000;
} // namespace

SplashScreen::SplashScreen() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    OnInitDialog();
}

void SplashScreen::OnInitDialog()
{
    setWindowTitle("QuorlexDesigner2");
    // The template's size (166 x 54 dialog units) until the picture is loaded.
    resize(249, 88);
    if (LoadBitmapAndPalette(kPictureId, picture_, palette_))
        resize(picture_.GetWidth(), picture_.GetHeight());
    setCursor(Qt::UpArrowCursor);
}

SplashScreen* SplashScreen::Instance()
{
    return instance().data();
}

void SplashScreen::ShowSplash()
{
    if (instance())
        return;
    auto* s = new SplashScreen();
    instance() = s;
    // The window lives until the program ends.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, s, &QObject::deleteLater);
    s->show();
    if (QScreen* screen = s->screen()) {
        QRect g = s->frameGeometry();
        g.moveCenter(screen->availableGeometry().center());
        s->move(g.topLeft());
    }
    s->paintWhenShown();
    s->timer_ = new QTimer(s);
    s->timer_->setInterval(250);
    QObject::connect(s->timer_, &QTimer::timeout, s, [s] { s->repaint(); });
    s->timer_->start();
}

void SplashScreen::paintWhenShown()
{
    // A paint before the window system shows the window is lost, and the start-up does not come back
    // to the event loop before the splash is hidden: the window's first exposure is waited for here
    // (user input is left for later), then the picture is painted and handed to the window system.
    QWindow* window = windowHandle();
    if (window && !window->isExposed()) {
        QEventLoop loop;
        ExposeWatch watch(window, &loop);
        QTimer::singleShot(kExposeWaitMs, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    repaint();
    QGuiApplication::sync();
}

void SplashScreen::HideSplash(QWidget* mainWindow)
{
    if (instance())
        instance()->hide();
    if (mainWindow) {
        mainWindow->raise();
        mainWindow->activateWindow();
    }
}

void SplashScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Modern displays are never palette-based: the picture's own colour table is used as it is.
    picture_.Paint(p, 0, 0, 0, 0);
}

bool SplashScreen::LoadBitmapAndPalette(int resourceId, MfcBitmap& bitmap, std::vector<QRgb>& palette)
{
    if (resourceId != kPictureId)
        return false;
    QImage image = StartupPicture();
    if (image.isNull())
        return false;
    const QList<QRgb> table = image.colorTable();
    palette.assign(table.begin(), table.end());
    bitmap.Attach(image);
    return true;
}

QImage SplashScreen::StartupPicture()
{
    const int W = 800, H = 600;
    QImage rgb(W, H, QImage::Format_RGB32);
    {
        QPainter p(&rgb);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient bg(0, 0, 0, H);
        bg.setColorAt(0, QColor(12, 28, 72));
        bg.setColorAt(1, QColor(4, 8, 24));
        p.fillRect(rgb.rect(), bg);

        // A field of configurable blocks joined by routing lines.
        const int cols = 6, rows = 4, bw = 70, bh = 50, gx = 40, gy = 30;
        const int x0 = (W - (cols * bw + (cols - 1) * gx)) / 2, y0 = 190;
        p.setPen(QPen(QColor(70, 150, 220), 2));
        for (int r = 0; r < rows; ++r)
            p.drawLine(x0 - 20, y0 + r * (bh + gy) + bh / 2, x0 + cols * (bw + gx) - gx + 20,
                       y0 + r * (bh + gy) + bh / 2);
        for (int c = 0; c < cols; ++c)
            p.drawLine(x0 + c * (bw + gx) + bw / 2, y0 - 20, x0 + c * (bw + gx) + bw / 2,
                       y0 + rows * (bh + gy) - gy + 20);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                QRect cell(x0 + c * (bw + gx), y0 + r * (bh + gy), bw, bh);
                QLinearGradient g(cell.topLeft(), cell.bottomRight());
                g.setColorAt(0, QColor(40, 110, 190));
                g.setColorAt(1, QColor(20, 60, 120));
                p.setBrush(g);
                p.setPen(QPen(QColor(160, 210, 255), 1.5));
                p.drawRoundedRect(cell, 6, 6);
                // A small sine trace in each block.
                QPainterPath wave;
                for (int i = 0; i <= 50; ++i) {
                    double t = i / 50.0;
                    QPointF pt(cell.left() + 10 + t * (bw - 20),
                               cell.center().y() - 12 * std::sin(t * 6.2831853 * (1 + (r + c) % 3)));
                    i == 0 ? wave.moveTo(pt) : wave.lineTo(pt);
                }
                p.setBrush(Qt::NoBrush);
                p.setPen(QPen(QColor(255, 220, 90), 1.5));
                p.drawPath(wave);
            }

        QFont title("Sans Serif");
        title.setPixelSize(64);
        title.setBold(true);
        p.setFont(title);
        p.setPen(QColor(235, 240, 255));
        p.drawText(QRect(0, 40, W, 90), Qt::AlignCenter, "VEMO");
        QFont sub("Sans Serif");
        sub.setPixelSize(24);
        p.setFont(sub);
        p.setPen(QColor(170, 200, 240));
        p.drawText(QRect(0, 120, W, 40), Qt::AlignCenter, "QuorlexDesigner2");
        QFont small("Sans Serif");
        small.setPixelSize(14);
        p.setFont(small);
        p.drawText(QRect(0, H - 50, W, 30), Qt::AlignCenter, "Field-programmable analog array design");
    }
    // Our own 256-entry colour table: a 6x7x6 colour cube and a ramp of greys.
    QList<QRgb> table;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 7; ++g)
            for (int b = 0; b < 6; ++b)
                table.append(qRgb(r * 51, g * 255 / 6, b * 51));
    while (table.size() < 256) {
        int v = (table.size() - 252 + 4) * 255 / 8;
        table.append(qRgb(v, v, v));
    }
    return rgb.convertToFormat(QImage::Format_Indexed8, table, Qt::DiffuseDither);
}
