// Recompute of the band-pass example (Chebyshev, 10th order) over 7 decades, the largest grid, and the
// same steps timed in scipy by the reference script.
#include "filter/design/FilterDesign.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

FilterDesign bandPassExample()
{
    FilterDesign d;
    d.FilterType = BandPass;
    d.Approximation = Chebyshev;
    d.PassbandRipple = 1;
    d.StopbandAttenuation = 40;
    d.CornerLow = 10;
    d.CornerHigh = 20;
    d.StopLow = 5;
    d.StopHigh = 30;
    d.Decades = 7;
    return d;
}

// Orders, prototype, transformation, response: what scipy's cheb1ord, cheby1, freqs_zpk and unwrap do.
void engineSteps(FilterDesign& d)
{
    EstimateOrders(d);
    BuildPrototypeSections(d, Chebyshev);
    TransformSections(d, Chebyshev);
    ComputeResponse(d);
    // Leaves the order halved, as both callers set it after Recompute, so each pass starts from
    // the same value instead of one left by the pass before.
    d.Orders[Chebyshev] /= 2;
}

void BM_Recompute(benchmark::State& state)
{
    FilterDesign d = bandPassExample();
    for (auto _ : state) {
        RecomputeResult r = Recompute(d);
        benchmark::DoNotOptimize(r);
    }
    // PointCount is the last valid index, not the size, hence the + 1; scipySeconds also loops up
    // to and including it.
    state.counters["points"] = d.Response.PointCount + 1;
}
BENCHMARK(BM_Recompute)->Unit(benchmark::kMicrosecond);

void BM_EngineSteps(benchmark::State& state)
{
    FilterDesign d = bandPassExample();
    Recompute(d); // the grid
    d.Orders[Chebyshev] /= 2;
    for (auto _ : state) {
        engineSteps(d);
        benchmark::DoNotOptimize(d.Response.Phase.data());
    }
}
BENCHMARK(BM_EngineSteps)->Unit(benchmark::kMicrosecond);

// Edges the form accepts that ask for millions of poles: no table is built, so this stays cheap.
void BM_RecomputeHugeOrder(benchmark::State& state)
{
    FilterDesign d;
    d.CornerLow = 1;
    // The float literal rounds to 1 + 8/2^23, about 1.00000095, so the stop edge lies less than a
    // millionth above the corner.
    d.StopLow = double(1.000001f);
    for (auto _ : state) {
        RecomputeResult r = Recompute(d);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_RecomputeHugeOrder)->Unit(benchmark::kMicrosecond);

// Needs a design that has been through Recompute, since it sends that frequency grid. Returns the
// seconds the script prints, or -1 if it can't be started or prints no number.
double scipySeconds(const FilterDesign& grid)
{
    std::string f = "[";
    char b[64];
    for (int i = 0; i <= grid.Response.PointCount; ++i) {
        // 17 significant digits carry a double through text unchanged, so scipy works on the same
        // grid points.
        std::snprintf(b, sizeof b, "%s%.17g", i ? "," : "", grid.Response.Frequency[i]);
        f += b;
    }
    f += "]";
    char path[] = "/tmp/bench_filter_XXXXXX";
    close(mkstemp(path));
    // The stream is a temporary, flushed and closed at the end of this statement, so the file is
    // complete before the shell opens it.
    std::ofstream(path) << "{\"cmd\":\"timing\",\"wp\":[62831.853071796,125663.706143592],"
                           "\"ws\":[41887.902047864,188495.559215388],\"ap\":1,\"as\":40,\"f\":"
                        << f << "}\n";
    std::string cmd = std::string(FILTER_PYTHON) + " " FILTER_REFERENCE " < " + path;
    double seconds = -1;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        if (std::fscanf(p, "%lf", &seconds) != 1)
            seconds = -1;
        pclose(p);
    }
    unlink(path);
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    FilterDesign d = bandPassExample();
    Recompute(d);
    double scipy = scipySeconds(d);
    d.Orders[Chebyshev] /= 2;
    const int runs = 2000;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        engineSteps(d);
    double engine = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / runs;
    if (scipy > 0)
        std::printf("engine steps %.4f ms, scipy %.4f ms, engine/scipy %.2f\n", engine * 1e3, scipy * 1e3,
                    engine / scipy);
    else
        std::printf("engine steps %.4f ms, scipy timing unavailable\n", engine * 1e3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
