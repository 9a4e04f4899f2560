#pragma once
// The C-code generation and state-driven options the view resets at each initial update. Their
// values come with the code-generation work; until then there is nothing to reset.
class McuFileCodeOptions
{
public:
    virtual ~McuFileCodeOptions() = default;
    void SetDefaults() {}
};

class McuDisplayManager
{
public:
    virtual ~McuDisplayManager() = default;
    void SetDefaults() {}
};

class StateDrivenOptions
{
public:
    virtual ~StateDrivenOptions() = default;
    void SetDefaults() {}
};

// The circuits of state-driven reconfiguration.
class CircuitManager
{
public:
    virtual ~CircuitManager() = default;
    void RemoveAll() {}
};
