// Client mode (QuorlexFilter): command texts in pieces, the waits and the response.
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

// Asks for the status first and refuses on 7 or 3. A text over 2500 characters is cut up and each
// piece goes through this same method, repeating the status check and the short pause: 6000
// characters go as 2500, 2500 and 1000. A piece fits into one call, so the recursion is one level
// deep.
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

// Drops each comment but keeps the newline that ends it, so the words of adjoining lines stay
// apart and ToCommandLines can turn that newline into a blank.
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
            // i stands on the newline just copied, and the loop's own step moves past it.
            continue;
        }
        out += textIn[i];
    }
    return out;
}

std::string AutoServerLink::ToCommandLines(const std::string& textIn)
{
    std::string t = StripLineComments(textIn);
    // The order matters. Comments had to go while newlines still marked their ends, and the old
    // newlines must become blanks before semicolons turn into new ones, or all commands would run
    // together on one line. "a;\nb;" becomes "a\n b\n".
    for (char& c : t)
        if (c == '\n')
            c = ' ';
    for (char& c : t)
        if (c == ';')
            c = '\n';
    // SendCommand cuts at 2500, so a text of 5000 would end in a full piece; the filler adds a
    // short one after it. It comes after the stripping, which would remove it.
    if (!t.empty() && t.size() % kPieceSize == 0)
        t += "//this is a useless comment to increase buffer size\n";
    return t;
}

int AutoServerLink::SendCommandText(const std::string& textIn)
{
    return SendCommand(ToCommandLines(textIn));
}

// Polls every 250 ms until the status is 2. Only the sleeps are counted, so the time spent in the
// calls comes on top. A timeout of 1000 gives at most four polls, and 0 gives none, so a result of
// 0 can follow a command that was sent.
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

// Blocks are appended to response, which is not cleared first, so callers should pass it empty.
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
        // A size of -1 adds no text but keeps the reading going, unlike 0.
        if (size != -1)
            response += text(out.value(0));
        sleepMs(10);
    }
    // The joined text is searched, so a marker split over two blocks is still found. The result
    // stays 1, and callers have to look into response themselves.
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

// The second value of the reply decides whether the first is used: zero gives an empty name, still
// with result 1. When the result is 0, name keeps its old value.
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
