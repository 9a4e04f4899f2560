/*
 * Paints the pictures of the signal generators in code and hands them out by resource number. One
 * drawing routine turns a number into a type and a layout, samples that type's trace and adds the
 * leads. Menus get the pictures through callbacks registered with BCMenu, while probes on the
 * sheet fetch them from a cache filled on first use.
 */
#include "simulation/instruments/InstrumentPictures.h"

#include "platform/BCMenu.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace vemo {

namespace {

// A trace of the type across the box, y in -1..1 over x in 0..1.
double traceOf(int type, double x)
{
    // f restarts at 0 when x reaches 0.5 and 1, so the last point has the same height as the
    // first.
    const double f = std::fmod(x * 2.0, 1.0); // two periods
    switch (type) {
    case 1: // data file: an irregular record
        return 0.6 * std::sin(x * 11.0) * std::cos(x * 4.0) + 0.25 * std::sin(x * 37.0);
    case 2:
        return f > 0.2 && f < 0.45 ? 0.8 : -0.8;
    case 3:
        return 0.8 - 1.6 * f;
    case 4:
        return 0.8 * std::sin(f * 6.283185307179586);
    case 5:
        return f < 0.5 ? 0.8 : -0.8;
    case 6:
        return f < 0.25 ? 3.2 * f : f < 0.75 ? 1.6 - 3.2 * f : -3.2 + 3.2 * f;
    default:
        return 0.0;
    }
}

// 4095..4100 become types 1..6 by subtracting 4094, and 4101..4106 by subtracting 4100; 4104, say,
// is a differential type 4.
QImage draw(unsigned id)
{
    if (id < 4095 || id > 4106)
        return QImage();
    const bool differential = id >= 4101;
    const int type = int(id - (differential ? 4100 : 4094));
    const int w = 32, h = differential ? 22 : 31;
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The generator box, with a lead to the contact at the lower right (single) or right middle.
    p.setPen(QColor(0, 160, 255));
    p.setBrush(QColor(0, 0, 96));
    const QRect box(1, 1, w - 8, differential ? h - 3 : h - 10);
    p.drawRect(box);
    p.setPen(QPen(QColor(255, 255, 0), 1));
    QPainterPath path;
    const int steps = box.width() - 4;
    for (int i = 0; i <= steps; ++i) {
        const double x = double(i) / steps;
        // Y grows downwards, so the trace is subtracted. In the single box, 21 high with its
        // centre at 11, a trace of 0.8 lands at 11 - 0.8 * 8.5 = 4.2.
        const double y = box.center().y() - traceOf(type, x) * (box.height() / 2.0 - 2.0);
        QPointF pt(box.left() + 2 + i, y);
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(QColor(0, 160, 255));
    if (differential) {
        // two leads, "+" above and "-" below
        p.drawLine(box.right(), box.center().y() - 4, w - 1, box.center().y() - 4);
        p.drawLine(box.right(), box.center().y() + 4, w - 1, box.center().y() + 4);
    } else {
        p.drawLine(box.right() - 4, box.bottom(), w - 1, h - 1);
    }
    p.end();
    return img;
}

} // namespace

void registerGeneratorPictures()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The id is captured by value because the callback outlives the loop, and a pixmap is made
    // when the callback runs, not here.
    for (unsigned id = 4095; id <= 4106; ++id)
        BCMenu::RegisterBitmapResource(int(id), [id] { return QPixmap::fromImage(draw(id)); });
}

QImage generatorPicture(unsigned id)
{
    static QImage cache[12];
    if (id < 4095 || id > 4106)
        return QImage();
    QImage& c = cache[id - 4095];
    if (c.isNull())
        c = draw(id);
    return c;
}

} // namespace vemo
