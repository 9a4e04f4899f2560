// The serial download and the board queries against a fake board on a pseudo-terminal pair, and the
// probes and texts of the communication ports.
#include "config/CommPorts.h"
#include "config/vtConfigurationIO.h"

#include "FakeBoard.h"
#include "LineRate.h"
#include "ModelLine.h"
#include "RecordingSheetHost.h"
#include "config/SerialRate.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/StrFormat.h"

#include <QApplication>
#include <QDir>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

using vemo::test::FakeBoard;
using vemo::test::ModelLine;

namespace {

constexpr const char* kPort = "COM5";

struct Box
{
    std::string caption, text;
};

struct SerialFixture : ::testing::Test
{
    FakeBoard board;
    vemo::test::RecordingSheetHost host;
    std::vector<Box> boxes;
    // Runs while a box is up, when set.
    std::function<void()> whileBoxShown;
    VMMsgBox::AutoAnswer previousAnswer;
    vtConfigurationIO::Timings previousTimings;
    vtConfigurationIO::Timings t;

    void SetUp() override
    {
        ASSERT_TRUE(board.ok());
        SetCommPortDevice(kPort, board.slavePath());
        previousAnswer = VMMsgBox::SetAutoAnswer([this](VMMsgBox& box) {
            std::string text = box.RichEdit() ? box.RichEdit()->toPlainText().toStdString() : "";
            if (!text.empty() && text.back() == '\n')
                text.pop_back(); // the rich edit's last paragraph end
            boxes.push_back({box.windowTitle().toStdString(), text});
            if (whileBoxShown)
                whileBoxShown();
        });
        t = vemo::test::FastBoardTimings();
        t.queryTimeoutMs = 80;
        t.pollCount = 15;
        previousTimings = vtConfigurationIO::SetTimings(t);
    }
    void TearDown() override
    {
        board.stop();
        vtConfigurationIO::SetTimings(previousTimings);
        VMMsgBox::SetAutoAnswer(previousAnswer);
        SetCommPortDevice(kPort, "");
    }
    // A board that answers every poll with one character.
    void answerPolls(char status)
    {
        board.start(
            [status](const std::string& frame) { return frame == "?" ? std::string(1, status) : ""; });
    }
    int download(const std::vector<int>& bits, bool first = true, int target = 0,
                 const std::string& baud = "115200")
    {
        vtConfigurationIO io(&host);
        io.SetProgress([](int, int) { return true; });
        return io.DownloadConfiguration("chip1", kPort, baud, target, bits, first, 0, 3);
    }
    static std::vector<int> bitsOf(const std::vector<uint8_t>& bytes)
    {
        std::vector<int> bits;
        for (uint8_t b : bytes)
            for (int j = 7; j >= 0; --j)
                bits.push_back((b >> j) & 1);
        return bits;
    }
    std::vector<std::string> downloadFrames()
    {
        std::vector<std::string> out;
        for (const std::string& f : board.frames())
            if (f != "?")
                out.push_back(f);
        return out;
    }
};

} // namespace

TEST(SerialPayload, EncodingAndStatusCharacters)
{
    std::vector<int> bits(120 * 8, 0);
    const std::string payload = vtConfigurationIO::EncodeHexPayload(bits);
    EXPECT_EQ(payload.size(), 252u);
    const int eight[8] = {1, 1, 0, 1, 0, 1, 0, 1};
    EXPECT_EQ(vtConfigurationIO::PackBitsMsbFirst(eight), 0xD5);
    std::vector<int> d5(eight, eight + 8);
    d5.push_back(1); // a partial group
    EXPECT_EQ(vtConfigurationIO::EncodeHexPayload(d5), "0000000000D58000");

    const std::pair<char, int> answers[] = {{'0', 0}, {'1', 1}, {'2', 2}, {'3', 3}, {'7', 7}};
    for (auto [ch, status] : answers)
        EXPECT_EQ(vtConfigurationIO::StatusFromAnswer(ch), status) << ch;
    // Answers that would read as no answer or as an unopened port.
    for (char ch : {'/', '4'}) {
        const int s = vtConfigurationIO::StatusFromAnswer(ch);
        EXPECT_NE(s, vtConfigurationIO::kStatusNoAnswer) << ch;
        EXPECT_NE(s, vtConfigurationIO::kStatusNotOpened) << ch;
        EXPECT_GT(s, 3) << ch;
    }
    const std::tuple<int, bool, char> targets[] = {{0, true, '0'},  {0, false, '1'}, {1, true, 'A'},
                                                   {4, false, 'D'}, {5, true, 'a'},  {6, true, 'b'}};
    for (auto [target, first, ch] : targets)
        EXPECT_EQ(vtConfigurationIO::TargetCharacter(target, first), ch) << target;
}

TEST_F(SerialFixture, NormalDownload)
{
    answerPolls('0');
    std::vector<int> bits = bitsOf({0xD5, 0xB7, 0x22});
    bits.resize(bits.size() + 3, 1); // padded to a whole byte
    EXPECT_EQ(download(bits, true), 0);
    EXPECT_EQ(download(bits, false), 0);
    const std::vector<std::string> frames = downloadFrames();
    ASSERT_EQ(frames.size(), 2u);
    const std::string payload = "0000000000D5B722E000";
    EXPECT_EQ(frames[0], "0" + std::string("0014") + payload);
    EXPECT_EQ(frames[1], "1" + std::string("0014") + payload);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(host.sounds, (std::vector<std::string>{"VMdata\\bell.wav", "VMdata\\bell.wav",
                                                     "VMdata\\bell.wav", "VMdata\\bell.wav"}));
    ASSERT_FALSE(host.statusTexts.empty());
    EXPECT_EQ(host.statusTexts.front(), "Configuring chip1");
    EXPECT_EQ(host.statusTexts.back(), "For Help, Press F1");
    EXPECT_EQ(board.raw().find("\x02RFF\x03"), std::string::npos);
}

TEST_F(SerialFixture, BoardAnswersWithFailures)
{
    struct Case
    {
        char answer;
        const char* text;
    };
    const Case cases[] = {
        {'2', "chip1 did not configure properly.  Checksum didn't match."},
        {'3', "chip1 did not configure properly.  Serial write timed out."},
        {'1',
         "chip1 did not configure properly.  \n(While trying to write KP410R06 configuration data into an\n"
         "KP311R06 type chip.)\n\nConfiguration download cancelled."},
        {'x', "Error:  This port (COM5) does not appear to be connected to a development board."},
        {'/', "Error:  This port (COM5) does not appear to be connected to a development board."},
        {'4', "Error:  This port (COM5) does not appear to be connected to a development board."},
    };
    for (const Case& c : cases) {
        boxes.clear();
        host.sounds.clear();
        board.stop();
        answerPolls(c.answer);
        const int status = download(bitsOf({0xD5}));
        EXPECT_NE(status, 0) << c.answer;
        EXPECT_NE(status, vtConfigurationIO::kStatusNoAnswer) << c.answer;
        EXPECT_NE(status, vtConfigurationIO::kStatusNotOpened) << c.answer;
        ASSERT_EQ(boxes.size(), 1u) << c.answer;
        EXPECT_EQ(boxes[0].caption, "info");
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(host.sounds.back(), "VMdata\\error.wav") << c.answer;
    }
    EXPECT_EQ(vtConfigurationIO::StatusFromAnswer('2'), 2);
    EXPECT_NE(board.raw().find("\x02RFF\x03"), std::string::npos);
}

TEST_F(SerialFixture, SilentBoard)
{
    board.start(nullptr);
    EXPECT_EQ(download(bitsOf({0xD5})), vtConfigurationIO::kStatusNoAnswer);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("(While trying to write KP410R06 configuration data into an\nKP311R06"),
              std::string::npos);
    size_t polls = 0;
    for (const std::string& f : board.frames())
        polls += f == "?";
    EXPECT_EQ(polls, 15u);
    for (int i = 0; i < 50 && board.raw().find("RFF") == std::string::npos; ++i)
        usleep(2000);
    EXPECT_NE(board.raw().find("\x02RFF\x03"), std::string::npos);
}

// A cancel asked for after the first piece takes effect when the frame has ended: the frame goes whole
// with its ETX, its status is read, and no cancel frame follows a board that said "0".
TEST_F(SerialFixture, CancelTakesEffectWhenTheFrameHasEnded)
{
    answerPolls('0');
    vtConfigurationIO io(&host);
    std::vector<int> told;
    io.SetProgress([&](int written, int total) {
        told.push_back(written);
        EXPECT_EQ(total, 3000);
        return written < 1000;
    });
    const std::string payload(3000, 'A');
    EXPECT_EQ(io.SendConfiguration("Flash 1", kPort, "115200", 5, payload, true, 0, 0),
              vtConfigurationIO::kStatusCancelled);
    EXPECT_EQ(told, (std::vector<int>{1000, 2000, 3000}));
    for (int i = 0; i < 50 && board.raw().find('?') == std::string::npos; ++i)
        usleep(2000);
    const std::string wanted = "\x02"
                               "a0BB8" +
                               payload + "\x03\x02?";
    const std::string raw = board.raw();
    EXPECT_EQ(raw.substr(0, wanted.size()), wanted);
    EXPECT_EQ(raw.find("RFF"), std::string::npos);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(host.statusTexts.back(), "Configuration download cancelled after Flash 1.");
}

TEST_F(SerialFixture, OutputHeldByXoff)
{
    // The board stops the program's output as soon as the frame starts.
    board.start([](const std::string&) { return std::string(); });
    t.lengthPauseMs = 40;
    vtConfigurationIO::SetTimings(t);
    std::thread stopper([this] {
        for (int i = 0; i < 200 && board.raw().empty(); ++i)
            usleep(500);
        board.send("\x13");
    });
    vtConfigurationIO io(&host);
    io.SetProgress([](int, int) { return true; });
    const std::string payload(5000, 'B');
    const auto started = std::chrono::steady_clock::now();
    const int status = io.SendConfiguration("chip1", kPort, "115200", 0, payload, true, 0, 0);
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_EQ(status, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("Serial Port COM5 write failed.  Only ", 0), 0u) << boxes[0].text;
    // The count requested is the payload's length and one.
    EXPECT_NE(boxes[0].text.find(" bytes out of 5001 requested were written.)"), std::string::npos)
        << boxes[0].text;
    EXPECT_EQ(host.sounds.back(), "VMdata\\error.wav");
}

TEST_F(SerialFixture, CtsHeld)
{
    auto previous = vtConfigurationIO::SetLineStatusHook([](int) { return 0; }); // no CTS
    const int status = download(bitsOf({0xD5}));
    vtConfigurationIO::SetLineStatusHook(previous);
    EXPECT_EQ(status, vtConfigurationIO::kStatusNotOpened);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Serial Port COM5 waiting for CTS.  Download cancelled.  Check connection.");
    // Lines present with CTS up: the port opens.
    previous = vtConfigurationIO::SetLineStatusHook([](int) { return TIOCM_CTS; });
    vtConfigurationIO io(&host);
    const int fd = io.OpenPort(kPort, "57600", true);
    EXPECT_GE(fd, 0);
    io.ClosePort(fd);
    vtConfigurationIO::SetLineStatusHook(previous);
}

TEST_F(SerialFixture, PortMissingOrBadBaud)
{
    SetCommPortDevice(kPort, "/nonexistent/tty");
    EXPECT_EQ(download(bitsOf({0xD5})), vtConfigurationIO::kStatusNotOpened);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("Unable to open port \"COM5\".", 0), 0u);
    EXPECT_NE(boxes[0].text.find("Port not found."), std::string::npos);
    EXPECT_NE(boxes[0].text.find("Ensure port name is correct."), std::string::npos);
    EXPECT_EQ(host.sounds, (std::vector<std::string>{"VMdata\\bell.wav"})); // no closing sound
    boxes.clear();
    vtConfigurationIO io(&host);
    EXPECT_TRUE(io.ReadBoardChipList(kPort, "57600", true).empty());
    EXPECT_TRUE(boxes.empty());

    // Texts whose integer value is no rate.
    SetCommPortDevice(kPort, board.slavePath());
    for (const char* baud : {"", "fast", "0", "-9600", "99999999999"}) {
        boxes.clear();
        EXPECT_EQ(io.OpenPort(kPort, baud, false), vtConfigurationIO::kInvalidHandle) << baud;
        ASSERT_EQ(boxes.size(), 1u) << baud;
        EXPECT_EQ(boxes[0].text, "Serial Port COM5 SetupComm function call failed.");
    }
}

// Every rate the preferences offer opens the port, the ones without a Bnnn constant too, and so does a
// typed rate outside the list: the board reads the rate from its side while the download runs, and the
// port's own rate, one without a constant as well, comes back when it is closed.
TEST_F(SerialFixture, EveryOfferedRateOpensThePort)
{
    const int master = board.masterFd();
    ASSERT_TRUE(vemo::serial::SetOtherRate(master, 31250));
    ASSERT_EQ(vemo::test::ReadLineRates(master).output, 31250u);
    std::mutex mutex;
    vemo::test::LineRates seen;
    board.start([&](const std::string& frame) -> std::string {
        if (frame != "?")
            return "";
        std::lock_guard<std::mutex> lock(mutex);
        seen = vemo::test::ReadLineRates(master);
        return "0";
    });
    const char* rates[] = {"110",   "300",   "600",   "1200",  "2400",   "4800",   "9600",   "14400",
                           "19200", "38400", "56000", "57600", "115200", "128000", "256000", "12345"};
    for (const char* baud : rates) {
        SCOPED_TRACE(baud);
        {
            std::lock_guard<std::mutex> lock(mutex);
            seen = {};
        }
        EXPECT_EQ(download(bitsOf({0xD5, 0x01}), true, 0, baud), 0);
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(seen.output, std::stoul(baud));
        EXPECT_EQ(seen.input, std::stoul(baud));
        EXPECT_EQ(vemo::test::ReadLineRates(master).output, 31250u);
    }
    EXPECT_TRUE(boxes.empty());
}

// A driver that takes a rate and runs the port at another: refused, with both rates named, nothing sent.
TEST_F(SerialFixture, RateTheDriverDoesNotKeepIsRefused)
{
    answerPolls('0');
    vtConfigurationIO::PortCalls calls;
    calls.outputRate = [](int) -> unsigned long { return 14000; };
    const vtConfigurationIO::PortCalls previous = vtConfigurationIO::SetPortCalls(calls);
    const int status = download(bitsOf({0xD5}), true, 0, "14400");
    vtConfigurationIO::SetPortCalls(previous);
    EXPECT_EQ(status, vtConfigurationIO::kStatusNotOpened);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "Serial Port COM5 SetupComm function call failed.\n\nThe port's driver set 14000 "
              "baud where 14400 baud was asked for.");
    EXPECT_TRUE(board.raw().empty());
}

TEST_F(SerialFixture, VersionAndChipQueries)
{
    // Answers split over reads need room on both sides of a read's deadline, also on a busy machine.
    t.queryTimeoutMs = 250;
    vtConfigurationIO::SetTimings(t);
    const int wait = t.queryTimeoutMs;
    board.start([wait](const std::string& frame) -> std::string {
        if (frame == "#")
            return "DVK Version: 2.1";
        if (frame == "T")
            return "410R06|310R06|";
        return "";
    });
    vtConfigurationIO io(&host);
    EXPECT_EQ(io.ReadBoardVersion(kPort, "57600"), "DVK Version: 2.1");
    EXPECT_EQ(io.ReadBoardChipList(kPort, "57600", true), (std::vector<std::string>{"310R06", "410R06"}));
    board.stop();

    FakeBoard* b = &board;
    board.start([wait, b](const std::string& frame) -> std::string {
        if (frame == "T") {
            b->send("410R06|310R06|");
            std::this_thread::sleep_for(std::chrono::milliseconds(wait + wait / 2));
            return "411R06|END";
        }
        if (frame == "#") {
            std::this_thread::sleep_for(std::chrono::milliseconds(wait * 2));
            return "late";
        }
        return "";
    });
    EXPECT_EQ(io.ReadBoardChipList(kPort, "57600", true),
              (std::vector<std::string>{"411R06", "310R06", "410R06"}));
    EXPECT_EQ(io.ReadBoardVersion(kPort, "57600"), "Board version not read.  Please check power to board");
    board.stop();

    board.start([](const std::string& frame) { return frame == "T" ? std::string("END") : std::string(); });
    EXPECT_EQ(io.ReadBoardChipList(kPort, "57600", true), (std::vector<std::string>{""}));
    board.stop();
    board.start(nullptr);
    EXPECT_TRUE(io.ReadBoardChipList(kPort, "57600", true).empty());
    EXPECT_TRUE(boxes.empty());
}

// Every timed wait of a download starts once what was written before it has left the port; a drain
// that does not end gives up after the write time-out in force and fails as the write does. The line's
// clock is the model's, the bounds the ones the timings give.
TEST_F(SerialFixture, TimedWaitsFollowTheDrain)
{
    t.writeTimeoutMs = 7000;
    t.statusTimeoutMs = 60;
    t.lengthPauseMs = 50;
    t.pollIntervalMs = 100;
    t.pollCount = 3;
    vtConfigurationIO::SetTimings(t);
    // 137 bytes: a payload of 286 characters, 293 with the frame's head and ETX.
    const std::vector<int> stream = bitsOf(std::vector<uint8_t>(137, 0x5A));
    std::string heldPolls;
    for (int i = 0; i < t.pollCount; ++i)
        heldPolls += "pause 100, write 3, gave up after 60, read 60, ";
    struct Row
    {
        int baud;
        long stopAfter;
        char answer; // 0 for a silent board
        int status;
        std::string trace, box;
    };
    const Row rows[] = {
        {9600, -1, '0', 0,
         "write 6, drained, pause 50, write 287, drained, pause 100, write 3, drained, read 60", ""},
        {600, -1, '0', 0,
         "write 6, drained, pause 50, write 287, drained, pause 100, write 3, drained, read 60", ""},
        // 293 characters take 27 s at 110 baud; 77 of the payload's leave in the 7 s given here.
        {110, -1, '0', 1, "write 6, drained, pause 50, write 286, gave up after 7000",
         "Serial Port COM5 write failed.  Only 77 bytes out of 287 requested were written.)\n\nWriteFile "
         "errors:  \nPacket:  Connection timed out\n"},
        // Held from the first character: nothing of the frame leaves.
        {9600, 0, '0', 1, "write 6, gave up after 7000, pause 50, write 286, gave up after 7000",
         "Serial Port COM5 write failed.  Only 0 bytes out of 287 requested were written.)\n\nWriteFile "
         "errors:  "
         "\nFlash write problem:  Connection timed out\nPacket:  Connection timed out\n"},
        // The frame leaves, the polls do not.
        {9600, 293, 0, vtConfigurationIO::kStatusNoAnswer,
         "write 6, drained, pause 50, write 287, drained, " + heldPolls + "write 5",
         "chip1 did not configure properly.  \n(While trying to write KP410R06 configuration data into an\n"
         "KP311R06 type chip.)\n\nConfiguration download cancelled."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.baud) + " baud, stop after " + std::to_string(row.stopAfter));
        boxes.clear();
        board.stop();
        if (row.answer)
            answerPolls(row.answer);
        else
            board.start(nullptr);
        ModelLine line;
        line.baud = row.baud;
        line.stopAfter = row.stopAfter;
        const vtConfigurationIO::PortCalls previous = vtConfigurationIO::SetPortCalls(line.calls());
        const int status = download(stream);
        vtConfigurationIO::SetPortCalls(previous);
        EXPECT_EQ(status, row.status);
        EXPECT_EQ(line.trace(), row.trace);
        if (row.box.empty()) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, row.box);
        }
    }

    // A query's answer is waited for from the query's end on the line.
    board.stop();
    board.start([](const std::string& frame) { return frame == "#" ? std::string("DVK Version: 2.1") : ""; });
    ModelLine line;
    line.baud = 110;
    const vtConfigurationIO::PortCalls previous = vtConfigurationIO::SetPortCalls(line.calls());
    vtConfigurationIO io(&host);
    EXPECT_EQ(io.ReadBoardVersion(kPort, "110"), "DVK Version: 2.1");
    vtConfigurationIO::SetPortCalls(previous);
    EXPECT_EQ(line.trace(), "write 3, drained, read " + std::to_string(t.queryTimeoutMs));
}

// An application image sent to flash region 1 over the modelled line at low rates: each piece of at
// most 1000 characters leaves the line within its own write time-out, so the download succeeds however
// many pieces the driver's buffer could hold at once; a piece that cannot leave in time ends the
// download with the write-failed message after that bounded wait, and what was still queued is
// thrown away before it: when the line moves again while the message is up, nothing more leaves, and
// the board has the characters the message counts. The progress follows the line: told while each
// piece leaves and when it has left, each count the characters the line has carried.
TEST_F(SerialFixture, ApplicationDownloadLeavesPieceByPiece)
{
    t.writeTimeoutMs = 10000;
    t.lengthPauseMs = 50;
    t.pollIntervalMs = 100;
    vtConfigurationIO::SetTimings(t);
    auto applicationImage = [](int size) {
        std::string text;
        for (int i = 0; text.size() < size_t(size); ++i)
            text += vemo::strFormat("S113%04X%032X\r\n", (i * 16) & 0xFFFF, i * 0x9E3779B9u);
        text.resize(size_t(size));
        return text;
    };
    struct Progress
    {
        int written;
        long queued, carried; // the line's queue and the characters it carried when told
    };
    struct Row
    {
        int baud;
        int size;
        long stopAfter;
        int status;
        std::string box;           // empty for none
        std::vector<int> progress; // the counts told, when checked
    };
    const std::vector<int> pieces = {1000, 2000, 3000, 4000, 5000, 5434};
    const Row rows[] = {
        {1200, 5434, -1, 0, "", pieces},
        {2400, 5434, -1, 0, "", pieces},
        // The frame's 299 characters take 27 s at 110 baud; 110 of the payload's leave in the piece's 10 s.
        {110, 292, -1, 1,
         "Serial Port COM5 write failed.  Only 110 bytes out of 293 requested were written.)\n\nWriteFile "
         "errors:  \nPacket:  Connection timed out\n"},
        // XOFF held after 100 characters of a one-piece payload.
        {2400, 292, 6 + 100, 1,
         "Serial Port COM5 write failed.  Only 100 bytes out of 293 requested were written.)\n\nWriteFile "
         "errors:  \nPacket:  Connection timed out\n"},
        // XOFF after the second piece: the third waits its 10 s on the line, then the download ends.
        {2400,
         5434,
         6 + 2000,
         1,
         "Serial Port COM5 write failed.  Only 2000 bytes out of 5435 requested were written.)\n\nWriteFile "
         "errors:  \nPacket:  Connection timed out\n",
         {1000, 2000}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.baud) + " baud, " + std::to_string(row.size) + " characters");
        boxes.clear();
        board.stop();
        answerPolls('0');
        ModelLine line;
        line.baud = row.baud;
        line.stopAfter = row.stopAfter;
        std::vector<Progress> told;
        long long lastTold = -1;
        long carriedWhileBoxShown = -1;
        long long boxShownAt = -1;
        // XON, and the line carries what it is given for a minute.
        whileBoxShown = [&] {
            boxShownAt = line.now;
            line.stopAfter = -1;
            line.run(60000);
            carriedWhileBoxShown = long(line.carried / 10000);
        };
        const vtConfigurationIO::PortCalls previous = vtConfigurationIO::SetPortCalls(line.calls());
        vtConfigurationIO io(&host);
        io.SetProgress([&](int written, int total) {
            EXPECT_EQ(total, row.size);
            told.push_back({written, line.queued(), long(line.carried / 10000)});
            if (line.queued() == 0)
                lastTold = line.now;
            return true;
        });
        const std::string image = applicationImage(row.size);
        const size_t framesBefore = downloadFrames().size();
        const int status =
            io.SendConfiguration("Flash 1", kPort, std::to_string(row.baud), 5, image, true, 0, 0);
        const long long ended = boxShownAt >= 0 ? boxShownAt : line.now;
        vtConfigurationIO::SetPortCalls(previous);
        whileBoxShown = nullptr;
        EXPECT_EQ(status, row.status);
        if (row.box.empty()) {
            EXPECT_TRUE(boxes.empty()) << boxes.front().text;
            const std::vector<std::string> frames = downloadFrames();
            ASSERT_EQ(frames.size(), framesBefore + 1);
            EXPECT_TRUE(frames.back() == "a" + vemo::strFormat("%04X", row.size) + image)
                << "a frame of " << frames.back().size() << " characters";
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, row.box);
            EXPECT_EQ(host.sounds.back(), "VMdata\\error.wav");
            int count = -1;
            ASSERT_EQ(std::sscanf(boxes[0].text.c_str(), "Serial Port COM5 write failed.  Only %d", &count), 1);
            EXPECT_EQ(carriedWhileBoxShown, 6 + count) << "the frame's head and the characters counted";
            EXPECT_EQ(line.queued(), 0);
        }
        if (!row.progress.empty()) {
            // Each count is what the line carried of the payload when it was told, never more; the
            // counts rise, each piece's end among them, with several inside every piece.
            std::vector<int> ends;
            std::vector<int> inside(row.progress.size() + 1, 0);
            int last = 0;
            for (const Progress& p : told) {
                EXPECT_EQ(p.carried, 6 + p.written) << p.written;
                EXPECT_GE(p.written, last);
                last = p.written;
                if (p.queued == 0)
                    ends.push_back(p.written);
                else if (p.written > int(ends.size()) * 1000)
                    ++inside[ends.size()];
            }
            EXPECT_EQ(ends, row.progress);
            for (size_t k = 0; k < row.progress.size(); ++k)
                EXPECT_GT(inside[k], 10) << "counts told while piece " << k + 1 << " left";
        }
        if (row.stopAfter >= 0 && lastTold >= 0) {
            // The held piece is given up after its own 10 s on the line, not later.
            EXPECT_GE(ended - lastTold, t.writeTimeoutMs);
            EXPECT_LT(ended - lastTold, t.writeTimeoutMs + 100);
        }
    }
}

namespace {

QProgressDialog* shownProgressDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

} // namespace

// The progress dialog of a download over the modelled line: it moves as the characters leave, never
// ahead of the line and at most one look behind it, and stays until the frame's status has been read. Its
// Cancel, clicked while a piece is on the line, is greyed at once and the dialog says that the download ends
// with the frame: the rest of the frame is sent, its status read, and no cancel frame follows.
TEST_F(SerialFixture, ProgressDialogFollowsTheLineAndCancels)
{
    t.writeTimeoutMs = 10000;
    t.lengthPauseMs = 50;
    vtConfigurationIO::SetTimings(t);
    answerPolls('0');
    const std::string image(5434, 'S');
    struct Seen
    {
        long carried;
        int value; // -1 without a dialog
    };
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "sent whole");
        boxes.clear();
        ModelLine line;
        line.baud = 2400;
        vtConfigurationIO::PortCalls calls = line.calls();
        std::vector<Seen> seen;
        long long clickedAt = -1;
        bool greyedAndTold = false;
        calls.sleep = [&](int ms) {
            line.run(ms);
            const long carried = long(line.carried / 10000) - 6;
            QProgressDialog* d = shownProgressDialog();
            if (carried <= 5434 && (seen.empty() || seen.back().carried / 100 != carried / 100))
                seen.push_back({carried, d ? d->value() : -1});
            // A click on Cancel in the middle of the third piece, taken from the event queue.
            if (d && clickedAt >= 0) {
                const QPushButton* button = d->findChild<QPushButton*>();
                greyedAndTold =
                    greyedAndTold ||
                    (button && !button->isEnabled() &&
                     d->labelText().contains("Cancelled: the download ends when this frame has ended."));
            }
            if (cancel && d && clickedAt < 0 && carried >= 2500) {
                clickedAt = line.now;
                QPushButton* button = d->findChild<QPushButton*>();
                QMetaObject::invokeMethod(
                    d, [button] { QTest::mouseClick(button, Qt::LeftButton); }, Qt::QueuedConnection);
            }
        };
        int polls = 0, pollsWithoutTheDialog = 0;
        calls.read = [&, read = calls.read](int fd, int max, int timeoutMs, std::string& out) {
            ++polls;
            pollsWithoutTheDialog += shownProgressDialog() ? 0 : 1;
            return read(fd, max, timeoutMs, out);
        };
        const vtConfigurationIO::PortCalls previous = vtConfigurationIO::SetPortCalls(calls);
        vtConfigurationIO io(&host);
        const int status = io.SendConfiguration("Flash 1", kPort, "2400", 5, image, true, 0, 0);
        vtConfigurationIO::SetPortCalls(previous);
        EXPECT_EQ(shownProgressDialog(), nullptr);
        EXPECT_GT(polls, 0);
        EXPECT_EQ(pollsWithoutTheDialog, 0) << "the dialog is up until the status is read";
        EXPECT_TRUE(boxes.empty());
        ASSERT_FALSE(seen.empty());
        // A look every 50 ms: at 2400 baud the line carries 12 characters between two.
        const long perLook = 2400 / 10 * vtConfigurationIO::kWhileWaitingIntervalMs / 1000 + 1;
        for (const Seen& s : seen) {
            if (s.carried > 0) {
                EXPECT_LE(s.value, s.carried) << s.carried << " characters carried";
                EXPECT_GE(s.value, s.carried - perLook) << s.carried << " characters carried";
            }
        }
        if (!cancel) {
            EXPECT_EQ(status, 0);
            EXPECT_GE(seen.back().carried, 5400) << "the dialog is there while the last piece leaves";
        } else {
            EXPECT_EQ(status, vtConfigurationIO::kStatusCancelled);
            ASSERT_GE(clickedAt, 0);
            EXPECT_TRUE(greyedAndTold) << "the Cancel is greyed and the dialog tells when it takes effect";
            EXPECT_GE(seen.back().carried, 5400) << "the dialog is there while the rest of the frame leaves";
            EXPECT_EQ(line.queued(), 0);
            const std::vector<std::string> frames = downloadFrames();
            ASSERT_FALSE(frames.empty());
            EXPECT_TRUE(frames.back() == "a153A" + image) << "the frame is sent whole";
            EXPECT_EQ(board.raw().find("RFF"), std::string::npos);
        }
    }
}

// Board answers kept from damaged-input runs (tests/fixtures/damaged/serial/): the first byte picks the
// question (0 board version, 1 chip list, 2 download status), the rest is the board's answer. Each
// question ends within its time-outs with a sound result.
TEST_F(SerialFixture, DamagedBoardAnswersGiveSoundResults)
{
    const std::filesystem::path dir = std::string(VEMO_FIXTURES_DIR) + "/damaged/serial";
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.is_regular_file())
            files.push_back(e.path().string());
    ASSERT_FALSE(files.empty()) << dir;
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        const std::string answer = bytes.substr(1);
        board.start([answer](const std::string&) { return answer; });
        vtConfigurationIO io(&host);
        switch (static_cast<unsigned char>(bytes[0]) % 3) {
        case 0: {
            const std::string version = io.ReadBoardVersion(kPort, "57600");
            EXPECT_FALSE(version.empty());
            EXPECT_LE(version.size(), 255u);
            break;
        }
        case 1:
            for (const std::string& chip : io.ReadBoardChipList(kPort, "57600", true)) {
                EXPECT_EQ(chip.find('|'), std::string::npos) << chip;
                EXPECT_NE(chip, "END");
            }
            break;
        default: {
            // Only the board's "0" tells a download that worked; a user's cancel never comes from it.
            const int status = download(bitsOf({0x12, 0x34}));
            EXPECT_FALSE(status == 0 && answer.find('0') == std::string::npos) << status;
            EXPECT_NE(status, vtConfigurationIO::kStatusCancelled);
        }
        }
        board.stop();
    }
}

// ---- ports

TEST(CommPorts, NamesStatusesAndTexts)
{
    const char* names[] = {"LPT1", "COM1", "COM2", "COM3", "COM4", "COM5",
                           "COM6", "COM7", "COM8", "LPT2", "LPT3"};
    for (int i = 0; i < kCommPortCount; ++i)
        EXPECT_EQ(GetCommPortName(i), names[i]);
    const std::pair<int, int> errors[] = {{0, 0},     {ENOENT, 1}, {ENODEV, 1}, {ENXIO, 1},  {EIO, 1},
                                          {EBUSY, 2}, {EACCES, 2}, {EPERM, 2},  {EINVAL, 3}, {ENOMEM, 3}};
    for (auto [error, status] : errors)
        EXPECT_EQ(MapPortError(error), status) << error;
    EXPECT_TRUE(IsLptPortName("lpt2"));
    EXPECT_FALSE(IsLptPortName("LPT4"));
    EXPECT_FALSE(IsLptPortName("LPT"));
    EXPECT_EQ(TestCommPortByIndex(11), 3);
    EXPECT_EQ(TestCommPortByIndex(-1), 3);
    EXPECT_EQ(GetCommPortStatusText(2), "Port is already in use.");
    // Stable default mapping.
    EXPECT_EQ(GetCommPortDevice("COM3"), "/dev/ttyS2");
    EXPECT_EQ(GetCommPortDevice("com1"), "/dev/ttyS0");
}

TEST(CommPorts, ProbesOfDevices)
{
    FakeBoard board;
    ASSERT_TRUE(board.ok());
    SetCommPortDevice("COM2", board.slavePath());
    EXPECT_EQ(TestCommPort("COM2"), 0);
    EXPECT_EQ(GetCommPortErrorText(), "Port is available and ready for use.");

    // Held by another program.
    const int fd = ::open(board.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(TestCommPort("COM2"), 2);
    EXPECT_EQ(GetCommPortErrorText(), "Port is already in use.\r\n\r\nPossible solution:\r\nClose all other "
                                      "programs that may access this port.");
    std::vector<std::string> found;
    EnumerateCommPorts(found, true, false, nullptr);
    EXPECT_NE(std::find(found.begin(), found.end(), "COM2"), found.end());
    ::close(fd);

    SetCommPortDevice("COM7", "/nonexistent/ttyX");
    EXPECT_EQ(TestCommPort("COM7"), 1);
    EXPECT_EQ(GetCommPortErrorText(), "Port not found.\r\n\r\nPossible solutions:\r\nEnsure port name is "
                                      "correct.\r\nEnsure port is installed correctly.");
    // Any other system error: its code and text.
    QTemporaryDir dir;
    SetCommPortDevice("COM7", dir.path().toStdString()); // a folder: EISDIR
    EXPECT_EQ(TestCommPort("COM7"), 3);
    EXPECT_EQ(GetCommPortErrorText(), "Unrecognized port error.\r\n\r\nSystem error message (" +
                                          std::to_string(EISDIR) + "):\r\n" + std::strerror(EISDIR));
    SetCommPortDevice("COM2", "");
    SetCommPortDevice("COM7", "");
}

TEST(CommPorts, ParallelPortsAndEnumeration)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    QDir().mkpath(QString::fromStdString(root + "/parport1"));
    std::ofstream(root + "/parport1/base-addr") << "632\t1914\n";
    SetParportFolder(root);
    EXPECT_EQ(TestCommPort("LPT2"), 0);
    EXPECT_EQ(GetLptPortAddress("lpt2"), 632);
    EXPECT_EQ(TestCommPort("LPT1"), 1); // never "in use"

    std::vector<std::string> list{"stale"};
    std::vector<std::string> progress;
    EnumerateCommPorts(list, false, true, [&](const std::string& s) { progress.push_back(s); });
    EXPECT_EQ(list, (std::vector<std::string>{"LPT2"}));
    EXPECT_EQ(progress, (std::vector<std::string>{"Checking for LPT1 . . . ", "LPT1 not found.",
                                                  "Checking for LPT2 . . . ", "LPT2 found.",
                                                  "Checking for LPT3 . . . ", "LPT3 not found."}));
    progress.clear();
    EnumerateCommPorts(list, true, true, [&](const std::string& s) { progress.push_back(s); });
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(progress.empty());
    SetParportFolder("/proc/sys/dev/parport");
}
