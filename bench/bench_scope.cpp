// Redrawing the oscilloscope display with 10^6 samples on each of the four channels, the whole run
// in view (min-max strokes) and a slice of it (one sample per column).
#include <QApplication>
#include <benchmark/benchmark.h>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "foundation/GlobalObjects.h"
#include "simulation/ui/oScope.h"

namespace {

constexpr int kSamples = 1000000;

std::unique_ptr<oScope> makeScope()
{
    auto scope = std::make_unique<oScope>();
    scope->Show("bench");
    QApplication::processEvents();
    scope->ResizeDisplay(400, 240);
    scope->SetSampleInterval(1e-5);
    for (int n = 1; n <= 4; ++n) {
        for (int i = 0; i < kSamples; ++i)
            scope->AddSample(n, std::sin(i * 0.001 * n) * 1.5 + std::sin(i * 0.37) * 0.1);
        scope->EnableChannel(n);
    }
    scope->Refresh();
    return scope;
}

void BM_RedrawWholeRun(benchmark::State& state)
{
    auto scope = makeScope();
    // 10 s of samples at 10 µs: the slowest setting whose ten divisions cover the run
    scope->SetTimePerDivisionIndex(scope->GetTimePerDivisionMaximum());
    for (auto _ : state) {
        scope->Paint();
        benchmark::DoNotOptimize(scope->GetDisplayImage().constBits());
    }
}
BENCHMARK(BM_RedrawWholeRun)->Unit(benchmark::kMillisecond);

void BM_RedrawSlice(benchmark::State& state)
{
    auto scope = makeScope();
    scope->SetTimePerDivisionIndex(9);
    scope->SetStartOffset(50000);
    for (auto _ : state) {
        scope->Paint();
        benchmark::DoNotOptimize(scope->GetDisplayImage().constBits());
    }
}
BENCHMARK(BM_RedrawSlice)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vemo::runExitSequence();
    return 0;
}
