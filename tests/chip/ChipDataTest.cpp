// The chip resource file reader, the stock's copy rules and the four shipped resource files.
#include <gtest/gtest.h>

#include "ChipTestSupport.h"
#include "chip/ChipData.h"
#include "chip/ChipTypes.h"

using namespace vemo::test;

namespace {

// Checks how resource text becomes a ChipData: blocks, component counts, clocks and reported
// messages. readText is the usual path: it stores the text as the type's .cfg file in a temporary
// program folder, then loads it under the chip name chip1. Loading itself reports problems, so
// tests that look at messages create their MessageCatcher first. The map and copy tests build
// their data in memory instead, and the last two tests probe the upper limits on counts and
// blocks.
ChipData readText(TempProgramFolder& folder, const std::string& text, const std::string& type = "TEST")
{
    folder.writeData(type + ".cfg", text);
    ChipData d;
    d.LoadConfigFile("chip1", type);
    return d;
}

std::vector<std::string> namesOf(const ComponentMap& m)
{
    std::vector<std::string> out;
    for (const ComponentType* e : m.Ordered())
        out.push_back(e->name);
    return out;
}

} // namespace

TEST(ChipData, ReadsTheExampleFile)
{
    TempProgramFolder folder;
    MessageCatcher caught;
    ChipData d =
        readText(folder, "// chip-level resources\nCHIP:\nLUT 1\ncounter 1\n// first analog block\n"
                         "CAB: 1\nopamp 2\ncomp 1\ncap 8\nclocks 4 2\nCAB: 2\nopamp 2\ncomp 1\ncap 8\n"
                         "clocks 4 2\n");
    EXPECT_TRUE(caught.messages.empty());
    EXPECT_EQ(d.chipName, "chip1");
    EXPECT_EQ(d.chipTypeName, "TEST");
    ASSERT_EQ(d.GetCabCount(), 2);
    EXPECT_EQ(d.cabs[0].name, "CAB1");
    EXPECT_EQ(d.cabs[1].name, "CAB2");
    ASSERT_NE(d.globalComponents.Find("LUT"), nullptr);
    EXPECT_EQ(d.globalComponents.Find("counter")->count, 1);
    // GetCab counts from 1 while the cabs vector counts from 0, so GetCab(2) is cabs[1].
    const CAB& cab = *d.GetCab(2);
    EXPECT_EQ(cab.Components().Find("cap")->count, 8);
    EXPECT_EQ(cab.Components().Find("cap")->available, 8);
    // The first number of a clocks line is the number of clocks, the second how many may be in use
    // at once.
    EXPECT_EQ(cab.Clocks().clockCount, 4);
    EXPECT_EQ(cab.Clocks().maxClocksInUse, 2);
    EXPECT_EQ(cab.Clocks().slotCounts, std::vector<int>(4, 0));
    // Numbers on either side of the valid range 1 to 2 give null, so callers can probe without
    // checking the count first.
    EXPECT_EQ(d.GetCab(0), nullptr);
    EXPECT_EQ(d.GetCab(3), nullptr);
}

TEST(ChipData, ReaderRules)
{
    TempProgramFolder folder;
    MessageCatcher caught;
    // The first line stands before any CHIP: or CAB: header and is dropped without a message.
    // Repeated names add up, so cap becomes 2 + 3 = 5, while a count of zero or below creates no
    // entry and is not reported either.
    ChipData d = readText(folder, "ignored 5\n \t// indented comment\nCAB: A\ncap 2\ncap 3\nzero 0\nneg -2\n"
                                  "CHIP:\nclocks 7\nextra 1\n");
    EXPECT_TRUE(caught.messages.empty());
    EXPECT_EQ(d.globalComponents.Find("ignored"), nullptr);
    ASSERT_NE(d.globalComponents.Find("clocks"), nullptr); // an ordinary name at chip level
    EXPECT_EQ(d.globalComponents.Find("clocks")->count, 7);
    ASSERT_EQ(d.GetCabCount(), 1);
    const ComponentType* cap = d.GetCab(1)->Components().Find("cap");
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(cap->count, 5);
    EXPECT_EQ(cap->available, 5);
    EXPECT_EQ(d.GetCab(1)->Components().Find("zero"), nullptr);
    EXPECT_EQ(d.GetCab(1)->Components().Find("neg"), nullptr);
    EXPECT_EQ(d.GetCab(1)->Clocks().clockCount, 0); // no clocks line: no slots
}

TEST(ChipData, FileWithoutBlocksAndMissingFile)
{
    TempProgramFolder folder;
    MessageCatcher caught;
    // A file with only a CHIP: section is valid: it has no blocks and causes no message.
    ChipData none = readText(folder, "CHIP:\nLUT 1\n");
    EXPECT_EQ(none.GetCabCount(), 0);
    EXPECT_TRUE(caught.messages.empty());

    ChipData missing;
    // The load returns true even though the file is absent. The failure shows in the message, and
    // the chip keeps its name with an empty stock.
    EXPECT_TRUE(missing.LoadConfigFile("c", "NOSUCH"));
    ASSERT_EQ(caught.messages.size(), 1u);
    EXPECT_EQ(caught.messages[0].text, "Cannot open file:  " + folder.dataFolder() + "NOSUCH.cfg");
    EXPECT_EQ(caught.messages[0].caption, "File open error");
    EXPECT_EQ(missing.chipName, "c");
    EXPECT_EQ(missing.GetCabCount(), 0);
    EXPECT_TRUE(missing.globalComponents.Empty());
}

TEST(ChipData, UnreadableLinesAreReportedWithFileAndLine)
{
    TempProgramFolder folder;
    MessageCatcher caught;
    ChipData d = readText(folder, "CHIP:\nLUT 1\nnocount\nCAB: 1\ncap 8\nclocks 4\nopamp x\nCAB:\ncomp 1\n");
    // All four problems are gathered into a single message, so the user is not stopped once per
    // line.
    ASSERT_EQ(caught.messages.size(), 1u);
    const std::string& t = caught.messages[0].text;
    const std::string path = folder.dataFolder() + "TEST.cfg";
    EXPECT_NE(t.find(path + "(3)"), std::string::npos) << t;
    EXPECT_NE(t.find(path + "(6)"), std::string::npos) << t;
    EXPECT_NE(t.find(path + "(7)"), std::string::npos) << t;
    EXPECT_NE(t.find(path + "(8)"), std::string::npos) << t;
    // Nothing of an earlier line is taken over.
    EXPECT_EQ(d.globalComponents.Size(), 1);
    ASSERT_EQ(d.GetCabCount(), 2);
    EXPECT_EQ(d.GetCab(1)->Components().Find("opamp"), nullptr);
    // Half a clocks line sets nothing: the 4 that could be read is not kept.
    EXPECT_EQ(d.GetCab(1)->Clocks().clockCount, 0);
    EXPECT_EQ(d.GetCab(2)->Components().Find("comp")->count, 1);
}

TEST(ChipData, LongLineIsReadAsSeveralLines)
{
    TempProgramFolder folder;
    MessageCatcher caught;
    std::string longName(300, 'a');
    ChipData d = readText(folder, "CHIP:\n" + longName + " 4\nLUT 1\n");
    // 255 characters form the first piece (no count: reported), the rest is "aaaa... 4".
    EXPECT_EQ(caught.messages.size(), 1u);
    // The 300 letters lose 255 to the first piece, which leaves 45 of them in front of the count
    // 4.
    EXPECT_NE(d.globalComponents.Find(std::string(45, 'a')), nullptr);
    EXPECT_NE(d.globalComponents.Find("LUT"), nullptr);
}

TEST(ChipData, MapOrderFollowsTheBuckets)
{
    ComponentMap m;
    for (const char* n : {"opamp", "comp", "cap", "SAR", "swap", "CABbus", "lut", "LUT", "counter"})
        m.Set(ComponentType(n, 1, 1));
    std::vector<std::string> names = namesOf(m);
    // Only the order of the buckets is checked here; names that share a bucket may stand either
    // way round.
    for (size_t i = 1; i < names.size(); ++i)
        EXPECT_LE(ComponentMap::BucketOf(names[i - 1]), ComponentMap::BucketOf(names[i]));
    // Two names of one bucket: the newer comes first; a copy lists them the other way round.
    std::string a = "a", b;
    // Tries two-letter names from "ba" onwards until one shares the bucket of "a". Both loops stop
    // through b.empty(), so the first match is kept.
    for (char c = 'b'; c <= 'z' && b.empty(); ++c)
        for (char d = 'a'; d <= 'z' && b.empty(); ++d) {
            std::string t{c, d};
            if (ComponentMap::BucketOf(t) == ComponentMap::BucketOf(a))
                b = t;
        }
    ASSERT_FALSE(b.empty());
    ComponentMap two;
    two.Set(ComponentType(a, 1, 1));
    two.Set(ComponentType(b, 1, 1));
    EXPECT_EQ(namesOf(two), (std::vector<std::string>{b, a}));
    ComponentMap copy(two);
    EXPECT_EQ(namesOf(copy), (std::vector<std::string>{a, b}));
}

TEST(ChipData, AssignIsADeepCopy)
{
    ChipData d("n", "t");
    d.AddGlobalComponent("LUT", 1);
    CAB cab("CAB1");
    cab.AddComponent("cap", 8);
    // Creates the four slots, which the write to slotCounts[0] below relies on.
    cab.SetClocks(4, 3);
    d.cabs.push_back(cab);
    ChipData copy;
    copy.Assign(d);
    // The copy is changed at three depths: a block's component, a block's clock slots and a
    // chip-level component. If any of them were shared, the original would change too.
    copy.GetCab(1)->Components().Find("cap")->available = 2;
    copy.GetCab(1)->componentList.clockList.slotCounts[0] = 5;
    copy.globalComponents.Find("LUT")->available = 0;
    EXPECT_EQ(d.GetCab(1)->Components().Find("cap")->available, 8);
    EXPECT_EQ(d.GetCab(1)->Clocks().slotCounts[0], 0);
    EXPECT_EQ(d.globalComponents.Find("LUT")->available, 1);
    EXPECT_EQ(copy.chipName, "n");
    EXPECT_EQ(copy.chipTypeName, "t");
}

TEST(ChipData, ShippedResourceFiles)
{
    TempProgramFolder folder;
    folder.copyShippedData();
    MessageCatcher caught;
    for (int type = 0; type < kChipTypeCount; ++type) {
        const std::string name = GetChipTypeName(type);
        ChipData d;
        d.LoadConfigFile("chip1", name);
        // The catcher lives across the whole loop, so a message from one type also fails the types
        // after it.
        EXPECT_TRUE(caught.messages.empty()) << name;
        EXPECT_EQ(d.GetLoadErrors(), "") << name;
        EXPECT_EQ(namesOf(d.globalComponents).size(), 2u) << name;
        EXPECT_EQ(d.globalComponents.Find("LUT")->count, 1) << name;
        EXPECT_EQ(d.globalComponents.Find("counter")->count, 1) << name;
        ASSERT_EQ(d.GetCabCount(), 4) << name;
        for (int b = 1; b <= 4; ++b) {
            const CAB& cab = *d.GetCab(b);
            EXPECT_EQ(cab.name, "CAB" + std::to_string(b));
            const std::pair<const char*, int> want[] = {{"cap", 8},  {"opamp", 2},  {"comp", 1}, {"SAR", 1},
                                                        {"swap", 1}, {"CABbus", 2}, {"lut", 1}};
            // Together with the seven lookups below, the size check also catches an extra entry
            // that no lookup would ask for.
            EXPECT_EQ(cab.Components().Size(), 7) << name;
            for (auto [n, c] : want) {
                ASSERT_NE(cab.Components().Find(n), nullptr) << name << " " << n;
                EXPECT_EQ(cab.Components().Find(n)->count, c) << name << " " << n;
            }
            EXPECT_EQ(cab.Clocks().clockCount, 4);
            EXPECT_EQ(cab.Clocks().maxClocksInUse, 3);
        }
    }
}

TEST(ChipData, CountsBeyondWhatAChipHoldsAreRefusedWithFileAndLine)
{
    struct Case
    {
        const char* text;
        const char* says;
    } cases[] = {
        {"CAB: 1\nclocks 2147483647 3\ncap 8\n", "(2): a block holds at most 64 clocks"},
        {"CAB: 1\nclocks 4 2147483647\n", "(2): a block holds at most 64 clocks"},
        {"CHIP:\nLUT 2147483647\n", "(2): a chip holds at most 4096 of a resource"},
        {"CAB: 1\ncap 1000000\n", "(2): a chip holds at most 4096 of a resource"},
    };
    for (const Case& k : cases) {
        // Folder and catcher are new for each case, so the count of one message belongs to this
        // text alone.
        SCOPED_TRACE(k.text);
        TempProgramFolder folder;
        MessageCatcher caught;
        ChipData d = readText(folder, k.text);
        ASSERT_EQ(caught.messages.size(), 1u);
        EXPECT_NE(caught.messages[0].text.find(folder.dataFolder() + "TEST.cfg" + k.says), std::string::npos)
            << caught.messages[0].text;
        // Refused clocks leave the block without slots. The CHIP: case has no blocks, so the loop
        // does not run for it.
        for (int b = 1; b <= d.GetCabCount(); ++b)
            EXPECT_EQ(d.GetCab(b)->Clocks().clockCount, 0);
    }
    // The most a chip holds is still read.
    TempProgramFolder folder;
    MessageCatcher caught;
    // Both limits are inclusive: 64 clocks and a count of 4096 are accepted.
    ChipData d = readText(folder, "CAB: 1\nclocks 64 64\ncap 4096\n");
    EXPECT_TRUE(caught.messages.empty());
    EXPECT_EQ(d.GetCab(1)->Clocks().clockCount, 64);
    EXPECT_EQ(d.GetCab(1)->Components().Find("cap")->count, 4096);
}

TEST(ChipData, BlocksBeyondWhatAChipHoldsAreRefused)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "CAB: " + std::to_string(i) + "\ncap 1\n";
    TempProgramFolder folder;
    MessageCatcher caught;
    ChipData d = readText(folder, text);
    EXPECT_EQ(d.GetCabCount(), kMaxBlocksPerChip);
    ASSERT_EQ(caught.messages.size(), 1u);
    EXPECT_NE(caught.messages[0].text.find("(513): a chip holds at most 256 blocks"), std::string::npos)
        << caught.messages[0].text;
}
