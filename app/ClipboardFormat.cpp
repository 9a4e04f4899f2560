/*
 * Packs lines of text into a clipboard block and unpacks them again. JoinLines and EncodeBlock
 * lead out, DecodeBlock and SplitLines lead back. A block is the compressed length, the text
 * length, then the compressed and scrambled bytes. DecodeBlock checks both lengths before it uses
 * them and returns text only if the stream ends properly and yields exactly the stated size.
 */
#include "app/ClipboardFormat.h"

#include "foundation/core/Compression.h"
#include "foundation/core/StrFormat.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace vemo::clip {

namespace {

// Writes the low byte first whatever the machine's own order: 258 becomes the bytes 2, 1, 0, 0.
void putInt32(std::string& out, int32_t v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

// Does not check the range; the caller must ensure four bytes from that position. The cast to
// unsigned char keeps bytes above 127 from spreading their sign into the higher bits.
int32_t getInt32(const std::string& in, size_t at)
{
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= uint32_t(static_cast<unsigned char>(in[at + size_t(i)])) << (8 * i);
    return static_cast<int32_t>(u);
}

} // namespace

// The separator follows every line, the last one too, because SplitLines takes only lines that end
// with one.
std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& l : lines) {
        text += l;
        text += kLineSeparator;
    }
    return text;
}

// Text after the last separator is dropped. Two separators in a row give an empty line, so blank
// lines survive the round trip.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    const std::string sep = kLineSeparator;
    size_t from = 0;
    for (size_t at = text.find(sep); at != std::string::npos; at = text.find(sep, from)) {
        lines.push_back(text.substr(from, at - from));
        from = at + sep.size();
    }
    return lines;
}

bool EncodeBlock(const std::string& text, std::string& block)
{
    block.clear();
    if (text.size() > kMaxTextLength)
        return false;
    std::string compressed;
    int produced = 0;
    const int rc = DeflateWhole(text.data(), compressed, int(text.size()), produced);
    if (rc < 0) {
        ReportZlibError(rc);
        return false;
    }
    int counter = 0;
    // Applied after compression, so DecodeBlock must undo it before inflating. The counter starts
    // at 0 on both sides.
    ScrambleBytes(compressed.data(), produced, counter);
    putInt32(block, produced);
    putInt32(block, int32_t(text.size()));
    block.append(compressed.data(), size_t(produced));
    return true;
}

bool DecodeBlock(const std::string& block, std::string& text, std::string& error)
{
    text.clear();
    error.clear();
    if (block.size() < 8) {
        error = "the clipboard block is shorter than its header";
        return false;
    }
    const int32_t c = getInt32(block, 0);
    const int32_t u = getInt32(block, 4);
    // A text length of 0 is valid, but a compressed length of 0 is not: even an empty text
    // deflates to a few bytes.
    if (c <= 0 || u < 0) {
        error = "the clipboard block states a negative or empty length";
        return false;
    }
    if (size_t(u) > kMaxTextLength) {
        error = strFormat("the clipboard block states a text of %d bytes, more than the %zu bytes a paste may hold",
                          int(u), kMaxTextLength);
        return false;
    }
    // The subtraction cannot wrap, as the block has at least 8 bytes here. Bytes beyond the stated
    // length are ignored.
    if (size_t(c) > block.size() - 8) {
        error = "the clipboard block claims more compressed bytes than it holds";
        return false;
    }
    std::string compressed = block.substr(8, size_t(c));
    int counter = 0;
    UnscrambleBytes(compressed.data(), c, counter);

    // The text grows with what the stream yields, up to one byte more than stated, so that a stream
    // that yields more is seen and a header alone cannot take the memory it names.
    const size_t most = size_t(u) + 1;
    // Starts with four times the compressed size or 1 MiB, whichever is more, capped at one byte
    // over the stated length. For 1000 compressed bytes and a stated 5000, that is 5001.
    std::string out(std::min(most, std::max(size_t(c) * 4, size_t(1) << 20)), '\0');
    z_stream z;
    // Null allocator fields make zlib use its own defaults.
    std::memset(&z, 0, sizeof z);
    if (inflateInit(&z) != Z_OK) {
        error = "the decompression could not start";
        return false;
    }
    z.next_in = reinterpret_cast<Bytef*>(compressed.data());
    z.avail_in = uInt(c);
    size_t produced = 0;
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (produced == out.size()) {
            // The spare byte is filled, so the stream is longer than stated. rc is still Z_OK, and
            // the check after the loop refuses it.
            if (out.size() == most)
                break;
            out.resize(std::min(most, out.size() * 2));
        }
        z.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        z.avail_out = uInt(out.size() - produced);
        rc = inflate(&z, Z_NO_FLUSH);
        produced = out.size() - z.avail_out;
        if (rc == Z_BUF_ERROR && z.avail_out > 0)
            break; // the input ended before the stream did
        // With no output room left this is not a failure; the loop goes on with a larger buffer.
        if (rc == Z_BUF_ERROR)
            rc = Z_OK;
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) {
        error = "the compressed clipboard data is damaged or incomplete";
        return false;
    }
    // Catches a stream that ended properly but came out shorter than stated, or exactly one byte
    // longer.
    if (produced != size_t(u)) {
        error = "the clipboard data does not have the length its block states";
        return false;
    }
    out.resize(produced);
    text = std::move(out);
    return true;
}

} // namespace vemo::clip
