#pragma once
// The command server's object: the registered window, wake-up message and command file, the
// command-in-progress flag and the response that clients read.
#include "autoserver/PeerMonitor.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quosvr {

class CKP40Server
{
public:
    // Posts a message to the registered window of the command server reached by busName.
    using Poster = std::function<void(const std::string& busName, uint32_t window, uint32_t message,
                                      uint64_t wparam, int64_t lparam)>;
    static void SetPoster(Poster poster);

    CKP40Server();
    ~CKP40Server(); // the last release

    // IKP40Server, in slot order; outputs not written stay 0.
    void RegisterWindowHandle_ProcessID_WakeUpCommand(uint32_t processId, uint32_t windowHandle,
                                                      uint32_t wakeUpCommand,
                                                      const std::string& callerBusName);
    void Register_Incoming_Command_file(const std::string& path);
    void CommandProcessed();
    void SendPartialServerResponse(const std::string& piece);
    void SendFinalServerResponseBuffer(const std::string& piece);
    void ReportCommandServerNameAndVersion(const std::string& version, const std::string& name);
    void SetDebugTraceStatus(int16_t status);

    // The relay's side for clients.
    void setCommandInProgressStatus(int status);
    void PostWakeUp();
    // Takes up to requested characters of the response.
    std::string getReponseData(int requested);
    void WriteLogLine(const std::string& text);

    uint32_t windowHandle = 0xFFFFFFFFu;
    std::optional<std::string> commandFile;
    int instanceId = -1;
    int creatorThreadId = 0;
    uint32_t processId = 0;
    uint32_t wakeUpMessage = 0;
    int commandInProgress = 0;
    PeerMonitor monitor;
    int responsePieceCount = 0;
    std::optional<std::string> response;
    int responseSeekPos = 0;
    int responseEndSeekPos = -1;
    int debugTrace = 0;
    std::string logPath;
    std::optional<std::string> serverName;
    std::optional<std::string> serverVersion;
    std::string callerBusName;

private:
    void appendResponse(const std::string& piece, const char* method, bool final);
};

} // namespace quosvr
