/*
 * Keeps a CAM's variables in memory, in one map for each value type, and feeds text to code that
 * reads from a cStdioFileArray. fixtureText supplies the bytes of a file, loadText or loadEntries
 * fills the reader, and skipPast leaves it just after a keyword line, where reading a block can
 * begin. The maps are public, so a test can prepare or inspect the same data that the interface
 * methods use.
 */
#pragma once
// Stand-in CAM for the definition sub-object tests, and helpers to read a block from text.
#include "cam/CamHost.h"
#include "foundation/core/cStdioFileArray.h"

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

class FakeCamHost : public vemo::CamHost
{
public:
    bool SetIntVariable(const std::string& n, int v) override
    {
        erase(n);
        ints[n] = v;
        return true;
    }
    // The getters do not convert between types. A name that is missing or stored as another type
    // gives false and leaves v unchanged.
    bool GetIntVariable(const std::string& n, int& v) const override
    {
        auto it = ints.find(n);
        if (it == ints.end())
            return false;
        v = it->second;
        return true;
    }
    bool SetDoubleVariable(const std::string& n, double v) override
    {
        erase(n);
        doubles[n] = v;
        return true;
    }
    bool GetDoubleVariable(const std::string& n, double& v) const override
    {
        auto it = doubles.find(n);
        if (it == doubles.end())
            return false;
        v = it->second;
        return true;
    }
    bool SetStringVariable(const std::string& n, const std::string& v) override
    {
        erase(n);
        strings[n] = v;
        return true;
    }
    bool GetStringVariable(const std::string& n, std::string& v) const override
    {
        auto it = strings.find(n);
        if (it == strings.end())
            return false;
        v = it->second;
        return true;
    }
    std::string GetLookUpTableName() const override { return lutName; }
    void SetLookUpTableName(const std::string& n) override { lutName = n; }
    std::string GetInstanceName() const override { return instanceName; }
    GrafUtil* GetGrafUtil() const override { return grafUtil; }

    std::map<std::string, int> ints;
    std::map<std::string, double> doubles;
    std::map<std::string, std::string> strings;
    std::string lutName;
    std::string instanceName = "CAM_1";
    // Borrowed, not owned; null until a test sets it.
    GrafUtil* grafUtil = nullptr;

private:
    // Clearing the name from all three maps before each store gives it one type at a time: after
    // an int and then a double are set for "gain", GetIntVariable finds nothing.
    void erase(const std::string& n)
    {
        ints.erase(n);
        doubles.erase(n);
        strings.erase(n);
    }
};

// Loads text (lines split at newlines) into a reader under the given name.
inline void loadText(cStdioFileArray& reader, const std::string& text, const std::string& name = "test.cam")
{
    reader.LoadFromStringArray(name, std::vector<std::string>{text}, 1, 2);
}

// Loads written entries as the CAM re-reads a record.
inline void loadEntries(cStdioFileArray& reader, const std::vector<std::string>& entries)
{
    // The range ends one past the last entry, so three entries give 1 to 4, just as the single
    // entry of loadText gives 1 to 2.
    reader.LoadFromStringArray("reload_circuit.vmo", entries, 1, static_cast<int>(entries.size()) + 1);
}

// Moves the reader past the first line that begins with keyword (the block's keyword line).
inline bool skipPast(cStdioFileArray& reader, const std::string& keyword)
{
    std::string line;
    while (reader.ReadNextLine(line) > 0) {
        size_t b = line.find_first_not_of(" \t");
        // Blank lines are skipped first, since compare would throw for a start at npos. The match
        // is by prefix, so "PIN" also stops at "PINS".
        if (b != std::string::npos && line.compare(b, keyword.size(), keyword) == 0)
            return true;
    }
    return false;
}

inline std::string fixtureText(const std::string& name)
{
    // Binary mode keeps the line ends as they are in the file. A file that cannot be opened gives
    // an empty string, not an error.
    std::ifstream in(std::string(VEMO_FIXTURES_DIR) + "/cam/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
