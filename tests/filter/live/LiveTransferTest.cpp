// QuorlexFilter's Send Data against a running VEMO: Quosvr and an offscreen VEMO started on the test's
// own session bus, the program's application object with its real automation link, the button clicked.
#include "filter/ui/FilterApp.h"
#include "filter/ui/MainFrame.h"
#include "filter/ui/TazoView.h"
#include "foundation/ModuleInfo.h"
#include "foundation/VMMsgBox.h"
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "serverlink/AutoServerLink.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const QString kClientName = QStringLiteral("KP40AutoServer.KP40Client");

class LiveTransfer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        ASSERT_TRUE(dir.isValid());
        vemo::setRegistryFile(path("registry.ini"));
        vemo::setFolderOverride(vemo::FolderKind::Log, path("log"));
        previousAnswer = VMMsgBox::SetAutoAnswer([this](VMMsgBox& box) {
            std::string t = box.RichEdit()->toPlainText().toStdString();
            captions.push_back(box.windowTitle().toStdString());
            texts.push_back(t);
            if (answer)
                answer(box);
        });
    }
    void TearDown() override
    {
        app.reset();
        if (vemo.state() != QProcess::NotRunning) {
            vemo.terminate();
            if (!vemo.waitForFinished(20000))
                vemo.kill(), vemo.waitForFinished();
        }
        if (quosvr.state() != QProcess::NotRunning) {
            quosvr.kill();
            quosvr.waitForFinished();
        }
        VMMsgBox::SetAutoAnswer(previousAnswer);
        vemo::setFolderOverride(vemo::FolderKind::Log, "");
        vemo::setRegistryFile("");
    }

    std::string path(const std::string& name) const
    {
        return dir.filePath(QString::fromStdString(name)).toStdString();
    }

    void startQuosvr()
    {
        quosvr.start(QStringLiteral(VEMO_BIN_DIR "/Quosvr"), {});
        ASSERT_TRUE(quosvr.waitForStarted());
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        for (int i = 0; i < 500 && !bus->isServiceRegistered(kClientName); ++i)
            QThread::msleep(10);
        ASSERT_TRUE(bus->isServiceRegistered(kClientName));
    }
    // VEMO in a program folder of its own (the program, its data, the libraries and components).
    void startVemo(bool linked = true)
    {
        const QString folder = dir.filePath(QStringLiteral("vemo"));
        const QDir bin(QStringLiteral(VEMO_BIN_DIR));
        QDir().mkpath(folder + "/VMdata");
        QDir().mkpath(folder + "/Circuits");
        QDir().mkpath(folder + "/Log");
        // A hard link (or a copy): the program finds its folder through its own path.
        const QString program = folder + "/VEMO";
        if (::link(bin.filePath("VEMO").toLocal8Bit().constData(), program.toLocal8Bit().constData()) != 0) {
            ASSERT_TRUE(QFile::copy(bin.filePath("VEMO"), program));
        }
        ASSERT_TRUE(QFile::link(bin.filePath("Libraries"), folder + "/Libraries"));
        for (const QString& so : bin.entryList({"*.so"}, QDir::Files))
            QFile::link(bin.filePath(so), folder + "/" + so);
        const QDir data(bin.filePath("VMdata"));
        for (const QString& f : data.entryList(QDir::Files))
            QFile::copy(data.filePath(f), folder + "/VMdata/" + f);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", folder);
        env.insert("XDG_CONFIG_HOME", folder);
        vemo.setProcessEnvironment(env);
        vemo.setWorkingDirectory(folder);
        vemo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        vemo.start(program, {"-nosplash", "-nocrashhandler"});
        ASSERT_TRUE(vemo.waitForStarted());
        if (!linked) {
            QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
            for (int i = 0; i < 6000 && !bus->isServiceRegistered("QuorlexDesigner2.RunningObject"); ++i)
                QThread::msleep(10);
            ASSERT_TRUE(bus->isServiceRegistered("QuorlexDesigner2.RunningObject")) << "VEMO never started";
            return;
        }
        ASSERT_TRUE(waitForCommandServer(60000)) << "VEMO never registered with Quosvr";
    }
    // Whether a command server registered with Quosvr (a client's status 2) within the time.
    static bool waitForCommandServer(int ms)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(
            kClientName, "/KP40AutoServer/KP40Client", "KP40AutoServer.ClassFactory", "CreateInstance"));
        const QString object = reply.arguments().value(0).value<QDBusObjectPath>().path();
        if (object.isEmpty())
            return false;
        bool ready = false;
        QElapsedTimer t;
        t.start();
        while (!ready && t.elapsed() < ms) {
            QDBusMessage s = bus.call(QDBusMessage::createMethodCall(
                kClientName, object, "KP40AutoServer.IKP40Client", "GetKP40ConnectionStatus"));
            ready = s.arguments().value(0).toInt() == 2;
            if (!ready)
                QThread::msleep(50);
        }
        bus.call(QDBusMessage::createMethodCall(kClientName, object, "KP40AutoServer.Object", "Release"));
        return ready;
    }
    void startFilter()
    {
        app = std::make_unique<FilterApp>();
        ASSERT_TRUE(app->InitInstance({}));
        QApplication::setActiveWindow(app->Frame());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app->Frame()));
        form = app->Frame()->Form();
    }
    QPushButton* sendData() const { return form->findChild<QPushButton*>(QStringLiteral("button1048")); }
    void click(QWidget* w)
    {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(8, w->height() / 2));
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    // Types into an edit as a user does and confirms with Enter.
    void type(int id, const char* value)
    {
        QLineEdit* e = form->Edit(id);
        QTest::mouseClick(e, Qt::LeftButton);
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, value);
        QTest::keyClick(e, Qt::Key_Return);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    // The realised parameters VEMO reports now, asked through the program's own link.
    std::string askParameters()
    {
        std::string reply;
        app->Link()->SendCommandGetResponse("CAMQueryParameters;\n END;", 60000, reply);
        return reply;
    }

    QTemporaryDir dir;
    QProcess quosvr, vemo;
    std::unique_ptr<FilterApp> app;
    TazoView* form = nullptr;
    std::vector<std::string> captions, texts;
    std::function<void(VMMsgBox&)> answer;
    VMMsgBox::AutoAnswer previousAnswer;
};

void press(VMMsgBox& box, const char* text)
{
    for (int p = 0; p < 4; ++p)
        if (box.Button(p) && box.Button(p)->text() == text)
            box.Button(p)->click();
}

TEST_F(LiveTransfer, SendDataBuildsTheDefaultDesignInVemoAndAsksBeforeReplacingIt)
{
    startQuosvr();
    startVemo();
    startFilter();
    ASSERT_NE(app->Link(), nullptr);
    ASSERT_NE(sendData(), nullptr);

    QElapsedTimer t;
    t.start();
    click(sendData());
    const qint64 ms = t.elapsed();
    std::printf("[ figure   ] default design to VEMO, circuit built and checked: %lld ms\n", (long long)ms);
    RecordProperty("transfer_ms", int(ms));
    // No question (a fresh VEMO), no version warning, and every parameter met: the box holds only the
    // designer's note on the stage that peaks past the swing, under its own caption.
    ASSERT_EQ(captions, std::vector<std::string>{"QuorlexFilter: Notes on the Circuit"});
    EXPECT_EQ(texts.front().find("Parameter: "), std::string::npos) << texts.front();
    EXPECT_NE(texts.front().find("\"Stage1\"    Clips from a "), std::string::npos) << texts.front();

    const std::string reply = askParameters();
    for (const char* stage : {"CAMInstance Stage0", "CAMInstance Stage1", "CAMInstance Stage2"})
        EXPECT_NE(reply.find(std::string("ChipInstance Filter0 ") + stage), std::string::npos) << reply;
    EXPECT_EQ(reply.find("CAMInstance Stage3"), std::string::npos) << reply;

    // VEMO's design is now unsaved: the next Send Data asks; Cancel leaves it as it is.
    captions.clear();
    answer = [](VMMsgBox& box) { press(box, "Cancel"); };
    type(1016, "2");
    click(sendData());
    EXPECT_EQ(captions, std::vector<std::string>{"Existing QuorlexDesigner circuit!"});
    EXPECT_EQ(askParameters(), reply);

    // OK replaces it with the design as it stands now.
    captions.clear();
    answer = [](VMMsgBox& box) { press(box, "OK"); };
    texts.clear();
    click(sendData());
    ASSERT_FALSE(captions.empty());
    EXPECT_EQ(captions.front(), "Existing QuorlexDesigner circuit!");
    EXPECT_NE(askParameters(), reply);
}

TEST_F(LiveTransfer, WithoutQuosvrTheLinksMessageAppearsAndTheFormStaysUsable)
{
    startFilter();
    ASSERT_NE(app->Link(), nullptr);
    click(sendData());
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0].rfind("Error1: Could not instantiate the out of process server quosvr.exe.", 0), 0u)
        << texts[0];
    EXPECT_NE(texts[0].find("\nRun Regtool once, then start QuorlexDesigner2 and QuorlexFilter again."),
              std::string::npos)
        << texts[0];
    EXPECT_EQ(captions[0], "QuorlexDesigner2");
    // The form goes on: a new corner recomputes the design.
    const std::string before = form->Edit(1026)->text().toStdString();
    type(1016, "0.5");
    EXPECT_EQ(form->Edit(1016)->text().toStdString(), "0.5");
    EXPECT_NE(form->Edit(1026)->text().toStdString(), before);
    // The link stays failed and says so no more; the transfer finds no designer.
    texts.clear();
    captions.clear();
    click(sendData());
    EXPECT_EQ(captions, std::vector<std::string>{"ERROR: Can't find QuorlexDesigner2"});
}

// VEMO started while no Quosvr could be reached keeps no link: Send Data names that cause and the way
// out, not a missing VEMO.
TEST_F(LiveTransfer, AVemoWithoutALinkIsNamedAsTheCause)
{
    startVemo(false);
    startQuosvr();
    startFilter();
    ASSERT_NE(app->Link(), nullptr);
    click(sendData());
    ASSERT_EQ(captions, std::vector<std::string>{"ERROR: Can't find QuorlexDesigner2"});
    EXPECT_EQ(
        texts[0].rfind("QuorlexDesigner2 is running, but it has no link to the automation server Quosvr.\n"
                       "Close QuorlexDesigner2, start it again and try again.",
                       0),
        0u)
        << texts[0];
}

} // namespace
