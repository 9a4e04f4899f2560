// A serial download started in the window holds the design still until it ends: a client's calls that
// would change the design are refused, the window's input goes nowhere, a command file waits, and
// the board gets the images of the chips present at the start. Chips that share a device ID are
// named in the download's warning, or in the command's response under automation.
#include "AutomationFixture.h"

#include "app/ConfigOutputCommands.h"
#include "automation/ObjectModel.h"
#include "config/ChipConfigData.h"
#include "config/CommPorts.h"
#include "config/vtConfigurationIO.h"
#include "foundation/core/StrFormat.h"
#include "tests/config/FakeBoard.h"
#include "tests/config/ModelLine.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QProgressDialog>
#include <map>
#include <set>

namespace {

using autotest::AutomationFixture;

const char* const kHeldBoardPort = "COM5";
const QString kHeldApplication = QStringLiteral("/QuorlexDesigner2/Application");

class DesignHeldByADownload : public AutomationFixture
{
protected:
    void SetUp() override
    {
        AutomationFixture::SetUp();
        vemo::automation::StartObjectModel();
        vtConfigurationIO::Timings t = vemo::test::FastBoardTimings();
        t.writeTimeoutMs = 10000;
        previousTimings = vtConfigurationIO::SetTimings(t);
        ASSERT_TRUE(board.ok());
        SetCommPortDevice(kHeldBoardPort, board.slavePath());
        view->GetPreferences().serialPage.appliedPort = kHeldBoardPort;
        view->GetPreferences().serialPage.baudRate = "2400";
        // Position 0 of the board's chain holds a KP410R06, position 1 a KP411R06.
        board.setCountsLength(true);
        board.start([](const std::string& frame) -> std::string {
            if (frame == "T")
                return "410R06|411R06|END";
            return frame == "?" ? "0" : "";
        });
        run({chipLine("A", "KP410R06", 100, 100), chipLine("B", "KP411R06", 900, 100), "END\n"});
        link.calls.clear();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    }
    void TearDown() override
    {
        board.stop();
        SetCommPortDevice(kHeldBoardPort, "");
        vtConfigurationIO::SetTimings(previousTimings);
        vemo::automation::StopObjectModel();
        AutomationFixture::TearDown();
    }

    static QDBusMessage call(const QString& path, const char* iface, const char* member,
                             const QVariantList& args = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(
            QString(), path, QStringLiteral("QuorlexDesigner2.") + QLatin1String(iface), QLatin1String(member));
        m.setArguments(args);
        return vemo::automation::AnswerModelCall(m);
    }
    std::vector<std::string> downloads() { return board.downloads(); }
    // Ctrl+W in the main window over the port calls; running is set while the command runs.
    void downloadByKeys(const vtConfigurationIO::PortCalls& calls, bool* running = nullptr)
    {
        const vtConfigurationIO::PortCalls previous = vtConfigurationIO::SetPortCalls(calls);
        if (running)
            *running = true;
        QTest::keyClick(frame.get(), Qt::Key_W, Qt::ControlModifier);
        if (running)
            *running = false;
        vtConfigurationIO::SetPortCalls(previous);
    }
    // The download frames, as the chips of the design make them now.
    static std::vector<std::string> framesOfTheDesign()
    {
        const int positions[] = {0, 2};
        std::vector<std::string> out;
        int k = 0;
        for (chip* c : vemo::ChipsInLoadOrder()) {
            c->RouteCircuit();
            ChipConfigData d(false);
            d.BuildPrimaryConfiguration(*c, true, positions[k]);
            const std::string payload = vtConfigurationIO::EncodeHexPayload(d.GetBitArray());
            out.push_back(char('0' + (k > 0)) + vemo::strFormat("%04X", unsigned(payload.size())) + payload);
            ++k;
        }
        return out;
    }

    vemo::test::FakeBoard board;
    vtConfigurationIO::Timings previousTimings;
};

// Ctrl+W at 2400 baud over the modelled line; at every look the download takes at its events (while
// each piece leaves, before each frame), a client calls Chips.DeleteAll, Workspace.Clear and
// Application.Quit, and the user presses Ctrl+W again and closes the main window. Each is refused,
// the progress dialog is up at each of them, and the board gets the two chips' frames whole, as the
// chips made them at the start. Once the download has ended the same call acts.
TEST_F(DesignHeldByADownload, EveryChangeIsRefusedUntilTheDownloadEnds)
{
    const std::vector<std::string> expected = framesOfTheDesign();
    ASSERT_EQ(expected.size(), 2u);
    const QString chips = kHeldApplication + QStringLiteral("/Workspace/Chips");
    struct Attempt
    {
        QString path;
        const char* iface;
        const char* member;
        QVariantList args;
        const char* refusal;
    };
    const Attempt attempts[] = {
        {chips, "IChips", "DeleteAll", {}, "Cannot delete chips because a dialog is active."},
        {kHeldApplication + QStringLiteral("/Workspace"), "IWorkspace", "Clear", {},
         "You cannot clear the workspace because a dialog is active."},
        {kHeldApplication, "IApplication", "Quit", {0}, "You cannot close QuorlexDesigner2 because a dialog is active."},
    };

    vemo::test::ModelLine line;
    line.baud = 2400;
    vtConfigurationIO::PortCalls calls = line.calls();
    bool downloading = false;
    int rounds = 0, withoutTheDialog = 0;
    std::vector<std::string> answers;
    long long lastPost = -1000;
    calls.sleep = [&](int ms) {
        line.run(ms);
        if (line.now - lastPost < 20)
            return;
        lastPost = line.now;
        // Taken at the download's next look at its events.
        QMetaObject::invokeMethod(
            view,
            [&] {
                if (!downloading)
                    return;
                ++rounds;
                if (!qobject_cast<QProgressDialog*>(QApplication::activeModalWidget()))
                    ++withoutTheDialog;
                for (const Attempt& a : attempts) {
                    const QDBusMessage r = call(a.path, a.iface, a.member, a.args);
                    if (r.type() != QDBusMessage::ErrorMessage || r.errorMessage().toStdString() != a.refusal)
                        answers.push_back(std::string(a.member) + ": " + r.errorMessage().toStdString());
                }
                QTest::keyClick(frame.get(), Qt::Key_W, Qt::ControlModifier);
                frame->close();
            },
            Qt::QueuedConnection);
    };
    downloadByKeys(calls, &downloading);

    EXPECT_GT(rounds, 20) << "the calls came while the pieces left";
    EXPECT_EQ(withoutTheDialog, 0);
    EXPECT_TRUE(answers.empty()) << answers.size() << " calls not refused, the first " << answers.front();
    const std::vector<std::string> sent = downloads();
    ASSERT_EQ(sent.size(), 2u) << "one download of the two chips, and no second one";
    for (size_t k = 0; k < 2; ++k)
        EXPECT_TRUE(sent[k] == expected[k]) << "frame " << k << ": " << sent[k].size() << " characters";
    EXPECT_TRUE(board.brokenFrames().empty());
    EXPECT_EQ(Singleton<ChipManager>::Instance()->GetChips().size(), 2u);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(boxTexts.empty()) << boxTexts.front();

    QApplication::processEvents();
    EXPECT_EQ(call(chips, "IChips", "DeleteAll").type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(Singleton<ChipManager>::Instance()->GetChips().empty());
}

// Ctrl+W at 2400 baud over the modelled line: each chip's frame is one piece, and its progress bar
// moves while that piece leaves, never ahead of the characters the line has carried; the dialog bears
// the program's title.
TEST_F(DesignHeldByADownload, TheProgressBarMovesWhileEachChipsFrameLeaves)
{
    vemo::test::ModelLine line;
    line.baud = 2400;
    vtConfigurationIO::PortCalls calls = line.calls();
    struct Frame
    {
        long base = 0; // characters carried before the frame
        int maximum = 0;
        std::set<int> inside; // values between 0 and the whole frame
        int ahead = 0;        // values above what the line carried
        std::string title;
    };
    std::map<std::string, Frame> frames;
    calls.sleep = [&](int ms) {
        const long before = long(line.carried / 10000);
        line.run(ms);
        auto* d = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (!d)
            return;
        const long carried = long(line.carried / 10000);
        const std::string label = d->labelText().section('\n', 0, 0).toStdString();
        auto [it, fresh] = frames.try_emplace(label);
        Frame& f = it->second;
        if (fresh) {
            f.base = before; // the frame's first wait: none of it had left
            f.title = d->windowTitle().toStdString();
        }
        f.maximum = d->maximum();
        if (d->value() > 0 && d->value() < d->maximum())
            f.inside.insert(d->value());
        // The frame's head: STX, the target and four digits of length.
        if (d->value() > std::max(0L, carried - f.base - 6))
            ++f.ahead;
    };
    downloadByKeys(calls);
    ASSERT_EQ(downloads().size(), 2u);
    ASSERT_EQ(frames.size(), 2u);
    for (const auto& [label, f] : frames) {
        SCOPED_TRACE(label);
        EXPECT_GT(f.maximum, 200) << "a chip's frame";
        EXPECT_GT(f.inside.size(), 10u) << "the bar moved while the frame left";
        EXPECT_EQ(f.ahead, 0);
        EXPECT_EQ(f.title, "QuorlexDesigner2");
    }
    EXPECT_TRUE(boxTexts.empty()) << boxTexts.front();
}

// A command file that arrives while the window's download runs gets the busy answer; a batch already
// queued waits, and runs once the download has ended.
TEST_F(DesignHeldByADownload, CommandFilesWaitForTheEndOfTheDownload)
{
    vemo::test::ModelLine line;
    line.baud = 2400;
    vtConfigurationIO::PortCalls calls = line.calls();
    bool queued = false;
    size_t chipsWhileDownloading = 0;
    calls.sleep = [&](int ms) {
        line.run(ms);
        if (queued || line.carried / 10000 < 100)
            return;
        queued = true;
        // A wake-up from the server, and a batch that the processor takes from a continue message.
        QCoreApplication::postEvent(view, new WindowMessageEvent(1430, 1, 0));
        processor->AppendCommands({"ClearWorkspaceUnconditional\n", "END\n"});
        processor->PostContinueMessage();
        QMetaObject::invokeMethod(
            view, [&] { chipsWhileDownloading = Singleton<ChipManager>::Instance()->GetChips().size(); },
            Qt::QueuedConnection);
    };
    downloadByKeys(calls);
    ASSERT_TRUE(queued);
    EXPECT_EQ(chipsWhileDownloading, 2u);
    EXPECT_EQ(downloads().size(), 2u);
    EXPECT_EQ(Singleton<ChipManager>::Instance()->GetChips().size(), 2u) << "the batch waits";
    const std::vector<std::string> responses = link.responses();
    ASSERT_FALSE(responses.empty());
    EXPECT_EQ(responses.front().rfind("KP40_AUTO_COMMAND_ERROR: VEMO is busy", 0), 0u) << responses.front();
    pump();
    EXPECT_TRUE(Singleton<ChipManager>::Instance()->GetChips().empty()) << "the batch ran after the download";
}

// Two chips that share ID1: the window's download names them in a warning box and sends both; the
// command file's DownLoadChip puts the same warning in its response, with no box.
TEST_F(DesignHeldByADownload, ChipsSharingADeviceIdAreNamedAndSent)
{
    chipNamed("B")->SetId1(chipNamed("A")->GetId1());
    const std::string warning = "Warning: chips share a device ID (ID1), so that their configurations cannot "
                                "be told apart:\n\n    A and B share ID1 1.\n\nGive each chip its own ID1.";
    view->GetPreferences().serialPage.baudRate = "115200";
    QTest::keyClick(frame.get(), Qt::Key_W, Qt::ControlModifier);
    ASSERT_EQ(boxTexts.size(), 1u);
    EXPECT_EQ(boxTexts[0], warning + "\n");
    EXPECT_EQ(downloads().size(), 2u);

    boxTexts.clear();
    run({"DownLoadChip\n", "END\n"});
    EXPECT_TRUE(boxTexts.empty()) << boxTexts.front();
    EXPECT_EQ(downloads().size(), 4u);
    const std::vector<std::string> responses = link.responses();
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0], "//Response to:\nDownLoadChip\n;\n" + warning + ";\n");
    EXPECT_EQ(link.completions(), 1);
}

} // namespace
