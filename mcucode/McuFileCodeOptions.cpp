/*
 * Keeps the C-code generation settings and three choices per chip, which hold only while that chip
 * is in the design. Reads go through lookup, which replaces a stale entry with the default, and
 * writes go through store. The map getters erase stale entries from the member map before copying
 * it, so even reading can change the stored state.
 */
#include "mcucode/McuFileCodeOptions.h"

#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "foundation/Singleton.h"
#include "platform/Folders.h"

#include <vector>

McuFileCodeOptions::McuFileCodeOptions()
{
    SetDefaults();
}

void McuFileCodeOptions::SetDefaults()
{
    myPrefix = "kp_";
    myTruncate = true;
    myTruncateCount = 31;
    myCrc16Mode = 0;
    myFiles = McuFileSettings();
    myFiles.specified = GetCircuitsFolder();
    myFiles.directory = myFiles.specified;
    myReconfig.clear();
    pruned(myPrimaryConfig);
    pruned(myClocks);
}

// The pointer may be that of a deleted chip, so ChipManager is asked about the address first and
// GetId() is called only when it is found there.
bool McuFileCodeOptions::isLive(const chip* c, int id)
{
    if (!c || !Singleton<ChipManager>::Instance()->ContainsChip(c))
        return false;
    return c->GetId() == id;
}

// With id 7 stored and a chip of id 12 now at the same address, the entry is erased and made anew
// with id 12 and the fallback. Null is not live, so reading it gives the fallback whatever was
// stored.
template <class T> T& McuFileCodeOptions::lookup(ChipMap<T>& map, const chip* c, const T& fallback)
{
    auto it = map.find(c);
    if (it != map.end() && !isLive(c, it->second.id)) {
        map.erase(it);
        it = map.end();
    }
    if (it == map.end())
        it = map.emplace(c, Entry<T>{c ? c->GetId() : 0, fallback}).first;
    return it->second.value;
}

template <class T> void McuFileCodeOptions::store(ChipMap<T>& map, const chip* c, const T& value)
{
    map[c] = Entry<T>{c ? c->GetId() : 0, value};
}

template <class T> std::map<const chip*, T> McuFileCodeOptions::pruned(ChipMap<T>& map)
{
    // Keys are gathered first because erasing inside the range loop would invalidate its iterator.
    std::vector<const chip*> gone;
    for (const auto& [c, e] : map)
        if (!isLive(c, e.id))
            gone.push_back(c);
    for (const chip* c : gone)
        map.erase(c);
    std::map<const chip*, T> out;
    for (const auto& [c, e] : map)
        out.emplace(c, e.value);
    return out;
}

bool McuFileCodeOptions::IsPrimaryConfigOn(const chip* c)
{
    return lookup(myPrimaryConfig, c, true);
}

bool McuFileCodeOptions::IsClocksOn(const chip* c)
{
    return lookup(myClocks, c, false);
}

ReconfigSettings McuFileCodeOptions::GetReconfigSettings(const chip* c)
{
    return lookup(myReconfig, c, ReconfigSettings());
}

void McuFileCodeOptions::SetPrimaryConfigOn(const chip* c, bool on)
{
    store(myPrimaryConfig, c, on);
}

void McuFileCodeOptions::SetClocksOn(const chip* c, bool on)
{
    store(myClocks, c, on);
}

void McuFileCodeOptions::SetReconfigSettings(const chip* c, bool bDynamicGrow, int nInitSize, int nGrowSize)
{
    store(myReconfig, c, ReconfigSettings{bDynamicGrow, nInitSize, nGrowSize});
}

std::map<const chip*, bool> McuFileCodeOptions::GetPrimaryConfigMap()
{
    return pruned(myPrimaryConfig);
}

std::map<const chip*, bool> McuFileCodeOptions::GetClocksMap()
{
    return pruned(myClocks);
}

std::map<const chip*, ReconfigSettings> McuFileCodeOptions::GetReconfigSettingsMap()
{
    return pruned(myReconfig);
}
