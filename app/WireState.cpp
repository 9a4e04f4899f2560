/*
 * Turns mouse presses, moves and releases into a routed wire. A move finds the contact or wire
 * point near the pointer and keeps it as target if it may be connected; a press makes the target
 * the start, and later moves route a preview from there. The release drops the preview and builds
 * the real wire, splitting the wires its ends lie on, or gives up, and cleanUp readies the mode
 * for the next wire. Wire points are nodes made here: several members can hold one, and the mode
 * must delete it unless finishWire hands it to the node manager.
 */
#include "app/WireState.h"

#include "app/CommandIds.h"
#include "app/VEMODoc.h"
#include "app/VEMOView.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "cam/Contact.h"
#include "chip/chip.h"
#include "foundation/GrafUtil.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "foundation/id_table.h"
#include "platform/BCMenu.h"
#include "wiring/CompoundWire.h"
#include "wiring/ContactTypes.h"
#include "wiring/WireConnectivity.h"
#include "wiring/WireGeometry.h"
#include "wiring/WireMeshManager.h"
#include "wiring/WireNode.h"
#include "wiring/WirePreferences.h"
#include "wiring/WiringOperations.h"

#include <QCoreApplication>
#include <QCursor>
#include <QTimer>
#include <cstdlib>
#include <utility>

namespace {

constexpr int kModeMenuId = 1152;
constexpr const char* kModeMenuText = "Change State Context Menu";

// The cursor resources of the mode: 1011 a wire can start or end here, 1142 no connection possible.
QCursor wireCursor()
{
    return QCursor(Qt::CrossCursor);
}

QCursor noTargetCursor()
{
    return QCursor(Qt::ForbiddenCursor);
}

bool isNode(Drawable* d)
{
    return d && d->GetObjectType() == DRAWABLE_WIRENODE;
}

// The mode menu, when no one has registered it yet.
void ensureModeMenu()
{
    if (BCMenu::HasMenuResource(kModeMenuId))
        return;
    BCMenu::RegisterMenuResource(kModeMenuId, {{kModeMenuText,
                                                0,
                                                {{"Enter &Edit / Shift mode\tE", int(kCmdEditMode)},
                                                 {"Enter &Wire mode\tW", int(kCmdWireMode)},
                                                 {"Enter &Delete mode\tD", int(kCmdDeleteMode)}}}});
}

// Walks from a contact to its CAM and on to that CAM's owner. A missing link, another kind of
// owner or a wire node gives null, which callers read as "not on a chip".
chip* chipOf(Drawable* d)
{
    auto* c = d && (d->GetObjectType() == DRAWABLE_CONTACT) ? static_cast<Contact*>(d) : nullptr;
    CAMg* cam = c ? c->GetOwnerCAM() : nullptr;
    Drawable* owner = cam ? cam->GetOwner() : nullptr;
    return owner && owner->GetObjectType() == DRAWABLE_CHIP ? static_cast<chip*>(owner) : nullptr;
}

} // namespace

WireState::WireState(CVEMOView* view) : ViewState(view)
{
    routeMethod = wirePreferences().routeMethod;
    if (view && view->HasWindow())
        SetStatusAndCursor("Place wires using click-and-drag operations", wireCursor());
}

WireState::~WireState()
{
    // The target may be the snap node itself, so its highlight goes off before nodes are deleted.
    // cleanUp leaves snapNode alone, hence its own call.
    clearTarget();
    cleanUp();
    deleteNode(snapNode);
    if (myView && myView->viewport()) {
        if (QWidget::mouseGrabber() == myView->viewport())
            myView->viewport()->releaseMouse();
        myView->viewport()->update();
    }
}

DPoint WireState::toSheet(int x, int y) const
{
    GrafUtil* gu = myView ? myView->GetGrafUtil() : nullptr;
    return gu ? gu->DeviceToLogical(x, y, true) : DPoint(double(x), double(y));
}

void WireState::repaint()
{
    if (myView && myView->viewport())
        myView->viewport()->update();
}

// Deletes a node the mode still owns and clears the other members that point at it: the snap node
// can be snapNode, endNode and target at once, and one left set would dangle. Null is accepted.
void WireState::deleteNode(WireNode*& node)
{
    if (!node)
        return;
    // Taken first: node may be one of the members cleared below.
    WireNode* n = node;
    node = nullptr;
    if (n == snapNode)
        snapNode = nullptr;
    if (n == startNode)
        startNode = nullptr;
    if (n == endNode)
        endNode = nullptr;
    if (n == target)
        target = nullptr;
    if (n == start)
        start = nullptr;
    delete n;
}

// Searches contacts first, then wires, laying the snap node on each wire in turn. Both passes
// share one limit that starts at 100 sheet units: a contact at 30 beats a wire point at 40, loses
// to one at 20 and wins a tie. The search also writes endNode and endWire, which CanConnect and
// finishWire read later.
Contact* WireState::FindTarget(int x, int y, bool* exact)
{
    if (exact)
        *exact = false;
    GrafUtil* gu = myView ? myView->GetGrafUtil() : nullptr;
    const DPoint p = toSheet(x, y);
    double best = 100.0;
    Contact* candidate = nullptr;
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    for (auto it = cams.Begin(); it != cams.End(); ++it) {
        CAMg* cam = *it;
        if (gu)
            cam->SetGrafUtil(gu);
        Drawable* hit = cam->HitTest(x, y);
        if (hit && hit->GetObjectType() == DRAWABLE_CONTACT && hit != start) {
            if (exact)
                *exact = true;
            return static_cast<Contact*>(hit);
        }
        if (hit && hit != start)
            continue; // the CAM's body
        for (const auto& c : cam->GetContacts()) {
            if (c.get() == start)
                continue;
            const double d = PointDistance(p, c->GetLocation());
            if (d < best) {
                best = d;
                candidate = c.get();
            }
        }
    }

    if (!snapNode)
        snapNode = new WireNode(gu, 0.0, 0.0, 0.1);
    if (endNode == snapNode) {
        endNode = nullptr;
        endWire = nullptr;
    }
    bool onWire = false;
    DPoint nodeAt;
    CompoundWire* nodeWire = nullptr;
    for (CompoundWire* w : myView->Model().wireList) {
        w->SnapNodeToWire(p, snapNode);
        if (snapNode->HitTest(x, y)) {
            endWire = w;
            endNode = snapNode;
            snapNode->SetOwner(w->GetOwner());
            if (exact)
                *exact = true;
            return snapNode;
        }
        const double d = PointDistance(p, snapNode->GetLocation());
        if (d < best) {
            best = d;
            onWire = true;
            nodeAt = snapNode->GetLocation();
            nodeWire = w;
            candidate = snapNode;
        }
    }
    // The loop leaves the snap node on the last wire it tried, so it is put back at the best place
    // found.
    if (onWire) {
        snapNode->MoveTo(nodeAt.x, nodeAt.y);
        endWire = nodeWire;
        endNode = snapNode;
        snapNode->SetOwner(nodeWire->GetOwner());
    }
    return candidate;
}

// A wire node counts only with the wire it was snapped to: startNode with startWire, endNode with
// endWire. Without that wire it is refused, while a real contact must itself accept another wire.
// Once the rules are consulted, the status bar text is replaced whatever the answer.
bool WireState::CanConnect(Contact* from, Contact* to)
{
    if (!from || !to)
        return false;
    WireMeshManager& meshes = *Singleton<WireMeshManager>::Instance();
    const int previewId = preview ? preview->GetId() : 0;
    CompoundWire* fromWire = isNode(from) ? (from == startNode ? startWire : nullptr) : nullptr;
    CompoundWire* toWire = isNode(to) ? (to == endNode ? endWire : nullptr) : nullptr;
    if (isNode(from) && !fromWire)
        return false;
    if (!fromWire && !from->CanAttachWireNode(previewId))
        return false;
    if (isNode(to) && !toWire)
        return false;
    if (!toWire && !to->CanAttachWireNode(previewId))
        return false;
    const int fromMesh = fromWire ? meshes.FindMeshOfObject(fromWire->GetId()) : -1;
    const int toMesh = toWire ? meshes.FindMeshOfObject(toWire->GetId()) : -1;
    if (fromMesh != -1 && fromMesh == toMesh)
        return false; // already one net

    // The rules judge what the joined net would hold: the whole net at an end that lies on a wire,
    // only the contact itself at any other end. Joining a contact to a net of three contacts
    // checks four.
    std::vector<Contact*> list;
    if (fromMesh != -1)
        meshes.CollectMeshContacts(fromMesh, list);
    else
        list.push_back(from);
    if (toMesh != -1)
        meshes.CollectMeshContacts(toMesh, list);
    else
        list.push_back(to);
    const std::string message = Singleton<WireConnectivity>::Instance()->CheckConnection(list);
    if (myView)
        myView->Model().SetStatusBarText(message.empty() ? "Place wires using click and drag operations."
                                                         : message);
    return message.empty();
}

void WireState::setTarget(Contact* c)
{
    target = c;
    if (!c)
        return;
    if (isNode(c))
        static_cast<WireNode*>(c)->SetHighlight(true);
    else
        c->SetHighlight(true);
}

void WireState::clearTarget()
{
    if (!target)
        return;
    if (isNode(target))
        static_cast<WireNode*>(target)->SetHighlight(false);
    else
        target->SetHighlight(false);
    target = nullptr;
    repaint();
}

void WireState::OnMouseMove(unsigned flags, int x, int y)
{
    // A press becomes a drag only when both distances reach 4: a move by (10, 2) still counts as a
    // click, one by (4, 4) does not.
    if (drawing && (flags & MK_LBUTTON) && std::abs(x - startWindowPoint.x) >= 4 &&
        std::abs(y - startWindowPoint.y) >= 4)
        clickPending = false;

    const DPoint snapBefore = snapNode ? snapNode->GetLocation() : DPoint();
    Contact* q = FindTarget(x, y);
    // The snap node is one reused object, so an equal pointer does not mean an equal place:
    // sliding along a wire returns the same node at a new location, and the checks must run again.
    const bool same = target && q == target &&
                      !(q == snapNode && (snapBefore.x != snapNode->GetLocation().x ||
                                          snapBefore.y != snapNode->GetLocation().y));
    if (!same) {
        clearTarget();
        if (q && q == start)
            return; // the preview keeps its last end
        const bool ok = q && (start ? CanConnect(start, q) : q->CanAttachWireNode(0));
        if (ok) {
            setTarget(q);
            if (noTargetCursor) {
                noTargetCursor = false;
                cursor = wireCursor();
                if (myView && myView->HasWindow())
                    myView->viewport()->setCursor(cursor);
            }
        } else if (!noTargetCursor) {
            noTargetCursor = true;
            // The member flag hides the function of the same name, so the call needs the leading
            // ::.
            cursor = ::noTargetCursor();
            if (myView && myView->HasWindow())
                myView->viewport()->setCursor(cursor);
        }
    }
    const DPoint end = target ? target->GetLocation() : toSheet(x, y);
    if (drawing && (end.x != lastPoint.x || end.y != lastPoint.y)) {
        lastPoint = end;
        updatePreview();
        repaint();
    }
    lastPoint = end;
}

// Reroutes one lasting preview wire instead of making a new one for each move. Without a target it
// ends at floatingNode, which gives the router an object at lastPoint, so lastPoint must be set
// before the call.
void WireState::updatePreview()
{
    if (!start || !myView)
        return;
    GrafUtil* gu = myView->GetGrafUtil();
    if (!preview) {
        preview = new CompoundWire(gu, "Routing Wire", &myView->Model().obstacleList.get());
        preview->SetColor(kPreviewColor);
    }
    Contact* end = target;
    if (!end) {
        if (!floatingNode)
            floatingNode = new WireNode(gu, lastPoint.x, lastPoint.y, 0.1);
        floatingNode->MoveTo(lastPoint.x, lastPoint.y);
        end = floatingNode;
    }
    // The router attaches the preview to its ends; an end it leaves must let go of it.
    releasePreviewEnds();
    preview->SetRouteMethod(routeMethod);
    preview->SetSideId(0, start->GetId());
    preview->SetSideId(1, end->GetId());
    Drawable* owner = startNode ? startNode->GetOwner() : chipOf(start);
    preview->SetOwner(owner);
    preview->Reroute();
    previewShown = true;
}

// Detaches the preview at both ends, by wire for a node and by id for a contact. The ends are read
// from the preview, so this must run before its side ids change and while the end objects still
// exist.
void WireState::releasePreviewEnds()
{
    if (!preview)
        return;
    for (int end = 0; end < 2; ++end) {
        Drawable* d = preview->GetSideObject(end);
        if (isNode(d))
            static_cast<WireNode*>(d)->DetachWire(preview);
        else if (d && d->GetObjectType() == DRAWABLE_CONTACT)
            static_cast<Contact*>(d)->DetachWireNode(preview->GetId());
    }
}

void WireState::DrawOverlay()
{
    if (!drawing || !preview || !previewShown)
        return;
    preview->SetGrafUtil(myView->GetGrafUtil());
    preview->Draw(false, false);
    if (target && isNode(target) && myView->GetGrafUtil()) {
        GrafUtil* gu = myView->GetGrafUtil();
        LogPen old = gu->SetPen(kPreviewColor, 1, gdi::PS_SOLID);
        gu->DrawCircle(target->GetLocation(), 0.1, 2);
        gu->SetLogPen(old);
    }
}

// Begins a wire if there is a target and no click is pending. If one is pending, this is the
// second click: clearing the flag lets the next release finish the wire instead of returning
// early.
void WireState::OnLButtonDown(unsigned, int x, int y)
{
    if (!clickPending && target) {
        routeMethod = wirePreferences().routeMethod;
        start = target;
        target = nullptr;
        // The snap node becomes startNode and takes its wire along. The snap members are emptied
        // so that the next search makes a fresh node and does not move the start.
        if (start == snapNode) {
            startNode = snapNode;
            startWire = endWire;
            snapNode = nullptr;
            endNode = nullptr;
            endWire = nullptr;
        }
        clickPending = true;
        drawing = true;
        if (myView)
            myView->SetToolTipsEnabled(false);
        startWindowPoint = POINT{x, y};
        previewShown = false;
        lastPoint = toSheet(x, y);
        deleteNode(snapNode);
        repaint();
    } else {
        clickPending = false;
    }
}

// Ends the wire at this release after a drag, or at the release of the second click. A release
// without a start, target or preview counts as a failure and plays the error sound.
void WireState::OnLButtonUp(unsigned, int x, int y)
{
    if (clickPending) {
        // Press and release without a drag: the next click ends the wire.
        routeMethod = wirePreferences().routeMethod;
        if (myView && myView->GetGrafUtil())
            myView->GetGrafUtil()->CaptureMouse();
        return;
    }
    previewShown = false;
    drawing = false;
    const bool complete = start && target && target != start && preview;
    if (complete) {
        // The mode's own objects that the wire does not keep go first (the preview, its loose end, a
        // node that snapped elsewhere): their ids are for the wire to take.
        releasePreviewEnds();
        delete std::exchange(preview, nullptr);
        deleteNode(floatingNode);
        if (snapNode != target)
            deleteNode(snapNode);
    }
    const std::string refusal = complete ? objectLimitRefusal() : std::string();
    if (complete && refusal.empty()) {
        finishWire();
    } else {
        // The box comes once the mode has ended the wire: its loop may end the mode.
        if (!refusal.empty())
            QTimer::singleShot(0, QCoreApplication::instance(), [refusal] {
                VMMsgBox::Show(refusal.c_str(), nullptr, CVEMODoc::kCaption, MB_OK | MB_ICONERROR, false, "");
            });
        else if (myView)
            myView->PlaySoundFile("error.wav");
        deleteNode(startNode);
        deleteNode(snapNode);
    }
    clearTarget();
    cleanUp();
    repaint();
    // Posted, not called: the view handles the command after this method has returned, so the mode
    // is not replaced while its own code runs.
    if (startedFromMenu && myView)
        QCoreApplication::postEvent(myView, new WindowMessageEvent(kCommandMessage, kCmdEditModeReset));
    (void)x;
    (void)y;
}

COLORREF WireState::newWireColor() const
{
    const WirePreferences& prefs = wirePreferences();
    switch (prefs.colorChoice) {
    case 0:
        return kWireYellow;
    case 1:
        return kWireGreen;
    case 2:
        return kWireBlue;
    default:
        return prefs.otherColor;
    }
}

// Counts one id for the wire and one for each wire it splits, or one for the label when nothing is
// split. Contact to contact needs 2, wire point to contact 2, wire point to wire point 3. The
// nodes already have ids, so these are only compared with the limit.
std::string WireState::objectLimitRefusal() const
{
    const id_table& ids = *id_table::Global();
    WireNode* endAt = target == endNode ? endNode : nullptr;
    int needed = 1;
    for (const WireNode* node : {startNode && startWire ? startNode : nullptr, endAt && endWire ? endAt : nullptr})
        if (node) {
            if (node->GetId() > ids.GetIdLimit())
                return vemo::objectLimitRefusal("the wire was not made");
            ++needed;
        }
    if (needed == 1)
        ++needed;
    return ids.IdsLeftAtLeast(needed) ? std::string() : vemo::objectLimitRefusal("the wire was not made");
}

// The order matters: the end nodes are registered and their wires split first, which supplies net,
// owner and colour. Then the new wire joins its net, gets its owner, is attached and listed, and
// is routed last.
void WireState::finishWire()
{
    WireMeshManager& meshes = *Singleton<WireMeshManager>::Instance();
    GrafUtil* gu = myView->GetGrafUtil();
    if (isNode(target))
        static_cast<WireNode*>(target)->SetHighlight(false);
    else
        target->SetHighlight(false);

    int mesh = -1;
    COLORREF colour = 0;
    Drawable* owner = nullptr;
    // A node on an existing wire joins that wire's net and splits the wire there.
    auto joinAtNode = [&](WireNode*& node, CompoundWire*& onWire) {
        // An end on a plain contact has no wire and changes nothing. If both ends lie on wires,
        // the values of the end replace those of the start, because it is joined second.
        if (!node || !onWire)
            return;
        const int m = onWire->GetMeshId();
        Singleton<WireNodeManager>::Instance()->AddNode(node);
        node->SetMeshId(m);
        meshes.AddObjectToMesh(node, m);
        owner = onWire->GetOwner();
        CompoundWire::SplitAtNode(onWire, node);
        colour = meshes.GetMeshColor(m);
        mesh = m;
    };
    WireNode* startAt = startNode;
    WireNode* endAt = target == endNode ? endNode : nullptr;
    joinAtNode(startNode, startWire);
    CompoundWire* endOn = endAt ? endWire : nullptr;
    joinAtNode(endAt, endOn);
    // The nodes now belong to the node manager.
    if (startAt)
        startNode = nullptr;
    // Members still set would be deleted by cleanUp. start and target go on pointing at the nodes,
    // since the new wire needs them as its ends.
    if (endAt) {
        endNode = nullptr;
        if (snapNode == endAt)
            snapNode = nullptr;
    }

    auto* w = new CompoundWire(gu, "", &myView->Model().obstacleList.get());
    w->SetSideObject(start, 0);
    w->SetSideObject(target, 1);
    w->SetRouteMethod(routeMethod);
    if (colour == 0)
        colour = newWireColor();
    w->SetColor(colour);
    routeMethod = wirePreferences().routeMethod;
    bool created = false;
    if (mesh == -1) {
        mesh = meshes.CreateMesh(false);
        meshes.SetMeshColor(mesh, colour);
        created = true;
    }
    w->SetMeshId(mesh);
    meshes.AddToMesh(w->GetId(), mesh);
    // Without an owner from a split wire, the chips at the ends decide: a single chip, or the same
    // chip at both ends, owns the wire; two different chips or none leave it without an owner.
    if (!owner && !w->IsDriverOutsideChip()) {
        chip* c0 = chipOf(start);
        chip* c1 = chipOf(target);
        if (c0 && (!c1 || c1 == c0))
            owner = c0;
        else if (!c0 && c1)
            owner = c1;
    }
    w->SetOwner(owner);
    w->SetOwnerChipId(owner ? owner->GetId() : -1);
    if (created)
        meshes.SetMeshChip(mesh, owner);
    // Both ends let go of the preview and take the new wire.
    releasePreviewEnds();
    w->AttachToEndContacts();
    myView->Model().wireList.push_back(w);
    myView->Model().SetModified();
    WiringOperations::RouteNewWire(w);
}

// Returns the mode to idle. The preview lets go of its ends before the nodes are deleted. An
// endNode that is the snap node is only forgotten, since the next search can use it again.
void WireState::cleanUp()
{
    releasePreviewEnds();
    deleteNode(floatingNode);
    CompoundWire* p = preview;
    preview = nullptr;
    delete p;
    previewShown = false;
    if (endNode && endNode != snapNode)
        deleteNode(endNode);
    deleteNode(startNode);
    start = nullptr;
    target = nullptr;
    startWire = endWire = nullptr;
    endNode = nullptr;
    drawing = false;
    clickPending = false;
    if (myView)
        myView->SetToolTipsEnabled(true);
}

void WireState::OnRButtonUp(unsigned, int x, int y)
{
    // While a wire is drawn, the right button steps through the route methods 0, 1, 2 and back to
    // 0, and shows the result at once.
    if (drawing) {
        routeMethod = (routeMethod + 1) % 3;
        updatePreview();
        repaint();
        return;
    }
    if (!myView)
        return;
    ensureModeMenu();
    BCMenu menu;
    if (!menu.LoadMenuById(kModeMenuId))
        return;
    BCMenu* popup = nullptr;
    for (int i = 0; i < menu.GetMenuItemCount() && !popup; ++i) {
        std::string text;
        if (menu.GetItemText(i, text, false) && text == kModeMenuText)
            popup = menu.GetSubMenuAt(i);
    }
    if (!popup)
        return;
    popup->LoadToolbarImages(1005);
    popup->LoadToolbarImages(1124);
    popup->RemoveItem(int(kCmdWireMode), true);
    const int id = popup->TrackPopupMenu(myView->viewport()->mapToGlobal(QPoint(x, y)), myView);
    if (id > 0)
        QCoreApplication::postEvent(myView, new WindowMessageEvent(kCommandMessage, id));
}

// S acts as a click on the target. The first S starts a wire and leaves the click pending; once
// the pointer has found another target, the second S completes the wire.
void WireState::OnChar(unsigned ch, unsigned, unsigned)
{
    if ((ch != 's' && ch != 'S') || !target || !myView || !myView->GetGrafUtil())
        return;
    const POINT p = myView->GetGrafUtil()->LogicalToDevice(target->GetLocation(), true);
    OnLButtonDown(MK_LBUTTON, p.x, p.y);
    OnLButtonUp(0, p.x, p.y);
}

void WireState::BeforeScroll()
{
    if (drawing)
        previewShown = false;
}

// lastPoint is in sheet coordinates, so a loose end keeps its spot on the sheet. updatePreview
// also turns previewShown back on after BeforeScroll cleared it.
void WireState::AfterScroll()
{
    if (drawing) {
        updatePreview();
        repaint();
    }
}
