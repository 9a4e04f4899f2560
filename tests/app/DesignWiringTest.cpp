// A whole design saved and loaded again headless: two chips with their cells and labels, CAMs placed
// in them, nets with a wire node, routed wires and net labels; and the routed wires of older files.
#include "DesignFileTestSupport.h"
#include "ViewFixture.h"
#include "tests/common/CamLookup.h"

#include "cam/Netlist.h"
#include "cam/io_cells.h"
#include "config/Router.h"
#include "foundation/core/KeywordTable.h"
#include "foundation/core/ip_parse.h"
#include "simulation/instruments/sProbe.h"
#include "simulation/simulator.h"

using namespace designtest;

namespace {

using camlookup::camNamed;

// The cell of a chip with that instance name.
CAMg* cellOf(chip* c, const std::string& name)
{
    CAMManager& m = *Singleton<CAMManager>::Instance();
    for (auto it = m.Begin(); it != m.End(); ++it)
        if ((*it)->GetObjectType() == DRAWABLE_IOCELLS && (*it)->GetOwner() == c &&
            (*it)->GetInstanceName() == name)
            return *it;
    return nullptr;
}

// The contact of an input cell towards the chip's inside ("Out"), or of an output cell ("In").
Contact* innerContact(CAMg* cell)
{
    EXPECT_NE(cell, nullptr);
    if (!cell)
        return nullptr;
    return contactOf(cell,
                     static_cast<io_cells*>(cell)->GetCellType() == io_cells::kInputCell ? "Out" : "In");
}

int firstToken(const std::string& line)
{
    static ip_parse parser(KeywordTable, " \t");
    int pos = 0;
    std::string w = parser.ExtractNextWord(line, pos);
    return w.empty() ? -1 : parser.GetTokenCodeOfString(w);
}

// The ids that wires and nets hold name live objects themselves (a save writes them as they are): the
// wire ends, and each net's driver, an output contact of that net.
void expectWiringIdsLive()
{
    for (CompoundWire* w : vemo::sheetHost().wireList)
        for (int side = 0; side < 2; ++side) {
            Drawable* d = Drawable::GetObjectById(w->GetSideId(side));
            EXPECT_NE(d, nullptr) << endName(w->GetSideObject(0)) << " -> " << endName(w->GetSideObject(1))
                                  << " end " << side;
            // A contact at a wire's end holds that wire.
            if (d && d->GetObjectType() == DRAWABLE_CONTACT) {
                EXPECT_EQ(static_cast<Contact*>(d)->GetWireNode(), w->GetId()) << endName(d);
            }
        }
    WireMeshManager& m = *Singleton<WireMeshManager>::Instance();
    for (int i = 0; i < m.GetMeshCount(); ++i) {
        MeshEntry* e = m.GetMeshEntry(i);
        if (!e || e->free)
            continue;
        Drawable* d = Drawable::GetObjectById(e->drivingContactId);
        ASSERT_NE(d, nullptr) << m.GetMeshName(i);
        ASSERT_EQ(d->GetObjectType(), DRAWABLE_CONTACT) << m.GetMeshName(i);
        EXPECT_TRUE(static_cast<Contact*>(d)->IsOutput()) << m.GetMeshName(i) << " " << endName(d);
    }
}

} // namespace

class DesignWiring : public DesignWiringFixture
{
protected:
    CAMg* placeCam(const std::string& name, chip* on, double x, double y)
    {
        CAMg* cam = addCam(name, x, y);
        // The fixture's dialog equations name no netlist: the first one is taken, as when the equations
        // leave the choice open. Its cells claim the chip's blocks.
        if (cam->myCurrentNetlistName.empty() && !cam->GetNetlists().empty())
            cam->myCurrentNetlistName = cam->GetNetlists().front()->GetName();
        cam->SetOwner(on);
        EXPECT_TRUE(cam->PlaceMeInChip(on)) << name;
        EXPECT_FALSE(cam->GetClaimedCabs().empty()) << name;
        cam->SetGrafUtil(grafUtil.get());
        cam->CreateContacts();
        return cam;
    }

    void connect(Contact* a, Contact* b) { viewtest::connectContacts(a, b); }

    int meshOf(Contact* c)
    {
        WireMeshManager& m = *Singleton<WireMeshManager>::Instance();
        return m.FindMeshOfObject(c->GetWireNode());
    }

    // Two chips with cells; three CAMs on the first and one on the second. Nets: a cell into Gain_1, a
    // fan-out from Gain_1 to Gain_2 and Gain_3 (joined by a wire node), Gain_4 into a cell of the
    // second chip.
    void buildTwoChips()
    {
        a = view->CreateChip(2, 0, 0);
        a->SetChipName("Alpha");
        view->DrawWorkspace();
        b = view->CreateChip(2, a->GetOrigin().x + a->GetSize().x + 60, 0);
        b->SetChipName("Beta");
        b->SetLoadOrder(5);
        view->DrawWorkspace();
        const double ax = a->GetOrigin().x, ay = a->GetOrigin().y;
        const double bx = b->GetOrigin().x, by = b->GetOrigin().y;
        g1 = placeCam("Gain_1", a, ax + 40, ay + 40);
        g2 = placeCam("Gain_2", a, ax + 120, ay + 30);
        g3 = placeCam("Gain_3", a, ax + 120, ay + 90);
        g4 = placeCam("Gain_4", b, bx + 60, by + 50);
        view->DrawWorkspace();
        WireMeshManager& m = *Singleton<WireMeshManager>::Instance();
        connect(innerContact(cellOf(a, "InputCell1")), contactOf(g1, "in1"));
        m.SetMeshName(meshOf(contactOf(g1, "in1")), "Vin");
        connect(contactOf(g1, "out1"), contactOf(g2, "in1"));
        connect(contactOf(g1, "out1"), contactOf(g3, "in1"));
        m.SetMeshName(meshOf(contactOf(g1, "out1")), "Mid");
        connect(contactOf(g4, "out1"), innerContact(cellOf(b, "OutputCell1")));
        m.SetMeshName(meshOf(contactOf(g4, "out1")), "Vout");
        view->DrawWorkspace();
    }

    chip *a = nullptr, *b = nullptr;
    CAMg *g1 = nullptr, *g2 = nullptr, *g3 = nullptr, *g4 = nullptr;
};

TEST_F(DesignWiring, TwoChipDesignComesBackWhole)
{
    buildTwoChips();
    ASSERT_FALSE(HasFailure());
    std::vector<std::string> before = describeDesign();
    expectContactsFollowNetlist();
    // The design holds what the test is about.
    ASSERT_EQ(Singleton<ChipManager>::Instance()->GetChipCount(), 2);
    ASSERT_EQ(Singleton<WireNodeManager>::Instance()->GetNodes().size(), 1u);
    ASSERT_EQ(view->wireList.size(), 5u);

    std::string path = root + "two chips.vmo";
    ASSERT_TRUE(view->SaveCircuit(path));
    boxTexts.clear();
    ASSERT_EQ(view->OpenDesign(path, false), "");
    EXPECT_TRUE(boxTexts.empty()) << boxTexts.front();
    std::vector<std::string> after = describeDesign();
    EXPECT_EQ(after, before);
    expectContactsFollowNetlist();
    expectWiringIdsLive();
    ASSERT_NE(camNamed("Gain_1"), nullptr);
    EXPECT_TRUE(camNamed("Gain_1")->IsPlacedInChip());

    // Saved and loaded once more, nothing drifts.
    std::string again = root + "again.vmo";
    ASSERT_TRUE(view->SaveCircuit(again));
    ASSERT_EQ(view->OpenDesign(again, false), "");
    EXPECT_EQ(describeDesign(), before);
    expectContactsFollowNetlist();
    expectWiringIdsLive();
}

// The connection lines that a placed CAM hands to the chip's router: one per wired contact with every
// contact of its net (cells by their cell name), then the internal signals.
TEST_F(DesignWiring, ConnectionLinesOfAPlacedCam)
{
    buildTwoChips();
    ASSERT_FALSE(HasFailure());
    auto pair = [](CAMg* cam, int cell, const std::string& name) {
        return vemo::strFormat(" %d 0 ", cam->GetAllocatedCab(cell)) + name;
    };
    // The gain stage's one cell reads in1 and drives out1.
    ASSERT_GT(g1->GetAllocatedCab(0), 0);
    std::unique_ptr<std::vector<std::string>> lines(g1->BuildSubNetConnectionList());
    ASSERT_EQ(lines->size(), 2u);
    // The contacts in2 (unwired), in1 and out1 in list order; outputs of a net come first.
    EXPECT_EQ((*lines)[0], " 0 0 InputCell1" + pair(g1, 0, "in1"));
    const std::string mid = (*lines)[1];
    EXPECT_EQ(mid.rfind(pair(g1, 0, "out1"), 0), 0u) << mid;
    EXPECT_NE(mid.find(pair(g2, 0, "in1")), std::string::npos) << mid;
    EXPECT_NE(mid.find(pair(g3, 0, "in1")), std::string::npos) << mid;
    EXPECT_EQ(mid.size(), (pair(g1, 0, "out1") + pair(g2, 0, "in1") + pair(g3, 0, "in1")).size()) << mid;

    // A wire node in the net changes nothing: Gain_2 sees the same net from its input.
    std::unique_ptr<std::vector<std::string>> second(g2->BuildSubNetConnectionList());
    ASSERT_GE(second->size(), 1u);
    EXPECT_EQ((*second)[0].size(), mid.size()) << (*second)[0];
    // The cell's own line names it by its cell name.
    std::unique_ptr<std::vector<std::string>> cell(cellOf(b, "OutputCell1")->BuildSubNetConnectionList());
    ASSERT_GE(cell->size(), 1u);
    EXPECT_EQ((*cell)[0], pair(g4, 0, "out1") + " 0 0 OutputCell1");
}

// Routed wires written outside mesh sections, as older files have them.
std::vector<std::string> toOlderForm(const std::vector<std::string>& lines)
{
    constexpr int kStartMesh = 100, kEndMesh = 101, kStartWires = 98, kEndWires = 99;
    std::vector<std::string> out;
    bool inMesh = false, inWire = false;
    for (const std::string& l : lines) {
        int t = firstToken(l);
        if (t == kStartMesh) {
            inMesh = true;
            continue;
        }
        if (t == kEndMesh) {
            inMesh = false;
            continue;
        }
        if (!inMesh) {
            out.push_back(l);
            continue;
        }
        if (t == kStartWires)
            inWire = true;
        if (inWire)
            out.push_back(l);
        if (t == kEndWires) {
            inWire = false;
            out.push_back("\n");
        }
    }
    return out;
}

TEST_F(DesignWiring, OlderWireRecordWithABadChecksumIsDroppedAndReported)
{
    chip* c = view->CreateChip(2, 0, 0);
    view->DrawWorkspace();
    const double x = c->GetOrigin().x, y = c->GetOrigin().y;
    CAMg* p = placeCam("Gain_1", c, x + 40, y + 40);
    CAMg* q = placeCam("Gain_2", c, x + 120, y + 40);
    CAMg* r = placeCam("Gain_3", c, x + 200, y + 40);
    view->DrawWorkspace();
    connect(contactOf(p, "out1"), contactOf(q, "in1"));
    connect(contactOf(q, "out1"), contactOf(r, "in1"));
    ASSERT_FALSE(HasFailure());
    std::vector<std::string> lines;
    BuildCircuitLines(*view, lines);
    std::vector<std::string> older = toOlderForm(lines);
    ASSERT_LT(older.size(), lines.size());

    // As written, the older form loads both wires and rebuilds their nets.
    std::string path = root + "older.vmo";
    ASSERT_TRUE(WriteCircuitLines(path, older));
    boxTexts.clear();
    ASSERT_EQ(view->OpenDesign(path, true), "");
    EXPECT_EQ(view->wireList.size(), 2u);
    EXPECT_FALSE(Singleton<WireMeshManager>::Instance()->HasCorruptedWires());
    ASSERT_EQ(boxTexts.size(), 1u);
    EXPECT_NE(boxTexts[0].find("older file format"), std::string::npos);

    // One wire's route changed by hand: that wire goes, the load goes on and says so.
    std::vector<std::string> edited = older;
    bool changed = false;
    for (size_t i = 0; i < edited.size() && !changed; ++i)
        if (edited[i].rfind("route_method ", 0) == 0) {
            edited[i] = "route_method 7 INTEGER: \n";
            changed = true;
        }
    ASSERT_TRUE(changed);
    ASSERT_TRUE(WriteCircuitLines(path, edited));
    boxTexts.clear();
    ASSERT_EQ(view->OpenDesign(path, true), "");
    EXPECT_EQ(view->wireList.size(), 1u);
    EXPECT_EQ(view->damagedLegacyWires, 1);
    bool reported = false;
    for (const std::string& t : boxTexts)
        reported |= t.find("Some wires were corruped in the .vmo file, they have been deleted.") == 0;
    EXPECT_TRUE(reported);
    // The next load starts clean.
    ASSERT_TRUE(WriteCircuitLines(path, older));
    ASSERT_EQ(view->OpenDesign(path, false), "");
    EXPECT_EQ(view->damagedLegacyWires, 0);
    EXPECT_EQ(view->wireList.size(), 2u);
}

namespace {

// The designs of the test definition CAM lie with the fixtures, the shipped ones in data/Circuits (both
// written by tools/make_sample_designs).
std::string designPath(const std::string& file)
{
    return file.rfind("designs/", 0) == 0 ? std::string(VEMO_FIXTURES_DIR) + "/" + file
                                          : std::string(VEMO_DATA_DIR) + "/Circuits/" + file;
}

} // namespace

TEST_F(DesignWiring, SampleDesignsLoad)
{
    struct Sample
    {
        const char* file;
        int chips;
        std::vector<std::string> cams;
        std::vector<std::string> nets; // name and the contacts it joins
        size_t contacts = 3;           // of each CAM
    } samples[] = {
        {"designs/OneChip.vmo",
         1,
         {"Gain_1", "Gain_2", "Gain_3"},
         {"net Vin InputCell1/Out Gain_1/in1", "net Mid Gain_1/out1 Gain_2/in1 Gain_3/in1",
          "net Vout Gain_2/out1 OutputCell1/In"}},
        {"designs/TwoChips.vmo",
         2,
         {"Gain_1", "Gain_2"},
         {"net FrontIn InputCell1/Out Gain_1/in1", "net FrontOut Gain_1/out1 OutputCell1/In",
          "net BackIn InputCell1/Out Gain_2/in1", "net BackOut Gain_2/out1 OutputCell1/In"}},
        // Written from the standard library.
        {"OneChip.vmo",
         1,
         {"Gain_1", "Gain_2", "Gain_3"},
         {"net Vin InputCell1/Out Gain_1/In", "net Mid Gain_1/Out Gain_2/In Gain_3/In",
          "net Vout Gain_2/Out OutputCell1/In", "net Vhalf Gain_3/Out OutputCell2/In"},
         2},
        {"TwoChips.vmo",
         2,
         {"Gain_1", "Gain_2"},
         {"net FrontIn InputCell1/Out Gain_1/In", "net FrontOut Gain_1/Out OutputCell1/In",
          "net BackIn InputCell1/Out Gain_2/In", "net BackOut Gain_2/Out OutputCell1/In"},
         2},
        {"InvertingGain.vmo",
         1,
         {"Gain"},
         {"net Vin InputCell1/Out Gain/In", "net Vout Gain/Out OutputCell1/In"},
         2},
        {"BiquadLowpass.vmo",
         1,
         {"Stage0"},
         {"net Vin InputCell1/Out Stage0/In", "net Vout Stage0/Out OutputCell1/In"},
         2},
        {"Rectifier.vmo",
         1,
         {"Rect0"},
         {"net Vin InputCell1/Out Rect0/In", "net Vout Rect0/Out OutputCell1/In"},
         2},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.file);
        ASSERT_EQ(view->OpenDesign(designPath(s.file), false), "");
        EXPECT_EQ(Singleton<ChipManager>::Instance()->GetChipCount(), s.chips);
        for (const std::string& name : s.cams) {
            CAMg* cam = camNamed(name);
            ASSERT_NE(cam, nullptr) << name;
            EXPECT_TRUE(cam->IsPlacedInChip()) << name;
            EXPECT_FALSE(cam->GetClaimedCabs().empty()) << name;
            EXPECT_EQ(cam->GetContacts().size(), s.contacts) << name;
        }
        EXPECT_EQ(Singleton<CAMManager>::Instance()->GetCount(), int(s.cams.size()) + 6 * s.chips);
        WireMeshManager& m = *Singleton<WireMeshManager>::Instance();
        std::vector<std::string> nets;
        for (int i = 0; i < m.GetMeshCount(); ++i) {
            if (m.GetMeshEntry(i)->free)
                continue;
            std::vector<Contact*> contacts;
            m.CollectMeshContacts(i, contacts);
            std::vector<std::string> names;
            for (Contact* k : contacts)
                names.push_back(endName(k));
            std::sort(names.begin(), names.end());
            std::string line = "net " + m.GetMeshName(i);
            for (const std::string& n : names)
                line += " " + n;
            nets.push_back(line);
        }
        std::vector<std::string> expected;
        for (const std::string& n : s.nets) {
            // the expected contacts in sorted order
            std::vector<std::string> words;
            size_t p = 0, q;
            while ((q = n.find(' ', p)) != std::string::npos) {
                words.push_back(n.substr(p, q - p));
                p = q + 1;
            }
            words.push_back(n.substr(p));
            std::sort(words.begin() + 2, words.end());
            std::string line;
            for (const std::string& w : words)
                line += (line.empty() ? "" : " ") + w;
            expected.push_back(line);
        }
        std::sort(nets.begin(), nets.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(nets, expected);
        EXPECT_FALSE(m.HasCorruptedWires());
    }
}

// Every chip of the test designs routes: each CAM's gain stage takes a CAB and the run succeeds.
TEST_F(DesignWiring, SampleDesignsRoute)
{
    const std::pair<const char*, std::vector<size_t>> samples[] = {{"designs/OneChip.vmo", {3}},
                                                                   {"designs/TwoChips.vmo", {1, 1}}};
    for (const auto& [file, camsPerChip] : samples) {
        SCOPED_TRACE(file);
        boxTexts.clear();
        ASSERT_EQ(view->OpenDesign(designPath(file), false), "");
        std::vector<chip*> chips = Singleton<ChipManager>::Instance()->GetChips();
        ASSERT_EQ(chips.size(), camsPerChip.size());
        for (size_t i = 0; i < chips.size(); ++i) {
            EXPECT_EQ(chips[i]->RouteCircuit(), 1);
            Router* r = chips[i]->GetRouter();
            ASSERT_NE(r, nullptr);
            EXPECT_FALSE(r->HasRoutingFailed()) << chips[i]->GetChipName();
            EXPECT_EQ(r->GetSubNetLists().size(), camsPerChip[i]);
            EXPECT_FALSE(r->GetInterconnections().empty());
            // Each gain stage holds its op-amp and both capacitors in its CAB.
            for (const auto& list : r->GetSubNetLists()) {
                const vtComponentList* comps = r->GetCabComponents(kOriginCam, list->myCMCabId);
                int assigned = 0;
                for (const auto& k : *comps)
                    if (k->mySubNetListId == list->mySubNetListId && !k->myAssociatedInstanceId.empty())
                        ++assigned;
                EXPECT_EQ(assigned, 5) << "op-amp, two capacitors, plate switch, reset switch";
            }
        }
        EXPECT_TRUE(boxTexts.empty()) << boxTexts.front();
    }
}

// The run's clock check: every chip's system clock must divide the fastest one.
TEST_F(DesignWiring, SimulationClockCheck)
{
    struct Case
    {
        const char* name;
        std::vector<double> clocks; // kHz
        int ok;
        const char* offender;
    };
    const Case cases[] = {
        {"one chip", {1234.5}, 1, ""},
        {"an even divisor", {1000.0, 500.0, 250.0}, 1, ""},
        {"equal clocks", {4000.0, 4000.0}, 1, ""},
        {"no whole divisor", {1000.0, 300.0}, 0, "B1"},
        {"the first offender in registry order", {900.0, 400.0, 200.0}, 0, "B1"},
        {"a 0 Hz clock divides nothing", {1000.0, 0.0}, 0, "B1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->NewDesign();
        boxTexts.clear();
        for (size_t i = 0; i < c.clocks.size(); ++i) {
            chip* k = view->CreateChip(2, 200.0 * double(i), 0);
            k->SetChipName(i == 0 ? "A0" : "B" + std::to_string(i));
            k->systemClock = c.clocks[i];
        }
        SimulationView settings;
        simulator sim("sim1", nullptr, &settings);
        EXPECT_EQ(sim.checkChipClocks(), c.ok);
        EXPECT_EQ(sim.GetChipCount(), int(c.clocks.size()));
        if (c.ok) {
            EXPECT_TRUE(sim.GetClockError().empty());
            EXPECT_TRUE(boxTexts.empty());
            continue;
        }
        ASSERT_EQ(boxTexts.size(), 1u);
        EXPECT_EQ(boxTexts[0].rfind(sim.GetClockError(), 0), 0u) << boxTexts[0];
        EXPECT_EQ(sim.GetClockError().rfind("The fastest clock for all chips is ", 0), 0u);
        EXPECT_NE(
            sim.GetClockError().find(std::string("The system clock for chip ") + c.offender + " (id = "),
            std::string::npos)
            << sim.GetClockError();
        EXPECT_NE(sim.GetClockError().find("the fastest system clock."), std::string::npos);
    }
}

// A run whose CAMs never all get their inputs, with no signal generator in the view, stops with the
// missing-source report: Gain_1 and Gain_2 feed each other's inputs without a delay, Gain_3 hangs on
// the loop.
TEST_F(DesignWiring, AStalledRunWithoutAGeneratorReportsTheMissingSource)
{
    chip* c = view->CreateChip(2, 0, 0);
    c->SetChipName("Amp");
    c->systemClock = 1000.0;
    view->DrawWorkspace();
    std::vector<CAMg*> cams;
    for (int i = 0; i < 3; ++i) {
        CAMg* cam = addCam("Gain_" + std::to_string(i + 1), c->GetOrigin().x + 40 + 60 * (i % 2),
                           c->GetOrigin().y + 40 + 60 * (i / 2), "cam/simgain.cam");
        if (cam->myCurrentNetlistName.empty() && !cam->GetNetlists().empty())
            cam->myCurrentNetlistName = cam->GetNetlists().front()->GetName();
        cam->SetOwner(c);
        ASSERT_TRUE(cam->PlaceMeInChip(c));
        cam->SetGrafUtil(grafUtil.get());
        cam->CreateContacts();
        cam->SetIntVariable("CLOCKA:", 1);
        cam->SetIntVariable("clocka_systemClock_divisor", 1);
        cams.push_back(cam);
    }
    view->DrawWorkspace();
    connect(contactOf(cams[0], "out1"), contactOf(cams[1], "in1"));
    connect(contactOf(cams[0], "out1"), contactOf(cams[1], "in2"));
    connect(contactOf(cams[1], "out1"), contactOf(cams[0], "in1"));
    connect(contactOf(cams[1], "out1"), contactOf(cams[0], "in2"));
    for (const char* input : {"in1", "in2"})
        connect(contactOf(cams[0], "out1"), contactOf(cams[2], input));
    view->DrawWorkspace();
    SimulationView settings;
    settings.simulationEndTime = 20e-6;
    settings.wires = view->wireList;
    boxTexts.clear();
    {
        simulator sim("sim1", nullptr, &settings);
        EXPECT_EQ(sim.runSimulator(view->wireList), "");
        EXPECT_EQ(sim.GetFinishedSteps(), 0);
    }
    ASSERT_EQ(boxTexts.size(), 1u);
    EXPECT_EQ(boxTexts[0].rfind("This circuit does not have a voltage source.\n\n"
                                "The simulation will be terminated.",
                                0),
              0u)
        << boxTexts[0];
    for (CAMg* cam : cams)
        cam->ResetSimulationState();
}
