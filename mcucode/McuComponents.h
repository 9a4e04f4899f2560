#pragma once
// The component tables of a programmable CAM instance: one record per component its written
// functions name, located on the routed chip, one table per component kind, and the C struct that
// each kind's records need.
#include "mcucode/McuFileCode.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class McuFileComponent
{
public:
    McuFileComponent(const std::string& name, const std::string& idName, int id)
        : myName(name), myIdName(idName), myId(id)
    {
    }
    virtual ~McuFileComponent() = default;
    virtual std::string WriteType() const = 0;
    virtual std::string WriteRow(bool more) const = 0;

    const std::string& GetName() const { return myName; }
    const std::string& GetIdName() const { return myIdName; }
    int GetId() const { return myId; }

protected:
    std::string myName;
    std::string myIdName;
    int myId;
};

class McuFileCapacitor : public McuFileComponent
{
public:
    McuFileCapacitor(const std::string& name, int bank, int bitPosition, const std::string& idName, int id);
    std::string WriteType() const override;
    std::string WriteRow(bool more) const override;
    uint8_t GetByteNum() const { return nByteNum; }
    uint8_t GetBank() const { return nBank; }

protected:
    uint8_t nByteNum;
    uint8_t nBank;
};

class McuFileComparator : public McuFileCapacitor
{
public:
    McuFileComparator(const McuFileChip& chipEntry, const std::string& name, int bank, int bitPosition,
                      const std::string& idName, int id);
    std::string WriteType() const override;
    std::string WriteRow(bool more) const override;
    // The 16-bit value the image holds for the comparator.
    int GetCacheValue() const;

private:
    const McuFileChip& myChip;
};

class McuFileSwitch : public McuFileCapacitor
{
public:
    enum SubKind { Upper = 0, Lower = 1, Feedback = 2 };
    McuFileSwitch(const McuFileChip& chipEntry, const std::string& name, int fieldIndex, int bank,
                  int bitPosition, const std::string& stateText, const std::string& idName, int id);
    std::string WriteType() const override;
    std::string WriteRow(bool more) const override;
    int GetSubKind() const { return mySubKind; }
    const std::string& GetSwapFunctionName() const { return mySwapName; }
    uint16_t GetSwitchData() const;

private:
    const McuFileChip& myChip;
    int mySubKind;
    std::string myState;
    std::string mySwapName;
};

class McuFileIOCell : public McuFileComponent
{
public:
    // False from IsKnownCell when the instance name is none of the six cells (the bytes are then 0).
    McuFileIOCell(const McuFileChip& chipEntry, const std::string& instanceName, const std::string& name,
                  const std::string& idName, int id);
    std::string WriteType() const override;
    std::string WriteRow(bool more) const override;
    static bool IsKnownCell(const std::string& instanceName);
    uint8_t GetFilterByteNum() const { return filterByteNum; }
    uint8_t GetFilterValue() const { return filterValue; }
    uint8_t GetGainValue() const { return gainValue; }

private:
    uint8_t filterByteNum = 0;
    uint8_t filterValue = 0;
    uint8_t gainValue = 0;
};

class McuFileComponentSet
{
public:
    McuFileComponentSet(McuFileModule& module, McuComponentType type, const std::string& tableName)
        : myModule(module), myType(type), myTableName(tableName)
    {
    }
    McuFileComponentSet(const McuFileComponentSet&) = delete;
    McuFileComponentSet& operator=(const McuFileComponentSet&) = delete;
    virtual ~McuFileComponentSet() = default;

    McuComponentType GetKey() const { return myType; }
    // The kind word orders a module's tables.
    std::string GetName() const { return GetTypeWord(); }
    McuComponentType GetType() const { return myType; }
    std::string GetTypeWord() const { return McuComponentTypeWord(myType); }
    const std::string& GetTableName() const { return myTableName; }
    McuFileModule& GetModule() const { return myModule; }
    // In ascending ID, one per ID.
    const std::map<int, std::unique_ptr<McuFileComponent>>& GetComponents() const { return myComponents; }

    void Add(std::unique_ptr<McuFileComponent> record);
    void Write(std::string& declarations, std::string& definitions) const;

private:
    McuFileModule& myModule;
    McuComponentType myType;
    std::string myTableName;
    std::map<int, std::unique_ptr<McuFileComponent>> myComponents;
};

// The struct definition of each kind that has a table, the first one stored. Reached through
// Singleton<McuComponentDefinitions>::Instance().
class McuComponentDefinitions
{
public:
    virtual ~McuComponentDefinitions() = default;
    void Add(McuComponentType type, const std::string& text) { myTexts.emplace(type, text); }
    // Every text and an empty line, capacitor, comparator, switch, IO cell.
    std::string GetText() const;
    void Clear() { myTexts.clear(); }
    bool Has(McuComponentType type) const { return myTexts.count(type) != 0; }

private:
    std::map<McuComponentType, std::string> myTexts;
};
