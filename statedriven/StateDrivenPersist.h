#pragma once
// The design file's state-driven block: the circuit list and the generation options between
// "BEGIN_STATEDRIVEN_SAVE:" and "END_STATEDRIVEN_SAVE:". Reached through Singleton<StateDrivenPersist>.
#include <string>
#include <vector>

class Circuit;

class StateDrivenPersist
{
public:
    virtual ~StateDrivenPersist() = default;

    void Save(std::vector<std::string>& lines) const;
    // Finds the block at or after position and applies it; position becomes the end line + 2. A missing
    // or unterminated block changes nothing.
    bool Load(const std::vector<std::string>& lines, int& position) const;
};

// Makes the circuit of a saved source type: "QCF" or "Chip"; null for any other text.
class CircuitFactory
{
public:
    virtual ~CircuitFactory() = default;
    Circuit* CreateCircuit(const std::string& sourceType) const;
};
