#pragma once
// Selection state of a CAM's functions: (function-set name, function name) -> state.
// 1 selected, 0 not selected, 2 mixed (combined states only), -1 no entry.
#include <map>
#include <string>
#include <utility>

class McuMethodState
{
public:
    using VarAssoc = std::pair<std::string, std::string>;

    McuMethodState() = default;
    McuMethodState(const McuMethodState&) = default;
    McuMethodState& operator=(const McuMethodState&) = default;
    virtual ~McuMethodState() = default;

    void SetState(const std::string& setName, const std::string& functionName, int value);
    int GetState(const std::string& setName, const std::string& functionName) const;

    int GetCombinedState() const;
    void SetAllStates(int value);
    void MergeFrom(const McuMethodState& other);
    void ApplyFrom(const McuMethodState& other);

    // Appends the text form: "%d\n" count, then "%s %s %d\n" per entry with blanks as "%20".
    void Write(std::string& text) const;
    // Adds the entries of a text form; never fails.
    void Read(const std::string& text);

    size_t GetCount() const { return myStates.size(); }
    const std::map<VarAssoc, int>& GetEntries() const { return myStates; }

private:
    std::map<VarAssoc, int> myStates;
};
