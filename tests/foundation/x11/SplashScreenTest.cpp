// The splash screen as the X server shows it: read back from the screen over a connection of the test's
// own while the program, as its start-up does, does not come back to the event loop. Run by
// tests/platform/x11/on_x_server.py (without and with a window manager).
#include "foundation/SplashScreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>

namespace {

bool managed()
{
    return qEnvironmentVariableIntValue("VEMO_WINDOW_MANAGER") == 1;
}

struct Screen
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_screen_t* screen = nullptr;

    Screen()
    {
        if (!xcb_connection_has_error(c))
            screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    }
    ~Screen() { xcb_disconnect(c); }

    // Where the window stands on the screen.
    QPoint origin(xcb_window_t w)
    {
        xcb_translate_coordinates_reply_t* t =
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, screen->root, 0, 0), nullptr);
        const QPoint p = t ? QPoint(t->dst_x, t->dst_y) : QPoint(-1, -1);
        free(t);
        return p;
    }

    // What the screen shows in the rectangle, as the server holds it.
    QImage read(const QRect& r)
    {
        xcb_get_image_reply_t* img =
            xcb_get_image_reply(c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, int16_t(r.x()),
                                              int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height()), ~0u),
                                nullptr);
        QImage out;
        if (img && img->depth == 24 && xcb_get_image_data_length(img) >= r.width() * r.height() * 4) {
            out = QImage(xcb_get_image_data(img), r.width(), r.height(), r.width() * 4, QImage::Format_RGB32)
                      .copy();
        }
        free(img);
        return out;
    }

    // Whether a window manager runs (it names its check window on the root).
    bool managerRuns()
    {
        const char* name = "_NET_SUPPORTING_WM_CHECK";
        xcb_intern_atom_reply_t* a =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr);
        bool runs = false;
        if (a && a->atom != XCB_ATOM_NONE) {
            xcb_get_property_reply_t* p = xcb_get_property_reply(
                c, xcb_get_property(c, 0, screen->root, a->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            runs = p && xcb_get_property_value_length(p) == 4;
            free(p);
        }
        free(a);
        return runs;
    }
};

} // namespace

// Shown, the splash is the start-up picture on the screen at once, and stays so while the start-up
// works on without coming back to the event loop; hidden, it leaves the screen.
TEST(SplashScreenOnXServer, TheScreenShowsThePictureWhileTheStartUpWorks)
{
    Screen screen;
    ASSERT_NE(screen.screen, nullptr);
    if (managed()) {
        QElapsedTimer waited;
        waited.start();
        while (!screen.managerRuns() && waited.elapsed() < 20000)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(screen.managerRuns()) << "the window manager did not start";
    }
    SplashScreen::ShowSplash();
    SplashScreen* splash = SplashScreen::Instance();
    ASSERT_NE(splash, nullptr);
    // The start-up's own work, with no event handled.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));

    const QImage picture = splash->Picture().Image().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), QSize(800, 600));
    const QPoint at = screen.origin(xcb_window_t(splash->winId()));
    const QImage shown = screen.read(QRect(at, picture.size()));
    ASSERT_EQ(shown.size(), picture.size()) << "at " << at.x() << "," << at.y();
    std::set<QRgb> colours;
    int same = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb p = shown.pixel(x, y) & 0xFFFFFF;
            colours.insert(p);
            same += p == (picture.pixel(x, y) & 0xFFFFFF);
        }
    EXPECT_GT(colours.size(), 20u) << "the screen shows more than one colour";
    EXPECT_GT(double(same) / (shown.width() * shown.height()), 0.99) << "the screen shows the picture";

    SplashScreen::HideSplash(nullptr);
    QApplication::processEvents();
    EXPECT_FALSE(splash->isVisible());
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
