/*
 * Builds one fixed-size configuration image per circuit, either from a chip of the design or from
 * the text of a hex file, and derives the named data streams from it. SetIdentifier only records
 * the source; Load does the reading and fills config, deviceId and chipType, or returns false with
 * the cause in errorText. PrepareStreams works from those three fields, so it belongs after a
 * successful load.
 */
#include "statedriven/Circuit.h"

#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "foundation/Singleton.h"
#include "foundation/core/NameNumber.h"
#include "foundation/core/StrFormat.h"
#include "mcucode/McuNameChecker.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <string_view>

namespace {

// Atomic, so circuits constructed on different threads still draw distinct sequence numbers.
std::atomic<uint64_t> nextSequence{1};

// A token as "%X," reads it: an optional "0x", hexadecimal digits, then anything. False when no digit
// starts it or the token is longer than a token can be.
bool readHexToken(std::string_view token, unsigned long& value)
{
    if (token.empty() || token.size() > 15)
        return false;
    size_t i = 0;
    // The prefix is skipped only when a digit follows it: "0xZ" keeps i at 0 and reads as the
    // single digit 0.
    if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X') &&
        vemo::hexDigitValue(token[2]) >= 0)
        i = 2;
    if (vemo::hexDigitValue(token[i]) < 0)
        return false;
    value = 0;
    // Stops at the first character that is no digit, so "1F," gives 1 * 16 + 15 = 31 and the comma
    // is dropped.
    for (int d; i < token.size() && (d = vemo::hexDigitValue(token[i])) >= 0; ++i)
        value = value * 16 + unsigned(d);
    return true;
}

} // namespace

Circuit::Circuit() : sequence(nextSequence++) {}

Circuit::~Circuit() = default;

std::string Circuit::GetUniqueName() const
{
    // A circuit named "Amp" with device id 7 becomes "Amp_007".
    return GetName() + "_" + vemo::strFormat("%03d", int(deviceId));
}

bool Circuit::SetPrimary(bool primary)
{
    // The result tells whether the mark may be changed, not its new value: clearing it on an
    // eligible circuit also returns true.
    const bool can = CanBePrimary();
    if (can)
        isPrimary = primary;
    return can;
}

void Circuit::PrepareStreams(const std::vector<ConfigurationRun>& runs)
{
    McuNameChecker& names = *Singleton<McuNameChecker>::Instance();
    const std::string u = GetUniqueName();
    primaryName = names.RegisterName(u + "_Primary", 5, true);
    circuitName = names.RegisterName(u, 5, true);
    primaryDataName = names.RegisterName(u + "_Data_Primary", 5, true);
    transitionDataName = names.RegisterName(u + "_Data", 5, true);
    primaryStream.BuildFromImage(config, chipType, deviceId);
    transitionStream.BuildUpdateData(config, deviceId, runs, true);
    // With no runs the transition stream is still built, and this flag is what tells users of the
    // circuit that there is no transition.
    hasTransition = !runs.empty();
}

// ---- ChipCircuit

bool ChipCircuit::SetIdentifier(const std::string& identifier)
{
    chipName = identifier;
    chip* c = Singleton<ChipManager>::Instance()->FindChip(ChipFromName(identifier));
    // An unknown chip is not refused here; the id of -1 makes GetChip return null, and the later
    // Load reports the error.
    chipId = c ? c->GetId() : -1;
    return true;
}

chip* ChipCircuit::GetChip() const
{
    if (chipId < 0)
        return nullptr;
    ChipManager& chips = *Singleton<ChipManager>::Instance();
    // Looked up afresh on each call, because a stored pointer would dangle once the chip is
    // deleted.
    for (auto it = chips.Begin(); it != chips.End(); ++it)
        if ((*it)->GetId() == chipId)
            return *it;
    return nullptr;
}

bool ChipCircuit::Load()
{
    return LoadFromChip(GetChip());
}

bool ChipCircuit::LoadFromChip(chip* c)
{
    // Cleared before the check, so after a failure Load keeps failing until a chip is bound again
    // through SetIdentifier or LoadFromChip.
    chipId = -1;
    if (!c || !Singleton<ChipManager>::Instance()->ContainsChip(c)) {
        errorText = "Chip does not exist in the current circuit.";
        return false;
    }
    chipId = c->GetId();
    chipName = c->GetChipName();
    // Routing comes first so that the image below is built from the chip as it stands after
    // routing.
    c->RouteCircuit();
    config.fill(0);
    // Only the low eight bits are kept: 0x123 would become 0x23.
    deviceId = uint8_t(c->GetId1() & 0xFF);
    chipType = c->GetChipType();
    ChipConfigData data(false);
    data.BuildPrimaryConfiguration(*c, false, -1);
    const std::vector<uint8_t>& image = data.GetImageBytes();
    // Copies up to the shorter of the two sizes; bytes the image does not supply keep the zero
    // from the fill above.
    for (size_t i = 0; i < config.size() && i < image.size(); ++i)
        config[i] = image[i];
    return true;
}

// ---- QcfCircuit

QcfCircuit::QcfCircuit()
{
    errorText = "Success";
}

bool QcfCircuit::SetIdentifier(const std::string& identifier)
{
    filePath = identifier;
    return true;
}

std::string QcfCircuit::GetFileName() const
{
    const size_t cut = filePath.find_last_of("/\\");
    return cut == std::string::npos ? filePath : filePath.substr(cut + 1);
}

std::string QcfCircuit::GetName() const
{
    const std::string name = GetFileName();
    // Cuts four characters whatever they are: "amp.qcf" gives "amp", and a file name of under four
    // characters gives an empty name.
    return name.size() >= 4 ? name.substr(0, name.size() - 4) : std::string();
}

// Splits the file into tokens at white space, then searches them for the synch value and decodes
// the configuration behind it. A failure can leave config partly filled, so its content counts
// only after a true result.
bool QcfCircuit::ReadFile(const std::string& path)
{
    config.fill(0);
    deviceId = 0;
    filePath = path;
    errorText = "Success";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        errorText = "Could not open file.";
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string_view> tokens;
    // A two-digit byte and its separator take three characters, which makes this a fair estimate
    // of the token count.
    tokens.reserve(text.size() / 3);
    for (size_t i = 0; i < text.size();) {
        while (i < text.size() && vemo::isSpaceByte(text[i]))
            ++i;
        const size_t start = i;
        while (i < text.size() && !vemo::isSpaceByte(text[i]))
            ++i;
        // White space at the end of the file leaves an empty token, which is dropped here. The
        // tokens are views into text, so text must outlive them.
        if (i > start)
            tokens.emplace_back(text.data() + start, i - start);
    }
    size_t at = 0;
    std::string failure;
    // The next byte of a configuration; a token that is not a byte fails the read.
    auto next = [&](unsigned& value) {
        if (at >= tokens.size()) {
            failure = "Premature end of file.";
            return false;
        }
        unsigned long v = 0;
        if (!readHexToken(tokens[at++], v) || v > 0xFF) {
            failure = "Invalid data in file.";
            return false;
        }
        value = unsigned(v);
        return true;
    };
    auto readConfiguration = [&]() {
        unsigned jtag[4] = {};
        // All four bytes are read before they are judged, so a file cut short here reports a
        // premature end and not a wrong chip.
        for (unsigned& j : jtag)
            if (!next(j))
                return false;
        if (jtag[1] != 0x22) {
            failure = "Not a reconfigurable chip.";
            return false;
        }
        if (jtag[3] == 0x30) {
            chipType = 0;
        } else if (jtag[3] == 0x80) {
            chipType = 2;
        } else {
            failure = "Invalid JTAG detected.";
            return false;
        }
        unsigned device = 0, control = 0;
        if (!next(device))
            return false;
        deviceId = uint8_t(device);
        // The control byte is read only to step over it.
        if (!next(control))
            return false;
        bool more = true;
        while (more) {
            unsigned address = 0, bank = 0, count = 0;
            if (!next(address) || !next(bank) || !next(count))
                return false;
            // Bit 0x40 announces another block, bit 0x20 a second check byte, and the low five
            // bits are the offset in a 32-byte bank. Address 0x45 with bank 2 starts at 2 * 32 + 5
            // = 69 and has a block after it.
            more = (address & 0x40) != 0;
            const bool crc = (address & 0x20) != 0;
            // A count byte cannot hold 256, so 0 stands for it.
            const unsigned n = count == 0 ? 256 : count;
            size_t position = size_t(bank) * 32 + (address & 0x1F);
            for (unsigned k = 0; k < n; ++k) {
                unsigned data = 0;
                if (!next(data))
                    return false;
                // Tested before each write, since a high bank or a long block can run past the end
                // of the image.
                if (position >= config.size()) {
                    failure = "Configuration data exceeds the chip's memory.";
                    return false;
                }
                config[position++] = uint8_t(data);
            }
            unsigned check = 0;
            // Reading the check bytes keeps the next block's address aligned.
            if (!next(check) || (crc && !next(check)))
                return false;
        }
        return true;
    };
    bool found = false;
    while (at < tokens.size()) {
        unsigned long v = 0;
        const bool readable = readHexToken(tokens[at++], v);
        // Text around the configuration, readable or not, is passed over. The search goes on after
        // a decoded configuration so that a second one is noticed and refused.
        if (!readable || v != ChipConfigData::kSynch)
            continue;
        if (found) {
            errorText = "File contains multiple configurations.";
            return false;
        }
        found = true;
        if (!readConfiguration()) {
            errorText = failure;
            return false;
        }
    }
    if (!found) {
        errorText = "File contains no configuration.";
        return false;
    }
    return true;
}
