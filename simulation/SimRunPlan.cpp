// The run's step plan: the objects' clocks, inputs and probes held by kind, and the compiled steps of
// CAMs run through bound slots.
#include "simulation/SimRunPlan.h"

#include "cam/CAMg.h"
#include "cam/ClockedVariables.h"
#include "cam/Contact.h"
#include "foundation/core/GenericVariable.h"
#include "simulation/CamRun.h"
#include "simulation/SimStepCache.h"
#include "simulation/SimulationEquations.h"
#include "simulation/instruments/sProbe.h"
#include "simulation/instruments/sigGen.h"
#include "simulation/oProbe.h"
#include "simulation/ui/oScope.h"
#include "wiring/ContactTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <unordered_map>

namespace {

bool& plannedSteps()
{
    static bool on = true;
    return on;
}

constexpr int kValueCapacity = 16;
constexpr int kReadCapacity = 64;
// The reads a bound step keeps the values of, and the room for its lists in the step itself.
constexpr int kConstantCapacity = 16;
constexpr size_t kListStorage = 256;

} // namespace

// A contact with a clocked input set and the source it reads, by kind:
// - output: a contact or wire node of an in-chip output drives an in-chip input (0..3), or a contact
//   of one drives an outside-chip input terminal (17); the value is the driver's, kept by all but the
//   CAMs' inputs (0, 1);
// - generator: a signal generator drives an outside-chip input terminal (17); the value is the
//   generator's at the step's time on the terminal's side, kept;
// - dc: the owned DC source of a null-input terminal (18), kept;
// - none: no driver (no value, no set);
// - other: any other source, read through the contact's own calls at every step.
// The sets of the first three are the contact's own input set.
// What a step reads of an output's input is in its first cache line.
struct alignas(64) SimRunPlan::Input
{
    enum Kind { kOutput, kGenerator, kDc, kNone, kOther };
    Kind kind = kOther;
    bool latched = false; // latched at the end of a step (0..3 and 17)
    bool positive = false;
    const double* driver = nullptr;
    double* keep = nullptr; // where the contact keeps the value it reads, when it does
    // An output's owner among the run's objects, where the driver is its contact: the value changes
    // only while that object steps.
    const Object* driverObject = nullptr;
    // Per clock, the samples an input's value is latched into (the CAM's set named after the source).
    ClockedVariables* latchTargets[4] = {};
    sigGen* generator = nullptr;
    const Contact::SimulatorVoltageSource* dc = nullptr;
    mutable double lastTime = std::nan("");
    mutable double lastValue = 0.0;
    Contact* contact = nullptr;
    size_t index = 0; // among the CAM's contacts
    const Contact* driverContact = nullptr;

    // The value as the contact's GetSourceValue and GetSourceValueAndSet give it, for the held kinds.
    double read(double time) const
    {
        double v = 0.0;
        switch (kind) {
        case kOutput:
            v = *driver;
            break;
        case kGenerator:
            v = generatorValue(time);
            break;
        case kDc:
            v = dc->GetVoltage();
            break;
        default:
            return 0.0;
        }
        if (keep)
            *keep = v;
        return v;
    }
    // The generator gives one value a time: asked again at the same time, it answers the same.
    double generatorValue(double time) const
    {
        if (!(time == lastTime)) {
            lastValue = generator->GetValue(time, positive);
            lastTime = time;
        }
        return lastValue;
    }
    // ClockedVariableSet::SetDouble on each clock of the mask (bit k for clock k) of the latch target.
    void latchValue(double value, unsigned mask) const
    {
        for (; mask != 0; mask &= mask - 1)
            if (ClockedVariables* c = latchTargets[__builtin_ctz(mask)])
                c->SetDoubleAt(value, 0);
    }
};

// The bound slots of a CAM's compiled step: what its step writes into the step collection, what its
// set reads, and where its answer numbers go. What a bound step goes through lies first, together: the
// slots, the step, the values it keeps and the lists; what binding needs follows, and last the places,
// of which a step reads the few lines its set's places lie in.
struct alignas(64) SimRunPlan::Compiled
{
    Compiled() = default;
    // The step's places, reads, literals and values point into the object itself.
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;

    // Per clock counter: the phase variable's value (the sink without one) takes the counter's phase;
    // when the counter ran out, its clock (the sink for a token of no clock) is enabled and its bit
    // joins the mask.
    struct Phase
    {
        const int32_t* phase;
        const int32_t* expired;
        int32_t* target;
        int32_t* enabled;
        unsigned bit;
    };
    // Where each answer number goes, in the answer's order: the number's variable, for a double its
    // contact of the same name, and the newest sample of each used clock of its set; a double's four at
    // a time (the sink where fewer).
    struct Store
    {
        int number;
        double* targets[4];
    };
    struct IntStore
    {
        int32_t* target;
        int number;
    };
    // The inputs latched at the end of a step that ran bound, but for those that would take the value
    // the step took into the same samples: a generator's or DC source's at the same time, an output's
    // whose owner has not stepped since (always: an input where a number goes where it keeps or
    // latches its value, or an output of no object's contact).
    struct EndLatch
    {
        const Input* input;
        bool always;
    };
    struct Text
    {
        const GenericVariable* from;
        GenericVariable* to;
    };
    // A list of the step, in the lists' storage.
    template <class T>
    struct List
    {
        T* first = nullptr;
        T* last = nullptr;
        T* begin() const { return first; }
        T* end() const { return last; }
    };
    // The lists as bind makes them, before they take their places.
    struct Lists
    {
        std::vector<Phase> phases;
        std::vector<const Input*> inputs;
        std::vector<Store> stores;
        std::vector<IntStore> intStores;
        std::vector<EndLatch> endLatch;
        std::vector<Text> texts;
        std::vector<const char*> literals;
    };
    // The lists in the storage (moreLists where they pass its room), the literals and values among
    // them.
    void takeLists(const Lists& made);
    // Once every read is bound: the reads of variables no step writes take their values once
    // (constants).
    void takeConstants();

    // What a step reads first: the collection's layout, the call, the time's variable, the numbers
    // that go to doubles (bit k for number k: an integer among them takes its text) and those that go
    // to integers (one whose whole part is no int32_t takes its text), and its lists.
    uint64_t layout = 0;
    int (*execute)(GenericVariableCollection&, int, EquationBoundStep&) = nullptr;
    GenericVariable* time = nullptr;
    uint32_t doubles = 0;
    uint32_t ints = 0;
    List<Phase> phases;
    List<const Input*> inputs;
    List<Store> stores;
    List<IntStore> intStores;
    List<EndLatch> endLatch;
    List<Text> texts;
    EquationBoundStep step{places, kEquationReadPlaces, nullptr, kReadCapacity, 0, 0, 0, 0,
                           nullptr, 0, nullptr, 0};
    // Where what no one reads goes.
    double sink = 0.0;
    int32_t intSink = 0;
    bool fromSamples = false;
    int pointed = 0; // the reads pointed at samples
    union Constant
    {
        double d;
        int32_t i;
    };
    Constant constants[kConstantCapacity] = {};
    int constantCount = 0;
    alignas(8) std::byte storage[kListStorage];

    uint64_t cacheGeneration = 0;
    GenericVariable* tzero = nullptr;
    GenericVariable* parameters = nullptr;
    int count = 0; // NumberOfParameters without the declarations
    // The writes of each part in the order the step makes them; an input part's writes follow the
    // value its input reads.
    struct Part
    {
        const Input* input; // null for an output's or the CAM's own set
        uint32_t begin, end;
        bool doubles;
    };
    std::vector<Part> parts;
    std::vector<ClockedSampleWrite> writes;
    // The variables of the collection that steps write (sorted): TZERO, the time, NumberOfParameters,
    // the phases, the texts and the samples' copies.
    std::vector<const GenericVariable*> written;
    std::unique_ptr<std::byte[]> moreLists;
    // The reads of the set by their places; once all the step makes are bound, those of the variables
    // the writes give point at the samples the writes take, and the writes are left out (the
    // collection's copies of the samples are then old, and are written before anything reads the
    // collection by name).
    std::unique_ptr<EquationInputSlot[]> reads{new EquationInputSlot[kReadCapacity]()};
    const void* places[kEquationReadPlaces] = {};
};

void SimRunPlan::Compiled::takeLists(const Lists& made)
{
    const std::vector<double> zeros(made.literals.size());
    size_t size = 0;
    auto room = [&](const auto& from) {
        using T = typename std::decay_t<decltype(from)>::value_type;
        size = (size + alignof(T) - 1) / alignof(T) * alignof(T) + from.size() * sizeof(T);
    };
    room(made.phases);
    room(made.inputs);
    room(made.stores);
    room(made.intStores);
    room(made.endLatch);
    room(made.texts);
    room(made.literals);
    room(zeros);
    std::byte* at = storage;
    if (size > sizeof storage) {
        moreLists.reset(new std::byte[size]);
        at = moreLists.get();
    }
    auto place = [&](auto& list, const auto& from) {
        using T = typename std::decay_t<decltype(from)>::value_type;
        at += (alignof(T) - reinterpret_cast<uintptr_t>(at) % alignof(T)) % alignof(T);
        list.first = reinterpret_cast<T*>(at);
        list.last = list.first + from.size();
        if (!from.empty())
            std::memcpy(list.first, from.data(), from.size() * sizeof(T));
        at += from.size() * sizeof(T);
    };
    place(phases, made.phases);
    place(inputs, made.inputs);
    place(stores, made.stores);
    place(intStores, made.intStores);
    place(endLatch, made.endLatch);
    place(texts, made.texts);
    List<const char*> literals;
    List<double> values;
    place(literals, made.literals);
    place(values, zeros);
    step.literals = literals.first;
    step.values = values.first;
}

void SimRunPlan::Compiled::takeConstants()
{
    for (int k = 0; k < step.readCount && constantCount < kConstantCapacity; ++k) {
        const EquationInputSlot& e = reads[k];
        const GenericVariable* v = e.variable;
        if (!v || e.kind == kEquationReadText || std::binary_search(written.begin(), written.end(), v))
            continue;
        const void*& place = places[e.place];
        Constant& value = constants[constantCount];
        if (e.kind == kEquationReadDouble && place == &v->myDouble) {
            value.d = v->myDouble;
            place = &value.d;
        } else if (e.kind == kEquationReadInt && place == &v->myInt) {
            value.i = v->myInt;
            place = &value.i;
        } else {
            continue; // pointed at a sample, or at a constant already
        }
        ++constantCount;
    }
}

// A clock counter of an object and the samples its expiry holds, as the CAM's step cache lists them
// (CAMg::TickClockCounters): those of doubles in myHeld from begin to end, those of ints in myHeldInts
// from intBegin to intEnd. Every object's counters are in myTicks, in the run list's order.
struct SimRunPlan::Tick
{
    CAMg::ipClockDownCounter* counter;
    uint32_t begin, end;
    uint32_t intBegin, intEnd;
};

// One cache line, the objects of the run one after the other: a step reads the objects in order.
struct alignas(64) SimRunPlan::Object
{
    CamRun* run = nullptr;
    // The object's counters in myTicks, while the step cache they were listed from lasts (holdsCurrent;
    // the cache's generation in myHoldGenerations).
    uint32_t tickBegin = 0, tickEnd = 0;
    bool holdsCurrent = true;
    bool everyStep = false;
    bool feedthrough = false;
    bool neverReady = false;
    bool inputsHeld = true; // every input of a held kind
    // This step ran bound and stored its numbers, its inputs latched on the clocks of mask (see
    // Compiled::endLatch).
    bool steppedBound = false;
    uint8_t mask = 0;
    // The bound step, in its place in the plan's memory (slot, kept for the next one).
    Compiled* compiled = nullptr;
    Compiled* slot = nullptr;
    // When the object last stepped, counted in the run's evaluations.
    uint64_t evaluatedAt = 0;
    // Its inputs, myInputs from inputBegin to inputEnd. Per input that is not an output
    // (CAMg::AreAllInputsReady): always ready, never (neverReady), or once the owner of its driving
    // contact has been evaluated (myReadyOwners from ownerBegin to ownerEnd).
    uint32_t inputBegin = 0, inputEnd = 0;
    uint32_t ownerBegin = 0, ownerEnd = 0;
};

struct SimRunPlan::Probe
{
    oProbe* probe = nullptr;
    Contact* contact = nullptr;
    Input source; // kind kOther reads through the contact
};

bool SimRunPlan::SetPlannedSteps(bool on)
{
    const bool previous = plannedSteps();
    plannedSteps() = on;
    return previous;
}

SimRunPlan::~SimRunPlan()
{
    for (Object& o : myObjects)
        dropCompiled(o);
}

void SimRunPlan::dropCompiled(Object& o)
{
    if (o.compiled)
        o.compiled->~Compiled();
    o.compiled = nullptr;
}

SimRunPlan::SimRunPlan(const std::vector<CAMg*>& runList, const std::vector<Drawable*>& probes)
    : myPlanned(plannedSteps())
{
    // The kind of an input's source, as Contact::GetSourceValueAndSet, GetSourceValue and
    // GetSourceVariableSet tell it apart.
    auto classify = [](Contact* c, Input& in) {
        in.contact = c;
        const int type = c->GetContactType();
        in.latched = (type >= INPUT_CONTACT_TYPE && type <= INPUT_IOCELL_INCHIP_INPUT_CONTACT) ||
                     type == INPUT_IOCELL_OUTSIDECHIP_CONTACT;
        Drawable* d = c->GetDrivingObject();
        if (!d) {
            in.kind = Input::kNone;
            return;
        }
        if (!c->GetInputVariableSet())
            return;
        const int objectType = d->GetObjectType();
        const bool inChip = type >= INPUT_CONTACT_TYPE && type <= INPUT_IOCELL_INCHIP_INPUT_CONTACT;
        // An outside-chip terminal reads an output through a contact, not through a wire node.
        if ((inChip && (objectType == DRAWABLE_CONTACT || objectType == DRAWABLE_WIRENODE)) ||
            (type == INPUT_IOCELL_OUTSIDECHIP_CONTACT && objectType == DRAWABLE_CONTACT)) {
            auto* driver = static_cast<Contact*>(d);
            if (IsInChipOutputContactType(driver->GetContactType())) {
                in.kind = Input::kOutput;
                in.driver = driver->CachedValuePlace();
                if (objectType == DRAWABLE_CONTACT)
                    in.driverContact = driver;
                if (type != INPUT_CONTACT_TYPE && type != COMP1_INPUT_CONTACT_TYPE)
                    in.keep = c->CachedValuePlace();
            }
        } else if (type == INPUT_IOCELL_OUTSIDECHIP_CONTACT && objectType == DRAWABLE_SPROBE) {
            if (auto* probe = dynamic_cast<sProbe*>(d)) {
                in.kind = Input::kGenerator;
                in.generator = &probe->GetGenerator();
                in.positive = sProbe::IsPositiveSide(c->GetName());
                in.keep = c->CachedValuePlace();
            }
        } else if (type == NULL_INPUT_IOCELL_OUTSIDECHIP_CONTACT && objectType == DRAWABLE_VOLTAGESOURCE) {
            in.kind = Input::kDc;
            in.dc = static_cast<const Contact::SimulatorVoltageSource*>(d);
            in.keep = c->CachedValuePlace();
        }
    };
    // The objects' addresses hold from here on: inputs and bound steps point at them.
    myObjects.reserve(runList.size());
    for (CAMg* cam : runList) {
        Object& o = myObjects.emplace_back();
        CamRun& run = CamRun::Of(*cam);
        o.run = &run;
        o.everyStep = cam->GetSimStepMode() == 1;
        o.feedthrough = cam->GetFeedthrough();
        SimStepCache& cache = run.Cache();
        cache.makeHoldLists();
        myHoldGenerations.push_back(cache.Generation());
        o.tickBegin = uint32_t(myTicks.size());
        const std::span<CAMg::ipClockDownCounter> counters = run.GetClockCounters();
        for (size_t i = 0; i < counters.size(); ++i) {
            const SimStepCache::Hold& h = cache.holds[i];
            Tick t{&counters[i], uint32_t(myHeld.size()), 0, uint32_t(myHeldInts.size()), 0};
            myHeld.insert(myHeld.end(), cache.holdTargets.begin() + h.begin, cache.holdTargets.begin() + h.end);
            myHeldInts.insert(myHeldInts.end(), cache.holdIntTargets.begin() + h.intBegin,
                              cache.holdIntTargets.begin() + h.intEnd);
            t.end = uint32_t(myHeld.size());
            t.intEnd = uint32_t(myHeldInts.size());
            myTicks.push_back(t);
        }
        o.tickEnd = uint32_t(myTicks.size());
        o.inputBegin = uint32_t(myInputs.size());
        o.ownerBegin = uint32_t(myReadyOwners.size());
        for (size_t ci = 0; ci < cam->GetContacts().size(); ++ci) {
            Contact* c = cam->GetContacts()[ci].get();
            if (!c->IsOutput()) {
                // Contact::IsSourceReady, its parts that a run does not change taken once.
                Drawable* d = c->GetDrivingObject();
                const CAMg* owner = nullptr;
                bool always = false;
                if (Contact* driver = Contact::FromDrawable(d)) {
                    const int dt = driver->GetContactType();
                    Drawable* g = driver->GetDrivingObject();
                    if ((dt == INPUT_IOCELL_OUTSIDECHIP_CONTACT && g && g->GetObjectType() == DRAWABLE_SPROBE) ||
                        dt == NULL_INPUT_IOCELL_OUTSIDECHIP_CONTACT)
                        always = true;
                    else
                        owner = driver->GetOwnerCAM();
                } else if (d) {
                    always = d->GetObjectType() == DRAWABLE_SPROBE || d->GetObjectType() == DRAWABLE_VOLTAGESOURCE;
                }
                if (!always) {
                    // An owner without a run object is never evaluated.
                    if (owner && owner->GetRun())
                        myReadyOwners.push_back(owner->GetRun());
                    else
                        o.neverReady = true;
                }
            }
            if (!HasClockedInputSet(c->GetContactType()))
                continue;
            Input in;
            in.index = ci;
            classify(c, in);
            if (in.kind == Input::kOther)
                o.inputsHeld = false;
            if (in.kind != Input::kNone && in.kind != Input::kOther)
                if (ClockedVariableSet* target = cam->FindClockedVariableSet(c->GetInputVariableSet()->GetName()))
                    for (int k = 0; k < 4; ++k)
                        in.latchTargets[k] = target->GetVariables(k);
            myInputs.push_back(in);
        }
        o.inputEnd = uint32_t(myInputs.size());
        o.ownerEnd = uint32_t(myReadyOwners.size());
    }
    // The inputs' addresses hold from here on: bound steps and the waveform readers point at them.
    // Each driver's owner found by its CAM (the last object of a CAM, were there two).
    std::unordered_map<const CAMg*, const Object*> objectOf;
    for (const Object& o : myObjects)
        objectOf[&o.run->Cam()] = &o;
    for (Input& in : myInputs)
        if (in.driverContact)
            if (auto owner = objectOf.find(in.driverContact->GetOwnerCAM()); owner != objectOf.end())
                in.driverObject = owner->second;
    for (Drawable* d : probes) {
        Probe p;
        p.probe = static_cast<oProbe*>(d);
        p.contact = p.probe->FindContact();
        if (p.contact) {
            classify(p.contact, p.source);
            if (p.source.kind == Input::kNone)
                p.source.kind = Input::kOther;
        }
        myProbes.push_back(p);
    }
    // The inputs that read a periodic waveform: its value is the time's alone.
    auto periodic = [](const Input& in) {
        const int type = in.kind == Input::kGenerator ? in.generator->GetType() : sigGen::kNone;
        return type == sigGen::kSawtooth || type == sigGen::kSine || type == sigGen::kSquare ||
               type == sigGen::kTriangle;
    };
    for (const Input& in : myInputs)
        if (periodic(in))
            myWaveformReaders.push_back(&in);
    for (const Probe& p : myProbes)
        if (periodic(p.source))
            myWaveformReaders.push_back(&p.source);
    mySamples.resize(myProbes.size());
    myDue.resize(myObjects.size());
    myLatch.resize(myObjects.size());
    myCacheChanges = CamRun::CacheChanges();
}

void SimRunPlan::ReserveTraces(oScope& scope, size_t samples) const
{
    for (const Probe& p : myProbes)
        if (p.probe->GetActiveFlag())
            scope.ReserveSamples(p.probe->GetChannel(), samples);
}

int SimRunPlan::BoundCount() const
{
    int n = 0;
    for (const Object& o : myObjects)
        n += o.compiled ? 1 : 0;
    return n;
}

void SimRunPlan::checkCaches()
{
    // Lists and slots of a cache made anew or dropped are the cache's no longer, and stay so.
    for (size_t i = 0; i < myObjects.size(); ++i) {
        Object& o = myObjects[i];
        const uint64_t generation = o.run->GetCacheGeneration();
        if (generation != myHoldGenerations[i])
            o.holdsCurrent = false;
        if (o.compiled && o.compiled->cacheGeneration != generation)
            dropCompiled(o);
    }
    myCacheChanges = CamRun::CacheChanges();
}

inline bool SimRunPlan::tick(Object& o)
{
    // The lists are the CAM's step cache's while that cache lasts.
    if (!myPlanned || !o.holdsCurrent) [[unlikely]]
        return o.run->TickClockCounters();
    // A counter's samples are held after its tick: holding touches no counter, and ticking no sample.
    bool used = false;
    const Tick* const end = myTicks.data() + o.tickEnd;
    for (const Tick* t = myTicks.data() + o.tickBegin; t != end; ++t) {
        CAMg::ipClockDownCounter& counter = *t->counter;
        if (!counter.TickOnce())
            continue;
        if (counter.myUsed)
            used = true;
        ClockedVariables* const* held = myHeld.data();
        for (uint32_t i = t->begin; i < t->end; ++i)
            held[i]->HoldDoubles();
        ClockedVariables* const* ints = myHeldInts.data();
        for (uint32_t i = t->intBegin; i < t->intEnd; ++i)
            ints[i]->HoldInts();
    }
    return used;
}

std::span<const SimRunPlan::Input> SimRunPlan::inputsOf(const Object& o) const
{
    return {myInputs.data() + o.inputBegin, o.inputEnd - o.inputBegin};
}

bool SimRunPlan::ready(const Object& o) const
{
    if (!myPlanned)
        return o.run->Cam().AreAllInputsReady();
    if (o.neverReady)
        return false;
    for (uint32_t k = o.ownerBegin; k < o.ownerEnd; ++k)
        if (!myReadyOwners[k]->IsEvaluated())
            return false;
    return true;
}

SimRunPlan::Outcome SimRunPlan::Step(int firstStep, int* showEquations, double time)
{
    // The waveforms' values at the step's time, taken first by their inputs: they are worked out while
    // the clocks tick, and an input asked later this step gives the same value.
    if (myPlanned) {
        if (CamRun::CacheChanges() != myCacheChanges) [[unlikely]]
            checkCaches();
        for (const Input* in : myWaveformReaders)
            in->generatorValue(time);
    }
    Object** const due = myDue.data();
    Object** const latched = myLatch.data();
    size_t dueCount = 0, latchCount = 0;
    for (Object& o : myObjects) {
        if (tick(o) || o.everyStep) {
            o.run->SetEvaluated(false);
            o.steppedBound = false;
            due[dueCount++] = &o;
            if (!o.feedthrough)
                latched[latchCount++] = &o;
        }
    }
    myDueCount = dueCount;
    // A bound step runs its slots; one shown (or the run's first) steps as the CAM steps alone.
    const bool boundSteps = !firstStep && !(showEquations && *showEquations);
    for (size_t pending = dueCount; pending > 0;) {
        size_t evaluated = 0;
        for (size_t k = 0; k < dueCount; ++k) {
            Object& o = *due[k];
            if (o.run->IsEvaluated())
                continue;
            if (o.feedthrough && !ready(o))
                continue;
            // An earlier step of this one may have made or dropped a cache.
            if (myPlanned && CamRun::CacheChanges() != myCacheChanges) [[unlikely]]
                checkCaches();
            const Compiled* c = o.compiled;
            const bool bound = boundSteps && c && c->layout == o.run->Cam().GetEquationVariables().GetLayout();
            o.evaluatedAt = ++myEvaluations;
            if (!(bound ? runBound(o, time, showEquations) : evaluate(o, firstStep, showEquations, time)))
                return Outcome::Failed;
            o.run->SetEvaluated(true);
            ++evaluated;
        }
        if (evaluated == 0)
            return Outcome::Stuck;
        pending -= evaluated;
    }
    // Every object's counters, those of objects that tick through the CAM too.
    for (const Tick& t : myTicks)
        if (t.counter->IsExpired())
            t.counter->Reload();
    for (size_t k = 0; k < latchCount; ++k)
        latch(*latched[k], time);
    return Outcome::Done;
}

std::vector<CAMg*> SimRunPlan::Unevaluated() const
{
    std::vector<CAMg*> out;
    for (size_t k = 0; k < myDueCount; ++k)
        if (!myDue[k]->run->IsEvaluated())
            out.push_back(&myDue[k]->run->Cam());
    return out;
}

void SimRunPlan::latch(Object& o, double time)
{
    if (!myPlanned || !o.inputsHeld) {
        o.run->LatchInputContactValues(time);
        return;
    }
    if (o.steppedBound) {
        for (const Compiled::EndLatch& e : o.compiled->endLatch) {
            const Input& in = *e.input;
            if (!e.always && in.driverObject->evaluatedAt < o.evaluatedAt)
                continue;
            in.latchValue(in.read(time), o.mask);
        }
        return;
    }
    unsigned mask = 0;
    const int32_t* enabled = o.run->EnabledClocks();
    for (int k = 0; k < 4; ++k)
        if (enabled[k])
            mask |= 1u << k;
    for (const Input& in : inputsOf(o))
        if (in.latched && in.kind != Input::kNone)
            in.latchValue(in.read(time), mask);
}

const std::vector<simulator::ProbeSample>& SimRunPlan::SampleProbes(double time, bool withPaths)
{
    for (size_t k = 0; k < myProbes.size(); ++k) {
        Probe& p = myProbes[k];
        simulator::ProbeSample& sample = mySamples[k];
        sample.active = p.probe->GetActiveFlag() != 0;
        sample.channel = p.probe->GetChannel();
        sample.value = 0.0;
        if (!sample.path.empty())
            sample.path.clear();
        if (!sample.active)
            continue;
        if (myPlanned && p.source.kind != Input::kOther) {
            sample.value = p.source.read(time);
        } else if (Contact* c = myPlanned ? p.contact : p.probe->FindContact()) {
            sample.value = c->GetSourceValue(time);
        }
        p.probe->SendSample(sample.value);
        if (withPaths)
            sample.path = p.probe->GetPathText();
    }
    return mySamples;
}

// An object's step as it steps alone (Step runs the bound ones); bound after when it can be.
int SimRunPlan::evaluate(Object& o, int firstStep, int* showEquations, double time)
{
    if (o.compiled && !firstStep && !(showEquations && *showEquations))
        dropCompiled(o);
    const int result = o.run->Step(firstStep, showEquations, time);
    if (result && myPlanned && !o.compiled && o.inputsHeld && !(showEquations && *showEquations))
        bind(o);
    return result;
}

namespace {

// Whether the whole part of every number of the mask (bit k for number k) is an int32_t.
bool wholePartsFit(const double* values, uint32_t mask)
{
    for (; mask != 0; mask &= mask - 1)
        if (!WholePartFitsInt32(values[__builtin_ctz(mask)]))
            return false;
    return true;
}

// Every part's writes: the collection takes the samples' values.
void applyAll(const std::vector<ClockedSampleWrite>& writes)
{
    for (const ClockedSampleWrite& w : writes)
        w.Apply();
}

// Points each read bound from first on of a variable the writes give at the sample it takes (the last
// write of a variable is the one that stays); a read of the other kind keeps the variable's own member,
// which the write leaves as it is.
void pointAtSamples(EquationBoundStep& step, int first, const std::vector<ClockedSampleWrite>& writes)
{
    for (int k = first; k < step.readCount; ++k) {
        const EquationInputSlot& e = step.reads[k];
        for (auto w = writes.rbegin(); w != writes.rend(); ++w)
            if (w->target == e.variable) {
                if (w->fromDouble && e.kind == kEquationReadDouble)
                    step.places[e.place] = w->fromDouble;
                else if (!w->fromDouble && e.kind == kEquationReadInt)
                    step.places[e.place] = w->fromInt;
                break;
            }
    }
}

} // namespace

// The slots of a CAM whose last step ran compiled by the plan its own step cache made and stored its
// answer as numbers; nothing is bound when any part of that step is not of a kind the plan holds.
void SimRunPlan::bind(Object& o)
{
    CAMg& cam = o.run->Cam();
    CamRun& run = *o.run;
    const vemo::EquationLibrary& library = vemo::GetEquationLibrary();
    simulator* sim = run.GetSimulator();
    const SimulationView* view = sim ? sim->GetView() : nullptr;
    GenericVariableCollection* variables = run.GetVariables();
    if (cam.GetSimEquationSet() < 1 || cam.GetSimRunCount() < 2 || !library.executeEquationsBound ||
        !library.executeEquations || !sim || (view && view->doNotRunCompiledSimEq) || !variables)
        return;
    const SimStepCache* cache = run.GetCache();
    GenericVariableCollection& eq = cam.GetEquationVariables();
    const auto& contacts = cam.GetContacts();
    const auto& sets = run.GetClockedSets();
    const auto& counters = run.GetClockCounters();
    int32_t* const used = run.UsedClocks();
    if (!cache || cache->plan.layout == 0 || cache->plan.layout != eq.GetLayout() ||
        std::memcmp(cache->plan.used, used, sizeof cache->plan.used) != 0 ||
        cache->plan.contacts.size() != contacts.size() || cache->plan.sets.size() != sets.size() ||
        cache->plan.phases.size() != counters.size() || cache->valueLiterals.empty() ||
        cache->valueLiterals.size() > size_t(kValueCapacity) || cache->valueLiterals.size() > cache->answers.size())
        return;
    int32_t trace = 0;
    if (cam.GetIntVariable("m_simulation_trace", trace) && trace)
        return;
    const SimStepPlan& plan = cache->plan;
    if (!o.slot)
        o.slot = static_cast<Compiled*>(myMemory.allocate(sizeof(Compiled), alignof(Compiled)));
    // Made in the object's place, and left again unless the step binds.
    struct Made
    {
        Compiled* c;
        ~Made()
        {
            if (c)
                c->~Compiled();
        }
    } made{new (o.slot) Compiled()};
    Compiled* const c = made.c;
    Compiled::Lists lists;
    c->step.reads = c->reads.get();
    c->layout = eq.GetLayout();
    c->cacheGeneration = cache->Generation();
    c->tzero = plan.tzero;
    c->time = plan.time;
    c->parameters = plan.parameters;
    c->count = 1;
    for (size_t i = 0; i < plan.phases.size(); ++i) {
        const SimStepPlan::Phase& phase = plan.phases[i];
        if (phase.counter != &counters[i] || phase.token != phase.counter->myClockToken)
            return;
        const int k = phase.token - kw::CLOCKA;
        const bool clock = k >= 0 && k < 4;
        lists.phases.push_back({&phase.counter->myPhase, &phase.counter->myExpired,
                                phase.target ? &phase.target->myInt : &c->intSink,
                                clock ? &run.EnabledClocks()[k] : &c->intSink, clock ? 1u << k : 0u});
        ++c->count;
    }
    c->writes = plan.writes;
    auto addPart = [&](const Input* input, const SimStepPart& part) {
        c->parts.push_back({input, part.begin, part.end, part.doubles});
        if (input)
            lists.inputs.push_back(input);
        c->count += int(part.end - part.begin);
    };
    size_t next = 0;
    for (size_t ci = 0; ci < contacts.size(); ++ci) {
        Contact* contact = contacts[ci].get();
        const int type = contact->GetContactType();
        const SimStepPart& part = plan.contacts[ci];
        if (HasClockedOutputSet(type)) {
            const ClockedVariableSet* set = contact->GetOutputVariableSet();
            if (!set)
                continue;
            if (part.input || part.set != set)
                return;
            addPart(nullptr, part);
        } else if (HasClockedInputSet(type)) {
            const Input& in = myInputs[o.inputBegin + next++];
            if (in.index != ci)
                return;
            if (in.kind == Input::kNone)
                continue;
            if (!part.input || part.set != contact->GetInputVariableSet() || part.base != contact->GetNameRef())
                return;
            addPart(&in, part);
        }
    }
    for (size_t i = 0; i < sets.size(); ++i) {
        if (plan.sets[i].set != sets[i].get())
            return;
        addPart(nullptr, plan.sets[i]);
    }
    for (const std::string& name : run.GetStringNames()) {
        const GenericVariable* from = variables->Find(name);
        GenericVariable* to = eq.Find(name);
        if (from && from->myType == kGvString && !to)
            return;
        if (from && to)
            lists.texts.push_back({from, to});
    }
    // The answer numbers as the step cache stored them: each literal the library gave for its slot.
    for (size_t k = 0; k < cache->valueLiterals.size(); ++k) {
        const SimAnswerSlot& slot = cache->answers[k];
        const char* literal = cache->valueLiterals[k];
        GenericVariable* v = variables->Find(slot.name);
        if (!literal || !v || (slot.set && !std::equal(used, used + 4, slot.clocksFor)))
            return;
        lists.literals.push_back(literal);
        const int number = int(k);
        const int clocks = slot.set ? slot.clockCount : 0;
        if (v->myType == kGvInt || v->myType == kGvLong) {
            // A double's text read as an integer is its whole part (SimStepCache::storeStepValues).
            c->ints |= 1u << k;
            lists.intStores.push_back({&v->myInt, number});
            for (int j = 0; j < clocks; ++j)
                lists.intStores.push_back({slot.clocks[j]->IntSample(0), number});
        } else if (v->myType == kGvDouble) {
            c->doubles |= 1u << k;
            std::vector<double*> targets;
            if (slot.contact)
                targets.push_back(slot.contact->CachedValuePlace());
            targets.push_back(&v->myDouble);
            for (int j = 0; j < clocks; ++j)
                targets.push_back(slot.clocks[j]->DoubleSample(0));
            for (size_t first = 0; first < targets.size(); first += 4) {
                Compiled::Store store{number, {&c->sink, &c->sink, &c->sink, &c->sink}};
                std::copy(targets.begin() + first, targets.begin() + std::min(first + 4, targets.size()),
                          store.targets);
                lists.stores.push_back(store);
            }
        } else {
            return;
        }
    }
    c->step.answerCount = int32_t(cache->valueLiterals.size());
    c->execute = library.executeEquationsBound;
    // What every bound step would write alike: TZERO, NumberOfParameters, the types of the time and the
    // phases.
    c->tzero->myType = kGvInt;
    c->tzero->myInt = 0;
    c->time->myType = kGvDouble;
    for (const SimStepPlan::Phase& phase : plan.phases)
        if (phase.target)
            phase.target->myType = kGvInt;
    c->parameters->myType = kGvInt;
    c->parameters->myInt = c->count + cam.GetSimulationDeclarationCount();
    // A compiled step writes no text: the bound steps leave it empty, as each step alone empties it.
    run.ClearStepText();
    for (const Input& in : inputsOf(o)) {
        if (!in.latched || in.kind == Input::kNone)
            continue;
        bool always = in.kind == Input::kOutput && !in.driverObject;
        for (const Compiled::Store& s : lists.stores)
            for (double* t : s.targets) {
                always = always || t == in.contact->CachedValuePlace();
                for (ClockedVariables* target : in.latchTargets)
                    always = always || (target && t == target->DoubleSample(0));
            }
        if (always || in.kind == Input::kOutput)
            lists.endLatch.push_back({&in, always});
    }
    c->takeLists(lists);
    c->written = {c->tzero, c->time, c->parameters};
    for (const SimStepPlan::Phase& phase : plan.phases)
        c->written.push_back(phase.target);
    for (const Compiled::Text& t : lists.texts)
        c->written.push_back(t.to);
    for (const ClockedSampleWrite& w : c->writes)
        c->written.push_back(w.target);
    std::sort(c->written.begin(), c->written.end());
    o.compiled = c;
    made.c = nullptr;
}

// The compiled step through its slots, in the order and with the effects of the step a CAM runs alone:
// the run count, the enabled clocks, the step collection's values, the inputs' values latched, the
// answer's numbers stored, or its text where the numbers are not proven to be the text's.
int SimRunPlan::runBound(Object& o, double time, int* showEquations)
{
    CAMg& cam = o.run->Cam();
    CamRun& run = *o.run;
    Compiled& c = *o.compiled;
    cam.CountSimRun();
    int32_t* const enabled = run.EnabledClocks();
    enabled[0] = enabled[1] = enabled[2] = enabled[3] = 0;
    // TZERO, NumberOfParameters and the types hold what the binding wrote.
    c.time->myDouble = time;
    unsigned mask = 0;
    for (const Compiled::Phase& phase : c.phases) {
        *phase.target = *phase.phase;
        if (*phase.expired) {
            *phase.enabled = 1;
            mask |= phase.bit;
        }
    }
    const bool fromSamples = c.fromSamples;
    if (fromSamples) {
        for (const Input* in : c.inputs)
            in->latchValue(in->read(time), mask);
    } else {
        const ClockedSampleWrite* const writes = c.writes.data();
        for (const Compiled::Part& part : c.parts) {
            if (part.input)
                part.input->latchValue(part.input->read(time), mask);
            ApplySampleWrites(writes + part.begin, writes + part.end, part.doubles);
        }
    }
    for (const Compiled::Text& t : c.texts) {
        if (t.from->myType != kGvString)
            continue;
        t.to->myType = kGvString;
        if (t.to->myString != t.from->myString)
            t.to->myString = t.from->myString;
    }
    GenericVariableCollection& eq = cam.GetEquationVariables();
    const int set = cam.GetSimEquationSet();
    eq.myReserved[0] = 1;
    int n = c.execute(eq, set, c.step);
    if (c.step.readsByName > 0 && fromSamples) {
        // A read went by name to the collection's old copies: the step again, the collection written
        // first.
        applyAll(c.writes);
        c.fromSamples = false;
        n = c.execute(eq, set, c.step);
    }
    eq.myReserved[0] = 0;
    if (!c.fromSamples && c.step.readsByName == 0) {
        pointAtSamples(c.step, c.pointed, c.writes);
        c.pointed = c.step.readCount;
        c.fromSamples = true;
        c.takeConstants();
    }
    if (n != c.step.answerCount || (c.step.integers & c.doubles) != 0 ||
        !wholePartsFit(c.step.values, c.ints)) {
        // The text is made by name: from the collection as the step by name leaves it.
        if (fromSamples)
            applyAll(c.writes);
        return run.RunCompiledStepByText(vemo::GetEquationLibrary(), showEquations, 0);
    }
    const double* const values = c.step.values;
    for (const Compiled::Store& s : c.stores) {
        const double v = values[s.number];
        *s.targets[0] = v;
        *s.targets[1] = v;
        *s.targets[2] = v;
        *s.targets[3] = v;
    }
    for (const Compiled::IntStore& s : c.intStores)
        *s.target = int32_t(values[s.number]);
    o.steppedBound = true;
    o.mask = mask;
    return 1;
}
