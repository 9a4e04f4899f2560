// The public face of the object model: module start and stop, serving on the bus, the window's lock,
// answers to calls from inside the program, and the service registration files.
#include "automation/model/AutomationModule.h"

#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "platform/WholeFile.h"
#include <QThread>

namespace vemo::automation {

namespace {

// Holds the one object model of the process and passes the program's requests on to it.
// StartObjectModel creates it and StopObjectModel takes it down; between the two, the functions
// for serving, locking, counting and answering forward to it, and outside that span they do
// nothing or give a neutral answer. Registration does not need the model: it only writes or
// removes two files below the user's data folder.
std::unique_ptr<model::AutomationModule> theModule;

QString dataHome()
{
    // A variable that is set but empty counts as unset.
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    return home;
}

bool writeWhole(const QString& path, const QByteArray& data, std::string& error)
{
    // The folders may not exist yet in a new user account, and the file cannot be saved without
    // them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    std::string reason;
    if (vemo::SaveWholeFile(path, std::string_view(data.constData(), size_t(data.size())), reason))
        return true;
    error = "Cannot write " + path.toStdString() + ": " + reason;
    return false;
}

// Module stop: a second's grace for the last answers, then the names and every object go.
void TermAutomationServer()
{
    // This blocks the calling thread for the whole second.
    QThread::msleep(1000);
    // The bus connections go first, while the module behind them still exists.
    theModule->DisconnectAll();
    theModule.reset();
}

} // namespace

std::string ModelIntrospectionXml()
{
    QFile f(QStringLiteral(":/automation/QuorlexDesigner2.xml"));
    f.open(QIODevice::ReadOnly);
    return f.readAll().toStdString();
}

void StartObjectModel()
{
    // A second start keeps the running module and its objects.
    if (!theModule)
        theModule = std::make_unique<model::AutomationModule>();
}

void StopObjectModel()
{
    if (theModule)
        TermAutomationServer();
}

bool RegisterModelObjects(bool automated)
{
    // Answers false when the model has not been started.
    return theModule && theModule->Serve(automated);
}

void LockModelApplication(bool shown)
{
    if (theModule)
        theModule->SetShown(shown);
}

int ModelLockCount()
{
    return theModule ? theModule->LockCount() : 0;
}

unsigned long long ModelObjectsVisited()
{
    return theModule ? theModule->Visited() : 0;
}

QDBusMessage AnswerModelCall(const QDBusMessage& call)
{
    if (!theModule)
        return call.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                                     QStringLiteral("No object model"));
    return theModule->Answer(call);
}

bool RegisterModelServer(bool registerServer, const std::string& programPath, std::string& error)
{
    const QString service = dataHome() + QStringLiteral("/dbus-1/services/%1.service").arg(kApplicationName);
    const QString xml = dataHome() + QStringLiteral("/dbus-1/interfaces/QuorlexDesigner2.xml");
    // Unregistering also answers true when the files were not there, so it can be repeated.
    if (!registerServer) {
        QFile::remove(service);
        QFile::remove(xml);
        return true;
    }
    // The quotes keep a program path with spaces in one piece. Both values go into a single arg
    // call, so a "%1" inside the path is not replaced in turn.
    const QByteArray text = QStringLiteral("[D-BUS Service]\nName=%1\nExec=\"%2\" /Automation\n")
                                .arg(kApplicationName, QString::fromStdString(programPath))
                                .toUtf8();
    // The interface file is written only after the service file succeeded, so the error text
    // belongs to the first write that failed.
    return writeWhole(service, text, error) &&
           writeWhole(xml, QByteArray::fromStdString(ModelIntrospectionXml()), error);
}

} // namespace vemo::automation
