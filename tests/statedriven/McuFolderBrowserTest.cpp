// "Select Folder": typed folders checked on "Open" and Enter, creation of missing folders, completion.
#include "statedriven/ui/McuFolderBrowser.h"

#include "foundation/VMMsgBox.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Works on a real temporary folder tree. The message boxes are answered by a hook that records
// their texts and clicks the button labelled with answer, so no test waits for a user.
class McuFolderBrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path().toStdString() + "/";
        QDir().mkpath(QString::fromStdString(root + "Existing"));
        // These three names share their beginnings and differ in case, which the completion test
        // relies on.
        QDir().mkpath(QString::fromStdString(root + "Data"));
        QDir().mkpath(QString::fromStdString(root + "Dates"));
        QDir().mkpath(QString::fromStdString(root + "DATA2"));
        // Gets mode 0555 below: it can be read and entered, but an ordinary user can create
        // nothing in it.
        QDir().mkpath(QString::fromStdString(root + "locked"));
        QFile f(QString::fromStdString(root + "plain.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        ::chmod((root + "locked").c_str(), 0555);
        previous = VMMsgBox::SetAutoAnswer([this](VMMsgBox& box) {
            std::string text = box.RichEdit() ? box.RichEdit()->toPlainText().toStdString() : "";
            // Trailing line ends are dropped so that the tests can compare texts exactly.
            while (!text.empty() && text.back() == '\n')
                text.pop_back();
            texts.push_back(text);
            for (int i = 0; i < 4; ++i)
                if (box.Button(i) && box.Button(i)->text() == answer)
                    box.Button(i)->click();
        });
    }
    // Write permission comes back before dir, a member destroyed after TearDown, removes the tree.
    // The hook captures this fixture, so the previous one must be restored before the fixture
    // goes.
    void TearDown() override
    {
        ::chmod((root + "locked").c_str(), 0755);
        VMMsgBox::SetAutoAnswer(previous);
    }

    QTemporaryDir dir;
    std::string root;
    std::vector<std::string> texts;
    QString answer = "Yes";
    VMMsgBox::AutoAnswer previous;
};

} // namespace

TEST_F(McuFolderBrowserTest, TypedFoldersOnOpen)
{
    struct Case
    {
        std::string typed;
        QString answer;
        std::string message; // after the typed text; empty for none
        bool closes;
        // Whether the folder named by missing exists after the case, whatever was typed.
        bool made;
    };
    // Three levels are absent, so a Yes has to create the parents too.
    const std::string missing = root + "new/nested/deep";
    // The order matters because all cases share one tree: once the Yes case has created the
    // folder, it stays. The No case therefore comes earlier, and the Yes case is last.
    const Case cases[] = {
        {root + "Existing", "", "", true, false},
        {root + "Existing/", "", "", true, false},
        {root + "plain.txt", "", "\nThis is a file not a directory.", false, false},
        {missing, "No", "\nThis folder does not exist.\n\nDo you want to create it?", false, false},
        {"//", "", "\nThis is not a valid folder.", false, false},
        {missing, "Yes", "\nThis folder does not exist.\n\nDo you want to create it?", true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed + " " + k.answer.toStdString());
        texts.clear();
        answer = k.answer;
        McuFolderBrowser b(root);
        b.show();
        b.FolderEdit()->setText(QString::fromStdString(k.typed));
        QTest::mouseClick(b.OpenButton(), Qt::LeftButton);
        if (k.message.empty())
            EXPECT_TRUE(texts.empty());
        else
            EXPECT_EQ(texts.empty() ? "" : texts.front(), k.typed + k.message);
        EXPECT_EQ(!b.isVisible(), k.closes);
        if (k.closes) {
            // GetFolder ends in one slash whether or not it was typed: "Existing" and "Existing/"
            // give the same folder.
            std::string want = k.typed;
            if (want.back() != '/')
                want += '/';
            EXPECT_EQ(b.GetFolder(), want);
        }
        EXPECT_EQ(QDir(QString::fromStdString(missing)).exists(), k.made);
    }
}

TEST_F(McuFolderBrowserTest, CreationUnderAReadOnlyFolderIsRefused)
{
    // Permission bits do not stop root, so the refusal could not be provoked.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write anywhere";
    McuFolderBrowser b(root);
    b.show();
    b.FolderEdit()->setText(QString::fromStdString(root + "locked/sub"));
    QTest::mouseClick(b.OpenButton(), Qt::LeftButton);
    // The first box offers to create the folder and is answered Yes; the second reports the
    // refusal. The browser stays open.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], "You do not have permission\nto create this folder.");
    EXPECT_TRUE(b.isVisible());
    // After Enter the last alternative reads differently.
    texts.clear();
    QTest::keyClick(b.FolderEdit(), Qt::Key_Return);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], "You do not have permission or\notherwise cannot create this folder.");
}

// The part added by completion stays selected, so the next key replaces it. For "DATA", the text
// "DA" already fits only DATA2 and is completed with "TA2" selected; the following T and A are
// typed over it, and "2" is left selected.
TEST_F(McuFolderBrowserTest, CompletionOfTypedNames)
{
    struct Case
    {
        std::string typed;
        std::string text;     // the field afterwards
        std::string selected; // the completed part
    };
    const Case cases[] = {
        {"Exi", root + "Existing", "sting"},
        {"Dat", root + "Dat", ""},     // Data and Dates
        {"DATA", root + "DATA2", "2"}, // the folder's own case; "Data" does not match
        {"Nothing", root + "Nothing", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        McuFolderBrowser b(root);
        b.show();
        QLineEdit* edit = b.FolderEdit();
        edit->setFocus();
        // The field starts with the root folder, so the typed name must go behind its final slash.
        edit->setCursorPosition(edit->text().size());
        QTest::keyClicks(edit, QString::fromStdString(k.typed));
        EXPECT_EQ(edit->text().toStdString(), k.text);
        EXPECT_EQ(edit->selectedText().toStdString(), k.selected);
    }
    // Typing on replaces the completion.
    McuFolderBrowser b(root);
    b.show();
    QLineEdit* edit = b.FolderEdit();
    edit->setCursorPosition(edit->text().size());
    QTest::keyClicks(edit, "Ex");
    EXPECT_EQ(edit->selectedText(), "isting");
    // The x replaces the selected "isting". No folder begins with "Exx", so nothing is added.
    QTest::keyClicks(edit, "x");
    EXPECT_EQ(edit->text().toStdString(), root + "Exx");
}

TEST_F(McuFolderBrowserTest, FollowingAndEnter)
{
    McuFolderBrowser b(root);
    b.show();
    QLineEdit* edit = b.FolderEdit();
    EXPECT_EQ(edit->text().toStdString(), root);
    // Enter on a missing folder answered Yes creates it and moves there.
    edit->setText(QString::fromStdString(root + "made"));
    // The hook still has its default answer, Yes, so the folder is created without further setup.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(QDir(QString::fromStdString(root + "made")).exists());
    EXPECT_EQ(edit->text().toStdString(), root + "made/");
    // Enter only moves to the folder; the Open button below is what closes the browser.
    EXPECT_TRUE(b.isVisible());
    // An empty field takes the folder shown.
    edit->clear();
    QTest::mouseClick(b.OpenButton(), Qt::LeftButton);
    EXPECT_FALSE(b.isVisible());
    EXPECT_EQ(b.GetFolder(), root + "made/");
}
