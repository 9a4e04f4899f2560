// A CAM's run state: its clock counters and their holds, its own clocked sets, the inputs latched, and
// the step cache of the run's variables and contacts.
#include "simulation/CamRun.h"

#include "cam/ClockedVariables.h"
#include "cam/Contact.h"
#include "simulation/SimStepCache.h"
#include "simulation/simulator.h"

CamRun::CamRun(CAMg& cam, std::pmr::memory_resource* memory) : vemo::CamRunState(cam, memory) {}

CamRun::~CamRun() = default;

CamRun& CamRun::Of(CAMg& cam)
{
    if (auto* run = dynamic_cast<CamRun*>(cam.GetOrMakeRun()))
        return *run;
    // None (no hooks made one) or one of another kind: the CAM gets one of the simulation's own.
    return static_cast<CamRun&>(cam.KeepOwnRun(std::make_unique<CamRun>(cam)));
}

void CamRun::Reset()
{
    KeepStepState();
    SetEvaluated(false);
    myPrologue.clear();
    DropStepCache();
    myClockedSets.clear();
    ClearClockCounters();
    myVariables.reset();
    myStringNames.clear();
    mySimulator = nullptr;
}

GenericVariableCollection& CamRun::CreateVariables()
{
    DropStepCache();
    myVariables = std::make_unique<GenericVariableCollection>();
    return *myVariables;
}

void CamRun::DropStepCache()
{
    myCache.reset();
    myCacheGeneration = 0;
    ++cacheChanges;
}

SimStepCache& CamRun::Cache()
{
    if (!myCache || !myCache->IsCurrent()) {
        myCache = std::make_unique<SimStepCache>(*this);
        myCacheGeneration = myCache->Generation();
        ++cacheChanges;
    }
    return *myCache;
}

void CamRun::appendPrologueDeclarations()
{
    myCam.AppendSimulationDeclarations(myPrologue, mySimulator ? mySimulator->GetFastestSystemClock()
                                                               : simulator::FindFastestSystemClock());
}

bool CamRun::CreateClockCounters()
{
    myCam.MakeClockCounters(*this);
    return true;
}

bool CamRun::TickClockCounters()
{
    const std::span<CAMg::ipClockDownCounter> counters = GetClockCounters();
    for (auto& c : counters)
        c.TickOnce();
    SimStepCache& cache = Cache();
    bool current = cache.holdsMade && cache.holds.size() == counters.size() &&
                   cache.holdSets == myClockedSets.size();
    for (size_t i = 0; current && i < counters.size(); ++i)
        current = cache.holds[i].counter == &counters[i] && cache.holds[i].token == counters[i].myClockToken;
    if (!current)
        cache.makeHoldLists();
    // Holding the samples touches no counter: the expired ones are still those the ticks left.
    return cache.holdExpired();
}

bool CamRun::ScaleClockCounters(int factor)
{
    for (auto& c : GetClockCounters())
        c.myReload *= factor;
    return true;
}

bool CamRun::ReloadExpiredClockCounters()
{
    for (auto& c : GetClockCounters())
        if (c.IsExpired())
            c.Reload();
    return true;
}

bool CamRun::LatchInputContactValues(double t)
{
    SimStepCache& cache = Cache();
    const auto& contacts = myCam.GetContacts();
    for (size_t ci = 0; ci < contacts.size(); ++ci) {
        Contact* c = contacts[ci].get();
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

bool CamRun::BuildClockedVariableSets()
{
    // The run variables come from the simulation preparation; without them there is nothing to build.
    if (!myVariables)
        return false;
    DropStepCache();
    myStringNames.clear();
    GenericVariableCollection& declared = myCam.GetSimVariables();
    for (int i = 1; i <= declared.GetCount(); ++i) {
        GenericVariable* v = declared.GetAt(i);
        if (!v)
            continue;
        switch (v->myType) {
        case kGvInt:
        case kGvLong:
            myClockedSets.push_back(std::make_unique<ClockedVariableSet>(v->myName, 0, myRunMemory));
            myVariables->SetInt(v->myName, 0);
            break;
        case kGvDouble:
            myClockedSets.push_back(std::make_unique<ClockedVariableSet>(v->myName, 0.0, myRunMemory));
            myVariables->SetDouble(v->myName, 0.0);
            break;
        case kGvString:
            myStringNames.push_back(v->myName);
            myVariables->SetString(v->myName, v->myString);
            break;
        default:
            break;
        }
    }
    return true;
}
