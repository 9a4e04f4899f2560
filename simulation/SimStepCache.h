#pragma once
// What a CAM's run steps would otherwise look up by name at every step: positions in the collections,
// each answer word's variable, contact and clocked set, each input's set, the clock holds and the
// compiled step's plan. The CAM's run object holds one (CamRun::DropStepCache drops it whenever the
// run's variables, sets or contacts are made anew); its functions are defined in SimStepCache.cpp.
#include "cam/CAMg.h"
#include "cam/ClockedVariables.h"
#include "foundation/core/GenericVariable.h"
#include "simulation/CamRun.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One word of the answer: its name and where its value goes.
struct SimAnswerSlot
{
    static constexpr int32_t kNoClocks = -2147483647 - 1;
    std::string name;
    GenericVariableCollection::Position hint;
    Contact* contact = nullptr;
    ClockedVariableSet* set = nullptr;
    // The set's variables of the used clocks, for the clock flags in clocksFor.
    int32_t clocksFor[4] = {kNoClocks, 0, 0, 0};
    ClockedVariables* clocks[4] = {};
    int clockCount = 0;
};

// A compiled step's writes into the step collection, resolved on a compiled step that wrote them by
// name: the variables of TZERO, the time, the phases and NumberOfParameters, and per contact and own
// clocked set the set it read (an input's by the contact's name) and its writes. It holds while the
// collection keeps its layout and the clocks their counters; a part whose set or name is no longer the
// one it was made with is written by name again, and the plan made anew.
struct SimStepPart
{
    bool input = false;
    bool doubles = false; // every write takes a double sample
    const ClockedVariableSet* set = nullptr;
    std::string base;
    uint32_t begin = 0, end = 0;
};

struct SimStepPlan
{
    uint64_t layout = 0; // 0: none made
    int32_t used[4] = {0, 0, 0, 0};
    GenericVariable* tzero = nullptr;
    GenericVariable* time = nullptr;
    GenericVariable* parameters = nullptr;
    struct Phase
    {
        const CAMg::ipClockDownCounter* counter;
        int token;
        GenericVariable* target; // null for a clock without a phase variable
    };
    std::vector<Phase> phases;
    std::vector<SimStepPart> contacts;
    std::vector<SimStepPart> sets;
    std::vector<ClockedSampleWrite> writes;
};

class SimStepCache
{
public:
    // A cache of the run's variables and contacts as they are now, with a generation number of its own.
    explicit SimStepCache(CamRun& run);
    SimStepCache(const SimStepCache&) = delete;
    SimStepCache& operator=(const SimStepCache&) = delete;

    // Different for every cache made: what holds pointers into a cache keeps the number it had.
    uint64_t Generation() const { return myGeneration; }
    // Whether the cache is still the one for the run's variables and contacts.
    bool IsCurrent() const
    {
        return runVariables == myRun.GetVariables() && inputSets.size() == myCam.GetContacts().size();
    }

    // Writes an input contact's value into the set named after its source, on every enabled clock; the
    // set is found once a run.
    void latchIntoSourceSet(size_t contact, const ClockedVariableSet& source, double value)
    {
        const int32_t* enabled = myRun.EnabledClocks();
        unsigned enabledMask = 0;
        for (int k = 0; k < 4; ++k)
            if (enabled[k])
                enabledMask |= 1u << k;
        latchIntoSourceSet(contact, source, value, enabledMask);
    }
    // The same for the enabled clocks as a mask (bit k for clock k), as the run's latch flags have them.
    void latchIntoSourceSet(size_t contact, const ClockedVariableSet& source, double value,
                            unsigned enabledMask)
    {
        if (enabledMask == 0)
            return;
        auto& target = inputSets[contact];
        if (!target.first)
            target = {true, myCam.FindClockedVariableSet(source.GetName())};
        if (!target.second)
            return;
        for (; enabledMask != 0; enabledMask &= enabledMask - 1)
            target.second->SetDouble(kw::CLOCKA + __builtin_ctz(enabledMask), value);
    }

    // Per clock counter, the clocked variables its expiry holds (CamRun::TickClockCounters).
    void makeHoldLists();
    // The samples of every expired counter held, in the lists' order; true when one of them is a clock
    // the CAM's netlist uses.
    bool holdExpired() const
    {
        bool used = false;
        for (const Hold& h : holds) {
            if (!h.counter->IsExpired())
                continue;
            if (h.counter->myUsed)
                used = true;
            ClockedVariables* const* doubles = holdTargets.data();
            for (uint32_t i = h.begin; i < h.end; ++i)
                doubles[i]->HoldDoubles();
            ClockedVariables* const* ints = holdIntTargets.data();
            for (uint32_t i = h.intBegin; i < h.intEnd; ++i)
                ints[i]->HoldInts();
        }
        return used;
    }
    // A step's values written by name (and, for a compiled step, recorded for its plan).
    void writeStepByName(int firstStep, double time, bool compiled, int& count);
    // The compiled step's writes through its plan; false when the plan does not hold (nothing written).
    bool writeCompiledStep(int firstStep, double time, int& count);
    // The plan of the writes just made by name; none when a variable is missing.
    void makeCompiledStepPlan();
    // The compiled step with its answer as numbers stored as its text would be; false, nothing stored,
    // when the step is to run with its text.
    bool storeStepValues(const vemo::EquationLibrary& library, const int usedClocks[4]);
    // One word of the answer and its value from pos: -1 when stored, else what
    // CamRun::StoreResults answers (0 for an undeclared name, 1 at an unterminated string).
    [[gnu::noinline]] int storeAnswerWord(std::string_view answer, size_t& pos, size_t word,
                                          const int usedClocks[4]);

    const GenericVariableCollection* runVariables = nullptr;
    std::vector<SimAnswerSlot> answers;
    // Per answer word, the literal of the library's number found to name its slot's variable.
    std::vector<const char*> valueLiterals;
    std::vector<std::pair<bool, ClockedVariableSet*>> inputSets;
    std::vector<std::pair<GenericVariableCollection::Position, GenericVariableCollection::Position>>
        stringHints;
    // Per clock counter: its token and the position of its phase variable.
    std::vector<std::pair<int, GenericVariableCollection::Position>> phaseHints;
    GenericVariableCollection::Position fixedHints[3];
    int traceHint = 0;
    int traceAbsentAt = -1;
    SimStepPlan plan;
    // Per clock counter, the clocked variables its expiry holds, in TickClockCounters' order: those of
    // doubles in holdTargets from begin to end, those of ints in holdIntTargets from intBegin to intEnd.
    struct Hold
    {
        const CAMg::ipClockDownCounter* counter;
        int token;
        uint32_t begin, end;
        uint32_t intBegin, intEnd;
    };
    std::vector<Hold> holds;
    std::vector<ClockedVariables*> holdTargets;
    std::vector<ClockedVariables*> holdIntTargets;
    size_t holdSets = 0;
    bool holdsMade = false;

private:
    // One part of a compiled step written by name, where its plan no longer holds.
    [[gnu::noinline]] int writeSetByName(const ClockedVariableSet& set, int first, const std::string& name);

    CamRun& myRun;
    CAMg& myCam;
    uint64_t myGeneration;
};
