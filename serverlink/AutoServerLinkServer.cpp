// Server mode (VEMO): the window Quosvr posts to, the command file, responses and completion.
#include "serverlink/AutoServerLink.h"
#include "serverlink/LinkDetail.h"

#include "foundation/core/MessageHook.h"
#include "platform/Folders.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace autoserver_link_detail;

// Zero in window or wakeUpMessage means nothing is registered yet, so a message carrying zeros is
// dropped instead of matching the defaults.
void AutoServerWindowTarget::PostMessage(uint w, uint message, qulonglong wparam, qlonglong lparam)
{
    if (w != window || window == 0 || message != wakeUpMessage || wakeUpMessage == 0 || !handler)
        return;
    // Direct calls within the program skip this test. Over the bus, serviceOwner gives the unique
    // name of the connection holding kServerName and service() gives the sender's, so the two can
    // be compared. Without an owner the message is dropped.
    if (calledFromDBus()) {
        QDBusConnectionInterface* names = connection().interface();
        const QString owner = names ? names->serviceOwner(kServerName).value() : QString();
        if (owner.isEmpty() || owner != QDBusContext::message().service())
            return;
    }
    handler(message, wparam, lparam);
}

// Works before or after RegisterWindowHandle: whichever runs first creates the target, and the
// link's destructor deletes it.
void AutoServerLink::SetWindowMessageHandler(AutoServerWindowTarget::Handler handler)
{
    if (!windowTarget)
        windowTarget = new AutoServerWindowTarget;
    windowTarget->handler = std::move(handler);
}

int AutoServerLink::RegisterWindowHandle(uint32_t message, uint32_t window)
{
    if (clientMode || !ready())
        return 0;
    if (!windowTarget)
        windowTarget = new AutoServerWindowTarget;
    windowTarget->window = window;
    windowTarget->wakeUpMessage = message;
    // The target goes on the bus before Quosvr hears of the window, so a message posted at once
    // finds it. Registering again keeps the object already at the path and only changes its
    // numbers.
    if (Bus().objectRegisteredAt(kWindowPath) != windowTarget)
        Bus().registerObject(kWindowPath, windowTarget, QDBusConnection::ExportAllSlots);
    QVariantList out;
    if (!call("RegisterWindowHandle_ProcessID_WakeUpCommand", {uint(getpid()), uint(window), uint(message)},
              out, ""))
        return 0;
    // The reply's 0 becomes this method's 1, the link's own sign of success.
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
    // Kept only once the call has succeeded, so a failed attempt leaves the earlier path in place.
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

// Sends full pieces as partial buffers and closes with one final buffer that stays shorter than
// 2500. 6000 characters go as two partials and a final 1000; 5000 go as two partials and a final
// "//" line, and an empty text as that line alone. The first failed call ends the sending, with
// earlier pieces already gone.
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

// The lines are joined with nothing between them, so each must bring its own newline. An empty
// list still sends a final buffer, by way of SendResponse.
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
