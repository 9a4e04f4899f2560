/*
 * Pins down an INI reader and writer modelled on the Windows private profile functions. The first
 * test parses text in memory; the others go through the free functions, which take section, key
 * and path, and work on files in a temporary folder. Where the written form matters the raw bytes
 * are compared, because a save must keep unrelated lines and end each line with CR LF. The last
 * tests cover batches, which hold writes in memory until a commit or the end of the batch object.
 */
#include <gtest/gtest.h>

#include "TestFolders.h"
#include "platform/ProfileFile.h"

#include <QTemporaryDir>

#include <string>

using namespace vemo;

namespace {

// One file text, one lookup and the value it should give. ERROR stands for an absent key, so a key
// with an empty value can be told from a missing one.
struct ReadCase
{
    const char* what;
    std::string file;
    const char* section;
    const char* key;
    std::string expected;
};

// Far longer than a typical fixed line buffer, so a reader that cuts lines would fail the
// comparison.
const std::string kLong(100000, 'x');

// Keeps NUL bytes inside a literal, where building a string from a plain char pointer would stop
// at the first. N counts the closing NUL too, so N - 1 bytes are taken: for "a\0b" N is 4 and the
// string has 3 bytes.
template <std::size_t N> std::string bin(const char (&s)[N])
{
    return std::string(s, N - 1);
}

// Names match without regard to case, and the first section and first key of a name win. With A in
// the first [S] and K in a second [S], looking up K fails, because the search does not go on to
// the second section. Blanks around names and values are dropped, as is a matching pair of quotes,
// while a lone quote stays part of the value.
TEST(ProfileFile, ReadsAsTheProfileFunctionsDo)
{
    // A line may end in LF, CR LF, a bare CR or the end of the text. A NUL cuts off the rest of
    // its line only: "K=v\0junk" gives v, and L on the next line is still read. A header without
    // its closing bracket is ignored, so the keys after it belong to the section before.
    const ReadCase cases[] = {
        {"plain CR LF", "[Settings]\r\nIgnoreMessageBox=1,2,3\r\n", "Settings", "IgnoreMessageBox", "1,2,3"},
        {"LF only", "[Settings]\nIgnoreMessageBox=7\n", "Settings", "IgnoreMessageBox", "7"},
        {"no final line end", "[S]\nK=last", "S", "K", "last"},
        {"section case", "[settings]\nKey=a\n", "SETTINGS", "Key", "a"},
        {"key case", "[S]\nignoremessagebox=b\n", "S", "IgnoreMessageBox", "b"},
        {"missing section", "[Other]\nK=v\n", "S", "K", "ERROR"},
        {"missing key", "[S]\nA=v\n", "S", "K", "ERROR"},
        {"empty file", "", "S", "K", "ERROR"},
        {"duplicate key: first wins", "[S]\nK=first\nK=second\n", "S", "K", "first"},
        {"duplicate section: first wins", "[S]\nA=1\n[S]\nK=second\n", "S", "K", "ERROR"},
        {"duplicate section value", "[S]\nK=1\n[s]\nK=2\n", "S", "K", "1"},
        {"blanks trimmed", "[ S ]\n  K  =  two words  \n", "S", "K", "two words"},
        {"quotes removed", "[S]\nK=\"quoted, text\"\n", "S", "K", "quoted, text"},
        {"single quotes removed", "[S]\nK='x'\n", "S", "K", "x"},
        {"unbalanced quote kept", "[S]\nK=\"open\n", "S", "K", "\"open"},
        {"empty value is a value", "[S]\nK=\n", "S", "K", ""},
        {"equals in value", "[S]\nK=a=b\n", "S", "K", "a=b"},
        {"comment is no key", "[S]\n;K=c\n", "S", "K", "ERROR"},
        {"line without equals", "[S]\nK\n", "S", "K", "ERROR"},
        {"key before any section", "K=v\n[S]\n", "S", "K", "ERROR"},
        {"text after header", "[S] ; note\nK=v\n", "S", "K", "v"},
        {"broken header keeps previous section", "[S]\n[broken\nK=v\n", "S", "K", "v"},
        {"long line", "[S]\nK=" + kLong + "\r\n", "S", "K", kLong},
        {"byte-order mark", "\xEF\xBB\xBF[S]\nK=v\n", "S", "K", "v"},
        {"8-bit value", "[S]\nK=10 \xB5s\n", "S", "K", "10 \xB5s"},
        {"NUL ends its line", bin("[S]\nK=v\0junk\nL=w\n"), "S", "K", "v"},
        {"lines after NUL are read", bin("[S]\nK=v\0junk\nL=w\n"), "S", "L", "w"},
        {"binary junk around", bin("\x01\x02\xFF\xFE garbage\n[S]\n\x7F\x80=\n\xC3\nK=v\n"), "S", "K", "v"},
        {"bare CR ends its line", "[S]\nK=a\rb\n", "S", "K", "a"},
        {"key after a bare CR is read", "[S]\nSerialBaudRate=57600\rWire=2\n", "S", "Wire", "2"},
        {"CR CR LF is one empty line more", "[S]\nK=a\r\r\nL=b\n", "S", "L", "b"},
    };
    for (const ReadCase& c : cases) {
        ProfileFile pf = ProfileFile::parse(c.file);
        std::optional<std::string> v = pf.get(c.section, c.key);
        EXPECT_EQ(v.value_or("ERROR"), c.expected) << c.what;
    }
}

TEST(ProfileFile, FunctionsOverAFile)
{
    QTemporaryDir dir;
    const std::string ini = dir.path().toStdString() + "/VEMO.ini";
    EXPECT_EQ(GetPrivateProfileString("Settings", "IgnoreMessageBox", "ERROR", ini), "ERROR"); // no file
    // The values are chosen for the number reader: one with a leading blank and a trailing letter,
    // and one with no digits at all.
    test::writeFileBytes(ini, "[Settings]\r\nIgnoreMessageBox=1,3\r\nCount= -12x\r\nBad=abc\r\n");
    EXPECT_EQ(GetPrivateProfileString("settings", "ignoremessagebox", "ERROR", ini), "1,3");
    // Reading skips the blank, takes -12 and stops at the x. Text without digits gives 0; the
    // default of 5 is only for a key that is absent.
    EXPECT_EQ(GetPrivateProfileInt("Settings", "Count", 5, ini), -12);
    EXPECT_EQ(GetPrivateProfileInt("Settings", "Bad", 5, ini), 0);
    EXPECT_EQ(GetPrivateProfileInt("Settings", "Absent", 5, ini), 5);
}

TEST(ProfileFile, WritesKeepTheRestOfTheFile)
{
    QTemporaryDir dir;
    const std::string ini = dir.path().toStdString() + "/VEMO.ini";
    // The file starts with bare LF line ends and a key in lower case, so the comparison below
    // shows what a write changes and what it keeps.
    test::writeFileBytes(ini, "; settings\n[Settings]\nignoremessagebox=1\nOther=x\n\n[Window]\nW=3\n");
    ASSERT_TRUE(WritePrivateProfileString("Settings", "IgnoreMessageBox", "1,2", ini));
    // The name in capitals matches the existing [Settings], so the key joins it and no second
    // section is made.
    ASSERT_TRUE(WritePrivateProfileString("SETTINGS", "New", "n", ini));
    ASSERT_TRUE(WritePrivateProfileString("Added", "A", "\"q\"", ini));
    // The changed key keeps the spelling it had in the file. The new key goes after the last entry
    // of its section, before the blank line, and the new section goes to the end after a blank
    // line of its own. The comment line stays, and each LF has become CR LF.
    EXPECT_EQ(test::readFileBytes(ini),
              "; settings\r\n[Settings]\r\nignoremessagebox=1,2\r\nOther=x\r\nNew=n\r\n\r\n"
              "[Window]\r\nW=3\r\n\r\n[Added]\r\nA=\"q\"\r\n");
    // The quotes are in the file but are stripped on reading, so the value comes back without
    // them.
    EXPECT_EQ(GetPrivateProfileString("Added", "A", "ERROR", ini), "q");
    EXPECT_EQ(GetPrivateProfileString("Window", "W", "ERROR", ini), "3");

    ASSERT_TRUE(DeletePrivateProfileKey("Settings", "Other", ini));
    ASSERT_TRUE(DeletePrivateProfileSection("window", ini));
    EXPECT_EQ(GetPrivateProfileString("Settings", "Other", "ERROR", ini), "ERROR");
    // The names come in file order and in the file's spelling, with the deleted section gone.
    EXPECT_EQ(GetPrivateProfileSectionNames(ini), (std::vector<std::string>{"Settings", "Added"}));
}

TEST(ProfileFile, WritesThatWouldBreakTheFileAreRefused)
{
    QTemporaryDir dir;
    const std::string ini = dir.path().toStdString() + "/VEMO.ini";
    const std::string good = "[S]\r\nK=v\r\n";
    test::writeFileBytes(ini, good);
    // Each of these would read back as something else. The key "K\n[T]" would open a section T, an
    // equals sign in a key would move the point where key and value are split, and a bracket would
    // end the section name early.
    const struct
    {
        const char* what;
        std::string section, key, value;
    } cases[] = {
        {"line break in value", "S", "K", "a\nb"},
        {"CR in value", "S", "K", "a\rb"},
        {"NUL in value", "S", "K", bin("a\0b")},
        {"equals in key", "S", "K=1", "v"},
        {"empty key", "S", "", "v"},
        {"empty section", "", "K", "v"},
        {"bracket in section", "S]x", "K", "v"},
        {"line break in key", "S", "K\n[T]", "v"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, ini)) << c.what;
        // The result alone is not enough: the refusal must also leave the file as it was, byte for
        // byte.
        EXPECT_EQ(test::readFileBytes(ini), good) << c.what;
    }
}

TEST(ProfileFile, FailedSaveLeavesNoFileBehind)
{
    QTemporaryDir dir;
    const std::string missingFolder = dir.path().toStdString() + "/no/such/folder/VEMO.ini";
    // The writer does not make missing parent folders; the write fails instead.
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "v", missingFolder));
    // A folder in the file's place cannot be replaced.
    const std::string asFolder = dir.path().toStdString() + "/VEMO.ini";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(asFolder)));
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "v", asFolder));
    // The filter leaves out the folder named VEMO.ini, so a count of 0 means that no stray file
    // lies beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0); // no temporary file left
}

TEST(ProfileFile, RoundTripOfLongAndEightBitValues)
{
    QTemporaryDir dir;
    const std::string ini = dir.path().toStdString() + "/VEMO.ini";
    // The value is longer than 65536 bytes and ends in two bytes that are not valid UTF-8, so it
    // survives only if it is handled as plain bytes throughout.
    const std::string value = std::string(70000, 'v') + "\xB5\xE9";
    ASSERT_TRUE(WritePrivateProfileString("S", "K", value, ini));
    EXPECT_EQ(GetPrivateProfileString("S", "K", "ERROR", ini), value);
}

} // namespace

// A batch reads each file once and writes it once at its commit; reads inside it see its writes, an
// inner batch joins the outer one, and a refused write changes nothing.
TEST(ProfileFile, BatchWritesEachFileOnceAtItsCommit)
{
    QTemporaryDir dir;
    const std::string ini = dir.path().toStdString() + "/VEMO.ini";
    test::writeFileBytes(ini, "[Settings]\r\nA=1\r\n");
    {
        ProfileWriteBatch batch;
        ASSERT_TRUE(WritePrivateProfileString("Settings", "A", "2", ini));
        {
            ProfileWriteBatch inner;
            ASSERT_TRUE(WritePrivateProfileString("Settings", "B", "3", ini));
            // The inner commit reports success but saves nothing by itself; the byte comparison
            // further down still finds the old file.
            EXPECT_TRUE(inner.Commit());
        }
        EXPECT_FALSE(WritePrivateProfileString("Settings", "C", "a\nb", ini));
        // Deleting a key that is not there counts as success and leaves the content as it was.
        ASSERT_TRUE(DeletePrivateProfileKey("Settings", "Absent", ini));
        EXPECT_EQ(test::readFileBytes(ini), "[Settings]\r\nA=1\r\n") << "nothing written before the commit";
        EXPECT_EQ(GetPrivateProfileString("Settings", "A", "ERROR", ini), "2");
        EXPECT_EQ(GetPrivateProfileInt("Settings", "B", 0, ini), 3);
        ASSERT_TRUE(batch.Commit());
        // A from the outer batch and B from the inner one reach the file together.
        EXPECT_EQ(test::readFileBytes(ini), "[Settings]\r\nA=2\r\nB=3\r\n");
        ASSERT_TRUE(WritePrivateProfileString("Settings", "A", "4", ini));
    }
    // The end of the batch writes what came after its commit.
    EXPECT_EQ(test::readFileBytes(ini), "[Settings]\r\nA=4\r\nB=3\r\n");
    // Outside a batch every write goes to the file at once again.
    ASSERT_TRUE(WritePrivateProfileString("Settings", "A", "5", ini));
    EXPECT_EQ(test::readFileBytes(ini), "[Settings]\r\nA=5\r\nB=3\r\n");
}

TEST(ProfileFile, BatchCommitReportsAFileItCannotSave)
{
    QTemporaryDir dir;
    const std::string good = dir.path().toStdString() + "/VEMO.ini";
    const std::string missingFolder = dir.path().toStdString() + "/no/such/folder/VEMO.ini";
    // Declared after dir, so the batch ends first, while the temporary folder still exists.
    ProfileWriteBatch batch;
    // Inside a batch this succeeds although the folder is missing, because the file is not saved
    // yet. The failure shows only at the commit, so callers have to check that result.
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "v", missingFolder));
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "v", good));
    EXPECT_FALSE(batch.Commit());
    EXPECT_EQ(test::readFileBytes(good), "[S]\r\nK=v\r\n") << "the other file is still saved";
}
