#include "McuDesignFixture.h"

#include "mcucode/McuApiFileMaker.h"
#include "statedriven/McuFileWriter.h"

#include <QPushButton>
#include <QTextEdit>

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
        McuFileSettings s = options().GetFileSettings();
        s.directory = out;
        options().SetFileSettings(s);
        std::string text;
        McuApi::LoadLibraryText(text);
        api().Load(text, McuApi::LibraryFileName);
        // Boxes are recorded; the question is answered with the given button.
        VMMsgBox::SetAutoAnswer([this](VMMsgBox& box) {
            std::string text = box.RichEdit()->toPlainText().toStdString();
            if (!text.empty() && text.back() == '\n')
                text.pop_back();
            boxTexts.push_back(text);
            for (int i = 0; i < 4; ++i)
                if (box.Button(i) && box.Button(i)->text() == answer)
                    box.PressButton(VMMsgBox::kButtonIds[size_t(i)]);
        });
    }
    void TearDown() override
    {
        McuFileSettings s = options().GetFileSettings();
        s.directory = GetCircuitsFolder();
        options().SetFileSettings(s);
        McuDesignFixture::TearDown();
    }
    std::string out;
    QString answer = "Yes";
};

const char* kQuestion = "The C code files already exist.\nReplace existing files?";

} // namespace

TEST_F(McuFileWriterTest, FileExists)
{
    EXPECT_FALSE(FileExists(out + "none.c"));
    EXPECT_FALSE(FileExists(out + "no/such/folder/x.c"));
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
        EXPECT_EQ(!boxTexts.empty() && boxTexts.front() == kQuestion, c.asked) << c.existing;
        // Declined: nothing changed (no other box, the old file as it was).
        if (c.asked) {
            EXPECT_EQ(boxTexts.size(), 1u) << c.existing;
            if (!c.folder) {
                EXPECT_EQ(readFile(out + c.existing), "old");
            }
        }
    }
}

TEST_F(McuFileWriterTest, ADesignWithoutChipsRunsEveryStepUpToTheApiTexts)
{
    McuFileWriter writer;
    writer.Generate();
    EXPECT_TRUE(writer.GetProblems().empty());
    ASSERT_FALSE(boxTexts.empty());
    EXPECT_EQ(boxTexts.back(), McuApiFileMaker::UnavailableText());
    for (const std::string& p : McuFileWriter::OutputPaths())
        EXPECT_FALSE(FileExists(p)) << p;
}

TEST_F(McuFileWriterTest, ProblemsAreListedAndNoFileIsReplaced)
{
    chip* c = newChip(0, "Main", 5);
    ASSERT_TRUE(gain(c, "A", 30));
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
    s.modH = "ApiCode";
    options().SetFileSettings(s);
    writer.PrepareGeneration();
    bool same = false;
    for (const std::string& p : writer.GetProblems())
        same = same || p.find("one would replace the other") != std::string::npos;
    EXPECT_TRUE(same);
}

TEST_F(McuFileWriterTest, FilesAreWrittenBesideAndRenamed)
{
    std::ofstream(out + "a.h") << "old a";
    std::ofstream(out + "b.c") << "old b";
    EXPECT_EQ(WriteFilesBesideTargets({{out + "a.h", "new a"}, {out + "b.c", "new b"}}), "");
    EXPECT_EQ(readFile(out + "a.h"), "new a");
    EXPECT_EQ(readFile(out + "b.c"), "new b");
    // A folder in the way: the error names the file and the others keep their old text.
    std::filesystem::create_directories(out + "c.h");
    const std::string error = WriteFilesBesideTargets({{out + "a.h", "newer a"}, {out + "c.h", "c"}});
    EXPECT_NE(error.find(out + "c.h"), std::string::npos) << error;
    EXPECT_EQ(readFile(out + "a.h"), "new a");
    // A folder that does not exist.
    const std::string missing = WriteFilesBesideTargets({{out + "none/a.h", "x"}});
    EXPECT_NE(missing.find(out + "none/a.h"), std::string::npos) << missing;
    for (const auto& e : std::filesystem::directory_iterator(out))
        EXPECT_EQ(e.path().string().find(".new~"), std::string::npos) << e.path();
}
