// The link in either mode: connection, release, error reporting and the server version.
#include "serverlink/AutoServerLink.h"
#include "serverlink/LinkDetail.h"

#include "foundation/core/MessageHook.h"
#include "platform/Folders.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace autoserver_link_detail;

uint32_t BusErrorCode(const QString& errorName)
{
    return errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ? kServiceUnknown
                                                                                   : kServerExecutionFailed;
}

// An empty path selects Communications.log in the program's log folder, whose name has to end in a
// slash because none is added here. Otherwise the folder is cut from the path together with its
// last slash: "/tmp/a.log" gives "/tmp/", and a bare "a.log" gives an empty folder.
AutoServerLink::AutoServerLink(bool clientMode, std::string path) : clientMode(clientMode)
{
    if (path.empty()) {
        logFolder = GetProgramLogFolder();
        logPath = logFolder + "Communications.log";
    } else {
        logPath = std::move(path);
        const auto slash = logPath.rfind('/');
        logFolder = slash == std::string::npos ? std::string() : logPath.substr(0, slash + 1);
    }
}

QDBusConnection& AutoServerLink::Bus()
{
    if (!bus)
        bus = QDBusConnection::sessionBus();
    return *bus;
}

AutoServerLink::~AutoServerLink()
{
    // Release belongs to another interface than the one call() addresses, so the message is built
    // by hand. Only a link that connected sends it.
    if (connected && !objectPath.isEmpty()) {
        QVariantList out;
        QDBusMessage m = QDBusMessage::createMethodCall(
            QLatin1String(clientMode ? "KP40AutoServer.KP40Client" : "KP40AutoServer.KP40Server"), objectPath,
            QStringLiteral("KP40AutoServer.Object"), QStringLiteral("Release"));
        const QDBusMessage reply = Bus().call(m);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            DumpComError(reply.errorName(), reply.errorMessage());
            ReportComError(reply.errorName(), reply.errorMessage(),
                           "Error2: failed to detach from quosvr. Intallation may not be correct!");
        }
    }
    if (windowTarget) {
        Bus().unregisterObject(kWindowPath);
        delete windowTarget;
    }
    magic = ~magic;
}

// The file is opened and closed on each call, so nothing stays buffered between calls. An empty
// path or a file that cannot be opened is skipped without a word to the caller.
void AutoServerLink::WriteTextToFile(const std::string& path, const std::string& text, bool append)
{
    if (path.empty())
        return;
    FILE* f = std::fopen(path.c_str(), append ? "a+" : "w+");
    if (!f)
        return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

void AutoServerLink::DumpComError(const QString& name, const QString& message)
{
    std::printf("Oops - hit an error!\n");
    std::printf("\a\tCode = %08lx\n", static_cast<unsigned long>(BusErrorCode(name)));
    std::printf("\a\tCode meaning = %s\n", qPrintable(name));
    std::printf("\a\tSource = %s\n", "KP40AutoServer");
    std::printf("\a\tDescription = %s\n", qPrintable(message));
    std::fflush(stdout);
}

// The log and the message box are switched separately, by logging and showErrors. Callers make the
// console dump themselves through DumpComError, whatever these two flags say.
void AutoServerLink::ReportComError(const QString& name, const QString& message, const std::string& context)
{
    const std::string meaning = (name + QStringLiteral(": ") + message).toStdString();
    const std::string text = " COM error Code =   " + hex8(BusErrorCode(name)) + " , Meaning = " + meaning +
                             "\n" + context + "\n\n--------------\n\n";
    if (logging)
        AppendToLogFile(logPath, text);
    if (showErrors)
        box(text);
}

// Sends to objectPath, so it needs the path that CreateInstance returned; Connect already uses it
// at that stage, before connected is set. Anything but a method reply counts as failure, a timeout
// included, and out then keeps its old contents.
bool AutoServerLink::call(const char* method, const QVariantList& args, QVariantList& out,
                          const std::string& context)
{
    QDBusMessage m = QDBusMessage::createMethodCall(
        QLatin1String(clientMode ? "KP40AutoServer.KP40Client" : "KP40AutoServer.KP40Server"), objectPath,
        QLatin1String(clientMode ? "KP40AutoServer.IKP40Client" : "KP40AutoServer.IKP40Server"),
        QLatin1String(method));
    m.setArguments(args);
    const QDBusMessage reply = Bus().call(m);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        DumpComError(reply.errorName(), reply.errorMessage());
        ReportComError(reply.errorName(), reply.errorMessage(), context);
        return false;
    }
    out = reply.arguments();
    return true;
}

bool AutoServerLink::ready()
{
    if (failed)
        return false;
    return connected || Connect();
}

int AutoServerLink::Connect()
{
    if (connected)
        return 1;
    if (failed)
        return 0;
    const QString name =
        QLatin1String(clientMode ? "KP40AutoServer.KP40Client" : "KP40AutoServer.KP40Server");
    const QString factory =
        QLatin1String(clientMode ? "/KP40AutoServer/KP40Client" : "/KP40AutoServer/KP40Server");
    QDBusMessage m =
        QDBusMessage::createMethodCall(name, factory, kFactoryIface, QStringLiteral("CreateInstance"));
    // Without a bus connection an error message is made up locally, so the branch below handles
    // both cases. Its name is not ServiceUnknown, so it becomes kServerExecutionFailed.
    QDBusMessage reply = Bus().isConnected() ? Bus().call(m)
                                             : QDBusMessage::createError(QDBusError::Disconnected,
                                                                         Bus().lastError().message());
    uint32_t code = 0;
    if (reply.type() != QDBusMessage::ReplyMessage) {
        code = BusErrorCode(reply.errorName());
        DumpComError(reply.errorName(), reply.errorMessage());
        ReportComError(reply.errorName(), reply.errorMessage(), "");
    } else {
        objectPath = reply.arguments().value(0).value<QDBusObjectPath>().path();
        if (clientMode) {
            QVariantList out;
            // A client counts as connected only when both registrations succeed; a failed first
            // one skips the second. call() has already reported the cause, so only the code is set
            // here.
            if (!call("ReportClientProcessID", {uint(getpid())}, out, "") ||
                !call("ResgisterResponseOutputFile", {QByteArray("C:\\temp\\temp.txt")}, out, ""))
                code = kServerExecutionFailed;
            else
                responseOutputFilePath = "C:\\temp\\temp.txt";
        }
    }
    if (code != 0) {
        char buf[160];
        std::snprintf(
            buf, sizeof buf,
            "Error1: Could not instantiate the out of process server quosvr.exe.\n Error code:  0x%08X",
            code);
        std::string text = buf;
        // The bus knows no such service: nothing registered it.
        if (code == kServiceUnknown)
            text += "\nRun Regtool once, then start QuorlexDesigner2 and QuorlexFilter again.";
        box(text.c_str());
        // The failure is final: later calls of ready() and Connect() return at once, without
        // asking the bus or showing the box again.
        failed = true;
        return 0;
    }
    // This has to be set before the version is asked for. GetServerVersionNumber goes through
    // ready(), which would otherwise call Connect again and again.
    connected = true;
    // An unreadable version does not undo the connection; serverVersion just stays as it was.
    const std::string version = GetServerVersionNumber();
    if (!version.empty())
        serverVersion = version;
    return 1;
}

std::string AutoServerLink::GetServerVersionNumber()
{
    if (!ready())
        return {};
    QVariantList out;
    if (!call("getServerversionNumber", {}, out,
              "Error10:KP40 failed to obtain version number from quosvr.exe. Quosvr.exe is out of date!\n "
              "Please "
              "re-install "))
        return {};
    return text(out.value(0));
}

bool AutoServerLink::ParseVersionNumber(const std::string& textIn, int& a, int& b, int& c)
{
    std::vector<std::string> words;
    std::string word;
    // The added blank ends the last word, which would otherwise not be stored.
    for (char ch : textIn + " ") {
        if (ch == ' ' || ch == '\t' || ch == '.' || ch == '\n' || ch == '\r') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += ch;
        }
    }
    if (words.size() < 3)
        return false;
    int v[3];
    for (int i = 0; i < 3; ++i) {
        char* end = nullptr;
        const long n = std::strtol(words[size_t(i)].c_str(), &end, 10);
        if (*end != '\0')
            return false;
        v[i] = static_cast<int>(n);
    }
    a = v[0];
    b = v[1];
    c = v[2];
    return a >= 1 && b >= 0 && c >= 0;
}

// Compares part by part as numbers, so "1.10.0" is newer than "1.9.0", which a text comparison
// would get wrong. Returns 1, 0 or -1 for x newer, equal or older, and -2 when either text does
// not parse, so a negative result does not always mean older.
int AutoServerLink::CompareVersionNumbers(const std::string& x, const std::string& y)
{
    int x1, x2, x3, y1, y2, y3;
    if (!ParseVersionNumber(x, x1, x2, x3) || !ParseVersionNumber(y, y1, y2, y3))
        return -2;
    if (x1 != y1)
        return x1 > y1 ? 1 : -1;
    if (x2 != y2)
        return x2 > y2 ? 1 : -1;
    if (x3 != y3)
        return x3 > y3 ? 1 : -1;
    return 0;
}

// Accepts 1.0.0 and newer, and also an empty serverVersion, which means that none was read. Text
// that does not parse, such as "0.9.1", counts as incompatible. The result is only advice: the
// link's own methods that call this go on regardless.
int AutoServerLink::CheckServerVersion()
{
    if (serverVersion.empty())
        return 1;
    int a, b, c;
    const bool parses = ParseVersionNumber(serverVersion, a, b, c);
    const int cmp = CompareVersionNumbers(serverVersion, "1.0.0");
    if (parses && (cmp == 0 || cmp == 1))
        return 1;
    std::string warning =
        parses ? "The installed version of quosvr.exe (" + serverVersion +
                     ") is incompatible with this release\n"
               : std::string("The installed version of quosvr.exe  is incompatible with this release\n");
    warning += "The operation of Quorlex Software may not be correct";
    warning += "Please verify that your installation is correct or reinstall Quorlex software\n";
    // The box appears for the first warning only, while the count goes on rising.
    if (versionWarnings == 0)
        box(warning);
    ++versionWarnings;
    return 0;
}
