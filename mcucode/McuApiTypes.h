#pragma once
// The basic data types and enumerated types of the generated API header: fixed tables, the types the
// current generation names, their registration, the resolution of their placeholders and the typedef
// and enumeration blocks. Reached through Singleton<McuApiDataTypes> and Singleton<McuApiEnumerations>.
#include <set>
#include <string>
#include <utility>
#include <vector>

struct McuApiDataType
{
    std::string name;
    std::string cType;
    bool alias = false;
};

struct McuApiEnumType
{
    std::string name;
    // {value name, value text}; an empty text takes the C default.
    std::vector<std::pair<std::string, std::string>> values;
};

class McuApiDataTypes
{
public:
    McuApiDataTypes();
    virtual ~McuApiDataTypes() = default;

    const std::vector<McuApiDataType>& GetTable() const { return myTable; }
    void RegisterNames() const;
    void ClearUsed() { myUsed.clear(); }
    void MarkUsed(const std::string& name);
    bool IsUsed(const McuApiDataType& entry) const { return myUsed.count(entry.name) != 0; }
    // Every "DataType::" name of the text replaced by its identifier.
    void ResolveNames(std::string& text);
    // camCount, chipCount: the CAM and chip numbers the generation defines. Past what a Byte holds, the
    // CAM or Chip type is written as the table's 16-bit type (Component's C type) instead of the Byte
    // identifier.
    void WriteTypedefs(std::string& header, size_t camCount = 0, size_t chipCount = 0) const;
    std::string WriteTypedef(const McuApiDataType& entry, size_t camCount = 0, size_t chipCount = 0) const;
    // The type that holds that many numbers: the Byte identifier within a Byte, else the 16-bit type.
    std::string NumberType(size_t count) const;
    // The CAM or chip numbers a Byte holds.
    static constexpr size_t kByteNumbers = 256;

private:
    std::vector<McuApiDataType> myTable;
    std::set<std::string> myUsed;
};

class McuApiEnumerations
{
public:
    McuApiEnumerations();
    virtual ~McuApiEnumerations() = default;

    const std::vector<McuApiEnumType>& GetTable() const { return myTable; }
    void RegisterNames() const;
    void ClearUsed() { myUsed.clear(); }
    void MarkUsed(const std::string& name) { myUsed.insert(name); }
    bool IsUsed(const McuApiEnumType& type) const { return myUsed.count(type.name) != 0; }
    void ResolveNames(std::string& text);
    void ResolveTypeNames(std::string& text);
    void ResolveValueNames(std::string& text);
    void WriteEnumerations(std::string& header) const;
    std::string WriteEnum(const McuApiEnumType& type) const;

private:
    std::vector<McuApiEnumType> myTable;
    std::set<std::string> myUsed;
};

// The longest run of letters, digits and "_" at pos.
std::string McuReadName(const std::string& text, size_t pos);
// When a comment or a string or character literal begins at pos, the position behind it (a line's
// comment ends before its line feed, an unended literal behind the line's end); else pos.
size_t McuSkipCommentOrLiteral(const std::string& text, size_t pos);
// Every occurrence of what replaced by with, scanning on after each replacement.
void McuReplaceAll(std::string& text, const std::string& what, const std::string& with);
