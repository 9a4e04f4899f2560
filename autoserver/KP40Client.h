#pragma once
// A client's object: sends command pieces to the live command server and reads its response.
#include "autoserver/PeerMonitor.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quosvr {

class CKP40Server;

class CKP40Client
{
public:
    CKP40Client();
    ~CKP40Client(); // the last release

    // IKP40Client, in slot order; outputs not written stay 0.
    int SendMessageToServerNoWait(const std::string& piece);
    void ReportClientProcessID(uint32_t pid);
    int GetKP40ConnectionStatus() const;
    int ResgisterResponseOutputFile(const std::string& path);
    // The status (7, 3) or the count of the characters taken into response.
    int GetResponseBuffer(std::string& response);
    // The count, or -1 while no live server is ready.
    int getResponseBlock(std::string& data);
    uint32_t getServerWindowHandle() const;
    int getCommandServerName(std::string& name) const;
    int getCommandServerVersion(std::string& version) const;

    int creatorThreadId = 0;
    int pieceCount = 0;
    uint32_t processId = 0;
    PeerMonitor monitor;
    CKP40Server* associatedServer = nullptr;
    std::optional<std::string> responseOutputFile;
};

// Writes a command piece in text mode: each newline stored as carriage return and newline.
bool WriteCommandPiece(const std::string& path, const std::string& piece, bool append);

} // namespace quosvr
