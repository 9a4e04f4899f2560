/*
 * Holds the main window's fixed resources as tables built on first use: menu, toolbar,
 * accelerators, icon and help texts. The tables are tied together by numeric command ids, so one
 * command has the same number in each table that lists it. Toolbar pictures are painter functions
 * that run once into a QImage, on whichever thread comes first, and become pixmaps only when a
 * button or menu asks for one. registerMainResources hands the menu and toolbar to BCMenu. Two
 * helpers at the end search a menu for a pop-up and fill one with chip types.
 */
#include "app/AppResources.h"

#include "app/CommandIds.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace {

using Item = BCMenuItemDef;

using vemo::menudef::cmd;
using vemo::menudef::popup;
using vemo::menudef::sep;

// A button image: drawn once, by whichever thread asks first.
struct ButtonImage
{
    // Works in the coordinates of the 16 x 15 image. It is set before the button is put in the
    // shared list and only read afterwards.
    std::function<void(QPainter&)> draw;
    std::once_flag once;
    // A QImage and not a QPixmap, because Qt allows painting on a QImage outside the GUI thread.
    // It is not written again once the drawing is done.
    QImage image;

    // Paints on the first call and returns the kept image on later ones. A thread that arrives
    // while another is painting waits in call_once, so the reference never shows a half-drawn
    // image.
    const QImage& drawn()
    {
        std::call_once(once, [this] {
            image = QImage(16, 15, QImage::Format_ARGB32_Premultiplied);
            // A new QImage has uninitialised pixels; without the fill, the parts the painter
            // leaves alone would show noise.
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            draw(p);
        });
        return image;
    }
};

// Filled while the toolbar's list is made (a function-local static), read once it is made.
std::vector<std::shared_ptr<ButtonImage>>& buttonImages()
{
    static std::vector<std::shared_ptr<ButtonImage>> images;
    return images;
}

// A 16 x 15 button image drawn by the painter function, once: the toolbar and the menus share it.
std::function<QPixmap()> image(std::function<void(QPainter&)> draw)
{
    // Numbers the cache keys: the first image gets vemo-button-1, the next vemo-button-2.
    // QPixmapCache is shared by the whole application, so a repeated key would show one button's
    // picture on another.
    static std::atomic<int> images = 0;
    const QString key = QStringLiteral("vemo-button-%1").arg(++images);
    auto button = std::make_shared<ButtonImage>();
    button->draw = std::move(draw);
    // The list and the returned function share ownership of the button. The list lets
    // drawToolbarImages reach the image without going through a pixmap.
    buttonImages().push_back(button);
    // Both captures are by value, so the function stays usable after image() has returned. It
    // makes a QPixmap and so belongs on the GUI thread.
    return [button, key] {
        QPixmap pm;
        // The cache may drop a pixmap at any time. It is then made again from the kept QImage,
        // without running the painter function a second time.
        if (QPixmapCache::find(key, &pm))
            return pm;
        pm = QPixmap::fromImage(button->drawn());
        QPixmapCache::insert(key, pm);
        return pm;
    };
}

// Makes a button image of one centred bold character. The character and colour are captured by
// value, because the painting happens long after this call.
std::function<QPixmap()> letter(char ch, QColor color)
{
    return image([ch, color](QPainter& p) {
        QFont f("Sans", 8, QFont::Bold);
        p.setFont(f);
        p.setPen(color);
        p.drawText(QRect(0, 0, 16, 15), Qt::AlignCenter, QString(QChar(ch)));
    });
}

void page(QPainter& p)
{
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    // The half coordinates put the one-pixel outline in the middle of pixels, which keeps it sharp
    // under antialiasing: the sides at 3.5 and 12.5 fill columns 3 and 12, the top and bottom at
    // 1.5 and 13.5 fill rows 1 and 13.
    p.drawRect(QRectF(3.5, 1.5, 9, 12));
}

} // namespace

namespace vemo::resources {

// The text after a tab names the item's key, and accelerators() pairs that key with the same id.
// Change both together: "Ctrl+N" on 57600 here goes with the 57600 entry there.
const std::vector<BCMenuItemDef>& mainMenu()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<BCMenuItemDef> menu = {
        popup("&File",
              {cmd("&New\tCtrl+N", 57600), cmd("&Open...\tCtrl+O", 57601), cmd("&Save\tCtrl+S", 57603),
               cmd("Save &As...", 57604), sep(), cmd("&Print...\tCtrl+P", 57607),
               cmd("Print Pre&view", 57609), cmd("P&rint Setup...", 57606), sep(),
               cmd("Recent File", 57616, MF_GRAYED), sep(), cmd("E&xit", 57665)}),
        popup("&Edit",
              {cmd("&Undo\tCtrl+Z", 57643), cmd("&Redo\tCtrl+Y", 57644), sep(), cmd("Cu&t\tCtrl+X", 33115),
               cmd("&Copy\tCtrl+C", 33116), cmd("&Paste\tCtrl+V", 33114), cmd("&Delete\tDel", 33023),
               cmd("Select &All\tCtrl+A", 33120), sep(), cmd("Insert new CA&M...\tM", 33022),
               popup("Insert new chip", {cmd("Chip Type", 33122, MF_GRAYED)}),
               cmd("Active Chip settings...", 33027), sep(), cmd("Enter &Edit / Shift mode\tE", 33032),
               cmd("Enter &Wire mode\tW", 33030), cmd("Enter &Delete mode\tD", 33033), sep(),
               cmd("&Preferences...", 33035)}),
        popup("&View",
              {cmd("Zoom &In\tI", 33020), cmd("Zoom &Out\tO", 33021), cmd("&Refresh\tR", 33078), sep(),
               cmd("&Toolbar", 59392), cmd("&Status Bar", 59393), sep(), cmd("&Check Sheet...\tF4", 33160)}),
        popup("&Simulation",
              {cmd("Create Signal &Generator\tG", 33046), cmd("Create Oscilloscope &Probe\tP", 33048), sep(),
               cmd("Setup Simulation...", 33049), cmd("Begin Simulation\tF5", 33047)}),
        popup("&Tools", {cmd("Tool Item 0", 33000), cmd("Tool Item 1", 33001), cmd("Tool Item 2", 33002),
                         cmd("Tool Item 3", 33003), cmd("Tool Item 4", 33004), cmd("Tool Item 5", 33005),
                         cmd("Tool Item 6", 33006), cmd("Tool Item 7", 33007), cmd("Tool Item 8", 33008),
                         cmd("Tool Item 9", 33009)}),
        popup("&Dynamic Config.", {cmd("Algorithmic method...", 33139)}),
        popup("&Configure", {cmd("&Write configuration data to serial port\tCtrl+W", 33028),
                             cmd("&Write configuration data to serial port (selected chips only)", 33148),
                             sep(), cmd("Write configuration data to hex file (.qcf)...", 33044),
                             cmd("Write configuration data to reversed hex file...", 33041),
                             cmd("Write configuration data to Motorola S1 file (.ms1)...", 33051),
                             cmd("Write configuration data to reversed Motorola S1 file...", 33052),
                             cmd("Write configuration data to Motorola S2 file (.ms2)...", 33042),
                             cmd("Write configuration data to reversed Motorola S2 file...", 33043),
                             cmd("Write configuration data to binary file...", 33158),
                             cmd("Write configuration data to reversed binary file...", 33159), sep(),
                             cmd("Write configuration data to flash1", 33054),
                             cmd("Write configuration data to flash2", 33053),
                             cmd("Write configuration data to flash3", 33055),
                             cmd("Write configuration data to flash4", 33056)}),
        popup("Target",
              {cmd("Display board Information", 33136), sep(), cmd("Download application to flash1 ", 33137),
               cmd("Download application to flash2 ", 33138)}),
        popup("&Help", {cmd("&Help Topics", 33155), cmd("What's &This?\tShift+F1", 57669), sep(),
                        cmd("&About QuorlexDesigner2...", 57664)}),
    };
    return menu;
}

// Making the list calls image() for each real button, which also fills buttonImages(); nothing is
// painted yet. Separators have id 0 and no image function, so they add nothing to that list. Each
// button's id is also a command of the main menu.
const std::vector<BCToolbarButtonDef>& mainToolbar()
{
    static const std::vector<BCToolbarButtonDef> buttons = {
        {57600, image([](QPainter& p) { page(p); })},
        {57601, image([](QPainter& p) {
             p.setPen(Qt::black);
             p.setBrush(QColor(230, 200, 80));
             p.drawRect(QRectF(1.5, 5.5, 12, 8));
             p.drawLine(QPointF(3, 5.5), QPointF(5, 3.5));
         })},
        {57603, image([](QPainter& p) {
             p.setPen(Qt::black);
             p.setBrush(QColor(60, 60, 160));
             p.drawRect(QRectF(2.5, 1.5, 11, 12));
             p.setBrush(Qt::white);
             p.drawRect(QRectF(4.5, 2.5, 7, 4));
         })},
        {0, nullptr},
        {57607, image([](QPainter& p) {
             p.setPen(Qt::black);
             p.setBrush(Qt::lightGray);
             p.drawRect(QRectF(1.5, 6.5, 13, 5));
             p.setBrush(Qt::white);
             p.drawRect(QRectF(4.5, 1.5, 7, 5));
         })},
        {0, nullptr},
        {33022, letter('M', QColor(0, 0, 160))},
        {33032, image([](QPainter& p) {
             QPainterPath arrow;
             arrow.moveTo(4, 1);
             arrow.lineTo(4, 13);
             arrow.lineTo(7, 10);
             arrow.lineTo(10, 14);
             arrow.lineTo(12, 13);
             arrow.lineTo(9, 9);
             arrow.lineTo(13, 9);
             // Joins the last point (13, 9) back to the tip at (4, 1), so that the arrow has a
             // complete outline around its fill.
             arrow.closeSubpath();
             p.setPen(Qt::black);
             p.setBrush(Qt::white);
             p.drawPath(arrow);
         })},
        {33033, image([](QPainter& p) {
             p.setPen(QPen(Qt::red, 2));
             p.drawLine(3, 3, 13, 12);
             p.drawLine(13, 3, 3, 12);
         })},
        {0, nullptr},
        {33030, image([](QPainter& p) {
             p.setPen(QPen(QColor(0, 128, 0), 2));
             p.drawPolyline(QPolygonF({QPointF(1, 12), QPointF(7, 12), QPointF(7, 3), QPointF(15, 3)}));
         })},
        {0, nullptr},
        {33046, image([](QPainter& p) {
             p.setPen(QPen(QColor(0, 0, 192), 1.5));
             QPainterPath s;
             s.moveTo(1, 7.5);
             s.cubicTo(4, 0, 6, 0, 8, 7.5);
             s.cubicTo(10, 15, 12, 15, 15, 7.5);
             p.drawPath(s);
         })},
        {33048, image([](QPainter& p) {
             p.setPen(Qt::black);
             p.setBrush(QColor(200, 200, 0));
             p.drawEllipse(QRectF(2.5, 2.5, 7, 7));
             p.drawLine(QPointF(8, 8), QPointF(14, 14));
         })},
        {33047, image([](QPainter& p) {
             p.setPen(Qt::black);
             p.setBrush(QColor(0, 160, 0));
             p.drawPolygon(QPolygonF({QPointF(4, 2), QPointF(13, 7.5), QPointF(4, 13)}));
         })},
        {0, nullptr},
        {33028, image([](QPainter& p) {
             p.setPen(Qt::black);
             p.setBrush(Qt::darkGray);
             p.drawRect(QRectF(1.5, 4.5, 13, 6));
             p.setPen(QPen(Qt::yellow, 1));
             // Sets six separate dots, at x = 3, 5, 7, 9, 11 and 13, inside the grey body that
             // spans 1.5 to 14.5.
             for (int x = 3; x <= 13; x += 2)
                 p.drawPoint(x, 7);
         })},
        {0, nullptr},
        {57664, letter('?', QColor(0, 0, 160))},
        {57669, image([](QPainter& p) {
             p.setPen(Qt::black);
             p.drawLine(2, 2, 2, 11);
             p.drawLine(2, 2, 8, 8);
             QFont f("Sans", 7, QFont::Bold);
             p.setFont(f);
             p.setPen(QColor(0, 0, 160));
             // The rectangle takes only the right half, columns 8 to 15, and leaves the left to
             // the two pointer lines.
             p.drawText(QRect(8, 2, 8, 13), Qt::AlignCenter, "?");
         })},
    };
    return buttons;
}

// Prepares the images ahead of their first use. It stops at the QImage and makes no pixmap, which
// is what lets it run outside the GUI thread.
void drawToolbarImages()
{
    // Called for its side effect of filling buttonImages(). If another thread is building the
    // toolbar, the static's initialisation makes this call wait, so the loop below walks a list
    // that no longer grows.
    mainToolbar();
    for (const std::shared_ptr<ButtonImage>& b : buttonImages())
        b->drawn();
}

// Later calls return at once. The flag is a plain bool without a lock, so keep the calls on one
// thread.
void registerMainResources()
{
    static bool done = false;
    if (done)
        return;
    // Set before the registration, so a call made from within it would return instead of
    // registering twice.
    done = true;
    BCMenu::RegisterMenuResource(kMainMenuId, mainMenu());
    BCMenu::RegisterToolbarResource(kMainMenuId, mainToolbar());
}

// An id may appear more than once to give a command two keys: 57643 has Ctrl+Z and Alt+Backspace,
// 33023 has Delete and Shift+Del. The ids 33061, 33135, 33143 and 1420 have no item in mainMenu(),
// so they are reached by key here and not from that menu.
const std::vector<Accelerator>& accelerators()
{
    static const std::vector<Accelerator> table = {
        {57600, QKeySequence("Ctrl+N")},
        {57601, QKeySequence("Ctrl+O")},
        {57603, QKeySequence("Ctrl+S")},
        {57607, QKeySequence("Ctrl+P")},
        {57643, QKeySequence("Ctrl+Z")},
        {57643, QKeySequence("Alt+Backspace")},
        {57644, QKeySequence("Ctrl+Y")},
        {33115, QKeySequence("Ctrl+X")},
        {33116, QKeySequence("Ctrl+C")},
        {33114, QKeySequence("Ctrl+V")},
        {33023, QKeySequence(Qt::Key_Delete)},
        {33023, QKeySequence("Shift+Del")},
        {33120, QKeySequence("Ctrl+A")},
        {33022, QKeySequence("M")},
        {33032, QKeySequence("E")},
        {33030, QKeySequence("W")},
        {33033, QKeySequence("D")},
        {33020, QKeySequence("I")},
        {33021, QKeySequence("O")},
        {33078, QKeySequence("R")},
        {33046, QKeySequence("G")},
        {33048, QKeySequence("P")},
        {33047, QKeySequence(Qt::Key_F5)},
        {33160, QKeySequence(Qt::Key_F4)},
        {33028, QKeySequence("Ctrl+W")},
        {33061, QKeySequence(Qt::Key_Escape)},
        {33135, QKeySequence("Ctrl+Alt+Shift+A")},
        {33143, QKeySequence("Ctrl+Alt+F12")},
        {1420, QKeySequence(Qt::Key_F7)},
        {57669, QKeySequence("Shift+F1")},
    };
    return table;
}

// Paints the icon anew on each call and keeps nothing. It uses a QPixmap, so it needs the GUI
// thread and a running QGuiApplication.
QIcon programIcon()
{
    QPixmap pm(32, 32);
    // A new pixmap's contents are undefined; this keeps the four-pixel margin around the square
    // clear.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(20, 20, 60));
    p.drawRect(QRectF(4, 4, 24, 24));
    p.setPen(QPen(QColor(255, 80, 80), 2));
    // An open line: drawPolyline does not join its ends and does not use the brush, so the dark
    // square shows through the zigzag.
    p.drawPolyline(QPolygonF({QPointF(8, 20), QPointF(13, 11), QPointF(18, 20), QPointF(24, 11)}));
    return QIcon(pm);
}

// The ids have gaps: 1518 and 1520 have a text, while 1519 falls to the default and gives an empty
// string. Callers can take an empty result as "no help here".
std::string whatsThisText(int popupId)
{
    switch (popupId) {
    case 1518:
        return "Contact: a connection point of a CAM or input/output cell. Wires join contacts.";
    case 1520:
        return "Chip border: drag it to move the chip with everything on it.";
    case 1523:
        return "Wire: joins contacts; its net name is shown beside it.";
    case 1524:
        return "Signal generator: feeds a signal into a contact during simulation.";
    case 1525:
        return "Oscilloscope probe: shows the signal at a contact on an oscilloscope channel.";
    case 1527:
        return "CAM: a configurable analog module. Double-click it to set its parameters.";
    case 1528:
        return "Chip: drop CAMs into it; its input/output cells lie along its edges.";
    case 1529:
        return "Input/output cell of the chip.";
    case 1536:
        return "Resource panel: the chip's resources in use. Click it to open or close it.";
    case 1506:
        return "ID1: the chip's device ID (1 to 254), written into the header of its configuration data.";
    case 1511:
        return "ID2: the chip's second identification byte, written into its configuration image.";
    case 1513:
        return "Load order: the place of the chip among the chips that are loaded in a row.";
    case 1515:
        return "Chip name: double-click it to rename the chip.";
    case 1530:
        return "Design sheet: place chips on it, CAMs into the chips, and wire them. F1 or Help Topics opens "
               "the help.";
    default:
        return std::string();
    }
}

} // namespace vemo::resources

// Searches depth first, in item order, and compares the whole text exactly. Looking for "Insert
// new chip" in the items of mainMenu() tries "&File" and its contents, then "&Edit", and finds the
// pop-up inside it before "&View" is looked at.
BCMenu* FindSubMenuByText(BCMenu* menu, const std::string& text)
{
    if (!menu)
        return nullptr;
    for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
        BCMenu* sub = menu->GetSubMenuAt(i);
        // Only items that open a pop-up count; a plain command with the same text is passed over.
        if (!sub)
            continue;
        std::string t;
        // An item's own text is tested before its contents, so an outer pop-up wins over a nested
        // one of the same name.
        if (menu->GetItemText(i, t, false) && t == text)
            return sub;
        // Null from the inner search only means this branch has no match; the loop goes on with
        // the next item.
        if (BCMenu* found = FindSubMenuByText(sub, text))
            return found;
    }
    return nullptr;
}

// Only appends: what the menu already holds stays, and a second call adds the types again. The
// placeholder "Chip Type" in mainMenu() has the id 33122 too, so clear the pop-up first if it must
// not remain beside the real entry.
void AppendChipTypeMenuItems(BCMenu* menu)
{
    if (!menu)
        return;
    menu->AppendItemWithBitmap(MF_STRING | MF_ENABLED, 33122, "KP410R06");
    menu->AppendItemWithBitmap(MF_STRING | MF_ENABLED, 33123, "KP310R06");
    menu->AppendItemWithBitmap(MF_SEPARATOR, 0, "");
    menu->AppendItemWithBitmap(MF_STRING | MF_ENABLED, 33124, "KP411R06");
    menu->AppendItemWithBitmap(MF_STRING | MF_ENABLED, 33125, "KP311R06");
}
