// DIB sections, the default palette, and bitmap files written and read.
#include <gtest/gtest.h>

#include <QImageReader>
#include <QTemporaryDir>

#include "TestFolders.h"
#include "foundation/DibUtil.h"
#include "foundation/core/MessageHook.h"

namespace {

// Rows are padded to 4 bytes: 10 pixels of 24 bits are 30 bytes, stored as 32, and 10 rows make
// 320. The sign of the height marks the row order and does not count. 70000 * 4 = 280000 would be
// lost in 16-bit arithmetic.
TEST(Dib, ImageAndTableSizes)
{
    BitmapInfoHeader h;
    h.biWidth = 2000, h.biHeight = 1500, h.biBitCount = 32;
    EXPECT_EQ(DibImageSize(h), 12000000u);
    h.biWidth = 10, h.biHeight = 10, h.biBitCount = 24;
    EXPECT_EQ(DibImageSize(h), 320u);
    h.biHeight = -10; // top-down
    EXPECT_EQ(DibImageSize(h), 320u);
    h.biWidth = 70000, h.biHeight = 1, h.biBitCount = 32; // wider than 16 bits of stride
    EXPECT_EQ(DibImageSize(h), 280000u);

    // Each row gives depth, colours used, compression and the table's size. With 0 used, up to 8
    // bits, the table is full: 2, 16 or 256 entries of 4 bytes. BI_BITFIELDS adds three masks, 12
    // bytes, so 256 entries at 32 bits make 1024 + 12 = 1036.
    const struct
    {
        int bits;
        std::uint32_t used, comp, bytes;
    } tables[] = {{1, 0, gdi::BI_RGB, 8},
                  {4, 0, gdi::BI_RGB, 64},
                  {8, 0, gdi::BI_RGB, 1024},
                  {8, 16, gdi::BI_RGB, 64},
                  {24, 0, gdi::BI_RGB, 0},
                  {16, 0, gdi::BI_BITFIELDS, 12},
                  {32, 256, gdi::BI_BITFIELDS, 1036}};
    for (auto t : tables) {
        BitmapInfoHeader th;
        th.biBitCount = std::uint16_t(t.bits), th.biClrUsed = t.used, th.biCompression = t.comp;
        EXPECT_EQ(DibColorTableSize(th), t.bytes) << t.bits;
    }
    h.biWidth = 4, h.biHeight = 2, h.biBitCount = 8, h.biClrUsed = 0, h.biCompression = gdi::BI_RGB;
    EXPECT_EQ(DibTotalSize(h), 8u + 1024u + 40u);
}

// The entries fit an index read as three bits red, three green and two blue, from the low end: 9
// is binary 001001, so red and green are 32; 255 gives 7 * 32, 7 * 32 and 3 * 64.
TEST(Dib, DefaultPalette)
{
    auto pal = CreateDefaultPalette();
    ASSERT_EQ(pal.size(), 256u);
    EXPECT_EQ(pal[9].red, 32);
    EXPECT_EQ(pal[9].green, 32);
    EXPECT_EQ(pal[9].blue, 0);
    EXPECT_EQ(pal[255].red, 224);
    EXPECT_EQ(pal[255].green, 224);
    EXPECT_EQ(pal[255].blue, 192);
}

TEST(Dib, SectionsOfEachDepth)
{
    for (int bits : {1, 4, 8, 16, 32}) {
        auto dib = CreateDibSection(7, 5, bits);
        ASSERT_TRUE(dib) << bits;
        EXPECT_EQ(dib->bitCount, bits);
        EXPECT_EQ(dib->image.size(), QSize(7, 5));
        EXPECT_NE(GetDibBits(*dib), nullptr);
        DibInfo info = MakeDibInfo(*dib);
        EXPECT_EQ(info.header.biCompression, (bits == 16 || bits == 32) ? gdi::BI_BITFIELDS : gdi::BI_RGB)
            << bits;
        // Pixels over 8 bits do not index a table, yet the header still announces 256 colours.
        if (bits > 8) {
            EXPECT_EQ(info.header.biClrUsed, 256u);
            EXPECT_EQ(CreateBitmapPalette(*dib).size(), 256u);
        }
    }
    // Index 7 is the lighter grey and 8 the darker one, so a table in order of brightness would be
    // wrong.
    auto d4 = CreateDibSection(2, 2, 4);
    EXPECT_EQ(d4->image.colorTable().at(7), qRgb(192, 192, 192));
    EXPECT_EQ(d4->image.colorTable().at(8), qRgb(128, 128, 128));
    // Five bits for red at 10 to 14: the 5-5-5 layout, not 5-6-5, whose red mask is 0xF800.
    auto d16 = CreateDibSection(2, 2, 16);
    EXPECT_EQ(d16->masks[0], 0x7C00u);

    std::string shown;
    // The lambda holds shown by reference, so the old hook must be back before shown goes out of
    // scope.
    auto old = vemo::setMessageHook(
        [&](vemo::MessageKind, const std::string& t, const std::string& c) { shown = c + ": " + t; });
    EXPECT_FALSE(CreateDibSection(0, 5, 32));
    vemo::setMessageHook(old);
    // rfind with position 0 tests the start of the text: caption "Error", then a message beginning
    // with "Error ". If no message came, shown is empty and the check fails.
    EXPECT_EQ(shown.rfind("Error: Error ", 0), 0u) << shown;
}

// A picture with a colour in each quadrant, in the depth's own pixels.
std::unique_ptr<DibSection> quadrants(int bits)
{
    // 13 pixels leave a row that needs padding at each depth but 32: 13 bytes become 16 at 8 bits,
    // 39 become 40 at 24. The odd size thus tests the stride as well.
    auto dib = CreateDibSection(13, 9, bits);
    QImage& img = dib->image;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x) {
            // 0 and 1 are the upper quadrants, 2 and 3 the lower ones: (12, 8) gives 1 + 2 = 3.
            const int q = (x >= 6) + 2 * (y >= 4);
            if (bits == 1)
                img.setPixel(x, y, (q == 1 || q == 2) ? 1 : 0);
            else if (bits == 4)
                img.setPixel(x, y, std::array<int, 4>{9, 10, 12, 15}[q]); // red, green, blue, white
            else if (bits == 8)
                img.setPixel(x, y, std::array<int, 4>{7, 56, 192, 255}[q]);
            else
                img.setPixel(x, y,
                             std::array<QRgb, 4>{qRgb(248, 0, 0), qRgb(0, 248, 0), qRgb(0, 0, 248),
                                                 qRgb(248, 248, 248)}[q]);
        }
    return dib;
}

TEST(BmpFile, SavedFilesReadBackByQtAndByUs)
{
    QTemporaryDir dir;
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        auto dib = quadrants(bits);
        const std::string path = dir.filePath(QString("q%1.bmp").arg(bits)).toStdString();
        ASSERT_TRUE(SaveBmpFile(path, *dib)) << bits;

        const std::string bytes = vemo::test::readFileBytes(path);
        DibInfo info = MakeDibInfo(*dib);
        // 14 bytes are the file header, which DibTotalSize leaves out.
        EXPECT_EQ(bytes.size(), DibTotalSize(info.header) + 14) << bits;
        EXPECT_EQ(bytes.substr(0, 2), "BM");

        QImageReader reader(QString::fromStdString(path));
        QImage qt = reader.read();
        ASSERT_FALSE(qt.isNull()) << bits << " " << reader.errorString().toStdString();
        ASSERT_EQ(qt.size(), QSize(13, 9));
        std::unique_ptr<DibSection> ours;
        std::string err;
        ASSERT_TRUE(LoadBmpFile(path, ours, nullptr, &err)) << bits << " " << err;
        EXPECT_EQ(ours->bitCount, bits);
        // The corners show flipped or skewed rows; (5, 3) is the last pixel of the first quadrant,
        // beside both borders.
        for (auto [x, y] :
             {std::pair{0, 0}, std::pair{12, 0}, std::pair{0, 8}, std::pair{12, 8}, std::pair{5, 3}}) {
            const QRgb want = dib->image.pixel(x, y) & 0xFFFFFF;
            // five-bit channels: readers may widen them by shifting or by repeating bits
            const int tol = bits == 16 ? 7 : 0;
            const QRgb got = qt.pixel(x, y);
            EXPECT_NEAR(qRed(got), qRed(want), tol) << bits << " at " << x << "," << y;
            EXPECT_NEAR(qGreen(got), qGreen(want), tol) << bits << " at " << x << "," << y;
            EXPECT_NEAR(qBlue(got), qBlue(want), tol) << bits << " at " << x << "," << y;
            // Our reader has to give back the saved value exactly, at 16 bits too.
            EXPECT_EQ(ours->image.pixel(x, y) & 0xFFFFFF, want) << bits << " at " << x << "," << y;
        }
    }
}

TEST(BmpFile, ReferenceFilesRead)
{
    std::unique_ptr<DibSection> dib;
    std::vector<PaletteEntry> pal;
    std::string err;
    ASSERT_TRUE(LoadBmpFile(vemo::test::fixturePath("bmp/reference24.bmp"), dib, &pal, &err)) << err;
    EXPECT_EQ(dib->bitCount, 24);
    ASSERT_EQ(dib->image.size(), QSize(5, 3));
    EXPECT_EQ(dib->image.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(dib->image.pixel(1, 0) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(dib->image.pixel(2, 0) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(dib->image.pixel(3, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(dib->image.pixel(4, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(dib->image.pixel(2, 1) & 0xFFFFFF, 0x808080u);
    // Three different channel values, 10, 20 and 30, would show swapped bytes.
    EXPECT_EQ(dib->image.pixel(4, 2) & 0xFFFFFF, 0x0A141Eu);
    EXPECT_EQ(pal.size(), 256u);

    // dib and pal still hold the first file, so this load also shows that they are replaced.
    ASSERT_TRUE(LoadBmpFile(vemo::test::fixturePath("bmp/reference_rle8.bmp"), dib, &pal, &err)) << err;
    ASSERT_EQ(dib->image.size(), QSize(4, 2));
    EXPECT_EQ(dib->image.pixel(3, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(dib->image.pixel(0, 1) & 0xFFFFFF, 0x0000FFu);
    ASSERT_GE(pal.size(), 3u);
    EXPECT_EQ(pal[1].red, 255);
}

// Low byte first, as bitmap files store numbers. The string must already reach at + 3; cases that
// shorten a file do so before calling this.
void set32(std::string& s, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = char((v >> (8 * i)) & 0xFF);
}

void set16(std::string& s, std::size_t at, std::uint16_t v)
{
    s[at] = char(v & 0xFF);
    s[at + 1] = char(v >> 8);
}

TEST(BmpFile, BadFilesAreRefused)
{
    const std::string good = vemo::test::readFileBytes(vemo::test::fixturePath("bmp/reference24.bmp"));
    const std::string rle = vemo::test::readFileBytes(vemo::test::fixturePath("bmp/reference_rle8.bmp"));
    // 14 + 40 bytes of headers and 3 rows of 16 bytes. The fixed offsets written below rely on
    // this layout.
    ASSERT_EQ(good.size(), 102u);
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* why;
    };
    std::vector<Case> cases;
    // Changes a copy of a good file, so that one known fault decides the message.
    auto with = [&](const char* name, const char* why, auto change, const std::string& base) {
        std::string b = base;
        change(b);
        cases.push_back({name, b, why});
    };
    with(
        "empty", "no bitmap file header", [](std::string& b) { b.clear(); }, good);
    with(
        "not BM", "no bitmap file header", [](std::string& b) { b[0] = 'X'; }, good);
    // Clearing the file size at offset 2 keeps the size check from answering first with its own
    // message.
    with(
        "cut in the header", "is cut short",
        [](std::string& b) {
            b.resize(30);
            set32(b, 2, 0);
        },
        good);
    // 12 bytes are missing. The image size at offset 34 and the file size are cleared, so that
    // only the pixel count can tell.
    with(
        "cut in the pixels", "pixel data are cut short",
        [](std::string& b) {
            b.resize(90);
            set32(b, 34, 0);
            set32(b, 2, 0);
        },
        good);
    with(
        "file size beyond the data", "shorter than its header says",
        [](std::string& b) { set32(b, 2, 5000); }, good);
    with(
        "zero width", "zero or negative size", [](std::string& b) { set32(b, 18, 0); }, good);
    with(
        "zero height", "zero or negative size", [](std::string& b) { set32(b, 22, 0); }, good);
    // 0xFFFFFFFB is -5. A negative height means top-down rows, but a width has no such reading.
    with(
        "negative width", "zero or negative size", [](std::string& b) { set32(b, 18, 0xFFFFFFFB); }, good);
    with(
        "odd depth", "unsupported bits per pixel", [](std::string& b) { set16(b, 28, 7); }, good);
    with(
        "two planes", "planes", [](std::string& b) { set16(b, 26, 2); }, good);
    with(
        "offset past the end", "offset lies past the end", [](std::string& b) { set32(b, 10, 5000); }, good);
    with(
        "offset inside the header", "inside the header", [](std::string& b) { set32(b, 10, 20); }, good);
    with(
        "lying width", "pixel data are cut short", [](std::string& b) { set32(b, 18, 3000); }, good);
    // 90000 bytes a row times 30000 rows is 2.7 GB, past a signed 32-bit int. The data are short
    // as well, so the size limit has to be tested first.
    with(
        "huge size", "too large",
        [](std::string& b) {
            set32(b, 18, 30000);
            set32(b, 22, 30000);
        },
        good);
    with(
        "image size beyond the data", "shorter than the header says",
        [](std::string& b) { set32(b, 34, 4096); }, good);
    with(
        "unknown header", "header size", [](std::string& b) { set32(b, 14, 99); }, good);
    with(
        "unknown compression", "compression", [](std::string& b) { set32(b, 30, 9); }, good);
    with(
        "colours beyond the table", "too many colours", [](std::string& b) { set32(b, 46, 100000); }, rle);
    // 200 colours fit an 8-bit image but need 800 bytes.
    with(
        "colour table cut short", "colour table is cut short", [](std::string& b) { set32(b, 46, 200); },
        rle);
    with(
        "runs cut short", "compressed pixel data are cut short",
        [](std::string& b) {
            b.resize(b.size() - 2);
            set32(b, 2, 0);
            set32(b, 34, 0);
        },
        rle);
    for (const Case& c : cases) {
        std::unique_ptr<DibSection> dib;
        std::string err;
        EXPECT_FALSE(LoadBmpData(c.bytes, "bad.bmp", dib, &err)) << c.name;
        // A refused file must leave no half-filled image behind; the message has to name both file
        // and reason.
        EXPECT_FALSE(dib) << c.name;
        EXPECT_NE(err.find("\"bad.bmp\""), std::string::npos) << c.name << ": " << err;
        EXPECT_NE(err.find(c.why), std::string::npos) << c.name << ": " << err;
    }
    std::unique_ptr<DibSection> dib;
    std::string err;
    EXPECT_FALSE(LoadBmpFile("/nonexistent/x.bmp", dib, nullptr, &err));
    EXPECT_NE(err.find("/nonexistent/x.bmp"), std::string::npos);
}

TEST(BmpFile, FailedSaveLeavesTheOldFile)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("keep.bmp").toStdString();
    vemo::test::writeFileBytes(path, "old");
    // A section without pixels is refused, and the old bytes must still be there.
    DibSection wrong; // no pixels
    EXPECT_FALSE(SaveBmpFile(path, wrong));
    EXPECT_EQ(vemo::test::readFileBytes(path), "old");
    auto dib = CreateDibSection(3, 3, 8);
    EXPECT_FALSE(SaveBmpFile(dir.filePath("no/such/dir.bmp").toStdString(), *dib));
}

} // namespace
