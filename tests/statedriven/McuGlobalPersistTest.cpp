// The design file's C-code block: its exact lines, a round trip by chip name, old and damaged blocks.
#include "statedriven/McuGlobalPersist.h"

#include "chip/ChipManager.h"
#include "foundation/Singleton.h"
#include "mcucode/McuFileCodeOptions.h"
#include "platform/Folders.h"
#include "statedriven/McuDisplayManager.h"
#include "tests/chip/ChipTestSupport.h"

#include <algorithm>

namespace {

// The options, the display settings and the persister are singletons shared by all tests of the
// program, so both sets of settings are reset around each test. The chips come from the base
// fixture.
class McuGlobalPersistTest : public vemo::test::ChipFixture
{
protected:
    void SetUp() override
    {
        // The base is set up first and torn down last. The options are set per chip pointer, so
        // they are cleared while the chips of the test are still there.
        ChipFixture::SetUp();
        options().SetDefaults();
        display().SetDefaults();
    }
    void TearDown() override
    {
        options().SetDefaults();
        display().SetDefaults();
        ChipFixture::TearDown();
    }
    static McuFileCodeOptions& options() { return *Singleton<McuFileCodeOptions>::Instance(); }
    static McuDisplayManager& display() { return *Singleton<McuDisplayManager>::Instance(); }
    static McuGlobalPersist& persist() { return *Singleton<McuGlobalPersist>::Instance(); }
    // The block identifies chips by name, so the tests choose the names themselves.
    chip* named(const std::string& name)
    {
        chip* c = addChip();
        c->SetChipName(name);
        return c;
    }
    // One element is not always one line: the closing element starts with a line feed and holds a
    // rule after it. Tests that need lines as read from a file pass the result through splitLines.
    static std::vector<std::string> saved()
    {
        std::vector<std::string> lines;
        persist().Save(lines);
        return lines;
    }
};

// The lines as a file holds them: one per line feed.
std::vector<std::string> splitLines(const std::vector<std::string>& elements)
{
    std::vector<std::string> out;
    for (const std::string& e : elements) {
        size_t pos = 0;
        // The line feed stays with its line, and a last piece without one is kept as it is.
        // "\n---\n" gives "\n" and "---\n".
        while (pos < e.size()) {
            size_t nl = e.find('\n', pos);
            size_t end = nl == std::string::npos ? e.size() : nl + 1;
            out.push_back(e.substr(pos, end - pos));
            pos = end;
        }
    }
    return out;
}

// The words of the variable lines (name, value, type) of a saved block, rule and checksum lines left out.
std::vector<std::string> variableLines(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    // Variable lines are known by their type word. The checksum line carries one too, so it is
    // left out by its own prefix.
    for (const std::string& l : splitLines(lines))
        if (l.find(" INTEGER") != std::string::npos || l.find(" STRING") != std::string::npos)
            if (l.rfind("__123Vr", 0) != 0) // the checksum line
                out.push_back(l);
    return out;
}

} // namespace

TEST_F(McuGlobalPersistTest, UntouchedOptionsWriteTheDefaultBlock)
{
    const std::vector<std::string> lines = saved();
    // Guards the index size() - 2 below, which would wrap around on a shorter list.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front(), "BEGIN_MCUSAVE:\n");
    EXPECT_EQ(lines[lines.size() - 2], "END_MCUSAVE:\n");
    EXPECT_EQ(lines.back(), "\n--------------------------------------------------------\n");
    std::string all;
    for (const std::string& l : lines)
        all += l;
    // The file options block must come before the display block.
    const size_t file = all.find("SAVED_VARIABLES: MCU_File_Code_Information\n");
    const size_t shown = all.find("SAVED_VARIABLES: MCU_Display_Information\n");
    ASSERT_NE(file, std::string::npos);
    ASSERT_NE(shown, std::string::npos);
    EXPECT_LT(file, shown);

    const std::string circuits = GetCircuitsFolder();
    // The line feed before the name and the space after it tie the match to a whole first word:
    // "Truncate 1 " cannot be satisfied by the line "TruncateCount 31 ".
    for (const char* want :
         {"UseCircuitDir 1 ", "Truncate 1 ", "TruncateCount 31 ", "CRC16 0 ", "ChipMapCount 0 ",
          "ChipPrimaryCount 0 ", "ChipClockCount 0 ", "HighlightParams 1 ", "ShowArguments 1 ",
          "ShowBoldFace 1 ", "ShowDescription 1 ", "OnlyShowProgrammable 1 "})
        EXPECT_NE(all.find(std::string("\n") + want), std::string::npos) << want;
    // The circuits folder differs between machines, so the name and the folder are looked for
    // separately instead of as one fixed line.
    EXPECT_NE(all.find("\nSpecified "), std::string::npos);
    EXPECT_NE(all.find(circuits), std::string::npos);

    // The variables in the order they are written.
    std::vector<std::string> order;
    for (const std::string& l : variableLines(lines))
        order.push_back(l.substr(0, l.find(' ')));
    // The list is compared whole, so a variable that is added, lost or moved shows up here.
    EXPECT_EQ(order, (std::vector<std::string>{"UseCircuitDir", "Specified", "Directory", "ApiH", "ApiC",
                                               "ModH", "ModC", "Truncate", "TruncateCount", "Prefix", "CRC16",
                                               "ChipMapCount", "ChipPrimaryCount", "ChipClockCount",
                                               "HighlightParams", "ShowArguments", "ShowBoldFace",
                                               "ShowDescription", "OnlyShowProgrammable"}));
}

TEST_F(McuGlobalPersistTest, ARoundTripFindsChipsByTheirExactNameAndDropsADeletedChip)
{
    // Two names that differ only in case get opposite settings. A lookup that ignored case would
    // give one chip the other's values.
    chip* upper = named("Chip1");
    chip* lower = named("chip1");
    chip* gone = named("Gone");
    options().SetReconfigSettings(upper, true, 200, 40);
    options().SetReconfigSettings(lower, false, 90, 10);
    options().SetPrimaryConfigOn(upper, false);
    options().SetClocksOn(lower, true);
    // The chip gets a setting while it exists and is deleted before the save, so its entry is
    // there to be dropped.
    options().SetClocksOn(gone, true);
    options().SetPrefix("vm");
    options().SetTruncateCount(12);
    options().SetCrc16Mode(2);
    // The settings are read, changed and set as a whole, so the fields not named here keep their
    // values.
    McuFileSettings files = options().GetFileSettings();
    files.useCircuitDir = false;
    files.specified = "/tmp/out/";
    files.apiH = "A";
    files.modC = "M";
    options().SetFileSettings(files);
    display().ShowBoldFace = false;
    Singleton<ChipManager>::Instance()->DeleteChip(gone);

    const std::vector<std::string> lines = saved();
    std::string all;
    for (const std::string& l : lines)
        all += l;
    EXPECT_EQ(all.find("Gone"), std::string::npos);
    // The four variables of one chip follow each other.
    const std::vector<std::string> vars = variableLines(lines);
    auto at =
        std::find_if(vars.begin(), vars.end(), [](auto& l) { return l.rfind("ChipMap_0_ChipName", 0) == 0; });
    ASSERT_NE(at, vars.end());
    // Keeps at[1] to at[3] inside the list.
    ASSERT_LT(at + 3, vars.end());
    EXPECT_EQ(at[1].substr(0, at[1].find(' ')), "ChipMap_0_bDynamicGrow");
    EXPECT_EQ(at[2].substr(0, at[2].find(' ')), "ChipMap_0_nGrowSize");
    EXPECT_EQ(at[3].substr(0, at[3].find(' ')), "ChipMap_0_nInitSize");

    // Without this reset the checks below would pass on the values set above, even if Load did
    // nothing. The chips stay, so their names can still be found.
    options().SetDefaults();
    display().SetDefaults();
    // Foreign lines on both sides show that Load searches for the start of the block and stops at
    // its end instead of using up the whole file.
    std::vector<std::string> file = {"before\n"};
    const std::vector<std::string> asRead = splitLines(lines);
    file.insert(file.end(), asRead.begin(), asRead.end());
    file.push_back("after\n");
    int position = 0;
    ASSERT_TRUE(persist().Load(file, position));
    const int endLine =
        static_cast<int>(std::find(file.begin(), file.end(), "END_MCUSAVE:\n") - file.begin());
    EXPECT_EQ(position, endLine + 1); // right after the end line

    EXPECT_EQ(options().GetPrefix(), "vm");
    EXPECT_EQ(options().GetTruncateCount(), 12);
    EXPECT_EQ(options().GetCrc16Mode(), 2);
    const McuFileSettings back = options().GetFileSettings();
    EXPECT_FALSE(back.useCircuitDir);
    EXPECT_EQ(back.specified, "/tmp/out/");
    EXPECT_EQ(back.apiH, "A");
    EXPECT_EQ(back.modC, "M");
    EXPECT_FALSE(display().ShowBoldFace);
    // An option that was never changed must come back at its default next to one that was.
    EXPECT_TRUE(display().ShowArguments);
    EXPECT_EQ(options().GetReconfigSettings(upper), (ReconfigSettings{true, 200, 40}));
    EXPECT_EQ(options().GetReconfigSettings(lower), (ReconfigSettings{false, 90, 10}));
    EXPECT_FALSE(options().IsPrimaryConfigOn(upper));
    EXPECT_TRUE(options().IsClocksOn(lower));
    // Only the other chip had its clocks switched on, so this shows that entries do not spill over
    // between chips.
    EXPECT_FALSE(options().IsClocksOn(upper));
}

TEST_F(McuGlobalPersistTest, OldAndDamagedBlocks)
{
    chip* c = named("Chip1");
    options().SetReconfigSettings(c, true, 100, 20);
    McuFileSettings files = options().GetFileSettings();
    // The two folders differ, so a case can tell which of them was loaded.
    files.useCircuitDir = true;
    files.directory = "/old/dir/";
    files.specified = "/new/dir/";
    options().SetFileSettings(files);
    options().SetPrefix("pp");
    options().SetCrc16Mode(1);
    options().SetTruncateCount(20);
    // The undamaged lines that the cases below are made from. Nearly every value differs from its
    // default, so a value that was not loaded can be told from one that was.
    const std::vector<std::string> good = splitLines(saved());

    // Drops the line of one variable. The space after the name keeps "Truncate" from also matching
    // "TruncateCount". The checksum lines stay as they were written.
    auto without = [&good](const std::string& name) {
        std::vector<std::string> out;
        for (const std::string& l : good)
            if (l.rfind(name + " ", 0) != 0)
                out.push_back(l);
        return out;
    };
    // Changes the start of matching lines and keeps the rest, so the type word after "ChipMapCount
    // 1 " is still there after the count is replaced.
    auto replaced = [&good](const std::string& from, const std::string& to) {
        std::vector<std::string> out;
        for (const std::string& l : good)
            out.push_back(l.rfind(from, 0) == 0 ? to + l.substr(from.size()) : l);
        return out;
    };
    // For keywords: "END_MCUSAVE:" is followed by a line feed and not by a space, so the helper
    // for variables would not match it.
    auto cut = [&good](const std::string& word) {
        std::vector<std::string> out;
        for (const std::string& l : good)
            if (l.rfind(word, 0) != 0)
                out.push_back(l);
        return out;
    };
    // The values expected after loading. An empty specified folder means that it is not compared.
    struct Case
    {
        const char* what;
        std::vector<std::string> lines;
        bool found;
        std::string prefix;
        int crc;
        int truncateCount;
        bool useCircuitDir;
        std::string specified;
        ReconfigSettings chip;
    };
    // From here on this value hides the fixture's function saved(), so the good block has to be
    // taken before it. The fresh settings are what a chip without an entry reports.
    const ReconfigSettings saved{true, 100, 20}, fresh{false, 64, 32};
    std::vector<std::string> unterminated = good;
    for (size_t i = 0; i < unterminated.size(); ++i)
        if (unterminated[i].rfind("ENDSAVED_VARIABLES:", 0) == 0) {
            // Only the first end line goes, which belongs to the file options block as that is
            // written first. Erasing shifts the later elements, so the loop stops right after it.
            unterminated.erase(unterminated.begin() + i);
            break;
        }
    // A missing variable does not always fall back to its default. Without Prefix the prefix
    // becomes empty and not "kp_", while without TruncateCount the count is the default 31.
    // Without Specified the value of Directory is taken and the circuit folder switched off. An
    // unknown block name is skipped and the load still succeeds; a missing end keyword makes it
    // fail with the settings untouched. With a chip count of 2147483647 the one entry that exists
    // is still loaded.
    const Case cases[] = {
        {"complete", good, true, "pp", 1, 20, true, "/new/dir/", saved},
        {"no end keyword", cut("END_MCUSAVE:"), false, "kp_", 0, 31, true, "", fresh},
        {"no Specified", without("Specified"), true, "pp", 1, 20, false, "/old/dir/", saved},
        {"no Prefix", without("Prefix"), true, "", 1, 20, true, "/new/dir/", saved},
        {"no CRC16", without("CRC16"), true, "pp", 0, 20, true, "/new/dir/", saved},
        {"missing integer", without("TruncateCount"), true, "pp", 1, 31, true, "/new/dir/", saved},
        {"unknown block name",
         replaced("SAVED_VARIABLES: MCU_File_Code_Information", "SAVED_VARIABLES: MCU_File_Code_Informatio"),
         true, "kp_", 0, 31, true, "", fresh},
        // The file block runs on into the display block and the end line; its variables still count.
        {"unterminated variable block", unterminated, true, "pp", 1, 20, true, "/new/dir/", saved},
        {"huge chip count", replaced("ChipMapCount 1 ", "ChipMapCount 2147483647 "), true, "pp", 1, 20, true,
         "/new/dir/", saved},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case starts from the defaults. Otherwise values loaded by the case before could
        // hide a variable that was not read.
        options().SetDefaults();
        display().SetDefaults();
        std::vector<std::string> file = {"x\n"};
        file.insert(file.end(), k.lines.begin(), k.lines.end());
        int position = 0;
        EXPECT_EQ(persist().Load(file, position), k.found);
        const int endLine =
            static_cast<int>(std::find(file.begin(), file.end(), "END_MCUSAVE:\n") - file.begin());
        // On failure the position must stay 0, so the caller can go on reading from where it was.
        // On success it is the line after the end keyword.
        EXPECT_EQ(position, k.found ? endLine + 1 : 0);
        EXPECT_EQ(options().GetPrefix(), k.prefix);
        EXPECT_EQ(options().GetCrc16Mode(), k.crc);
        EXPECT_EQ(options().GetTruncateCount(), k.truncateCount);
        EXPECT_EQ(options().GetFileSettings().useCircuitDir, k.useCircuitDir);
        if (!k.specified.empty()) {
            EXPECT_EQ(options().GetFileSettings().specified, k.specified);
        }
        EXPECT_EQ(options().GetReconfigSettings(c), k.chip);
    }
}

TEST_F(McuGlobalPersistTest, ABeginKeywordOnTheFirstLineIsRead)
{
    options().SetPrefix("first");
    // No line is put in front here, so the begin keyword has index 0, where the search starts.
    std::vector<std::string> file = splitLines(saved());
    options().SetDefaults();
    int position = 0;
    ASSERT_TRUE(persist().Load(file, position));
    EXPECT_EQ(options().GetPrefix(), "first");
}

TEST_F(McuGlobalPersistTest, ChipEntriesAreWrittenInNameOrderWhateverTheChipsOrder)
{
    // Made last-name first: an order by chip address would write them backwards.
    const std::vector<std::string> names = {"F6", "E5", "D4", "C3", "B2", "A1"};
    std::vector<chip*> chips;
    for (const std::string& n : names)
        chips.push_back(named(n));
    // Both per-chip lists are filled, since each is written under its own key and has to be sorted
    // by itself.
    for (chip* c : chips) {
        options().SetClocksOn(c, true);
        options().SetPrimaryConfigOn(c, true);
    }
    const std::vector<std::string> first = saved();
    std::string all;
    for (const std::string& l : first)
        all += l;
    for (const char* key : {"ChipPrimaryMap_", "ChipClockMap_"}) {
        // The search goes on from the last hit, so the entries must also stand in the file in the
        // order of their numbers.
        size_t at = 0;
        for (int i = 0; i < 6; ++i) {
            const std::string name = std::string(key) + std::to_string(i) + "_ChipName";
            at = all.find(name, at);
            ASSERT_NE(at, std::string::npos) << name;
            const size_t end = all.find('\n', at);
            // Entry i must name the i-th chip by name: for i = 2 that is 'A' + 2 and 3, so "C3".
            // The search is limited to the entry's own line, or the name of a later entry could
            // satisfy it.
            EXPECT_NE(all.substr(at, end - at).find(std::string(1, char('A' + i)) + std::to_string(i + 1)),
                      std::string::npos)
                << all.substr(at, end - at);
        }
    }
    // A second save gives the same lines, so saving changes nothing that it writes and the order
    // is stable.
    EXPECT_EQ(saved(), first);
}
