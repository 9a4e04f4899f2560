// Router::Route of a full chip, without the chip's pauses: four CABs with both op-amps and all eight
// capacitors, the SAR in one CAB and a comparator in each other one, wired in a chain.
#include "BenchExit.h"
#include <benchmark/benchmark.h>

#include "config/Router.h"
#include "foundation/core/MessageHook.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> cabLines(int cab)
{
    std::vector<std::string> lines = {"opamp A1 o1 s1", "opamp A2 o2 s2"};
    const int caps = cab == 1 ? 6 : 8; // the SAR brings two capacitors of its own
    for (int k = 0; k < caps; ++k)
        lines.push_back("cap C" + std::to_string(k) + (k % 2 ? " s2 o2 " : " s1 o1 ") + std::to_string(8 + k));
    if (cab == 1)
        lines.push_back("SAR S sarout o2 clock1 clock2");
    else
        lines.push_back("comp K ko o2 clock1 NONE hyst1");
    return lines;
}

void BM_RouteFullChip(benchmark::State& state)
{
    vemo::MessageHook previous =
        vemo::setMessageHook([](vemo::MessageKind, const std::string&, const std::string&) {});
    int result = 0;
    for (auto _ : state) {
        Router r;
        for (int cab = 1; cab <= 4; ++cab)
            r.vtSubNetList(cabLines(cab), cab, cab, "bench");
        r.vtWireInterConnections("0 0 InputCell1 1 1 s1");
        r.vtWireInterConnections("1 1 o1 2 2 s1");
        r.vtWireInterConnections("2 2 o1 3 3 s1");
        r.vtWireInterConnections("3 3 o1 4 4 s1");
        r.vtWireInterConnections("4 4 o1 0 0 OutputCell1");
        result = r.Route();
        ConfigurationImage image{};
        r.PackImage(image);
        benchmark::DoNotOptimize(image);
    }
    state.counters["result"] = result;
    vemo::setMessageHook(previous);
}

// A new router alone: its fixed tables and the chip's own components.
void BM_NewRouter(benchmark::State& state)
{
    for (auto _ : state) {
        Router r;
        benchmark::DoNotOptimize(r.GetCabComponentTokens().size());
    }
}

} // namespace

BENCHMARK(BM_NewRouter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RouteFullChip)->Unit(benchmark::kMicrosecond);

VEMO_BENCHMARK_MAIN()
