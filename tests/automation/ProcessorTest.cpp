// The processor's run kinds, clears, failures, completion, re-entry and repaint throttle.
#include "AutomationFixture.h"

#include "app/VEMODoc.h"

namespace {

using autotest::AutomationFixture;

// Puts END behind each line and makes a single call. Whether END is still queued tells if that
// kind of line ends the call, to be continued by a later one, or lets the processor go straight
// on.
TEST_F(AutomationFixture, EachRunKindEndsOrContinuesTheCall)
{
    struct Case
    {
        const char* line;
        // What the one call returns: 1 when the line was carried out, even if the call stopped
        // after it, and 0 when the command failed.
        int result;
        bool endQueued; // the END line behind it is still queued after one call
        int completions;
        const char* front; // the queue's first line afterwards, if any
    } cases[] = {
        {"MakeCAMa: 1 2\n", 1, true, 0, "END\n"},
        {"MakeCAMa1:\n", 1, true, 0, "END\n"},
        {"MakeChip: x\n", 1, true, 0, "END\n"},
        {"MakeAutoDeleteAllChips:\n", 1, true, 0, "END\n"},
        {"ClearWorkspace:\n", 1, true, 0, "MakeAutoDeleteAllChips: \n"},
        {"ClearWorkspaceUnconditional\n", 1, true, 0, "MakeAutoDeleteAllChips: \n"},
        {"ClearWorkspace\n", 1, false, 1, nullptr},
        {"ExitKP40\n", 1, false, 1, nullptr},
        {"CAMQueryDirtyFlag\n", 1, false, 1, nullptr},
        {"SaveSimulatorOutput out.txt\n", 1, false, 1, nullptr},
        {"SetCAM a b\n", 0, true, 1, "END\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The reset is needed because many cases leave END queued, which would otherwise stand in
        // front of the next case's line.
        link.calls.clear();
        processor->EmptyQueue();
        processor->AppendCommands({c.line, "END\n"});
        EXPECT_EQ(processor->MainCommandProcessor(), c.result);
        // Looks at the back because a clear puts a line of its own in front: after
        // "ClearWorkspace:" the queue is MakeAutoDeleteAllChips, then END.
        EXPECT_EQ(!processor->queue.empty() && processor->queue.back() == "END\n", c.endQueued);
        EXPECT_EQ(link.completions(), c.completions);
        // The cases without a front line have used up the queue, and front() must not be called on
        // an empty vector.
        if (c.front) {
            EXPECT_EQ(processor->queue.front(), c.front);
        }
    }
    // Left by the SaveSimulatorOutput case, without the line end; the SetCAM case after it does
    // not touch it.
    EXPECT_EQ(view->Model().simulatorOutputFileName, "out.txt");
}

// SetCAM without arguments fails. It is taken off the queue, answered with an error and counted as
// a completion, while the two lines behind it wait.
TEST_F(AutomationFixture, FailedCommandAnswersAndLeavesTheRestQueued)
{
    processor->AppendCommands({"SetCAM\n", "CAMQueryDirtyFlag\n", "END\n"});
    EXPECT_EQ(processor->MainCommandProcessor(), 0);
    EXPECT_EQ(link.responses(),
              (std::vector<std::string>{"KP40_AUTO_COMMAND_ERROR: Command failed: SetCAM\n"}));
    EXPECT_EQ(link.completions(), 1);
    EXPECT_EQ(processor->queue, (std::vector<std::string>{"CAMQueryDirtyFlag\n", "END\n"}));
    // A continue message runs nothing, so no reply joins the error's; the leftovers run with the
    // next batch.
    pump();
    processor->MainCommandProcessor();
    EXPECT_EQ(link.completions(), 1);
    EXPECT_EQ(link.responses().size(), 1u);
    // Even an empty batch sets the processor going again after a failure; the bare call before it
    // did not.
    processor->AppendCommands({});
    processor->MainCommandProcessor();
    EXPECT_EQ(link.completions(), 2);
    ASSERT_EQ(link.responses().size(), 2u);
    // The reply repeats the command before giving its value, so a client can match the two.
    EXPECT_EQ(link.responses()[1], "//Response to:\nCAMQueryDirtyFlag\n;\nFALSE;\n");
}

// Neither the unknown word nor the dashes stop the call or count as a failure, and the batch
// completes once.
TEST_F(AutomationFixture, LinesThatAreNoCommandsFinishInOneCall)
{
    processor->AppendCommands({"abc\n", "END\n", "------------------\n"});
    EXPECT_EQ(processor->MainCommandProcessor(), 1);
    EXPECT_TRUE(processor->queue.empty());
    EXPECT_EQ(link.completions(), 1);
}

// The queue runs dry after the CAM line without a completion being reported. It takes an END, here
// sent as a batch of its own, to bring it.
TEST_F(AutomationFixture, BatchEndingInMakeCAMReportsNoCompletion)
{
    run({chipLine("A"), camLine("GainInv", "A", "g1")});
    EXPECT_NE(camNamed("A", "g1"), nullptr);
    EXPECT_TRUE(processor->queue.empty());
    EXPECT_EQ(link.completions(), 0);
    run({"END\n"});
    EXPECT_EQ(link.completions(), 1);
}

TEST_F(AutomationFixture, ContinueInsideAModalLoopDoesNothing)
{
    // A CAM file with errors shows them; the box's loop delivers a continue message meanwhile.
    const std::string libs = root + "libs/";
    // The library must be in place before the folder override and the CAM line that loads from it.
    QDir().mkpath(QString::fromStdString(libs + "KPx11 Standard"));
    vemo::test::writeFileBytes(libs + "KPx11 Standard/Broken.cam",
                               "MODULE:\nMODULE_NAME: x\nNOSUCHKEYWORD:\n");
    vemo::setFolderOverride(vemo::FolderKind::Libraries, libs);
    run({chipLine("A")});
    std::vector<size_t> seen;
    // Stands in for the message box and does what its loop would do, delivering a posted continue
    // message (1419) while the command is still running. The queue length is noted before and
    // after; a command run from inside would shorten it.
    auto hook = vemo::setMessageHook([&](vemo::MessageKind, const std::string&, const std::string&) {
        const size_t before = processor->queue.size();
        QCoreApplication::postEvent(view, new WindowMessageEvent(1419, 0, 0));
        QApplication::processEvents();
        seen.push_back(before);
        seen.push_back(processor->queue.size());
    });
    processor->AppendCommands({camLine("Broken", "A", "b1"), "CAMQueryDirtyFlag\n", "END\n"});
    EXPECT_EQ(processor->MainCommandProcessor(), 0);
    // The hook refers to locals of this test, so the earlier one is put back before they go.
    vemo::setMessageHook(hook);
    // Two entries for each message, so exactly one message was shown.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(processor->queue.size(), 2u);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(GetProgramLogFolder() + "load_error.txt")));
    EXPECT_EQ(camNamed("A", "b1"), nullptr);
}

// The count wraps at sixteen: the fifteenth call gives 15, the sixteenth 0 and the seventeenth 1
// again.
TEST_F(AutomationFixture, EverySixteenthRepaint)
{
    std::vector<int> counts;
    for (int i = 0; i < 17; ++i)
        counts.push_back(processor->re_paint());
    EXPECT_EQ(counts[14], 15);
    EXPECT_EQ(counts[15], 0);
    EXPECT_EQ(counts[16], 1);
}

// The title serves as a marker. It must survive four clears and be replaced at the fifth.
TEST_F(AutomationFixture, FifthClearRunsFileNew)
{
    CVEMODoc* doc = view->GetDocument();
    doc->SetTitle("Design 7");
    for (int i = 1; i <= 5; ++i) {
        doc->SetModifiedFlag(true);
        run({"ClearWorkspace:\n", "END\n"});
        // Only File New gives the document a new title.
        EXPECT_EQ(doc->GetTitle() == "Design 7", i < 5) << i;
    }
}

} // namespace
