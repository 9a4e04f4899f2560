// The automation link: text conversion, response pieces, version warnings and a failed connection.
#include "AutomationFixture.h"

namespace {

using autotest::RecordingLink;

// Checks AutoServerLink with no server behind it. The text and version functions are called
// directly; for sending, a RecordingLink keeps each call's method and arguments, so the tests can
// measure the pieces. Text travels in pieces of 2500 bytes, and text that fills its pieces exactly
// is followed by a short comment as filler. The last test uses the real link where connecting must
// fail. Tests that collect message boxes put the former hook back at their end.
TEST(AutomationLink, ClientTextBecomesCommandLines)
{
    // A semicolon ends a command and becomes a newline, a newline in the client's text becomes a
    // blank, and // drops the rest of its line. A single slash, as in a/b, is kept.
    const struct
    {
        const char* text;
        const char* lines;
    } cases[] = {
        {"MakeChip ChipType KP410R06 // the chip\nChipInstance A;",
         "MakeChip ChipType KP410R06  ChipInstance A\n"},
        {"ClearWorkspaceUnconditional;\n", "ClearWorkspaceUnconditional\n "},
        {"CAMQueryDirtyFlag;\n END;", "CAMQueryDirtyFlag\n  END\n"},
        {"a/b; c // trailing", "a/b\n c "},
        {"// only\n", " "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AutoServerLink::ToCommandLines(c.text), c.lines) << c.text;
    // The result is 4999 characters plus the newline, 5000 in all, an exact multiple of 2500, so
    // the filler comment is added.
    const std::string full = AutoServerLink::ToCommandLines(std::string(4999, 'x') + ";");
    EXPECT_EQ(full, std::string(4999, 'x') + "\n//this is a useless comment to increase buffer size\n");
}

TEST(AutomationLink, LongTextGoesInPiecesWithTheFiller)
{
    RecordingLink link(true);
    EXPECT_EQ(link.SendCommandText(std::string(5000, 'y')), 1);
    std::vector<size_t> pieces;
    for (const auto& c : link.calls)
        if (c.method == "SendMessageToServerNoWait")
            pieces.push_back(size_t(c.args[0].toByteArray().size()));
    // Two full pieces, then the filler by itself, which is 52 bytes with its newline.
    EXPECT_EQ(pieces, (std::vector<size_t>{2500, 2500, 52}));
}

// The final call has to carry some bytes. When the length is a multiple of 2500, zero included,
// nothing is left for it and it sends the three bytes "//\n"; 2501 leaves one byte, so no filler
// is needed.
TEST(AutomationLink, ResponsesInPiecesOfTwoThousandFiveHundred)
{
    const struct
    {
        size_t length;
        std::vector<std::string> pieces; // method initial and size
    } cases[] = {
        {0, {"F3"}},
        {10, {"F10"}},
        {2500, {"P2500", "F3"}},
        {2501, {"P2500", "F1"}},
        {5000, {"P2500", "P2500", "F3"}},
    };
    for (const auto& c : cases) {
        RecordingLink link;
        EXPECT_EQ(link.SendResponse(std::string(c.length, 'r')), 1);
        std::vector<std::string> pieces;
        for (const auto& call : link.calls) {
            if (call.method == "SendPartialServerResponse" ||
                call.method == "SendFinalServerResponseBuffer") {
                // Character 4 of the method name is the P of Partial or the F of Final, which
                // gives codes such as P2500.
                pieces.push_back(call.method.substr(4, 1) +
                                 std::to_string(call.args[0].toByteArray().size()));
                EXPECT_EQ(call.args[1].toInt(), 1);
            }
        }
        EXPECT_EQ(pieces, c.pieces) << c.length;
        if (c.length == 0) {
            EXPECT_EQ(link.responses(), (std::vector<std::string>{"//\n"}));
        }
    }
}

TEST(AutomationLink, OldServerVersionWarnsOncePerLink)
{
    std::vector<std::string> boxes;
    auto hook = vemo::setMessageHook(
        [&](vemo::MessageKind, const std::string& text, const std::string&) { boxes.push_back(text); });
    // Versions 1.0.0 and 1.0.4 pass, 0.9.9 and 2.0 do not, and an empty version passes without a
    // warning.
    const struct
    {
        const char* version;
        int result;
        size_t warnings;
    } cases[] = {{"1.0.4", 1, 0}, {"1.0.0", 1, 0}, {"2.0", 0, 1}, {"0.9.9", 0, 1}, {"", 1, 0}};
    for (const auto& c : cases) {
        boxes.clear();
        // The warning is given once per link, so each case needs a new one to start from.
        RecordingLink link;
        link.serverVersion = c.version;
        EXPECT_EQ(link.CheckServerVersion(), c.result) << c.version;
        EXPECT_EQ(link.CheckServerVersion(), c.result) << c.version;
        // A third use of the link after two checks; the count below must still be at most one box.
        link.SendCommandProcessed(4);
        EXPECT_EQ(boxes.size(), c.warnings) << c.version;
        if (std::string(c.version) == "0.9.9") {
            EXPECT_EQ(boxes[0].rfind("The installed version of quosvr.exe  is incompatible", 0), 0u);
        }
    }
    // The hook refers to the local boxes, so it has to be replaced before the test returns.
    vemo::setMessageHook(hook);
    EXPECT_EQ(AutoServerLink::CompareVersionNumbers("1.0.4", "1.0.0"), 1);
    // The parts compare as numbers: 2 is less than 10, though as text "1.2.0" would sort after
    // "1.10.0".
    EXPECT_EQ(AutoServerLink::CompareVersionNumbers("1.2.0", "1.10.0"), -1);
    EXPECT_EQ(AutoServerLink::CompareVersionNumbers("x", "1.0.0"), -2);
}

TEST(AutomationLink, FailedConnectionIsFinal)
{
    // No Quosvr is registered on the test bus.
    QTemporaryDir dir;
    std::vector<std::string> boxes;
    auto hook = vemo::setMessageHook(
        [&](vemo::MessageKind, const std::string& text, const std::string&) { boxes.push_back(text); });
    const std::string log = dir.path().toStdString() + "/Communications.log";
    {
        // The inner scope destroys the link before its log is read below.
        AutoServerLink link(false, log);
        EXPECT_EQ(link.Connect(), 0);
        ASSERT_EQ(boxes.size(), 1u);
        // An unknown service: the way out on a line of its own.
        EXPECT_EQ(boxes[0], "Error1: Could not instantiate the out of process server quosvr.exe.\n Error code:  "
                            "0x80040154\nRun Regtool once, then start QuorlexDesigner2 and QuorlexFilter again.");
        // After the failed connection each call returns 0 at once, a second Connect included, and
        // no further box appears.
        EXPECT_EQ(link.RegisterCommandFile("/tmp/x"), 0);
        EXPECT_EQ(link.SendResponse("x"), 0);
        EXPECT_EQ(link.SendCommandProcessed(4), 0);
        EXPECT_EQ(link.Connect(), 0);
        EXPECT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(link.failed);
    }
    const std::string text = vemo::test::readFileBytes(log);
    EXPECT_EQ(
        text.rfind(" COM error Code =   80040154 , Meaning = org.freedesktop.DBus.Error.ServiceUnknown", 0),
        0u)
        << text;
    vemo::setMessageHook(hook);
}

} // namespace
