/*
 * Pins the reader that loads a plain file, a zlib-compressed file or a range of strings into lines
 * and serves them one by one. Opening loads and splits the text; the reading calls then move a
 * line number, on which the reported errors and the error listing rest. File tests write their
 * bytes into a temporary folder first, while tests of ranges, positions and listings fill the
 * reader from strings. Failures show in the result of the call and in the error text, and a
 * damaged compressed file can open successfully and still carry an error.
 */
#include "foundation/core/Compression.h"
#include "foundation/core/cStdioFileArray.h"

#include "TestFolders.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

using vemo::test::fixturePath;
using vemo::test::writeFileBytes;

namespace {

// Each test gets a folder of its own that is removed with the fixture, so file names may repeat
// between tests.
class LineReader : public ::testing::Test
{
protected:
    std::string path(const std::string& name) const
    {
        return dir.filePath(QString::fromStdString(name)).toStdString();
    }

    std::vector<std::string> readAll(cStdioFileArray& r)
    {
        std::vector<std::string> out;
        std::string line;
        // Stops at the first result of 0 or less. A blank line does not end the loop, as it
        // arrives as "\n" with length 1.
        while (r.ReadNextLine(line) > 0)
            out.push_back(line);
        return out;
    }

    // The compressed bytes in memory, so that a test can damage or shorten them before they become
    // a file.
    std::string storedForm(const std::vector<std::string>& lines)
    {
        std::string stored;
        EXPECT_EQ(vemo::compressLines(lines, stored), 0);
        return stored;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(LineReader, PlainFiles)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        // Lines read from a file end in a single newline, which is added when the last one lacks
        // it. Carriage returns right before a line end or the end of the file are dropped; one
        // inside a line is text and stays.
        std::vector<std::string> lines;
    } cases[] = {
        {"lf", "a b\nc\n", {"a b\n", "c\n"}},
        {"crlf", "a b\r\nc\r\n", {"a b\n", "c\n"}},
        {"lone cr kept", "a\rb\n", {"a\rb\n"}},
        {"lone cr at every line end", "a\rb\r\r", {"a\rb\n"}},
        {"crs before a line end", "a\r\r\nb\n", {"a\n", "b\n"}},
        {"unterminated last line", "a\nlast", {"a\n", "last\n"}},
        {"unterminated after cr", "a\r", {"a\n"}},
        {"blank lines", "\n\nx\n", {"\n", "\n", "x\n"}},
        {"control bytes", std::string("a\0b\x01\nc\n", 7), {std::string("a\0b\x01\n", 5), "c\n"}},
        // High bytes after the first 100 do not make a file compressed.
        {"late high byte", std::string(100, 'a') + "\n\xb5V\n", {std::string(100, 'a') + "\n", "\xb5V\n"}},
    };
    for (const Case& c : cases) {
        std::string p = path(std::string(c.name) + ".txt");
        writeFileBytes(p, c.bytes);
        cStdioFileArray r;
        EXPECT_EQ(r.IsCompressedFile(p), 0) << c.name;
        ASSERT_EQ(r.Open(p), 1) << c.name << r.GetErrorText();
        EXPECT_EQ(r.GetLineNumber(), 0);
        EXPECT_EQ(r.GetFileName(), p);
        // The line count is one more than the number of lines held: two lines give 3.
        EXPECT_EQ(r.GetLineCount(), static_cast<int>(c.lines.size()) + 1) << c.name;
        EXPECT_EQ(readAll(r), c.lines) << c.name;
        EXPECT_TRUE(r.GetErrorText().empty()) << c.name;
    }
}

TEST_F(LineReader, FixtureFileReads)
{
    cStdioFileArray r;
    ASSERT_EQ(r.Open(fixturePath("textcore/plain_crlf.cam")), 1) << r.GetErrorText();
    std::vector<std::string> lines = readAll(r);
    // Stops the test before the lines are indexed. The expected lines end in a bare newline,
    // without a carriage return.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "MODULE:\n");
    EXPECT_EQ(lines[1], "MODULE_NAME: \"My CAM\" // the name\n");
    EXPECT_EQ(lines[3], "ENDMODULE:\n");
}

TEST_F(LineReader, LongPlainLineArrivesInPieces)
{
    // A line of 6000 characters comes as 5998 and then the remaining 2 with the newline. A piece
    // without a newline at its end is thus not a complete line, and callers that need whole lines
    // must join them.
    std::string longLine(6000, 'x');
    std::string p = path("long.txt");
    writeFileBytes(p, longLine + "\nnext\n");
    cStdioFileArray r;
    ASSERT_EQ(r.Open(p), 1);
    std::vector<std::string> lines = readAll(r);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string(5998, 'x'));
    EXPECT_EQ(lines[1], "xx\n");
    EXPECT_EQ(lines[2], "next\n");
    // The file holds 6000 + 1 + 5 = 6006 characters; after opening and one full reading the
    // counter stands at twice that.
    EXPECT_EQ(r.GetCharacterCount(), 6006 + 6006);
}

TEST_F(LineReader, OpeningFailures)
{
    cStdioFileArray r;
    std::string missing = path("missing.txt");
    EXPECT_EQ(r.IsCompressedFile(missing), -1);
    EXPECT_EQ(r.Open(missing), -1);
    EXPECT_EQ(r.GetErrorText(), "Can't open file " + missing + ". Is path name correct?\n");
    EXPECT_FALSE(r.IsOpen());

    std::string emptyFile = path("empty.txt");
    writeFileBytes(emptyFile, "");
    EXPECT_EQ(r.Open(emptyFile), -1);
    // The whole text is compared, so the message of the failed open before it must be gone. A file
    // without bytes is a failure of its own, different from a missing one.
    EXPECT_EQ(r.GetErrorText(), "The file contains no data.\n");
    EXPECT_EQ(r.GetLineCount(), 0);
    EXPECT_FALSE(r.IsOpen());
    // Filled beforehand to show that a read with nothing to give empties the string and does not
    // leave old text in it.
    std::string line = "junk";
    EXPECT_EQ(r.ReadNextLine(line), 0);
    EXPECT_EQ(line, "");
}

TEST_F(LineReader, TextTakenAsCompressedSaysItCannotBeRead)
{
    struct Case
    {
        const char* name;
        // Each text has a high byte among its first characters, which makes the reader take it for
        // compressed data. The second literal is cut in two because the F would otherwise be read
        // as a further hex digit of the byte.
        std::string bytes;
    } cases[] = {
        {"utf8 bom", "\xef\xbb\xbfMODULE:\nENDMODULE:\n"},
        {"micro sign", "VALUE: c 1.0 \xb5"
                       "F\n"},
        {"binary", std::string("\x00\x01\xff\xfe\x80garbage", 12)},
    };
    for (const Case& c : cases) {
        std::string p = path(std::string(c.name) + ".cam");
        writeFileBytes(p, c.bytes);
        cStdioFileArray r;
        EXPECT_EQ(r.IsCompressedFile(p), 1) << c.name;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(r.Open(p), -1) << c.name;
        // zlib's code goes to the error stream, while the message for the user, with file name and
        // zlib's reason, is in GetErrorText().
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("Z_DATA_ERROR"), std::string::npos);
        EXPECT_NE(r.GetErrorText().find("Can't read file " + p), std::string::npos) << r.GetErrorText();
        EXPECT_NE(r.GetErrorText().find("zlib:"), std::string::npos) << r.GetErrorText();
        EXPECT_FALSE(r.IsOpen());
    }
}

TEST_F(LineReader, CompressedFiles)
{
    struct Case
    {
        const char* name;
        // Elements are joined before the text is split, so their borders mean nothing: "c\r"
        // followed by "\nd\r" reads as the lines "c" and "d".
        std::vector<std::string> written;
        std::vector<std::string> read;
    } cases[] = {
        {"lines",
         {"MODULE:\n", "MODULE_NAME: \"x\"\n", "ENDMODULE:\n"},
         {"MODULE:\n", "MODULE_NAME: \"x\"\n", "ENDMODULE:\n"}},
        {"several lines in one element", {"a\nb\n", "c\n"}, {"a\n", "b\n", "c\n"}},
        // Carriage returns are read as in a plain file: nothing of a line is dropped.
        {"cr", {"a\r\n", "b\rjunk\n", "c\r", "\nd\r"}, {"a\n", "b\rjunk\n", "c\n", "d\n"}},
        // An unterminated last text is a line of its own.
        {"unterminated", {"a\n", "rest"}, {"a\n", "rest\n"}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        std::string p = path(std::string(c.name) + ".vmo");
        ASSERT_TRUE(WriteCompressedLines(p, c.written)) << c.name;
        cStdioFileArray r;
        // The case without lines opens with 1 as well, unlike a plain file of zero bytes, which
        // fails.
        ASSERT_EQ(r.Open(p), 1) << c.name << r.GetErrorText();
        EXPECT_EQ(readAll(r), c.read) << c.name;
        EXPECT_EQ(r.GetErrorText(), "") << c.name;
        EXPECT_EQ(r.GetLineCount(), static_cast<int>(c.read.size()) + 1) << c.name;
    }
}

TEST_F(LineReader, DamagedCompressedFileKeepsWhatInflated)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 5000; ++i)
        lines.push_back("LINE " + std::to_string(i) + " some text that repeats " + std::to_string(i * 7) +
                        "\n");
    std::string stored = storedForm(lines);
    // Makes sure that the stored form is long enough for a good part of the text to lie before the
    // damage.
    ASSERT_GT(stored.size(), 8000u);

    // Damage in the middle: the head of the text survives, the error names zlib's reason.
    std::string damaged = stored;
    // The exclusive or with a value other than 0 changes each of the 64 bytes, so no byte keeps
    // its old value by chance.
    for (size_t i = stored.size() / 2; i < stored.size() / 2 + 64; ++i)
        damaged[i] = static_cast<char>(damaged[i] ^ 0x55);
    std::string p = path("damaged.vmo");
    writeFileBytes(p, damaged);
    cStdioFileArray r;
    ::testing::internal::CaptureStderr();
    // Opening succeeds because some text could be recovered. A caller that looks at the result
    // alone would take the shortened text for the whole file; the error text tells the difference.
    ASSERT_EQ(r.Open(p), 1);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Compression/decompression - Z_DATA_ERROR: -3\n"), std::string::npos) << err;
    EXPECT_NE(r.GetErrorText().find("is damaged"), std::string::npos) << r.GetErrorText();
    EXPECT_NE(r.GetErrorText().find("zlib: "), std::string::npos);
    ASSERT_GT(r.size(), 10u);
    EXPECT_LT(r.size(), lines.size());
    // Text well before the damage is intact (just before it zlib may still decode wrong bytes).
    for (size_t i = 0; i < 1000; ++i)
        ASSERT_EQ(r[i], lines[i]) << i;

    // Truncated: the head survives and the error text says so.
    std::string t = path("truncated.vmo");
    // Cut to a third, the data has no wrong bytes but no end either, which is reported in other
    // words than damage. The same reader is used again and holds the new file's lines afterwards.
    writeFileBytes(t, stored.substr(0, stored.size() / 3));
    ASSERT_EQ(r.Open(t), 1);
    EXPECT_NE(r.GetErrorText().find("ends early"), std::string::npos) << r.GetErrorText();
    ASSERT_GT(r.size(), 10u);
    EXPECT_EQ(r[0], lines[0]);
}

TEST_F(LineReader, ServingLinesAndPastTheEnd)
{
    std::vector<std::string> src = {"one\n", "two\n", "three\n"};
    cStdioFileArray r;
    // -1 is the state before anything is loaded; after loading the number is 0 until the first
    // line is read.
    EXPECT_EQ(r.GetLineNumber(), -1);
    // The range runs from entry 1 up to but not including entry 4, so it takes all three lines.
    ASSERT_EQ(r.LoadFromStringArray("reload_circuit.vmo", src, 1, 4), 1);
    EXPECT_EQ(r.GetFileName(), "reload_circuit.vmo");
    EXPECT_EQ(r.GetFilePath(), "reload_circuit.vmo");
    // Room for the three characters asked for and the terminator, which comes on top of the
    // maximum.
    char buf[4];
    EXPECT_EQ(r.GetNextLine(buf, 3), 3); // cut to max and terminated
    EXPECT_STREQ(buf, "one");
    EXPECT_EQ(r.GetCurrentLineText(), "one\n");
    std::string s;
    EXPECT_EQ(r.CopyCurrentLine(s), 4);
    // Asks for a line by number without moving the reading position: the next sequential read
    // still gives "two".
    EXPECT_EQ(r.GetLineText(s, 100, 3), 6);
    EXPECT_EQ(s, "three\n");
    EXPECT_EQ(r.GetLineText(s, 100, 0), 0);
    EXPECT_EQ(r.GetLineText(s, 100, 4), 0);
    r.ReadNextLine(s);
    r.BackUpOneLine();
    r.ReadNextLine(s);
    EXPECT_EQ(s, "two\n");
    r.ReadNextLine(s);
    // Having read the last line is not yet the end; the state changes with the first read that
    // finds nothing.
    EXPECT_EQ(r.IsAtEnd(), 0);
    EXPECT_EQ(r.ReadNextLine(s), 0);
    EXPECT_EQ(r.GetLineNumber(), 4);
    EXPECT_EQ(r.IsAtEnd(), 1);
    EXPECT_EQ(r.GetCurrentLineText(), "");
    EXPECT_EQ(r.ReadNextLine(s), 0);
    // A second failing read still raises the number, to 5, and from then on it stays there, so
    // repeated reads at the end can't count up without limit.
    EXPECT_EQ(r.GetLineNumber(), 5);
    EXPECT_EQ(r.ReadNextLine(s), 0);
    EXPECT_EQ(r.GetLineNumber(), 5);
}

TEST_F(LineReader, StringArrayRanges)
{
    std::vector<std::string> src = {"e1\n", "e2a\ne2b\ne2c", "", "e4\n", "e5\n"};
    struct Case
    {
        // Numbers of entries, counted from 1, with last outside the range: {2, 4} takes entries 2
        // and 3. Entry 2 splits into three lines, and the empty entry 3 gives none. A last beyond
        // the source is cut to its end, and a first of 0 loads nothing but still reports success.
        int first, last;
        std::vector<std::string> lines;
        // Entries before the range. Lines keep the numbers they have in the source, so after
        // loading from entry 4 the first line is asked for as number 4.
        int offset;
    } cases[] = {
        {1, 6, {"e1\n", "e2a\n", "e2b\n", "e2c", "e4\n", "e5\n"}, 0},
        {2, 4, {"e2a\n", "e2b\n", "e2c"}, 1},
        {4, 100, {"e4\n", "e5\n"}, 3},
        {0, 6, {}, 0},
        {3, 3, {}, 2},
    };
    for (const Case& c : cases) {
        cStdioFileArray r;
        EXPECT_EQ(r.LoadFromStringArray("reload_circuit.vmo", src, c.first, c.last), 1);
        EXPECT_EQ(std::vector<std::string>(r.begin(), r.end()), c.lines) << c.first << ".." << c.last;
        EXPECT_EQ(r.GetLineCount(), static_cast<int>(c.lines.size()) + 1);
        EXPECT_EQ(r.GetCharacterCount(), 0);
        if (!c.lines.empty()) {
            std::string s;
            EXPECT_EQ(r.GetLineText(s, 100, c.offset + 1), static_cast<int>(c.lines[0].size()));
            EXPECT_EQ(s, c.lines[0]);
        }
        // Taken, the same lines; the entries before the end of the taking are left empty, the others
        // as they were.
        for (int takeEnd : {c.last, c.last - 1}) {
            std::vector<std::string> taken = src;
            cStdioFileArray t;
            EXPECT_EQ(t.TakeFromStringArray("reload_circuit.vmo", taken, c.first, c.last, takeEnd), 1);
            EXPECT_EQ(std::vector<std::string>(t.begin(), t.end()), c.lines) << c.first << ".." << c.last;
            EXPECT_EQ(t.GetLineCount(), r.GetLineCount());
            for (int i = 0; i < static_cast<int>(src.size()); ++i) {
                // For the range 2 to 4 with the taking ending at 3, just the entry at index 1 is
                // emptied; the one at index 2 is loaded too but keeps its text.
                const bool gone = c.first >= 1 && i >= c.first - 1 && i < c.last - 1 && i < takeEnd - 1;
                EXPECT_EQ(taken[size_t(i)], gone ? std::string() : src[size_t(i)])
                    << c.first << ".." << c.last << " taking to " << takeEnd << ", entry " << i;
            }
        }
    }
}

TEST_F(LineReader, ErrorsCarryTheOffsetLineNumber)
{
    std::vector<std::string> src;
    for (int i = 1; i <= 50; ++i)
        src.push_back("line" + std::to_string(i) + "\n");
    cStdioFileArray r;
    r.LoadFromStringArray("reload_circuit.vmo", src, 40, 51);
    r.SetLineNumber(40);
    char buf[100];
    for (int i = 0; i < 3; ++i)
        r.GetNextLine(buf, 99);
    EXPECT_STREQ(buf, "line43\n");
    r.AddError("bad thing\n");
    EXPECT_EQ(r.GetErrors().back().lineNumber, 43);
    // The local number counts within the loaded part: 43 less the 39 entries before it.
    EXPECT_EQ(r.GetLocalLineNumber(), 4);
    EXPECT_EQ(r.GetErrorsForLine(43), "ERROR on line 43: bad thing\n");
    r.BuildErrorListingLines();
    const std::vector<std::string>& listing = r.GetListingLines();
    ASSERT_EQ(listing.size(), 5u);
    EXPECT_EQ(listing[0], "40: line40\n");
    EXPECT_EQ(listing[3], "43: line43\n\n*****ERROR on line 43: bad thing\n\n");
    EXPECT_EQ(listing[4], "******IP Module read stopped due to errors******\n");
}

TEST_F(LineReader, ListingOfPrematureEnd)
{
    std::vector<std::string> src = {"a\n", "b\n"};
    cStdioFileArray r;
    r.LoadFromStringArray("reload_circuit.vmo", src, 1, 3);
    EXPECT_EQ(r.BuildErrorListing(), ""); // no errors, no listing
    r.AddErrorText("first\n", 1);
    r.AddError("Premature end of file reached, line 3. \n", 3);
    r.AddError("again\n", 1);
    std::string listing = r.BuildErrorListing();
    EXPECT_EQ(listing, "1: a\n\n*****ERROR on line 1: first\nERROR on line 1: again\n\n"
                       "2: b\n"
                       "3: \n*****ERROR on line 3: Premature end of file reached, line 3. \n\n");

    std::string out = path("listing.txt");
    r.WriteErrorListing(out);
    EXPECT_EQ(vemo::test::readFileBytes(out), listing);
    r.WriteErrorListing(path("no/such/folder/listing.txt")); // nothing happens

    cStdioFileArray noLines;
    // An error alone gives no listing, as there is no line to show it with.
    noLines.AddError("x", 0);
    EXPECT_EQ(noLines.BuildErrorListing(), "");
}

TEST_F(LineReader, LongErrorsAreWrapped)
{
    std::vector<std::string> src = {"a\n"};
    cStdioFileArray r;
    r.LoadFromStringArray("reload_circuit.vmo", src, 1, 2);
    std::string msg;
    // Builds about 270 characters with many blanks, so there are enough places to break.
    for (int i = 0; i < 40; ++i)
        msg += "word" + std::to_string(i) + " ";
    r.AddError(msg, 1);
    r.BuildErrorListingLines();
    ASSERT_FALSE(r.GetListingLines().empty());
    const std::string& entry = r.GetListingLines()[0];
    size_t breaks = 0;
    for (size_t p = entry.find("\n*****"); p != std::string::npos; p = entry.find("\n*****", p + 1))
        ++breaks;
    // The count includes the mark that introduces the error itself, so at least two come from
    // wrapping.
    EXPECT_GE(breaks, 3u);
}

TEST(WrapTextAtBlanks, Cases)
{
    struct Case
    {
        const char* name;
        // A break goes in front of a blank, and the blank stays. When the next blank lies further
        // away than the width, wrapping ends there, and later blanks are not used even if they
        // would fit.
        int width;
        std::string in, out;
    } cases[] = {
        {"short text", 10, "a b", "a b"},
        {"no blank", 3, "abcdefgh", "abcdefgh"},
        {"first blank beyond width", 3, "abcdef gh", "abcdef gh"},
        {"breaks before blanks", 4, "aa bb cc dd", "aa| bb| cc| dd"},
        {"insert counts towards width", 6, "aaa bbb ccc ddd", "aaa| bbb| ccc| ddd"},
        {"stops at a long run", 4, "ab cdefghijklmnop q r", "ab| cdefghijklmnop q r"},
        {"blank at the start", 2, " abc", "| abc"},
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        WrapTextAtBlanks(c.width, s, "|");
        EXPECT_EQ(s, c.out) << c.name;
    }
    // Ends for any width, also with an insert holding blanks.
    std::string s(5000, 'x');
    for (size_t i = 10; i < s.size(); i += 37)
        s[i] = ' ';
    for (int width : {1, 2, 5, 120}) {
        std::string t = s;
        WrapTextAtBlanks(width, t, "\n ** ");
        // Wrapping adds text and removes none. The insert holds blanks itself, and if these were
        // taken as new places to break, the call might not come to an end.
        EXPECT_GE(t.size(), s.size());
    }
    std::string blanks(300, ' ');
    WrapTextAtBlanks(3, blanks, "+");
    EXPECT_GT(blanks.size(), 400u); // about one break per two blanks
    EXPECT_LE(blanks.size(), 600u); // never more than one per blank
}
