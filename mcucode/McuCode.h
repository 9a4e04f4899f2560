#pragma once
// Per-CAM model of the CAM's C code: code groups of function sets, the current group and the
// selection state of the functions.
#include "mcucode/McuMethodState.h"

#include <memory>
#include <string>
#include <vector>

class McuFunction;
class McuProgrammable;

// One function set: its name and the bank's functions it names.
class McuVariable
{
public:
    McuVariable(const std::string& name, McuMethodState* state);
    virtual ~McuVariable() = default;

    const std::string& GetName() const { return myName; }
    int GetFunctionCount() const { return static_cast<int>(myFunctions.size()); }
    McuFunction* GetFunction(int index) const { return myFunctions[static_cast<size_t>(index)]; }

    // Looks the name up in the bank under its current CAM key; known names are appended and selected.
    void AddFunction(const std::string& functionName);
    int GetFunctionState(const std::string& functionName) const;
    void SetFunctionState(const std::string& functionName, int value);

private:
    std::string myName;
    std::vector<McuFunction*> myFunctions; // owned by the bank
    McuMethodState* myState;
};

class McuCode
{
public:
    struct VariableList
    {
        std::string name;
        std::vector<std::unique_ptr<McuVariable>> sets;
    };

    McuCode();
    McuCode(const McuCode&) = delete;
    McuCode& operator=(const McuCode&) = delete;
    virtual ~McuCode();

    void Build(McuProgrammable& program);
    void DeleteGroups();

    void SetCurrentGroup(const std::string& name);
    std::string GetCurrentGroupName() const;
    int GetGroupCount() const { return static_cast<int>(myGroups.size()); }
    const VariableList& GetGroup(int index) const { return *myGroups[static_cast<size_t>(index)]; }

    int GetFunctionSetCount() const;
    McuVariable* GetFunctionSet(int index) const;

    McuMethodState GetMethodState(bool currentOnly) const;
    void SetMethodState(const McuMethodState& state);

    void MergeGroup(const McuCode& other, const std::string& groupName);

    // Splits a function-set text into function names ("//" words skip the rest of their line).
    static std::vector<std::string> SplitFunctionNames(const std::string& text);

private:
    std::vector<std::unique_ptr<VariableList>> myGroups;
    VariableList* myCurrentGroup = nullptr;
    std::unique_ptr<McuMethodState> myState;
};
