/*
 * Holds a program's code groups, each a list of named function sets, together with a value for
 * each set and function pair. Build reads the groups from the program, SetCurrentGroup picks the
 * one that the set accessors work on, and MergeGroup adds the current group of another object. All
 * sets write to one state object owned by McuCode, which outlives the groups and is not cleared by
 * a rebuild. Functions are looked up in the current CAM, so the right one must be current before
 * building or merging.
 */
#include "mcucode/McuCode.h"

#include "cam/McuProgrammable.h"
#include "foundation/Singleton.h"
#include "mcucode/McuFunction.h"
#include "mcucode/McuFunctionBank.h"

McuVariable::McuVariable(const std::string& name, McuMethodState* state) : myName(name), myState(state) {}

// A name the bank does not find is dropped without notice. A found one starts with the value 1,
// also when the pair had another value before, so saved values have to be set after Build. The
// state key has no group name: sets of the same name in two groups share their values.
void McuVariable::AddFunction(const std::string& functionName)
{
    McuFunction* f = Singleton<McuFunctionBank>::Instance()->LookupInCurrentCam(functionName);
    if (!f)
        return;
    myFunctions.push_back(f);
    myState->SetState(myName, functionName, 1);
}

int McuVariable::GetFunctionState(const std::string& functionName) const
{
    return myState->GetState(myName, functionName);
}

void McuVariable::SetFunctionState(const std::string& functionName, int value)
{
    myState->SetState(myName, functionName, value);
}

McuCode::McuCode() : myState(std::make_unique<McuMethodState>()) {}

McuCode::~McuCode()
{
    DeleteGroups();
}

void McuCode::DeleteGroups()
{
    myCurrentGroup = nullptr;
    myGroups.clear();
}

// Leaves no group current, so SetCurrentGroup has to follow before sets can be reached. Pointers
// obtained from GetFunctionSet end here. Sets are kept even when none of their functions is found.
void McuCode::Build(McuProgrammable& program)
{
    DeleteGroups();
    for (int g = 0; g < program.GetCodeGroupCount(); ++g) {
        auto group = std::make_unique<VariableList>();
        group->name = program.GetCodeGroupName(g);
        program.SelectCodeGroup(group->name);
        std::string setName, setText;
        while (program.GetNextFunction(setName, setText)) {
            auto set = std::make_unique<McuVariable>(setName, myState.get());
            for (const std::string& fn : SplitFunctionNames(setText))
                set->AddFunction(fn);
            group->sets.push_back(std::move(set));
        }
        myGroups.push_back(std::move(group));
    }
}

void McuCode::SetCurrentGroup(const std::string& name)
{
    myCurrentGroup = nullptr;
    for (auto& g : myGroups) {
        if (g->name == name) {
            myCurrentGroup = g.get();
            return;
        }
    }
}

std::string McuCode::GetCurrentGroupName() const
{
    return myCurrentGroup ? myCurrentGroup->name : std::string();
}

int McuCode::GetFunctionSetCount() const
{
    return myCurrentGroup ? static_cast<int>(myCurrentGroup->sets.size()) : 0;
}

McuVariable* McuCode::GetFunctionSet(int index) const
{
    if (!myCurrentGroup || index < 0 || index >= GetFunctionSetCount())
        return nullptr;
    return myCurrentGroup->sets[static_cast<size_t>(index)].get();
}

// The full state can still hold pairs from earlier builds; currentOnly copies just the pairs of
// the current group, and gives an empty state when there is none.
McuMethodState McuCode::GetMethodState(bool currentOnly) const
{
    if (!currentOnly)
        return *myState;
    McuMethodState result;
    if (!myCurrentGroup)
        return result;
    for (const auto& set : myCurrentGroup->sets) {
        for (int i = 0; i < set->GetFunctionCount(); ++i) {
            const std::string& fn = set->GetFunction(i)->GetName();
            result.SetState(set->GetName(), fn, myState->GetState(set->GetName(), fn));
        }
    }
    return result;
}

// Copies into the existing object instead of replacing it, because each set keeps a pointer to it.
void McuCode::SetMethodState(const McuMethodState& state)
{
    *myState = state;
}

// The source is the other object's current group, whatever its name; groupName only picks the
// target, which is created even if there is no source. Functions already present keep their value,
// while added ones start at 1 and do not take over the other object's value.
void McuCode::MergeGroup(const McuCode& other, const std::string& groupName)
{
    VariableList* target = nullptr;
    for (auto& g : myGroups)
        if (g->name == groupName)
            target = g.get();
    if (!target) {
        myGroups.push_back(std::make_unique<VariableList>());
        target = myGroups.back().get();
        target->name = groupName;
    }
    if (!other.myCurrentGroup)
        return;
    for (const auto& s : other.myCurrentGroup->sets) {
        McuVariable* targetSet = nullptr;
        for (auto& t : target->sets)
            if (t->GetName() == s->GetName())
                targetSet = t.get();
        if (!targetSet) {
            target->sets.push_back(std::make_unique<McuVariable>(s->GetName(), myState.get()));
            targetSet = target->sets.back().get();
        }
        for (int i = 0; i < s->GetFunctionCount(); ++i) {
            const std::string& fn = s->GetFunction(i)->GetName();
            bool present = false;
            for (int j = 0; j < targetSet->GetFunctionCount(); ++j)
                if (targetSet->GetFunction(j)->GetName() == fn)
                    present = true;
            if (!present)
                targetSet->AddFunction(fn);
        }
    }
}

std::vector<std::string> McuCode::SplitFunctionNames(const std::string& text)
{
    // Read like a sequence of "%127s" scans: a trailing white-space run yields one empty name.
    std::vector<std::string> names;
    auto isWhite = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && isWhite(text[pos]))
            ++pos;
        std::string w;
        // A longer word is cut into pieces: 300 characters give names of 127, 127 and 46.
        while (pos < text.size() && !isWhite(text[pos]) && w.size() < 127)
            w += text[pos++];
        // Only a separate "//" starts a comment; "//x" is taken as a name.
        if (w == "//") {
            // Skip the rest of the line: at most 127 characters; a longer comment line ends the reading.
            size_t n = 0;
            while (pos < text.size() && text[pos] != '\n' && n < 127) {
                ++pos;
                ++n;
            }
            if (pos < text.size() && text[pos] != '\n')
                break;
            continue;
        }
        names.push_back(w);
    }
    return names;
}
