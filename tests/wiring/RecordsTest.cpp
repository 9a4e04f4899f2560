/*
 * Checks that wires and meshes survive being written to text lines and read back, and that wire
 * preferences survive the settings file. The mesh tests build connections on a three-CAM sheet,
 * save and clear them, then load the lines and compare names, colours, ends and counts. Other
 * tests write records by hand to reach cases a normal save does not give: a lost END line, an
 * absurd point count, ends that match no object, and wires that carry their own mesh data. The
 * contacts stay on the sheet throughout, so loaded ends can be matched to them again.
 */
#include "WiringTestSupport.h"

#include "foundation/core/GenericVariable.h"
#include "platform/ProfileFile.h"
#include "wiring/WirePreferences.h"

#include <QTemporaryDir>

using namespace wiringtest;

// Only wiring is cleared between save and load. The CAMs and their contacts come from the base
// sheet and stay alive, which lets a test compare a loaded end with the same pointer, as with out
// in MeshRoundTrip.
class RecordsTest : public ThreeCamSheet
{
protected:
    // Saves every mesh, clears the wiring and loads the lines back.
    std::vector<std::string> saveAndClear()
    {
        std::vector<std::string> lines{"HEADER\n"};
        meshes()->SaveAllMeshes(lines);
        // Deleting a wire must also take it off view.wireList, as nothing else here shortens the
        // list and the loop ends only when it is empty. Wires go first, then the nodes they may
        // end on, then the meshes.
        while (!view.wireList.empty())
            delete view.wireList.back();
        Singleton<WireNodeManager>::Instance()->DeleteAllNodes();
        meshes()->DeleteAllMeshes();
        return lines;
    }
    // pos is both the line to start from and, on return, where the loader stopped. The read has to
    // lie between BeginLoading and FinishLoading, and its result is held until loading has been
    // finished, so a failed load also leaves that state.
    bool load(const std::vector<std::string>& lines, int& pos)
    {
        Drawable::BeginLoading();
        const bool r = meshes()->LoadMeshes(lines, pos, &view);
        Drawable::FinishLoading();
        return r;
    }
};

// Pins the order of the variables within a wire record. Points are written from last to first with
// y before x, so the four points of this route run from y_3 down to x_0.
TEST_F(RecordsTest, WireRecordVariableOrder)
{
    auto* w = new CompoundWire(grafUtil.get(), "", &view.obstacleList.get());
    w->SetSideObject(out, 0);
    w->SetSideObject(in1, 1);
    view.wireList.push_back(w);
    ASSERT_TRUE(w->Reroute());
    ASSERT_EQ(w->Points().size(), 4u);
    std::vector<std::string> lines;
    w->Save(lines);
    std::vector<std::string> names;
    for (const std::string& l : lines) {
        std::vector<std::string> words;
        // A variable line splits into three words; the START, END and blank lines drop out here.
        // CHECKSUM is left out as well, so the expected list holds the wire's own variables only.
        if (SplitSavedVariableLine(l, words) == 3 && words[0] != "CHECKSUM")
            names.push_back(words[0]);
    }
    const std::vector<std::string> expected{"Side1OfWire",
                                            "Side2OfWire",
                                            "route_method",
                                            "connectionCount",
                                            "number_of_points",
                                            "y_3",
                                            "x_3",
                                            "y_2",
                                            "x_2",
                                            "y_1",
                                            "x_1",
                                            "y_0",
                                            "x_0"};
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(names.at(i), expected[i]);
    // The next search starts right after the END line: a record that follows it without the blank line
    // the writer puts first is read too.
    const int first = int(lines.size());
    // Leaves out the blank line at index 0. If one record takes N lines, the array then holds 2N -
    // 1: the first read must stop at N, which is already the second record's START line, and the
    // second read at 2N - 1.
    const std::vector<std::string> again(lines.begin() + 1, lines.end());
    lines.insert(lines.end(), again.begin(), again.end());
    int pos = 0;
    std::unique_ptr<CompoundWire> back(ReadCompoundWireFromStringArray(lines, pos));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Points(), w->Points());
    EXPECT_EQ(pos, first);
    std::unique_ptr<CompoundWire> next(ReadCompoundWireFromStringArray(lines, pos));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Points(), w->Points());
    EXPECT_EQ(pos, int(lines.size()));
}

// Both connections share in1, so they must end up in one mesh of three wires and one node. Name,
// colour, label position and active contact have to come back with it.
TEST_F(RecordsTest, MeshRoundTrip)
{
    ASSERT_TRUE(meshes()->ConnectContacts(out, in1));
    ASSERT_TRUE(meshes()->ConnectContacts(in2, in1));
    const int m = view.wireList[0]->GetMeshId();
    meshes()->SetMeshName(m, "clock");
    meshes()->SetMeshColor(m, 0x00FF00);
    const DPoint labelAt = meshes()->GetMeshLabel(m)->GetPosition();
    std::vector<std::string> lines = saveAndClear();
    lines.push_back("TRAILER\n");
    EXPECT_EQ(usedMeshes(), 0);
    int pos = 0;
    ASSERT_TRUE(load(lines, pos));
    ASSERT_EQ(usedMeshes(), 1);
    // The loaded mesh need not have its old number, so it is looked up as the entry that is not
    // free. One mesh is in use at this point, so the scan has a single match.
    int mesh = -1;
    for (int i = 0; i < meshes()->GetMeshCount(); ++i)
        if (!meshes()->GetMeshEntry(i)->free)
            mesh = i;
    EXPECT_EQ(meshes()->GetMeshName(mesh), "clock");
    EXPECT_EQ(meshes()->GetMeshColor(mesh), 0x00FF00u);
    // A design keeps coordinates to ten decimals.
    EXPECT_NEAR(meshes()->GetMeshLabel(mesh)->GetPosition().x, labelAt.x, 1e-9);
    EXPECT_NEAR(meshes()->GetMeshLabel(mesh)->GetPosition().y, labelAt.y, 1e-9);
    EXPECT_EQ(meshes()->GetMeshWires(mesh).size(), 3u);
    EXPECT_EQ(meshes()->GetMeshNodes(mesh).size(), 1u);
    EXPECT_EQ(meshes()->GetActiveContact(mesh), out);
    for (CompoundWire* w : view.wireList) {
        EXPECT_TRUE(w->HasBothEnds());
        EXPECT_EQ(w->GetColor(), 0x00FF00u);
    }
    const int last = int(lines.size()) - 1;
    // the END line is the one before the trailer; its end + 2 is capped at the last line
    EXPECT_EQ(pos, last - 10);
    // Zero removed means that each loaded wire found the objects at both its ends.
    EXPECT_EQ(meshes()->RemoveUnresolvedWires(), 0);
}

// Joins two saves, the first with its END line taken out. The loader must report an error for the
// damaged section, yet still return true and bring in the second one, so one bad section does not
// cost the rest of the design.
TEST_F(RecordsTest, SectionWithoutEndLeavesEmptyMeshAndLoadingGoesOn)
{
    ASSERT_TRUE(meshes()->ConnectContacts(out, in1));
    std::vector<std::string> first = saveAndClear();
    // Uses a new contact on the left edge of CAM a, so this connection shares no contact with the
    // first and the two saves can be told apart.
    ASSERT_TRUE(meshes()->ConnectContacts(in2, contact(a, 10.0, 42.0, "left", 8)));
    meshes()->SetMeshName(view.wireList[0]->GetMeshId(), "second");
    std::vector<std::string> second = saveAndClear();
    std::vector<std::string> lines;
    for (const std::string& l : first)
        if (l.rfind("END_KP40_WIRE_MESH:", 0) != 0)
            lines.push_back(l);
    lines.insert(lines.end(), second.begin(), second.end());
    int pos = 0;
    EXPECT_TRUE(load(lines, pos));
    ASSERT_EQ(usedMeshes(), 1);
    EXPECT_EQ(view.wireList.size(), 1u);
    EXPECT_EQ(meshes()->GetMeshName(view.wireList[0]->GetMeshId()), "second");
    EXPECT_FALSE(meshes()->GetLoadErrors().empty());
}

// The record claims two billion points but holds no coordinates, and its side ids belong to no
// object on the sheet. The reader must still return a wire, with no points, and must not trust the
// count.
TEST_F(RecordsTest, HugePointCountAndUnresolvedEnds)
{
    std::vector<std::string> lines{"\n", "START_KP40_COMPOUND_WIRES:\n"};
    GenericVariableCollection v;
    v.SetInt("Side1OfWire", 60001);
    v.SetInt("Side2OfWire", 60002);
    v.SetInt("route_method", 2);
    v.SetInt("meshId", 4);
    v.SetInt("number_of_points", 2000000000);
    v.WriteToStringArray(lines, "KP40_compound_wire");
    lines.push_back("END_KP40_COMPOUND_WIRES:\n");
    int pos = 0;
    CompoundWire* w = ReadCompoundWireFromStringArray(lines, pos);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Points().empty());
    // The mesh id from the record is kept apart from the live one, which stays -1 until the wire
    // is put in a mesh.
    EXPECT_EQ(w->GetLoadedMeshId(), 4);
    EXPECT_EQ(w->GetMeshId(), -1);
    // The reader does not list the wire, so the test does. RemoveUnresolvedWires then takes it off
    // the list and counts it as corrupted.
    view.wireList.push_back(w);
    EXPECT_EQ(meshes()->RemoveUnresolvedWires(), 1);
    EXPECT_TRUE(view.wireList.empty());
    EXPECT_TRUE(meshes()->HasCorruptedWires());
    EXPECT_EQ(meshes()->GetCorruptedWireCount(), 1);
}

// Here name, mesh id, active contact and colour stand in the wire records themselves, and the
// meshes are rebuilt from them. Ids 7 and 8 differ, so two meshes result, and the empty name of
// the second becomes "no name".
TEST_F(RecordsTest, OlderFormatRebuildsMeshesFromWires)
{
    std::vector<CompoundWire*> loaded;
    Contact* ends[][2] = {{out, in1}, {in2, contact(c, 34.0, 62.0, "right", 0)}};
    for (int k = 0; k < 2; ++k) {
        std::vector<std::string> lines{"\n", "START_KP40_COMPOUND_WIRES:\n"};
        GenericVariableCollection v;
        v.SetString("name", k == 0 ? "sig" : "");
        v.SetInt("meshId", 7 + k);
        v.SetInt("meshActiveContactId", ends[k][0]->GetId());
        v.SetInt("Side1OfWire", ends[k][0]->GetId());
        v.SetInt("Side2OfWire", ends[k][1]->GetId());
        // Too large for a colour byte on purpose: only the low byte counts, so 0x133 gives 0x33,
        // and red is the lowest byte of the colour.
        v.SetInt("color_red", 0x133);
        v.SetInt("color_green", 0);
        v.SetInt("color_blue", 0);
        v.SetInt("number_of_points", 0);
        v.WriteToStringArray(lines, "KP40_compound_wire");
        lines.push_back("END_KP40_COMPOUND_WIRES:\n");
        int pos = 0;
        CompoundWire* w = ReadCompoundWireFromStringArray(lines, pos);
        ASSERT_NE(w, nullptr);
        // A wire read from lines has neither drawing helper nor obstacle list; both are set before
        // it joins the sheet, as the constructor would do for a new wire.
        w->SetGrafUtil(grafUtil.get());
        w->SetAvoidanceList(&view.obstacleList.get());
        view.wireList.push_back(w);
        loaded.push_back(w);
    }
    meshes()->BuildMeshesFromWireList(loaded);
    EXPECT_EQ(usedMeshes(), 2);
    EXPECT_NE(loaded[0]->GetMeshId(), loaded[1]->GetMeshId());
    EXPECT_EQ(meshes()->GetMeshName(loaded[0]->GetMeshId()), "sig");
    EXPECT_EQ(meshes()->GetMeshName(loaded[1]->GetMeshId()), "no name");
    EXPECT_EQ(meshes()->GetMeshColor(loaded[0]->GetMeshId()), 0x33u);
    EXPECT_TRUE(meshes()->IsMeshDriven(loaded[0]->GetMeshId()));
    EXPECT_FALSE(meshes()->IsMeshDriven(loaded[1]->GetMeshId()));
}

// The Wire key holds seven fields: route method, colour choice, other colour in hex, label shown,
// font weight, italic and point size. The face has a key of its own. A missing file makes
// LoadSettings return false and leaves the defaults in place.
TEST(WirePreferencesTest, SettingsKeys)
{
    QTemporaryDir dir;
    const std::string file = dir.filePath("VEMO.ini").toStdString();
    WirePreferences p;
    EXPECT_FALSE(p.LoadSettings(file));
    EXPECT_EQ(p.routeMethod, 2);
    EXPECT_EQ(p.colorChoice, 2);
    EXPECT_EQ(p.displayLabel, 1);
    EXPECT_EQ(p.GetFontDescription(), "Times New Roman (8 pt - Italic)");
    ASSERT_TRUE(p.SaveSettings(file, true));
    EXPECT_EQ(vemo::GetPrivateProfileString("Settings", "Wire", "", file), "2 2 ffffff 1 400 1 8");
    EXPECT_EQ(vemo::GetPrivateProfileString("Settings", "WireFont", "", file), "Times New Roman");

    ASSERT_TRUE(vemo::WritePrivateProfileString("Settings", "Wire", "0 3 ff00ff 0 700 0 12", file));
    ASSERT_TRUE(vemo::WritePrivateProfileString("Settings", "WireFont", "Arial", file));
    WirePreferences q;
    EXPECT_TRUE(q.LoadSettings(file));
    EXPECT_EQ(q.routeMethod, 0);
    EXPECT_EQ(q.GetWireColor(), 0xFF00FFu);
    EXPECT_EQ(q.displayLabel, 0);
    EXPECT_EQ(q.GetFontDescription(), "Arial (12 pt - Bold)");
    ASSERT_TRUE(q.SaveSettings(file, false));
    EXPECT_EQ(vemo::GetPrivateProfileString("Settings", "Wire", "", file), "0 3 ff00ff 0 700 0 12");
    // A weight of 600 is neither regular nor bold, so the style part of the description stays
    // empty.
    q.labelFont.weight = 600;
    EXPECT_EQ(q.GetFontDescription(), "Arial (12 pt - )");
}
