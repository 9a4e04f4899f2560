/*
 * Checks the naming rules for chips and CAMs, first against hand-made tables of placed objects,
 * then through the functions that take no table, with nothing placed. The remaining tests cover a
 * text field that shows and reads numbers with unit prefixes, and the text form of a byte.
 */
#include "chip/UniqueNames.h"

#include <QLineEdit>
#include <gtest/gtest.h>

#include "foundation/DdxUnitPrefix.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/NameNumber.h"
#include "foundation/core/StrFormat.h"

namespace {

using Chips = std::vector<ChipManager::ChipNameEntry>;
using Cams = std::vector<CAMManager::CamNameEntry>;

TEST(UniqueNames, ChipNames)
{
    // The id in each case is that of the object being named, so "Chip1" is free for chip 10, which
    // already bears it, but taken for chip 11 and for id 0.
    const Chips chips = {{10, "Chip1"}, {11, "Chip2"}};
    struct Case
    {
        const char* name;
        int id;
        int valid;
    } cases[] = {
        {"", 0, 0},       {" Chip", 0, 0},  {"\tChip", 0, 0}, {"\x01X", 0, 0},
        {"\xB5X", 0, 0},  {"1Chip", 0, 1},  {"Chip3", 0, 1},  {"Chip1", 0, 0},
        {"Chip1", 10, 1}, {"Chip1", 11, 0}, {"chip1", 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vemo::isChipNameValidAmong(c.name, c.id, chips), c.valid) << c.name << " id " << c.id;
}

TEST(UniqueNames, CamNamesPerChip)
{
    // The third entry is there for the last check: "Chip10" with "A" and "Chip1" with "0A" both
    // join to "Chip10A", yet they are different pairs.
    const Cams cams = {{20, "Gain1", "Chip1"}, {21, "Gain2", "NULL"}, {22, "A", "Chip10"}};
    // Same name on another chip is unique; on the same chip it is not.
    EXPECT_EQ(vemo::isCamNameUniqueAmong("Gain1", 30, std::string("Chip2"), cams), 1);
    EXPECT_EQ(vemo::isCamNameUniqueAmong("Gain1", 30, std::string("Chip1"), cams), 0);
    // The CAM itself does not count.
    EXPECT_EQ(vemo::isCamNameUniqueAmong("Gain1", 20, std::string("Chip1"), cams), 1);
    // Without an owner the chip name is "NULL".
    EXPECT_EQ(vemo::isCamNameUniqueAmong("Gain2", 30, std::string("NULL"), cams), 0);
    // The id names no object: bare names.
    EXPECT_EQ(vemo::isCamNameUniqueAmong("Gain1", 99, std::nullopt, cams), 0);
    EXPECT_EQ(vemo::isCamNameUniqueAmong("Gain3", 99, std::nullopt, cams), 1);
    // Chip and name are a pair, not one joined text.
    EXPECT_EQ(vemo::isCamNameUniqueAmong("0A", 30, std::string("Chip1"), cams), 1);
}

TEST(UniqueNames, WithManagers)
{
    // With nothing placed every well-formed name is free.
    EXPECT_EQ(IsChipNameValid("Chip1", 0), 1);
    EXPECT_EQ(IsChipNameValid(" Chip1", 0), 0);
    EXPECT_EQ(IsCAMNameUnique("Gain1", 0), 1);
    // The validity check is passed in as a function; with nothing placed, the first number tried
    // is already free.
    EXPECT_EQ(MakeUniqueName("Chip", 0, IsChipNameValid), "Chip1");
    // No number added at the end can mend a bad first character, so the result is empty.
    EXPECT_EQ(MakeUniqueName("\x02", 0, IsChipNameValid), "");
}

TEST(DdxUnitPrefix, LoadAndSave)
{
    std::string shown;
    // The hook writes to a local by reference, so the old hook must be put back before this test
    // returns.
    auto old = vemo::setMessageHook(
        [&shown](vemo::MessageKind, const std::string& text, const std::string&) { shown = text; });
    QLineEdit edit;
    double value = 12500.0;
    // False writes the value into the field, true reads the field into the value.
    EXPECT_TRUE(DDX_TextWithUnitPrefix(false, &edit, value, 5, 1));
    EXPECT_EQ(edit.text(), QString("12.5 k"));

    edit.setText(QString::fromUtf8("2.2 \xC2\xB5"));
    EXPECT_TRUE(DDX_TextWithUnitPrefix(true, &edit, value, 5, 1));
    // The comparison is exact, so the prefix must be applied in a way that gives the very double
    // of the literal 2.2e-6.
    EXPECT_EQ(value, 2.2e-6);
    EXPECT_EQ(edit.text(), QString::fromUtf8("2.2 \xC2\xB5"));

    edit.setText("abc");
    EXPECT_FALSE(DDX_TextWithUnitPrefix(true, &edit, value, 5, 1));
    // Text that is not a number leaves the last good value in place.
    EXPECT_EQ(value, 2.2e-6);
    EXPECT_EQ(shown, "Please enter a number.");
    vemo::setMessageHook(old);
}

} // namespace

TEST(NameNumber, HexByteIsTheCLibrarysLeftAlignedForm)
{
    // The range runs one past a byte at each end: -1 must come out as FF and 256 as 0. Short
    // values are padded on the right, so 5 gives "0x5 " with a trailing space, not "0x05".
    for (int v = -1; v <= 256; ++v)
        EXPECT_EQ(FormatHexByte(v), vemo::strFormat("0x%-2X", unsigned(v & 0xFF))) << v;
}
