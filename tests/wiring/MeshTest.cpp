/*
 * Exercises the life of nets, called meshes here: connecting, naming, merging, splitting, freeing
 * and clearing them, plus the wire list and the connection walk beneath. A net is driven while an
 * output contact belongs to it, and that decides what a deleted wire does: a driven net that falls
 * apart gives its driver's side a new number, while an undriven one keeps both pieces. Observers
 * hear of nets coming into use and being cleared. Tests that build nets by hand set an object's
 * mesh id and then call AddToMesh, which is also the step that merges two nets.
 */
#include "WiringTestSupport.h"

#include <algorithm>

#include "wiring/WiringOperations.h"

#include <functional>

using namespace wiringtest;

namespace {

// Keeps each notification as text in order of arrival, so one comparison checks the event, the net
// number and the order.
struct Recorder : MeshObserver
{
    std::vector<std::string> calls;
    void OnMeshUsed(int m) override { calls.push_back("used " + std::to_string(m)); }
    void OnMeshCleared(int m) override { calls.push_back("cleared " + std::to_string(m)); }
    void OnAllMeshesCleared() override { calls.push_back("all"); }
};

} // namespace

class MeshTest : public ThreeCamSheet
{
};

TEST_F(MeshTest, ConnectContactsMakesMeshN1ThenJoinsWithANode)
{
    ASSERT_TRUE(meshes()->ConnectContacts(out, in1));
    ASSERT_EQ(view.wireList.size(), 1u);
    CompoundWire* w = view.wireList[0];
    const int m = w->GetMeshId();
    ASSERT_TRUE(meshes()->IsValidMesh(m));
    EXPECT_EQ(meshes()->GetMeshName(m), "n1");
    EXPECT_TRUE(meshes()->IsMeshDriven(m));
    EXPECT_EQ(meshes()->GetActiveContact(m), out);
    EXPECT_EQ(w->GetColor(), 0xFFCC33u);
    EXPECT_EQ(w->GetRouteMethod(), 2);
    EXPECT_TRUE(meshes()->GetMeshNodes(m).empty());
    EXPECT_EQ(out->GetWireNode(), w->GetId());

    // a third contact joins the net at a node that splits the wire
    ASSERT_TRUE(meshes()->ConnectContacts(in2, in1));
    EXPECT_EQ(view.wireList.size(), 3u);
    EXPECT_EQ(meshes()->GetMeshNodes(m).size(), 1u);
    EXPECT_EQ(meshes()->GetMeshWires(m).size(), 3u);
    EXPECT_EQ(usedMeshes(), 1);
    EXPECT_EQ(meshes()->GetMeshNodes(m)[0]->GetWireCount(), 3);

    try {
        meshes()->ConnectContacts(out, in1);
        FAIL() << "no throw";
    } catch (const std::string& e) {
        EXPECT_EQ(e, "The contacts are already connected.");
    }
    try {
        meshes()->ConnectContacts(out, nullptr);
        FAIL() << "no throw";
    } catch (const std::string& e) {
        EXPECT_EQ(e, "Invalid contact objects");
    }
}

TEST_F(MeshTest, SecondMeshGetsNextFreeName)
{
    Contact* out2 = contact(c, 34.0, 62.0, "right", 8);
    Contact* in3 = contact(a, 10.0, 42.0, "left", 0);
    ASSERT_TRUE(meshes()->ConnectContacts(out, in1));
    ASSERT_TRUE(meshes()->ConnectContacts(out2, in3));
    EXPECT_EQ(meshes()->GetMeshName(view.wireList[1]->GetMeshId()), "n2");
    // a refused connection changes nothing
    const size_t wires = view.wireList.size();
    try {
        // in1 and in3 belong to nets with an output each, so joining them would put two outputs on
        // one equipotential; the wire count below shows that nothing was left half built.
        meshes()->ConnectContacts(in1, in3);
        FAIL();
    } catch (const std::string& e) {
        EXPECT_EQ(e, "Cannot connect more than one output contact to the same equipotential.");
    }
    EXPECT_EQ(view.wireList.size(), wires);
}

TEST_F(MeshTest, DeletingTheDriverWireClearsDrivenAndPicksNextContact)
{
    ASSERT_TRUE(meshes()->ConnectContacts(out, in1));
    ASSERT_TRUE(meshes()->ConnectContacts(in2, in1));
    const int m = view.wireList[0]->GetMeshId();
    CompoundWire* driverWire = nullptr;
    // The node split the route, so just one of the three wires touches the output. Without it the
    // net keeps only inputs, and one of them becomes the active contact.
    for (CompoundWire* w : view.wireList)
        if (w->GetSideObject(0) == out || w->GetSideObject(1) == out)
            driverWire = w;
    ASSERT_NE(driverWire, nullptr);
    WiringOperations::DeleteWire(driverWire);
    EXPECT_FALSE(meshes()->IsMeshDriven(m));
    Contact* active = meshes()->GetActiveContact(m);
    ASSERT_NE(active, nullptr);
    EXPECT_NE(active, out);
}

TEST_F(MeshTest, MergeAndSplitNotifyObservers)
{
    Recorder rec;
    meshes()->AddObserver(&rec);
    meshes()->AddObserver(&rec); // no duplicates
    // mesh 0: out -> node n0; mesh 1: node n1 -> in1; then a wire from n0 to n1 merges them
    auto* n0 = new WireNode(grafUtil.get(), 20.0, 42.0, 0.1);
    auto* n1 = new WireNode(grafUtil.get(), 25.0, 42.0, 0.1);
    Singleton<WireNodeManager>::Instance()->AddNode(n0);
    Singleton<WireNodeManager>::Instance()->AddNode(n1);
    auto make = [&](Drawable* s, Drawable* t) {
        auto* w = new CompoundWire(grafUtil.get(), "", &view.obstacleList.get());
        w->SetSideObject(s, 0);
        w->SetSideObject(t, 1);
        view.wireList.push_back(w);
        w->Reroute();
        return w;
    };
    const int m0 = meshes()->CreateMesh(false);
    CompoundWire* w0 = make(out, n0);
    w0->SetMeshId(m0);
    n0->SetMeshId(m0);
    meshes()->AddToMesh(n0->GetId(), m0);
    meshes()->AddToMesh(w0->GetId(), m0);
    const int m1 = meshes()->CreateMesh(false);
    ASSERT_NE(m0, m1);
    CompoundWire* w1 = make(n1, in1);
    w1->SetMeshId(m1);
    n1->SetMeshId(m1);
    meshes()->AddToMesh(n1->GetId(), m1);
    meshes()->AddToMesh(w1->GetId(), m1);
    EXPECT_TRUE(meshes()->IsMeshDriven(m0));
    EXPECT_FALSE(meshes()->IsMeshDriven(m1));
    rec.calls.clear();

    // The wire is entered in m0 but ends at a node of m1, and AddToMesh follows it there: m1's
    // wire and node move over to m0 and m1 is freed.
    CompoundWire* bridge = make(n0, n1);
    bridge->SetMeshId(m0);
    meshes()->AddToMesh(bridge->GetId(), m0);
    // Exactly one call is expected: a second registration of the observer would repeat it, and the
    // net that takes the other over is not reported as used again.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"cleared " + std::to_string(m1)}));
    EXPECT_EQ(w1->GetMeshId(), m0);
    EXPECT_EQ(n1->GetMeshId(), m0);
    EXPECT_TRUE(meshes()->GetMeshEntry(m1)->free);
    EXPECT_EQ(meshes()->GetMeshWires(m0).size(), 3u);

    // removing the bridge of a driven mesh splits it: the driver's side becomes a new mesh
    rec.calls.clear();
    // The old number and name stay with the part that has no driver, so after the split m0 means
    // the in1 side.
    const std::string oldName = meshes()->GetMeshName(m0);
    WiringOperations::DeleteWire(bridge);
    const int driverMesh = w0->GetMeshId();
    EXPECT_NE(driverMesh, m0);
    EXPECT_EQ(w1->GetMeshId(), m0);
    EXPECT_TRUE(meshes()->IsMeshDriven(driverMesh));
    EXPECT_FALSE(meshes()->IsMeshDriven(m0)) << m0 << " " << driverMesh << " " << m1;
    EXPECT_EQ(meshes()->GetMeshName(m0), oldName);
    EXPECT_NE(meshes()->GetMeshName(driverMesh), oldName);
    ASSERT_FALSE(rec.calls.empty());
    EXPECT_EQ(rec.calls.front(), "used " + std::to_string(driverMesh));
    // The recorder lives on the stack, so it must be taken off before the test returns, or the
    // observer list would keep a dangling pointer.
    meshes()->RemoveObserver(&rec);
}

TEST_F(MeshTest, UndrivenMeshIsNeverSplit)
{
    auto* n0 = new WireNode(grafUtil.get(), 20.0, 42.0, 0.1);
    auto* n1 = new WireNode(grafUtil.get(), 25.0, 42.0, 0.1);
    Singleton<WireNodeManager>::Instance()->AddNode(n0);
    Singleton<WireNodeManager>::Instance()->AddNode(n1);
    const int m = meshes()->CreateMesh(false);
    std::vector<CompoundWire*> ws;
    // Both contacts are inputs, so nothing drives the net; deleting the middle wire leaves in1
    // with n0 and n1 with in2, unconnected but still in one net.
    Drawable* chain[] = {in1, n0, n1, in2};
    for (int k = 0; k < 3; ++k) {
        auto* w = new CompoundWire(grafUtil.get(), "", &view.obstacleList.get());
        w->SetSideObject(chain[k], 0);
        w->SetSideObject(chain[k + 1], 1);
        view.wireList.push_back(w);
        w->SetMeshId(m);
        meshes()->AddToMesh(w->GetId(), m);
        ws.push_back(w);
    }
    EXPECT_FALSE(meshes()->IsMeshDriven(m));
    delete ws[1];
    EXPECT_EQ(ws[0]->GetMeshId(), m);
    EXPECT_EQ(ws[2]->GetMeshId(), m);
    EXPECT_EQ(usedMeshes(), 1);
}

TEST_F(MeshTest, PruneFreesAMeshWithoutWires)
{
    ASSERT_TRUE(meshes()->ConnectContacts(out, in1));
    const int m = view.wireList[0]->GetMeshId();
    WiringOperations::DeleteWire(view.wireList[0]);
    EXPECT_TRUE(meshes()->GetMeshEntry(m)->free);
    EXPECT_EQ(meshes()->GetMeshName(m), "");
    EXPECT_FALSE(meshes()->GetMeshLabel(m)->IsVisible());
    EXPECT_FALSE(out->HasWireNode());
}

TEST_F(MeshTest, NameValidator)
{
    ASSERT_TRUE(meshes()->ConnectContacts(out, in1));
    const int m = view.wireList[0]->GetMeshId();
    const int other = meshes()->CreateMesh(false);
    // The second argument is the net being named: a name in use is refused for another net but
    // accepted for the one that already has it.
    EXPECT_FALSE(ValidateMeshNameCallback(" x", other));
    EXPECT_FALSE(ValidateMeshNameCallback("", other));
    EXPECT_FALSE(ValidateMeshNameCallback(meshes()->GetMeshName(m), other));
    EXPECT_TRUE(ValidateMeshNameCallback(meshes()->GetMeshName(m), m));
    EXPECT_TRUE(ValidateMeshNameCallback("q", other));
}

TEST_F(MeshTest, NearestWireInEmptyMeshIsGuarded)
{
    const int m = meshes()->CreateMesh(false);
    WireNode node(grafUtil.get(), 0.0, 0.0, 0.0);
    EXPECT_EQ(meshes()->NearestWireInMesh(DPoint(5.0, 5.0), &node, m, nullptr, nullptr), nullptr);
    // The pointer starts as a junk value that is never followed, so the null checked below proves
    // that NearestMeshPoint sets it even when the net has no wires.
    CompoundWire* w = reinterpret_cast<CompoundWire*>(1);
    EXPECT_EQ(meshes()->NearestMeshPoint(m, DPoint(5.0, 5.0), &w), DPoint(5.0, 5.0));
    EXPECT_EQ(w, nullptr);
}

// Clearing every mesh (a new design) gives each net's label back: no label object outlives its net.
TEST_F(MeshTest, ClearingEveryMeshLeavesNoLabelBehind)
{
    ASSERT_TRUE(meshes()->ConnectContacts(out, in1));
    const int m = view.wireList[0]->GetMeshId();
    EditableText* label = meshes()->GetMeshLabel(m);
    ASSERT_NE(label, nullptr);
    // The id is taken while the label lives, because afterwards the pointer may not be followed
    // and only the lookup by id can show that the object is gone.
    const int labelId = label->GetId();
    ASSERT_EQ(Drawable::GetObjectById(labelId), label);
    meshes()->DeleteAllMeshes();
    EXPECT_EQ(Drawable::GetObjectById(labelId), nullptr);
}

// New nets take the first "n<k>" no used net has, through renames, freed nets, labels edited in place
// and an edit the validator refuses; each step is checked against the names the used nets show.
TEST_F(MeshTest, NewNetsTakeTheFirstFreeDefaultName)
{
    auto usedNet = [this] {
        auto* node = new WireNode(grafUtil.get(), 20.0, 50.0, 0.1);
        Singleton<WireNodeManager>::Instance()->AddNode(node);
        const int m = meshes()->CreateMesh(false);
        node->SetMeshId(m);
        meshes()->AddToMesh(node->GetId(), m);
        return m;
    };
    // Works out the expected name independently by scanning the used nets for n1, n2 and so on.
    // The loop has no upper limit, but finitely many nets can't take every number.
    auto firstFree = [this] {
        for (int k = 1;; ++k) {
            const std::string name = "n" + std::to_string(k);
            bool taken = false;
            for (int i = 0; i < meshes()->GetMeshCount(); ++i)
                taken = taken || (!meshes()->GetMeshEntry(i)->free && meshes()->GetMeshName(i) == name);
            if (!taken)
                return name;
        }
    };
    std::vector<int> nets;
    for (int k = 0; k < 4; ++k)
        nets.push_back(usedNet());
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(meshes()->GetMeshName(nets[size_t(k)]), "n" + std::to_string(k + 1));
    // Starting from n1 to n4, renaming n2 makes the next net n2, and freeing n1 makes the one
    // after it n1; each new net stays in use and so affects the steps that follow.
    const struct
    {
        const char* step;
        std::function<void()> change;
    } steps[] = {
        {"n2 renamed", [&] { meshes()->SetMeshName(nets[1], "Vout"); }},
        {"n1 freed", [&] { meshes()->ClearMesh(nets[0]); }},
        {"a label edited to the next default name", [&] { meshes()->GetMeshLabel(nets[2])->SetText("n1"); }},
        {"an edit to a taken name refused",
         [&] {
             EditableText* l = meshes()->GetMeshLabel(nets[1]);
             l->SetText("n4");
             EXPECT_FALSE(l->ValidateEdit());
             EXPECT_EQ(l->GetText(), "Vout");
         }},
        {"n4 renamed away", [&] { meshes()->SetMeshName(nets[3], "Clock"); }},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.change();
        const std::string expected = firstFree();
        const int m = usedNet();
        nets.push_back(m);
        EXPECT_EQ(meshes()->GetMeshName(m), expected);
        // Here -1 exempts no net, so the new name counts as taken; with m exempt, the net doesn't
        // clash with its own name.
        EXPECT_FALSE(meshes()->IsMeshNameUnique(expected, -1));
        EXPECT_TRUE(meshes()->IsMeshNameUnique(expected, m));
    }
    // Every used net's name is known as taken, by every other net.
    for (int m : nets)
        if (!meshes()->GetMeshEntry(m)->free) {
            SCOPED_TRACE(meshes()->GetMeshName(m));
            EXPECT_FALSE(meshes()->IsMeshNameUnique(meshes()->GetMeshName(m), -1));
        }
}

// Inside a walk's scope the wires at each object come from an index of the list walked, which follows
// every change of the list, also one that keeps its length and storage.
TEST_F(MeshTest, AWalkInAScopeFollowsTheListAsItChanges)
{
    CompoundWire toFirst(grafUtil.get(), "", nullptr), toSecond(grafUtil.get(), "", nullptr);
    toFirst.SetSideObject(out, 0);
    toFirst.SetSideObject(in1, 1);
    toSecond.SetSideObject(out, 0);
    toSecond.SetSideObject(in2, 1);
    vemo::WireList wires;
    wires.push_back(&toFirst);
    const auto reached = [&wires, this] {
        std::vector<Drawable*> objects;
        CollectConnectedObjects(out, wires, objects);
        return objects;
    };
    ConnectionWalkScope walks;
    EXPECT_EQ(reached(), (std::vector<Drawable*>{in1, out}));
    const uint64_t before = wires.GetChangeCount();
    // Clearing and refilling leaves one wire in the list again, so its length reveals nothing; the
    // change count does, and with a stale index the walk would still reach in1.
    wires.clear();
    wires.push_back(&toSecond);
    EXPECT_NE(wires.GetChangeCount(), before);
    EXPECT_EQ(reached(), (std::vector<Drawable*>{in2, out}));
    // The copy holds the same wires but has its own count, so an index made for one list can't be
    // taken for the other's.
    vemo::WireList copy = wires;
    EXPECT_NE(copy.GetChangeCount(), wires.GetChangeCount()) << "another list";
    EXPECT_EQ(copy.Items(), wires.Items());
}

// A wire's place in the list, as the list stands after each change (the places are kept between
// questions and made again after a change).
TEST_F(MeshTest, AWireListFindsEachWireAtItsPlace)
{
    std::vector<std::unique_ptr<CompoundWire>> made;
    for (int k = 0; k < 5; ++k)
        made.push_back(std::make_unique<CompoundWire>(grafUtil.get(), "", nullptr));
    vemo::WireList wires;
    const auto expectPlacesIn = [&](const vemo::WireList& list, const char* step) {
        SCOPED_TRACE(step);
        for (const auto& w : made) {
            const auto at = std::find(list.begin(), list.end(), w.get());
            EXPECT_EQ(list.IndexOf(w.get()), at == list.end() ? -1 : int(at - list.begin()));
        }
    };
    const auto expectPlaces = [&](const char* step) { expectPlacesIn(wires, step); };
    expectPlaces("empty");
    for (int k = 0; k < 4; ++k)
        wires.push_back(made[size_t(k)].get());
    expectPlaces("four appended");
    // Removal closes the gap: the list becomes wires 0, 2, 3, so wire 2 moves from place 2 to 1
    // and wire 1 now answers -1.
    wires.Remove(made[1].get());
    expectPlaces("the second taken out");
    // The list becomes 0, 2, 3, 4, 1, so the wire taken out earlier must be found at its new
    // place, 4.
    wires.push_back(made[4].get());
    wires.push_back(made[1].get());
    expectPlaces("two appended after a question");
    vemo::WireList copy = wires;
    // The copy drops to 2, 3, 4, 1 while the original must still find wire 0 at place 0.
    copy.Remove(made[0].get());
    expectPlaces("a copy changed");
    expectPlacesIn(copy, "the changed copy");
    // Assignment must also drop the places kept for the old contents, or wire 0 would still be
    // found.
    wires = copy;
    expectPlaces("the copy assigned");
    wires.clear();
    expectPlaces("cleared");
}
