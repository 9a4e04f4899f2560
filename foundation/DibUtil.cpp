// Device-independent bitmaps and bitmap files.
#include "foundation/DibUtil.h"

#include <QFile>
#include "platform/WholeFile.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/GrafUtilDC.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/StrFormat.h"

namespace {

// The most pixels a run-length compressed bitmap may have (4096 by 4096).
constexpr long long kMaxCompressedBitmapPixels = 1ll << 24;

// The order matters, since a pixel's value is its index here: light grey is 7 and dark grey is 8.
const QRgb kVga16[16] = {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
                         qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
                         qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
                         qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};

// Gives 0x00RRGGBB, which put32 writes as blue, green, red, zero, the order of a bitmap file's
// colour table. Red 255, green 128, blue 0 becomes 0x00FF8000 and the bytes 00 80 FF 00.
std::uint32_t toRgbQuad(QRgb c)
{
    return std::uint32_t(qBlue(c)) | (std::uint32_t(qGreen(c)) << 8) | (std::uint32_t(qRed(c)) << 16);
}

// Bytes in one bitmap row, rounded up to a multiple of four. A 1-bit row 33 pixels wide needs (33
// + 31) / 32 = 2 words, so 8 bytes.
std::uint64_t strideOf(std::uint64_t bitsPerRow)
{
    return (bitsPerRow + 31) / 32 * 4;
}

// Low byte first whatever the host's byte order, as bitmap files require; put32 does the same.
void put16(std::string& s, std::uint16_t v)
{
    s.push_back(char(v & 0xFF));
    s.push_back(char(v >> 8));
}

void put32(std::string& s, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s.push_back(char((v >> (8 * i)) & 0xFF));
}

std::uint16_t get16(const unsigned char* p)
{
    return std::uint16_t(p[0] | (p[1] << 8));
}

// Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or more
// would run into the sign bit.
std::uint32_t get32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// One colour channel of a masked pixel, scaled to 8 bits.
int channel(std::uint32_t px, std::uint32_t mask)
{
    // A channel without a mask reads as 0; this also keeps the division below from dividing by
    // zero.
    if (!mask)
        return 0;
    const int shift = std::countr_zero(mask);
    const std::uint32_t m = mask >> shift;
    const int bits = std::popcount(m);
    const std::uint32_t v = (px >> shift) & m;
    // Wide channels keep their top 8 bits; narrow ones are stretched so that the full value gives
    // 255. With mask 0x03E0 the channel has 5 bits, and a value of 16 gives 16 * 255 / 31 = 131.
    if (bits >= 8)
        return int(v >> (bits - 8));
    return int(v * 255 / m);
}

// An image over zeroed memory of its own: a large section costs no filling, and its pages are only
// touched where it is drawn.
QImage zeroedImage(int width, int height, QImage::Format format)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    const size_t bytesPerLine = (size_t(width) * size_t(depth) + 31) / 32 * 4;
    // The total must fit in a signed 32-bit number. Dividing instead of multiplying keeps the test
    // itself from overflowing; the width is positive here, so a row is never 0 bytes.
    if (bytesPerLine > size_t(INT32_MAX) || size_t(height) > size_t(INT32_MAX) / bytesPerLine)
        return QImage();
    void* bits = std::calloc(size_t(height), bytesPerLine);
    if (!bits)
        return QImage();
    // The image takes over the memory: Qt calls free on it when the last image sharing it is gone.
    return QImage(static_cast<uchar*>(bits), width, height, qsizetype(bytesPerLine), format, std::free, bits);
}

} // namespace

// Makes a blank bitmap, or returns null without any message. A size of zero or less, an
// unsupported depth and failed memory all leave the image null and meet in the one test at the
// end.
std::unique_ptr<DibSection> CreateDibSectionQuietly(int width, int height, int bitsPerPixel)
{
    auto dib = std::make_unique<DibSection>();
    dib->bitCount = bitsPerPixel;
    if (width > 0 && height > 0) {
        switch (bitsPerPixel) {
        case 1:
            dib->image = zeroedImage(width, height, QImage::Format_Mono);
            dib->image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
            break;
        case 4:
            // Sixteen-colour pixels take a whole byte each in memory, while bitCount stays 4. Code
            // that walks the pixels must go by the image format; SaveBmpFile packs two to a byte
            // when writing.
            dib->image = zeroedImage(width, height, QImage::Format_Indexed8);
            dib->image.setColorTable(QList<QRgb>(kVga16, kVga16 + 16));
            break;
        case 8: {
            dib->image = zeroedImage(width, height, QImage::Format_Indexed8);
            QList<QRgb> table;
            for (const PaletteEntry& e : CreateDefaultPalette())
                table.push_back(qRgb(e.red, e.green, e.blue));
            dib->image.setColorTable(table);
            break;
        }
        case 16:
            dib->image = zeroedImage(width, height, QImage::Format_RGB555);
            // The masks describe the 5-5-5 layout of the image, and the flag makes MakeDibInfo
            // pass them on, so a saved file states its own layout.
            dib->bitfields = true;
            dib->masks[0] = 0x7C00, dib->masks[1] = 0x03E0, dib->masks[2] = 0x001F;
            break;
        case 24:
            dib->image = zeroedImage(width, height, QImage::Format_RGB888);
            break;
        case 32:
            dib->image = zeroedImage(width, height, QImage::Format_RGB32);
            dib->bitfields = true;
            dib->masks[0] = 0xFF0000, dib->masks[1] = 0x00FF00, dib->masks[2] = 0x0000FF;
            break;
        default:
            break;
        }
    }
    if (dib->image.isNull())
        return nullptr;
    return dib;
}

// The same as the quiet variant, plus an error box on failure. The result can still be null, so
// callers have to test it.
std::unique_ptr<DibSection> CreateDibSection(int width, int height, int bitsPerPixel)
{
    std::unique_ptr<DibSection> dib = CreateDibSectionQuietly(width, height, bitsPerPixel);
    if (!dib) {
        const int code = errno ? errno : ENOMEM;
        vemo::showMessage(vemo::MessageKind::Error, vemo::strFormat("Error %d", code), "Error");
    }
    return dib;
}

std::vector<PaletteEntry> CreateDefaultPalette()
{
    std::vector<PaletteEntry> pal(256);
    // Red steps fastest, then green, in 8 levels each, and blue in 4. Entry 77 has red 32 * 5 =
    // 160, green 32 * 1 = 32 and blue 64 * 1 = 64; the last entry is 224, 224, 192, so the palette
    // holds no pure white.
    for (int n = 0; n < 256; ++n)
        pal[n] = PaletteEntry{std::uint8_t(32 * (n % 8)), std::uint8_t(32 * ((n / 8) % 8)),
                              std::uint8_t(64 * (n / 64)), 0};
    return pal;
}

std::unique_ptr<DibSection> CreateScreenCompatibleDib(int width, int height)
{
    // the screens of this platform are true colour
    return CreateDibSection(width, height, 32);
}

// Bytes between the information header and the pixels: the colour table and, for bit fields, three
// 4-byte masks. An 8-bit header with no colour count gives 256 * 4 = 1024; a 32-bit one with 256
// colours and masks gives 1036. Above 8 bits a count of 0 means no table.
std::uint32_t DibColorTableSize(const BitmapInfoHeader& h)
{
    std::uint32_t entries = h.biClrUsed;
    const int bits = h.biBitCount * h.biPlanes;
    if (entries == 0 && bits <= 8)
        entries = 1u << bits;
    std::uint32_t bytes = entries * 4;
    if (h.biCompression == gdi::BI_BITFIELDS)
        bytes += 12;
    return bytes;
}

std::uint64_t DibImageSize(const BitmapInfoHeader& h)
{
    // The length of run-length data depends on the picture, so only the header can tell it.
    if (h.biCompression == gdi::BI_RLE8 || h.biCompression == gdi::BI_RLE4)
        return h.biSizeImage;
    // The sign of a height only tells the row order. Widening to 64 bits before negating keeps the
    // most negative 32-bit value from overflowing.
    const std::uint64_t w = std::uint64_t(h.biWidth < 0 ? -std::int64_t(h.biWidth) : h.biWidth);
    const std::uint64_t rows = std::uint64_t(h.biHeight < 0 ? -std::int64_t(h.biHeight) : h.biHeight);
    return strideOf(std::uint64_t(h.biBitCount) * h.biPlanes * w) * rows;
}

// Header, colour table and pixels, without the 14 bytes of the file header, which SaveBmpFile adds
// itself. An 8-bit bitmap of 10 by 10 has rows of 12 bytes, so it takes 120 + 1024 + 40 = 1184.
std::uint64_t DibTotalSize(const BitmapInfoHeader& h)
{
    return DibImageSize(h) + DibColorTableSize(h) + 40;
}

// The rows run from the top down in the layout of the QImage, not that of a bitmap file. Asking
// for writable bits gives the image its own copy if it shares its data, so a pointer fetched
// earlier may no longer be the current one. The pointer must not outlive the image.
unsigned char* GetDibBits(DibSection& dib)
{
    return dib.image.isNull() ? nullptr : dib.image.bits();
}

// Above 8 bits a bitmap has no colours of its own to list, so the default palette is returned.
// Otherwise the table is limited to what the depth can index: at most 2, 16 or 256 entries.
std::vector<PaletteEntry> CreateBitmapPalette(const DibSection& dib)
{
    if (dib.bitCount > 8)
        return CreateDefaultPalette();
    std::vector<PaletteEntry> pal;
    const QList<QRgb> table = dib.image.colorTable();
    const int n = std::min<int>(table.size(), 1 << dib.bitCount);
    for (int i = 0; i < n; ++i)
        pal.push_back(PaletteEntry{std::uint8_t(qRed(table[i])), std::uint8_t(qGreen(table[i])),
                                   std::uint8_t(qBlue(table[i])), 0});
    return pal;
}

// Builds the header, masks and colour table that describe the bitmap in file form. SaveBmpFile
// writes them out unchanged, so the table length here has to agree with DibColorTableSize.
DibInfo MakeDibInfo(const DibSection& dib)
{
    DibInfo info;
    BitmapInfoHeader& h = info.header;
    h.biWidth = dib.image.width();
    // A positive height announces rows stored from the bottom up, which is how SaveBmpFile writes
    // them.
    h.biHeight = dib.image.height();
    h.biPlanes = 1;
    h.biBitCount = std::uint16_t(dib.bitCount);
    h.biCompression = dib.bitfields ? gdi::BI_BITFIELDS : gdi::BI_RGB;
    if (dib.bitfields)
        info.masks.assign(dib.masks, dib.masks + 3);
    if (dib.bitCount <= 8) {
        const QList<QRgb> table = dib.image.colorTable();
        const int n = std::min<int>(table.size(), 1 << dib.bitCount);
        for (int i = 0; i < n; ++i)
            info.colors.push_back(toRgbQuad(table[i]));
        // A short table is filled with black to the full 2, 16 or 256 entries, so each possible
        // pixel value has a colour.
        info.colors.resize(std::size_t(1) << dib.bitCount, 0);
        // A count of 0 stands for the full table of the depth, which is 2 entries for 1 bit.
        h.biClrUsed = dib.bitCount == 1 ? 0 : std::uint32_t(info.colors.size());
    } else {
        for (const PaletteEntry& e : CreateDefaultPalette())
            info.colors.push_back(toRgbQuad(qRgb(e.red, e.green, e.blue)));
        // True-colour pixels do not index this table; it only suggests colours to displays with a
        // palette. It still takes 1024 bytes ahead of the pixels.
        h.biClrUsed = 256;
    }
    // This comes last because the size is worked out from the dimensions, depth and compression
    // set above.
    h.biSizeImage = std::uint32_t(DibImageSize(h));
    return info;
}

// Writes the bitmap as an uncompressed file. The whole file is built in memory first, so nothing
// is written when the bitmap is empty or its format does not fit.
bool SaveBmpFile(const std::string& path, const DibSection& dib)
{
    if (dib.image.isNull())
        return false;
    const int bits = dib.bitCount;
    const QImage::Format f = dib.image.format();
    // The row code below reads the image by bitCount alone. A depth that disagrees with the real
    // pixel format would make it misread the pixels or run past the end of a row.
    const bool fits = (bits == 1 && f == QImage::Format_Mono) ||
                      ((bits == 4 || bits == 8) && f == QImage::Format_Indexed8) ||
                      (bits == 16 && (f == QImage::Format_RGB555 || f == QImage::Format_RGB16)) ||
                      (bits == 24 && f == QImage::Format_RGB888) ||
                      (bits == 32 && (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32));
    if (!fits)
        return false;
    const DibInfo info = MakeDibInfo(dib);
    const BitmapInfoHeader& h = info.header;
    const std::uint32_t tableSize = DibColorTableSize(h);

    std::string out;
    out.reserve(std::size_t(DibTotalSize(h) + 14));
    // Low byte first, this gives the letters B and M that open a bitmap file.
    put16(out, 0x4D42);
    put32(out, std::uint32_t(DibTotalSize(h) + 14));
    put16(out, 0);
    put16(out, 0);
    // Where the pixels start: past the file header, the information header, the masks and the
    // table. With a 40-byte header and 256 colours that is 1024 + 40 + 14 = 1078.
    put32(out, tableSize + h.biSize + 14);
    put32(out, h.biSize);
    put32(out, std::uint32_t(h.biWidth));
    put32(out, std::uint32_t(h.biHeight));
    put16(out, h.biPlanes);
    put16(out, h.biBitCount);
    put32(out, h.biCompression);
    put32(out, h.biSizeImage);
    put32(out, std::uint32_t(h.biXPelsPerMeter));
    put32(out, std::uint32_t(h.biYPelsPerMeter));
    put32(out, h.biClrUsed);
    put32(out, h.biClrImportant);
    for (std::uint32_t m : info.masks)
        put32(out, m);
    // The table size includes the 12 mask bytes just written, so they come off before counting
    // colours: (1036 - 12) / 4 = 256.
    const std::size_t entries = (tableSize - (h.biCompression == gdi::BI_BITFIELDS ? 12 : 0)) / 4;
    for (std::size_t i = 0; i < entries; ++i)
        put32(out, i < info.colors.size() ? info.colors[i] : 0);

    const int w = dib.image.width(), ht = dib.image.height();
    const std::size_t stride = std::size_t(strideOf(std::uint64_t(bits) * w));
    std::string row(stride, '\0');
    // The image has its top row first and the file its bottom row first, so the rows are walked
    // backwards.
    for (int y = ht - 1; y >= 0; --y) {
        // The 4-bit case ORs into the row, so what the previous row left has to be cleared.
        std::fill(row.begin(), row.end(), '\0');
        const uchar* src = dib.image.constScanLine(y);
        switch (bits) {
        case 1:
            std::memcpy(row.data(), src, std::size_t((w + 7) / 8));
            break;
        case 4:
            // Two pixels share a byte, the left one in the high half: indices 3 and 10 become
            // 0x3A.
            for (int x = 0; x < w; ++x)
                row[x / 2] = char(row[x / 2] | ((src[x] & 0x0F) << ((x % 2) ? 0 : 4)));
            break;
        case 8:
            std::memcpy(row.data(), src, std::size_t(w));
            break;
        case 16:
            std::memcpy(row.data(), src, std::size_t(w) * 2);
            break;
        case 24:
            // Qt keeps these pixels as red, green, blue, and the file wants blue first.
            for (int x = 0; x < w; ++x) {
                row[3 * x] = char(src[3 * x + 2]);
                row[3 * x + 1] = char(src[3 * x + 1]);
                row[3 * x + 2] = char(src[3 * x]);
            }
            break;
        case 32: {
            const QRgb* px = reinterpret_cast<const QRgb*>(src);
            // Only three of the four bytes are set; the fourth stays 0, so alpha is not saved.
            for (int x = 0; x < w; ++x) {
                row[4 * x] = char(qBlue(px[x]));
                row[4 * x + 1] = char(qGreen(px[x]));
                row[4 * x + 2] = char(qRed(px[x]));
            }
            break;
        }
        }
        out += row;
    }

    // written beside the target and put in its place only when complete
    std::string reason;
    return vemo::SaveWholeFile(QString::fromLocal8Bit(path.c_str()), out, reason);
}

// Reads a file and leaves the decoding to LoadBmpData. Both outputs are cleared first, so after a
// failure the bitmap is null and the palette empty, never left over from an earlier load. The
// palette and the error text are optional.
bool LoadBmpFile(const std::string& path, std::unique_ptr<DibSection>& bitmap,
                 std::vector<PaletteEntry>* palette, std::string* error)
{
    bitmap.reset();
    if (palette)
        palette->clear();
    QFile f(QString::fromLocal8Bit(path.c_str()));
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = vemo::strFormat("Cannot open the bitmap file \"%s\".", path.c_str());
        return false;
    }
    const qint64 limit = 512ll << 20;
    // The size is tested before reading, so a huge file is refused without taking memory for it.
    // The limit is 512 MiB.
    if (f.size() > limit) {
        if (error)
            *error = vemo::strFormat("The bitmap file \"%s\" is too large.", path.c_str());
        return false;
    }
    QByteArray data = f.readAll();
    if (!LoadBmpData(std::string(data.constData(), std::size_t(data.size())), path, bitmap, error))
        return false;
    if (palette)
        *palette = CreateBitmapPalette(*bitmap);
    return true;
}

namespace {

// The input bytes and where to report problems. It does not own the bytes, which must outlive it.
// The result of fail is always false, so a check can report and leave in one statement.
struct BmpReader
{
    const unsigned char* d;
    std::size_t n;
    std::string name;
    std::string* error;

    bool fail(const char* why)
    {
        if (error)
            *error = vemo::strFormat("The bitmap file \"%s\" is not valid: %s.", name.c_str(), why);
        return false;
    }
};

// Decodes run-length pixel data into an index image; false when the data end before the bitmap does.
bool decodeRle(const unsigned char* p, std::size_t n, bool four, QImage& img, int height)
{
    const int w = img.width();
    int x = 0, row = 0; // row 0 is the bottom line
    std::size_t i = 0;
    // Pixels outside the bitmap are dropped but still move the column on, so a run that is too
    // long cannot write past its row.
    auto put = [&](int v) {
        if (x < w && row < height)
            img.scanLine(height - 1 - row)[x] = uchar(v);
        ++x;
    };
    while (i + 1 < n) {
        const int count = p[i], value = p[i + 1];
        i += 2;
        if (count > 0) {
            // In 4-bit data one byte holds two colours that take turns, high half first: count 5
            // with value 0x4A gives 4, 10, 4, 10, 4.
            for (int k = 0; k < count; ++k)
                put(four ? ((k % 2) ? (value & 0x0F) : (value >> 4)) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++row;
        } else if (value == 1) { // end of bitmap
            return true;
        } else if (value == 2) { // delta
            if (i + 1 >= n)
                return false;
            // Moves right and up without drawing; the skipped pixels keep the index the image was
            // filled with.
            x += p[i];
            row += p[i + 1];
            i += 2;
        } else { // absolute run of `value` pixels, padded to a word
            // Five 4-bit pixels take (5 + 1) / 2 = 3 bytes. The length is tested before any is
            // read, and the step below rounds up to 4 to reach the next pair.
            const std::size_t bytes = four ? (std::size_t(value) + 1) / 2 : std::size_t(value);
            if (i + bytes > n)
                return false;
            for (int k = 0; k < value; ++k)
                put(four ? ((k % 2) ? (p[i + k / 2] & 0x0F) : (p[i + k / 2] >> 4)) : p[i + k]);
            i += (bytes + 1) & ~std::size_t(1);
        }
        // Equal to the height is still fine: an end of line after the top row leads there, and the
        // end-of-bitmap mark may follow.
        if (row > height)
            return true;
    }
    return false;
}

} // namespace

// Decodes a bitmap file held in memory. Headers, masks, colour table and pixel lengths are each
// tested against the real number of bytes before they are read. Rows end up top first, whatever
// their order in the file. The bitmap is handed over only at the very end, so it stays null on
// failure; the name serves only the error text.
bool LoadBmpData(const std::string& bytes, const std::string& name, std::unique_ptr<DibSection>& bitmap,
                 std::string* error)
{
    bitmap.reset();
    BmpReader r{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), name, error};
    const unsigned char* d = r.d;
    const std::size_t n = r.n;
    // Eighteen bytes cover the 14-byte file header and the 4-byte header size read just below.
    if (n < 18 || d[0] != 'B' || d[1] != 'M')
        return r.fail("no bitmap file header");
    const std::uint32_t fileSize = get32(d + 2);
    const std::uint32_t offBits = get32(d + 10);
    const std::uint32_t hs = get32(d + 14);
    // Extra bytes after the stated size are accepted; only a shortage is refused.
    if (fileSize > n)
        return r.fail("the file is shorter than its header says");
    if (hs != 12 && hs != 40 && hs != 52 && hs != 56 && hs != 108 && hs != 124)
        return r.fail("unknown information header size");
    if (14 + std::size_t(hs) > n)
        return r.fail("the information header is cut short");

    std::int64_t width, height;
    int planes, bits;
    std::uint32_t comp = gdi::BI_RGB, sizeImage = 0, clrUsed = 0;
    std::uint32_t masks[3] = {0, 0, 0};
    std::size_t tableAt = 14 + hs;
    int entrySize = 4;
    const unsigned char* h = d + 14;
    // The oldest header has unsigned 16-bit sizes, so it cannot be top-down, and its colours take
    // 3 bytes instead of 4.
    if (hs == 12) {
        width = get16(h + 4);
        height = get16(h + 6);
        planes = get16(h + 8);
        bits = get16(h + 10);
        entrySize = 3;
    } else {
        // The cast to signed keeps a negative height, which marks a top-down bitmap. The 64-bit
        // variable then lets it be negated without overflow.
        width = std::int32_t(get32(h + 4));
        height = std::int32_t(get32(h + 8));
        planes = get16(h + 12);
        bits = get16(h + 14);
        comp = get32(h + 16);
        sizeImage = get32(h + 20);
        clrUsed = get32(h + 32);
        if (comp == gdi::BI_BITFIELDS) {
            const unsigned char* m = h + 40;
            // After a 40-byte header the masks are separate data and push the colour table 12
            // bytes on. Longer headers contain them at the same offset, so there the table does
            // not move.
            if (hs == 40) {
                if (tableAt + 12 > n)
                    return r.fail("the colour masks are cut short");
                tableAt += 12;
            }
            masks[0] = get32(m), masks[1] = get32(m + 4), masks[2] = get32(m + 8);
        }
    }
    const bool topDown = height < 0;
    if (topDown)
        height = -height;
    if (width <= 0 || height <= 0)
        return r.fail("zero or negative size");
    if (planes != 1)
        return r.fail("the number of planes is not 1");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return r.fail("unsupported bits per pixel");
    if (!(comp == gdi::BI_RGB || (comp == gdi::BI_RLE8 && bits == 8) || (comp == gdi::BI_RLE4 && bits == 4) ||
          (comp == gdi::BI_BITFIELDS && (bits == 16 || bits == 32))))
        return r.fail("unsupported compression");
    if ((comp == gdi::BI_RLE8 || comp == gdi::BI_RLE4) && topDown)
        return r.fail("a compressed bitmap cannot be top-down");
    // Each side is limited first, so the product is at most 2^30. The area limit of 2^28 pixels
    // allows 16384 by 16384.
    if (width > 32768 || height > 32768 || width * height > (1ll << 28))
        return r.fail("the bitmap is too large");
    // Run-length data of a few bytes can claim any size: a compressed bitmap stays far smaller.
    if ((comp == gdi::BI_RLE8 || comp == gdi::BI_RLE4) && width * height > kMaxCompressedBitmapPixels)
        return r.fail("the bitmap is too large");

    QList<QRgb> table;
    if (bits <= 8) {
        // A count of 0 means the full table, such as 16 colours for 4 bits.
        std::uint32_t entries = clrUsed ? clrUsed : (1u << bits);
        if (entries > 256)
            return r.fail("too many colours");
        if (tableAt + std::size_t(entries) * entrySize > n)
            return r.fail("the colour table is cut short");
        for (std::uint32_t i = 0; i < entries; ++i) {
            const unsigned char* e = d + tableAt + i * entrySize;
            table.push_back(qRgb(e[2], e[1], e[0]));
        }
        // indices beyond the table show black
        while (table.size() < (1 << bits))
            table.push_back(qRgb(0, 0, 0));
    }
    // This must come before the subtraction that gives avail, which would otherwise wrap round to
    // a huge length.
    if (offBits >= n)
        return r.fail("the pixel data offset lies past the end");
    if (offBits < 14 + hs)
        return r.fail("the pixel data offset lies inside the header");
    if (sizeImage && std::uint64_t(offBits) + sizeImage > n)
        return r.fail("the pixel data are shorter than the header says");

    const int w = int(width), ht = int(height);
    const std::uint64_t stride = strideOf(std::uint64_t(bits) * w);
    const unsigned char* pix = d + offBits;
    const std::size_t avail = n - offBits;

    auto dib = std::make_unique<DibSection>();
    dib->bitCount = bits;
    if (comp == gdi::BI_RLE8 || comp == gdi::BI_RLE4) {
        // Both run-length kinds unpack to one byte per pixel, 4-bit data included.
        dib->image = QImage(w, ht, QImage::Format_Indexed8);
        if (dib->image.isNull())
            return r.fail("not enough memory");
        // Deltas and early line ends leave pixels unwritten; they show colour 0.
        dib->image.fill(0);
        dib->image.setColorTable(table);
        // A stated size was tested against the file above; without one, everything up to the end
        // of the data is offered to the decoder.
        const std::size_t len = sizeImage ? std::size_t(sizeImage) : avail;
        if (!decodeRle(pix, len, comp == gdi::BI_RLE4, dib->image, ht))
            return r.fail("the compressed pixel data are cut short");
        bitmap = std::move(dib);
        return true;
    }
    // From here on each row can be read in full, so the copying below needs no length tests.
    if (stride * std::uint64_t(ht) > avail)
        return r.fail("the pixel data are cut short");

    // Plain files carry no masks, so the standard layouts are filled in: 5-5-5 for 16 bits and
    // 8-8-8 for 32.
    if (bits == 16 && comp == gdi::BI_RGB)
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    if (bits == 32 && comp == gdi::BI_RGB)
        masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;

    // RGB32 remains for 32-bit files and for 16-bit files whose masks match neither 5-5-5 nor
    // 5-6-5; those pixels are converted one by one.
    QImage::Format fmt = QImage::Format_RGB32;
    if (bits == 1)
        fmt = QImage::Format_Mono;
    else if (bits <= 8)
        fmt = QImage::Format_Indexed8;
    else if (bits == 16 && masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F)
        fmt = QImage::Format_RGB555;
    else if (bits == 16 && masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F)
        fmt = QImage::Format_RGB16;
    else if (bits == 24)
        fmt = QImage::Format_RGB888;
    dib->image = QImage(w, ht, fmt);
    if (dib->image.isNull())
        return r.fail("not enough memory");
    if (bits <= 8)
        dib->image.setColorTable(table);
    if (fmt == QImage::Format_RGB555 || fmt == QImage::Format_RGB16 || bits == 32) {
        dib->bitfields = true;
        std::memcpy(dib->masks, masks, sizeof masks);
    }
    // Such a 16-bit bitmap has been widened, so the depth has to follow the image: SaveBmpFile
    // refuses a depth that does not match the format.
    if (fmt == QImage::Format_RGB32 && bits == 16)
        dib->bitCount = 32, dib->masks[0] = 0xFF0000, dib->masks[1] = 0xFF00, dib->masks[2] = 0xFF;
    // The stored masks describe the converted image. The local ones still hold the file's layout,
    // which the pixel loop needs.
    if (bits == 32)
        dib->masks[0] = 0xFF0000, dib->masks[1] = 0xFF00, dib->masks[2] = 0xFF;

    for (int y = 0; y < ht; ++y) {
        // In a bottom-up file of 3 rows, image row 0 comes from file row 2.
        const unsigned char* src = pix + std::size_t(topDown ? y : ht - 1 - y) * stride;
        uchar* dst = dib->image.scanLine(y);
        switch (bits) {
        case 1:
            std::memcpy(dst, src, std::size_t((w + 7) / 8));
            break;
        case 4:
            for (int x = 0; x < w; ++x)
                dst[x] = (x % 2) ? (src[x / 2] & 0x0F) : (src[x / 2] >> 4);
            break;
        case 8:
            std::memcpy(dst, src, std::size_t(w));
            break;
        case 24:
            for (int x = 0; x < w; ++x) {
                dst[3 * x] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x];
            }
            break;
        default:
            // These two layouts match Qt's own bit for bit and are copied; anything else is taken
            // apart by its masks and rebuilt as opaque pixels.
            if (fmt == QImage::Format_RGB555 || fmt == QImage::Format_RGB16) {
                std::memcpy(dst, src, std::size_t(w) * 2);
            } else {
                QRgb* out = reinterpret_cast<QRgb*>(dst);
                for (int x = 0; x < w; ++x) {
                    const std::uint32_t px = bits == 16 ? get16(src + 2 * x) : get32(src + 4 * x);
                    out[x] = qRgb(channel(px, masks[0]), channel(px, masks[1]), channel(px, masks[2]));
                }
            }
            break;
        }
    }
    bitmap = std::move(dib);
    return true;
}

// Draws the whole bitmap stretched to the rectangle, whose right and bottom edges lie just outside
// it: left 10 and right 30 make 20 pixels. False when there is no context, painter or image.
bool DrawDibSection(CDC* dc, const DibSection& dib, const RECT& dest)
{
    QPainter* p = dc ? dc->Painter() : nullptr;
    if (!p || dib.image.isNull())
        return false;
    p->drawImage(QRect(dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top), dib.image);
    return true;
}

// Has to be called straight after the failure, before another call changes errno. The number shown
// is errno.
void ShowLastErrorBox(const std::string& operation)
{
    // Saved first, because building the texts below may itself change errno.
    const int code = errno;
    std::string text = std::strerror(code);
    if (text.size() > 255)
        text.resize(255);
    vemo::showMessage(vemo::MessageKind::Information,
                      vemo::strFormat("%s failed: GetLastError returned %u\n%s", operation.c_str(),
                                      unsigned(code), text.c_str()),
                      "Error");
}
