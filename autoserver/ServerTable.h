#pragma once
// The table of live objects: ten command-server slots and ten client slots.
#include <array>
#include <mutex>

namespace quosvr {

class CKP40Server;
class CKP40Client;

class ServerTableClass
{
public:
    static constexpr int kSlots = 10;

    ServerTableClass() = default;
    ~ServerTableClass() { magic = 75896; }

    int AddServer(CKP40Server* server);
    int AddClient(CKP40Client* client);
    int RemoveServer(CKP40Server* server);
    int RemoveClient(CKP40Client* client);
    CKP40Client* GetClient(int i) const;
    // The object of the lowest server slot whose peer is not gone.
    CKP40Server* FirstLiveServer() const;
    // True when no registered object is left or every one's peer is gone; the process ends then.
    bool AllPeersGone();

    void Lock() { mutex_.lock(); }
    void Unlock() { mutex_.unlock(); }

    int magic = 75897;

private:
    std::array<CKP40Server*, kSlots> servers_{};
    std::array<CKP40Client*, kSlots> clients_{};
    mutable std::recursive_mutex mutex_;
};
ServerTableClass& Table();

} // namespace quosvr
