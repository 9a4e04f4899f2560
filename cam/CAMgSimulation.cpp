// What the simulation run asks of a CAM: tracing, creating and releasing the contacts' simulation
// variables and the readiness of its inputs; the rest of the CAM's side of a run, its state and the
// steps, calls into the run's object (CamRunState.h).
#include "cam/CAMg.h"

#include "cam/CamRunState.h"
#include "cam/ClockedVariables.h"

namespace {

// The contact types that carry simulation variables: the input side and the output side.
bool carriesSimulationVariables(int t)
{
    // Type 2 or 9 passes, 4 or 12 does not. CheckContactConnections and ResetContactSources share
    // this test, so the contacts asked to release variables are of the same types as those asked
    // to create them.
    return (t >= 0 && t <= 3) || (t >= 8 && t <= 11) || t == 17 || t == 18 || t == 24 || t == 25;
}

const std::vector<std::unique_ptr<ClockedVariableSet>> kNoSets;
const std::vector<std::string> kNoNames;
const std::string kNoPrologue;

} // namespace

// Answers whatever myRun holds after the hook, which may still be null; that is why the callers
// test the pointer. The setters and the prepare step come through here, while the plain queries
// read myRun and never make a run.
vemo::CamRunState* CAMg::GetOrMakeRun()
{
    if (!myRun) {
        // The old run is destroyed before the hook is called, so two runs of the CAM's own never
        // exist side by side.
        myOwnRun.reset();
        myOwnRun = vemo::camRunHooks().MakeRun(*this);
    }
    return myRun;
}

// The run must not be null, since the result is dereferenced. The reference is good until myOwnRun
// is replaced or reset.
vemo::CamRunState& CAMg::KeepOwnRun(std::unique_ptr<vemo::CamRunState> run)
{
    myOwnRun.reset();
    myOwnRun = std::move(run);
    return *myOwnRun;
}

std::pmr::memory_resource* CAMg::GetRunMemory() const
{
    return myRun ? myRun->RunMemory() : nullptr;
}

bool CAMg::TraceContactSources(const vemo::WireList* wires)
{
    myErrorText.clear();
    // Without wires the answer is false with an empty error text.
    if (!wires)
        return false;
    bool ok = true;
    // The loop goes on after a failure, so the text collects the message of each contact that
    // could not be traced.
    for (auto& c : myContacts) {
        if (!c->TraceSource(*wires)) {
            myErrorText += c->GetTraceText();
            ok = false;
        }
    }
    return ok;
}

// Adds to myErrorText without clearing it, so messages from an earlier trace stay. A contact that
// fails shows up in that text, not in the result.
bool CAMg::CheckContactConnections()
{
    DropSimStepCache();
    for (auto& c : myContacts)
        if (carriesSimulationVariables(c->GetContactType()) && !c->CreateSimulationVariables())
            myErrorText += c->GetTraceText();
    return true;
}

bool CAMg::ResetContactSources()
{
    DropSimStepCache();
    for (auto& c : myContacts)
        if (carriesSimulationVariables(c->GetContactType()) && !c->ReleaseSimulationVariables())
            myErrorText += c->GetTraceText();
    return true;
}

void CAMg::ResetSimulationState()
{
    if (myRun)
        myRun->Reset();
    // Comes before the CAM's own run is dropped: ResetContactSources still reaches the run through
    // DropSimStepCache.
    ResetContactSources();
    // A run of the CAM's own ends here; a run's object stays the run's.
    myOwnRun.reset();
}

void CAMg::DropSimStepCache()
{
    if (myRun)
        myRun->DropStepCache();
}

GenericVariableCollection& CAMg::CreateSimEquationVariables()
{
    if (vemo::CamRunState* run = GetOrMakeRun())
        return run->CreateVariables();
    // Without a simulation the collection is the CAM's own until its next call.
    mySimVariablesWithoutRun = std::make_unique<GenericVariableCollection>();
    return *mySimVariablesWithoutRun;
}

GenericVariableCollection* CAMg::GetSimEquationVariables()
{
    // The collection that CreateSimEquationVariables makes without a run is not handed out here;
    // the answer is null then.
    if (!myRun)
        return nullptr;
    // Must precede GetVariables, or the caller could read values from before the update.
    myRun->BringVariablesUpToDate();
    return myRun->GetVariables();
}

bool CAMg::IsSimEvaluated() const
{
    return myRun && myRun->IsEvaluated();
}

void CAMg::SetSimEvaluated(bool evaluated)
{
    if (vemo::CamRunState* run = GetOrMakeRun())
        run->SetEvaluated(evaluated);
}

bool CAMg::LatchInputContactValues(double t)
{
    vemo::CamRunState* run = GetOrMakeRun();
    return run && run->LatchInputContactValues(t);
}

// A CAM without input contacts counts as ready.
bool CAMg::AreAllInputsReady()
{
    for (auto& c : myContacts)
        if (!c->IsOutput() && !c->IsSourceReady())
            return false;
    return true;
}

bool CAMg::BuildClockedVariableSets()
{
    return myRun && myRun->BuildClockedVariableSets();
}

const std::vector<std::unique_ptr<ClockedVariableSet>>& CAMg::GetClockedVariableSets() const
{
    return myRun ? myRun->GetClockedSets() : kNoSets;
}

const std::vector<std::string>& CAMg::GetSimStringNames() const
{
    return myRun ? myRun->GetStringNames() : kNoNames;
}

void CAMg::SetClockEnabled(int clock, bool enabled)
{
    // The run is made before the clock number is checked, so a number outside 0 to 3 changes no
    // clock but can still create a run.
    vemo::CamRunState* run = GetOrMakeRun();
    if (run && clock >= 0 && clock < 4)
        run->EnabledClocks()[clock] = enabled ? 1 : 0;
}

int CAMg::IsClockEnabled(int clock) const
{
    return myRun && clock >= 0 && clock < 4 ? myRun->EnabledClocks()[clock] : 0;
}

int CAMg::ClockHasCounter(int clock) const
{
    return myRun && clock >= 0 && clock < 4 ? myRun->UsedClocks()[clock] : 0;
}

std::span<const CAMg::ipClockDownCounter> CAMg::GetClockCounters() const
{
    return myRun ? myRun->GetClockCounters() : std::span<const ipClockDownCounter>();
}

bool CAMg::CreateClockCounters()
{
    vemo::CamRunState* run = GetOrMakeRun();
    return run && run->CreateClockCounters();
}

bool CAMg::TickClockCounters()
{
    return myRun && myRun->TickClockCounters();
}

bool CAMg::ReloadExpiredClockCounters()
{
    // Without a run there are no counters to reload, which counts as success; TickClockCounters
    // answers false in the same case. ScaleClockCounters follows this one.
    return !myRun || myRun->ReloadExpiredClockCounters();
}

bool CAMg::ScaleClockCounters(int factor)
{
    return !myRun || myRun->ScaleClockCounters(factor);
}

const std::string& CAMg::GetSimPrologue() const
{
    return myRun ? myRun->GetPrologue() : kNoPrologue;
}

void CAMg::SetSimPrologue(const std::string& prologue)
{
    if (vemo::CamRunState* run = GetOrMakeRun())
        run->SetPrologue(prologue);
}

// The one of the three steps that makes a run if there is none; runSimulationEquations and
// StoreSimulationResults answer 0 until a run exists.
int CAMg::prepareSimulationEquations(const vemo::WireList* wires, simulator* sim)
{
    vemo::CamRunState* run = GetOrMakeRun();
    return run ? run->Prepare(wires, sim) : 0;
}

int CAMg::runSimulationEquations(int firstStep, int* showEquations, double time)
{
    return myRun ? myRun->Step(firstStep, showEquations, time) : 0;
}

int CAMg::StoreSimulationResults(std::string_view answer, const int usedClocks[4])
{
    return myRun ? myRun->StoreResults(answer, usedClocks) : 0;
}
