#pragma once
// What the wiring needs of the design view: its drawing utilities, its list of routed wires, its list
// of routing obstacles, the wire preferences and a few notifications. The design view installs one
// (SetWiringView); until then a default with no window stands in.
#include "foundation/GrafUtilTypes.h"
#include "foundation/core/DPoint.h"

#include <string>
#include <vector>

class CompoundWire;
class Drawable;
class GrafUtil;
struct WirePreferences;

// One routing obstacle: a sheet rectangle and the id of the CAM, chip or routed wire it stands for.
struct AvoidanceObject
{
    DRect rect;
    int id = 0;
};
using AvoidanceList = std::vector<AvoidanceObject>;

class WiringView
{
public:
    WiringView();
    virtual ~WiringView();

    GrafUtil* grafUtil = nullptr;
    // The routed wires of the design, in drawing order. A wire takes itself out when it is destroyed;
    // the deletion operations delete the wires they take out.
    std::vector<CompoundWire*> wireList;
    AvoidanceList obstacleList;
    // The "Wires" page values; the defaults when null.
    const WirePreferences* preferences = nullptr;
    // Colour 9 of the colour scheme, "Selected item color".
    COLORREF selectedItemColor = 0x0000FF;
    // Whether the view window exists (label placement and invalidation need it).
    bool hasWindow = false;
    bool modified = false;

    const WirePreferences& GetPreferences() const;

    virtual void SetModified() { modified = true; }
    virtual void PlaySoundFile(const std::string& name) {}
    // CAM bodies and chip border bands for the obstacle list, in manager order.
    virtual void CollectBodyObstacles(AvoidanceList& list) {}
    // The start and end limits of an outside-chip wire end at the chip's body: the body top less the
    // caption height less 0.9, the body bottom plus the name-label height plus 0.9. False while the
    // chip cannot tell (the end is then routed as an inside end).
    virtual bool GetChipRoutingLimits(Drawable* chip, double& upper, double& lower) { return false; }
    // The chip at a window point (the chip finder), null for none or while chips cannot be found.
    virtual Drawable* FindChipAt(int x, int y) { return nullptr; }
    // Command 33134 of a wire: start a wire mode at the last click point. False until the wire mode
    // exists.
    virtual bool StartWireModeFromMenu() { return false; }

    // The wire's place in the list; -1 when it is not there.
    int IndexOfWire(const CompoundWire* w) const;
    void RemoveWire(const CompoundWire* w);
};

// The installed view, or the default stand-in; never null.
WiringView* GetWiringView();
// Installs the view (null puts the stand-in back).
void SetWiringView(WiringView* view);
// The drawing utilities of the installed view; may be null.
GrafUtil* GetViewGrafUtil();
