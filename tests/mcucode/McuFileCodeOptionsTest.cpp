/*
 * Checks the generator's options: single values and file settings that are read back as set, and
 * three maps keyed by chip pointer. Asking a getter about a chip enters its default in the map, so
 * the tests that compare whole maps depend on which getters ran before. Deleting a chip through
 * the manager takes its entries out again. SetDefaults treats the three maps differently, which
 * has a test of its own.
 */
#include "McuTestSupport.h"

#include "platform/Folders.h"
#include "tests/chip/ChipTestSupport.h"

using namespace mcutest;

namespace {

class McuFileCodeOptionsTest : public vemo::test::ChipFixture
{
protected:
    void SetUp() override
    {
        ChipFixture::SetUp();
        opts.SetDefaults();
    }
    McuFileCodeOptions opts;
};

} // namespace

TEST_F(McuFileCodeOptionsTest, Defaults)
{
    // Each value is first moved off its default, so one that SetDefaults passed over would show
    // below.
    opts.SetPrefix("x_");
    opts.SetTruncate(false);
    opts.SetTruncateCount(3);
    opts.SetCrc16Mode(2);
    opts.SetFileSettings({false, "a/", "b/", "A", "B", "C", "D"});
    opts.SetDefaults();
    EXPECT_EQ(opts.GetPrefix(), "kp_");
    EXPECT_TRUE(opts.IsTruncate());
    EXPECT_EQ(opts.GetTruncateCount(), 31);
    EXPECT_EQ(opts.GetCrc16Mode(), 0);
    const McuFileSettings f = opts.GetFileSettings();
    EXPECT_TRUE(f.useCircuitDir);
    EXPECT_EQ(f.specified, GetCircuitsFolder());
    EXPECT_EQ(f.directory, GetCircuitsFolder());
    EXPECT_EQ(f.apiH + f.apiC + f.modH + f.modC, "ApiCodeApiCodeCAMCodeCAMCode");
}

TEST_F(McuFileCodeOptionsTest, FileSettingsRoundTrip)
{
    opts.SetFileSettings({false, "given/", "dir/", "Api", "Impl", "Mh", "Mc"});
    const McuFileSettings f = opts.GetFileSettings();
    EXPECT_FALSE(f.useCircuitDir);
    // Six different texts joined in a fixed order: two fields swapped on the way in or out would
    // change the result.
    EXPECT_EQ(f.specified + f.directory + f.apiH + f.apiC + f.modH + f.modC, "given/dir/ApiImplMhMc");
}

TEST_F(McuFileCodeOptionsTest, ANewChipGetsItsDefaultsAndKeepsThem)
{
    chip* c = addChip();
    // Must come before the getters below, which fill the maps.
    EXPECT_TRUE(opts.GetPrimaryConfigMap().empty());
    EXPECT_TRUE(opts.IsPrimaryConfigOn(c));
    EXPECT_FALSE(opts.IsClocksOn(c));
    EXPECT_EQ(opts.GetReconfigSettings(c), (ReconfigSettings{false, 64, 32}));
    // Entered on first asking.
    EXPECT_EQ(opts.GetPrimaryConfigMap(), (std::map<const chip*, bool>{{c, true}}));
    EXPECT_EQ(opts.GetClocksMap(), (std::map<const chip*, bool>{{c, false}}));
    EXPECT_EQ(opts.GetReconfigSettingsMap().size(), 1u);
    opts.SetPrimaryConfigOn(c, false);
    opts.SetClocksOn(c, true);
    opts.SetReconfigSettings(c, true, 128, 16);
    EXPECT_FALSE(opts.IsPrimaryConfigOn(c));
    EXPECT_TRUE(opts.IsClocksOn(c));
    EXPECT_EQ(opts.GetReconfigSettings(c), (ReconfigSettings{true, 128, 16}));
}

TEST_F(McuFileCodeOptionsTest, SetDefaultsEmptiesOnlyTheReconfigurationMap)
{
    chip* a = addChip();
    chip* b = addChip();
    opts.SetPrimaryConfigOn(a, false);
    opts.SetClocksOn(b, true);
    opts.SetReconfigSettings(a, true, 100, 10);
    opts.SetDefaults();
    EXPECT_TRUE(opts.GetReconfigSettingsMap().empty());
    // The whole map is compared: b was never asked about here, so it has no entry, and a keeps its
    // false through SetDefaults.
    EXPECT_EQ(opts.GetPrimaryConfigMap(), (std::map<const chip*, bool>{{a, false}}));
    EXPECT_EQ(opts.GetClocksMap(), (std::map<const chip*, bool>{{b, true}}));
    // Asked last, because this getter enters a again and the map would no longer be empty. The 100
    // and 10 set above are gone.
    EXPECT_EQ(opts.GetReconfigSettings(a), (ReconfigSettings{false, 64, 32}));
}

TEST_F(McuFileCodeOptionsTest, ChipsThatLeftTheDesignArePruned)
{
    chip* a = addChip();
    chip* b = addChip();
    opts.SetPrimaryConfigOn(a, false);
    opts.SetClocksOn(a, true);
    opts.SetReconfigSettings(a, true, 100, 10);
    opts.SetPrimaryConfigOn(b, false);
    // A saved entry whose chip was not found.
    opts.SetClocksOn(nullptr, true);
    // One deletion has to clear a from all three maps and leave b's entry alone. The null key must
    // not show up in the clocks map either.
    manager().DeleteChip(a);
    EXPECT_EQ(opts.GetPrimaryConfigMap(), (std::map<const chip*, bool>{{b, false}}));
    EXPECT_TRUE(opts.GetClocksMap().empty());
    EXPECT_TRUE(opts.GetReconfigSettingsMap().empty());
    // A later chip at the freed address is a new chip with the defaults.
    chip* c = addChip();
    EXPECT_TRUE(opts.IsPrimaryConfigOn(c));
    EXPECT_FALSE(opts.IsClocksOn(c));
}

TEST_F(McuFileCodeOptionsTest, AnEntryOfAGoneChipIsNotInheritedThroughItsAddress)
{
    chip* a = addChip();
    opts.SetClocksOn(a, true);
    // Kept for comparing addresses only; the chip behind it is gone after the next line.
    const chip* oldAddress = a;
    // No option is read between this deletion and the new chips, so a stale entry cannot be
    // dropped by a read in between.
    manager().DeleteChip(a);
    // Make new chips until one reuses the address (the allocator usually gives it back at once).
    std::vector<chip*> made;
    // The chips made so far stay alive, so each try gets a different address. If none of the eight
    // matches, the expectation below still holds for chips that are simply new.
    for (int i = 0; i < 8; ++i) {
        made.push_back(addChip());
        if (made.back() == oldAddress)
            break;
    }
    for (chip* c : made)
        EXPECT_FALSE(opts.IsClocksOn(c));
}
