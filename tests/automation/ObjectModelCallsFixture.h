#pragma once
// The program as it starts, serving its object model on the session bus, and outside clients that
// call it while the event loop serves: gdbus for calls of the declared types, python-dbus for
// arguments of any type.
#include "FileListUi.h"
#include "app/ConfigOutputCommands.h"
#include "app/DocManager.h"
#include "app/MainFrame.h"
#include "app/VEMOApp.h"
#include "app/VEMODoc.h"
#include "app/VEMOView.h"
#include "tests/app/ViewFixture.h"

#include "TestFolders.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

namespace autotest {

// A client's answer: the reply's values, or the error's name and text; after a call on an enumerator,
// the enumerator's next element.
struct ClientAnswer
{
    QJsonArray reply;
    std::string error, text;
    QJsonArray next;
};

class ObjectModelCalls : public viewtest::ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        // A file name prompt is cancelled.
        previousDialog = DocumentManager::SetFileDialog(
            [](const std::string&, const std::string&, bool, const std::string&) { return std::string(); });
        design = root + "program/Circuits/TwoChips.vmo";
        ASSERT_TRUE(QFile::copy(QStringLiteral(VEMO_DATA_DIR "/Circuits/TwoChips.vmo"),
                                QString::fromStdString(design)));
    }
    void TearDown() override
    {
        if (app) {
            app->GetMainFrame()->GetDocument().SetModifiedFlag(false);
            app->ExitInstance();
            app.reset();
        }
        vemo::SetConfigOutputUi(previousUi);
        DocumentManager::SetFileDialog(previousDialog);
        ViewFixture::TearDown();
    }
    void startProgram()
    {
        app = std::make_unique<CVEMOApp>();
        ASSERT_TRUE(app->InitInstance({"-nosplash", "-nocrashhandler", design}));
        QApplication::processEvents();
        applicationPath =
            objectPath(call("/QuorlexDesigner2", "QuorlexDesigner2.ClassFactory.CreateInstance", {}));
        ASSERT_EQ(applicationPath, "/QuorlexDesigner2/Application");
    }

    // An outside client's output; the event loop serves this process's objects while it runs.
    static std::string runClient(const QString& program, const QStringList& args, int& exitCode,
                                 std::string& errors)
    {
        QProcess p;
        p.start(program, args);
        QElapsedTimer t;
        t.start();
        while (p.state() != QProcess::NotRunning && t.elapsed() < 20000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            p.waitForFinished(5);
        }
        QApplication::processEvents();
        exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        errors = p.readAllStandardError().trimmed().toStdString();
        return p.readAllStandardOutput().trimmed().toStdString();
    }

    // gdbus's answer to one call to this process; "ERROR " and gdbus's message when the call failed.
    std::string call(const std::string& path, const std::string& method, const QStringList& args)
    {
        const QStringList a{"call",
                            "--session",
                            "--dest",
                            QDBusConnection::sessionBus().baseService(),
                            "--object-path",
                            QString::fromStdString(path),
                            "--method",
                            QString::fromStdString(method),
                            "--"};
        int code = 0;
        std::string errors;
        const std::string out = runClient(QStringLiteral("gdbus"), a + args, code, errors);
        return code != 0 ? "ERROR " + errors : out;
    }

    // python-dbus's answer to one call whose arguments are Python expressions of any type.
    ClientAnswer send(const std::string& path, const std::string& iface, const std::string& member,
                      const QStringList& args)
    {
        const QStringList a{QStringLiteral(VEMO_SOURCE_DIR "/tests/automation/buscall.py"),
                            QDBusConnection::sessionBus().baseService(), QString::fromStdString(path),
                            QString::fromStdString(iface), QString::fromStdString(member)};
        int code = 0;
        std::string errors;
        const std::string out = runClient(QStringLiteral("/usr/bin/python3"), a + args, code, errors);
        const QJsonObject answer = QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
        ClientAnswer r;
        if (code != 0 || answer.isEmpty()) {
            r.error = "no answer";
            r.text = errors;
        } else if (answer.contains(QLatin1String("error"))) {
            r.error = answer[QLatin1String("error")].toArray()[0].toString().toStdString();
            r.text = answer[QLatin1String("error")].toArray()[1].toString().toStdString();
        } else {
            r.reply = answer[QLatin1String("reply")].toArray();
        }
        r.next = answer[QLatin1String("next")].toArray();
        return r;
    }
    std::string set(const std::string& path, const char* iface, const char* name, const QString& value)
    {
        return call(path, "org.freedesktop.DBus.Properties.Set",
                    {QStringLiteral("QuorlexDesigner2.") + iface, name, value});
    }
    // The object path in a gdbus answer "(objectpath '/x/y',)".
    static std::string objectPath(const std::string& answer)
    {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("objectpath '([^']*)'")).match(QString::fromStdString(answer));
        return m.hasMatch() ? m.captured(1).toStdString() : std::string();
    }
    std::string chipPath(int index)
    {
        return objectPath(call(applicationPath + "/Workspace/Chips", "QuorlexDesigner2.IChips.Item",
                               {QStringLiteral("<%1>").arg(index)}));
    }
    // Runs the close request's queued steps.
    static void settle()
    {
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
    }

    std::unique_ptr<CVEMOApp> app;
    std::string design, applicationPath;
    FileListUi ui;
    DocumentManager::FileDialog previousDialog;
    vemo::ConfigOutputUi* previousUi = vemo::SetConfigOutputUi(&ui);
};

} // namespace autotest
