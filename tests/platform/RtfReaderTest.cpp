/*
 * Checks that an RTF reader fills a QTextDocument with the right text, colours, weights and
 * alignment. Well-formed cases put a body after the standard header, read it and compare the plain
 * text or the formatted runs collected from the document. Text with bytes above 0x7F is compared
 * in Windows-1252. Malformed input must make readRtf return false and still leave its readable
 * text in the document, and arbitrary bytes must neither crash the reader nor keep it from ending.
 */
#include "platform/RtfReader.h"
#include "foundation/RtfHeader.h"
#include "platform/Cp1252.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A stretch of text in one format. The block is its paragraph number, counted from 0 with empty
// paragraphs included.
struct Run
{
    std::string text;
    QColor colour;
    bool bold;
    bool italic;
    bool underline;
    double points;
    int block;
};

// Walks the paragraphs and, within each, the fragments, which Qt splits where the format changes.
// An empty paragraph gives no run but still raises the number: in the sample message the heading
// is block 0, the empty line is block 1, and the next run therefore has block 2.
std::vector<Run> runs(const QTextDocument& doc)
{
    std::vector<Run> out;
    int blockNo = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next(), ++blockNo) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            QTextFragment f = it.fragment();
            QTextCharFormat cf = f.charFormat();
            out.push_back({vemo::toCp1252(f.text()), cf.foreground().color(), cf.fontWeight() >= QFont::Bold,
                           cf.fontItalic(), cf.fontUnderline(), cf.fontPointSize(), blockNo});
        }
    }
    return out;
}

std::string wrap(const std::string& plain)
{
    return vemo::WrapInRtfDocument(plain);
}

} // namespace

TEST(RtfReader, WrappedPlainTextShowsAsTyped)
{
    QTextDocument doc;
    // Braces and backslashes are markup in RTF, so they come through only if the wrapper escapes
    // them and the reader undoes that. The line break and the tab have to survive the same trip.
    ASSERT_TRUE(vemo::readRtf(wrap("Line {one} with C:\\path\nsecond\tline"), doc));
    // The newline at the end comes from the closing paragraph mark, which leaves an empty last
    // paragraph.
    EXPECT_EQ(doc.toPlainText().toStdString(), "Line {one} with C:\\path\nsecond\tline\n");
    auto r = runs(doc);
    ASSERT_FALSE(r.empty());
    // The header's text colour 1 is black, size 8 points, Arial, not bold.
    EXPECT_EQ(r[0].colour, QColor(0, 0, 0));
    EXPECT_DOUBLE_EQ(r[0].points, 8.0);
    EXPECT_FALSE(r[0].bold);
    QTextCharFormat cf = doc.begin().begin().fragment().charFormat();
    // Stops the test here if the list is empty, since front() below needs an element.
    ASSERT_FALSE(cf.fontFamilies().toStringList().isEmpty());
    EXPECT_EQ(cf.fontFamilies().toStringList().front(), QString("Arial"));
}

TEST(RtfReader, HeaderColourTableHasTheSixteenColours)
{
    // Seventeen entries for the indexes 0 to 16: index 0 is the default text colour, expected
    // black just like 1, and the sixteen colours take 1 to 16.
    const QColor expected[17] = {QColor(0, 0, 0),       QColor(0, 0, 0),      QColor(128, 0, 0),
                                 QColor(0, 128, 0),     QColor(128, 128, 0),  QColor(0, 0, 128),
                                 QColor(128, 0, 128),   QColor(0, 128, 128),  QColor(128, 128, 128),
                                 QColor(192, 192, 192), QColor(255, 0, 0),    QColor(0, 255, 0),
                                 QColor(255, 255, 0),   QColor(0, 0, 255),    QColor(255, 0, 255),
                                 QColor(0, 255, 255),   QColor(255, 255, 255)};
    for (int i = 0; i <= 16; ++i) {
        // For 10 the body is "\cf10 X": the blank only ends the control word, so the run is "X"
        // without it. The last brace closes the group that the header opens.
        std::string rtf = std::string(vemo::kStandardRtfHeader) + "\\cf" + std::to_string(i) + " X\\par }";
        QTextDocument doc;
        ASSERT_TRUE(vemo::readRtf(rtf, doc)) << "colour " << i;
        auto r = runs(doc);
        ASSERT_FALSE(r.empty()) << "colour " << i;
        EXPECT_EQ(r[0].text, "X") << "colour " << i;
        EXPECT_EQ(r[0].colour, expected[i]) << "colour " << i;
    }
}

TEST(RtfReader, SampleMessageFormatting)
{
    // The sample rich-text message of the message box.
    std::string rtf =
        std::string(vemo::kStandardRtfHeader) +
        "\n\\pard\\nowidctlpar\\qc \\b Rich Text Sample:\\b0 \\par\n\\par\n"
        "\\cf10 \\i Emphasize\\i0 \\cf1  your message however \\fs24 YOU \\fs16 want to!\n\\par }";
    QTextDocument doc;
    ASSERT_TRUE(vemo::readRtf(rtf, doc));
    EXPECT_EQ(doc.toPlainText().toStdString(),
              "Rich Text Sample:\n\nEmphasize your message however YOU want to!\n");
    // The alignment value can carry vertical flags as well, so only the horizontal part is
    // compared.
    EXPECT_EQ(doc.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    auto r = runs(doc);
    // Has to be fatal, because the checks below index up to r[4].
    ASSERT_GE(r.size(), 5u);
    EXPECT_EQ(r[0].text, "Rich Text Sample:");
    EXPECT_TRUE(r[0].bold);
    EXPECT_EQ(r[0].block, 0);
    EXPECT_EQ(r[1].text, "Emphasize");
    EXPECT_EQ(r[1].colour, QColor(255, 0, 0));
    EXPECT_TRUE(r[1].italic);
    EXPECT_FALSE(r[1].bold);
    EXPECT_EQ(r[1].block, 2);
    // Two blanks follow \cf1: the first ends the control word and the second is text, so the run
    // starts with a blank.
    EXPECT_EQ(r[2].text, " your message however ");
    EXPECT_EQ(r[2].colour, QColor(0, 0, 0));
    EXPECT_FALSE(r[2].italic);
    EXPECT_EQ(r[3].text, "YOU ");
    // Font sizes in RTF are in half-points, so \fs24 gives 12 points and \fs16 gives 8.
    EXPECT_DOUBLE_EQ(r[3].points, 12.0);
    EXPECT_EQ(r[4].text, "want to!");
    EXPECT_DOUBLE_EQ(r[4].points, 8.0);
}

TEST(RtfReader, ControlWordsAndEscapesTable)
{
    struct Case
    {
        const char* name;
        std::string body;  // after the header
        std::string plain; // expected text
    };
    const std::vector<Case> cases = {
        {"unknown word skipped", "\\bversion3 abc\\par }", "abc\n"},
        {"unknown ignorable destination", "{\\*\\generator Foo;}abc\\par }", "abc\n"},
        {"hex escape is Windows-1252", "\\'b5A and \\'80\\par }",
         "\xb5"
         "A and \x80\n"},
        {"raw high byte", " 10 \xb5s\\par }", "10 \xb5s\n"},
        {"escaped symbols", "\\{ \\} \\\\\\par }", "{ } \\\n"},
        {"tab word", "a\\tab b\\par }", "a\tb\n"},
        {"line feeds in source ignored", "a\nb\r\nc\\par }", "abc\n"},
        {"underline on and off", "\\ul u\\ul0 n\\par }", "un\n"},
        {"unicode with fallback", "\\u8364?x\\par }", "\x80x\n"},
        {"delimiting blank consumed", "\\b  two\\par }", " two\n"},
    };
    for (const Case& c : cases) {
        QTextDocument doc;
        EXPECT_TRUE(vemo::readRtf(std::string(vemo::kStandardRtfHeader) + c.body, doc)) << c.name;
        EXPECT_EQ(vemo::toCp1252(doc.toPlainText()), c.plain) << c.name;
    }
}

TEST(RtfReader, WeightsAndUnderline)
{
    QTextDocument doc;
    ASSERT_TRUE(vemo::readRtf(
        std::string(vemo::kStandardRtfHeader) + "\\b B\\b0 N{\\i I}\\ul U\\ulnone P\\par }", doc));
    auto r = runs(doc);
    // One run for each of B, N, I, U and P, as the format changes before every letter.
    ASSERT_EQ(r.size(), 5u);
    EXPECT_TRUE(r[0].bold);
    EXPECT_FALSE(r[1].bold);
    EXPECT_TRUE(r[2].italic);
    EXPECT_FALSE(r[3].italic); // the group ended
    // Underline was switched on after the group closed, so U has it without the italic that ended
    // with the brace.
    EXPECT_TRUE(r[3].underline);
    EXPECT_FALSE(r[4].underline);
}

TEST(RtfReader, PardEndsCentring)
{
    QTextDocument doc;
    // Paragraph settings in RTF carry over to the next paragraph, so B would be centred too if
    // \pard did not reset them.
    ASSERT_TRUE(vemo::readRtf(std::string(vemo::kStandardRtfHeader) + "\\qc A\\par \\pard B\\par }", doc));
    QTextBlock b = doc.begin();
    EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    b = b.next();
    EXPECT_EQ(b.text().toStdString(), "B");
    EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

TEST(RtfReader, MalformedShowsTextWithoutControlWords)
{
    struct Case
    {
        const char* name;
        std::string rtf;
        std::string plain;
    };
    // A surplus closing brace is passed over and the text after it still shows. A font table that
    // is never closed has its text shown as well, so "Arial;" appears but nothing behind it is
    // lost. A hex escape cut off after the digit 4 gives the byte 0x04. Empty input counts as
    // malformed too.
    const std::vector<Case> cases = {
        {"not rtf at all", "Hello \\b world\\b0 !", "Hello world!"},
        {"extra closing brace", "{\\rtf1 abc}}def", "abcdef"},
        {"unclosed group", "{\\rtf1 {\\b abc", "abc"},
        {"unclosed font table swallows nothing", "{\\rtf1{\\fonttbl{\\f0 Arial;} text", "Arial; text"},
        {"truncated control word", "{\\rtf1 abc\\", "abc"},
        {"truncated hex escape", "{\\rtf1 abc\\'4", "abc\x04"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        QTextDocument doc;
        // False reports the bad form only; the document is filled all the same.
        EXPECT_FALSE(vemo::readRtf(c.rtf, doc)) << c.name;
        EXPECT_EQ(vemo::toCp1252(doc.toPlainText()), c.plain) << c.name;
    }
}

TEST(RtfReader, ArbitraryBytesNeverCrash)
{
    // Every prefix of a document, and some bytes of noise: the reader must end on each.
    std::string rtf = wrap("A {b} \\c\nnext");
    // The bound is inclusive, so the lengths run from the empty text to the whole document,
    // cutting every control word and group at each point.
    for (size_t n = 0; n <= rtf.size(); ++n) {
        QTextDocument doc;
        vemo::readRtf(rtf.substr(0, n), doc);
    }
    std::string noise;
    unsigned x = 12345;
    for (int i = 0; i < 4000; ++i) {
        // A simple generator with a fixed start value, so the same noise comes on every run and a
        // failure can be repeated. Unsigned overflow wraps by definition.
        x = x * 1103515245u + 12345u;
        // The modulus has to equal the number of characters in the literal, 14 with the backslash
        // and the line feed counted once each. The higher bits are used because the low ones of
        // such a generator repeat quickly.
        noise.push_back(char("{}\\'abc019 -*\n"[(x >> 16) % 14]));
    }
    QTextDocument doc;
    vemo::readRtf("{\\rtf1" + noise, doc);
    // Getting this far is the whole result; the reader may return true or false for such input.
    SUCCEED();
}
