#pragma once
// Device-independent bitmaps: sections of 1, 4, 8, 16, 24 or 32 bits per pixel held in a QImage,
// their header arithmetic, the default palette, and the bitmap-file reader and writer.
#include <QImage>
#include <QRect>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/GrafUtilTypes.h"

class CDC;

namespace gdi {
constexpr std::uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3;
}

// The 40-byte information header of a bitmap file, field for field.
struct BitmapInfoHeader
{
    std::uint32_t biSize = 40;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 1;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = gdi::BI_RGB;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};

// One palette or colour-table entry.
struct PaletteEntry
{
    std::uint8_t red = 0, green = 0, blue = 0, flags = 0;
};

// A DIB section: the pixels in a QImage whose format matches the depth (4 bits are held one index a
// byte), the depth itself and, for 16 and 32 bits, the colour masks.
struct DibSection
{
    QImage image;
    int bitCount = 0;
    std::uint32_t masks[3] = {0, 0, 0};
    bool bitfields = false;
};

// Header, masks and colour table of a DIB section.
struct DibInfo
{
    BitmapInfoHeader header;
    std::vector<std::uint32_t> masks;  // three for BI_BITFIELDS
    std::vector<std::uint32_t> colors; // RGBQUAD values (blue in the low byte)
};

std::unique_ptr<DibSection> CreateDibSection(int width, int height, int bitsPerPixel);
// As CreateDibSection, without the failure box (null when it fails); usable off the main thread.
std::unique_ptr<DibSection> CreateDibSectionQuietly(int width, int height, int bitsPerPixel);
std::vector<PaletteEntry> CreateDefaultPalette();
std::unique_ptr<DibSection> CreateScreenCompatibleDib(int width, int height);
std::uint32_t DibColorTableSize(const BitmapInfoHeader& h);
std::uint64_t DibImageSize(const BitmapInfoHeader& h);
std::uint64_t DibTotalSize(const BitmapInfoHeader& h);
unsigned char* GetDibBits(DibSection& dib);
std::vector<PaletteEntry> CreateBitmapPalette(const DibSection& dib);
DibInfo MakeDibInfo(const DibSection& dib);

// Reads a bitmap file. On failure returns false, leaves bitmap (and palette) empty and, when error is
// given, says why, naming the file.
bool LoadBmpFile(const std::string& path, std::unique_ptr<DibSection>& bitmap,
                 std::vector<PaletteEntry>* palette = nullptr, std::string* error = nullptr);
// Reads a bitmap file held in memory (name is used in messages).
bool LoadBmpData(const std::string& bytes, const std::string& name, std::unique_ptr<DibSection>& bitmap,
                 std::string* error = nullptr);
bool SaveBmpFile(const std::string& path, const DibSection& dib);
bool DrawDibSection(CDC* dc, const DibSection& dib, const RECT& dest);
void ShowLastErrorBox(const std::string& operation);
