// The program shell: start-up with and without a session bus, the command line, About, help.
#include "FilterUiFixture.h"

#include "filter/ui/FilterApp.h"
#include "foundation/HelpWindow.h"
#include "platform/Folders.h"
#include "serverlink/AutoServerLink.h"

#include <QMenu>
#include <QMenuBar>
#include <QTextBrowser>
#include <QWhatsThis>

#include <fstream>

// Help > About, by the keyboard: the box shows the version and OK closes it.
TEST_F(FilterUi, AboutShowsTheVersion)
{
    std::string version, title;
    bool closed = false;
    FilterAboutDlg::SetDriver([&](FilterAboutDlg& d) {
        title = d.windowTitle().toStdString();
        version = d.VersionLabel()->text().toStdString();
        QTest::mouseClick(d.OkButton(), Qt::LeftButton);
        closed = !d.isVisible();
    });
    QTest::keyClick(frame.get(), Qt::Key_H, Qt::AltModifier);
    QMenu* help = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(help, nullptr) << "Alt+H opens the Help menu";
    QTest::keyClick(help, Qt::Key_A);
    settle();
    EXPECT_EQ(version, "Version 2.2.7");
    EXPECT_EQ(title, "About QuorlexFilter\u2122");
    EXPECT_TRUE(closed);
}

// Help Topics opens the filter designer's contents page, F1 (a mend: the frame's help message had no
// action) the page of the form, What's This a control's own text; all through the real window.
TEST_F(FilterUi, HelpTopicsF1AndWhatsThisOpenTheFilterPages)
{
    vemo::setFolderOverride(vemo::FolderKind::Help, std::string(VEMO_DATA_DIR) + "/Help");
    auto shownTitle = [] {
        vemo::HelpWindow* w = vemo::HelpWindow::Existing();
        return w && w->isVisible() ? w->Browser()->documentTitle().toStdString() : std::string();
    };
    QTest::keyClick(form, Qt::Key_F1);
    settle();
    EXPECT_EQ(shownTitle(), "QuorlexFilter design form");
    vemo::HelpWindow::Existing()->hide();

    QAction* helpMenu = nullptr;
    for (QAction* a : frame->menuBar()->actions())
        if (a->text() == "&Help")
            helpMenu = a;
    ASSERT_NE(helpMenu, nullptr);
    QTest::mouseClick(frame->menuBar(), Qt::LeftButton, {}, frame->menuBar()->actionGeometry(helpMenu).center());
    QMenu* menu = helpMenu->menu();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(frame->Action(57667)).center());
    settle();
    EXPECT_EQ(shownTitle(), "QuorlexFilter Help");
    EXPECT_TRUE(boxes.empty());

    // Back in the main window, What's This.
    vemo::HelpWindow::Existing()->hide();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    QTest::keyClick(form, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
    QTest::mouseClick(edit(1019), Qt::LeftButton);
    settle();
    EXPECT_EQ(edit(1019)->whatsThis().left(5).toStdString(), "Field");
    QWhatsThis::hideText();
    vemo::HelpWindow::Existing()->hide();
    vemo::setFolderOverride(vemo::FolderKind::Help, "");
}

TEST_F(FilterUi, StartWithoutSessionBusAndWithAFileOnTheCommandLine)
{
    frame.reset();
    std::string file = path("start.tzo");
    {
        std::ofstream out(file);
        out << "V200 Quorlex Filter Designer Parameters\n1.5\n2\n10\n1\n20\n0\n16000\n30\n";
        for (const char* v : {"0", "0", "1", "0", "0", "0", "0", "0", "0", "0", "0", "50", "0", "4"})
            out << v << "\n";
    }
    FilterApp::SetBusCheck([] { return false; });
    {
        FilterApp app;
        ASSERT_TRUE(app.InitInstance({file}));
        EXPECT_EQ(app.Link(), nullptr);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "Could not initialize COM");
        TazoView* f = app.Frame()->Form();
        EXPECT_EQ(f->Edit(1016)->text().toStdString(), "1.5");
        EXPECT_EQ(app.Frame()->windowTitle().toStdString(), "start - QuorlexFilter");
        // The form works without the link.
        EXPECT_EQ(f->Edit(1026)->text().toStdString(), "6");
    }
    FilterApp::SetBusCheck([] { return true; });
    {
        FilterApp app;
        ASSERT_TRUE(app.InitInstance({}));
        EXPECT_NE(app.Link(), nullptr);
        EXPECT_TRUE(app.Link()->clientMode);
    }
    FilterApp::SetBusCheck({});
}
