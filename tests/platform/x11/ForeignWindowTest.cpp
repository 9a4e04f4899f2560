// Another program's window brought to the front through the X server, read back over a connection
// of the test's own: the manager's stacking list and active window, or the root's children without
// a manager. Run by on_x_server.py, which starts the server (and openbox for the managed case).
#include "platform/ForeignWindow.h"
#include "filter/ui/DesignTransfer.h"
#include "filter/ui/MainFrame.h"
#include "filter/ui/TazoView.h"
#include "foundation/ModuleInfo.h"
#include "foundation/VMMsgBox.h"
#include "platform/Registry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

bool managed()
{
    return qEnvironmentVariableIntValue("VEMO_WINDOW_MANAGER") == 1;
}

struct Server
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = 0;

    Server()
    {
        if (!xcb_connection_has_error(c))
            root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    }
    ~Server() { xcb_disconnect(c); }

    std::vector<uint32_t> windows(const char* property)
    {
        xcb_intern_atom_reply_t* a =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(property)), property), nullptr);
        std::vector<uint32_t> out;
        if (a && a->atom != XCB_ATOM_NONE) {
            xcb_get_property_reply_t* p = xcb_get_property_reply(
                c, xcb_get_property(c, 0, root, a->atom, XCB_ATOM_WINDOW, 0, 4096), nullptr);
            if (p && p->format == 32) {
                const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(p));
                out.assign(v, v + xcb_get_property_value_length(p) / 4);
            }
            free(p);
        }
        free(a);
        return out;
    }
    // Top-level windows from bottom to top.
    std::vector<uint32_t> stacking()
    {
        if (managed())
            return windows("_NET_CLIENT_LIST_STACKING");
        std::vector<uint32_t> out;
        xcb_query_tree_reply_t* t = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
        if (t) {
            const xcb_window_t* w = xcb_query_tree_children(t);
            out.assign(w, w + xcb_query_tree_children_length(t));
        }
        free(t);
        return out;
    }
    uint32_t active()
    {
        const std::vector<uint32_t> v = windows("_NET_ACTIVE_WINDOW");
        return v.empty() ? 0 : v[0];
    }
};

int place(const std::vector<uint32_t>& order, uint32_t w)
{
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i] == w)
            return int(i);
    return -1;
}

// The manager announces itself before it takes windows, and a window mapped in between may stay
// unmanaged: a window of ours is shown (again if need be) until the manager lists it.
bool managerTakesWindows(Server& x)
{
    if (!QTest::qWaitFor([&] { return !x.windows("_NET_SUPPORTING_WM_CHECK").empty(); }, 15000))
        return false;
    for (int attempt = 0; attempt < 10; ++attempt) {
        QWidget probe;
        probe.resize(50, 50);
        probe.show();
        const uint32_t id = uint32_t(probe.winId());
        if (QTest::qWaitFor([&] { return place(x.windows("_NET_CLIENT_LIST"), id) >= 0; }, 2000))
            return true;
    }
    return false;
}

} // namespace

TEST(ForeignWindow, AnotherProgramsWindowComesToTheFront)
{
    Server x;
    ASSERT_FALSE(xcb_connection_has_error(x.c));
    if (managed()) {
        ASSERT_TRUE(managerTakesWindows(x)) << "no window manager came up";
    }
    QProcess other;
    other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-window")});
    ASSERT_TRUE(other.waitForReadyRead(20000)) << other.readAllStandardError().toStdString();
    const uint32_t theirs = other.readLine().trimmed().toUInt();
    ASSERT_NE(theirs, 0u);

    QWidget ours;
    ours.setWindowTitle(QStringLiteral("ours"));
    ours.resize(300, 200);
    ours.show();
    ours.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ours, 20000));
    const uint32_t mine = uint32_t(ours.winId());
    // Shown last, ours starts above theirs, and under a manager it is the active window.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto s = x.stacking();
            return place(s, theirs) >= 0 && place(s, mine) > place(s, theirs) && (!managed() || x.active() == mine);
        },
        10000));

    EXPECT_TRUE(vemo::BringWindowToFront(theirs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return place(x.stacking(), theirs) > place(x.stacking(), mine); }, 10000));
    if (managed()) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return x.active() == theirs; }, 10000));
    }

    other.closeWriteChannel();
    if (!other.waitForFinished(10000))
        other.kill();
}

// The filter designer's side of the link: VEMO is the other program's window, and its reply names a
// parameter it did not meet, so a box follows the transfer.
struct ScriptedDesigner : DesignerLink
{
    uint32_t window = 0;
    int GetCommandServerVersion(std::string& v) override
    {
        v = "2.2.1";
        return 0;
    }
    int GetCommandServerName(std::string& n) override
    {
        n = "QuorlexDesigner2";
        return 0;
    }
    int SendCommandGetResponse(const std::string& text, int, std::string& response) override
    {
        response = text == kParameterQuery
                       ? "//Response to:\nCAMQueryParameters\n;\nChipInstance Filter0 CAMInstance Stage0 \n"
                         "Fo 10 -1 -1 10.2 ;\n\n"
                       : "";
        return 0;
    }
    int GetServerWindowHandle(uint32_t& handle) override
    {
        handle = window;
        return 0;
    }
    int SendCommandAndWait(const std::string&, int) override { return 0; }
};

// Send Data in QuorlexFilter: VEMO comes in front of the filter designer and stays there while the
// box about the parameters is shown above both.
TEST(ForeignWindow, SendDataLeavesTheDesignToolInFrontOfTheFilterDesigner)
{
    Server x;
    ASSERT_FALSE(xcb_connection_has_error(x.c));
    if (managed()) {
        ASSERT_TRUE(managerTakesWindows(x)) << "no window manager came up";
    }
    QTemporaryDir dir;
    vemo::setRegistryFile(dir.filePath("registry.ini").toStdString());
    SetProgramProductName("QuorlexFilter");
    QProcess vemo;
    vemo.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-window")});
    ASSERT_TRUE(vemo.waitForReadyRead(20000)) << vemo.readAllStandardError().toStdString();
    ScriptedDesigner link;
    link.window = vemo.readLine().trimmed().toUInt();
    ASSERT_NE(link.window, 0u);

    MainFrame filter;
    filter.resize(700, 500);
    filter.show();
    filter.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&filter, 20000));
    const uint32_t mine = uint32_t(filter.winId());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto s = x.stacking();
            return place(s, link.window) >= 0 && place(s, mine) > place(s, link.window) &&
                   (!managed() || x.active() == mine);
        },
        10000));
    filter.Form()->SetDesignerLink(&link);

    // The box, once on the screen: the stacking is read while it shows, then OK is clicked.
    bool answered = false;
    std::vector<uint32_t> whileShown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* shown = qobject_cast<VMMsgBox*>(QApplication::activeModalWidget());
        if (!shown || answered)
            return;
        answered = true;
        const uint32_t own = uint32_t(shown->winId());
        // A box not exposed or not placed in time shows in the stacking checks below.
        (void)QTest::qWaitForWindowExposed(shown, 10000);
        // The manager has placed the box when it shows in the stacking list.
        (void)QTest::qWaitFor([&] { return place(x.stacking(), own) >= 0; }, 10000);
        QTest::qWait(300);
        whileShown = x.stacking();
        whileShown.push_back(own);
        for (int b = 0; b < 4; ++b)
            if (QAbstractButton* ok = shown->Button(b);
                ok && ok->isVisible() && ok->text().remove('&') == "OK")
                QTest::mouseClick(ok, Qt::LeftButton);
    });
    watch.start(50);
    auto* send = filter.Form()->findChild<QPushButton*>("button1048");
    ASSERT_NE(send, nullptr);
    QTest::mouseClick(send, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered && !QApplication::activeModalWidget(); }, 20000))
        << "no box after the transfer";
    watch.stop();
    filter.Form()->SetDesignerLink(nullptr);
    ASSERT_FALSE(whileShown.empty());
    const uint32_t own = whileShown.back();
    whileShown.pop_back();
    EXPECT_GT(place(whileShown, link.window), place(whileShown, mine))
        << "VEMO in front of the filter designer";
    EXPECT_GT(place(whileShown, own), place(whileShown, link.window)) << "the box above VEMO";
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return place(x.stacking(), link.window) > place(x.stacking(), mine); }, 2000))
        << "VEMO stays in front after the box";

    vemo.closeWriteChannel();
    if (!vemo.waitForFinished(10000))
        vemo.kill();
    vemo::setRegistryFile("");
}

TEST(ForeignWindow, NoHandleAsksNothing)
{
    EXPECT_FALSE(vemo::BringWindowToFront(0));
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--hold-window") == 0) {
        // The other program: one window, its id on stdout, until stdin closes.
        QApplication app(argc, argv);
        QWidget w;
        w.setWindowTitle(QStringLiteral("theirs"));
        w.resize(300, 200);
        w.show();
        if (!QTest::qWaitForWindowExposed(&w, 20000))
            return 2;
        std::printf("%u\n", unsigned(w.winId()));
        std::fflush(stdout);
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
            char b[64];
            if (read(STDIN_FILENO, b, sizeof b) <= 0)
                app.quit();
        });
        return app.exec();
    }
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
