// Circuits from configuration hex files and from the design's chips: what a read yields and how it fails.
#include "StateDrivenTestSupport.h"
#include "chip/chip.h"
#include "tests/chip/ChipTestSupport.h"

#include <QTemporaryDir>

using namespace sdtest;

namespace {

// Checks how circuits get their image, chip type and device from two sources. QcfCircuit reads hex
// text, either written by ChipConfigData from a routed chip or put together by hand to hit one
// rule of the format; ChipCircuit takes the same data straight from a chip in the design. In both,
// the outcome shows in the return value and in the error text. A failed read keeps what it found
// before the failure, so the tests check device and image for failing files as well.
struct QcfRead : vemo::test::ChipFixture
{
    QTemporaryDir dir;
    std::string path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }

    // The .qcf text of a routed chip as the configuration-data writer makes it, and the chip's image.
    std::string chipQcf(int type, int id1, std::vector<uint8_t>* image = nullptr, bool mirrored = false)
    {
        // Moves each chip 300 further along than the last, since the chips of earlier calls stay
        // in the design: 10, 310, 610 and so on.
        chip* c = addChip(type, 10 + 300 * manager().GetChipCount(), 10);
        c->SetId1(id1);
        c->RouteCircuit();
        ChipConfigData data(false);
        data.BuildPrimaryConfiguration(*c, false, -1);
        // The image is taken from the same data object as the text, so it is what a correct read
        // of that text must return.
        if (image)
            *image = data.GetImageBytes();
        return data.FormatQcfText(mirrored, 5, 1);
    }
};

} // namespace

TEST_F(QcfRead, TableOfFiles)
{
    std::vector<uint8_t> kp410, kp411;
    const std::string text410 = chipQcf(0, 9, &kp410);
    const std::string text411 = chipQcf(2, 12, &kp411);
    const std::string text310 = chipQcf(1, 3);
    const std::string mirrored = chipQcf(0, 4, nullptr, true);
    // 24 banks of 32 bytes, the size that all hand-made images below share.
    ASSERT_EQ(kp410.size(), 768u);

    // The block starts at bank 2, byte 0, which is position 64, and its count of 0 stands for 256
    // bytes. It therefore fills positions 64 to 319, banks 2 to 9.
    std::vector<int> eightBanks = {0xD5, 0xB7, 0x22, 0x00, 0x30, 0x02, 0x05, 0x80, 0x02, 0x00};
    for (int i = 0; i < 256; ++i)
        eightBanks.push_back(0x5A);
    eightBanks.push_back(0x2A);
    std::vector<uint8_t> eightBanksImage(768, 0);
    for (int i = 64; i < 64 + 256; ++i)
        eightBanksImage[size_t(i)] = 0x5A;

    // Two blocks: the first with the follow and CRC bits (two check bytes), the second crossing banks.
    const std::string twoBlocks = hexLines({0xD5, 0xB7, 0x22, 0x00, 0x80, 0x21, 0x05, 0xE3, 0x00, 0x01, 0x44,
                                            0x12, 0x34, 0x9F, 0x03, 0x02, 0x66, 0x77, 0x2A});
    std::vector<uint8_t> twoBlocksImage(768, 0);
    twoBlocksImage[3] = 0x44;
    // The second block starts at bank 3, byte 31, so 3 * 32 + 31 = 127, and its next byte moves on
    // to bank 4. The two check bytes 0x12 and 0x34 of the first block must not show up in the
    // image.
    twoBlocksImage[127] = 0x66;
    twoBlocksImage[128] = 0x77;

    // The plain reference file: device 7 and two data bytes at position 0. Several cases below
    // wrap or damage it.
    const std::vector<int> small = {0xD5, 0xB7, 0x22, 0x00, 0x30, 0x07, 0x05,
                                    0x80, 0x00, 0x02, 0x11, 0x22, 0x2A};
    std::vector<uint8_t> smallImage(768, 0);
    smallImage[0] = 0x11;
    smallImage[1] = 0x22;
    auto lower = [](std::string s) {
        for (char& ch : s)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    };
    std::string commas;
    for (int b : small)
        commas += vemo::strFormat("%X, ", b);
    std::vector<uint8_t> lastByte(768, 0);
    // Expected after an overflow: of two bytes aimed at bank 23, byte 31, the first still lands at
    // 767 and only the second is refused.
    lastByte[767] = 0x01;

    struct Case
    {
        const char* what;
        std::string text; // empty: no file
        bool ok;
        const char* message;
        int type; // -1: not checked
        // Compared in every case; it stays 0 when the read stops before reaching the device byte,
        // as with the foreign JTAG value, whose file does carry a 1 there.
        int device;
        std::vector<uint8_t> image; // empty: not checked
    };
    // Bad tokens are judged by where they stand. Before the synch, "zz" and "#" are skipped as
    // filler; inside the data, "zz", "122" (above FF) and a token of 16 characters end the read,
    // the last although its value is just 11. After the data, zeros may follow, but another D5
    // counts as a second configuration.
    const Case cases[] = {
        {"KP410R06 from the writer", text410, true, "Success", 0, 9, kp410},
        {"KP411R06 from the writer", text411, true, "Success", 2, 12, kp411},
        {"KP310R06", text310, false, "Not a reconfigurable chip.", -1, 0, {}},
        {"another JTAG4",
         hexLines({0xD5, 0xB7, 0x22, 0x00, 0x50, 0x01, 0x05}),
         false,
         "Invalid JTAG detected.",
         4,
         0,
         {}},
        {"00 filler and lower case d5", "00\n00\n" + lower(hexLines(small)) + "00\n00\n", true, "Success", 0,
         7, smallImage},
        {"D5, with commas on one line", commas + "\n", true, "Success", 0, 7, smallImage},
        {"a second synch in trailing filler", hexLines(small) + "00\nD5\n00\n", false,
         "File contains multiple configurations.", 0, 7, smallImage},
        {"count 0 fills eight banks", hexLines(eightBanks), true, "Success", 0, 2, eightBanksImage},
        {"follow and CRC bits, bank wrap", twoBlocks, true, "Success", 2, 0x21, twoBlocksImage},
        {"ends inside data",
         hexLines({0xD5, 0xB7, 0x22, 0x00, 0x30, 0x07, 0x05, 0x80, 0x00, 0x04, 0x11}),
         false,
         "Premature end of file.",
         0,
         7,
         {}},
        {"a missing file", "", false, "Could not open file.", -1, 0, {}},
        {"no synch: mirrored bits", mirrored, false, "File contains no configuration.", -1, 0,
         std::vector<uint8_t>(768, 0)},
        {"data beyond bank 23 byte 31",
         hexLines({0xD5, 0xB7, 0x22, 0x00, 0x30, 0x07, 0x05, 0x9F, 0x17, 0x02, 0x01, 0x02, 0x2A}), false,
         "Configuration data exceeds the chip's memory.", 0, 7, lastByte},
        {"a bad token in the data",
         "D5\nB7\n22\n00\n30\n07\n05\n80\n00\n02\n11\nzz\n2A\n",
         false,
         "Invalid data in file.",
         0,
         7,
         {}},
        {"a value above FF in the data",
         "D5\nB7\n22\n00\n30\n07\n05\n80\n00\n02\n11\n122\n2A\n",
         false,
         "Invalid data in file.",
         0,
         7,
         {}},
        {"a bad token in leading filler", "zz\n#\n" + hexLines(small), true, "Success", 0, 7, smallImage},
        {"a token over 15 characters in the data",
         "D5\nB7\n22\n00\n30\n07\n05\n80\n00\n01\n0000000000000011\n2A\n",
         false,
         "Invalid data in file.",
         0,
         7,
         {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The index of the case names the file, so no case can pick up the file of another.
        const std::string file = path(std::to_string(&k - cases) + ".qcf");
        if (!k.text.empty())
            writeText(file, k.text);
        QcfCircuit c;
        // A circuit that has read nothing yet already reports "Success", so this text alone does
        // not prove a load.
        EXPECT_EQ(c.GetErrorText(), "Success");
        EXPECT_EQ(c.ReadFile(file), k.ok);
        EXPECT_EQ(c.GetErrorText(), k.message);
        if (k.type >= 0) {
            EXPECT_EQ(c.GetChipType(), k.type);
        }
        EXPECT_EQ(c.GetDeviceId(), k.device);
        if (!k.image.empty()) {
            EXPECT_EQ(std::vector<uint8_t>(c.GetImage().begin(), c.GetImage().end()), k.image);
        }
        // The path is recorded even when the read fails or the file does not exist.
        EXPECT_EQ(c.GetIdentifier(), file);
    }
}

TEST(QcfCircuitNames, FileNameAndUniqueName)
{
    QcfCircuit c;
    c.SetIdentifier("/data/run 1/state1.qcf");
    EXPECT_EQ(c.GetFileName(), "state1.qcf");
    EXPECT_EQ(c.GetName(), "state1");
    EXPECT_EQ(c.GetSourceType(), "QCF");
    // Backslashes separate folders too, whatever platform the test runs on.
    c.SetIdentifier("C:\\boards\\state1.qcf");
    EXPECT_EQ(c.GetName(), "state1");
    QTemporaryDir dir;
    const std::string file = dir.path().toStdString() + "/state1.qcf";
    writeText(file, hexLines({0xD5, 0xB7, 0x22, 0x00, 0x30, 12, 0x05, 0x80, 0x00, 0x01, 0x11, 0x2A}));
    ASSERT_TRUE(c.ReadFile(file));
    // The device is padded to three digits: 12 becomes _012.
    EXPECT_EQ(c.GetUniqueName(), "state1_012");
    EXPECT_TRUE(c.SetPrimary(true));
    EXPECT_TRUE(c.IsPrimary());
}

TEST_F(QcfRead, ChipCircuitFollowsItsChip)
{
    chip* a = addChip(0);
    a->SetId1(5);
    a->SetChipName("chip1");
    ChipCircuit byName;
    // Setting the name finds the chip at once, but device, type and image are filled by Load.
    EXPECT_TRUE(byName.SetIdentifier("chip1"));
    EXPECT_EQ(byName.GetChip(), a);
    ASSERT_TRUE(byName.Load()) << byName.GetErrorText();
    EXPECT_EQ(byName.GetDeviceId(), 5);
    EXPECT_EQ(byName.GetChipType(), 0);
    EXPECT_EQ(byName.GetUniqueName(), "chip1_005");
    EXPECT_EQ(byName.GetSourceType(), "Chip");
    ChipConfigData data(false);
    // Built separately with the arguments chipQcf uses, to show that the circuit's image matches
    // the primary configuration of the chip.
    data.BuildPrimaryConfiguration(*a, false, -1);
    EXPECT_EQ(std::vector<uint8_t>(byName.GetImage().begin(), byName.GetImage().end()), data.GetImageBytes());

    // A rename shows at the next load.
    a->SetChipName("renamed");
    EXPECT_EQ(byName.GetName(), "chip1");
    ASSERT_TRUE(byName.Load());
    // The circuit follows the chip itself, not the name it was found by; the load also brings the
    // identifier up to date.
    EXPECT_EQ(byName.GetName(), "renamed");
    EXPECT_EQ(byName.GetIdentifier(), "renamed");

    // A deleted chip fails, and a chip made after it (maybe at its address) is not taken for it.
    manager().DeleteChip(a);
    chip* b = addChip(0);
    b->SetChipName("renamed");
    // The new chip even bears the name stored in the circuit, so neither a matching name nor a
    // reused address may bind the circuit to it.
    EXPECT_EQ(byName.GetChip(), nullptr);
    EXPECT_FALSE(byName.Load());
    EXPECT_EQ(byName.GetErrorText(), "Chip does not exist in the current circuit.");
    // A failed load leaves the last known name in place, so an error can still be tied to its
    // circuit.
    EXPECT_EQ(byName.GetName(), "renamed");

    ChipCircuit none;
    // An unknown name is accepted here and fails only at Load.
    EXPECT_TRUE(none.SetIdentifier("no such chip"));
    EXPECT_FALSE(none.Load());
    EXPECT_EQ(none.GetErrorText(), "Chip does not exist in the current circuit.");
    // Loading from a given chip binds the circuit to it, replacing the name that led nowhere.
    EXPECT_TRUE(none.LoadFromChip(b));
    EXPECT_EQ(none.GetChip(), b);
}
