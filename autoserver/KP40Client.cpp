/*
 * Carries a client's command text to the first live server in the shared table and hands back its
 * response in blocks. Pieces go into that server's command file; the piece that completes the
 * command sets commandInProgress and posts the wake-up. Until the flag returns to 0, further sends
 * are refused and reads give a status instead of text.
 */
#include "autoserver/KP40Client.h"

#include "autoserver/KP40Server.h"
#include "autoserver/ServerTable.h"

#include <cstdio>
#include <unistd.h>

namespace quosvr {

namespace {
constexpr size_t kPartialPiece = 2500;
constexpr int kBlock = 1000;
} // namespace

bool WriteCommandPiece(const std::string& path, const std::string& piece, bool append)
{
    FILE* f = std::fopen(path.c_str(), append ? "ab" : "wb");
    if (!f)
        return false;
    std::string text;
    text.reserve(piece.size() + piece.size() / 32);
    for (char c : piece) {
        if (c == '\n')
            text += '\r';
        text += c;
    }
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose runs even after a short write, and its own failure counts too, since buffered data
    // may reach the file only then.
    return std::fclose(f) == 0 && ok;
}

CKP40Client::CKP40Client()
{
    creatorThreadId = static_cast<int>(gettid());
    Table().AddClient(this);
}

CKP40Client::~CKP40Client()
{
    monitor.Stop();
    Table().RemoveClient(this);
}

int CKP40Client::SendMessageToServerNoWait(const std::string& piece)
{
    CKP40Server* server = Table().FirstLiveServer();
    associatedServer = server;
    if (!server)
        return 0;
    if (server->windowHandle == 0 || !server->commandFile || server->wakeUpMessage == 0 ||
        server->commandInProgress)
        return 0;
    WriteCommandPiece(*server->commandFile, piece, pieceCount != 0);
    // A command of 5200 characters comes as 2500, 2500 and 200: the first piece replaces the file,
    // the others append, and only the last posts the wake-up. A text of exactly 2500 needs one
    // more piece, which may be empty.
    if (piece.size() == kPartialPiece) {
        ++pieceCount;
        return 1;
    }
    // The status is set before the wake-up, so the old response is cleared before the command
    // server can answer.
    server->setCommandInProgressStatus(1);
    server->PostWakeUp();
    pieceCount = 0;
    return 1;
}

void CKP40Client::ReportClientProcessID(uint32_t pid)
{
    processId = pid;
    if (monitor.OpenProcess(static_cast<pid_t>(pid)) && !monitor.Running())
        monitor.Start([](const std::string&) {}); // a client's trace flag is never set
}

int CKP40Client::GetKP40ConnectionStatus() const
{
    const CKP40Server* server = Table().FirstLiveServer();
    if (!server)
        return 7;
    return server->commandInProgress ? 3 : 2;
}

int CKP40Client::ResgisterResponseOutputFile(const std::string& path)
{
    responseOutputFile = path;
    return 1;
}

int CKP40Client::GetResponseBuffer(std::string& out)
{
    CKP40Server* server = Table().FirstLiveServer();
    if (!server)
        return 7;
    if (server->commandInProgress)
        return 3;
    out = server->getReponseData(kBlock);
    return static_cast<int>(out.size());
}

int CKP40Client::getResponseBlock(std::string& data)
{
    CKP40Server* server = Table().FirstLiveServer();
    // -1 cannot be a count, so a result of 0 means that no characters are left.
    if (!server || server->commandInProgress)
        return -1;
    data = server->getReponseData(kBlock);
    return static_cast<int>(data.size());
}

uint32_t CKP40Client::getServerWindowHandle() const
{
    const CKP40Server* server = Table().FirstLiveServer();
    return server ? server->windowHandle : 0;
}

int CKP40Client::getCommandServerName(std::string& name) const
{
    const CKP40Server* server = Table().FirstLiveServer();
    if (!server || !server->serverName)
        return 0;
    name = *server->serverName;
    return 1;
}

int CKP40Client::getCommandServerVersion(std::string& version) const
{
    const CKP40Server* server = Table().FirstLiveServer();
    if (!server || !server->serverVersion)
        return 0;
    version = *server->serverVersion;
    return 1;
}

} // namespace quosvr
