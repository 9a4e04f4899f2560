#pragma once
// One stored configuration of a reconfigurable chip for state-driven reconfiguration, taken from a chip
// of the design (ChipCircuit) or read from a configuration hex file (QcfCircuit).
#include <cstdint>
#include <string>
#include <vector>

#include "config/ChipConfigData.h"

class chip;

class Circuit
{
public:
    static constexpr int kImageSize = 768;

    Circuit();
    Circuit(const Circuit&) = delete;
    Circuit& operator=(const Circuit&) = delete;
    virtual ~Circuit();

    virtual bool SetIdentifier(const std::string& identifier) = 0;
    virtual bool Load() = 0;
    virtual std::string GetIdentifier() const = 0;
    virtual std::string GetSourceType() const = 0;
    virtual std::string GetUniqueName() const;
    virtual std::string GetName() const = 0;
    virtual bool CanBePrimary() const { return true; }

    int GetDeviceId() const { return deviceId; }
    int GetChipType() const { return chipType; }
    const std::string& GetErrorText() const { return errorText; }
    bool IsPrimary() const { return isPrimary; }
    bool HasTransition() const { return hasTransition; }
    uint8_t GetConfigByte(int bank, int byte) const { return config[size_t(bank * 32 + byte)]; }
    const ConfigurationImage& GetImage() const { return config; }
    const std::string& GetPrimaryName() const { return primaryName; }
    const std::string& GetCircuitName() const { return circuitName; }
    const std::string& GetPrimaryDataName() const { return primaryDataName; }
    const std::string& GetTransitionDataName() const { return transitionDataName; }
    const ChipConfigData& GetPrimaryStream() const { return primaryStream; }
    const ChipConfigData& GetTransitionStream() const { return transitionStream; }

    bool SetPrimary(bool primary);
    // Names, streams and the transition flag for the runs of the circuit's device.
    void PrepareStreams(const std::vector<ConfigurationRun>& runs);

    // Creation order: every walk over circuits follows it, so one design gives the same order each run.
    uint64_t GetSequence() const { return sequence; }

protected:
    ConfigurationImage config{};
    uint8_t deviceId = 0;
    int chipType = 4;
    std::string errorText;
    std::string primaryName;
    std::string circuitName;
    std::string primaryDataName;
    std::string transitionDataName;
    ChipConfigData primaryStream{false};
    ChipConfigData transitionStream{false};
    bool isPrimary = false;
    bool hasTransition = false;

private:
    uint64_t sequence = 0;
};

// A circuit taken from a chip of the design. The chip is kept by its object id, so a chip made after
// the deletion of this one is never taken for it.
class ChipCircuit : public Circuit
{
public:
    ChipCircuit() = default;

    bool SetIdentifier(const std::string& identifier) override;
    bool Load() override;
    std::string GetIdentifier() const override { return GetName(); }
    std::string GetSourceType() const override { return "Chip"; }
    std::string GetName() const override { return chipName; }

    // The chip, while it is still in the design; null otherwise.
    chip* GetChip() const;
    bool LoadFromChip(chip* c);

private:
    std::string chipName;
    int chipId = -1;
};

// A circuit read from a configuration hex file (.qcf).
class QcfCircuit : public Circuit
{
public:
    QcfCircuit();

    bool SetIdentifier(const std::string& identifier) override;
    bool Load() override { return ReadFile(filePath); }
    std::string GetIdentifier() const override { return filePath; }
    std::string GetSourceType() const override { return "QCF"; }
    std::string GetName() const override;

    // The part of the path after its last "/" or "\".
    std::string GetFileName() const;
    bool ReadFile(const std::string& path);

private:
    std::string filePath;
};
