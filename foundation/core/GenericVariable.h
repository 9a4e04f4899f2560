#pragma once
// Named typed values, their collections and the saved-variable blocks in which objects store them.
// The precompiled equation library is built from these same definitions and works on collections in
// place, so member order, widths and unset values are fixed; keep this header free of Qt.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Type codes of GenericVariable::myType.
enum GenericVariableType : int32_t {
    kGvInt = 0,
    kGvFloat = 1, // named only
    kGvDouble = 3,
    kGvDoubleArray = 4,
    kGvLong = 5,
    kGvString = 6
};

// Value of members that were never set.
constexpr int32_t kGvUnsetInt = -31311;
constexpr double kGvUnsetDouble = -31311.0;
inline constexpr const char* kGvUnsetString = "-31311";

// Stored text of a saved empty string.
inline constexpr const char* kGvEmptyString = "EMPTY:";

class GenericVariable
{
public:
    GenericVariable();
    virtual ~GenericVariable();
    virtual void Serialize() {}

    GenericVariable(const GenericVariable&) = default;
    GenericVariable& operator=(const GenericVariable&) = default;

    // "int", "float", "double", "long", "CString"; empty for any other code.
    std::string GetTypeName() const;
    std::string GetName() const { return myName; }
    std::string GetString() const { return myString; }
    void SetString(const std::string& text) { myString = text; }

    // Element access of the value array: index 0 or one past the last appends, others overwrite.
    double GetArrayValue(int index) const;
    void SetArrayValue(int index, double value);
    int GetArraySize() const { return static_cast<int>(myArray.size()); }

    // Trace hook: formats the value, shows nothing.
    void Trace() const;

    // The creating operation sets the type; -1 until then.
    int32_t myType = -1;
    std::string myName;
    int32_t myInt = kGvUnsetInt;
    double myDouble = kGvUnsetDouble;
    int32_t myLong = kGvUnsetInt;
    float myFloat = 0.0f; // belongs to type 1, never used
    std::vector<double> myArray;
    std::string myString = kGvUnsetString;
};

class GenericVariableCollection
{
public:
    GenericVariableCollection();
    // Copying takes the variables, not the flags.
    GenericVariableCollection(const GenericVariableCollection& other);
    ~GenericVariableCollection();
    // RemoveAll, then AppendCopies; returns 1.
    int operator=(const GenericVariableCollection& other);
    void CopyConstruct(const GenericVariableCollection& other);

    // Positions run from 1; 0 means no (further) variable.
    int GetFirstIndex() const { return GetCount() > 0 ? 1 : 0; }
    int GetNextIndex(int& index) const;
    int IndexOf(const std::string& name) const;
    GenericVariable* Find(const std::string& name) const;
    // Find that tries position hint first; hint is left at the variable's position, 0 when absent.
    // A caller that keeps the hint from step to step finds its variable without a search.
    GenericVariable* Find(const std::string& name, int& hint) const;
    // A kept position that also remembers the collection's layout (which variables at which
    // positions): while the layout is unchanged the position holds the same variable, found without
    // comparing its name. For one name only; reset it before using it for another.
    struct Position
    {
        uint64_t layout = 0;
        int index = 0;
    };
    GenericVariable* Find(const std::string& name, Position& hint) const
    {
        if (hint.layout == layoutStamp() && hint.index > 0 &&
            static_cast<size_t>(hint.index) < myVariables.size())
            return myVariables[static_cast<size_t>(hint.index)].get();
        return findAndKeep(name, hint);
    }
    GenericVariable* GetAt(int index) const;
    // The layout stamp (see myReserved): while it is unchanged, every variable found before is still
    // in the collection at its place.
    uint64_t GetLayout() const { return layoutStamp(); }
    int GetCount() const { return static_cast<int>(myVariables.size()) - 1; }

    int SetInt(const std::string& name, int32_t value);
    int SetLong(const std::string& name, int32_t value);
    int SetDouble(const std::string& name, double value);
    int SetString(const std::string& name, std::string text);
    int SetDoubleArray(const std::string& name, const std::vector<double>& values);
    // The same through a kept position (see Find).
    int SetInt(const std::string& name, int32_t value, Position& hint)
    {
        findOrAppend(name, kGvInt, hint)->myInt = value;
        return 1;
    }
    int SetDouble(const std::string& name, double value, Position& hint)
    {
        findOrAppend(name, kGvDouble, hint)->myDouble = value;
        return 1;
    }
    int SetString(const std::string& name, const std::string& text, Position& hint);

    // 1 and the member whatever the type; 0 and out untouched when absent.
    int GetInt(const std::string& name, int32_t& out) const;
    int GetLong(const std::string& name, int32_t& out) const;
    int GetDouble(const std::string& name, double& out) const;
    // The stored "EMPTY:" reads as the empty string.
    int GetString(const std::string& name, std::string& out) const;
    int GetDoubleArray(const std::string& name, std::vector<double>& out) const;

    // The equation library's names for the same operations.
    int Add(const std::string& name, int value) { return SetInt(name, value); }
    int Add(const std::string& name, double value) { return SetDouble(name, value); }
    int Add(const std::string& name, std::string text) { return SetString(name, std::move(text)); }
    int Get(const std::string& name, int& out) const { return GetInt(name, out); }
    int Get(const std::string& name, double& out) const { return GetDouble(name, out); }
    int Get(const std::string& name, std::string& out) const { return GetString(name, out); }
    int operator==(const GenericVariableCollection& other) const { return IsContainedIn(other); }

    int Remove(const std::string& name);
    void RemoveAll();
    // Appends a deep copy unless the name is present; 1 when added.
    int AddCopy(const GenericVariable* variable);
    // AddCopy of every variable of other; returns other's count.
    int AppendCopies(const GenericVariableCollection& other);
    // 1 when every variable here has one of the same name and type in other.
    int IsContainedIn(const GenericVariableCollection& other) const;
    void TraceAll() const;

    // Checksum contribution of one saved line.
    static int32_t LineChecksum(const std::string& line);
    // Appends the collection as a saved-variable block.
    void WriteToStringArray(std::vector<std::string>& lines, std::string blockName) const;
    // Writes one non-empty string variable; returns the number of lines written.
    int WriteStringVariable(const GenericVariable& variable, std::vector<std::string>& lines,
                            int32_t& sum) const;
    // Reads the variable lines of a block (the lines after its header) and sets the checksum flag.
    void ReadFromStringArray(const std::vector<std::string>& lines);
    void ReadFromStringArray(const std::vector<std::string>& lines, size_t first);

    bool IsChecksumValid() const { return myChecksumValid != 0; }
    void SetTraceFlag(int32_t on) { myTraceFlag = on; }

    // The first word is the equation library's; the other two hold the layout stamp: a value never
    // given to another collection or layout, renewed whenever a variable is added or removed.
    int32_t myReserved[3] = {0, 0, 0};
    int32_t myTraceFlag = 0;
    int32_t myChecksumValid = 1;
    // Position 0 holds a null placeholder.
    std::vector<std::unique_ptr<GenericVariable>> myVariables;

private:
    GenericVariable* findOrAppend(const std::string& name, int32_t type);
    GenericVariable* findOrAppend(const std::string& name, int32_t type, Position& hint)
    {
        GenericVariable* v = Find(name, hint);
        if (!v)
            v = appendAndKeep(name, type, hint);
        v->myType = type;
        return v;
    }
    GenericVariable* findAndKeep(const std::string& name, Position& hint) const;
    GenericVariable* appendAndKeep(const std::string& name, int32_t type, Position& hint);
    uint64_t layoutStamp() const
    {
        uint64_t stamp = 0;
        std::memcpy(&stamp, &myReserved[1], sizeof stamp);
        return stamp;
    }
    void renewLayout();
};

// Appends the lines of source after the line at index, up to and including the first whose first word
// is ENDSAVED_VARIABLES:, never beyond the end; returns the number appended.
int CopySavedVariableBlockLines(const std::vector<std::string>& source, std::vector<std::string>& target,
                                int index);

// Whether a line is one the block reader takes as a variable: a name, a value and a variable keyword.
bool IsSavedVariableLine(const std::string& line);

// The words of one saved-variable line as the block reader sees them; exposed for tests.
// Returns the number of words counted; quoted words lose their quotes and escapes are undone.
int SplitSavedVariableLine(const std::string& line, std::vector<std::string>& words);
// Quoting of a value piece in saved lines: a double quote is written twice, a line feed as "n after
// a quote and a carriage return as "r.
std::string EscapeSavedString(const std::string& text);
