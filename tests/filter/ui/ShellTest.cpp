// The program shell: start-up with and without a session bus, the command line, About, help.
#include "FilterUiFixture.h"

#include "automation/link/AutoServerLink.h"
#include "filter/ui/FilterApp.h"

#include <QTimer>

#include <fstream>

namespace {

// Runs f once the next modal dialog is up, then closes it.
template <class F> void onModal(F f)
{
    QTimer::singleShot(50, [f] {
        QWidget* w = QApplication::activeModalWidget();
        if (auto* d = qobject_cast<QDialog*>(w)) {
            f(d);
            d->reject();
        }
    });
}

} // namespace

TEST_F(FilterUi, AboutShowsTheVersion)
{
    std::string version, title;
    onModal([&](QDialog* d) {
        title = d->windowTitle().toStdString();
        if (auto* l = d->findChild<QLabel*>("label1066"))
            version = l->text().toStdString();
    });
    trigger(57664);
    EXPECT_EQ(version, "Version 2.2.7");
    EXPECT_EQ(title, "About QuorlexFilter\u2122");
}

TEST_F(FilterUi, HelpReportsTheMissingHelpFiles)
{
    trigger(57667);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("QuorlexFilter.hlp"), std::string::npos);
    trigger(57669);
    QTest::mouseClick(edit(1019), Qt::LeftButton);
    settle();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[1].find("context.hlp"), std::string::npos);
}

TEST_F(FilterUi, StartWithoutSessionBusAndWithAFileOnTheCommandLine)
{
    frame.reset();
    std::string file = path("start.tzo");
    {
        std::ofstream out(file);
        out << "V200 Quorlex Filter Designer Parameters\n1.5\n2\n10\n1\n20\n0\n16000\n30\n";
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
