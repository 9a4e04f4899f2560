/*
 * Owns the circuits in groups that share a device id, and weeds out those that cannot be used
 * together. A circuit's device id must be known when it is added, because it selects the group;
 * loading can change that id, so validation loads first and then rebuilds the groups. The groups
 * carry ownership, while allCircuits is only a list rebuilt from them on request.
 */
#include "statedriven/CircuitManager.h"

#include "statedriven/Circuit.h"

#include <algorithm>

const char* const kStateDrivenRtfPrologue =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\n"
    "{\\colortbl;\\red0\\green0\\blue0;\\red128\\green0\\blue0;\\red0\\green128\\blue0;\\red128\\green128"
    "\\blue0;\\red0\\green0\\blue128;\\red128\\green0\\blue128;\\red0\\green128\\blue128;\\red128\\green128"
    "\\blue128;\\red192\\green192\\blue192;\\red255\\green0\\blue0;\\red0\\green255\\blue0;\\red255\\green255"
    "\\blue0;\\red0\\green0\\blue255;\\red255\\green0\\blue255;\\red0\\green255\\blue255;\\red255\\green255"
    "\\blue255;}\n\\viewkind4\\uc1\\pard\\nowidctlpar\\cf1\\f0\\fs16";
const char* const kStateDrivenErrorTitle =
    "\\b \\fs20 The following errors have occurred:\\par\n\\par\n\\b0 \\fs20 ";

namespace {

bool bySequence(const Circuit* a, const Circuit* b)
{
    return a->GetSequence() < b->GetSequence();
}

std::string entry(const Circuit* c, const std::string& message)
{
    return c->GetName() + "\\par\n" + "   " + message + "\\par\n\\par\n";
}

} // namespace

CircuitManager::~CircuitManager()
{
    RemoveAll();
}

void CircuitManager::sortGroups()
{
    // Reads the first circuit of each group, so no group may be empty; RemoveCircuit erases a
    // group as soon as its last circuit goes.
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        return a.front()->GetDeviceId() < b.front()->GetDeviceId();
    });
}

void CircuitManager::AddCircuit(Circuit* circuit)
{
    if (!circuit)
        return;
    const int found = FindGroup(circuit);
    if (found < 0) {
        groups.emplace_back();
        circuit->SetPrimary(true);
        groups.back().push_back(circuit);
        sortGroups();
        return;
    }
    Group& g = groups[size_t(found)];
    // Inserting by sequence keeps creation order even for a late arrival: adding 3 to a group of 2
    // and 5 gives 2, 3, 5.
    g.insert(std::upper_bound(g.begin(), g.end(), circuit, bySequence), circuit);
}

void CircuitManager::RemoveCircuit(Circuit* circuit)
{
    for (size_t i = 0; i < groups.size(); ++i) {
        auto it = std::find(groups[i].begin(), groups[i].end(), circuit);
        if (it == groups[i].end())
            continue;
        groups[i].erase(it);
        delete circuit;
        allCircuits.erase(std::remove(allCircuits.begin(), allCircuits.end(), circuit), allCircuits.end());
        if (groups[i].empty()) {
            groups.erase(groups.begin() + long(i));
            sortGroups();
        }
        return;
    }
}

void CircuitManager::RemoveAll()
{
    // Deletes through the groups alone; allCircuits repeats the same pointers, and deleting those
    // too would free each circuit twice.
    for (Group& g : groups)
        for (Circuit* c : g)
            delete c;
    groups.clear();
    allCircuits.clear();
}

void CircuitManager::ClearGroups()
{
    // The caller must already hold the pointers, as ValidateCircuits does, or the circuits can no
    // longer be reached for deletion.
    groups.clear();
}

int CircuitManager::GetGroupIndex(const Circuit* circuit) const
{
    // Matches the very object, unlike FindGroup, which accepts a group with the same device id.
    for (size_t i = 0; i < groups.size(); ++i)
        if (std::find(groups[i].begin(), groups[i].end(), circuit) != groups[i].end())
            return int(i);
    return -1;
}

const std::vector<Circuit*>& CircuitManager::GetAllCircuits()
{
    // The returned reference is to a member that the next call refills and RemoveCircuit shrinks,
    // so copy it before changing the circuits.
    allCircuits.clear();
    for (const Group& g : groups)
        allCircuits.insert(allCircuits.end(), g.begin(), g.end());
    std::sort(allCircuits.begin(), allCircuits.end(), bySequence);
    return allCircuits;
}

int CircuitManager::FindGroup(const Circuit* circuit) const
{
    for (size_t i = 0; i < groups.size(); ++i)
        for (const Circuit* c : groups[i])
            if (c->GetDeviceId() == circuit->GetDeviceId())
                return int(i);
    return -1;
}

int CircuitManager::CountCircuits(const std::string& name, int deviceId) const
{
    int n = 0;
    for (const Group& g : groups)
        for (const Circuit* c : g)
            if (c->GetName() == name && c->GetDeviceId() == deviceId)
                ++n;
    return n;
}

// Runs three passes: circuits that fail to load, duplicates, then chip type conflicts. False means
// at least one circuit was deleted; the others stay in the manager.
bool CircuitManager::ValidateCircuits()
{
    std::string report = std::string(kStateDrivenRtfPrologue) + kStateDrivenErrorTitle;
    bool removed = false;

    std::vector<Circuit*> failed;
    for (Circuit* c : std::vector<Circuit*>(GetAllCircuits()))
        if (!c->Load()) {
            report += entry(c, c->GetErrorText());
            failed.push_back(c);
        }
    for (Circuit* c : failed)
        RemoveCircuit(c);
    removed = removed || !failed.empty();

    // Starting from empty groups, each circuit is compared only with those already accepted, so
    // the earliest created of several identical circuits survives.
    std::vector<Circuit*> all = GetAllCircuits();
    ClearGroups();
    for (Circuit* c : all) {
        if (CountCircuits(c->GetName(), c->GetDeviceId()) != 0) {
            report += entry(c, "Identical circuit already exists.");
            delete c;
            removed = true;
        } else {
            AddCircuit(c);
        }
    }
    // The list may still hold pointers to duplicates just deleted.
    allCircuits.clear();

    std::vector<Circuit*> conflicting;
    for (const Group& g : groups) {
        int type = 4;
        for (Circuit* c : g) {
            // Type 4 means no type is set yet, so the first circuit with another type becomes the
            // reference: with types 0, 2, 0 only the second is reported.
            if (type == 4) {
                type = c->GetChipType();
                continue;
            }
            if (c->GetChipType() != type) {
                report += entry(c, "Conflicting chip type.");
                conflicting.push_back(c);
            }
        }
    }
    // Removal waits until the walk is over because RemoveCircuit erases from the very vectors
    // being walked.
    for (Circuit* c : conflicting)
        RemoveCircuit(c);
    removed = removed || !conflicting.empty();

    all = GetAllCircuits();
    ClearGroups();
    for (Circuit* c : all)
        AddCircuit(c);

    if (!removed) {
        validationReport.clear();
        return true;
    }
    // The closing brace ends the rich-text group that the prologue opens.
    validationReport = report + "\n\\par }";
    return false;
}
