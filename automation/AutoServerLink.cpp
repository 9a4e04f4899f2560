/*
 * Carries commands and answers between a client and the design program through the Quosvr service
 * on the D-Bus session bus. One class plays either part: in client mode it sends commands and
 * collects answers, otherwise it registers a window and a command file and returns responses.
 * These operations first pass ready(), which connects on first use; Connect obtains the remote
 * object path that call() then needs. call() prints, logs and shows a failure itself, so callers
 * only turn it into 0 or an empty text. A failed connection is remembered and not tried again.
 */
#include "automation/AutoServerLink.h"

#include "foundation/core/MessageHook.h"
#include "platform/Folders.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

const QString kFactoryIface = QStringLiteral("KP40AutoServer.ClassFactory");
const QString kWindowPath = QStringLiteral("/KP40AutoServer/Window");

QByteArray bytes(const std::string& s)
{
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// A text from Quosvr: its bytes up to the first zero byte.
std::string text(const QVariant& v)
{
    const QByteArray b = v.toByteArray();
    const qsizetype zero = b.indexOf('\0');
    return std::string(b.constData(), static_cast<size_t>(zero < 0 ? b.size() : zero));
}

std::string hex8(uint32_t code)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", code);
    return buf;
}

void box(const std::string& text)
{
    vemo::showMessage(vemo::MessageKind::Warning, text, "QuorlexDesigner2");
}

void sleepMs(int ms)
{
    QThread::msleep(static_cast<unsigned long>(ms));
}

} // namespace

// Reached over the bus once RegisterWindowHandle has exported this object. Messages for another
// window are dropped, and window 0 means that none is registered.
void AutoServerWindowTarget::PostMessage(uint w, uint message, qulonglong wparam, qlonglong lparam)
{
    if (w == window && window != 0 && handler)
        handler(message, wparam, lparam);
}

uint32_t BusErrorCode(const QString& errorName)
{
    return errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ? 0x80040154u
                                                                                   : 0x80080005u;
}

AutoServerLink::AutoServerLink(bool clientMode, std::string path)
    : clientMode(clientMode), bus(QDBusConnection::sessionBus())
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

AutoServerLink::~AutoServerLink()
{
    if (connected && !objectPath.isEmpty()) {
        QVariantList out;
        QDBusMessage m = QDBusMessage::createMethodCall(
            QLatin1String(clientMode ? "KP40AutoServer.KP40Client" : "KP40AutoServer.KP40Server"), objectPath,
            QStringLiteral("KP40AutoServer.Object"), QStringLiteral("Release"));
        const QDBusMessage reply = bus.call(m);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            DumpComError(reply.errorName(), reply.errorMessage());
            ReportComError(reply.errorName(), reply.errorMessage(),
                           "Error2: failed to detach from quosvr. Intallation may not be correct!");
        }
    }
    if (windowTarget) {
        bus.unregisterObject(kWindowPath);
        delete windowTarget;
    }
    magic = ~magic;
}

// An empty path or a file that cannot be opened is passed over silently, so writing the log does
// not stop the caller. Without append the old content is cut off first.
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

// Sends one method call and waits for the reply. out is replaced only on success; on failure the
// error has been reported with context before false returns. It needs objectPath but does not test
// connected, which lets Connect use it before the link counts as connected.
bool AutoServerLink::call(const char* method, const QVariantList& args, QVariantList& out,
                          const std::string& context)
{
    QDBusMessage m = QDBusMessage::createMethodCall(
        QLatin1String(clientMode ? "KP40AutoServer.KP40Client" : "KP40AutoServer.KP40Server"), objectPath,
        QLatin1String(clientMode ? "KP40AutoServer.IKP40Client" : "KP40AutoServer.IKP40Server"),
        QLatin1String(method));
    m.setArguments(args);
    const QDBusMessage reply = bus.call(m);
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
    // Without a bus an error reply is made up locally, so a missing bus and a refusing service
    // take the same path below.
    QDBusMessage reply = bus.isConnected()
                             ? bus.call(m)
                             : QDBusMessage::createError(QDBusError::Disconnected, bus.lastError().message());
    uint32_t code = 0;
    if (reply.type() != QDBusMessage::ReplyMessage) {
        code = BusErrorCode(reply.errorName());
        DumpComError(reply.errorName(), reply.errorMessage());
        ReportComError(reply.errorName(), reply.errorMessage(), "");
    } else {
        objectPath = reply.arguments().value(0).value<QDBusObjectPath>().path();
        if (clientMode) {
            QVariantList out;
            // A failure of either registration makes the whole connection fail, and the second is
            // not tried when the first has failed.
            if (!call("ReportClientProcessID", {uint(getpid())}, out, "") ||
                !call("ResgisterResponseOutputFile", {QByteArray("C:\\temp\\temp.txt")}, out, ""))
                code = 0x80080005u;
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
        box(buf);
        // This lasts for the life of the link: later calls return 0 at once, so the box is not
        // repeated.
        failed = true;
        return 0;
    }
    // Must be set before the version is asked for: GetServerVersionNumber goes through ready(),
    // which would otherwise enter Connect again.
    connected = true;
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
    // The added blank closes the last word, which would otherwise never reach the list.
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

// Gives 1, 0 or -1 for a newer, equal or older x, and -2 when either text cannot be read. Parts
// are compared as numbers, so 1.10.0 is newer than 1.9.0.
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

// An unknown, empty version is accepted. The warning box comes only the first time, while the
// count goes on. The callers here want the warning and carry on whatever the result.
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
    if (versionWarnings == 0)
        box(warning);
    ++versionWarnings;
    return 0;
}

void AutoServerLink::SetWindowMessageHandler(AutoServerWindowTarget::Handler handler)
{
    if (!windowTarget)
        windowTarget = new AutoServerWindowTarget;
    windowTarget->handler = std::move(handler);
}

// The handler may be set before or after this call, as either method creates the target. Window
// and bus object are in place before Quosvr hears of them, so a message sent at once finds them.
// Quosvr answers 0 for success, which becomes 1 here.
int AutoServerLink::RegisterWindowHandle(uint32_t message, uint32_t window)
{
    if (clientMode || !ready())
        return 0;
    if (!windowTarget)
        windowTarget = new AutoServerWindowTarget;
    windowTarget->window = window;
    if (bus.objectRegisteredAt(kWindowPath) != windowTarget)
        bus.registerObject(kWindowPath, windowTarget, QDBusConnection::ExportAllSlots);
    QVariantList out;
    if (!call("RegisterWindowHandle_ProcessID_WakeUpCommand", {uint(getpid()), uint(window), uint(message)},
              out, ""))
        return 0;
    return out.value(0).toInt() == 0 ? 1 : 0;
}

int AutoServerLink::RegisterCommandFile(const std::string& path)
{
    if (clientMode || !ready())
        return 0;
    QVariantList out;
    if (!call("Register_Incoming_Command_file", {bytes(path)}, out,
              "Error3:failed to register Path name to quosvr."))
        return 0;
    commandFilePath = path;
    return 1;
}

int AutoServerLink::ReportCommandServerNameAndVersion(const std::string& version, const std::string& name)
{
    if (clientMode || !ready())
        return 0;
    QVariantList out;
    return call("ReportCommandServerNameAndVersion", {bytes(version), bytes(name)}, out,
                "Error11:KP40 failed to obtain Command Server name from quosvr.exe! ")
               ? 1
               : 0;
}

int AutoServerLink::SendCommandProcessed(int status)
{
    if (clientMode || !ready())
        return 0;
    CheckServerVersion();
    QVariantList out;
    if (!call("CommandProcessed", {QByteArray("complete"), status}, out,
              "Error7: KP40 failed to send response to Client. Contact Quorlex Software group"))
        return 0;
    return out.value(0).toInt() == 0 ? 1 : 0;
}

// Sends partial pieces of kPieceSize and closes with a final buffer that is never empty. With a
// piece size K, 2K+5 bytes go as two partial pieces and a final 5 bytes; exactly 2K go as two
// partial pieces and then the filler comment line; an empty text sends the filler alone.
int AutoServerLink::SendResponse(const std::string& textIn)
{
    if (clientMode || !ready())
        return 0;
    CheckServerVersion();
    const char* const context =
        "Error8:KP40 failed to send response to Client. Contact Quorlex Software group";
    QVariantList out;
    size_t pos = 0;
    while (textIn.size() - pos > kPieceSize) {
        if (!call("SendPartialServerResponse", {bytes(textIn.substr(pos, kPieceSize)), 1}, out, context))
            return 0;
        pos += kPieceSize;
    }
    std::string rest = textIn.substr(pos);
    if (rest.size() == kPieceSize) {
        if (!call("SendPartialServerResponse", {bytes(rest), 1}, out, context))
            return 0;
        rest.clear();
    }
    if (rest.empty())
        rest = "//\n";
    return call("SendFinalServerResponseBuffer", {bytes(rest), 1}, out, context) ? 1 : 0;
}

// Nothing is put between the lines, so each must bring its own line end.
int AutoServerLink::SendResponseArray(const std::vector<std::string>& lines)
{
    if (clientMode || !ready())
        return 0;
    CheckServerVersion();
    std::string joined;
    for (const auto& l : lines)
        joined += l;
    return SendResponse(joined);
}

// Asks for the status first and sends nothing when it is 7, no program connected, or 3, busy with
// a command.
int AutoServerLink::SendCommand(const std::string& textIn)
{
    if (!clientMode || !ready())
        return 0;
    QVariantList out;
    if (!call(
            "GetKP40ConnectionStatus", {}, out,
            "Error5: Failed when attempting to get QuorlexDesigner2 status. Contact Quorlex Software Group"))
        return 0;
    const int status = out.value(0).toInt();
    if (status == 7) {
        box("Unable to send a message to the QuorlexDesigner2. Are you sure one is running and connected?");
        return 0;
    }
    if (status == 3) {
        box("Unable to send a message to QuorlexDesigner2 as it is currently processing a command\n"
            "QuorlexDesigner2 will accept new commands when it is done processing the current Command");
        return 0;
    }
    // Pieces go back through this method, now short enough to skip this branch, so each has its
    // own status check and pause. The loop stops with 1 to kPieceSize bytes left, which go out
    // after it.
    if (textIn.size() > kPieceSize) {
        sleepMs(100);
        size_t pos = 0;
        while (textIn.size() - pos > kPieceSize) {
            SendCommand(textIn.substr(pos, kPieceSize));
            pos += kPieceSize;
        }
        if (pos < textIn.size())
            SendCommand(textIn.substr(pos));
        return 1;
    }
    sleepMs(10);
    if (!call("SendMessageToServerNoWait", {bytes(textIn)}, out,
              "Error6: Failed when attempting to send a message to QuorlexDesigner2. Contact Quorlex "
              "Software group"))
        return 0;
    return out.value(0).toInt();
}

// Drops text from "//" to the end of the line but keeps the line end, so the number of lines stays
// the same. Quotes have no meaning here: "//" inside them starts a comment too.
std::string AutoServerLink::StripLineComments(const std::string& textIn)
{
    std::string out;
    out.reserve(textIn.size());
    for (size_t i = 0; i < textIn.size(); ++i) {
        if (textIn[i] == '/' && i + 1 < textIn.size() && textIn[i + 1] == '/') {
            while (i < textIn.size() && textIn[i] != '\n')
                ++i;
            if (i < textIn.size())
                out += '\n';
            continue;
        }
        out += textIn[i];
    }
    return out;
}

// Makes one line per command, ending where its semicolon stood. The order of steps is fixed:
// comments need the original line ends to stop at, and those must become blanks before semicolons
// turn into new ones. A command written over two lines, "a" and "b;", becomes the single line "a
// b".
std::string AutoServerLink::ToCommandLines(const std::string& textIn)
{
    std::string t = StripLineComments(textIn);
    for (char& c : t)
        if (c == '\n')
            c = ' ';
    for (char& c : t)
        if (c == ';')
            c = '\n';
    // An exact multiple of kPieceSize would make SendCommand's last piece a full one; the extra
    // comment line is there to avoid that. Empty text stays empty.
    if (!t.empty() && t.size() % kPieceSize == 0)
        t += "//this is a useless comment to increase buffer size\n";
    return t;
}

int AutoServerLink::SendCommandText(const std::string& textIn)
{
    return SendCommand(ToCommandLines(textIn));
}

// Polls every 250 ms until status 2 reports success; 7 gives up at once. Only the pauses count
// towards the limit, not the time spent in calls: a limit of 1000 asks at 0, 250, 500 and 750 and
// then returns 0, and a limit of 0 never asks.
int AutoServerLink::SendCommandAndWait(const std::string& textIn, int timeoutMs)
{
    if (!SendCommandText(textIn))
        return 0;
    for (int elapsed = 0; elapsed < timeoutMs; elapsed += 250) {
        QVariantList out;
        if (!call("GetKP40ConnectionStatus", {}, out,
                  "Error5: Failed when attempting to get QuorlexDesigner2 status. Contact Quorlex Software "
                  "Group"))
            return 0;
        const int status = out.value(0).toInt();
        if (status == 2)
            return 1;
        if (status == 7) {
            box("It appears that the KP40 has failed");
            return 0;
        }
        sleepMs(250);
    }
    return 0;
}

// Waiting and reading each get the full timeoutMs, so the call may take about twice that. Text is
// appended to response, and whatever it held stays in front. The result 1 means the command was
// processed; an error marker in the answer brings up a box but does not change the result.
int AutoServerLink::SendCommandGetResponse(const std::string& textIn, int timeoutMs, std::string& response)
{
    if (!SendCommandAndWait(textIn, timeoutMs))
        return 0;
    // Reading ends with an empty block, or when the call's time is up.
    for (int elapsed = 0; elapsed <= timeoutMs; elapsed += 10) {
        QVariantList out;
        if (!call("getResponseBlock", {}, out,
                  "Error4: Failed when attempting to get response from QuorlexDesigner2.  "))
            break;
        const int size = out.value(1).toInt();
        if (size == 0)
            break;
        // A size of -1 adds no text: the loop pauses and asks again.
        if (size != -1)
            response += text(out.value(0));
        sleepMs(10);
    }
    if (response.find("KP40_AUTO_COMMAND_ERROR") != std::string::npos)
        box(response);
    return 1;
}

int AutoServerLink::GetServerWindowHandle(uint32_t& handle)
{
    if (!clientMode || !ready())
        return 0;
    CheckServerVersion();
    QVariantList out;
    if (!call("getServerWindowHandle", {}, out,
              "Error9:KP40 failed to get Window handle from server Contact Quorlex Software group"))
        return 0;
    handle = out.value(0).toUInt();
    return 1;
}

// The second reply value tells whether the first is to be used; zero gives an empty name and still
// returns 1. When 0 is returned, name is left as it was.
int AutoServerLink::GetCommandServerName(std::string& name)
{
    if (!clientMode || !ready())
        return 0;
    QVariantList out;
    if (!call("getCommandServerName", {}, out,
              "Error12:KP40 failed to obtain Command Server name from quosvr.exe! "))
        return 0;
    name = out.value(1).toInt() ? text(out.value(0)) : std::string();
    return 1;
}

int AutoServerLink::GetCommandServerVersion(std::string& version)
{
    if (!clientMode || !ready())
        return 0;
    QVariantList out;
    if (!call("getCommandServerVersion", {}, out,
              "Error13:KP40 failed to obtain Command Server version number from quosvr.exe! "))
        return 0;
    version = out.value(1).toInt() ? text(out.value(0)) : std::string();
    return 1;
}
