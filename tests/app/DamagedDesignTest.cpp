// Damaged and hand-edited designs: what loads, what is dropped, and that every loss is told.
#include "DesignFileTestSupport.h"
#include "TestFolders.h"

#include <filesystem>

using namespace designtest;

namespace {

using vemo::test::designSample;

std::vector<std::string> sampleLines(const std::string& name)
{
    std::vector<std::string> lines;
    std::string error;
    EXPECT_EQ(vemo::readDesignLines(designSample(name), lines, error), 0) << error;
    return lines;
}

int usedMeshes()
{
    WireMeshManager& m = *Singleton<WireMeshManager>::Instance();
    int n = 0;
    for (int i = 0; i < m.GetMeshCount(); ++i)
        n += m.GetMeshEntry(i)->free ? 0 : 1;
    return n;
}

} // namespace

class DamagedDesign : public DesignWiringFixture
{
protected:
    std::string write(const std::vector<std::string>& lines, const std::string& name = "edited.vmo")
    {
        const std::string path = root + name;
        EXPECT_TRUE(WriteCircuitLines(path, lines));
        return path;
    }

    std::string allMessages() const
    {
        std::string s;
        for (const std::string& m : messages)
            s += m + "\n";
        for (const std::string& b : boxTexts)
            s += b + "\n";
        return s;
    }
};

// A net label moved by hand fails its record's checksum: the record is read and every wire stays.
TEST_F(DamagedDesign, HandEditedLabelCoordinateKeepsEveryWire)
{
    ASSERT_EQ(view->OpenDesign(designSample("OneChip.vmo"), false), "");
    ASSERT_EQ(view->wireList.size(), 5u);
    std::vector<std::string> lines = sampleLines("OneChip.vmo");
    bool edited = false;
    for (std::string& l : lines)
        if (!edited && l.rfind("MeshName_x ", 0) == 0) {
            l = "MeshName_x 17.2500000000 DOUBLE_VARIABLE:\n";
            edited = true;
        }
    ASSERT_TRUE(edited);
    boxTexts.clear();
    ASSERT_EQ(view->OpenDesign(write(lines), true), "");
    EXPECT_EQ(view->wireList.size(), 5u);
    EXPECT_EQ(usedMeshes(), 3);
    EXPECT_EQ(allMessages().find("corruped"), std::string::npos) << allMessages();
    bool moved = false;
    WireMeshManager& m = *Singleton<WireMeshManager>::Instance();
    for (int i = 0; i < m.GetMeshCount(); ++i)
        if (!m.GetMeshEntry(i)->free && m.GetMeshLabel(i))
            moved = moved || m.GetMeshLabel(i)->GetPosition().x == 17.25;
    EXPECT_TRUE(moved);
}

// A mesh section without its END line loses that net with a warning that names the design file and
// its line; the rest of the design loads.
TEST_F(DamagedDesign, MeshSectionWithoutEndWarnsWithTheDesignLine)
{
    std::vector<std::string> lines = sampleLines("OneChip.vmo");
    int removed = -1, nextStart = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (removed < 0 && lines[i].rfind("END_KP40_WIRE_MESH:", 0) == 0)
            removed = int(i);
        else if (removed >= 0 && lines[i].rfind("START_KP40_WIRE_MESH:", 0) == 0) {
            nextStart = int(i);
            break;
        }
    }
    ASSERT_GT(removed, 0);
    ASSERT_GT(nextStart, removed);
    lines.erase(lines.begin() + removed);
    --nextStart;
    const std::string path = write(lines);
    messages.clear();
    ASSERT_EQ(view->OpenDesign(path, false), "");
    EXPECT_EQ(usedMeshes(), 2);
    EXPECT_EQ(Singleton<ChipManager>::Instance()->GetChipCount(), 1);
    const std::string said = allMessages();
    EXPECT_NE(said.find(path), std::string::npos) << said;
    EXPECT_NE(said.find(vemo::strFormat("Premature end of file reached, line %d.", nextStart + 1)),
              std::string::npos)
        << said;
}

// Shipped designs name no machine's folders: their definition paths are relative (and from the test's
// folder they lead nowhere), and the designs load all the same.
TEST_F(DamagedDesign, StoredDefinitionPathsAreRelativeAndNeedNotExist)
{
    for (const char* name : {"OneChip.vmo", "TwoChips.vmo"}) {
        SCOPED_TRACE(name);
        int paths = 0;
        for (const std::string& l : sampleLines(name)) {
            EXPECT_EQ(l.find("/work/"), std::string::npos) << l;
            if (l.rfind("OriginalCAMbPath ", 0) != 0)
                continue;
            ++paths;
            const size_t q = l.find('"');
            ASSERT_NE(q, std::string::npos) << l;
            const std::string p = l.substr(q + 1, l.find('"', q + 1) - q - 1);
            EXPECT_FALSE(std::filesystem::path(p).is_absolute()) << l;
            EXPECT_EQ(p.find(":\\"), std::string::npos) << l;
        }
        EXPECT_GT(paths, 0);
        ASSERT_EQ(view->OpenDesign(designSample(name), false), "");
        EXPECT_GT(Singleton<CAMManager>::Instance()->GetCount(), 6);
        EXPECT_FALSE(view->wireList.empty());
    }
}

// An input/output cell's record missing from the file: whatever the load drops or makes anew is told,
// and a net left without wires is gone at load with its name in the report.
TEST_F(DamagedDesign, MissingCellRecordIsReported)
{
    std::vector<std::string> lines = sampleLines("OneChip.vmo");
    // The record of the cell "OutputCell1": from its MODULE: line to its ENDMODULE: line.
    int begin = -1, end = -1, module = -1;
    for (int i = 0; i < int(lines.size()) && end < 0; ++i) {
        if (lines[size_t(i)].rfind("MODULE:", 0) == 0)
            module = i;
        if (lines[size_t(i)].find("\"OutputCell1\"") != std::string::npos &&
            lines[size_t(i)].rfind("UserVisibleInstanceName", 0) == 0)
            begin = module;
        if (begin >= 0 && lines[size_t(i)].rfind("ENDMODULE:", 0) == 0)
            end = i;
    }
    ASSERT_GE(begin, 0);
    ASSERT_GT(end, begin);
    lines.erase(lines.begin() + begin, lines.begin() + end + 1);
    messages.clear();
    boxTexts.clear();
    const std::string report = view->OpenDesign(write(lines), false);
    if (!report.empty())
        return; // refused as corrupted: told by the report
    // Loaded: the net "Vout" to the missing cell lost its wire, and that is said.
    WireMeshManager& m = *Singleton<WireMeshManager>::Instance();
    for (int i = 0; i < m.GetMeshCount(); ++i)
        if (!m.GetMeshEntry(i)->free) {
            EXPECT_FALSE(m.GetMeshWires(i).empty()) << m.GetMeshName(i);
        }
    EXPECT_EQ(view->wireList.size(), 4u);
    // Told either way: the wire dropped at read (its end's id names no object), or the net emptied
    // after the read (the id fell on an object made anew, whose contact is not there).
    const std::string told = allMessages();
    EXPECT_TRUE(
        told.find("Net \"Vout\" lost all its wires and was removed.") != std::string::npos ||
        told.find("A wire of net \"Vout\" was dropped: an object it ends at is missing from the file") !=
            std::string::npos)
        << told;
    // What was saved next holds every net that stands.
    std::vector<std::string> saved;
    BuildCircuitLines(*view, saved);
    const int nets = usedMeshes();
    view->NewDesign();
    EXPECT_EQ(LoadCircuitLines(*view, grafUtil.get(), root + "again.vmo", saved, view->wireList), "");
    EXPECT_EQ(usedMeshes(), nets);
}

// A wire point far outside the sheet is moved to the sheet's edge, and the load says so with the
// design-file line.
TEST_F(DamagedDesign, FarWirePointIsClampedAndTold)
{
    std::vector<std::string> lines = sampleLines("OneChip.vmo");
    int edited = -1, start = -1;
    for (size_t i = 0; i < lines.size() && edited < 0; ++i) {
        if (lines[i].rfind("START_KP40_COMPOUND_WIRES:", 0) == 0)
            start = int(i);
        if (start >= 0 && lines[i].rfind("x_0 ", 0) == 0) {
            lines[i] = "x_0 1e308 DOUBLE_VARIABLE:\n";
            edited = int(i);
        }
    }
    ASSERT_GE(edited, 0);
    messages.clear();
    ASSERT_EQ(view->OpenDesign(write(lines), false), "");
    const std::string said = allMessages();
    EXPECT_NE(said.find(vemo::strFormat("1 wire point(s) outside the sheet were moved to its edge, line %d.",
                                        start + 1)),
              std::string::npos)
        << said;
    EXPECT_EQ(view->wireList.size(), 5u);
    for (CompoundWire* w : view->wireList)
        for (const DPoint& p : w->Points())
            EXPECT_TRUE(IsSheetCoordinate(p.x) && IsSheetCoordinate(p.y));
}

// A net label far off the sheet is moved to the sheet's edge and told with its design-file line; the
// label keeps its colour and that place through a save and a reload.
TEST_F(DamagedDesign, FarNetLabelIsClampedAndTold)
{
    std::vector<std::string> lines = sampleLines("OneChip.vmo");
    int edited = -1;
    for (size_t i = 0; i < lines.size() && edited < 0; ++i)
        if (lines[i].rfind("MeshName_x ", 0) == 0) {
            lines[i] = "MeshName_x 1e308 DOUBLE_VARIABLE:\n";
            edited = int(i);
        }
    ASSERT_GE(edited, 0);
    messages.clear();
    ASSERT_EQ(view->OpenDesign(write(lines), false), "");
    const std::string said = allMessages();
    EXPECT_NE(
        said.find(vemo::strFormat("The label of net Vin lay outside the sheet and was moved to its edge, "
                                  "line %d.",
                                  edited + 1)),
        std::string::npos)
        << said;
    WireMeshManager& m = *Singleton<WireMeshManager>::Instance();
    auto labelOf = [&m](const std::string& net) -> const EditableText* {
        for (int i = 0; i < m.GetMeshCount(); ++i)
            if (!m.GetMeshEntry(i)->free && m.GetMeshName(i) == net)
                return m.GetMeshLabel(i);
        return nullptr;
    };
    const EditableText* label = labelOf("Vin");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->GetPosition().x, kSheetCoordinateLimit);
    const std::string before = labelText(label) + " " + std::to_string(label->GetTextColor());
    std::vector<std::string> saved;
    BuildCircuitLines(*view, saved);
    view->NewDesign();
    messages.clear();
    ASSERT_EQ(LoadCircuitLines(*view, grafUtil.get(), root + "again.vmo", saved, view->wireList), "");
    label = labelOf("Vin");
    ASSERT_TRUE(label);
    EXPECT_EQ(labelText(label) + " " + std::to_string(label->GetTextColor()), before);
    EXPECT_EQ(allMessages().find("outside the sheet"), std::string::npos) << allMessages();
}
