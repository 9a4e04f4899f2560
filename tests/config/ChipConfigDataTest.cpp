// The configuration data stream: blocks cut from the image, headers, chip settings, C text, formats.
#include "config/ChipConfigData.h"

#include "tests/chip/ChipTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using vemo::test::ChipFixture;

namespace {

using Bytes = std::vector<uint8_t>;

// Takes pairs of image offset and value; offsets not named stay zero, which the block cutting
// treats as gaps.
ConfigurationImage imageWith(std::initializer_list<std::pair<int, int>> bytes)
{
    ConfigurationImage image{};
    for (auto [at, value] : bytes)
        image[size_t(at)] = uint8_t(value);
    return image;
}

// The update blocks of a stream after its header: (bank, byte, data) each, with the link bit checked.
struct Block
{
    // The start byte as sent: 0x80, plus 0x40 when another block follows, plus the byte number in
    // the bank. 0xC5 is byte 5 with a further block to come.
    int first;
    int bank;
    // The raw count byte, where 0 stands for 256; the size of data is the real length.
    int count;
    Bytes data;
};

// Steps through the stream by the counts alone: three bytes of block header, n data bytes and the
// error byte put the next block 4 + n further on. headerSize must match the stream's header, or
// the first start byte is read from the wrong place.
std::vector<Block> blocksOf(const Bytes& s, size_t headerSize)
{
    std::vector<Block> out;
    size_t i = headerSize;
    while (i < s.size()) {
        Block b{s[i], s[i + 1], s[i + 2], {}};
        const size_t n = b.count == 0 ? 256 : size_t(b.count);
        b.data.assign(s.begin() + long(i + 3), s.begin() + long(i + 3 + n));
        // EXPECT and not ASSERT, since a fatal assertion needs a function that returns void.
        EXPECT_EQ(s[i + 3 + n], 0x2A) << "error byte after block at " << i;
        i += 4 + n;
        out.push_back(b);
    }
    return out;
}

// Returns a copy, so it stays valid when the same object is built again. Both iterators must
// belong to one container, which relies on GetStream giving a reference.
Bytes header(const ChipConfigData& d)
{
    return Bytes(d.GetStream().begin(), d.GetStream().begin() + 7);
}

} // namespace

// A block starts at a nonzero byte and runs on over gaps of up to four zeros; a fifth zero ends
// it. Image offset 40 is bank 1, byte 8 (32 * 1 + 8), hence the start byte 0x88. Banks do not end
// a block, but 256 data bytes do.
TEST(ChipConfigDataStream, BlocksCutFromTheImage)
{
    struct Case
    {
        const char* name;
        ConfigurationImage image;
        std::vector<std::tuple<int, int, int, size_t>> blocks; // first byte, bank, count byte, data size
    };
    // Offsets 10 to 309. The first block takes 256 bytes, its count byte wrapping to 0; the rest
    // starts at 266 = 32 * 8 + 10, so bank 8, byte 10, with 44 bytes.
    ConfigurationImage run300{};
    for (int i = 10; i < 310; ++i)
        run300[size_t(i)] = 0x11;
    ConfigurationImage lastBytes{};
    lastBytes[767] = 0x01;
    const Case cases[] = {
        {"zeros", ConfigurationImage{}, {}},
        {"four zeros stay inside", imageWith({{0, 1}, {5, 2}}), {{0x80, 0, 6, 6}}},
        {"five zeros end a block", imageWith({{0, 1}, {6, 2}}), {{0xC0, 0, 1, 1}, {0x86, 0, 1, 1}}},
        {"leading zeros skipped", imageWith({{40, 7}}), {{0x88, 1, 1, 1}}},
        {"a block runs into the next bank", imageWith({{31, 1}, {32, 2}}), {{0x9F, 0, 2, 2}}},
        {"300 bytes give 256 and 44", run300, {{0xCA, 0, 0, 256}, {0x8A, 8, 44, 44}}},
        {"last image byte", lastBytes, {{0x9F, 23, 1, 1}}},
    };
    for (const Case& c : cases) {
        ChipConfigData d(false);
        d.BuildFromImage(c.image, 0, 0x42);
        const std::vector<Block> got = blocksOf(d.GetStream(), 7);
        // Fatal, because the loop below indexes c.blocks by the blocks found.
        ASSERT_EQ(got.size(), c.blocks.size()) << c.name;
        for (size_t k = 0; k < got.size(); ++k) {
            auto [first, bank, count, size] = c.blocks[k];
            EXPECT_EQ(got[k].first, first) << c.name << " block " << k;
            EXPECT_EQ(got[k].bank, bank) << c.name << " block " << k;
            EXPECT_EQ(got[k].count, count) << c.name << " block " << k;
            EXPECT_EQ(got[k].data.size(), size) << c.name << " block " << k;
            // Zeros at either end of a run must have been trimmed, so both end bytes of the data
            // are nonzero.
            EXPECT_NE(got[k].data.front(), 0) << c.name;
            EXPECT_NE(got[k].data.back(), 0) << c.name;
        }
    }
}

// With no nonzero byte there is no update block, so the stream is the seven header bytes and the
// text has no block part. The third argument of BuildFromImage, 0x07, comes back as the Device ID.
// Single hex digits are padded with a space behind, not a zero in front.
TEST(ChipConfigDataStream, ZeroImageGivesHeaderAndItsText)
{
    ChipConfigData d(false);
    d.BuildFromImage(ConfigurationImage{}, 3, 0x07);
    EXPECT_EQ(d.GetStream(), (Bytes{0xD5, 0xB7, 0x12, 0x00, 0x80, 0x07, 0x05}));
    EXPECT_EQ(d.GetCSourceText(), "   /* The header for the primary configuration stream */\n"
                                  "   0xD5,   /* Synch     */\n"
                                  "   0xB7,   /* JTAG1     */\n"
                                  "   0x12,   /* JTAG2     */\n"
                                  "   0x0 ,   /* JTAG3     */\n"
                                  "   0x80,   /* JTAG4     */\n"
                                  "   0x7 ,   /* Device ID */\n"
                                  "   0x5 ,   /* Control   */\n"
                                  "\n\n");
}

// The two bytes at 325 and 326 are bank 10, byte 5, and the one at 512 is bank 16, byte 0. The
// first block carries the 0x40 bit (0xC5), the last does not (0x80). The last error byte has no
// comma after it, as it ends the list. The comparison is exact, spelling and spaces included.
TEST(ChipConfigDataStream, CTextOfChainedBlocks)
{
    ChipConfigData d(false);
    d.BuildFromImage(imageWith({{32 * 10 + 5, 0x12}, {32 * 10 + 6, 0x34}, {32 * 16, 0x56}}), 0, 1);
    const std::string tail = "   /* Start of update block */\n"
                             "   0xC5,   /* Byte Number:  5 */\n"
                             "   0xA ,   /* Bank:        10 */\n"
                             "   0x2 ,   /* Byte count:   2 */\n"
                             "\n"
                             "   /* Data for upate block */\n"
                             "   0x12,  0x34,  \n"
                             "\n"
                             "   /* Error Byte: Inverse Synch */\n"
                             "   0x2A,\n"
                             "\n"
                             "   /* Start of update block */\n"
                             "   0x80,   /* Byte Number:  0 */\n"
                             "   0x10,   /* Bank:        16 */\n"
                             "   0x1 ,   /* Byte count:   1 */\n"
                             "\n"
                             "   /* Data for upate block */\n"
                             "   0x56,  \n"
                             "\n"
                             "   /* Error Byte: Inverse Synch */\n"
                             "   0x2A\n";
    const std::string text = d.GetCSourceText();
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(text.find("<UpdateToFollow>"), std::string::npos);
    // The first block starts right after the header and takes 3 + 2 + 1 = 6 bytes, so the second
    // starts at 7 + 6.
    EXPECT_EQ(d.GetStream()[7], 0xC5);
    EXPECT_EQ(d.GetStream()[7 + 6], 0x80);
}

// Eight values fill a line and nine spill one onto the next. The line break after the eighth value
// comes on top of the one that ends the data, so a full last line is followed by two blank lines
// and a part line by one.
TEST(ChipConfigDataStream, DataLinesOfEightValues)
{
    for (int count : {8, 9}) {
        ConfigurationImage image{};
        for (int i = 0; i < count; ++i)
            image[size_t(i)] = 0xAB;
        ChipConfigData d(false);
        d.BuildFromImage(image, 0, 1);
        const std::string text = d.GetCSourceText();
        const std::string eight = "   0xAB,  0xAB,  0xAB,  0xAB,  0xAB,  0xAB,  0xAB,  0xAB,  \n";
        if (count == 8)
            EXPECT_NE(text.find(eight + "\n\n   /* Error Byte"), std::string::npos) << text;
        else
            EXPECT_NE(text.find(eight + "   0xAB,  \n\n   /* Error Byte"), std::string::npos) << text;
    }
}

// An update stream has a three-byte header: synch, device ID, control. Each range is bank, byte,
// count: {2, 30, 4} starts at 2 * 32 + 30 = 94 and runs on into bank 3. As the image holds its own
// offsets, the data reads 94 to 97. The range of count 0 gives no block here, and the block before
// it gets no 0x40 bit (0x9E).
TEST(ChipConfigDataStream, UpdateDataAndBits)
{
    ConfigurationImage image{};
    for (int i = 0; i < 768; ++i)
        image[size_t(i)] = uint8_t(i);
    ChipConfigData d(false);
    d.BuildUpdateData(image, 0x33, {{2, 30, 4}, {5, 0, 0}});
    EXPECT_EQ(d.GetStream(), (Bytes{0xD5, 0x33, 0x05, 0x9E, 2, 4, 94, 95, 96, 97, 0x2A}));
    const std::vector<int> bits = d.GetBitArray();
    ASSERT_EQ(bits.size(), d.GetStream().size() * 8);
    // The bits go highest first: 0xD5 is 11010101.
    EXPECT_EQ(std::vector<int>(bits.begin(), bits.begin() + 8), (std::vector<int>{1, 1, 0, 1, 0, 1, 0, 1}));
    // Zeros inside a run are kept.
    d.BuildUpdateData(ConfigurationImage{}, 1, {{0, 0, 3}});
    EXPECT_EQ(d.GetStream(), (Bytes{0xD5, 1, 0x05, 0x80, 0, 3, 0, 0, 0, 0x2A}));
}

// ---- chip settings and headers

struct ChipStreamFixture : ChipFixture
{
    // Builds the chip's primary stream; without routing the image is empty.
    ChipConfigData& build(chip& c, bool downloading, int board = -1, bool route = true)
    {
        // Tests that look only at the chip's settings pass route = false, so that no routed bits
        // join or extend the blocks they search for.
        if (route)
            c.RouteCircuit();
        data.BuildPrimaryConfiguration(c, downloading, board);
        return data;
    }
    // Shared by all builds of a test: the reference build returns shows the latest build only, so
    // results to be compared are copied out first.
    ChipConfigData data{false};
};

// In low power, bank 1 has a block at byte 22 and no block starts in banks 2, 4, 6 or 8; otherwise
// each of those four has one at byte 13. The gaps of two and three zeros are too short to split
// these blocks. The mask 0x1F drops the 0x80 and 0x40 bits from the start byte and leaves the byte
// number.
TEST_F(ChipStreamFixture, LowPowerBlocks)
{
    chip* c = addChip(0);
    c->lowPower = true;
    std::vector<Block> on = blocksOf(build(*c, false, -1, false).GetStream(), 7);
    ASSERT_GE(on.size(), 2u);
    EXPECT_EQ(on[0].bank, 0);
    bool bank1 = false;
    for (const Block& b : on)
        if (b.bank == 1 && (b.first & 0x1F) == 22) {
            bank1 = true;
            EXPECT_EQ(b.data, (Bytes{0xC0, 0x00, 0x00, 0xC0}));
        }
    EXPECT_TRUE(bank1);
    for (const Block& b : on)
        EXPECT_FALSE(b.bank >= 2 && b.bank <= 8 && b.bank % 2 == 0) << "bank " << b.bank;

    c->lowPower = false;
    std::vector<Block> off = blocksOf(build(*c, false, -1, false).GetStream(), 7);
    for (int bank : {2, 4, 6, 8}) {
        bool found = false;
        for (const Block& b : off)
            if (b.bank == bank && (b.first & 0x1F) == 13) {
                found = true;
                EXPECT_EQ(b.data, (Bytes{0x03, 0, 0, 0, 0x03})) << "bank " << bank;
            }
        EXPECT_TRUE(found) << "bank " << bank;
    }
}

// A file keeps the chip's own flags, while a download overrides them: bit 0x08 of byte 21 is set
// although activation is off, and bits 0x28 of byte 23 are clear although DIN and PROM support are
// on. The control byte follows suit, 0x04 for the file and 0x05 for the download.
TEST_F(ChipStreamFixture, SettingsDifferBetweenFilesAndDownload)
{
    chip* c = addChip(0);
    c->cfgflgActivateEnable = false;
    c->dinEnable = true;
    c->promSupport = true;
    ConfigurationImage fileImage{}, downloadImage{};
    ChipConfigData::StoreChipSettings(*c, fileImage, false);
    ChipConfigData::StoreChipSettings(*c, downloadImage, true);
    EXPECT_EQ(fileImage[21] & 0x08, 0);
    EXPECT_EQ(fileImage[23] & 0x28, 0x28);
    EXPECT_EQ(downloadImage[21] & 0x08, 0x08);
    EXPECT_EQ(downloadImage[23] & 0x28, 0);
    EXPECT_EQ(fileImage[19], 0x7F);
    EXPECT_EQ(fileImage[22], c->GetId2() & 0xFF);

    EXPECT_EQ(header(build(*c, false))[6], 0x04);
    EXPECT_NE(build(*c, false).GetCSourceText().find("0x4 ,   /* Control   */"), std::string::npos);
    EXPECT_EQ(header(build(*c, true))[6], 0x05);
}

TEST_F(ChipStreamFixture, OutclkAndDivisors)
{
    chip* c = addChip(0);
    c->SetOutclk(3);
    c->SetSystemDivisor(9);
    ConfigurationImage image{};
    // Preset to all bits but 0x08, to show what is replaced and what stays: the upper four bits
    // become 0x40, 0x08 is set, and the low three bits are left as they were.
    image[21] = 0xF7;
    ChipConfigData::StoreChipSettings(*c, image, false);
    EXPECT_EQ(image[21], 0x40 | 0x08 | 0x07);
    EXPECT_EQ(image[18], 4); // 9 / 2
    // Clock divisors are stored downwards, number 0 at byte 17 and number 3 at byte 14.
    EXPECT_EQ(image[17], chip::DivisorToRegisterValue(int(c->GetClockDivisor(0))));
    EXPECT_EQ(image[14], chip::DivisorToRegisterValue(int(c->GetClockDivisor(3))));
    const ChopperDivisor codes = c->FindChopperDivisorCodes(int(c->GetChopperDivisor()));
    EXPECT_EQ(image[13], uint8_t(codes.i));
    EXPECT_EQ(image[12], uint8_t(codes.j));
}

// Byte 2 and byte 4 of the header tell the chip types apart. For a file they follow the design's
// type; for a download to a given board position, that position can change them. The third
// argument of build is the position, -1 for none.
TEST_F(ChipStreamFixture, HeadersByTypeBoardAndOverrides)
{
    folder.writeData("VEMO.ini",
                     "[OverrideKPx11Version]\r\nVersion=5\r\n[OverrideKPx10Version]\r\nVersion=x\r\n");
    chip* kp311 = addChip(3);
    EXPECT_EQ(header(build(*kp311, false))[2], 0x12);
    EXPECT_EQ(header(build(*kp311, false))[4], 0x80);

    ChipConfigData overrides(true);
    EXPECT_EQ(overrides.GetKpx11Version(), 5);
    EXPECT_EQ(overrides.GetKpx10Version(), 0); // no leading digits
    // Routed here directly, since the fixture's build would fill its own data member and not this
    // object.
    kp311->RouteCircuit();
    overrides.BuildPrimaryConfiguration(*kp311, true, -1);
    // The version 5 from the ini file appears as 0x50, where the file header above has 0x80.
    EXPECT_EQ(header(overrides)[4], 0x50);

    // A KP310R06 design into a KP410R06 position.
    chip* kp310 = addChip(1);
    Bytes h = header(build(*kp310, true, 0));
    EXPECT_EQ(h[2], 0x22);
    EXPECT_EQ(h[4], 0x30);
    // A KP410R06 design into a KP411R06 position: only a DVK board changes the header.
    chip* kp410 = addChip(0);
    // Counts the calls, so the test sees both the answer's effect and that the question is put
    // once per build.
    int asked = 0;
    data.SetDvkBoardCheck([&] {
        ++asked;
        return true;
    });
    h = header(build(*kp410, true, 2));
    EXPECT_EQ(h[2], 0x22);
    EXPECT_EQ(h[4], 0x80);
    EXPECT_EQ(asked, 1);
    data.SetDvkBoardCheck([] { return false; });
    EXPECT_EQ(header(build(*kp410, true, 2))[4], 0x30);
    // Not downloading: no board question, the design's own type.
    asked = 0;
    // Answers yes if asked, so a needless question would show in the header as well as in the
    // count.
    data.SetDvkBoardCheck([&] { return ++asked > 0; });
    EXPECT_EQ(header(build(*kp410, false, 2))[4], 0x30);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(header(build(*kp410, false))[5], uint8_t(kp410->GetId1()));
}

// ---- output formats

namespace {

// The payload lies at the start of the image with chip type 0 and device ID 0. An empty payload
// leaves just the seven header bytes, which keeps the format tests countable by hand.
ChipConfigData streamOf(const Bytes& payload)
{
    ConfigurationImage image{};
    for (size_t i = 0; i < payload.size(); ++i)
        image[i] = payload[i];
    ChipConfigData d(false);
    d.BuildFromImage(image, 0, 0);
    return d;
}

// Text without a final CR LF fails the test. The break is needed too: npos + 2 wraps round to 1,
// and the loop would start over.
std::vector<std::string> crlfLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find("\r\n", pos);
        EXPECT_NE(end, std::string::npos) << "line without CR LF at " << pos;
        if (end == std::string::npos)
            break;
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

} // namespace

// FormatFileBytes takes the format code, the leading and trailing pad counts and the start
// address. One byte goes on each line, so 5 + 7 + 1 gives 13 lines. Format 1 mirrors the bits of
// each byte: 0xD5, 11010101, becomes 0xAB, 10101011.
TEST(ChipConfigDataFormats, QcfText)
{
    ChipConfigData d = streamOf({});
    const std::vector<std::string> lines = crlfLines(d.FormatFileBytes(0, 5, 1, 0));
    ASSERT_EQ(lines.size(), d.GetStream().size() + 6);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 8),
              (std::vector<std::string>{"00", "00", "00", "00", "00", "D5", "B7", "22"}));
    EXPECT_EQ(lines.back(), "00");
    const std::vector<std::string> reversed = crlfLines(d.FormatFileBytes(1, 5, 1, 0));
    EXPECT_EQ(std::vector<std::string>(reversed.begin() + 4, reversed.begin() + 8),
              (std::vector<std::string>{"00", "AB", "ED", "44"}));
}

TEST(ChipConfigDataFormats, SRecords)
{
    ChipConfigData d = streamOf({}); // 7 bytes: with 5 + 1 padding, 13
    // 40 data bytes: 5 padding, 7 stream bytes, 28 trailing padding.
    std::vector<std::string> s1 = crlfLines(d.FormatFileBytes(2, 5, 28, 0));
    // An S1 record holds up to 16 data bytes, and its count covers address and checksum too: 2 +
    // 16 + 1 = 0x13. The 40 bytes make 16 + 16 + 8, the last with count 0x0B at 0x0020, and then
    // the end record.
    ASSERT_EQ(s1.size(), 4u);
    EXPECT_EQ(s1[0].substr(0, 8), "S1130000");
    EXPECT_EQ(s1[1].substr(0, 8), "S1130010");
    EXPECT_EQ(s1[2].substr(0, 8), "S10B0020");
    EXPECT_EQ(s1[3], "S9030000FC");
    EXPECT_EQ(s1[0].size(), 2 + 2 + 4 + 32 + 2u);
    EXPECT_EQ(s1[0].substr(8, 14), "0000000000D5B7");

    std::vector<std::string> s2 = crlfLines(d.FormatFileBytes(4, 5, 28, 0x1000));
    // S2 records hold 32 data bytes behind a three-byte address: 3 + 32 + 1 = 0x24. The remaining
    // 8 start at 0x1000 + 0x20 with count 0x0C.
    ASSERT_EQ(s2.size(), 3u);
    EXPECT_EQ(s2[0].substr(0, 10), "S224001000");
    EXPECT_EQ(s2[0].size(), 2 + 2 + 6 + 64 + 2u);
    EXPECT_EQ(s2[1].substr(0, 10), "S20C001020");
    EXPECT_EQ(s2[2], "S9030000FC");
    // Reversed data, counts and checksums not mirrored.
    std::vector<std::string> r = crlfLines(d.FormatFileBytes(3, 5, 28, 0));
    EXPECT_EQ(r[0].substr(0, 22), "S11300000000000000ABED");

    ChipConfigData one(false);
    // One pad byte and no stream. The checksum is the inverted low byte of the sum: 0x04 gives
    // 0xFB, and 0x03 in the end record gives 0xFC. Lines end in LF here; the file bytes have CR
    // LF.
    EXPECT_EQ(one.FormatSRecords(false, false, 0, 1, 0), "S104000000FB\nS9030000FC\n");
}

TEST(ChipConfigDataFormats, BinaryAndInvalidCode)
{
    Bytes payload(93, 0x5A); // 7 + 93 stream bytes with one block header and error byte
    // The stream is 7 + 3 + 93 + 1 = 104 bytes, and the file 110 with its six pad bytes.
    ChipConfigData d = streamOf(payload);
    const std::string bin = d.FormatFileBytes(6, 5, 1, 0);
    EXPECT_EQ(bin.size(), d.GetStream().size() + 6);
    EXPECT_EQ(bin.substr(0, 5), std::string(5, '\0'));
    EXPECT_EQ(bin.back(), '\0');
    EXPECT_EQ(uint8_t(bin[5]), 0xD5);
    EXPECT_EQ(uint8_t(d.FormatFileBytes(7, 5, 1, 0)[5]), 0xAB);
    EXPECT_EQ(d.FormatText(8, 5, 1, 0), "Invalid Format");
    EXPECT_EQ(ChipConfigData::ReverseByte(0x01), 0x80);
}

// An invalid format code must throw before the target is touched, so the old contents survive. A
// valid one replaces them whole, and a folder that does not exist is reported by the same
// exception.
TEST(ChipConfigDataFormats, WriteToFileReplacesWholeOrNothing)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/chip.qcf";
    vemo::test::writeFileBytes(path, "old contents");
    ChipConfigData d = streamOf({1, 2, 3});
    EXPECT_THROW(d.WriteToFile(path, 8, 5, 1, 0), ConfigFileError);
    EXPECT_THROW(d.WriteToFile(path, -1, 5, 1, 0), ConfigFileError);
    EXPECT_EQ(vemo::test::readFileBytes(path), "old contents");
    d.WriteToFile(path, 0, 5, 1, 0);
    EXPECT_EQ(vemo::test::readFileBytes(path), d.FormatFileBytes(0, 5, 1, 0));
    EXPECT_THROW(d.WriteToFile(dir.path().toStdString() + "/missing/chip.bin", 6, 5, 1, 0), ConfigFileError);
    // Nothing is left beside the target.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

// Case and leading dots are ignored, a trailing dot is not, and what is not recognised gives 9.
// Plain and mirrored formats share an extension, so going back from it yields the plain one: 1
// gives .qcf, and .qcf gives 0.
TEST(ChipConfigDataFormats, ExtensionsAndFormats)
{
    const std::pair<const char*, int> fromExtension[] = {{".QCF", 0}, {"ms2", 4}, {".hex", 9}, {"..bin", 6},
                                                         {".Ms1", 2}, {"", 9},    {"bin.", 9}};
    for (auto [ext, format] : fromExtension)
        EXPECT_EQ(ChipConfigData::GetFormatFromExtension(ext), format) << ext;
    const std::pair<int, const char*> toExtension[] = {{0, ".qcf"}, {1, ".qcf"}, {2, ".ms1"}, {3, ".ms1"},
                                                       {4, ".ms2"}, {5, ".ms2"}, {6, ".bin"}, {7, ".bin"},
                                                       {8, ".qcf"}, {9, ".bin"}, {-1, ".bin"}};
    for (auto [format, ext] : toExtension)
        EXPECT_EQ(ChipConfigData::GetExtensionForFormat(format), ext) << format;
}
