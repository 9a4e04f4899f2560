/*
 * These tests read LINEDRAWING blocks into a LineDrawing, write them out again, merge them and
 * paint them, checking the exact text, error messages and pixels. Each test builds a FakeCamHost
 * and a drawing on it, then goes through readDrawing, which loads the text into a reader and moves
 * past the opening keyword before the drawing parses the rest. Reading reports 0 for success and
 * -1 for failure, with the reason kept in the drawing. The painting tests need a finished read
 * first, since they draw the parsed points onto a QImage and sample single pixels.
 */
#include "cam/LineDrawing.h"
#include "CamTestSupport.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// The parser starts after the LINEDRAWING: keyword, so the helper has to move the reader past it
// first. The caller supplies the reader so that it can still look at the reader's own error list
// after a failed read.
int readDrawing(LineDrawing& d, const std::string& text, cStdioFileArray& reader)
{
    loadText(reader, text);
    EXPECT_TRUE(skipPast(reader, "LINEDRAWING:"));
    return d.readPolyLineTextFromFile(reader);
}

// Uses a reader that ends with the call, for tests that need only the result code and the error
// text kept in the drawing.
int readDrawing(LineDrawing& d, const std::string& text)
{
    cStdioFileArray reader;
    return readDrawing(d, text, reader);
}

} // namespace

TEST(LineDrawingTest, ReadsFixture)
{
    FakeCamHost cam;
    LineDrawing d(&cam, "body");
    ASSERT_EQ(readDrawing(d, fixtureText("linedrawing.txt")), 0) << d.GetErrorText();
    // Newest first.
    ASSERT_EQ(d.GetPolyLines().size(), 2u);
    const LineDrawing::PolyLine& blue = *d.GetPolyLines()[0];
    EXPECT_EQ(blue.myColour, RgbColor(0, 0, 255));
    ASSERT_EQ(blue.myPoints.size(), 2u);
    EXPECT_EQ(blue.myPoints[1].x, 3);
    EXPECT_EQ(blue.myPoints[1].y, 4);
    const LineDrawing::PolyLine& red = *d.GetPolyLines()[1];
    EXPECT_EQ(red.myColour, RgbColor(255, 0, 0));
    EXPECT_EQ(red.myPoints.size(), 3u);

    ASSERT_EQ(d.GetTexts().size(), 2u);
    const LineDrawing::PolyText& noPos = *d.GetTexts()[0];
    // A text without coordinates is marked by x -9999 and y -1. The write test relies on the same
    // mark: such a text is written with its scale only, and no made-up position.
    EXPECT_EQ(noPos.myX, -9999);
    EXPECT_EQ(noPos.myY, -1);
    EXPECT_FLOAT_EQ(noPos.myScale, 0.5f);
    EXPECT_EQ(noPos.myText, "no position");
    EXPECT_EQ(noPos.myColour, RgbColor(0, 255, 0));
    const LineDrawing::PolyText& hello = *d.GetTexts()[1];
    EXPECT_EQ(hello.myX, 5);
    EXPECT_EQ(hello.myY, 6);
    EXPECT_FLOAT_EQ(hello.myScale, 1.5f);
    // The height follows from the scale: 1.5 * 1.75 = 2.625.
    EXPECT_FLOAT_EQ(hello.myHeight, 1.5f * 1.75f);
    EXPECT_EQ(hello.myText, "Hello world");
    EXPECT_EQ(hello.myColour, RgbColor(1, 2, 3));
}

// Reading puts each new item at the front and writing goes from front to back, so one round trip
// turns the order of lines and texts round, and a second one restores it. Code that compares a
// drawing with its saved copy has to allow for this.
TEST(LineDrawingTest, WriteAndReadBackReverses)
{
    FakeCamHost cam;
    LineDrawing d(&cam, "body");
    ASSERT_EQ(readDrawing(d, fixtureText("linedrawing.txt")), 0);
    std::vector<std::string> out;
    d.WriteToStringArray(out);
    EXPECT_EQ(out[1], "SYMBOL:\n");
    EXPECT_EQ(out[2], "LINEDRAWING:  \"body\"\n");
    // Entry 3 is the blue line because it was read last and so stands first. The red line follows
    // in entry 4, and the texts start at entry 5.
    EXPECT_EQ(out[3], "\nPOLYLINE:  \"RGB(0,0,255)\"  \n\t\t\t1 2   \n\t\t\t3 4   ");
    EXPECT_EQ(out[5], "\nTEXT:  \"RGB(0,255,0)\"   0.500000  \"no position\" ");
    EXPECT_EQ(out[6], "\nTEXT:  \"RGB(1,2,3)\"   5 6 1.500000  \"Hello world\" ");

    cStdioFileArray reader;
    loadEntries(reader, out);
    ASSERT_TRUE(skipPast(reader, "LINEDRAWING:"));
    LineDrawing back(&cam, "body");
    ASSERT_EQ(back.readPolyLineTextFromFile(reader), 0) << back.GetErrorText();
    ASSERT_EQ(back.GetPolyLines().size(), 2u);
    EXPECT_EQ(back.GetPolyLines()[0]->myColour, RgbColor(255, 0, 0));
    EXPECT_EQ(back.GetPolyLines()[0]->myPoints.size(), 3u);
    ASSERT_EQ(back.GetTexts().size(), 2u);
    EXPECT_EQ(back.GetTexts()[0]->myText, "Hello world");
    // The text without a position is now last, and still has its -9999 because no coordinates were
    // written for it.
    EXPECT_EQ(back.GetTexts()[1]->myX, -9999);

    // Twice written gives the first text again.
    std::vector<std::string> again;
    back.WriteToStringArray(again);
    cStdioFileArray reader2;
    loadEntries(reader2, again);
    ASSERT_TRUE(skipPast(reader2, "LINEDRAWING:"));
    LineDrawing third(&cam, "body");
    ASSERT_EQ(third.readPolyLineTextFromFile(reader2), 0);
    std::vector<std::string> thirdOut;
    third.WriteToStringArray(thirdOut);
    EXPECT_EQ(thirdOut, out);
}

// The writer breaks the line after the first point and then after every ten points, so twelve
// points come out as 0, then 1 to 10, then 11.
TEST(LineDrawingTest, TwelvePointsOnThreeLines)
{
    FakeCamHost cam;
    LineDrawing d(&cam, "p");
    std::string body = "LINEDRAWING: p\nPOLYLINE: RED";
    // All pairs go on one input line, which shows that the breaks in the output come from the
    // writer and are not carried over from the source text.
    for (int i = 0; i < 12; ++i)
        body += " " + std::to_string(i) + " " + std::to_string(-i);
    ASSERT_EQ(readDrawing(d, body + "\nENDLINEDRAWING:\n"), 0) << d.GetErrorText();
    std::vector<std::string> out;
    d.WriteToStringArray(out);
    EXPECT_EQ(
        out[3],
        "\nPOLYLINE:  \"RGB(255,0,0)\"  \n\t\t\t0 0   \n\t\t\t1 -1   2 -2   3 -3   4 -4   5 -5   6 -6   "
        "7 -7   8 -8   9 -9   10 -10   \n\t\t\t11 -11   ");
}

TEST(LineDrawingTest, EmptyDrawingAndCopies)
{
    FakeCamHost cam;
    LineDrawing empty(&cam, "e");
    EXPECT_EQ(readDrawing(empty, "LINEDRAWING: e\nENDLINEDRAWING:\n"), 0);
    EXPECT_TRUE(empty.GetPolyLines().empty());

    LineDrawing a(&cam, "a");
    ASSERT_EQ(readDrawing(a, "LINEDRAWING: a\nPOLYLINE: RED 0 0 1 1\nTEXT: RED 0.5 x\nENDLINEDRAWING:\n"), 0);
    LineDrawing b(&cam, "b");
    ASSERT_EQ(readDrawing(b, "LINEDRAWING: b\nPOLYLINE: BLUE 0 0 2 2\nENDLINEDRAWING:\n"), 0);
    LineDrawing combined(&cam, "DefaultPolyLineName");
    // Merge leaves the order of the items alone: a's red line stays ahead of b's blue one, unlike
    // a read, which puts the newest first. The target also keeps its own name.
    combined.CopyFrom(*LineDrawing::Merge(combined, a));
    combined.CopyFrom(*LineDrawing::Merge(combined, b));
    EXPECT_EQ(combined.GetName(), "DefaultPolyLineName");
    ASSERT_EQ(combined.GetPolyLines().size(), 2u);
    EXPECT_EQ(combined.GetPolyLines()[0]->myColour, RgbColor(255, 0, 0));
    EXPECT_EQ(combined.GetPolyLines()[1]->myColour, RgbColor(0, 0, 255));
    EXPECT_EQ(combined.GetTexts().size(), 1u);
    // The result is 1 although combined also holds b's line and has another name, so it must not
    // be taken to mean equal contents.
    EXPECT_EQ(combined.IsSameAs(a), 1);
}

TEST(LineDrawingTest, BrokenDrawings)
{
    struct Case
    {
        const char* name;
        const char* body;
        std::string message;
    };
    // Several cases end in this message with the offending token between the two halves. At the
    // end of the file the token is empty and the halves meet directly.
    const std::string unexpectedPrefix = "POLYLINE: L  Unexpected Token ";
    const std::string unexpectedSuffix =
        ". Only ENDLINEDRAWING:, POLYLINE: or TEXT: are legal at this point\n";
    // A number out of range is not reported as such. In "point out of range" the list of points
    // ends after two good pairs, and 501 is then met where a keyword should stand, just like
    // "junk" after a complete text. In "y missing" the x of 2 is accepted, so there the missing
    // partner is reported.
    const Case cases[] = {
        {"bad first", "BITMAP: x\n",
         "LINEDRAWING: L  is not a correctly formatted, expecting tokens POLYLINE:, TEXT: or ENDLINEDRAWING: "
         "at "
         "this point\n"},
        {"one point", "POLYLINE: RED 1 1\nENDLINEDRAWING:\n",
         "POLYLINE: L  A poly line requires at least 2 x, y pairs. 1 were given\n"},
        {"point out of range", "POLYLINE: RED 1 1 2 2 501 3\nENDLINEDRAWING:\n",
         unexpectedPrefix + "501" + unexpectedSuffix},
        {"y missing", "POLYLINE: RED 1 1 2 TEXT:\nENDLINEDRAWING:\n",
         "POLYLINE: L  incorrect format. POLYLINE: x, y pairs must be matched. Y is missing.\n"},
        {"no colour", "POLYLINE: TEXT:\nENDLINEDRAWING:\n",
         "LINEDRAWING: L  incorrect token. Expected Polyline Color\n"},
        {"lower-case name", "POLYLINE: red 1 1 2 2\nENDLINEDRAWING:\n",
         "POLYLINE: L  Unrecognized Color Identifier red\n"},
        {"component too big", "POLYLINE: RGB(1,2,300) 1 1 2 2\nENDLINEDRAWING:\n",
         "POLYLINE: L  incorrect format. Expected Polyline Color: RGB(RED, BLUE, GREEN) where colors are "
         "0-255\n"},
        {"two components", "POLYLINE: RGB(1,2) 1 1 2 2\nENDLINEDRAWING:\n",
         "POLYLINE: L  incorrect format. Expected Polyline Color: RGB(RED, BLUE, GREEN) where colors are "
         "0-255\n"},
        {"no comma", "POLYLINE: \"xRGB(12)\" 1 1 2 2\nENDLINEDRAWING:\n",
         "POLYLINE: L  incorrect token. Expected Polyline Color: RGB(RED, BLUE, GREEN)\n"},
        {"scale too big", "TEXT: RED 1 2 12 x\nENDLINEDRAWING:\n",
         "TEXT: L  incorrect format. expect TEXT: Color x y scale \"text  \"\n"},
        {"no text colour", "TEXT: POLYLINE:\nENDLINEDRAWING:\n",
         "LINEDRAWING: L  incorrect token. Expected Text Color\n"},
        {"text then junk", "TEXT: RED 0.5 x junk\nENDLINEDRAWING:\n",
         unexpectedPrefix + "junk" + unexpectedSuffix},
        {"not at line start", "TEXT: RED 0.5 x POLYLINE: RED 0 0 2 2\nENDLINEDRAWING:\n",
         "LINEDRAWING: L  is not correctly formatted, expecting tokens POLYLINE:, TEXT: or ENDLINEDRAWING: "
         "at this "
         "point\n"},
        {"end of file", "POLYLINE: RED 0 0 1 1\n",
         "Premature end of file reached, line 3. \n" + unexpectedPrefix + unexpectedSuffix},
    };
    // Host, drawing and reader are new for each case, so an error left by one case cannot satisfy
    // the checks of the next. A failure has to show in three places: the result, the drawing's
    // text and the reader's list.
    for (const Case& c : cases) {
        FakeCamHost cam;
        LineDrawing d(&cam, "L");
        cStdioFileArray reader;
        EXPECT_EQ(readDrawing(d, std::string("LINEDRAWING: L\n") + c.body, reader), -1) << c.name;
        EXPECT_EQ(d.GetErrorText(), c.message) << c.name;
        EXPECT_FALSE(reader.GetErrors().empty()) << c.name;
    }
}

TEST(LineDrawingTest, PixelStepsAndDeviceDrawing)
{
    int sx, sy;
    // An offset of 0, 0 still gives a step, one pixel in +x. That is the case of a closed
    // polyline, whose last point equals its first. Otherwise the step takes just the sign of each
    // offset, so -7, 3 becomes -1, 1.
    GetPixelStepInDirection(0, 0, sx, sy);
    EXPECT_EQ(sx, 1);
    EXPECT_EQ(sy, 0);
    GetPixelStepInDirection(-7, 3, sx, sy);
    EXPECT_EQ(sx, -1);
    EXPECT_EQ(sy, 1);

    // A closed polyline draws its closing line one pixel beyond the first point in +x.
    FakeCamHost cam;
    LineDrawing d(&cam, "sq");
    ASSERT_EQ(readDrawing(d, "LINEDRAWING: sq\nPOLYLINE: RED 2 2 6 2 2 2\nENDLINEDRAWING:\n"), 0);
    QImage img(12, 8, QImage::Format_RGB32);
    img.fill(Qt::black);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter p(&img);
        d.DrawOnDC(1, 1, 1, p);
    }
    // The line from x 2 to x 6 is drawn moved by one pixel: 6 plus the shift of 1 plus the pixel
    // step of 1 gives x 8, and row 2 becomes row 3.
    EXPECT_EQ(img.pixel(8, 3), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(4, 3), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(4, 5), qRgb(0, 0, 0));
}

#include "GrafTestSupport.h"

TEST(LineDrawingTest, DisplayThroughTheDrawingUtility)
{
    vemo::test::TestWindow window;
    vemo::test::TestScroll scroll;
    GrafUtil gu(&window, &scroll);
    FakeCamHost cam;
    // The drawing reaches its target through the host, so the utility has to be set there before
    // display is called.
    cam.grafUtil = &gu;
    LineDrawing d(&cam, "closed");
    ASSERT_EQ(readDrawing(d, "LINEDRAWING: closed\nPOLYLINE: RED 2 2 6 2 2 2\nENDLINEDRAWING:\n"), 0);
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(qRgb(255, 255, 255));
    {
        CDC dc(&img);
        gu.SetTargetDC(&dc);
        d.display(0.0, 0.0, 1);
        // The device context ends with this block while the utility lives on, so the pointer is
        // taken back first.
        gu.SetTargetDC(nullptr);
    }
    // Each line ends one pixel further in the direction of its offset from the first point, so the end
    // point itself is drawn; the closing line goes one pixel beyond the first point in +x.
    EXPECT_EQ(img.pixel(2, 2) & 0xFFFFFF, 0xFF0000u);
    // The mask removes the alpha byte, which an RGB32 image reports as 0xFF.
    EXPECT_EQ(img.pixel(6, 2) & 0xFFFFFF, 0xFF0000u);
    // The row below stays white, so the line is one pixel thick and is not shifted.
    EXPECT_EQ(img.pixel(2, 3) & 0xFFFFFF, 0xFFFFFFu);
}
