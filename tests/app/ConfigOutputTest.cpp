// The view's configuration-output and board commands over a routed sample design: the eight file
// formats checked by outside tools, the serial download, flash regions and application images sent to
// a fake board on a pseudo-terminal pair; and the checks of the three dialogs.
// The image decoder names a lambda B0, which <termios.h> defines as a macro: it comes first.
#include "tests/common/PrimaryStream.h"

#include "DesignFileTestSupport.h"

#include "RecordingSheetHost.h"
#include "ViewFixture.h"
#include "app/CamPlacement.h"
#include "app/ConfigDialogs.h"
#include "app/ConfigOutputCommands.h"
#include "app/ViewCommands.h"
#include "chip/ChipTypes.h"
#include "config/ChipConfigData.h"
#include "config/CommPorts.h"
#include "config/vtConfigurationIO.h"
#include "tests/config/FakeBoard.h"
#include "tests/config/ModelLine.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <climits>

using namespace designtest;

namespace {

// Answers the commands' questions from a script and records what they were asked.
struct ScriptedUi : vemo::ConfigOutputUi
{
    struct FileAnswer
    {
        std::string path;
        int format;
    };
    // Answers are taken by position: the n-th question gets files[n - 1]. The position is the size
    // of askedNames, so a test that loads a new script has to clear askedNames as well as this
    // list.
    std::vector<FileAnswer> files;
    std::vector<std::string> askedNames;
    std::vector<int> askedFormats;
    std::vector<int> addressFormats;
    int address = 0;
    bool cancelAddress = false;
    std::string application;

    // The name is recorded before the script is looked up, so the count already includes the
    // current question. A question past the end of the script returns false, as a cancelled dialog
    // would, and leaves path and format alone. The incoming format is recorded before it is
    // overwritten, which lets a test see what the command proposed.
    bool ChooseConfigFile(QWidget*, int& format, const std::string& name, std::string& path) override
    {
        askedNames.push_back(name);
        askedFormats.push_back(format);
        if (askedNames.size() > files.size())
            return false;
        path = files[askedNames.size() - 1].path;
        format = files[askedNames.size() - 1].format;
        return true;
    }
    // The address is written even when the answer is a cancel, so a command has to go by the
    // return value and not by the number it finds in out.
    bool AskStartAddress(QWidget*, int format, int& out) override
    {
        addressFormats.push_back(format);
        out = address;
        return !cancelAddress;
    }
    // An empty path stands for a cancelled file dialog.
    bool ChooseApplicationFile(QWidget*, std::string& path) override
    {
        path = application;
        return !application.empty();
    }
};

// Runs a program; its exit code, -1 when it did not run.
int run(const QString& program, const QStringList& args, QByteArray* err = nullptr)
{
    // A program that cannot be started, one still running after 30 seconds and one that crashes
    // all end as -1, so a comparison with 0 covers these cases too. Standard error is handed out
    // only once the program has finished; standard output is not handed out at all.
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000))
        return -1;
    if (err)
        *err = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The commands open the port under this name; SetCommPortDevice maps it to the fake board's end of
// the pseudo-terminal, so no real serial port is needed.
const char* const kPort = "COM6";

} // namespace

// Fixture for commands called directly with a ConfigCommandContext, without the program window. It
// swaps three process-wide settings for its own: the question interface, the port timings and the
// device behind kPort. All three are put back in TearDown. Tests then compare what the files or
// the fake board received with a configuration built independently through ChipConfigData.
class ConfigOutput : public DesignWiringFixture
{
protected:
    void SetUp() override
    {
        DesignWiringFixture::SetUp();
        // Two chips with their own settings; their circuits route.
        chip* first = view->CreateChip(0, 200, 200);
        // Load order decides the sequence of output: this chip becomes chips()[0] and goes first,
        // the one made below becomes chips()[1]. They differ in chip type as well (0 and 2), so a
        // swapped pair would show in the payloads.
        first->SetLoadOrder(1);
        first->SetOutclk(2);
        first->dinEnable = true;
        chip* second = view->CreateChip(2, 1400, 200);
        second->SetLoadOrder(2);
        second->lowPower = true;
        // The hook keeps a pointer to a member of this fixture, so it has to be replaced again
        // before the fixture is destroyed.
        previousUi = vemo::SetConfigOutputUi(&ui);
        ctx.documentTitle = "Sample.VMO";
        ctx.port = kPort;
        ctx.baudRate = "115200";
        ctx.host = &host;
        previousTimings = vtConfigurationIO::SetTimings(vemo::test::FastBoardTimings());
        ASSERT_TRUE(board.ok());
        SetCommPortDevice(kPort, board.slavePath());
    }
    void TearDown() override
    {
        // The board stops before its port mapping is removed, and the base class comes down last
        // because the commands' hooks were installed on top of its set-up.
        board.stop();
        SetCommPortDevice(kPort, "");
        vtConfigurationIO::SetTimings(previousTimings);
        vemo::SetConfigOutputUi(previousUi);
        DesignWiringFixture::TearDown();
    }
    // Asked afresh on each call, so the result follows load orders changed and chips added during
    // a test. Keep a copy of the vector where positions must stay fixed.
    std::vector<chip*> chips() { return vemo::ChipsInLoadOrder(); }
    // A board that reports a KP411R06 and a KP410R06 position, in chain order, and says "0" to every poll.
    void startTwoPositionBoard()
    {
        // The handler gets a frame's text and returns the reply. "T" asks for the chip types,
        // answered as a list separated by "|" and closed by "END"; "#" asks for the version; "?"
        // polls the status, where "0" means success. Other frames, the downloads among them, get
        // an empty string here.
        board.start([](const std::string& frame) -> std::string {
            if (frame == "T")
                return "411R06|410R06|END";
            if (frame == "#")
                return "Version: 1";
            return frame == "?" ? "0" : "";
        });
    }
    // A third chip after the sample's two.
    chip* addThirdChip()
    {
        chip* c = view->CreateChip(1, 1400, 1400);
        // chips() is ascending, so its last element has the highest order in use and one more puts
        // this chip at the end of the chain.
        c->SetLoadOrder(chips().back()->GetLoadOrder() + 1);
        return c;
    }
    // Download frames the board got (polls and queries left out).
    std::vector<std::string> downloads() { return board.downloads(); }
    // Builds the payload a download is expected to carry. The circuit is routed first because the
    // configuration is made from the routed chip. With downloading true, boardType is the type the
    // board reported for that position; the flash commands correspond to false and -1.
    std::string payloadOf(chip& c, bool downloading, int boardType)
    {
        c.RouteCircuit();
        ChipConfigData d(false);
        d.BuildPrimaryConfiguration(c, downloading, boardType);
        return vtConfigurationIO::EncodeHexPayload(d.GetBitArray());
    }

    ScriptedUi ui;
    vemo::ConfigOutputUi* previousUi = nullptr;
    vemo::ConfigCommandContext ctx;
    vemo::test::RecordingSheetHost host;
    vemo::test::FakeBoard board;
    vtConfigurationIO::Timings previousTimings;
};

TEST_F(ConfigOutput, EveryFormatOfTheSampleDesign)
{
    ASSERT_EQ(chips().size(), 2u);
    // Both tables are indexed by format number. Even formats are the plain ones and each odd
    // format is the reversed form of the one before it, with the same extension: 2 is Motorola S1
    // and 3 is reversed S1, both ".ms1".
    const char* ext[] = {".qcf", ".qcf", ".ms1", ".ms1", ".ms2", ".ms2", ".bin", ".bin"};
    const unsigned commands[] = {33044, 33041, 33051, 33052, 33042, 33043, 33158, 33159};
    for (int format = 0; format < 8; ++format) {
        EXPECT_EQ(vemo::ConfigFileFormatForCommand(commands[format]), format);
        // The two lists are cleared together, since the number of names asked is the position in
        // the script. Without that, the second format would start at the third answer and be taken
        // as cancelled.
        ui.files.clear();
        ui.askedNames.clear();
        for (int k = 0; k < 2; ++k)
            ui.files.push_back(
                {root + "chip" + std::to_string(k) + "_" + std::to_string(format) + ext[format], format});
        vemo::WriteConfigurationFiles(ctx, format);
        ASSERT_EQ(ui.askedNames.size(), 2u);
        EXPECT_EQ(ui.askedNames[0], "Sample - " + chips()[0]->GetChipName());
        EXPECT_EQ(ui.askedNames[1], "Sample - " + chips()[1]->GetChipName());
    }
    // The commands report trouble through boxes, so a count of zero covers all eight formats at
    // once. The text is added only if there is one, as front() on an empty list is undefined.
    EXPECT_EQ(boxes, 0) << (boxTexts.empty() ? "" : boxTexts.front())
                        << (messages.empty() ? "" : messages.front());

    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        chip& c = *chips()[size_t(k)];
        ASSERT_FALSE(c.GetRouter()->HasRoutingFailed());
        ChipConfigData data(false);
        // A second, independent build of the same chip gives the reference. It uses false and -1,
        // as a file is not made for a particular board position.
        data.BuildPrimaryConfiguration(c, false, -1);
        const std::string base = root + "chip" + std::to_string(k) + "_";
        const std::string bin = readBytes(base + "6.bin");
        EXPECT_EQ(bin, data.FormatFileBytes(6, 5, 1, 0));
        // The file is the stream plus six bytes, which agrees with the 5 and 1 passed to
        // FormatFileBytes: five bytes before the stream and one after it.
        EXPECT_EQ(bin.size(), data.GetStream().size() + 6);
        EXPECT_GT(data.GetStream().size(), 7u); // the chip-level settings at least
        EXPECT_EQ(readBytes(base + "0.qcf"), data.FormatFileBytes(0, 5, 1, 0));
        EXPECT_EQ(readBytes(base + "7.bin"), data.FormatFileBytes(7, 5, 1, 0));

        // The S-record files say the same as the binary file to outside tools.
        for (const char* s : {"2.ms1", "4.ms2"}) {
            const QString out = QString::fromStdString(base + s + ".objcopy");
            // objcopy turns the S-records back into raw bytes, which have to equal the binary file
            // written from the same chip. srec_info then reads the records as a second opinion.
            // The plain formats 2 and 4 are used, since the reversed ones would not give the same
            // bytes as format 6.
            ASSERT_EQ(run("objcopy", {"-I", "srec", "-O", "binary", QString::fromStdString(base + s), out}),
                      0)
                << s;
            EXPECT_EQ(readBytes(out.toStdString()), bin) << s;
            QByteArray err;
            EXPECT_EQ(run("srec_info", {QString::fromStdString(base + s)}, &err), 0)
                << s << err.toStdString();
        }
        // The C text is valid C holding the stream's bytes.
        const std::string c_src = root + "cfg" + std::to_string(k) + ".c";
        // GetCSourceText is placed between braces, so it has to be a bare initializer list. The
        // small program writes the array back out byte for byte, and -Werror makes a mere warning
        // about the list fail the test.
        writeBytes(c_src, "#include <stdio.h>\nunsigned char cfg[] = {" + data.GetCSourceText() +
                              "};\nint main(void) { fwrite(cfg, 1, sizeof cfg, stdout); return 0; }\n");
        const QString exe = QString::fromStdString(root + "cfg" + std::to_string(k));
        QByteArray err;
        ASSERT_EQ(run("gcc", {"-Wall", "-Werror", "-o", exe, QString::fromStdString(c_src)}, &err), 0)
            << err.toStdString();
        // run() gives no access to standard output, so the compiled program gets a process of its
        // own.
        QProcess p;
        p.start(exe, {});
        ASSERT_TRUE(p.waitForFinished(10000));
        const QByteArray got = p.readAllStandardOutput();
        // The string is built with an explicit length because the stream can hold zero bytes,
        // which would cut short a string made from the pointer alone. Here the bytes equal the
        // bare stream, without the six bytes a binary file adds.
        EXPECT_EQ(std::string(got.constData(), size_t(got.size())),
                  std::string(data.GetStream().begin(), data.GetStream().end()));
    }
}

TEST_F(ConfigOutput, ChosenFormatCarriesToTheNextChip)
{
    // The command starts with format 0 and the first answer switches to 4. The second question
    // must therefore arrive with 4, and the start address is asked once for each file.
    ui.files = {{root + "a.ms2", 4}, {root + "b.ms2", 4}};
    ui.address = 0x100;
    vemo::WriteConfigurationFiles(ctx, 0);
    EXPECT_EQ(ui.askedFormats, (std::vector<int>{0, 4}));
    EXPECT_EQ(ui.addressFormats, (std::vector<int>{4, 4}));
    // Read from the left: "S2" is a record with a three-byte address, "24" is the count 0x24 = 36,
    // made of 3 address bytes, 32 data bytes and 1 checksum byte, and "000100" is the address
    // 0x100 given above.
    EXPECT_EQ(readBytes(root + "b.ms2").substr(0, 10), "S224000100");

    // A cancelled start address ends the command.
    ui.askedNames.clear();
    // The file name is chosen first and the address asked after it. Cancelling at the address must
    // leave no file behind and must not go on to the second chip, hence one question and no c.ms1.
    ui.cancelAddress = true;
    ui.files = {{root + "c.ms1", 2}, {root + "d.ms1", 2}};
    vemo::WriteConfigurationFiles(ctx, 2);
    EXPECT_EQ(ui.askedNames.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(root + "c.ms1")));
}

TEST_F(ConfigOutput, FileErrorEndsTheCommand)
{
    // The folder "missing" does not exist, so opening the first file fails. One box names that
    // path, and the second chip is not asked about even though its file could be written.
    ui.files = {{root + "missing/a.qcf", 0}, {root + "b.qcf", 0}};
    vemo::WriteConfigurationFiles(ctx, 0);
    EXPECT_EQ(ui.askedNames.size(), 1u);
    ASSERT_EQ(boxes, 1);
    EXPECT_NE(boxTexts[0].find("missing/a.qcf"), std::string::npos);
}

TEST_F(ConfigOutput, DefaultNames)
{
    // The extension goes whatever its case, but only as a whole: ".vmox" is kept. Characters that
    // file names cannot carry on Windows are dropped, not replaced, from both parts, so
    // "a/b:c*d?.vmo" becomes "abcd".
    EXPECT_EQ(vemo::DefaultConfigFileName("Design.VMO", "chip1"), "Design - chip1");
    EXPECT_EQ(vemo::DefaultConfigFileName("Design.vmox", "chip1"), "Design.vmox - chip1");
    EXPECT_EQ(vemo::DefaultConfigFileName("a/b:c*d?.vmo", "x\"<y>|z\\"), "abcd - xyz");
}

// The chips in load order: ascending, each load order once (the first chip in id order of those that
// share one stands for it), none without a load order.
TEST_F(ConfigOutput, ChipsInLoadOrderTakeEachOrderOnce)
{
    const std::vector<chip*> two = chips();
    ASSERT_EQ(two.size(), 2u);
    struct Case
    {
        std::vector<int> orders; // of the first, second and added chips, in id order
        std::vector<size_t> expected;
    };
    // Both are created after the fixture's two chips, which keeps the vector below in id order.
    // That matters because ties between equal load orders go to the lowest id.
    chip* third = view->CreateChip(0, 2600, 200);
    chip* fourth = view->CreateChip(0, 3800, 200);
    const std::vector<chip*> all = {two[0], two[1], third, fourth};
    // A negative order means none, while 0 is a real order. In the third row the chips have 2, 0,
    // 2 and 1: order 0 gives index 1, order 1 gives index 3, and order 2 gives index 0, with index
    // 2 left out because it repeats order 2. The fifth row has no valid order and gives an empty
    // list.
    const Case cases[] = {
        {{1, 2, 3, 4}, {0, 1, 2, 3}},
        {{4, 3, 2, 1}, {3, 2, 1, 0}},
        {{2, 0, 2, 1}, {1, 3, 0}},
        {{5, -1, 5, 5}, {0}},
        {{-1, -3, -1, -2}, {}},
        {{0, 7, 3, 3}, {0, 2, 1}},
    };
    for (const Case& c : cases) {
        // All four orders are set before the list is asked for, since an order left from the
        // previous row could clash with a new one.
        for (size_t i = 0; i < all.size(); ++i)
            all[i]->SetLoadOrder(c.orders[i]);
        std::vector<chip*> expected;
        for (size_t i : c.expected)
            expected.push_back(all[i]);
        EXPECT_EQ(chips(), expected) << ::testing::PrintToString(c.orders);
    }
}

TEST_F(ConfigOutput, SerialDownloadOfTheDesign)
{
    startTwoPositionBoard();
    const vemo::BoardChipTypeTable& table = vemo::MapBoardChipTypes(ctx);
    // The table is indexed by chain position: "411R06" in position 0 becomes type 2 and "410R06"
    // in position 1 becomes type 0. Position 2 was not reported and also reads 0, so the value
    // alone does not tell a KP410R06 from an empty place.
    EXPECT_EQ(table[0], 2);
    EXPECT_EQ(table[1], 0);
    EXPECT_EQ(table[2], 0);

    EXPECT_EQ(vemo::DownloadConfigurationToSerialPort(ctx, false), 0);
    const std::vector<std::string> sent = downloads();
    ASSERT_EQ(sent.size(), 2u);
    // The first character is the target, the chip's place in the output counted from '0'. Load
    // orders 1 and 2 thus become '0' and '1'.
    EXPECT_EQ(sent[0][0], '0');
    EXPECT_EQ(sent[1][0], '1');
    // The chip was created with type 0, but the board reported type 2 for its position. The
    // expected payload is built for the board's type, so the comparison shows that the download
    // follows the board and not the design.
    const std::string p0 = payloadOf(*chips()[0], true, 2);
    // A frame is the target character, the payload length as four upper-case hex digits, then the
    // payload. Skipping five characters therefore leaves the payload alone.
    EXPECT_EQ(sent[0].substr(1), vemo::strFormat("%04X", unsigned(p0.size())) + p0);
    EXPECT_EQ(sent[1].substr(5), payloadOf(*chips()[1], true, 0));
    EXPECT_EQ(boxes, 0);
}

TEST_F(ConfigOutput, SelectedChipsOnly)
{
    addThirdChip();
    board.start([](const std::string& frame) -> std::string {
        if (frame == "T")
            return "410R06|311R06|310R06|END";
        return frame == "?" ? "0" : "";
    });
    // The chips at places 0 and 2 are selected. Their frames are numbered '0' and '1' without a
    // gap, yet the board type still comes from each chip's place in the whole chain. Going by the
    // frame number would build the second one for "311R06" instead of "310R06".
    host.selected = {chips()[0], chips()[2]};
    EXPECT_EQ(vemo::DownloadConfigurationToSerialPort(ctx, true), 0);
    const std::vector<std::string> sent = downloads();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0][0], '0');
    EXPECT_EQ(sent[1][0], '1');
    // The third chip goes with the third board entry (KP310R06).
    EXPECT_EQ(sent[0].substr(5), payloadOf(*chips()[0], true, 0));
    EXPECT_EQ(sent[1].substr(5), payloadOf(*chips()[2], true, 1));
}

TEST_F(ConfigOutput, DownloadStopsAtTheFirstFailure)
{
    // The board leaves the type query without a list and answers polls with "2". The download
    // still starts; the status of the first chip becomes the command's result, its text is shown
    // once, and the second chip is not sent.
    board.start([](const std::string& frame) { return frame == "?" ? std::string("2") : std::string(); });
    EXPECT_EQ(vemo::DownloadConfigurationToSerialPort(ctx, false), 2);
    EXPECT_EQ(downloads().size(), 1u);
    ASSERT_EQ(boxes, 1);
    EXPECT_NE(boxTexts[0].find("Checksum didn't match."), std::string::npos);
}

TEST_F(ConfigOutput, FlashRegionGetsEveryChip)
{
    addThirdChip();
    // Counts status polls only, so that the first one reports a failure with "1" and the later
    // ones succeed. Unlike the serial download, the flash command goes on after a failed chip:
    // three frames arrive and one box is shown.
    int polls = 0;
    board.start([&polls](const std::string& frame) -> std::string {
        if (frame != "?")
            return "";
        return ++polls == 1 ? "1" : "0";
    });
    vemo::WriteConfigurationToFlash(ctx, 2);
    const std::vector<std::string> sent = downloads();
    ASSERT_EQ(sent.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        // Region 2 is addressed as 'B' for each chip, so the target here names the region and not
        // the place in the chain. The payload is built with false and -1, independent of the chip
        // types on the board.
        EXPECT_EQ(sent[k][0], 'B') << k;
        EXPECT_EQ(sent[k].substr(5), payloadOf(*chips()[k], false, -1)) << k;
    }
    EXPECT_EQ(boxes, 1); // the first chip's failure
}

// Chips of one output that share a device ID (ID1, whose low byte the header carries) are named in one
// warning before the output, whether the numbering or a typed number gave it; every chip of the output
// still goes, each header with its own chip's ID.
TEST_F(ConfigOutput, ChipsSharingADeviceIdAreNamedAndEveryChipGoes)
{
    addThirdChip();
    const std::vector<chip*> all = chips();
    ASSERT_EQ(all.size(), 3u);
    board.start([](const std::string& frame) -> std::string {
        if (frame == "T")
            return "410R06|411R06|310R06|END";
        return frame == "?" ? "0" : "";
    });
    enum Output { Files, Download, Selected, Flash };
    struct Row
    {
        Output output;
        std::array<int, 3> ids;
        std::vector<int> selected; // for the download of the selected chips
        const char* shared;        // the warning's lines, empty for none
    };
    // The device ID is the low byte of ID1. In the third row 257 is 0x101, whose low byte is 1, so
    // it collides with ID1 1 although the numbers differ; the warning then lists each chip's ID1.
    // The first Selected row has two chips with ID1 4 but sends just one of them, so it expects no
    // warning.
    const Row rows[] = {
        {Files, {1, 2, 3}, {}, ""},
        {Files, {5, 5, 5}, {}, "chip1, chip2 and chip3 share ID1 5."},
        {Download, {1, 257, 2}, {}, "chip1 (ID1 1) and chip2 (ID1 257) share the device ID 1."},
        {Download, {4, 9, 4}, {}, "chip1 and chip3 share ID1 4."},
        {Flash, {7, 8, 7}, {}, "chip1 and chip3 share ID1 7."},
        {Flash, {6, 6, 3}, {}, "chip1 and chip2 share ID1 6."},
        {Selected, {4, 4, 9}, {0, 2}, ""},
        {Selected, {4, 4, 9}, {0, 1}, "chip1 and chip2 share ID1 4."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.ids[0]) + " " + std::to_string(row.ids[1]) + " " +
                     std::to_string(row.ids[2]) + ", output " + std::to_string(row.output));
        for (size_t k = 0; k < 3; ++k)
            all[k]->SetId1(row.ids[k]);
        boxTexts.clear();
        boxes = 0;
        // The board keeps its frames from row to row, so the ones of this row start at the present
        // count.
        const size_t before = downloads().size();
        std::vector<chip*> going = all;
        std::vector<std::string> headers; // the device byte each chip's output carries, in hex
        if (row.output == Files) {
            ui.files.clear();
            ui.askedNames.clear();
            for (size_t k = 0; k < 3; ++k)
                ui.files.push_back({root + "shared" + std::to_string(k) + ".bin", 6});
            vemo::WriteConfigurationFiles(ctx, 6);
            for (const ScriptedUi::FileAnswer& f : ui.files) {
                const std::string bytes = readBytes(f.path);
                ASSERT_GT(bytes.size(), 10u) << f.path;
                // Index 10 is five leading zero bytes plus the synch byte and four JTAG bytes. The
                // same byte in a download frame starts at character 25: one for the target, four
                // for the length, and twenty hex digits for those ten bytes.
                headers.push_back(vemo::strFormat("%02X", unsigned(uint8_t(bytes[5 + 5]))));
            }
        } else {
            if (row.output == Download)
                EXPECT_EQ(vemo::DownloadConfigurationToSerialPort(ctx, false), 0);
            else if (row.output == Flash)
                vemo::WriteConfigurationToFlash(ctx, 1);
            else {
                host.selected.clear();
                // For a partial output the expected headers come from the selected chips alone, in
                // the order they are listed in the row.
                going.clear();
                for (int k : row.selected) {
                    host.selected.push_back(all[size_t(k)]);
                    going.push_back(all[size_t(k)]);
                }
                EXPECT_EQ(vemo::DownloadConfigurationToSerialPort(ctx, true), 0);
            }
            const std::vector<std::string> sent = downloads();
            // Target, length, five zero bytes, then the header: synch, four JTAG bytes, the device ID.
            for (size_t k = before; k < sent.size(); ++k)
                headers.push_back(sent[k].substr(1 + 4 + 10 + 5 * 2, 2));
        }
        ASSERT_EQ(headers.size(), going.size()) << "every chip of the output goes";
        // The header has room for one byte, so ID1 257 is expected as "01". The warning does not
        // change the IDs; each chip still carries its own.
        for (size_t k = 0; k < going.size(); ++k)
            EXPECT_EQ(headers[k], vemo::strFormat("%02X", unsigned(going[k]->GetId1() & 0xFF))) << k;
        if (row.shared[0] == '\0') {
            // The streamed text is evaluated only when the check fails, so front() is not called
            // on the empty list of a passing row.
            EXPECT_EQ(boxes, 0) << boxTexts.front();
        } else {
            ASSERT_EQ(boxes, 1);
            EXPECT_EQ(boxTexts[0], std::string("Warning: chips share a device ID (ID1), so that their "
                                               "configurations cannot be told apart:\n\n    ") +
                                       row.shared + "\n\nGive each chip its own ID1.\n");
        }
    }
}

TEST_F(ConfigOutput, ApplicationImages)
{
    board.start([](const std::string& frame) { return frame == "?" ? std::string("0") : std::string(); });
    const std::string good = root + "app.s19";
    writeBytes(good, "S00600004844521B\r\nS9030000FC\r\n");
    ui.application = good;
    EXPECT_EQ(vemo::DownloadApplicationToFlash(ctx, 2), 0);
    ASSERT_EQ(downloads().size(), 1u);
    // Application images go to region 2 under the lower-case target 'b'. The file is sent as it
    // is: 16 + 2 characters for the first record and 10 + 2 for the second make 30, which is
    // 0x001E.
    EXPECT_EQ(downloads()[0], "b001E" + readBytes(good));

    // Files that must be refused before anything is sent: two with control bytes that have a
    // meaning on the serial line, and one a byte longer than four hex digits of length can
    // express, as FFFF is 65535. The first literal is split in two because a hex escape takes in
    // all hex digits that follow it.
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"stx",
         std::string("S0\x02"
                     "03"),
         "control byte 0x02 at offset 2"},
        {"xoff", std::string("S1\x13"), "control byte 0x13 at offset 2"},
        {"long", std::string(65536, 'S'), "65536 bytes"},
    };
    for (const Case& c : cases) {
        boxes = 0;
        boxTexts.clear();
        writeBytes(root + c.name, c.bytes);
        ui.application = root + c.name;
        EXPECT_EQ(vemo::DownloadApplicationToFlash(ctx, 1), -1) << c.name;
        ASSERT_EQ(boxes, 1) << c.name;
        EXPECT_NE(boxTexts[0].find(c.says), std::string::npos) << boxTexts[0];
    }
    // The count is still that of the good file, so none of the refused images reached the board.
    // The next check fixes the limit from the other side: 65535 bytes give no complaint.
    EXPECT_EQ(downloads().size(), 1u);
    EXPECT_TRUE(vemo::CheckApplicationImage("x", std::string(65535, 'S')).empty());

    boxes = 0;
    boxTexts.clear();
    // A missing file gives the same -1 as a refused one, but the box names the path that could not
    // be opened.
    ui.application = root + "absent.s19";
    EXPECT_EQ(vemo::DownloadApplicationToFlash(ctx, 1), -1);
    ASSERT_EQ(boxes, 1);
    EXPECT_NE(boxTexts[0].find("Could not open file: " + root + "absent.s19.  Operation cancelled."),
              std::string::npos);
}

// A Cancel in a download's progress dialog (its button, or Escape), over the modelled line to a board
// that reads each download frame as the length it declares: before the first frame's STX, nothing is
// sent; while the first frame is on the line, that frame goes whole with its ETX, its status is read, and no
// later frame is sent (no second chip, no cancel frame). The same command run again on the same line
// sends every frame whole and equal to its data.
TEST_F(ConfigOutput, CancelActsAtAFrameBoundary)
{
    vtConfigurationIO::Timings t = vemo::test::FastBoardTimings();
    // The modelled line carries characters at 2400 baud, so writing takes much longer than on the
    // pseudo-terminal and the short timeout of the fast timings is raised.
    t.writeTimeoutMs = 10000;
    vtConfigurationIO::SetTimings(t);
    board.setCountsLength(true);
    startTwoPositionBoard();
    std::string image;
    // Each line has 4 + 4 + 32 + 2 = 42 characters, so the loop ends after 60 lines with 2520. The
    // data differs from line to line, so a lost or repeated stretch would show in the comparison.
    for (int i = 0; image.size() < 2500; ++i)
        image += vemo::strFormat("S113%04X%032X\r\n", (i * 16) & 0xFFFF, i * 0x9E3779B9u);
    writeBytes(root + "app.s19", image);
    ui.application = root + "app.s19";
    auto frame = [](char target, const std::string& payload) {
        return target + vemo::strFormat("%04X", unsigned(payload.size())) + payload;
    };
    // Stands in for a result where the command returns nothing, as the flash write does; the
    // status checks are skipped for it.
    constexpr int kNoStatus = INT_MIN;
    // Both the command and its expected frames are functions, so nothing is routed or sent until
    // the row's turn comes. The two serial rows share their frames and differ in when the click
    // comes.
    struct Row
    {
        const char* what;
        std::function<int()> command;
        std::function<std::vector<std::string>()> frames; // what the command sends whole
        long cancelAt;       // characters carried when Cancel is clicked; -1 as the first dialog shows
        bool escape = false; // Escape pressed on the dialog instead
    };
    const Row rows[] = {
        {"application to flash 1", [this] { return vemo::DownloadApplicationToFlash(ctx, 1); },
         [&] { return std::vector<std::string>{frame('a', image)}; }, 600},
        {"serial download of two chips",
         [this] { return vemo::DownloadConfigurationToSerialPort(ctx, false); },
         [&] {
             return std::vector<std::string>{frame('0', payloadOf(*chips()[0], true, 2)),
                                             frame('1', payloadOf(*chips()[1], true, 0))};
         },
         60},
        {"serial download of two chips, before the first frame",
         [this] { return vemo::DownloadConfigurationToSerialPort(ctx, false); },
         [&] {
             return std::vector<std::string>{frame('0', payloadOf(*chips()[0], true, 2)),
                                             frame('1', payloadOf(*chips()[1], true, 0))};
         },
         -1},
        {"flash region 1 of two chips",
         [this] {
             vemo::WriteConfigurationToFlash(ctx, 1);
             return kNoStatus;
         },
         [&] {
             return std::vector<std::string>{frame('A', payloadOf(*chips()[0], false, -1)),
                                             frame('A', payloadOf(*chips()[1], false, -1))};
         },
         60, true},
    };
    // The commands create their progress dialog themselves, so it is looked up among the
    // application's top-level windows. Null means that none is visible.
    auto shownDialog = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible())
                return d;
        return static_cast<QProgressDialog*>(nullptr);
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto clickCancel = [&row](QProgressDialog* d) {
            if (row.escape)
                QTest::keyClick(d, Qt::Key_Escape);
            else
                QTest::mouseClick(d->findChild<QPushButton*>(), Qt::LeftButton);
        };
        const std::vector<std::string> whole = row.frames();
        // At least 100 characters of the first frame must follow the click. If the frame were
        // shorter, the cancel could fall after its end and the test would pass without trying the
        // case it is for.
        ASSERT_GE(whole.front().size(), size_t(row.cancelAt + 100))
            << "the click falls inside the first frame";
        vemo::test::ModelLine line;
        line.baud = 2400;
        vtConfigurationIO::PortCalls calls = line.calls();
        bool clicked = false;
        // The command's waiting is replaced: each sleep moves the modelled line on by that many
        // milliseconds, and the progress made decides when to click. The carried amount is divided
        // by 10000 to compare it with a count of characters.
        calls.sleep = [&](int ms) {
            line.run(ms);
            QProgressDialog* d = shownDialog();
            if (row.cancelAt >= 0 && !clicked && d && line.carried / 10000 >= row.cancelAt) {
                clicked = true;
                // The click is queued instead of made at once, because this code runs inside the
                // command's own wait. It is delivered when the command next processes events, as a
                // user's click would be, and it is dropped if the dialog is destroyed before that.
                QMetaObject::invokeMethod(
                    d, [d, clickCancel] { clickCancel(d); }, Qt::QueuedConnection);
            }
        };
        // Before the frame: at the dialog's first look at its events.
        QTimer early;
        // An interval of zero fires whenever the event loop has nothing else to do, so the click
        // comes the first time events are processed with the dialog on show. The timer stops
        // itself before clicking, which keeps it to one click.
        early.setInterval(0);
        QObject::connect(&early, &QTimer::timeout, [&] {
            if (QProgressDialog* d = shownDialog()) {
                early.stop();
                clicked = true;
                clickCancel(d);
            }
        });
        if (row.cancelAt < 0)
            early.start();
        const vtConfigurationIO::PortCalls previous = vtConfigurationIO::SetPortCalls(calls);
        const size_t before = downloads().size();
        const int status = row.command();
        // Stopped here in case no dialog came up; otherwise the timer would still be running and
        // could cancel the repeat below.
        early.stop();
        // Without this check, a run in which the click was never made could not be told from one
        // in which it was ignored.
        EXPECT_TRUE(clicked);
        std::vector<std::string> sent = downloads();
        // Drops the frames of earlier rows, as the board was started once for all of them.
        sent.erase(sent.begin(), sent.begin() + long(before));
        if (status != kNoStatus) {
            EXPECT_EQ(status, vtConfigurationIO::kStatusCancelled);
        }
        if (row.cancelAt < 0) {
            EXPECT_TRUE(sent.empty()) << sent.size() << " frames";
        } else {
            ASSERT_EQ(sent.size(), 1u) << "no later frame";
            EXPECT_TRUE(sent[0] == whole[0]) << "the first frame, whole: " << sent[0].size() << " characters";
        }
        EXPECT_EQ(shownDialog(), nullptr);

        // Again, without a Cancel.
        clicked = true;
        const int again = row.command();
        vtConfigurationIO::SetPortCalls(previous);
        if (again != kNoStatus) {
            EXPECT_EQ(again, 0);
        }
        sent = downloads();
        // Besides the earlier rows' frames, the one frame that the cancelled run completed has to
        // be left out. A run cancelled before its first frame sent none, so there is nothing more
        // to drop.
        sent.erase(sent.begin(), sent.begin() + long(before) + (row.cancelAt < 0 ? 0 : 1));
        ASSERT_EQ(sent.size(), whole.size());
        for (size_t k = 0; k < whole.size(); ++k)
            EXPECT_TRUE(sent[k] == whole[k]) << "frame " << k << ": " << sent[k].size() << " characters";
        EXPECT_TRUE(board.brokenFrames().empty()) << board.brokenFrames().front().substr(0, 20);
        EXPECT_EQ(board.raw().find("RFF"), std::string::npos);
    }
    // A cancel is the user's own choice, so it is returned as a status and shown in no message
    // box.
    EXPECT_EQ(boxes, 0);
}

TEST(BoardInformation, Texts)
{
    const std::string head = "Board Info:  \n\nV1\n\nYour current hardware configuration:\n\n"
                             "Hardware Load order - chip type\n\n";
    // An empty list and a list with one empty name are different answers. The first means the
    // board has no chip detection, the second that detection ran and found nothing. Detected chips
    // are numbered from 1 in chain order.
    EXPECT_EQ(vemo::BoardInformationText("V1", {}),
              head +
                  "No chips were detected by the microprocessor software\non the board you are using.  This "
                  "board does not appear to \nsupport the chip-detect feature.");
    EXPECT_EQ(vemo::BoardInformationText("V1", {""}), head + "No chips were detected.");
    EXPECT_EQ(vemo::BoardInformationText("V1", {"411R06", "410R06"}),
              head + "               1                  -        411R06\n"
                     "               2                  -        410R06\n");
}

// ---- dialogs

TEST(ConfigDialogs, StartAddressChecks)
{
    // The limits are 0xFFFF - 1000 = 0xFC17 for two address bytes and 0xFFFFFF - 1000 = 0xFFFC17
    // for three. Text is hexadecimal without sign or "0x" prefix, and surrounding blanks are
    // ignored. With zero address bytes nothing is acceptable.
    struct Case
    {
        const char* text;
        int bytes;
        bool accepted;
        int address;
    } cases[] = {
        {"0", 2, true, 0},
        {"FC17", 2, true, 0xFC17},
        {"fc17", 2, true, 0xFC17},
        {"FC18", 2, false, 0xFC18},
        {"FFFC17", 3, true, 0xFFFC17},
        {"FFFC18", 3, false, 0xFFFC18},
        {"FC18", 3, true, 0xFC18},
        {"-1", 2, false, 0},
        {"+10", 2, false, 0},
        {"0x10", 2, false, 0},
        {"", 2, false, 0},
        {"12g", 2, false, 0},
        {" 10 ", 2, true, 0x10},
        {"0", 0, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StartAddressDlg::IsAcceptable(c.text, c.bytes), c.accepted) << c.text << " " << c.bytes;
        // Picks a format with the wanted address size: 2 is an S1 format with two bytes, 5 an S2
        // format with three, and 0 has no address.
        StartAddressDlg dlg(c.bytes == 2 ? 2 : c.bytes == 3 ? 5 : 0);
        EXPECT_EQ(dlg.addressBytes, c.bytes);
        dlg.addressText = c.text;
        // GetAddress does not check the range: "FC18" reads as 0xFC18 even for two bytes, where it
        // is refused. Text that is no number gives 0, the same as a real zero, so IsAcceptable has
        // to be asked first.
        EXPECT_EQ(dlg.GetAddress(), c.address) << c.text;
    }
    // OK closes only on an acceptable address; the texts give the maximum that the check accepts.
    StartAddressDlg dlg(3);
    QList<QLabel*> labels = dlg.findChildren<QLabel*>();
    bool s1 = false, s2 = false;
    for (QLabel* l : labels) {
        s1 = s1 || l->text() == "For S1 records, the maximum address is FC17";
        s2 = s2 || l->text() == "For S2 records, the maximum address is FFFC17";
    }
    EXPECT_TRUE(s1 && s2);
    // Six digits fit the longer S2 address and are allowed for an S1 format as well, so the length
    // limit alone does not keep an S1 address in range; accept() does.
    EXPECT_EQ(dlg.AddressEdit()->maxLength(), 6);
    // One above the S1 limit: accept() returns without closing, and the result stays 0. The next
    // address down is accepted and closes the dialog with IDOK.
    dlg.AddressEdit()->setText("FC18");
    dlg.accept();
    EXPECT_EQ(dlg.result(), 0);
    dlg.AddressEdit()->setText("FC17");
    dlg.accept();
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.GetAddress(), 0xFC17);
}

TEST(ConfigDialogs, ConfigFileFormats)
{
    EXPECT_EQ(CWriteConfigDataDlg::FilterText(),
              "QCF Files (*.qcf)|*.qcf|Motorola S1 Files (*.ms1)|*.ms1|Motorola S2 Files (*.ms2)|*.ms2|"
              "Binary Files (*.bin)|*.bin|Reversed QCF Files (*.qcf)|*.qcf|Reversed Motorola S1 Files "
              "(*.ms1)|*.ms1|Reversed Motorola S2 Files (*.ms2)|*.ms2|Reversed Binary Files (*.bin)|*.bin||");
    // Filter entries count from 1, with the four plain formats first and the reversed ones after
    // them. An even format f is entry f / 2 + 1 and an odd one is (f - 1) / 2 + 5, so 4 gives 3
    // and 3 gives 6. An unknown format gives 0.
    const std::pair<int, int> initial[] = {{0, 1}, {2, 2}, {4, 3}, {6, 4}, {1, 5},
                                           {3, 6}, {5, 7}, {7, 8}, {9, 0}};
    for (auto [format, entry] : initial)
        EXPECT_EQ(CWriteConfigDataDlg::InitialFilterFor(format), entry) << format;
    // The file's extension wins over the chosen filter when they disagree, and then selects the
    // plain format: entry 5 is reversed QCF, yet "x.MS2" gives 4, whatever its case. If they
    // agree, the filter keeps its reversed form, as "x.qcf" gives 1. A missing or unknown
    // extension leaves the filter's format.
    struct Case
    {
        int entry;
        const char* file;
        int format;
    } cases[] = {
        {2, "x.bin", 6}, {2, "x.txt", 2}, {2, "x.ms1", 2}, {5, "x.qcf", 1},
        {5, "x.MS2", 4}, {8, "dir/x", 7}, {3, "x.ms1", 2}, {1, "x.bin", 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CWriteConfigDataDlg::SelectedFormatFor(c.entry, c.file), c.format)
            << c.entry << " " << c.file;

    // Format 3 shares ".ms1" with format 2, so the selected filter is what keeps the two apart
    // when the dialog opens.
    CWriteConfigDataDlg dlg(3, "Design - chip1");
    EXPECT_EQ(dlg.windowTitle(), "Write Configuration Data");
    EXPECT_EQ(dlg.defaultSuffix(), "ms1");
    EXPECT_EQ(dlg.selectedNameFilter(), "Reversed Motorola S1 Files (*.ms1)");
}

TEST(ConfigDialogs, SetupSimulationChecks)
{
    std::vector<std::string> shown;
    // Message boxes are answered and recorded by this callback, so Apply() does not wait for a
    // user. The earlier callback is put back at the end of the test.
    auto previous = VMMsgBox::SetAutoAnswer([&](VMMsgBox& box) {
        shown.push_back(box.windowTitle().toStdString() + ": " + box.RichEdit()->toPlainText().toStdString());
    });
    SetupSimulation dlg(16000.0);
    // The step is 1 / (2000 * 16000) = 3.125e-8, and a simulation of length 1 then takes 1 /
    // 3.125e-8 = 32000000 iterations.
    EXPECT_DOUBLE_EQ(dlg.timeStep, 3.125e-8);
    EXPECT_EQ(dlg.iterations, 32000000);
    // 1e6 / 3.125e-8 is 3.2e13, far past an int, so the count is held at the limits in both
    // directions. A step of zero gives 0 instead of a division.
    EXPECT_EQ(SetupSimulation::IterationsFor(0.0, 1e6, 3.125e-8), INT_MAX);
    EXPECT_EQ(SetupSimulation::IterationsFor(0.0, -1e6, 3.125e-8), INT_MIN);
    EXPECT_EQ(SetupSimulation::IterationsFor(0.0, 0.0, 0.0), 0);

    // An iteration count of -1 means that the count is not compared. The shortest valid run is one
    // time step, while equal start and end give 0 iterations and are refused. An end of 1e9 is
    // valid and is held at INT_MAX.
    struct Case
    {
        const char* start;
        const char* end;
        bool valid;
        int iterations;
    } cases[] = {
        {"0", "1", true, 32000000},  {"0.5", "0.5", false, 0}, {"0", "3.125e-8", true, 1},
        {"0", "1e9", true, INT_MAX}, {"0", "abc", false, -1},
    };
    for (const Case& c : cases) {
        shown.clear();
        dlg.StartTimeEdit()->setText(c.start);
        dlg.EndTimeEdit()->setText(c.end);
        EXPECT_EQ(dlg.Apply(), c.valid) << c.end;
        EXPECT_EQ(dlg.valid, c.valid);
        if (c.iterations >= 0) {
            EXPECT_EQ(dlg.iterations, c.iterations) << c.end;
        }
        if (!c.valid) {
            ASSERT_EQ(shown.size(), 1u) << c.end;
            // Only the row of zero length has its message compared word for word; for text that is
            // no number, one box is enough.
            if (c.iterations == 0) {
                EXPECT_EQ(shown[0], "Please correct: The length of the simulation must be greater than\nthe "
                                    "simulation time step.\n");
            }
        }
    }
    // Cancel after an accepted Apply closes with OK.
    SetupSimulation fresh(1000.0);
    // The same dialog is rejected twice to show that the result depends on whether Apply() has
    // succeeded: IDCANCEL before it, IDOK after it, so the caller takes over values that were
    // already applied.
    fresh.reject();
    EXPECT_EQ(fresh.result(), IDCANCEL);
    fresh.StartTimeEdit()->setText("0");
    fresh.EndTimeEdit()->setText("1");
    ASSERT_TRUE(fresh.Apply());
    fresh.reject();
    EXPECT_EQ(fresh.result(), IDOK);
    VMMsgBox::SetAutoAnswer(previous);
}

// Every chip gets its file and its flash write, a chip whose circuit cannot be routed its null
// configuration, and the command itself says nothing.
TEST_F(ConfigOutput, UnroutedChipsSendTheirNullConfiguration)
{
    // Replaces the fixture's two chips, so pointers to them must not be used from here on.
    // OpenDesign returns an error text, empty on success.
    view->NewDesign();
    ASSERT_EQ(view->OpenDesign(std::string(VEMO_FIXTURES_DIR) + "/designs/TwoChips.vmo", false), "");
    ASSERT_EQ(chips().size(), 2u);
    ui.files = {{root + "a.bin", 6}, {root + "b.bin", 6}};
    boxes = 0;
    boxTexts.clear();
    vemo::WriteConfigurationFiles(ctx, 6);
    // Two questions show that the first chip's failed routing did not end the command, unlike a
    // file that cannot be opened.
    EXPECT_EQ(ui.askedNames.size(), 2u);
    for (size_t k = 0; k < 2; ++k)
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(ui.files[k].path))) << k;
    EXPECT_TRUE(boxTexts.empty()) << boxTexts.front();
    board.start([](const std::string& frame) { return frame == "?" ? std::string("0") : std::string(); });
    vemo::WriteConfigurationToFlash(ctx, 1);
    EXPECT_EQ(downloads().size(), 2u);
}

// Every configuration and board command of the menus reaches its handler.
TEST(ConfigOutputCommands, CommandsReachTheirHandlers)
{
    // The lookup and the handler are checked apart, because a command can be in the table and
    // still have no handler.
    for (unsigned id : {33028u, 33041u, 33042u, 33043u, 33044u, 33049u, 33051u, 33052u, 33053u, 33054u,
                        33055u, 33056u, 33136u, 33137u, 33138u, 33148u, 33158u, 33159u}) {
        const vemo::ViewCommand* c = vemo::FindViewCommand(id);
        ASSERT_NE(c, nullptr) << id;
        EXPECT_NE(c->handler, nullptr) << id;
    }
    // 33028 is the serial download, which writes no file, so it has no file format and gives -1.
    EXPECT_EQ(vemo::ConfigFileFormatForCommand(33028), -1);
}

// A sample design opened in the program window: its configuration data through the view's commands in
// all eight formats, and downloaded to the board through the serial command.
class SampleDesignOutput : public viewtest::ViewFixture
{
protected:
    // The window and its document have to exist before the port is set, because the commands here
    // are sent through the view and take port and baud rate from its preferences, not from a
    // context built by the test. Pending events of the opening are processed before the hooks are
    // installed.
    void SetUp() override
    {
        ViewFixture::SetUp();
        start();
        ASSERT_TRUE(frame->OpenDocumentFile(frame->GetDocument(),
                                            sampleCopy("InvertingGain.vmo")));
        QApplication::processEvents();
        previousUi = vemo::SetConfigOutputUi(&ui);
        previousTimings = vtConfigurationIO::SetTimings(vemo::test::FastBoardTimings());
        ASSERT_TRUE(board.ok());
        SetCommPortDevice(kPort, board.slavePath());
        view->GetPreferences().serialPage.appliedPort = kPort;
        view->GetPreferences().serialPage.baudRate = "115200";
    }
    void TearDown() override
    {
        // The same order as in ConfigOutput: the board first, then the process-wide settings, and
        // the window last.
        board.stop();
        SetCommPortDevice(kPort, "");
        vtConfigurationIO::SetTimings(previousTimings);
        vemo::SetConfigOutputUi(previousUi);
        ViewFixture::TearDown();
    }

    ScriptedUi ui;
    vemo::ConfigOutputUi* previousUi = nullptr;
    vemo::test::FakeBoard board;
    vtConfigurationIO::Timings previousTimings;
};

TEST_F(SampleDesignOutput, EveryFormatFromTheViewsCommandsAndTheDownload)
{
    const std::vector<chip*> order = vemo::ChipsInLoadOrder();
    ASSERT_FALSE(order.empty());
    // Routing beforehand makes sure that the design can be routed. Otherwise the files would hold
    // null configurations, and the checks that they are not empty would still pass.
    for (chip* c : order) {
        c->RouteCircuit();
        ASSERT_FALSE(c->GetRouter()->HasRoutingFailed()) << c->GetChipName();
    }
    const char* ext[] = {".qcf", ".qcf", ".ms1", ".ms1", ".ms2", ".ms2", ".bin", ".bin"};
    const unsigned commands[] = {33044, 33041, 33051, 33052, 33042, 33043, 33158, 33159};
    for (int format = 0; format < 8; ++format) {
        SCOPED_TRACE(format);
        ui.files.clear();
        ui.askedNames.clear();
        for (size_t k = 0; k < order.size(); ++k)
            ui.files.push_back(
                {root + "chip" + std::to_string(k) + "_" + std::to_string(format) + ext[format], format});
        // The command number is the only thing passed in, so this covers the way from the menu
        // number through the view to the right format as well as the writing.
        ASSERT_TRUE(view->OnCommand(commands[format]));
        ASSERT_EQ(ui.askedNames.size(), order.size());
        EXPECT_EQ(ui.askedNames[0], "InvertingGain - " + order[0]->GetChipName());
        for (const ScriptedUi::FileAnswer& f : ui.files)
            EXPECT_FALSE(readBytes(f.path).empty()) << f.path;
    }
    EXPECT_TRUE(boxTexts.empty()) << boxTexts.front();

    for (size_t k = 0; k < order.size(); ++k) {
        SCOPED_TRACE(k);
        ChipConfigData data(false);
        data.BuildPrimaryConfiguration(*order[k], false, -1);
        EXPECT_GT(data.GetStream().size(), 7u) << "the CAMs' data beside the chip-level settings";
        const std::string base = root + "chip" + std::to_string(k) + "_";
        const std::string bin = readBytes(base + "6.bin");
        EXPECT_EQ(bin, data.FormatFileBytes(6, 5, 1, 0));
        EXPECT_EQ(readBytes(base + "0.qcf"), data.FormatFileBytes(0, 5, 1, 0));
        EXPECT_EQ(readBytes(base + "7.bin"), data.FormatFileBytes(7, 5, 1, 0));
        for (const char* srec : {"2.ms1", "4.ms2"}) {
            const QString out = QString::fromStdString(base + srec + ".objcopy");
            ASSERT_EQ(
                run("objcopy", {"-I", "srec", "-O", "binary", QString::fromStdString(base + srec), out}), 0)
                << srec;
            EXPECT_EQ(readBytes(out.toStdString()), bin) << srec;
        }
    }

    // The board reports the design's chips in chain order and takes every download.
    std::string chain;
    // The type name without its first two characters is what the board reports: "KP410R06" becomes
    // "410R06", followed by a separator. The board thus has the same types as the design, in the
    // same order.
    for (chip* c : order)
        chain += GetChipTypeName(c->GetChipType()).substr(2) + "|";
    // The list is captured by value, so the handler does not depend on the local string.
    board.start([chain](const std::string& frame) -> std::string {
        if (frame == "T")
            return chain + "END";
        return frame == "?" ? "0" : "";
    });
    ASSERT_TRUE(view->OnCommand(33028));
    std::vector<std::string> sent;
    // frames() also holds the queries and polls, which are a single character. A download has five
    // characters, target and length, before its payload, so anything longer than five is one.
    for (const std::string& f : board.frames())
        if (f.size() > 5)
            sent.push_back(f);
    ASSERT_EQ(sent.size(), order.size());
    for (size_t k = 0; k < order.size(); ++k) {
        ChipConfigData d(false);
        // The chip's own type is used for the board type, since the board was told to report just
        // that.
        d.BuildPrimaryConfiguration(*order[k], true, order[k]->GetChipType());
        const std::string payload = vtConfigurationIO::EncodeHexPayload(d.GetBitArray());
        EXPECT_EQ(sent[k][0], char('0' + int(k)));
        EXPECT_EQ(sent[k].substr(1), vemo::strFormat("%04X", unsigned(payload.size())) + payload);
    }
    EXPECT_TRUE(boxTexts.empty()) << boxTexts.front();
}

// A chip whose circuit cannot be routed gets its null configuration: the Configure menu's binary file
// and serial download carry it, decoded from the chip's bit tables as an image without a switch set,
// the router's message the only one, and the other chips get theirs as before.
TEST_F(SampleDesignOutput, AChipThatCannotRouteGetsItsNullConfigurationFromTheMenus)
{
    const std::vector<chip*> order = vemo::ChipsInLoadOrder();
    ASSERT_FALSE(order.empty());
    // The CAM created below comes from the libraries, so their folder is pointed at the
    // repository's data.
    vemo::setFolderOverride(vemo::FolderKind::Libraries, std::string(VEMO_DATA_DIR) + "/Libraries");
    // A settings dialog opened on creation would wait for a user and stop the test.
    view->GetPreferences().camPage.showDialogOnCreate = 0;
    std::string error;
    // The band-stop section with its input left open does not route.
    CAMg* cam = vemo::MakeCAM(order[0], view->GetGrafUtil(), "FILTERBIQUAD", "Notch", 900, 600,
                              {0, -1, -1, -1}, error);
    ASSERT_NE(cam, nullptr) << error;
    vemo::ChangeCAM(cam, {{"filt", 3}, {"Q", 3}});
    // Messages of the set-up are dropped here, so that the count further down covers the command
    // alone.
    messages.clear();
    boxTexts.clear();

    for (size_t k = 0; k < order.size(); ++k)
        ui.files.push_back({root + "chip" + std::to_string(k) + ".bin", 6});
    // The Configure menu opened by a click, the Down key to the item (separators are passed over) and Enter.
    const auto choose = [this](const QString& item) {
        // Goes through the real menu, so the item's text, its place in the menu and its handler
        // are covered together. The assertions inside leave only this lambda and not the test,
        // which is why each use is followed by a check of what the command produced.
        QMenuBar* bar = frame->menuBar();
        QAction* configure = nullptr;
        for (QAction* a : bar->actions())
            if (a->text() == "&Configure")
                configure = a;
        ASSERT_NE(configure, nullptr);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(configure).center());
        QMenu* menu = configure->menu();
        ASSERT_TRUE(menu && menu->isVisible());
        // The number of key presses is bounded by the number of entries, so a missing item ends in
        // the failed check below and not in an endless loop.
        for (int i = 0;
             i < menu->actions().size() && (!menu->activeAction() || menu->activeAction()->text() != item);
             ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        ASSERT_EQ(menu->activeAction()->text(), item);
        QTest::keyClick(menu, Qt::Key_Return);
        // Gives the event loop time to finish what the chosen item set off before the results are
        // read.
        QTest::qWait(50);
    };
    choose("Write configuration data to binary file...");
    ASSERT_EQ(ui.askedNames.size(), order.size());
    // The test does not route the chip itself, so the failure recorded here comes from the
    // command's own routing.
    ASSERT_TRUE(order[0]->GetRouter()->HasRoutingFailed());
    const std::string file = readBytes(ui.files[0].path);
    std::string why;
    const auto image = imagedecode::imageOfBinaryFile(file, why);
    ASSERT_TRUE(image) << why;
    EXPECT_TRUE(imagedecode::isNullRouting(imagedecode::decode(*image), why)) << why;
    // The null configuration must stay with the chip that failed. A decoded image with switches
    // set shows that the others kept their routing.
    for (size_t k = 1; k < order.size(); ++k) {
        const auto other = imagedecode::imageOfBinaryFile(readBytes(ui.files[k].path), why);
        ASSERT_TRUE(other) << why;
        EXPECT_FALSE(imagedecode::isNullRouting(imagedecode::decode(*other), why)) << k;
    }
    // One message for the whole command, from the router. The writing of the files adds no box of
    // its own.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("A null configuration bitstream will\n be generated."), std::string::npos)
        << messages[0];
    EXPECT_TRUE(boxTexts.empty()) << boxTexts.front();

    // The serial download sends every chip, the first with the same image.
    std::string chain;
    for (chip* c : order)
        chain += GetChipTypeName(c->GetChipType()).substr(2) + "|";
    board.start([chain](const std::string& frame) -> std::string {
        if (frame == "T")
            return chain + "END";
        return frame == "?" ? "0" : "";
    });
    // An action's text includes its mnemonic and, after a tab, its shortcut, and the comparison in
    // choose() needs the whole of it.
    choose("&Write configuration data to serial port\tCtrl+W");
    std::vector<std::string> sent;
    for (const std::string& f : board.frames())
        if (f.size() > 5)
            sent.push_back(f);
    ASSERT_EQ(sent.size(), order.size());
    // Target, four hex digits of length, "0000000000", the stream in hex and "00".
    std::string stream;
    // Starts at 1 + 4 + 10 = 15, past the target, the length and five zero bytes. The condition i
    // + 2 < size stops before the closing "00", so two hex digits at a time give back exactly the
    // stream.
    for (size_t i = 15; i + 2 < sent[0].size(); i += 2)
        stream += char(std::stoi(sent[0].substr(i, 2), nullptr, 16));
    // The padding was removed above, so the bare stream is decoded here, whereas the file was
    // decoded with its padding by imageOfBinaryFile.
    const auto sentImage = imagedecode::imageOfPrimaryStream(stream, why);
    ASSERT_TRUE(sentImage) << why;
    EXPECT_TRUE(imagedecode::isNullRouting(imagedecode::decode(*sentImage), why)) << why;
    EXPECT_TRUE(boxTexts.empty()) << boxTexts.front();
}
