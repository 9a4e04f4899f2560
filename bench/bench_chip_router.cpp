// One chip's routing run: four CABs fed with CAM sub-net lists and wires between them, routed.
#include "BenchExit.h"
#include <benchmark/benchmark.h>

#include "config/Router.h"
#include "foundation/core/MessageHook.h"

static void BM_RouteFourCabs(benchmark::State& state)
{
    // An empty hook swallows whatever the router reports, so message output stays out of the
    // timing; the hook it replaces goes back after the loop.
    vemo::MessageHook previous =
        vemo::setMessageHook([](vemo::MessageKind, const std::string&, const std::string&) {});
    // Each pass builds its own Router, so no lists or wires carry over; its construction and
    // destruction are timed too.
    for (auto _ : state) {
        Router r;
        for (int cab = 1; cab <= 4; ++cab)
            r.vtSubNetList({"opamp O out in", "cap A in x", "cap B x out", "cap C in out",
                            "comp K out y clock1 NONE hyst1"},
                           cab, cab, "bench");
        // The five wires form one chain, InputCell1 through CABs 1 to 4 to OutputCell1; 0 0 stands
        // at the cell ends.
        r.vtWireInterConnections("0 0 InputCell1 1 1 in");
        r.vtWireInterConnections("1 1 out 2 2 in");
        r.vtWireInterConnections("2 2 out 3 3 in");
        r.vtWireInterConnections("3 3 out 4 4 in");
        r.vtWireInterConnections("4 4 out 0 0 OutputCell1");
        benchmark::DoNotOptimize(r.Route());
        ConfigurationImage image{};
        r.PackImage(image);
        benchmark::DoNotOptimize(image);
    }
    vemo::setMessageHook(previous);
}
BENCHMARK(BM_RouteFourCabs)->Unit(benchmark::kMicrosecond);

VEMO_BENCHMARK_MAIN()
