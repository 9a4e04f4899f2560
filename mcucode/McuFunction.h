#pragma once
// One C function that a CAM type offers to the host microcontroller, as its definition writes it.
// The output texts and dependency collection belong to the code generator and come with it.
#include "mcucode/McuMethod.h"

#include <string>

class McuFunction
{
public:
    McuFunction(const McuMethod& method, const std::string& description, const std::string& body,
                const std::string& camKey);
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

private:
    McuMethod myMethod;
    std::string myDescription;
    std::string myBody;
    std::string myCamKey;
    std::string myUniqueName;
};
