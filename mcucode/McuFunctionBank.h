#pragma once
// The one process-wide store of the C functions of every CAM type met in the design, reached through
// Singleton<McuFunctionBank>::Instance().
#include "mcucode/McuFunction.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class McuProgrammable;

class McuFunctionBank
{
public:
    // {CAM key, function name}
    using FunctionAssoc = std::pair<std::string, std::string>;

    McuFunctionBank() = default;
    McuFunctionBank(const McuFunctionBank&) = delete;
    McuFunctionBank& operator=(const McuFunctionBank&) = delete;
    virtual ~McuFunctionBank();

    void SetCurrentCam(const std::string& key) { myCurrentCamKey = key; }
    const std::string& GetCurrentCam() const { return myCurrentCamKey; }

    // Adds the FUNCTIONS: entries of a CAM's code model once per CAM key.
    void AddCamFunctions(const McuProgrammable& program);

    McuFunction* Lookup(const std::string& key, const std::string& name) const;
    McuFunction* LookupInCurrentCam(const std::string& name) const;
    void RemoveAll();

    size_t GetFunctionCount() const { return myFunctions.size(); }
    const std::map<FunctionAssoc, std::unique_ptr<McuFunction>>& GetFunctions() const { return myFunctions; }

private:
    void MakeUniqueName(McuFunction& f);

    std::map<FunctionAssoc, std::unique_ptr<McuFunction>> myFunctions;
    // Functions replaced by a later entry of the same key and name: kept alive, never reachable.
    std::vector<std::unique_ptr<McuFunction>> myReplaced;
    std::vector<std::string> myAddedKeys;
    std::map<std::string, int> myNameCounters;
    std::string myCurrentCamKey;
};
