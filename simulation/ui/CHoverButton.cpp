/*
 * Draws the waveform and channel button pictures in code and runs the button that shows them. A
 * picture is painted at its first request and then served from a cache shared by the buttons.
 * Mouse, click and enable events update the checked and mouse-over flags; UpdateLook turns the two
 * flags into a look from 0 to 3 and repaints when it differs from the last one drawn. A mouse
 * press is the exception: it sets and paints a look directly, ahead of the click.
 */
#include "simulation/ui/CHoverButton.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <map>

namespace {

// Shared by all hover buttons: a redraw that moves the mouse must not look again.
bool lookBusy = false;

// Height of the wave, from -1 to 1, at x, where 0 to 1 spans the width of the drawn trace.
double waveAt(const std::string& kind, double x)
{
    // Two periods fit in the width: x = 0.75 gives f = 0.5, the middle of the second period.
    const double f = std::fmod(x * 2.0, 1.0);
    if (kind == "SINE")
        return std::sin(f * 6.283185307179586);
    if (kind == "SQUARE")
        return f < 0.5 ? 1.0 : -1.0;
    // Climbs to 1 at f = 0.25, falls through 0 at 0.5 to -1 at 0.75, then returns to 0.
    if (kind == "TRIANGLE")
        return f < 0.25 ? 4 * f : f < 0.75 ? 2 - 4 * f : -4 + 4 * f;
    if (kind == "SAWTOOTH")
        return 1.0 - 2.0 * f;
    if (kind == "PULSE")
        return f > 0.2 && f < 0.4 ? 1.0 : -1.0;
    // DATAFILE matches no branch and gets this irregular trace; the weights 0.7 and 0.3 add up to
    // 1, which keeps it in the same range.
    return 0.7 * std::sin(x * 13.0) * std::cos(x * 5.0) + 0.3 * std::sin(x * 41.0);
}

QPixmap drawButton(const std::string& base, char state)
{
    const bool channel =
        base.size() == 3 && base.compare(0, 2, "CH") == 0 && base[2] >= '1' && base[2] <= '4';
    const bool wave = base == "SINE" || base == "SQUARE" || base == "TRIANGLE" || base == "SAWTOOTH" ||
                      base == "PULSE" || base == "DATAFILE";
    if (!channel && !wave)
        return QPixmap();
    QColor ground, ink;
    switch (state) {
    case 'U': // plain
        ground = QColor(192, 192, 192);
        ink = QColor(0, 0, 0);
        break;
    case 'D': // selected
        ground = QColor(0, 96, 0);
        ink = QColor(255, 255, 0);
        break;
    case 'F': // focus
        ground = QColor(0, 160, 0);
        ink = QColor(255, 255, 255);
        break;
    default: // disabled
        ground = QColor(128, 128, 128);
        ink = QColor(64, 64, 64);
        break;
    }
    const QSize size = channel ? QSize(36, 20) : QSize(56, 36);
    QPixmap pm(size);
    pm.fill(ground);
    QPainter p(&pm);
    // Dark top and left edges with light bottom and right ones make "D" look sunken; the other
    // states swap the two and look raised.
    p.setPen(state == 'D' ? QColor(32, 32, 32) : QColor(255, 255, 255));
    p.drawLine(0, 0, size.width() - 1, 0);
    p.drawLine(0, 0, 0, size.height() - 1);
    p.setPen(state == 'D' ? QColor(255, 255, 255) : QColor(32, 32, 32));
    p.drawLine(size.width() - 1, 0, size.width() - 1, size.height() - 1);
    p.drawLine(0, size.height() - 1, size.width() - 1, size.height() - 1);
    p.setPen(ink);
    if (channel) {
        QFont f = p.font();
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.drawText(pm.rect(), Qt::AlignCenter, QString::fromStdString(base));
    } else {
        QPainterPath path;
        const int left = 4, width = size.width() - 8, mid = 13, half = 8;
        for (int i = 0; i <= width; ++i) {
            // Pixel rows grow downwards, so the value is subtracted: 1 lands on row 5 and -1 on
            // row 21, clear of the caption that starts at row 24.
            QPointF pt(left + i, mid - waveAt(base, double(i) / width) * half);
            if (i == 0)
                path.moveTo(pt);
            else
                path.lineTo(pt);
        }
        p.drawPath(path);
        QFont f = p.font();
        f.setPixelSize(8);
        p.setFont(f);
        p.drawText(QRect(0, size.height() - 12, size.width(), 11), Qt::AlignCenter,
                   QString::fromStdString(base));
    }
    // Painting has to end before the pixmap is handed out, since a paint device must not be copied
    // while a painter is active on it.
    p.end();
    return pm;
}

} // namespace

QPixmap vemo::hoverButtonPicture(const std::string& name)
{
    static std::map<std::string, QPixmap> cache;
    if (name.size() < 2)
        return QPixmap();
    auto it = cache.find(name);
    if (it != cache.end())
        return it->second;
    const char state = name.back();
    if (state != 'U' && state != 'D' && state != 'F' && state != 'X')
        return QPixmap();
    QPixmap pm = drawButton(name.substr(0, name.size() - 1), state);
    // A null picture is not stored, so an unknown base is tried again at each request.
    if (!pm.isNull())
        cache[name] = pm;
    return pm;
}

CHoverButton::CHoverButton(QWidget* parent) : QAbstractButton(parent)
{
    setMouseTracking(true);
    // Connected first, so the owner's handlers see the new state.
    connect(this, &QAbstractButton::clicked, this, &CHoverButton::onClicked);
}

CHoverButton::~CHoverButton() = default;

bool CHoverButton::LoadBitmaps(const std::string& caption)
{
    myCaption = caption;
    setText(QString::fromStdString(caption));
    static const char suffix[4] = {'D', 'F', 'U', 'X'};
    bool all = true;
    for (int k = 0; k < 4; ++k) {
        myPictures[size_t(k)] = vemo::hoverButtonPicture(caption + suffix[k]);
        all = all && !myPictures[size_t(k)].isNull();
    }
    // The "U" picture alone decides the size. A missing picture makes the result false but does
    // not stop the loop, so the others stay usable.
    if (!myPictures[2].isNull())
        setFixedSize(myPictures[2].size());
    update();
    return all;
}

const QPixmap& CHoverButton::PictureOf(int look) const
{
    // A look outside 0 to 3 falls back to the "X" picture.
    return myPictures[size_t(look < 0 || look > 3 ? 3 : look)];
}

QSize CHoverButton::sizeHint() const
{
    return myPictures[2].isNull() ? QSize(40, 24) : myPictures[2].size();
}

// The checked state is this class's own: the base button is never made checkable here, so
// QAbstractButton::isChecked does not follow it.
void CHoverButton::SetChecked(bool checked)
{
    myChecked = checked;
    UpdateLook();
}

void CHoverButton::UpdateLook()
{
    if (lookBusy)
        return;
    lookBusy = true;
    myLook = myChecked ? (myMouseOver ? 0 : 1) : (myMouseOver ? 2 : 3);
    // repaint draws before it returns, so an event it sets off can call back in here; lookBusy
    // turns that call away, whichever button it comes from.
    if (myLook != myPreviousLook)
        repaint();
    myPreviousLook = myLook;
    lookBusy = false;
}

void CHoverButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPixmap& pm = PictureOf(myLook);
    if (!pm.isNull())
        p.drawPixmap(0, 0, pm);
}

void CHoverButton::mouseMoveEvent(QMouseEvent* event)
{
    // While a button is held down Qt keeps sending moves to this widget, even from outside it, so
    // the position is tested against the rectangle.
    const bool over = rect().contains(event->position().toPoint());
    if (over != myMouseOver) {
        myMouseOver = over;
        UpdateLook();
    }
    QAbstractButton::mouseMoveEvent(event);
}

void CHoverButton::enterEvent(QEnterEvent* event)
{
    myMouseOver = true;
    UpdateLook();
    QAbstractButton::enterEvent(event);
}

void CHoverButton::leaveEvent(QEvent* event)
{
    myMouseOver = false;
    UpdateLook();
    QAbstractButton::leaveEvent(event);
}

void CHoverButton::mousePressEvent(QMouseEvent* event)
{
    if (rect().contains(event->position().toPoint())) {
        // The picture of the state the click will give.
        myLook = myChecked ? 2 : 0;
        repaint();
        // Recorded as already drawn: when the click then toggles the state under the mouse,
        // UpdateLook finds the same look and does not paint twice.
        myPreviousLook = myLook;
    }
    QAbstractButton::mousePressEvent(event);
}

void CHoverButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    // Sent for enabling as well as disabling, so either one drops the checked state.
    if (event->type() == QEvent::EnabledChange) {
        myChecked = false;
        myMouseOver = false;
        UpdateLook();
    }
}

void CHoverButton::onClicked()
{
    myChecked = !myChecked;
    UpdateLook();
}
