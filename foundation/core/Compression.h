#pragma once
// Compression wrapper over zlib and the byte scrambler of design files and clipboard data.
// One stream for each thread: one compression or decompression at a time on a thread.
// Output strings are grown as needed and hold exactly the bytes produced by the call.
#include <cstdint>
#include <string>
#include <vector>

namespace vemo {
// The scrambler's constant, shared by every writer and reader.
constexpr int kScrambleConstant = 0x5A;
} // namespace vemo

int DeflateBegin();
// Compresses length bytes without flushing; length 0 finishes the stream. 0 or a negative zlib code.
int DeflateChunk(const void* input, std::string& output, int length, int& produced);
// Finishes and ends the stream. 0 or the last negative zlib code.
int DeflateFinish(std::string& output, int& produced);
// Compresses the whole input into a complete stream and ends it. 0 or a negative zlib code.
int DeflateWhole(const void* input, std::string& output, int length, int& produced);

int InflateBegin();
// Decompresses length bytes with a synchronising flush. 0, or the first non-zero zlib code.
int InflateChunk(const void* input, std::string& output, int length, int& produced);
// Appends the output to text instead of replacing it (the line reader's path).
int InflateChunkAppend(const void* input, std::string& text, int length);
// Drains the stream and ends it; the code met or 0.
int InflateFinish(std::string& output, int& produced);
// Ends the stream without draining it (a reader that stops early).
void InflateAbort();
// Decompresses the whole input and ends the stream; produced holds a size hint on entry and the
// bytes produced on return. The zlib code (1 when the stream was complete).
int InflateWhole(const void* input, std::string& output, int length, int& produced);

int ScrambleBytes(void* buffer, int length, int& counter);
int UnscrambleBytes(void* buffer, int length, int& counter);

// One line on standard error for the codes -1 to -6, nothing otherwise.
void ReportZlibError(int code);
// zlib's own message of the last failing call, or the code's name when zlib gave none.
std::string GetLastZlibMessage();

namespace vemo {
// The stored form of a line array: one deflate stream over all bytes, scrambled from counter 0.
// 0 or a negative zlib code.
int compressLines(const std::vector<std::string>& lines, std::string& stored);

// The same stored form made as the lines come, so that they need not all be held at once. It holds
// the thread's stream from its construction to Finish (or its destruction).
class LineCompressor
{
public:
    LineCompressor();
    ~LineCompressor();
    LineCompressor(const LineCompressor&) = delete;
    LineCompressor& operator=(const LineCompressor&) = delete;

    // 0 or the first negative zlib code met; after one the rest is passed over.
    int Add(const std::string& line);
    int Finish();
    // The stored bytes so far (all of them after Finish); emptied by a failure.
    std::string& Stored() { return myStored; }

private:
    std::string myStored, myStep;
    int myCounter = 0;
    int myResult = 0;
    bool myOpen = false;
};
} // namespace vemo

// Compresses, scrambles and writes a line array; written to a temporary file that replaces the
// target only when complete, so a failure never leaves a half-written file at the path.
bool WriteCompressedLines(const std::string& path, const std::vector<std::string>& lines);
