// A CAM's chip-resource claims against a small chip stock: placing, re-placing at saved blocks,
// releasing, and what a failure leaves behind.
#include "ChipTestSupport.h"

#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "chip/ChipTypes.h"
#include "config/Router.h"

#include <fstream>
#include <memory>
#include <sstream>

using namespace vemo::test;

namespace {

struct CamDeleter
{
    void operator()(CAMg* c) const { delete c; }
};
using CamPtr = std::unique_ptr<CAMg, CamDeleter>;

// The stock as text: per block its components and clock slots, then the chip-level entries.
std::string stockText(const ChipData& d)
{
    std::ostringstream s;
    for (int b = 1; b <= d.GetCabCount(); ++b) {
        s << "cab" << b << ":";
        for (const ComponentType* c : d.GetCab(b)->Components().Ordered())
            s << " " << c->name << "=" << c->available;
        std::vector<int> counts;
        d.GetCab(b)->GetSlots(counts);
        s << " slots";
        for (int v : counts)
            s << " " << v;
        s << "\n";
    }
    for (const ComponentType* c : d.globalComponents.Ordered())
        s << "global " << c->name << "=" << c->available << "\n";
    return s.str();
}

class ClaimsTest : public ChipFixture
{
protected:
    void SetUp() override
    {
        ChipFixture::SetUp();
        target = addChip(0);
        // Two blocks of one opamp and two caps each, four clocks of which two at once; one counter.
        ChipData& d = target->GetChipData();
        d.cabs.clear();
        d.globalComponents.Clear();
        for (int b = 0; b < 2; ++b) {
            CAB cab("CAB");
            cab.AddComponent("opamp", 1);
            cab.AddComponent("cap", 2);
            cab.SetClocks(4, 2);
            d.cabs.push_back(cab);
        }
        d.AddGlobalComponent("counter", 1);
    }

    // A CAM whose netlist "main" has the given cell lines, cell 1 first.
    CamPtr makeCam(const std::vector<std::string>& cells, const std::string& chips = "KP410R06")
    {
        std::string text = "VMVERSION: 2.2.0\nMODULE:\nMODULE_TYPE: STANDARD\nMODULE_NAME: Claim Test\n"
                           "MODULE_ID: ClaimTest\nMODULE_VERSION: 1.0.0\nCHIPVERSION: " +
                           chips +
                           "\nCIRCUIT:\nNETLIST: \"main\"\nCLOCKA:\nINPUT: in 1 0 left 0 10\n"
                           "OUTPUT: out 0 1 right 50 10\n";
        // The reader puts each cell in front of the ones before it.
        for (auto it = cells.rbegin(); it != cells.rend(); ++it)
            text += "SUBNET:\nSUBNETINPUT: in\n" + *it + "\nSUBNETOUTPUT: out\nENDSUBNET:\n";
        text += "ENDNETLIST:\nENDCIRCUIT:\nSIMSTEP: FROMCLOCK:\nENDMODULE:\n";
        const std::string path = folder.path() + "/claim.cam";
        std::ofstream(path, std::ios::binary) << text;
        CamPtr cam(new CAMg("claim"));
        EXPECT_EQ(cam->readloadDatafromFile(path), 0) << cam->GetAndClearLoadErrors();
        cam->myCurrentNetlistName = "main";
        return cam;
    }

    chip* target = nullptr;
};

TEST_F(ClaimsTest, PlaceAndReleaseGiveTheStockBack)
{
    const std::string before = stockText(target->GetChipData());
    CamPtr cam = makeCam({"opamp clockA n1", "opamp cap C1 clockA n2"});
    std::unique_ptr<ShoppingListArray> needs(cam->GetShoppingLists());
    ASSERT_EQ(needs->size(), 2u);

    ASSERT_TRUE(cam->PlaceMeInChip(target));
    EXPECT_TRUE(cam->IsPlacedInChip());
    EXPECT_EQ(cam->GetClaimedCabs(), (std::vector<int>{1, 2}));
    EXPECT_EQ(cam->GetClaimChip(), target->GetId());
    EXPECT_EQ(cam->GetClaimChipName(), "main");
    EXPECT_EQ(cam->GetAllocatedCab(0), 1);
    EXPECT_EQ(cam->GetAllocatedCab(1), 2);
    // Past the claimed cells there is no block.
    EXPECT_EQ(cam->GetAllocatedCab(2), 0);
    EXPECT_EQ(cam->GetAllocatedCab(-1), 0);
    EXPECT_NE(stockText(target->GetChipData()), before);

    cam->deallocateAllChipResourcesThatI_Use();
    EXPECT_FALSE(cam->IsPlacedInChip());
    EXPECT_TRUE(cam->GetClaimedCabs().empty());
    EXPECT_EQ(cam->GetAllocatedCab(0), 0);
    EXPECT_EQ(stockText(target->GetChipData()), before);
}

TEST_F(ClaimsTest, PlacingAgainWithTheSameNetlistChangesNothing)
{
    CamPtr cam = makeCam({"opamp clockA n1"});
    ASSERT_TRUE(cam->PlaceMeInChip(target));
    const std::string held = stockText(target->GetChipData());
    EXPECT_TRUE(cam->PlaceMeInChip(target));
    EXPECT_EQ(stockText(target->GetChipData()), held);
    EXPECT_EQ(cam->GetClaimedCabs(), (std::vector<int>{1}));
}

TEST_F(ClaimsTest, AFailedCellLeavesNoClaimAndTheStockUnchanged)
{
    const std::string before = stockText(target->GetChipData());
    // The second cell needs two opamps, which no block has; the first would have taken the counter.
    CamPtr cam = makeCam({"counter T opamp clockA n1", "opamp opamp clockA n2", "opamp clockA n3"});
    EXPECT_FALSE(cam->PlaceMeInChip(target));
    EXPECT_FALSE(cam->IsPlacedInChip());
    EXPECT_TRUE(cam->GetClaimedCabs().empty());
    EXPECT_EQ(stockText(target->GetChipData()), before);
    EXPECT_FALSE(cam->canChipAccomodateMe(target));
}

TEST_F(ClaimsTest, SavedBlocksAreClaimedAgain)
{
    const std::string before = stockText(target->GetChipData());
    CamPtr cam = makeCam({"opamp clockA n1", "cap C2 clockA n2"});
    ASSERT_TRUE(cam->PlaceMeInChipAtCabs(target, {2, 1}));
    EXPECT_EQ(cam->GetClaimedCabs(), (std::vector<int>{2, 1}));
    cam->deallocateAllChipResourcesThatI_Use();
    EXPECT_EQ(stockText(target->GetChipData()), before);

    // One saved entry claims the first cell only, and the CAM counts as placed.
    ASSERT_TRUE(cam->PlaceMeInChipAtCabs(target, {2}));
    EXPECT_TRUE(cam->IsPlacedInChip());
    EXPECT_EQ(cam->GetClaimedCabs(), (std::vector<int>{2}));
    // 0 asks for the first block that fits.
    cam->deallocateAllChipResourcesThatI_Use();
    ASSERT_TRUE(cam->PlaceMeInChipAtCabs(target, {0, 0}));
    EXPECT_EQ(cam->GetClaimedCabs(), (std::vector<int>{1, 1}));
}

TEST_F(ClaimsTest, AFailedRestoreLeaksNoChipLevelUnits)
{
    const std::string before = stockText(target->GetChipData());
    CamPtr cam = makeCam({"counter T opamp clockA n1"});
    struct Case
    {
        const char* what;
        std::vector<int> cabs;
    };
    // Block 7 does not exist; block 1 has its opamp taken by another CAM first.
    const Case cases[] = {{"block outside the chip", {7}}, {"block without room", {1}}};
    CamPtr other = makeCam({"opamp clockA n9"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "block without room") {
            ASSERT_TRUE(other->PlaceMeInChipAtCabs(target, {1}));
        }
        const std::string start = stockText(target->GetChipData());
        EXPECT_FALSE(cam->PlaceMeInChipAtCabs(target, c.cabs));
        EXPECT_FALSE(cam->IsPlacedInChip());
        EXPECT_TRUE(cam->GetClaimedCabs().empty());
        EXPECT_EQ(stockText(target->GetChipData()), start);
    }
    other->deallocateAllChipResourcesThatI_Use();
    EXPECT_EQ(stockText(target->GetChipData()), before);
}

TEST_F(ClaimsTest, AccommodationCountsTheCamsOwnClaimsAsFree)
{
    CamPtr cam = makeCam({"opamp clockA n1", "opamp clockA n2"});
    ASSERT_TRUE(cam->PlaceMeInChip(target));
    const std::string held = stockText(target->GetChipData());
    // Both blocks' opamps are the CAM's own: asking again still fits.
    EXPECT_TRUE(cam->canChipAccomodateMe(target));
    CamPtr stranger = makeCam({"opamp clockA n1"});
    EXPECT_FALSE(stranger->canChipAccomodateMe(target));
    EXPECT_EQ(stockText(target->GetChipData()), held);
    // A CAM without needs fits anywhere.
    CamPtr empty = makeCam({});
    EXPECT_TRUE(empty->canChipAccomodateMe(target));
    EXPECT_FALSE(empty->PlaceMeInChip(nullptr));
}

TEST_F(ClaimsTest, AClaimInADeletedChipIsKept)
{
    CamPtr cam = makeCam({"opamp clockA n1"});
    ASSERT_TRUE(cam->PlaceMeInChip(target));
    manager().DeleteChip(target);
    target = nullptr;
    cam->deallocateAllChipResourcesThatI_Use();
    EXPECT_TRUE(cam->IsPlacedInChip());
    EXPECT_EQ(cam->GetClaimedCabs(), (std::vector<int>{1}));
}

TEST_F(ClaimsTest, CompatibilityWithChipTypes)
{
    CamPtr cam = makeCam({"opamp clockA n1"}, "KP310R06");
    for (int t = 0; t < kChipTypeCount; ++t)
        EXPECT_EQ(cam->IsCompatibleWithChipType(t), t == 1) << GetChipTypeName(t);
    EXPECT_FALSE(cam->IsCompatibleWithChipType(-1));
    EXPECT_FALSE(cam->IsCompatibleWithChipType(kChipTypeCount));
}

TEST_F(ClaimsTest, ConnectionLinesOfInternalSignals)
{
    // Cell 1 drives "mid", cell 2 reads it; "in" and "out" are contacts and give no line here.
    std::string text = "VMVERSION: 2.2.0\nMODULE:\nMODULE_TYPE: STANDARD\nMODULE_NAME: Two\nMODULE_ID: Two\n"
                       "MODULE_VERSION: 1.0.0\nCHIPVERSION: KP410R06\nCIRCUIT:\nNETLIST: \"main\"\nCLOCKA:\n"
                       "INPUT: in 1 0 left 0 10\nOUTPUT: out 0 1 right 50 10\n"
                       "SUBNET:\nSUBNETINPUT: mid\nopamp clockA n2\nSUBNETOUTPUT: out\nENDSUBNET:\n"
                       "SUBNET:\nSUBNETINPUT: in\nopamp clockA n1\nSUBNETOUTPUT: mid\nENDSUBNET:\n"
                       "ENDNETLIST:\nENDCIRCUIT:\nENDMODULE:\n";
    const std::string path = folder.path() + "/two.cam";
    std::ofstream(path, std::ios::binary) << text;
    CamPtr cam(new CAMg("two"));
    ASSERT_EQ(cam->readloadDatafromFile(path), 0) << cam->GetAndClearLoadErrors();
    cam->myCurrentNetlistName = "main";
    ASSERT_TRUE(cam->PlaceMeInChip(target));
    cam->AddCellCab(5);
    cam->AddCellCab(6);
    std::unique_ptr<std::vector<std::string>> lines(cam->BuildSubNetConnectionList());
    // Cell 1 (index 0) holds block 1; cell 2 found no opamp left there and took block 2.
    ASSERT_EQ(lines->size(), 1u);
    EXPECT_EQ(lines->back(), " 2 6 mid  1 5 mid ");

    std::vector<int> cellCabs, claimed;
    EXPECT_EQ(cam->GetCellCabPairs("mid", cellCabs, claimed), 2);
    EXPECT_EQ(cellCabs, (std::vector<int>{6, 5}));
    EXPECT_EQ(claimed, (std::vector<int>{2, 1}));
}

TEST_F(ClaimsTest, TheRoutingDriverFeedsThePlacedCellsToTheRouter)
{
    CamPtr cam = makeCam({"opamp A1 n1 n2 clockA", "cap Cx n3 n4 clockA"});
    cam->SetOwner(target);
    ASSERT_TRUE(cam->PlaceMeInChip(target));
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    cams.AddCAM(cam.get());
    caught->messages.clear();
    EXPECT_EQ(target->RouteCircuit(), 1);
    cams.RemoveCAM(cam.get());
    Router* r = target->GetRouter();
    ASSERT_NE(r, nullptr);

    // One sub-net list per cell, with the cell's CAB, its new id and the netlist name.
    ASSERT_EQ(r->GetSubNetLists().size(), 2u);
    // The chip's first routing: the CAM's cells are fed first and take the ids 1 and 2.
    for (int cell = 0; cell < 2; ++cell) {
        EXPECT_EQ(r->GetSubNetLists()[size_t(cell)]->myCMCabId, cam->GetAllocatedCab(cell));
        EXPECT_EQ(r->GetSubNetLists()[size_t(cell)]->mySubNetListId, cell + 1);
    }
    // Each cell's components sit in its CAB and took the CAB's chip components.
    struct Part
    {
        const char* name;
        int cell;
        const char* chipComponent;
    };
    for (Part p : {Part{"A1", 0, "OA1"}, Part{"Cx", 1, "C8"}}) {
        SCOPED_TRACE(p.name);
        const vtComponent* found = nullptr;
        for (auto& k : *r->GetCabComponents(kOriginCam, cam->GetAllocatedCab(p.cell)))
            if (k->myInstanceId == p.name)
                found = k.get();
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->myAssociatedInstanceId, p.chipComponent);
        EXPECT_EQ(found->myNetlistName, "main");
        EXPECT_EQ(found->mySubNetListId, p.cell + 1);
    }
    // The input/output cells' netlists come as one list; the circuit routes and the op-amp of the
    // first cell is powered in its CAB's lower bank.
    EXPECT_NE(r->GetIOCellTokens(), nullptr);
    EXPECT_FALSE(r->HasRoutingFailed());
    const int location = r->GetCab(cam->GetAllocatedCab(0))->myHWCabLoc;
    ASSERT_GE(location, 1);
    const int lowerBank[] = {2, 4, 8, 6};
    EXPECT_EQ(r->GetRamImage()[size_t(lowerBank[location - 1])][136], 1);
    cam->deallocateAllChipResourcesThatI_Use();
}

TEST_F(ClaimsTest, PowerSettingsCheckComparesTheOpampBandwidth)
{
    target->SetChipName("Chip1");
    PowerData& power = target->GetPowerData();
    power.table["gbw_11"] = 1.5;
    power.table["gbw_00"] = 2.0;
    const std::string message = "\\b CAM named \"Chip1/Gain1\"  \\b0  should be reconfigured due to a change "
                                "in power settings\\par\n\\par\n";
    struct Case
    {
        const char* what;
        std::vector<std::string> cells;
        bool lowPower, placed, withGbw;
        int messages;
    } cases[] = {
        {"high bandwidth differs", {"opamp clockA n1"}, false, true, true, 1},
        {"low power matches", {"opamp clockA n1"}, true, true, true, 0},
        {"each opamp cell once", {"opamp cap C1 clockA n1", "opamp clockA n2"}, false, true, true, 2},
        {"no opamp", {"cap C1 clockA n1"}, false, true, true, 0},
        {"nothing claimed", {"opamp clockA n1"}, false, false, true, 0},
        {"no setting", {"opamp clockA n1"}, false, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CamPtr cam = makeCam(c.cells);
        cam->SetUserVisibleInstanceName("Gain1");
        cam->SetOwner(target);
        target->lowPower = c.lowPower;
        if (c.withGbw)
            cam->SetDoubleVariable("GBW_MHz", 2.0);
        if (c.placed) {
            ASSERT_TRUE(cam->PlaceMeInChip(target));
        }
        cam->GetAndClearLoadErrors();
        EXPECT_EQ(cam->CheckPowerSettings(), c.messages == 0);
        std::string expected;
        for (int i = 0; i < c.messages; ++i)
            expected += message;
        EXPECT_EQ(cam->GetErrorText(), expected);
        cam->deallocateAllChipResourcesThatI_Use();
    }
    // Without an owner chip nothing is checked.
    CamPtr loose = makeCam({"opamp clockA n1"});
    loose->SetDoubleVariable("GBW_MHz", 9.0);
    EXPECT_TRUE(loose->CheckPowerSettings());
}

} // namespace
