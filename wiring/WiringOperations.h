#pragma once
// The wiring operations the interaction modes share: the obstacle list of the routers, the reroute of
// wires after objects moved, the deletion of wires and wire nodes, and the walk of a net through the
// view's wires.
#include <vector>

class CompoundWire;
class Drawable;
class WireNode;

namespace WiringOperations {

// Rebuilds the view's obstacle list: CAM bodies and chip border bands (from the view), then the
// corner squares of every routed wire.
void BuildObstacleList();
// After the wire alone changed since the list was built: its corner squares are taken anew in place,
// which gives the list a rebuild would.
void RefreshWireObstacles(CompoundWire* wire);
// Reroutes the wires attached to the drawable, or every wire whose route is no longer valid when it
// is null.
void RerouteWiresOf(Drawable* drawable);
// Takes the wire out of the view's list, deletes it and re-places its mesh's label.
void DeleteWire(CompoundWire* wire);
// A node between exactly two wires joins them into one; then the node is deleted.
void DeleteWireNode(WireNode* node);
// Deletes every node that joins fewer than three wires (nodes being dragged only when asked).
void RemoveUnneededWireNodes(bool includeDragged);
// Deletes every wire with an open end, alternating with the node clean-up until nothing changes.
void DeleteDanglingWires();

} // namespace WiringOperations

// Appends every object joined to start through the wires (ends both attached); returns the count.
int CollectConnectedObjects(Drawable* start, const std::vector<CompoundWire*>& wires,
                            std::vector<Drawable*>& objects);
bool IsInObjectArray(const std::vector<Drawable*>& objects, const Drawable* object);
