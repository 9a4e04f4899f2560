#pragma once
// The steps of one simulation run as a plan made before the first step: per object of the run list its
// clock counters and the samples their expiry holds, the readiness of its inputs, the kind of source
// of each input, and per probe its contact. A CAM whose compiled set runs by its numbers gets its slots
// bound at the end of its first compiled step: the collection's variables its values are written to,
// the reads of its set (by their places in the library's code; those of clocked samples read the
// samples), the variables, contacts and samples its answer numbers go to. From then on its steps look
// up no name and test no type, and at a step's end latch again only the inputs whose values can have
// changed since the step read them. Whatever the plan does not hold (an interpreted CAM, a source of another kind, a step
// shown or traced, an answer that only its text gives exactly) steps as the CAM steps alone
// (CAMg::runSimulationEquations), which stays the reference: the plan's steps leave what those steps
// leave, but for the step collection's copies of the clocked samples, written only before a read by
// name.
#include "foundation/core/EquationAnswer.h"
#include "simulation/simulator.h"

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <span>
#include <vector>

class CAMg;
class Contact;
class ClockedVariables;
class ClockedVariableSet;
class Drawable;
class GenericVariable;
class oProbe;
class oScope;
class sigGen;
namespace vemo {
class CamRunState;
}

class SimRunPlan
{
public:
    enum class Outcome { Done, Failed, Stuck };

    // The plan of the run list, in its order, and of the view's probes (oProbe). Made after the run's
    // set-up (preparation, clock scaling), before the first step.
    SimRunPlan(const std::vector<CAMg*>& runList, const std::vector<Drawable*>& probes);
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

    // CAMs whose steps now run through bound slots.
    int BoundCount() const;
    // Off: every step as the objects step alone, with the lookups of each call (the reference the
    // tests hold the plan to). Answers the previous setting.
    static bool SetPlannedSteps(bool on);

private:
    struct Input;
    struct Tick;
    struct Object;
    struct Compiled;
    struct Probe;

    // The objects whose step cache was made anew or dropped since the last look lose the lists and
    // slots made from it.
    void checkCaches();
    bool tick(Object& object);
    bool ready(const Object& object) const;
    int evaluate(Object& object, int firstStep, int* showEquations, double time);
    int runBound(Object& object, double time, int* showEquations);
    void bind(Object& object);
    void dropCompiled(Object& object);
    void latch(Object& object, double time);

    std::span<const Input> inputsOf(const Object& object) const;

    // The objects in the run list's order; every object's inputs and ready owners, by the objects'
    // ranges.
    std::vector<Object> myObjects;
    std::vector<Input> myInputs;
    std::vector<const vemo::CamRunState*> myReadyOwners;
    // Per object, the generation of the step cache its counters were listed from; the cache changes
    // counted when the objects were last looked at (CamRun::CacheChanges).
    std::vector<uint64_t> myHoldGenerations;
    uint64_t myCacheChanges = 0;
    std::vector<Tick> myTicks;
    std::vector<ClockedVariables*> myHeld;
    std::vector<ClockedVariables*> myHeldInts;
    // The step's due objects (the first myDueCount) and those latched at its end.
    std::vector<Object*> myDue;
    size_t myDueCount = 0;
    std::vector<Object*> myLatch;
    uint64_t myEvaluations = 0;
    std::vector<Probe> myProbes;
    std::vector<simulator::ProbeSample> mySamples;
    std::vector<const Input*> myWaveformReaders;
    bool myPlanned = true;
    // The bound steps, in the order they were first bound.
    std::pmr::monotonic_buffer_resource myMemory;
};
