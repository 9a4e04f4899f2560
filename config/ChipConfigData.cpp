/*
 * Turns a configuration image into a byte stream and, in step with it, the same bytes as commented
 * C source text. Each Build method calls Reset, writes a header and then the update blocks, so the
 * getters and formatters describe the latest build. Whether a block has a successor is known only
 * when the next one begins, so lastBlockStart and placeholderPos remember where to patch the
 * previous block in stream and cText. The formatters read stream without changing it, and
 * WriteToFile renders all bytes before it opens the file.
 */
#include "config/ChipConfigData.h"

#include "chip/chip.h"
#include "foundation/core/NameNumber.h"
#include "foundation/core/StrFormat.h"
#include "platform/Folders.h"
#include "platform/ProfileFile.h"
#include "platform/WholeFile.h"

#include <algorithm>
#include <cstdlib>

using vemo::strFormat;

namespace {

// Stands in cText where a block's first line belongs until its flag bit is settled;
// WriteByteNumberText then swaps it for the real line.
const char* const kPlaceholder = "<UpdateToFollow>";

std::string hexValue(int value)
{
    return ::FormatHexByte(value);
}

// The leading digits of a setting, as the C library's integer conversion reads them.
int leadingInteger(const std::string& text)
{
    // Text that does not start with a number gives 0, and at most 63 characters are considered.
    return std::atoi(text.substr(0, 63).c_str());
}

} // namespace

ChipConfigData::ChipConfigData(bool readOverrides) : readOverrides(readOverrides)
{
    ReadVersionOverrides();
}

ChipConfigData::~ChipConfigData() = default;

void ChipConfigData::ReadVersionOverrides()
{
    // The defaults come first so that the early return leaves usable versions behind.
    kpx10Version = 3;
    kpx11Version = 8;
    if (!readOverrides)
        return;
    const vemo::ProfileFile ini = vemo::ProfileFile::load(GetSettingsFilePath());
    // The fallback covers an absent entry; an entry that is present but not numeric becomes 0
    // through leadingInteger.
    kpx10Version = leadingInteger(ini.get("OverrideKPx10Version", "Version").value_or("3"));
    kpx11Version = leadingInteger(ini.get("OverrideKPx11Version", "Version").value_or("8"));
}

// Forgets the previous build, including the patch positions, which would otherwise point into
// cleared buffers. The versions, the indent and the board check outlive a build.
void ChipConfigData::Reset()
{
    stream.clear();
    imageBytes.clear();
    cText.clear();
    lastBlockStart = 0;
    hasBlock = false;
    placeholderPos = std::string::npos;
}

void ChipConfigData::AppendImage(const ConfigurationImage& image)
{
    imageBytes.assign(image.begin(), image.end());
}

// ---- builders

void ChipConfigData::BuildPrimaryConfiguration(chip& c, bool downloading, int boardChipType)
{
    Reset();
    ConfigurationImage image{};
    // Without a router the image stays zeroed and carries nothing but the chip settings.
    if (Router* r = c.GetRouter())
        r->PackImage(image);
    // Has to run after PackImage, because several settings are merged by bit masks into bytes the
    // router packed, and before AppendImage, which takes the copy that the blocks are cut from.
    StoreChipSettings(c, image, downloading);
    AppendImage(image);
    // Bit 0 of the control byte is dropped, 0x05 becoming 0x04, when cfgflgActivateEnable is off;
    // a download keeps 0x05 whatever that flag says.
    int control = 0x05;
    if (!c.cfgflgActivateEnable && !downloading)
        control = 0x04;
    WritePrimaryHeader(c.GetChipType(), c.GetId1(), control, downloading, boardChipType);
    WriteUpdateBlocks();
}

void ChipConfigData::BuildFromImage(const ConfigurationImage& image, int chipType, int deviceId)
{
    Reset();
    AppendImage(image);
    // Passing false and -1 bypasses the board type substitution, so chipType reaches the header as
    // given.
    WritePrimaryHeader(chipType, deviceId, 0x05, false, -1);
    WriteUpdateBlocks();
}

void ChipConfigData::BuildUpdateData(const ConfigurationImage& image, int deviceId,
                                     const std::vector<ConfigurationRun>& runs, bool countZeroIs256)
{
    // imageBytes is not refilled here, so GetImageBytes is empty after an update build.
    Reset();
    WriteShortHeader(deviceId);
    WriteRunBlocks(image, runs, countZeroIs256);
}

void ChipConfigData::StoreChipSettings(const chip& c, ConfigurationImage& image, bool downloading)
{
    // Sets or clears the two low bits of eight bytes; bank 2, for instance, is touched at 2 * 32 +
    // 13 = 77 and 2 * 32 + 17 = 81. The other six bits keep what the router packed.
    for (int bank : {2, 4, 6, 8})
        for (int byte : {13, 17}) {
            uint8_t& b = image[size_t(32 * bank + byte)];
            b = c.lowPower ? uint8_t(b & ~0x03) : uint8_t(b | 0x03);
        }
    image[54] |= 0xC0;
    image[57] |= 0xC0;
    image[22] = uint8_t(c.GetId2() & 0xFF);
    image[19] = 0x7F;
    // A divisor beyond the int range takes the range's end.
    image[18] = uint8_t(chip::DivisorToRegisterValue(vemo::truncToInt32(c.GetSystemDivisor())));
    // The four clock divisors are stored in descending order: divisor 0 goes to byte 17 and
    // divisor 3 to byte 14.
    for (int i = 0; i < 4; ++i)
        image[size_t(17 - i)] =
            uint8_t(chip::DivisorToRegisterValue(vemo::truncToInt32(c.GetClockDivisor(i))));
    const ChopperDivisor codes = c.FindChopperDivisorCodes(vemo::truncToInt32(c.GetChopperDivisor()));
    image[13] = uint8_t(codes.i);
    image[12] = uint8_t(codes.j);
    // Keeps the low three bits, sets bit 3 and clears the upper four, so at most one output clock
    // bit is set afterwards. An outclk of 3 sets 1 << 6, which gives 0x48 when the low bits are 0;
    // a value outside 1..4 sets none.
    uint8_t b21 = uint8_t((image[21] & 0x07) | 0x08);
    const int outclk = c.GetOutclk();
    if (outclk >= 1 && outclk <= 4)
        b21 |= uint8_t(1 << (3 + outclk));
    image[21] = b21;
    image[31] = 0;
    if (c.dinEnable && !downloading)
        image[23] |= 0x08;
    // Must come after byte 21 has been stored, since it takes back the 0x08 that was set there
    // unconditionally.
    if (c.promSupport && !downloading) {
        image[21] &= uint8_t(~0x08);
        image[23] |= 0x20;
    }
}

// ---- headers

void ChipConfigData::headerLine(uint8_t value, const char* label)
{
    // Stream byte and text line are written together so that the two forms of the header cannot
    // drift apart.
    AppendByte(value);
    cText += indent + hexValue(value) + ",   /* " + label + " */\n";
}

bool ChipConfigData::IsDvkBoard() const
{
    // The empty test comes first because calling an empty std::function throws.
    return dvkCheck && dvkCheck();
}

// Writes the seven header bytes. The chip type picks JTAG2 and the version family, so a wrong type
// names a different chip to the receiver.
void ChipConfigData::WritePrimaryHeader(int chipType, int deviceId, int control, bool downloading,
                                        int boardChipType)
{
    int type = chipType;
    // A download may have to name the type on the board instead of the type in the design. A
    // reported type 2 counts only on a DVK board, and a reported type 0 replaces a design type of
    // 0 or 1; other combinations keep chipType.
    if (downloading) {
        if (boardChipType == 2 && IsDvkBoard())
            type = 2;
        else if (boardChipType == 0 && (chipType == 0 || chipType == 1))
            type = 0;
    }
    const bool kp4 = type == 0 || type == 2;
    const bool x11 = type == 2 || type == 3;
    cText += indent + "/* The header for the primary configuration stream */\n";
    headerLine(kSynch, "Synch    ");
    headerLine(0xB7, "JTAG1    ");
    headerLine(kp4 ? 0x22 : 0x12, "JTAG2    ");
    headerLine(0x00, "JTAG3    ");
    // The version sits in the upper nibble: 3 gives 0x30 and 8 gives 0x80. The mask drops higher
    // bits, so 17 would give 0x10.
    headerLine(uint8_t(((x11 ? kpx11Version : kpx10Version) * 16) & 0xFF), "JTAG4    ");
    headerLine(uint8_t(deviceId & 0xFF), "Device ID");
    headerLine(uint8_t(control & 0xFF), "Control  ");
    cText += "\n";
}

// Writes three bytes, leaving out the JTAG bytes and with them any chip type or version.
void ChipConfigData::WriteShortHeader(int deviceId)
{
    cText += indent + "/* The header for the primary configuration stream */\n";
    headerLine(kSynch, "Synch    ");
    headerLine(uint8_t(deviceId & 0xFF), "Device ID");
    headerLine(0x05, "Control  ");
    cText += "\n";
}

// ---- update blocks

void ChipConfigData::WriteUpdateBlocks()
{
    // Cuts the image into blocks that cover its nonzero stretches, so zero bytes in longer gaps
    // are not sent at all. An image of zeros yields a header without blocks.
    const size_t n = imageBytes.size();
    size_t i = 0;
    std::vector<uint8_t> block;
    while (i < n) {
        while (i < n && imageBytes[i] == 0)
            ++i;
        if (i == n)
            break;
        const size_t start = i;
        block.clear();
        int zeros = 0;
        // Opening another block costs four bytes, three at its start and one error byte, so gaps
        // of up to four zeros are carried along and a fifth ends the block. The 256 limit is the
        // largest length the count byte can express.
        while (i < n && block.size() < 256 && zeros < 5) {
            const uint8_t b = imageBytes[i++];
            block.push_back(b);
            zeros = b ? 0 : zeros + 1;
        }
        // Drops the zeros that ended the block. The first byte is nonzero by construction, so the
        // block never becomes empty.
        while (!block.empty() && block.back() == 0)
            block.pop_back();
        WriteUpdateBlock(block, int(start / 32), int(start % 32));
    }
    // The image stays: the C-code generator reads component values from it.
    CompleteCText();
    cText += "\n";
}

void ChipConfigData::WriteRunBlocks(const ConfigurationImage& image,
                                    const std::vector<ConfigurationRun>& runs, bool countZeroIs256)
{
    std::vector<uint8_t> block;
    for (const ConfigurationRun& run : runs) {
        if (run.count == 0 && !countZeroIs256)
            continue;
        const size_t count = run.count == 0 ? 256 : run.count;
        // A byte offset above 31 carries into the next bank: bank 1, byte 40 is image position 72,
        // which is sent as bank 2, byte 8.
        const size_t first = size_t(run.bank) * 32 + run.byte;
        if (first >= image.size())
            continue; // a run outside the image has nothing to copy
        // Clips a run at the image end: with 768 bytes, a run of 10 from position 766 sends 2.
        // Zeros inside a run are sent too, unlike in WriteUpdateBlocks, so a run can clear bytes.
        const size_t last = std::min(image.size(), first + count);
        block.assign(image.begin() + long(first), image.begin() + long(last));
        WriteUpdateBlock(block, int(first / 32), int(first % 32));
    }
    CompleteCText();
    cText += "\n";
}

void ChipConfigData::WriteUpdateBlock(const std::vector<uint8_t>& data, int bank, int byte)
{
    // A new block proves that the previous one was not the last, so that one gets flag 0x40,
    // turning a start byte 0x8D into 0xCD. The flag must be set before its text is produced, and
    // both must happen before the positions are overwritten below.
    if (hasBlock) {
        stream[lastBlockStart] |= 0x40;
        WriteByteNumberText();
        cText += ",\n\n";
    }
    hasBlock = true;
    lastBlockStart = stream.size();
    WriteUpdateBlockStart(int(data.size()), bank, byte);
    WriteUpdateBlockData(data);
    WriteErrorByte();
}

void ChipConfigData::WriteUpdateBlockStart(int count, int bank, int byte)
{
    // The offset is below 32, so it fills the low five bits and leaves 0x40 free for the later
    // flag.
    AppendByte(uint8_t(0x80 + byte));
    AppendByte(uint8_t(bank));
    // A full block of 256 bytes is sent as count 0, while the remark in the C text still shows
    // 256.
    AppendByte(uint8_t(count % 256));
    cText += indent + "/* Start of update block */\n";
    placeholderPos = cText.size();
    cText += kPlaceholder;
    cText += indent + hexValue(bank) + ",   /* Bank:        " + strFormat("%2d", bank) + " */\n";
    cText += indent + hexValue(count % 256) + ",   /* Byte count:  " + strFormat("%2d", count) + " */\n";
    cText += "\n";
}

void ChipConfigData::WriteUpdateBlockData(const std::vector<uint8_t>& data)
{
    cText += indent + "/* Data for upate block */\n";
    for (size_t k = 0; k < data.size(); ++k) {
        AppendByte(data[k]);
        // Eight values go on a line: the indent precedes every eighth value and the line break
        // follows the last of each group.
        if (k % 8 == 0)
            cText += indent;
        cText += hexValue(data[k]) + ",  ";
        if (k % 8 == 7)
            cText += "\n";
    }
    cText += "\n\n";
}

void ChipConfigData::WriteErrorByte()
{
    // The error byte is the bitwise complement of the synch byte: 0xD5 inverted is 0x2A. The text
    // has no comma after it, because WriteUpdateBlock adds one only if another block follows.
    AppendByte(kErrorByte);
    cText += indent + "/* Error Byte: Inverse Synch */\n";
    cText += indent + "0x2A";
}

void ChipConfigData::WriteByteNumberText()
{
    // The position is reset after use, so a second call for the same block changes nothing.
    if (placeholderPos == std::string::npos)
        return;
    const uint8_t first = stream[lastBlockStart];
    const std::string line =
        indent + hexValue(first) + ",   /* Byte Number: " + strFormat("%2d", first & 0x1F) + " */\n";
    cText.replace(placeholderPos, std::char_traits<char>::length(kPlaceholder), line);
    placeholderPos = std::string::npos;
}

void ChipConfigData::CompleteCText()
{
    // The last block has no successor to trigger its patch, so its first line is filled in here,
    // without the 0x40 flag.
    if (hasBlock)
        WriteByteNumberText();
}

std::vector<int> ChipConfigData::GetBitArray() const
{
    std::vector<int> bits;
    bits.reserve(stream.size() * 8);
    for (uint8_t b : stream)
        for (int j = 7; j >= 0; --j)
            bits.push_back((b >> j) & 1);
    return bits;
}

// ---- output formats

uint8_t ChipConfigData::ReverseByte(uint8_t b)
{
    uint8_t r = 0;
    // Bit j moves to bit 7 - j, so 0xD5 becomes 0xAB.
    for (int j = 0; j < 8; ++j)
        if (b & (1 << j))
            r |= uint8_t(0x80 >> j);
    return r;
}

uint8_t ChipConfigData::FormatHexByte(uint8_t byte, char& firstDigit, char& secondDigit, bool reversed)
{
    static const char digits[] = "0123456789ABCDEF";
    const uint8_t b = reversed ? ReverseByte(byte) : byte;
    firstDigit = digits[b >> 4];
    secondDigit = digits[b & 0x0F];
    return b;
}

std::string ChipConfigData::FormatQcfText(bool reversed, int leadingPad, int trailingPad) const
{
    std::string out;
    out.reserve(size_t(std::max(0, leadingPad) + std::max(0, trailingPad)) * 3 + stream.size() * 3);
    // Padding needs no mirroring because a zero byte reads the same both ways; a negative pad adds
    // nothing.
    for (int i = 0; i < leadingPad; ++i)
        out += "00\n";
    char d1, d2;
    for (uint8_t b : stream) {
        FormatHexByte(b, d1, d2, reversed);
        out += d1;
        out += d2;
        out += '\n';
    }
    for (int i = 0; i < trailingPad; ++i)
        out += "00\n";
    return out;
}

std::string ChipConfigData::FormatSRecords(bool reversed, bool s2, int startAddress, int leadingPad,
                                           int trailingPad) const
{
    // Padding and stream are joined before being split, so the pads take up addresses and count in
    // the checksums like data.
    std::vector<uint8_t> data(size_t(std::max(0, leadingPad)), 0);
    for (uint8_t b : stream)
        data.push_back(reversed ? ReverseByte(b) : b);
    data.insert(data.end(), size_t(std::max(0, trailingPad)), 0);

    const size_t perRecord = s2 ? 32 : 16;
    const int addressBytes = s2 ? 3 : 2;
    std::string out;
    out.reserve(data.size() * 2 + (data.size() / perRecord + 2) * 16);
    unsigned address = unsigned(startAddress);
    for (size_t pos = 0; pos < data.size();) {
        const size_t n = std::min(perRecord, data.size() - pos);
        // The count covers the address, the data and the checksum byte: a full S1 record has 2 +
        // 16 + 1 = 19, written 13, and a full S2 record 3 + 32 + 1 = 36, written 24.
        const unsigned count = unsigned(n) + unsigned(addressBytes) + 1;
        unsigned sum = count + (address & 0xFF) + ((address >> 8) & 0xFF);
        if (s2)
            sum += (address >> 16) & 0xFF;
        out += s2 ? "S2" : "S1";
        out += strFormat("%02X", count);
        out += strFormat("%0*X", addressBytes * 2, address);
        for (size_t k = 0; k < n; ++k) {
            out += strFormat("%02X", data[pos + k]);
            sum += data[pos + k];
        }
        // The checksum is the complement of the sum's low byte. One data byte D5 at address 0 in
        // an S1 record sums to 04 + D5 = D9, giving 26 and the record S1040000D526.
        out += strFormat("%02X", 0xFF - (sum % 256));
        out += '\n';
        address += unsigned(n);
        pos += n;
    }
    out += "S9030000FC\n";
    return out;
}

std::string ChipConfigData::WriteBinary(bool reversed, int leadingPad, int trailingPad) const
{
    std::string out(size_t(std::max(0, leadingPad)), '\0');
    for (uint8_t b : stream)
        out += char(reversed ? ReverseByte(b) : b);
    out.append(size_t(std::max(0, trailingPad)), '\0');
    return out;
}

std::string ChipConfigData::FormatText(int format, int leadingPad, int trailingPad, int startAddress) const
{
    switch (format) {
    case kQcf:
    case kQcfReversed:
        return FormatQcfText(format == kQcfReversed, leadingPad, trailingPad);
    case kMotorolaS1:
    case kMotorolaS1Reversed:
        return FormatSRecords(format == kMotorolaS1Reversed, false, startAddress, leadingPad, trailingPad);
    case kMotorolaS2:
    case kMotorolaS2Reversed:
        return FormatSRecords(format == kMotorolaS2Reversed, true, startAddress, leadingPad, trailingPad);
    default:
        return "Invalid Format";
    }
}

std::string ChipConfigData::FormatFileBytes(int format, int leadingPad, int trailingPad,
                                            int startAddress) const
{
    if (format == kBinary || format == kBinaryReversed)
        return WriteBinary(format == kBinaryReversed, leadingPad, trailingPad);
    const std::string text = FormatText(format, leadingPad, trailingPad, startAddress);
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (char ch : text) {
        // Binary output has returned above, so a data byte 0x0A is never expanded into two bytes.
        if (ch == '\n')
            out += '\r';
        out += ch;
    }
    return out;
}

void ChipConfigData::WriteToFile(const std::string& path, int format, int leadingPad, int trailingPad,
                                 int startAddress) const
{
    // Rejecting the code here keeps the "Invalid Format" text of FormatText from ending up as file
    // content.
    if (format < kQcf || format > kBinaryReversed)
        throw ConfigFileError(strFormat("Invalid Format (%d): %s was not written.", format, path.c_str()));
    const std::string bytes = FormatFileBytes(format, leadingPad, trailingPad, startAddress);
    QSaveFile file(QString::fromStdString(path));
    std::string why;
    if (!vemo::OpenWholeFile(file, why))
        throw ConfigFileError("Cannot create " + path + ": " + why);
    // The commit is reached only after a successful write; on a throw the uncommitted QSaveFile is
    // discarded.
    if (!vemo::WriteWholeFile(file, bytes.data(), bytes.size(), why) || !vemo::CommitWholeFile(file, why))
        throw ConfigFileError("Cannot write " + path + ": " + why);
}

int ChipConfigData::GetFormatFromExtension(const std::string& extension)
{
    std::string ext = extension;
    // Dots are removed only when the first character is one, so ".qcf" matches while "q.cf" does
    // not.
    if (!ext.empty() && ext[0] == '.')
        ext.erase(std::remove(ext.begin(), ext.end(), '.'), ext.end());
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char ch) { return char(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch); });
    if (ext == "qcf")
        return kQcf;
    if (ext == "ms1")
        return kMotorolaS1;
    if (ext == "ms2")
        return kMotorolaS2;
    if (ext == "bin")
        return kBinary;
    return kUnknownFormat;
}

std::string ChipConfigData::GetExtensionForFormat(int format)
{
    // A format and its mirrored variant share an extension, so mapping the extension back gives
    // the unmirrored one.
    switch (format) {
    case 2:
    case 3:
        return ".ms1";
    case 4:
    case 5:
        return ".ms2";
    case 6:
    case 7:
        return ".bin";
    case 0:
    case 1:
    case 8:
        return ".qcf";
    default:
        return ".bin";
    }
}
