/*
 * Reads a bitmap spelled out as hexadecimal text, writes it back in the same form and turns it
 * into a QImage on request. A read resets the state, then decodes file header, info header, colour
 * table and pixels in that order through one line decoder, which fills a buffer and advances its
 * byte count. myLoaded is set only at the end of a complete read, and without it no image is made.
 * The image is built at the first request and kept until the next read.
 */
#include "cam/anbitmap.h"
#include "foundation/core/NameNumber.h"

#include "cam/CamWordStream.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/cStdioFileArray.h"
#include "foundation/core/ip_parse.h"

#include <cstring>

namespace {

constexpr int kLineLimit = 199;
// With four bytes a pixel in the RGB32 image, this side limit caps the picture at 400 million
// bytes.
constexpr int kMaxImageSide = 10000;

ip_parse& bitmapParser()
{
    static ip_parse parser(KeywordTable, " \t");
    return parser;
}

bool isWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Putting the value together byte by byte, lowest first, works at any address and with any byte
// order of the machine. The hex bytes 10 27 00 00 give 10000, and FF FF FF FF gives -1.
std::int32_t readInt32(const unsigned char* p)
{
    return static_cast<std::int32_t>(std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) |
                                     (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24));
}

std::string stripLineEnd(std::string line)
{
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    // A file written with carriage returns keeps them on Linux.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace

anbitmap::anbitmap(const std::string& name) : myName(name) {}

// Adds the bytes of one line behind the count bytes already in the buffer. After the digit pairs
// the line may end or carry two backslashes, with white space before them if wanted; white space
// without them is an error. Bytes decoded before an error stay counted.
int anbitmap::DecodeHexLine(const std::string& line, unsigned char* buffer, int& count, int room)
{
    if (count >= room)
        return kNoRoom;
    const size_t n = line.size();
    size_t pos = 0;
    bool scanRest = false;
    while (pos < n) {
        char c = line[pos];
        int hi = vemo::hexDigitValue(c);
        if (hi >= 0) {
            int lo = pos + 1 < n ? vemo::hexDigitValue(line[pos + 1]) : -1;
            if (lo < 0)
                return kOddDigit;
            buffer[count++] = static_cast<unsigned char>(hi * 16 + lo);
            pos += 2;
            if (count >= room) {
                // Digits beyond the last free byte fall to the check below and give kBadLineEnd,
                // not kNoRoom.
                scanRest = pos < n;
                break;
            }
            continue;
        }
        if (isWhite(c)) {
            scanRest = true;
            break;
        }
        if (c == '\\')
            return pos + 1 < n && line[pos + 1] == '\\' ? kLineOk : kBadLineEnd;
        return kBadLineEnd;
    }
    if (!scanRest)
        return kLineOk;
    while (pos < n && isWhite(line[pos]))
        ++pos;
    if (pos < n && line[pos] == '\\' && pos + 1 < n && line[pos + 1] == '\\')
        return kLineOk;
    return kBadLineEnd;
}

int anbitmap::Fail(cStdioFileArray& reader, const std::string& message, int code)
{
    vemo::reportReadError(myErrorText, reader, message);
    return code;
}

int anbitmap::readBitMapTextFromStringArray(const std::vector<std::string>& lines)
{
    cStdioFileArray reader;
    reader.LoadFromStringArray("memoryfile.mem", lines, 1, static_cast<int>(lines.size()) + 1);
    return readBitMapTextFromFile(reader);
}

int anbitmap::readBitMapTextFromFile(cStdioFileArray& reader)
{
    // The buffers get their full size filled with zeros, so header fields and colours the text
    // leaves out read as 0.
    myFileHeader.assign(kFileHeaderSize, 0);
    myInfo.assign(kInfoHeaderSize + kColourTableSize, 0);
    myPixels.clear();
    myColourCount = myWidth = myHeight = 0;
    myPixelByteCount = myFileHeaderByteCount = myInfoHeaderByteCount = myColourTableByteCount = 0;
    myErrorText.clear();
    myLoaded = false;
    myImage = QImage();
    myImageMade = false;

    ip_parse& parser = bitmapParser();
    const std::string path = reader.GetFilePath();
    const char* name = myName.c_str();

    auto readLine = [&](std::string& line) { return reader.ReadNextLine(line, kLineLimit) > 0; };
    auto premature = [&]() {
        vemo::reportReadError(
            myErrorText, reader,
            vemo::strFormat("Premature end of file reached, line %d. \n", reader.GetLineNumber()));
    };
    auto endOfFile = [&]() {
        premature();
        return Fail(
            reader,
            vemo::strFormat("File %s bitmap %s is not a correctly formatted bitmap\n", path.c_str(), name),
            kFormatError);
    };
    auto firstWord = [&](const std::string& line) {
        int pos = 0;
        return parser.ExtractNextWord(line, pos);
    };
    // The first word of the next line that has one.
    auto nextWord = [&](std::string& word) {
        std::string line;
        while (readLine(line)) {
            if (parser.CountWords(line) > 0) {
                word = firstWord(line);
                return true;
            }
        }
        return false;
    };

    // The first line with a word must be the file header marker, so the caller has to have read
    // past the SYMBOL and BITMAP lines that WriteToStringArray puts before it.
    std::string word;
    if (!nextWord(word))
        return endOfFile();
    if (parser.GetTokenCodeOfString(word) != kw::BEGIN_BITMAP_FILE_HEADER)
        return Fail(reader,
                    vemo::strFormat("File %s Token %s is illegal expected %s\n", reader.GetFileName().c_str(),
                                    word.c_str(), "BEGIN_BITMAP_FILE_HEADER:"),
                    kFormatError);
    for (;;) {
        if (!nextWord(word))
            return endOfFile();
        if (word == "END_BITMAP_FILE_HEADER:")
            break;
        // Only the first word of a line is decoded here, while the sections below decode whole
        // lines.
        int r = DecodeHexLine(word, myFileHeader.data(), myFileHeaderByteCount, kFileHeaderSize);
        if (r != kLineOk)
            return Fail(reader,
                        vemo::strFormat("File %s bitmap %s is not a correctly formatted bitmap\n",
                                        path.c_str(), name),
                        r);
    }

    // Skips lines until one starts with the begin marker, then decodes up to the end marker. A
    // missing begin marker gives notFoundCode, a missing end marker kFormatError. The end marker
    // must be the whole line; with a trailing blank it would be decoded as hex and fail.
    auto section = [&](const char* begin, const char* end, unsigned char* buffer, int room, int& count,
                       const char* notFound, int notFoundCode, const char* problem) {
        std::string line;
        for (;;) {
            if (!readLine(line)) {
                premature();
                return Fail(reader, vemo::strFormat(notFound, path.c_str(), name), notFoundCode);
            }
            if (firstWord(line) == begin)
                break;
        }
        for (;;) {
            if (!readLine(line))
                return endOfFile();
            line = stripLineEnd(line);
            if (line == end)
                return static_cast<int>(kOk);
            int r = DecodeHexLine(line, buffer, count, room);
            if (r != kLineOk)
                return Fail(reader, vemo::strFormat(problem, path.c_str(), name), r);
        }
    };

    int r =
        section("BEGIN_BITMAPINFOHEADER:", "END_BITMAPINFOHEADER:", myInfo.data(), kInfoHeaderSize,
                myInfoHeaderByteCount, "File %s bitmap %s: can't locate beginning of BITMAP infor header\n",
                kNoInfoHeader, "File %s bitmap %s: Problem parsing info header\n");
    if (r != kOk)
        return r;
    // The table starts at a fixed place behind the room for the info header, even when that header
    // came with fewer bytes.
    r = section("BEGIN_BITMAP_COLOR_MAP_TABLE:", "END_BITMAP_COLOR_MAP_TABLE:",
                myInfo.data() + kInfoHeaderSize, kColourTableSize, myColourTableByteCount,
                "File %s bitmap %s: can't locate beginning of Color Table\n", kSectionNotFound,
                "File %s bitmap %s: Problem parsing Color Table\n");
    if (r != kOk)
        return r;
    // The pixel count is known only at the end marker, so the data goes into a buffer of the
    // largest size and only the filled part is kept.
    std::vector<unsigned char> work(kPixelRoom);
    r = section("BEGIN_BITMAP_DATA:", "END_BITMAP_DATA:", work.data(), kPixelRoom, myPixelByteCount,
                "File %s bitmap %s: Can't Find beginning of bitmap data\n", kSectionNotFound,
                "File %s bitmap %s: Problem parsing bitmap data\n");
    if (r != kOk)
        return r;
    myPixels.assign(work.begin(), work.begin() + myPixelByteCount);

    // These are the offsets of width, height and used colours in a BITMAPINFOHEADER. A negative
    // height keeps its sign here.
    myWidth = readInt32(myInfo.data() + 4);
    myHeight = readInt32(myInfo.data() + 8);
    myColourCount = readInt32(myInfo.data() + 32);
    myLoaded = true;
    return kOk;
}

// With 16 bytes a line, 40 bytes give lines of 16, 16 and 8. myHexBytesPerLine must be above 0, or
// the loop would not advance.
void anbitmap::AppendHexLines(std::vector<std::string>& out, const unsigned char* bytes, int count) const
{
    static const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < count; i += myHexBytesPerLine) {
        std::string line;
        for (int k = i; k < count && k < i + myHexBytesPerLine; ++k) {
            line += digits[bytes[k] >> 4];
            line += digits[bytes[k] & 15];
        }
        out.push_back(line + "\n");
    }
}

// Writes the sections in the order the read demands. The byte counts set the lengths, so the zeros
// that fill up the buffers are not written.
void anbitmap::WriteToStringArray(std::vector<std::string>& out) const
{
    ip_parse& p = bitmapParser();
    const std::string rule = "//------------------------------------------------------\n";
    out.push_back(rule);
    out.push_back(vemo::strFormat("\n%s \n", p.GetKeywordText(kw::SYMBOL).c_str()));
    out.push_back(vemo::strFormat("%s \"%s\" \n", p.GetKeywordText(kw::BITMAP).c_str(), myName.c_str()));
    const unsigned char* info = myInfo.empty() ? nullptr : myInfo.data();
    out.push_back("BEGIN_BITMAP_FILE_HEADER:\n");
    if (!myFileHeader.empty())
        AppendHexLines(out, myFileHeader.data(), myFileHeaderByteCount);
    out.push_back("END_BITMAP_FILE_HEADER:\n\n");
    out.push_back("BEGIN_BITMAPINFOHEADER:\n");
    if (info)
        AppendHexLines(out, info, myInfoHeaderByteCount);
    out.push_back("END_BITMAPINFOHEADER:\n\n");
    out.push_back("BEGIN_BITMAP_COLOR_MAP_TABLE:\n");
    if (info)
        AppendHexLines(out, info + kInfoHeaderSize, myColourTableByteCount);
    out.push_back("END_BITMAP_COLOR_MAP_TABLE:\n\n");
    out.push_back("BEGIN_BITMAP_DATA:\n");
    AppendHexLines(out, myPixels.data(), myPixelByteCount);
    out.push_back("END_BITMAP_DATA:\n\n");
    out.push_back(vemo::strFormat("\n%s \n", p.GetKeywordText(kw::ENDBITMAP).c_str()));
    out.push_back(vemo::strFormat("\n%s \n", p.GetKeywordText(kw::ENDSYMBOL).c_str()));
    out.push_back("\n" + rule);
}

// A failed attempt is remembered too, since myImageMade and not the image is tested. It is not
// repeated until the next read clears the flag.
QImage anbitmap::ToImage() const
{
    if (!myImageMade) {
        myImage = makeImage();
        myImageMade = true;
    }
    return myImage;
}

QImage anbitmap::makeImage() const
{
    if (!myLoaded || myInfo.size() < static_cast<size_t>(kInfoHeaderSize + kColourTableSize))
        return QImage();
    const unsigned char* info = myInfo.data();
    int width = readInt32(info + 4);
    int height = readInt32(info + 8);
    int bitCount = info[14] | (info[15] << 8);
    int compression = readInt32(info + 16);
    // A negative height marks rows stored from the top down; otherwise the bottom row comes first.
    bool topDown = height < 0;
    if (topDown)
        height = -height;
    // Anything but uncompressed data of 8 or 24 bits a pixel gives a null image.
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide || compression != 0 ||
        (bitCount != 8 && bitCount != 24))
        return QImage();
    // Rows are padded to whole groups of four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31)
    // / 32 is 4, so a row takes 16 bytes.
    const size_t stride = ((static_cast<size_t>(width) * bitCount + 31) / 32) * 4;
    const unsigned char* table = info + kInfoHeaderSize;
    const size_t have = myPixels.size();
    // Pixel data shorter than the headers promise reads as 0 instead of running past the end.
    auto byteAt = [&](size_t offset) -> unsigned char { return offset < have ? myPixels[offset] : 0; };

    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // With height 3 in bottom-up order, image row 0 takes stored row 2.
        size_t row = static_cast<size_t>(topDown ? y : height - 1 - y) * stride;
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (bitCount == 8) {
                // A table entry is four bytes: blue, green, red and one that is not used here.
                const unsigned char* e = table + 4 * byteAt(row + static_cast<size_t>(x));
                line[x] = qRgb(e[2], e[1], e[0]);
            } else {
                size_t o = row + 3 * static_cast<size_t>(x);
                line[x] = qRgb(byteAt(o + 2), byteAt(o + 1), byteAt(o));
            }
        }
    }
    return image;
}
