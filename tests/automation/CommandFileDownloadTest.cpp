// F7 end to end: a command file builds a two-chip design and downloads it to a board on a pseudo-terminal
// pair. What the board received is compared with the binary files the view's own command writes for the
// design saved and opened again, and decoded from the chip's bit tables.
// The decoder names a lambda B0, which <termios.h> defines as a macro: it comes first.
#include "FileListUi.h"
#include "tests/common/ImageDecoder.h"
#include "tests/common/PrimaryStream.h"

#include "AutomationFixture.h"

#include "app/ConfigOutputCommands.h"
#include "app/VEMODoc.h"
#include "chip/ChipTypes.h"
#include "config/CommPorts.h"
#include "config/vtConfigurationIO.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/TextUtils.h"
#include "tests/config/FakeBoard.h"

#include <optional>

namespace {

using autotest::AutomationFixture;

const char* const kPort = "COM5";

std::string hexToBytes(const std::string& hex)
{
    std::string out;
    for (size_t k = 0; k + 1 < hex.size(); k += 2)
        out += char(std::stoi(hex.substr(k, 2), nullptr, 16));
    return out;
}

class CommandFileDownload : public AutomationFixture
{
protected:
    void SetUp() override
    {
        AutomationFixture::SetUp();
        previousTimings = vtConfigurationIO::SetTimings(vemo::test::FastBoardTimings());
        ASSERT_TRUE(board.ok());
        SetCommPortDevice(kPort, board.slavePath());
        view->GetPreferences().serialPage.appliedPort = kPort;
        view->GetPreferences().serialPage.baudRate = "115200";
        previousUi = vemo::SetConfigOutputUi(&ui);
    }
    void TearDown() override
    {
        board.stop();
        SetCommPortDevice(kPort, "");
        vtConfigurationIO::SetTimings(previousTimings);
        vemo::SetConfigOutputUi(previousUi);
        AutomationFixture::TearDown();
    }

    vemo::test::FakeBoard board;
    vtConfigurationIO::Timings previousTimings;
    FileListUi ui;
    vemo::ConfigOutputUi* previousUi = nullptr;
};

TEST_F(CommandFileDownload, TwoChipDesignFromF7ReachesTheBoardAsTheViewWritesIt)
{
    // The board reports a KP411R06 then a KP310R06 in its chain and takes every download.
    board.start([](const std::string& frame) -> std::string {
        if (frame == "T")
            return "411R06|310R06|END";
        return frame == "?" ? "0" : "";
    });
    const std::string text =
        "// two chips, CAMs, nets and cell changes, then the download\n"
        "ClearWorkspaceUnconditional\n" +
        chipLine("A", "KP411R06", 100, 100) +
        "MakeChip ChipType KP310R06 ChipInstance B PosX 900 PosY 100 MasterClockFreqInKhz 8000 "
        "SystemClockDivisor 2 Clock0_Divisor 1 Clock1_Divisor 4 Clock2_Divisor 8 Clock3_Divisor 16 "
        "Power_Settings Low_Power\n" +
        camLine("GainInv", "A", "gain", 50, 40) + camLine("FILTERBIQUAD", "A", "lp", 50, 70) +
        camLine("GainInv", "B", "inv", 50, 50, " ClockA 1") +
        "ChangeCAM ChipInstance A CAMInstance gain G 2.5\n"
        "ChangeCAM ChipInstance A CAMInstance lp filt 0 Fo 5 G 1 Q 0.707\n"
        "ChangeCAM ChipInstance B CAMInstance inv G 0.5\n"
        "ChangeInputCell: A InputCell1 0 0 1 10 1\n"
        "MakeNet\tin\tA\tInputCell1\tOut\tA\tgain\tIn\n"
        "MakeNet\tmid\tA\tgain\tOut\tA\tlp\tIn\n"
        "MakeNet\tout\tA\tlp\tOut\tA\tOutputCell1\tIn\n"
        "MakeNet\tbin\tB\tInputCell2\tOut\tB\tinv\tIn\n"
        "MakeNet\tbout\tB\tinv\tOut\tB\tOutputCell2\tIn\n"
        "DownLoadChip\n"
        "END\n";
    vemo::test::writeFileBytes(GetDataFolder() + "autocommandfile.txt", text);
    QTest::keyClick(frame.get(), Qt::Key_F7);
    pump();
    ASSERT_TRUE(messages.empty()) << messages.front();
    ASSERT_TRUE(boxTexts.empty()) << boxTexts.front();
    EXPECT_EQ(link.completions(), 1);
    for (const auto& r : link.responses())
        EXPECT_EQ(r.find("KP40_AUTO_COMMAND_ERROR"), std::string::npos) << r;

    std::vector<std::string> sent;
    for (const std::string& f : board.frames())
        if (f.size() > 5)
            sent.push_back(f);
    ASSERT_EQ(sent.size(), 2u);

    // The design saved meanwhile, opened again in place of the one the commands built.
    const std::string saved = root + "TwoChips.vmo";
    ASSERT_TRUE(frame->GetDocument().OnSaveDocument(saved));
    ASSERT_TRUE(frame->OpenDocumentFile(frame->GetDocument(), saved));
    QApplication::processEvents();
    const std::vector<chip*> order = vemo::ChipsInLoadOrder();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0]->GetChipName(), "A");
    EXPECT_EQ(order[1]->GetChipName(), "B");
    ui.paths = {root + "A.bin", root + "B.bin"};
    ASSERT_TRUE(view->OnCommand(33158));
    ASSERT_EQ(ui.asked, 2u);

    std::vector<imagedecode::Image> images;
    for (size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        // Target character, four hex digits of length, then "0000000000", the stream and "00".
        const std::string& frameText = sent[k];
        EXPECT_EQ(frameText[0], char('0' + int(k)));
        const std::string payload = frameText.substr(5);
        EXPECT_EQ(frameText.substr(1, 4), vemo::strFormat("%04X", unsigned(payload.size())));
        ASSERT_GT(payload.size(), 12u);
        EXPECT_EQ(payload.substr(0, 10), "0000000000");
        EXPECT_EQ(payload.substr(payload.size() - 2), "00");
        const std::string stream = hexToBytes(payload.substr(10, payload.size() - 12));

        // The binary file: five pad bytes, the stream, one pad byte.
        const std::string file = vemo::test::readFileBytes(ui.paths[k]);
        ASSERT_EQ(file.size(), stream.size() + 6);
        EXPECT_EQ(file.substr(0, 5), std::string(5, '\0'));
        EXPECT_EQ(file.substr(5, stream.size()), stream);
        EXPECT_EQ(file.back(), '\0');

        std::string why;
        const auto image = imagedecode::imageOfPrimaryStream(stream, why);
        ASSERT_TRUE(image) << why;
        const imagedecode::Decoded d = imagedecode::decode(*image);
        // Bits the decoder names no row for are the chip-level settings beside the routed image.
        for (const std::string& p : d.problems)
            EXPECT_EQ(p.rfind("chip bank 0 ", 0), 0u) << p;
        images.push_back(*image);
        // Op-amp field: enable 4, current 2, local power-up 1; the chip's power mode sets the last two.
        int amps = 0;
        for (int loc = 1; loc <= 4; ++loc)
            for (int a = 1; a <= 2; ++a)
                if (d.cab[size_t(loc)].opampBits[size_t(a)] & 4) {
                    ++amps;
                    EXPECT_EQ(d.cab[size_t(loc)].opampBits[size_t(a)], k == 0 ? 7 : 4) << loc << " OA" << a;
                }
        // A: the biquad's two and the gain stage's one; B: the gain stage's.
        EXPECT_EQ(amps, k == 0 ? 3 : 1);
        // The cell change: input cell 1 of A filters, every other input cell passes its input.
        for (int c = 1; c <= 4; ++c)
            EXPECT_EQ(d.inputCell[size_t(c)].filter, k == 0 && c == 1) << "input cell " << c;
        // A drives output cell 1, B output cell 2.
        for (int c = 1; c <= 2; ++c)
            EXPECT_EQ(d.outputCell[size_t(c)].inputSelect.size(), (k == 0) == (c == 1) ? 1u : 0u)
                << "output cell " << c;
    }
    // The chips' own system clock divisors (1 and 2) reach their images.
    ASSERT_EQ(images.size(), 2u);
    EXPECT_NE(images[0][18], images[1][18]);
    // The headers name the chips: JTAG2 0x22 for the KP411R06, 0x12 for the KP310R06.
    EXPECT_EQ(hexToBytes(sent[0].substr(15, 4))[1], char(0xB7));
    EXPECT_EQ(uint8_t(hexToBytes(sent[0].substr(15, 6))[2]), 0x22);
    EXPECT_EQ(uint8_t(hexToBytes(sent[1].substr(15, 6))[2]), 0x12);
    EXPECT_TRUE(boxTexts.empty()) << boxTexts.front();
}

} // namespace
