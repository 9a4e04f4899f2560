// Input/output cells on their own: contact types, bitmap place, record variables, version refusal,
// sample rate and the missing-bitmap box.
#include "CAMgTestSupport.h"
#include "TestFolders.h"

#include "cam/io_cells.h"
#include "foundation/core/StrFormat.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Lets CellPtr own a cell made with new, so it is freed even when a failed ASSERT leaves the test
// early.
struct CellDeleter
{
    void operator()(io_cells* c) const { delete c; }
};
using CellPtr = std::unique_ptr<io_cells, CellDeleter>;

TEST(IOCells, ContactTypesByCellType)
{
    // For cell type 0 the token decides the contact type, so INPUT:, NULL_INPUT: and IOCELL_INPUT:
    // give 17, 18 and 3. For cell type 1 only the direction counts, giving 2 for inputs and 24 for
    // outputs. Cell type 2 gives 0 both ways.
    struct Case
    {
        int cellType;
        bool input;
        int token;
        int type;
    };
    // Tokens: 31 INPUT:, 32 NULL_INPUT:, 38 IOCELL_INPUT:, 33 OUTPUT:, 37 CHIP_OUTPUT:.
    const Case cases[] = {{0, true, 31, 17},  {0, true, 32, 18}, {0, true, 38, 3}, {0, false, 33, 9},
                          {0, false, 37, 25}, {1, true, 31, 2},  {1, true, 38, 2}, {1, false, 33, 24},
                          {1, false, 37, 24}, {2, true, 31, 0},  {2, false, 33, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(io_cells::ContactTypeFor(c.cellType, c.input, c.token), c.type)
            << c.cellType << " " << c.input << " " << c.token;
}

TEST(IOCells, BitmapCornerOnEachEdge)
{
    // The chip is 400 by 400 and the offset is a percentage along the edge, counted from the left
    // or the top. On the right edge x is 500 - 20 = 480, and 91.9 gives y = 200 + 367.6, cut to
    // 567. On the bottom edge y is 600 - 30 = 570. The bitmap size is not taken off along the
    // edge, so an offset of 100 starts at the chip's far corner.
    const RECT chipRect{100, 200, 500, 600};
    struct Case
    {
        const char* edge;
        double offset;
        POINT corner;
    };
    const Case cases[] = {{"left", 50, {100, 400}},
                          {"right", 0, {480, 200}},
                          {"right", 91.9, {480, 567}},
                          {"top", 25, {200, 200}},
                          {"bottom", 100, {500, 570}}};
    for (const Case& c : cases) {
        const POINT p = io_cells::BitmapCorner(chipRect, c.edge, c.offset, 20, 30);
        EXPECT_EQ(p.x, c.corner.x) << c.edge << " " << c.offset;
        EXPECT_EQ(p.y, c.corner.y) << c.edge << " " << c.offset;
    }
}

TEST(IOCells, RecordVariablesRoundTrip)
{
    CellPtr cell(new io_cells("OutputCell2"));
    // A new cell already counts as placed, without any chip having been given to it.
    EXPECT_TRUE(cell->IsPlacedInChip());
    cell->SetPlacement(91.9, "right");
    cell->SetCellType(io_cells::kOutputCell);
    cell->SetClockDivisor(4);
    GenericVariableCollection state, generic;
    // An integer left under the same name beforehand. Saving has to win over it, or loading would
    // bring back 3 instead of 91.9.
    state.SetInt("edgeOffset", 3);
    cell->SaveExtraVariables(state, generic);
    int32_t version = 0;
    // The version mark goes into the generic collection, not into the state; loading uses it to
    // tell newer records from first-version ones.
    EXPECT_TRUE(generic.GetInt("ioCellVersion", version));
    EXPECT_EQ(version, 1);

    CellPtr back(new io_cells("OutputCell2"));
    back->LoadExtraVariables(state, generic);
    EXPECT_EQ(back->GetOrientation(), "right");
    EXPECT_DOUBLE_EQ(back->GetEdgeOffset(), 91.9);
    EXPECT_EQ(back->GetCellType(), io_cells::kOutputCell);
    EXPECT_EQ(back->GetClockDivisor(), 4);

    // An offset stored as an integer is taken as well.
    GenericVariableCollection intState;
    intState.SetInt("edgeOffset", 12);
    back->LoadExtraVariables(intState, generic);
    EXPECT_DOUBLE_EQ(back->GetEdgeOffset(), 12.0);
    // The state had no orientation this time, and a missing variable leaves the cell's present one
    // as it was.
    EXPECT_EQ(back->GetOrientation(), "right");
}

TEST(IOCells, FirstVersionRecordsExchangeInputCells3And4)
{
    struct Case
    {
        const char* name;
        const char* after;
    };
    const Case cases[] = {
        {"InputCell3", "InputCell4"}, {"InputCell4", "InputCell3"}, {"InputCell1", "InputCell1"}};
    for (const Case& c : cases) {
        CellPtr cell(new io_cells(c.name));
        cell->SetUserVisibleInstanceName(c.name);
        GenericVariableCollection state, generic;
        // Neither collection has a version mark, which is what identifies a first-version record.
        // Both the instance name and the cell name are exchanged.
        cell->LoadExtraVariables(state, generic);
        EXPECT_EQ(cell->GetInstanceName(), c.after);
        EXPECT_EQ(cell->GetName(), c.after);
        // With the version mark nothing changes.
        generic.SetInt("ioCellVersion", 1);
        // Without the mark this second load would exchange the names again and turn InputCell4
        // back into InputCell3.
        cell->LoadExtraVariables(state, generic);
        EXPECT_EQ(cell->GetName(), c.after);
    }
}

TEST(IOCells, OutputCellsSavedAsInputCellsAreRepaired)
{
    for (const char* name : {"OutputCell1", "OutputCell2", "InputCell1"}) {
        CellPtr cell(new io_cells(name));
        GenericVariableCollection state, generic;
        state.SetInt("cellType", 0);
        // The mark marks this as a newer record, which keeps the exchange of cells 3 and 4 out of
        // this test.
        generic.SetInt("ioCellVersion", 1);
        cell->LoadExtraVariables(state, generic);
        // The name decides: a stored type of 0 becomes 1 when the name starts with "Output", and
        // stays 0 for InputCell1.
        EXPECT_EQ(cell->GetCellType(), std::string(name).rfind("Output", 0) == 0 ? 1 : 0) << name;
    }
}

TEST(IOCells, VersionChecksRefuseTheDefinition)
{
    QTemporaryDir dir;
    // Collects message texts in its shown list, so a test can inspect them.
    QuietMessages quiet;
    const std::string noVersion = dir.path().toStdString() + "/none.cam";
    const std::string newer = dir.path().toStdString() + "/newer.cam";
    writeFileText(noVersion, "MODULE:\nMODULE_TYPE: IOCELL\nENDMODULE:\n");
    // Apart from the version line this matches the file above, so the different messages come from
    // the version check alone. 99.0.0 is there to be higher than the running version.
    writeFileText(newer, "VMVERSION: 99.0.0\nMODULE:\nMODULE_TYPE: IOCELL\nENDMODULE:\n");
    CellPtr a(new io_cells("InputCell1"));
    EXPECT_EQ(a->readloadDatafromFile(noVersion), -1);
    EXPECT_EQ(a->GetAndClearLoadErrors(),
              "The IOCELL CAM " + noVersion +
                  " does not specify a correct QuorlexDesigner2 version number. IOCELL Load aborted\n");
    CellPtr b(new io_cells("InputCell1"));
    EXPECT_EQ(b->readloadDatafromFile(newer), -1);
    EXPECT_EQ(b->GetAndClearLoadErrors(), "The IOCELL CAM " + newer +
                                              " requires QuorlexDesigner2 version 99.0.0 or greater. You are "
                                              "running with QuorlexDesigner2 version " +
                                              GetCamProgramVersion() + ".\nIOCELL Load aborted\n");
}

TEST(IOCells, SubNetListOfTheOneCell)
{
    int result = 0;
    CellPtr cell(new io_cells("OutputCell1"));
    result = cell->readloadDatafromFile(camFixturePath("iocell.cam"));
    ASSERT_EQ(result, 0) << cell->GetAndClearLoadErrors();
    cell->myCurrentNetlistName = "cell";
    std::vector<std::string>* lines = nullptr;
    std::vector<int>* loads = nullptr;
    // The cell is asked for by number, and 1 is the only one it has. The call sets both pointers,
    // lines to a list that the test must not delete and loads to null.
    ASSERT_TRUE(cell->GetCellSubNetList(1, lines, loads));
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(loads, nullptr);
    // Only the cell's own lines, left-trimmed.
    for (const std::string& l : *lines) {
        EXPECT_EQ(l.find("SUBNET:"), std::string::npos) << l;
        EXPECT_NE(l.front(), ' ') << l;
    }
    // Asking for cell 2 fails and also resets lines to null, so a pointer from an earlier success
    // cannot be mistaken for a new result.
    EXPECT_FALSE(cell->GetCellSubNetList(2, lines, loads));
    EXPECT_EQ(lines, nullptr);
    EXPECT_EQ(cell->GetCellShoppingList(1), nullptr);
    // Placing succeeds even with no chip, in line with a new cell already counting as placed.
    EXPECT_TRUE(cell->PlaceMeInChip(nullptr));
}

TEST(IOCells, SampleRateWithoutDivisorIsSafe)
{
    CellPtr cell(new io_cells("InputCell1"));
    std::string prologue;
    // With no divisor set, the fastest clock is used undivided, times 1000. A division by an unset
    // divisor must not get into the generated text.
    cell->AppendSimulationDeclarations(prologue, io_cells::FastestSystemClock());
    EXPECT_EQ(prologue,
              vemo::strFormat("double sample_rate = %f;\n", io_cells::FastestSystemClock() * 1000.0));
    // One space, not an empty string; a caller testing for emptiness would see text here.
    EXPECT_EQ(cell->GetSimulationPrologueExtra(), " ");
    EXPECT_TRUE(cell->CreateClockCounters());
    ASSERT_EQ(cell->GetClockCounters().size(), 1u);
    EXPECT_EQ(cell->GetClockCounters()[0].myClockToken, kw::CLOCKA);
}

TEST(IOCells, MissingBitmapBoxOncePerSymbolAfterThePaint)
{
    QuietMessages quiet;
    CellPtr cell(new io_cells("InputCell1"));
    // This name has no bitmap, so each Draw meets the error.
    cell->myCurrentSymbolNames = " nothing";
    cell->Draw();
    cell->Draw();
    // Nothing inside the paint itself.
    EXPECT_TRUE(quiet.shown.empty());
    // The box waits in the event queue until the paint is over. Two draws were made before this
    // call, yet only one box comes out.
    QCoreApplication::processEvents();
    ASSERT_EQ(quiet.shown.size(), 1u);
    EXPECT_EQ(quiet.shown[0], "Runtime error: The CAM InputCell1 did not specify a valid bitmap\n");
    cell->Draw();
    QCoreApplication::processEvents();
    EXPECT_EQ(quiet.shown.size(), 1u);
    // A new symbol without a bitmap is told once again.
    cell->myCurrentSymbolNames = " other";
    cell->Draw();
    cell->Draw();
    QCoreApplication::processEvents();
    EXPECT_EQ(quiet.shown.size(), 2u);
    // Counts the boxes, one for each symbol name, not the five draws.
    EXPECT_EQ(cell->GetBitmapErrorCount(), 2);
}

} // namespace
