/*
 * Checks how anbitmap reads a picture from lines of hex text, writes it back and turns it into a
 * QImage. defaultBody builds one well-formed text, which the tests read as it is or change in a
 * known way first. The sections are read in order: file header, info header, colour table, pixel
 * data. Reading returns 0 on success, and otherwise a code together with an error text. The
 * decoding of a single line is also tested on its own through DecodeHexLine.
 */
#include "cam/anbitmap.h"
#include "CamTestSupport.h"
#include "foundation/core/StrFormat.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Covers the bytes from "from" up to but not including "to", and stops at the end of the data. The
// last piece may thus be shorter: from 1000 to 1050 of a 1024-byte table gives 24 bytes.
std::string hex(const std::vector<unsigned char>& bytes, size_t from, size_t to)
{
    std::string s;
    for (size_t i = from; i < to && i < bytes.size(); ++i)
        s += vemo::strFormat("%02X", bytes[i]);
    return s;
}

// The default symbol's text: a 50 x 50, 8-bit picture with the six-level colour cube.
std::vector<std::string> defaultBody()
{
    // Blue changes fastest, then red, then green, so the entry index is 36g + 6r + b. The last
    // cube entry, 5, 5, 5, is 215, or 0xD7, which is white.
    std::vector<unsigned char> table;
    const int levels[] = {0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF};
    for (int g = 0; g < 6; ++g)
        for (int r = 0; r < 6; ++r)
            for (int b = 0; b < 6; ++b) {
                // Bitmap colour entries are stored as blue, green, red and a zero byte.
                table.push_back(static_cast<unsigned char>(levels[b]));
                table.push_back(static_cast<unsigned char>(levels[g]));
                table.push_back(static_cast<unsigned char>(levels[r]));
                table.push_back(0);
            }
    // The cube fills 216 entries of 4 bytes, 864 in all. Zeros extend this to the 256 entries of
    // an 8-bit picture.
    table.resize(1024, 0);
    std::vector<unsigned char> pixels;
    for (int row = 0; row < 50; ++row) {
        pixels.insert(pixels.end(), 50, 0);
        // Bitmap rows are padded to a multiple of 4 bytes, so 50 pixels take 52 bytes and the 50
        // rows take 2600.
        pixels.push_back(0xD7);
        pixels.push_back(0xD7);
    }
    std::vector<std::string> out = {
        "BEGIN_BITMAP_FILE_HEADER:",
        "424D5E0E00000000000036040000",
        "END_BITMAP_FILE_HEADER:",
        " ",
        "BEGIN_BITMAPINFOHEADER:",
        "2800000032000000320000000100080000000000280A0000130B0000130B00000001000000010000",
        "END_BITMAPINFOHEADER:",
        "",
        "BEGIN_BITMAP_COLOR_MAP_TABLE:"};
    for (size_t i = 0; i < table.size(); i += 50)
        out.push_back(hex(table, i, i + 50));
    out.push_back("END_BITMAP_COLOR_MAP_TABLE:");
    out.push_back("BEGIN_BITMAP_DATA:");
    // Text lines need not match picture rows: the 52-byte rows are cut into 50-byte lines, which
    // gives 52 lines.
    for (size_t i = 0; i < pixels.size(); i += 50)
        out.push_back(hex(pixels, i, i + 50));
    out.push_back("END_BITMAP_DATA:");
    out.push_back(" ");
    out.push_back(" ");
    for (std::string& s : out)
        s += "\n";
    return out;
}

} // namespace

TEST(anbitmapTest, DefaultPictureReads)
{
    anbitmap b("DEFAULT");
    ASSERT_EQ(b.readBitMapTextFromStringArray(defaultBody()), 0) << b.GetErrorText();
    EXPECT_TRUE(b.IsLoaded());
    EXPECT_EQ(b.GetWidth(), 50);
    EXPECT_EQ(b.GetHeight(), 50);
    EXPECT_EQ(b.GetColourCount(), 256);
    // Counts the row padding too: 50 rows of 52 bytes, not 50 x 50 = 2500.
    EXPECT_EQ(b.GetPixelByteCount(), 2600);
    EXPECT_EQ(b.GetFileHeaderByteCount(), 14);
    EXPECT_EQ(b.GetInfoHeaderByteCount(), 40);
    EXPECT_EQ(b.GetColourTableByteCount(), 1024);
    EXPECT_EQ(b.GetFileHeader()[0], 'B');
    EXPECT_EQ(b.GetFileHeader()[1], 'M');

    QImage img = b.ToImage();
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.width(), 50);
    EXPECT_EQ(img.pixel(10, 10), qRgb(0, 0, 0));
}

TEST(anbitmapTest, WriteReadWriteIsIdentical)
{
    anbitmap b("pic");
    ASSERT_EQ(b.readBitMapTextFromStringArray(defaultBody()), 0);
    std::vector<std::string> out;
    b.WriteToStringArray(out);
    EXPECT_EQ(out[0], "//------------------------------------------------------\n");
    EXPECT_EQ(out[1], "\nSYMBOL: \n");
    EXPECT_EQ(out[2], "BITMAP: \"pic\" \n");
    // A 1024-byte colour table: 20 lines of 100 digits and one of 48.
    size_t begin = 0;
    while (out[begin] != "BEGIN_BITMAP_COLOR_MAP_TABLE:\n")
        ++begin;
    // The sizes include the newline: 100 digits plus one here, and 48 plus one on the last line of
    // the table.
    EXPECT_EQ(out[begin + 1].size(), 101u);
    EXPECT_EQ(out[begin + 21].size(), 49u);
    EXPECT_EQ(out[begin + 22], "END_BITMAP_COLOR_MAP_TABLE:\n\n");

    // The body after the BITMAP: line reads back to the same bytes.
    std::vector<std::string> body(out.begin() + 3, out.end());
    // Has the same name as the first picture, because the name is written in the BITMAP: line and
    // the two outputs are compared whole.
    anbitmap back("pic");
    ASSERT_EQ(back.readBitMapTextFromStringArray(body), 0) << back.GetErrorText();
    EXPECT_EQ(back.GetPixels(), b.GetPixels());
    EXPECT_EQ(back.GetPixelByteCount(), 2600);
    std::vector<std::string> again;
    back.WriteToStringArray(again);
    EXPECT_EQ(again, out);
}

// Digit pairs are decoded until something else is met, and the result tells how the line ended.
// The end of the text or a double backslash is fine, a lone digit is kOddDigit and other
// characters are kBadLineEnd. Bytes decoded before the problem still count.
TEST(anbitmapTest, HexLines)
{
    struct Case
    {
        const char* line;
        // The number of bytes that may still be stored. Filling it exactly is fine, but a further
        // pair is a bad line end. With no room at the start, even an empty line gives kNoRoom.
        int room;
        int result;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"0a1B", 10, anbitmap::kLineOk, {0x0A, 0x1B}},
        {"0a1B ", 10, anbitmap::kBadLineEnd, {0x0A, 0x1B}},
        {"0A1", 10, anbitmap::kOddDigit, {0x0A}},
        {"0A \\\\ any text", 10, anbitmap::kLineOk, {0x0A}},
        {"0A\\\\", 10, anbitmap::kLineOk, {0x0A}},
        {"0A\\x", 10, anbitmap::kBadLineEnd, {0x0A}},
        {"0A 1B", 10, anbitmap::kBadLineEnd, {0x0A}},
        {"0A1B", 2, anbitmap::kLineOk, {0x0A, 0x1B}},
        {"0A1B2C", 2, anbitmap::kBadLineEnd, {0x0A, 0x1B}},
        {"", 2, anbitmap::kLineOk, {}},
        {"", 0, anbitmap::kNoRoom, {}},
        {"zz", 4, anbitmap::kBadLineEnd, {}},
    };
    for (const Case& c : cases) {
        // Larger than the greatest room in the table, which is 10.
        unsigned char buf[16] = {};
        int count = 0;
        EXPECT_EQ(anbitmap::DecodeHexLine(c.line, buf, count, c.room), c.result) << c.line;
        EXPECT_EQ(std::vector<unsigned char>(buf, buf + count), c.bytes) << c.line;
    }
}

TEST(anbitmapTest, BrokenPictures)
{
    struct Case
    {
        const char* name;
        std::function<void(std::vector<std::string>&)> damage;
        int result;
        std::string message;
    };
    // Compares whole lines including the newline. If the line is missing it returns v.size(),
    // which the callers turn into the end position.
    auto find = [](std::vector<std::string>& v, const std::string& s) {
        for (size_t i = 0; i < v.size(); ++i)
            if (v[i] == s + "\n")
                return i;
        return v.size();
    };
    // End markers must match exactly: with a trailing blank the info header fails just as it does
    // with a stray line. The line in a "Premature end" message is one past the last line left;
    // cutting before END_BITMAP_DATA: leaves 84 lines and reports 85.
    const Case cases[] = {
        {"wrong first word", [](auto& v) { v[0] = "BITMAP:\n"; }, 8,
         "File memoryfile.mem Token BITMAP: is illegal expected BEGIN_BITMAP_FILE_HEADER:\n"},
        {"file header too long", [](auto& v) { v[1] = "424D5E0E0000000000003604000000\n"; }, 12,
         "File memoryfile.mem bitmap B is not a correctly formatted bitmap\n"},
        {"info header missing",
         [&](auto& v) {
             v.erase(v.begin() + static_cast<long>(find(v, "BEGIN_BITMAPINFOHEADER:")), v.end());
         },
         13,
         "Premature end of file reached, line 5. \nFile memoryfile.mem bitmap B: can't locate beginning of "
         "BITMAP "
         "infor header\n"},
        {"empty line after the info header's bytes",
         [&](auto& v) { v.insert(v.begin() + static_cast<long>(find(v, "END_BITMAPINFOHEADER:")), "\n"); }, 9,
         "File memoryfile.mem bitmap B: Problem parsing info header\n"},
        {"end with trailing blank",
         [&](auto& v) { v[find(v, "END_BITMAPINFOHEADER:")] = "END_BITMAPINFOHEADER: \n"; }, 9,
         "File memoryfile.mem bitmap B: Problem parsing info header\n"},
        {"colour table too long",
         [&](auto& v) {
             // The table already has its 1024 bytes, so a single extra byte is enough to fail.
             v.insert(v.begin() + static_cast<long>(find(v, "END_BITMAP_COLOR_MAP_TABLE:")), "00\n");
         },
         9, "File memoryfile.mem bitmap B: Problem parsing Color Table\n"},
        {"no pixel data",
         [&](auto& v) { v.erase(v.begin() + static_cast<long>(find(v, "BEGIN_BITMAP_DATA:")), v.end()); }, 14,
         "Premature end of file reached, line 32. \nFile memoryfile.mem bitmap B: Can't Find beginning of "
         "bitmap "
         "data\n"},
        {"pixel data cut",
         [&](auto& v) { v.erase(v.begin() + static_cast<long>(find(v, "END_BITMAP_DATA:")), v.end()); }, 8,
         "Premature end of file reached, line 85. \nFile memoryfile.mem bitmap B is not a correctly "
         "formatted "
         "bitmap\n"},
    };
    for (const Case& c : cases) {
        // A new copy for each case, so that damage from one does not carry over to the next.
        std::vector<std::string> body = defaultBody();
        c.damage(body);
        anbitmap b("B");
        EXPECT_EQ(b.readBitMapTextFromStringArray(body), c.result) << c.name;
        EXPECT_EQ(b.GetErrorText(), c.message) << c.name;
        EXPECT_FALSE(b.IsLoaded()) << c.name;
    }
}

TEST(anbitmapTest, TooManyPixelBytesFail)
{
    std::vector<std::string> body = defaultBody();
    size_t end = 0;
    while (body[end] != "END_BITMAP_DATA:\n")
        ++end;
    std::string line(100, 'A');
    // Inserted before the end marker, so the lines count as pixel data: 1000 lines of 50 bytes on
    // top of the 2600 already there.
    body.insert(body.begin() + static_cast<long>(end), 1000, line + "\n");
    anbitmap b("B");
    EXPECT_EQ(b.readBitMapTextFromStringArray(body), anbitmap::kNoRoom);
    EXPECT_EQ(b.GetErrorText(), "File memoryfile.mem bitmap B: Problem parsing bitmap data\n");
}

TEST(anbitmapTest, ShortPixelDataDrawsWithoutReadingPastIt)
{
    // Lenient reading: 10 pixel bytes for a 50 x 50 picture load; the image fills the rest with colour 0.
    std::vector<std::string> body = defaultBody();
    size_t begin = 0;
    while (body[begin] != "BEGIN_BITMAP_DATA:\n")
        ++begin;
    size_t end = begin + 1;
    while (body[end] != "END_BITMAP_DATA:\n")
        ++end;
    // Removes the lines between the two markers but keeps the markers themselves, so the section
    // stays well formed with the one short line put in.
    body.erase(body.begin() + static_cast<long>(begin) + 1, body.begin() + static_cast<long>(end));
    body.insert(body.begin() + static_cast<long>(begin) + 1, "D7D7D7D7D7D7D7D7D7D7\n");
    anbitmap b("B");
    ASSERT_EQ(b.readBitMapTextFromStringArray(body), 0);
    EXPECT_EQ(b.GetPixelByteCount(), 10);
    QImage img = b.ToImage();
    ASSERT_FALSE(img.isNull());
    // Row 0 of the data is the bottom row.
    EXPECT_EQ(img.pixel(0, 49), qRgb(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 0));
}
