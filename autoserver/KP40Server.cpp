/*
 * Holds one command server's registration, its in-progress flag and the response text that passes
 * from it to clients. A client's send moves the flag from 0 to 1, which clears the old response,
 * and posts the wake-up. The command server appends its answer in pieces and calls
 * CommandProcessed, after which clients take the text block by block. The response outlives the
 * flag, and the reading position is kept here, not in the client.
 */
#include "autoserver/KP40Server.h"

#include "autoserver/KP40Client.h"
#include "autoserver/ServerModule.h"
#include "autoserver/ServerTable.h"

#include <cstdarg>
#include <cstdio>
#include <unistd.h>

namespace quosvr {

namespace {
// A static inside the function is built at its first use, whatever the order of initialization
// across files. While it is empty, before SetPoster, PostWakeUp does nothing.
CKP40Server::Poster& poster()
{
    static CKP40Server::Poster p;
    return p;
}

std::string format(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    // vsnprintf uses up its argument list, so the measuring pass gets a copy and the real write
    // the original. The string holds n characters, and the size + 1 passed below covers the
    // terminator it already has room for.
    va_list copy;
    va_copy(copy, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(out.data(), out.size() + 1, fmt, ap);
    va_end(ap);
    return out;
}
} // namespace

void CKP40Server::SetPoster(Poster p)
{
    poster() = std::move(p);
}

CKP40Server::CKP40Server()
{
    creatorThreadId = static_cast<int>(gettid());
    logPath = Process().logPath;
    instanceId = Table().AddServer(this);
    // Instance 0 starts the log afresh; the other instances leave its content alone. This line is
    // written even though debugTrace is still 0.
    if (instanceId == 0)
        WriteServerLogFile(logPath, format("start server version %s \n", kServerVersion), false);
    WriteLogLine(
        format("Construct server Instance ID %d, thread Id = %ld", instanceId, long(creatorThreadId)));
}

CKP40Server::~CKP40Server()
{
    // The monitor's thread logs through this object, so it must have ended before any member goes
    // away.
    monitor.Stop();
    // Clients keep a plain pointer to their server; clearing it here leaves none pointing at a
    // destroyed object.
    for (int i = 0; i < ServerTableClass::kSlots; ++i)
        if (CKP40Client* c = Table().GetClient(i); c && c->associatedServer == this)
            c->associatedServer = nullptr;
    Table().RemoveServer(this);
    WriteLogLine(
        format("Destruct server Instance ID %d, thread Id = %ld", instanceId, long(creatorThreadId)));
}

void CKP40Server::WriteLogLine(const std::string& text)
{
    if (!debugTrace)
        return;
    // The interval is taken only when a line is to be written, so it measures the time since the
    // previous trace line of any instance, not just this one.
    const long ms = TakeLogInterval();
    WriteServerLogFile(
        logPath,
        format("CKP40Server: %ld,tid = %d,pid = %d,   %s\n", ms, instanceId, int(getpid()), text.c_str()),
        true);
}

void CKP40Server::RegisterWindowHandle_ProcessID_WakeUpCommand(uint32_t pid, uint32_t window, uint32_t wakeUp,
                                                               const std::string& caller)
{
    WriteLogLine("CKP40Server::RegisterWindowHandle_ProcessID_WakeUpCommand");
    processId = pid;
    windowHandle = window;
    wakeUpMessage = wakeUp;
    callerBusName = caller;
    WriteLogLine(format("Register...ProcessId = %ld, WindowHandle = %ld, WakeUpCommand = %ld", long(pid),
                        long(window), long(wakeUp)));
    if (monitor.OpenProcess(static_cast<pid_t>(pid)) && !monitor.Running())
        monitor.Start([this](const std::string& text) { WriteLogLine(text); });
}

void CKP40Server::Register_Incoming_Command_file(const std::string& path)
{
    WriteLogLine("ENTER: STDMETHODIMP CKP40Server::Register_Incoming_Command_file");
    WriteLogLine(format("CKP40Server::Register_Incoming_Command_file = %s", path.c_str()));
    WriteLogLine("point1: STDMETHODIMP CKP40Server::Register_Incoming_Command_file");
    commandFile = path;
    WriteLogLine("point2: STDMETHODIMP CKP40Server::Register_Incoming_Command_file");
}

void CKP40Server::CommandProcessed()
{
    WriteLogLine("CKP40Server::CommandProcessed");
    commandInProgress = 0;
}

void CKP40Server::setCommandInProgressStatus(int status)
{
    WriteLogLine("PATH61: CKP40Server::setCommandInProgressStatus");
    // Only the step from 0 to 1 discards the old response. Setting 1 again in mid-command keeps
    // the pieces already received.
    if (status == 1 && commandInProgress == 0) {
        WriteLogLine("PATH62: CKP40Server::setCommandInProgressStatus");
        response.reset();
        responseSeekPos = 0;
        responseEndSeekPos = -1;
    }
    commandInProgress = status;
    WriteLogLine("PATH63: CKP40Server::setCommandInProgressStatus");
}

void CKP40Server::PostWakeUp()
{
    if (poster())
        poster()(callerBusName, windowHandle, wakeUpMessage, 1, 1);
}

void CKP40Server::appendResponse(const std::string& piece, const char* method, bool final)
{
    if (!commandInProgress)
        WriteLogLine(format("CKP40Server::%s rejected! NO command in progress", method));
    CKP40Client* client = nullptr;
    for (int i = 0; i < ServerTableClass::kSlots && !client; ++i)
        if (CKP40Client* c = Table().GetClient(i); c && c->associatedServer == this)
            client = c;
    if (!client || (final && !client->responseOutputFile))
        WriteLogLine(format("CKP40Server::%s rejected! NO No Asociated Client found", method));
    if (!response)
        response.emplace();
    response->append(piece);
    responseEndSeekPos = static_cast<int>(response->size()) - 1;
    WriteLogLine(format("CKP40Server::%s Accepted buffersize = %d", method, int(piece.size())));
}

void CKP40Server::SendPartialServerResponse(const std::string& piece)
{
    appendResponse(piece, "SendPartialServerResponse", false);
    ++responsePieceCount;
}

void CKP40Server::SendFinalServerResponseBuffer(const std::string& piece)
{
    appendResponse(piece, "SendFinalServerResponseBuffer", true);
    responsePieceCount = 0;
}

std::string CKP40Server::getReponseData(int requested)
{
    WriteLogLine(format("PATH1: CKP40Server::getReponseData: responseEndSeekPos = %d, responseSeekPos = %d, "
                        "sizeRequested = %d  ",
                        responseEndSeekPos, responseSeekPos, requested));
    std::string out;
    if (!response)
        return out;
    // With responseEndSeekPos at 2500 and requests of 1000, the calls return 1000, 1000 and 500
    // characters; the last one drops the buffer, and later calls return an empty string until a
    // new response arrives. A request equal to what remains takes the other branch, so the buffer
    // is dropped only on the following call.
    const int remaining = responseEndSeekPos - responseSeekPos;
    if (requested > remaining) {
        if (remaining > 0)
            out = response->substr(static_cast<size_t>(responseSeekPos), static_cast<size_t>(remaining));
        responseSeekPos += remaining > 0 ? remaining : 0;
        response.reset();
    } else {
        WriteLogLine("PATH4: CKP40Server::getReponseData");
        out = response->substr(static_cast<size_t>(responseSeekPos), static_cast<size_t>(requested));
        responseSeekPos += requested;
        WriteLogLine("PATH6: CKP40Server::getReponseData");
    }
    WriteLogLine(format("PATH5: CKP40Server::getReponseData: responseEndSeekPos = %d, responseSeekPos = %d, "
                        "sizeRequested = %d  ",
                        responseEndSeekPos, responseSeekPos, requested));
    return out;
}

void CKP40Server::ReportCommandServerNameAndVersion(const std::string& version, const std::string& name)
{
    WriteLogLine("ENTER: STDMETHODIMP CKP40Server::ReportCommandServerNameAndVersion");
    WriteLogLine("point1: CKP40Server::ReportCommandServerNameAndVersion");
    // An empty text is stored as no value, and the client's getters then return 0 without touching
    // their output.
    serverVersion.reset();
    if (!version.empty())
        serverVersion = version;
    WriteLogLine("point2: CKP40Server::ReportCommandServerNameAndVersion");
    serverName.reset();
    if (!name.empty())
        serverName = name;
    WriteLogLine("point3: CKP40Server::ReportCommandServerNameAndVersion");
    WriteLogLine(format("CKP40Server::ReportCommandServerNameAndVersion. Version = %s, name = %s",
                        version.c_str(), name.c_str()));
    WriteLogLine("point4: CKP40Server::ReportCommandServerNameAndVersion");
}

void CKP40Server::SetDebugTraceStatus(int16_t status)
{
    // The two trace lines fall on either side of the change: switching the trace on writes only
    // EXIT, switching it off only ENTER.
    WriteLogLine("ENTER: STDMETHODIMP CKP40Server::SetDebugTraceStatus(SHORT DebugTraceStatus)");
    debugTrace = status != 0 ? 1 : 0;
    WriteLogLine("EXIT: STDMETHODIMP CKP40Server::SetDebugTraceStatus(SHORT DebugTraceStatus)");
}

} // namespace quosvr
