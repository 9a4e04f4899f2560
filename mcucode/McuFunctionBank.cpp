/*
 * Files functions under CAM key and name, and gives functions of different CAMs that share a name
 * distinct names for the C output. SetCurrentCam has to come before AddCamFunctions, which files
 * under the current key and skips a key it has already seen.
 */
#include "mcucode/McuFunctionBank.h"

#include "cam/McuProgrammable.h"
#include "foundation/core/StrFormat.h"

#include <algorithm>

McuFunctionBank::~McuFunctionBank()
{
    RemoveAll();
}

void McuFunctionBank::AddCamFunctions(const McuProgrammable& program)
{
    if (std::find(myAddedKeys.begin(), myAddedKeys.end(), myCurrentCamKey) != myAddedKeys.end())
        return;
    myAddedKeys.push_back(myCurrentCamKey);
    for (int i = 0; i < program.GetUtilityFunctionCount(); ++i) {
        McuProgrammable::UtilityFunction u = program.GetUtilityFunction(i);
        McuMethod method(u.prototype);
        if (!method.IsValid())
            continue;
        auto f = std::make_unique<McuFunction>(method, u.description, u.body, myCurrentCamKey);
        McuFunction* stored = f.get();
        auto& slot = myFunctions[FunctionAssoc(myCurrentCamKey, method.GetName())];
        // The old entry is kept alive because callers may still hold the raw pointer Lookup gave
        // them.
        if (slot)
            myReplaced.push_back(std::move(slot));
        slot = std::move(f);
        MakeUniqueName(*stored);
    }
}

// The first function loses its plain name once a second CAM brings the same one: "Start" becomes
// "Start_1" and the newcomer "Start_2". Each match draws a number, so a third CAM's function
// passes through "Start_3" and ends as "Start_4".
void McuFunctionBank::MakeUniqueName(McuFunction& f)
{
    const std::string& n = f.GetName();
    for (auto& [key, g] : myFunctions) {
        if (g.get() == &f || g->GetName() != n)
            continue;
        if (g->GetUniqueName() == n) {
            g->SetUniqueName(vemo::strFormat("%s_%d", n.c_str(), 1));
            myNameCounters[n] = 2;
        }
        int& counter = myNameCounters[n];
        f.SetUniqueName(vemo::strFormat("%s_%d", n.c_str(), counter));
        ++counter;
    }
}

McuFunction* McuFunctionBank::Lookup(const std::string& key, const std::string& name) const
{
    auto it = myFunctions.find(FunctionAssoc(key, name));
    return it == myFunctions.end() ? nullptr : it->second.get();
}

McuFunction* McuFunctionBank::LookupInCurrentCam(const std::string& name) const
{
    return Lookup(myCurrentCamKey, name);
}

void McuFunctionBank::RemoveAll()
{
    myFunctions.clear();
    myReplaced.clear();
    myAddedKeys.clear();
    myNameCounters.clear();
    myCurrentCamKey.clear();
}
