#pragma once
// The choices of state-driven generation: the C files' base names, the output folder and how raw data
// is split into files. Reached through DrivenOptions(), Singleton<StateDrivenOptions>::Instance().
#include <string>

#include "foundation/Singleton.h"

class StateDrivenOptions
{
public:
    StateDrivenOptions() { SetDefaults(); }
    virtual ~StateDrivenOptions() = default;

    void SetDefaults();

    const std::string& GetFileH() const { return FileH; }
    const std::string& GetFileC() const { return FileC; }
    bool GetUseCircuitDirectory() const { return UseCircuitDirectory; }
    const std::string& GetSpecifyDirectory() const { return SpecifyDirectory; }
    bool GetAllRawInOneFile() const { return AllRawInOneFile; }
    void SetFileH(const std::string& text) { FileH = text; }
    void SetFileC(const std::string& text) { FileC = text; }
    void SetUseCircuitDirectory(bool on) { UseCircuitDirectory = on; }
    void SetSpecifyDirectory(const std::string& text) { SpecifyDirectory = text; }
    void SetAllRawInOneFile(bool on) { AllRawInOneFile = on; }

    // The folder of the design file (the last folder used for a design never saved), made when missing.
    std::string GetCircuitFileDirectory() const;
    std::string GetOutputDirectory() const;

private:
    std::string FileH;
    std::string FileC;
    bool UseCircuitDirectory = true;
    std::string SpecifyDirectory;
    bool AllRawInOneFile = true;
};

// The program's choices of state-driven generation.
inline StateDrivenOptions& DrivenOptions()
{
    return *Singleton<StateDrivenOptions>::Instance();
}
