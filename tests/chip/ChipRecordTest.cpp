// The chip's design-file record: round trip, label and ID defaults, the legacy clock case, sequences.
#include <QLineEdit>
#include <gtest/gtest.h>

#include "ChipTestSupport.h"
#include "foundation/EditableText.h"
#include "foundation/core/GenericVariable.h"
#include "foundation/core/cStdioFileArray.h"

using namespace vemo::test;

namespace {

// A record with the given variables (as the writer would lay it out).
std::vector<std::string> recordWith(const GenericVariableCollection& vars, const std::string& name = "old")
{
    std::vector<std::string> lines;
    lines.push_back("BEGIN_VEMO_CHIPSAVE: \"" + name + "\"\n");
    // The block name must be this one: variables in a block of another name are passed over and
    // the chip keeps its defaults.
    vars.WriteToStringArray(lines, "KP40_Saved_Chip_information");
    lines.push_back("\n");
    lines.push_back("END_VEMO_CHIPSAVE:\n");
    lines.push_back("\n--------------------------------------------------------\n");
    return lines;
}

} // namespace

// Saves a chip, deletes it and rebuilds it from the lines alone, so the values checked at the end
// must have travelled through the record.
TEST_F(ChipFixture, RecordRoundTrip)
{
    chip* a = addChip(3, 30, 40);
    a->SetChipName("Alpha");
    EditableText* label = a->GetNameLabel();
    label->SetPosition(DPoint(33.5, 61.25));
    // This is a copy of the label's font, so the changes take effect only once SetLogFont hands it
    // back.
    LogFont f = label->GetLogFont();
    std::strncpy(f.faceName, "Courier", sizeof f.faceName - 1);
    f.italic = 1;
    f.weight = 700;
    label->SetLogFont(f);
    label->SetAlignment(6);
    label->SetScale(1.5);
    label->SetVisible(false);
    a->lowPower = true;
    a->dinEnable = true;
    a->cfgflgActivateEnable = false;
    a->promSupport = true;
    a->SetId1(17);
    a->SetId2(99);
    a->SetLoadOrder(12);
    a->masterClock = 8000;
    a->systemClock = 4000;
    a->chopperClock = 62.5;
    a->SetSystemDivisor(2);
    a->SetChopperDivisor(128);
    a->SetOutclk(3);
    // The divisors are 2, 4, 6 and 8, all different, so a mix-up of the indexes would show.
    for (int i = 0; i < 4; ++i)
        a->SetClockDivisor(i, 2.0 * (i + 1));
    a->SetOffset(DPoint(1.25, -2.5));
    a->SetSize(DPoint(24, 22));
    std::vector<std::string> lines;
    a->Save(lines);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines.front(), "BEGIN_VEMO_CHIPSAVE: \"Alpha\"\n");
    EXPECT_EQ(lines.back(), "\n--------------------------------------------------------\n");
    EXPECT_EQ(lines[lines.size() - 2], "END_VEMO_CHIPSAVE:\n");
    EXPECT_EQ(lines[lines.size() - 3], "\n");
    // The old ID is noted before the chip is deleted, because it is needed afterwards to look up
    // the new one.
    const int savedId = a->GetId();
    manager().DeleteChip(a);

    // Loading is bracketed by BeginLoading and FinishLoading. The saved ID is translated to the
    // new one with MapId between the two calls.
    Drawable::BeginLoading();
    int index = 0;
    chip* b = chip::CreateFromStringArray(lines, &index);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Drawable::MapId(savedId), b->GetId());
    Drawable::FinishLoading();
    // Creating a chip from a record does not hand it to the manager; the caller has to do that or
    // own the chip itself, as the tests with a unique_ptr do.
    manager().AddChip(b);
    // The next search starts right after the END line, at the rule line.
    EXPECT_EQ(index, int(lines.size()) - 1);
    EXPECT_EQ(b->GetChipName(), "Alpha");
    EditableText* l = b->GetNameLabel();
    EXPECT_DOUBLE_EQ(l->GetPosition().x, 33.5);
    EXPECT_DOUBLE_EQ(l->GetPosition().y, 61.25);
    EXPECT_STREQ(l->GetLogFont().faceName, "Courier");
    EXPECT_EQ(l->GetLogFont().italic, 1);
    EXPECT_EQ(l->GetLogFont().weight, 700);
    EXPECT_EQ(l->GetAlignment(), 6);
    EXPECT_DOUBLE_EQ(l->GetScale(), 1.5);
    EXPECT_FALSE(l->IsVisible());
    EXPECT_TRUE(b->lowPower);
    EXPECT_TRUE(b->dinEnable);
    EXPECT_FALSE(b->cfgflgActivateEnable);
    EXPECT_TRUE(b->promSupport);
    EXPECT_EQ(b->GetId1(), 17);
    EXPECT_EQ(b->GetId2(), 99);
    EXPECT_EQ(b->GetLoadOrder(), 12);
    EXPECT_EQ(b->GetChipType(), 3);
    EXPECT_DOUBLE_EQ(b->masterClock, 8000);
    EXPECT_DOUBLE_EQ(b->systemClock, 4000);
    EXPECT_DOUBLE_EQ(b->chopperClock, 62.5);
    EXPECT_DOUBLE_EQ(b->GetSystemDivisor(), 2);
    EXPECT_DOUBLE_EQ(b->GetChopperDivisor(), 128);
    EXPECT_EQ(b->GetOutclk(), 3);
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(b->GetClockDivisor(i), 2.0 * (i + 1));
    EXPECT_DOUBLE_EQ(b->GetOffset().x, 1.25);
    EXPECT_DOUBLE_EQ(b->GetOffset().y, -2.5);
    // The origin is 10 more on each axis than the 30 and 40 passed to addChip, and the later
    // change of size has not moved it.
    EXPECT_DOUBLE_EQ(b->GetOrigin().x, 40);
    EXPECT_DOUBLE_EQ(b->GetOrigin().y, 50);
    EXPECT_DOUBLE_EQ(b->GetSize().x, 24);
    EXPECT_DOUBLE_EQ(b->GetSize().y, 22);
    EXPECT_FALSE(b->corrupted);
    // The stock is filled during the load as well, under the name from the record.
    EXPECT_EQ(b->GetChipData().GetCabCount(), 4);
    EXPECT_EQ(b->GetChipData().chipName, "Alpha");
}

TEST_F(ChipFixture, LabelZeroKeepsDefaultsAndMissingIdsAreFound)
{
    // Takes the numbers 1 and 2, so the record below, which carries neither ID1 nor a load order,
    // must end up with 3 for both.
    addChip()->SetId1(1);
    addChip()->SetId1(2);
    GenericVariableCollection vars;
    vars.SetString("ChipName", "Beta");
    // An x of 0 means that no label placement was saved. The font and alignment are then ignored
    // although the record holds them, so the alignment stays 3 instead of becoming 6.
    vars.SetDouble("ChipName_x", 0.0);
    vars.SetDouble("ChipName_y", 40.0);
    vars.SetString("ChipName_font", "Courier");
    vars.SetInt("ChipName_align", 6);
    vars.SetString("chipType", "KP410R06");
    vars.SetDouble("MasterClockFrequency", 16000);
    vars.SetDouble("SystemClockFrequency", 16000);
    std::vector<std::string> lines = recordWith(vars);
    int index = 0;
    chip* c = chip::CreateFromStringArray(lines, &index);
    ASSERT_NE(c, nullptr);
    manager().AddChip(c);
    EXPECT_EQ(c->GetChipName(), "Beta");
    EXPECT_EQ(c->GetNameLabel()->GetAlignment(), 3);
    EXPECT_STRNE(c->GetNameLabel()->GetLogFont().faceName, "Courier");
    EXPECT_EQ(c->GetId1(), 3);
    EXPECT_EQ(c->GetLoadOrder(), 3);
}

// A record without SystemClockFrequency is an old one. Its master clock becomes the system clock,
// the new master comes from the host's preference, and the divisor is their quotient cut to a
// whole number: 4000 / 2000 gives 2 and 4000 / 3000 gives 1.
TEST_F(ChipFixture, LegacyClockRecord)
{
    struct Case
    {
        double oldMaster, preference;
        double master, system, systemDivisor;
    };
    const Case cases[] = {
        {2000, 4000, 4000, 2000, 2},
        {3000, 4000, 4000, 3000, 1},
        {8000, 4000, 4000, 8000, 1}, // would truncate to a divisor of 0
        {0, 4000, 4000, 0, 1},       // an old master of 0 is never divided by
    };
    for (const Case& k : cases) {
        // The preference must be set before the record is read, since the load takes the new
        // master clock from it.
        host.frequency = k.preference;
        GenericVariableCollection vars;
        vars.SetString("ChipName", "legacy");
        vars.SetDouble("MasterClockFrequency", k.oldMaster);
        // The chopper divisor and Outclk of an old record are not taken over: 64 and 2 go in, but
        // the chip ends with 1 and 0.
        vars.SetDouble("ChopperDivisor", 64);
        vars.SetInt("Outclk", 2);
        vars.SetString("chipType", "KP310R06");
        std::vector<std::string> lines = recordWith(vars);
        int index = 0;
        std::unique_ptr<chip> c(chip::CreateFromStringArray(lines, &index));
        ASSERT_NE(c, nullptr);
        EXPECT_DOUBLE_EQ(c->masterClock, k.master) << k.oldMaster;
        EXPECT_DOUBLE_EQ(c->systemClock, k.system) << k.oldMaster;
        EXPECT_DOUBLE_EQ(c->GetSystemDivisor(), k.systemDivisor) << k.oldMaster;
        EXPECT_DOUBLE_EQ(c->GetChopperDivisor(), 1) << k.oldMaster;
        EXPECT_EQ(c->GetOutclk(), 0) << k.oldMaster;
    }
}

TEST_F(ChipFixture, ZeroDivisorsFromARecordAreReplaced)
{
    GenericVariableCollection vars;
    vars.SetString("ChipName", "z");
    vars.SetDouble("MasterClockFrequency", 1000);
    // Having a system clock keeps this record off the legacy path, which would set the chopper
    // divisor to 1 instead of the default 64.
    vars.SetDouble("SystemClockFrequency", 1000);
    vars.SetDouble("SystemDivisor", 0);
    vars.SetDouble("ChopperDivisor", 0);
    for (int i = 0; i < 4; ++i)
        vars.SetDouble("Clock" + std::to_string(i) + "_Divisor", 0);
    std::vector<std::string> lines = recordWith(vars);
    int index = 0;
    std::unique_ptr<chip> c(chip::CreateFromStringArray(lines, &index));
    ASSERT_NE(c, nullptr);
    EXPECT_DOUBLE_EQ(c->GetSystemDivisor(), 1);
    EXPECT_DOUBLE_EQ(c->GetChopperDivisor(), 64);
    // Each clock has its own default, so a zero cannot be replaced by one common value.
    const double defaults[4] = {4, 1, 8, 64};
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(c->GetClockDivisor(i), defaults[i]);
}

TEST_F(ChipFixture, TwoRecordsInARowAndTheEnd)
{
    chip* a = addChip();
    chip* b = addChip(1);
    std::vector<std::string> lines{"HEADER line\n"};
    a->Save(lines);
    // Save appends to the lines, so this is where the second record begins. The first record's
    // rule line is at afterFirst - 1 and its END line just before that.
    const int afterFirst = int(lines.size());
    b->Save(lines);
    lines.push_back("TRAILER\n");
    manager().DeleteAllChips();
    int index = 0;
    std::unique_ptr<chip> first(chip::CreateFromStringArray(lines, &index));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetChipName(), "chip1");
    EXPECT_EQ(index, afterFirst - 1); // right after the END line
    // A record that follows the END line directly is found all the same.
    std::vector<std::string> joined(lines.begin(), lines.begin() + afterFirst - 1);
    joined.insert(joined.end(), lines.begin() + afterFirst, lines.end());
    int at = 0;
    // Both calls share the same index: the first leaves it where the second has to start
    // searching.
    std::unique_ptr<chip> one(chip::CreateFromStringArray(joined, &at));
    std::unique_ptr<chip> two(chip::CreateFromStringArray(joined, &at));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->GetChipName(), "chip2");
    std::unique_ptr<chip> second(chip::CreateFromStringArray(lines, &index));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetChipName(), "chip2");
    EXPECT_EQ(second->GetChipType(), 1);
    // Only the trailer is left, and a search that finds no further record returns null.
    EXPECT_EQ(chip::CreateFromStringArray(lines, &index), nullptr);
    // A record that begins but never ends gives null too. The index is set back to 0 within the
    // call so the search starts at the top.
    EXPECT_EQ(LoadChipFromStringArray({"BEGIN_VEMO_CHIPSAVE: \"x\"\n"}, &(index = 0)), nullptr);
}

TEST_F(ChipFixture, BrokenBlocksKeepDefaults)
{
    // A block of another name: defaults, nothing reported.
    std::vector<std::string> lines{"BEGIN_VEMO_CHIPSAVE: \"x\"\n", "SAVED_VARIABLES: Other\n",
                                   "ID1 9 INTEGER_VARIABLE: \n",   "ENDSAVED_VARIABLES:\n",
                                   "END_VEMO_CHIPSAVE:\n",         "\n"};
    int index = 0;
    std::unique_ptr<chip> c(chip::CreateFromStringArray(lines, &index));
    ASSERT_NE(c, nullptr);
    // The 9 in the foreign block is not picked up; the chip gets the first free number instead.
    EXPECT_EQ(c->GetId1(), 1);
    EXPECT_EQ(c->GetChipType(), 0);
    // No block at all: the reader's error names both keywords.
    cStdioFileArray reader;
    std::vector<std::string> bare{"BEGIN_VEMO_CHIPSAVE: \"x\"\n", "END_VEMO_CHIPSAVE:\n"};
    reader.LoadFromStringArray("reload_circuit.vmo", bare, 1, 3);
    reader.SetLineNumber(1);
    // The chip made above is loaded directly from a reader, because the reader's error list is
    // needed here and CreateFromStringArray does not give it out.
    EXPECT_EQ(c->LoadFromStringArray(reader), -1);
    ASSERT_EQ(reader.GetErrors().size(), 1u);
    EXPECT_NE(reader.GetErrors()[0].text.find("Was expecting SAVED_VARIABLES: or ENDSAVED_VARIABLES:"),
              std::string::npos);
}

TEST_F(ChipFixture, UnknownTypeNameIsWrittenBack)
{
    GenericVariableCollection vars;
    vars.SetString("ChipName", "future");
    vars.SetDouble("MasterClockFrequency", 1000);
    vars.SetDouble("SystemClockFrequency", 1000);
    vars.SetString("chipType", "KP999R01");
    std::vector<std::string> lines = recordWith(vars);
    int index = 0;
    std::unique_ptr<chip> c(chip::CreateFromStringArray(lines, &index));
    ASSERT_NE(c, nullptr);
    // Known types are 0 to 3, so 4 stands for a type this program does not know. Such a chip has
    // no blocks.
    EXPECT_EQ(c->GetChipType(), 4);
    EXPECT_EQ(c->GetChipData().GetCabCount(), 0);
    std::vector<std::string> out;
    c->Save(out);
    bool found = false;
    // Key and name must be on the same line. The name survives a load and save although the type
    // number alone could not reproduce it.
    for (const std::string& l : out)
        found = found || (l.find("chipType") != std::string::npos && l.find("KP999R01") != std::string::npos);
    EXPECT_TRUE(found);
}

TEST_F(ChipFixture, ChecksumMismatchMarksCorrupted)
{
    chip* a = addChip();
    std::vector<std::string> lines;
    a->Save(lines);
    manager().DeleteAllChips();
    for (std::string& l : lines)
        if (l.rfind("ID2 ", 0) == 0)
            l = "ID2 77 INTEGER_VARIABLE: \n";
    int index = 0;
    std::unique_ptr<chip> c(chip::CreateFromStringArray(lines, &index));
    ASSERT_NE(c, nullptr);
    // A mismatch does not reject the record: the chip is created, keeps the altered 77 and is only
    // flagged.
    EXPECT_TRUE(c->corrupted);
    EXPECT_EQ(c->GetId2(), 77);
}
