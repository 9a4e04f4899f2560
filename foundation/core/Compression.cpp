/*
 * Compresses and expands byte buffers with zlib, masks bytes with a running XOR, and writes lines
 * of text to a file in that compressed and masked form. The Begin, Chunk, Finish and Whole
 * functions share one zlib stream per thread, whose state says whether it is idle, deflating or
 * inflating; a chunk or finish call needs the matching Begin first. LineCompressor feeds lines
 * through that stream and masks each piece as it comes out, and WriteCompressedLines puts the
 * result in place through a temporary file. Negative results are zlib error codes.
 */
#include "foundation/core/Compression.h"
#include "foundation/core/FdWrite.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// Smallest amount of output room, in bytes, offered to zlib at a time.
constexpr size_t kStep = 1024;

enum class StreamState { Idle, Deflating, Inflating };

struct Stream
{
    z_stream z{};
    StreamState state = StreamState::Idle;
    std::string lastMessage;
};

// One stream per thread, so a thread can run a single compression or expansion at a time:
// beginning another discards the one in progress.
Stream& theStream()
{
    static thread_local Stream s;
    return s;
}

// Ends whatever the stream holds so that beginning again never leaks zlib's state.
void endStream(Stream& s)
{
    if (s.state == StreamState::Deflating)
        deflateEnd(&s.z);
    else if (s.state == StreamState::Inflating)
        inflateEnd(&s.z);
    s.state = StreamState::Idle;
}

const char* codeName(int code)
{
    switch (code) {
    case Z_ERRNO:
        return "file error";
    case Z_STREAM_ERROR:
        return "stream error";
    case Z_DATA_ERROR:
        return "data error";
    case Z_MEM_ERROR:
        return "out of memory";
    case Z_BUF_ERROR:
        return "buffer error";
    case Z_VERSION_ERROR:
        return "incompatible zlib version";
    default:
        return "unknown error";
    }
}

// Prefers zlib's own text and falls back on the code's name. The text is copied, so it outlives
// the stream, and it stays until the next remembered failure because success does not clear it.
void remember(Stream& s, int code)
{
    s.lastMessage = s.z.msg ? s.z.msg : codeName(code);
}

void feedInput(Stream& s, const void* input, int length)
{
    s.z.next_in = static_cast<Bytef*>(const_cast<void*>(input));
    // A zero or negative length counts as no input.
    s.z.avail_in = length > 0 ? static_cast<uInt>(length) : 0;
}

// Runs deflate in output steps, appending to out, while every step is filled. Returns 0 or the first
// negative code (no-progress is not a failure for deflate); sets ended when the stream is complete.
int deflateSteps(Stream& s, std::string& out, int flush, bool& ended)
{
    ended = false;
    for (;;) {
        size_t used = out.size();
        size_t room = kStep;
        // When finishing with more than one step of input left, room for the worst case lets
        // deflate normally complete in one call instead of many small ones.
        if (flush == Z_FINISH && s.z.avail_in > kStep)
            room = deflateBound(&s.z, s.z.avail_in);
        out.resize(used + room);
        s.z.next_out = reinterpret_cast<Bytef*>(&out[used]);
        s.z.avail_out = static_cast<uInt>(room);
        int rc = deflate(&s.z, flush);
        // Trims the string to what was written: 1024 bytes held, 1024 offered and 1000 left over
        // give 1048.
        out.resize(used + room - s.z.avail_out);
        if (rc == Z_STREAM_END) {
            ended = true;
            return 0;
        }
        if (rc < 0 && rc != Z_BUF_ERROR) {
            remember(s, rc);
            return rc;
        }
        // Room left over means deflate has nothing more to give for now. A step filled to the brim
        // may hide pending output, so the loop goes round again; if nothing was pending, that
        // extra call reports Z_BUF_ERROR, which is a normal end here.
        if (s.z.avail_out != 0 || rc == Z_BUF_ERROR)
            return 0;
    }
}

} // namespace

int DeflateBegin()
{
    Stream& s = theStream();
    endStream(s);
    s.z = z_stream{};
    int rc = deflateInit(&s.z, Z_DEFAULT_COMPRESSION);
    if (rc == Z_OK)
        s.state = StreamState::Deflating;
    else
        remember(s, rc);
    return rc;
}

// Replaces output with whatever deflate releases for this piece, which may be nothing, since zlib
// holds data back until it has enough or is finished. A length of zero or less finishes the stream
// instead of adding to it.
int DeflateChunk(const void* input, std::string& output, int length, int& produced)
{
    Stream& s = theStream();
    output.clear();
    produced = 0;
    if (s.state != StreamState::Deflating)
        return Z_STREAM_ERROR;
    feedInput(s, input, length);
    bool ended = false;
    int rc = deflateSteps(s, output, length > 0 ? Z_NO_FLUSH : Z_FINISH, ended);
    // With no-flush, zlib keeps input it has not compressed yet; it must all be taken.
    while (rc == 0 && !ended && s.z.avail_in > 0)
        rc = deflateSteps(s, output, Z_NO_FLUSH, ended);
    produced = static_cast<int>(output.size());
    return rc;
}

int DeflateFinish(std::string& output, int& produced)
{
    Stream& s = theStream();
    output.clear();
    produced = 0;
    if (s.state != StreamState::Deflating)
        return Z_STREAM_ERROR;
    feedInput(s, nullptr, 0);
    int last = 0;
    for (;;) {
        bool ended = false;
        size_t before = output.size();
        int rc = deflateSteps(s, output, Z_FINISH, ended);
        if (rc < 0)
            last = rc;
        // Stops on completion, on failure, or when a round adds no bytes, so the loop cannot spin.
        if (ended || rc < 0 || output.size() == before)
            break;
    }
    endStream(s);
    produced = static_cast<int>(output.size());
    return last;
}

// Compresses the input and finishes the stream in one call. A stream already begun for deflating
// is continued, so earlier chunks belong to the same result; otherwise a new one is begun. The
// stream is idle afterwards, even on failure.
int DeflateWhole(const void* input, std::string& output, int length, int& produced)
{
    Stream& s = theStream();
    output.clear();
    produced = 0;
    if (s.state != StreamState::Deflating) {
        int rc = DeflateBegin();
        if (rc != Z_OK)
            return rc;
    }
    feedInput(s, input, length);
    // Room grows until the stream is complete: short or incompressible input needs more than its length.
    int rc = 0;
    for (;;) {
        bool ended = false;
        size_t before = output.size();
        rc = deflateSteps(s, output, Z_FINISH, ended);
        if (ended || rc < 0)
            break;
        // No new output and no input left means further rounds would change nothing, so this is
        // reported as an error.
        if (output.size() == before && s.z.avail_in == 0) {
            rc = Z_BUF_ERROR;
            remember(s, rc);
            break;
        }
    }
    endStream(s);
    produced = static_cast<int>(output.size());
    return rc;
}

int InflateBegin()
{
    Stream& s = theStream();
    endStream(s);
    s.z = z_stream{};
    int rc = inflateInit(&s.z);
    if (rc == Z_OK)
        s.state = StreamState::Inflating;
    else
        remember(s, rc);
    return rc;
}

// Appends the expanded bytes to text and leaves what it already holds. Returns 0 when the input is
// used up with room to spare, Z_STREAM_END (positive) once the compressed data is complete, or a
// negative code; Z_BUF_ERROR only says that no progress was possible and is not remembered as a
// message.
int InflateChunkAppend(const void* input, std::string& text, int length)
{
    Stream& s = theStream();
    if (s.state != StreamState::Inflating)
        return Z_STREAM_ERROR;
    feedInput(s, input, length);
    for (;;) {
        size_t used = text.size();
        text.resize(used + kStep);
        s.z.next_out = reinterpret_cast<Bytef*>(&text[used]);
        s.z.avail_out = static_cast<uInt>(kStep);
        int rc = inflate(&s.z, Z_SYNC_FLUSH);
        text.resize(used + kStep - s.z.avail_out);
        if (rc != Z_OK) {
            if (rc < 0 && rc != Z_BUF_ERROR)
                remember(s, rc);
            return rc;
        }
        if (s.z.avail_out != 0)
            return 0;
    }
}

int InflateChunk(const void* input, std::string& output, int length, int& produced)
{
    output.clear();
    int rc = InflateChunkAppend(input, output, length);
    produced = static_cast<int>(output.size());
    return rc;
}

int InflateFinish(std::string& output, int& produced)
{
    Stream& s = theStream();
    output.clear();
    produced = 0;
    if (s.state != StreamState::Inflating)
        return Z_STREAM_ERROR;
    int rc = InflateChunkAppend(nullptr, output, 0);
    endStream(s);
    produced = static_cast<int>(output.size());
    return rc;
}

void InflateAbort()
{
    endStream(theStream());
}

// On entry produced may carry the expected expanded size, used as the first room; on return it
// holds the actual size. The result is Z_STREAM_END, not 0, when the data is complete.
int InflateWhole(const void* input, std::string& output, int length, int& produced)
{
    Stream& s = theStream();
    size_t hint = produced > 0 ? static_cast<size_t>(produced) : 0;
    output.clear();
    produced = 0;
    if (s.state != StreamState::Inflating) {
        int rc = InflateBegin();
        if (rc != Z_OK)
            return rc;
    }
    output.reserve(hint);
    feedInput(s, input, length);
    int rc = Z_OK;
    for (;;) {
        size_t used = output.size();
        // The room at least doubles the buffer each round: without a hint, the total offered goes
        // 1024, 2048, 4096.
        size_t room = std::max(kStep, std::max(hint, used));
        output.resize(used + room);
        s.z.next_out = reinterpret_cast<Bytef*>(&output[used]);
        s.z.avail_out = static_cast<uInt>(room);
        rc = inflate(&s.z, Z_FINISH);
        output.resize(used + room - s.z.avail_out);
        if (rc == Z_STREAM_END)
            break;
        if (rc == Z_BUF_ERROR && s.z.avail_out == 0)
            continue; // only the room was short
        // Z_BUF_ERROR with room to spare lands here: the input ended before the stream did, so
        // truncated data is a failure, though the bytes expanded so far stay in output.
        if (rc != Z_OK) {
            remember(s, rc);
            break;
        }
    }
    endStream(s);
    produced = static_cast<int>(output.size());
    return rc;
}

// XORs each byte with the low byte of counter plus the constant plus its position. The counter
// advances by the length, so splitting data does not change the result: pieces of 3 and 5 bytes
// from counter 0 use offsets 0 to 2 and 3 to 7, as one piece of 8 would. Unsigned sums let the
// counter wrap without signed overflow.
int ScrambleBytes(void* buffer, int length, int& counter)
{
    auto* p = static_cast<unsigned char*>(buffer);
    uint32_t c = static_cast<uint32_t>(counter) + static_cast<uint32_t>(vemo::kScrambleConstant);
    for (int i = 0; i < length; ++i)
        p[i] ^= static_cast<unsigned char>(c + static_cast<uint32_t>(i));
    if (length > 0)
        counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + static_cast<uint32_t>(length));
    return 0;
}

// XOR undoes itself, so the same routine restores the bytes, provided the counter starts at the
// value used for scrambling.
int UnscrambleBytes(void* buffer, int length, int& counter)
{
    return ScrambleBytes(buffer, length, counter);
}

void ReportZlibError(int code)
{
    const char* fmt = nullptr;
    switch (code) {
    case -1:
        fmt = "Compression/decompression - Z_ERRNO error: %d\n";
        break;
    case -2:
        fmt = "Compression/decompression - statusCode_ERROR: %d\n";
        break;
    case -3:
        fmt = "Compression/decompression - Z_DATA_ERROR: %d\n";
        break;
    case -4:
        fmt = "Compression/decompression - Z_MEM_ERROR: %d\n";
        break;
    case -5:
        fmt = "Compression/decompression - Z_BUF_ERROR: %d\n";
        break;
    case -6:
        fmt = "Compression/decompression - Z_VERSION_ERROR: %d\n";
        break;
    default:
        return;
    }
    std::fprintf(stderr, fmt, code);
}

std::string GetLastZlibMessage()
{
    return theStream().lastMessage;
}

namespace vemo {

// Takes over the calling thread's stream until Finish, a failed Add or destruction, so other
// compression or expansion must not run on that thread meanwhile.
LineCompressor::LineCompressor()
{
    myResult = DeflateBegin();
    myOpen = myResult == Z_OK;
}

LineCompressor::~LineCompressor()
{
    // Reached with an open stream only when Finish was not called; this frees zlib's state and
    // drops the output.
    if (myOpen) {
        int produced = 0;
        DeflateFinish(myStep, produced);
    }
}

int LineCompressor::Add(const std::string& line)
{
    // An empty element would finish the stream early: it has no bytes to give anyway.
    if (!myOpen || myResult < 0 || line.empty())
        return myResult;
    int produced = 0;
    myResult = DeflateChunk(line.data(), myStep, static_cast<int>(line.size()), produced);
    // A failure closes the stream and discards everything stored, so no partial result remains;
    // later calls to Add and Finish just return this code.
    if (myResult < 0) {
        DeflateFinish(myStep, produced);
        myOpen = false;
        myStored.clear();
        return myResult;
    }
    // Pieces must be masked in the order they are stored, because the counter runs on from one to
    // the next.
    ScrambleBytes(myStep.data(), produced, myCounter);
    myStored += myStep;
    return myResult;
}

int LineCompressor::Finish()
{
    if (!myOpen)
        return myResult;
    myOpen = false;
    int produced = 0;
    const int rc = DeflateFinish(myStep, produced);
    if (rc < 0) {
        myStored.clear();
        return myResult = rc;
    }
    ScrambleBytes(myStep.data(), produced, myCounter);
    myStored += myStep;
    return myResult;
}

int compressLines(const std::vector<std::string>& lines, std::string& stored)
{
    stored.clear();
    LineCompressor z;
    // After a failed Add, Finish only hands back the remembered code, and stored stays empty.
    for (const std::string& line : lines)
        if (z.Add(line) < 0)
            return z.Finish();
    const int rc = z.Finish();
    stored = std::move(z.Stored());
    return rc;
}

} // namespace vemo

// Replaces the file as a whole or leaves the old one untouched: the data goes to a temporary file
// beside it, which is renamed over the path only after every step has succeeded.
bool WriteCompressedLines(const std::string& path, const std::vector<std::string>& lines)
{
    std::string stored;
    int rc = vemo::compressLines(lines, stored);
    if (rc < 0) {
        ReportZlibError(rc);
        return false;
    }
    std::string tmpl = path + ".XXXXXX";
    int fd = mkstemp(tmpl.data());
    if (fd < 0)
        return false;
    // Keep the mode of the file being replaced, else the usual mode of a new file.
    struct stat st
    {
    };
    mode_t mode;
    if (::stat(path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives
        // mode 0644.
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    // mkstemp creates the file for its owner alone, so the intended mode has to be set explicitly.
    fchmod(fd, mode);
    bool ok = vemo::writeAllToFd(fd, stored.data(), stored.size());
    // The data is flushed to disk before the rename, so that the new name does not come to point
    // at unwritten contents after a crash.
    if (ok && ::fsync(fd) != 0)
        ok = false;
    if (::close(fd) != 0)
        ok = false;
    if (ok && std::rename(tmpl.c_str(), path.c_str()) != 0)
        ok = false;
    if (!ok)
        ::unlink(tmpl.c_str());
    return ok;
}
