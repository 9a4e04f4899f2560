#pragma once
// The wiring operations the interaction modes share: the obstacle list of the routers, the reroute of
// wires after objects moved, the deletion of wires and wire nodes, and the walk of a net through the
// view's wires.
#include "foundation/core/DPoint.h"

#include <cstdint>
#include <functional>
#include <vector>

class CAMg;
class CompoundWire;
class Drawable;
class WireNode;

namespace vemo {
class WireList;
}

namespace WiringOperations {

// Brings the view's obstacle list up to date: CAM bodies and chip border bands (from the view), then the
// corner squares of every routed wire. The list reads as one built afresh; when the view's bodies note
// their changes, only the bodies noted and the wires whose squares changed or are new are taken anew.
void BuildObstacleList();
// After the wire alone changed since the list was built: its corner squares are taken anew in place,
// which gives the list a rebuild would.
void RefreshWireObstacles(CompoundWire* wire);
// The first body in the view's obstacle list (a live object that is no routed wire) for which meets
// holds of it and its rectangle; null when there is none. Only the bodies that reach into near (sheet
// units) are asked: meets must hold of no rectangle outside it.
Drawable* FirstBodyObstacle(const DRect& near,
                            const std::function<bool(Drawable* body, const DRect& rect)>& meets);
// Reroutes the wires attached to the drawable, or every wire whose route is no longer valid when it
// is null.
void RerouteWiresOf(Drawable* drawable);
// Routes a wire just put in the view's list among the obstacles the sheet holds now, then brings the
// list up to date; the wires near it that its squares now block are routed again.
void RouteNewWire(CompoundWire* wire);
// Takes the wire out of the view's list, deletes it and re-places its mesh's label.
void DeleteWire(CompoundWire* wire);
// A node between exactly two wires joins them into one; then the node is deleted.
void DeleteWireNode(WireNode* node);
// Deletes every node that joins fewer than three wires (nodes being dragged only when asked).
void RemoveUnneededWireNodes(bool includeDragged);
// Deletes every wire with an open end, alternating with the node clean-up until nothing changes.
void DeleteDanglingWires();
// Attaches every wire of the view to the contacts and nodes at its ends (after a CAM made its
// contacts); inside an EndAttachmentBatch once, at its end.
void AttachWiresToEnds();
// The same for the wires that end at one of the contacts (a CAM's, after it made them).
void AttachWiresToContacts(const std::vector<const Drawable*>& contacts);

// While one lives, AttachWiresToEnds waits for the end of the outermost and runs once there: a load
// that makes every CAM's contacts attaches the wires once instead of once per CAM.
class EndAttachmentBatch
{
public:
    EndAttachmentBatch();
    ~EndAttachmentBatch();
    EndAttachmentBatch(const EndAttachmentBatch&) = delete;
    EndAttachmentBatch& operator=(const EndAttachmentBatch&) = delete;
};

} // namespace WiringOperations

// Appends every object joined to start through the wires (ends both attached); returns the count.
int CollectConnectedObjects(Drawable* start, const vemo::WireList& wires, std::vector<Drawable*>& objects);

// While one lives, the walks of CollectConnectedObjects over one list find the wires at each object
// through an index of that list, made at the first walk and again after the list changed, and a chip's
// CAMs are found through an index of the CAMs by owner; nothing may change the wires' ends or the CAMs'
// owners meanwhile.
// Scopes nest; the indexes go with the outermost.
class ConnectionWalkScope
{
public:
    ConnectionWalkScope();
    ~ConnectionWalkScope();
    // The number of the outermost scope living, 0 when none does.
    static uint64_t Current();
    // Inside a scope, the CAMs that name the owner's id, in the CAM manager's order as it was when they
    // were indexed (again after a CAM came or went); null when there are none or outside a scope.
    static const std::vector<CAMg*>* CamsOwnedBy(int ownerId);
    ConnectionWalkScope(const ConnectionWalkScope&) = delete;
    ConnectionWalkScope& operator=(const ConnectionWalkScope&) = delete;
};
// What the wiring looked at, counted for the tests of its cost (never reset by the code).
struct WiringWork
{
    // Wires put into the walks' index of the wires' ends.
    uint64_t wiresIndexed = 0;
    // Wires looked at by a new wire's route and its obstacle list (squares taken, nearness checked).
    uint64_t wiresLookedAt = 0;
    // Obstacle rectangles a route's clear-length scans looked at.
    uint64_t obstaclesVisited = 0;
};
extern WiringWork gWiringWork;

// A wire's end ids changed (the walks' kept index takes it anew).
void NoteWireEndsChanged(const Drawable* w);
// A wire's points may have changed: the next build of the obstacle list takes its squares anew (the
// others it keeps as they are).
void NoteWireSquaresChanged(const Drawable* w);

bool IsInObjectArray(const std::vector<Drawable*>& objects, const Drawable* object);
