/*
 * Checks the last step of the code generation: when the user is asked before files are replaced,
 * which problems are shown, and that a failed write leaves the old files in place. The fixture
 * sends the output to a folder of its own, records the text of message boxes in boxTexts and
 * presses the button whose caption is in answer. Tests of the whole step run Generate and then
 * look at the boxes and the files. FileExists and WriteGeneratedFiles are also called directly,
 * without a design.
 */
#include "McuDesignFixture.h"
#include "FullDisk.h"

#include "mcucode/McuApiFileMaker.h"
#include "statedriven/McuFileWriter.h"

#include <QPushButton>
#include <QTextEdit>
#include <functional>
#include <iostream>
#include <unistd.h>

using namespace mcutest;

namespace {

class McuFileWriterTest : public McuDesignFixture
{
protected:
    void SetUp() override
    {
        McuDesignFixture::SetUp();
        out = root + "out/";
        std::filesystem::create_directories(out);
        // The settings are read, changed in one field and set again, so the file names stay as
        // they are.
        McuFileSettings s = options().GetFileSettings();
        s.directory = out;
        options().SetFileSettings(s);
        std::string text;
        // Loads the library text afresh, so that a library loaded by another test does not count
        // here.
        McuApi::LoadLibraryText(text);
        api().Load(text, McuApi::LibraryFileName);
        // Boxes are recorded; the question is answered with the given button.
        VMMsgBox::SetAutoAnswer([this](VMMsgBox& box) {
            std::string text = box.RichEdit()->toPlainText().toStdString();
            // One newline at the end is dropped, so the expected texts in these tests are written
            // without it.
            if (!text.empty() && text.back() == '\n')
                text.pop_back();
            boxTexts.push_back(text);
            // Empty button places are skipped. A box with no button of that caption is recorded
            // and nothing is pressed.
            for (int i = 0; i < 4; ++i)
                if (box.Button(i) && box.Button(i)->text() == answer)
                    box.PressButton(VMMsgBox::kButtonIds[size_t(i)]);
        });
    }
    void TearDown() override
    {
        // Undoes the change of SetUp before the base class takes down the rest.
        McuFileSettings s = options().GetFileSettings();
        s.directory = GetCircuitsFolder();
        options().SetFileSettings(s);
        McuDesignFixture::TearDown();
    }
    std::string out;
    // Must equal the button's caption exactly; a test sets it to "No" to decline the question.
    QString answer = "Yes";
};

const char* kQuestion = "The C code files already exist.\nReplace existing files?";

} // namespace

TEST_F(McuFileWriterTest, FileExists)
{
    EXPECT_FALSE(FileExists(out + "none.c"));
    // A path whose folder is missing is just a missing file, not an error.
    EXPECT_FALSE(FileExists(out + "no/such/folder/x.c"));
    // The temporary stream closes at the end of the statement, so the file is complete when it is
    // looked up.
    std::ofstream(out + "a.c") << "x";
    EXPECT_TRUE(FileExists(out + "a.c"));
    // A folder opens for reading but counts as there; so does a file that cannot be read.
    std::filesystem::create_directories(out + "CAMCode.h");
    EXPECT_TRUE(FileExists(out + "CAMCode.h"));
}

TEST_F(McuFileWriterTest, TheQuestionComesOnlyWhenAnOutputFileIsThere)
{
    const struct
    {
        std::string existing;
        bool folder;
        bool asked;
    } cases[] = {{"", false, false}, {"CAMCode.c", false, true}, {"ApiCode.h", true, true}};
    for (const auto& c : cases) {
        // Starts from an empty folder, or the files of the case before would bring up the
        // question.
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        if (c.folder)
            std::filesystem::create_directories(out + c.existing);
        else if (!c.existing.empty())
            std::ofstream(out + c.existing) << "old";
        boxTexts.clear();
        answer = "No";
        McuFileWriter writer;
        writer.Generate();
        // The question has to be the first box. With an empty folder the generation runs through,
        // and other boxes may come instead.
        EXPECT_EQ(!boxTexts.empty() && boxTexts.front() == kQuestion, c.asked) << c.existing;
        // Declined: nothing changed (no other box, the old file as it was).
        if (c.asked) {
            EXPECT_EQ(boxTexts.size(), 1u) << c.existing;
            // A folder has no text to compare, so this check is for the plain file.
            if (!c.folder) {
                EXPECT_EQ(readFile(out + c.existing), "old");
            }
        }
    }
}

TEST_F(McuFileWriterTest, ADesignWithoutChipsRunsEveryStepAndWritesTheFourFiles)
{
    McuFileWriter writer;
    writer.Generate();
    EXPECT_TRUE(writer.GetProblems().empty());
    // Guards the call of back() below, which needs at least one box.
    ASSERT_FALSE(boxTexts.empty());
    EXPECT_EQ(boxTexts.back(), "C Code Generated Successfully");
    // Without chips there is no code to write, yet all output paths get a file that says so.
    for (const std::string& p : McuFileWriter::OutputPaths())
        EXPECT_NE(readFile(p).find("/* No C Code Programmability. */\n\n"), std::string::npos) << p;
}

TEST_F(McuFileWriterTest, ProblemsAreListedAndNoFileIsReplaced)
{
    chip* c = newChip(0, "Main", 5);
    ASSERT_TRUE(gain(c, "A", 30));
    // An existing file brings up the question, which the default answer "Yes" accepts. The
    // problems come in a second box, after the consent and before anything is written, so the old
    // text stays.
    std::ofstream(out + "ApiCode.h") << "old";
    McuFileWriter writer;
    writer.Generate();
    ASSERT_EQ(boxTexts.size(), 2u);
    EXPECT_EQ(boxTexts[0], kQuestion);
    EXPECT_NE(boxTexts[1].find("The C code files were not written:"), std::string::npos);
    EXPECT_NE(boxTexts[1].find("A, Reset: aux - the component is not placed on the chip"), std::string::npos)
        << boxTexts[1];
    EXPECT_EQ(readFile(out + "ApiCode.h"), "old");

    // Two output paths naming one file.
    McuFileSettings s = options().GetFileSettings();
    // Gives one more output the base name ApiCode, so that two paths end up the same.
    s.modH = "ApiCode";
    options().SetFileSettings(s);
    writer.PrepareGeneration();
    // The list can still hold the problem of the component that is not placed, so the text is
    // searched for among all entries.
    bool same = false;
    for (const std::string& p : writer.GetProblems())
        same = same || p.find("one would replace the other") != std::string::npos;
    EXPECT_TRUE(same);
}

TEST_F(McuFileWriterTest, AFullDiskLeavesTheWholeOldSet)
{
    std::vector<fulldisk::Row> rows;
    // One row for the shared table: a title and a function that writes into the given folder and
    // returns the error shown, with an empty text for success.
    rows.push_back({"the generated C", {},
                    [this](const std::string& folder) {
                        McuFileSettings s = options().GetFileSettings();
                        s.directory = folder;
                        options().SetFileSettings(s);
                        boxTexts.clear();
                        McuFileWriter().Generate();
                        // Collects the boxes that are neither the success message nor the
                        // question. rfind with position 0 tests how the text begins, so a success
                        // message with more text after it is left out too.
                        std::string shown;
                        for (const std::string& b : boxTexts)
                            if (b.rfind("C Code Generated Successfully", 0) != 0 && b != kQuestion)
                                shown += b + "\n";
                        return shown;
                    },
                    false});
    fulldisk::runTable(rows, root + "disk/");
}

// Links, modes and what cannot be written: a link into another folder keeps being a link and its target
// gets the text; a file keeps its mode; a file or folder that cannot be written gives the error naming
// it, and no file of the call changes.
TEST_F(McuFileWriterTest, LinksAndModesSurviveAndAFailureChangesNoFile)
{
    namespace fs = std::filesystem;
    // Lies outside out, so the link crosses folders and the search for leftovers does not meet its
    // files.
    const std::string firmware = root + "firmware/";
    const struct
    {
        const char* what;
        // Prepares out/a.h (and whatever else the case needs); the call writes out/a.h and then target.
        std::function<void()> prepare;
        std::string target;
        bool written;
        // Root may write a file in spite of its mode, so the read-only case cannot fail as
        // expected there.
        bool needsNonRoot;
        std::function<void()> check;
    } cases[] = {
        {"a link into another folder",
         [&] {
             fs::create_directories(firmware);
             std::ofstream(firmware + "ApiCode.h") << "old";
             fs::create_symlink(firmware + "ApiCode.h", out + "b.h");
         },
         out + "b.h", true, false,
         [&] {
             // Putting a new file in the link's place would turn it into a plain file and leave
             // the target with the old text.
             EXPECT_TRUE(fs::is_symlink(out + "b.h"));
             EXPECT_EQ(readFile(firmware + "ApiCode.h"), "new");
         }},
        {"a file of mode 640",
         [&] {
             std::ofstream(out + "b.h") << "old";
             // A replacement file created with default rights would generally lose this mode.
             fs::permissions(out + "b.h", fs::perms(0640));
         },
         out + "b.h", true, false,
         [&] { EXPECT_EQ(fs::status(out + "b.h").permissions(), fs::perms(0640)); }},
        {"a read-only file",
         [&] {
             std::ofstream(out + "b.h") << "old";
             fs::permissions(out + "b.h", fs::perms(0444));
         },
         out + "b.h", false, true, [&] { EXPECT_EQ(readFile(out + "b.h"), "old"); }},
        {"a missing folder", [] {}, out + "none/b.h", false, false,
         [&] { EXPECT_FALSE(fs::exists(out + "none")); }},
        {"a folder in the way", [&] { fs::create_directories(out + "b.h"); }, out + "b.h", false, false,
         [&] { EXPECT_TRUE(fs::is_directory(out + "b.h")); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.needsNonRoot && ::geteuid() == 0) {
            std::cout << "[ NOTE     ] " << k.what << ": passed over, root writes any file\n";
            continue;
        }
        fs::remove_all(out);
        fs::remove_all(firmware);
        fs::create_directories(out);
        std::ofstream(out + "a.h") << "old a";
        k.prepare();
        // The file that can be written comes first. If the second one fails, a.h must still hold
        // "old a", which shows that the files of one call change together or not at all.
        const std::string error = WriteGeneratedFiles({{out + "a.h", "new a"}, {k.target, "new"}});
        if (k.written) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(readFile(out + "a.h"), "new a");
            EXPECT_EQ(readFile(k.target), "new");
        } else {
            // Compares the beginning of the message; the reason after the colon is left open.
            EXPECT_EQ(error.rfind("Cannot write the file " + k.target + ": ", 0), 0u) << error;
            EXPECT_EQ(readFile(out + "a.h"), "old a");
        }
        k.check();
        // Nothing is left beside the files.
        for (const auto& e : fs::directory_iterator(out))
            EXPECT_TRUE(e.path().filename() == "a.h" || e.path().filename() == "b.h") << e.path();
        // Gives the rights back so that the folders can be removed. A link is passed over below,
        // since permissions follows it and would change its target.
        fs::permissions(out, fs::perms::owner_all);
        if (fs::exists(out + "b.h") && !fs::is_symlink(out + "b.h"))
            fs::permissions(out + "b.h", fs::perms::owner_all);
    }
}
