/*
 * Registers the live command servers and clients by raw pointer, in the first free slot of one of
 * two fixed arrays, and answers from them whether a peer is still there. The methods take the one
 * mutex themselves; it is recursive, so a caller can hold Lock() across several calls. The objects
 * are not deleted here. A pointer handed out is no longer covered by the lock, so a caller that
 * needs its slot unchanged holds Lock() while using it.
 */
#include "autoserver/ServerTable.h"

#include "autoserver/KP40Client.h"
#include "autoserver/KP40Server.h"

namespace quosvr {

namespace {
template <typename T> int addTo(std::array<T*, ServerTableClass::kSlots>& slots, T* object)
{
    for (int i = 0; i < ServerTableClass::kSlots; ++i)
        if (!slots[i]) {
            slots[i] = object;
            return i;
        }
    // With ten slots taken, an eleventh object is not stored and gets -1.
    return -1;
}
template <typename T> int removeFrom(std::array<T*, ServerTableClass::kSlots>& slots, T* object)
{
    // Frees the first match only; an object added twice needs two removals.
    for (int i = 0; i < ServerTableClass::kSlots; ++i)
        if (slots[i] == object) {
            slots[i] = nullptr;
            return i;
        }
    return -1;
}
} // namespace

int ServerTableClass::AddServer(CKP40Server* server)
{
    std::lock_guard lock(mutex_);
    return addTo(servers_, server);
}

int ServerTableClass::AddClient(CKP40Client* client)
{
    std::lock_guard lock(mutex_);
    return addTo(clients_, client);
}

int ServerTableClass::RemoveServer(CKP40Server* server)
{
    std::lock_guard lock(mutex_);
    return removeFrom(servers_, server);
}

int ServerTableClass::RemoveClient(CKP40Client* client)
{
    std::lock_guard lock(mutex_);
    return removeFrom(clients_, client);
}

CKP40Client* ServerTableClass::GetClient(int i) const
{
    if (i < 0 || i >= kSlots)
        return nullptr;
    std::lock_guard lock(mutex_);
    return clients_[i];
}

CKP40Server* ServerTableClass::FirstLiveServer() const
{
    std::lock_guard lock(mutex_);
    for (CKP40Server* s : servers_)
        if (s && !s->monitor.peerGone)
            return s;
    return nullptr;
}

bool ServerTableClass::AllPeersGone()
{
    std::lock_guard lock(mutex_);
    int registered = 0;
    int live = 0;
    for (CKP40Server* s : servers_)
        if (s) {
            ++registered;
            live += s->monitor.peerGone ? 0 : 1;
        }
    for (CKP40Client* c : clients_)
        if (c) {
            ++registered;
            live += c->monitor.peerGone ? 0 : 1;
        }
    // One server with peerGone set and one client without it give registered 2 and live 1, so the
    // answer is false.
    return registered == 0 || live == 0;
}

ServerTableClass& Table()
{
    static ServerTableClass table;
    return table;
}

} // namespace quosvr
