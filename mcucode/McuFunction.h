#pragma once
// One C function that a CAM type offers to the host microcontroller, as its definition writes it, and
// the texts a generation prepares from it for the CAM source file.
#include "mcucode/McuMethod.h"

#include <set>
#include <string>
#include <vector>

class McuFileType;

class McuFunction
{
public:
    McuFunction(const McuMethod& method, const std::string& description, const std::string& body,
                const std::string& camKey);
    McuFunction(const McuFunction&) = delete;
    McuFunction& operator=(const McuFunction&) = delete;
    virtual ~McuFunction() = default;

    const std::string& GetName() const { return myMethod.GetName(); }
    const std::string& GetUniqueName() const { return myUniqueName; }
    void SetUniqueName(const std::string& name) { myUniqueName = name; }
    const std::string& GetReturnType() const { return myMethod.GetReturnType(); }
    int GetParameterCount() const { return myMethod.GetParameterCount(); }
    bool GetParameter(int index, std::string& type, std::string& name) const
    {
        return myMethod.GetParameter(index, type, name);
    }
    const std::string& GetDescription() const { return myDescription; }
    const std::string& GetBody() const { return myBody; }
    const std::string& GetCamKey() const { return myCamKey; }
    const McuMethod& GetMethod() const { return myMethod; }

    const std::string& GetOutputDescription() const { return myOutputDescription; }
    const std::string& GetOutputPrototype() const { return myOutputPrototype; }
    const std::vector<std::string>& GetOutputLines() const { return myOutputLines; }
    const std::set<std::string>& GetComponents() const { return myComponents; }
    int GetDependencyCount() const { return int(myDependencies.size()); }
    McuFunction* GetDependency(int index) const { return myDependencies[size_t(index)]; }
    bool UsesCoreClock() const { return myUsesCoreClock; }

    // Marks every library function the body names after "ApiCall::" as used.
    void MarkApiCalls() const;
    // The functions of the same CAM type the body calls, and the components it names; once each.
    void CollectDependencies();
    void CollectComponents();

    // The output description, prototype and lines for the CAM type the function is written for.
    void BuildOutputText(const McuFileType& type);
    std::string BuildPrototype() const;
    void ResolveText(std::string& text, const McuFileType& type);
    void ResolveApiCalls(std::string& text);
    void ResolveInternalCalls(std::string& text) const;
    static void ResolveComponents(std::string& text, const McuFileType& type);

    // The name after a marker at pos: up to the next "(", or the identifier run when none follows.
    static std::string ReadNameToBracket(const std::string& text, size_t pos, size_t& next);

private:
    McuMethod myMethod;
    std::string myDescription;
    std::string myBody;
    std::string myCamKey;
    std::string myUniqueName;

    std::vector<std::string> myOutputLines;
    std::string myOutputDescription;
    std::string myOutputPrototype;
    bool myDependenciesCollected = false;
    bool myComponentsCollected = false;
    bool myUsesCoreClock = false;
    std::vector<McuFunction*> myDependencies; // owned by the bank
    std::set<std::string> myComponents;
};
