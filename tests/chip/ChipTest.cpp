// The chip object: types, divisor table, identification and load order, labels, clocks; the manager.
#include <QLineEdit>
#include <gtest/gtest.h>

#include "ChipTestSupport.h"
#include "cam/CAMg.h"
#include "config/Router.h"
#include "foundation/EditableText.h"

using namespace vemo::test;

// Type numbers run from 0 to 3, and 4 is the answer for a name that is not known. Names must match
// in case as well, so "kp411r06" gives 4. Numbers outside the range give empty texts and are not
// reconfigurable.
TEST(ChipTypes, NamesAndFamilies)
{
    EXPECT_EQ(GetChipTypeName(0), "KP410R06");
    EXPECT_EQ(GetChipTypeName(3), "KP311R06");
    EXPECT_EQ(GetChipTypeName(4), "");
    EXPECT_EQ(GetChipTypeName(-1), "");
    EXPECT_EQ(ChipTypeFromName("KP411R06"), 2);
    EXPECT_EQ(ChipTypeFromName("kp411r06"), 4);
    EXPECT_EQ(ChipTypeFromName("KP999"), 4);
    EXPECT_TRUE(IsReconfigurableChipType(0));
    EXPECT_FALSE(IsReconfigurableChipType(1));
    EXPECT_TRUE(IsReconfigurableChipType(2));
    EXPECT_FALSE(IsReconfigurableChipType(3));
    EXPECT_FALSE(IsReconfigurableChipType(4));
    EXPECT_EQ(GetChipFamilyPrefix(1), "KPx10_");
    EXPECT_EQ(GetChipFamilyPrefix(2), "KPx11_");
    EXPECT_EQ(GetChipFamilyPrefix(4), "");
}

// An entry holds a divisor and the two register codes that produce it. Code 0 divides by 1 and
// code n by 2n, and the two factors are multiplied: {4, 0, 2} is 1 * 4, and the last entry is 510
// * 510 = 260100. Codes 1 and 1 would also give 4, but the table keeps one entry for a divisor,
// which the strictly rising order below confirms.
TEST(ChipDivisors, TableValues)
{
    const auto& t = chip::ChopperDivisorTable();
    ASSERT_EQ(int(t.size()), chip::kChopperFilled);
    EXPECT_EQ(t[0], (ChopperDivisor{1, 0, 0}));
    EXPECT_EQ(t[1], (ChopperDivisor{2, 0, 1}));
    EXPECT_EQ(t[2], (ChopperDivisor{4, 0, 2}));
    EXPECT_EQ(t[3], (ChopperDivisor{6, 0, 3}));
    EXPECT_EQ(t.back(), (ChopperDivisor{510 * 510, 255, 255}));
    for (size_t i = 1; i < t.size(); ++i)
        ASSERT_LT(t[i - 1].divisor, t[i].divisor);
}

TEST_F(ChipFixture, DivisorLookups)
{
    chip* c = addChip();
    EXPECT_EQ(c->FindChopperDivisorCodes(64), (ChopperDivisor{64, 0, 32}));
    int i = c->FindChopperDivisorIndex(64);
    ASSERT_GE(i, 0);
    EXPECT_EQ(c->GetDivisorTableEntry(i), (ChopperDivisor{64, 0, 32}));
    // No pair of codes gives 3, since the factors are 1 or even. The index lookup then answers -1
    // and the code lookup all zeros, so a caller can tell a miss by divisor 0.
    EXPECT_EQ(c->FindChopperDivisorIndex(3), -1);
    EXPECT_EQ(c->FindChopperDivisorCodes(3), (ChopperDivisor{0, 0, 0}));
    // An index on either side of the table gives a default entry instead of reading outside it.
    EXPECT_EQ(c->GetDivisorTableEntry(-1), (ChopperDivisor{}));
    EXPECT_EQ(c->GetDivisorTableEntry(chip::kChopperFilled), (ChopperDivisor{}));
    EXPECT_EQ(chip::DivisorToRegisterValue(64), 32);
    // The register value is half the divisor, rounded down, so the odd divisor 9 gives 4, the same
    // as 8.
    EXPECT_EQ(chip::DivisorToRegisterValue(9), 4);
}

TEST_F(ChipFixture, NewChipDefaults)
{
    // Set before the chip is made, because a new chip takes its master clock from the host.
    host.frequency = 1000.0;
    chip* c = addChip(2);
    EXPECT_EQ(c->GetObjectType(), DRAWABLE_CHIP);
    EXPECT_EQ(c->GetChipName(), "chip1");
    EXPECT_EQ(c->GetChipType(), 2);
    EXPECT_TRUE(c->IsReconfigurable());
    EXPECT_DOUBLE_EQ(c->masterClock, 1000.0);
    EXPECT_DOUBLE_EQ(c->systemClock, 1000.0);
    // The default chopper divisor is 64: 1000 / 64 = 15.625.
    EXPECT_DOUBLE_EQ(c->GetChopperClock(), 15.625);
    // The default divisors are 4, 1, 8 and 64, applied to the system clock of 1000.
    const double core[4] = {250, 1000, 125, 15.625};
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(c->GetCoreClockFrequency(i), core[i]) << i;
    EXPECT_EQ(c->GetId2(), 255);
    EXPECT_EQ(c->GetOutclk(), 0);
    EXPECT_FALSE(c->lowPower);
    EXPECT_TRUE(c->cfgflgActivateEnable);
    EXPECT_EQ(c->GetChipData().GetCabCount(), 4);
    EXPECT_EQ(c->GetChipData().chipTypeName, "KP411R06");
    EXPECT_EQ(c->GetClipboardText(), "CHIP: chip1\r\n");
    // addChip places the corner at 10, 10 by default, while the origin is the middle of the body,
    // 10 further on both axes.
    EXPECT_DOUBLE_EQ(c->GetOrigin().x, 20.0);
    EXPECT_DOUBLE_EQ(c->GetOrigin().y, 20.0);
    // The name label stands centred below the body, its paths at the centre and both corners.
    ASSERT_NE(c->GetNameLabel(), nullptr);
    // The body reaches down to 30, so the label starts 0.2 below it.
    EXPECT_DOUBLE_EQ(c->GetNameLabel()->GetPosition().y, 30.2);
    const auto& paths = c->GetNameLabel()->GetTextPaths();
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[0]->anchorCode, 3);
    EXPECT_DOUBLE_EQ(paths[0]->first.x, 20.0);
    EXPECT_EQ(paths[1]->anchorCode, 6);
    EXPECT_DOUBLE_EQ(paths[1]->first.x, 30.0);
    EXPECT_EQ(paths[2]->anchorCode, 0);
    EXPECT_DOUBLE_EQ(paths[2]->first.x, 10.0);
    EXPECT_EQ(c->GetId1Label()->GetText(), "1");
    EXPECT_EQ(c->GetId2Label()->GetText(), "255");
    EXPECT_FALSE(c->GetId1Label()->IsEditable());
    // The number in a default name goes up with the next chip, so the two names differ.
    EXPECT_EQ(addChip()->GetChipName(), "chip2");
}

// A type number outside the known ones still gives a usable chip object, but with an empty type
// name and no blocks, and a message is shown.
TEST_F(ChipFixture, UnknownTypeHasNoResourcesAndNoTableLookup)
{
    chip* c = addChip(7);
    EXPECT_EQ(c->GetChipTypeNameText(), "");
    EXPECT_EQ(c->GetChipData().GetCabCount(), 0);
    EXPECT_FALSE(caught->messages.empty());
}

TEST_F(ChipFixture, LowestFreeId1)
{
    EXPECT_EQ(addChip()->GetId1(), 1);
    manager().DeleteAllChips();
    chip* a = addChip();
    chip* b = addChip();
    chip* d = addChip();
    // Leaves 3 as the gap between 1, 2 and 4; the next chip must fill it instead of taking 5.
    a->SetId1(1);
    b->SetId1(2);
    d->SetId1(4);
    EXPECT_EQ(addChip()->GetId1(), 3);
    // All 254 used: 1 again.
    manager().DeleteAllChips();
    std::vector<chip*> all;
    for (int i = 1; i <= 254; ++i) {
        chip* c = new chip(0, 0, 0);
        // The constructor has already picked a number, so it is overwritten to be sure that 1 to
        // 254 are all in use.
        c->SetId1(i);
        manager().AddChip(c);
    }
    chip* extra = new chip(0, 0, 0);
    // With no number free the chip is still made and shares 1 with another chip, so this number
    // alone does not identify a chip. The label accepts 255 as well, but it is not given out
    // automatically.
    EXPECT_EQ(extra->GetId1(), 1);
    // Handing the chip to the manager also lets TearDown delete it.
    manager().AddChip(extra);
}

TEST_F(ChipFixture, LoadOrderRules)
{
    chip* a = addChip();
    EXPECT_EQ(a->GetLoadOrder(), 1);
    // Leaves 1 to 6 free. The next chip still gets 8, because a new load order is one above the
    // highest in use, unlike the first id, which fills gaps.
    a->SetLoadOrder(7);
    chip* b = addChip();
    EXPECT_EQ(b->GetLoadOrder(), 8);
    // Load orders run from 1 to 999, and a number held by another chip is refused.
    EXPECT_FALSE(b->IsLoadOrderAvailable(0));
    EXPECT_FALSE(b->IsLoadOrderAvailable(1000));
    EXPECT_FALSE(b->IsLoadOrderAvailable(7));
    EXPECT_TRUE(b->IsLoadOrderAvailable(8)); // its own
    EXPECT_TRUE(b->IsLoadOrderAvailable(999));
}

TEST_F(ChipFixture, LabelValidators)
{
    chip* a = addChip();
    chip* b = addChip();
    // Occupies 5, so that the case "5" below is refused as taken and not as out of range.
    a->SetLoadOrder(5);
    struct Case
    {
        // A validator gets the typed text and the object id of the chip. It returns whether the
        // text is accepted and, if so, writes the value into that chip.
        bool (*validator)(const std::string&, int);
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {&chip::OnLoadOrderLabelEdited, "0", false},   {&chip::OnLoadOrderLabelEdited, "1000", false},
        {&chip::OnLoadOrderLabelEdited, "5", false},   {&chip::OnLoadOrderLabelEdited, "12", true},
        {&chip::OnLoadOrderLabelEdited, "abc", false}, {&chip::OnId1LabelEdited, "256", false},
        {&chip::OnId1LabelEdited, "0", false},         {&chip::OnId1LabelEdited, "255", true},
        {&chip::OnId2LabelEdited, "256", false},       {&chip::OnId2LabelEdited, "17x", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.validator(c.text, b->GetId()), c.accepted) << c.text;
    // The cases ran in order on the same chip, so the accepted values remain: 12, 255 and 17. The
    // refused ones left no trace, and "17x" counted as its leading digits.
    EXPECT_EQ(b->GetLoadOrder(), 12);
    EXPECT_EQ(b->GetLoadOrderLabel()->GetText(), "12");
    EXPECT_EQ(b->GetId1(), 255);
    EXPECT_EQ(b->GetId2(), 17);
    EXPECT_FALSE(chip::OnId1LabelEdited("3", 999999)); // no such chip

    host.modified = 0;
    EXPECT_TRUE(chip::OnLoadOrderLabelEdited("20", b->GetId()));
    // Editing the load order does not mark the design as modified, while editing the first id
    // marks it once.
    EXPECT_EQ(host.modified, 0);
    EXPECT_TRUE(chip::OnId1LabelEdited("20", b->GetId()));
    EXPECT_EQ(host.modified, 1);
}

namespace {
struct Recorder : ChipObserver
{
    std::vector<std::string> events;
    // When set, the observer takes itself off this manager's list from inside the callback, while
    // the manager is still notifying.
    ChipManager* removeSelfFrom = nullptr;
    void OnChipAdded(chip* c) override { events.push_back("added " + c->GetChipName()); }
    void OnChipRemoved(chip* c) override
    {
        // Reads the name during the callback, so the manager must notify while the chip is still
        // alive.
        events.push_back("removed " + c->GetChipName());
        if (removeSelfFrom)
            removeSelfFrom->RemoveObserver(this);
    }
    void OnAllChipsRemoved() override { events.push_back("all"); }
};
} // namespace

TEST_F(ChipFixture, ManagerNotifiesAndOwns)
{
    Recorder r;
    manager().AddObserver(&r);
    // Adding the observer again has no effect; otherwise the events below would come in pairs.
    manager().AddObserver(&r);
    chip* a = new chip(0, 0, 0);
    manager().AddChip(a);
    manager().AddChip(a);
    EXPECT_EQ(manager().GetChipCount(), 1);
    // The second AddChip does not register the chip twice, but it does notify again.
    EXPECT_EQ(r.events, (std::vector<std::string>{"added chip1", "added chip1"}));
    chip* b = addChip();
    r.events.clear();
    // Deleting through the manager reports the removal once, although a chip's own destruction
    // also takes it off the registry.
    manager().DeleteChip(a);
    EXPECT_EQ(r.events, (std::vector<std::string>{"removed chip1"}));
    EXPECT_FALSE(manager().ContainsChip(a));
    r.events.clear();
    delete b; // a registered chip deleted directly leaves the registry once
    EXPECT_EQ(r.events, (std::vector<std::string>{"removed chip2"}));
    addChip();
    addChip();
    r.events.clear();
    manager().DeleteAllChips();
    // Deleting all chips sends this one event in place of a removal event for each chip.
    EXPECT_EQ(r.events, (std::vector<std::string>{"all"}));
    EXPECT_TRUE(manager().IsEmpty());
    manager().DeleteChip(nullptr);
    // The recorder is a local, so it must leave the manager's list before the test ends.
    manager().RemoveObserver(&r);
}

TEST_F(ChipFixture, ObserverMayRemoveItselfWhileNotified)
{
    Recorder first, second;
    first.removeSelfFrom = &manager();
    manager().AddObserver(&first);
    manager().AddObserver(&second);
    chip* a = addChip();
    manager().RemoveChip(a);
    // The chip is no longer registered, yet removal is reported again. The second observer
    // therefore sees three events, while the first left during the first removal and sees two.
    manager().RemoveChip(a);
    EXPECT_EQ(first.events.size(), 2u);  // added, removed once
    EXPECT_EQ(second.events.size(), 3u); // added, removed twice
    manager().RemoveObserver(&second);
    // RemoveChip takes the chip off the registry without deleting it, so the test has to.
    delete a;
}

TEST_F(ChipFixture, ManagerOrderIsObjectIdOrder)
{
    std::vector<chip*> made;
    for (int i = 0; i < 5; ++i)
        made.push_back(new chip(0, 0, 0));
    // Registered out of order, walked in id order.
    for (int i : {3, 0, 4, 1, 2})
        manager().AddChip(made[size_t(i)]);
    int last = 0;
    for (auto it = manager().Begin(); it != manager().End(); ++it) {
        EXPECT_GT((*it)->GetId(), last);
        last = (*it)->GetId();
    }
    // Two chips of the same name: the one with the lower object id is found.
    made[4]->SetChipName("same");
    made[2]->SetChipName("same");
    // Object ids rise in the order of creation, so made[2] wins although made[4] got the name
    // first.
    EXPECT_EQ(manager().FindChip(ChipFromName("same")), made[2]);
    EXPECT_EQ(manager().FindChip(ChipFromName("none")), nullptr);
    auto names = manager().GetChipNameList();
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[0].objectId, made[0]->GetId());
}

TEST_F(ChipFixture, RoutingDriverWithoutCamsRoutesTheEmptyChip)
{
    chip* c = addChip();
    EXPECT_EQ(c->GetRouter(), nullptr);
    // Drops what creating the chip may have reported, so that the check below covers the routing
    // alone.
    caught->messages.clear();
    EXPECT_EQ(c->RouteCircuit(), 1);
    ASSERT_NE(c->GetRouter(), nullptr);
    EXPECT_FALSE(c->GetRouter()->HasRoutingFailed());
    EXPECT_TRUE(caught->messages.empty());
    // The always-on chip bits: CRCdisable and GPWRUP.
    EXPECT_EQ(c->GetRouter()->GetRamImage()[0][184], 1);
    EXPECT_EQ(c->GetRouter()->GetRamImage()[1][112], 1);
    // Sub-net indexes start at 1 after the placeholder and continue over routings; each of the six
    // input/output cells registers its one cell at every routing.
    EXPECT_EQ(c->RegisterSubNetOwner(nullptr), 7);
    EXPECT_EQ(c->RegisterSubNetOwner(nullptr), 8);
    c->RouteCircuit();
    // The first routing used 1 to 6 and the two calls above 7 and 8. The second routing's six
    // cells take 9 to 14, which leaves 15.
    EXPECT_EQ(c->RegisterSubNetOwner(nullptr), 15);
    EXPECT_EQ(c->GetSubNetOwners().front(), 1);
    EXPECT_EQ(c->GetSubNetOwners()[1], c->FindCAM("OutputCell1")->GetId());
}

TEST_F(ChipFixture, IoCellFilesOfTheFamily)
{
    // Without the shipped cell files.
    for (const char* n : {"KPx10_input.cam", "KPx10_inmux.cam", "KPx10_output.cam", "KPx11_input.cam",
                          "KPx11_inmux.cam", "KPx11_output.cam"})
        std::filesystem::remove(folder.dataFolder() + n);
    chip* c = addChip(2);
    caught->messages.clear();
    EXPECT_FALSE(c->FindIOCellFiles());
    ASSERT_EQ(caught->messages.size(), 1u);
    const std::string& t = caught->messages[0].text;
    // One message lists all missing files; finding its first line at position 0 means that the
    // text begins with it.
    EXPECT_EQ(t.rfind("Missing file(s):\n", 0), 0u);
    EXPECT_NE(t.find("The IO cell file KPx11_input.cam was not found in path " + folder.dataFolder()),
              std::string::npos);
    EXPECT_NE(t.find("KPx11_inmux.cam"), std::string::npos);
    EXPECT_NE(t.find("KPx11_output.cam"), std::string::npos);

    std::filesystem::create_directories(folder.dataFolder() + "cells/x11");
    // The files lie two folders down and one is spelled in capitals, so the search must go into
    // subfolders and ignore case. The x10 input file is there for the chip of the other family
    // below.
    for (const char* n : {"KPx11_input.cam", "KPx11_INMUX.cam", "KPx11_output.cam", "KPx10_input.cam"})
        writeFileBytes(folder.dataFolder() + "cells/x11/" + n, "");
    const std::string cwd = std::filesystem::current_path().string();
    caught->messages.clear();
    EXPECT_TRUE(c->FindIOCellFiles());
    EXPECT_TRUE(caught->messages.empty());
    EXPECT_NE(c->GetInputCellFile().find("KPx11_input.cam"), std::string::npos);
    // The path keeps the spelling found on disk, which a case-sensitive file system needs to open
    // the file.
    EXPECT_NE(c->GetInmuxCellFile().find("KPx11_INMUX.cam"), std::string::npos);
    EXPECT_NE(c->GetOutputCellFile().find("KPx11_output.cam"), std::string::npos);
    // The search must leave the working directory as it was, or relative paths used afterwards
    // would point elsewhere.
    EXPECT_EQ(std::filesystem::current_path().string(), cwd);
    // A chip of the other family looks for its own names.
    chip* other = addChip(1);
    caught->messages.clear();
    EXPECT_FALSE(other->FindIOCellFiles());
    ASSERT_EQ(caught->messages.size(), 1u);
    EXPECT_NE(caught->messages[0].text.find("KPx10_output.cam"), std::string::npos);
    // The input file of this family was found in the subfolder, so the message must not name it.
    EXPECT_EQ(caught->messages[0].text.find("KPx10_input.cam"), std::string::npos);
}
