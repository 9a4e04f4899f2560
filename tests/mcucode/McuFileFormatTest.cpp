/*
 * Pins down, character by character, the text pieces that generated C files are built from: banner
 * styles, comment lines, wrapped paragraphs, section banners, include guards and the header block.
 * The expected text is mostly put together from plain repeats and blanks, so it does not lean on
 * the code under test; the paragraph tests lean on the comment line format checked before them.
 * The header tests install a fixed time, version and circuit name for as long as a HeaderSource
 * object lives.
 */
#include "mcucode/McuFileFormat.h"

#include <QTemporaryDir>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace {

std::string rep(const std::string& piece, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += piece;
    return s;
}

// A negative n counts as 0: turned into size_t it would ask for a huge string, and headerLine
// passes 66 less the text length.
std::string blanks(int n)
{
    return std::string(size_t(std::max(n, 0)), ' ');
}

// 5 March 2026, 14:07 local time.
std::time_t fixedClock()
{
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 2 mean March 2026.
    t.tm_year = 126;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 14;
    t.tm_min = 7;
    // -1 lets mktime find out whether daylight saving applies, so the local time stays 14:07 in
    // whatever zone the test runs.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// The header source is global, so the destructor sets an empty one and the fixed values do not
// reach later tests. Create it before the McuFileHeader that is to use it.
class HeaderSource
{
public:
    HeaderSource()
    {
        SetMcuFileHeaderSource({fixedClock, [] { return std::string("2.2.7 - Test"); },
                                [] { return std::string("Filter Bank"); }});
    }
    ~HeaderSource() { SetMcuFileHeaderSource({}); }
};

} // namespace

TEST(McuFileFormatTest, AppendRepeated)
{
    std::string s = "x";
    // A count of zero or less appends nothing and leaves the text as it was.
    AppendRepeated(s, "ab", 0);
    AppendRepeated(s, "ab", -1);
    EXPECT_EQ(s, "x");
    AppendRepeated(s, "ab", 3);
    EXPECT_EQ(s, "xababab");
}

TEST(McuFileFormatTest, StylesFromPatterns)
{
    // A pattern of three characters gives the left border, the fill and the right border in that
    // order.
    const BannerStyle s(")=(");
    EXPECT_EQ(s.GetLeft() + "|" + s.GetFill() + "|" + s.GetRight(), ")|=|(");
    const BannerStyle copy = s;
    EXPECT_EQ(copy.GetFill(), "=");
    const BannerStyle empty;
    EXPECT_EQ(empty.GetLeft() + empty.GetFill() + empty.GetRight(), "");
}

TEST(McuFileFormatTest, CommentLinesByFrameAndAlignment)
{
    const BannerStyle stars("***");
    const BannerStyle hash("#-#");
    // Given as three parts, borders and fill can be longer than one character, which a pattern
    // cannot express.
    const BannerStyle two(" *", "=-", "* ");
    const struct
    {
        std::string text;
        BannerStyle style;
        // Alignment 0 is left, 1 centred, 2 a run of the fill, 3 blanks; with 7 just the borders
        // come out. Frame 0 opens the C comment, 1 closes it, 2 uses the style's borders. The
        // indent is added to the width: indent 2 and width 10 give 12 characters. Centring puts
        // the odd blank on the right: "Title" in 10 places gets 2 before and 3 after. Text that is
        // too long is kept whole and pushes the border out.
        int indent, width, alignment, frame, margin;
        std::string expected;
    } cases[] = {
        {"", stars, 0, 70, 2, 0, 2, "/*" + rep("*", 66) + "*\\\n"},
        {"", stars, 0, 70, 2, 1, 2, "\\*" + rep("*", 66) + "*/\n"},
        {"", hash, 2, 10, 2, 2, 2, "  #--------#\n"},
        {"", hash, 0, 10, 3, 2, 2, "#        #\n"},
        {"Title", hash, 0, 12, 1, 2, 2, "#  Title   #\n"},
        {"Titles", hash, 0, 12, 1, 2, 2, "#  Titles  #\n"},
        {"A title far too long", hash, 0, 12, 1, 2, 2, "#A title far too long#\n"},
        {"ab", hash, 0, 12, 0, 2, 2, "#  ab      #\n"},
        // A margin of 3 makes the framed part one character longer.
        {"ab", hash, 0, 12, 0, 2, 3, "#   ab      #\n"},
        {"a much longer text", hash, 0, 12, 0, 2, 2, "#  a much longer text#\n"},
        // Frame 3 has no borders and no width.
        {"ab", hash, 4, 70, 0, 3, 2, "      ab\n"},
        {"ab", hash, 4, 70, 1, 3, 2, "    \n"},
        {"ab", hash, 4, 70, 2, 3, 2, "    \n"},
        {"ab", hash, 4, 70, 3, 3, 2, "    \n"},
        {"ab", hash, 0, 70, 7, 2, 2, "##\n"},
        // A two-character fill: inner widths 62 and 61.
        {"", two, 0, 66, 2, 2, 2, " *" + rep("=-", 31) + "* \n"},
        {"", two, 0, 65, 2, 2, 2, " *" + rep("=-", 30) + "* \n"},
        // An empty fill leaves nothing between the borders.
        {"", BannerStyle("|", "", "|"), 0, 20, 2, 2, 2, "||\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatCommentLine(c.text, c.style, c.indent, c.width, c.alignment, c.frame, c.margin),
                  c.expected)
            << "'" << c.text << "' width " << c.width << " alignment " << c.alignment << " frame " << c.frame;
}

TEST(McuFileFormatTest, ParagraphWrapsAtTheBoundary)
{
    const BannerStyle def("", " ", " ");
    // 14 words of 4 letters: each with its blank is 5, so 14 of them are 70 characters.
    std::string words;
    // Fifteen words are one more than a line holds, so the last one must move to a second line.
    for (int i = 0; i < 15; ++i)
        words += "abcd ";
    const std::string text = FormatCommentParagraph(words, def, 70, 0, 70, 0);
    const std::string line14 = rep("abcd ", 14);
    EXPECT_EQ(text, FormatCommentLine(line14, def, 0, 70, 0, 2, 0) +
                        FormatCommentLine("abcd ", def, 0, 70, 0, 2, 0));
    // A fifteenth word that just fits: 70 with the blank of the current line.
    EXPECT_EQ(FormatCommentParagraph(rep("abcd ", 13) + "abcde", def, 70, 0, 70, 0),
              FormatCommentLine(rep("abcd ", 13) + "abcde ", def, 0, 70, 0, 2, 0));
    // The limit counts the word without the blank after it: 65 + 5 = 70 still fits above, 65 + 6 =
    // 71 wraps here.
    EXPECT_EQ(FormatCommentParagraph(rep("abcd ", 13) + "abcdef", def, 70, 0, 70, 0),
              FormatCommentLine(rep("abcd ", 13), def, 0, 70, 0, 2, 0) +
                  FormatCommentLine("abcdef ", def, 0, 70, 0, 2, 0));
    // The default style pads each line to 67, then one blank.
    EXPECT_EQ(FormatCommentParagraph("one two\tthree\n", def, 70, 0, 70, 0),
              "one two three" + blanks(54) + " \n");
}

TEST(McuFileFormatTest, ALongWordStartsWithAnEmptyLine)
{
    // The wrap test also applies to the first word, so a word of 75 characters first closes the
    // still empty line. The word is then written whole, followed by its own blank and the blank of
    // the right border.
    const BannerStyle def("", " ", " ");
    const std::string word = rep("w", 75);
    EXPECT_EQ(FormatCommentParagraph(word, def, 70, 0, 70, 0), blanks(67) + " \n" + word + "  \n");
}

TEST(McuFileFormatTest, SectionBanner)
{
    const std::string t = "Data and Definitions";
    // 68 is the width of 70 less two borders of one character; the title has 20, which leaves 24
    // blanks on both sides.
    const int lead = (68 - int(t.size())) / 2;
    EXPECT_EQ(WriteSectionBanner(t, BannerStyle("###"), 0, 70, 1),
              "/*" + rep("#", 66) + "*\\\n" + "#" + blanks(68) + "#\n" + "#" + blanks(lead) + t +
                  blanks(68 - lead - int(t.size())) + "#\n" + "#" + blanks(68) + "#\n" + "\\*" +
                  rep("#", 66) + "*/\n");
}

TEST(McuFileFormatTest, IncludeGuard)
{
    std::string text;
    {
        // The guard adds the #endif when it is destroyed, so the inner block must end before the
        // text is compared, and the string must outlive the guard.
        McuFileGuards guard(text, "ApiCode");
        text += "int x;\n";
    }
    EXPECT_EQ(text, "#ifndef APICODE_H\n#define APICODE_H\n\nint x;\n#endif /* APICODE_H */\n");
}

namespace {

std::string headerLine(const std::string& text)
{
    // 66 is the inner width of 68 less the two blanks in front of the text, so the line is 70 long
    // with its stars.
    return "*  " + text + blanks(66 - int(text.size())) + "*\n";
}

std::string expectedHeader(bool withCircuit)
{
    const std::string title = "QuorlexDesigner C Code";
    // The title has 22 characters: (68 - 22) / 2 = 23 blanks before it and 23 after.
    const int lead = (68 - int(title.size())) / 2;
    std::string s = "/*" + rep("*", 66) + "*\\\n";
    s += "*" + blanks(lead) + title + blanks(68 - lead - int(title.size())) + "*\n";
    s += "*" + rep("-", 68) + "*\n";
    s += "*" + blanks(68) + "*\n";
    s += headerLine("File:      CAMCode.h");
    if (withCircuit)
        s += headerLine("Circuit:   Filter Bank");
    s += headerLine("Generated: March 05, 2026:  02:07 PM");
    s += headerLine("Version:   2.2.7 - Test");
    s += "*" + blanks(68) + "*\n";
    s += "\\*" + rep("*", 66) + "*/\n\n";
    return s;
}

} // namespace

TEST(McuFileFormatTest, HeaderBlock)
{
    HeaderSource fixed;
    for (bool circuit : {true, false}) {
        // The leading x shows that the header is appended to the text, not put in its place.
        std::string text = "x";
        McuFileHeader header(text, "CAMCode.h", "QuorlexDesigner C Code", circuit);
        EXPECT_EQ(text, "x" + expectedHeader(circuit)) << circuit;
    }
}

TEST(McuFileFormatTest, HeaderMonthStaysEnglishUnderAnotherLocale)
{
    // A small locale of our own with German month names.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.path().toStdString();
    {
        // The inner block closes the file, so that localedef reads it complete.
        std::ofstream src(root + "/de.src");
        src << "LC_TIME\n"
               "abday \"So\";\"Mo\";\"Di\";\"Mi\";\"Do\";\"Fr\";\"Sa\"\n"
               "day \"Sonntag\";\"Montag\";\"Dienstag\";\"Mittwoch\";\"Donnerstag\";\"Freitag\";\"Samstag\"\n"
               "abmon "
               "\"Jan\";\"Feb\";\"Mrz\";\"Apr\";\"Mai\";\"Jun\";\"Jul\";\"Aug\";\"Sep\";\"Okt\";\"Nov\";"
               "\"Dez\"\n"
               "mon "
               "\"Januar\";\"Februar\";\"Maerz\";\"April\";\"Mai\";\"Juni\";\"Juli\";\"August\";"
               "\"September\";"
               "\"Oktober\";\"November\";\"Dezember\"\n"
               "d_t_fmt \"%a %d %b %Y %T\"\nd_fmt \"%d.%m.%Y\"\nt_fmt \"%T\"\n"
               "am_pm \"vorm\";\"nachm\"\nt_fmt_ampm \"%I:%M:%S %p\"\n"
               "END LC_TIME\n";
    }
    // With -c localedef writes its output in spite of warnings, which a source with LC_TIME alone
    // brings. Its exit code is passed over; the setlocale call below shows whether the locale is
    // there.
    const std::string cmd =
        "localedef -c -i '" + root + "/de.src' -f ANSI_X3.4-1968 '" + root + "/xx_DE' >/dev/null 2>&1";
    (void)std::system(cmd.c_str());
    const char* oldPath = std::getenv("LOCPATH");
    // Copied, because setenv may make the pointer from getenv invalid.
    const std::string savedPath = oldPath ? oldPath : "";
    setenv("LOCPATH", root.c_str(), 1);
    // Also a copy: the next setlocale call may overwrite the string it returned.
    const std::string saved = std::setlocale(LC_TIME, nullptr);
    ASSERT_NE(std::setlocale(LC_TIME, "xx_DE"), nullptr) << "localedef did not make the test locale";
    const std::time_t when = fixedClock();
    char local[64];
    // Shows that the German names are really in force; without this the header check would prove
    // nothing.
    std::strftime(local, sizeof local, "%B %p", std::localtime(&when));
    EXPECT_EQ(std::string(local), "Maerz nachm");
    {
        HeaderSource fixed;
        std::string text;
        McuFileHeader header(text, "CAMCode.h", "QuorlexDesigner C Code", false);
        EXPECT_EQ(text, expectedHeader(false));
    }
    std::setlocale(LC_TIME, saved.c_str());
    // Tests the pointer, not the copy: savedPath is empty both for an unset variable and for one
    // set to nothing.
    if (oldPath)
        setenv("LOCPATH", savedPath.c_str(), 1);
    else
        unsetenv("LOCPATH");
}
