// Text core: reading a 10 MB compressed design through the line reader against the floor of plain
// zlib inflate plus a line split, writing it, and tokenizing every line.
#include "foundation/core/Compression.h"
#include "foundation/core/KeywordTable.h"
#include "foundation/core/cStdioFileArray.h"
#include "foundation/core/ip_parse.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A lower bound: makeDesignLines ends with the first whole module that reaches it, so the rates
// use the measured textBytes instead.
constexpr size_t kTextBytes = 10 * 1024 * 1024;

// Lines as a design file holds them: CAM records, netlists, saved variables, comments.
std::vector<std::string> makeDesignLines()
{
    // A fixed seed gives a build the same text on each run, so its timings can be compared.
    std::mt19937 rng(42);
    std::vector<std::string> lines;
    size_t total = 0;
    int cam = 0;
    auto add = [&](std::string l) {
        // Counted before the move, which leaves l without a dependable length.
        total += l.size();
        lines.push_back(std::move(l));
    };
    while (total < kTextBytes) {
        ++cam;
        add("MODULE:\n");
        add("MODULE_NAME: \"Gain Inverting " + std::to_string(cam) + "\"\n");
        add("MODULE_ID: GainInv\n");
        add("// netlist of the gain stage\n");
        add("NETLIST: main\n");
        for (int i = 0; i < 12; ++i)
            add("INPUT: in" + std::to_string(i) + " 1 0 left " + std::to_string(rng() % 40) + " " +
                std::to_string(rng() % 40) + "\n");
        add("CAPACITOR: C" + std::to_string(rng() % 8) + " " + std::to_string(rng() % 255) + "\n");
        add("ENDNETLIST:\n");
        add("SAVED_VARIABLES: CAMa\n");
        for (int i = 0; i < 20; ++i)
            add("DOUBLE_VARIABLE: gain_" + std::to_string(i) + " " + std::to_string(rng() % 100000) + "." +
                std::to_string(rng() % 1000000) + "\n");
        add("STRING_VARIABLE: label \"stage (a, b) of the filter\"\n");
        add("ENDSAVED_VARIABLES:\n");
        add("ENDMODULE:\n");
    }
    return lines;
}

// Makes the text once and keeps it in the forms the benchmarks need: lines in memory, a stored
// file for the line reader and a plain zlib file for the floor. Both files live as long as the
// object.
struct Fixture
{
    std::vector<std::string> lines;
    std::string stored; // scrambled, as written
    std::string plain;  // unscrambled zlib stream
    std::string storedPath;
    std::string plainPath;
    size_t textBytes = 0;

    Fixture()
    {
        lines = makeDesignLines();
        for (const std::string& l : lines)
            textBytes += l.size();
        vemo::compressLines(lines, stored);
        // UnscrambleBytes works in place, so it gets a copy and stored keeps the scrambled bytes.
        plain = stored;
        int counter = 0;
        UnscrambleBytes(plain.data(), static_cast<int>(plain.size()), counter);
        // mkstemp writes the chosen name over the X's, so this has to be a writable array.
        char tmpl[] = "/tmp/bench_textcoreXXXXXX";
        int fd = mkstemp(tmpl);
        close(fd);
        storedPath = tmpl;
        plainPath = storedPath + ".z";
        WriteCompressedLines(storedPath, lines);
        FILE* f = std::fopen(plainPath.c_str(), "wb");
        std::fwrite(plain.data(), 1, plain.size(), f);
        std::fclose(f);
    }
    ~Fixture()
    {
        std::remove(storedPath.c_str());
        std::remove(plainPath.c_str());
    }
};

// Built on the first call, which each benchmark makes before its loop, so the set-up is not timed.
// The files are removed when the static object is destroyed at normal exit.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

std::string readFile(const std::string& path)
{
    std::string bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.append(buf, n);
    std::fclose(f);
    return bytes;
}

void BM_ReadThroughLineReader(benchmark::State& state)
{
    Fixture& fx = fixture();
    for (auto _ : state) {
        cStdioFileArray r;
        // The line count is checked too, so a read that stops early does not pass as a fast one.
        if (r.Open(fx.storedPath) != 1 || r.size() != fx.lines.size())
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(r.data());
    }
    // Counts uncompressed text, as the floor and write benchmarks do, so the three rates compare
    // directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fx.textBytes));
}

// The floor: the unscrambled stream read from a file, inflated by zlib in one go, split into lines.
void BM_FloorZlibInflateAndSplit(benchmark::State& state)
{
    Fixture& fx = fixture();
    for (auto _ : state) {
        std::string in = readFile(fx.plainPath);
        // uncompress does not grow its output, so the buffer needs the full text size beforehand.
        std::string text(fx.textBytes, '\0');
        // Goes in as the room available and comes back as the bytes produced.
        uLongf len = text.size();
        if (uncompress(reinterpret_cast<Bytef*>(text.data()), &len, reinterpret_cast<const Bytef*>(in.data()),
                       in.size()) != Z_OK)
            state.SkipWithError("inflate failed");
        text.resize(len);
        std::vector<std::string> lines;
        size_t pos = 0;
        while (pos < text.size()) {
            size_t nl = text.find('\n', pos);
            // A last line without a newline ends at the last byte. With five bytes and a newline
            // at 2, the second line starts at 3, nl becomes 4, the length is 2 and pos reaches 5,
            // which ends the loop.
            if (nl == std::string::npos)
                nl = text.size() - 1;
            lines.emplace_back(text, pos, nl + 1 - pos);
            pos = nl + 1;
        }
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fx.textBytes));
}

void BM_WriteCompressedLines(benchmark::State& state)
{
    Fixture& fx = fixture();
    // A path of its own, so the file read by the reader benchmark stays untouched.
    std::string path = fx.storedPath + ".w";
    for (auto _ : state)
        WriteCompressedLines(path, fx.lines);
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fx.textBytes));
}

void BM_TokenizeAllLines(benchmark::State& state)
{
    Fixture& fx = fixture();
    ip_parse p(KeywordTable, " \t");
    size_t words = 0;
    for (auto _ : state) {
        for (const std::string& l : fx.lines) {
            if (p.CountWords(l) == 0)
                continue;
            int pos = 0;
            std::string w;
            while (p.GetNextWordString(l, pos, w) > 0) {
                benchmark::DoNotOptimize(p.GetTokenCodeOfString(w));
                ++words;
            }
        }
    }
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(state.iterations() * fx.lines.size()),
                                                   benchmark::Counter::kIsRate);
    // words grows over all passes; dividing gives the count for one, exactly, since each pass sees
    // the same lines.
    state.counters["words"] = static_cast<double>(words / state.iterations());
}

void BM_ReadKeywordLineAll(benchmark::State& state)
{
    Fixture& fx = fixture();
    cStdioFileArray r;
    r.LoadFromStringArray("reload_circuit.vmo", fx.lines, 1, static_cast<int>(fx.lines.size()) + 1);
    ip_parse p(KeywordTable, " \t");
    for (auto _ : state) {
        // The pass before left the reader at its end, so without this later passes would find
        // nothing to parse.
        r.SetLineNumber(0);
        std::string word, errors;
        // True just for the first call of each pass; later calls go on from the one before.
        bool reset = true;
        while (p.ReadKeywordLine(word, r, errors, reset) > 0)
            reset = false;
    }
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(state.iterations() * fx.lines.size()),
                                                   benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_ReadThroughLineReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorZlibInflateAndSplit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteCompressedLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenizeAllLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadKeywordLineAll)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
