// Placing the logical CABs on the die: CABs fed from the west input cells go west, from the east
// input cells east, CABs that drive the output cells north.
#include <cstdlib>

#include "config/Router.h"

// Each step takes only CABs and locations still free, so the order of the steps sets their
// priority: CABs that drive output cells choose locations 1 and 2 first, input scores then fill 4
// and 3, then 1 and 2 if still open, and whatever remains takes the lowest free location.
// Locations 1 and 4 are the west side, 2 and 3 the east.
void Router::PlaceCabs()
{
    for (const auto& line : myInterconnections) {
        if (!line || line->size() <= 2) {
            ReportRoutingFailure("vrt231223");
            continue;
        }
        const vtTokenLine& t = *line;
        const std::string& source = t[2];
        if (source == "InputCell1" || source == "InputCell2" || source == "InputCell3" ||
            source == "InputCell4") {
            const bool west = source == "InputCell1" || source == "InputCell2";
            // Destinations follow in groups of three words from word 3, the CAB number first. Each
            // one adds a point, so a CAB that takes two signals from InputCell1 scores 2 for the
            // west.
            for (size_t k = 3; k < t.size(); k += 3)
                if (vCab* c = GetCab(std::atoi(t[k].c_str())))
                    ++(west ? c->myWestScore : c->myEastScore);
            continue;
        }
        const int sourceCab = std::atoi(t[0].c_str());
        const bool toCell1 = ContainsString(t, "OutputCell1");
        const bool toCell2 = ContainsString(t, "OutputCell2");
        vCab* c = GetCab(sourceCab);
        if (!c || (!toCell1 && !toCell2))
            continue;
        const int id = std::atoi(t[1].c_str());
        for (const auto& k : myCamComponents[size_t(sourceCab - 1)]) {
            if (k->mySubNetListId != id || k->myNodes.empty() || k->myNodes[0] != source)
                continue;
            // A SAR drives the output cells through the far side's input.
            if (k->myType == "SAR") {
                if (toCell1)
                    c->myEastScore += 10;
                if (toCell2)
                    c->myWestScore += 10;
            } else if (k->myType != "comp") {
                ++c->myOutputLinks;
            }
            break;
        }
    }

    auto place = [&](vCab& c, int location) {
        // Both directions are written together, because isFree looks at the location table while
        // the searches look at the CAB.
        c.myHWCabLoc = location;
        myCabAtLocation[size_t(location - 1)] = c.myCabNumber;
    };
    auto isFree = [&](int location) { return myCabAtLocation[size_t(location - 1)] == -1; };
    // The unplaced CAB with the best score that passes the test; ties go to the lower number.
    auto best = [&](bool needsLinks, bool west) -> vCab* {
        vCab* found = nullptr;
        for (vCab& c : myCabs) {
            const int score = west ? c.myWestScore : c.myEastScore;
            const int other = west ? c.myEastScore : c.myWestScore;
            // The score must be above 0 and strictly above the other side's: a CAB with 2 west and
            // 2 east is chosen for neither side and waits for the later steps.
            if (c.myHWCabLoc != 0 || (needsLinks && c.myOutputLinks < 1) || score <= 0 || score <= other)
                continue;
            if (!found || score > (west ? found->myWestScore : found->myEastScore))
                found = &c;
        }
        return found;
    };
    auto lastWithLinks = [&]() -> vCab* {
        // Runs from CAB 4 down, so of several unplaced CABs with output links the highest number
        // is taken.
        for (int i = 3; i >= 0; --i)
            if (myCabs[size_t(i)].myHWCabLoc == 0 && myCabs[size_t(i)].myOutputLinks >= 1)
                return &myCabs[size_t(i)];
        return nullptr;
    };

    if (vCab* c = best(true, true))
        place(*c, 1);
    if (vCab* c = best(true, false))
        place(*c, 2);
    if (isFree(1))
        if (vCab* c = lastWithLinks())
            place(*c, 1);
    if (isFree(2))
        if (vCab* c = lastWithLinks())
            place(*c, 2);
    if (vCab* c = best(false, true))
        place(*c, 4);
    if (vCab* c = best(false, false))
        place(*c, 3);
    // A west CAB that lost location 4 to another one gets the north location on its own side if
    // that is still free; the next step does the same for the east.
    if (isFree(1))
        if (vCab* c = best(false, true))
            place(*c, 1);
    if (isFree(2))
        if (vCab* c = best(false, false))
            place(*c, 2);
    for (vCab& c : myCabs)
        if (c.myHWCabLoc == 0)
            for (int location = 1; location <= 4; ++location)
                if (isFree(location)) {
                    place(c, location);
                    break;
                }
    for (vCab& c : myCabs)
        if (c.myHWCabLoc == 0)
            ReportRoutingFailure("vrt191733");
}
