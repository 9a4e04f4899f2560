#pragma once
// The options of C-code generation: identifier prefix and length limit, the CRC16 routine, the output
// folder and base names, and three per-chip choices kept by chip identity. Reached through
// McuCodeOptions(), Singleton<McuFileCodeOptions>::Instance().
#include "foundation/Singleton.h"

#include <map>
#include <string>

class chip;

struct ReconfigSettings
{
    bool bDynamicGrow = false;
    int nInitSize = 64;
    int nGrowSize = 32;
    bool operator==(const ReconfigSettings&) const = default;
};

struct McuFileSettings
{
    bool useCircuitDir = true;
    std::string specified;
    std::string directory;
    std::string apiH = "ApiCode";
    std::string apiC = "ApiCode";
    std::string modH = "CAMCode";
    std::string modC = "CAMCode";
};

class McuFileCodeOptions
{
public:
    McuFileCodeOptions();
    virtual ~McuFileCodeOptions() = default;

    void SetDefaults();

    const std::string& GetPrefix() const { return myPrefix; }
    void SetPrefix(const std::string& prefix) { myPrefix = prefix; }
    bool IsTruncate() const { return myTruncate; }
    void SetTruncate(bool on) { myTruncate = on; }
    int GetTruncateCount() const { return myTruncateCount; }
    void SetTruncateCount(int count) { myTruncateCount = count; }
    int GetCrc16Mode() const { return myCrc16Mode; }
    void SetCrc16Mode(int mode) { myCrc16Mode = mode; }

    McuFileSettings GetFileSettings() const { return myFiles; }
    void SetFileSettings(const McuFileSettings& files) { myFiles = files; }

    // A chip asked for the first time gets its default: primary configuration on, clocks off,
    // buffer {off, 64, 32}.
    bool IsPrimaryConfigOn(const chip* c);
    bool IsClocksOn(const chip* c);
    ReconfigSettings GetReconfigSettings(const chip* c);
    // A null chip (a saved entry whose chip was not found) is stored and dropped by the next pruning.
    void SetPrimaryConfigOn(const chip* c, bool on);
    void SetClocksOn(const chip* c, bool on);
    void SetReconfigSettings(const chip* c, bool bDynamicGrow, int nInitSize, int nGrowSize);

    // The maps without the chips that left the design, in key order.
    std::map<const chip*, bool> GetPrimaryConfigMap();
    std::map<const chip*, bool> GetClocksMap();
    std::map<const chip*, ReconfigSettings> GetReconfigSettingsMap();

private:
    // The chip's object id is kept beside its address: an entry whose address a later chip reuses
    // belongs to a chip that is gone.
    template <class T> struct Entry
    {
        int id = 0;
        T value{};
    };
    template <class T> using ChipMap = std::map<const chip*, Entry<T>>;

    template <class T> static T& lookup(ChipMap<T>& map, const chip* c, const T& fallback);
    template <class T> static void store(ChipMap<T>& map, const chip* c, const T& value);
    template <class T> static std::map<const chip*, T> pruned(ChipMap<T>& map);
    static bool isLive(const chip* c, int id);

    std::string myPrefix;
    int myTruncateCount = 31;
    bool myTruncate = true;
    int myCrc16Mode = 0;
    ChipMap<bool> myPrimaryConfig;
    ChipMap<bool> myClocks;
    ChipMap<ReconfigSettings> myReconfig;
    McuFileSettings myFiles;
};

// The program's options of C-code generation.
inline McuFileCodeOptions& McuCodeOptions()
{
    return *Singleton<McuFileCodeOptions>::Instance();
}
