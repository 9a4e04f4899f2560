#pragma once
// The time-step simulation run. What the CAMs take of it: the routed wires among which their contacts
// look for their sources, and the fastest system clock among the design's chips.
#include "foundation/Drawable.h"

#include <vector>

class CompoundWire;

class simulator : public Drawable
{
public:
    simulator();
    ~simulator() override;

    const std::vector<CompoundWire*>& GetWireList() const { return myWireList; }
    void SetWireList(const std::vector<CompoundWire*>& wires) { myWireList = wires; }
    // The highest system clock among the design's chips, as taken for the run.
    double GetFastestSystemClock() const { return myFastestSystemClock; }
    void SetFastestSystemClock(double clock) { myFastestSystemClock = clock; }

    // The highest system clock among the chips of the design now; 0 without chips.
    static double FindFastestSystemClock();

private:
    std::vector<CompoundWire*> myWireList;
    double myFastestSystemClock = 0.0;
};
