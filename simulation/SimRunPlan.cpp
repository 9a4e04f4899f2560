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
// The reads a bound step keeps the values of.
constexpr int kConstantCapacity = 16;
constexpr size_t kLine = 64;

size_t roundUp(size_t n, size_t to)
{
    return (n + to - 1) / to * to;
}

template <class T>
T* at(void* base, size_t offset)
{
    return reinterpret_cast<T*>(static_cast<std::byte*>(base) + offset);
}
template <class T>
const T* at(const void* base, size_t offset)
{
    return reinterpret_cast<const T*>(static_cast<const std::byte*>(base) + offset);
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

// Every clocked set of the run's CAM, as its step cache holds them (SimStepCache::makeHoldLists): its
// own sets, then each contact's that carries one.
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

// A contact with a clocked input set and the source it reads, by kind:
// - output: a contact or wire node of an in-chip output drives an in-chip input (0..3), or a contact
//   of one drives an outside-chip input terminal (17); the value is the driver's, kept by all but the
//   CAMs' inputs (0, 1);
// - generator: a signal generator drives an outside-chip input terminal (17); the value is the
//   generator's at the step's time on the terminal's side, kept;
// - dc: the owned DC source of a null-input terminal (18), kept;
// - none: no driver (no value, no set);
// - other: any other source, read through the contact's own calls at every step.
// The sets of the first three are the contact's own input set. An object's inputs lie after its
// samples; what a step reads and latches of one lies first.
struct SimRunPlan::Input
{
    enum Kind : uint8_t { kOutput, kGenerator, kDc, kNone, kOther };
    // At the end of a step that ran bound, the inputs latched again: but for those that would take the
    // value the step took into the same samples, a generator's or DC source's at the same time, an
    // output's whose owner has not stepped since (kWhenStepped); always, an input where a number goes
    // where it keeps or latches its value, or an output of no object's contact (kAlways).
    enum EndLatch : uint8_t { kNever, kWhenStepped, kAlways };
    Kind kind = kOther;
    bool latched = false; // latched at the end of a step (0..3 and 17)
    bool positive = false;
    EndLatch endLatch = kNever;
    // Per clock, where the samples an input's value is latched into lie (the CAM's set named after the
    // source), as the offset from the object; 0 for none.
    uint16_t latchAt[4] = {};
    const double* driver = nullptr;
    double* keep = nullptr; // where the contact keeps the value it reads, when it does
    // An output's owner among the run's objects, where the driver is its contact: the value changes
    // only while that object steps.
    const Object* driverObject = nullptr;
    // The generator's last time and value apart, so that neither is written with the other.
    mutable double lastTime = std::nan("");
    sigGen* generator = nullptr;
    mutable double lastValue = 0.0;
    const Contact::SimulatorVoltageSource* dc = nullptr;
    Contact* contact = nullptr;
    size_t index = 0; // among the CAM's contacts
    const Contact* driverContact = nullptr;

    // The value as the contact's GetSourceValue and GetSourceValueAndSet give it, for the held kinds.
    double read(double time) const
    {
        double v = 0.0;
        // An output first: most inputs read one.
        if (kind == kOutput) [[likely]] {
            v = *driver;
            if (keep)
                *keep = v;
            return v;
        }
        switch (kind) {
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
    // ClockedVariableSet::SetDouble on each clock of the mask (bit k for clock k) of the latch target,
    // the samples of the object at owner.
    void latchValue(double value, unsigned mask, void* owner) const
    {
        for (; mask != 0; mask &= mask - 1)
            if (const uint16_t offset = latchAt[__builtin_ctz(mask)])
                at<ClockedVariables>(owner, offset)->SetDoubleAt(value, 0);
    }
};

// A clock counter of an object and the samples its expiry holds (CAMg::TickClockCounters): the clock's
// samples of every set of the object, those of doubles from first on (an offset from the object), then
// those of ints. Every object's counters are in myTicks in the run list's order, one object's after
// another, with an entry of its own for an object due at every step (kAlways) and, in place of its
// counters, one for an object that ticks as it ticks alone (kByRun).
struct SimRunPlan::Tick
{
    enum Kind : uint8_t { kCounter, kAlways, kByRun, kSkip };
    CAMg::ipClockDownCounter* counter;
    Object* object;
    uint16_t first;
    uint8_t doubles;
    uint8_t ints;
    Kind kind;
};

// An object of the run in its place of the laid-out memory: this record (one cache line, what a step
// reads of a due object), then its contacts' values, its samples and its inputs. The counters lie
// together before all the objects, in the same order.
struct alignas(64) SimRunPlan::Object
{
    enum State : uint16_t {
        kEveryStep = 1,
        kFeedthrough = 2,
        // The counters' holds are those of the sets laid out here, while the CAM's step cache lasts
        // (Cold::holdGeneration).
        kHoldsCurrent = 4,
        // This step ran bound and stored its numbers, its inputs latched on the clocks of mask (see
        // Input::endLatch).
        kSteppedBound = 8,
        // What the bound steps kept for the objects has not been given them yet (settle).
        kStale = 16,
        kNeverReady = 32,
        kInputsHeld = 64, // every input of a held kind
        // The object steps as it steps alone, its state where the run keeps it (the plan's steps off,
        // or a CAM the run list names again).
        kAlone = 128,
        kBound = 256, // its step runs through bound slots (compiled)
        // No input latches again at the end of a step that ran bound (Input::endLatch).
        kNoEndLatch = 512,
    };
    // The run's flags, kept here while the plan lasts.
    vemo::CamRunState::StepFlags flags;
    uint8_t counterCount = 0;
    uint8_t inputCount = 0;
    uint8_t mask = 0;
    uint16_t state = 0;
    // Bound steps the CAM's run count lacks.
    uint32_t pendingRuns = 0;
    uint32_t index = 0;
    // Per input that is not an output (CAMg::AreAllInputsReady): always ready, never (kNeverReady),
    // or once the owner of its driving contact has been evaluated (the owner's evaluated flag in
    // myReadyOwners from ownerBegin to ownerEnd).
    uint32_t ownerBegin = 0, ownerEnd = 0;
    uint16_t inputsAt = 0;
    // When the object last stepped, counted in the run's evaluations.
    uint64_t evaluatedAt = 0;
    // The bound step, with its places after it.
    Fast* fast = nullptr;

    bool has(State s) const { return (state & s) != 0; }
    void set(State s, bool on) { state = on ? uint16_t(state | s) : uint16_t(state & ~s); }
};

// What the steps need of an object only now and then.
struct SimRunPlan::Cold
{
    CamRun* run = nullptr;
    CAMg* cam = nullptr;
    // The generation of the step cache the holds were made beside; the object's entries in myTicks.
    uint64_t holdGeneration = 0;
    uint32_t tickBegin = 0, tickEnd = 0;
    // What binding needs besides, made at the first binding and kept for the next one.
    Binding* binding = nullptr;
};

// A bound step: what its step writes into the step collection, what its set reads, and where its answer
// numbers go, laid out in the order the step goes through them: the call, the time and the phases kept,
// the step itself, the stores, the literals and values, the kept numbers, the constants; the places
// follow it.
struct alignas(64) SimRunPlan::Fast
{
    // Where each answer number goes, in the answer's order: the number's value kept for its variable,
    // for a double its contact of the same name, and the newest sample of each used clock of its set; a
    // double's four at a time (the sink where fewer).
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
    struct Text
    {
        const GenericVariable* from;
        GenericVariable* to;
    };
    union Constant
    {
        double d;
        int32_t i;
    };

    int (*execute)(GenericVariableCollection&, int, EquationBoundStep&) = nullptr;
    const CAMg::ipClockDownCounter* counters = nullptr;
    int32_t set = 0;
    // The numbers that go to doubles (bit k for number k: an integer among them takes its text) and
    // those that go to integers (one whose whole part is no int32_t takes its text).
    uint32_t doubles = 0;
    uint32_t ints = 0;
    // The reads point at the samples and the values kept here (fromSamples), those bound up to pointed.
    bool fromSamples = false;
    uint8_t storeCount = 0, intStoreCount = 0, textCount = 0;
    int32_t pointed = 0;
    int32_t constantCount = 0;
    // The offsets from here of the lists that follow.
    uint16_t storesAt = 0, intStoresAt = 0, textsAt = 0, literalsAt = 0, valuesAt = 0, keptAt = 0,
             keptIntsAt = 0, constantsAt = 0;
    // The step's time and, per counter, its phase, kept for the collection and read there by the set;
    // per counter its clock (4 for none).
    double time = 0.0;
    int32_t phases[vemo::CamRunState::kMaxClockCounters] = {};
    uint8_t clocks[vemo::CamRunState::kMaxClockCounters] = {};
    // Where what no one reads goes.
    int32_t intSink = 0;
    double sink = 0.0;
    EquationBoundStep step{nullptr, kEquationReadPlaces, nullptr, kReadCapacity, 0, 0, 0, 0,
                           nullptr, 0, nullptr, 0};

    Store* stores() { return at<Store>(this, storesAt); }
    IntStore* intStores() { return at<IntStore>(this, intStoresAt); }
    Text* texts() { return at<Text>(this, textsAt); }
    double* kept() { return at<double>(this, keptAt); }
    int32_t* keptInts() { return at<int32_t>(this, keptIntsAt); }
    Constant* constants() { return at<Constant>(this, constantsAt); }
    const void** places() { return at<const void*>(this, placesAt); }
    uint32_t placesAt = 0;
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
    // Per clock counter its phase variable (null without one); the variables the kept numbers are the
    // values of.
    std::vector<GenericVariable*> phaseVariables;
    std::vector<GenericVariable*> keptDoubles;
    std::vector<GenericVariable*> keptInts;
    // The reads of the set by their places; once all the step makes are bound, those of the variables
    // the writes give point at the samples the writes take, and the writes are left out (the
    // collection's copies of the samples are then old, and are written before anything reads the
    // collection by name); those of the time and the phases point at the values the step keeps.
    EquationInputSlot reads[kReadCapacity] = {};
};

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

inline SimRunPlan::Cold& SimRunPlan::coldOf(const Object& o)
{
    return myCold[o.index];
}

inline const SimRunPlan::Cold& SimRunPlan::coldOf(const Object& o) const
{
    return myCold[o.index];
}

inline vemo::CamRunState::StepFlags& SimRunPlan::flagsOf(const Object& o) const
{
    if (o.has(Object::kAlone)) [[unlikely]]
        return const_cast<vemo::CamRunState::StepFlags&>(*myCold[o.index].run->StepFlagsPlace());
    return const_cast<Object&>(o).flags;
}

inline std::span<SimRunPlan::Input> SimRunPlan::inputsOf(const Object& o) const
{
    return {const_cast<Input*>(at<Input>(&o, o.inputsAt)), o.inputCount};
}

SimRunPlan::~SimRunPlan()
{
    for (Object* o : myObjects)
        dropCompiled(*o);
    BringObjectsUpToDate();
    giveBack();
    for (Object* o : myObjects) {
        for (Input& in : inputsOf(*o))
            in.~Input();
        o->~Object();
    }
}

void SimRunPlan::dropCompiled(Object& o)
{
    settle(o);
    if (!o.has(Object::kBound))
        return;
    o.fast->~Fast();
    o.fast = nullptr;
    coldOf(o).binding->~Binding();
    o.set(Object::kBound, false);
}

void SimRunPlan::writeStepValues(const Object& o)
{
    const Fast& f = *o.fast;
    const Binding& b = *coldOf(o).binding;
    b.time->myDouble = f.time;
    for (size_t i = 0; i < b.phaseVariables.size(); ++i)
        if (GenericVariable* v = b.phaseVariables[i])
            v->myInt = f.phases[i];
}

void SimRunPlan::settle(Object& o)
{
    if (o.pendingRuns) {
        CAMg& cam = *coldOf(o).cam;
        cam.SetSimRunCount(cam.GetSimRunCount() + o.pendingRuns);
        o.pendingRuns = 0;
    }
    if (!o.has(Object::kStale))
        return;
    o.set(Object::kStale, false);
    writeStepValues(o);
    Fast& f = *o.fast;
    const Binding& b = *coldOf(o).binding;
    for (size_t i = 0; i < b.keptDoubles.size(); ++i)
        b.keptDoubles[i]->myDouble = f.kept()[i];
    for (size_t i = 0; i < b.keptInts.size(); ++i)
        b.keptInts[i]->myInt = f.keptInts()[i];
}

bool SimRunPlan::laidOut(const void* p) const
{
    const auto a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(myLayout.get());
    return a >= b && a < b + myLayoutSize;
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

// First every object's counters, in the run list's order; then per object its record, its contacts'
// values, the samples of the clocks its steps use (clock by clock: those of doubles, then those of ints,
// of the sets in the order CamRun holds them) and its inputs; the objects' state taken there, and the
// ticks listed. A CAM the list names again steps as it steps alone.
void SimRunPlan::place(const std::vector<CAMg*>& runList)
{
    struct Sizes
    {
        size_t values, samples, inputs, total;
    };
    auto sizesOf = [](CamRun& run) {
        Sizes s{};
        s.values = sizeof(Object);
        size_t n = 0, inputs = 0;
        for (const auto& c : run.Cam().GetContacts()) {
            n += carriesSimulationVariables(c->GetContactType()) ? 1 : 0;
            inputs += HasClockedInputSet(c->GetContactType()) ? 1 : 0;
        }
        s.samples = s.values + n * sizeof(double);
        const int clocks = __builtin_popcount(clocksUsed(run));
        size_t sets = 0;
        forEachSet(run, [&](const ClockedVariableSet* set) { sets += set ? 1 : 0; });
        s.inputs = roundUp(s.samples + clocks * sets * sizeof(ClockedVariables), alignof(Input));
        s.total = roundUp(s.inputs + inputs * sizeof(Input), kLine);
        return s;
    };
    std::vector<CamRun*> runs;
    size_t counters = 0, total = 0;
    for (CAMg* cam : runList) {
        CamRun& run = CamRun::Of(*cam);
        runs.push_back(&run);
        counters += run.GetClockCounters().size();
        total += sizesOf(run).total;
    }
    const size_t countersSize = roundUp(counters * sizeof(CAMg::ipClockDownCounter), kLine);
    myLayoutSize = countersSize + total;
    myLayout.reset(static_cast<std::byte*>(::operator new[](std::max<size_t>(myLayoutSize, 1), std::align_val_t(kLine))));
    auto* counter = reinterpret_cast<CAMg::ipClockDownCounter*>(myLayout.get());
    std::byte* base = myLayout.get() + countersSize;
    for (CamRun* run : runs) {
        const Sizes s = sizesOf(*run);
        auto* o = new (base) Object();
        o->index = uint32_t(myCold.size());
        myCold.push_back({run, &run->Cam()});
        Cold& cold = myCold.back();
        o->counterCount = uint8_t(run->GetClockCounters().size());
        o->inputsAt = uint16_t(s.inputs);
        size_t inputs = 0;
        for (const auto& c : run->Cam().GetContacts())
            inputs += HasClockedInputSet(c->GetContactType()) ? 1 : 0;
        for (size_t k = 0; k < inputs; ++k)
            new (base + s.inputs + k * sizeof(Input)) Input();
        o->inputCount = uint8_t(inputs);
        const bool alone = !myPlanned || laidOut(run->StepFlagsPlace()) || inputs > 255 ||
                           s.total > 0xFFFF || run->GetClockCounters().size() > 255;
        o->set(Object::kAlone, alone);
        o->set(Object::kEveryStep, run->Cam().GetSimStepMode() == 1);
        myObjects.push_back(o);
        base += s.total;
        cold.tickBegin = uint32_t(myTicks.size());
        if (alone) {
            myTicks.push_back({nullptr, o, 0, 0, 0, Tick::kByRun});
            cold.tickEnd = uint32_t(myTicks.size());
            continue;
        }
        run->PlaceStepState(&o->flags, counter);
        std::byte* value = reinterpret_cast<std::byte*>(o) + s.values;
        for (const auto& c : run->Cam().GetContacts())
            if (carriesSimulationVariables(c->GetContactType())) {
                c->PlaceCachedValue(reinterpret_cast<double*>(value));
                value += sizeof(double);
            }
        // Clock by clock, the doubles' samples and then the ints'; each counter holds its clock's.
        std::byte* sample = reinterpret_cast<std::byte*>(o) + s.samples;
        Tick byClock[4] = {};
        const unsigned clocks = clocksUsed(*run);
        for (unsigned m = clocks; m != 0; m &= m - 1) {
            const int k = __builtin_ctz(m);
            byClock[k].first = uint16_t(sample - reinterpret_cast<std::byte*>(o));
            for (const bool doubles : {true, false})
                forEachSet(*run, [&](ClockedVariableSet* set) {
                    if (!set || set->IsDouble() != doubles)
                        return;
                    set->PlaceClock(k, reinterpret_cast<ClockedVariables*>(sample));
                    sample += sizeof(ClockedVariables);
                    ++(doubles ? byClock[k].doubles : byClock[k].ints);
                });
        }
        for (CAMg::ipClockDownCounter& c : run->GetClockCounters()) {
            const int k = ClockedVariableSet::ClockIndexOfToken(c.myClockToken);
            Tick t = k >= 0 ? byClock[k] : Tick{};
            t.counter = &c;
            t.object = o;
            t.kind = Tick::kCounter;
            myTicks.push_back(t);
            ++counter;
        }
        if (o->has(Object::kEveryStep))
            myTicks.push_back({nullptr, o, 0, 0, 0, Tick::kAlways});
        cold.tickEnd = uint32_t(myTicks.size());
        // What was looked up before points where the state was.
        run->DropStepCache();
        run->SetKeeper(this, o);
    }
}

// What the objects keep in the laid-out memory goes back into the objects, as far as they still have it
// (found through the CAMs: a run object, contact or set made anew keeps its own).
void SimRunPlan::giveBack()
{
    if (!myLayout)
        return;
    for (const Cold& cold : myCold) {
        vemo::CamRunState* run = cold.cam->GetRun();
        if (!run)
            continue;
        if (run->GetKeeper() == this)
            run->SetKeeper(nullptr, nullptr);
        bool kept = false;
        if (laidOut(run->StepFlagsPlace()) || laidOut(run->ClockCountersPlace())) {
            run->KeepStepState();
            kept = true;
        }
        for (const auto& c : cold.cam->GetContacts())
            if (laidOut(c->CachedValuePlace())) {
                c->KeepCachedValue();
                kept = true;
            }
        auto keep = [&](ClockedVariableSet* set) {
            if (!set)
                return;
            for (int k = 0; k < 4; ++k)
                if (laidOut(set->GetVariables(k))) {
                    set->KeepClock(k);
                    kept = true;
                }
        };
        for (const auto& set : run->GetClockedSets())
            keep(set.get());
        for (const auto& c : cold.cam->GetContacts()) {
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
        Cold& cold = coldOf(o);
        CamRun& run = *cold.run;
        CAMg* cam = cold.cam;
        o.set(Object::kFeedthrough, cam->GetFeedthrough());
        o.set(Object::kInputsHeld, true);
        // The holds are those of the sets as they are beside the step cache made now.
        cold.holdGeneration = run.Cache().Generation();
        o.set(Object::kHoldsCurrent, !o.has(Object::kAlone));
        o.ownerBegin = uint32_t(owners.size());
        Input* in = inputsOf(o).data();
        const auto offsetOf = [&o](const void* p) {
            const auto a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(&o);
            return p && a > b && a - b < 0xFFFF ? uint16_t(a - b) : uint16_t(0);
        };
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
                        o.set(Object::kNeverReady, true);
                }
            }
            if (!HasClockedInputSet(c->GetContactType()))
                continue;
            Input& input = *in++;
            input.index = ci;
            classify(c, input);
            if (input.kind == Input::kOther)
                o.set(Object::kInputsHeld, false);
            if (input.kind != Input::kNone && input.kind != Input::kOther)
                if (ClockedVariableSet* target = cam->FindClockedVariableSet(c->GetInputVariableSet()->GetName()))
                    for (int k = 0; k < 4; ++k)
                        if (ClockedVariables* v = target->GetVariables(k)) {
                            input.latchAt[k] = offsetOf(v);
                            // Samples not laid out here are latched as the object latches alone.
                            if (!input.latchAt[k] && ((clocksUsed(run) >> k) & 1))
                                o.set(Object::kInputsHeld, false);
                        }
        }
        o.ownerEnd = uint32_t(owners.size());
        if (o.has(Object::kAlone))
            o.set(Object::kInputsHeld, false);
    }
    // The owners' evaluated flags where they are kept now.
    for (const vemo::CamRunState* owner : owners)
        myReadyOwners.push_back(&owner->StepFlagsPlace()->evaluated);
    // Each driver's owner found by its CAM (the last object of a CAM, were there two).
    std::unordered_map<const CAMg*, const Object*> objectOf;
    for (const Object* o : myObjects)
        objectOf[coldOf(*o).cam] = o;
    for (Object* o : myObjects)
        for (Input& in : inputsOf(*o))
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
    for (const Object* o : myObjects)
        for (const Input& in : inputsOf(*o))
            if (periodic(in))
                myWaveformReaders.push_back(&in);
    for (const Probe& p : myProbes)
        if (periodic(p.source))
            myWaveformReaders.push_back(&p.source);
    mySamples.resize(myProbes.size());
    myDue.resize(myObjects.size());
    myPending.resize(myObjects.size());
    myLatch.resize(myObjects.size());
    size_t counters = 0;
    for (const Cold& cold : myCold)
        counters += cold.run->GetClockCounters().size();
    myExpired.resize(counters);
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
        n += o->has(Object::kBound) ? 1 : 0;
    return n;
}

void SimRunPlan::checkCaches()
{
    // Holds and slots made beside a cache made anew or dropped are the cache's no longer, and stay so;
    // slots bound for a layout of the collection that it no longer has are dropped.
    for (Object* op : myObjects) {
        Object& o = *op;
        const Cold& cold = coldOf(o);
        const uint64_t generation = cold.run->GetCacheGeneration();
        if (generation != cold.holdGeneration && o.has(Object::kHoldsCurrent)) {
            o.set(Object::kHoldsCurrent, false);
            myTicks[cold.tickBegin] = {nullptr, &o, 0, 0, 0, Tick::kByRun};
            for (uint32_t k = cold.tickBegin + 1; k < cold.tickEnd; ++k)
                myTicks[k].kind = Tick::kSkip;
        }
        if (o.has(Object::kBound) && (cold.binding->cacheGeneration != generation ||
                                      cold.binding->layout != cold.cam->GetEquationVariables().GetLayout()))
            dropCompiled(o);
    }
    myCacheChanges = CamRun::CacheChanges();
}

inline bool SimRunPlan::ready(const Object& o) const
{
    if (o.has(Object::kAlone))
        return coldOf(o).cam->AreAllInputsReady();
    if (o.has(Object::kNeverReady))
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
    CAMg::ipClockDownCounter** expired = myExpired.data();
    size_t dueCount = 0, latchCount = 0;
    // Every counter ticked and its samples held when it ran out (holding touches no counter, and
    // ticking no sample); an object is due when a clock its netlist uses ran out, or at every step.
    const Object* last = nullptr;
    for (const Tick& t : myTicks) {
        if (t.kind == Tick::kCounter) [[likely]] {
            CAMg::ipClockDownCounter& counter = *t.counter;
            if (!counter.TickOnce())
                continue;
            *expired++ = &counter;
            ClockedVariables* v = at<ClockedVariables>(t.object, t.first);
            for (unsigned k = t.doubles; k != 0; --k, ++v)
                v->HoldDoubles();
            for (unsigned k = t.ints; k != 0; --k, ++v)
                v->HoldInts();
            if (!counter.myUsed)
                continue;
        } else if (t.kind == Tick::kByRun) {
            // The holds are those of the sets laid out here while the CAM's step cache lasts; past it, and
            // for an object that steps alone, the CAM ticks.
            CamRun& run = *coldOf(*t.object).run;
            const bool used = run.TickClockCounters();
            for (CAMg::ipClockDownCounter& c : run.GetClockCounters())
                if (c.IsExpired())
                    *expired++ = &c;
            if (!used && !t.object->has(Object::kEveryStep))
                continue;
        } else if (t.kind == Tick::kSkip) {
            continue;
        }
        Object& o = *t.object;
        if (&o == last)
            continue;
        last = &o;
        flagsOf(o).evaluated = 0;
        o.set(Object::kSteppedBound, false);
        due[dueCount++] = &o;
        if (!o.has(Object::kFeedthrough))
            latched[latchCount++] = &o;
    }
    myDueCount = dueCount;
    // A bound step runs its slots; one shown (or the run's first) steps as the CAM steps alone. Each
    // round goes through the objects still pending, in due order.
    const bool boundSteps = !firstStep && !(showEquations && *showEquations);
    Outcome outcome = Outcome::Done;
    // The first round goes through the due objects, each later one through those it left pending.
    Object** const pending = myPending.data();
    Object** list = due;
    size_t listed = dueCount;
    for (size_t left = dueCount; left > 0 && outcome == Outcome::Done;) {
        size_t kept = 0, evaluated = 0;
        for (size_t k = 0; k < listed; ++k) {
            Object& o = *list[k];
            vemo::CamRunState::StepFlags& flags = flagsOf(o);
            if (flags.evaluated)
                continue;
            if (o.has(Object::kFeedthrough) && !ready(o)) {
                pending[kept++] = &o;
                continue;
            }
            // An earlier step of this one may have made or dropped a cache.
            if (myPlanned && CamRun::CacheChanges() != myCacheChanges) [[unlikely]]
                checkCaches();
            o.evaluatedAt = ++myEvaluations;
            if (!(boundSteps && o.has(Object::kBound) ? runBound(o, time, showEquations)
                                                       : evaluate(o, firstStep, showEquations, time))) {
                outcome = Outcome::Failed;
                break;
            }
            flags.evaluated = 1;
            ++evaluated;
        }
        if (outcome != Outcome::Done)
            break;
        if (evaluated == 0)
            outcome = Outcome::Stuck;
        left -= evaluated;
        list = pending;
        listed = kept;
    }
    if (outcome == Outcome::Done) {
        // Every object's expired counters, those of objects that tick through the CAM too.
        for (CAMg::ipClockDownCounter** c = myExpired.data(); c != expired; ++c)
            if ((*c)->IsExpired())
                (*c)->Reload();
        for (size_t k = 0; k < latchCount; ++k) {
            Object& o = *latched[k];
            // A bound step none of whose inputs latches again at its end.
            if ((o.state & (Object::kSteppedBound | Object::kNoEndLatch)) !=
                (Object::kSteppedBound | Object::kNoEndLatch))
                latch(o, time);
        }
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
        if (!flagsOf(*myDue[k]).evaluated)
            out.push_back(coldOf(*myDue[k]).cam);
    return out;
}

void SimRunPlan::latch(Object& o, double time)
{
    if (!o.has(Object::kInputsHeld)) {
        coldOf(o).run->LatchInputContactValues(time);
        return;
    }
    if (o.has(Object::kSteppedBound)) {
        for (const Input& in : inputsOf(o)) {
            if (in.endLatch == Input::kNever ||
                (in.endLatch == Input::kWhenStepped && in.driverObject->evaluatedAt < o.evaluatedAt))
                continue;
            in.latchValue(in.read(time), o.mask, &o);
        }
        return;
    }
    unsigned mask = 0;
    const int32_t* enabled = o.flags.enabled;
    for (int k = 0; k < 4; ++k)
        if (enabled[k])
            mask |= 1u << k;
    for (const Input& in : inputsOf(o))
        if (in.latched && in.kind != Input::kNone)
            in.latchValue(in.read(time), mask, &o);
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
    const Cold& cold = coldOf(o);
    if (o.has(Object::kBound) && !firstStep && !(showEquations && *showEquations))
        dropCompiled(o);
    settle(o);
    const int result = cold.run->Step(firstStep, showEquations, time);
    // A step by name may have added to the collection.
    if (o.has(Object::kBound) && cold.binding->layout != cold.cam->GetEquationVariables().GetLayout())
        dropCompiled(o);
    if (result && o.has(Object::kInputsHeld) && !o.has(Object::kBound) && !(showEquations && *showEquations))
        bind(o);
    return result;
}

// The slots of a CAM whose last step ran compiled by the plan its own step cache made and stored its
// answer as numbers; nothing is bound when any part of that step is not of a kind the plan holds.
void SimRunPlan::bind(Object& o)
{
    Cold& cold = coldOf(o);
    CAMg& cam = *cold.cam;
    CamRun& run = *cold.run;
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
        cache->valueLiterals.size() > size_t(kValueCapacity) || cache->valueLiterals.size() > cache->answers.size() ||
        counters.size() != o.counterCount)
        return;
    int32_t trace = 0;
    if (cam.GetIntVariable("m_simulation_trace", trace) && trace)
        return;
    const SimStepPlan& plan = cache->plan;
    if (!cold.binding)
        cold.binding = static_cast<Binding*>(myMemory.allocate(sizeof(Binding), alignof(Binding)));
    // Made in the object's place, and left again unless the step binds.
    struct Made
    {
        Binding* b;
        ~Made()
        {
            if (b)
                b->~Binding();
        }
    } made{new (cold.binding) Binding()};
    Binding* const b = made.b;
    b->layout = eq.GetLayout();
    b->cacheGeneration = cache->Generation();
    b->tzero = plan.tzero;
    b->time = plan.time;
    b->parameters = plan.parameters;
    b->count = 1;
    Fast head;
    for (size_t i = 0; i < plan.phases.size(); ++i) {
        const SimStepPlan::Phase& phase = plan.phases[i];
        if (phase.counter != &counters[i] || phase.token != phase.counter->myClockToken)
            return;
        const int k = phase.token - kw::CLOCKA;
        head.clocks[i] = uint8_t(k >= 0 && k < 4 ? k : 4);
        head.phases[i] = phase.counter->myPhase;
        b->phaseVariables.push_back(phase.target);
        ++b->count;
    }
    b->writes = plan.writes;
    auto addPart = [&](const Input* input, const SimStepPart& part) {
        b->parts.push_back({input, part.begin, part.end, part.doubles});
        b->count += int(part.end - part.begin);
    };
    const std::span<Input> inputs = inputsOf(o);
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
            const Input& in = inputs[next++];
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
    std::vector<Fast::Text> texts;
    for (const std::string& name : run.GetStringNames()) {
        const GenericVariable* from = variables->Find(name);
        GenericVariable* to = eq.Find(name);
        if (from && from->myType == kGvString && !to)
            return;
        if (from && to)
            texts.push_back({from, to});
    }
    // The answer numbers as the step cache stored them: each literal the library gave for its slot. The
    // numbers' variables take the values kept in the step (kKept: the index among the kept values,
    // placed with the lists) when the objects are brought up to date.
    constexpr uintptr_t kKept = 1;
    const auto kept = [](size_t index) { return index * 2 + kKept; };
    std::vector<const char*> literals;
    std::vector<Fast::Store> stores;
    std::vector<Fast::IntStore> intStores;
    for (size_t k = 0; k < cache->valueLiterals.size(); ++k) {
        const SimAnswerSlot& slot = cache->answers[k];
        const char* literal = cache->valueLiterals[k];
        GenericVariable* v = variables->Find(slot.name);
        if (!literal || !v || (slot.set && !std::equal(used, used + 4, slot.clocksFor)))
            return;
        literals.push_back(literal);
        const int number = int(k);
        const int clocks = slot.set ? slot.clockCount : 0;
        if (v->myType == kGvInt || v->myType == kGvLong) {
            // A double's text read as an integer is its whole part (SimStepCache::storeStepValues).
            head.ints |= 1u << k;
            intStores.push_back({reinterpret_cast<int32_t*>(kept(b->keptInts.size())), number});
            b->keptInts.push_back(v);
            for (int j = 0; j < clocks; ++j)
                intStores.push_back({slot.clocks[j]->IntSample(0), number});
        } else if (v->myType == kGvDouble) {
            head.doubles |= 1u << k;
            std::vector<double*> targets;
            if (slot.contact)
                targets.push_back(slot.contact->CachedValuePlace());
            targets.push_back(reinterpret_cast<double*>(kept(b->keptDoubles.size())));
            b->keptDoubles.push_back(v);
            for (int j = 0; j < clocks; ++j)
                targets.push_back(slot.clocks[j]->DoubleSample(0));
            for (size_t first = 0; first < targets.size(); first += 4) {
                Fast::Store store{number, {nullptr, nullptr, nullptr, nullptr}};
                std::copy(targets.begin() + first, targets.begin() + std::min(first + 4, targets.size()),
                          store.targets);
                stores.push_back(store);
            }
        } else {
            return;
        }
    }
    if (stores.size() > 255 || intStores.size() > 255 || texts.size() > 255)
        return;
    // Which inputs a step that ran bound latches again at its end.
    o.set(Object::kNoEndLatch, false);
    for (Input& in : inputs) {
        in.endLatch = Input::kNever;
        if (!in.latched || in.kind == Input::kNone)
            continue;
        bool always = in.kind == Input::kOutput && !in.driverObject;
        for (const Fast::Store& s : stores)
            for (double* t : s.targets) {
                always = always || t == in.contact->CachedValuePlace();
                for (const uint16_t offset : in.latchAt)
                    always = always || (offset && t == at<ClockedVariables>(&o, offset)->DoubleSample(0));
            }
        if (always || in.kind == Input::kOutput)
            in.endLatch = always ? Input::kAlways : Input::kWhenStepped;
    }
    // The step, its lists after it and its places after them, in the plan's places.
    size_t size = sizeof(Fast);
    auto room = [&size](size_t count, size_t bytes, size_t align) {
        size = roundUp(size, align);
        const size_t offset = size;
        size += count * bytes;
        return offset;
    };
    head.storesAt = uint16_t(room(stores.size(), sizeof(Fast::Store), alignof(Fast::Store)));
    head.intStoresAt = uint16_t(room(intStores.size(), sizeof(Fast::IntStore), alignof(Fast::IntStore)));
    head.textsAt = uint16_t(room(texts.size(), sizeof(Fast::Text), alignof(Fast::Text)));
    head.literalsAt = uint16_t(room(literals.size(), sizeof(const char*), alignof(const char*)));
    head.valuesAt = uint16_t(room(literals.size(), sizeof(double), alignof(double)));
    head.keptAt = uint16_t(room(b->keptDoubles.size(), sizeof(double), alignof(double)));
    head.keptIntsAt = uint16_t(room(b->keptInts.size(), sizeof(int32_t), alignof(int32_t)));
    head.constantsAt = uint16_t(room(kConstantCapacity, sizeof(Fast::Constant), alignof(Fast::Constant)));
    head.placesAt = uint32_t(room(kEquationReadPlaces, sizeof(const void*), alignof(const void*)));
    if (size > 0xFFFF)
        return;
    auto* f = new (myPlaces.allocate(size, kLine)) Fast();
    std::memcpy(f->phases, head.phases, sizeof head.phases);
    std::memcpy(f->clocks, head.clocks, sizeof head.clocks);
    f->doubles = head.doubles;
    f->ints = head.ints;
    f->storesAt = head.storesAt;
    f->intStoresAt = head.intStoresAt;
    f->textsAt = head.textsAt;
    f->literalsAt = head.literalsAt;
    f->valuesAt = head.valuesAt;
    f->keptAt = head.keptAt;
    f->keptIntsAt = head.keptIntsAt;
    f->constantsAt = head.constantsAt;
    f->placesAt = head.placesAt;
    f->storeCount = uint8_t(stores.size());
    f->intStoreCount = uint8_t(intStores.size());
    f->textCount = uint8_t(texts.size());
    const auto fix = [f](auto* target) {
        using T = std::remove_pointer_t<decltype(target)>;
        const auto bits = reinterpret_cast<uintptr_t>(target);
        if (bits & kKept)
            return reinterpret_cast<T*>(at<T>(f, std::is_same_v<T, double> ? f->keptAt : f->keptIntsAt) + (bits >> 1));
        return target ? target : reinterpret_cast<T*>(std::is_same_v<T, double> ? static_cast<void*>(&f->sink)
                                                                                : static_cast<void*>(&f->intSink));
    };
    for (size_t i = 0; i < stores.size(); ++i) {
        Fast::Store& s = f->stores()[i];
        s.number = stores[i].number;
        for (int t = 0; t < 4; ++t)
            s.targets[t] = fix(stores[i].targets[t]);
    }
    for (size_t i = 0; i < intStores.size(); ++i)
        f->intStores()[i] = {fix(intStores[i].target), intStores[i].number};
    std::copy(texts.begin(), texts.end(), f->texts());
    std::copy(literals.begin(), literals.end(), at<const char*>(f, f->literalsAt));
    std::fill_n(at<double>(f, f->valuesAt), literals.size(), 0.0);
    std::fill_n(f->kept(), b->keptDoubles.size(), 0.0);
    std::fill_n(f->keptInts(), b->keptInts.size(), 0);
    std::fill_n(f->constants(), kConstantCapacity, Fast::Constant{});
    std::fill_n(f->places(), kEquationReadPlaces, nullptr);
    f->step.places = f->places();
    f->step.reads = b->reads;
    f->step.literals = at<const char*>(f, f->literalsAt);
    f->step.values = at<double>(f, f->valuesAt);
    f->step.answerCount = int32_t(literals.size());
    f->execute = library.executeEquationsBound;
    f->counters = counters.data();
    f->set = cam.GetSimEquationSet();
    if (!myBoundTime || myBoundTime->myName != b->time->myName) {
        myBoundCollection.RemoveAll();
        myBoundCollection.SetDouble(b->time->myName, 0.0);
        myBoundTime = myBoundCollection.Find(b->time->myName);
    }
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
    b->written = {b->tzero, b->time, b->parameters};
    for (const SimStepPlan::Phase& phase : plan.phases)
        b->written.push_back(phase.target);
    for (const Fast::Text& t : texts)
        b->written.push_back(t.to);
    for (const ClockedSampleWrite& w : b->writes)
        b->written.push_back(w.target);
    std::sort(b->written.begin(), b->written.end());
    o.fast = f;
    o.set(Object::kBound, true);
    o.set(Object::kNoEndLatch, std::all_of(inputs.begin(), inputs.end(),
                                           [](const Input& in) { return in.endLatch == Input::kNever; }));
    made.b = nullptr;
}

namespace {

// Points each read bound from first on of a variable the writes give at the sample it takes (the last
// write of a variable is the one that stays), and each read of the time or of a phase at the value the
// step keeps; a read of the other kind keeps the variable's own member, which the write leaves as it is.
void pointReads(EquationBoundStep& step, int first, const std::vector<ClockedSampleWrite>& writes,
                const GenericVariable* time, const double* keptTime,
                const std::vector<GenericVariable*>& phases, const int32_t* keptPhases)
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
                step.places[e.place] = keptPhases + (p - phases.begin());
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

// Once every read is bound: the reads of variables no step writes take their values once (constants).
void SimRunPlan::finish(Object& o)
{
    Fast& f = *o.fast;
    const Binding& b = *coldOf(o).binding;
    pointReads(f.step, f.pointed, b.writes, b.time, &f.time, b.phaseVariables, f.phases);
    f.pointed = f.step.readCount;
    f.fromSamples = true;
    for (int k = 0; k < f.step.readCount && f.constantCount < kConstantCapacity; ++k) {
        const EquationInputSlot& e = f.step.reads[k];
        const GenericVariable* v = e.variable;
        if (!v || e.kind == kEquationReadText || std::binary_search(b.written.begin(), b.written.end(), v))
            continue;
        const void*& place = f.step.places[e.place];
        Fast::Constant& value = f.constants()[f.constantCount];
        if (e.kind == kEquationReadDouble && place == &v->myDouble) {
            value.d = v->myDouble;
            place = &value.d;
        } else if (e.kind == kEquationReadInt && place == &v->myInt) {
            value.i = v->myInt;
            place = &value.i;
        } else {
            continue; // pointed at a sample, or at a constant already
        }
        ++f.constantCount;
    }
}

// The bound step by the CAM's own collection: what the plan kept given to the objects, this step's time
// and phases written into the collection (and the samples' copies), its reads that have no place by
// name; then every read bound is pointed at what the plan keeps.
int SimRunPlan::runBinding(Object& o)
{
    Fast& f = *o.fast;
    settle(o);
    writeStepValues(o);
    GenericVariableCollection& eq = coldOf(o).cam->GetEquationVariables();
    eq.myReserved[0] = 1;
    const int n = f.execute(eq, f.set, f.step);
    eq.myReserved[0] = 0;
    f.fromSamples = false;
    if (f.step.readsByName == 0)
        finish(o);
    return n;
}

// The compiled step through its slots, in the order and with the effects of the step a CAM runs alone:
// the run count, the enabled clocks, the step collection's values, the inputs' values latched, the
// answer's numbers stored, or its text where the numbers are not proven to be the text's. The run
// count, the time, the phases and the numbers' variables are kept in the plan for the objects.
int SimRunPlan::runBound(Object& o, double time, int* showEquations)
{
    Fast& f = *o.fast;
    ++o.pendingRuns;
    f.time = time;
    int32_t* const enabled = o.flags.enabled;
    enabled[0] = enabled[1] = enabled[2] = enabled[3] = 0;
    unsigned mask = 0;
    const CAMg::ipClockDownCounter* const counters = f.counters;
    for (unsigned i = 0, n = o.counterCount; i < n; ++i) {
        f.phases[i] = counters[i].myPhase;
        if (counters[i].myExpired) {
            if (const unsigned k = f.clocks[i]; k < 4) {
                enabled[k] = 1;
                mask |= 1u << k;
            }
        }
    }
    if (f.textCount != 0) [[unlikely]]
        copyTexts(f);
    int n = 0;
    if (f.fromSamples) [[likely]] {
        for (const Input& in : inputsOf(o))
            if (in.kind != Input::kNone)
                in.latchValue(in.read(time), mask, &o);
        // Every read has its place: the library is handed a collection of the layout they were bound
        // for and the step's time. A read that had none is taken again by the CAM's own collection.
        const int bound = f.step.readCount;
        std::memcpy(&myBoundCollection.myReserved[1], &f.step.layout, sizeof f.step.layout);
        myBoundTime->myDouble = time;
        n = f.execute(myBoundCollection, f.set, f.step);
        if (f.step.readsByName > 0) [[unlikely]]
            n = rebind(o, bound);
    } else {
        n = runUnfinished(o, time, mask);
    }
    if (n != f.step.answerCount || (f.step.integers & f.doubles) != 0 || !wholePartsFit(f.step.values, f.ints))
        [[unlikely]]
        return runByText(o, showEquations);
    const double* const values = f.step.values;
    for (const Fast::Store* s = f.stores(), *const end = s + f.storeCount; s != end; ++s) {
        const double v = values[s->number];
        *s->targets[0] = v;
        *s->targets[1] = v;
        *s->targets[2] = v;
        *s->targets[3] = v;
    }
    for (const Fast::IntStore* s = f.intStores(), *const end = s + f.intStoreCount; s != end; ++s)
        *s->target = int32_t(values[s->number]);
    o.state |= Object::kStale | Object::kSteppedBound;
    o.mask = uint8_t(mask);
    return 1;
}

void SimRunPlan::copyTexts(Fast& f)
{
    for (Fast::Text* t = f.texts(), *const end = t + f.textCount; t != end; ++t) {
        if (t->from->myType != kGvString)
            continue;
        t->to->myType = kGvString;
        if (t->to->myString != t->from->myString)
            t->to->myString = t->from->myString;
    }
}

// A read without a place in a step that ran through the places: the reads bound after the first bound
// are dropped and the step runs again by the CAM's own collection.
int SimRunPlan::rebind(Object& o, int bound)
{
    Fast& f = *o.fast;
    for (int k = bound; k < f.step.readCount; ++k)
        f.step.places[f.step.reads[k].place] = nullptr;
    f.step.readCount = bound;
    applyAll(coldOf(o).binding->writes);
    return runBinding(o);
}

// A step whose reads are still taking their places: the samples written part by part, each input's
// after its value is latched, then the step by the CAM's own collection.
int SimRunPlan::runUnfinished(Object& o, double time, unsigned mask)
{
    const Binding& b = *coldOf(o).binding;
    const ClockedSampleWrite* const writes = b.writes.data();
    for (const Binding::Part& part : b.parts) {
        if (part.input)
            part.input->latchValue(part.input->read(time), mask, &o);
        ApplySampleWrites(writes + part.begin, writes + part.end, part.doubles);
    }
    return runBinding(o);
}

// The text is made by name: from the collection as the step by name leaves it.
int SimRunPlan::runByText(Object& o, int* showEquations)
{
    settle(o);
    writeStepValues(o);
    applyAll(coldOf(o).binding->writes);
    return coldOf(o).run->RunCompiledStepByText(vemo::GetEquationLibrary(), showEquations, 0);
}
