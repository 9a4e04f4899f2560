// What the simulation run asks of a CAM: tracing, creating and releasing the contacts' simulation
// variables, the clocked variable sets of a run, and latching the values that arrive at the inputs.
#include "cam/CAMg.h"

#include "cam/ClockedVariables.h"
#include "simulation/SimStepCache.h"
#include "simulation/simulator.h"

namespace {

// The contact types that carry simulation variables: the input side and the output side.
bool carriesSimulationVariables(int t)
{
    return (t >= 0 && t <= 3) || (t >= 8 && t <= 11) || t == 17 || t == 18 || t == 24 || t == 25;
}

} // namespace

bool CAMg::TraceContactSources(simulator* sim)
{
    myErrorText.clear();
    if (!sim)
        return false;
    bool ok = true;
    for (auto& c : myContacts) {
        if (!c->TraceSource(sim->GetWireList())) {
            myErrorText += c->GetTraceText();
            ok = false;
        }
    }
    return ok;
}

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
    myClockCounters.clear();
    return true;
}

void CAMg::ResetSimulationState()
{
    mySimEvaluated = 0;
    mySimPrologue.clear();
    myClockedVariableSets.clear();
    ResetContactSources();
    mySimEquationVariables.reset();
    mySimStringNames.clear();
    mySimulator = nullptr;
}

GenericVariableCollection& CAMg::CreateSimEquationVariables()
{
    DropSimStepCache();
    mySimEquationVariables = std::make_unique<GenericVariableCollection>();
    return *mySimEquationVariables;
}

bool CAMg::LatchInputContactValues(double t)
{
    SimStepCache& cache = SimStepCache::Of(*this);
    for (size_t ci = 0; ci < myContacts.size(); ++ci) {
        Contact* c = myContacts[ci].get();
        const int type = c->GetContactType();
        if (!((type >= 0 && type <= 3) || type == 17))
            continue;
        ClockedVariableSet* source = c->GetSourceVariableSet();
        const double value = c->GetSourceValue(t);
        // Without a source set there is no set to name.
        if (!source)
            continue;
        cache.latchIntoSourceSet(ci, *source, value);
    }
    return true;
}

bool CAMg::AreAllInputsReady()
{
    for (auto& c : myContacts)
        if (!c->IsOutput() && !c->IsSourceReady())
            return false;
    return true;
}

bool CAMg::BuildClockedVariableSets()
{
    // The run variables come from the simulation preparation; without them there is nothing to build.
    if (!mySimEquationVariables)
        return false;
    DropSimStepCache();
    mySimStringNames.clear();
    for (int i = 1; i <= mySimVariables.GetCount(); ++i) {
        GenericVariable* v = mySimVariables.GetAt(i);
        if (!v)
            continue;
        switch (v->myType) {
        case kGvInt:
        case kGvLong:
            myClockedVariableSets.push_back(std::make_unique<ClockedVariableSet>(v->myName, 0));
            mySimEquationVariables->SetInt(v->myName, 0);
            break;
        case kGvDouble:
            myClockedVariableSets.push_back(std::make_unique<ClockedVariableSet>(v->myName, 0.0));
            mySimEquationVariables->SetDouble(v->myName, 0.0);
            break;
        case kGvString:
            mySimStringNames.push_back(v->myName);
            mySimEquationVariables->SetString(v->myName, v->myString);
            break;
        default:
            break;
        }
    }
    return true;
}
