// The run's step plan: the objects' clocks, inputs and probes held by kind, what their steps read and
// write laid out one object after the other, and the compiled steps of CAMs run through bound slots.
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
#include <new>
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
constexpr size_t kLine = 64;

size_t roundUp(size_t n, size_t to)
{
    return (n + to - 1) / to * to;
}

// The clocks (bit k for clock k) whose samples a run's steps use: those of its counters and those its
// netlist uses.
unsigned clocksUsed(const CamRun& run)
{
    unsigned mask = 0;
    for (const CAMg::ipClockDownCounter& c : run.GetClockCounters())
        if (const int k = ClockedVariableSet::ClockIndexOfToken(c.myClockToken); k >= 0)
            mask |= 1u << k;
    for (int k = 0; k < 4; ++k)
        if (run.UsedClocks()[k])
            mask |= 1u << k;
    return mask;
}

// Every clocked set of the run's CAM: its own sets, then each contact's that carries one.
template <class Visit>
void forEachSet(CamRun& run, Visit visit)
{
    for (const auto& set : run.GetClockedSets())
        visit(set.get());
    for (const auto& c : run.Cam().GetContacts()) {
        const int type = c->GetContactType();
        if (HasClockedOutputSet(type))
            visit(c->GetOutputVariableSet());
        else if (HasClockedInputSet(type))
            visit(c->GetInputVariableSet());
    }
}

bool carriesSimulationVariables(int type)
{
    return HasClockedOutputSet(type) || HasClockedInputSet(type);
}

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
// The sets of the first three are the contact's own input set. What a step reads and latches of an
// input lies first.
struct SimRunPlan::Input
{
    enum Kind : uint8_t { kOutput, kGenerator, kDc, kNone, kOther };
    Kind kind = kOther;
    bool latched = false; // latched at the end of a step (0..3 and 17)
    bool positive = false;
    const double* driver = nullptr;
    double* keep = nullptr; // where the contact keeps the value it reads, when it does
    // Per clock, the samples an input's value is latched into (the CAM's set named after the source).
    ClockedVariables* latchTargets[4] = {};
    mutable double lastTime = std::nan("");
    mutable double lastValue = 0.0;
    sigGen* generator = nullptr;
    const Contact::SimulatorVoltageSource* dc = nullptr;
    // An output's owner among the run's objects, where the driver is its contact: the value changes
    // only while that object steps.
    const Object* driverObject = nullptr;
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

// A clock counter of an object and the samples its expiry holds, as the CAM's step cache lists them
// (CAMg::TickClockCounters): those of doubles in myHeld from begin to end, those of ints in myHeldInts
// from intBegin to intEnd. Every object's counters are in myTicks, in the run list's order.
struct SimRunPlan::Tick
{
    CAMg::ipClockDownCounter* counter;
    uint32_t begin, end;
    uint32_t intBegin, intEnd;
};

// An object of the run in its place of the laid-out memory, followed there by its counters, its
// contacts' values, its samples and the room of its bound step. What every step reads of it lies in its
// first cache line.
struct alignas(64) SimRunPlan::Object
{
    // The run's flags, kept here while the plan lasts (placedFlags; but for a CAM the run list names
    // twice, whose later objects share the first one's).
    vemo::CamRunState::StepFlags* flags = nullptr;
    vemo::CamRunState::StepFlags placedFlags;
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
    // What the bound steps kept for the objects and have not given them yet (settle): their values, and
    // their number that the CAM's run count lacks.
    bool stale = false;
    uint32_t pendingRuns = 0;
    // The bound step, in its room (slot) after the object's samples.
    Compiled* compiled = nullptr;
    // When the object last stepped, counted in the run's evaluations.
    uint64_t evaluatedAt = 0;
    // Its inputs, myInputs from inputBegin to inputEnd. Per input that is not an output
    // (CAMg::AreAllInputsReady): always ready, never (neverReady), or once the owner of its driving
    // contact has been evaluated (the owner's evaluated flag in myReadyOwners from ownerBegin to
    // ownerEnd).
    uint32_t inputBegin = 0, inputEnd = 0;
    uint32_t ownerBegin = 0, ownerEnd = 0;
    CamRun* run = nullptr;
    CAMg* cam = nullptr;
    Compiled* slot = nullptr;
    // What binding needs besides, made at the first binding and kept for the next one.
    Binding* binding = nullptr;
};

// The bound slots of a CAM's compiled step: what its step writes into the step collection, what its
// set reads, and where its answer numbers go. What a bound step goes through lies first, in the order
// it goes through it: the call, the time and the lists, the step itself, the lists' storage (the values
// kept for the objects among them) and last the values of its constant reads.
struct SimRunPlan::Compiled
{
    Compiled() = default;
    // The step's places, reads, literals and values point into the object itself.
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;

    // Per clock counter: its phase is kept (copy, the step collection's phase variable's value, read
    // there by the set); when the counter ran out, its clock (the sink for a token of no clock) is
    // enabled and its bit joins the mask.
    struct Phase
    {
        const CAMg::ipClockDownCounter* counter;
        int32_t* enabled;
        int32_t copy;
        uint32_t bit;
    };
    // Where each answer number goes, in the answer's order: the number's variable (its value kept here
    // for the objects), for a double its contact of the same name, and the newest sample of each used
    // clock of its set; a double's four at a time (the sink where fewer).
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
        size_t size() const { return size_t(last - first); }
    };
    // A target of a store that is a variable of the objects: kept among the lists, its place there told
    // once the lists have theirs.
    static constexpr uintptr_t kKept = 1;
    // The lists as bind makes them, before they take their places; a store's targets that are kept
    // (keptDoubles, keptInts) are their indexes there, each times 2 plus kKept.
    struct Lists
    {
        std::vector<Phase> phases;
        std::vector<const Input*> inputs;
        std::vector<Store> stores;
        std::vector<IntStore> intStores;
        std::vector<EndLatch> endLatch;
        std::vector<Text> texts;
        std::vector<const char*> literals;
        std::vector<GenericVariable*> keptDoubles;
        std::vector<GenericVariable*> keptInts;
    };
    // The lists in the storage (moreLists where they pass its room), the literals, values and kept
    // variables' values among them.
    void takeLists(const Lists& made, Binding& binding);
    // Once every read is bound: the reads of variables no step writes take their values once
    // (constants).
    void takeConstants(const std::vector<const GenericVariable*>& written);

    // What a step reads first: the call, the collection's set, its layout as the reads were bound
    // (myBoundCollection takes it), the numbers that go to doubles (bit k for number k: an integer among
    // them takes its text) and those that go to integers (one whose whole part is no int32_t takes its
    // text), the time kept for the collection, and its lists.
    int (*execute)(GenericVariableCollection&, int, EquationBoundStep&) = nullptr;
    int32_t set = 0;
    uint32_t doubles = 0;
    uint32_t ints = 0;
    // The reads point at the samples and at the values kept here (fromSamples, up to pointed).
    bool fromSamples = false;
    int pointed = 0;
    double time = 0.0;
    List<Phase> phases;
    List<const Input*> inputs;
    List<Store> stores;
    List<IntStore> intStores;
    List<EndLatch> endLatch;
    List<Text> texts;
    List<double> keptDoubles;
    List<int32_t> keptInts;
    EquationBoundStep step{nullptr, kEquationReadPlaces, nullptr, kReadCapacity, 0, 0, 0, 0,
                           nullptr, 0, nullptr, 0};
    // Where what no one reads goes.
    double sink = 0.0;
    int32_t intSink = 0;
    int constantCount = 0;
    alignas(8) std::byte storage[kListStorage];
    union Constant
    {
        double d;
        int32_t i;
    };
    Constant constants[kConstantCapacity] = {};
};

// What binding a CAM's step needs besides its slots, and the variables of the objects its bound steps
// keep values for.
struct SimRunPlan::Binding
{
    uint64_t layout = 0;
    uint64_t cacheGeneration = 0;
    GenericVariable* tzero = nullptr;
    GenericVariable* time = nullptr;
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
    // Per clock counter, its phase variable (null without one); the variables the kept answer values
    // are the values of.
    std::vector<GenericVariable*> phaseVariables;
    std::vector<GenericVariable*> keptDoubles;
    std::vector<GenericVariable*> keptInts;
    std::unique_ptr<std::byte[]> moreLists;
    // The reads of the set by their places; once all the step makes are bound, those of the variables
    // the writes give point at the samples the writes take, and the writes are left out (the
    // collection's copies of the samples are then old, and are written before anything reads the
    // collection by name); those of the time and the phases point at the values the step keeps.
    EquationInputSlot reads[kReadCapacity] = {};
    const void* places[kEquationReadPlaces] = {};
};

void SimRunPlan::Compiled::takeLists(const Lists& made, Binding& binding)
{
    const std::vector<double> zeros(made.literals.size());
    const std::vector<double> keptDoubleValues(made.keptDoubles.size());
    const std::vector<int32_t> keptIntValues(made.keptInts.size());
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
    room(keptDoubleValues);
    room(keptIntValues);
    std::byte* at = storage;
    if (size > sizeof storage) {
        binding.moreLists.reset(new std::byte[size]);
        at = binding.moreLists.get();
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
    place(keptDoubles, keptDoubleValues);
    place(keptInts, keptIntValues);
    step.literals = literals.first;
    step.values = values.first;
    // The kept targets take their places.
    for (Store& s : stores)
        for (double*& t : s.targets)
            if (reinterpret_cast<uintptr_t>(t) & kKept)
                t = keptDoubles.first + (reinterpret_cast<uintptr_t>(t) >> 1);
    for (IntStore& s : intStores)
        if (reinterpret_cast<uintptr_t>(s.target) & kKept)
            s.target = keptInts.first + (reinterpret_cast<uintptr_t>(s.target) >> 1);
}

void SimRunPlan::Compiled::takeConstants(const std::vector<const GenericVariable*>& written)
{
    for (int k = 0; k < step.readCount && constantCount < kConstantCapacity; ++k) {
        const EquationInputSlot& e = step.reads[k];
        const GenericVariable* v = e.variable;
        if (!v || e.kind == kEquationReadText || std::binary_search(written.begin(), written.end(), v))
            continue;
        const void*& place = step.places[e.place];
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

struct SimRunPlan::Probe
{
    oProbe* probe = nullptr;
    Contact* contact = nullptr;
    Input source; // kind kOther reads through the contact
};

void SimRunPlan::Aligned::operator()(std::byte* p) const
{
    ::operator delete[](p, std::align_val_t(kLine));
}

bool SimRunPlan::SetPlannedSteps(bool on)
{
    const bool previous = plannedSteps();
    plannedSteps() = on;
    return previous;
}

SimRunPlan::~SimRunPlan()
{
    for (Object* o : myObjects)
        dropCompiled(*o);
    BringObjectsUpToDate();
    giveBack();
    for (Object* o : myObjects)
        o->~Object();
}

void SimRunPlan::dropCompiled(Object& o)
{
    settle(o);
    if (!o.compiled)
        return;
    o.compiled->~Compiled();
    o.binding->~Binding();
    o.compiled = nullptr;
}

void SimRunPlan::settle(Object& o)
{
    if (o.pendingRuns) {
        o.cam->SetSimRunCount(o.cam->GetSimRunCount() + o.pendingRuns);
        o.pendingRuns = 0;
    }
    if (!o.stale)
        return;
    o.stale = false;
    writeStepValues(o);
    const Compiled& c = *o.compiled;
    const Binding& b = *o.binding;
    for (size_t i = 0; i < c.keptDoubles.size(); ++i)
        b.keptDoubles[i]->myDouble = c.keptDoubles.first[i];
    for (size_t i = 0; i < c.keptInts.size(); ++i)
        b.keptInts[i]->myInt = c.keptInts.first[i];
}

void SimRunPlan::writeStepValues(const Object& o)
{
    const Compiled& c = *o.compiled;
    const Binding& b = *o.binding;
    b.time->myDouble = c.time;
    for (size_t i = 0; i < c.phases.size(); ++i)
        if (GenericVariable* v = b.phaseVariables[i])
            v->myInt = c.phases.first[i].copy;
}

void SimRunPlan::BringUpToDate(void* object)
{
    settle(*static_cast<Object*>(object));
}

void SimRunPlan::BringObjectsUpToDate()
{
    for (Object* o : myObjects)
        settle(*o);
}

// Per object in the run list's order: its record, then its counters, its contacts' values, the samples
// of the clocks its steps use (the sets' in the order CamRun holds them: its own, then the contacts'),
// and the room of its bound step; the objects' state taken there. A CAM the list names again keeps what
// its first object took.
void SimRunPlan::place(const std::vector<CAMg*>& runList)
{
    auto sizeOf = [](CamRun& run) {
        size_t size = roundUp(sizeof(Object), alignof(CAMg::ipClockDownCounter));
        size += run.GetClockCounters().size() * sizeof(CAMg::ipClockDownCounter);
        size = roundUp(size, alignof(double));
        for (const auto& c : run.Cam().GetContacts())
            if (carriesSimulationVariables(c->GetContactType()))
                size += sizeof(double);
        const int clocks = __builtin_popcount(clocksUsed(run));
        forEachSet(run, [&](const ClockedVariableSet* set) {
            if (set)
                size += clocks * sizeof(ClockedVariables);
        });
        size = roundUp(size, alignof(Compiled)) + sizeof(Compiled);
        return roundUp(size, kLine);
    };
    std::vector<CamRun*> runs;
    size_t total = 0;
    for (CAMg* cam : runList) {
        CamRun& run = CamRun::Of(*cam);
        runs.push_back(&run);
        total += sizeOf(run);
    }
    myLayoutSize = total;
    myLayout.reset(static_cast<std::byte*>(::operator new[](std::max<size_t>(total, 1), std::align_val_t(kLine))));
    std::byte* at = myLayout.get();
    const auto inLayout = [this](const void* p) {
        const auto a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(myLayout.get());
        return a >= b && a < b + myLayoutSize;
    };
    for (CamRun* run : runs) {
        const size_t size = sizeOf(*run);
        std::byte* const end = at + size;
        auto* o = new (at) Object();
        o->run = run;
        o->cam = &run->Cam();
        at += roundUp(sizeof(Object), alignof(CAMg::ipClockDownCounter));
        auto* counters = reinterpret_cast<CAMg::ipClockDownCounter*>(at);
        at += run->GetClockCounters().size() * sizeof(CAMg::ipClockDownCounter);
        const bool again = inLayout(run->StepFlagsPlace());
        if (myPlanned && !again) {
            run->PlaceStepState(&o->placedFlags, counters);
            at = reinterpret_cast<std::byte*>(roundUp(reinterpret_cast<uintptr_t>(at), alignof(double)));
            for (const auto& c : run->Cam().GetContacts())
                if (carriesSimulationVariables(c->GetContactType())) {
                    c->PlaceCachedValue(reinterpret_cast<double*>(at));
                    at += sizeof(double);
                }
            const unsigned clocks = clocksUsed(*run);
            forEachSet(*run, [&](ClockedVariableSet* set) {
                if (!set)
                    return;
                for (unsigned m = clocks; m != 0; m &= m - 1) {
                    set->PlaceClock(__builtin_ctz(m), reinterpret_cast<ClockedVariables*>(at));
                    at += sizeof(ClockedVariables);
                }
            });
            // What was looked up before points where the state was.
            run->DropStepCache();
            run->SetKeeper(this, o);
        }
        o->flags = const_cast<vemo::CamRunState::StepFlags*>(run->StepFlagsPlace());
        o->slot = reinterpret_cast<Compiled*>(roundUp(reinterpret_cast<uintptr_t>(at), alignof(Compiled)));
        at = end;
        myObjects.push_back(o);
    }
}

// What the objects keep in the laid-out memory goes back into the objects, as far as they still have it
// (found through the CAMs: a run object, contact or set made anew keeps its own).
void SimRunPlan::giveBack()
{
    if (!myLayout)
        return;
    const auto inLayout = [this](const void* p) {
        const auto a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(myLayout.get());
        return a >= b && a < b + myLayoutSize;
    };
    for (Object* o : myObjects) {
        vemo::CamRunState* run = o->cam->GetRun();
        if (!run)
            continue;
        if (run->GetKeeper() == this)
            run->SetKeeper(nullptr, nullptr);
        bool kept = false;
        if (inLayout(run->StepFlagsPlace()) || inLayout(run->ClockCountersPlace())) {
            run->KeepStepState();
            kept = true;
        }
        for (const auto& c : o->cam->GetContacts())
            if (inLayout(c->CachedValuePlace())) {
                c->KeepCachedValue();
                kept = true;
            }
        auto keep = [&](ClockedVariableSet* set) {
            if (!set)
                return;
            for (int k = 0; k < 4; ++k)
                if (inLayout(set->GetVariables(k))) {
                    set->KeepClock(k);
                    kept = true;
                }
        };
        for (const auto& set : run->GetClockedSets())
            keep(set.get());
        for (const auto& c : o->cam->GetContacts()) {
            keep(c->GetOutputVariableSet());
            keep(c->GetInputVariableSet());
        }
        if (kept)
            run->DropStepCache();
    }
}

SimRunPlan::SimRunPlan(const std::vector<CAMg*>& runList, const std::vector<Drawable*>& probes, Readers readers)
    : myPlanned(plannedSteps()), myReaders(readers)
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
    // The objects' addresses hold from here on: inputs and bound steps point at them. Every input's
    // driver is taken once all the objects' state has its place.
    place(runList);
    std::vector<const vemo::CamRunState*> owners;
    for (Object* op : myObjects) {
        Object& o = *op;
        CamRun& run = *o.run;
        CAMg* cam = o.cam;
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
        o.ownerBegin = uint32_t(owners.size());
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
                        owners.push_back(owner->GetRun());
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
        o.ownerEnd = uint32_t(owners.size());
    }
    // The owners' evaluated flags where they are kept now.
    for (const vemo::CamRunState* owner : owners)
        myReadyOwners.push_back(&owner->StepFlagsPlace()->evaluated);
    // The inputs' addresses hold from here on: bound steps and the waveform readers point at them.
    // Each driver's owner found by its CAM (the last object of a CAM, were there two).
    std::unordered_map<const CAMg*, const Object*> objectOf;
    for (const Object* o : myObjects)
        objectOf[o->cam] = o;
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
    for (const Object* o : myObjects)
        n += o->compiled ? 1 : 0;
    return n;
}

void SimRunPlan::checkCaches()
{
    // Lists and slots of a cache made anew or dropped are the cache's no longer, and stay so; slots
    // bound for a layout of the collection that it no longer has are dropped.
    for (size_t i = 0; i < myObjects.size(); ++i) {
        Object& o = *myObjects[i];
        const uint64_t generation = o.run->GetCacheGeneration();
        if (generation != myHoldGenerations[i])
            o.holdsCurrent = false;
        if (o.compiled && (o.binding->cacheGeneration != generation ||
                           o.binding->layout != o.cam->GetEquationVariables().GetLayout()))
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
        for (uint32_t i = t->begin, e = t->end; i < e; ++i)
            held[i]->HoldDoubles();
        ClockedVariables* const* ints = myHeldInts.data();
        for (uint32_t i = t->intBegin, e = t->intEnd; i < e; ++i)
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
        return o.cam->AreAllInputsReady();
    if (o.neverReady)
        return false;
    for (uint32_t k = o.ownerBegin; k < o.ownerEnd; ++k)
        if (!*myReadyOwners[k])
            return false;
    return true;
}

SimRunPlan::Outcome SimRunPlan::Step(int firstStep, int* showEquations, double time)
{
    // The waveforms' values at the step's time, taken first by their inputs: they are worked out while
    // the clocks tick, and an input asked later this step gives the same value. A caller that reads
    // the objects between steps may also have changed them: the layouts are looked at at every step.
    if (myPlanned) {
        if (CamRun::CacheChanges() != myCacheChanges || myReaders == Readers::EveryStep) [[unlikely]]
            checkCaches();
        for (const Input* in : myWaveformReaders)
            in->generatorValue(time);
    }
    Object** const due = myDue.data();
    Object** const latched = myLatch.data();
    size_t dueCount = 0, latchCount = 0;
    for (Object* op : myObjects) {
        Object& o = *op;
        if (tick(o) || o.everyStep) {
            o.flags->evaluated = 0;
            o.steppedBound = false;
            due[dueCount++] = &o;
            if (!o.feedthrough)
                latched[latchCount++] = &o;
        }
    }
    myDueCount = dueCount;
    // A bound step runs its slots; one shown (or the run's first) steps as the CAM steps alone.
    const bool boundSteps = !firstStep && !(showEquations && *showEquations);
    Outcome outcome = Outcome::Done;
    for (size_t pending = dueCount; pending > 0 && outcome == Outcome::Done;) {
        size_t evaluated = 0;
        for (size_t k = 0; k < dueCount; ++k) {
            Object& o = *due[k];
            if (o.flags->evaluated)
                continue;
            if (o.feedthrough && !ready(o))
                continue;
            // An earlier step of this one may have made or dropped a cache.
            if (myPlanned && CamRun::CacheChanges() != myCacheChanges) [[unlikely]]
                checkCaches();
            o.evaluatedAt = ++myEvaluations;
            if (!(boundSteps && o.compiled ? runBound(o, time, showEquations)
                                           : evaluate(o, firstStep, showEquations, time))) {
                outcome = Outcome::Failed;
                break;
            }
            o.flags->evaluated = 1;
            ++evaluated;
        }
        if (outcome != Outcome::Done)
            break;
        if (evaluated == 0)
            outcome = Outcome::Stuck;
        pending -= evaluated;
    }
    if (outcome == Outcome::Done) {
        // Every object's counters, those of objects that tick through the CAM too.
        for (const Tick& t : myTicks)
            if (t.counter->IsExpired())
                t.counter->Reload();
        for (size_t k = 0; k < latchCount; ++k)
            latch(*latched[k], time);
    }
    if (myReaders == Readers::EveryStep)
        for (size_t k = 0; k < dueCount; ++k)
            settle(*due[k]);
    return outcome;
}

std::vector<CAMg*> SimRunPlan::Unevaluated() const
{
    std::vector<CAMg*> out;
    for (size_t k = 0; k < myDueCount; ++k)
        if (!myDue[k]->flags->evaluated)
            out.push_back(myDue[k]->cam);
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
    const int32_t* enabled = o.flags->enabled;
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

// An object's step as it steps alone (Step runs the bound ones), from what the plan kept for it; bound
// after when it can be.
int SimRunPlan::evaluate(Object& o, int firstStep, int* showEquations, double time)
{
    if (o.compiled && !firstStep && !(showEquations && *showEquations))
        dropCompiled(o);
    settle(o);
    const int result = o.run->Step(firstStep, showEquations, time);
    // A step by name may have added to the collection.
    if (o.compiled && o.binding->layout != o.cam->GetEquationVariables().GetLayout())
        dropCompiled(o);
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

} // namespace

// The slots of a CAM whose last step ran compiled by the plan its own step cache made and stored its
// answer as numbers; nothing is bound when any part of that step is not of a kind the plan holds.
void SimRunPlan::bind(Object& o)
{
    CAMg& cam = *o.cam;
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
    if (!o.binding)
        o.binding = static_cast<Binding*>(myMemory.allocate(sizeof(Binding), alignof(Binding)));
    // Made in the object's places, and left again unless the step binds.
    struct Made
    {
        Compiled* c;
        Binding* b;
        ~Made()
        {
            if (c)
                c->~Compiled();
            if (b)
                b->~Binding();
        }
    } made{new (o.slot) Compiled(), new (o.binding) Binding()};
    Compiled* const c = made.c;
    Binding* const b = made.b;
    Compiled::Lists lists;
    c->step.reads = b->reads;
    c->step.places = b->places;
    b->layout = eq.GetLayout();
    b->cacheGeneration = cache->Generation();
    b->tzero = plan.tzero;
    b->time = plan.time;
    b->parameters = plan.parameters;
    b->count = 1;
    for (size_t i = 0; i < plan.phases.size(); ++i) {
        const SimStepPlan::Phase& phase = plan.phases[i];
        if (phase.counter != &counters[i] || phase.token != phase.counter->myClockToken)
            return;
        const int k = phase.token - kw::CLOCKA;
        const bool clock = k >= 0 && k < 4;
        lists.phases.push_back({phase.counter, clock ? &run.EnabledClocks()[k] : &c->intSink,
                                phase.counter->myPhase, clock ? 1u << k : 0u});
        b->phaseVariables.push_back(phase.target);
        ++b->count;
    }
    b->writes = plan.writes;
    auto addPart = [&](const Input* input, const SimStepPart& part) {
        b->parts.push_back({input, part.begin, part.end, part.doubles});
        if (input)
            lists.inputs.push_back(input);
        b->count += int(part.end - part.begin);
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
    // The answer numbers as the step cache stored them: each literal the library gave for its slot. The
    // numbers' variables are kept in the step (Compiled::kKept) and given to the objects when asked.
    auto kept = [](size_t index) { return index * 2 + Compiled::kKept; };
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
            lists.intStores.push_back({reinterpret_cast<int32_t*>(kept(lists.keptInts.size())), number});
            lists.keptInts.push_back(v);
            for (int j = 0; j < clocks; ++j)
                lists.intStores.push_back({slot.clocks[j]->IntSample(0), number});
        } else if (v->myType == kGvDouble) {
            c->doubles |= 1u << k;
            std::vector<double*> targets;
            if (slot.contact)
                targets.push_back(slot.contact->CachedValuePlace());
            targets.push_back(reinterpret_cast<double*>(kept(lists.keptDoubles.size())));
            lists.keptDoubles.push_back(v);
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
    if (!myBoundTime || myBoundTime->myName != b->time->myName) {
        myBoundCollection.RemoveAll();
        myBoundCollection.SetDouble(b->time->myName, 0.0);
        myBoundTime = myBoundCollection.Find(b->time->myName);
    }
    c->step.answerCount = int32_t(cache->valueLiterals.size());
    c->execute = library.executeEquationsBound;
    c->set = cam.GetSimEquationSet();
    // What every bound step would write alike: TZERO, NumberOfParameters, the types of the time and the
    // phases.
    b->tzero->myType = kGvInt;
    b->tzero->myInt = 0;
    b->time->myType = kGvDouble;
    for (const SimStepPlan::Phase& phase : plan.phases)
        if (phase.target)
            phase.target->myType = kGvInt;
    b->parameters->myType = kGvInt;
    b->parameters->myInt = b->count + cam.GetSimulationDeclarationCount();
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
    c->takeLists(lists, *b);
    b->keptDoubles = lists.keptDoubles;
    b->keptInts = lists.keptInts;
    b->written = {b->tzero, b->time, b->parameters};
    for (const SimStepPlan::Phase& phase : plan.phases)
        b->written.push_back(phase.target);
    for (const Compiled::Text& t : lists.texts)
        b->written.push_back(t.to);
    for (const ClockedSampleWrite& w : b->writes)
        b->written.push_back(w.target);
    std::sort(b->written.begin(), b->written.end());
    o.compiled = c;
    made.c = nullptr;
    made.b = nullptr;
}

namespace {

// Points each read bound from first on of a variable the writes give at the sample it takes (the last
// write of a variable is the one that stays), and each read of the time or of a phase at the value the
// step keeps; a read of the other kind keeps the variable's own member, which the write leaves as it is.
void pointReads(EquationBoundStep& step, int first, const std::vector<ClockedSampleWrite>& writes,
                const GenericVariable* time, const double* keptTime,
                const std::vector<GenericVariable*>& phases, const int32_t* const* keptPhases)
{
    for (int k = first; k < step.readCount; ++k) {
        const EquationInputSlot& e = step.reads[k];
        if (!e.variable)
            continue;
        if (e.variable == time && e.kind == kEquationReadDouble) {
            step.places[e.place] = keptTime;
            continue;
        }
        if (const auto p = std::find(phases.begin(), phases.end(), e.variable); p != phases.end()) {
            if (e.kind == kEquationReadInt)
                step.places[e.place] = keptPhases[p - phases.begin()];
            continue;
        }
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

// The bound step by the CAM's own collection: what the plan kept given to the objects, this step's time
// and phases written into the collection (and, unless written already, the samples' copies), its reads
// that have no place by name; then every read bound is pointed at what the plan keeps.
int SimRunPlan::runBoundByName(Object& o, bool writeSamples)
{
    Compiled& c = *o.compiled;
    Binding& b = *o.binding;
    settle(o);
    writeStepValues(o);
    if (writeSamples)
        applyAll(b.writes);
    GenericVariableCollection& eq = o.cam->GetEquationVariables();
    eq.myReserved[0] = 1;
    const int n = c.execute(eq, c.set, c.step);
    eq.myReserved[0] = 0;
    c.fromSamples = false;
    if (c.step.readsByName == 0) {
        std::vector<const int32_t*> phases;
        for (const Compiled::Phase& phase : c.phases)
            phases.push_back(&phase.copy);
        pointReads(c.step, c.pointed, b.writes, b.time, &c.time, b.phaseVariables, phases.data());
        c.pointed = c.step.readCount;
        c.fromSamples = true;
        c.takeConstants(b.written);
    }
    return n;
}

// The compiled step through its slots, in the order and with the effects of the step a CAM runs alone:
// the run count, the enabled clocks, the step collection's values, the inputs' values latched, the
// answer's numbers stored, or its text where the numbers are not proven to be the text's. The run
// count, the time, the phases and the numbers' variables are kept in the plan for the objects.
int SimRunPlan::runBound(Object& o, double time, int* showEquations)
{
    Compiled& c = *o.compiled;
    ++o.pendingRuns;
    int32_t* const enabled = o.flags->enabled;
    enabled[0] = enabled[1] = enabled[2] = enabled[3] = 0;
    c.time = time;
    unsigned mask = 0;
    for (Compiled::Phase& phase : c.phases) {
        phase.copy = phase.counter->myPhase;
        if (phase.counter->myExpired) {
            *phase.enabled = 1;
            mask |= phase.bit;
        }
    }
    for (const Compiled::Text& t : c.texts) {
        if (t.from->myType != kGvString)
            continue;
        t.to->myType = kGvString;
        if (t.to->myString != t.from->myString)
            t.to->myString = t.from->myString;
    }
    int n = 0;
    if (c.fromSamples) {
        for (const Input* in : c.inputs)
            in->latchValue(in->read(time), mask);
        // Every read has its place: the library is handed a collection of the layout they were bound
        // for and no variable. A read that had none is taken again by the CAM's own collection.
        const int bound = c.step.readCount;
        std::memcpy(&myBoundCollection.myReserved[1], &c.step.layout, sizeof c.step.layout);
        myBoundTime->myDouble = time;
        n = c.execute(myBoundCollection, c.set, c.step);
        if (c.step.readsByName > 0) [[unlikely]] {
            for (int k = bound; k < c.step.readCount; ++k)
                c.step.places[c.step.reads[k].place] = nullptr;
            c.step.readCount = bound;
            n = runBoundByName(o, true);
        }
    } else {
        const ClockedSampleWrite* const writes = o.binding->writes.data();
        for (const Binding::Part& part : o.binding->parts) {
            if (part.input)
                part.input->latchValue(part.input->read(time), mask);
            ApplySampleWrites(writes + part.begin, writes + part.end, part.doubles);
        }
        n = runBoundByName(o, false);
    }
    if (n != c.step.answerCount || (c.step.integers & c.doubles) != 0 ||
        !wholePartsFit(c.step.values, c.ints)) {
        // The text is made by name: from the collection as the step by name leaves it.
        settle(o);
        writeStepValues(o);
        applyAll(o.binding->writes);
        return o.run->RunCompiledStepByText(vemo::GetEquationLibrary(), showEquations, 0);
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
    o.stale = true;
    o.steppedBound = true;
    o.mask = mask;
    return 1;
}
