// The configuration data of a four-chip design: the streams and all eight output formats; and the
// download of one chip over a pseudo-terminal pair at 115200 baud, beside the line's own limit: the
// fake board takes the bytes at the line's pace, so line_ratio (the download's time over the line time
// of its bytes) measures what the protocol adds to the line; the goal is below 1.1.
#include "BenchExit.h"
#include <benchmark/benchmark.h>

#include "config/ChipConfigData.h"
#include "config/CommPorts.h"
#include "config/vtConfigurationIO.h"
#include "tests/config/FakeBoard.h"

#include <chrono>
#include <vector>

namespace {

// Four well-filled chip images: most bytes set, runs of zeros here and there, as a routed design with
// CAM data in the upper banks gives.
std::vector<ConfigurationImage> fourChipImages()
{
    std::vector<ConfigurationImage> images;
    for (int chipIndex = 0; chipIndex < 4; ++chipIndex) {
        ConfigurationImage image{};
        for (int i = 0; i < 768; ++i)
            image[size_t(i)] =
                (i * 37 + chipIndex * 11) % 7 < 2 ? 0 : uint8_t(((i * 13 + chipIndex) & 0xFF) | 1);
        images.push_back(image);
    }
    return images;
}

} // namespace

static void BM_FourChipStreamsAndFormats(benchmark::State& state)
{
    const std::vector<ConfigurationImage> images = fourChipImages();
    size_t bytes = 0;
    for (auto _ : state) {
        for (size_t k = 0; k < images.size(); ++k) {
            ChipConfigData data(false);
            data.BuildFromImage(images[k], int(k % 4), int(k + 1));
            for (int format = 0; format < 8; ++format) {
                std::string out = data.FormatFileBytes(format, 5, 1, 0);
                bytes += out.size();
                benchmark::DoNotOptimize(out);
            }
            benchmark::DoNotOptimize(data.GetCSourceText());
        }
    }
    state.counters["file_bytes"] = benchmark::Counter(double(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FourChipStreamsAndFormats)->Unit(benchmark::kMicrosecond);

// The protocol's own waits (the pause after the length, the poll interval) are set to zero, so what is
// measured is the framing, the writes and the status answer.
static void BM_DownloadOneChip(benchmark::State& state)
{
    vemo::test::FakeBoard board;
    if (!board.ok()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    SetCommPortDevice("COM8", board.slavePath());
    board.setBaud(115200);
    board.start([](const std::string& frame) { return frame == "?" ? std::string("0") : std::string(); });
    vtConfigurationIO::Timings t;
    t.pollIntervalMs = 0;
    t.lengthPauseMs = 0;
    const vtConfigurationIO::Timings previousTimings = vtConfigurationIO::SetTimings(t);
    ChipConfigData data(false);
    data.BuildFromImage(fourChipImages().front(), 0, 1);
    const std::vector<int> bits = data.GetBitArray();
    // Frame bytes on the line: STX, target, length, payload, ETX, then one status poll.
    const double lineBytes = double(1 + 1 + 4 + (bits.size() / 4 + 12) + 1 + 3);
    const double lineLimit = lineBytes * 10.0 / 115200.0;
    double elapsed = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        vtConfigurationIO io;
        io.SetProgress([](int, int) { return true; });
        if (io.DownloadConfiguration("chip", "COM8", "115200", 0, bits, true, 0, 0) != 0) {
            state.SkipWithError("download failed");
            break;
        }
        elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }
    state.counters["line_bytes"] = lineBytes;
    state.counters["line_limit_ms"] = lineLimit * 1000.0;
    if (runs > 0)
        state.counters["line_ratio"] = elapsed / runs / lineLimit;
    vtConfigurationIO::SetTimings(previousTimings);
    board.stop();
    SetCommPortDevice("COM8", "");
}
BENCHMARK(BM_DownloadOneChip)->Unit(benchmark::kMillisecond)->UseRealTime();

VEMO_BENCHMARK_MAIN()
