// The largest circuit text the designer sends (80 sections on 20 chips) and the check of VEMO's reply.
#include "filter/design/FilterDesign.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

FilterDesign eightySections()
{
    FilterDesign d;
    d.DesignValid = true;
    d.Orders[Butterworth] = 160;
    for (int i = 0; i < 80; ++i) {
        double w = 1000.0 * (i + 1), q = 0.5 + 0.01 * i;
        d.Numerators.push_back({0, 0, w * w});
        d.Denominators.push_back({1, w / q, w * w});
    }
    return d;
}

// A reply as VEMO writes it: every stage with its five values, one of them off.
std::string reply()
{
    std::string r = "//Response to:\nCAMQueryParameters\n;\n";
    char buf[256];
    for (int chip = 0; chip < 20; ++chip)
        for (int stage = chip * 4; stage < chip * 4 + 4; ++stage) {
            std::snprintf(
                buf, sizeof buf,
                "ChipInstance Filter%d CAMInstance Stage%d \nFo %f -1 -1 %f \nG 1 -1 -1 1 \nQ 0.7 -1 -1 0.7 "
                "\nGlow -1 -1 -1 -1 \nGhigh -1 -1 -1 -1 ;\n\n",
                chip, stage, 1.0 + stage, stage == 79 ? 70.0 : 1.0 + stage);
            r += buf;
        }
    return r;
}

void BM_CommandsAndReplyCheck(benchmark::State& state)
{
    const FilterDesign d = eightySections();
    const std::string r = reply();
    for (auto _ : state) {
        std::string text = BuildCamCommands(d, 2, "2.2.7");
        std::string warnings;
        int result = ParseParameterReply(r, warnings);
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_CommandsAndReplyCheck)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
