#pragma once
// The circuits of state-driven reconfiguration, in device groups (ascending device id), and their
// validation. Reached through Circuits(), Singleton<CircuitManager>::Instance().
#include <string>
#include <vector>

#include "foundation/Singleton.h"

class Circuit;

class CircuitManager
{
public:
    // The circuits of one device, in creation order.
    using Group = std::vector<Circuit*>;

    CircuitManager() = default;
    CircuitManager(const CircuitManager&) = delete;
    CircuitManager& operator=(const CircuitManager&) = delete;
    virtual ~CircuitManager();

    // Takes ownership; the first circuit of a new group gets the primary mark.
    void AddCircuit(Circuit* circuit);
    // Deletes the circuit; nothing happens for a circuit the manager does not hold.
    void RemoveCircuit(Circuit* circuit);
    void RemoveAll();
    // Forgets the groups without deleting their circuits.
    void ClearGroups();

    int GetGroupCount() const { return int(groups.size()); }
    const Group& GetGroup(int index) const { return groups[size_t(index)]; }
    int GetGroupIndex(const Circuit* circuit) const;
    // Every circuit, in creation order.
    const std::vector<Circuit*>& GetAllCircuits();
    // The first group holding a circuit of the circuit's device id; -1 when none.
    int FindGroup(const Circuit* circuit) const;
    int CountCircuits(const std::string& name, int deviceId) const;
    bool ValidateCircuits();
    const std::string& GetValidationReport() const { return validationReport; }

    void prepareForExit() { RemoveAll(); }

private:
    void sortGroups();

    std::vector<Group> groups;
    std::vector<Circuit*> allCircuits;
    std::string validationReport;
};

// The program's circuit manager.
inline CircuitManager& Circuits()
{
    return *Singleton<CircuitManager>::Instance();
}

// The rich-text prologue shared by the reports, and the report title of failures.
extern const char* const kStateDrivenRtfPrologue;
extern const char* const kStateDrivenErrorTitle;
