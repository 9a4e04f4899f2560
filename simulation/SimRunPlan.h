#pragma once
// The steps of one simulation run as a plan made before the first step: per object of the run list its
// clock counters and the samples their expiry holds, the readiness of its inputs, the kind of source
// of each input, and per probe its contact. A CAM whose compiled set runs by its numbers gets its slots
// bound at the end of its first compiled step: the collection's variables its values are written to,
// the reads of its set (by their places in the library's code; those of clocked samples read the
// samples), the variables, contacts and samples its answer numbers go to. From then on its steps look
// up no name and test no type, and at a step's end latch again only the inputs whose values can have
// changed since the step read them. Whatever the plan does not hold (an interpreted CAM, a source of
// another kind, a step shown or traced, an answer that only its text gives exactly) steps as the CAM
// steps alone (CAMg::runSimulationEquations), which stays the reference: the plan's steps leave what
// those steps leave, but for the step collection's copies of the clocked samples, written only before a
// read by name.
//
// What the steps read and write lies in the plan in the run list's order: every object's clock counters
// together, then one object after the other its flags, its contacts' values, the samples of the clocks
// it uses and its inputs, kept there while the plan lasts (the objects read them there); and each bound
// step with its places, and the values it keeps for the objects: the CAM's run count, the step
// collection's time and phases and the variables its answer numbers go to.
// Those are given to the objects after every step, or, for a run that reads the objects only at its end,
// when asked (BringObjectsUpToDate), when a CAM's run variables are asked for, and before an object
// steps as it steps alone.
#include "cam/CamRunState.h"
#include "foundation/core/EquationAnswer.h"
#include "foundation/core/GenericVariable.h"
#include "simulation/simulator.h"

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <span>
#include <vector>

class CAMg;
class CamRun;
class Contact;
class ClockedVariables;
class ClockedVariableSet;
class Drawable;
class GenericVariable;
class oProbe;
class oScope;
class sigGen;

class SimRunPlan : private vemo::CamRunState::Keeper
{
public:
    enum class Outcome { Done, Failed, Stuck };
    // Who reads the objects: a caller between any two steps (the objects are brought up to date after
    // every step), or the run at its end and its shown steps (BringObjectsUpToDate).
    enum class Readers { EveryStep, RunEnd };

    // The plan of the run list, in its order, and of the view's probes (oProbe). Made after the run's
    // set-up (preparation, clock scaling), before the first step; the objects' run state (run objects,
    // contacts' simulation variables, clocked sets) is not made anew while it lasts.
    SimRunPlan(const std::vector<CAMg*>& runList, const std::vector<Drawable*>& probes,
               Readers readers = Readers::EveryStep);
    // The objects brought up to date and given back what the plan kept for them.
    ~SimRunPlan();
    SimRunPlan(const SimRunPlan&) = delete;
    SimRunPlan& operator=(const SimRunPlan&) = delete;

    // One step at time: ticks every object's clocks, evaluates the due ones in rounds (an object that
    // passes its input through waits for its inputs), reloads the expired clocks and latches the inputs
    // of the due objects that do not pass their input through. Failed: a CAM's step failed; Stuck: a
    // round evaluated nothing while objects were pending.
    Outcome Step(int firstStep, int* showEquations, double time);
    // After Stuck: the due objects not evaluated, in due order.
    std::vector<CAMg*> Unevaluated() const;
    // Every probe of the list sampled at time and handed its value (the oscilloscope); the paths are
    // filled when asked for.
    const std::vector<simulator::ProbeSample>& SampleProbes(double time, bool withPaths);
    // Room in the oscilloscope trace of every active probe for the run's samples.
    void ReserveTraces(oScope& scope, size_t samples) const;
    // What the bound steps kept in the plan given to the objects: each CAM's run count, its step
    // collection's time and phases, the variables of its answer numbers.
    void BringObjectsUpToDate();

    // CAMs whose steps now run through bound slots.
    int BoundCount() const;
    // Off: every step as the objects step alone, with the lookups of each call (the reference the
    // tests hold the plan to). Answers the previous setting.
    static bool SetPlannedSteps(bool on);

private:
    struct Input;
    struct Tick;
    struct Object;
    struct Cold;
    struct Binding;
    struct Fast;
    struct Probe;

    // The objects' flags, counters, contacts' values, used samples and inputs laid out in the plan;
    // given back.
    void place(const std::vector<CAMg*>& runList);
    void giveBack();
    bool laidOut(const void* p) const;
    // The objects whose step cache was made anew or dropped since the last look lose the lists and
    // slots made from it, and so do those whose collection's layout changed.
    void checkCaches();
    bool ready(const Object& object) const;
    int evaluate(Object& object, int firstStep, int* showEquations, double time);
    // The bound step through its slots; its call by the CAM's own collection while reads are still
    // taking their places (runBinding), and once every read has its place, those of the time, the
    // phases, the samples and the constants pointed at what the plan keeps (finish).
    int runBound(Object& object, double time, int* showEquations);
    int runBinding(Object& object);
    // runBound's rare paths, out of its line: the texts copied, a read that found no place, a step whose
    // reads are not all bound yet, an answer only its text gives.
    [[gnu::noinline]] static void copyTexts(Fast& fast);
    [[gnu::noinline]] int rebind(Object& object, int bound);
    [[gnu::noinline]] int runUnfinished(Object& object, double time, unsigned mask);
    [[gnu::noinline]] int runByText(Object& object, int* showEquations);
    void finish(Object& object);
    void bind(Object& object);
    void dropCompiled(Object& object);
    void latch(Object& object, double time);
    // What the plan kept for the object given to it; the values its step kept, this step's.
    void settle(Object& object);
    void writeStepValues(const Object& object);
    void BringUpToDate(void* object) override;

    std::span<Input> inputsOf(const Object& object) const;
    // Where the object's flags are kept: in its record, or where its run keeps them.
    vemo::CamRunState::StepFlags& flagsOf(const Object& object) const;
    Cold& coldOf(const Object& object);
    const Cold& coldOf(const Object& object) const;

    // The objects in the run list's order, each in its place of the laid-out memory, and what the steps
    // need of them only now and then; the evaluated flags of their ready owners, by the objects'
    // ranges.
    std::vector<Object*> myObjects;
    std::vector<Cold> myCold;
    std::vector<Tick> myTicks;
    std::vector<const int32_t*> myReadyOwners;
    uint64_t myCacheChanges = 0;
    // The step's due objects (the first myDueCount), those still pending in a round, those latched at
    // its end, and its counters that ran out.
    std::vector<Object*> myDue;
    size_t myDueCount = 0;
    std::vector<Object*> myPending;
    std::vector<Object*> myLatch;
    std::vector<CAMg::ipClockDownCounter*> myExpired;
    uint64_t myEvaluations = 0;
    std::vector<Probe> myProbes;
    std::vector<simulator::ProbeSample> mySamples;
    std::vector<const Input*> myWaveformReaders;
    bool myPlanned = true;
    Readers myReaders = Readers::EveryStep;
    // What a bound step hands the library as its collection: the step's time and no other variable,
    // the layout of the CAM's collection its reads were bound for (a read by name there is taken again
    // from the CAM's own).
    GenericVariableCollection myBoundCollection;
    GenericVariable* myBoundTime = nullptr;
    // The laid-out memory: every object's counters, then per object its record, its contacts' values,
    // its samples and its inputs; the ticks, one a counter, in the same order.
    struct Aligned
    {
        void operator()(std::byte* p) const;
    };
    std::unique_ptr<std::byte[], Aligned> myLayout;
    size_t myLayoutSize = 0;
    // The bound steps' places, each with the finished step beside them, in the order the steps were
    // bound; what binding needs besides, in the same order.
    std::pmr::monotonic_buffer_resource myPlaces;
    std::pmr::monotonic_buffer_resource myMemory;
};
