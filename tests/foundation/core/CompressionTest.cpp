/*
 * Checks the scrambler, the zlib wrapper and the compressed line file against each other and
 * against zlib called directly. Data travels from lines through deflate and the scrambler into
 * stored bytes, and back through unscrambling and inflate, in 1024-byte chunks, as one whole
 * buffer or by way of a file. The wrapper takes no stream handle, so its calls work on stream
 * state held behind them, and a Begin call has to come before the chunk, whole or finish calls.
 * The scrambler's counter, by contrast, belongs to the caller.
 */
#include "foundation/core/Compression.h"
#include "foundation/core/cStdioFileArray.h"

#include "TestFolders.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QDir>
#include <QTemporaryDir>

#include <random>
#include <string>
#include <vector>

namespace {

std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l;
    return s;
}

// Design-like lines of the given total size, each ending in a newline.
std::vector<std::string> designLines(size_t totalBytes, unsigned seed = 1)
{
    std::mt19937 rng(seed);
    std::vector<std::string> lines;
    size_t total = 0;
    int n = 0;
    // Stops after the line that reaches the size, so the result can exceed totalBytes by less than
    // one line; 0 gives no lines.
    while (total < totalBytes) {
        std::string l = "DOUBLE_VARIABLE: var" + std::to_string(n++) + " " + std::to_string(rng() % 100000) +
                        "." + std::to_string(rng() % 1000) + "\n";
        total += l.size();
        lines.push_back(std::move(l));
    }
    return lines;
}

std::string inflateWithZlib(const std::string& bytes, int& rc)
{
    z_stream z{};
    inflateInit(&z);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    std::string out;
    char buf[65536];
    do {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        // Z_OK means progress was made and more may follow. The loop ends at Z_STREAM_END or on an
        // error, and input that stops early ends it too, with Z_BUF_ERROR, so rc tells a complete
        // stream from a broken one.
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
    } while (rc == Z_OK);
    inflateEnd(&z);
    return out;
}

// The folder is created for each test and removed with its contents when dir is destroyed.
class CompressionFiles : public ::testing::Test
{
protected:
    std::string path(const std::string& name) const
    {
        return dir.filePath(QString::fromStdString(name)).toStdString();
    }
    QTemporaryDir dir;
};

} // namespace

TEST(Scrambler, RunningCounterAndSelfInverse)
{
    const std::string data = "ABCDE";
    std::string whole = data;
    int c1 = 0;
    ScrambleBytes(whole.data(), 5, c1);
    EXPECT_EQ(c1, 5);
    std::string split = data;
    int c2 = 0;
    ScrambleBytes(split.data(), 3, c2);
    // Splitting 3 + 2 gives the same bytes as one call of 5 because the counter carries on from 3.
    ScrambleBytes(split.data() + 3, 2, c2);
    EXPECT_EQ(c2, 5);
    EXPECT_EQ(split, whole);
    EXPECT_NE(whole, data);
    // Undoing needs the counter to start at the value used for scrambling.
    int c3 = 0;
    UnscrambleBytes(whole.data(), 5, c3);
    EXPECT_EQ(whole, data);
    // The byte is combined with the low eight bits of counter + constant.
    unsigned char b = 0;
    // 300 does not fit in a byte, so the sum has to wrap; a zero byte XORed with the key leaves
    // the key itself to compare.
    int c4 = 300;
    ScrambleBytes(&b, 1, c4);
    EXPECT_EQ(b, static_cast<unsigned char>((300 + vemo::kScrambleConstant) & 0xFF));
    EXPECT_EQ(c4, 301);
}

TEST(ReportZlibError, TextsPerCode)
{
    struct Case
    {
        int code;
        const char* text;
    } cases[] = {
        {-1, "Compression/decompression - Z_ERRNO error: -1\n"},
        {-2, "Compression/decompression - statusCode_ERROR: -2\n"},
        {-3, "Compression/decompression - Z_DATA_ERROR: -3\n"},
        {-4, "Compression/decompression - Z_MEM_ERROR: -4\n"},
        {-5, "Compression/decompression - Z_BUF_ERROR: -5\n"},
        {-6, "Compression/decompression - Z_VERSION_ERROR: -6\n"},
        {0, ""},
        {1, ""},
        {2, ""},
        {-7, ""},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        ReportZlibError(c.code);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.text) << c.code;
    }
}

TEST(Compression, ChunkedRoundTrip)
{
    // 3001 bytes with the newline, so one element spans three 1024-byte steps.
    std::string longLine(3000, 'q');
    longLine += "\n";
    struct Case
    {
        const char* name;
        std::vector<std::string> lines;
    } cases[] = {
        {"empty", {}},
        {"one line", {"MODULE:\n"}},
        {"empty elements", {"", "a\n", ""}},
        {"crossing 1024-byte steps", designLines(50000, 7)},
        {"element longer than a step", {"x\n", longLine, "y\n"}},
    };
    for (const Case& c : cases) {
        std::string stored;
        ASSERT_EQ(vemo::compressLines(c.lines, stored), 0) << c.name;
        ASSERT_FALSE(stored.empty()) << c.name;
        // Read back in 1024-byte chunks, as the reader does.
        EXPECT_EQ(InflateBegin(), Z_OK);
        // Not reset inside the loop, so that it ends equal to the number of stored bytes.
        int counter = 0;
        std::string text, out;
        int produced = 0;
        int ended = 0;
        for (size_t pos = 0; pos < stored.size(); pos += 1024) {
            std::string chunk = stored.substr(pos, 1024);
            UnscrambleBytes(chunk.data(), static_cast<int>(chunk.size()), counter);
            int rc = InflateChunk(chunk.data(), out, static_cast<int>(chunk.size()), produced);
            // Z_BUF_ERROR is no failure here: in zlib it says that no progress was possible, and
            // later input can carry on.
            ASSERT_TRUE(rc == Z_OK || rc == Z_BUF_ERROR || rc == Z_STREAM_END) << c.name << " rc " << rc;
            // Each call replaces out instead of adding to it, so the pieces are gathered in text.
            EXPECT_EQ(produced, static_cast<int>(out.size()));
            ended += rc == Z_STREAM_END;
            text += out;
        }
        InflateFinish(out, produced);
        text += out;
        EXPECT_EQ(ended, 1) << c.name;
        EXPECT_EQ(counter, static_cast<int>(stored.size()));
        EXPECT_EQ(text, joined(c.lines)) << c.name;
    }
}

TEST(Compression, StoredFormIsAPlainZlibStream)
{
    std::vector<std::string> lines = designLines(20000, 3);
    std::string stored;
    ASSERT_EQ(vemo::compressLines(lines, stored), 0);
    // Undo the scrambler here, independently of the wrapper, then inflate with zlib itself.
    std::string plain = stored;
    // Byte i is XORed with the low eight bits of i plus the constant, which matches a counter that
    // started at 0.
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<char>(static_cast<unsigned char>(plain[i]) ^
                                     static_cast<unsigned char>((i + vemo::kScrambleConstant) & 0xFF));
    EXPECT_EQ(static_cast<unsigned char>(plain[0]), 0x78); // zlib header
    int rc = 0;
    EXPECT_EQ(inflateWithZlib(plain, rc), joined(lines));
    EXPECT_EQ(rc, Z_STREAM_END);
    // Without unscrambling it is not a zlib stream.
    inflateWithZlib(stored, rc);
    EXPECT_NE(rc, Z_STREAM_END);
}

TEST(Compression, WholeBufferCallsGiveCompleteStreams)
{
    std::mt19937 rng(5);
    // Random bytes do not shrink, so the packed form comes out longer than the 5000 bytes put in.
    std::string random(5000, '\0');
    for (char& c : random)
        c = static_cast<char>(rng());
    struct Case
    {
        const char* name;
        std::string data;
    } cases[] = {
        {"very short", "a"},
        {"empty", ""},
        {"incompressible", random},
        {"text", joined(designLines(100000, 9))},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(DeflateBegin(), Z_OK);
        std::string packed;
        int produced = 0;
        ASSERT_EQ(DeflateWhole(c.data.data(), packed, static_cast<int>(c.data.size()), produced), 0)
            << c.name;
        EXPECT_EQ(produced, static_cast<int>(packed.size()));
        int rc = 0;
        EXPECT_EQ(inflateWithZlib(packed, rc), c.data) << c.name;
        EXPECT_EQ(rc, Z_STREAM_END) << c.name;

        // The paste side, with a room hint smaller than the result.
        ASSERT_EQ(InflateBegin(), Z_OK);
        std::string unpacked;
        // In and out: room for 16 bytes going in, the true length coming back. For the 100000-byte
        // text the output has to grow far beyond the hint.
        int room = 16;
        EXPECT_EQ(InflateWhole(packed.data(), unpacked, static_cast<int>(packed.size()), room), Z_STREAM_END)
            << c.name;
        EXPECT_EQ(room, static_cast<int>(c.data.size()));
        EXPECT_EQ(unpacked, c.data) << c.name;
    }
}

TEST(Compression, DamagedInputIsReported)
{
    ASSERT_EQ(InflateBegin(), Z_OK);
    // A zlib header read as a 16-bit number must divide by 31. 0xEFBB is 61371, which leaves 22,
    // so inflate refuses the data at its first two bytes.
    std::string garbage = "\xef\xbb\xbfMODULE:\n";
    std::string out;
    int produced = 0;
    EXPECT_EQ(InflateChunk(garbage.data(), out, static_cast<int>(garbage.size()), produced), Z_DATA_ERROR);
    EXPECT_FALSE(GetLastZlibMessage().empty());
    InflateFinish(out, produced);

    ASSERT_EQ(InflateBegin(), Z_OK);
    int room = 100;
    EXPECT_EQ(InflateWhole(garbage.data(), out, static_cast<int>(garbage.size()), room), Z_DATA_ERROR);
}

TEST(Compression, StreamCanBeRestartedAtAnyPoint)
{
    // The first two checks also need earlier tests to have left no stream open, as the state is
    // shared.
    std::string out;
    int produced = 0;
    // Calls with no stream begun fail instead of touching a stale stream.
    EXPECT_EQ(DeflateChunk("abc", out, 3, produced), Z_STREAM_ERROR);
    EXPECT_EQ(InflateFinish(out, produced), Z_STREAM_ERROR);
    // Beginning again in the middle of an operation starts clean.
    ASSERT_EQ(InflateBegin(), Z_OK);
    ASSERT_EQ(DeflateBegin(), Z_OK);
    ASSERT_EQ(DeflateChunk("abc\n", out, 4, produced), 0);
    // Drops the stream that already took "abc"; only "xyz" may come out below.
    ASSERT_EQ(DeflateBegin(), Z_OK);
    std::string all;
    ASSERT_EQ(DeflateChunk("xyz\n", out, 4, produced), 0);
    all += out;
    // Finish delivers what deflate still holds plus the stream's end, so the bytes in all are
    // complete only with this last piece.
    ASSERT_EQ(DeflateFinish(out, produced), 0);
    all += out;
    int rc = 0;
    EXPECT_EQ(inflateWithZlib(all, rc), "xyz\n");
}

TEST_F(CompressionFiles, TenMegabytesRoundTripThroughTheReader)
{
    std::vector<std::string> lines = designLines(10 * 1024 * 1024, 11);
    std::string p = path("big.vmo");
    ASSERT_TRUE(WriteCompressedLines(p, lines));
    cStdioFileArray r;
    ASSERT_EQ(r.Open(p), 1) << r.GetErrorText();
    EXPECT_EQ(r.GetErrorText(), "");
    ASSERT_EQ(r.size(), lines.size());
    // Compared as one truth value, so a mismatch does not print elements.
    EXPECT_TRUE(std::vector<std::string>(r.begin(), r.end()) == lines);
}

TEST_F(CompressionFiles, WriteReplacesAtomically)
{
    std::string p = path("design.vmo");
    std::vector<std::string> first = {"first\n"};
    std::vector<std::string> second = {"second\n", "more\n"};
    ASSERT_TRUE(WriteCompressedLines(p, first));
    ASSERT_TRUE(WriteCompressedLines(p, second));
    cStdioFileArray r;
    ASSERT_EQ(r.Open(p), 1);
    EXPECT_EQ(std::vector<std::string>(r.begin(), r.end()), second);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    // A folder that cannot be written: failure, nothing created.
    EXPECT_FALSE(WriteCompressedLines(path("missing/design.vmo"), first));
}
