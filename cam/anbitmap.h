#pragma once
// A BITMAP: entry of a CAM symbol: a 256-colour device-independent bitmap held as the bytes of its
// four hexadecimal text sections (file header, info header, colour table, pixels).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

class cStdioFileArray;

class anbitmap
{
public:
    // Result codes of the readers.
    enum Result {
        kOk = 0,
        kFormatError = 8,
        kNoRoom = 9,
        kOddDigit = 10,
        kLineOk = 11,
        kBadLineEnd = 12,
        kNoInfoHeader = 13,
        kSectionNotFound = 14,
    };
    static constexpr int kFileHeaderSize = 14;
    static constexpr int kInfoHeaderSize = 40;
    static constexpr int kColourTableSize = 1024;
    static constexpr int kPixelRoom = 50000;

    explicit anbitmap(const std::string& name);
    anbitmap(const anbitmap&) = delete;
    anbitmap& operator=(const anbitmap&) = delete;
    virtual ~anbitmap() = default;

    // Reads the four sections from the line after the BITMAP: line; stops before ENDBITMAP:.
    int readBitMapTextFromFile(cStdioFileArray& reader);
    int readBitMapTextFromStringArray(const std::vector<std::string>& lines);
    void WriteToStringArray(std::vector<std::string>& out) const;

    std::string GetName() const { return myName; }
    std::string GetErrorText() const { return myErrorText; }
    bool IsLoaded() const { return myLoaded; }

    // BITMAPINFO: the info header followed by the 256-entry colour table.
    const unsigned char* GetBitmapInfo() const { return myInfo.data(); }
    const unsigned char* GetColourTable() const { return myInfo.data() + kInfoHeaderSize; }
    const std::vector<unsigned char>& GetFileHeader() const { return myFileHeader; }
    const std::vector<unsigned char>& GetPixels() const { return myPixels; }
    int GetWidth() const { return myWidth; }
    int GetHeight() const { return myHeight; }
    int GetColourCount() const { return myColourCount; }
    int GetFileHeaderByteCount() const { return myFileHeaderByteCount; }
    int GetInfoHeaderByteCount() const { return myInfoHeaderByteCount; }
    int GetColourTableByteCount() const { return myColourTableByteCount; }
    int GetPixelByteCount() const { return myPixelByteCount; }

    // The picture as a 32-bit image, made once from what was read: every copy shares its pixels. Only
    // the bytes actually read are used: pixels beyond them are colour 0, and sizes or depths the data
    // cannot describe give a null image.
    QImage ToImage() const;

    // Decodes one hex line into buffer from count on, room bytes in all; kLineOk or a failure code.
    static int DecodeHexLine(const std::string& line, unsigned char* buffer, int& count, int room);

private:
    int Fail(cStdioFileArray& reader, const std::string& message, int code);
    void AppendHexLines(std::vector<std::string>& out, const unsigned char* bytes, int count) const;
    QImage makeImage() const;

    std::vector<unsigned char> myFileHeader;
    std::vector<unsigned char> myInfo;
    int myColourCount = 0;
    int myWidth = 0;
    int myHeight = 0;
    int myPixelByteCount = 0;
    int myFileHeaderByteCount = 0;
    int myInfoHeaderByteCount = 0;
    int myColourTableByteCount = 0;
    std::vector<unsigned char> myPixels;
    bool myLoaded = false;
    int myHexBytesPerLine = 50;
    std::string myName;
    std::string myErrorText;
    mutable QImage myImage;
    mutable bool myImageMade = false;
};
