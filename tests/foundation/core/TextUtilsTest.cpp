/*
 * Exercises the text helpers: word search in a line, trimming, sorting, comment stripping, file
 * titles, file search and reading a text file as lines. Most tests run a table of inputs and
 * expected results through one function. The last two work on a temporary folder and touch state
 * shared by the whole process: the working folder, from which the file search starts, and the
 * message hook, through which the reader reports failures. Both are put back after each case, so
 * that one case cannot disturb the next.
 */
#include "foundation/core/TextUtils.h"

#include "TestFolders.h"
#include "foundation/core/Compression.h"
#include "foundation/core/MessageHook.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(TextUtils, FindWordInLine)
{
    struct Case
    {
        const char* word;
        const char* line;
        // The offset behind the word, not its start. In "CAP C1 1.0", C1 fills offsets 4 and 5 and
        // the blank at 6 goes with it, which gives 7; a quoted word ends behind its closing quote.
        int position;
    } cases[] = {
        {"CAP", "", -1},
        {"CAP", "CAP C1 1.0", 4}, // the tokenizer takes the separator with the word
        {"C1", "CAP C1 1.0", 7},
        {"C1", "CAP\tC1", 6},
        {"c1", "CAP C1", -1},    // case-sensitive
        {"C", "CAP C1", -1},     // whole words only
        {"C1", "CAP // C1", -1}, // comment ends the line
        {"C1", "CAP\nC1", -1},   // so does a newline
        {"my cap", "NAME \"my cap\" x", 13},
        {"x", "a \"\" x", -1}, // an empty word ends the search
        {"", "a b", -1},
    };
    for (const auto& k : cases)
        EXPECT_EQ(FindWordInLine(k.word, k.line), k.position) << k.word << " in '" << k.line << "'";
}

TEST(TextUtils, TrimTrailingWhitespace)
{
    struct Case
    {
        const char* in;
        const char* out;
        // Counts what was taken off before a newline is put back. For "abc\n\n\t \n" five
        // characters go and one newline returns, so the text shrinks by four while the result is
        // 5.
        int removed;
    } cases[] = {
        {"", "", 0},
        {"abc", "abc", 0},
        {"abc \n", "abc", 2},    // run begins with a blank: no newline back
        {"abc\n  ", "abc\n", 3}, // run begins with a newline: one comes back, not counted
        {"abc\n", "abc\n", 1},
        {"abc\n\n\t \n", "abc\n", 5},
        {"abc\r\n", "abc\r\n", 1}, // a carriage return stops the removal
        {"ab\r \t", "ab\r", 2},
        {" \t\n", "", 3},
        {"\n \t", "\n", 3},
    };
    for (const auto& k : cases) {
        std::string t = k.in;
        EXPECT_EQ(TrimTrailingWhitespace(t), k.removed) << "'" << k.in << "'";
        EXPECT_EQ(t, k.out) << "'" << k.in << "'";
    }
}

TEST(TextUtils, SortStringArrayIsDescendingByBytes)
{
    // The byte 0xB5 must come ahead of 'b' (0x62), which holds when bytes compare as unsigned; as
    // a signed char it would be negative and fall behind the letters. Duplicates stay, and the
    // result is the number of elements.
    std::vector<std::string> a = {"b", "B", "a", "", "\xB5", "ab", "b"};
    EXPECT_EQ(SortStringArray(a), 7);
    EXPECT_EQ(a, (std::vector<std::string>{"\xB5", "b", "b", "ab", "a", "B", ""}));
    std::vector<std::string> empty;
    EXPECT_EQ(SortStringArray(empty), 0);
}

TEST(TextUtils, StripEquationComments)
{
    // The cut runs from the first // up to the newline, which stays, so the number of lines does
    // not change. In "a///b" the third slash goes with the comment.
    struct Case
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"a = b; // set\nc = d;\n", "a = b; \nc = d;\n"},
        {"x = 1; // last", "x = 1; "},
        {"a / b", "a / b"},
        {"s = \"http://x\";\n", "s = \"http:\n"}, // quotes are not recognised
        {"//\n//\n", "\n\n"},
        {"a///b\nc", "a\nc"},
        {"/", "/"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(StripEquationComments(k.in), k.out) << k.in;
}

TEST(TextUtils, GetFileTitleFromPath)
{
    // Both slash styles end a folder name, and the title stops at the last dot behind the last of
    // them. The dot in "dir.x\\amp" belongs to the folder and cuts nothing, while in ".hidden" it
    // leaves an empty title.
    struct Case
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"C:\\Designs\\amp.vmo", "amp"},
        {"/home/u/designs/amp.v2.vmo", "amp.v2"},
        {"amp", "amp"},
        {"dir.x\\amp", "amp"},
        {"C:\\Designs\\", ""},
        {".hidden", ""},
        {"", ""},
    };
    for (const auto& k : cases)
        EXPECT_EQ(GetFileTitleFromPath(k.in), k.out) << k.in;
}

namespace {

// Runs a search from inside folder and checks that the working folder is left as it was.
std::string findFrom(const std::string& folder, const std::string& name, const std::string& filter)
{
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    std::string found = FindFileInFolderTree(name, filter);
    // EXPECT rather than a check that returns early, so that the working folder is restored below
    // even after a mismatch.
    EXPECT_EQ(fs::current_path(), fs::path(folder));
    fs::current_path(before);
    return found;
}

void touch(const fs::path& p)
{
    // Creates the missing parent folders, so one call per file is enough to build the tree.
    fs::create_directories(p.parent_path());
    vemo::test::writeFileBytes(p.string(), "x\n");
}

} // namespace

TEST(TextUtils, FindFileInFolderTree)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // The working folder is reported with links resolved. Without canonical, a temporary folder
    // reached through a link would fail the path comparisons.
    const fs::path root = fs::canonical(tmp.path().toStdString());
    touch(root / "top.txt");
    touch(root / "Lib" / "KPx10 Standard" / "sub" / "Amp.CAM");
    touch(root / "Lib" / "Other" / "filt.cam");
    // Following this link would lead from Other to Lib and back again without end; the search for
    // missing.cam has to give up in spite of it.
    fs::create_directory_symlink(root / "Lib", root / "Lib" / "Other" / "loop"); // a link back up

    struct Case
    {
        const char* name;
        const char* filter;
        // The path comes back as spelled on disk: "amp.cam" finds "Amp.CAM". A filter may match a
        // folder further up, as "KPx10 Standard" does for a file in its "sub".
        std::string expected;
    } cases[] = {
        {"top.txt", "", (root / "top.txt").string()},
        {"TOP.TXT", "", (root / "top.txt").string()},
        {"amp.cam", "", (root / "Lib" / "KPx10 Standard" / "sub" / "Amp.CAM").string()},
        {"amp.cam", "KPx10 Standard", (root / "Lib" / "KPx10 Standard" / "sub" / "Amp.CAM").string()},
        {"amp.cam", "KPx11 Standard", ""}, // no folder path holds the filter
        {"amp.cam", "kpx10 standard", ""}, // the filter is case-sensitive
        {"top.txt", "Lib", ""},            // the top folder is not eligible
        {"filt.cam", "Other", (root / "Lib" / "Other" / "filt.cam").string()},
        {"missing.cam", "", ""},
        {"", "", ""},
    };
    for (const auto& k : cases)
        EXPECT_EQ(findFrom(root.string(), k.name, k.filter), k.expected) << k.name << " / " << k.filter;
}

namespace {

// Collects message texts while it lives and reinstates the earlier hook when it is destroyed. The
// installed lambda holds this object's address, so the object must stay where it is until then.
struct MessageCapture
{
    MessageCapture()
    {
        previous = vemo::setMessageHook([this](vemo::MessageKind, const std::string& text,
                                               const std::string&) { messages.push_back(text); });
    }
    ~MessageCapture() { vemo::setMessageHook(previous); }
    vemo::MessageHook previous;
    std::vector<std::string> messages;
};

} // namespace

TEST(TextUtils, ReadTextFileLines)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::string dir = tmp.path().toStdString();
    const std::string plain = dir + "/plain.csv";
    // Covers both line ends and a last line without one; each line is expected back ending in a
    // plain "\n".
    vemo::test::writeFileBytes(plain, "1,2\r\n3,4\nlast");
    const std::string packed = dir + "/packed.vmo";
    ASSERT_TRUE(WriteCompressedLines(packed, {"VEMO_VERSION: \"2.2.3\"\n", "line two\n"}));
    const std::string empty = dir + "/empty.txt";
    vemo::test::writeFileBytes(empty, "");
    // Too long for one piece: the reader hands back 5998 characters without a newline, then the
    // other 1002 with it, together 7000.
    std::string longLine(7000, 'z');
    const std::string wide = dir + "/wide.txt";
    vemo::test::writeFileBytes(wide, longLine + "\n");

    struct Case
    {
        std::string path;
        int result;
        std::vector<std::string> lines;
        std::string message;
    } cases[] = {
        {plain, 0, {"1,2\n", "3,4\n", "last\n"}, ""},
        {packed, 0, {"VEMO_VERSION: \"2.2.3\"\n", "line two\n"}, ""},
        {wide, 0, {std::string(5998, 'z'), std::string(1002, 'z') + "\n"}, ""},
        {"", -1, {}, "Error detected:   You did not specify an input file name.\n"},
        {dir + "/nope.csv", -1, {}, "Warning:   Cannot find file:  " + dir + "/nope.csv \n"},
        {dir, -1, {}, "Warning:   Cannot find file:  " + dir + " \n"},
        {empty, -1, {}, "Can't open file " + empty + " error code = The file contains no data.\n\n"},
    };
    for (const auto& k : cases) {
        // Made anew for each case, so messages holds just what this one read reported.
        MessageCapture capture;
        // The line already present shows that reading appends, and that a failed read leaves the
        // caller's list as it was.
        std::vector<std::string> lines = {"kept\n"};
        EXPECT_EQ(ReadTextFileLines(k.path, lines), k.result) << k.path;
        std::vector<std::string> expected = {"kept\n"};
        expected.insert(expected.end(), k.lines.begin(), k.lines.end());
        EXPECT_EQ(lines, expected) << k.path;
        if (k.message.empty())
            EXPECT_TRUE(capture.messages.empty()) << k.path;
        else
            EXPECT_EQ(capture.messages, std::vector<std::string>{k.message}) << k.path;
    }
}
