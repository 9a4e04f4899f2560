#pragma once
// A CAM's state in one simulation run and the calls that step it, as the design model reaches them.
// The run above the model makes and owns one for every object it runs (simulation/CamRun.h implements
// it); the simulation's hooks make one for a CAM stepped outside a run, which the CAM keeps until its
// ResetSimulationState. Without the simulation no CAM has one.
#include "cam/CAMg.h"
#include "cam/ClockedVariables.h"
#include "foundation/core/GenericVariable.h"

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CompoundWire;
class simulator;

namespace vemo {

// What a step reads and writes of the run (the latch and evaluated flags, the counters) is kept in the
// object's first cache lines, or for a while where a run's plan lays it out (PlaceStepState).
class alignas(64) CamRunState
{
public:
    static constexpr uint32_t kMaxClockCounters = 4;
    // The latch flags of clocks A..D and the evaluated flag.
    struct StepFlags
    {
        int32_t enabled[4] = {0, 0, 0, 0};
        int32_t evaluated = 0;
    };
    // What keeps values for the run's variables for a while (a run's plan, whose steps leave them
    // there): it gives them to the variables when asked.
    class Keeper
    {
    public:
        virtual void BringUpToDate(void* kept) = 0;

    protected:
        ~Keeper() = default;
    };

    // Becomes the CAM's run object; the destructor leaves it. What the model keeps for the run takes
    // its storage from memory (see RunMemory).
    explicit CamRunState(CAMg& cam, std::pmr::memory_resource* memory = nullptr);
    virtual ~CamRunState();
    CamRunState(const CamRunState&) = delete;
    CamRunState& operator=(const CamRunState&) = delete;

    CAMg& Cam() const { return myCam; }

    // CAMg::prepareSimulationEquations, runSimulationEquations and StoreSimulationResults.
    virtual int Prepare(const vemo::WireList* wires, simulator* sim) = 0;
    virtual int Step(int firstStep, int* showEquations, double time) = 0;
    virtual int StoreResults(std::string_view answer, const int usedClocks[4]) = 0;
    // The run state forgotten: evaluated flag, string names, own sets, simulation variables, clock
    // counters, prologue and simulator.
    virtual void Reset() = 0;
    virtual bool CreateClockCounters() = 0;
    virtual bool TickClockCounters() = 0;
    virtual bool ReloadExpiredClockCounters() = 0;
    virtual bool ScaleClockCounters(int factor) = 0;
    virtual bool LatchInputContactValues(double t) = 0;
    virtual bool BuildClockedVariableSets() = 0;
    // A new, empty simulation variable collection.
    virtual GenericVariableCollection& CreateVariables() = 0;
    // What the steps looked up is looked up again.
    virtual void DropStepCache() = 0;

    // What the model reads of the run.
    // The clock down-counters in the order they were added, at most one per clock.
    std::span<CAMg::ipClockDownCounter> GetClockCounters() { return {myClockCounters, myClockCounterCount}; }
    std::span<const CAMg::ipClockDownCounter> GetClockCounters() const
    {
        return {myClockCounters, myClockCounterCount};
    }
    // A counter after the others; null, nothing added, when there are kMaxClockCounters (or, while the
    // counters are kept at a plan's place, as many as they were).
    CAMg::ipClockDownCounter* AddClockCounter(int reload, int clockToken, int used);
    void ClearClockCounters() { myClockCounterCount = 0; }
    // Used-clock flags: nonzero for each clock A..D with a counter.
    int32_t* UsedClocks() { return myUsedClocks; }
    const int32_t* UsedClocks() const { return myUsedClocks; }
    // Latch flags: clocks whose counter ran out in the current step.
    int32_t* EnabledClocks() { return myFlags->enabled; }
    const int32_t* EnabledClocks() const { return myFlags->enabled; }
    // The flags and the counters kept at the places given from now on, taken there as they are (room for
    // the counters there are); KeepStepState takes them back into the object. StepFlagsPlace and
    // ClockCountersPlace tell where they are kept.
    void PlaceStepState(StepFlags* flags, CAMg::ipClockDownCounter* counters);
    void KeepStepState();
    const StepFlags* StepFlagsPlace() const { return myFlags; }
    const CAMg::ipClockDownCounter* ClockCountersPlace() const { return myClockCounters; }
    const std::vector<std::unique_ptr<ClockedVariableSet>>& GetClockedSets() const { return myClockedSets; }
    const std::vector<std::string>& GetStringNames() const { return myStringNames; }
    GenericVariableCollection* GetVariables() const { return myVariables.get(); }
    // The variables given what a keeper holds for them (kept: what it was given with it); none after
    // SetKeeper(nullptr, nullptr).
    void SetKeeper(Keeper* keeper, void* kept)
    {
        myKeeper = keeper;
        myKept = kept;
    }
    const Keeper* GetKeeper() const { return myKeeper; }
    void BringVariablesUpToDate()
    {
        if (myKeeper)
            myKeeper->BringUpToDate(myKept);
    }
    bool IsEvaluated() const { return myFlags->evaluated != 0; }
    void SetEvaluated(bool evaluated) { myFlags->evaluated = evaluated ? 1 : 0; }
    const std::string& GetPrologue() const { return myPrologue; }
    void SetPrologue(const std::string& prologue) { myPrologue = prologue; }
    simulator* GetSimulator() const { return mySimulator; }
    // Where what the model keeps for the run only (clocked samples, contacts' values) takes its
    // storage, in the order the run prepares its objects: it lasts until the run's end and is never
    // given back. Null for a run of the CAM's own (the heap).
    std::pmr::memory_resource* RunMemory() const { return myRunMemory; }

protected:
    CAMg& myCam;
    StepFlags* myFlags = &myOwnFlags;
    CAMg::ipClockDownCounter* myClockCounters = myOwnClockCounters;
    uint32_t myClockCounterCount = 0;
    uint32_t myClockCounterRoom = kMaxClockCounters;
    StepFlags myOwnFlags;
    CAMg::ipClockDownCounter myOwnClockCounters[kMaxClockCounters];
    int32_t myUsedClocks[4] = {0, 0, 0, 0};
    simulator* mySimulator = nullptr;
    std::pmr::memory_resource* myRunMemory = nullptr;
    Keeper* myKeeper = nullptr;
    void* myKept = nullptr;
    std::vector<std::unique_ptr<ClockedVariableSet>> myClockedSets;
    std::vector<std::string> myStringNames;
    std::unique_ptr<GenericVariableCollection> myVariables;
    std::string myPrologue;
};

// What the model asks of the simulation for a CAM stepped outside a run.
class CamRunHooks
{
public:
    CamRunHooks() = default;
    virtual ~CamRunHooks();
    CamRunHooks(const CamRunHooks&) = delete;
    CamRunHooks& operator=(const CamRunHooks&) = delete;

    // A new run object of the CAM; none from the stand-in, whose call is a missing hook
    // (vemo::missingHook).
    virtual std::unique_ptr<CamRunState> MakeRun(CAMg& cam);
};

// The installed hooks, or the stand-in; never null.
CamRunHooks& camRunHooks();
// Installs hooks (null puts the stand-in back); returns the previous ones, null for the stand-in.
CamRunHooks* setCamRunHooks(CamRunHooks* hooks);

} // namespace vemo
