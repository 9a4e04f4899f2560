// A new chip's input/output cells, read from the shipped cell files the way the chip reads them.
#include "ChipTestSupport.h"

#include "cam/CAMManager.h"
#include "cam/Contact.h"
#include "cam/Netlist.h"
#include "cam/io_cells.h"
#include "chip/ChipTypes.h"
#include "foundation/Singleton.h"
#include "foundation/core/cStdioFileArray.h"
#include "foundation/core/ip_parse.h"

#include <filesystem>
#include <map>

using namespace vemo::test;

namespace {

std::string firstWordOfText(const std::string& text)
{
    int pos = 0;
    return ExtractNextWordOfText(text, pos);
}

std::vector<io_cells*> cellsOf(chip* c)
{
    std::vector<io_cells*> out;
    CAMManager* m = Singleton<CAMManager>::Instance();
    for (auto it = m->Begin(); it != m->End(); ++it)
        if ((*it)->GetOwnerId() == c->GetId())
            if (auto* cell = dynamic_cast<io_cells*>(*it))
                out.push_back(cell);
    return out;
}

io_cells* cellNamed(chip* c, const std::string& name)
{
    for (io_cells* cell : cellsOf(c))
        if (cell->GetInstanceName() == name)
            return cell;
    return nullptr;
}

std::vector<std::string> cellLines(io_cells* cell)
{
    std::vector<std::string>* lines = nullptr;
    std::vector<int>* loads = nullptr;
    EXPECT_TRUE(cell->GetCellSubNetList(1, lines, loads));
    EXPECT_EQ(loads, nullptr);
    return lines ? *lines : std::vector<std::string>();
}

class IOCellsTest : public ChipFixture
{
};

TEST_F(IOCellsTest, ANewChipHasItsSixCells)
{
    struct Expect
    {
        const char* name;
        const char* edge;
        double offset;
        int cellType;
        const char* file;
        const char* netlist;
        const char* list; // a bypassed input cell's list holds no gain
    };
    const Expect expected[] = {
        {"OutputCell1", "right", 0, 1, "KPx10_output.cam", "direct", "default"},
        {"OutputCell2", "right", 91.9, 1, "KPx10_output.cam", "direct", "default"},
        {"InputCell1", "left", 0, 0, "KPx10_input.cam", "bypass_direct_diff", "bypass"},
        {"InputCell2", "left", 12, 0, "KPx10_input.cam", "bypass_direct_diff", "bypass"},
        {"InputCell4", "left", 80, 0, "KPx10_inmux.cam", "A_bypass_direct_diff", "bypass"},
        {"InputCell3", "left", 91.9, 0, "KPx10_input.cam", "bypass_direct_diff", "bypass"},
    };
    chip* c = addChip(0);
    const std::vector<io_cells*> cells = cellsOf(c);
    ASSERT_EQ(cells.size(), 6u) << (caught->messages.empty() ? "" : caught->messages.front().text);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    for (size_t i = 0; i < 6; ++i) {
        const Expect& e = expected[i];
        SCOPED_TRACE(e.name);
        // Created in the table's order, so the ids follow it.
        io_cells* cell = cells[i];
        EXPECT_EQ(cell->GetInstanceName(), e.name);
        EXPECT_EQ(cell->GetName(), e.name);
        EXPECT_EQ(cell->GetOrientation(), e.edge);
        EXPECT_DOUBLE_EQ(cell->GetEdgeOffset(), e.offset);
        EXPECT_EQ(cell->GetCellType(), e.cellType);
        EXPECT_EQ(std::filesystem::path(cell->GetDefinitionPath()).filename().string(), e.file);
        EXPECT_EQ(cell->GetModuleType(), "IOCELL");
        EXPECT_TRUE(cell->IsApproved());
        EXPECT_TRUE(cell->IsCompatibleWithChipType(0));
        EXPECT_TRUE(cell->IsPlacedInChip());
        EXPECT_EQ(cell->GetObjectType(), DRAWABLE_IOCELLS);
        EXPECT_EQ(cell->myCurrentNetlistName, e.netlist);
        EXPECT_NE(cell->FindCellBitmap(), nullptr);
        EXPECT_EQ(cell->GetCurrentDialogItemList().GetName(), e.list);
        // No resources.
        std::unique_ptr<ShoppingListArray> needs(cell->GetShoppingLists());
        EXPECT_TRUE(needs->empty());
        EXPECT_TRUE(cell->canChipAccomodateMe(c));
    }
}

TEST_F(IOCellsTest, CellLinesCarryTheRealizedGainAndCorner)
{
    chip* c = addChip(0);
    io_cells* in = cellNamed(c, "InputCell1");
    io_cells* mux = cellNamed(c, "InputCell4");
    io_cells* out = cellNamed(c, "OutputCell2");
    ASSERT_TRUE(in && mux && out);
    std::string g, f;
    EXPECT_TRUE(in->GetStringVariable("G_realizedString", g));
    EXPECT_TRUE(in->GetStringVariable("Faa_realizedString", f));
    EXPECT_EQ(g, "1");
    EXPECT_EQ(f, "228");
    EXPECT_EQ(cellLines(in), (std::vector<std::string>{"KP40inputCell   InputCell1  1 228\n"}));
    EXPECT_EQ(cellLines(mux), (std::vector<std::string>{"KP40inputMux   InputCell4  A\n",
                                                        "KP40inputCell   InputCell4  1 228\n"}));
    EXPECT_EQ(cellLines(out), (std::vector<std::string>{"KP40outputCell   OutputCell2  voltage 228 \n"}));
    std::vector<std::string>* lines = nullptr;
    std::vector<int>* loads = nullptr;
    EXPECT_FALSE(in->GetCellSubNetList(2, lines, loads));
}

TEST_F(IOCellsTest, AmplifierChoicesGiveTheirNetlistAndGain)
{
    chip* c = addChip(0);
    io_cells* in = cellNamed(c, "InputCell2");
    ASSERT_NE(in, nullptr);
    // Amplifier (3), filter on (2), single ended (2); gain 50 realizes 64, corner 300 realizes 300.
    // The dialog stores its choices (0-based) and values in the cell's variables.
    in->GetCurrentDialogItemList().SetRadioSelection("chop", 2);
    in->GetCurrentDialogItemList().SetRadioSelection("filt", 1);
    in->GetCurrentDialogItemList().SetRadioSelection("diff", 1);
    in->GetCurrentDialogItemList().SetValue("G", 50);
    in->GetCurrentDialogItemList().SetValue("Faa", 300);
    in->SetDoubleVariable("G", 50);
    in->SetDoubleVariable("Faa", 300);
    in->runDialogEquations();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(in->myCurrentNetlistName, "amp_filter_single");
    EXPECT_EQ(cellLines(in),
              (std::vector<std::string>{"KP40inputCell   InputCell2  amp filter single 64 300\n"}));
}

TEST_F(IOCellsTest, ContactsAndTerminals)
{
    chip* c = addChip(0);
    struct Expect
    {
        const char* cell;
        const char* contact;
        int type;
        int pin; // 99: no terminal
    };
    const Expect expected[] = {
        {"OutputCell1", "In", 2, 99},       {"OutputCell1", "Out_pos", 24, 3},
        {"OutputCell1", "Out_neg", 24, 4},  {"OutputCell2", "Out_pos", 24, 7},
        {"OutputCell2", "Out_neg", 24, 8},  {"InputCell1", "In_pos", 17, 9},
        {"InputCell1", "In_neg", 17, 10},   {"InputCell1", "Out", 9, 99},
        {"InputCell2", "In_pos", 17, 11},   {"InputCell3", "In_neg", 17, 38},
        // The mux cell's pads other than the selected pair A are DC-fed (18).
        {"InputCell4", "In_A_pos", 17, 1},  {"InputCell4", "In_A_neg", 17, 2},
        {"InputCell4", "In_B_neg", 18, 44}, {"InputCell4", "In_C_pos", 18, 41},
        {"InputCell4", "In_D_neg", 18, 40},
        {"InputCell4", "Out", 9, 99},
    };
    for (io_cells* cell : cellsOf(c))
        cell->CreateContacts();
    for (const Expect& e : expected) {
        SCOPED_TRACE(std::string(e.cell) + "/" + e.contact);
        io_cells* cell = cellNamed(c, e.cell);
        ASSERT_NE(cell, nullptr);
        Contact* k = cell->FindContactByName(e.contact);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->GetContactType(), e.type);
        EXPECT_EQ(k->GetPinNumber(), e.pin);
        EXPECT_EQ(k->GetDisplayPinNumber() != 0, e.pin != 99);
    }
}

TEST_F(IOCellsTest, SecondFamilyFindsItsOwnFiles)
{
    chip* c = addChip(2);
    EXPECT_EQ(std::filesystem::path(c->GetInputCellFile()).filename().string(), "KPx11_input.cam");
    EXPECT_EQ(std::filesystem::path(c->GetInmuxCellFile()).filename().string(), "KPx11_inmux.cam");
    EXPECT_EQ(std::filesystem::path(c->GetOutputCellFile()).filename().string(), "KPx11_output.cam");
    ASSERT_EQ(cellsOf(c).size(), 6u);
    io_cells* in = cellNamed(c, "InputCell1");
    ASSERT_NE(in, nullptr);
    // This family's input cells can also drive their pins.
    in->GetCurrentDialogItemList().SetRadioSelection("mode", 1);
    in->runDialogEquations();
    EXPECT_EQ(in->myCurrentNetlistName, "output");
    in->DeleteContacts();
    in->CreateContacts();
    ASSERT_NE(in->FindContactByName("Out_pos"), nullptr);
    EXPECT_EQ(in->FindContactByName("Out_pos")->GetContactType(), 25);
    EXPECT_EQ(in->FindContactByName("Out_pos")->GetPinNumber(), 9);
    EXPECT_EQ(in->FindContactByName("In")->GetContactType(), 3);
}

TEST_F(IOCellsTest, IncompatibleAndUnapprovedCellsAreLeftOut)
{
    // The family's output file replaced by one for the other family, its input file unapproved.
    std::filesystem::copy_file(folder.dataFolder() + "KPx10_output.cam",
                               folder.dataFolder() + "KPx11_output.cam",
                               std::filesystem::copy_options::overwrite_existing);
    std::string input = readFileBytes(folder.dataFolder() + "KPx11_input.cam");
    input.replace(input.find("MODULE_VERSION: 1.0.0"), 21, "MODULE_VERSION: 1.0.1");
    folder.writeData("KPx11_input.cam", input);

    chip* c = addChip(2);
    std::vector<std::string> names;
    for (io_cells* cell : cellsOf(c))
        names.push_back(cell->GetInstanceName());
    EXPECT_EQ(names, (std::vector<std::string>{"InputCell4"}));
    std::string shown;
    for (const CaughtMessage& m : caught->messages)
        shown += m.text;
    const std::string output = folder.dataFolder() + "KPx11_output.cam";
    const std::string inputPath = folder.dataFolder() + "KPx11_input.cam";
    const std::string incompatible = "The IOCell " + output + " is not compatible with the KP411R06 chip";
    const std::string unapproved =
        "The IOCell " + inputPath + " is not an approved cam and will not be loaded\n";
    EXPECT_NE(shown.find(incompatible), std::string::npos) << shown;
    size_t first = shown.find(unapproved);
    ASSERT_NE(first, std::string::npos) << shown;
    EXPECT_EQ(shown.find(unapproved, first + 1), std::string::npos) << "named once";
    EXPECT_LT(shown.find(incompatible), first);
}

TEST_F(IOCellsTest, ABrokenCellStopsTheCellsAfterIt)
{
    folder.writeData("KPx10_input.cam",
                     "VMVERSION: 2.2.0\nMODULE:\nMODULE_TYPE: IOCELL\nCIRCUIT:\nNETLIST: \"x\"\n"
                     "ROGUE:\nENDMODULE:\n");
    chip* c = addChip(0);
    std::vector<std::string> names;
    for (io_cells* cell : cellsOf(c))
        names.push_back(cell->GetInstanceName());
    // Both outputs come first; the first input cell fails and none after it is made.
    EXPECT_EQ(names, (std::vector<std::string>{"OutputCell1", "OutputCell2"}));
    ASSERT_FALSE(caught->messages.empty());
}

TEST_F(IOCellsTest, MissingFilesGiveAChipWithoutCells)
{
    std::filesystem::remove(folder.dataFolder() + "KPx10_inmux.cam");
    chip* c = addChip(1);
    EXPECT_TRUE(cellsOf(c).empty());
    ASSERT_FALSE(caught->messages.empty());
    EXPECT_EQ(caught->messages.back().text.rfind("Missing file(s):\n", 0), 0u);
    EXPECT_NE(caught->messages.back().text.find("The IO cell file KPx10_inmux.cam was not found"),
              std::string::npos);
}

} // namespace

namespace {

TEST_F(IOCellsTest, CellRecordsComeBack)
{
    chip* c = addChip(0);
    for (io_cells* cell : cellsOf(c)) {
        SCOPED_TRACE(cell->GetInstanceName());
        std::vector<std::string> lines = {"VMVERSION: 2.2.7\n", "// design\n", "// do not edit\n"};
        cell->Save(lines);
        int index = 1;
        CAMg* back = GetFirstCAMaFromStringArray(lines, index);
        ASSERT_NE(back, nullptr);
        std::unique_ptr<CAMg, void (*)(CAMg*)> owned(back, [](CAMg* p) { delete p; });
        EXPECT_EQ(back->myDefinitionLoaded, 0) << back->GetAndClearLoadErrors();
        auto* restored = dynamic_cast<io_cells*>(back);
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(restored->GetInstanceName(), cell->GetInstanceName());
        EXPECT_EQ(restored->GetCellType(), cell->GetCellType());
        EXPECT_EQ(restored->GetOrientation(), cell->GetOrientation());
        EXPECT_DOUBLE_EQ(restored->GetEdgeOffset(), cell->GetEdgeOffset());
        EXPECT_EQ(restored->myCurrentNetlistName, cell->myCurrentNetlistName);
        EXPECT_TRUE(restored->IsApproved());
    }
}

} // namespace

// A cell's saved contact ids of names that only its other netlists use are dropped when its contacts are
// made; those of names its current netlist has stay.
TEST_F(IOCellsTest, SavedIdsOfOtherNetlistsContactsAreDropped)
{
    chip* c = addChip(0);
    int dropped = 0, kept = 0;
    for (io_cells* cell : cellsOf(c)) {
        SCOPED_TRACE(cell->GetInstanceName());
        const Netlist* current = cell->GetCurrentNetlist();
        ASSERT_NE(current, nullptr);
        // One more netlist, with a contact of its own and one the output cells have.
        cStdioFileArray reader;
        reader.LoadFromStringArray("extra",
                                   {"NETLIST: extra\n", "INPUT: Spare_in 1 0 left 0 10\n",
                                    "OUTPUT: Out_pos 0 1 right 24 6\n", "ENDNETLIST:\n"},
                                   1, 5);
        reader.SetLineNumber(1);
        auto extra = std::make_unique<Netlist>("extra", cell);
        ASSERT_EQ(extra->ReadFromFile(reader), 0) << extra->GetErrorText();
        cell->AddNetlist(std::move(extra));
        std::map<std::string, bool> names; // name: the current netlist has it
        for (const auto& net : cell->GetNetlists()) {
            for (const auto& in : net->GetInputs())
                names[firstWordOfText(in->myText)] = false;
            for (const auto& out : net->GetOutputs())
                names[firstWordOfText(out->myText)] = false;
        }
        for (auto& [name, own] : names) {
            own = current->IsContactName(name) != 0;
            cell->SetLongVariable(name + ".unique_id", 77);
        }
        cell->CreateContacts();
        for (const auto& [name, own] : names) {
            int32_t id = 0;
            EXPECT_EQ(cell->GetLongVariable(name + ".unique_id", id), own) << name;
            ++(own ? kept : dropped);
        }
    }
    EXPECT_GT(dropped, 0);
    EXPECT_GT(kept, 0);
}
