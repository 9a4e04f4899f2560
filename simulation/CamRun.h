#pragma once
// One CAM's state in one simulation run and the functions that step it: its clock counters and the
// flags of the used and the expired clocks, its own clocked sets and string variables, the simulation
// variable collection, the prologue, the step cache, the step's texts and its answer. The run makes one
// for every object it runs and owns it (simulator::runSimulator); a CAM stepped outside a run gets one
// from its first call that needs it (vemo::CamRunHooks) and keeps it until its ResetSimulationState.
// The CAM keeps what outlives a run (the equation set number, the equation variable collection, the run
// count). The steps are defined in SimulationEquations.cpp, the answer's store in SimStepCache.cpp.
#include "cam/CamRunState.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Interpret;
class SimStepCache;
class SimulationView;
namespace vemo {
struct EquationLibrary;
}

class CamRun final : public vemo::CamRunState
{
public:
    explicit CamRun(CAMg& cam, std::pmr::memory_resource* memory = nullptr);
    ~CamRun() override;

    // The CAM's run object, made when it has none; a CAM whose run object is of another kind keeps a
    // CamRun of its own instead.
    static CamRun& Of(CAMg& cam);

    // The CAM's side of a run (CAMg::prepareSimulationEquations, runSimulationEquations,
    // StoreSimulationResults): readied once per run, one step when due, the answer stored.
    int Prepare(const vemo::WireList* wires, simulator* sim) override;
    int Step(int firstStep, int* showEquations, double time) override;
    int StoreResults(std::string_view answer, const int usedClocks[4]) override;
    void Reset() override;
    bool CreateClockCounters() override;
    // Ticks every counter and holds the samples of the expired ones; true when one of them is a clock
    // the CAM's netlist uses.
    bool TickClockCounters() override;
    bool ReloadExpiredClockCounters() override;
    bool ScaleClockCounters(int factor) override;
    // Stores the value arriving at every input contact into the clocked variable set named like the
    // contact's source set, on every enabled clock; t is the simulation time.
    bool LatchInputContactValues(double t) override;
    bool BuildClockedVariableSets() override;
    GenericVariableCollection& CreateVariables() override;
    void DropStepCache() override;

    // What the steps would otherwise look up by name at every step, made anew when the run's variables
    // or contacts are no longer those it was made for.
    SimStepCache& Cache();
    // The cache as it is; null when none was made since the last drop.
    const SimStepCache* GetCache() const { return myCache.get(); }
    // The generation of the cache as it is (SimStepCache::Generation); 0 without one.
    uint64_t GetCacheGeneration() const { return myCacheGeneration; }
    // The caches made or dropped by every run object so far: while the count stands, every run
    // object's cache is the one it was.
    static uint64_t CacheChanges() { return cacheChanges; }
    void SetSimulator(simulator* sim) { mySimulator = sim; }
    // The step text as a compiled step leaves it (empty).
    void ClearStepText() { myStepText.clear(); }
    // A compiled step's answer taken as its text (after its values were written), then shown, checked
    // and stored as every step's end is.
    int RunCompiledStepByText(const vemo::EquationLibrary& library, int* showEquations, int trace);

private:
    friend class SimStepCache;

    // Parts of a step kept out of the compiled step's path (SimulationEquations.cpp).
    void runStepInterpreted(int parameters, const SimulationView* view, const vemo::EquationLibrary& library);
    void showStep(std::string_view& answerText, int* showEquations);
    // The end of every step: the display when asked for, the error report, else the answer stored.
    int finishStep(std::string_view answerText, int failure, Interpret* interpreter, int* showEquations,
                   int trace);
    int reportStepError(Interpret* interpreter, const std::string& failure, int* showEquations);
    // What the first step of a run adds to the prologue (CAMg::AppendSimulationDeclarations).
    void appendPrologueDeclarations();

    static inline uint64_t cacheChanges = 0;
    std::unique_ptr<SimStepCache> myCache;
    uint64_t myCacheGeneration = 0;
    // The step's declarations and program text, kept so each step reuses their buffers, and its answer.
    std::string myStepText;
    std::string myStepProgram;
    std::string myAnswer;
};
