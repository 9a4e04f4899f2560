// The view's automation entry points: the wake-up actions, the continue message and F7.
#include "AutomationFixture.h"

#include "foundation/core/TextUtils.h"

#include <QDialog>

namespace {

using autotest::AutomationFixture;

class ViewEntryFixture : public AutomationFixture
{
protected:
    std::string serverFile() const { return GetDataFolder() + "autocommandfile_fromCom.txt"; }
    // Posts the wake-up message (1430) with the action as its first parameter, then pumps so that
    // its effects are in place on return.
    void wake(long action)
    {
        QCoreApplication::postEvent(view, new WindowMessageEvent(1430, action, 0));
        pump();
    }
};

// The wake-up is turned down with an error but still reports a completion. The command file keeps
// its bytes and nothing is queued, so the request is still there for a later wake-up.
TEST_F(ViewEntryFixture, BusyWhileAModalDialogIsOpen)
{
    vemo::test::writeFileBytes(serverFile(), "CAMQueryDirtyFlag\r\nEND\r\n");
    QDialog dialog(frame.get());
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    QApplication::processEvents();
    ASSERT_NE(QApplication::activeModalWidget(), nullptr);
    wake(1);
    dialog.hide();
    EXPECT_EQ(
        link.responses(),
        (std::vector<std::string>{"KP40_AUTO_COMMAND_ERROR: VEMO is busy and could not process the Automated "
                                  "Command Request.  Check VEMO to see if a dialog box is displayed."}));
    EXPECT_EQ(link.completions(), 1);
    EXPECT_EQ(vemo::test::readFileBytes(serverFile()), "CAMQueryDirtyFlag\r\nEND\r\n");
    EXPECT_TRUE(processor->queue.empty());
}

// The first wake-up uses up the file, so the second has no command to answer and adds only a
// completion.
TEST_F(ViewEntryFixture, SecondWakeUpFindsOnlyTheDashes)
{
    vemo::test::writeFileBytes(serverFile(), "CAMQueryDirtyFlag\r\nEND\r\n");
    wake(1);
    EXPECT_EQ(link.responses().size(), 1u);
    EXPECT_EQ(link.completions(), 1);
    std::vector<std::string> lines;
    ASSERT_EQ(ReadTextFileLines(serverFile(), lines), 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"------------------\n"}));
    // The reader returns the dashes although the raw bytes do not contain them, so this state of
    // the file has to be checked through ReadTextFileLines.
    EXPECT_EQ(vemo::test::readFileBytes(serverFile()).find("------------------"), std::string::npos);
    wake(1);
    EXPECT_EQ(link.responses().size(), 1u);
    EXPECT_EQ(link.completions(), 2);
}

// Action 2 drops the queued lines and reports one completion. Action 7 stands for a number without
// a meaning here: the count stays at 1.
TEST_F(ViewEntryFixture, ActionTwoEmptiesTheQueueAndReportsCompletion)
{
    processor->AppendCommands({"MakeCAMa:\n", "MakeCAMa:\n", "END\n"});
    wake(2);
    EXPECT_TRUE(processor->queue.empty());
    EXPECT_EQ(link.completions(), 1);
    wake(7);
    EXPECT_EQ(link.completions(), 1);
}

TEST_F(ViewEntryFixture, F7RunsTheLocalCommandFileAndLeavesIt)
{
    // Without the file: the reader's message, nothing queued.
    QTest::keyClick(frame.get(), Qt::Key_F7);
    pump();
    EXPECT_TRUE(processor->queue.empty());
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("autocommandfile.txt"), std::string::npos) << messages.back();

    const std::string local = GetDataFolder() + "autocommandfile.txt";
    // Mixes a comment line, two building commands and one query. Only the query answers, which
    // gives the single response expected below.
    const std::string text = "// built from F7\nClearWorkspaceUnconditional\n" +
                             chipLine("F", "KP311R06", 150, 150) + camLine("GainInv", "F", "g1") +
                             "CAMQueryDirtyFlag\nEND\n";
    vemo::test::writeFileBytes(local, text);
    QTest::keyClick(frame.get(), Qt::Key_F7);
    pump();
    EXPECT_NE(camNamed("F", "g1"), nullptr);
    EXPECT_EQ(link.responses().size(), 1u);
    EXPECT_EQ(link.completions(), 1);
    // Unlike the file read on a wake-up, this one stays byte for byte, so pressing F7 again would
    // run the same commands.
    EXPECT_EQ(vemo::test::readFileBytes(local), text);
}

} // namespace
