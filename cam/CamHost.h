#pragma once
// What the definition sub-objects (netlists, dialog items, line drawings) use of the CAM that owns
// them: its typed generic variables, its lookup-table and instance names and its drawing utility.
// CAMg implements it; tests use a small stand-in.
#include <string>

class GrafUtil;

namespace vemo {

class CamHost
{
public:
    virtual ~CamHost() = default;

    // Setters add or replace the variable; getters answer false and leave the output untouched when no
    // variable of that name and type exists.
    virtual bool SetIntVariable(const std::string& name, int value) = 0;
    virtual bool GetIntVariable(const std::string& name, int& value) const = 0;
    virtual bool SetDoubleVariable(const std::string& name, double value) = 0;
    virtual bool GetDoubleVariable(const std::string& name, double& value) const = 0;
    virtual bool SetStringVariable(const std::string& name, const std::string& value) = 0;
    virtual bool GetStringVariable(const std::string& name, std::string& value) const = 0;

    virtual std::string GetLookUpTableName() const = 0;
    virtual void SetLookUpTableName(const std::string& name) = 0;
    virtual std::string GetInstanceName() const = 0;
    // Drawing utility of the sheet; null when there is none.
    virtual GrafUtil* GetGrafUtil() const = 0;
};

} // namespace vemo
