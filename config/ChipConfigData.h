#pragma once
// The configuration data stream of one chip: a header naming the chip followed by update blocks that
// write runs of the 768-byte configuration image, with the same stream as C source lines beside it, and
// the writers of its output formats (hexadecimal text, Motorola S1/S2 records, binary, each also with
// mirrored bits).
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/Router.h"

class chip;

// One stretch of an image to rewrite: count bytes from byte `byte` of bank `bank` on.
struct ConfigurationRun
{
    uint8_t bank = 0;
    uint8_t byte = 0;
    uint8_t count = 0;
};

// A configuration file that could not be written; what() is the message the user sees.
class ConfigFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class ChipConfigData
{
public:
    // Format codes of the output files; 9 stands for an unknown extension.
    enum Format {
        kQcf = 0,
        kQcfReversed = 1,
        kMotorolaS1 = 2,
        kMotorolaS1Reversed = 3,
        kMotorolaS2 = 4,
        kMotorolaS2Reversed = 5,
        kBinary = 6,
        kBinaryReversed = 7,
        kUnknownFormat = 9
    };
    static constexpr uint8_t kSynch = 0xD5;
    static constexpr uint8_t kErrorByte = 0x2A;

    explicit ChipConfigData(bool readOverrides);
    virtual ~ChipConfigData();

    // The primary configuration of a routed chip; boardChipType is the type the board reports for the
    // position of a download, -1 when none.
    void BuildPrimaryConfiguration(chip& c, bool downloading, int boardChipType);
    void BuildFromImage(const ConfigurationImage& image, int chipType, int deviceId);
    // One block per run; a run of count 0 is skipped, or is 256 bytes long when countZeroIs256.
    void BuildUpdateData(const ConfigurationImage& image, int deviceId,
                         const std::vector<ConfigurationRun>& runs, bool countZeroIs256 = false);

    // Eight integers (0 or 1) per stream byte, the most significant bit first.
    std::vector<int> GetBitArray() const;
    std::string GetCSourceText() const { return cText; }
    const std::vector<uint8_t>& GetStream() const { return stream; }
    // The 768 image bytes of the last primary configuration, bank after bank (bank * 32 + byte).
    const std::vector<uint8_t>& GetImageBytes() const { return imageBytes; }

    // Writes the stream beside path and renames it over path, so a failed write leaves the old file;
    // throws ConfigFileError (also for a format outside 0..7, before anything is opened).
    void WriteToFile(const std::string& path, int format, int leadingPad, int trailingPad,
                     int startAddress) const;
    // The file's bytes for formats 0..7 (text with CR LF line ends).
    std::string FormatFileBytes(int format, int leadingPad, int trailingPad, int startAddress) const;
    // Formats 0..5 as text with line feeds; "Invalid Format" for any other code.
    std::string FormatText(int format, int leadingPad, int trailingPad, int startAddress) const;
    std::string FormatQcfText(bool reversed, int leadingPad, int trailingPad) const;
    std::string FormatSRecords(bool reversed, bool s2, int startAddress, int leadingPad,
                               int trailingPad) const;
    std::string WriteBinary(bool reversed, int leadingPad, int trailingPad) const;

    // "%02X" of the byte, mirrored first when asked; returns the byte as formatted.
    static uint8_t FormatHexByte(uint8_t byte, char& firstDigit, char& secondDigit, bool reversed);
    static uint8_t ReverseByte(uint8_t byte);
    static int GetFormatFromExtension(const std::string& extension);
    static std::string GetExtensionForFormat(int format);

    // The version nibbles of the two chip families (3 and 8 unless the settings file overrides them).
    int GetKpx10Version() const { return kpx10Version; }
    int GetKpx11Version() const { return kpx11Version; }
    // How a download asks whether the board is a DVK board; none set answers no.
    void SetDvkBoardCheck(std::function<bool()> check) { dvkCheck = std::move(check); }

    // Image bytes of the chip-level settings.
    static void StoreChipSettings(const chip& c, ConfigurationImage& image, bool downloading);

private:
    void Reset();
    void ReadVersionOverrides();
    void AppendImage(const ConfigurationImage& image);
    void AppendByte(uint8_t b) { stream.push_back(b); }
    void WritePrimaryHeader(int chipType, int deviceId, int control, bool downloading, int boardChipType);
    void WriteShortHeader(int deviceId);
    void WriteUpdateBlocks();
    void WriteRunBlocks(const ConfigurationImage& image, const std::vector<ConfigurationRun>& runs,
                        bool countZeroIs256);
    void WriteUpdateBlock(const std::vector<uint8_t>& data, int bank, int byte);
    void WriteUpdateBlockStart(int count, int bank, int byte);
    void WriteUpdateBlockData(const std::vector<uint8_t>& data);
    void WriteErrorByte();
    void WriteByteNumberText();
    void CompleteCText();
    bool IsDvkBoard() const;
    void headerLine(uint8_t value, const char* label);

    std::vector<uint8_t> stream;
    std::vector<uint8_t> imageBytes;
    std::string cText;
    std::string indent = "   ";
    bool readOverrides = false;
    size_t lastBlockStart = 0;
    bool hasBlock = false;
    size_t placeholderPos = std::string::npos;
    int kpx10Version = 3;
    int kpx11Version = 8;
    std::function<bool()> dvkCheck;
};
