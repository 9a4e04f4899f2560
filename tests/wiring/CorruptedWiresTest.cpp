/*
 * Saves two nets to text lines, damages one record, loads the lines again and checks what
 * survives. saveTwoNets() builds and writes the nets and then empties the sheet, findVariable()
 * finds the line to damage in the first net's section, and load() reads everything back into the
 * same view. A bad node block costs the whole first net, whose three wires are counted as
 * corrupted, while the second net must still load. The corrupted count adds up over several steps,
 * so the tests clear it before loading.
 */
#include "WiringTestSupport.h"

#include "foundation/core/GenericVariable.h"

#include <cctype>

using namespace wiringtest;

// Two nets saved to lines: the first (three wires and a node) is damaged by hand, the second is intact.
class CorruptedWiresTest : public ThreeCamSheet
{
protected:
    void SetUp() override
    {
        ThreeCamSheet::SetUp();
        d = cam(DRect(50.0, 60.0, 54.0, 64.0));
        out2 = contact(c, 34.0, 62.0, "right", 8);
        in3 = contact(d, 50.0, 62.0, "left", 0);
        rebuildObstacles();
    }

    std::vector<std::string> saveTwoNets()
    {
        EXPECT_TRUE(meshes()->ConnectContacts(out, in1));
        EXPECT_TRUE(meshes()->ConnectContacts(in2, in1));
        const int first = view.wireList[0]->GetMeshId();
        meshes()->SetMeshName(first, "damaged");
        EXPECT_TRUE(meshes()->ConnectContacts(out2, in3));
        meshes()->SetMeshName(view.wireList.back()->GetMeshId(), "intact");
        // The first net has three wires, because joining in2 splits the wire from out to in1 at a
        // node, and the second net adds one.
        EXPECT_EQ(view.wireList.size(), 4u);
        std::vector<std::string> lines{"HEADER\n"};
        // the damaged net is written first, so loading must go on after it
        meshes()->SaveMesh(first, lines);
        for (int i = 0; i < meshes()->GetMeshCount(); ++i)
            if (i != first)
                meshes()->SaveMesh(i, lines);
        lines.push_back("TRAILER\n");
        // Deleting a wire also takes it off view.wireList, which is what ends this loop. Nodes and
        // meshes go afterwards, while the CAMs and their contacts stay for the loaded wires to
        // attach to again.
        while (!view.wireList.empty())
            delete view.wireList.back();
        Singleton<WireNodeManager>::Instance()->DeleteAllNodes();
        meshes()->DeleteAllMeshes();
        return lines;
    }

    bool load(const std::vector<std::string>& lines)
    {
        int pos = 0;
        Drawable::BeginLoading();
        const bool r = meshes()->LoadMeshes(lines, pos, &view);
        Drawable::FinishLoading();
        return r;
    }

    // Index of the line of variable `name` inside the first block `block` of the first mesh section.
    static int findVariable(const std::vector<std::string>& lines, const std::string& block,
                            const std::string& name)
    {
        bool inBlock = false;
        for (size_t i = 0; i < lines.size(); ++i) {
            std::vector<std::string> words;
            const int n = SplitSavedVariableLine(lines[i], words);
            // The search stops at the end of the first section, so a variable found only in the
            // intact net gives -1 and that net is not edited.
            if (n >= 1 && words[0] == "END_KP40_WIRE_MESH:")
                return -1;
            // Each block header sets the flag anew, so a variable of the same name in another kind
            // of block is passed over.
            if (n >= 2 && words[0] == "SAVED_VARIABLES:")
                inBlock = words[1] == block;
            else if (inBlock && n == 3 && words[0] == name)
                return int(i);
        }
        return -1;
    }

    TestCam* d;
    Contact *out2, *in3;
};

// A node block that fails its checksum damages its section; a mesh or routed-wire record that fails
// it is read, applied and kept.
TEST_F(CorruptedWiresTest, DamagedNodeBlockDropsItsNetOtherRecordsAreKept)
{
    enum Edit { NONE, CHANGE_CHAR, ADD_BLANKS };
    struct Case
    {
        const char* name;
        const char* block;
        const char* variable;
        Edit edit;
        bool damaged;
    };
    const Case cases[] = {
        {"untouched", "", "", NONE, false},
        {"wire node record", "KP40_Saved_Contact", "Contact_Size", CHANGE_CHAR, true},
        {"routed-wire record", "KP40_compound_wire", "connectionCount", CHANGE_CHAR, false},
        {"routed-wire point", "KP40_compound_wire", "y_0", CHANGE_CHAR, false},
        {"mesh record", "KP40_wire_mesh", "MeshName", CHANGE_CHAR, false},
        {"blanks only", "KP40_compound_wire", "connectionCount", ADD_BLANKS, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case needs a fresh sheet, since the one before it left loaded nets behind, so the
        // fixture is torn down and set up by hand.
        TearDown();
        SetUp();
        std::vector<std::string> lines = saveTwoNets();
        if (k.edit != NONE) {
            const int at = findVariable(lines, k.block, k.variable);
            ASSERT_GE(at, 0);
            std::string& l = lines[size_t(at)];
            // The name starts its line, so its length is the index of the separator after it. For
            // MeshName "damaged" that is 8, the quote is at 9 and the edit falls on the d at 10,
            // giving "eamaged".
            size_t p = std::string(k.variable).size();
            if (k.edit == ADD_BLANKS) {
                l.insert(p, "  \t");
            } else {
                ++p;
                if (l[p] == '"')
                    ++p;
                char& ch = l[p];
                ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(ch))) << l;
                // Stepping 9 and z down instead of up keeps a digit a digit and a small letter a
                // small letter, so the value stays well formed and just its content no longer fits
                // the checksum.
                ch = ch == '9' ? '8' : ch == 'z' ? 'y' : char(ch + 1);
            }
        }
        meshes()->ClearCorruptedWires();
        ASSERT_TRUE(load(lines));

        const int wires = k.damaged ? 1 : 4;
        EXPECT_EQ(view.wireList.size(), size_t(wires));
        EXPECT_EQ(usedMeshes(), k.damaged ? 1 : 2);
        EXPECT_EQ(meshes()->HasCorruptedWires(), k.damaged);
        // The count is in wires, not in nets or blocks: the damaged net had three.
        EXPECT_EQ(meshes()->GetCorruptedWireCount(), k.damaged ? 3 : 0);
        EXPECT_EQ(Singleton<WireNodeManager>::Instance()->GetNodes().size(), k.damaged ? 0u : 1u);
        // the intact net is read whole after the damaged one
        bool intactFound = false;
        for (int i = 0; i < meshes()->GetMeshCount(); ++i)
            if (!meshes()->GetMeshEntry(i)->free && meshes()->GetMeshName(i) == "intact") {
                intactFound = true;
                EXPECT_EQ(meshes()->GetMeshWires(i).size(), 1u);
                EXPECT_EQ(meshes()->GetActiveContact(i), out2);
            }
        EXPECT_TRUE(intactFound);
        if (std::string(k.variable) == "MeshName") {
            // the hand-edited name is applied
            bool edited = false;
            for (int i = 0; i < meshes()->GetMeshCount(); ++i)
                edited =
                    edited || (!meshes()->GetMeshEntry(i)->free && meshes()->GetMeshName(i) == "eamaged");
            EXPECT_TRUE(edited);
        }
        for (CompoundWire* w : view.wireList)
            EXPECT_TRUE(w->HasBothEnds());
        // nothing dangles for the after-load check to add
        EXPECT_EQ(meshes()->RemoveUnresolvedWires(), 0);
        EXPECT_EQ(meshes()->GetCorruptedWireCount(), k.damaged ? 3 : 0);
        meshes()->ClearCorruptedWires();
        EXPECT_FALSE(meshes()->HasCorruptedWires());
    }
}

TEST_F(CorruptedWiresTest, CountAddsUpOverDamagedNetsAndUnresolvedWires)
{
    std::vector<std::string> lines = saveTwoNets();
    const int at = findVariable(lines, "KP40_Saved_Contact", "Contact_Size");
    ASSERT_GE(at, 0);
    lines[size_t(at)][std::string("Contact_Size ").size()] = '7';
    // a wire outside the nets whose ends are gone
    std::vector<std::string> orphan{"\n", "START_KP40_COMPOUND_WIRES:\n"};
    GenericVariableCollection v;
    // No object has these ids, so both ends of the wire stay unresolved after reading.
    v.SetInt("Side1OfWire", 60001);
    v.SetInt("Side2OfWire", 60002);
    v.SetInt("number_of_points", 0);
    v.WriteToStringArray(orphan, "KP40_compound_wire");
    orphan.push_back("END_KP40_COMPOUND_WIRES:\n");
    meshes()->ClearCorruptedWires();
    ASSERT_TRUE(load(lines));
    int pos = 0;
    CompoundWire* w = ReadCompoundWireFromStringArray(orphan, pos);
    ASSERT_NE(w, nullptr);
    view.wireList.push_back(w);
    EXPECT_EQ(meshes()->RemoveUnresolvedWires(), 1);
    // Three wires from the damaged net plus the orphan make 4; the wire left in the list is the
    // intact net's.
    EXPECT_EQ(meshes()->GetCorruptedWireCount(), 4);
    EXPECT_EQ(view.wireList.size(), 1u);
}
