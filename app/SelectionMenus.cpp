/*
 * Supplies the menu tables registered under three ids and the cursors looked up by id. A cursor
 * request goes through programCursor, which answers negative ids with a system shape and has make
 * build the others on first use, then keeps them in a map. The drawn cursors start from a
 * transparent 32 x 32 pixmap and are either an arrow in a given direction or a pointer with a mark
 * that a lambda paints. Pixmaps need the running GUI application and the map has no lock, so
 * programCursor belongs on the GUI thread.
 */
#include "app/SelectionMenus.h"

#include "platform/BCMenu.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <cmath>
#include <map>

namespace vemo {

namespace {

using menudef::cmd;
using menudef::popup;
using menudef::sep;

QPixmap blank()
{
    QPixmap p(32, 32);
    // A new QPixmap holds undefined pixels until it is filled, and the transparent fill also gives
    // it an alpha channel.
    p.fill(Qt::transparent);
    return p;
}

// An arrow from the centre towards (dx, dy), with a white outline.
QCursor arrowCursor(int dx, int dy)
{
    QPixmap p = blank();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // The direction is scaled to length 1, so (dx, dy) must not be (0, 0). For (1, -1) len is
    // about 1.41 and the tip lands near (25.2, 6.8), as far from the centre as for a straight
    // arrow.
    const double len = std::hypot(double(dx), double(dy));
    const double ux = dx / len, uy = dy / len;
    const QPointF c(16, 16), tip(16 + 13 * ux, 16 + 13 * uy);
    // The two back corners of the head lie 7 pixels behind the tip and 5 to either side. For (1,
    // 0) the tip is (29, 16) and the corners are (22, 11) and (22, 21).
    const QPointF left(tip.x() - 7 * ux + 5 * uy, tip.y() - 7 * uy - 5 * ux);
    const QPointF right(tip.x() - 7 * ux - 5 * uy, tip.y() - 7 * uy + 5 * ux);
    // The wide white line goes first; the black one over it leaves a white rim that keeps the
    // shaft visible on a dark sheet.
    g.setPen(QPen(Qt::white, 4));
    g.drawLine(c, tip);
    g.setPen(QPen(Qt::black, 2));
    g.drawLine(c, tip);
    g.setBrush(Qt::black);
    g.setPen(QPen(Qt::white, 1));
    g.drawPolygon(QPolygonF({tip, left, right}));
    g.end();
    return QCursor(p, 16, 16);
}

// A small mark beside the arrow's point.
QCursor markedCursor(const std::function<void(QPainter&)>& mark, int hx = 0, int hy = 0)
{
    // The pointer covers about 11 x 18 pixels at the top left, so marks belong to the lower right.
    // The default hot spot (0, 0) is the pointer's tip. The mark starts with the painter's white
    // pen and black brush.
    QPixmap p = blank();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    QPolygon arrow({QPoint(0, 0), QPoint(0, 16), QPoint(4, 12), QPoint(7, 18), QPoint(9, 17), QPoint(6, 11),
                    QPoint(11, 11)});
    g.setPen(QPen(Qt::white, 1));
    g.setBrush(Qt::black);
    g.drawPolygon(arrow);
    mark(g);
    g.end();
    return QCursor(p, hx, hy);
}

QCursor make(int id)
{
    switch (id) {
    case 1010: // delete: a red cross
        return markedCursor([](QPainter& g) {
            g.setPen(QPen(Qt::red, 3));
            g.drawLine(16, 16, 28, 28);
            g.drawLine(16, 28, 28, 16);
        });
    case 1011: // connect a wire: a small pen of a wire
        return markedCursor([](QPainter& g) {
            g.setPen(QPen(Qt::yellow, 2));
            g.drawLine(14, 26, 29, 26);
            g.drawEllipse(QPoint(14, 26), 2, 2);
        });
    case 1014: // place a probe
        return markedCursor([](QPainter& g) {
            g.setPen(QPen(Qt::cyan, 2));
            g.drawEllipse(QPoint(22, 22), 6, 6);
        });
    case 1057: // select several: a plus
        return markedCursor([](QPainter& g) {
            g.setPen(QPen(Qt::white, 3));
            g.drawLine(22, 16, 22, 28);
            g.drawLine(16, 22, 28, 22);
        });
    case 1107: // not enough resources
        return markedCursor([](QPainter& g) {
            g.setPen(QPen(QColor(255, 160, 0), 2));
            // The black brush left from the pointer would fill the rectangle; without it only the
            // outline is drawn.
            g.setBrush(Qt::NoBrush);
            g.drawRect(15, 15, 12, 12);
            g.drawLine(15, 27, 27, 15);
        });
    case 1108: // no place here
    case 1142: // no target
        return markedCursor([](QPainter& g) {
            g.setPen(QPen(Qt::red, 2));
            g.setBrush(Qt::NoBrush);
            g.drawEllipse(QPoint(22, 22), 7, 7);
            g.drawLine(17, 27, 27, 17);
        });
    case 1126: // edit a text
        return QCursor(Qt::IBeamCursor);
    case 1127: // drag
        return QCursor(Qt::SizeAllCursor);
    case 1140: // edit or move a text
        return markedCursor([](QPainter& g) {
            g.setPen(QPen(Qt::white, 2));
            g.drawLine(22, 14, 22, 30);
            g.drawLine(19, 14, 25, 14);
            g.drawLine(19, 30, 25, 30);
        });
    case 1128:
        // Pixmap y grows downwards, so -1 points up.
        return arrowCursor(0, -1);
    case 1129:
        return arrowCursor(0, 1);
    case 1130:
        return arrowCursor(-1, 0);
    case 1132:
        return arrowCursor(1, 0);
    case 1133:
        return arrowCursor(1, -1);
    case 1135:
        return arrowCursor(1, 1);
    case 1136:
        return arrowCursor(-1, -1);
    case 1138:
        return arrowCursor(-1, 1);
    default:
        // Ids without a case, such as 0 or 1131, end here as well.
        return QCursor(Qt::ArrowCursor);
    }
}

} // namespace

void registerSelectionMenus()
{
    // The drag menu is registered last, so its presence means that the other two are there
    // already.
    if (BCMenu::HasMenuResource(kDragMenuId))
        return;
    BCMenu::RegisterMenuResource(
        kDynamicMenuId,
        {popup("Dynamic Context Menu",
               {cmd("&CAM Settings", 33086), cmd("CAM C Code &Functions", 33103),
                cmd("CAM Documentation", 33157), cmd("&Chip Settings", 33027),
                popup("&Wire Settings", {cmd("&Straight Line", 38003), cmd("&Vertical Start", 38002),
                                         cmd("&Horizontal Start", 38001), sep(), cmd("Green", 38004),
                                         cmd("Yellow", 38016), cmd("Blue", 38006)}),
                sep(), cmd("&Oscilloscope", 33108), cmd("Signal Generator &Settings", 33109),
                popup("Change Signal &Generator ...",
                      {cmd("Differential", 36001), sep(), cmd("Data File", 36003), cmd("Pulse", 36007),
                       cmd("Sawtooth", 36004), cmd("Sine", 36002), cmd("Square", 36006),
                       cmd("Triangle", 36005)}),
                sep(), cmd("Cu&t\tCtrl+X", 33115), cmd("&Copy\tCtrl+C", 33116), cmd("&Delete\tDel", 33023),
                sep(), cmd("&Write configuration data to serial port (selected chips only)", 33148)})});
    // Two popups share this id, so their order matters to code that picks one by position.
    BCMenu::RegisterMenuResource(
        kModeMenuId,
        {popup("General Context Menu",
               {cmd("Insert new CA&M...\tM", 33022), popup("Insert new chip", {cmd("Chip Type", 33122)}),
                sep(), cmd("Create Signal &Generator\tG", 33046), cmd("Create Oscilloscope &Probe\tP", 33048),
                sep(), cmd("Enter &Wire mode\tW", 33030), cmd("Enter &Delete mode\tD", 33033), sep(),
                cmd("&Paste\tCtrl+V", 33114), cmd("Select &All\tCtrl+A", 33120), sep(),
                cmd("&Write configuration data to serial port\tCtrl+W", 33028),
                cmd("&Preferences...", 33035)}),
         popup("Change State Context Menu",
               {cmd("Enter &Edit / Shift mode\tE", 33032), cmd("Enter &Wire mode\tW", 33030),
                cmd("Enter &Delete mode\tD", 33033)})});
    BCMenu::RegisterMenuResource(
        kDragMenuId, {popup("Drag Context Menu", {cmd("Copy Here", 33150), cmd("Move Here", 33151), sep(),
                                                  cmd("Cancel", 33152)})});
}

QCursor programCursor(int id)
{
    // The negated id is used directly as the Qt::CursorShape value: -2 gives shape 2, the cross.
    // These cursors bypass the map.
    if (id < 0)
        return QCursor(Qt::CursorShape(-id));
    static std::map<int, QCursor> made;
    auto it = made.find(id);
    // A cursor is drawn once per id; an unknown id gets its own entry holding the plain arrow.
    if (it == made.end())
        it = made.emplace(id, make(id)).first;
    return it->second;
}

} // namespace vemo
